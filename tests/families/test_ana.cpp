// Analyses of medical data end to end on real embedded installations: prepare on HOMA, refresh
// on HOMA2 (definitions found by code, units by code, documents through the CLOB's locator).
#include "ana.h"
#include "pomoc_druzine.h"
#include "vgrajeno.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

class Ana : public DruzinaTest {
protected:
    void SetUp() override {
        DruzinaTest::SetUp();
        for (const char* sql : {
                 // the target lacks two definitions, holds an older document, and one unit under
                 // another code
                 "delete from homa2.i_xml_x03 where sifrax03 in (select sifrax03 from "
                 "homa2.pr908cxr where code_908 in ('AN002','AN005'))",
                 "delete from homa2.pr908cxr where code_908 in ('AN002','AN005')",
                 "update homa2.i_xml_x03 set xml__003='<staro/>' where sifrax03=(select sifrax03 "
                 "from homa2.pr908cxr where code_908='AN003')",
                 "update homa2.ka055hc0 set code_055='DRUGA' where sifra055=(select sifra055 from "
                 "homa2.pr908cxr where code_908='AN006')",
                 // the source: a character windows-1250 lacks in a document's text
                 "update homa.i_xml_x03 set xml__003='<a v=\"≤ 5\">x ≥ 3</a>' where sifrax03=4",
             })
            izvedi(QString::fromUtf8(sql));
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
    EXPECT_EQ(kvs->tabPrAnaMedHC.edAHC908, QStringLiteral("7"));
    EXPECT_EQ(kvs->tabPrAnaMedHC.edAHCXML, QStringLiteral("7"));
    // check-only: the lines of the real run, the target untouched
    const QString prej = dokument("homa2", "AN003");
    osvezi(true);
    EXPECT_EQ(stevci(), (QStringList{"7", "", "4", "1", "7", "2", "4", ""}));
    EXPECT_TRUE(rezultat().contains(QStringLiteral("POPR : AN001"))) << rezultat();
    EXPECT_TRUE(rezultat().contains(QStringLiteral("NOVO : HC")));
    EXPECT_EQ(dokument("homa2", "AN003"), prej);
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa2.pr908cxr")), QStringLiteral("5"));

    osvezi();
    EXPECT_EQ(stevci(), (QStringList{"7", "2", "4", "1", "7", "2", "4", ""}));
    for (const char* koda : {"AN001", "AN002", "AN003", "AN005", "AN007"})
        EXPECT_EQ(dokument("homa2", koda), dokument("homa", koda)) << koda;
    // what windows-1250 lacks travels as a character reference
    EXPECT_EQ(dokument("homa2", "AN004"), QStringLiteral("<a v=\"&#x2264; 5\">x &#x2265; 3</a>"));
    // a new definition: the target's ids, its unit found by code, its own document
    EXPECT_EQ(ena(QStringLiteral("select u.code_055 from homa2.pr908cxr d, homa2.ka055hc0 u where "
                                 "u.sifra055=d.sifra055 and d.code_908='AN002'")),
              ena(QStringLiteral("select u.code_055 from homa.pr908cxr d, homa.ka055hc0 u where "
                                 "u.sifra055=d.sifra055 and d.code_908='AN002'")));
    EXPECT_EQ(ena(QStringLiteral("select to_char(date_908,'DD.MM.YYYY HH24:MI:SS') from "
                                 "homa2.pr908cxr where code_908='AN002'")),
              ena(QStringLiteral("select to_char(date_908,'DD.MM.YYYY HH24:MI:SS') from "
                                 "homa.pr908cxr where code_908='AN002'")));
    // the definition whose unit the target lacks is said, not passed over
    EXPECT_TRUE(rezultat().contains(QStringLiteral("NAPAKA: AN006  ni enote HC"))) << rezultat();
    EXPECT_EQ(ena(QStringLiteral("select napakekvs from zevo_util.zevo_kvs where "
                                 "vrstakvs='MEDANALIZE'")),
              QStringLiteral("D"));

    // a second run: every known definition rewritten, nothing new
    osvezi();
    EXPECT_EQ(stevci(), (QStringList{"7", "", "6", "1", "7", "", "6", ""}));
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa2.i_xml_x03")),
              ena(QStringLiteral("select count(*) from homa.i_xml_x03")));
}

