// The general transfer end to end on real embedded installations: prepare on HOMA (source),
// refresh on HOMA2 (target, an older and partly different copy).
#include "../app/pomoc_app.h"
#include "dolgobesedilo.h"
#include "imena.h"
#include "manifest.h"
#include "osvezevanje.h"
#include "prijava.h"
#include "priprava.h"
#include "splosno.h"
#include "storitve.h"
#include "struktura.h"
#include "xbase.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

namespace {

struct TStruktura {
    const char* ime;
    const char* besedilo;
};

// Structure files as the general editor writes them.
const TStruktura strukture[] = {
    {"PR170DK0", "TABELA=HOMA.PR170DK0\r\nKLJUC=CODE_170 VARCHAR2\r\nSTRUKTURA\r\n"
                 "SIFRA170,,INTEGER,10,0,,,\r\nCODE_170,,VARCHAR2,10,,,,\r\nDESC_170,U,VARCHAR2,60,"
                 ",,,\r\nSTOP_170,U,NUMBER,5,2,,,\r\n"},
    {"KA010RES",
     "TABELA=HOMA.KA010RES\r\nKLJUC=CODE_010 VARCHAR2\r\nAUTO=SIFRA010 select max(sifra010)+1 "
     "naslednji from homa.ka010res\r\nSTRUKTURA\r\n"
     "SIFRA010,,INTEGER,10,0,,,\r\nCODE_010,,VARCHAR2,15,,,,\r\nDESC_010,U,VARCHAR2,60,,,,\r\n"},
    {"KA011NHC",
     "TABELA=HOMA.KA011NHC\r\nKLJUC=CODE_011 VARCHAR2\r\n"
     "AUTO=SIFRA011 begin:naslednji:=   homa.getSequence('KA011NHC');end;\r\nSTRUKTURA\r\n"
     "SIFRA011,,INTEGER,10,0,,,\r\nCODE_011,,VARCHAR2,15,,,,\r\nOPIS_011,U,VARCHAR2,100,,,,\r\nKOL_"
     "_011,U,INTEGER,10,0,,,\r\n"
     "SIFRA170,U,INTEGER,10,0,,CODE_170,PR170DK0\r\nCOEF_011,U,NUMBER,8,2,,,\r\nDATOD011,U,DATE,7,,"
     ",,\r\n"
     "SIFRA010,U,INTEGER,10,0,,CODE_010,KA010RES\r\nSTAT_011,U,CHAR,1,,,,\r\nINFO_011,U,VARCHAR2,"
     "255,,,,\r\n"
     "DATUMIPL,U,DATE,7,,,,\r\nUSER_IPL,U,VARCHAR2,30,,,,\r\n"},
    {"KG000SS0",
     "TABELA=HOMA.KG000SS0\r\nKLJUC=SIFRA000 VARCHAR2,KLJUC000 VARCHAR2\r\n"
     "AUTO=ID___000 begin:naslednji:=   homa.getSequence('KG000SS0');end;\r\nSTRUKTURA\r\n"
     "SIFRA000,,VARCHAR2,10,,,,\r\nKLJUC000,,VARCHAR2,20,,,,\r\nOPIS_000,U,VARCHAR2,2000,,,,"
     "\r\nOPIS1000,U,VARCHAR2,60,,,,\r\n"
     "STAT_000,U,CHAR,1,,,,\r\nID___000,,INTEGER,10,0,,,\r\nDATUMIPL,,DATE,7,,,,\r\n"},
    {"KR001PRA", "TABELA=HOMA.KR001PRA\r\nKLJUC=DATUM DATE\r\nSTRUKTURA\r\n"
                 "DATUM,,DATE,7,,,,\r\nOPIS,U,VARCHAR2,60,,,,\r\nDELA_PROST,U,CHAR,1,,,,\r\n"},
    {"I_XML_X03", "TABELA=HOMA.I_XML_X03\r\nKLJUC=SIFRAX03 INTEGER\r\nSTRUKTURA\r\n"
                  "SIFRAX03,,INTEGER,10,0,,,\r\nTYPE_X03,U,VARCHAR2,10,,,,\r\nXML__003,U,MEMO,4000,"
                  ",,,\r\nSTAT_X03,U,CHAR,1,,,,\r\n"},
    {"KA061GRP", "TABELA=HOMA.KA061GRP\r\nKLJUC=CODE_061 VARCHAR2\r\nAUTO=SIFRA061 "
                 "begin:naslednji:=   homa.getSequence('KA061GRP');end;\r\n"
                 "STRUKTURA\r\nSIFRA061,,INTEGER,10,0,,,\r\nCODE_061,,VARCHAR2,10,,,,\r\nDESC_061,"
                 "U,VARCHAR2,60,,,,\r\n"
                 "USER_IPL,U,VARCHAR2,30,,,,\r\n"},
};

class Splosno : public KontekstTest {
protected:
    int velikost() const override { return 30; }

    void SetUp() override {
        KontekstTest::SetUp();
        registrirajSplosno();
        for (const auto& s : strukture)
            datoteka(QStringLiteral("prenos/") + QLatin1String(s.ime) + QStringLiteral(".str"),
                     QString::fromUtf8(s.besedilo));
        // the target: other ids for taxes and articles, services and values missing, texts changed
        for (const char* sql : {
                 "update homa2.ka011nhc set sifra170=sifra170+100, sifra010=sifra010+50",
                 "update homa2.pr170dk0 set sifra170=sifra170+100",
                 "update homa2.ka010res set sifra010=sifra010+50",
                 "delete from homa2.ka011nhc where sifra011>20",
                 "delete from homa2.ka010res where sifra010>57",
                 "update homa2.ka011nhc set opis_011='staro ime' where sifra011 in (3,4)",
                 "delete from homa2.kg000ss0 where sifra000='S0002'",
                 "update homa2.kg000ss0 set opis_000='staro' where sifra000='S0003'",
                 "delete from homa2.kr001pra where datum>to_date('01.06.2021','DD.MM.YYYY')",
                 "update homa2.i_xml_x03 set xml__003='<stara/>' where sifrax03=2",
                 "delete from homa2.i_xml_x03 where sifrax03=5",
                 "update homa.ka011nhc set opis_011='O''Brien; drop table homa2.ka011nhc; --\"' "
                 "where sifra011=5",
             })
            izvedi(QString::fromLatin1(sql));
        seja->commit();
        kvs->FormCreate({});
    }

    void prijavi(const QString& uporabnik) { prijaviKot(*kvs, uporabnik); }

    void pripravi(const char* tabela) {
        naloziStrukturoPriprave(*kvs,
                                pot(QStringLiteral("prenos/%1.str").arg(QLatin1String(tabela))));
        ASSERT_TRUE(ustvariDBFStrukture(
            *kvs, pot(QStringLiteral("prenos/%1.DBF").arg(QLatin1String(tabela)))));
        btPrSplosnoClick(*kvs);
    }

    void pripraviVse() {
        prijavi(QStringLiteral("HOMA"));
        kvs->pAutomatika = true;
        for (const auto& s : strukture)
            pripravi(s.ime);
        // each preparation left its long texts in the store on disk: the target starts afresh
        kvs->FFileStringList.reset();
    }

    void osvezi(const char* tabela, bool samoPreveri = false) {
        kvs->tabOsSplosno.edOsvFile =
            pot(QStringLiteral("prenos/%1.str").arg(QLatin1String(tabela)));
        preberiStrukturo(*kvs);
        kvs->tabOsSplosno.cbSamoPregled = samoPreveri;
        btOsSplosnoClick(*kvs);
    }

    bool pocasnaReplikacija(QProcess& p, QProcessEnvironment& env);

    // The set's files changed by hand: refreshed as a set without a manifest (an older set).
    void brezManifesta() { QFile::remove(pot(QStringLiteral("prenos/KVS_PRENOS.txt"))); }
    const QString stanjeProzilca = QStringLiteral(
        "select status from dba_triggers where owner='HOMA2' and trigger_name='BTKA061GRP'");

    QStringList stevci() const {
        const TabOsSplosno& s = kvs->tabOsSplosno;
        return {s.edOsvZapisov, s.edOsvNovih,        s.edOsvRazlicnih,
                s.edOsvDodanih, s.edOsvPopravljenih, s.edOsvNapak};
    }

