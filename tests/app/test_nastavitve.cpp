// DURIDIR.INI, the settings page, directory checks and the password store.
#include "kript.h"
#include "nastavitve.h"
#include "paketno.h"
#include "pomoc_app.h"

#include <QFileInfo>

namespace {

using Nastavitve = KontekstTest;

// Reads a settings file whose section names are in lower case and then reads again with the file
// removed, so one context shows both the values a file supplies and the defaults that replace them
// when no file is there.
TEST_F(Nastavitve, BranjePrivzeteInPravilaDaNe) {
    // CURR_REPLIKACIJA is a lower-case n on purpose: the check below expects replication to stay
    // on, because only an upper-case N turns it off. CURR_TRIGGERS=D turns triggers on.
    ini(QStringLiteral(
            "[kvs]\ncurr_user=homa\nCURR_SERVER=demo\nCURR_OWNER=\nCURR_REPLIKACIJA=n\nCURR_SAMO_"
            "PREVERJANJE=N\n"
            "CURR_TRIGGERS=D\nCURR_REPL_SAVE_DIR=%1/repl/\n[pl/sql]\nCURR_LARGERB=bigrb\n")
            .arg(fDelo.path()));
    // The file is found through KVS_INI_DIR, which the fixture points at the temporary directory.
    preberiNastavitve(*kvs);
    EXPECT_EQ(kvs->currUser, QStringLiteral("homa"));
    // The server name is upper-cased while the user is kept as written: demo becomes DEMO, homa
    // stays homa.
    EXPECT_EQ(kvs->currServer, QStringLiteral("DEMO"));
    EXPECT_EQ(kvs->currOwner, QString()); // present and empty: not the default
    EXPECT_TRUE(kvs->currReplikacija);    // only exactly "N" is off
    EXPECT_FALSE(kvs->currSamoPreverjanje);
    EXPECT_TRUE(kvs->currTrigers);
    // The large rollback segment's name is upper-cased as well: bigrb becomes BIGRB.
    EXPECT_EQ(kvs->currLargeRBName, QStringLiteral("BIGRB"));
    // CURR_SHRANI is absent from the file, so the expected N is what preberiNastavitve takes when
    // the key is missing.
    EXPECT_EQ(kvs->currShrani, QStringLiteral("N"));
    // replication: the transfer directory is the replication one, the pages keep the ordinary one
    EXPECT_EQ(kvs->currSaveDir, fDelo.path() + QStringLiteral("/repl/"));
    // The file names no log directory, so with replication on the log falls back to the
    // replication default under the home directory.
    EXPECT_EQ(kvs->currDirLog, QDir::homePath() + QStringLiteral("/dalmora/repl/log/"));
    EXPECT_EQ(kvs->tabOsveziSKS.edPotSKS, QDir::homePath() + QStringLiteral("/dalmora/kvs/"));
    EXPECT_EQ(kvs->tabOsveziOBR.edPotOBR, QDir::homePath() + QStringLiteral("/dalmora/kvs/"));

    // With no file, the second read overwrites what the first one set: the transfer directory, the
    // segment name and replication all return to their defaults.
    QFile::remove(pot(QStringLiteral("DURIDIR.INI")));
    preberiNastavitve(*kvs);
    EXPECT_EQ(kvs->currSaveDir, QDir::homePath() + QStringLiteral("/dalmora/kvs/"));
    EXPECT_EQ(kvs->currLargeRBName, QStringLiteral("LARGERB"));
    EXPECT_FALSE(kvs->currReplikacija);
}

// The file carries a comment line, a key the program does not know in [KVS], values in [PL/SQL]
// and [DURIDIR], and a foreign section with windows-1250 text. Saving must keep all of these.
TEST_F(Nastavitve, ShranjevanjeOhraniTujeKljuceInNePiseGesla) {
    ini(QStringLiteral("; "
                       "opomba\n[KVS]\nCURR_USER=X\nDRUGO=ostane\n[PL/"
                       "SQL]\nCURR_LARGERB=RB2\n[DURIDIR]\nCURR_SHRANI=PBN4\n"
                       "[TUJE]\nkljuc=čšž vrednost\n"));
    preberiNastavitve(*kvs);
    kvs->currUser = QStringLiteral("HOMA");
    // Only this in-memory password is set; the saved file must hold the xxxxx placeholder and
    // never this text.
    kvs->currPassword = QStringLiteral("skrivnost");
    kvs->currReplikacija = true;
    ShraniNastavitev(*kvs);
    const QString b = iniBesedilo();
    EXPECT_TRUE(b.contains(QStringLiteral("CURR_PASSWORD=xxxxx")));
    EXPECT_FALSE(b.contains(QStringLiteral("skrivnost")));
    EXPECT_TRUE(b.contains(QStringLiteral("CURR_REPLIKACIJA=D")));
    EXPECT_TRUE(b.contains(QStringLiteral("DRUGO=ostane")));
    // The segment name read from the file (RB2) is written back, not replaced by the LARGERB
    // default.
    EXPECT_TRUE(b.contains(QStringLiteral("CURR_LARGERB=RB2")));
    EXPECT_TRUE(b.contains(QStringLiteral("CURR_SHRANI=PBN4")));
    EXPECT_FALSE(b.contains(QStringLiteral("CURR_LARGERB=LARGERB")));
    // A lower-case section name and an upper-case key still find the foreign value, so TIni's
    // lookup ignores case and the 8-bit text survives the round trip.
    TIni i(potIni());
    EXPECT_EQ(i.beri(QStringLiteral("tuje"), QStringLiteral("KLJUC")),
              QStringLiteral("čšž vrednost"));
    // owner-only: it holds passwords
    EXPECT_EQ(QFileInfo(potIni()).permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther),
              QFileDevice::Permissions());
}

