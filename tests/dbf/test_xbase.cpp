// The table class: opening, moving, reading and storing values, memo texts, events, errors.
#include "pomoc.h"

#include <QFileInfo>

#include <cmath>
#include <cstring>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Seven fields, one of each kind the tests use; a record is 1 + 10 + 20 + 8 + 6 + 8 + 1 + 10 = 64
// bytes.
const QStringList kSifrant = {"SIFRA=C10", "OPIS=C20", "KOLICINA=N8,2", "STEVILO=N6",
                              "DATUM=D",   "AKTIVEN=L", "TEKST=M"};

class XBaseTest : public DbfTest {};

// An empty table opens with Recno 1 and both Bof and Eof true, and a Seek on it gives -1.
TEST_F(XBaseTest, EmptyTableOpensAtEndOfFile) {
    TXBase t;
    ustvari(t, "PRAZNA.DBF", kSifrant);
    EXPECT_TRUE(t.Active());
    EXPECT_EQ(t.RecordCount(), 0u);
    EXPECT_EQ(t.Recno(), 1u);
    EXPECT_TRUE(t.Eof());
    EXPECT_TRUE(t.Bof());
    t.setSearchField("SIFRA");
    EXPECT_EQ(t.Seek("X", true), -1);
    EXPECT_EQ(t.FieldCount(), 7);
    EXPECT_EQ(t.RecordLength(), 1 + 10 + 20 + 8 + 6 + 8 + 1 + 10);
}

// The name is cut at its first space, then upper-cased only when its first letter is lower case:
// "opis dodatno" becomes OPIS, while "Sifra" stays as written and is not found.
TEST_F(XBaseTest, FieldLookupByName) {
    TXBase t;
    ustvari(t, "T.DBF", kSifrant);
    struct Primer {
        const char* ime;
        int polje;
    } primeri[] = {
        {"SIFRA", 1},         // exact
        {"sifra", 1},         // a lower-case first letter upper-cases the name
        {"Sifra", 0},         // an upper-case first letter does not
        {"SIFRA neki", 1},    // cut at the first space
        {"opis dodatno", 2},  // both rules together
        {"TEKST", 7},
        {"NI_TEGA", 0},
        {"", 0},
    };
    // Out-of-range numbers give type ' ', size 0 and an empty name rather than raising.
    for (const auto& p : primeri)
        EXPECT_EQ(t.GetFieldNumberFromName(p.ime), p.polje) << p.ime;
    EXPECT_EQ(dajTipPolja(t, "KOLICINA"), xbfNumber);
    EXPECT_EQ(dajTipPolja(t, "TEKST"), xbfMemo);
    EXPECT_EQ(dajTipPolja(t, "DATUM"), xbfDate);
    EXPECT_EQ(dajTipPolja(t, "AKTIVEN"), xbfLogic);
    EXPECT_EQ(dajTipPolja(t, "NI_TEGA"), 0);
    EXPECT_EQ(t.GetFieldTypeChar(99), QLatin1Char(' '));
    EXPECT_EQ(t.GetFieldSize(99), 0);
    EXPECT_EQ(t.GetFieldName(0), QString());
}

// Each write is checked in the raw record: N right-aligned and cut from the left ("1234567" keeps
// "234567"), C left-aligned and cut on the right, TRUE stored as T, a memo number right-aligned in
// ten, a date as its first eight characters.
TEST_F(XBaseTest, StoredValuesAreAlignedByType) {
    TXBase t;
    ustvari(t, "T.DBF", {"N6=N6", "C4=C4", "N82=N8,2", "D=D", "L=L", "M=M"});
    t.AppendBlank();
    struct Primer {
        const char* polje;
        const char* vhod;
        const char* shranjeno;
    } primeri[] = {
        {"N6", "123", "   123"},      {"N6", "1234567", "234567"},   {"C4", "ABCDEFG", "ABCD"},
        {"C4", "AB", "AB  "},         {"N82", "12.5", "    12.5"},   {"N82", "12.50", "   12.50"},
        {"L", "TRUE", "T"},           {"M", "7", "         7"},    {"D", "202501011", "20250101"},
    };
    for (const auto& p : primeri) {
        t.PutFieldByName(p.polje, p.vhod);
        const int n = t.GetFieldNumberFromName(p.polje);
        char zapis[64];
        const int k = t.DBFReadRecordToBuffer(zapis, sizeof zapis);
        ASSERT_EQ(k, t.RecordLength());
        // A field starts after the deletion flag and the fields before it; for N82 that is 1 + 6 +
        // 4 = 11.
        int poz = 1;
        for (int i = 1; i < n; ++i)
            poz += t.GetFieldSize(i);
        EXPECT_EQ(QByteArray(zapis + poz, t.GetFieldSize(n)), QByteArray(p.shranjeno))
            << p.polje << " <- " << p.vhod;
    }
    // Reading takes off trailing spaces only.
    t.PutFieldByName("C4", " A");
    EXPECT_EQ(t.GetFieldByName("C4"), " A");
    EXPECT_EQ(t.GetFieldByName("N6"), "234567");
}

