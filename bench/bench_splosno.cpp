// The general transfer on a 100,000-row table with two master columns (masters of 100,000 rows
// each), on embedded installations, beside two baselines written directly in C++:
//   preparation — read the table with the sqlite3 API, write the DBF with shapelib through iconv;
//   refresh     — the plain per-row loop on the sqlite3 API (look up by key, insert or update,
//                 commit each; WAL, synchronous NORMAL).
// Each phase runs in a child process, so its memory peak (above what the child starts with) is
// its own.
//
//   build/bench/bench_splosno   (KVS_BENCH_VRSTIC: rows, 100,000; KVS_BENCH_DIR: scratch;
//                                KVS_BENCH_PONOVITEV: runs per phase, 3 — the fastest counts;
//                                KVS_BENCH_NIT=1 with KVS_BENCH_SAMO=osvezevanje: the CPU of the
//                                refresh's own thread, beside its reading-ahead thread;
//                                KVS_BENCH_DRUGIC=1: a second refresh, every row equal)
// It also runs the refresh with masters of 10,000 rows to show that the translation does not
// grow with the master's size.
#include "dolgobesedilo.h"
#include "kontekst.h"
#include "osvezevanje.h"
#include "paketno.h"
#include "poizvedba.h"
#include "priprava.h"
#include "seja.h"
#include "struktura.h"
#include "vgrajeno.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <shapefil.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iconv.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

int vrstic() {
    const char* s = std::getenv("KVS_BENCH_VRSTIC");
    return s ? std::atoi(s) : 100000;
}

const char* geslo = "bench";

struct TRezultat {
    double sekund = 0;
    double uporabniski = 0, sistemski = 0; // the phase's CPU time in user and kernel mode
    long maxRssKb = 0; // the phase's own peak: the child's peak less what it started with
};

// Resident memory now, in kB.
long rssKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& v : f.readAll().split('\n'))
        if (v.startsWith("VmRSS:")) return v.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Runs a phase in a child: its time and its own memory peak.
