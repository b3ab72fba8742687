// What a refresh does per row — look up by key, insert or update, commit — through the database
// layer on an embedded installation, beside the same loop written directly on the sqlite3 C API
// (same file layout, same pragmas), in one run.
//
//   build/bench/bench_db [--benchmark_filter=...]
// KVS_BENCH_VRSTIC sets the rows per loop (100,000), KVS_BENCH_DIR the scratch directory.
#include "narecje.h"
#include "poizvedba.h"
#include "qtzaledje.h"
#include "seja.h"
#include "vgrajeno.h"

#include <QCoreApplication>

#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>

namespace {

// Falls back to 100,000 rows. A non-numeric value makes atoi return 0, which gives empty loops.
int vrstic() {
    const char* s = std::getenv("KVS_BENCH_VRSTIC");
    return s ? std::atoi(s) : 100000;
}

// The unique pair (sifra000, kljuc000) is the key both loops look up and update by; id___000 is
// the primary key they assign on insert.
const char* kTabela =
    "create table homa.kg000ss0 (id___000 number(10) primary key, sifra000 varchar2(10) not null,"
    " kljuc000 varchar2(20) not null, opis_000 varchar2(2000), opis1000 varchar2(60), stat_000 "
    "char(1) not null,"
    " datumipl date, user_ipl varchar2(30), unique (sifra000, kljuc000))";

// sifra takes i / 100 padded to four digits and kljuc takes i % 100 padded to two, so i = 12345
// gives S0123 and K45. Every non-negative i therefore maps to its own key pair.
QString sifra(int i) {
    return QStringLiteral("S%1").arg(i / 100, 4, 10, QLatin1Char('0'));
}
QString kljuc(int i) {
    return QStringLiteral("K%1").arg(i % 100, 2, 10, QLatin1Char('0'));
}
// The round number makes the setup text (round 0) differ from the loop's text (round 1), so a row
// found in the loop always takes the update path. The letters č, š and ž keep non-ASCII text in
// play.
QString opis(int i, int krog) {
    return QStringLiteral("Vrednost čšž %1 krog %2").arg(i).arg(krog);
}

// A fresh installation with the table and every other row already there.
struct TPriprava {
    // Each TPriprava owns its own temporary directory under KVS_BENCH_DIR or the system temp path.
    // The directory is removed when the object is destroyed, so every iteration starts afresh.
    QTemporaryDir mapa{qEnvironmentVariable("KVS_BENCH_DIR", QDir::tempPath()) +
                       QStringLiteral("/kvs-bench-db-XXXXXX")};
    QString imenik = mapa.path() + QStringLiteral("/baza");
    // Inserts only even i with id i + 1 (ids 1, 3, 5, …) and commits once. In the measured loop,
    // half the rows are therefore found and updated and half are inserted.
    TPriprava() {
        vgrajeno::ustvariUporabnika(imenik, QStringLiteral("HOMA"), QStringLiteral("geslo"));
        TSeja s;
        s.uporabnik = QStringLiteral("HOMA");
        s.geslo = QStringLiteral("geslo");
        s.baza = imenik;
        s.odpri();
        TPoizvedba q(&s);
        q.sqlNastavi(QString::fromLatin1(kTabela));
        q.izvedi();
        q.sqlNastavi(QStringLiteral(
            "insert into homa.kg000ss0 (id___000,sifra000,kljuc000,opis_000,stat_000) values "
            "(:id,:s,:k,:o,'1')"));
        q.deklariraj(QStringLiteral("id"), TTipSpremenljivke::Celo);
        for (int i = 0; i < vrstic(); i += 2) {
            q.nastavi(QStringLiteral("id"), i + 1);
            q.nastavi(QStringLiteral("s"), sifra(i));
            q.nastavi(QStringLiteral("k"), kljuc(i));
            q.nastavi(QStringLiteral("o"), opis(i, 0));
            q.izvedi();
        }
        s.commit();
    }
};

// The same loop through the layer on the Oracle back end's ODBC path, against the SQLite ODBC
// driver on a copy of the same file (the dialect translation off: the texts are plain SQL here).
void zanka(benchmark::State& state, bool odbc) {
    const int n = vrstic();
    for (auto _ : state) {
        // Building the installation and preparing the statements is excluded from the timing; only
        // the row loop counts.
        state.PauseTiming();
        TPriprava p;
        TSeja s;
        s.uporabnik = QStringLiteral("HOMA");
        s.geslo = QStringLiteral("geslo");
        s.baza = p.imenik;
        // On the ODBC path the session opens through a global alias whose connection string names
        // the installation's HOMA.db with SyncPragma NORMAL.
        if (odbc) {
            TAliasi::globalni().nastavi(
                QStringLiteral("BENCH_ODBC"),
                QStringLiteral("odbc:DRIVER=SQLite3;SyncPragma=NORMAL;Database=") +
                    QDir(p.imenik).filePath(QStringLiteral("HOMA.db")));
            s.baza = QStringLiteral("BENCH_ODBC");
        }
        s.odpri();
        TPoizvedba isci(&s), vstavi(&s), popravi(&s), id(&s);
        // The bare table name is used on ODBC, because those texts reach SQLite as written.
        const QString tabela = odbc ? QStringLiteral("kg000ss0") : QStringLiteral("homa.kg000ss0");
        isci.sqlDodaj(QStringLiteral("select * from %1 where sifra000=:s000 and "
                                     "rTrim(kljuc000)=:kljuc000 order by stat_000 desc")
                          .arg(tabela));
        vstavi.sqlDodaj(
            QStringLiteral(
                "insert into %1 "
                "(sifra000,kljuc000,opis_000,opis1000,stat_000,id___000,datumipl,user_ipl) ")
                .arg(tabela));
        // Only the date and user expressions differ between the two paths: SQLite's datetime and a
        // literal on ODBC, and sysdate with homa.pckLogParam.getUser on the layer, which the layer
        // has to translate.
        vstavi.sqlDodaj(odbc ? QStringLiteral(" values(:sifra000,:kljuc000,:opis_000,:opis1000,'1',"
                                              ":id___000,datetime('now','localtime'),'HOMA') ")
                             : QStringLiteral(" values(:sifra000,:kljuc000,:opis_000,:opis1000,'1',"
                                              ":id___000,sysdate,homa.pckLogParam.getUser) "));
        vstavi.deklariraj(QStringLiteral("id___000"), TTipSpremenljivke::Celo);
        popravi.sqlDodaj(
            QStringLiteral("update %1 set opis_000=:opis_000,opis1000=:opis1000,stat_000='1' ")
                .arg(tabela));
        popravi.sqlDodaj(QStringLiteral("  where sifra000=:sifra000 and kljuc000=:kljuc000"));
        state.ResumeTiming();
        // New ids start at n + 1. The setup's ids stop at or below n − 1, so with n = 100,000 they
        // end at 99,999 and inserts use 100,001 upward without collision.
        qint64 novi = n + 1;
        // For each row: look up by key, insert if it is absent, update only if opis_000 differs,
        // and commit every row, even one that needed no write.
        for (int i = 0; i < n; ++i) {
            const QString s0 = sifra(i), k0 = kljuc(i), o = opis(i, 1);
            isci.nastavi(QStringLiteral("s000"), s0);
            isci.nastavi(QStringLiteral("kljuc000"), k0);
            isci.odpri();
            const bool najden = !isci.eof();
            const bool enak = najden && isci.polje(QStringLiteral("opis_000")).tekst() == o;
            // The cursor is closed before the write, so the lookup holds nothing open while the
            // same table is changed.
            isci.zapri();
            if (!najden) {
                vstavi.nastavi(QStringLiteral("sifra000"), s0);
                vstavi.nastavi(QStringLiteral("kljuc000"), k0);
                vstavi.nastavi(QStringLiteral("opis_000"), o);
                vstavi.nastavi(QStringLiteral("opis1000"), QString());
                vstavi.nastavi(QStringLiteral("id___000"), novi++);
                vstavi.izvedi();
            } else if (!enak) {
                popravi.nastavi(QStringLiteral("opis_000"), o);
                popravi.nastavi(QStringLiteral("opis1000"), QString());
                popravi.nastavi(QStringLiteral("sifra000"), s0);
                popravi.nastavi(QStringLiteral("kljuc000"), k0);
                popravi.izvedi();
            }
            s.commit();
        }
        // Closing the session is kept outside the timing, as the setup is.
        state.PauseTiming();
        s.zapri();
        state.ResumeTiming();
    }
    // Rows per second is n times the number of iterations, reported as a rate over the measured
    // time.
    state.counters["vrstic/s"] = benchmark::Counter(static_cast<double>(n) * state.iterations(),
                                                    benchmark::Counter::kIsRate);
}

// The same loop with the sqlite3 C API: statements prepared once, text bound as UTF-8.
void BM_Neposredno(benchmark::State& state) {
    const int n = vrstic();
    // Aborts when a statement fails to prepare, so a bad text stops the run instead of leaving a
    // null statement to be stepped.
    auto pripravi = [](sqlite3* db, const char* sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) std::abort();
        return st;
    };
    for (auto _ : state) {
        state.PauseTiming();
        TPriprava p;
        sqlite3* db = nullptr;
        // The main database is in memory and the installation file is attached as HOMA, so
        // homa.kg000ss0 resolves. WAL and synchronous NORMAL are set on the attached file to match
        // the layer's setup.
        sqlite3_open(":memory:", &db);
        const QByteArray pot = QDir(p.imenik).filePath(QStringLiteral("HOMA.db")).toUtf8();
        sqlite3_exec(db,
                     ("ATTACH '" + pot +
                      "' AS HOMA; PRAGMA HOMA.journal_mode=WAL; PRAGMA HOMA.synchronous=NORMAL")
                         .constData(),
                     nullptr, nullptr, nullptr);
        sqlite3_stmt* isci = pripravi(db, "select * from homa.kg000ss0 where sifra000=?1 and "
                                          "rtrim(kljuc000)=?2 order by stat_000 desc");
        sqlite3_stmt* vstavi = pripravi(
            db,
            "insert into homa.kg000ss0 "
            "(sifra000,kljuc000,opis_000,opis1000,stat_000,id___000,datumipl,user_ipl)"
            " values(?1,?2,?3,?4,'1',?5,strftime('%Y-%m-%d %H:%M:%S','now','localtime'),'HOMA')");
        sqlite3_stmt* popravi =
            pripravi(db, "update homa.kg000ss0 set opis_000=?1,opis1000=?2,stat_000='1' where "
                         "sifra000=?3 and kljuc000=?4");
        // BEGIN and COMMIT are prepared once like the rest. korak steps and resets a statement and
        // ignores its result.
        sqlite3_stmt* zacni = pripravi(db, "BEGIN IMMEDIATE");
        sqlite3_stmt* potrdi = pripravi(db, "COMMIT");
        auto korak = [](sqlite3_stmt* st) {
            sqlite3_step(st);
            sqlite3_reset(st);
        };
        state.ResumeTiming();
        sqlite3_int64 novi = n + 1;
        for (int i = 0; i < n; ++i) {
            const QByteArray s0 = sifra(i).toUtf8(), k0 = kljuc(i).toUtf8(),
                             o = opis(i, 1).toUtf8();
            sqlite3_bind_text(isci, 1, s0.constData(), static_cast<int>(s0.size()), SQLITE_STATIC);
            sqlite3_bind_text(isci, 2, k0.constData(), static_cast<int>(k0.size()), SQLITE_STATIC);
            // With select *, column 3 is opis_000 in the table's column order (id___000, sifra000,
            // kljuc000, opis_000). A NULL text reads as not equal.
            const bool najden = sqlite3_step(isci) == SQLITE_ROW;
            bool enak = false;
            if (najden) {
                const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(isci, 3));
                enak = t && o == QByteArray(t, sqlite3_column_bytes(isci, 3));
            }
            // The lookup is reset before any write, so it runs in autocommit and leaves no read
            // open on the table.
            sqlite3_reset(isci);
            // A transaction is opened only when there is something to write, with the same insert
            // or update choice as the layer loop.
            if (!najden) {
                korak(zacni);
                sqlite3_bind_text(vstavi, 1, s0.constData(), static_cast<int>(s0.size()),
                                  SQLITE_STATIC);
                sqlite3_bind_text(vstavi, 2, k0.constData(), static_cast<int>(k0.size()),
                                  SQLITE_STATIC);
                sqlite3_bind_text(vstavi, 3, o.constData(), static_cast<int>(o.size()),
                                  SQLITE_STATIC);
                sqlite3_bind_null(vstavi, 4);
                sqlite3_bind_int64(vstavi, 5, novi++);
                korak(vstavi);
            } else if (!enak) {
                korak(zacni);
                sqlite3_bind_text(popravi, 1, o.constData(), static_cast<int>(o.size()),
                                  SQLITE_STATIC);
                sqlite3_bind_null(popravi, 2);
                sqlite3_bind_text(popravi, 3, s0.constData(), static_cast<int>(s0.size()),
                                  SQLITE_STATIC);
                sqlite3_bind_text(popravi, 4, k0.constData(), static_cast<int>(k0.size()),
                                  SQLITE_STATIC);
                korak(popravi);
            }
            // Commits only if a transaction was opened. A row whose text already matches touches
            // neither BEGIN nor COMMIT.
            if (!sqlite3_get_autocommit(db)) korak(potrdi);
        }
        state.PauseTiming();
        // Every statement is finalized before sqlite3_close.
        for (sqlite3_stmt* st : {isci, vstavi, popravi, zacni, potrdi})
            sqlite3_finalize(st);
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.counters["vrstic/s"] = benchmark::Counter(static_cast<double>(n) * state.iterations(),
                                                    benchmark::Counter::kIsRate);
}

