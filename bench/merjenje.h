#pragma once
// What the transfer benchmarks share: every measured phase runs in a fresh process of the
// benchmark (`PROGRAM faza PHASE DIR`) on a fresh copy of one set-up, so its wall time, CPU time
// and peak resident memory are its own; the fastest of KVS_BENCH_PONOVITEV runs counts. Also the
// baselines' DBF reader (shapelib through iconv).

#include "kontekst.h"
#include "seja.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <shapefil.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iconv.h>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace merjenje {

// A run context logged in as the user, its schema the user's own (homa.getSequence numbers the
// target's table), transfer directory and journal in prenos, unattended.
inline void prijava(TKVS& kvs, const QString& imenik, const QString& prenos, const QString& upor);

// Every schema user's password on the benchmarks' installations.
inline const char* const geslo = "bench";

inline std::unique_ptr<TSeja> seja(const QString& imenik, const QString& upor) {
    auto s = std::make_unique<TSeja>();
    s->uporabnik = upor;
    s->geslo = QString::fromLatin1(geslo);
    s->baza = imenik;
    s->odpri();
    return s;
}

inline int okoljeInt(const char* ime, int privzeto) {
    const char* s = std::getenv(ime);
    return s && std::atoi(s) > 0 ? std::atoi(s) : privzeto;
}

inline int ponovitev() {
    return okoljeInt("KVS_BENCH_PONOVITEV", 3);
}

struct TRezultat {
    double sekund = -1;
    double uporabniski = 0, sistemski = 0;
    long maxRssKb = 0; // the process's peak
    TKrogiTeka krogi;
};

// The measured part of a phase: wall and CPU time from zacni() to koncaj().
class TMerilo {
public:
    void zacni() {
        getrusage(RUSAGE_SELF, &fU0);
        fT.start();
    }
    double koncaj(TRezultat& r) const {
        r.sekund = fT.nsecsElapsed() / 1e9;
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        auto s = [](const timeval& a, const timeval& b) {
            return double(b.tv_sec - a.tv_sec) + double(b.tv_usec - a.tv_usec) / 1e6;
        };
        r.uporabniski = s(fU0.ru_utime, u.ru_utime);
        r.sistemski = s(fU0.ru_stime, u.ru_stime);
        return r.sekund;
    }

private:
    QElapsedTimer fT;
    rusage fU0{};
};

// How a phase runs: in a fresh process, its options through the environment.
struct TMoznosti {
    bool poVrsticah = false; // the refresh reads row by row
    int commitVsakih = 1;
    bool drugic = false;     // measured: a second run, every row already equal
    double zakasnitevMs = 0; // per round trip
};

// In the phase's process: its options, and its figures written to standard output.
inline TMoznosti moznostiFaze() {
    TMoznosti m;
    m.poVrsticah = qEnvironmentVariableIsSet("KVS_BENCH_POVRSTICAH");
    m.commitVsakih = okoljeInt("KVS_BENCH_COMMIT", 1);
    m.drugic = qEnvironmentVariableIsSet("KVS_BENCH_DRUGIC");
    m.zakasnitevMs = qEnvironmentVariable("KVS_BENCH_ZAKASNITEV_MS").toDouble();
    return m;
}
inline int oddajRezultat(TRezultat r) {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    r.maxRssKb = u.ru_maxrss;
    std::fwrite(&r, sizeof r, 1, stdout);
    return 0;
}

// A phase's work timed; with drugic it runs once before, untimed (the second run is measured).
inline void izmeri(TRezultat& r, bool drugic, const std::function<void()>& tek) {
    if (drugic) tek();
    TMerilo merilo;
    merilo.zacni();
    tek();
    merilo.koncaj(r);
}

// `PROGRAM faza PHASE DIR`: one phase in this process, its figures on standard output.
using TFaza = std::function<void(const QString& mapa, const TMoznosti&, TRezultat&)>;
inline int fazaVProcesu(const std::map<QString, TFaza>& faze, const QString& faza,
                        const QString& mapa) {
    const auto f = faze.find(faza);
    if (f == faze.end()) return 2;
    TRezultat r;
    f->second(mapa, moznostiFaze(), r);
    return oddajRezultat(r);
}

