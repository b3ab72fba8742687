// Analyses of medical data end to end on real embedded installations: prepare on HOMA, refresh
// on HOMA2 (definitions found by code, units by code, documents through the CLOB's locator).
#include "ana.h"
#include "pomoc_druzine.h"
#include "vgrajeno.h"
#include "vzorec.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

// HOMA2 is the sample's older copy: its own ids for units, definitions and documents; AN002 and
// AN005 missing, AN005's unit (HC00006) missing, AN004 with another document, AN006 twice. The
// source's AN009 has no document, every second definition is dated without a time of day.
class Ana : public DruzinaTest {
protected:
    int velikost() const override { return 40; }
    bool starejse() const override { return true; }
    void SetUp() override {
        DruzinaTest::SetUp();
        // the source: a character windows-1250 lacks in a document's text
        izvedi(QString::fromUtf8(
            "update homa.i_xml_x03 set xml__003='<a v=\"≤ 5\">x ≥ 3</a>' where sifrax03=4"));
        seja->commit();
    }
    void pripravi() {
        prijavi(QStringLiteral("HOMA"));
        btAHCPripravaClick(*kvs);
    }
    // odgovori: the operator's answers (each write error's question, then the closing one)
    void osvezi(bool samoPreveri = false, std::deque<int> odgovori = {gumb::rNe}) {
        prijavi(QStringLiteral("HOMA2"));
        kvs->tabOsveziAnaMedHC = {};
        kvs->tabOsveziAnaMedHC.cbAHCTest = samoPreveri;
        ui.odgovori = odgovori;
        btAHCOsveziClick(*kvs);
    }
    QStringList stevci() const {
        const TabOsveziAnaMedHC& s = kvs->tabOsveziAnaMedHC;
        return {s.ed908Vseh, s.ed908Novih, s.ed908Popr, s.ed908Nap,
                s.edXMLVseh, s.edXMLNovih, s.edXMLPopr, s.edXMLNap};
    }
    QString dokument(const char* shema, const char* koda) {
        return ena(QStringLiteral("select x.xml__003 from %1.pr908cxr d, %1.i_xml_x03 x where "
                                  "x.sifrax03=d.sifrax03 and d.code_908='%2'")
                       .arg(QLatin1String(shema), QLatin1String(koda)));
    }
    QString rezultat() {
        return QString::fromLatin1(
            beriDatoteko(pot(QStringLiteral("prenos/rezultati/MEDANALIZE.rez"))));
    }
};

TEST_F(Ana, KonecKoncu) {
    pripravi();
    EXPECT_EQ(kvs->tabPrAnaMedHC.edAHC908, QStringLiteral("10"));
    EXPECT_EQ(kvs->tabPrAnaMedHC.edAHCXML, QStringLiteral("9"));
    // check-only: the lines of the real run, the target untouched
    const QString prej = dokument("homa2", "AN004");
    osvezi(true);
    EXPECT_EQ(stevci(), (QStringList{"10", "1", "7", "2", "10", "1", "7", ""}));
    EXPECT_TRUE(rezultat().contains(QStringLiteral("POPR : AN001\r\n"))) << rezultat();
    EXPECT_TRUE(rezultat().contains(QStringLiteral("NOVO : HC00003\r\n")));
    EXPECT_EQ(dokument("homa2", "AN004"), prej);
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa2.pr908cxr")), QStringLiteral("9"));

    osvezi();
    EXPECT_EQ(stevci(), (QStringList{"10", "1", "7", "2", "10", "1", "7", ""}));
    // by code: texts, dates with and without their time, the unit, the document
    const QString poKodi =
        QStringLiteral("select d.desc_908 || '|' || to_char(d.date_908,'DD.MM.YYYY HH24:MI:SS') "
                       "|| '|' || u.code_055 || '|' || x.xml__003 from %1.pr908cxr d, "
                       "%1.ka055hc0 u, %1.i_xml_x03 x where u.sifra055=d.sifra055 and "
                       "x.sifrax03=d.sifrax03 and d.code_908='%2'");
    for (const char* koda : {"AN001", "AN002", "AN003", "AN006", "AN007", "AN008", "AN010"})
        EXPECT_EQ(ena(poKodi.arg(QStringLiteral("homa2"), QLatin1String(koda))),
                  ena(poKodi.arg(QStringLiteral("homa"), QLatin1String(koda))))
            << koda;
    EXPECT_TRUE(ena(poKodi.arg(QStringLiteral("homa2"), QStringLiteral("AN002")))
                    .contains(QStringLiteral(" 00:00:00|")));
    // what windows-1250 lacks travels as a character reference
    EXPECT_EQ(dokument("homa2", "AN004"), QStringLiteral("<a v=\"&#x2264; 5\">x &#x2265; 3</a>"));
    // the new definition: the target's next ids, its own new document
    EXPECT_EQ(ena(QStringLiteral("select case when d.sifra908>9900 and x.sifrax03>709 then 'da' "
                                 "end from homa2.pr908cxr d, homa2.i_xml_x03 x where "
                                 "x.sifrax03=d.sifrax03 and d.code_908='AN002'")),
              QStringLiteral("da"));
    // what cannot be carried is said, not passed over; later definitions still find their
    // documents
    EXPECT_TRUE(rezultat().contains(QStringLiteral("NAPAKA: AN005  ni enote HC00006")))
        << rezultat();
    EXPECT_TRUE(rezultat().contains(QStringLiteral("NAPAKA: AN009  ni dokumenta 0")));
    EXPECT_EQ(ena(QStringLiteral("select napakekvs from zevo_util.zevo_kvs where "
                                 "vrstakvs='MEDANALIZE'")),
              QStringLiteral("D"));

    // a second run: every known definition rewritten, nothing new, no document without its
    // definition
    osvezi();
    EXPECT_EQ(stevci(), (QStringList{"10", "", "8", "2", "10", "", "8", ""}));
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa2.i_xml_x03 x where not exists "
                                 "(select 1 from homa2.pr908cxr d where d.sifrax03=x.sifrax03)")),
              QStringLiteral("0"));
}