    QString vsebina(const QString& tabela, const QString& stolpci, const QString& red) {
        TPoizvedba q(seja.get());
        q.sqlNastavi(QStringLiteral("select %1 from %2 order by %3").arg(stolpci, tabela, red));
        q.odpri();
        QStringList r;
        for (; !q.eof(); q.naslednja()) {
            QStringList v;
            for (int i = 0; i < q.steviloPolj(); ++i)
                v << q.polje(q.imePolja(i)).tekst();
            r << v.join(u'|');
        }
        return r.join(u'\n');
    }
};

TEST_F(Splosno, PripravaInOsvezevanjeNaDrugiNamestitvi) {
    pripraviVse();
    EXPECT_EQ(kvs->tabPrSplosne.edStZapisov,
              QStringLiteral("8")); // the last table prepared: G001-G006, B and AB
    EXPECT_TRUE(QFileInfo::exists(pot(QStringLiteral("prenos/ZEVOMEMO.txt"))));
    EXPECT_TRUE(kvs->tabPrSplosne.btPregledDBFVisible);
    btPregledDBFClick(*kvs);
    EXPECT_EQ(ui.okna.last(), QStringLiteral("DBF:") + kvs->taDBF.Filename());
    // "Shrani": the structure's lines as a text file beside it
    kvs->meDyn = QStringList{QStringLiteral("TABELA=HOMA.KA061GRP"), QStringLiteral("STRUKTURA")};
    btPrSplosnoShraniClick(*kvs);
    EXPECT_EQ(ui.okna.last(), QStringLiteral("Priprava shranjena v datoteko :") +
                                  pot(QStringLiteral("prenos/KA061GRP.txt")).toUpper());

    prijavi(QStringLiteral("HOMA2"));
    const QString predOsvezitvijo =
        vsebina(QStringLiteral("homa2.ka011nhc"), QStringLiteral("*"), QStringLiteral("sifra011"));
    osvezi("PR170DK0");
    osvezi("KA010RES");

    // check-only first: nothing changes in the target, and the counters and result file are
    // those the real run produces
    osvezi("KA011NHC", true);
    const QStringList preverjanje = stevci();
    const QByteArray rezPreverjanja =
        beriDatoteko(pot(QStringLiteral("prenos/rezultati/KA011NHC.rez")));
    EXPECT_EQ(
        vsebina(QStringLiteral("homa2.ka011nhc"), QStringLiteral("*"), QStringLiteral("sifra011")),
        predOsvezitvijo);
    osvezi("KA011NHC");
    const QStringList zares = stevci();
    EXPECT_EQ(preverjanje.mid(0, 3), zares.mid(0, 3));
    EXPECT_EQ(preverjanje.mid(3), (QStringList{QString(), QString(), QString()}));
    EXPECT_TRUE(kvs->p_razlikePreverjanja); // kvs --batch ends such a run with status 3
    EXPECT_FALSE(kvs->p_napakaTeka);
    EXPECT_EQ(beriDatoteko(pot(QStringLiteral("prenos/rezultati/KA011NHC.rez"))), rezPreverjanja);
    EXPECT_EQ(zares[0], QStringLiteral("30"));
    EXPECT_EQ(zares[1], QStringLiteral("10")); // 21…30 were missing
    EXPECT_EQ(zares[3], QStringLiteral("10"));
    EXPECT_TRUE(zares[5].isEmpty()) << zares.join(u',').toStdString();

    // every source row is in the target, matched by code, masters translated to the target's ids
    EXPECT_EQ(
        vsebina(QStringLiteral("homa.ka011nhc"),
                QStringLiteral("code_011,opis_011,kol__011,coef_011,to_char(datod011,'DD.MM.YYYY "
                               "HH24:MI:SS'),stat_011,info_011,sifra170+100,sifra010+50"),
                QStringLiteral("code_011")),
        vsebina(QStringLiteral("homa2.ka011nhc"),
                QStringLiteral("code_011,opis_011,kol__011,coef_011,to_char(datod011,'DD.MM.YYYY "
                               "HH24:MI:SS'),stat_011,info_011,sifra170,sifra010"),
                QStringLiteral("code_011")));
    // the value with quotes and semicolons arrived as text, and the table is still there
    EXPECT_EQ(ena(QStringLiteral("select opis_011 from homa2.ka011nhc where code_011='ST00005'")),
              QStringLiteral("O'Brien; drop table homa2.ka011nhc; --\""));
    // new rows numbered by the target's sequence, above its own ids
    EXPECT_EQ(
        ena(QStringLiteral("select min(sifra011) from homa2.ka011nhc where code_011>'ST00020'")),
        QStringLiteral("21"));
    // the journal line and the registry row
    const QString dnevnik =
        QString::fromLatin1(beriDatoteko(pot(QStringLiteral("dnevnik/ZEVO_SYS.LOG"))));
    EXPECT_TRUE(dnevnik.contains(QStringLiteral("  REFRESH: HOMA2  HOMA2.KA011NHC  INS:10  UPD:")));
    // the check-only run is marked as such in the registry ("P": not a refresh the replication's
    // incremental preparation may count from) and in the journal
    EXPECT_EQ(ena(QStringLiteral("select count(*) from zevo_util.zevo_kvs where "
                                 "vrstakvs='HOMA2.KA011NHC' and napakekvs='N'")),
              QStringLiteral("1"));
    EXPECT_EQ(ena(QStringLiteral("select count(*) from zevo_util.zevo_kvs where "
                                 "vrstakvs='HOMA2.KA011NHC' and napakekvs='P'")),
              QStringLiteral("1"));
    // with the counts the real run would write: what "Novih" and "Različnih" showed
    EXPECT_TRUE(
        dnevnik.contains(QStringLiteral("HOMA2.KA011NHC  INS:10  UPD:3  ERR:0  SAMO PREVERJANJE")))
        << dnevnik.toStdString();

    // a second refresh finds nothing new and nothing changed
    osvezi("KA011NHC");
    EXPECT_EQ(stevci().mid(1),
              (QStringList{QString(), QString(), QString(), QString(), QString()}));
    EXPECT_EQ(beriDatoteko(pot(QStringLiteral("prenos/rezultati/KA011NHC.rez"))),
              QByteArray("TABELA :HOMA2.KA011NHC\r\n"));

    // code-list values: two keys, long texts through the store, numbers from getSequence
    osvezi("KG000SS0");
    EXPECT_EQ(vsebina(QStringLiteral("homa.kg000ss0"),
                      QStringLiteral("sifra000,kljuc000,opis_000,opis1000,stat_000"),
                      QStringLiteral("sifra000,kljuc000")),
              vsebina(QStringLiteral("homa2.kg000ss0"),
                      QStringLiteral("sifra000,kljuc000,opis_000,opis1000,stat_000"),
                      QStringLiteral("sifra000,kljuc000")));
    EXPECT_GT(ena(QStringLiteral("select max(length(opis_000)) from homa2.kg000ss0")).toInt(), 255);
    EXPECT_EQ(
        ena(QStringLiteral("select min(id___000) from homa2.kg000ss0 where sifra000='S0002'")),
        QStringLiteral("151"));
    // a date key; a MEMO column whose text arrives in the CLOB
    osvezi("KR001PRA");
    EXPECT_EQ(vsebina(QStringLiteral("homa.kr001pra"), QStringLiteral("datum,opis"),
                      QStringLiteral("datum")),
              vsebina(QStringLiteral("homa2.kr001pra"), QStringLiteral("datum,opis"),
                      QStringLiteral("datum")));
    osvezi("I_XML_X03");
    EXPECT_EQ(vsebina(QStringLiteral("homa.i_xml_x03"),
                      QStringLiteral("sifrax03,type_x03,xml__003"), QStringLiteral("sifrax03")),
              vsebina(QStringLiteral("homa2.i_xml_x03"),
                      QStringLiteral("sifrax03,type_x03,xml__003"), QStringLiteral("sifrax03")));
    EXPECT_EQ(stevci()[1], QStringLiteral("1"));
    EXPECT_EQ(stevci()[2], QStringLiteral("1"));
}

TEST_F(Splosno, PopraviBrezZvezdiceInPrekinitev) {
    pripraviVse();
    // the row of S0003/K01 is marked not to be written
    kvs->taDBF.Close();
    kvs->taDBF.setFilename(pot(QStringLiteral("prenos/KG000SS0.DBF")));
    kvs->taDBF.Open();
    for (kvs->taDBF.GotoBOF(); !kvs->taDBF.Eof(); kvs->taDBF.GotoNext())
        if (kvs->taDBF.GetFieldByName(QStringLiteral("SIFRA000")) == QLatin1String("S0003")) {
            kvs->taDBF.PutFieldByName(QStringLiteral("POPRAVI"), QStringLiteral(" "));
            kvs->taDBF.Post();
        }
    kvs->taDBF.Close();
    brezManifesta();
    izvedi(QStringLiteral("update homa2.kg000ss0 set opis_000='pozneje' where sifra000='S0030'"));
    seja->commit();
    prijavi(QStringLiteral("HOMA2"));
    // "Prekini" at the first processing point (row 100): rows 1…100 stay applied
    ui.obObdelavi = [this] { kvs->pKonec = true; };
    osvezi("KG000SS0");
    EXPECT_EQ(stevci()[0], QStringLiteral("100"));
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa2.kg000ss0 where sifra000='S0002'")),
              QStringLiteral("5")); // rows 6…10: inserted
    // S0003 differs but is not written; it is reported
    EXPECT_EQ(
        ena(QStringLiteral(
            "select count(*) from homa2.kg000ss0 where sifra000='S0003' and opis_000='staro'")),
        QStringLiteral("5"));
    const QString rez =
        QString::fromLatin1(beriDatoteko(pot(QStringLiteral("prenos/rezultati/KG000SS0.rez"))));
    EXPECT_TRUE(rez.contains(QStringLiteral("POPR:  SIFRA000  S0003 KLJUC000  K01")));
    EXPECT_TRUE(rez.contains(QStringLiteral("             OPIS_000  staro:staro  novo:")));
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa2.kg000ss0 where opis_000='pozneje'")),
              QStringLiteral("5")); // after the stop: untouched
}

