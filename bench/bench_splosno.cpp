// The general transfer on a table with two master columns, on embedded installations, beside
// baselines written directly in C++ that do the same work:
//   preparation — read the table with the sqlite3 API, write the DBF with shapelib through iconv;
//   refresh     — read the DBF with shapelib through iconv, look up each master code and each
//                 key per row, compare the same five columns, number new rows, write the result
//                 lines, insert or update and commit per row (WAL, synchronous NORMAL).
// Every measured phase runs in a fresh process on a fresh copy of one set-up, so its wall time,
// CPU time and peak resident memory are its own; the fastest of KVS_BENCH_PONOVITEV runs counts.
//
//   build/bench/bench_splosno          the report (KVS_BENCH_VRSTIC rows, 100,000;
//                                      KVS_BENCH_DIR scratch; KVS_BENCH_PONOVITEV runs, 3;
//                                      KVS_BENCH_ZAKASNITEV_VRSTIC rows of the delayed runs,
//                                      100,000; KVS_BENCH_BREZ_ZAKASNITVE=1 leaves them out)
//   build/bench/bench_splosno pomnilnik  peak memory of a refresh of KVS_BENCH_VRSTIC rows
//                                      with masters of as many rows, of 100,000 and of 10,000
//   build/bench/bench_splosno pripravi   a set-up of KVS_BENCH_VRSTIC rows, kept; its path
//   build/bench/bench_splosno faza PHASE DIR   one phase (priprava, osnova-priprava, osvezevanje,
//                                      osnova) on such a set-up, which it changes (copy it
//                                      first), for a profiler; the report runs its phases so
//                                      (KVS_BENCH_DRUGIC, KVS_BENCH_POVRSTICAH, KVS_BENCH_COMMIT,
//                                      KVS_BENCH_ZAKASNITEV_MS: its options)
#include "dolgobesedilo.h"
#include "kontekst.h"
#include "merjenje.h"
#include "osvezevanje.h"
#include "paketno.h"
#include "poizvedba.h"
#include "priprava.h"
#include "seja.h"
#include "struktura.h"
#include "vgrajeno.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using namespace merjenje;

// The rows of the target beside the source's: which are missing and which differ.
struct TProfil {
    // With manjka 2, rows 2, 4, 6 and so on exist only in the source; the value must be at least
    // 1, since it is used as a modulus and a divisor.
    int manjka;  // every manjka-th row is missing in the target
    // Counted on i / manjka, so among the rows the target keeps, every razlika-th such quotient
    // marks a changed row.
    int razlika; // every razlika-th row (of the others) differs
};
// Traced: i=1 gives (1/2)%2 = 0, so it differs; i=3 gives 1, so it is equal; i=5 gives 2, so it
// differs; every even i is missing.
constexpr TProfil polovica{2, 2}; // half new, a quarter changed, a quarter equal
// Rows whose number is a multiple of 100 are missing; the rest differ only while (i/100)%10 is 0,
// that is i below 100, then i from 1000 to 1099, and so on.
constexpr TProfil malo{100, 10};  // 1% new, 10% changed

// Runs one statement on the session through a throwaway query object; any result or error is left
// to TPoizvedba.
void izvedi(TSeja& s, const QString& sql) {
    TPoizvedba q(&s);
    q.sqlNastavi(sql);
    q.izvedi();
}

// Prefix plus the number zero-padded to seven digits, e.g. ("A", 42) gives "A0000042"; larger
// numbers grow past seven digits rather than being cut.
QString koda(const char* p, int i) {
    return QStringLiteral("%1%2").arg(QLatin1String(p)).arg(i, 7, 10, QLatin1Char('0'));
}