// A missing name, number 0 or number 8 on a seven-field table writes nothing: the record bytes
// stay equal and Modified stays false.
TEST_F(XBaseTest, MissingFieldReadsEmptyAndWritesNothing) {
    TXBase t;
    ustvari(t, "T.DBF", kSifrant);
    t.AppendBlank();
    t.PutFieldByName("SIFRA", "A1");
    t.Post();
    char prej[128], potem[128];
    t.DBFReadRecordToBuffer(prej, sizeof prej);
    EXPECT_NO_THROW(t.PutFieldByName("NI_TEGA", "x"));
    EXPECT_NO_THROW(t.PutFieldByNumber(0, "x"));
    EXPECT_NO_THROW(t.PutFieldByNumber(8, "x"));
    EXPECT_FALSE(t.Modified());
    t.DBFReadRecordToBuffer(potem, sizeof potem);
    EXPECT_EQ(QByteArray(prej, t.RecordLength()), QByteArray(potem, t.RecordLength()));
    EXPECT_EQ(t.GetFieldByName("NI_TEGA"), QString());
    EXPECT_EQ(t.GetFieldByNumber(42), QString());
    EXPECT_EQ(t.GetFieldInt("NI_TEGA"), 0);
}

// GetFieldInt gives 0 for "12.5" and "1e3" while GetFieldNum reads them as 12.5 and 1000;
// unreadable text gives 0 for both.
TEST_F(XBaseTest, TypedReadsAndWrites) {
    TXBase t;
    ustvari(t, "T.DBF", kSifrant);
    t.AppendBlank();
    struct Primer {
        const char* vhod;
        int celo;
        double realno;
    } primeri[] = {{"123", 123, 123}, {"-45", -45, -45}, {"12.5", 0, 12.5},
                   {"", 0, 0},        {"abc", 0, 0},     {"1e3", 0, 1000}};
    for (const auto& p : primeri) {
        t.PutFieldByName("STEVILO", p.vhod);
        EXPECT_EQ(t.GetFieldInt("STEVILO"), p.celo) << p.vhod;
        EXPECT_DOUBLE_EQ(t.GetFieldNum("STEVILO"), p.realno) << p.vhod;
    }
    // The value is rounded to the field's two decimals, so 3.14159 is stored as 3.14; NaN is
    // stored as 0.00, and UpdFieldNum5D writes five decimals into the ten-wide TEKST field too.
    t.UpdFieldNum("KOLICINA", 3.14159);
    EXPECT_EQ(t.GetFieldByName("KOLICINA"), "    3.14");
    t.UpdFieldNum2D("KOLICINA", 2.5);
    EXPECT_EQ(t.GetFieldByName("KOLICINA"), "    2.50");
    t.UpdFieldNum2D("KOLICINA", std::nan(""));
    EXPECT_EQ(t.GetFieldByName("KOLICINA"), "    0.00");
    t.UpdFieldNum5D("TEKST", 1.0 / 3);
    EXPECT_EQ(t.GetFieldByName("TEKST"), "   0.33333");
    t.UpdFieldInt("STEVILO", 42);
    EXPECT_EQ(t.GetFieldInt("STEVILO"), 42);
    t.PutFieldByName("STEVILO", 7);
    EXPECT_EQ(t.GetFieldByName("STEVILO"), "     7");
}

