// Seek keeps the answer of a plain scan (first record at or after the start whose search field
// equals the key, deleted ones included) while it answers from an index.
#include "pomoc.h"

#include <random>

namespace {

class SeekTest : public DbfTest {};

// The scan Seek must agree with, over the file's own contents.
std::int64_t scan(TXBase& t, const QString& polje, const QString& kljuc, std::uint32_t od) {
    for (std::uint32_t r = std::max<std::uint32_t>(od, 1); r <= t.RecordCount(); ++r) {
        t.GotoRecord(r);
        if (t.GetFieldByName(polje) == kljuc)
            return r;
    }
    return -1;
}

TEST_F(SeekTest, FirstMatchFromStartOrFromHere) {
    TXBase t;
    ustvari(t, "S.DBF", {"SIFRA=C6", "OPIS=C10"});
    const char* sifre[] = {"A", "B", "A", "C", "A", "b"};
    for (const char* s : sifre) {
        t.AppendBlank();
        t.PutFieldByName("SIFRA", s);
    }
    t.GotoRecord(3);
    t.setDeleted(true);
    t.setSearchField("SIFRA");
    EXPECT_EQ(t.Seek("A", true), 1);
    EXPECT_EQ(t.Seek("A", false), 1); // the record under the cursor counts
    t.GotoNext();
    EXPECT_EQ(t.Seek("A", false), 3); // deleted records too
    EXPECT_TRUE(t.Deleted());
    t.GotoNext();
    EXPECT_EQ(t.Seek("A", false), 5);
    EXPECT_EQ(t.Recno(), 5u);
    t.GotoNext();
    EXPECT_EQ(t.Seek("A", false), -1);
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.Seek("b", true), 6); // case matters
    EXPECT_EQ(t.Seek("B", true), 2);
    EXPECT_EQ(t.Seek("A ", true), -1); // the stored value loses its trailing spaces, the key not
    EXPECT_EQ(t.Seek("Č", true), -1);
    EXPECT_EQ(t.Seek("日", true), -1); // not in the code page: never equal
}

TEST_F(SeekTest, FollowsTheTablesOwnWrites) {
    TXBase t;
    ustvari(t, "S.DBF", {"SIFRA=C6"});
    t.setSearchField("SIFRA");
    EXPECT_EQ(t.Seek("X", true), -1); // builds the index on an empty table
    for (int i = 0; i < 5; ++i) {
        t.AppendBlank();
        t.PutFieldByName("SIFRA", QString::number(i));
    }
    EXPECT_EQ(t.Seek("4", true), 5); // appended and edited after the index was built
    t.GotoRecord(2);
    t.PutFieldByName("SIFRA", "4");
    EXPECT_EQ(t.Seek("4", false), 2); // the unposted edit under the cursor
    EXPECT_EQ(t.Seek("4", true), 2);  // posted by the move
    EXPECT_EQ(t.Seek("1", true), -1);
    t.setSearchField("NI_POLJA"); // a missing field reads empty everywhere
    EXPECT_EQ(t.Seek("", true), 1);
    EXPECT_EQ(t.Seek("4", true), -1);
}

TEST_F(SeekTest, AgreesWithAScanUnderRandomEdits) {
    TXBase t;
    ustvari(t, "S.DBF", {"SIFRA=C4", "DRUGO=C4"});
    std::mt19937 rng(12345);
    auto kljuc = [&] { return QString::number(rng() % 40); };
    for (int i = 0; i < 300; ++i) {
        t.AppendBlank();
        t.PutFieldByName("SIFRA", kljuc());
    }
    t.Post();
    t.setSearchField("SIFRA");
    for (int korak = 0; korak < 3000; ++korak) {
        switch (rng() % 6) {
        case 0: { // edit a record's key
            t.GotoRecord(1 + rng() % t.RecordCount());
            t.PutFieldByName("SIFRA", kljuc());
            if (rng() % 2)
                t.Post();
            break;
        }
        case 1: // append
            t.AppendBlank();
            if (rng() % 2)
                t.PutFieldByName("SIFRA", kljuc());
            break;
        case 2: // a change that does not touch the key
            t.GotoRecord(1 + rng() % t.RecordCount());
            t.PutFieldByName("DRUGO", "x");
            break;
        default: {
            const bool odZacetka = rng() % 2;
            const QString k = kljuc();
            t.GotoRecord(rng() % (t.RecordCount() + 2));
            t.Post();
            const std::uint32_t od = odZacetka ? 1 : t.Recno();
            const std::uint32_t tu = t.Recno();
            const std::int64_t pricakovano = scan(t, "SIFRA", k, od);
            t.GotoRecord(tu);
            ASSERT_EQ(t.Seek(k, odZacetka), pricakovano)
                << "step " << korak << " key " << k.toStdString() << " from " << od;
            if (pricakovano > 0)
                ASSERT_EQ(t.Recno(), std::uint32_t(pricakovano));
            else
                ASSERT_TRUE(t.Eof());
        }
        }
    }
}

TEST_F(SeekTest, ReopenedTableIndexesAgain) {
    TXBase t;
    ustvari(t, "S.DBF", {"SIFRA=C4"});
    for (int i = 0; i < 10; ++i) {
        t.AppendBlank();
        t.PutFieldByName("SIFRA", QString::number(i % 3));
    }
    t.setSearchField("SIFRA");
    EXPECT_EQ(t.Seek("2", true), 3);
    t.DBFZap();
    EXPECT_EQ(t.Seek("2", true), -1);
    t.AppendBlank();
    t.PutFieldByName("SIFRA", "2");
    EXPECT_EQ(t.Seek("2", true), 1);
}

} // namespace
