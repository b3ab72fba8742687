// Groups and activities on real embedded installations: prepare on HOMA from a settings memo,
// refresh on HOMA2, the sample's older copy (its own ids for groups, activities, items, services
// and departments; older timestamps on some rows; G002 and A5 missing; extra links of G001 to
// A20, OD9 and HC00017; OD2 inactive; OD5, ST00007-09 and HC00006 missing).
#include "../families/pomoc_druzine.h"
#include "grupe_prenos.h"
#include "grupe_skupno.h"
#include "pomoc_grup.h"
#include "prijava.h"
#include "vgrajeno.h"

#include <QDir>
#include <QSet>
#include <QStringDecoder>

#include <set>

namespace {

class Grupe : public DruzinaTest {
protected:
    bool starejse() const override { return true; }
    void SetUp() override {
        DruzinaTest::SetUp();
        registrirajGrupe();
    }
    // G001 lists two activities (A3 after POLJA does not count), G002 has no list, G004 all
    // ("*") with services; B is listed, AB is not.
    static QStringList memo() {
        return {"###", "G001 STORITVE", "A1", "A2",  "POLJA", "A3", "###", "G002", "###", "G003",
                "###", "G004 STORITVE", "*",  "###", "B"};
    }
    void pripravi(const QStringList& m = memo(), bool starsi = true) {
        prijavi(QStringLiteral("HOMA"));
        kvs->tabPrGrupe.meGrupInit = m;
        kvs->tabPrGrupe.cbPartentHCs = starsi;
        kvs->pAutomatika = true;
        btShrGrupeInitClick(*kvs);
        btPrGrupeClick(*kvs);
    }
    void osvezi(bool prozilci = false) {
        prijavi(QStringLiteral("HOMA2"));
        kvs->pAutomatika = true;
        nastaviInitParam(*kvs);
        kvs->currTrigers = prozilci;
        osveziGrupe(*kvs, kvs->meDyn);
    }
    std::multiset<QString> vrstice(const char* datoteka, const QStringList& polja) {
        return vrsticeDBF(pot(QStringLiteral("prenos/") + QLatin1String(datoteka)), polja);
    }
    std::multiset<QString> izBaze(const QString& sql) { return vrsticeBaze(seja.get(), sql); }
    QStringList stevci() const {
        const TabOsveziGrupe& s = kvs->tabOsveziGrupe;
        return {s.edGrupeNovih + u'/' + s.edGrupePopr + u'/' + s.edGrupeNap,
                s.edAktNovih + u'/' + s.edAktPopr + u'/' + s.edAktNap,
                s.ed061Novih + u'/' + s.ed061Popr + u'/' + s.ed061Nap,
                s.ed055KNovih + u'/' + s.ed055KPopr + u'/' + s.ed055KNap,
                s.ed061SNovih + u'/' + s.ed061SPopr + u'/' + s.ed061SNap,
                s.ed065Novih + u'/' + s.ed065Popr + u'/' + s.ed065Nap,
                s.ed055SNovih + u'/' + s.ed055SPopr + u'/' + s.ed055SNap,
                s.ed062Novih + u'/' + s.ed062Popr + u'/' + s.ed062Nap,
                s.edLabNovih + u'/' + s.edLabPopr + u'/' + s.edLabNap,
                s.edNhhNovih + u'/' + s.edNhhPopr + u'/' + s.edNhhNap};
    }
    QString porocilo() {
        QStringDecoder d("windows-1250");
        return d.decode(beriDatoteko(pot(QStringLiteral("prenos/rezultati/napGrupe.txt"))));
    }
};

TEST(GrupeNastavitve, BlokiIzbiraCasi) {
    std::vector<tipGrupaStr> b;
    QString kode;
    EXPECT_EQ(preberiGrupeInit({" G0 ", "###", "  G1 STORITVE x", "A1", "", "A2", "POLJA", "A3",
                                "###", "G2 storitve", "###"},
                               b, kode),
              2);
    EXPECT_EQ(kode, QStringLiteral("G0,G1,G2,"));
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b[0].grupa, QStringLiteral("G0"));
    EXPECT_TRUE(b[1].storitve);
    EXPECT_EQ(b[1].aktivnosti, QStringLiteral("A1,A2,"));
    EXPECT_FALSE(b[2].storitve); // "STORITVE" as written
    QStringList dolgo;
    for (int i = 0; i < 150; ++i)
        dolgo << QStringLiteral("###") << QStringLiteral("G%1").arg(i);
    EXPECT_EQ(preberiGrupeInit(dolgo, b, kode), 150); // no fixed limit
    EXPECT_EQ(blokGrupe(b, QStringLiteral("G7")).grupa, QStringLiteral("G7"));
    EXPECT_EQ(blokGrupe(b, QStringLiteral("X")).grupa, QStringLiteral("G149")); // the last block