TRezultat vOtroku(const std::function<double()>& faza) {
    int cev[2];
    if (pipe(cev) != 0) std::abort();
    const pid_t pid = fork();
    if (pid == 0) {
        close(cev[0]);
        TRezultat r;
        const long zacetek = rssKb(); // what the child shares with the set-up
        rusage u0{};
        getrusage(RUSAGE_SELF, &u0);
        r.sekund = faza();
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        r.maxRssKb = u.ru_maxrss - zacetek;
        auto s = [](const timeval& a, const timeval& b) {
            return double(b.tv_sec - a.tv_sec) + double(b.tv_usec - a.tv_usec) / 1e6;
        };
        r.uporabniski = s(u0.ru_utime, u.ru_utime);
        r.sistemski = s(u0.ru_stime, u.ru_stime);
        if (write(cev[1], &r, sizeof r) != sizeof r) _exit(1);
        _exit(0);
    }
    close(cev[1]);
    TRezultat r;
    if (read(cev[0], &r, sizeof r) != sizeof r) r.sekund = -1;
    close(cev[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return r;
}

std::unique_ptr<TSeja> seja(const QString& imenik, const QString& upor) {
    auto s = std::make_unique<TSeja>();
    s->uporabnik = upor;
    s->geslo = QString::fromLatin1(geslo);
    s->baza = imenik;
    s->odpri();
    return s;
}

void izvedi(TSeja& s, const QString& sql) {
    TPoizvedba q(&s);
    q.sqlNastavi(sql);
    q.izvedi();
}

QString koda(const char* p, int i) {
    return QStringLiteral("%1%2").arg(QLatin1String(p)).arg(i, 7, 10, QLatin1Char('0'));
}

// Source (HOMA) and target (HOMA2): the target's masters carry other ids for the same codes; of
// the detail rows a half is missing, a quarter equal and a quarter different.
void pripraviNamestitev(const QString& imenik, int n, int mastrov) {
    for (const char* u : {"HOMA", "HOMA2"})
        vgrajeno::ustvariUporabnika(imenik, QLatin1String(u), QString::fromLatin1(geslo));
    auto s = seja(imenik, QStringLiteral("HOMA"));
    for (const char* sh : {"homa", "homa2"}) {
        const QString h = QLatin1String(sh);
        izvedi(*s, QStringLiteral("create table %1.m1 (id1 number(10) primary key, code1 "
                                  "varchar2(15) not null unique, name1 varchar2(60))")
                       .arg(h));
        izvedi(*s, QStringLiteral("create table %1.m2 (id2 number(10) primary key, code2 "
                                  "varchar2(15) not null unique, name2 varchar2(60))")
                       .arg(h));
        izvedi(*s, QStringLiteral("create table %1.t (id number(10) primary key, code varchar2(15) "
                                  "not null unique, opis varchar2(100), "
                                  "kol number(10), id1 number(10), id2 number(10), datum date)")
                       .arg(h));
    }
    TPoizvedba m(s.get());
    for (const char* sh : {"homa", "homa2"}) {
        const bool cilj = QLatin1String(sh) == QLatin1String("homa2");
        for (int k = 1; k <= 2; ++k) {
            m.sqlNastavi(QStringLiteral("insert into %1.m%2 values (:id, :code, :name)")
                             .arg(QLatin1String(sh))
                             .arg(k));
            m.deklariraj(QStringLiteral("id"), TTipSpremenljivke::Celo);
            for (int i = 1; i <= mastrov; ++i) {
                m.nastavi(QStringLiteral("id"), cilj ? i + 1000000 : i);
                m.nastavi(QStringLiteral("code"), koda(k == 1 ? "A" : "B", i));
                m.nastavi(QStringLiteral("name"), QStringLiteral("Ime šifre %1").arg(i));
                m.izvedi();
            }
        }
    }
    m.sqlNastavi(QStringLiteral("insert into homa.t values (:id, :code, :opis, :kol, :id1, :id2, "
                                "to_date(:datum,'DD.MM.YYYY HH24:MI:SS'))"));
    m.izbrisiSpremenljivke();
    m.deklariraj(QStringLiteral("id"), TTipSpremenljivke::Celo);
    m.deklariraj(QStringLiteral("kol"), TTipSpremenljivke::Celo);
    m.deklariraj(QStringLiteral("id1"), TTipSpremenljivke::Celo);
    m.deklariraj(QStringLiteral("id2"), TTipSpremenljivke::Celo);
    TPoizvedba c(s.get());
    c.sqlNastavi(QStringLiteral("insert into homa2.t values (:id, :code, :opis, :kol, :id1, :id2, "
                                "to_date(:datum,'DD.MM.YYYY HH24:MI:SS'))"));
    for (const char* v : {"id", "kol", "id1", "id2"})
        c.deklariraj(QLatin1String(v), TTipSpremenljivke::Celo);
    for (int i = 1; i <= n; ++i) {
        const int a = 1 + (i * 7) % mastrov, b = 1 + (i * 13) % mastrov;
        const QString opis = QStringLiteral("Vrstica čšž %1 opis").arg(i);
        const QString datum = QStringLiteral("%1.03.2024 10:%2:00")
                                  .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                  .arg(i % 60, 2, 10, QLatin1Char('0'));
        for (TPoizvedba* q : {&m, &c}) {
            const bool cilj = q == &c;
            if (cilj && i % 2 == 0) continue; // missing in the target
            q->nastavi(QStringLiteral("id"), cilj ? i + 5000000 : i);
            q->nastavi(QStringLiteral("code"), koda("T", i));
            q->nastavi(QStringLiteral("opis"), cilj && i % 4 == 1 ? QStringLiteral("staro") : opis);
            q->nastavi(QStringLiteral("kol"), i % 100);
            q->nastavi(QStringLiteral("id1"), cilj ? a + 1000000 : a);
            q->nastavi(QStringLiteral("id2"), cilj ? b + 1000000 : b);
            q->nastavi(QStringLiteral("datum"), datum);
            q->izvedi();
        }
    }
    s->commit();
}

void pisi(const QString& pot, const QString& besedilo) {
    QFile f(pot);
    f.open(QIODevice::WriteOnly);
    f.write(besedilo.toLatin1());
}

struct TOkolje {
    QTemporaryDir mapa{qEnvironmentVariable("KVS_BENCH_DIR", QDir::tempPath()) +
                       QStringLiteral("/kvs-bench-splosno-XXXXXX")};
    QString imenik = mapa.path() + QStringLiteral("/baza");
    QString prenos = mapa.path() + QStringLiteral("/prenos/");
    int n;
    // A fresh copy of another set-up (its installation and transfer files): each measured run
    // starts from the same state without building it again.
    struct TKopija {};
    TOkolje(const TOkolje& vir, TKopija) : n(vir.n) {
        QDirIterator it(vir.mapa.path(), QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString pot = it.next();
            const QString cilj = mapa.path() + pot.mid(vir.mapa.path().size());
            QDir().mkpath(QFileInfo(cilj).absolutePath());
            QFile::copy(pot, cilj);
        }
        QDir().mkpath(prenos);
    }
    explicit TOkolje(int vrst, int mastrov) : n(vrst) {
        QDir().mkpath(prenos);
        pripraviNamestitev(imenik, n, mastrov);
        pisi(prenos + QStringLiteral("M1.str"),
             QStringLiteral("TABELA=M1\r\nKLJUC=CODE1 "
                            "VARCHAR2\r\nSTRUKTURA\r\nID1,,INTEGER,10,0,,,\r\nCODE1,,VARCHAR2,15,,,"
                            ",\r\nNAME1,U,VARCHAR2,60,,,,\r\n"));
        pisi(prenos + QStringLiteral("M2.str"),
             QStringLiteral("TABELA=M2\r\nKLJUC=CODE2 "
                            "VARCHAR2\r\nSTRUKTURA\r\nID2,,INTEGER,10,0,,,\r\nCODE2,,VARCHAR2,15,,,"
                            ",\r\nNAME2,U,VARCHAR2,60,,,,\r\n"));
        pisi(prenos + QStringLiteral("T.str"),
             QStringLiteral(
                 "TABELA=T\r\nKLJUC=CODE VARCHAR2\r\nAUTO=ID begin:naslednji:=   "
                 "homa.getSequence('T');end;\r\nSTRUKTURA\r\n"
                 "ID,,INTEGER,10,0,,,\r\nCODE,,VARCHAR2,15,,,,\r\nOPIS,U,VARCHAR2,100,,,,\r\nKOL,U,"
                 "INTEGER,10,0,,,\r\n"
                 "ID1,U,INTEGER,10,0,,%1\r\nID2,U,INTEGER,10,0,,%2\r\nDATUM,U,DATE,7,,,,\r\n")
                 .arg(qEnvironmentVariableIsSet("KVS_BENCH_BREZ_MASTROV")
                          ? QString(",")
                          : QStringLiteral("CODE1,M1"),
                      qEnvironmentVariableIsSet("KVS_BENCH_BREZ_MASTROV")
                          ? QString(",")
                          : QStringLiteral("CODE2,M2")));
        // the masters' DBFs are prepared once, outside the measurements
        TUIStoritvePaketno ui;
        TKVS kvs(ui);
        prijava(kvs, QStringLiteral("HOMA"));
        for (const char* t : {"M1", "M2", "T"}) {
            naloziStrukturoPriprave(kvs, prenos + QLatin1String(t) + QStringLiteral(".str"));
            ustvariDBFStrukture(kvs, prenos + QLatin1String(t) + QStringLiteral(".DBF"));
            if (QLatin1String(t) != QLatin1String("T")) pripraviSplosno(kvs);
        }
    }
    void prijava(TKVS& kvs, const QString& upor) const {
        kvs.osOracle.uporabnik = upor;
        kvs.osOracle.geslo = QString::fromLatin1(geslo);
        kvs.osOracle.baza = imenik;
        kvs.osOracle.odpri();
        kvs.currUser = upor;
        // as in an installation whose main schema is the user's: homa.getSequence numbers the
        // target's table
        kvs.currUserAsHoma = upor;
        kvs.currSaveDir = prenos;
        kvs.pAutomatika = true;
        kvs.currDirLog = prenos;
    }
};

double priprava(const TOkolje& o) {
    TUIStoritvePaketno ui;
    TKVS kvs(ui);
    o.prijava(kvs, QStringLiteral("HOMA"));
    naloziStrukturoPriprave(kvs, o.prenos + QStringLiteral("T.str"));
    QElapsedTimer t;
    t.start();
    pripraviSplosno(kvs);
    SaveFileStringList(kvs);
    return t.nsecsElapsed() / 1e9;
}

double osvezevanje(const TOkolje& o) {
    TUIStoritvePaketno ui;
    TKVS kvs(ui);
    o.prijava(kvs, QStringLiteral("HOMA2"));
    kvs.tabOsSplosno.edOsvFile = o.prenos + QStringLiteral("T.str");
    preberiStrukturo(kvs);
    // KVS_BENCH_DRUGIC=1: the refresh measured is a second one, every row already equal
    if (qEnvironmentVariableIsSet("KVS_BENCH_DRUGIC")) btOsSplosnoClick(kvs);
    QElapsedTimer t;
    rusage u0{}, u1{};
    getrusage(RUSAGE_THREAD, &u0);
    t.start();
    btOsSplosnoClick(kvs);
    const double s = t.nsecsElapsed() / 1e9;
    getrusage(RUSAGE_THREAD, &u1);
    if (qEnvironmentVariableIsSet("KVS_BENCH_NIT"))
        std::fprintf(stderr, "main thread: %.2f s user, %.2f s sys, %ld vol %ld invol cs\n",
                     double(u1.ru_utime.tv_sec - u0.ru_utime.tv_sec) +
                         double(u1.ru_utime.tv_usec - u0.ru_utime.tv_usec) / 1e6,
                     double(u1.ru_stime.tv_sec - u0.ru_stime.tv_sec) +
                         double(u1.ru_stime.tv_usec - u0.ru_stime.tv_usec) / 1e6,
                     u1.ru_nvcsw - u0.ru_nvcsw, u1.ru_nivcsw - u0.ru_nivcsw);
    if (kvs.tabOsSplosno.edOsvNapak.size())
        std::fprintf(stderr, "napake pri osveževanju: %s\n",
                     qPrintable(kvs.tabOsSplosno.edOsvNapak));
    return s;
}

// Baseline: read with sqlite3, write the DBF with shapelib, text through iconv.
double osnovaPriprava(const TOkolje& o) {
    QElapsedTimer t;
    t.start();
    sqlite3* db = nullptr;
    sqlite3_open_v2(QDir(o.imenik).filePath(QStringLiteral("HOMA.db")).toUtf8().constData(), &db,
                    SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "select id, code, opis, kol, id1, id2, datum from t", -1, &st, nullptr);
    const std::string pot = (o.prenos + QStringLiteral("osnova_t.dbf")).toStdString();
    DBFHandle h = DBFCreateEx(pot.c_str(), "LDID/201");
    const char* imena[] = {"POPRAVI", "ID", "CODE", "OPIS", "KOL", "ID1", "ID2", "DATUM"};
    const int sirine[] = {1, 10, 15, 100, 10, 10, 10, 19};
    for (int i = 0; i < 8; ++i)
        DBFAddField(h, imena[i], FTString, sirine[i], 0);
    iconv_t cd = iconv_open("CP1250", "UTF-8");
    char izhod[512];
    int zapis = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        DBFWriteStringAttribute(h, zapis, 0, "*");
        for (int i = 0; i < 7; ++i) {
            const char* v = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            std::string s = v ? v : "";
            if (i == 6 && s.size() == 19)
                s = s.substr(8, 2) + "." + s.substr(5, 2) + "." + s.substr(0, 4) +
                    s.substr(10); // client date text
            char* vhod = s.data();
            size_t vl = s.size(), il = sizeof izhod - 1;
            char* o2 = izhod;
            iconv(cd, &vhod, &vl, &o2, &il);
            *o2 = 0;
            DBFWriteStringAttribute(h, zapis, i + 1, izhod);
        }
        ++zapis;
    }
    iconv_close(cd);
    DBFClose(h);
    sqlite3_finalize(st);
    sqlite3_close(db);
    return t.nsecsElapsed() / 1e9;
}

// Baseline: look up by key, insert or update, commit each.
double osnovaOsvezevanje(const TOkolje& o) {
    // the rows as the DBF holds them, read beforehand (not measured)
    struct V {
        std::string code, opis;
        long long kol, id1, id2;
        std::string datum;
    };
    std::vector<V> vrstice;
    {
        sqlite3* db = nullptr;
        sqlite3_open_v2(QDir(o.imenik).filePath(QStringLiteral("HOMA.db")).toUtf8().constData(),
                        &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "select code, opis, kol, id1+1000000, id2+1000000, datum from t", -1,
                           &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            vrstice.push_back({reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                               reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                               sqlite3_column_int64(st, 2), sqlite3_column_int64(st, 3),
                               sqlite3_column_int64(st, 4),
                               reinterpret_cast<const char*>(sqlite3_column_text(st, 5))});
        sqlite3_finalize(st);
        sqlite3_close(db);
    }
    QElapsedTimer t;
    t.start();
    sqlite3* db = nullptr;
    sqlite3_open(QDir(o.imenik).filePath(QStringLiteral("HOMA2.db")).toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr,
                 nullptr);
    sqlite3_stmt *isci, *vstavi, *popravi, *zacni, *potrdi, *naslednji;
    sqlite3_prepare_v2(db, "select opis, kol, id1, id2, datum from t where code=?1", -1, &isci,
                       nullptr);
    sqlite3_prepare_v2(db, "insert into t values (?1, ?2, ?3, ?4, ?5, ?6, ?7)", -1, &vstavi,
                       nullptr);
    sqlite3_prepare_v2(db, "update t set opis=?1, kol=?2, id1=?3, id2=?4, datum=?5 where code=?6",
                       -1, &popravi, nullptr);
    sqlite3_prepare_v2(db, "begin immediate", -1, &zacni, nullptr);
    sqlite3_prepare_v2(db, "commit", -1, &potrdi, nullptr);
    sqlite3_prepare_v2(db, "select max(id) from t", -1, &naslednji, nullptr);
    sqlite3_step(naslednji);
    long long id = sqlite3_column_int64(naslednji, 0);
    sqlite3_reset(naslednji);
    auto korak = [](sqlite3_stmt* s) {
        sqlite3_step(s);
        sqlite3_reset(s);
    };
    for (const V& v : vrstice) {
        sqlite3_bind_text(isci, 1, v.code.c_str(), -1, SQLITE_STATIC);
        const bool najden = sqlite3_step(isci) == SQLITE_ROW;
        const bool enak = najden &&
                          v.opis == reinterpret_cast<const char*>(sqlite3_column_text(isci, 0)) &&
                          sqlite3_column_int64(isci, 1) == v.kol;
        sqlite3_reset(isci);
        if (enak) continue;
        korak(zacni);
        if (!najden) {
            sqlite3_bind_int64(vstavi, 1, ++id);
            sqlite3_bind_text(vstavi, 2, v.code.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(vstavi, 3, v.opis.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int64(vstavi, 4, v.kol);
            sqlite3_bind_int64(vstavi, 5, v.id1);
            sqlite3_bind_int64(vstavi, 6, v.id2);
            sqlite3_bind_text(vstavi, 7, v.datum.c_str(), -1, SQLITE_STATIC);
            korak(vstavi);
        } else {
            sqlite3_bind_text(popravi, 1, v.opis.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int64(popravi, 2, v.kol);
            sqlite3_bind_int64(popravi, 3, v.id1);
            sqlite3_bind_int64(popravi, 4, v.id2);
            sqlite3_bind_text(popravi, 5, v.datum.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(popravi, 6, v.code.c_str(), -1, SQLITE_STATIC);
            korak(popravi);
        }
        korak(potrdi);
    }
    for (sqlite3_stmt* s : {isci, vstavi, popravi, zacni, potrdi, naslednji})
        sqlite3_finalize(s);
    sqlite3_close(db);
    return t.nsecsElapsed() / 1e9;
}

void izpisi(const char* ime, int n, const TRezultat& r) {
    std::printf("%-44s %8.3f s %10.0f vrstic/s %8.1f MB  (CPU %.2f s user, %.2f s sys)\n", ime,
                r.sekund, n / r.sekund, r.maxRssKb / 1024.0, r.uporabniski, r.sistemski);
}

} // namespace

int main() {
    const int n = vrstic();
    // KVS_BENCH_SAMO=priprava|osvezevanje|osnova (the refresh's baseline) runs that phase alone, in
    // this process (for a profiler)
    const QString samo = qEnvironmentVariable("KVS_BENCH_SAMO");
    if (!samo.isEmpty()) {
        TOkolje o(n, n);
        if (samo != QLatin1String("priprava")) priprava(o);
        ::sync();
        // KVS_BENCH_PERF_CTL: perf's control fifo (perf record -D -1 --control fifo:…), so the
        // profile holds the measured phase only
        if (const QByteArray ctl = qgetenv("KVS_BENCH_PERF_CTL"); !ctl.isEmpty()) {
            QFile f(QString::fromLocal8Bit(ctl));
            if (f.open(QIODevice::WriteOnly)) f.write("enable\n");
        }
        const double s = samo == QLatin1String("priprava") ? priprava(o)
                         : samo == QLatin1String("osnova") ? osnovaOsvezevanje(o)
                                                           : osvezevanje(o);
        std::printf("%s: %.3f s, %.0f vrstic/s\n", qPrintable(samo), s, n / s);
        return 0;
    }
    // KVS_BENCH_PONOVITEV: runs of each phase (3); a phase and its baseline take turns, each on a
    // fresh copy of the same set-up, and the fastest run of each counts (the machine is shared)
    const int ponovitev = std::max(1, qEnvironmentVariableIntValue("KVS_BENCH_PONOVITEV") > 0
                                          ? qEnvironmentVariableIntValue("KVS_BENCH_PONOVITEV")
                                          : 3);
    std::printf("general transfer, %d rows, two master columns; fastest of %d runs each\n", n,
                ponovitev);
    using TFaza = std::function<double(const TOkolje&)>;
    auto najboljsi = [&](const TOkolje& vzorec, const std::vector<TFaza>& faze) {
        std::vector<TRezultat> best(faze.size());
        for (int r = 0; r < ponovitev; ++r)
            for (size_t i = 0; i < faze.size(); ++i) {
                const TOkolje o(vzorec, TOkolje::TKopija{});
                ::sync(); // the copy reaches the disk before, not during, the measured phase
                const TRezultat x = vOtroku([&] { return faze[i](o); });
                if (r == 0 || x.sekund < best[i].sekund) {
                    const long rss = std::max(best[i].maxRssKb, x.maxRssKb);
                    best[i] = x;
                    best[i].maxRssKb = rss;
                } else {
                    best[i].maxRssKb = std::max(best[i].maxRssKb, x.maxRssKb);
                }
            }
        return best;
    };
    for (int mastrov : {n, std::max(1, n / 10)}) {
        std::printf("-- masters of %d rows\n", mastrov);
        TOkolje vzorec(n, mastrov);
        // a direction and its baseline, and how their times per row compare
        auto par = [&](const char* smer, const TFaza& kvs, const char* osnova, const TFaza& f) {
            const auto r = najboljsi(vzorec, {kvs, f});
            izpisi((std::string(smer) + " (kvs)").c_str(), n, r[0]);
            izpisi((std::string(smer) + " baseline (" + osnova + ")").c_str(), n, r[1]);
            std::printf("%-44s %8.2fx\n", (std::string(smer) + " / baseline, time per row").c_str(),
                        r[0].sekund / r[1].sekund);
        };
        if (mastrov == n) par("preparation", priprava, "sqlite3 + shapelib", osnovaPriprava);
        priprava(vzorec); // the refresh reads the table the preparation writes
        if (mastrov == n) {
            par("refresh", osvezevanje, "sqlite3 per-row loop", osnovaOsvezevanje);
        } else {
            izpisi("refresh (kvs)", n, najboljsi(vzorec, {osvezevanje})[0]);
        }
    }
    return 0;
}