// Input is read in the order setDatumskaOblika gives and stored as yyyyMMdd: day and month are
// clamped (45.13 becomes 31.12, 0.0 becomes 01.01), a negative year becomes 0, a two-digit year is
// kept as 0025, and an unknown form reads day first and shows with '/'.
TEST_F(XBaseTest, DatesInTheLocaleOrder) {
    TXBase t;
    ustvari(t, "T.DBF", kSifrant);
    t.AppendBlank();
    struct Primer {
        const char* oblika;
        char locilo;
        const char* vhod;
        const char* shranjeno;
        const char* prikaz;
    } primeri[] = {
        {"dd.MM.yyyy", '.', "1.2.2025", "20250201", "01.02.2025"},
        {"dd.MM.yyyy", '.', "45.13.2025", "20251231", "31.12.2025"},
        {"dd.MM.yyyy", '.', "  7.3.25", "00250307", "07.03.0025"},
        {"dd.MM.yyyy", '.', "0.0.-5", "00000101", "01.01.0000"},
        {"MM/dd/yyyy", '/', "2/1/2025", "20250201", "02/01/2025"},
        {"yyyy-MM-dd", '-', "2025-02-01", "20250201", "2025-02-01"},
        {"xx", ':', "1.2.2025", "20250201", "01/02/2025"}, // unknown order and separator
    };
    // The form is set on the class, not on t, before each case.
    for (const auto& p : primeri) {
        TXBase::setDatumskaOblika(p.oblika, QLatin1Char(p.locilo));
        t.UpdFieldDat("DATUM", p.vhod);
        EXPECT_EQ(t.GetFieldByName("DATUM"), p.shranjeno) << p.vhod;
        EXPECT_EQ(t.GetFieldDat("DATUM"), p.prikaz) << p.vhod;
    }
}

// GotoPrev from record 1 goes to 0, where fields read empty; GotoEOF lands on the last record
// without Eof, and only a further GotoNext sets Eof at Recno 4.
TEST_F(XBaseTest, NavigationAtTheEdges) {
    TXBase t;
    ustvari(t, "T.DBF", kSifrant);
    for (const char* s : {"A", "B", "C"}) {
        t.AppendBlank();
        t.PutFieldByName("SIFRA", s);
        t.Post();
    }
    t.GotoBOF();
    EXPECT_EQ(t.Recno(), 1u);
    EXPECT_TRUE(t.Bof());
    t.GotoPrev();
    EXPECT_EQ(t.Recno(), 0u);
    EXPECT_EQ(t.GetFieldByName("SIFRA"), QString());
    t.GotoNext();
    EXPECT_EQ(t.Recno(), 1u);
    EXPECT_EQ(t.GetFieldByName("SIFRA"), "A");
    t.GotoEOF();
    EXPECT_EQ(t.Recno(), 3u);
    EXPECT_TRUE(t.LastRec());
    EXPECT_FALSE(t.Eof());
    t.GotoNext();
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.Recno(), 4u);
    // A negative target, one past the records and one beyond 32-bit signed range all land at 4,
    // RecordCount + 1.
    for (std::int64_t cilj : {-3LL, 17LL, 4000000000LL}) {
        t.GotoRecord(cilj);
        EXPECT_EQ(t.Recno(), 4u) << cilj;
        EXPECT_EQ(t.GetFieldByName("SIFRA"), QString());
    }
    // A move posts a pending edit.
    t.GotoRecord(2);
    t.PutFieldByName("SIFRA", "B2");
    t.GotoRecord(3);
    t.GotoRecord(2);
    EXPECT_EQ(t.GetFieldByName("SIFRA"), "B2");
    // Without AutoUpDate a move drops it.
    t.setAutoUpDate(false);
    t.PutFieldByName("SIFRA", "B3");
    t.GotoRecord(1);
    t.GotoRecord(2);
    EXPECT_EQ(t.GetFieldByName("SIFRA"), "B2");
}