    const struct {
        const char* seznam;
        const char* koda;
        bool izbrana;
    } izbire[] = {{"A1,A10,", "A1", true}, {"A10,", "A1", false}, {"A1,", "XA1", false},
                  {"A1,", "A10", false},   {"", "A7", true},      {"*,", "A7", true},
                  {"*,A1,", "A7", false},  {"AB,", "B", false},   {"B,AB,", "AB", true}};
    for (const auto& i : izbire) {
        tipGrupaStr blok{QStringLiteral("G"), false, QString::fromLatin1(i.seznam)};
        EXPECT_EQ(izbranaAktivnost(blok, QString::fromLatin1(i.koda)), i.izbrana)
            << i.seznam << ' ' << i.koda;
    }

    const struct {
        const char* vhod;
        const char* izhod;
    } datumi[] = {{"25.03.2024 00:00:00", "25032024"},
                  {"25.03.2024 14:05:07", "25032024 14:05:07"},
                  {"25.03.2024", "25032024"},
                  {"", ""}};
    for (const auto& d : datumi)
        EXPECT_EQ(datumZaDBF(QString::fromLatin1(d.vhod)), QString::fromLatin1(d.izhod)) << d.vhod;

    const struct {
        const char *datoteka, *cilj;
        bool novejsi, razlicen;
    } casi[] = {
        {"25032024 14:05:07", "25.03.2024 14:05:06", true, true},
        {"25032024 14:05:07", "25.03.2024 14:05:07", false, false},
        {"25032024", "25.03.2024 00:00:00", false, false},
        {"24032024 23:59:59", "25.03.2024", false, true},
        {"01022025", "31.12.2024 10:00:00", true, true}, // positions would say older
        {"25032024", "", true, true},
        {"", "25.03.2024", false, true},
        {"", "", false, false},
    };
    for (const auto& c : casi) {
        EXPECT_EQ(novejsi(QString::fromLatin1(c.datoteka), QString::fromLatin1(c.cilj)), c.novejsi)
            << c.datoteka << " / " << c.cilj;
        EXPECT_EQ(razlicen(QString::fromLatin1(c.datoteka), QString::fromLatin1(c.cilj)),
                  c.razlicen)
            << c.datoteka << " / " << c.cilj;
    }
}