// Source (HOMA) and target (HOMA2): the target's masters carry other ids for the same codes.
void pripraviNamestitev(const QString& imenik, int n, int mastrov, TProfil profil) {
    // Both users share the same password, and every later statement runs in HOMA's session with
    // schema-qualified names.
    for (const char* u : {"HOMA", "HOMA2"})
        vgrajeno::ustvariUporabnika(imenik, QLatin1String(u), QString::fromLatin1(geslo));
    auto s = seja(imenik, QStringLiteral("HOMA"));
    // Both schemas get the same three tables, so source and target differ only in their data.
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
    // One query object inserts every master row of both schemas, re-set per table.
    TPoizvedba m(s.get());
    for (const char* sh : {"homa", "homa2"}) {
        // Target masters get ids offset by 1,000,000 while keeping the same codes, so a refresh
        // can only match masters through their codes.
        const bool cilj = QLatin1String(sh) == QLatin1String("homa2");
        for (int k = 1; k <= 2; ++k) {
            m.sqlNastavi(QStringLiteral("insert into %1.m%2 values (:id, :code, :name)")
                             .arg(QLatin1String(sh))
                             .arg(k));
            // Only id is declared as an integer here; code and name are bound without a
            // declaration.
            m.deklariraj(QStringLiteral("id"), TTipSpremenljivke::Celo);
            for (int i = 1; i <= mastrov; ++i) {
                // For mastrov 3 the source holds ids 1–3 and the target 1000001–1000003, each pair
                // with the same code.
                m.nastavi(QStringLiteral("id"), cilj ? i + 1000000 : i);
                m.nastavi(QStringLiteral("code"), koda(k == 1 ? "A" : "B", i));
                m.nastavi(QStringLiteral("name"), QStringLiteral("Ime šifre %1").arg(i));
                m.izvedi();
            }
        }
    }
    // m now serves the source's t and c the target's t, so both rows of one i are written in the
    // same pass.
    m.sqlNastavi(QStringLiteral("insert into homa.t values (:id, :code, :opis, :kol, :id1, :id2, "
                                "to_date(:datum,'DD.MM.YYYY HH24:MI:SS'))"));
    // Drops the master insert's declarations before the table's integer columns are declared.
    m.izbrisiSpremenljivke();
    for (const char* v : {"id", "kol", "id1", "id2"})
        m.deklariraj(QLatin1String(v), TTipSpremenljivke::Celo);
    TPoizvedba c(s.get());
    c.sqlNastavi(QStringLiteral("insert into homa2.t values (:id, :code, :opis, :kol, :id1, :id2, "
                                "to_date(:datum,'DD.MM.YYYY HH24:MI:SS'))"));
    for (const char* v : {"id", "kol", "id1", "id2"})
        c.deklariraj(QLatin1String(v), TTipSpremenljivke::Celo);
    for (int i = 1; i <= n; ++i) {
        // Both master indexes stay in 1..mastrov, so every row's masters exist in both schemas;
        // e.g. mastrov 10 and i 3 give a = 1+21%10 = 2 and b = 1+39%10 = 10.
        const int a = 1 + (i * 7) % mastrov, b = 1 + (i * 13) % mastrov;
        const QString opis = QStringLiteral("Vrstica čšž %1 opis").arg(i);
        // Day 1 + i%28 stays within 01..28 and the minute is i%60; e.g. i=30 gives day 03 and
        // minute 30, both zero-padded to two digits.
        const QString datum = QStringLiteral("%1.03.2024 10:%2:00")
                                  .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                  .arg(i % 60, 2, 10, QLatin1Char('0'));
        // q is compared with &c to know whether this pass writes the target.
        for (TPoizvedba* q : {&m, &c}) {
            const bool cilj = q == &c;
            // Only the target skips the row, so the source always holds all n rows.
            if (cilj && i % profil.manjka == 0) continue; // missing in the target
            // Computed the same way for both passes, but it only changes what the target receives.
            const bool drugacna = (i / profil.manjka) % profil.razlika == 0;
            // Target ids are offset by 5,000,000, so ids never match across schemas and rows are
            // paired by code alone.
            q->nastavi(QStringLiteral("id"), cilj ? i + 5000000 : i);
            q->nastavi(QStringLiteral("code"), koda("T", i));
            // A changed row differs only in opis; its other columns match once the master ids are
            // translated.
            q->nastavi(QStringLiteral("opis"), cilj && drugacna ? QStringLiteral("staro") : opis);
            q->nastavi(QStringLiteral("kol"), i % 100);
            // Same offset as the target's masters, so an unchanged row's id1 and id2 translate
            // back to the source's codes.
            q->nastavi(QStringLiteral("id1"), cilj ? a + 1000000 : a);
            q->nastavi(QStringLiteral("id2"), cilj ? b + 1000000 : b);
            q->nastavi(QStringLiteral("datum"), datum);
            q->izvedi();
        }
    }
    // Every insert of both schemas goes into a single commit at the end.
    s->commit();
}