// The transfer directory novi/a/b/ is missing and the answer is rDa, so every level is created.
// Only one question is asked, and the settings are stored.
TEST_F(Nastavitve, StranNastavitevShrani) {
    preberiNastavitve(*kvs);
    kvs->tabNastavi.edNPot = pot(QStringLiteral("novi/a/b/"));
    kvs->tabNastavi.edNPotLog = pot(QStringLiteral("dnevnik/"));
    kvs->tabNastavi.edNReplPot = pot(QStringLiteral("r/"));
    kvs->tabNastavi.edNReplPotLog = pot(QStringLiteral("r/l/"));
    kvs->tabNastavi.cbTrigers = true;
    kvs->tabNastavi.edOwner = QStringLiteral("HOMA");
    ui.odgovori = {gumb::rDa};
    btNShraniClick(*kvs);
    EXPECT_TRUE(QFileInfo(pot(QStringLiteral("novi/a/b"))).isDir());
    ASSERT_EQ(ui.sporocila.size(), 1);
    EXPECT_EQ(ui.sporocila[0], QStringLiteral("Direktorij ") + pot(QStringLiteral("novi/a/b/")) +
                                   QStringLiteral(" ne obstaja!       Generiraj ?"));
    EXPECT_EQ(kvs->currSaveDir, pot(QStringLiteral("novi/a/b/")));
    EXPECT_TRUE(kvs->currTrigers);
    // A successful save leaves the settings page for TabNull.
    EXPECT_EQ(kvs->aktivnaStran, QStringLiteral("TabNull"));
    EXPECT_TRUE(iniBesedilo().contains(QStringLiteral("CURR_OWNER=HOMA")));

    // "&Ne": nothing is stored
    kvs->tabNastavi.edNPot = pot(QStringLiteral("ne/obstaja/"));
    kvs->tabNastavi.edOwner = QStringLiteral("DRUGI");
    // The rNe answer stops the whole save: no directory is made and the owner stays HOMA.
    ui.odgovori = {gumb::rNe};
    btNShraniClick(*kvs);
    EXPECT_FALSE(QFileInfo(pot(QStringLiteral("ne"))).exists());
    EXPECT_EQ(kvs->currOwner, QStringLiteral("HOMA"));
    // a level that cannot be made
    QFile(pot(QStringLiteral("datoteka"))).open(QIODevice::WriteOnly);
    ui.odgovori = {gumb::rDa};
    EXPECT_FALSE(preveriDirektorij(*kvs, pot(QStringLiteral("datoteka/pod/"))));
    EXPECT_TRUE(ui.okna.last().endsWith(QStringLiteral(" NE MOREM KREIRATI!")));
}