TEST_F(Grupe, PripravaDatoteke) {
    pripravi();
    EXPECT_EQ(ui.okna, QStringList{QStringLiteral("PRIPRAVA GRUP NAREJENA!")});
    EXPECT_EQ(vrstice("xgk61grp.dbf", {"CODE_061"}),
              (std::multiset<QString>{"G001", "G002", "G003", "G004", "B"}));
    // links: G001 only its two, the others all their activities
    const QString vezi = QStringLiteral(
        "select g.code_061 || '|' || a.code_060 from homa.po061grp p, homa.ka061grp g, "
        "homa.ka060ak0 a where g.sifra061=p.sifra061 and a.sifra060=p.sifra060 and g.code_061 in "
        "(%1)");
    std::multiset<QString> pricakovane =
        izBaze(vezi.arg(QStringLiteral("'G002','G003','G004','B'")));
    pricakovane.insert(QStringLiteral("G001|A1"));
    pricakovane.insert(QStringLiteral("G001|A2"));
    EXPECT_EQ(vrstice("xgo61grp.dbf", {"CODE_061", "CODE_060"}), pricakovane);
    // every activity once
    std::set<QString> aktivnosti;
    for (const QString& v : pricakovane)
        aktivnosti.insert(v.section(u'|', 1));
    const auto akt = vrstice("xgk60ak0.dbf", {"CODE_060"});
    EXPECT_EQ(std::set<QString>(akt.begin(), akt.end()), aktivnosti);
    EXPECT_EQ(akt.size(), aktivnosti.size());
    // services of the flagged blocks' activities, each pair once
    EXPECT_EQ(vrstice("xgk62nhc.dbf", {"CODE_060", "CODE_011"}),
              izBaze(QStringLiteral(
                  "select distinct a.code_060 || '|' || s.code_011 from homa.ka062nhc n, "
                  "homa.ka060ak0 a, homa.ka011nhc s where a.sifra060=n.sifra060 and "
                  "s.sifra011=n.sifra011 and (a.code_060 in ('A1','A2') or a.sifra060 in "
                  "(select sifra060 from homa.po061grp where sifra061=4))")));
    // departments of all five; items only of the kinds H, L, T (G004 is A)
    EXPECT_EQ(vrstice("xgo61spg.dbf", {"CODE_061", "CODE_031"}).size(),
              izBaze(QStringLiteral("select 1 from homa.po061spg where sifra061 in (1,2,3,4,%1)")
                         .arg(ena(QStringLiteral(
                             "select sifra061 from homa.ka061grp where code_061='B'"))))
                  .size());
    const auto hcVezi = vrstice("xgo65hc0.dbf", {"CODE_061", "CODE_055"});
    EXPECT_EQ(hcVezi.size(), 8u);
    for (const QString& v : hcVezi)
        EXPECT_NE(v.section(u'|', 0, 0), QStringLiteral("G004"));
    // items: each once, every linked and sub-item among them; the walk ended on the cycle
    const auto hc = vrstice("xgk55hc0.dbf", {"CODE_055"});
    const std::set<QString> hcji(hc.begin(), hc.end());
    EXPECT_EQ(hcji.size(), hc.size());
    for (const QString& v : vrstice("xgo55shc.dbf", {"CODE_055", "CODEN055"})) {
        EXPECT_TRUE(hcji.count(v.section(u'|', 0, 0))) << v;
    }
    for (const QString& v : hcVezi)
        EXPECT_TRUE(hcji.count(v.section(u'|', 1))) << v;
    const auto pari = vrstice("xgo55shc.dbf", {"CODEN055", "CODE_055"});
    EXPECT_EQ(std::set<QString>(pari.begin(), pari.end()).size(), pari.size());
    // one laboratory row per item that has one (HC00001 has two), norms only with it
    const auto lab = vrstice("xgk55lab.dbf", {"CODE_055"});
    EXPECT_EQ(std::set<QString>(lab.begin(), lab.end()).size(), lab.size());
    for (const QString& v : vrstice("xgk62nhh.dbf", {"CODE_055"}))
        EXPECT_TRUE(lab.count(v)) << v;
    // timestamps undotted except in the activity links; long texts in the store
    for (const QString& v : vrstice("xgk61grp.dbf", {"DATUMIPL"}))
        EXPECT_FALSE(v.contains(u'.')) << v;
    for (const QString& v : vrstice("xgo61grp.dbf", {"DATUMIPL"}))
        EXPECT_EQ(v.size(), 19) << v;
    EXPECT_TRUE(vrstice("xgk60ak0.dbf", {"INFO_060"}).count(QStringLiteral("MEMO_SAVEDINFILE")));
    EXPECT_TRUE(QString::fromLatin1(beriDatoteko(pot(QStringLiteral("prenos/ZEVOMEMO.txt"))))
                    .contains(QStringLiteral("INFO060A1=")));
}