// While a refresh runs, its message rounds start no other transfer: a click on "Priprava" would
// empty the DBF it reads, a click on "Osveži" would start a second run inside the first.
TEST_F(Splosno, PrenosVTekuNeZacneDrugega) {
    pripraviVse();
    prijavi(QStringLiteral("HOMA2"));
    kvs->tabPrSplosne.edSplFile = pot(QStringLiteral("prenos/KG000SS0.str"));
    kvs->tabPrSplosne.btPrSplosnoEnabled = true;
    int klicev = 0;
    ui.obObdelavi = [&] {
        ++klicev;
        btPrSplosnoClick(*kvs);
        btOsSplosnoClick(*kvs);
        spGetStr(*kvs);
        sbOsvGetStr(*kvs);
        osveziSplosnoAvtomatsko(*kvs, QStringLiteral("KA010RES"));
        prijava(*kvs); // a new login would close the session the run writes on
        mmActivateLargeRBClick(*kvs);
    };
    osvezi("KG000SS0");
    EXPECT_GT(klicev, 0);
    EXPECT_EQ(ui.prijavnihDialogov, 0);
    EXPECT_TRUE(kvs->osOracle.odprta());
    EXPECT_FALSE(kvs->p_prenosTece);
    TXBase t;
    t.setFilename(pot(QStringLiteral("prenos/KG000SS0.DBF")));
    t.Open();
    EXPECT_EQ(QString::number(t.RecordCount()), stevci()[0]);
    t.Close();
    EXPECT_TRUE(stevci()[5].isEmpty());
    EXPECT_EQ(vsebina(QStringLiteral("homa.kg000ss0"), QStringLiteral("sifra000,kljuc000,opis1000"),
                      QStringLiteral("sifra000,kljuc000")),
              vsebina(QStringLiteral("homa2.kg000ss0"),
                      QStringLiteral("sifra000,kljuc000,opis1000"),
                      QStringLiteral("sifra000,kljuc000")));
    // after the run the buttons start transfers again
    ui.obObdelavi = nullptr;
    osvezi("KA010RES");
    EXPECT_FALSE(kvs->tabOsSplosno.edOsvZapisov.isEmpty());
}

// Commits in groups: a failed row is undone alone, counted and asked about as with a commit per
// row, and the rows before it are committed before the operator is asked; the end commits the
// rest.
TEST_F(Splosno, PotrjevanjeVSkupinah) {
    izvedi(QStringLiteral("create table homa.kg (kod varchar2(4), opis varchar2(20))"));
    izvedi(QStringLiteral("create table homa2.kg (kod varchar2(4), opis varchar2(20) not null)"));
    izvedi(QStringLiteral("insert into homa.kg values ('A','a'),('B',null),('C','c'),('D','d')"));
    seja->commit();
    datoteka(QStringLiteral("prenos/KG.str"),
             QStringLiteral("TABELA=HOMA.KG\r\nKLJUC=KOD VARCHAR2\r\nSTRUKTURA\r\n"
                            "KOD,,VARCHAR2,4,,,,\r\nOPIS,U,VARCHAR2,20,,,,\r\n"));
    prijavi(QStringLiteral("HOMA"));
    kvs->pAutomatika = true;
    pripravi("KG");
    kvs->pAutomatika = false;
    prijavi(QStringLiteral("HOMA2"));
    kvs->currCommitVsakih = 1000;
    QString obVprasanju;
    ui.obSporocilu = [&] {
        if (obVprasanju.isEmpty())
            obVprasanju = ena(QStringLiteral("select count(*) from homa2.kg")); // another session
    };
    ui.odgovori = {gumb::rDa, gumb::rNe}; // go on after the error; no result viewer at the end
    osvezi("KG");
    EXPECT_EQ(obVprasanju, QStringLiteral("1"));
    EXPECT_TRUE(ui.sporocila.value(0).startsWith(QStringLiteral("NAPAKA \r\nKOD (B) ")));
    EXPECT_EQ(stevci(), (QStringList{QStringLiteral("4"), QStringLiteral("4"), QString(),
                                     QStringLiteral("3"), QString(), QStringLiteral("1")}));
    EXPECT_EQ(
        vsebina(QStringLiteral("homa2.kg"), QStringLiteral("kod,opis"), QStringLiteral("kod")),
        QStringLiteral("A|a\nC|c\nD|d"));
    EXPECT_EQ(
        ena(QStringLiteral("select napakekvs from zevo_util.zevo_kvs where vrstakvs='HOMA2.KG'")),
        QStringLiteral("D"));
}

// One insert that runs into a number already taken costs that row only: the next row takes the
// next number (with the number kept, every later insert failed on the same collision).
TEST_F(Splosno, PoTrkuStevilkeNaslednjaStevilka) {
    pripraviVse();
    prijavi(QStringLiteral("HOMA2"));
    // a numbering statement one short: its first number is the table's highest
    datoteka(QStringLiteral("prenos/KA010RES.str"),
             QStringLiteral("TABELA=HOMA.KA010RES\r\nKLJUC=CODE_010 VARCHAR2\r\nAUTO=SIFRA010 "
                            "select max(sifra010) naslednji from homa.ka010res\r\nSTRUKTURA\r\n"
                            "SIFRA010,,INTEGER,10,0,,,\r\nCODE_010,,VARCHAR2,15,,,,\r\n"
                            "DESC_010,U,VARCHAR2,60,,,,\r\n"));
    const int manjka = ena(QStringLiteral("select count(*) from homa.ka010res")).toInt() -
                       ena(QStringLiteral("select count(*) from homa2.ka010res")).toInt();
    ASSERT_GT(manjka, 1);
    osvezi("KA010RES");
    EXPECT_EQ(stevci()[1], QString::number(manjka));
    EXPECT_EQ(stevci()[3], QString::number(manjka - 1));
    EXPECT_EQ(stevci()[5], QStringLiteral("1"));
}

// A point in a folder's name (a user's home "jan.novak", any mktemp directory) is not the DBF's
// extension: the transfer works there as anywhere.
TEST_F(Splosno, PikaVImenuMape) {
    QDir(pot(QStringLiteral("prenos"))).mkpath(QStringLiteral("jan.novak"));
    const QString str = pot(QStringLiteral("prenos/jan.novak/KR001PRA.str"));
    datoteka(QStringLiteral("prenos/jan.novak/KR001PRA.str"),
             QString::fromUtf8(strukture[4].besedilo));
    prijavi(QStringLiteral("HOMA"));
    kvs->pAutomatika = true;
    naloziStrukturoPriprave(*kvs, str);
    ASSERT_TRUE(ustvariDBFStrukture(*kvs, pot(QStringLiteral("prenos/jan.novak/KR001PRA.DBF"))));
    btPrSplosnoClick(*kvs);
    EXPECT_EQ(kvs->tabPrSplosne.edStZapisov, QStringLiteral("30"));
    prijavi(QStringLiteral("HOMA2"));
    kvs->tabOsSplosno.edOsvFile = str;
    preberiStrukturo(*kvs);
    btOsSplosnoClick(*kvs);
    EXPECT_EQ(stevci()[0], QStringLiteral("30"));
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa2.kr001pra")), QStringLiteral("30"));
}

// A DBF without a field the structure transfers, or with one too short for its values, is refused
// before the first write, naming the field (its values would arrive empty or cut).
TEST_F(Splosno, DBFBrezPoljaZavrnjen) {
    prijavi(QStringLiteral("HOMA2"));
    const QString pred =
        vsebina(QStringLiteral("homa2.kr001pra"), QStringLiteral("*"), QStringLiteral("datum"));
    struct {
        QStringList polja;
        const char* sporocilo;
    } primeri[] = {
        {{"POPRAVI=C1", "DATUM=C19", "DELA_PROST=C1"}, "ni polja OPIS"},
        {{"POPRAVI=C1", "DATUM=C19", "OPIS=C20", "DELA_PROST=C1"}, "polje OPIS"},
        {{"POPRAVI=C1", "DATUM=C10", "OPIS=C60", "DELA_PROST=C1"}, "polje DATUM"},
    };
    for (const auto& p : primeri) {
        QFile::remove(pot(QStringLiteral("prenos/KR001PRA.DBF")));
        TXBase t;
        ASSERT_TRUE(t.DBFCreate(pot(QStringLiteral("prenos/KR001PRA.DBF")), p.polja));
        t.setFilename(pot(QStringLiteral("prenos/KR001PRA.DBF")));
        t.Open();
        t.AppendBlank();
        t.PutFieldByName(QStringLiteral("POPRAVI"), QStringLiteral("*"));
        t.PutFieldByName(QStringLiteral("DATUM"), QStringLiteral("01.01.2021"));
        t.Post();
        t.Close();
        try {
            osvezi("KR001PRA");
            ADD_FAILURE() << p.sporocilo;
        } catch (const EKVSNapaka& e) {
            EXPECT_TRUE(e.sporocilo().contains(QLatin1String(p.sporocilo)))
                << e.sporocilo().toStdString();
        }
        EXPECT_EQ(
            vsebina(QStringLiteral("homa2.kr001pra"), QStringLiteral("*"), QStringLiteral("datum")),
            pred);
    }
}