// After every Post the disk already shows the new count and the record's first SIFRA byte at
// header + (i − 1) × record length + 1.
TEST_F(XBaseTest, AppendPutsTheCountOnDiskAtOnce) {
    TXBase t;
    ustvari(t, "T.DBF", kSifrant);
    for (int i = 1; i <= 3; ++i) {
        t.AppendBlank();
        t.PutFieldByName("SIFRA", QString::number(i));
        t.Post();
        // Each read goes straight to the file while the table is still open.
        const QByteArray naDisku = beriDatoteko(pot("T.DBF"));
        EXPECT_EQ(le32(naDisku, 4), std::uint32_t(i));
        ASSERT_GE(naDisku.size(), le16(naDisku, 8) + i * t.RecordLength());
        EXPECT_EQ(naDisku.mid(le16(naDisku, 8) + (i - 1) * t.RecordLength() + 1, 1),
                  QByteArray::number(i));
    }
    // Closing trims the reserve the file grew by: exactly the records, no end mark.
    t.Close();
    const QByteArray b = beriDatoteko(pot("T.DBF"));
    EXPECT_EQ(b.size(), le16(b, 8) + 3 * le16(b, 10));
}

// Text is converted to the table's code page only on the way in and out; the same bytes read
// through ISO-8859-2 come back different except for the first letter.
TEST_F(XBaseTest, CodePageAtTheInterfaceOnly) {
    TXBase t;
    ustvari(t, "T.DBF", kSifrant);
    t.AppendBlank();
    const QString besedilo = QStringLiteral("Čžš ČŽŠ ćđ Ť");
    t.PutFieldByName("OPIS", besedilo);
    t.Post();
    t.Close();
    const QByteArray b = beriDatoteko(pot("T.DBF"));
    // Header length plus the deletion flag plus SIFRA's ten bytes is where OPIS starts.
    const int odmik = le16(b, 8) + 1 + 10;
    EXPECT_EQ(b.mid(odmik, 12), QByteArray("\xC8\x9E\x9A \xC8\x8E\x8A \xE6\xF0 \x8D"));
    t.Open();
    EXPECT_EQ(t.GetFieldByName("OPIS"), besedilo);
    // The same bytes through another code page.
    t.Close();
    // The code page is set while the table is closed and takes effect at the next Open.
    t.setKodnaStran(TKodnaStran::najdi("ISO-8859-2"));
    t.Open();
    EXPECT_NE(t.GetFieldByName("OPIS"), besedilo);
    EXPECT_EQ(t.GetFieldByName("OPIS").left(1), QStringLiteral("Č"));
    // A character the code page lacks becomes '?'.
    t.PutFieldByName("OPIS", QStringLiteral("日本"));
    EXPECT_EQ(t.GetFieldByName("OPIS"), "??");
}

// Every memo starts on a new 512-byte block; 1505 characters plus the end mark take three blocks,
// 510 plus the mark exactly one.
TEST_F(XBaseTest, MemoTexts) {
    TXBase t;
    ustvari(t, "M.DBF", kSifrant);
    const int tekst = t.GetFieldNumberFromName("TEKST");
    const QString dolgo = QString(1500, QLatin1Char('x')) + QStringLiteral("konec");
    const QStringList besedila = {QStringLiteral("kratko"), dolgo, QStringLiteral("Ťeža\r\nvrstica"),
                                  QString(510, QLatin1Char('y'))}; // 510 + end mark = one block
    for (const QString& s : besedila) {
        t.AppendBlank();
        t.UpdateMemoData(tekst, s);
        t.Post();
    }
    t.AppendBlank(); // a record whose memo was never written
    t.Close();
    const QByteArray dbt = beriDatoteko(pot("M.DBT"));
    // One header block, one for "kratko", three for the long text and one each for the last two:
    // the next free block is 7.
    EXPECT_EQ(le32(dbt, 0), 1u + 1 + 3 + 1 + 1);
    EXPECT_EQ(dbt.size() % 512, 0);
    t.Open();
    for (const QString& s : besedila) {
        EXPECT_EQ(t.GetMemoData(t.GetFieldInt("TEKST")), s);
        t.GotoNext();
    }
    EXPECT_EQ(t.GetFieldByName("TEKST"), QString());
    EXPECT_EQ(t.GetMemoData(t.GetFieldInt("TEKST")), QString());
    EXPECT_NO_THROW(t.UpdateMemoData(99, "x")); // a bad field number is silent
}