// Runs a phase in a fresh process of this program (its memory and CPU are its own).
inline TRezultat vProcesu(const QString& faza, const QString& mapa, const TMoznosti& m) {
    int cev[2];
    if (pipe(cev) != 0) std::abort();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(cev[1], 1);
        close(cev[0]);
        if (m.poVrsticah) setenv("KVS_BENCH_POVRSTICAH", "1", 1);
        if (m.drugic) setenv("KVS_BENCH_DRUGIC", "1", 1);
        setenv("KVS_BENCH_COMMIT", std::to_string(m.commitVsakih).c_str(), 1);
        setenv("KVS_BENCH_ZAKASNITEV_MS", std::to_string(m.zakasnitevMs).c_str(), 1);
        const std::string f = faza.toStdString(), d = mapa.toStdString();
        execl("/proc/self/exe", "bench", "faza", f.c_str(), d.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(cev[1]);
    TRezultat r;
    if (read(cev[0], &r, sizeof r) != sizeof r) r.sekund = -1;
    close(cev[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return r;
}

inline void prijava(TKVS& kvs, const QString& imenik, const QString& prenos, const QString& upor) {
    kvs.osOracle.uporabnik = upor;
    kvs.osOracle.geslo = QString::fromLatin1(geslo);
    kvs.osOracle.baza = imenik;
    kvs.osOracle.odpri();
    kvs.currUser = upor;
    kvs.currUserAsHoma = upor;
    kvs.currSaveDir = prenos;
    kvs.currDirLog = prenos;
    kvs.pAutomatika = true;
}

// A set-up's scratch directory, and a fresh copy of another one.
struct TMapa {
    QTemporaryDir mapa;
    explicit TMapa(const char* ime)
        : mapa(qEnvironmentVariable("KVS_BENCH_DIR", QDir::tempPath()) + u'/' + QLatin1String(ime) +
               QStringLiteral("-XXXXXX")) {}
    TMapa(const TMapa& vir, const char* ime) : TMapa(ime) {
        QDirIterator it(vir.mapa.path(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString pot = it.next();
            const QString cilj = mapa.path() + pot.mid(vir.mapa.path().size());
            QDir().mkpath(QFileInfo(cilj).absolutePath());
            QFile::copy(pot, cilj);
        }
    }
    QString pot() const { return mapa.path(); }
};

// The fastest of the runs, each on a fresh copy; the peak memory is the highest seen.
inline TRezultat najboljsi(const TMapa& vzorec, const QString& faza, const TMoznosti& m,
                           int krat = ponovitev(),
                           const std::function<void(const QString&)>& pripraviKopijo = {}) {
    TRezultat best;
    for (int r = 0; r < krat; ++r) {
        const TMapa o(vzorec, "kvs-bench-kopija");
        if (pripraviKopijo) pripraviKopijo(o.pot());
        ::sync(); // the copy reaches the disk before, not during, the measured phase
        const TRezultat x = vProcesu(faza, o.pot(), m);
        const long rss = std::max(best.maxRssKb, x.maxRssKb);
        if (best.sekund < 0 || (x.sekund >= 0 && x.sekund < best.sekund)) best = x;
        best.maxRssKb = rss;
    }
    return best;
}

inline void izpisi(const char* ime, int n, const TRezultat& r) {
    std::printf("%-46s %8.3f s %9.0f vrstic/s  CPU %6.2f s (%.2f user + %.2f sys)  %7.1f MB\n", ime,
                r.sekund, n / r.sekund, r.uporabniski + r.sistemski, r.uporabniski, r.sistemski,
                r.maxRssKb / 1024.0);
}

inline void razmerje(const char* ime, const TRezultat& a, const TRezultat& b) {
    std::printf("%-46s wall %.2fx   CPU %.2fx\n", ime, a.sekund / b.sekund,
                (a.uporabniski + a.sistemski) / (b.uporabniski + b.sistemski));
}

inline void krogi(const TKrogiTeka& k) {
    const char* vrste[] = {"skipped", "unchanged", "changed", "new"};
    std::printf("  round trips per DBF row:");
    for (size_t i = 0; i < 4; ++i)
        if (k.vrstic[i])
            std::printf("  %s %.3f (%llu rows)", vrste[i],
                        double(k.krogov[i]) / double(k.vrstic[i]),
                        static_cast<unsigned long long>(k.vrstic[i]));
    std::printf("\n  before the rows %llu, after them %llu\n",
                static_cast<unsigned long long>(k.zacetni),
                static_cast<unsigned long long>(k.koncni));
}

// A DBF's text fields through shapelib and iconv, trailing blanks cut (the baselines' reader).
class TBralecDBF {
public:
    explicit TBralecDBF(const std::string& pot)
        : fH(DBFOpen(pot.c_str(), "rb")), fCd(iconv_open("UTF-8", "CP1250")) {}
    ~TBralecDBF() {
        DBFClose(fH);
        iconv_close(fCd);
    }
    TBralecDBF(const TBralecDBF&) = delete;
    TBralecDBF& operator=(const TBralecDBF&) = delete;
    int zapisov() const { return DBFGetRecordCount(fH); }
    int polje(const char* ime) const { return DBFGetFieldIndex(fH, ime); }
    std::string beri(int zapis, int polje) {
        const char* v = DBFReadStringAttribute(fH, zapis, polje);
        std::string vhod = v ? v : "";
        while (!vhod.empty() && vhod.back() == ' ')
            vhod.pop_back();
        char izhod[1024];
        char* p = vhod.data();
        char* o = izhod;
        size_t vl = vhod.size(), il = sizeof izhod;
        iconv(fCd, &p, &vl, &o, &il);
        return std::string(izhod, static_cast<size_t>(o - izhod));
    }

private:
    DBFHandle fH;
    iconv_t fCd;
};

// A baseline's connection (WAL, synchronous NORMAL); its statements are finalised with it.
class TBazaOsnove {
public:
    explicit TBazaOsnove(const std::string& pot) {
        sqlite3_open(pot.c_str(), &fDb);
        sqlite3_exec(fDb, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr,
                     nullptr);
    }
    ~TBazaOsnove() {
        for (sqlite3_stmt* s : fStavki)
            sqlite3_finalize(s);
        sqlite3_close(fDb);
    }
    TBazaOsnove(const TBazaOsnove&) = delete;
    TBazaOsnove& operator=(const TBazaOsnove&) = delete;
    sqlite3_stmt* pripravi(const char* sql) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(fDb, sql, -1, &s, nullptr);
        fStavki.push_back(s);
        return s;
    }
    static void korak(sqlite3_stmt* s) {
        sqlite3_step(s);
        sqlite3_reset(s);
    }
    static std::string besedilo(sqlite3_stmt* s, int i) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s, i));
        return std::string(p ? p : "");
    }
    // a text bound as NULL when empty, as the refresh binds an empty value
    static void vezi(sqlite3_stmt* s, int i, const std::string& v) {
        if (v.empty())
            sqlite3_bind_null(s, i);
        else
            sqlite3_bind_text(s, i, v.c_str(), -1, SQLITE_TRANSIENT);
    }

private:
    sqlite3* fDb = nullptr;
    std::vector<sqlite3_stmt*> fStavki;
};

// The baselines' result file: lines in the set's code page with CR LF.
class TRezultatOsnove {
public:
    explicit TRezultatOsnove(const std::string& pot)
        : fF(std::fopen(pot.c_str(), "wb")), fCd(iconv_open("CP1250", "UTF-8")) {}
    ~TRezultatOsnove() {
        if (fF) std::fclose(fF);
        iconv_close(fCd);
    }
    TRezultatOsnove(const TRezultatOsnove&) = delete;
    TRezultatOsnove& operator=(const TRezultatOsnove&) = delete;
    void vrstica(std::string v) {
        v += "\r\n";
        char izhod[1024];
        char* p = v.data();
        char* o = izhod;
        size_t vl = v.size(), il = sizeof izhod;
        iconv(fCd, &p, &vl, &o, &il);
        std::fwrite(izhod, 1, static_cast<size_t>(o - izhod), fF);
    }

private:
    FILE* fF;
    iconv_t fCd;
};

} // namespace merjenje