// A long text whose text the store lacks (ZEVOMEMO.txt not copied with the set) is an error of
// its row, which is not written: the target keeps its long text instead of an empty one.
TEST_F(Splosno, ManjkajocaDolgaBesedilaSoNapake) {
    pripraviVse();
    ASSERT_TRUE(QFile::remove(pot(QStringLiteral("prenos/ZEVOMEMO.txt"))));
    prijavi(QStringLiteral("HOMA2"));
    const QString dolgi =
        QStringLiteral("select count(*) from homa2.kg000ss0 where length(opis_000)>255");
    const QString pred = ena(dolgi);
    ASSERT_NE(pred, QStringLiteral("0"));
    // the manifest knows the store belongs to the set: the table is refused before any row
    osvezi("KG000SS0");
    EXPECT_EQ(stevci()[0], QString());
    EXPECT_TRUE(ui.okna.join(u'\n').contains(QStringLiteral("ZEVOMEMO.txt: manjka")))
        << ui.okna.join(u'\n').toStdString();
    EXPECT_EQ(ena(dolgi), pred);
    // … and without a manifest each row whose text is missing is an error
    brezManifesta();
    osvezi("KG000SS0");
    const int napak = stevci()[5].toInt();
    EXPECT_GT(napak, 0);
    EXPECT_EQ(ena(dolgi), pred);
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa2.kg000ss0 where opis_000 is null")),
              QStringLiteral("0"));
    const QString rez =
        QString::fromLatin1(beriDatoteko(pot(QStringLiteral("prenos/rezultati/KG000SS0.rez"))));
    EXPECT_EQ(rez.count(QStringLiteral("OPIS_000: besedila ni v ZEVOMEMO.txt")), napak);
    EXPECT_TRUE(QString::fromLatin1(beriDatoteko(pot(QStringLiteral("dnevnik/ZEVO_SYS.LOG"))))
                    .contains(QStringLiteral("ni datoteke ZEVOMEMO.txt")));
}

// A refresh that ends early (a master's DBF missing; a table error) still leaves its journal
// line and a registry row marked "D".
TEST_F(Splosno, PrekinjenTekVDnevnikuInRegistru) {
    pripraviVse();
    prijavi(QStringLiteral("HOMA2"));
    ASSERT_TRUE(QFile::remove(pot(QStringLiteral("prenos/PR170DK0.DBF"))));
    osvezi("KA011NHC");
    QFile::remove(pot(QStringLiteral("prenos/KR001PRA.DBF")));
    EXPECT_ANY_THROW(osvezi("KR001PRA"));
    const QString dnevnik =
        QString::fromLatin1(beriDatoteko(pot(QStringLiteral("dnevnik/ZEVO_SYS.LOG"))));
    for (const char* t : {"HOMA2.KA011NHC", "HOMA2.KR001PRA"}) {
        EXPECT_TRUE(dnevnik.contains(
            QStringLiteral("  REFRESH: HOMA2  %1  INS:0  UPD:0  ERR:0").arg(QLatin1String(t))))
            << dnevnik.toStdString();
        EXPECT_EQ(ena(QStringLiteral("select count(*) from zevo_util.zevo_kvs where vrstakvs='%1' "
                                     "and napakekvs='D'")
                          .arg(QLatin1String(t))),
                  QStringLiteral("1"));
    }
}

// A replication refresh of KA061GRP started as kvs --batch, each round trip slowed down, until its
// trigger is off: the moment to signal or kill it.
bool Splosno::pocasnaReplikacija(QProcess& p, QProcessEnvironment& env) {
    prijavi(QStringLiteral("HOMA"));
    kvs->pAutomatika = true;
    pripravi("KA061GRP");
    ini(QStringLiteral("[KVS]\nCURR_USER=HOMA2\nCURR_SERVER=DEMO\nCURR_SAVE_DIR=%1/prenos/\n"
                       "CURR_DIR_LOG=%1/dnevnik/\nCURR_REPL_SAVE_DIR=%1/prenos/\n"
                       "CURR_REPL_DIR_LOG=%1/dnevnik/\n[BAZE]\nDEMO=embedded:%2\n")
            .arg(fDelo.path(), fImenik));
    datoteka(QStringLiteral("ukazi.txt"),
             QStringLiteral("CONNECT HOMA2 Tajno1 DEMO\nREPLIKACIJA\nREFRESH KA061GRP\n"));
    env.insert(QStringLiteral("KVS_INI_DIR"), fDelo.path());
    env.insert(QStringLiteral("KVS_ZAKASNITEV_KROGA_MS"), QStringLiteral("300"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(fDelo.path());
    p.start(QStringLiteral(KVS_PROGRAM), {QStringLiteral("--batch"), QStringLiteral("@ukazi.txt")});
    QElapsedTimer t;
    t.start();
    while (ena(stanjeProzilca) != QLatin1String("DISABLED") && t.elapsed() < 60000 &&
           p.state() != QProcess::NotRunning)
        QThread::msleep(20);
    return ena(stanjeProzilca) == QLatin1String("DISABLED");
}

// SIGTERM to an unattended run acts as "Prekini": the refresh ends where it is, its trigger is
// switched on again, its journal line is written, and the exit status is 1. Each round trip is
// slowed down so that the signal lands while the refresh runs.
TEST_F(Splosno, SignalKotPrekini) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    ASSERT_TRUE(pocasnaReplikacija(p, env));
    const QString& stanje = stanjeProzilca;
    p.terminate(); // SIGTERM
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1) << p.readAllStandardError().toStdString();
    EXPECT_EQ(ena(stanje), QStringLiteral("ENABLED"));
    // (the table by the installation's main schema: HOMA in a single installation)
    const QString dnevnik =
        QString::fromLatin1(beriDatoteko(pot(QStringLiteral("dnevnik/ZEVO_SYS.LOG"))));
    EXPECT_TRUE(dnevnik.contains(QStringLiteral("  REFRESH: HOMA2  HOMA.KA061GRP  INS:")))
        << dnevnik.toStdString();
}

// A run killed while a table's triggers are off (kill -9: nothing of it runs on): the next run on
// the installation switches them on again, with a journal line.
TEST_F(Splosno, PoUbitemTekuProzilciSpetVklopljeni) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    ASSERT_TRUE(pocasnaReplikacija(p, env));
    const QString& stanje = stanjeProzilca;
    p.kill(); // SIGKILL: no close-out
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(ena(stanje), QStringLiteral("DISABLED"));
    // the next run, of anything, on that installation
    datoteka(QStringLiteral("naslednji.txt"),
             QStringLiteral("CONNECT HOMA2 Tajno1 DEMO\nSQL \"commit\"\n"));
    env.remove(QStringLiteral("KVS_ZAKASNITEV_KROGA_MS"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KVS_PROGRAM),
            {QStringLiteral("--batch"), QStringLiteral("@naslednji.txt")});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_EQ(ena(stanje), QStringLiteral("ENABLED"));
    EXPECT_EQ(ena(QStringLiteral("select count(*) from zevo_util.kvs_prozilci")),
              QStringLiteral("0"));
    EXPECT_TRUE(QString::fromLatin1(beriDatoteko(pot(QStringLiteral("dnevnik/ZEVO_SYS.LOG"))))
                    .contains(QStringLiteral("KA061GRP, ki jih je izklopil prekinjen tek")));
}

// A value with characters the DBF's code page cannot carry is written as the code page allows,
// but never silently: the preparation says which rows, the journal keeps it, and an unattended
// run ends with status 1.
TEST_F(Splosno, NezapisljiviZnakiPriPripravi) {
    izvedi(QString::fromUtf8("update homa.kr001pra set opis='Dan 日本' where datum=(select "
                             "min(datum) from homa.kr001pra)"));
    seja->commit();
    prijavi(QStringLiteral("HOMA"));
    kvs->pAutomatika = true;
    kvs->p_paketno = true;
    pripravi("KR001PRA");
    EXPECT_TRUE(kvs->p_napakaTeka);
    ASSERT_FALSE(ui.okna.isEmpty());
    EXPECT_TRUE(ui.okna.last().contains(QStringLiteral("v 1 vrsticah")))
        << ui.okna.last().toStdString();
    EXPECT_TRUE(ui.okna.last().contains(QStringLiteral("zapis 1, OPIS")));
    EXPECT_TRUE(QString::fromLatin1(beriDatoteko(pot(QStringLiteral("dnevnik/ZEVO_SYS.LOG"))))
                    .contains(QStringLiteral("ne more zapisati")));
}

