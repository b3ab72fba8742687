// Broken files: every one gives its table error, none is trusted past what it holds.
#include "pomoc.h"

#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Fixture for the broken-file tests: each test builds a sound table and then feeds damaged copies
// of its bytes through one reading routine, so each case differs from the sound file only by what
// it damages.
class PokvarjeneTest : public DbfTest {
protected:
    // A sound table of two fields (C5, N3) and three records, with a memo field when asked.
    QByteArray zdrava(bool memo = false) {
        // With SIFRA=C5 and STEV=N3 the header is 32 + 2 × 32 + 1 = 97 bytes and a record is 1 + 5
        // + 3 = 9 bytes; BrokenHeaders asserts both before it damages anything.
        TXBase t;
        QStringList polja = {"SIFRA=C5", "STEV=N3"};
        if (memo)
            polja << "TEKST=M";
        ustvari(t, "Z.DBF", polja);
        for (int i = 1; i <= 3; ++i) {
            t.AppendBlank();
            t.PutFieldByName("SIFRA", QStringLiteral("S%1").arg(i));
            t.PutFieldByName("STEV", i);
            // Field 3 is TEKST, so each record's memo text goes to Z.DBT, which BrokenMemoFiles
            // copies beside X.DBF.
            if (memo)
                t.UpdateMemoData(3, QStringLiteral("memo %1").arg(i));
        }
        // Close comes before the bytes are read, so the returned file holds its final header and
        // only the records, without the reserve an open table grows by.
        t.Close();
        return beriDatoteko(pot("Z.DBF"));
    }

    // Opens the file and reads every field and memo of every record; returns the error code
    // that stopped it (0 when none did).
    int preberiVse(const QString& ime, QStringList* vrednosti = nullptr) {
        // The table is local to each call, so every file is opened, walked and closed on its own,
        // and a throw also ends the table's life here.
        TXBase t;
        t.setFilename(pot(ime));
        // odprta tells a failed Open apart from a failure during the walk, because only a failed
        // Open is checked to leave the table closed.
        bool odprta = false;
        try {
            t.Open();
            odprta = true;
            for (; !t.Eof(); t.GotoNext())
                for (int i = 1; i <= t.FieldCount(); ++i) {
                    // Every field is read as text by its position; for a memo field that text is
                    // the block number, which is trimmed, parsed and then used to fetch the memo
                    // itself.
                    QString v = t.GetFieldByNumber(i);
                    if (t.GetFieldType(i) == xbfMemo)
                        v = t.GetMemoData(v.trimmed().toLongLong());
                    // Values are collected record by record and field by field; for zdrava(true)
                    // the third record's memo sits at index 3 × 2 + 2 = 8.
                    if (vrednosti)
                        *vrednosti << v;
                }
            t.Close();
        } catch (const EXBaseException& e) {
            if (!odprta) {
                EXPECT_FALSE(t.Active()) << "a table that failed to open stays closed";
            }
            return e.koda();
        }
        return 0;
    }
};