TEST_F(Grupe, OsvezevanjeInBrisanje) {
    pripravi();
    osvezi(true);
    // G002 new; G001, G004 and B older in the target; A5 new, A1, A4, A9, A11, A19, A21 with a
    // department inactive (OD2, OD10) or missing (OD5) there; items updated always, HC00006
    // new; the laboratory rows of items with two there refused; services ST00007-09 and ST00014
    // missing there
    EXPECT_EQ(stevci(), (QStringList{"1/3/", "1//6", "5//", "1/18/", "1/2/2", "2/1/", "//", "/3/4",
                                     "//2", "//3"}));
    const QString r = porocilo();
    EXPECT_TRUE(r.startsWith(QStringLiteral("Ni oddelka OD2\r\n"))) << r.toStdString();
    EXPECT_TRUE(r.contains(QStringLiteral("KA055LAB: več laboratorijskih vrstic za HC HC00008")));
    EXPECT_TRUE(r.contains(QStringLiteral("\r\n                HC-ji      \t\t")));
    EXPECT_TRUE(r.contains(QStringLiteral("                PO055SHC \t14\t0\t0\t\r\n")));
    EXPECT_EQ(
        ena(QStringLiteral("select napakekvs from zevo_util.zevo_kvs where vrstakvs='GRUPE'")),
        QStringLiteral("D"));
    EXPECT_TRUE(QString::fromLatin1(beriDatoteko(pot(QStringLiteral("dnevnik/ZEVO_SYS.LOG"))))
                    .contains(QStringLiteral(" REFRESH GRUPE : \r\n")));
    // by codes: the groups' values and timestamps; G002's links by the target's ids
    const QString skupine = QStringLiteral(
        "select code_061 || '|' || desc_061 || '|' || type_061 || '|' || "
        "to_char(datumipl,'DD.MM.YYYY HH24:MI:SS') from %1.ka061grp where code_061 in "
        "('G001','G002','G003','G004','B')");
    EXPECT_EQ(izBaze(skupine.arg(QStringLiteral("homa2"))),
              izBaze(skupine.arg(QStringLiteral("homa"))));
    const QString vezi =
        QStringLiteral("select a.code_060 from %1.po061grp p, %1.ka061grp g, %1.ka060ak0 a where "
                       "g.sifra061=p.sifra061 and a.sifra060=p.sifra060 and g.code_061='%2'");
    EXPECT_EQ(izBaze(vezi.arg(QStringLiteral("homa2"), QStringLiteral("G002"))),
              izBaze(vezi.arg(QStringLiteral("homa"), QStringLiteral("G002"))));
    // deletions: G001's extra department and item links go; its link to A20, which its block
    // does not select, stays; an unlisted group keeps its links
    EXPECT_EQ(izBaze(vezi.arg(QStringLiteral("homa2"), QStringLiteral("G001"))).count("A20"), 1u);
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa2.po061spg where idpo_061=99001")),
              QStringLiteral("0"));
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa2.po065hc0 where idpo_065=99001")),
              QStringLiteral("0"));
    EXPECT_TRUE(r.contains(QStringLiteral("Odstranjena povezava PO065HC0: G001 HC00017")));
    EXPECT_EQ(izBaze(vezi.arg(QStringLiteral("homa2"), QStringLiteral("G005"))),
              izBaze(vezi.arg(QStringLiteral("homa"), QStringLiteral("G005"))));
    // G004 is of kind A: no item links in the file, its target item links stay
    const QString hcVezi = QStringLiteral("select count(*) from homa2.po065hc0 p, homa2.ka061grp "
                                          "g where g.sifra061=p.sifra061 and g.code_061='G004'");
    EXPECT_EQ(ena(hcVezi), QStringLiteral("2"));

    // again: nothing new, items updated as always, the same errors; the source's triggers were
    // never switched (HOMA's still stamp its rows)
    osvezi(true);
    izvedi(QStringLiteral("update homa.ka061grp set user_ipl='ROKA' where code_061='G001'"));
    EXPECT_NE(ena(QStringLiteral("select user_ipl from homa.ka061grp where code_061='G001'")),
              QStringLiteral("ROKA"));
    EXPECT_EQ(stevci(),
              (QStringList{"//", "//6", "//", "/19/", "//2", "//", "//", "//4", "//2", "//3"}));
    EXPECT_EQ(ena(QStringLiteral("select count(*) from zevo_util.kvs_prozilci")),
              QStringLiteral("0"));
}

// The steps' rows found through the bulk read and row by row alike: a check-only run lists the
// same, a real run asking every row counts what the bulk run counts.
TEST_F(Grupe, BranjeVCelotiInPoVrsticah) {
    pripravi();
    QStringList izid[2];
    for (bool poVrsticah : {false, true}) {
        kvs->p_branjePoVrsticah = poVrsticah;
        kvs->currSamoPreverjanje = true;
        osvezi();
        izid[poVrsticah] = stevci() << porocilo();
    }
    EXPECT_EQ(izid[0], izid[1]);
    kvs->currSamoPreverjanje = false;
    kvs->p_branjePoVrsticah = true;
    osvezi(true);
    EXPECT_EQ(stevci(), (QStringList{"1/3/", "1//6", "5//", "1/18/", "1/2/2", "2/1/", "//", "/3/4",
                                     "//2", "//3"}));
}