TEST_F(Splosno, ProzilciVReplikacijiVednoSpetVklopljeni) {
    pripraviVse();
    prijavi(QStringLiteral("HOMA2"));
    kvs->p_replikacija = true;
    izvedi(QStringLiteral("alter trigger homa2.BTKA061GRP disable"));
    izvedi(QStringLiteral("update homa2.ka061grp set desc_061='drugo'"));
    izvedi(QStringLiteral("alter trigger homa2.BTKA061GRP enable"));
    osvezi("KA061GRP");
    // switched off during the run: the rows keep the transferred USER_IPL, not the trigger's stamp
    EXPECT_EQ(
        ena(QStringLiteral("select count(*) from homa2.ka061grp where user_ipl='BTKA061GRP'")),
        QStringLiteral("0"));
    EXPECT_EQ(
        ena(QStringLiteral(
            "select status from dba_triggers where owner='HOMA2' and trigger_name='BTKA061GRP'")),
        QStringLiteral("ENABLED"));
    // a missing DBF ends the run with its error; the trigger is on again all the same
    QFile::remove(pot(QStringLiteral("prenos/KA061GRP.DBF")));
    EXPECT_ANY_THROW(osvezi("KA061GRP"));
    EXPECT_EQ(
        ena(QStringLiteral(
            "select status from dba_triggers where owner='HOMA2' and trigger_name='BTKA061GRP'")),
        QStringLiteral("ENABLED"));
}

TEST(Stevilcenje, DovoljeneOblikeSeZgradijoZnova) {
    const struct {
        const char* vhod;
        const char* stavek;
    } primeri[] = {
        {"", ""},
        {"begin :naslednji := homa.getsequence( 'KR001PRA' ); end;",
         "BEGIN :NASLEDNJI:=homa.GETSEQUENCE('KR001PRA'); END;"},
        {"BEGIN :NASLEDNJI:=GETSEQUENCE('KR001PRA'); END",
         "BEGIN :NASLEDNJI:=GETSEQUENCE('KR001PRA'); END;"},
        {"SELECT HOMA.SEQ_KR.NEXTVAL FROM DUAL", "SELECT HOMA.SEQ_KR.NEXTVAL NASLEDNJI FROM DUAL"},
        {"select max(id) + 01 naslednji from  homa.kr001pra",
         "SELECT MAX(id)+1 NASLEDNJI FROM homa.kr001pra"},
        {"SELECT MAX(ID) NASLEDNJI FROM KR001PRA", "SELECT MAX(ID) NASLEDNJI FROM KR001PRA"},
    };
    for (const auto& p : primeri)
        EXPECT_EQ(stavekStevilcenja(QString::fromLatin1(p.vhod)), QString::fromLatin1(p.stavek))
            << p.vhod;
    for (const char* zavrnjen :
         {"SELECT 1 NASLEDNJI FROM DUAL", "SELECT MAX(ID)+1 NASLEDNJI FROM T, U",
          "BEGIN :NASLEDNJI:=GETSEQUENCE('T''); END;",
          "SELECT SEQ.NEXTVAL NASLEDNJI FROM DUAL -- x"})
        EXPECT_THROW(stavekStevilcenja(QString::fromLatin1(zavrnjen)), EKVSNapaka) << zavrnjen;
}

TEST_F(Splosno, PokvarjeneStrukturneDatoteke) {
    prijavi(QStringLiteral("HOMA"));
    struct {
        const char* besedilo;
        const char* sporocilo; // a message shown, or "" for a refused file
        bool napaka;           // raises
    } primeri[] = {
        {"TABELA=HOMA.KR001PRA\r\nSTRUKTURA\r\nDATUM,,DATE,x7,,,,\r\n", "", true},
        {"TABELA=HOMA.KR001PRA\r\nSTRUKTURA\r\nDATUM,,DATE,7,,,,\r\nNI_TAKEGA,U,VARCHAR2,60,,,,"
         "\r\n",
         "HOMA.KR001PRA  polje: NI_TAKEGA  NE OBSTAJA!", false},
        {"TABELA=HOMA.KR001PRA\r\nSTRUKTURA\r\nDATUM,,DATE,7,,,,\r\nOP IS,U,VARCHAR2,60,,,,\r\n",
         "", true},
        {"TABELA=HOMA.KR001PRA\r\nSTRUKTURA\r\nDATUM,,DATE,7,,,,\r\nOPIS',U,VARCHAR2,60,,,,\r\n",
         "", true},
        {"TABELA=HOMA.KR001PRA x\r\nSTRUKTURA\r\nDATUM,,DATE,7,,,,\r\n", "", true},
        {"TABELA=HOMA.KR001PRA\r\nSTRUKTURA\r\nDATUM,,DATE,7,,,,\r\nOPIS,U,VARCHAR2,60,,,ODV "
         "KOL,KA000HED\r\n",
         "", true},
        // AUTO runs on the target: only the numbering forms, nothing appended
        {"TABELA=HOMA.KR001PRA\r\nAUTO=ID SELECT 1 NASLEDNJI FROM DUAL; DELETE FROM KR001PRA\r\n"
         "STRUKTURA\r\nDATUM,,DATE,7,,,,\r\n",
         "", true},
        {"TABELA=HOMA.KR001PRA\r\nAUTO=ID BEGIN :NASLEDNJI:=GETSEQUENCE('KR001PRA'); DELETE FROM "
         "KR001PRA; END;\r\nSTRUKTURA\r\nDATUM,,DATE,7,,,,\r\n",
         "", true},
        {"TABELA=HOMA.KR001PRA\r\nAUTO=ID SELECT MAX(ID)+1 NASLEDNJI FROM KR001PRA WHERE 1=1\r\n"
         "STRUKTURA\r\nDATUM,,DATE,7,,,,\r\n",
         "", true},
    };
    for (const auto& p : primeri) {
        ui.okna.clear();
        const QStringList vrstice = QString::fromLatin1(p.besedilo).split(QStringLiteral("\r\n"));
        if (p.napaka) {
            EXPECT_THROW(preberiStrukturno(*kvs, vrstice), EKVSNapaka) << p.besedilo;
        } else {
            EXPECT_EQ(preberiStrukturno(*kvs, vrstice), -1);
            EXPECT_EQ(ui.okna, QStringList{QString::fromLatin1(p.sporocilo)});
        }
    }
    // the reader's rules
    EXPECT_EQ(preberiStrukturno(
                  *kvs, {QStringLiteral("TABELA=KR001PRA"), QStringLiteral("DATUM,,DATE,7,,,,")}),
              0); // no STRUKTURA line
    EXPECT_EQ(
        preberiStrukturno(
            *kvs,
            {QStringLiteral("TABELA=KR001PRA"), QStringLiteral("KLJUC=DATUM DATE,OPIS varchar2"),
             QStringLiteral("AUTO=DATUM select max(datum)+1 naslednji from kr001pra"),
             QStringLiteral("DRUGO=1"), QStringLiteral("STRUKTURA"),
             QStringLiteral("datum,u,date,7,,,,"), QStringLiteral("OPIS,U,varchar2,60,,,,"),
             QString(), QStringLiteral("DELA_PROST,,CHAR,1,,,,")}),
        -1); // lower-case "datum" fails the check; the blank line ends the list
    EXPECT_EQ(kvs->tabela, QStringLiteral("KR001PRA"));
    EXPECT_EQ(kvs->aKljuc[1].tipPolja, QStringLiteral("VARCHAR2"));
    EXPECT_TRUE(kvs->poljeAuto.isEmpty()); // cleared by the later header line
    EXPECT_EQ(kvs->aKolone[0].update, QStringLiteral("u"));
    EXPECT_EQ(kvs->aKolone[1].tipPolja, QStringLiteral("VARCHAR2"));
    EXPECT_EQ(kvs->aKolone[1].pozOd, 8);
    EXPECT_TRUE(kvs->aKolone[2].imePolja.isEmpty());
}