// Rows per commit: DURIDIR.INI's COMMIT_VSAKIH, overruled by --commit-vsakih wherever it
// stands among the parameters; a bad value is said, never taken.
TEST_F(Nastavitve, CommitVsakih) {
    // Each case gives the file's line, the expected rows per commit and the number of messages
    // shown. Zero and a non-number fall back to 1 with one message each.
    for (const auto& [vrednost, pricakovano, sporocil] :
         {std::tuple{"", 1, 0}, std::tuple{"COMMIT_VSAKIH=500\n", 500, 0},
          std::tuple{"COMMIT_VSAKIH=0\n", 1, 1}, std::tuple{"COMMIT_VSAKIH=x\n", 1, 1}}) {
        ini(QStringLiteral("[KVS]\n") + QLatin1String(vrednost));
        ui.okna.clear();
        // A value of 0 means no command-line value, so this read takes the file's value; setting 7
        // afterwards must override it.
        kvs->p_commitVsakihUkaz = 0;
        preberiNastavitve(*kvs);
        EXPECT_EQ(kvs->currCommitVsakih, pricakovano) << vrednost;
        EXPECT_EQ(ui.okna.size(), sporocil) << vrednost;
        kvs->p_commitVsakihUkaz = 7;
        preberiNastavitve(*kvs);
        EXPECT_EQ(kvs->currCommitVsakih, 7);
    }
    // --samo-preverjanje wins over the settings as well: every refresh of the run only checks
    ini(QStringLiteral("[KVS]\nCURR_SAMO_PREVERJANJE=N\n"));
    // The command-line flag overrides the file's N, and it also ticks the check-only box on the
    // general page.
    kvs->p_samoPreverjanjeUkaz = true;
    preberiNastavitve(*kvs);
    EXPECT_TRUE(kvs->currSamoPreverjanje);
    EXPECT_TRUE(kvs->tabOsSplosno.cbSamoPregled);
    kvs->p_samoPreverjanjeUkaz = false;
    // Each case holds the arguments, what remains after the options are removed, the rows per
    // commit, and the exit status. Status 2 is for a missing, negative or non-numeric value, and
    // --batch is removed as well.
    struct {
        QStringList vhod, ostane;
        int n;
        int status; // -1: the run goes on
    } primeri[] = {
        {{"--batch", "--commit-vsakih", "1000", "@u.txt"}, {"@u.txt"}, 1000, -1},
        {{"--commit-vsakih=20", "@u.txt"}, {"@u.txt"}, 20, -1},
        {{"@u.txt", "NULL"}, {"@u.txt", "NULL"}, 0, -1},
        {{"--batch", "--commit-vsakih"}, {}, 0, 2},
        {{"--commit-vsakih", "-3", "@u.txt"}, {}, 0, 2},
        {{"--commit-vsakih=deset"}, {}, 0, 2},
    };
    for (auto& p : primeri) {
        TZagon z;
        EXPECT_EQ(razcleniZagon(p.vhod, z), p.status) << p.vhod.join(u' ').toStdString();
        // A stopped run's remaining fields are not checked.
        if (p.status >= 0) continue;
        EXPECT_EQ(z.parametri, p.ostane);
        EXPECT_EQ(z.commitVsakih, p.n);
    }
}

// The name is split at the last separator of either kind, and the directory keeps that separator.
// For example, c:\t/mix\a.str gives a.str and c:\t/mix\. A bare name gives an empty directory.
TEST(FileDirName, ObaLocila) {
    struct {
        const char* pot;
        const char* ime;
        const char* imenik;
    } primeri[] = {
        {"KA000HED.str", "KA000HED.str", ""},
        {"c:\\t\\KA000HED.str", "KA000HED.str", "c:\\t\\"},
        {"/tmp/x/KA000HED.str", "KA000HED.str", "/tmp/x/"},
        {"c:\\t/mix\\a.str", "a.str", "c:\\t/mix\\"},
    };
    for (const auto& p : primeri) {
        QString ime, imenik;
        FileDirName(QString::fromLatin1(p.pot), ime, imenik);
        EXPECT_EQ(ime, QLatin1String(p.ime));
        EXPECT_EQ(imenik, QLatin1String(p.imenik));
    }
}

using Gesla = KontekstTest;

