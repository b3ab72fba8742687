// Creating tables from field lists, their exact bytes, and the maintenance operations.
#include "pomoc.h"

#include <QFileInfo>

namespace {

class StrukturaTest : public DbfTest {};

// Each line is paired with how DBFExtractStruct writes the created field back: names are
// upper-cased and cut to ten characters, a line without a name becomes FIELD with its zero-based
// place, here 10; D, L and M take 8, 1 and 10; a bare number or empty width means C or C10; an
// unreadable width or unknown letter gives C8; C widths stay within 1 to 255, N is cut to 18, and
// decimals stay at most two below the width and are 0 outside N.
TEST_F(StrukturaTest, FieldListLines) {
    struct Primer {
        const char* vrstica;
        const char* polje; // as DBFExtractStruct writes it back
    } primeri[] = {
        {"sifra=c10", "SIFRA=C10,0"},        {"OPIS=C 40", "OPIS=C40,0"},
        {"KOLICINA=N12,3", "KOLICINA=N12,3"}, {"DATUM=D", "DATUM=D8,0"},
        {"AKTIVEN=L", "AKTIVEN=L1,0"},       {"TEKST=M", "TEKST=M10,0"},
        {"X1=N2,5", "X1=N2,0"},                {"X2=N10,9", "X2=N10,8"},
        {"X3=N30", "X3=N18,0"},                {"VELIKODOLGOIME=C5", "VELIKODOLG=C5,0"},
        {"C5", "FIELD10=C5,0"},              {"X4=20", "X4=C20,0"},
        {"X5=", "X5=C10,0"},                   {"X6=Cab", "X6=C8,0"},
        {"X7=N8, x", "X7=N8,0"},               {"X8=C0", "X8=C1,0"},
        {"X9=C999", "X9=C255,0"},              {"X10=N-4,-2", "X10=N1,0"},
        {" ime = n 7 , 2 ", "IME=N7,2"},      {"X11=C10,4", "X11=C10,0"},
        {"X12=D20,3", "X12=D8,0"},               {"X13=Q5", "X13=C8,0"},
    };
    // Lines and expectations keep one order, so the created fields line up with the expected ones
    // one to one.
    QStringList vrstice;
    QStringList pricakovano;
    for (const auto& p : primeri) {
        vrstice << p.vrstica;
        pricakovano << p.polje;
    }
    TXBase t;
    ustvari(t, "P.DBF", vrstice);
    QStringList dobljeno;
    ASSERT_TRUE(t.DBFExtractStruct(&dobljeno, false));
    EXPECT_EQ(dobljeno, pricakovano);
}

// The record is 1 + 10 + 40 + 12 + 8 + 1 + 10 = 82 bytes and the header 32 + 6 × 32 + 1 = 225,
// which for an empty table is the whole file.
TEST_F(StrukturaTest, LengthsOfTheListedExample) {
    TXBase t;
    ustvari(t, "P.DBF",
            {"sifra=c10", "OPIS=C 40", "KOLICINA=N12,3", "DATUM=D", "AKTIVEN=L", "TEKST=M"});
    EXPECT_EQ(t.RecordLength(), 82);
    const QByteArray b = beriDatoteko(pot("P.DBF"));
    EXPECT_EQ(le16(b, 8), 225);
    EXPECT_EQ(b.size(), 225);
    EXPECT_EQ(static_cast<std::uint8_t>(b[0]), 0x83); // a memo field brings the DBT
    const QByteArray dbt = beriDatoteko(pot("P.DBT"));
    // A new DBT is one 512-byte block whose first four bytes hold 1, the next block to use, and
    // all other bytes zero.
    ASSERT_EQ(dbt.size(), 512);
    EXPECT_EQ(le32(dbt, 0), 1u);
    EXPECT_EQ(dbt.mid(4), QByteArray(508, '\0'));
}

// The whole file is compared as hex against a header, four descriptors and two records built by
// hand; the second record is only appended and marked deleted, so it is '*' followed by spaces.
TEST_F(StrukturaTest, CreatedTableByteForByte) {
    TXBase t;
    ustvari(t, "B.DBF", {"SIFRA=C3", "ZNESEK=N6,2", "DAN=D", "DA=L"});
    t.AppendBlank();
    t.PutFieldByName("SIFRA", QStringLiteral("Šk"));
    t.UpdFieldNum("ZNESEK", 12.5);
    t.UpdFieldDat("DAN", "7.3.2025");
    t.PutFieldByName("DA", "T");
    t.Post();
    t.AppendBlank();
    t.setDeleted(true);
    t.Close();

    QByteArray p;
    p += QByteArray("\x03\x19\x03\x07", 4);   // version, 2025-03-07
    p += QByteArray("\x02\0\0\0", 4);         // 2 records
    p += QByteArray("\xA1\0", 2);             // header length 32*4+33 = 161
    p += QByteArray("\x13\0", 2);             // record length 1+3+6+8+1 = 19
    p += QByteArray(20, '\0');
    // Builds a 32-byte descriptor: the name zero-padded from byte 0, type at 11, offset in the
    // record at 12, length at 16, decimals at 17 and bytes 24 to 30 set to 0xFF; offsets 0, 3, 9
    // and 17 are the running sums of the lengths.
    auto opis = [](const char* ime, char tip, int odmik, int dolzina, int dec) {
        QByteArray d(32, '\0');
        std::memcpy(d.data(), ime, std::strlen(ime));
        d[11] = tip;
        d[12] = static_cast<char>(odmik);
        d[16] = static_cast<char>(dolzina);
        d[17] = static_cast<char>(dec);
        for (int i = 24; i <= 30; ++i)
            d[i] = '\xFF';
        return d;
    };
    p += opis("SIFRA", 'C', 0, 3, 0);
    p += opis("ZNESEK", 'N', 3, 6, 2);
    p += opis("DAN", 'D', 9, 8, 0);
    p += opis("DA", 'L', 17, 1, 0);
    p += '\x0D';
    // The first record: a blank deletion flag, three bytes of SIFRA, ZNESEK right-aligned in six
    // with two decimals, DAN as yyyyMMdd and DA as T.
    p += QByteArray(" \x8Ak  12.5020250307T", 19);
    p += QByteArray("*                  ", 19);
    EXPECT_EQ(beriDatoteko(pot("B.DBF")).toHex(' '), p.toHex(' '));
}

// Lines past the 128th are dropped, so P128 and P129 never appear.
TEST_F(StrukturaTest, LimitsOfTheList) {
    QStringList dolg;
    for (int i = 0; i < 130; ++i)
        dolg << QStringLiteral("P%1=C1").arg(i);
    TXBase t;
    ustvari(t, "D.DBF", dolg);
    EXPECT_EQ(t.FieldCount(), 128);
    EXPECT_EQ(t.GetFieldName(128), "P127");
    t.Close();

    // a table without fields is made as asked, but no reader takes it
    TXBase u;
    // An empty list still gives a file: a 33-byte header of 32 bytes plus the terminator, which
    // Open refuses.
    ASSERT_TRUE(u.DBFCreate(pot("E.DBF"), {}));
    u.setFilename(pot("E.DBF"));
    EXPECT_THROW(u.Open(), EXBaseException);
    const QByteArray b = beriDatoteko(pot("E.DBF"));
    ASSERT_EQ(b.size(), 33);
    EXPECT_EQ(le16(b, 8), 33);
    EXPECT_EQ(b.at(32), '\x0D');

    // A path into a missing folder makes DBFCreate return false without raising.
    EXPECT_FALSE(u.DBFCreate(pot("ni_mape/X.DBF"), {"A=C1"}));
}

// The fixed form pads names to ten and prints width and decimals in three digits; fed back to
// ustvari it must give the same fields, compared through the free form.
TEST_F(StrukturaTest, ExtractFixedFormReadsBack) {
    TXBase t;
    ustvari(t, "F.DBF", {"SIFRA=C10", "ZNESEK=N12,3", "OPOMBA=M"});
    QStringList fiksno, prosto;
    ASSERT_TRUE(t.DBFExtractStruct(&fiksno, true));
    EXPECT_EQ(fiksno, QStringList({"SIFRA     =C010,000", "ZNESEK    =N012,003",
                                   "OPOMBA    =M010,000"}));
    ASSERT_TRUE(t.DBFExtractStruct(&prosto, false));
    TXBase u;
    ustvari(u, "G.DBF", fiksno);
    QStringList ponovno;
    u.DBFExtractStruct(&ponovno, false);
    EXPECT_EQ(ponovno, prosto);

    // A null list and a closed table both make DBFExtractStruct return false, and the list passed
    // in keeps its contents.
    EXPECT_FALSE(t.DBFExtractStruct(nullptr, false));
    t.Close();
    QStringList ostane = {"ostane"};
    EXPECT_FALSE(t.DBFExtractStruct(&ostane, false));
    EXPECT_EQ(ostane, QStringList({"ostane"}));
}

// The twin gets every field but not the appended record, and its memo field brings a DBT of its
// own.
TEST_F(StrukturaTest, CopyStructMakesAnEmptyTwin) {
    TXBase t;
    ustvari(t, "V.DBF", {"SIFRA=C10", "ZNESEK=N12,3", "OPOMBA=M"});
    t.AppendBlank();
    ASSERT_TRUE(t.DBFCopyStruct(pot("K.DBF")));
    TXBase k;
    k.setFilename(pot("K.DBF"));
    k.Open();
    EXPECT_EQ(k.RecordCount(), 0u);
    QStringList a, b;
    t.DBFExtractStruct(&a, false);
    k.DBFExtractStruct(&b, false);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(QFileInfo::exists(pot("K.DBT")));
}

// The unposted OPIS edit on record 100 goes with the zap; DBFZap(0) leaves the header alone, count
// 0 and the table still open at Eof.
TEST_F(StrukturaTest, ZapEmptiesToTheHeader) {
    TXBase t;
    ustvari(t, "Z.DBF", {"SIFRA=C10", "OPIS=C30"});
    for (int i = 0; i < 100; ++i) {
        t.AppendBlank();
        t.PutFieldByName("SIFRA", QString::number(i));
    }
    t.PutFieldByName("OPIS", "nedokončano");
    EXPECT_TRUE(t.DBFZap(0));
    EXPECT_TRUE(t.Active());
    EXPECT_EQ(t.RecordCount(), 0u);
    EXPECT_TRUE(t.Eof());
    t.Close();
    const QByteArray b = beriDatoteko(pot("Z.DBF"));
    EXPECT_EQ(b.size(), le16(b, 8));
    EXPECT_EQ(le32(b, 4), 0u);

    // Keeping the first records: the count says how many stayed.
    t.Open();
    for (int i = 0; i < 5; ++i) {
        t.AppendBlank();
        t.PutFieldByName("SIFRA", QString::number(i));
    }
    // DBFZap(2) keeps the first two records, so record 2 still holds "1".
    t.DBFZap(2);
    EXPECT_EQ(t.RecordCount(), 2u);
    t.GotoRecord(2);
    EXPECT_EQ(t.GetFieldByName("SIFRA"), "1");
}

// Records 2 and 5 are deleted; packing leaves the other four in their order with the cursor at 0,
// and the file length stays as it was.
TEST_F(StrukturaTest, PackDropsDeletedRecords) {
    TXBase t;
    ustvari(t, "P.DBF", {"SIFRA=C4"});
    for (int i = 1; i <= 6; ++i) {
        t.AppendBlank();
        t.PutFieldByName("SIFRA", QString::number(i));
        t.setDeleted(i % 3 == 2); // 2 and 5
    }
    t.Close();
    const qint64 dolzina = QFileInfo(pot("P.DBF")).size();
    t.Open();
    // The return value is 6 here, for a six-record table.
    EXPECT_EQ(t.DBFPack(0), 6);
    EXPECT_EQ(t.RecordCount(), 4u);
    EXPECT_EQ(t.Recno(), 0u);
    QStringList ostali;
    for (t.GotoBOF(); !t.Eof(); t.GotoNext())
        ostali << t.GetFieldByName("SIFRA");
    EXPECT_EQ(ostali, QStringList({"1", "3", "4", "6"}));
    t.Close();
    EXPECT_EQ(QFileInfo(pot("P.DBF")).size(), dolzina); // the file keeps its length
}

// Record 2 is deleted; each copy checks that every record's memo arrived with it.
TEST_F(StrukturaTest, CopyFileWithAndWithoutDeleted) {
    TXBase t;
    ustvari(t, "C.DBF", {"SIFRA=C4", "TEKST=M"});
    for (int i = 1; i <= 5; ++i) {
        t.AppendBlank();
        t.PutFieldByName("SIFRA", QString::number(i));
        t.UpdateMemoData(2, QStringLiteral("besedilo %1").arg(i));
        t.setDeleted(i == 2);
    }
    struct Primer {
        const char* ime;
        int meja;
        bool izbrisani;
        QStringList sifre;
    } primeri[] = {
        {"C1.DBF", 0, false, {"1", "3", "4", "5"}},
        {"C2.DBF", 0, true, {"1", "2", "3", "4", "5"}},
        {"C3.DBF", 2, false, {"1", "3"}},
        {"C4.DBF", -1, true, {"1", "2", "3", "4", "5"}},
    };
    // A limit of 2 without deleted records gives "1" and "3", so the limit counts copied records;
    // 0 and -1 copy all; on a closed table DBFCopyFile raises.
    for (const auto& p : primeri) {
        ASSERT_TRUE(t.DBFCopyFile(pot(p.ime), p.meja, p.izbrisani));
        TXBase k;
        k.setFilename(pot(p.ime));
        k.Open();
        QStringList sifre;
        for (; !k.Eof(); k.GotoNext()) {
            sifre << k.GetFieldByName("SIFRA");
            EXPECT_EQ(k.GetMemoData(k.GetFieldInt("TEKST")), "besedilo " + sifre.last());
        }
        EXPECT_EQ(sifre, p.sifre) << p.ime;
        EXPECT_EQ(k.RecordCount(), std::uint32_t(p.sifre.size()));
    }
    t.Close();
    EXPECT_THROW(t.DBFCopyFile(pot("X.DBF"), 0, true), EXBaseException);
}

// StandardDBFName trims, gives WORK.DBF for nothing, and adds .DBF only when the last path part
// has no point, keeping the case of an extension it finds.
TEST_F(StrukturaTest, NamesAndPadding) {
    EXPECT_EQ(TXBase::StandardDBFName(""), "WORK.DBF");
    EXPECT_EQ(TXBase::StandardDBFName("  "), "WORK.DBF");
    EXPECT_EQ(TXBase::StandardDBFName("ka000hed"), "ka000hed.DBF");
    EXPECT_EQ(TXBase::StandardDBFName(" ka000hed.dbf "), "ka000hed.dbf");
    // a point in a folder's name is no extension
    EXPECT_EQ(TXBase::StandardDBFName("/home/jan.novak/prenos/T"), "/home/jan.novak/prenos/T.DBF");
    EXPECT_EQ(TXBase::StandardDBFName("d:\\a.b\\T"), "d:\\a.b\\T.DBF");
    EXPECT_EQ(TXBase::StandardDBFName("/home/jan.novak/prenos/T.dbf"), "/home/jan.novak/prenos/T.dbf");
    struct Primer {
        const char* besedilo;
        int sirina;
        const char* levo;
        const char* desno;
    } primeri[] = {{"abc", 3, "abc", "abc"},
                   {"abcdef", 3, "def", "abc"},
                   {"ab", 5, "   ab", "ab   "},
                   {"", 2, "  ", "  "}};
    for (const auto& p : primeri) {
        EXPECT_EQ(TXBase::PadLeft(p.besedilo, p.sirina), p.levo);
        EXPECT_EQ(TXBase::PadRight(p.besedilo, p.sirina), p.desno);
    }
    // The three bytes are year, month and day, here 25, 3 and 7.
    std::uint8_t amj[3];
    TXBase::DBFSetDateAMJ(amj);
    EXPECT_EQ(amj[0], 25);
    EXPECT_EQ(amj[1], 3);
    EXPECT_EQ(amj[2], 7);
}

} // namespace