TEST_F(Splosno, AvtomatskiTekSFiltromInPodimenikom) {
    QDir(pot(QStringLiteral("prenos"))).mkpath(QStringLiteral("pod"));
    // without an owner: the connected user's table, on either installation
    datoteka(QStringLiteral("prenos/pod/KR001PRA.str"),
             QString::fromUtf8(strukture[4].besedilo).replace(QStringLiteral("HOMA."), QString()));
    datoteka(QStringLiteral("prenos/KR001PRA.str"),
             QString::fromUtf8(strukture[4].besedilo).replace(QStringLiteral("HOMA."), QString()));
    prijavi(QStringLiteral("HOMA"));
    naloziStrukturoPriprave(*kvs, pot(QStringLiteral("prenos/KR001PRA.str")));
    ASSERT_TRUE(ustvariDBFStrukture(*kvs, pot(QStringLiteral("prenos/KR001PRA.DBF"))));
    ASSERT_TRUE(ustvariDBFStrukture(*kvs, pot(QStringLiteral("prenos/pod/KR001PRA.DBF"))));
    kvs->osOracle.zapri();
    datoteka(QStringLiteral("ukazi.txt"),
             QStringLiteral("CONNECT HOMA TAJNO1 DEMO\nPREPARE KR001PRA \"where opis like "
                            "'Dan%'\"\nPREPARE pod\\KR001PRA\n"
                            "CONNECT HOMA2 TAJNO1 DEMO\nREFRESH KR001PRA\n"));
    ui.zaprto = false;
    kvs = std::make_unique<TKVS>(ui);
    kvs->FormCreate({QStringLiteral("@ukazi.txt"), QStringLiteral("NULL"), QStringLiteral("NULL"),
                     QStringLiteral("ALL")});
    kvs->FormActivate();
    ASSERT_TRUE(kvs->zacniTimer);
    kvs->tiAutoStartTimer();
    EXPECT_TRUE(ui.zaprto);
    // the filtered preparation went to prenos/, the whole table to prenos/pod/
    TXBase t;
    t.setFilename(pot(QStringLiteral("prenos/KR001PRA.DBF")));
    t.Open();
    EXPECT_EQ(t.RecordCount(), 15u); // three years of five holidays whose names begin with "Dan"
    t.Close();
    t.setFilename(pot(QStringLiteral("prenos/pod/KR001PRA.DBF")));
    t.Open();
    EXPECT_EQ(t.RecordCount(), 30u);
    t.Close();
    // the refresh ran in prenos/pod/ (the preparation left the transfer directory there)
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa2.kr001pra")), QStringLiteral("30"));
}

// Reads in bulk give what reading row by row gives, on keys of every kind: a CHAR key with
// trailing blanks on one side, a DATE key with a time of day, a key that is a master column, a
// key twice in the DBF; and an unchanged row costs no round trip.
TEST_F(Splosno, BranjeVCelotiKotPoVrsticah) {
    for (const char* sh : {"homa", "homa2"}) {
        const QString h = QLatin1String(sh);
        izvedi(QStringLiteral("create table %1.kc (kod char(4), opis varchar2(20))").arg(h));
        izvedi(QStringLiteral("create table %1.kd (datum date, opis varchar2(20))").arg(h));
        izvedi(
            QStringLiteral("create table %1.km (sifra170 number(10), opis varchar2(20))").arg(h));
        izvedi(QStringLiteral("create table %1.kv (kod varchar2(6), opis varchar2(20))").arg(h));
    }
    for (const char* sql : {
             "insert into homa.kc values ('A1','a'),('TB','tb'),('C3','c'),('NOV','nova')",
             "insert into homa.kd values (to_date('01.02.2025 10:15:00','DD.MM.YYYY HH24:MI:SS'),"
             "'ob desetih'),(to_date('01.02.2025','DD.MM.YYYY'),'opolnoči'),"
             "(to_date('03.02.2025 08:00:00','DD.MM.YYYY HH24:MI:SS'),'nov')",
             "insert into homa.km select sifra170, 'davek '||code_170 from homa.pr170dk0",
             "insert into homa.kv values ('A1','a'),('TB ','novo tb'),('C3','c'),('X ','x')",
         })
        izvedi(QString::fromUtf8(sql));
    seja->commit();
    for (const auto& [ime, besedilo] :
         {std::pair{"KC", "TABELA=HOMA.KC\r\nKLJUC=KOD CHAR\r\nSTRUKTURA\r\nKOD,,CHAR,4,,,,\r\n"
                          "OPIS,U,VARCHAR2,20,,,,\r\n"},
          std::pair{"KD", "TABELA=HOMA.KD\r\nKLJUC=DATUM DATE\r\nSTRUKTURA\r\nDATUM,,DATE,7,,,,"
                          "\r\nOPIS,U,VARCHAR2,20,,,,\r\n"},
          std::pair{"KM", "TABELA=HOMA.KM\r\nKLJUC=SIFRA170 INTEGER\r\nSTRUKTURA\r\nSIFRA170,,"
                          "INTEGER,10,0,,CODE_170,PR170DK0\r\nOPIS,U,VARCHAR2,20,,,,\r\n"},
          std::pair{"KV", "TABELA=HOMA.KV\r\nKLJUC=KOD VARCHAR2\r\nSTRUKTURA\r\nKOD,,VARCHAR2,6,,,,"
                          "\r\nOPIS,U,VARCHAR2,20,,,,\r\n"}})
        datoteka(QStringLiteral("prenos/%1.str").arg(QLatin1String(ime)), QLatin1String(besedilo));
    prijavi(QStringLiteral("HOMA"));
    kvs->pAutomatika = true;
    for (const char* t : {"PR170DK0", "KC", "KD", "KM", "KV"})
        pripravi(t);
    // the same key twice, new to the target: the first inserts it, the second updates it
    TXBase& t = kvs->taDBF;
    t.Close();
    t.setFilename(pot(QStringLiteral("prenos/KC.DBF")));
    t.Open();
    t.AppendBlank();
    t.PutFieldByName(QStringLiteral("POPRAVI"), QStringLiteral("*"));
    t.PutFieldByName(QStringLiteral("KOD"), QStringLiteral("NOV"));
    t.PutFieldByName(QStringLiteral("OPIS"), QStringLiteral("nova drugič"));
    t.Post();
    t.Close();
    brezManifesta();

    prijavi(QStringLiteral("HOMA2"));
    auto tek = [&](bool poVrsticah) {
        for (const char* sql : {
                 "delete from homa2.kc",
                 "delete from homa2.kd",
                 "delete from homa2.km",
                 "delete from homa2.kv",
                 "insert into homa2.kv values ('A1','a'),('TB ','staro tb'),('C3','c'),"
                 "('C3  ','dvojnik'),('X ','x1'),('X  ','x2')",
                 "insert into homa2.kc values ('A1','a'),('TB  ','staro tb'),('C3  ','staro')",
                 "insert into homa2.kd values (to_date('01.02.2025 10:15:00','DD.MM.YYYY "
                 "HH24:MI:SS'),'staro'),(to_date('01.02.2025','DD.MM.YYYY'),'opolnoči')",
                 "insert into homa2.km select sifra170, 'davek '||code_170 from homa2.pr170dk0",
                 "update homa2.km set opis='staro' where sifra170=(select min(sifra170) from "
                 "homa2.km)",
             })
            izvedi(QString::fromUtf8(sql));
        seja->commit();
        kvs->p_branjePoVrsticah = poVrsticah;
        QStringList izid;
        for (const char* t : {"KC", "KD", "KM", "KV"}) {
            osvezi(t);
            izid << stevci().join(u',')
                 << QString::fromLatin1(beriDatoteko(
                        pot(QStringLiteral("prenos/rezultati/%1.rez").arg(QLatin1String(t)))));
        }
        izid << vsebina(QStringLiteral("homa2.kc"), QStringLiteral("kod,opis"),
                        QStringLiteral("kod,opis"))
             << vsebina(QStringLiteral("homa2.kd"),
                        QStringLiteral("to_char(datum,'DD.MM.YYYY HH24:MI:SS'),opis"),
                        QStringLiteral("datum"))
             << vsebina(QStringLiteral("homa2.km"), QStringLiteral("sifra170,opis"),
                        QStringLiteral("sifra170"))
             << vsebina(QStringLiteral("homa2.kv"), QStringLiteral("'['||kod||']',opis"),
                        QStringLiteral("kod"));
        return izid;
    };
    const QStringList vCeloti = tek(false);
    const QStringList poVrsticah = tek(true);
    EXPECT_EQ(vCeloti, poVrsticah);
    // and what both should give: the CHAR key found without regard to its blanks, the dated row
    // found by its time of day, the master key translated to the target's id, the key twice
    // inserted once and updated by the second
    EXPECT_EQ(vCeloti[0], QStringLiteral("5,1,3,1,3,")) << vCeloti.join(u'\n').toStdString();
    EXPECT_TRUE(vCeloti[3].contains(QStringLiteral("POPR:  DATUM  01.02.2025 10:15:00")));
    // … and updated by that key too (the update's key is read with the same mask)
    EXPECT_EQ(vCeloti[2], QStringLiteral("3,1,1,1,1,"));
    EXPECT_TRUE(vCeloti[9].contains(QStringLiteral("01.02.2025 10:15:00|ob desetih")));
    EXPECT_EQ(vCeloti[4], QStringLiteral("5,,1,,1,"));
    EXPECT_TRUE(vCeloti[8].contains(QStringLiteral("NOV|nova drugič")));
    EXPECT_FALSE(vCeloti[8].contains(QStringLiteral("NOV|nova\n")));
    // a key with a trailing blank on both sides (the DBF cannot carry it) is the target's row,
    // updated by its key as the target holds it; a key held both with and without blanks is
    // the one without; held with two different numbers of blanks, it is an error of the row
    EXPECT_EQ(vCeloti[6], QStringLiteral("4,,1,,1,1"));
    EXPECT_EQ(vCeloti[11], QStringLiteral("[A1]|a\n[C3]|c\n[C3  ]|dvojnik\n[TB ]|novo "
                                          "tb\n[X ]|x1\n[X  ]|x2"));
    EXPECT_TRUE(vCeloti[7].contains(QStringLiteral("NAPAKA:  KOD  X\r\n")));
    EXPECT_TRUE(vCeloti[7].contains(QStringLiteral("ustreza ve")));

    // a second refresh of an unchanged table: no round trip for any of its rows when read in
    // bulk, an existence query and a master look-up each when read row by row, and so too when
    // the tables are larger than the bulk reads' budget
    for (const auto& [poVrsti, najvec] :
         {std::pair{false, 2000000}, std::pair{true, 2000000}, std::pair{false, 2}}) {
        kvs->p_branjePoVrsticah = poVrsti;
        kvs->p_najvecVrsticVPomnilniku = najvec;
        osvezi("KM");
        const TKrogiTeka& k = kvs->p_krogiTeka;
        EXPECT_EQ(k.vrstic[1], static_cast<quint64>(stevci()[0].toInt()));
        EXPECT_EQ(k.krogov[1], poVrsti || najvec == 2 ? 2 * k.vrstic[1] : 0u) << poVrsti << najvec;
    }
    kvs->p_najvecVrsticVPomnilniku = 2000000;
    // a changed row costs its update and commit; a new one its insert and commit
    izvedi(QStringLiteral("update homa2.km set opis='spet staro' where sifra170=(select "
                          "min(sifra170) from homa2.km)"));
    izvedi(
        QStringLiteral("delete from homa2.km where sifra170=(select max(sifra170) from homa2.km)"));
    seja->commit();
    kvs->p_branjePoVrsticah = false;
    osvezi("KM");
    const TKrogiTeka& k = kvs->p_krogiTeka;
    EXPECT_EQ(k.vrstic[2], 1u);
    EXPECT_EQ(k.krogov[2], 2u);
    EXPECT_EQ(k.vrstic[3], 1u);
    EXPECT_EQ(k.krogov[3], 2u);
    EXPECT_EQ(k.krogov[1], 0u);
}