// Writes the low byte first, the order the header's 16-bit lengths use; 4000 = 0x0FA0 becomes 0xA0
// then 0x0F.
void postavi16(QByteArray& b, int odmik, int v) {
    b[odmik] = static_cast<char>(v & 0xFF);
    b[odmik + 1] = static_cast<char>((v >> 8) & 0xFF);
}
// The 32-bit form, used on the record count at offset 4.
void postavi32(QByteArray& b, int odmik, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[odmik + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Each case damages a copy of the sound file and expects the error code that reading it stops
// with, from a missing header through bad header and record lengths to a record count that the
// data does not back.
TEST_F(PokvarjeneTest, BrokenHeaders) {
    const QByteArray z = zdrava();
    ASSERT_EQ(le16(z, 8), 97);
    ASSERT_EQ(le16(z, 10), 9);
    struct Primer {
        const char* opis;
        std::function<QByteArray(QByteArray)> pokvari;
        int koda;
    } primeri[] = {
        {"empty file", [](QByteArray) { return QByteArray(); }, 51},
        {"truncated header", [](QByteArray b) { return b.left(20); }, 51},
        {"descriptors beyond the file", [](QByteArray b) { return b.left(70); }, 58},
        {"header length beyond the file",
         [](QByteArray b) { postavi16(b, 8, 4000); return b; }, 58},
        {"header length below 32", [](QByteArray b) { postavi16(b, 8, 10); return b; }, 58},
        {"record length 0", [](QByteArray b) { postavi16(b, 10, 0); return b; }, 57},
        {"record length shorter than the fields",
         [](QByteArray b) { postavi16(b, 10, 8); return b; }, 57},
        {"record length beyond 4800",
         [](QByteArray b) { postavi16(b, 10, 5000); return b; }, 57},
        {"field longer than the record", [](QByteArray b) { b[32 + 16] = '\xFF'; return b; }, 57},
        {"more than 128 fields",
         [](QByteArray b) {
             // Two hundred one-byte C descriptors named X follow the sound file's first 32 bytes;
             // the header length 32 × 200 + 33 = 6433 and the record length 1 + 200 = 201 agree
             // with them, so the field count is the only thing out of range.
             QByteArray d(32, '\0');
             d[0] = 'X';
             d[11] = 'C';
             d[16] = 1;
             QByteArray n = b.left(32);
             for (int i = 0; i < 200; ++i)
                 n += d;
             n += '\x0D';
             postavi16(n, 8, 32 * 200 + 33);
             postavi16(n, 10, 201);
             // With a count of 0 the file needs no record bytes after the header.
             postavi32(n, 4, 0);
             return n;
         },
         56},
        {"record count at its limit",
         [](QByteArray b) { postavi32(b, 4, 0xFFFFFFFFu); return b; }, 66},
        {"first record missing", [](QByteArray b) { return b.left(97 + 4); }, 53},
        {"last record cut short", [](QByteArray b) { return b.left(b.size() - 1); }, 53},
        {"record count beyond the file",
         [](QByteArray b) { postavi32(b, 4, 1000000); return b; }, 53},
    };
    // Each case overwrites X.DBF, so no case sees another's file.
    for (const auto& p : primeri) {
        zapisiDatoteko(pot("X.DBF"), p.pokvari(z));
        EXPECT_EQ(preberiVse("X.DBF"), p.koda) << p.opis;
    }
}

// Layouts the reader accepts: each must read with code 0 and give the sound file's six values,
// with numbers keeping their leading spaces.
TEST_F(PokvarjeneTest, TolerancesOfOtherWriters) {
    const QByteArray z = zdrava();
    struct Primer {
        const char* opis;
        std::function<QByteArray(QByteArray)> spremeni;
    } primeri[] = {
        // an end-of-file mark after the last record
        {"0x1A after the records", [](QByteArray b) { return b + '\x1A'; }},
        // a back-link area between the descriptors and the records
        {"room after the terminator",
         [](QByteArray b) {
             // 263 zero bytes go between the terminator and the first record, and the header
             // length grows by the same amount, so records start at 97 + 263 = 360.
             QByteArray n = b.left(97) + QByteArray(263, '\0') + b.mid(97);
             postavi16(n, 8, 97 + 263);
             return n;
         }},
        // a record longer than its fields
        {"padded records",
         [](QByteArray b) {
             // Each 9-byte record gains two trailing spaces and the record length becomes 11; the
             // fields keep their places, so the values read the same.
             QByteArray n = b.left(97);
             for (int i = 0; i < 3; ++i)
                 n += b.mid(97 + 9 * i, 9) + "  ";
             postavi16(n, 10, 11);
             return n;
         }},
        // descriptor offsets are not trusted
        {"wrong descriptor offsets", [](QByteArray b) { b[32 + 12] = 99; b[64 + 12] = 42; return b; }},
    };
    for (const auto& p : primeri) {
        zapisiDatoteko(pot("X.DBF"), p.spremeni(z));
        QStringList v;
        EXPECT_EQ(preberiVse("X.DBF", &v), 0) << p.opis;
        EXPECT_EQ(v, QStringList({"S1", "  1", "S2", "  2", "S3", "  3"})) << p.opis;
    }
}

// zdrava(true) leaves a DBT of four 512-byte blocks, a header and one per memo; each case restores
// both files before it damages the memo file, and only a case with code 0 checks the third memo.
TEST_F(PokvarjeneTest, BrokenMemoFiles) {
    const QByteArray z = zdrava(true);
    const QByteArray dbt = beriDatoteko(pot("Z.DBT"));
    ASSERT_EQ(dbt.size(), 4 * 512);
    struct Primer {
        const char* opis;
        std::function<void()> pokvari;
        int koda;
        QString tretjiMemo; // when it reads
    } primeri[] = {
        {"memo file missing", [&] { QFile::remove(pot("X.DBT")); }, 61, {}},
        {"memo file shorter than its header",
         [&] { zapisiDatoteko(pot("X.DBT"), dbt.left(100)); }, 61, {}},
        {"memo block past the end of the DBT",
         [&] { zapisiDatoteko(pot("X.DBT"), dbt.left(3 * 512)); }, 59, {}},
        {"DBT without its end mark",
         [&] {
             // Block 3 holds text without an end mark and the file stops right after it; the read
             // returns what is there.
             QByteArray b = dbt.left(3 * 512) + QByteArray("bez konca");
             zapisiDatoteko(pot("X.DBT"), b);
         },
         0, QStringLiteral("bez konca")},
    };
    for (const auto& p : primeri) {
        zapisiDatoteko(pot("X.DBF"), z);
        zapisiDatoteko(pot("X.DBT"), dbt);
        p.pokvari();
        QStringList v;
        EXPECT_EQ(preberiVse("X.DBF", &v), p.koda) << p.opis;
        // Index 8 is the third record's memo, by the order preberiVse collects in.
        if (p.koda == 0) {
            EXPECT_EQ(v.value(8), p.tretjiMemo) << p.opis;
        }
    }
}

// A count of five over three records leaves a gap, so AppendBlank must raise 55, the count stays 5
// and the file keeps every byte.
TEST_F(PokvarjeneTest, AppendToAShortFileIsRefused) {
    QByteArray z = zdrava();
    postavi32(z, 4, 5); // five counted, three there
    zapisiDatoteko(pot("X.DBF"), z);
    TXBase t;
    t.setFilename(pot("X.DBF"));
    t.Open();
    try {
        t.AppendBlank();
        FAIL() << "appended after a gap";
    } catch (const EXBaseException& e) {
        EXPECT_EQ(e.koda(), 55);
    }
    EXPECT_EQ(t.RecordCount(), 5u);
    t.Close();
    EXPECT_EQ(beriDatoteko(pot("X.DBF")), z);
}

} // namespace

namespace {
// A header that claims far more records than the file holds: the search index takes room for
// what the file holds (under a 512 MB address-space limit it would fail to ask for gigabytes).
TEST_F(PokvarjeneTest, LaznoSteviloZapisovNeZasedePomnilnika) {
    // The header claims 200000000 records while only three are present.
    QByteArray b = zdrava();
    postavi32(b, 4, 200000000u);
    zapisiDatoteko(pot("L.DBF"), b);
    const pid_t otrok = fork();
    if (otrok == 0) {
        // The limit applies in the child only: 512u << 20 is 536870912 bytes of address space, so
        // an index sized by the header's count ends in std::bad_alloc.
        rlimit rl{512u << 20, 512u << 20};
        setrlimit(RLIMIT_AS, &rl);
        int izid = 0;
        try {
            TXBase t;
            t.setFilename(pot("L.DBF"));
            t.Open();
            t.setSearchField("SIFRA");
            // The child's exit code tells what happened: 0 when S2 is found at record 2, 1 for
            // another answer, 3 for a table error, 2 for running out of memory; the parent accepts
            // only 0.
            izid = t.Seek("S2", true) == 2 ? 0 : 1;
        } catch (const EXBaseException&) {
            izid = 3; // the table's error is an answer too; running out of memory is not
        } catch (const std::bad_alloc&) {
            izid = 2;
        }
        _exit(izid);
    }
    int status = 0;
    // The child must have ended by exiting, not by a signal, before its code is read.
    ASSERT_EQ(waitpid(otrok, &status, 0), otrok);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
} // namespace
