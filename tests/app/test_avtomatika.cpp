// Command lines and command files: splitting, conditional lines, the six commands, the
// families' registry, installations mode, failures.
#include "pomoc_app.h"
#include "storitve.h"
#include "verzija.h"

#include <QCoreApplication>

namespace {

TEST(RazcleniUkaz, Besede) {
    struct {
        const char* vrstica;
        const char* ukaz;
        const char* b2;
        const char* b3;
        const char* b4;
    } primeri[] = {
        {"CONNECT homa geslo baza", "CONNECT", "HOMA", "GESLO", "BAZA"},
        {"connect  homa geslo baza", "CONNECT", "", "HOMA", "GESLO"}, // two blanks: word 2 empty
        {"CONNECT homa   geslo    baza", "CONNECT", "HOMA", "GESLO", "BAZA"},
        {"REFRESH SKS, OBR ", "REFRESH", "SKS, OBR", "", ""}, // case and inner blanks kept
        {"refresh sks", "REFRESH", "sks", "", ""},
        {"PREPARE KA011NHC \"where stat_011='1'\"", "PREPARE", "KA011NHC \"where stat_011='1'\"",
         "", ""},
        {"SQL \"delete from x\"", "SQL", "\"delete from x\"", "", ""},
        {"LARGERB on", "LARGERB", "ON", "", ""},
        {" REFRESH SKS", "", "REFRESH", "SKS", ""}, // a leading blank: empty command
        {"REPLIKACIJA", "REPLIKACIJA", "", "", ""},
        {"", "", "", "", ""},
    };
    for (const auto& p : primeri) {
        const TUkaz u = razcleniUkaz(QString::fromUtf8(p.vrstica));
        EXPECT_EQ(u.ukaz, QLatin1String(p.ukaz)) << p.vrstica;
        EXPECT_EQ(u.beseda2, QString::fromUtf8(p.b2)) << p.vrstica;
        EXPECT_EQ(u.beseda3, QLatin1String(p.b3)) << p.vrstica;
        EXPECT_EQ(u.beseda4, QLatin1String(p.b4)) << p.vrstica;
    }
}

// Families that record what the run asked of them.
class Avtomatika : public KontekstTest {
protected:
    QStringList klici;
    void SetUp() override {
        KontekstTest::SetUp();
        for (const char* k : {"SKS", "OBR", "PARAM"}) {
            const QString kljuc = QString::fromLatin1(k);
            druzine::registrirajOsvezevanje(kljuc, [this, kljuc](TKVS& x) {
                klici << QStringLiteral("REFRESH ") + kljuc + u'@' + x.currUserAsHoma;
            });
            druzine::registrirajPripravo(
                kljuc, [this, kljuc](TKVS&) { klici << QStringLiteral("PREPARE ") + kljuc; });
        }
        druzine::registrirajSplosnoOsvezevanje(
            [this](TKVS&, const QString& t) { klici << QStringLiteral("REFRESH splošno ") + t; });
        druzine::registrirajSplosnoPripravo(
            [this](TKVS&, const QString& t) { klici << QStringLiteral("PREPARE splošno ") + t; });
    }
    void TearDown() override {
        druzine::registrirajSplosnoOsvezevanje({});
        druzine::registrirajSplosnoPripravo({});
        KontekstTest::TearDown();
    }
    // Runs a command file as `kvs @ukazi.txt p2 p3 p4`; true when the run reached its end.
    bool zazeni(const QString& ukazi,
                const QStringList& parametri = {QStringLiteral("NULL"), QStringLiteral("NULL"),
                                                QStringLiteral("ALL")},
                const QString& ime = QStringLiteral("ukazi.txt")) {
        datoteka(ime, ukazi);
        kvs->FormCreate(QStringList{u'@' + ime} + parametri);
        kvs->FormActivate();
        if (!kvs->zacniTimer) return false;
        kvs->tiAutoStartTimer();
        return ui.zaprto;
    }
    QString segment() {
        return ena(
            QStringLiteral("select stanje from zevo_util.\"KVS$SEGMENTI\" where ime='LARGERB'"));
    }
};

TEST_F(Avtomatika, UkaznaDatotekaSPrijavoInUkazi) {
    // every line runs; the two that fail are shown at the end and keep the window open
    EXPECT_FALSE(zazeni(
        QStringLiteral("CONNECT homa Tajno1 DEMO\n"
                       "# a comment\n"
                       "REFRESH SKS, OBR\n"
                       "refresh sks\n"
                       "NEZNANO nekaj\n"
                       "PREPARE A, B\n"
                       "PREPARE KA011NHC \"where stat_011='1'\"\n"
                       "SQL \"update homa.kr031org set desc_031='iz ukaza' where sifra031=1\"\n"
                       "SQL \"to ni stavek\"\n"
                       "REFRESH PARAM\n")));
    EXPECT_EQ(klici,
              (QStringList{QStringLiteral("REFRESH SKS@HOMA"), QStringLiteral("REFRESH OBR@HOMA"),
                           QStringLiteral("REFRESH splošno sks"),
                           QStringLiteral("PREPARE splošno A"), QStringLiteral("PREPARE splošno B"),
                           QStringLiteral("PREPARE splošno KA011NHC \"where stat_011='1'\""),
                           QStringLiteral("REFRESH PARAM@HOMA")}));
    // the CONNECT line logged in by itself (and ran again as the first line)
    EXPECT_EQ(ui.prijavnihDialogov, 1);
    EXPECT_EQ(kvs->currUser, QStringLiteral("HOMA"));
    EXPECT_TRUE(kvs->caption.endsWith(QStringLiteral("       HOMA@DEMO"))) << kvs->caption;
    // the SQL line ran without a commit of its own; the failing one reported and the run went on
    EXPECT_TRUE(ui.okna.join(u'|').contains(QStringLiteral("NAPAKA pri izvajanju: to ni stavek")))
        << ui.okna.join(u'|').toStdString();
    EXPECT_TRUE(ui.okna.join(u'|').contains(QStringLiteral("Neznan ukaz: NEZNANO nekaj")));
    kvs->osOracle.commit();
    EXPECT_EQ(ena(QStringLiteral("select desc_031 from homa.kr031org where sifra031=1")),
              QStringLiteral("iz ukaza"));
    EXPECT_TRUE(kvs->pAutomatika);
    EXPECT_TRUE(kvs->p_autoPrepare);
}

TEST_F(Avtomatika, PogojneVrstice) {
    const QString ukazi = QStringLiteral(
        "CONNECT HOMA TAJNO1 DEMO\n/AB_REFRESH SKS\n/CD_REFRESH OBR\n/DOLGAOZNAKA_REFRESH PARAM\n");
    struct {
        const char* vkljuci;
        QStringList pricakovano;
    } primeri[] = {
        {"AB,CD", {QStringLiteral("REFRESH SKS@HOMA"), QStringLiteral("REFRESH OBR@HOMA")}},
        {"CD", {QStringLiteral("REFRESH OBR@HOMA")}},
        {"ALL", {}}, // with ALL a "/" line keeps its tag and matches nothing
        {"XXX", {QStringLiteral("REFRESH PARAM@HOMA")}}, // a tag longer than 10 counts as XXX
    };
    for (const auto& p : primeri) {
        klici.clear();
        ui.zaprto = false;
        kvs = std::make_unique<TKVS>(ui);
        ASSERT_TRUE(zazeni(ukazi, {QStringLiteral("NULL"), QStringLiteral("NULL"),
                                   QString::fromLatin1(p.vkljuci)}))
            << p.vkljuci;
        EXPECT_EQ(klici, p.pricakovano) << p.vkljuci;
    }
}

TEST_F(Avtomatika, LargeRBInObnovaPoZadnjiVrstici) {
    ASSERT_TRUE(zazeni(QStringLiteral("CONNECT HOMA TAJNO1 DEMO\nLARGERB ON\nREFRESH SKS\n")));
    // ONLINE at the line, OFFLINE again after the last line; no messages in a run with parameters
    EXPECT_EQ(segment(), QStringLiteral("OFFLINE"));
    EXPECT_FALSE(ui.okna.contains(QStringLiteral("LARGE RB is ONLINE")));
    izvedi(QStringLiteral("begin zevo_util.activateLARGERB('LARGERB','ONLINE'); end;"));
    ui.zaprto = false;
    kvs = std::make_unique<TKVS>(ui);
    ASSERT_TRUE(zazeni(QStringLiteral("CONNECT HOMA TAJNO1 DEMO\nLARGERB OFF\n")));
    EXPECT_EQ(segment(), QStringLiteral("OFFLINE"));
    EXPECT_TRUE(kvs->mmActivateLargeRBChecked == false);
    // an unknown segment name: the error message, and the run goes on
    ini(iniBesedilo() + QStringLiteral("[PL/SQL]\nCURR_LARGERB=ni_takega\n"));
    ui.zaprto = false;
    kvs = std::make_unique<TKVS>(ui);
    ASSERT_TRUE(zazeni(QStringLiteral("CONNECT HOMA TAJNO1 DEMO\nLARGERB ON\nREFRESH SKS\n")));
    EXPECT_TRUE(ui.okna.contains(QStringLiteral("ERROR ON PUTING LARGE RB ONLINE")));
    EXPECT_EQ(klici.last(), QStringLiteral("REFRESH SKS@HOMA"));
}

TEST_F(Avtomatika, ConnectZNadomestnoBazoInGesli) {
    // a stored password wins over the fixed one of the code; XXXXXS is parameter 2
    TKript::shraniGeslo(QStringLiteral("DEMO"), QStringLiteral("HOMA"), QString(),
                        QStringLiteral("Tajno1"));
    ASSERT_TRUE(zazeni(QStringLiteral("CONNECT HOMA 1 XXXXXS\nREFRESH SKS\n"),
                       {QStringLiteral("DEMO"), QStringLiteral("NULL"), QStringLiteral("ALL")}));
    EXPECT_EQ(kvs->currServer, QStringLiteral("DEMO"));
    EXPECT_EQ(klici, QStringList{QStringLiteral("REFRESH SKS@HOMA")});

    // nothing stored: the fixed password of the code, taken from the settings
    ini(iniBesedilo().replace(QStringLiteral("[BAZE]"),
                              QStringLiteral("[FIKSNA_GESLA]\n2=Tajno1\n[BAZE]")));
    TIni i(potIni());
    i.pisi(QStringLiteral("BAZA_DEMO"), QStringLiteral("HOMA"), QString());
    i.shrani();
    klici.clear();
    ui.zaprto = false;
    kvs = std::make_unique<TKVS>(ui);
    ASSERT_TRUE(zazeni(QStringLiteral("CONNECT HOMA 2 XXXXXD\nREFRESH OBR\n"),
                       {QStringLiteral("NULL"), QStringLiteral("DEMO"), QStringLiteral("ALL")}));
    EXPECT_EQ(klici, QStringList{QStringLiteral("REFRESH OBR@HOMA")});
}

TEST_F(Avtomatika, NamestitveVVrstnemReduUserIndex) {
    // HOMA2 first by userIndex; each pass with its own schema users and alias
    izvedi(QStringLiteral(
        "update zevo_util.zevo_instalations set userindex=3-userindex, instance='DEMO'"));
    seja->commit();
    datoteka(QStringLiteral("vecInstalacij"), QStringLiteral("PRODX=TRUE\ndemo=true\n"));
    ASSERT_TRUE(zazeni(QStringLiteral("CONNECT HOMA TAJNO1 DEMO\nREFRESH SKS\n"),
                       {QStringLiteral("NULL"), QStringLiteral("NULL"), QStringLiteral("ALL")},
                       QStringLiteral("MU_ukazi.txt")));
    EXPECT_TRUE(kvs->currMoreInstall);
    EXPECT_EQ(kvs->p_iMUStevecVseh, 2);
    EXPECT_EQ(klici, (QStringList{QStringLiteral("REFRESH SKS@HOMA2"),
                                  QStringLiteral("REFRESH SKS@HOMA")}));
    EXPECT_TRUE(kvs->caption.contains(QStringLiteral("(MULTIUSER)")));
}

TEST_F(Avtomatika, NeberljivaUkaznaDatotekaInNapakaVTeku) {
    kvs->FormCreate({QStringLiteral("@ni_je.txt")});
    kvs->FormActivate();
    EXPECT_TRUE(kvs->zagonNeuspel);
    ASSERT_EQ(ui.napake.size(), 1);
    EXPECT_TRUE(ui.napake[0].contains(QStringLiteral("ni_je.txt")));
    EXPECT_EQ(ui.prijavnihDialogov, 0);
    EXPECT_FALSE(kvs->mmOsvezevanjeEnabled);

    // an item no family claims, with no general transfer: said, the next one runs, and the
    // window stays open with what failed
    druzine::registrirajSplosnoOsvezevanje({});
    ui.zaprto = false;
    kvs = std::make_unique<TKVS>(ui);
    zazeni(QStringLiteral("CONNECT HOMA TAJNO1 DEMO\nREFRESH KA011NHC\nREFRESH SKS\n"));
    EXPECT_FALSE(ui.zaprto);
    EXPECT_EQ(klici, QStringList{QStringLiteral("REFRESH SKS@HOMA")});
    EXPECT_TRUE(ui.okna.join(u'|').contains(QStringLiteral("KA011NHC")));
    EXPECT_TRUE(kvs->p_napakaTeka);
}

TEST_F(Avtomatika, EnUkazBrezGeslaCakaNaOperaterja) {
    // REFRESH SKS on the command line: the dialog waits even with a stored password
    TKript::shraniGeslo(QStringLiteral("DEMO"), QStringLiteral("HOMA"), QString(),
                        QStringLiteral("Tajno1"));
    ui.prijava = [](TKVS& k, TfmConnectOn& d) {
        d.edPassword = QStringLiteral("Tajno1");
        btConnectClick(k, d);
    };
    kvs->FormCreate({QStringLiteral("REFRESH"), QStringLiteral("SKS")});
    kvs->FormActivate();
    EXPECT_EQ(ui.prijavnihDialogov, 1);
    ASSERT_TRUE(kvs->zacniTimer);
    kvs->tiAutoStartTimer();
    EXPECT_EQ(klici, QStringList{QStringLiteral("REFRESH SKS@HOMA")});
    EXPECT_TRUE(ui.zaprto);
}

TEST_F(Avtomatika, Parametra5In6ZamenjataImenika) {
    kvs->FormCreate({QStringLiteral("REFRESH"), QStringLiteral("SKS"), QString(), QString(),
                     QStringLiteral("c:\\prenos\\drugam"), QStringLiteral("/tmp/dn")});
    EXPECT_EQ(kvs->currSaveDir, QDir::homePath() + QStringLiteral("/prenos/drugam/"));
    EXPECT_EQ(kvs->currDirLog, QStringLiteral("/tmp/dn/"));
    EXPECT_EQ(kvs->tabOsveziSKS.edPotSKS,
              pot(QStringLiteral("prenos/"))); // the page keeps the settings' directory
    EXPECT_TRUE(kvs->declRunParam);
    // the caption carries the build's version and the program file's date
    EXPECT_TRUE(kvs->pOrgMainCaption.startsWith(QStringLiteral("OSVEŽEVANJE TABEL     Ver.") +
                                                TKVS::verzija() + QStringLiteral(".0 (")))
        << kvs->pOrgMainCaption;
    const TIFileInfo tuj(pot(QStringLiteral("DURIDIR.INI")));
    EXPECT_EQ(tuj.FsFileVersion, QStringLiteral("No file info."));
    EXPECT_EQ(tuj.aiVersion(), QStringLiteral("No file info."));
    const TIFileInfo lasten(lastnaPot());
    EXPECT_EQ(lasten.aiVersion(), TKVS::verzija().section(u'.', 0, 0) + u'.' +
                                      TKVS::verzija().section(u'.', 1, 1).rightJustified(2, u'0'));
}

} // namespace