// What a statement costs once, when it is prepared (never per execution): the tokens read into
// the model and the text translated for the embedded engine.
void BM_Razclenitev(benchmark::State& state) {
    // The same three statements as the loop, plus a PL/SQL block with an output bind, are each
    // parsed and translated for user HOMA.
    const QString stavki[] = {
        QStringLiteral("select * from homa.kg000ss0 where sifra000=:s000 and "
                       "rTrim(kljuc000)=:kljuc000 order by stat_000 desc"),
        QStringLiteral("insert into homa.kg000ss0 "
                       "(sifra000,kljuc000,opis_000,opis1000,stat_000,id___000,datumipl,user_ipl) "
                       " values(:sifra000,:kljuc000,:opis_000,:opis1000,'1',:id___000,sysdate,"
                       "homa.pckLogParam.getUser) "),
        QStringLiteral("update homa.kg000ss0 set opis_000=:opis_000,opis1000=:opis1000,"
                       "stat_000='1' where sifra000=:sifra000 and kljuc000=:kljuc000"),
        QStringLiteral("begin :naslednji:=homa.getSequence('KG000SS0'); end;")};
    for (auto _ : state)
        for (const QString& t : stavki) {
            benchmark::DoNotOptimize(razcleniStavek(t));
            benchmark::DoNotOptimize(prevediOracle(t, QStringLiteral("HOMA")));
        }
    // Each iteration handles four statements, so the rate is 4 × iterations.
    state.counters["stavkov/s"] = benchmark::Counter(4.0 * static_cast<double>(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}

void BM_Sloj(benchmark::State& state) {
    zanka(state, false);
}
void BM_SlojOdbc(benchmark::State& state) {
    zanka(state, true);
}

// The row loops run three fixed iterations on wall-clock time, since their setup is paused out.
// The parsing benchmark lets the library choose its iteration count.
BENCHMARK(BM_Neposredno)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sloj)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Razclenitev)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SlojOdbc)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv); // QtSql loads its drivers as plug-ins
    registrirajQtZaledja();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