// A failing definition insert leaves no document behind; a failing document write leaves the
// target's document as it was; a known definition whose document row is gone is the document's
// error; without the update mark known definitions stay untouched.
TEST_F(Ana, NapakeZapisovInOznaka) {
    auto* z = dynamic_cast<TVgrajenoZaledje*>(seja->zaledje());
    vgrajeno::ustvariProzilec(*z, QStringLiteral("HOMA2"), QStringLiteral("ZZ_DEF"),
                              QStringLiteral("PR908CXR"), QStringLiteral("BEFORE INSERT"),
                              QStringLiteral("SELECT RAISE(ABORT, 'zavrnjena definicija')"));
    vgrajeno::ustvariProzilec(*z, QStringLiteral("HOMA2"), QStringLiteral("ZZ_DOK"),
                              QStringLiteral("I_XML_X03"), QStringLiteral("BEFORE UPDATE"),
                              QStringLiteral("SELECT RAISE(ABORT, 'zavrnjen dokument') WHERE "
                                             "NEW.sifrax03 = 703"));
    izvedi(QStringLiteral("update homa2.pr908cxr set sifrax03=null where code_908='AN007'"));
    seja->commit();
    const QString dokumentov = ena(QStringLiteral("select count(*) from homa2.i_xml_x03"));
    const QString staro = dokument("homa2", "AN003");
    pripravi();
    // the questions: AN002's insert, AN003's document, AN007's document; then the closing one
    osvezi(false, {gumb::rDa, gumb::rDa, gumb::rDa, gumb::rNe});
    EXPECT_EQ(stevci(), (QStringList{"10", "1", "7", "3", "10", "1", "7", "2"}));
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa2.i_xml_x03")), dokumentov);
    EXPECT_EQ(dokument("homa2", "AN003"), staro);
    EXPECT_EQ(dokument("homa2", "AN001"), dokument("homa", "AN001"));
    EXPECT_TRUE(rezultat().contains(QStringLiteral("NOVO : HC00003 \r\n"))); // the error's blank
    EXPECT_TRUE(ui.sporocila.join(u'\n').contains(QStringLiteral("I_XML_X03 (brez)")))
        << ui.sporocila.join(u'\n').toStdString();

    // prepared without "tudi update": counted as rewritten, left as they are
    izvedi(QStringLiteral("update homa2.pr908cxr set desc_908='ciljni' where code_908='AN001'"));
    seja->commit();
    prijavi(QStringLiteral("HOMA"));
    kvs->tabPrAnaMedHC.cbAHCUpdate = false;
    btAHCPripravaClick(*kvs);
    osvezi(false, {gumb::rDa, gumb::rNe});
    EXPECT_EQ(kvs->tabOsveziAnaMedHC.ed908Popr, QStringLiteral("7"));
    EXPECT_EQ(ena(QStringLiteral("select desc_908 from homa2.pr908cxr where code_908='AN001'")),
              QStringLiteral("ciljni"));
}

// A definition without its document in the middle of the file: said, and the later ones'
// documents are still found (the forward search stays where it began).
TEST_F(Ana, DefinicijaBrezDokumenta) {
    izvedi(QStringLiteral("update homa.pr908cxr set sifrax03=999 where code_908='AN003'"));
    seja->commit();
    pripravi();
    EXPECT_EQ(kvs->tabPrAnaMedHC.edAHCXML, QStringLiteral("8"));
    osvezi();
    EXPECT_TRUE(rezultat().contains(QStringLiteral("NAPAKA: AN003  ni dokumenta 999")))
        << rezultat();
    EXPECT_EQ(kvs->tabOsveziAnaMedHC.ed908Nap, QStringLiteral("3")); // and AN005, AN009
    for (const char* koda : {"AN006", "AN007", "AN010"})
        EXPECT_EQ(dokument("homa2", koda), dokument("homa", koda)) << koda;
}

