// kvs-dbf dump of a 1,000,000-record table beside a plain C reader that writes the same bytes
// (shapelib for the records, iconv from windows-1250 to UTF-8, stdio for the output). Each
// side runs in a process of its own writing to a file; wall and CPU time of that process are
// printed, and the two outputs must be equal.
//
//   build/bench/bench_dump        (KVS_BENCH_ZAPISI sets the record count, KVS_BENCH_PONOVITEV
//                                  the runs, the fastest counts)
#include "xbase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <shapefil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <iconv.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

int okolje(const char* ime, int privzeto) {
    const char* s = std::getenv(ime);
    return s ? std::atoi(s) : privzeto;
}

// Aborts if the table cannot be created. Fields are then filled by 1-based number, except CENA,
// which is set by name through its numeric setter.
void napolni(const QString& pot, int n) {
    TXBase t;
    if (!t.DBFCreate(pot, {"SIFRA=C10", "OPIS=C60", "CENA=N12,2", "DATUM=D", "AKTIVEN=L",
                           "OPOMBA=C40"}))
        std::abort();
    t.setFilename(pot);
    t.Open();
    const QString besede[] = {"šifra",     "čebula",    "žaba", "zdravilo", "pregled",
                              "ambulanta", "Ljubljana", "ČŠŽ",  "storitev", "obračun"};
    for (int i = 0; i < n; ++i) {
        t.AppendBlank();
        t.PutFieldByNumber(1, QString::number(100000 + i));
        QString opis;
        // The word choice depends on i, so descriptions vary from row to row and reach at least 45
        // characters before being cut to 60.
        for (int k = 0; opis.size() < 45; ++k)
            opis += besede[(i * 7 + k * 3) % 10] + QLatin1Char(' ');
        t.PutFieldByNumber(2, opis.left(60));
        // The price cycles through 0.00 to 99.99; i = 12345 gives 2345 / 100 = 23.45.
        t.UpdFieldNum(QStringLiteral("CENA"), (i % 10000) / 100.0);
        t.PutFieldByNumber(4, QStringLiteral("20250307"));
        t.PutFieldByNumber(5, (i % 3) ? QStringLiteral("T") : QStringLiteral("F"));
        // now and then what the text dump escapes
        t.PutFieldByNumber(6, i % 50 == 0 ? QStringLiteral("tab\there, a\\b") : QString());
        // Every thousandth record (i = 999, 1999, …) is marked deleted, so the dump's deletion
        // marker shows up.
        if (i % 1000 == 999) t.setDeleted(true);
    }
    t.Close();
}

// The baseline: the same lines as kvs-dbf dump, record by record.
int osnova(const char* pot) {
    DBFHandle h = DBFOpen(pot, "rb");
    if (!h) return 2;
    iconv_t cd = iconv_open("UTF-8", "WINDOWS-1250");
    const int polj = DBFGetFieldCount(h);
    std::vector<std::string> predpone;
    std::vector<int> odmiki, sirine;
    // Field offsets start at 1, after the record's deletion-flag byte.
    int odmik = 1;
    for (int i = 0; i < polj; ++i) {
        char ime[12];
        int sirina = 0, dec = 0;
        DBFGetFieldInfo(h, i, ime, &sirina, &dec);
        predpone.push_back(std::string("\t") + ime + "=");
        odmiki.push_back(odmik);
        sirine.push_back(sirina);
        odmik += sirina;
    }
    std::string vrstica;
    char utf8[1024];
    const int n = DBFGetRecordCount(h);
    for (int r = 0; r < n; ++r) {
        const char* z = DBFReadTuple(h, r);
        vrstica = std::to_string(r + 1);
        // A '*' flag prints the record number followed by " *", otherwise two spaces. For example,
        // i = 999 prints "1000 *\tSIFRA=100999…".
        vrstica += z[0] == '*' ? " *" : "  ";
        for (int i = 0; i < polj; ++i) {
            vrstica += predpone[size_t(i)];
            const char* v = z + odmiki[size_t(i)];
            size_t d = size_t(sirine[size_t(i)]);
            // Trailing spaces are trimmed before conversion. The widest field is 60 bytes, which
            // stays within the 1,024-byte UTF-8 buffer even at three bytes per character.
            while (d > 0 && v[d - 1] == ' ')
                --d;
            char* vhod = const_cast<char*>(v);
            char* izhod = utf8;
            size_t ostane = sizeof utf8;
            iconv(cd, &vhod, &d, &izhod, &ostane);
            // Backslash, CR, LF and tab are escaped so that each record stays on one line.
            for (const char* c = utf8; c < izhod; ++c) {
                switch (*c) {
                case '\\': vrstica += "\\\\"; break;
                case '\r': vrstica += "\\r"; break;
                case '\n': vrstica += "\\n"; break;
                case '\t': vrstica += "\\t"; break;
                default: vrstica += *c;
                }
            }
        }
        vrstica += '\n';
        std::fwrite(vrstica.data(), 1, vrstica.size(), stdout);
    }
    // This flush is needed because the child ends with _exit, which does not flush stdio buffers.
    std::fflush(stdout);
    iconv_close(cd);
    DBFClose(h);
    return 0;
}

