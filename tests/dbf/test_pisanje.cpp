// A table filled until the file system refuses: the write error is raised, and the file that
// stays describes only whole records.
#include "pomoc.h"

#include <QFileInfo>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class PisanjeTest : public DbfTest {};

const QStringList kPolja = {"SIFRA=C10", "OPIS=C40", "ZNESEK=N12,2"};

QString opis(int i) { return QStringLiteral("Zapis številka %1 čžš").arg(i); }

TEST_F(PisanjeTest, FileSizeLimitRaisesAndKeepsWholeRecords) {
    {
        TXBase t;
        ASSERT_TRUE(t.DBFCreate(pot("L.DBF"), kPolja));
    }
    // 200 KiB holds a few thousand records of 63 bytes; the limit lands inside one.
    const rlim_t meja = 200 * 1024 + 17;
    int cev[2];
    ASSERT_EQ(pipe(cev), 0);
    const pid_t otrok = fork();
    if (otrok == 0) {
        struct rlimit rl {meja, meja};
        setrlimit(RLIMIT_FSIZE, &rl);
        int koda = 0;
        int zapisanih = 0;
        try {
            TXBase t;
            t.setFilename(pot("L.DBF"));
            t.Open();
            for (int i = 1; i <= 100000; ++i) {
                t.AppendBlank();
                t.PutFieldByName("SIFRA", QString::number(i));
                t.PutFieldByName("OPIS", opis(i));
                t.UpdFieldNum("ZNESEK", i * 1.5);
                t.Post();
                zapisanih = i;
            }
        } catch (const EXBaseException& e) {
            koda = e.koda();
        }
        int izid[2] = {koda, zapisanih};
        (void)!write(cev[1], izid, sizeof izid);
        _exit(0);
    }
    close(cev[1]);
    int izid[2] = {0, 0};
    ASSERT_EQ(read(cev[0], izid, sizeof izid), ssize_t(sizeof izid));
    close(cev[0]);
    waitpid(otrok, nullptr, 0);
    EXPECT_EQ(izid[0], 55) << "the append past the limit raises its write error";
    ASSERT_GT(izid[1], 1000);

    const QByteArray b = beriDatoteko(pot("L.DBF"));
    ASSERT_LE(b.size(), qsizetype(meja));
    const std::uint32_t n = le32(b, 4);
    EXPECT_LE(le16(b, 8) + std::uint64_t(n) * le16(b, 10), std::uint64_t(b.size()));
    // What the header counts is all there and whole: every record that was posted.
    EXPECT_EQ(n, std::uint32_t(izid[1]));
    TXBase t;
    t.setFilename(pot("L.DBF"));
    t.Open();
    int i = 0;
    for (; !t.Eof(); t.GotoNext()) {
        ++i;
        ASSERT_EQ(t.GetFieldInt("SIFRA"), i);
        ASSERT_EQ(t.GetFieldByName("OPIS"), opis(i));
    }
    EXPECT_EQ(i, int(n));
    // And it takes more records once there is room again.
    t.AppendBlank();
    t.PutFieldByName("SIFRA", "zadnji");
    t.Close();
    t.Open();
    t.GotoEOF();
    EXPECT_EQ(t.GetFieldByName("SIFRA"), "zadnji");
}

TEST_F(PisanjeTest, FailedMemoWriteRaisesAndLeavesTheFieldAlone) {
    TXBase t;
    ustvari(t, "M.DBF", {"SIFRA=C5", "TEKST=M"});
    t.AppendBlank();
    t.UpdateMemoData(2, "ostane");
    t.Post();
    t.Close();
    const pid_t otrok = fork();
    if (otrok == 0) {
        const rlim_t meja = QFileInfo(pot("M.DBT")).size() + 100;
        struct rlimit rl {meja, meja};
        setrlimit(RLIMIT_FSIZE, &rl);
        TXBase u;
        u.setFilename(pot("M.DBF"));
        u.Open();
        const QString prej = u.GetFieldByName("TEKST");
        try {
            u.UpdateMemoData(2, QString(5000, QLatin1Char('x')));
        } catch (const EXBaseException& e) {
            _exit(e.koda() == 63 && u.GetFieldByName("TEKST") == prej && !u.Modified() ? 0 : 2);
        }
        _exit(1);
    }
    int status = 0;
    waitpid(otrok, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    t.Open();
    EXPECT_EQ(t.GetMemoData(t.GetFieldInt("TEKST")), "ostane");
}

// A table larger than the window that a walk keeps resident: pages let go behind the cursor lose
// nothing, written ones included (the memory it saves is measured in bench_splosno).
TEST_F(PisanjeTest, LongWalksKeepEveryRecord) {
    const QStringList polja = {"SIFRA=C10", "OPIS=C200"};
    const int n = 120000; // about 25 MB
    {
        TXBase t;
        ASSERT_TRUE(t.DBFCreate(pot("V.DBF"), polja));
        t.setFilename(pot("V.DBF"));
        t.Open();
        for (int i = 1; i <= n; ++i) {
            t.AppendBlank();
            t.PutFieldByName("SIFRA", QString::number(i));
            t.PutFieldByName("OPIS", opis(i));
            t.Post();
        }
        // a walk that rewrites every seventh record, after its page was let go
        for (t.GotoBOF(); !t.Eof(); t.GotoNext()) {
            if (t.Recno() % 7 == 0) {
                t.PutFieldByName("OPIS", opis(-static_cast<int>(t.Recno())));
                t.Post();
            }
        }
        t.Close();
    }
    TXBase t;
    t.setFilename(pot("V.DBF"));
    t.Open();
    ASSERT_EQ(t.RecordCount(), static_cast<std::uint32_t>(n));
    for (t.GotoBOF(); !t.Eof(); t.GotoNext()) {
        const int i = static_cast<int>(t.Recno());
        ASSERT_EQ(t.GetFieldByName("SIFRA"), QString::number(i));
        ASSERT_EQ(t.GetFieldByName("OPIS"), opis(i % 7 == 0 ? -i : i));
    }
}

} // namespace