TEST_F(Gesla, SifriranjeInShramba) {
    // 15 characters, upper case, trailing blanks removed
    const QString c =
        TKript::kriptiraj(QStringLiteral("DEMO"), QStringLiteral("HOMA"), QStringLiteral("abc"));
    // A three-character password encrypts to 15 characters and decrypts in upper case. The
    // 19-character one below comes back cut to its first 15.
    EXPECT_EQ(c.size(), 15);
    EXPECT_EQ(TKript::deKriptiraj(QStringLiteral("DEMO"), QStringLiteral("HOMA"), c),
              QStringLiteral("ABC"));
    const QString dolgo = TKript::kriptiraj(QStringLiteral("DEMO"), QStringLiteral("HOMA"),
                                            QStringLiteral("zelodolgogeslo12345"));
    EXPECT_EQ(TKript::deKriptiraj(QStringLiteral("DEMO"), QStringLiteral("HOMA"), dolgo),
              QStringLiteral("ZELODOLGOGESLO1"));
    EXPECT_NE(
        TKript::kriptiraj(QStringLiteral("DEMO2"), QStringLiteral("HOMA"), QStringLiteral("abc")),
        c); // the alias is in the key

    // writers and readers; every 16-bit code survives the file
    TKript::shraniGeslo(QStringLiteral("demo"), QStringLiteral("homa"), QString(),
                        QStringLiteral("Tajno1"));
    EXPECT_EQ(TKript::vzemiGeslo(QStringLiteral("DEMO"), QStringLiteral("HOMA")),
              QStringLiteral("TAJNO1"));
    // Pairs of the stored password and what is read back. Characters that are syntax in a settings
    // file survive, Slovenian letters are upper-cased while € is unchanged, and a leading blank is
    // kept while trailing ones go.
    const std::pair<QString, QString> gesla[] = {
        {QStringLiteral("=;[]#\"'\t"), QStringLiteral("=;[]#\"'\t")},
        {QStringLiteral("čšžČŠŽ€"), QStringLiteral("ČŠŽČŠŽ€")},
        {QStringLiteral(" a b "), QStringLiteral(" A B")},
    };
    for (const auto& [geslo, nazaj] : gesla) {
        TKript::shraniGeslo(QStringLiteral("X"), QStringLiteral("AB"), QString(), geslo);
        EXPECT_EQ(TKript::vzemiGeslo(QStringLiteral("X"), QStringLiteral("AB")), nazaj) << geslo;
    }
    // "*" writes nothing; empty writes an empty value; fallback keys
    TKript::shraniGeslo(QStringLiteral("X"), QStringLiteral("AB"), QString(), QStringLiteral("*"));
    // The * leaves the previous pair's password in place.
    EXPECT_FALSE(TKript::vzemiGeslo(QStringLiteral("X"), QStringLiteral("AB")).isEmpty());
    TKript::shraniGeslo(QStringLiteral("X"), QStringLiteral("AB"), QString(), QString());
    EXPECT_TRUE(TKript::vzemiGeslo(QStringLiteral("X"), QStringLiteral("AB")).isEmpty());
    // With no user, the third argument names the key (HOMA); with neither, the key is *****, as
    // the two checks below show.
    TKript::shraniGeslo(QStringLiteral("X"), QString(), QStringLiteral("HOMA"),
                        QStringLiteral("pw"));
    TKript::shraniGeslo(QStringLiteral("X"), QString(), QString(), QStringLiteral("pw2"));
    TIni i(potIni());
    EXPECT_TRUE(i.obstaja(QStringLiteral("BAZA_X"), QStringLiteral("HOMA")));
    EXPECT_TRUE(i.obstaja(QStringLiteral("BAZA_X"), QStringLiteral("*****")));
    EXPECT_TRUE(TKript::vzemiGeslo(QStringLiteral("NI_SEKCIJE"), QStringLiteral("HOMA")).isEmpty());
    EXPECT_FALSE(iniBesedilo().contains(QStringLiteral("TAJNO1"), Qt::CaseInsensitive));

    // The * for the second password writes nothing, so ZEVO_UTIL reads back empty while HOMA and
    // RARERI get theirs.
    TKript::shraniGesla(QStringLiteral("prod"), QStringLiteral("h1"), QStringLiteral("*"),
                        QStringLiteral("r1"));
    EXPECT_EQ(TKript::vzemiGeslo(QStringLiteral("PROD"), QStringLiteral("HOMA")),
              QStringLiteral("H1"));
    EXPECT_EQ(TKript::vzemiGeslo(QStringLiteral("PROD"), QStringLiteral("RARERI")),
              QStringLiteral("R1"));
    EXPECT_TRUE(TKript::vzemiGeslo(QStringLiteral("PROD"), QStringLiteral("ZEVO_UTIL")).isEmpty());

    // the settings' start-up lookup, unless CURR_SHRANI is PBN4
    preberiNastavitve(*kvs);
    // At start-up the password is looked up under the fixture's CURR_SERVER and CURR_USER, DEMO
    // and HOMA.
    EXPECT_EQ(kvs->currPassword, QStringLiteral("TAJNO1"));
    TIni j(potIni());
    j.pisi(QStringLiteral("DURIDIR"), QStringLiteral("CURR_SHRANI"), QStringLiteral("PBN4"));
    j.shrani();
    kvs->currPassword.clear();
    preberiNastavitve(*kvs);
    EXPECT_TRUE(kvs->currPassword.isEmpty());
}

TEST_F(Gesla, DesInKljuc) {
    // The key is given with blanks around it and decryption uses it without them, so surrounding
    // blanks are ignored.
    const QString s = TKript::ADEncryptString(QStringLiteral("Besedilo čšž za šifriranje"),
                                              QStringLiteral(" 12345678 "));
    EXPECT_EQ(TKript::ADDecryptString(s, QStringLiteral("12345678")),
              QStringLiteral("Besedilo čšž za šifriranje"));
    EXPECT_EQ(TKript::ADDecryptString(QString(), QStringLiteral("12345678")), QString());
    try {
        // A seven-character key must throw EKVSNapaka; reaching ADD_FAILURE means it did not.
        TKript::ADEncryptString(QStringLiteral("x"), QStringLiteral("1234567"));
        ADD_FAILURE();
    } catch (const EKVSNapaka& e) {
        EXPECT_EQ(e.sporocilo(), QStringLiteral("TADSI encryption key must be 8 chars/bytes!"));
    }
}

} // namespace
