// The common code lists' refresh on embedded installations — 20,000 headers and 100,000 values
// into a target where a fifth of the values are missing and a fifth changed — beside a baseline
// written directly on the sqlite3 API that does the same per-row work: read both DBFs through
// shapelib and iconv, look each header and value up as the statements do, compare their texts,
// write the result lines, take the next id and insert, or update, and commit each row (WAL,
// synchronous NORMAL). Also the preparation of the set, and a second refresh where every row is
// equal. Phases run as bench_splosno's do (merjenje.h).
//
//   build/bench/bench_sks            the report (KVS_BENCH_GLAV headers, 20,000, five values
//                                    each; KVS_BENCH_PONOVITEV runs, 3; KVS_BENCH_DIR scratch)
//   build/bench/bench_sks faza PHASE DIR   one phase (priprava, osvezevanje, osnova) on a copy
#include "kontekst.h"
#include "merjenje.h"
#include "paketno.h"
#include "poizvedba.h"
#include "seja.h"
#include "sks.h"
#include "vgrajeno.h"

#include <QCoreApplication>

#include <sqlite3.h>

#include <cstdio>
#include <string>

namespace {

using namespace merjenje;

// The code is zero-padded to six digits, so 7 gives S000007 and text order matches number order up
// to 999999.
QString sifra(int i) {
    return QStringLiteral("S%1").arg(i, 6, 10, QLatin1Char('0'));
}

// Source HOMA and target HOMA2 with the code-list tables; in the target a fifth of the values
// are missing and a fifth carry an older text.
void pripraviNamestitev(const QString& imenik, int glav) {
    // Both users exist before the HOMA session writes into both schemas through qualified names.
    for (const char* u : {"HOMA", "HOMA2"})
        vgrajeno::ustvariUporabnika(imenik, QLatin1String(u), QString::fromLatin1(geslo));
    auto s = seja(imenik, QStringLiteral("HOMA"));
    TPoizvedba q(s.get());
    // kg000ss0 holds at most one value per (sifra000, kljuc000) pair, by its unique constraint.
    for (const char* sh : {"homa", "homa2"}) {
        q.sqlNastavi(
            QStringLiteral("create table %1.ka000hed (sifra000 varchar2(10) primary key, dol__000 "
                           "number(4), desc_000 varchar2(60), type_000 char(1), prod1000 "
                           "varchar2(20), prod2000 varchar2(20), prod3000 varchar2(20), prod4000 "
                           "varchar2(20), stat_000 char(1) not null, datumipl date, user_ipl "
                           "varchar2(30))")
                .arg(QLatin1String(sh)));
        q.izvedi();
        q.sqlNastavi(QStringLiteral("create table %1.kg000ss0 (id___000 number(10) primary key, "
                                    "sifra000 varchar2(10) not null, kljuc000 varchar2(20) not "
                                    "null, opis_000 varchar2(2000), opis1000 varchar2(60), "
                                    "stat_000 char(1) not null, datumipl date, user_ipl "
                                    "varchar2(30), unique (sifra000, kljuc000))")
                         .arg(QLatin1String(sh)));
        q.izvedi();
    }
    for (const char* sh : {"homa", "homa2"}) {
        // The same rows go into both schemas; cilj marks the target pass, where some values are
        // left out and some get other text.
        const bool cilj = QLatin1String(sh) == QLatin1String("homa2");
        TPoizvedba g(s.get()), v(s.get());
        g.sqlNastavi(QStringLiteral("insert into %1.ka000hed (sifra000,dol__000,desc_000,type_000,"
                                    "prod1000,prod2000,prod3000,prod4000,stat_000) values "
                                    "(:s,:d,:o,'S',:p1,null,'ž',null,'1')")
                         .arg(QLatin1String(sh)));
        g.deklariraj(QStringLiteral("d"), TTipSpremenljivke::Celo);
        v.sqlNastavi(QStringLiteral("insert into %1.kg000ss0 (id___000,sifra000,kljuc000,opis_000,"
                                    "opis1000,stat_000) values (:id,:s,:k,:o,:o1,'1')")
                         .arg(QLatin1String(sh)));
        v.deklariraj(QStringLiteral("id"), TTipSpremenljivke::Celo);
        // id is declared inside the schema loop, so it restarts for each schema and the same id
        // names the same value in both. It runs 1..5 × glav across all headers.
        int id = 0;
        for (int i = 1; i <= glav; ++i) {
            g.nastavi(QStringLiteral("s"), sifra(i));
            g.nastavi(QStringLiteral("d"), 10 + i % 20);
            g.nastavi(QStringLiteral("o"), QStringLiteral("Šifrant čšž %1").arg(i));
            g.nastavi(QStringLiteral("p1"), QStringLiteral("P1-%1").arg(i));
            g.izvedi();
            for (int k = 1; k <= 5; ++k) {
                ++id;
                // Ids 5, 10, 15 and so on are left out of the target, a fifth of the values.
                if (cilj && id % 5 == 0) continue; // missing in the target
                // Target ids are shifted by 1000000, so value 7 is stored there as 1000007.
                v.nastavi(QStringLiteral("id"), cilj ? id + 1000000 : id);
                v.nastavi(QStringLiteral("s"), sifra(i));
                v.nastavi(QStringLiteral("k"),
                          QStringLiteral("K%1").arg(k, 2, 10, QLatin1Char('0')));
                // Ids 1, 6, 11 and so on get the text staro in the target, another fifth. Because
                // id % 5 differs, these never overlap the values left out.
                v.nastavi(QStringLiteral("o"), cilj && id % 5 == 1
                                                   ? QStringLiteral("staro")
                                                   : QStringLiteral("Vrednost žš %1").arg(id));
                v.nastavi(QStringLiteral("o1"), QStringLiteral("kratko %1").arg(k));
                v.izvedi();
            }
        }
    }
    // The whole fill is committed once.
    s->commit();
}

// This version hides merjenje::prijava inside this file, so every login here also points the
// code-list path field at the transfer folder.
void prijava(TKVS& kvs, const QString& imenik, const QString& prenos, const QString& upor) {
    merjenje::prijava(kvs, imenik, prenos, upor);
    kvs.tabOsveziSKS.edPotSKS = prenos;
}

struct TOkolje : TMapa {
    QString imenik = pot() + QStringLiteral("/baza");
    QString prenos = pot() + QStringLiteral("/prenos/");
    // The sample is built once, and pripraviSKS is run here outside timing, so the refresh phases'
    // copies already hold what it leaves behind.
    explicit TOkolje(int glav) : TMapa("kvs-bench-sks") {
        QDir().mkpath(prenos);
        pripraviNamestitev(imenik, glav);
        TUIStoritvePaketno ui;
        TKVS kvs(ui);
        prijava(kvs, imenik, prenos, QStringLiteral("HOMA"));
        pripraviSKS(kvs);
    }
};

// Only pripraviSKS is timed, between zacni and koncaj; the login as HOMA comes before the
// measurement.
void priprava(const QString& mapa, TRezultat& r) {
    TUIStoritvePaketno ui;
    TKVS kvs(ui);
    prijava(kvs, mapa + QStringLiteral("/baza"), mapa + QStringLiteral("/prenos/"),
            QStringLiteral("HOMA"));
    TMerilo m;
    m.zacni();
    pripraviSKS(kvs);
    m.koncaj(r);
}

void osvezevanje(const QString& mapa, const TMoznosti& m, TRezultat& r) {
    TUIStoritvePaketno ui;
    TKVS kvs(ui);
    prijava(kvs, mapa + QStringLiteral("/baza"), mapa + QStringLiteral("/prenos/"),
            QStringLiteral("HOMA2"));
    // The option chooses between the refresh's row-by-row reading and its other reading mode.
    kvs.p_branjePoVrsticah = m.poVrsticah;
    izmeri(r, m.drugic, [&] { osveziSKS(kvs); });
    r.krogi = kvs.p_krogiTeka;
    const TabOsveziSKS& s = kvs.tabOsveziSKS;
    // The error fields are printed only when one of them is non-empty.
    if (!s.edErrGlSKS.isEmpty() || !s.edErrVrSKS.isEmpty())
        std::fprintf(stderr, "napake pri osveževanju: %s %s\n", qPrintable(s.edErrGlSKS),
                     qPrintable(s.edErrVrSKS));
    std::fprintf(stderr, "kvs: glave %s/%s/%s, vrednosti %s/%s/%s\n", qPrintable(s.edStGlSKS),
                 qPrintable(s.edInsGlSKS), qPrintable(s.edUpdGlSKS), qPrintable(s.edStVrSKS),
                 qPrintable(s.edInsVrSKS), qPrintable(s.edUpdVrSKS));
}

// Baseline: the refresh's per-row work as a hand-written loop on the sqlite3 API.
void osnova(const QString& mapa, const TMoznosti& m, TRezultat& r) {
    // The baseline works directly on the target's database file.
    const std::string baza = (mapa + QStringLiteral("/baza/HOMA2.db")).toStdString();
    const std::string prenos = (mapa + QStringLiteral("/prenos/")).toStdString();
    QDir().mkpath(mapa + QStringLiteral("/prenos/rezultati"));
    auto tek = [&] {
        TBazaOsnove db(baza);
        const auto pripravi = [&](const char* sql, sqlite3_stmt** st) { *st = db.pripravi(sql); };
        sqlite3_stmt *glava, *vrednost, *insG, *updG, *insV, *updV, *zacni, *potrdi, *najvecji;
        // The columns follow the order of imena, so column i is compared with novo[i].
        pripravi("select dol__000,desc_000,prod1000,prod2000,prod3000,prod4000 from ka000hed "
                 "where sifra000=?1 and stat_000='1'",
                 &glava);
        // rtrim drops trailing blanks from the stored key before comparing it with the file's key.
        // Only the first row is read, and the order puts the highest stat_000 first.
        pripravi("select opis_000,opis1000,kljuc000 from kg000ss0 where sifra000=?1 and "
                 "rtrim(kljuc000)=?2 order by stat_000 desc",
                 &vrednost);
        // insG and updG share the numbering ?1 for the code and ?2..?7 for the six fields, so one
        // binding loop serves both.
        pripravi("insert into ka000hed (sifra000,dol__000,desc_000,type_000,prod1000,prod2000,"
                 "prod3000,prod4000,stat_000,datumipl,user_ipl) values (?1,?2,?3,'S',?4,?5,?6,?7,"
                 "'1',datetime('now'),'HOMA2')",
                 &insG);
        pripravi("update ka000hed set dol__000=?2,desc_000=?3,prod1000=?4,prod2000=?5,prod3000=?6,"
                 "prod4000=?7,user_ipl='HOMA2',datumipl=datetime('now') where sifra000=?1",
                 &updG);
        pripravi("insert into kg000ss0 (sifra000,kljuc000,opis_000,opis1000,stat_000,id___000,"
                 "datumipl,user_ipl) values (?1,?2,?3,?4,'1',?5,datetime('now'),'HOMA2')",
                 &insV);
        // The match here is on the exact kljuc000. That is why the key read back from the database
        // is bound, not the file's, since the rtrim look-up may have matched a stored key with
        // trailing blanks.
        pripravi("update kg000ss0 set opis_000=?1,opis1000=?2,stat_000='1' where sifra000=?3 and "
                 "kljuc000=?4",
                 &updV);
        pripravi("begin immediate", &zacni);
        pripravi("commit", &potrdi);
        pripravi("select max(id___000) from kg000ss0", &najvecji);
        const auto korak = &TBazaOsnove::korak;
        const auto besedilo = &TBazaOsnove::besedilo;
        const auto veži = &TBazaOsnove::vezi;
        TRezultatOsnove rez(prenos + "rezultati/osnova.rez");
        rez.vrstica("Skupni Šifranti");
        {
            TBralecDBF d(prenos + "KA000HED.DBF");
            const char* imena[] = {"DOL__000", "DESC_000", "PROD1000",
                                   "PROD2000", "PROD3000", "PROD4000"};
            int polja[6];
            for (int i = 0; i < 6; ++i)
                polja[i] = d.polje(imena[i]);
            const int fS = d.polje("SIFRA000");
            for (int z = 0; z < d.zapisov(); ++z) {
                const std::string s = d.beri(z, fS);
                std::string novo[6];
                for (int i = 0; i < 6; ++i)
                    novo[i] = d.beri(z, polja[i]);
                sqlite3_bind_text(glava, 1, s.c_str(), -1, SQLITE_STATIC);
                const bool najden = sqlite3_step(glava) == SQLITE_ROW;
                // enako starts as najden, so a missing header never counts as equal, and all six
                // fields must match.
                bool enako = najden;
                for (int i = 0; i < 6 && najden; ++i)
                    enako = enako && besedilo(glava, i) == novo[i];
                sqlite3_reset(glava);
                if (enako) continue;
                rez.vrstica((najden ? "POPR: " : "NOVO: ") + s);
                sqlite3_stmt* st = najden ? updG : insG;
                veži(st, 1, s);
                for (int i = 0; i < 6; ++i)
                    veži(st, i + 2, novo[i]);
                // Each changed or new header is its own transaction.
                korak(zacni);
                korak(st);
                korak(potrdi);
            }
        }
        TBralecDBF d(prenos + "KG000SS0.DBF");
        const int fS = d.polje("SIFRA000"), fK = d.polje("KLJUC000"), fO = d.polje("OPIS_000"),
                  fO1 = d.polje("OPIS1000");
        // zadnji starts at 0 and is checked against the table's max at every insert.
        long long zadnji = 0;
        for (int z = 0; z < d.zapisov(); ++z) {
            const std::string s = d.beri(z, fS), k = d.beri(z, fK), o = d.beri(z, fO),
                              o1 = d.beri(z, fO1);
            sqlite3_bind_text(vrednost, 1, s.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(vrednost, 2, k.c_str(), -1, SQLITE_STATIC);
            const bool najden = sqlite3_step(vrednost) == SQLITE_ROW;
            // When the value is not found, these strings stay empty.
            std::string staro, staro1, kljucVBazi;
            if (najden) {
                staro = besedilo(vrednost, 0);
                staro1 = besedilo(vrednost, 1);
                kljucVBazi = besedilo(vrednost, 2);
            }
            sqlite3_reset(vrednost);
            // An equal value is skipped before any transaction is opened.
            if (najden && staro == o && staro1 == o1) continue;
            // The transaction begins before the branch, and both paths end in the commit below.
            korak(zacni);
            if (!najden) {
                rez.vrstica("NOVO: " + s + "  " + k);
                // For 20,000 headers the target's highest id is 1099999 (1100000 was left out), so
                // the first new value gets 1100000 and the next 1100001.
                sqlite3_step(najvecji); // the next id: above the table's highest
                zadnji = std::max(zadnji, sqlite3_column_int64(najvecji, 0)) + 1;
                sqlite3_reset(najvecji);
                veži(insV, 1, s);
                veži(insV, 2, k);
                veži(insV, 3, o);
                veži(insV, 4, o1);
                sqlite3_bind_int64(insV, 5, zadnji);
                korak(insV);
            } else {
                rez.vrstica("POPR: " + s + "  " + k);
                // A detail line is written only for a field whose text differs.
                if (staro != o) rez.vrstica("       OPIS_000 staro:" + staro + "  novo:" + o);
                if (staro1 != o1) rez.vrstica("       OPIS1000 staro:" + staro1 + "  novo:" + o1);
                veži(updV, 1, o);
                veži(updV, 2, o1);
                veži(updV, 3, s);
                veži(updV, 4, kljucVBazi);
                korak(updV);
            }
            korak(potrdi);
        }
    };
    izmeri(r, m.drugic, tek);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // The preparation phase takes no options, so a lambda wraps it to fit the phase table's
    // signature.
    if (argc == 4 && QLatin1String(argv[1]) == QLatin1String("faza"))
        return fazaVProcesu({{QStringLiteral("priprava"), [](const QString& d, const TMoznosti&,
                                                             TRezultat& r) { priprava(d, r); }},
                             {QStringLiteral("osvezevanje"), osvezevanje},
                             {QStringLiteral("osnova"), osnova}},
                            QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    const int glav = okoljeInt("KVS_BENCH_GLAV", 20000);
    // Each header counts with its five values, so 20,000 headers make 120,000 rows.
    const int vrstic = glav * 6; // headers and five values each
    std::printf("common code lists, %d headers and %d values (a fifth of the values missing in "
                "the target, a fifth changed); fastest of %d runs, each in a fresh process on a "
                "fresh copy\n",
                glav, glav * 5, ponovitev());
    // One sample is built; the preparation, both refreshes and the baseline all run on copies of
    // it.
    TOkolje vzorec(glav);
    // The preparation is timed with default options.
    izpisi("preparation (kvs)", vrstic, najboljsi(vzorec, QStringLiteral("priprava"), {}));
    // First a refresh into the prepared target, then a second refresh in which every row is
    // already equal.
    for (const bool drugic : {false, true}) {
        TMoznosti m;
        m.drugic = drugic;
        std::printf("-- %s\n", drugic ? "a second refresh (every row equal)" : "refresh");
        const TRezultat r = najboljsi(vzorec, QStringLiteral("osvezevanje"), m);
        const TRezultat o = najboljsi(vzorec, QStringLiteral("osnova"), m);
        izpisi("refresh (kvs)", vrstic, r);
        krogi(r.krogi);
        izpisi("baseline (sqlite3 per-row loop)", vrstic, o);
        razmerje("kvs / baseline", r, o);
    }
    return 0;
}
