// Tables cross to and from independent implementations: python3-dbfread and GDAL read what
// TXBase writes, and TXBase reads what shapelib writes.
#include "pomoc.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <shapefil.h>

namespace {

class InteropTest : public DbfTest {};

// One sample record; datum holds a date as eight digits, for example "20250201", which is how the
// tests write it and expect it back.
struct Vrstica {
    QString sifra, opis;
    double znesek;
    QString datum; // YYYYMMDD
    bool aktiven;
    QString tekst;
};

// The three rows cover non-ASCII letters that must round-trip through cp1250, a negative amount
// with three decimals that fits N12,3, a leap day, a two-line memo padded past 900 characters, and
// a row with no memo at all.
QList<Vrstica> vzorec() {
    return {
        {"001", QStringLiteral("Čebula in šparglji"), 12.5, "20250201", true,
         QStringLiteral("Kratka opomba.")},
        {"002", QStringLiteral("ŽELEZO ĆĐ"), -3.125, "19991231", false,
         QStringLiteral("Dve vrstici:\r\nžabe in Ťok") + QString(900, QLatin1Char('x'))},
        {"003", QStringLiteral("Brez opombe"), 0, "20240229", true, QString()},
    };
}

// Fills an already created table with the sample rows. The memo field number is looked up once
// before the loop, and each row is finished with Post before the next AppendBlank.
void napisiVzorec(TXBase& t) {
    const int tekst = t.GetFieldNumberFromName("TEKST");
    for (const Vrstica& v : vzorec()) {
        t.AppendBlank();
        t.PutFieldByName("SIFRA", v.sifra);
        t.PutFieldByName("OPIS", v.opis);
        t.UpdFieldNum("ZNESEK", v.znesek);
        t.PutFieldByName("DATUM", v.datum);
        t.PutFieldByName("AKTIVEN", v.aktiven ? "T" : "F");
        // Row 3 has an empty text, so no memo is written for it and the reader must still return
        // an empty string.
        if (!v.tekst.isEmpty())
            t.UpdateMemoData(tekst, v.tekst);
        t.Post();
    }
}

// Runs an external program and returns its standard output decoded as UTF-8. A timeout or a
// non-zero exit is only recorded as a failed expectation, so the caller still gets whatever output
// there was, possibly empty, and its own asserts then fail.
QString pozeni(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(InteropTest, DbfreadReadsWhatWeWrite) {
    TXBase t;
    ustvari(t, "I.DBF",
            {"SIFRA=C10", "OPIS=C40", "ZNESEK=N12,3", "DATUM=D", "AKTIVEN=L", "TEKST=M"});
    napisiVzorec(t);
    t.Close();
    // The script opens the table as cp1250 with strict decoding, so any byte outside cp1250 makes
    // Python exit non-zero. Dates become ISO strings such as "2024-02-29". It prints one JSON
    // object holding the field tuples (name, type, length, decimals) and the rows.
    const char* skripta = R"(
import json, sys, dbfread
t = dbfread.DBF(sys.argv[1], encoding='cp1250', char_decode_errors='strict')
vrstice = [{k: (v.isoformat() if hasattr(v, 'isoformat') else v) for k, v in r.items()} for r in t]
print(json.dumps({'polja': [(f.name, f.type, f.length, f.decimal_count) for f in t.fields],
                  'vrstice': vrstice}, ensure_ascii=False))
)";
    const QString izhod = pozeni("/usr/bin/python3", {"-c", skripta, pot("I.DBF")});
    const QJsonObject o = QJsonDocument::fromJson(izhod.toUtf8()).object();
    const QJsonArray polja = o["polja"].toArray();
    ASSERT_EQ(polja.size(), 6) << izhod.toStdString();
    // The header must keep the declared width and decimals, and the memo field must appear with
    // length 10.
    EXPECT_EQ(polja[2].toArray(), QJsonArray({"ZNESEK", "N", 12, 3}));
    EXPECT_EQ(polja[5].toArray(), QJsonArray({"TEKST", "M", 10, 0}));
    const QJsonArray vrstice = o["vrstice"].toArray();
    const auto pricakovano = vzorec();
    ASSERT_EQ(vrstice.size(), pricakovano.size());
    for (int i = 0; i < vrstice.size(); ++i) {
        const QJsonObject r = vrstice[i].toObject();
        const Vrstica& v = pricakovano[i];
        EXPECT_EQ(r["SIFRA"].toString(), v.sifra);
        EXPECT_EQ(r["OPIS"].toString(), v.opis);
        EXPECT_DOUBLE_EQ(r["ZNESEK"].toDouble(), v.znesek);
        // dbfread gives "1999-12-31"; dropping the dashes leaves "19991231" for the comparison.
        EXPECT_EQ(r["DATUM"].toString().remove('-'), v.datum);
        EXPECT_EQ(r["AKTIVEN"].toBool(), v.aktiven);
        // Row 3 has no memo, so whatever dbfread returns for it must convert to an empty string.
        EXPECT_EQ(r["TEKST"].toString(), v.tekst) << i;
    }
}

TEST_F(InteropTest, GdalReadsWhatWeWrite) {
    TXBase t;
    ustvari(t, "G.DBF", {"SIFRA=C10", "OPIS=C40", "ZNESEK=N12,3", "DATUM=D", "AKTIVEN=L"});
    for (const Vrstica& v : vzorec()) {
        t.AppendBlank();
        t.PutFieldByName("SIFRA", v.sifra);
        t.PutFieldByName("OPIS", v.opis);
        t.UpdFieldNum("ZNESEK", v.znesek);
        t.PutFieldByName("DATUM", v.datum);
        t.PutFieldByName("AKTIVEN", v.aktiven ? "T" : "F");
    }
    t.Close();
    // -al lists every feature of every layer, -q suppresses the summary, and the ENCODING open
    // option makes GDAL decode the strings as CP1250.
    const QString izhod =
        pozeni("ogrinfo", {"-q", "-oo", "ENCODING=CP1250", "-al", pot("G.DBF")});
    // "  OPIS (String) = Čebula in šparglji"
    static const QRegularExpression vrstica(R"(^\s+(\w+) \((\w+)\) = (.*)$)",
                                            QRegularExpression::MultilineOption);
    // Each key/value line is collected into a map per record. SIFRA is the first field, so a SIFRA
    // line starts a new record; a field line that came before any SIFRA would stop the test at the
    // ASSERT.
    QList<QMap<QString, QString>> zapisi;
    for (auto it = vrstica.globalMatch(izhod); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(1) == "SIFRA")
            zapisi.append(QMap<QString, QString>());
        ASSERT_FALSE(zapisi.isEmpty());
        zapisi.last()[m.captured(1)] = m.captured(3);
    }
    const auto pricakovano = vzorec();
    ASSERT_EQ(zapisi.size(), pricakovano.size()) << izhod.toStdString();
    for (int i = 0; i < zapisi.size(); ++i) {
        const Vrstica& v = pricakovano[i];
        EXPECT_EQ(zapisi[i]["SIFRA"], v.sifra);
        EXPECT_EQ(zapisi[i]["OPIS"], v.opis);
        EXPECT_DOUBLE_EQ(zapisi[i]["ZNESEK"].toDouble(), v.znesek);
        // ogrinfo prints dates as "2025/02/01"; removing the slashes gives "20250201".
        EXPECT_EQ(zapisi[i]["DATUM"].remove('/'), v.datum);
        EXPECT_EQ(zapisi[i]["AKTIVEN"], v.aktiven ? "T" : "F");
    }
}

