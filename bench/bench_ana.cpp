// The analyses' CLOB path on embedded installations: definitions with XML documents prepared
// (the CLOB read, the DBT written) and refreshed into an empty target (the DBT read, the
// code-page decoding, empty_clob() and the write through the locator, a commit each), beside a
// baseline on the sqlite3 API that inserts the same texts with a commit each (WAL, synchronous
// NORMAL). MB/s of documents both ways, and each phase's peak memory (its own process).
//
//   build/bench/bench_ana       200 documents of 1 MB and 10,000 of 4 KB (KVS_BENCH_PONOVITEV
//                               runs, 3; KVS_BENCH_DIR scratch)
//   build/bench/bench_ana faza PHASE DIR   one phase (priprava, osvezevanje, osnova) on a copy
#include "ana.h"
#include "kontekst.h"
#include "merjenje.h"
#include "paketno.h"
#include "poizvedba.h"
#include "seja.h"
#include "vgrajeno.h"
#include "vzorec.h"

#include <QCoreApplication>

#include <sqlite3.h>

#include <cstdio>
#include <string>

namespace {

using namespace merjenje;

// Both the installation setup and the baseline get their texts through this one call, so for the
// same index and size they ask for the same document.
QString dokument(int i, qint64 velikost) {
    return vzorec::dokumentAnalize(i, velikost);
}

// Creates users HOMA and HOMA2, then builds the same tables, index and HC row in schemas homa and
// homa2 through HOMA's session. Only homa receives the n documents with their definitions, so
// homa2 is the empty target the refresh fills.
void pripraviNamestitev(const QString& imenik, int n, qint64 velikost) {
    for (const char* u : {"HOMA", "HOMA2"})
        vgrajeno::ustvariUporabnika(imenik, QLatin1String(u), QString::fromLatin1(geslo));
    auto s = seja(imenik, QStringLiteral("HOMA"));
    TPoizvedba q(s.get());
    for (const char* sh : {"homa", "homa2"}) {
        const QString h = QLatin1String(sh);
        // Each text has its schema substituted for %1. The ka055hc0 row with sifra055 1 is the one
        // every definition below points at through its sifra055 column.
        for (const QString& sql :
             {QStringLiteral("create table %1.ka055hc0 (sifra055 number(10) primary key, "
                             "code_055 varchar2(10) not null, stat_055 char(1))"),
              QStringLiteral("create table %1.i_xml_x03 (sifrax03 number(10) primary key, "
                             "type_x03 varchar2(10), xml__003 clob, stat_x03 char(1) not null, "
                             "datumipl date, user_ipl varchar2(30))"),
              QStringLiteral("create table %1.pr908cxr (sifra908 number(10) primary key, sifrd908 "
                             "number(10), sifra055 number(10), sifrax03 number(10), desc_908 "
                             "varchar2(100), type_908 varchar2(10), filtr908 varchar2(255), "
                             "date_908 date, stat_908 char(1) not null, datumipl date, user_ipl "
                             "varchar2(30), code_908 varchar2(10))"),
              QStringLiteral("create index %1.pr908cxr_c on %1.pr908cxr (code_908)"),
              QStringLiteral("insert into %1.ka055hc0 values (1, 'HC1', '1')")}) {
            q.sqlNastavi(sql.arg(h));
            q.izvedi();
        }
    }
    // Both inserts are prepared once and rebound per row. Declaring x as Clob makes the document
    // travel as a CLOB rather than as a plain string.
    TPoizvedba x(s.get()), d(s.get());
    x.sqlNastavi(QStringLiteral("insert into homa.i_xml_x03 (sifrax03, type_x03, xml__003, "
                                "stat_x03, datumipl, user_ipl) values (:i, 'ANA', :x, '1', "
                                "sysdate, 'HOMA')"));
    x.deklariraj(QStringLiteral("i"), TTipSpremenljivke::Celo);
    x.deklariraj(QStringLiteral("x"), TTipSpremenljivke::Clob);
    // :i appears twice, as sifra908 and sifrax03, so definition i points at document i. The code
    // A1, A2, … fills the indexed code_908 column.
    d.sqlNastavi(QStringLiteral("insert into homa.pr908cxr (sifra908, sifra055, sifrax03, "
                                "desc_908, type_908, date_908, stat_908, datumipl, user_ipl, "
                                "code_908) values (:i, 1, :i, 'Analiza', 'T', sysdate, '1', "
                                "sysdate, 'HOMA', :c)"));
    d.deklariraj(QStringLiteral("i"), TTipSpremenljivke::Celo);
    for (int i = 1; i <= n; ++i) {
        x.nastavi(QStringLiteral("i"), i);
        x.nastavi(QStringLiteral("x"), dokument(i, velikost));
        x.izvedi();
        d.nastavi(QStringLiteral("i"), i);
        d.nastavi(QStringLiteral("c"), QStringLiteral("A%1").arg(i));
        d.izvedi();
        // Commits every 50 pairs and once more after the loop for any remainder. With n = 10,000
        // that is 200 commits in the loop and a final one with nothing pending; with n = 200 it is
        // 4 in the loop.
        if (i % 50 == 0) s->commit();
    }
    s->commit();
}

// Builds one sample directory per case: the prenos directory, the installation under baza, and a
// preparation run as HOMA. All of this happens before any phase is measured, so every phase run
// from this directory starts from that prepared state.
struct TOkolje : TMapa {
    explicit TOkolje(int n, qint64 velikost) : TMapa("kvs-bench-ana") {
        QDir().mkpath(pot() + QStringLiteral("/prenos"));
        pripraviNamestitev(pot() + QStringLiteral("/baza"), n, velikost);
        TUIStoritvePaketno ui;
        TKVS kvs(ui);
        prijava(kvs, pot() + QStringLiteral("/baza"), pot() + QStringLiteral("/prenos/"),
                QStringLiteral("HOMA"));
        pripraviAnalize(kvs);
    }
};

// Login happens outside the measurement; only pripraviAnalize is timed.
void priprava(const QString& mapa, const TMoznosti&, TRezultat& r) {
    TUIStoritvePaketno ui;
    TKVS kvs(ui);
    prijava(kvs, mapa + QStringLiteral("/baza"), mapa + QStringLiteral("/prenos/"),
            QStringLiteral("HOMA"));
    izmeri(r, false, [&] { pripraviAnalize(kvs); });
}

// Logs in as HOMA2, the empty target, so the refresh inserts every definition and document as new.
void osvezevanje(const QString& mapa, const TMoznosti&, TRezultat& r) {
    TUIStoritvePaketno ui;
    TKVS kvs(ui);
    prijava(kvs, mapa + QStringLiteral("/baza"), mapa + QStringLiteral("/prenos/"),
            QStringLiteral("HOMA2"));
    // Before timing starts, the refresh's source path is set to the save directory the login
    // established.
    kvs.tabOsveziSKS.edPotSKS = kvs.currSaveDir;
    izmeri(r, false, [&] { osveziAnalize(kvs); });
    // After the timed part, the run's rounds and the refresh table's counters are copied out and
    // reported on stderr.
    r.krogi = kvs.p_krogiTeka;
    const TabOsveziAnaMedHC& s = kvs.tabOsveziAnaMedHC;
    std::fprintf(stderr, "kvs: %s new, %s errors\n", qPrintable(s.ed908Novih),
                 qPrintable(s.ed908Nap + s.edXMLNap));
}

// Baseline: the same texts inserted into the target's table, a commit each.
void osnova(const QString& mapa, const TMoznosti&, TRezultat& r) {
    // Reads the count and size from the environment that main sets for each case. The defaults,
    // 200 and 1 MiB, match the first case.
    const int n = okoljeInt("KVS_BENCH_DOKUMENTOV", 200);
    const qint64 velikost = okoljeInt("KVS_BENCH_VELIKOST", 1 << 20);
    // The texts are built and converted to UTF-8 before timing. They outlive the loop, which is
    // why they can be bound with SQLITE_STATIC.
    std::vector<QByteArray> besedila;
    for (int i = 1; i <= n; ++i)
        besedila.push_back(dokument(i, velikost).toUtf8());
    // Writes straight into the target's database file, into the same document table the refresh
    // fills.
    TBazaOsnove db((mapa + QStringLiteral("/baza/HOMA2.db")).toStdString());
    sqlite3_stmt* ins = db.pripravi("INSERT INTO I_XML_X03 (SIFRAX03, TYPE_X03, XML__003, "
                                    "STAT_X03) VALUES (?1, 'ANA', ?2, '1')");
    izmeri(r, false, [&] {
        for (int i = 0; i < n; ++i) {
            // Each document gets its own BEGIN and COMMIT, matching the refresh's commit per
            // document. Ids run from 1 to n.
            TBazaOsnove::korak(db.pripravi("BEGIN"));
            sqlite3_bind_int(ins, 1, i + 1);
            sqlite3_bind_text(ins, 2, besedila[size_t(i)].constData(),
                              int(besedila[size_t(i)].size()), SQLITE_STATIC);
            TBazaOsnove::korak(ins);
            TBazaOsnove::korak(db.pripravi("COMMIT"));
        }
    });
}

// MB/s is decimal megabytes over wall seconds, and CPU is user plus system time. For example,
// 209.7 MB in 2 s prints 104.9 MB/s, and a maxRssKb of 512,000 prints a peak of 500.0 MB.
void porocilo(const char* ime, double mb, const TRezultat& r) {
    std::printf("%-40s %8.3f s %8.1f MB/s  CPU %6.2f s  peak %7.1f MB\n", ime, r.sekund,
                mb / r.sekund, r.uporabniski + r.sistemski, r.maxRssKb / 1024.0);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // "faza PHASE DIR" runs one named phase against the given directory and returns its result as
    // the exit code.
    if (argc == 4 && QLatin1String(argv[1]) == QLatin1String("faza"))
        return fazaVProcesu({{QStringLiteral("priprava"), priprava},
                             {QStringLiteral("osvezevanje"), osvezevanje},
                             {QStringLiteral("osnova"), osnova}},
                            QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    // Two cases are run: 200 documents of 1 MiB, and 10,000 of 4 KiB.
    for (const auto& [n, velikost] :
         {std::pair{200, qint64(1) << 20}, std::pair{10000, qint64(4096)}}) {
        // The sizes go through the environment so that a phase run in its own process, such as
        // osnova, sees the same case.
        qputenv("KVS_BENCH_DOKUMENTOV", QByteArray::number(n));
        qputenv("KVS_BENCH_VELIKOST", QByteArray::number(velikost));
        // The result is in decimal megabytes: 200 × 1,048,576 / 1e6 ≈ 209.7, and 10,000 × 4,096 /
        // 1e6 ≈ 41.0.
        const double mb = double(n) * double(velikost) / 1e6;
        std::printf(
            "-- %d documents of %lld KB (%.0f MB); fastest of %d, each in a fresh process\n", n,
            static_cast<long long>(velikost / 1024), mb, ponovitev());
        // Each case gets its own sample directory, built once and shared by its three phases.
        TOkolje vzorec(n, velikost);
        const TRezultat p = najboljsi(vzorec, QStringLiteral("priprava"), {});
        const TRezultat o = najboljsi(vzorec, QStringLiteral("osvezevanje"), {});
        const TRezultat b = najboljsi(vzorec, QStringLiteral("osnova"), {});
        porocilo("preparation (kvs)", mb, p);
        porocilo("refresh into an empty target (kvs)", mb, o);
        krogi(o.krogi);
        porocilo("baseline (sqlite3 inserts, commit each)", mb, b);
        // Both sides move the same megabytes, so the baseline's time over the refresh's time
        // equals their MB/s ratio. A baseline of 1 s against a refresh of 2 s prints 0.50x.
        std::printf("%-40s %.2fx of the baseline's MB/s\n", "refresh", b.sekund / o.sekund);
    }
    return 0;
}