// The DBT is built by hand with one text block; 0x8D followed by LF reads as CR LF, and any other
// 0x8D byte is read as an ordinary character of the code page.
TEST_F(XBaseTest, MemoSoftLineBreaksOnlyBeforeLineFeed) {
    TXBase t;
    ustvari(t, "M.DBF", kSifrant);
    t.Close();
    QByteArray dbt = beriDatoteko(pot("M.DBT"));
    dbt.append(QByteArray("A\x8D\nB \x8D" "C\x8D", 8) + QByteArray("\x1A\x1A", 2));
    dbt.append(QByteArray(512 - 10, '\0'));
    // Next free block 2, past the block just appended.
    dbt[0] = 2;
    zapisiDatoteko(pot("M.DBT"), dbt);
    t.Open();
    EXPECT_EQ(t.GetMemoData(1), QStringLiteral("A\r\nB ŤCŤ"));
}

// The memo header is set back to block 1 as if it had never reached the disk; the new memo must
// still not land on "prvi".
TEST_F(XBaseTest, MemoWrittenAfterACrashDoesNotOverwrite) {
    // A table left without Close keeps an old NextBlock in its memo header.
    {
        TXBase t;
        ustvari(t, "M.DBF", kSifrant);
        t.AppendBlank();
        t.UpdateMemoData(7, "prvi");
        t.Post();
        t.Close();
    }
    QByteArray dbt = beriDatoteko(pot("M.DBT"));
    // Block 1 already holds "prvi", so the next free block stored on disk points at used space.
    dbt[0] = 1; // as if the header never reached the disk
    zapisiDatoteko(pot("M.DBT"), dbt);
    TXBase t;
    t.setFilename(pot("M.DBF"));
    t.Open();
    t.AppendBlank();
    t.UpdateMemoData(7, "drugi");
    t.Post();
    t.GotoBOF();
    EXPECT_EQ(t.GetMemoData(t.GetFieldInt("TEKST")), "prvi");
    t.GotoNext();
    EXPECT_EQ(t.GetMemoData(t.GetFieldInt("TEKST")), "drugi");
}

// OnAppended receives the table on every append; OnChanging answering false keeps the cursor at 2,
// and OnDeleting answering false keeps the flag off.
TEST_F(XBaseTest, EventsCanRefuse) {
    TXBase t;
    ustvari(t, "T.DBF", kSifrant);
    int dodanih = 0;
    t.setOnAppended([&](TXBase* s) {
        EXPECT_EQ(s, &t);
        ++dodanih;
    });
    t.AppendBlank();
    t.AppendBlank();
    EXPECT_EQ(dodanih, 2);
    bool dovoli = false;
    // dovoli is captured by reference, so changing it later changes the handler's answer.
    t.setOnChanging([&](TXBase*, bool& a) { a = dovoli; });
    t.GotoRecord(1);
    EXPECT_EQ(t.Recno(), 2u);
    dovoli = true;
    t.GotoRecord(1);
    EXPECT_EQ(t.Recno(), 1u);
    t.setOnDeleting([](TXBase*, bool& a) { a = false; });
    t.setDeleted(true);
    EXPECT_FALSE(t.Deleted());
    t.setOnDeleting(nullptr);
    t.setDeleted(true);
    EXPECT_TRUE(t.Deleted());
    t.Post();
    t.RefreshRecord();
    EXPECT_TRUE(t.Deleted());
}

// Codes from 50 up raise EXBaseException whose message starts "ERROR:" with the code and names the
// file; Close on a closed table (20) and Open on an open one (0) stay silent.
TEST_F(XBaseTest, ErrorsRaiseFromFiftyUp) {
    TXBase t;
    t.setFilename(pot("NI.DBF"));
    try {
        t.Open();
        FAIL() << "missing file opened";
    } catch (const EXBaseException& e) {
        EXPECT_EQ(e.koda(), 60);
        EXPECT_EQ(e.sporocilo(), "ERROR:60 *\rDBF FILE NOT EXISTING ; OPEN impossible \r on File " +
                                     pot("NI.DBF"));
    }
    EXPECT_NO_THROW(t.Close()); // 20, silent
    try {
        t.AppendBlank();
        FAIL();
    } catch (const EXBaseException& e) {
        EXPECT_EQ(e.koda(), 50);
    }
    EXPECT_THROW(t.GotoNext(), EXBaseException);
    EXPECT_THROW(t.DBFZap(), EXBaseException);

    // With DebugErr every error goes to the hook instead, and nothing raises.
    QStringList sporocila;
    // The hook is set on the class, so it is set back to nullptr right after the two calls it
    // should catch.
    TXBase::setDebugHook([&](const QString& s) { sporocila << s; });
    t.setDebugErr(true);
    EXPECT_NO_THROW(t.GotoNext());
    EXPECT_NO_THROW(t.Close());
    TXBase::setDebugHook(nullptr);
    ASSERT_EQ(sporocila.size(), 2);
    EXPECT_TRUE(sporocila[0].startsWith("ERROR:50 *\rDBase3 FILE NOT OPEN \r on File"));
    EXPECT_TRUE(sporocila[1].startsWith("ERROR:20 *"));

    // setFilename on an open table is ignored, so Filename still gives T.DBF.
    TXBase u;
    ustvari(u, "T.DBF", kSifrant);
    EXPECT_NO_THROW(u.Open()); // 0, silent
    u.setFilename(pot("DRUGA.DBF"));
    EXPECT_EQ(u.Filename(), pot("T.DBF"));
}

