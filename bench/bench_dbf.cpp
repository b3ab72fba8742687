// The DBF table's throughput on a code-list-shaped table, beside shapelib doing the same work,
// both converting text to and from windows-1250; and Seek on tables of growing size.
//
//   build/bench/bench_dbf [--benchmark_filter=...]
// KVS_BENCH_ZAPISI sets the record count (1,000,000), KVS_BENCH_DIR the scratch directory.
#include "xbase.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iconv.h>
#include <random>
#include <string>
#include <vector>

#ifdef KVS_SHAPELIB
#include <shapefil.h>
#endif

namespace {

// The four field tables are parallel and must stay in the same order: the definitions for TXBase,
// the names for shapelib, the widths, and the QString names.
const QStringList kPolja = {"SIFRA=C10",  "OPIS=C20",    "DOLGOOPIS=C255", "OPOMBA=C60",
                            "AKTIVEN=C1", "VELJAOD=C10", "SPREMEMBA=C19"};
const char* const kImena[] = {"SIFRA",   "OPIS",    "DOLGOOPIS", "OPOMBA",
                              "AKTIVEN", "VELJAOD", "SPREMEMBA"};
// The widths sum to 375, so with the deletion flag a record is 376 bytes, as dolzinaZapisa
// computes.
const int kSirine[] = {10, 20, 255, 60, 1, 10, 19};
const QString kImenaQ[] = {"SIFRA",   "OPIS",    "DOLGOOPIS", "OPOMBA",
                           "AKTIVEN", "VELJAOD", "SPREMEMBA"};
constexpr int kVzorcev = 997; // distinct rows the values cycle through

int zapisov() {
    const char* s = std::getenv("KVS_BENCH_ZAPISI");
    return s ? std::atoi(s) : 1000000;
}

// A single temporary directory is created on first call and shared by every benchmark, so the
// reading benchmarks can reuse the files the writing ones left. It is removed at program exit.
QString mapa() {
    static QTemporaryDir tmp(qEnvironmentVariable("KVS_BENCH_DIR", QDir::tempPath()) +
                             QStringLiteral("/kvs-bench-XXXXXX"));
    return tmp.path();
}

// Rows of a code list with Slovenian text, as QString (TXBase) and as UTF-8 (shapelib).
struct Vzorci {
    // q and u hold the same rows at the same index: QString for TXBase and UTF-8 for shapelib.
    std::vector<std::array<QString, 7>> q;
    std::vector<std::array<std::string, 7>> u;
    Vzorci() {
        // The fixed seed gives the same rows on every run, and therefore comparable bytes on both
        // sides.
        std::mt19937 rng(7);
        const QString besede[] = {"šifra",     "čebula",    "žaba", "zdravilo", "pregled",
                                  "ambulanta", "Ljubljana", "ČŠŽ",  "storitev", "obračun"};
        for (int i = 0; i < kVzorcev; ++i) {
            std::array<QString, 7> r;
            r[0] = QString::number(100000 + i);
            // Text fields grow by whole words to at least three quarters of their width and are
            // then cut and trimmed. For example, OPIS (20) stops at 15 or more characters, and
            // DOLGOOPIS (255) at 191 or more.
            for (int f = 1; f < 4; ++f) {
                QString s;
                while (s.size() < kSirine[f] * 3 / 4)
                    s += besede[rng() % 10] + QLatin1Char(' ');
                r[f] = s.left(kSirine[f]).trimmed();
            }
            // AKTIVEN is N for every third row (i divisible by 3) and D otherwise.
            r[4] = (i % 3) ? QStringLiteral("D") : QStringLiteral("N");
            r[5] = QStringLiteral("01.02.2025");
            r[6] = QStringLiteral("07.03.2025 14:05:07");
            std::array<std::string, 7> uu;
            for (int f = 0; f < 7; ++f)
                uu[f] = r[f].toStdString();
            q.push_back(r);
            u.push_back(std::move(uu));
        }
    }
};

const Vzorci& vzorci() {
    static const Vzorci v;
    return v;
}

// Each record is appended blank, filled by field name and posted, cycling through the 997 rows.
// The record length is returned for the bytes-processed figure.
int napolniTX(const QString& ime, int n) {
    const auto& v = vzorci();
    TXBase t;
    t.DBFCreate(ime, kPolja);
    t.setFilename(ime);
    t.Open();
    for (int i = 0; i < n; ++i) {
        const auto& r = v.q[i % kVzorcev];
        t.AppendBlank();
        for (int f = 0; f < 7; ++f)
            t.PutFieldByName(kImenaQ[f], r[f]);
        t.Post();
    }
    t.Close();
    return t.RecordLength();
}

void BM_TXBase_Pisanje(benchmark::State& state) {
    const int n = zapisov();
    const QString ime = mapa() + QStringLiteral("/TX.DBF");
    int recLen = 0;
    for (auto _ : state)
        recLen = napolniTX(ime, n);
    state.SetBytesProcessed(state.iterations() * std::int64_t(n) * recLen);
    state.counters["zapisi/s"] =
        benchmark::Counter(double(state.iterations()) * n, benchmark::Counter::kIsRate);
}

void BM_TXBase_Branje(benchmark::State& state) {
    const int n = zapisov();
    const QString ime = mapa() + QStringLiteral("/TX.DBF");
    // Reuses TX.DBF from the writing benchmark if it exists, and otherwise writes it before the
    // timed loop.
    if (!QFile::exists(ime)) napolniTX(ime, n);
    int recLen = 0;
    std::size_t vsota = 0;
    for (auto _ : state) {
        TXBase t;
        t.setFilename(ime);
        t.Open();
        recLen = t.RecordLength();
        // Summing the value lengths gives the reads a result to keep, so they cannot be optimized
        // away.
        for (t.GotoBOF(); !t.Eof(); t.GotoNext())
            for (int f = 0; f < 7; ++f)
                vsota += t.GetFieldByName(kImenaQ[f]).size();
        t.Close();
    }
    benchmark::DoNotOptimize(vsota);
    state.SetBytesProcessed(state.iterations() * std::int64_t(n) * recLen);
    state.counters["zapisi/s"] =
        benchmark::Counter(double(state.iterations()) * n, benchmark::Counter::kIsRate);
}

#ifdef KVS_SHAPELIB
// iconv both ways, one call per value, as a shapelib program would do it.
class Pretvornik {
public:
    Pretvornik(const char* v, const char* iz) : cd(iconv_open(v, iz)) {}
    ~Pretvornik() { iconv_close(cd); }
    // Converts into one fixed 2,048-byte buffer, leaving a byte for the terminator. The returned
    // pointer is only valid until the next call. Conversion errors are not checked.
    const char* operator()(const char* s, std::size_t n) {
        char* in = const_cast<char*>(s);
        char* out = buf;
        std::size_t ostane = sizeof buf - 1;
        iconv(cd, &in, &n, &out, &ostane);
        *out = 0;
        return buf;
    }

private:
    iconv_t cd;
    char buf[2048];
};

void napolniShp(const QByteArray& ime, int n) {
    const auto& v = vzorci();
    // Converting with TRANSLIT keeps characters that windows-1250 lacks from stopping the
    // conversion.
    Pretvornik vCp("WINDOWS-1250//TRANSLIT", "UTF-8");
    DBFHandle h = DBFCreateEx(ime.constData(), "");
    for (int f = 0; f < 7; ++f)
        DBFAddField(h, kImena[f], FTString, kSirine[f], 0);
    for (int i = 0; i < n; ++i) {
        const auto& r = v.u[i % kVzorcev];
        for (int f = 0; f < 7; ++f)
            DBFWriteStringAttribute(h, i, f, vCp(r[f].data(), r[f].size()));
    }
    DBFClose(h);
}

// One byte for the deletion flag plus the field widths: 1 + 375 = 376.
int dolzinaZapisa() {
    int recLen = 1;
    for (int w : kSirine)
        recLen += w;
    return recLen;
}

void BM_Shapelib_Pisanje(benchmark::State& state) {
    const int n = zapisov();
    const QByteArray ime = (mapa() + QStringLiteral("/SHP.DBF")).toLocal8Bit();
    for (auto _ : state)
        napolniShp(ime, n);
    state.SetBytesProcessed(state.iterations() * std::int64_t(n) * dolzinaZapisa());
    state.counters["zapisi/s"] =
        benchmark::Counter(double(state.iterations()) * n, benchmark::Counter::kIsRate);
}

void BM_Shapelib_Branje(benchmark::State& state) {
    const int n = zapisov();
    const QByteArray ime = (mapa() + QStringLiteral("/SHP.DBF")).toLocal8Bit();
    if (!QFile::exists(QString::fromLocal8Bit(ime))) napolniShp(ime, n);
    // The converter is opened once, outside the loop, and reused for every value read.
    Pretvornik vUtf("UTF-8", "WINDOWS-1250");
    const int recLen = dolzinaZapisa();
    std::size_t vsota = 0;
    for (auto _ : state) {
        DBFHandle h = DBFOpen(ime.constData(), "rb");
        const int m = DBFGetRecordCount(h);
        for (int i = 0; i < m; ++i)
            for (int f = 0; f < 7; ++f) {
                const char* s = DBFReadStringAttribute(h, i, f);
                vsota += std::strlen(vUtf(s, std::strlen(s)));
            }
        DBFClose(h);
    }
    benchmark::DoNotOptimize(vsota);
    state.SetBytesProcessed(state.iterations() * std::int64_t(n) * recLen);
    state.counters["zapisi/s"] =
        benchmark::Counter(double(state.iterations()) * n, benchmark::Counter::kIsRate);
}
#endif

// Seek of random keys; the table's size is the argument. The time per Seek should not grow.
void BM_TXBase_Seek(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const QString ime = mapa() + QStringLiteral("/SEEK%1.DBF").arg(n);
    {
        TXBase t;
        t.DBFCreate(ime, kPolja);
        t.setFilename(ime);
        t.Open();
        for (int i = 0; i < n; ++i) {
            t.AppendBlank();
            t.PutFieldByName(QStringLiteral("SIFRA"), QString::number(i));
        }
        t.Close();
    }
    TXBase t;
    t.setFilename(ime);
    t.Open();
    t.setSearchField(QStringLiteral("SIFRA"));
    t.Seek(QStringLiteral("0"), true); // the index is built on first use, outside the timing
    std::mt19937 rng(1);
    std::vector<QString> kljuci;
    // 100,000 keys are drawn with seed 1 from 0..n−1 and built before timing. Every one was
    // written above, so each Seek should find its key.
    for (int i = 0; i < 100000; ++i)
        kljuci.push_back(QString::number(rng() % n));
    std::int64_t najdenih = 0;
    for (auto _ : state)
        for (const QString& k : kljuci)
            najdenih += t.Seek(k, true) > 0;
    // A single miss over all iterations marks the benchmark as failed rather than reporting its
    // rate.
    if (najdenih != std::int64_t(state.iterations()) * 100000)
        state.SkipWithError("a key was not found");
    state.counters["seek/s"] =
        benchmark::Counter(double(state.iterations()) * 100000, benchmark::Counter::kIsRate);
    t.Close();
    QFile::remove(ime);
}

} // namespace

BENCHMARK(BM_TXBase_Pisanje)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
#ifdef KVS_SHAPELIB
BENCHMARK(BM_Shapelib_Pisanje)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
#endif
BENCHMARK(BM_TXBase_Branje)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
#ifdef KVS_SHAPELIB
BENCHMARK(BM_Shapelib_Branje)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
#endif
// Table sizes of 10,000, 100,000 and 1,000,000 records show whether Seek time grows with size.
BENCHMARK(BM_TXBase_Seek)
    ->Unit(benchmark::kMillisecond)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(10)
    ->UseRealTime();

BENCHMARK_MAIN();