struct TCas {
    // Both times start huge so that the first run's values win the minimum.
    double zid = 1e30, cpu = 1e30;
};

// One run in a child process whose standard output goes to a file: its wall and CPU time.
TCas otrok(const std::function<int()>& delo, const QString& izhod) {
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    // In the child, standard output is redirected to a truncated file before the work runs. _exit
    // then passes the work's return value on as the exit status.
    if (pid == 0) {
        const int fd = ::open(izhod.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, STDOUT_FILENO);
        ::close(fd);
        _exit(delo());
    }
    int status = 0;
    rusage ru{};
    // wait4 returns the child's resource usage. CPU is its user plus system time, and wall time
    // covers the fork as well.
    wait4(pid, &status, 0, &ru);
    const auto t1 = std::chrono::steady_clock::now();
    // Any child that fails or exits non-zero stops the whole program with status 1.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the child failed\n");
        std::exit(1);
    }
    auto s = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return {std::chrono::duration<double>(t1 - t0).count(), s(ru.ru_utime) + s(ru.ru_stime)};
}

} // namespace

int main() {
    const int n = okolje("KVS_BENCH_ZAPISI", 1000000);
    const int ponovitev = okolje("KVS_BENCH_PONOVITEV", 3);
    QTemporaryDir d(QDir::tempPath() + QStringLiteral("/kvs-dump-XXXXXX"));
    const QString tabela = d.filePath(QStringLiteral("T.DBF"));
    napolni(tabela, n);
    const QByteArray t = tabela.toLocal8Bit();
    const QString a = d.filePath(QStringLiteral("kvs.txt")), b = d.filePath(QStringLiteral("osnova.txt"));
    TCas kvs, osn;
    // Each repetition runs both sides. The minimum wall and CPU times are kept separately, so they
    // can come from different runs.
    for (int i = 0; i < ponovitev; ++i) {
        const TCas k = otrok(
            [&] {
                // execl returns only on failure, and then the child exits with 127.
                execl(KVS_DBF_ORODJE, "kvs-dbf", "dump", t.constData(), nullptr);
                return 127;
            },
            a);
        const TCas o = otrok([&] { return osnova(t.constData()); }, b);
        kvs = {std::min(kvs.zid, k.zid), std::min(kvs.cpu, k.cpu)};
        osn = {std::min(osn.zid, o.zid), std::min(osn.cpu, o.cpu)};
    }
    // The output files hold the last repetition, since every run truncates them. The program exits
    // 1 if they differ.
    QFile fa(a), fb(b);
    fa.open(QIODevice::ReadOnly);
    fb.open(QIODevice::ReadOnly);
    const bool enako = fa.readAll() == fb.readAll();
    // The text size reported is that of the kvs-dbf output, in decimal megabytes.
    std::printf("kvs-dbf dump of %d records (%.0f MB of text), fastest of %d:\n", n,
                double(fa.size()) / 1e6, ponovitev);
    std::printf("  kvs-dbf dump            wall %.3f s  CPU %.3f s\n", kvs.zid, kvs.cpu);
    std::printf("  shapelib+iconv+stdio    wall %.3f s  CPU %.3f s\n", osn.zid, osn.cpu);
    std::printf("  ratio                   wall %.2fx  CPU %.2fx\n", kvs.zid / osn.zid,
                kvs.cpu / osn.cpu);
    std::printf("  the same bytes: %s\n", enako ? "yes" : "NO");
    return enako ? 0 : 1;
}