// A header whose descriptors no writer makes is refused at open, naming the file and why:
// field names reach statements and file names.
TEST_F(XBaseTest, UntrustedDescriptorsAreRefused) {
    // v only creates the sound file; the two descriptors start at 32 and 64, with the name in
    // bytes 0 to 10 and the length at 16.
    TXBase v;
    ASSERT_TRUE(v.DBFCreate(pot("V.DBF"), {"SIFRA=C10", "OPIS=C20"}));
    const QByteArray dobra = beriDatoteko(pot("V.DBF"));
    struct Primer {
        const char* opis;
        std::function<void(QByteArray&)> pokvari;
        int koda;
    } primeri[] = {
        {"quote in a name", [](QByteArray& b) { b[32 + 2] = '\''; }, 67},
        {"blank in a name", [](QByteArray& b) { b[32 + 2] = ' '; }, 67},
        {"digit first", [](QByteArray& b) { b[32] = '1'; }, 67},
        {"no NUL within eleven", [](QByteArray& b) { std::memset(b.data() + 32, 'A', 11); }, 67},
        {"empty name", [](QByteArray& b) { std::memset(b.data() + 32, 0, 11); }, 67},
        {"name twice", [](QByteArray& b) { std::memcpy(b.data() + 64, b.constData() + 32, 11); }, 68},
        {"length 0", [](QByteArray& b) { b[64 + 16] = 0; }, 69},
        {"no fields", [](QByteArray& b) { b[32] = '\x0D'; }, 70},
        {"terminator outside the header", [](QByteArray& b) { b[8] = 96; b[9] = 0; }, 71},
    };
    // Each case writes its damaged copy to P.DBF; Open must raise the listed code, name the file
    // and leave the table closed.
    for (const Primer& p : primeri) {
        QByteArray b = dobra;
        p.pokvari(b);
        QFile f(pot("P.DBF"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(b);
        f.close();
        TXBase t;
        t.setFilename(pot("P.DBF"));
        try {
            t.Open();
            ADD_FAILURE() << p.opis << ": opened";
        } catch (const EXBaseException& e) {
            EXPECT_EQ(e.koda(), p.koda) << p.opis;
            EXPECT_TRUE(e.sporocilo().contains(pot("P.DBF"))) << p.opis;
        }
        EXPECT_FALSE(t.Active()) << p.opis;
    }
}

// With today's date set to 2031-12-24, opening, moving and closing keep the creation date in bytes
// 1 to 3; only the append makes them follow the set date.
TEST_F(XBaseTest, HeaderDateRenewedOnlyWhenWritten) {
    TXBase t;
    ustvari(t, "T.DBF", kSifrant);
    t.Close();
    TXBase::setDanasnjiDatum(QDate(2031, 12, 24));
    t.Open();
    t.GotoBOF();
    t.Close();
    QByteArray b = beriDatoteko(pot("T.DBF"));
    EXPECT_EQ(b.mid(1, 3), QByteArray("\x19\x03\x07", 3));
    t.Open();
    t.AppendBlank();
    t.Close();
    b = beriDatoteko(pot("T.DBF"));
    EXPECT_EQ(b.mid(1, 3), QByteArray("\x1F\x0C\x18", 3));
}

// Within one process a second Open of the same table raises 65; another process that holds it open
// also blocks Open until it is killed.
TEST_F(XBaseTest, SecondWriterIsRefused) {
    TXBase t;
    ustvari(t, "T.DBF", kSifrant);
    TXBase drugi;
    drugi.setFilename(pot("T.DBF"));
    try {
        drugi.Open();
        FAIL() << "a second writer opened the table";
    } catch (const EXBaseException& e) {
        EXPECT_EQ(e.koda(), 65);
    }
    EXPECT_FALSE(drugi.Active());
    t.Close();

    // Another process holding the file open for writing.
    int cev[2];
    ASSERT_EQ(pipe(cev), 0);
    // The pipe makes the parent wait until the child has opened the table.
    const pid_t otrok = fork();
    if (otrok == 0) {
        TXBase v;
        v.setFilename(pot("T.DBF"));
        v.Open();
        char c = 'x';
        (void)!write(cev[1], &c, 1);
        // The child keeps the table open until the parent kills it.
        sleep(30);
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(cev[0], &c, 1), 1);
    EXPECT_THROW(t.Open(), EXBaseException);
    kill(otrok, SIGKILL);
    waitpid(otrok, nullptr, 0);
    EXPECT_NO_THROW(t.Open());
    close(cev[0]);
    close(cev[1]);
}

// Both files become read-only for everyone and the folder loses write for others; reads must work,
// Post must raise 54, AppendBlank 55, and the count and bytes stay as they were.
TEST_F(XBaseTest, ReadOnlyFileReadsButRefusesWrites) {
    {
        TXBase t;
        ustvari(t, "R.DBF", kSifrant);
        t.AppendBlank();
        t.PutFieldByName("SIFRA", "A");
        t.Close();
    }
    const QByteArray prej = beriDatoteko(pot("R.DBF"));
    // read-only for all (the files are made owner-only; the child below is another user)
    for (const char* f : {"R.DBF", "R.DBT"})
        if (QFile::exists(pot(f)))
            QFile::setPermissions(pot(f), QFileDevice::ReadOwner | QFileDevice::ReadOther);
    // dir is the fixture's folder; others may read and enter it but not create files in it.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                          QFileDevice::ExeOther);
    // Root writes through permissions: the checks run in a child that is nobody.
    const pid_t otrok = fork();
    if (otrok == 0) {
        // A child running as root drops to uid and gid 65534; if that fails it exits 10, which the
        // parent counts as a failure.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(10);
        // Each failed expectation sets its own bit, so the exit status names every one that went
        // wrong.
        int napake = 0;
        try {
            TXBase t;
            t.setFilename(pot("R.DBF"));
            t.Open();
            napake |= t.GetFieldByName("SIFRA") == "A" ? 0 : 1;
            t.PutFieldByName("SIFRA", "B");
            try {
                t.Post();
                napake |= 2;
            } catch (const EXBaseException& e) {
                napake |= e.koda() == 54 ? 0 : 4;
            }
            try {
                t.AppendBlank();
                napake |= 8;
            } catch (const EXBaseException& e) {
                napake |= e.koda() == 55 ? 0 : 16;
            }
            napake |= t.RecordCount() == 1 ? 0 : 32;
            t.Close();
        } catch (const EXBaseException&) {
            napake |= 64;
        }
        _exit(napake);
    }
    int status = 0;
    ASSERT_EQ(waitpid(otrok, &status, 0), otrok);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(beriDatoteko(pot("R.DBF")), prej);
}

// The DBT is renamed to lower case while the table is opened by its upper-case name, and memo
// writes still find it.
TEST_F(XBaseTest, FileNamesIgnoreCaseAndSeparators) {
    TXBase t;
    ASSERT_TRUE(t.DBFCreate(pot("ka000hed.dbf"), kSifrant));
    QFile::rename(pot("ka000hed.DBT"), pot("ka000hed.dbt"));
    t.setFilename(pot("KA000HED.DBF"));
    EXPECT_NO_THROW(t.Open());
    t.AppendBlank();
    t.UpdateMemoData(7, "ok");
    t.Post();
    EXPECT_EQ(t.GetMemoData(t.GetFieldInt("TEKST")), "ok");
    t.Close();
    TXBase u;
    // Backslashes in place of slashes must still open the same file.
    u.setFilename(QString(pot("ka000hed.dbf")).replace('/', '\\'));
    EXPECT_NO_THROW(u.Open());
    EXPECT_EQ(u.RecordCount(), 1u);
}

} // namespace