// Converts to Latin-1, so only the ASCII structure texts below are written through it.
void pisi(const QString& pot, const QString& besedilo) {
    QFile f(pot);
    f.open(QIODevice::WriteOnly);
    f.write(besedilo.toLatin1());
}

// A set-up: the installation and the transfer files, the table's DBF prepared.
struct TOkolje : merjenje::TMapa {
    // Usable in a member initializer because the TMapa base is constructed before the members.
    QString imenik = pot() + QStringLiteral("/baza");
    QString prenos = pot() + QStringLiteral("/prenos/");
    // Order matters: the directory and the installation come first, then the .str files that the
    // preparation reads, then a DBF per table.
    TOkolje(int n, int mastrov, TProfil profil) : TMapa("kvs-bench-splosno") {
        QDir().mkpath(prenos);
        pripraviNamestitev(imenik, n, mastrov, profil);
        // The M1 and M2 keys are their code columns; T's ID1 and ID2 lines name CODE1/M1 and
        // CODE2/M2, which makes them the master columns, and its AUTO line numbers new rows.
        pisi(prenos + QStringLiteral("M1.str"),
             QStringLiteral("TABELA=M1\r\nKLJUC=CODE1 "
                            "VARCHAR2\r\nSTRUKTURA\r\nID1,,INTEGER,10,0,,,\r\nCODE1,,VARCHAR2,15,,,"
                            ",\r\nNAME1,U,VARCHAR2,60,,,,\r\n"));
        pisi(prenos + QStringLiteral("M2.str"),
             QStringLiteral("TABELA=M2\r\nKLJUC=CODE2 "
                            "VARCHAR2\r\nSTRUKTURA\r\nID2,,INTEGER,10,0,,,\r\nCODE2,,VARCHAR2,15,,,"
                            ",\r\nNAME2,U,VARCHAR2,60,,,,\r\n"));
        pisi(
            prenos + QStringLiteral("T.str"),
            QStringLiteral(
                "TABELA=T\r\nKLJUC=CODE VARCHAR2\r\nAUTO=ID begin:naslednji:=   "
                "homa.getSequence('T');end;\r\nSTRUKTURA\r\n"
                "ID,,INTEGER,10,0,,,\r\nCODE,,VARCHAR2,15,,,,\r\nOPIS,U,VARCHAR2,100,,,,\r\nKOL,U,"
                "INTEGER,10,0,,,\r\n"
                "ID1,U,INTEGER,10,0,,CODE1,M1\r\nID2,U,INTEGER,10,0,,CODE2,M2\r\nDATUM,U,DATE,7,,,,"
                "\r\n"));
        TUIStoritvePaketno ui;
        TKVS kvs(ui);
        prijava(kvs, imenik, prenos, QStringLiteral("HOMA"));
        // Masters are prepared too, because the refresh baseline reads M1.DBF and M2.DBF and the
        // refresh looks masters up.
        for (const char* t : {"M1", "M2", "T"}) {
            naloziStrukturoPriprave(kvs, prenos + QLatin1String(t) + QStringLiteral(".str"));
            ustvariDBFStrukture(kvs, prenos + QLatin1String(t) + QStringLiteral(".DBF"));
            pripraviSplosno(kvs);
        }
        // Called once after all three tables, as in the preparation phase below.
        SaveFileStringList(kvs);
    }
};