// A table large enough for the message rounds: its masters and rows are read in bulk, and the
// outcome is that of reading row by row, masters that come during the run and keys the run
// itself writes included.
class SplosnoVeliko : public Splosno {
protected:
    int velikost() const override { return 1500; }
    // the services and their masters prepared on the source; logged in on the target
    void pripraviStoritve() {
        prijavi(QStringLiteral("HOMA"));
        kvs->pAutomatika = true;
        for (const char* t : {"PR170DK0", "KA010RES", "KA011NHC"})
            pripravi(t);
        prijavi(QStringLiteral("HOMA2"));
    }
};

TEST_F(SplosnoVeliko, BranjeVCelotiKotSproti) {
    pripraviStoritve();
    // a tax the target lacks: its services wait until it comes
    izvedi(QStringLiteral("delete from homa2.pr170dk0 where code_170='DDV3'"));
    seja->commit();
    // each service with its masters' codes, so that the two installations' ids do not matter
    const QString stolpci =
        QStringLiteral("s.code_011,s.opis_011,s.kol__011,s.coef_011,to_char(s.datod011,'DD.MM.YYYY "
                       "HH24:MI:SS'),s.stat_011,s.info_011,d.code_170,r.code_010");
    auto storitve = [&](const char* shema, const char* pogoj) {
        return vsebina(QStringLiteral("%1.ka011nhc s left join %1.pr170dk0 d on "
                                      "d.sifra170=s.sifra170 left join %1.ka010res r on "
                                      "r.sifra010=s.sifra010 where %2")
                           .arg(QLatin1String(shema), QLatin1String(pogoj)),
                       stolpci, QStringLiteral("s.code_011"));
    };
    osvezi("KA010RES");
    // a stop at the first processing point ends the run there
    ui.obObdelavi = [this] { kvs->pKonec = true; };
    osvezi("KA011NHC");
    EXPECT_EQ(stevci()[0], QStringLiteral("100"));
    ui.obObdelavi = nullptr;
    kvs->pKonec = false;

    osvezi("KA011NHC");
    EXPECT_EQ(stevci()[0], QStringLiteral("1500"));
    // each service of the missing tax is an error of its row, with the reason in the result file
    EXPECT_EQ(stevci()[5], QStringLiteral("300")) << stevci().join(u',').toStdString();
    EXPECT_TRUE(kvs->p_napakaTeka); // kvs --batch ends such a run with status 1
    EXPECT_EQ(
        QString::fromLatin1(beriDatoteko(pot(QStringLiteral("prenos/rezultati/KA011NHC.rez"))))
            .count(QStringLiteral("             SIFRA170: ni v HOMA2.PR170DK0 (CODE_170 DDV3)")),
        300);
    EXPECT_EQ(storitve("homa", "d.code_170<>'DDV3'"), storitve("homa2", "d.code_170<>'DDV3'"));
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa2.ka011nhc where sifra170 not in "
                                 "(select sifra170 from homa2.pr170dk0)")),
              QStringLiteral("4")); // the target's own rows of the tax; the source's 300 skipped
    // the tax comes while the run goes (another session, at the first message round): the rows
    // from there on find it, though the bulk read at the start did not
    izvedi(QStringLiteral("update homa2.ka011nhc set opis_011='prej' where sifra170 not in "
                          "(select sifra170 from homa2.pr170dk0)"));
    seja->commit();
    ui.obObdelavi = [this] {
        izvedi(QStringLiteral("insert into homa2.pr170dk0 (sifra170,code_170,desc_170,stop_170) "
                              "select sifra170+100,code_170,desc_170,stop_170 from homa.pr170dk0 "
                              "where code_170='DDV3'"));
        seja->commit();
        ui.obObdelavi = nullptr;
    };
    osvezi("KA011NHC");
    const QString idDDV3 =
        ena(QStringLiteral("select sifra170 from homa.pr170dk0 where code_170='DDV3'"));
    int pricakovanih = 0, prej = 0;
    TXBase& d = kvs->taDBF;
    d.setFilename(pot(QStringLiteral("prenos/KA011NHC.DBF")));
    d.Open();
    for (d.GotoBOF(); !d.Eof(); d.GotoNext())
        if (d.GetFieldByName(QStringLiteral("SIFRA170")).trimmed() == idDDV3)
            ++(d.Recno() >= 100 ? pricakovanih : prej);
    d.Close();
    EXPECT_GT(pricakovanih, 0);
    // the rows before it came are errors
    EXPECT_EQ(stevci()[5], prej ? QString::number(prej) : QString());
    EXPECT_EQ(
        ena(QStringLiteral("select count(*) from homa2.ka011nhc s, homa2.pr170dk0 d where "
                           "d.sifra170=s.sifra170 and d.code_170='DDV3' and s.opis_011<>'prej'")),
        QString::number(pricakovanih));
    osvezi("KA011NHC");
    EXPECT_EQ(storitve("homa", "1=1"), storitve("homa2", "1=1"));

    // a key twice in the table, new to the target: the first inserts it, the second finds the
    // row the first wrote (the bulk read, from before that write, would insert it again)
    izvedi(QStringLiteral("delete from homa2.ka011nhc where code_011 between 'ST01100' and "
                          "'ST01299'"));
    seja->commit();
    TXBase& t = kvs->taDBF;
    t.Close();
    t.setFilename(pot(QStringLiteral("prenos/KA011NHC.DBF")));
    t.Open();
    for (std::int64_t zapis : {1300, 1400}) {
        t.GotoRecord(zapis);
        t.PutFieldByName(QStringLiteral("CODE_011"), QStringLiteral("DVOJNIK"));
        t.PutFieldByName(QStringLiteral("OPIS_011"), QStringLiteral("zapis %1").arg(zapis));
        t.Post();
    }
    t.Close();
    brezManifesta();
    osvezi("KA011NHC");
    EXPECT_EQ(stevci().mid(1, 4), (QStringList{QStringLiteral("201"), QStringLiteral("1"),
                                               QStringLiteral("201"), QStringLiteral("1")}));
    EXPECT_EQ(vsebina(QStringLiteral("homa2.ka011nhc where code_011='DVOJNIK'"),
                      QStringLiteral("opis_011"), QStringLiteral("1")),
              QStringLiteral("zapis 1400"));
}