// A failed insert answered "&Ne": later tables not read, the deletion, registry and report still
// there; a bad number in a file ends the run with every trigger on again; a missing file or field
// stops the refresh before anything is written.
TEST_F(Grupe, NapakeInPrekinitev) {
    pripravi();
    auto* z = dynamic_cast<TVgrajenoZaledje*>(seja->zaledje());
    vgrajeno::ustvariProzilec(*z, QStringLiteral("HOMA2"), QStringLiteral("ZZ_AKT"),
                              QStringLiteral("KA060AK0"), QStringLiteral("BEFORE INSERT"),
                              QStringLiteral("SELECT RAISE(ABORT, 'zavrnjena aktivnost')"));
    prijavi(QStringLiteral("HOMA2"));
    kvs->pAutomatika = false;
    nastaviInitParam(*kvs);
    ui.odgovori = {gumb::rNe};
    osveziGrupe(*kvs, kvs->meDyn);
    EXPECT_EQ(kvs->tabOsveziGrupe.edAktNap, QStringLiteral("3")); // 2 codes, then A5's insert
    EXPECT_TRUE(kvs->tabOsveziGrupe.ed061Vseh.isEmpty());
    EXPECT_TRUE(kvs->tabOsveziGrupe.edNhhVseh.isEmpty());
    const QString r = porocilo();
    EXPECT_TRUE(r.contains(QStringLiteral("AKTIVNOSTI:"))) << r.toStdString();
    EXPECT_TRUE(r.contains(QStringLiteral("                KA062NHH \t0\t0\t0\t\r\n")));
    EXPECT_TRUE(r.contains(QStringLiteral("Odstranjena povezava PO061SPG: G001 OD9")));
    EXPECT_TRUE(ui.okna.contains(QStringLiteral("PREGLED:") + pot(QStringLiteral("prenos/rezultati/napGrupe.txt"))));
    EXPECT_EQ(
        ena(QStringLiteral("select napakekvs from zevo_util.zevo_kvs where vrstakvs='GRUPE'")),
        QStringLiteral("D"));

    // a bad number: the run ends, the trigger it switched off is on again
    {
        TXBase t;
        t.setFilename(pot(QStringLiteral("prenos/xgk55lab.dbf")));
        t.Open();
        t.GotoBOF();
        t.PutFieldByName(QStringLiteral("REFMI055"), QStringLiteral("x1"));
        t.Post();
    }
    izvedi(QStringLiteral("delete from homa2.ka055lab"));
    seja->commit();
    prijavi(QStringLiteral("HOMA2"));
    kvs->pAutomatika = true;
    nastaviInitParam(*kvs);
    kvs->currTrigers = true;
    EXPECT_THROW(osveziGrupe(*kvs, kvs->meDyn), EKVSNapaka);
    EXPECT_EQ(ena(QStringLiteral("select count(*) from zevo_util.kvs_prozilci")),
              QStringLiteral("0"));
    izvedi(QStringLiteral("insert into homa2.ka055lab (sifra055, user_ipl) values (1, 'ROKA')"));
    EXPECT_NE(ena(QStringLiteral("select user_ipl from homa2.ka055lab")), QStringLiteral("ROKA"));
    izvedi(QStringLiteral("update homa2.ka061grp set desc_061='x' where code_061='G003'"));
    seja->commit();

    // a file missing, or lacking a field: nothing written, the file and field named
    QFile::remove(pot(QStringLiteral("prenos/xgk62nhh.dbf")));
    EXPECT_THROW(osveziGrupe(*kvs, kvs->meDyn), EKVSNapaka);
    EXPECT_EQ(ena(QStringLiteral("select desc_061 from homa2.ka061grp where code_061='G003'")),
              QStringLiteral("x"));
    TXBase brez;
    brez.DBFCreate(pot(QStringLiteral("prenos/xgk62nhh.dbf")),
                   {QStringLiteral("POPRAVI=C1"), QStringLiteral("CODE_055=C10"),
                    QStringLiteral("SIFRA062=C10"), QStringLiteral("KOL1_062=C10"),
                    QStringLiteral("STAT_062=C1"), QStringLiteral("DATUMIPL=C19"),
                    QStringLiteral("CODE_011=C15")});
    try {
        osveziGrupe(*kvs, kvs->meDyn);
        ADD_FAILURE() << "a file without USER_IPL was read";
    } catch (const EKVSNapaka& e) {
        EXPECT_TRUE(e.sporocilo().contains(QStringLiteral("xgk62nhh.dbf nima polj USER_IPL")))
            << e.sporocilo().toStdString();
    }
    EXPECT_EQ(ena(QStringLiteral("select desc_061 from homa2.ka061grp where code_061='G003'")),
              QStringLiteral("x"));
}

