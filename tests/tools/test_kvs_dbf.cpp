// kvs-dbf as operators run it: field list, dumps in text and JSON, code pages, bad files.
#include "manifest.h"
#include "pomoc.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

struct Izid {
    int koda;
    QString izhod, napake;
};

Izid kvsDbf(const QStringList& args) {
    QProcess p;
    p.start(KVS_DBF_ORODJE, args);
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

class KvsDbfTest : public DbfTest {
protected:
    void SetUp() override {
        DbfTest::SetUp();
        TXBase t;
        ustvari(t, "T.DBF", {"SIFRA=C5", "OPIS=C20", "CENA=N8,2", "TEKST=M"});
        t.AppendBlank();
        t.PutFieldByName("SIFRA", "A1");
        t.PutFieldByName("OPIS", QStringLiteral("Čaj \"zeleni\""));
        t.UpdFieldNum("CENA", 2.5);
        t.UpdateMemoData(4, QStringLiteral("vrstica 1\r\nvrstica 2 – ž"));
        t.AppendBlank();
        t.PutFieldByName("SIFRA", "B2");
        t.setDeleted(true);
        t.Close();
    }
};

TEST_F(KvsDbfTest, StructListsTheFields) {
    const Izid i = kvsDbf({"struct", pot("T.DBF")});
    EXPECT_EQ(i.koda, 0);
    EXPECT_EQ(i.izhod, "SIFRA=C5,0\nOPIS=C20,0\nCENA=N8,2\nTEKST=M10,0\n");
}

TEST_F(KvsDbfTest, JsonDumpHasEveryFieldAsText) {
    const Izid i = kvsDbf({"dump", "--json", pot("T.DBF")});
    ASSERT_EQ(i.koda, 0) << i.napake.toStdString();
    QJsonParseError napaka;
    const QJsonArray a = QJsonDocument::fromJson(i.izhod.toUtf8(), &napaka).array();
    ASSERT_EQ(napaka.error, QJsonParseError::NoError) << i.izhod.toStdString();
    ASSERT_EQ(a.size(), 2);
    const QJsonObject prvi = a[0].toObject();
    EXPECT_EQ(prvi["_deleted"], false);
    EXPECT_EQ(prvi["SIFRA"], "A1");
    EXPECT_EQ(prvi["OPIS"], QStringLiteral("Čaj \"zeleni\""));
    EXPECT_EQ(prvi["CENA"], "    2.50");
    EXPECT_EQ(prvi["TEKST"], QStringLiteral("vrstica 1\r\nvrstica 2 – ž"));
    EXPECT_EQ(a[1].toObject()["_deleted"], true);
    EXPECT_EQ(a[1].toObject()["TEKST"], "");
    // Fields in table order, "_deleted" first.
    EXPECT_LT(i.izhod.indexOf("\"_deleted\""), i.izhod.indexOf("\"SIFRA\""));
    EXPECT_LT(i.izhod.indexOf("\"CENA\""), i.izhod.indexOf("\"TEKST\""));
}

TEST_F(KvsDbfTest, TextDumpAndCodePage) {
    Izid i = kvsDbf({"dump", pot("T.DBF")});
    ASSERT_EQ(i.koda, 0);
    const QStringList vrstice = i.izhod.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(vrstice.size(), 2);
    EXPECT_TRUE(vrstice[0].contains(QStringLiteral("OPIS=Čaj \"zeleni\"")));
    EXPECT_TRUE(vrstice[0].contains(QStringLiteral("TEKST=vrstica 1\\r\\nvrstica 2 – ž")));
    EXPECT_TRUE(vrstice[1].startsWith("2 *"));
    i = kvsDbf({"--codepage", "ISO-8859-2", "dump", "--json", pot("T.DBF")});
    ASSERT_EQ(i.koda, 0);
    EXPECT_TRUE(i.izhod.contains(QStringLiteral("Čaj"))); // the same byte in both
    EXPECT_FALSE(i.izhod.contains(QStringLiteral("– ž")));  // not these
    i = kvsDbf({"--codepage", "ni-take-strani", "dump", pot("T.DBF")});
    EXPECT_EQ(i.koda, 2);
}

TEST_F(KvsDbfTest, UnreadableFileGivesTheTableError) {
    Izid i = kvsDbf({"dump", pot("NI.DBF")});
    EXPECT_EQ(i.koda, 1);
    EXPECT_TRUE(i.napake.contains("DBF FILE NOT EXISTING")) << i.napake.toStdString();
    zapisiDatoteko(pot("K.DBF"), QByteArray(10, 'x'));
    i = kvsDbf({"struct", pot("K.DBF")});
    EXPECT_EQ(i.koda, 1);
    EXPECT_TRUE(i.napake.contains("HEADER Read Fail")) << i.napake.toStdString();
    EXPECT_EQ(kvsDbf({"dump"}).koda, 2);
    EXPECT_EQ(kvsDbf({"izbrisi", pot("T.DBF")}).koda, 2);
}

// create makes a field exactly as written or refuses the whole table, on one line; an
// existing table stays unless --prepisi.
TEST_F(KvsDbfTest, CreateRefusesWhatItCannotHonour) {
    struct Primer {
        QStringList polja;
        int koda;
    } primeri[] = {
        {{"SIFRA=C10", "CENA=N12,2", "DATUM=D", "AKTIVEN=L", "OPOMBA=M", "X=D8"}, 0},
        {{"SIFRA=Q5"}, 2},              // an unknown type
        {{"SIFRA=C0"}, 2},              // a length out of range
        {{"SIFRA=C256"}, 2},
        {{"SIFRA=C"}, 2},               // no length
        {{"CENA=N19"}, 2},
        {{"CENA=N5,4"}, 2},             // more decimals than the length allows
        {{"SIFRA=C5,2"}, 2},
        {{"DATUM=D10"}, 2},
        {{"VELIKODOLGOIME=C5"}, 2},     // a name longer than ten
        {{"1SIFRA=C5"}, 2},             // not a dBASE name
        {{"SI FRA=C5"}, 2},
        {{"SIFRA=C5", "sifra=C6"}, 2},  // a name twice
        {{"SIFRA=C5", "OPIS=C255", "OPIS2=C255", "OPIS3=C255", "OPIS4=C255", "OPIS5=C255",
          "OPIS6=C255", "OPIS7=C255", "OPIS8=C255", "OPIS9=C255", "OPIS10=C255", "OPIS11=C255",
          "OPIS12=C255", "OPIS13=C255", "OPIS14=C255", "OPIS15=C255", "OPIS16=C255",
          "OPIS17=C255", "OPIS18=C255", "OPIS19=C255"},
         2},                            // a record over 4800 bytes
    };
    for (const Primer& p : primeri) {
        QFile::remove(pot("N.DBF"));
        const Izid i = kvsDbf(QStringList{"create", pot("N.DBF")} + p.polja);
        EXPECT_EQ(i.koda, p.koda) << p.polja.join(' ').toStdString() << i.napake.toStdString();
        EXPECT_EQ(QFileInfo::exists(pot("N.DBF")), p.koda == 0) << p.polja.join(' ').toStdString();
        if (p.koda != 0) {
            EXPECT_EQ(i.napake.count('\n'), 1) << i.napake.toStdString();
        }
    }
    QStringList mnogo;
    for (int k = 0; k < 129; ++k)
        mnogo << QStringLiteral("P%1=C1").arg(k);
    EXPECT_EQ(kvsDbf(QStringList{"create", pot("M.DBF")} + mnogo).koda, 2);

    // an existing table is kept unless asked
    Izid i = kvsDbf({"create", pot("T.DBF"), "A=C1"});
    EXPECT_EQ(i.koda, 1);
    EXPECT_TRUE(i.napake.contains("--prepisi")) << i.napake.toStdString();
    EXPECT_EQ(kvsDbf({"struct", pot("T.DBF")}).izhod, "SIFRA=C5,0\nOPIS=C20,0\nCENA=N8,2\nTEKST=M10,0\n");
    EXPECT_EQ(kvsDbf({"create", "--prepisi", pot("T.DBF"), "A=C1"}).koda, 0);
    EXPECT_EQ(kvsDbf({"struct", pot("T.DBF")}).izhod, "A=C1,0\n");
}

} // namespace