TEST_F(InteropTest, WeReadWhatShapelibWrites) {
    // shapelib stores the strings it is given as raw bytes, so the text is encoded with the
    // default code page before it is written.
    const auto cp = TKodnaStran::privzeta();
    const QByteArray ime = pot("SHP.dbf").toLocal8Bit();
    DBFHandle h = DBFCreateEx(ime.constData(), "");
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(DBFAddField(h, "SIFRA", FTString, 10, 0), 0);
    ASSERT_EQ(DBFAddField(h, "opis", FTString, 40, 0), 1); // a lower-case name on disk
    ASSERT_EQ(DBFAddField(h, "ZNESEK", FTDouble, 12, 3), 2);
    ASSERT_EQ(DBFAddNativeFieldType(h, "DATUM", 'D', 8, 0), 3);
    ASSERT_EQ(DBFAddField(h, "AKTIVEN", FTLogical, 1, 0), 4);
    const auto vrstice = vzorec();
    for (int i = 0; i < vrstice.size(); ++i) {
        const Vrstica& v = vrstice[i];
        DBFWriteStringAttribute(h, i, 0, cp->kodiraj(v.sifra).constData());
        DBFWriteStringAttribute(h, i, 1, cp->kodiraj(v.opis).constData());
        DBFWriteDoubleAttribute(h, i, 2, v.znesek);
        QByteArray datum = v.datum.toLatin1();
        // The date is written as the raw eight ASCII digits. The buffer is a non-const QByteArray
        // because this call takes a non-const pointer.
        DBFWriteAttributeDirectly(h, i, 3, datum.data());
        DBFWriteLogicalAttribute(h, i, 4, v.aktiven ? 'T' : 'F');
    }
    // Record 1 is marked deleted. TXBase must still count it and read its values, with Deleted()
    // true only there.
    DBFMarkRecordDeleted(h, 1, 1);
    DBFClose(h);

    TXBase t;
    t.setFilename(pot("SHP.dbf"));
    t.Open();
    ASSERT_EQ(t.RecordCount(), std::uint32_t(vrstice.size()));
    QStringList polja;
    // The names come back upper-cased ("opis" becomes "OPIS"), yet the loop below still finds the
    // field as "opis", so name lookup must ignore case.
    t.DBFExtractStruct(&polja, false);
    EXPECT_EQ(polja, QStringList({"SIFRA=C10,0", "OPIS=C40,0", "ZNESEK=N12,3", "DATUM=D8,0",
                                  "AKTIVEN=L1,0"}));
    for (int i = 0; i < vrstice.size(); ++i, t.GotoNext()) {
        const Vrstica& v = vrstice[i];
        EXPECT_EQ(t.Deleted(), i == 1);
        EXPECT_EQ(t.GetFieldByName("SIFRA"), v.sifra);
        EXPECT_EQ(t.GetFieldByName("opis"), v.opis);
        EXPECT_DOUBLE_EQ(t.GetFieldNum("ZNESEK"), v.znesek);
        EXPECT_EQ(t.GetFieldByName("DATUM"), v.datum);
        EXPECT_EQ(t.GetFieldByName("AKTIVEN"), v.aktiven ? "T" : "F");
    }
    EXPECT_TRUE(t.Eof());
    // Appending to it keeps it readable by shapelib.
    t.AppendBlank();
    t.PutFieldByName("SIFRA", "004");
    t.Close();
    h = DBFOpen(ime.constData(), "rb");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(DBFGetRecordCount(h), 4);
    EXPECT_STREQ(DBFReadStringAttribute(h, 3, 0), "004");
    DBFClose(h);
}

} // namespace