// A document of several megabytes with č, š, ž arrives whole, as a known and as a new definition.
TEST_F(Ana, DokumentiMegabajtov) {
    const QString velik = vzorec::dokumentAnalize(1, 3 << 20);
    ASSERT_GT(velik.size(), 3 << 20);
    TPoizvedba q(seja.get());
    q.sqlNastavi(QStringLiteral("update homa.i_xml_x03 set xml__003=:x where sifrax03 in (1, 2)"));
    q.deklariraj(QStringLiteral("x"), TTipSpremenljivke::Clob);
    q.nastavi(QStringLiteral("x"), velik);
    q.izvedi();
    seja->commit();
    pripravi();
    osvezi();
    EXPECT_EQ(kvs->tabOsveziAnaMedHC.ed908Novih, QStringLiteral("1"));
    for (const char* koda : {"AN001", "AN002"})
        EXPECT_TRUE(dokument("homa2", koda) == velik) << koda;
}

// The filter: the listed codes only; a filter that is not a list of codes prepares nothing.
TEST_F(Ana, FilterPriprave) {
    kvs->tabPrAnaMedHC.edAHCFilter = QStringLiteral("'AN001','AN002'");
    pripravi();
    EXPECT_EQ(kvs->tabPrAnaMedHC.edAHC908, QStringLiteral("2"));
    EXPECT_EQ(kvs->tabPrAnaMedHC.edAHCXML, QStringLiteral("2"));
    kvs->tabPrAnaMedHC.edAHCFilter = QStringLiteral("'A') or ('1'='1");
    kvs->tabPrAnaMedHC.edAHC908.clear();
    ui.okna.clear();
    pripravi();
    EXPECT_EQ(kvs->tabPrAnaMedHC.edAHC908, QString());
    ASSERT_EQ(ui.okna.size(), 1);
    EXPECT_TRUE(ui.okna[0].startsWith(QStringLiteral("Filter analiz"))) << ui.okna[0];
}

// A document that cannot travel where no reference is allowed is left out, with its code.
TEST_F(Ana, ZnakBrezMestaVDokumentu) {
    izvedi(QStringLiteral("update homa.i_xml_x03 set xml__003='<a≤/>' where sifrax03=2"));
    seja->commit();
    pripravi();
    EXPECT_EQ(kvs->tabPrAnaMedHC.edAHC908, QStringLiteral("9"));
    EXPECT_TRUE(ui.okna.join(u'\n').contains(QStringLiteral("AN002 (znak U+2264)")))
        << ui.okna.join(u'\n').toStdString();
}

// The prepared documents, read by an independent reader (python3-dbfread) from the DBT, are the
// source's documents.
TEST_F(Ana, DbfreadBereDokumente) {
    pripravi();
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import json, sys, dbfread\n"
                            "t = dbfread.DBF(sys.argv[1], encoding='cp1250', "
                            "char_decode_errors='strict')\n"
                            "print(json.dumps({r['SIFRAX03'].strip(): r['XML__003'] for r in t}, "
                            "ensure_ascii=False))"),
             pot(QStringLiteral("prenos/I_XML_X03.DBF"))});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    ASSERT_EQ(o.size(), 9) << p.readAllStandardError().toStdString();
    for (int i : {1, 2, 3, 5, 6, 7, 8, 10})
        EXPECT_EQ(
            o[QString::number(i)].toString(),
            ena(QStringLiteral("select xml__003 from homa.i_xml_x03 where sifrax03=%1").arg(i)))
            << i;
    EXPECT_EQ(o[QStringLiteral("4")].toString(),
              QStringLiteral("<a v=\"&#x2264; 5\">x &#x2265; 3</a>"));
}

TEST(AnalizeFiltri, KodeVNarekovajihInDatumi) {
    struct {
        const char* filter;
        bool ok;
        QStringList kode;
    } primeri[] = {
        {"%", true, {}},
        {"", true, {}},
        {"'POR','AND','BOD'", true, {"POR", "AND", "BOD"}},
        {" 'POR' , 'A''B' ", true, {"POR", "A'B"}},
        {"'POR') or (1=1", false, {}},
        {"POR,AND", false, {}},
        {"'POR',", false, {}},
        {"'POR' 'AND'", false, {}},
    };
    for (const auto& p : primeri) {
        QString pogoj, razlog;
        QStringList kode;
        EXPECT_EQ(pogojAnaliz(QString::fromUtf8(p.filter), pogoj, kode, razlog), p.ok) << p.filter;
        EXPECT_EQ(kode, p.kode) << p.filter;
        if (p.ok && !p.kode.isEmpty()) {
            EXPECT_TRUE(pogoj.startsWith(QStringLiteral("code_908 in (:k1")))
                << pogoj.toStdString();
        }
    }
    EXPECT_EQ(datumBrezPik(QStringLiteral("12032024")), QDateTime(QDate(2024, 3, 12), QTime(0, 0)));
    EXPECT_EQ(datumBrezPik(QStringLiteral("12032024 10:15:00")),
              QDateTime(QDate(2024, 3, 12), QTime(10, 15)));
    for (const char* slabo : {"1232024", "31022024", "12.03.2024", "12032024 25:00:00", "x"})
        EXPECT_FALSE(datumBrezPik(QString::fromLatin1(slabo)).isValid()) << slabo;
}

} // namespace