// The preparation keeps every other transfer's long texts; a preparation that stops half-way
// leaves the previous set and its long texts byte for byte.
TEST_F(Grupe, DolgaBesedilaInPrejsnjiNabor) {
    prijavi(QStringLiteral("HOMA"));
    const QString shramba = pot(QStringLiteral("prenos/ZEVOMEMO.txt"));
    {
        QFile f(shramba);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("KG000SS0OPIS_000S0001K07=" + QByteArray("dolgo").toBase64() + "\r\n");
    }
    pripravi();
    const QByteArray prej = beriDatoteko(shramba);
    EXPECT_TRUE(prej.startsWith("KG000SS0OPIS_000S0001K07=")) << prej.left(80).toStdString();
    EXPECT_TRUE(prej.contains("INFO060A1="));
    const QByteArray akt = beriDatoteko(pot(QStringLiteral("prenos/xgk60ak0.dbf")));

    // an activity code wider than the existing file's field: stopped, the old set kept
    {
        TXBase t;
        t.DBFCreate(pot(QStringLiteral("prenos/xgk60ak0.dbf")),
                    {QStringLiteral("POPRAVI=C1"),   QStringLiteral("CODE_060=C2"),
                     QStringLiteral("CODE_031=C10"), QStringLiteral("SIFR1061=C10"),
                     QStringLiteral("TIP__060=C5"),  QStringLiteral("OPIS_060=C100"),
                     QStringLiteral("TIPIZ060=C5"),  QStringLiteral("DOD__060=C5"),
                     QStringLiteral("IZVID060=C5"),  QStringLiteral("TRAJ_060=C5"),
                     QStringLiteral("SOCT_060=C5"),  QStringLiteral("CASE_060=C5"),
                     QStringLiteral("SSIF_NE4=C10"), QStringLiteral("PREV_060=C10"),
                     QStringLiteral("EXSTC060=C10"), QStringLiteral("STAT_060=C1"),
                     QStringLiteral("TR_TP060=C10"), QStringLiteral("TR_PA060=C10"),
                     QStringLiteral("TRTPR060=C10"), QStringLiteral("TRTEX060=C10"),
                     QStringLiteral("TRTAD060=C10"), QStringLiteral("TEZ__060=C10"),
                     QStringLiteral("TTER_060=C10"), QStringLiteral("INFO_060=C254"),
                     QStringLiteral("SIFR2060=C10"), QStringLiteral("DATUMIPL=C19"),
                     QStringLiteral("USER_IPL=C30")});
    }
    const QByteArray ozek = beriDatoteko(pot(QStringLiteral("prenos/xgk60ak0.dbf")));
    const QByteArray skupine = beriDatoteko(pot(QStringLiteral("prenos/xgk61grp.dbf")));
    kvs->tabPrGrupe.meGrupInit = {"G004"};
    EXPECT_THROW(pripraviGrupe(*kvs), EKVSNapaka);
    EXPECT_EQ(beriDatoteko(shramba), prej);
    EXPECT_EQ(beriDatoteko(pot(QStringLiteral("prenos/xgk61grp.dbf"))), skupine);
    EXPECT_EQ(beriDatoteko(pot(QStringLiteral("prenos/xgk60ak0.dbf"))), ozek);
    EXPECT_FALSE(QDir(pot(QStringLiteral("prenos/.kvs_grupe_nova"))).exists());
    EXPECT_NE(akt, ozek);
}

} // namespace