// ----------------------------------------------------------------------------- the phases

void priprava(const QString& mapa, TRezultat& r) {
    // The same paths TOkolje builds, so the phase works on any copy of a set-up.
    const QString imenik = mapa + QStringLiteral("/baza"),
                  prenos = mapa + QStringLiteral("/prenos/");
    TUIStoritvePaketno ui;
    TKVS kvs(ui);
    // Logs in as HOMA, the source, and loads only T's structure before the timer starts.
    prijava(kvs, imenik, prenos, QStringLiteral("HOMA"));
    naloziStrukturoPriprave(kvs, prenos + QStringLiteral("T.str"));
    TMerilo m;
    m.zacni();
    // Only the preparation and the saving are timed; login and structure loading stay outside.
    pripraviSplosno(kvs);
    SaveFileStringList(kvs);
    m.koncaj(r);
}

// Refreshes the target from the DBFs with the options of the phase; only the second
// btOsSplosnoClick is timed.
void osvezevanje(const QString& mapa, const TMoznosti& m, TRezultat& r) {
    const QString imenik = mapa + QStringLiteral("/baza"),
                  prenos = mapa + QStringLiteral("/prenos/");
    TUIStoritvePaketno ui;
    TKVS kvs(ui);
    // Logs in as HOMA2, so the refresh writes the target schema.
    prijava(kvs, imenik, prenos, QStringLiteral("HOMA2"));
    kvs.p_branjePoVrsticah = m.poVrsticah;
    kvs.currCommitVsakih = m.commitVsakih;
    kvs.tabOsSplosno.edOsvFile = prenos + QStringLiteral("T.str");
    preberiStrukturo(kvs);
    // An untimed first refresh leaves every row equal, so the timed one measures the second
    // refresh.
    if (m.drugic) btOsSplosnoClick(kvs);
    // Set after the untimed run, so only the timed refresh pays the delay; the option's
    // milliseconds are multiplied by 1000.
    kvs.osOracle.setZakasnitev(static_cast<qint64>(m.zakasnitevMs * 1000));
    TMerilo merilo;
    merilo.zacni();
    btOsSplosnoClick(kvs);
    merilo.koncaj(r);
    // The round trips counted during the run are reported beside the times.
    r.krogi = kvs.p_krogiTeka;
    // Errors are printed but do not stop the benchmark or change its figures.
    if (!kvs.tabOsSplosno.edOsvNapak.isEmpty())
        std::fprintf(stderr, "napake pri osveževanju: %s\n",
                     qPrintable(kvs.tabOsSplosno.edOsvNapak));
}