// A row read in bulk as existing that is gone when it is written (another session deleted it
// meanwhile): the update changes no row, and that is an error of the row, with its reason in the
// result file, never a success.
TEST_F(SplosnoVeliko, PopravekBrezVrsticeJeNapaka) {
    pripraviStoritve();
    osvezi("PR170DK0");
    osvezi("KA010RES");
    osvezi("KA011NHC");
    izvedi(QStringLiteral("update homa2.ka011nhc set opis_011='drugo' where code_011='ST01200'"));
    seja->commit();
    ui.obObdelavi = [this] {
        izvedi(QStringLiteral("delete from homa2.ka011nhc where code_011='ST01200'"));
        seja->commit();
        ui.obObdelavi = nullptr;
    };
    kvs->p_paketno = true; // unattended: the reason on standard error too
    osvezi("KA011NHC");
    EXPECT_EQ(stevci().mid(2),
              (QStringList{QStringLiteral("1"), QString(), QString(), QStringLiteral("1")}));
    // the reason, and the failing statement the first time it fails
    EXPECT_TRUE(std::any_of(ui.okna.begin(), ui.okna.end(), [](const QString& o) {
        return o.startsWith(QStringLiteral("NAPAKA:  CODE_011  ST01200: Stavek ni spremenil nobene "
                                           "vrstice.\n  stavek: update HOMA2.KA011NHC set "));
    })) << ui.okna.join(u'\n').toStdString();
    const QString rez =
        QString::fromLatin1(beriDatoteko(pot(QStringLiteral("prenos/rezultati/KA011NHC.rez"))));
    EXPECT_TRUE(rez.contains(QStringLiteral("NAPAKA:  CODE_011  ST01200\r\n             Stavek ni "
                                            "spremenil nobene vrstice.\r\n             stavek: "
                                            "update HOMA2.KA011NHC set ")))
        << rez.toStdString();
    EXPECT_EQ(ena(QStringLiteral("select count(*) from zevo_util.zevo_kvs where "
                                 "vrstakvs='HOMA2.KA011NHC' and napakekvs='D'")),
              QStringLiteral("1"));
}

} // namespace

namespace {

// A transfer table cut by another program while the refresh reads it: a table error with its
// journal line and registry row "D", the rows before it applied, and never a fault that kills
// the process.
TEST_F(SplosnoVeliko, DBFSkrajsanMedBranjem) {
    pripraviStoritve();
    osvezi("PR170DK0");
    osvezi("KA010RES");
    const QString dbf = pot(QStringLiteral("prenos/KA011NHC.DBF"));
    ui.obObdelavi = [&] {
        QFile f(dbf);
        ASSERT_TRUE(f.resize(f.size() / 2));
        ui.obObdelavi = nullptr;
    };
    try {
        osvezi("KA011NHC");
        ADD_FAILURE() << "the cut table read to its end";
    } catch (const EXBaseException& e) {
        EXPECT_EQ(e.koda(), 53);
    }
    const int prebranih = stevci()[0].toInt();
    EXPECT_GT(prebranih, 0);
    EXPECT_LT(prebranih, 1500);
    EXPECT_EQ(ena(QStringLiteral("select count(*) from zevo_util.zevo_kvs where "
                                 "vrstakvs='HOMA2.KA011NHC' and napakekvs='D'")),
              QStringLiteral("1"));
}

} // namespace

namespace {

// The set's manifest: a preparation lists each file it finished; a refresh refuses a table whose
// files are cut, changed or unfinished, before its first row, and refreshes a set without a
// manifest with a warning.
TEST_F(Splosno, ManifestPrenosa) {
    pripraviVse();
    TManifestPrenosa m;
    ASSERT_TRUE(m.preberi(pot(QStringLiteral("prenos"))));
    const TVnosManifesta* e = m.najdi(QStringLiteral("KR001PRA.DBF"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->zapisov, 30);
    EXPECT_EQ(e->uporabnik, QStringLiteral("HOMA"));
    EXPECT_TRUE(m.najdi(QStringLiteral("ZEVOMEMO.txt")));
    EXPECT_TRUE(m.najdi(QStringLiteral("I_XML_X03.DBT")));

    const QString dbf = pot(QStringLiteral("prenos/KR001PRA.DBF"));
    const QByteArray izvirnik = beriDatoteko(dbf);
    const auto zapisi = [&](const QByteArray& b) {
        QFile f(dbf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(b);
    };
    const auto zavrnjena = [&](const char* tabela, const char* razlog) {
        ui.okna.clear();
        const QString pred = ena(QStringLiteral("select count(*) from homa2.kr001pra"));
        osvezi(tabela);
        EXPECT_EQ(stevci()[0], QString()) << tabela << razlog;
        EXPECT_TRUE(ui.okna.join(u'\n').contains(QLatin1String(razlog)))
            << ui.okna.join(u'\n').toStdString();
        EXPECT_EQ(ena(QStringLiteral("select count(*) from homa2.kr001pra")), pred);
    };
    prijavi(QStringLiteral("HOMA2"));
    // cut by a record, changed in one byte
    {
        QFile f(dbf);
        ASSERT_TRUE(f.resize(f.size() - 20));
    }
    zavrnjena("KR001PRA", "KR001PRA.DBF: kraj");
    QByteArray spremenjena = izvirnik;
    spremenjena[spremenjena.size() - 5] = 'X';
    zapisi(spremenjena);
    zavrnjena("KR001PRA", "KR001PRA.DBF: spremenjena");
    zapisi(izvirnik);
    osvezi("KR001PRA");
    EXPECT_EQ(stevci()[0], QStringLiteral("30"));

    // a preparation stopped halfway leaves its table unlisted
    prijavi(QStringLiteral("HOMA"));
    ui.obObdelavi = [this] { kvs->pKonec = true; };
    pripravi("KG000SS0");
    ui.obObdelavi = nullptr;
    EXPECT_TRUE(ui.okna.join(u'\n').contains(QStringLiteral("prekinjena")));
    prijavi(QStringLiteral("HOMA2"));
    zavrnjena("KG000SS0", "KG000SS0.DBF: ni v KVS_PRENOS.txt");

    // without a manifest: refreshed as before, with a warning in the journal, once a directory
    brezManifesta();
    ui.okna.clear();
    osvezi("KR001PRA");
    osvezi("KR001PRA");
    EXPECT_EQ(stevci()[0], QStringLiteral("30"));
    EXPECT_EQ(QString::fromLatin1(beriDatoteko(pot(QStringLiteral("dnevnik/ZEVO_SYS.LOG"))))
                  .count(QStringLiteral("ni datoteke KVS_PRENOS.txt")),
              1);
}

} // namespace

namespace {
// A structure naming a column the table lacks stops the preparation before the prepared table is
// touched: the last good set stays whole.
TEST_F(Splosno, NapacenStolpecPustiPripravljeno) {
    prijavi(QStringLiteral("HOMA"));
    kvs->pAutomatika = true;
    pripravi("KR001PRA");
    const QString dbf = pot(QStringLiteral("prenos/KR001PRA.DBF"));
    const QByteArray prej = beriDatoteko(dbf);
    ASSERT_FALSE(prej.isEmpty());
    datoteka(QStringLiteral("prenos/KR001PRA.str"),
             QString::fromUtf8(strukture[4].besedilo) + QStringLiteral("NIJE_001,U,VARCHAR2,10,,,,\r\n"));
    naloziStrukturoPriprave(*kvs, pot(QStringLiteral("prenos/KR001PRA.str")));
    EXPECT_ANY_THROW(btPrSplosnoClick(*kvs));
    EXPECT_EQ(beriDatoteko(dbf), prej);
}

// A DBF the refresh would refuse (a dBASE date field for a DATE column drops the time) is refused
// by the preparation already, by the same rule, and left as it was.
TEST_F(Splosno, PripravaPreveriPoljaKotOsvezevanje) {
    prijavi(QStringLiteral("HOMA"));
    kvs->pAutomatika = true;
    datoteka(QStringLiteral("prenos/KR001PRA.str"), QString::fromUtf8(strukture[4].besedilo));
    const QString dbf = pot(QStringLiteral("prenos/KR001PRA.DBF"));
    {
        TXBase t;
        ASSERT_TRUE(t.DBFCreate(dbf, {QStringLiteral("POPRAVI=C1"), QStringLiteral("DATUM=D8"),
                                      QStringLiteral("OPIS=C60"), QStringLiteral("DELA_PROST=C1")}));
    }
    const QByteArray prej = beriDatoteko(dbf);
    naloziStrukturoPriprave(*kvs, pot(QStringLiteral("prenos/KR001PRA.str")));
    try {
        btPrSplosnoClick(*kvs);
        ADD_FAILURE() << "pripravljeno";
    } catch (const EKVSNapaka& e) {
        EXPECT_TRUE(e.sporocilo().contains(QStringLiteral("DATUM"))) << e.sporocilo().toStdString();
    }
    EXPECT_EQ(beriDatoteko(dbf), prej);
}
} // namespace