// A failing definition insert leaves no document behind; a failing document write leaves the
// target's document as it was; without the update mark known definitions stay untouched.
TEST_F(Ana, NapakeZapisovInOznaka) {
    auto* z = dynamic_cast<TVgrajenoZaledje*>(seja->zaledje());
    vgrajeno::ustvariProzilec(*z, QStringLiteral("HOMA2"), QStringLiteral("ZZ_DEF"),
                              QStringLiteral("PR908CXR"), QStringLiteral("BEFORE INSERT"),
                              QStringLiteral("SELECT RAISE(ABORT, 'zavrnjena definicija')"));
    vgrajeno::ustvariProzilec(*z, QStringLiteral("HOMA2"), QStringLiteral("ZZ_DOK"),
                              QStringLiteral("I_XML_X03"), QStringLiteral("BEFORE UPDATE"),
                              QStringLiteral("SELECT RAISE(ABORT, 'zavrnjen dokument') WHERE "
                                             "NEW.sifrax03 = 3"));
    const QString dokumentov = ena(QStringLiteral("select count(*) from homa2.i_xml_x03"));
    const QString staro = dokument("homa2", "AN003");
    pripravi();
    osvezi(false, {gumb::rDa, gumb::rDa, gumb::rDa, gumb::rNe});
    EXPECT_EQ(stevci(), (QStringList{"7", "2", "4", "3", "7", "2", "4", "1"}));
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa2.i_xml_x03")), dokumentov);
    EXPECT_EQ(dokument("homa2", "AN003"), staro);
    EXPECT_EQ(dokument("homa2", "AN001"), dokument("homa", "AN001"));
    EXPECT_TRUE(rezultat().contains(QStringLiteral("NOVO : HC"))); // with its trailing blank

    // prepared without "tudi update": counted as rewritten, left as they are
    izvedi(QStringLiteral("update homa2.pr908cxr set desc_908='ciljni' where code_908='AN001'"));
    seja->commit();
    prijavi(QStringLiteral("HOMA"));
    kvs->tabPrAnaMedHC.cbAHCUpdate = false;
    btAHCPripravaClick(*kvs);
    osvezi(false, {gumb::rDa, gumb::rDa, gumb::rNe});
    EXPECT_EQ(kvs->tabOsveziAnaMedHC.ed908Popr, QStringLiteral("4"));
    EXPECT_EQ(ena(QStringLiteral("select desc_908 from homa2.pr908cxr where code_908='AN001'")),
              QStringLiteral("ciljni"));
}

// A definition without its document in the middle of the file: said, and the later ones'
// documents are still found (the forward search stays where it began).
TEST_F(Ana, DefinicijaBrezDokumenta) {
    izvedi(QStringLiteral("update homa.pr908cxr set sifrax03=999 where code_908='AN003'"));
    seja->commit();
    pripravi();
    EXPECT_EQ(kvs->tabPrAnaMedHC.edAHCXML, QStringLiteral("6"));
    osvezi();
    EXPECT_TRUE(rezultat().contains(QStringLiteral("NAPAKA: AN003  ni dokumenta 999")))
        << rezultat();
    EXPECT_EQ(kvs->tabOsveziAnaMedHC.ed908Nap, QStringLiteral("2")); // and AN006's unit
    for (const char* koda : {"AN005", "AN007"})
        EXPECT_EQ(dokument("homa2", koda), dokument("homa", koda)) << koda;
}

// A document that cannot travel where no reference is allowed is left out, with its code.
TEST_F(Ana, ZnakBrezMestaVDokumentu) {
    izvedi(QStringLiteral("update homa.i_xml_x03 set xml__003='<a≤/>' where sifrax03=2"));
    seja->commit();
    pripravi();
    EXPECT_EQ(kvs->tabPrAnaMedHC.edAHC908, QStringLiteral("6"));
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
    ASSERT_EQ(o.size(), 7) << p.readAllStandardError().toStdString();
    for (int i : {1, 2, 3, 5, 6, 7})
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