// Baseline: read with sqlite3, write the DBF with shapelib, text through iconv.
void osnovaPriprava(const QString& mapa, TRezultat& r) {
    // Trailing slash, so the database file name is appended directly.
    const std::string imenik = (mapa + QStringLiteral("/baza/")).toStdString();
    const std::string prenos = (mapa + QStringLiteral("/prenos/")).toStdString();
    TMerilo merilo;
    merilo.zacni();
    sqlite3* db = nullptr;
    // Opens HOMA.db read-only, the source schema's file; no return codes are checked.
    sqlite3_open_v2((imenik + "HOMA.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "select id, code, opis, kol, id1, id2, datum from t", -1, &st, nullptr);
    DBFHandle h = DBFCreateEx((prenos + "osnova_t.dbf").c_str(), "LDID/201");
    // POPRAVI comes first and every field is a string; DATUM's width of 19 fits the DD.MM.YYYY
    // hh:mm:ss text.
    const char* imena[] = {"POPRAVI", "ID", "CODE", "OPIS", "KOL", "ID1", "ID2", "DATUM"};
    const int sirine[] = {1, 10, 15, 100, 10, 10, 10, 19};
    for (int i = 0; i < 8; ++i)
        DBFAddField(h, imena[i], FTString, sirine[i], 0);
    iconv_t cd = iconv_open("CP1250", "UTF-8");
    char izhod[512];
    int zapis = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        // Each record is marked "*", the mark the refresh baseline requires before it takes a row.
        DBFWriteStringAttribute(h, zapis, 0, "*");
        for (int i = 0; i < 7; ++i) {
            // A NULL column becomes an empty string.
            const char* v = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            std::string s = v ? v : "";
            // Reorders the database's YYYY-MM-DD hh:mm:ss into DD.MM.YYYY hh:mm:ss; substr(10)
            // keeps the space and the time.
            if (i == 6 && s.size() == 19)
                s = s.substr(8, 2) + "." + s.substr(5, 2) + "." + s.substr(0, 4) +
                    s.substr(10); // client date text
            char* vhod = s.data();
            // One byte of izhod is held back for the terminator written after iconv.
            size_t vl = s.size(), il = sizeof izhod - 1;
            char* o2 = izhod;
            // Converts UTF-8 to CP1250 into izhod; output beyond 511 bytes would not fit, but the
            // widest field is 100.
            iconv(cd, &vhod, &vl, &o2, &il);
            *o2 = 0;
            DBFWriteStringAttribute(h, zapis, i + 1, izhod);
        }
        ++zapis;
    }
    // Released in reverse order of acquisition before the timer stops.
    iconv_close(cd);
    DBFClose(h);
    sqlite3_finalize(st);
    sqlite3_close(db);
    merilo.koncaj(r);
}

// Baseline: the refresh's work as a hand-written loop on the sqlite3 API.
void osnovaOsvezevanje(const QString& mapa, const TMoznosti& m, TRezultat& r) {
    const std::string imenik = (mapa + QStringLiteral("/baza/")).toStdString();
    const std::string prenos = (mapa + QStringLiteral("/prenos/")).toStdString();
    // The whole refresh run, handed to izmeri with m.drugic.
    auto tek = [&] {
        // HOMA2.db is the target that receives the writes.
        TBazaOsnove db(imenik + "HOMA2.db");
        // the masters' DBFs: source id → code (the refresh's DBF index)
        std::unordered_map<std::string, std::string> mastri[2];
        // Built once per run from the masters' DBFs; emplace keeps the first code if a source id
        // repeats.
        for (int k = 0; k < 2; ++k) {
            TBralecDBF d(prenos + (k == 0 ? "M1.DBF" : "M2.DBF"));
            const int id = d.polje(k == 0 ? "ID1" : "ID2"),
                      code = d.polje(k == 0 ? "CODE1" : "CODE2");
            for (int z = 0; z < d.zapisov(); ++z)
                mastri[k].emplace(d.beri(z, id), d.beri(z, code));
        }
        sqlite3_stmt *isci, *vstavi, *popravi, *zacni, *potrdi, *najvecji, *m1, *m2;
        // Every statement is prepared once before the loop and reset after each use.
        isci = db.pripravi("select opis, kol, id1, id2, datum from t where code=?1");
        vstavi = db.pripravi("insert into t values (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        popravi =
            db.pripravi("update t set opis=?1, kol=?2, id1=?3, id2=?4, datum=?5 where code=?6");
        zacni = db.pripravi("begin immediate");
        potrdi = db.pripravi("commit");
        najvecji = db.pripravi("select max(id) from t");
        m1 = db.pripravi("select id1 from m1 where code1=?1");
        m2 = db.pripravi("select id2 from m2 where code2=?1");
        // Called without an object below, so these are plain function pointers to static members.
        const auto korak = &TBazaOsnove::korak;
        const auto besedilo = &TBazaOsnove::besedilo;
        TRezultatOsnove rez(prenos + "rezultati/osnova.rez");
        auto vrstica = [&](const std::string& v) { rez.vrstica(v); };
        vrstica("TABELA :T");
        TBralecDBF d(prenos + "T.DBF");
        const int fPopravi = d.polje("POPRAVI"), fCode = d.polje("CODE"), fOpis = d.polje("OPIS"),
                  fKol = d.polje("KOL"), fId1 = d.polje("ID1"), fId2 = d.polje("ID2"),
                  fDatum = d.polje("DATUM");
        // The last number handed out in this run; 0 before the first new row.
        long long zadnji = 0;
        // Writes in the open transaction; 0 means none is open.
        int vGrupi = 0;
        for (int z = 0; z < d.zapisov(); ++z) {
            // Only records marked "*" are refreshed.
            if (d.beri(z, fPopravi) != "*") continue;
            const std::string code = d.beri(z, fCode), opis = d.beri(z, fOpis),
                              kol = d.beri(z, fKol), datum = d.beri(z, fDatum);
            // the masters: source id → code → the target's id
            std::string ids[2];
            bool manjka = false;
            // Translates each master in two steps; a miss at either step skips the whole row, with
            // no result line and no write.
            for (int k = 0; k < 2 && !manjka; ++k) {
                const auto i = mastri[k].find(d.beri(z, k == 0 ? fId1 : fId2));
                sqlite3_stmt* q = k == 0 ? m1 : m2;
                manjka = i == mastri[k].end();
                if (manjka) break;
                // SQLITE_STATIC is enough because the map's string outlives the step and reset.
                sqlite3_bind_text(q, 1, i->second.c_str(), -1, SQLITE_STATIC);
                manjka = sqlite3_step(q) != SQLITE_ROW;
                if (!manjka) ids[k] = besedilo(q, 0);
                sqlite3_reset(q);
            }
            if (manjka) continue;
            // the date as the database keeps it
            const std::string iso = datum.size() >= 10
                                        ? datum.substr(6, 4) + "-" + datum.substr(3, 2) + "-" +
                                              datum.substr(0, 2) + datum.substr(10)
                                        : datum;
            sqlite3_bind_text(isci, 1, code.c_str(), -1, SQLITE_STATIC);
            const bool najden = sqlite3_step(isci) == SQLITE_ROW;
            std::string razlike;
            if (najden) {
                // Old values are read as text and compared with the DBF's text, so "5" and "05"
                // would count as a change.
                const std::string staro[] = {besedilo(isci, 0), besedilo(isci, 1),
                                             besedilo(isci, 2), besedilo(isci, 3),
                                             besedilo(isci, 4)};
                const std::string novo[] = {opis, kol, ids[0], ids[1], iso};
                const char* imena[] = {"OPIS", "KOL", "ID1", "ID2", "DATUM"};
                for (int i = 0; i < 5; ++i)
                    if (staro[i] != novo[i])
                        razlike += std::string(13, ' ') + imena[i] + "  staro:" + staro[i] +
                                   "  novo:" + novo[i] + "\n";
            }
            // Reset before any write, so the lookup is ready for the next row.
            sqlite3_reset(isci);
            // Equal rows write no result line and open no transaction.
            if (najden && razlike.empty()) continue;
            if (!najden) {
                vrstica("NOVO:  CODE  " + code);
            } else {
                vrstica("POPR:  CODE  " + code);
                // Every difference line ends in '\n', so splitting on it yields each line, the
                // last one included.
                for (size_t od = 0, do_; (do_ = razlike.find('\n', od)) != std::string::npos;
                     od = do_ + 1)
                    vrstica(razlike.substr(od, do_ - od));
            }
            // The transaction opens only at the first write of a group.
            if (vGrupi == 0) korak(zacni);
            if (!najden) {
                // max(id) of an empty table is NULL, which sqlite3_column_int64 returns as 0, so
                // the first number is 1; with target ids up to 5099999 the next is 5100000.
                sqlite3_step(najvecji); // the number: above the table's highest id
                zadnji = std::max(zadnji, sqlite3_column_int64(najvecji, 0)) + 1;
                sqlite3_reset(najvecji);
                sqlite3_bind_int64(vstavi, 1, zadnji);
                sqlite3_bind_text(vstavi, 2, code.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_text(vstavi, 3, opis.c_str(), -1, SQLITE_STATIC);
                // atoll turns non-numeric text into 0.
                sqlite3_bind_int64(vstavi, 4, std::atoll(kol.c_str()));
                sqlite3_bind_int64(vstavi, 5, std::atoll(ids[0].c_str()));
                sqlite3_bind_int64(vstavi, 6, std::atoll(ids[1].c_str()));
                sqlite3_bind_text(vstavi, 7, iso.c_str(), -1, SQLITE_STATIC);
                korak(vstavi);
            } else {
                sqlite3_bind_text(popravi, 1, opis.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_int64(popravi, 2, std::atoll(kol.c_str()));
                sqlite3_bind_int64(popravi, 3, std::atoll(ids[0].c_str()));
                sqlite3_bind_int64(popravi, 4, std::atoll(ids[1].c_str()));
                sqlite3_bind_text(popravi, 5, iso.c_str(), -1, SQLITE_STATIC);
                sqlite3_bind_text(popravi, 6, code.c_str(), -1, SQLITE_STATIC);
                korak(popravi);
            }
            // With commitVsakih 1 every write commits; with 1000, a thousand writes share one
            // transaction.
            if (++vGrupi >= m.commitVsakih) {
                korak(potrdi);
                vGrupi = 0;
            }
        }
        // Commits the last, partial group.
        if (vGrupi > 0) korak(potrdi);
    };
    // Created outside the measurement, so the timed run does not include it.
    QDir().mkpath(mapa + QStringLiteral("/prenos/rezultati"));
    izmeri(r, m.drugic, tek);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // One phase in this process; the preparation phases ignore the options, hence the wrappers.
    if (argc == 4 && QLatin1String(argv[1]) == QLatin1String("faza"))
        return fazaVProcesu(
            {{QStringLiteral("priprava"),
              [](const QString& d, const TMoznosti&, TRezultat& r) { priprava(d, r); }},
             {QStringLiteral("osnova-priprava"),
              [](const QString& d, const TMoznosti&, TRezultat& r) { osnovaPriprava(d, r); }},
             {QStringLiteral("osvezevanje"), osvezevanje},
             {QStringLiteral("osnova"), osnovaOsvezevanje}},
            QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    // Rows of the table, and the master size in the report, default 100,000.
    const int n = okoljeInt("KVS_BENCH_VRSTIC", 100000);
    if (argc == 2 && QLatin1String(argv[1]) == QLatin1String("pripravi")) {
        TOkolje o(n, n, polovica);
        // Keeps the directory after o is destroyed, so its printed path stays usable.
        o.mapa.setAutoRemove(false);
        std::printf("%s\n", qPrintable(o.pot()));
        return 0;
    }
    if (argc == 2 && QLatin1String(argv[1]) == QLatin1String("pomnilnik")) {
        std::printf("refresh of %d rows, two master columns: peak resident memory\n", n);
        // n is prepended only when above 100,000; e.g. n = 250,000 measures 250,000, 100,000 and
        // 10,000.
        std::vector<int> velikosti{100000, 10000};
        if (n > 100000) velikosti.insert(velikosti.begin(), n);
        for (int mastrov : velikosti) {
            TOkolje o(n, mastrov, polovica);
            // A single run per master size, with default options.
            const TRezultat r = najboljsi(o, QStringLiteral("osvezevanje"), {}, 1);
            std::printf("masters of %6d rows: ", mastrov);
            izpisi("refresh (kvs)", n, r);
        }
        return 0;
    }
    std::printf("general transfer, %d rows, two master columns (masters of %d rows); fastest of %d "
                "runs, each in a fresh process on a fresh copy\n",
                n, n, ponovitev());
    // One set-up serves every phase below through its copies.
    TOkolje vzorec(n, n, polovica);
    const TRezultat pr = najboljsi(vzorec, QStringLiteral("priprava"), {});
    const TRezultat prO = najboljsi(vzorec, QStringLiteral("osnova-priprava"), {});
    izpisi("preparation (kvs)", n, pr);
    izpisi("preparation baseline (sqlite3 + shapelib)", n, prO);
    // Compares the two preparation results.
    razmerje("preparation / baseline", pr, prO);

    // the refresh and its baseline with the same options, their figures and how they compare
    auto par = [&](const char* naslov, const char* kvsIme, const char* osnovaIme,
                   const TMoznosti& m) {
        std::printf("-- %s\n", naslov);
        // Both sides run with the same options m, so the ratio compares like with like.
        const TRezultat r = najboljsi(vzorec, QStringLiteral("osvezevanje"), m);
        const TRezultat o = najboljsi(vzorec, QStringLiteral("osnova"), m);
        izpisi(kvsIme, n, r);
        krogi(r.krogi);
        izpisi(osnovaIme, n, o);
        razmerje((std::string(kvsIme) + " / baseline").c_str(), r, o);
        return r;
    };
    const TRezultat os = par("refresh: half new, a quarter changed, a quarter equal",
                             "refresh (kvs)", "refresh baseline (sqlite3 per-row loop)", {});
    TMoznosti drugic;
    // The refresh runs once untimed first, so every row is equal in the timed run.
    drugic.drugic = true;
    par("a second refresh (every row equal)", "second refresh (kvs)", "second refresh baseline",
        drugic);
    TMoznosti skupine;
    // Both the refresh and its baseline commit every 1,000 writes.
    skupine.commitVsakih = 1000;
    const TRezultat osS = par("commits every 1,000 rows", "commit every 1,000 (kvs)",
                              "baseline, commit every 1,000", skupine);
    razmerje("commit every 1,000 / commit per row (kvs)", osS, os);

    // At least 1 master, e.g. n = 5 gives max(1, 0) = 1.
    std::printf("-- masters of %d rows\n", std::max(1, n / 10));
    {
        // Scoped so this set-up's lifetime ends before the delayed runs.
        TOkolje malih(n, std::max(1, n / 10), polovica);
        izpisi("refresh (kvs)", n, najboljsi(malih, QStringLiteral("osvezevanje"), {}));
    }

    // Only whether the variable is set is checked, not its value.
    if (!qEnvironmentVariableIsSet("KVS_BENCH_BREZ_ZAKASNITVE")) {
        const int z = okoljeInt("KVS_BENCH_ZAKASNITEV_VRSTIC", 100000);
        std::printf("-- 1 ms per round trip (an Oracle across a link), %d rows: 10%% changed, "
                    "1%% new; one run each\n",
                    z);
        // The malo profile: about 1% new and 10% changed rows.
        TOkolje dalec(z, z, malo);
        TMoznosti m;
        m.zakasnitevMs = 1;
        // One run each, with 1 ms of delay given to the refresh.
        const TRezultat v = najboljsi(dalec, QStringLiteral("osvezevanje"), m, 1);
        izpisi("refresh, reads in bulk", z, v);
        krogi(v.krogi);
        // Same set-up and delay, only the reading changes to row by row.
        m.poVrsticah = true;
        const TRezultat p = najboljsi(dalec, QStringLiteral("osvezevanje"), m, 1);
        izpisi("refresh, reads row by row", z, p);
        krogi(p.krogi);
        // Row-by-row time over bulk time; e.g. 12 s against 3 s prints 4.0x.
        std::printf("%-46s %.1fx faster\n", "bulk against row by row", p.sekund / v.sekund);
    }
    return 0;
}