namespace {

// A set checked against its manifest: every cut, changed, missing or unlisted file on a line of
// its own, and the exit status says which of the three outcomes it was.
TEST_F(KvsDbfTest, PreveriPrenosProtiManifestu) {
    const QString mapa = pot("");
    EXPECT_EQ(kvsDbf({"preveri", mapa}).koda, 2); // no manifest yet
    TXBase t;
    ustvari(t, "U.DBF", {"SIFRA=C5"});
    t.AppendBlank();
    t.PutFieldByName("SIFRA", "X");
    t.Close();
    manifestKoncaj(mapa, {"T.DBF", "T.DBT", "U.DBF"}, "DEMO", "HOMA");
    Izid i = kvsDbf({"preveri", mapa});
    EXPECT_EQ(i.koda, 0) << i.izhod.toStdString();
    EXPECT_TRUE(i.izhod.contains("V redu: 3 datotek"));

    {
        QFile f(pot("U.DBF"));
        ASSERT_TRUE(f.resize(f.size() - 1));
    }
    QFile f(pot("T.DBF"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(f.size() - 3);
    f.write("Z");
    f.close();
    ASSERT_TRUE(QFile::remove(pot("T.DBT")));
    ustvari(t, "V.DBF", {"SIFRA=C5"});
    t.Close();
    i = kvsDbf({"preveri", mapa});
    EXPECT_EQ(i.koda, 1);
    const QStringList vrstice = i.izhod.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(vrstice.size(), 4) << i.izhod.toStdString();
    EXPECT_TRUE(vrstice[0].startsWith("T.DBF: spremenjena"));
    EXPECT_TRUE(vrstice[1].startsWith("T.DBT: manjka"));
    EXPECT_TRUE(vrstice[2].startsWith("U.DBF: kraj"));
    EXPECT_TRUE(vrstice[3].startsWith("V.DBF: ni v KVS_PRENOS.txt"));
}

} // namespace

namespace {
// An edit made on purpose in the program's viewer renews the table's entries (who and that it
// was edited recorded); an edit behind the program's back still shows; a table the manifest
// never vouched for gets no entry.
TEST_F(KvsDbfTest, PopravekVPregleduVManifestu) {
    const QString mapa = pot("");
    TXBase t;
    ustvari(t, "U.DBF", {"SIFRA=C5"});
    t.AppendBlank();
    t.PutFieldByName("SIFRA", "X");
    t.Close();
    manifestKoncaj(mapa, {"U.DBF"}, "DEMO", "HOMA");
    const auto uredi = [&](const char* v) {
        TXBase u;
        u.setFilename(pot("U.DBF"));
        u.Open();
        u.GotoRecord(1);
        u.PutFieldByName("SIFRA", v);
        u.Post();
        u.Close();
    };
    uredi("Y");
    TManifestPrenosa m;
    ASSERT_TRUE(m.preberi(mapa));
    EXPECT_FALSE(m.razlike(mapa, {"U.DBF"}).isEmpty());
    EXPECT_TRUE(manifestPopravek(pot("U.DBF"), "ana"));
    ASSERT_TRUE(m.preberi(mapa));
    EXPECT_TRUE(m.razlike(mapa, {"U.DBF"}).isEmpty());
    EXPECT_EQ(m.najdi("U.DBF")->izvor, QStringLiteral("DEMO"));
    EXPECT_EQ(m.najdi("U.DBF")->uporabnik, QStringLiteral("ana (popravljeno v pregledu DBF)"));
    uredi("Z");
    ASSERT_TRUE(m.preberi(mapa));
    EXPECT_FALSE(m.razlike(mapa, {"U.DBF"}).isEmpty());

    ustvari(t, "V.DBF", {"SIFRA=C5"});
    t.Close();
    EXPECT_FALSE(manifestPopravek(pot("V.DBF"), "ana"));
    ASSERT_TRUE(m.preberi(mapa));
    EXPECT_EQ(m.najdi("V.DBF"), nullptr);
}
} // namespace
