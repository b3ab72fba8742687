// The groups 023 transfer on embedded installations: 2,000 groups with 20,000 item assignments
// and 10,000 service assignments, refreshed into an older copy (its own ids, a third of the
// groups older, a tenth of the assignments missing) beside a baseline on the sqlite3 API doing
// the same per-row work (two look-ups, the existing row, the insert or the update, a commit
// each; the files through shapelib and iconv); and the preparation (three streaming selects into
// three files) beside a sqlite3 + shapelib program doing the same. Phases run as the other
// transfer benchmarks' (merjenje.h): each in a fresh process on a copy.
//
//   build/bench/bench_grupe023         the report (KVS_BENCH_SKUPIN groups, 2,000;
//                                      KVS_BENCH_PONOVITEV runs, 3; KVS_BENCH_DIR scratch)
//   build/bench/bench_grupe023 faza PHASE DIR   one phase on a copy
#include "grupe023.h"
#include "grupe_skupno.h"
#include "kontekst.h"
#include "merjenje.h"
#include "osnova_grup.h"
#include "paketno.h"
#include "poizvedba.h"
#include "seja.h"
#include "vzorec.h"

#include <QCoreApplication>

#include <cstdio>
#include <string>

namespace {

using namespace merjenje;

// Both installations from the generator (100 items and services to assign), then the groups 023
// tables filled anew: in HOMA the source, in HOMA2 its older copy.
void napolni023(TSeja& s, int skupin, bool cilj) {
    // The target copy takes every id 1,000,000 higher but the same codes, so the refresh can match
    // only by code.
    const QString h = cilj ? QStringLiteral("homa2") : QStringLiteral("homa");
    const qint64 zamik = cilj ? 1000000 : 0;
    TPoizvedba q(&s);
    // Clears the three tables in the chosen schema, the link tables before the groups.
    for (const char* t : {"po011hc0", "po023grp", "ka023grp"}) {
        q.sqlNastavi(QStringLiteral("delete from %1.%2").arg(h, QLatin1String(t)));
        q.izvedi();
    }
    TPoizvedba g(&s), p(&s), v(&s);
    g.sqlNastavi(QStringLiteral("insert into %1.ka023grp (sifra023, desc_023, code_023, stat_023, "
                                "type_023, datumcre, user_cre, datumipl, user_ipl) values (:s, "
                                ":d, :k, '1', 'B', :t, 'VZOREC', :t, 'VZOREC')")
                     .arg(h));
    p.sqlNastavi(QStringLiteral("insert into %1.po011hc0 (idpo_011, sifra023, sifra055, ordin011, "
                                "card_011, inf__011, stat_011, datumcre, user_cre, datumipl, "
                                "user_ipl) values (:i, :s, :h, :o, 1, 'opomba', '1', :t, 'VZOREC', "
                                ":t, 'VZOREC')")
                     .arg(h));
    v.sqlNastavi(QStringLiteral("insert into %1.po023grp (idpo_023, sifra023, sifra011, stat_023, "
                                "datumcre, user_cre, datumipl, user_ipl) values (:i, :s, :h, '1', "
                                ":t, 'VZOREC', :t, 'VZOREC')")
                     .arg(h));
    // Both schemas use the same recent stamp, so only the rows given the old stamp differ by date.
    const QDateTime nov(QDate(2024, 3, 25), QTime(10, 0)), star(QDate(2020, 1, 1), QTime(8, 0));
    // The date parameter is declared once per statement. The integer ids are declared before each
    // binding inside the loop.
    for (TPoizvedba* x : {&g, &p, &v})
        x->deklariraj(QStringLiteral("t"), TTipSpremenljivke::Datum);
    int ip = 0, iv = 0;
    for (int i = 1; i <= skupin; ++i) {
        const qint64 sg = zamik + i;
        g.deklariraj(QStringLiteral("s"), TTipSpremenljivke::Celo);
        g.nastavi(QStringLiteral("s"), sg);
        g.nastavi(QStringLiteral("d"), QStringLiteral("Skupina %1").arg(i));
        // Zero-padded codes, for example group 42 becomes Y00042. Both schemas use the same codes.
        g.nastavi(QStringLiteral("k"), QStringLiteral("Y%1").arg(i, 5, 10, QLatin1Char('0')));
        // In the target, groups whose number is a multiple of three carry the 2020 stamp: 666 of
        // the default 2,000.
        g.nastavi(QStringLiteral("t"), cilj && i % 3 == 0 ? star : nov);
        g.izvedi();
        // Ten item links per group, numbered by a counter that runs across groups. In the target,
        // every tenth is skipped, which is each group's tenth link (k = 9), 2,000 in all by
        // default.
        for (int k = 0; k < 10; ++k) {
            ++ip;
            if (cilj && ip % 10 == 0) continue;
            p.deklariraj(QStringLiteral("i"), TTipSpremenljivke::Celo);
            p.nastavi(QStringLiteral("i"), zamik + ip);
            p.nastavi(QStringLiteral("s"), sg);
            // Items 1 to 100. For a fixed group, k*7 differs mod 100 for k below 10, so a group
            // never gets one item twice. For example, group 1, k = 2 gives item 16.
            p.nastavi(QStringLiteral("h"), 1 + (i + k * 7) % 100);
            p.nastavi(QStringLiteral("o"), k + 1);
            p.nastavi(QStringLiteral("t"), nov);
            p.izvedi();
        }
        // Five service links per group with their own counter. The tenth skip hits k = 4 of every
        // even group, 1,000 in all by default. k*11 keeps a group's five services distinct.
        for (int k = 0; k < 5; ++k) {
            ++iv;
            if (cilj && iv % 10 == 0) continue;
            v.deklariraj(QStringLiteral("i"), TTipSpremenljivke::Celo);
            v.nastavi(QStringLiteral("i"), zamik + iv);
            v.nastavi(QStringLiteral("s"), sg);
            v.nastavi(QStringLiteral("h"), 1 + (i + k * 11) % 100);
            v.nastavi(QStringLiteral("t"), nov);
            v.izvedi();
        }
    }
    // One commit for the whole fill.
    s.commit();
}

struct TOkolje : TMapa {
    int vrstic = 0;
    explicit TOkolje(int skupin) : TMapa("kvs-bench-grupe023") {
        vzorec::TNastavitveNamestitve n;
        n.imenik = pot() + QStringLiteral("/baza");
        n.geslo = QString::fromLatin1(geslo);
        n.namestitev = 2;
        n.velikost = 100;
        vzorec::ustvariNamestitev(n);
        QDir().mkpath(pot() + QStringLiteral("/prenos"));
        {
            auto s = seja(n.imenik, QStringLiteral("HOMA"));
            napolni023(*s, skupin, false);
            napolni023(*s, skupin, true);
        }
        TUIStoritvePaketno ui;
        TKVS kvs(ui);
        prijava(kvs, n.imenik, pot() + QStringLiteral("/prenos/"), QStringLiteral("HOMA"));
        // Lists every group code from Y00001 up. btShrInit023 stores the list as the set
        // pripraviGrupe023 writes into the three files whose records are then counted.
        for (int i = 1; i <= skupin; ++i)
            kvs.tabPripr023.meGrupInit023 << QStringLiteral("Y%1").arg(i, 5, 10, QLatin1Char('0'));
        btShrInit023(kvs);
        kvs.p_autoPrepare = true;
        pripraviGrupe023(kvs);
        for (const TDatotekaGrup& d : datoteke023()) {
            TBralecDBF b((pot() + QStringLiteral("/prenos/") + QLatin1String(d.ime)).toStdString());
            vrstic += b.zapisov();
        }
    }
};

// Preparation phase: mmpriprGrupe0231Click runs before timing, so only pripraviGrupe023 is
// measured.
void priprava(const QString& mapa, const TMoznosti&, TRezultat& r) {
    TUIStoritvePaketno ui;
    TKVS kvs(ui);
    prijava(kvs, mapa + QStringLiteral("/baza"), mapa + QStringLiteral("/prenos/"),
            QStringLiteral("HOMA"));
    kvs.p_autoPrepare = true;
    mmpriprGrupe0231Click(kvs);
    izmeri(r, false, [&] { pripraviGrupe023(kvs); });
}

// Refresh phase into HOMA2. It keeps p_krogiTeka for the report and prints the transfer's counters
// to stderr.
void osvezevanje(const QString& mapa, const TMoznosti&, TRezultat& r) {
    TUIStoritvePaketno ui;
    TKVS kvs(ui);
    prijava(kvs, mapa + QStringLiteral("/baza"), mapa + QStringLiteral("/prenos/"),
            QStringLiteral("HOMA2"));
    QStringList memo;
    izmeri(r, false, [&] { osveziGrupe023(kvs, memo); });
    r.krogi = kvs.p_krogiTeka;
    const TabOsvezi023& s = kvs.tabOsvezi023;
    std::fprintf(stderr, "kvs: groups %s/%s, items %s/%s, services %s/%s\n",
                 qPrintable(s.ed023Novih), qPrintable(s.ed023Popr), qPrintable(s.edPo011Novih),
                 qPrintable(s.edPo011Popr), qPrintable(s.edPo023Novih), qPrintable(s.edPo023Popr));
}

const std::vector<TKorakOsnove>& korakiOsnove() {
    static const char* grp = "select sifra023 from ka023grp where code_023=?1";
    // Groups come first, so the two link steps can resolve CODE_023 against group rows already
    // written. In each link step, ?2 takes the group id (#1) and ?1 takes the item or service id
    // (#0).
    static const std::vector<TKorakOsnove> k{
        {"xgk23grp.dbf",
         "ka023grp",
         "sifra023",
         {},
         "code_023=?1",
         {"CODE_023"},
         {{"desc_023", "DESC_023"},
          {"code_023", "CODE_023"},
          {"stat_023", "STAT_023"},
          {"type_023", "TYPE_023"},
          {"datumipl", "DATUMIPL"}},
         'T'},
        {"xgp11hc0.dbf",
         "po011hc0",
         "idpo_011",
         {{"CODE_055", "select sifra055 from ka055hc0 where code_055=?1"}, {"CODE_023", grp}},
         "sifra023=?2 and sifra055=?1",
         {"#0", "#1"},
         {{"sifra023", "#1"},
          {"sifra055", "#0"},
          {"ordin011", "ORDIN011"},
          {"card_011", "CARD_011"},
          {"inf__011", "INF__011"},
          {"stat_011", "STAT_011"}},
         'T'},
        {"xgp23grp.dbf",
         "po023grp",
         "idpo_023",
         {{"CODE_011", "select sifra011 from ka011nhc where code_011=?1"}, {"CODE_023", grp}},
         "sifra023=?2 and sifra011=?1",
         {"#0", "#1"},
         {{"sifra023", "#1"},
          {"sifra011", "#0"},
          {"stat_023", "STAT_023"},
          {"user_cre", "USER_CRE"}},
         'T'},
    };
    return k;
}

// Times osvezevanjeOsnove over the three steps straight on the target database file.
void osnova(const QString& mapa, const TMoznosti&, TRezultat& r) {
    TBazaOsnove db((mapa + QStringLiteral("/baza/HOMA2.db")).toStdString());
    izmeri(r, false,
           [&] { osvezevanjeOsnove(db, mapa + QStringLiteral("/prenos/"), korakiOsnove()); });
}

// three streaming selects of the listed groups (the list bound) into the three files
void osnovaPriprave(const QString& mapa, const TMoznosti&, TRezultat& r) {
    TBazaOsnove db((mapa + QStringLiteral("/baza/HOMA.db")).toStdString());
    const std::string vir = (mapa + QStringLiteral("/prenos/")).toStdString();
    const std::string cilj = (mapa + QStringLiteral("/osnova/")).toStdString();
    QDir().mkpath(mapa + QStringLiteral("/osnova"));
    // Builds a comma-framed list of every source group code before timing, for example
    // ",Y00001,Y00002,". instr then matches only whole codes: ",Y00001," is found but ",Y0000," is
    // not.
    std::string kode = ",";
    {
        sqlite3_stmt* k = db.pripravi("select code_023 from ka023grp");
        while (sqlite3_step(k) == SQLITE_ROW)
            kode += TBazaOsnove::besedilo(k, 0) + ",";
        sqlite3_reset(k);
    }
    // Each statement binds the whole list as ?1, and the two link selects reuse the same group
    // sub-select.
    izmeri(r, false, [&] {
        const char* izbor = "(select sifra023 from ka023grp where instr(?1, ','||code_023||',')>0 "
                            "and code_023 is not null)";
        const std::string stavki[] = {
            "select * from ka023grp where code_023 is not null and instr(?1, "
            "','||code_023||',')>0",
            std::string("select hc.*, kat.code_055, grp.code_023 from po011hc0 hc, ka055hc0 kat, "
                        "ka023grp grp where hc.sifra023 in ") +
                izbor + " and kat.sifra055=hc.sifra055 and grp.sifra023=hc.sifra023",
            std::string("select grp.*, hc.code_011, kat.code_023 from po023grp grp, ka011nhc hc, "
                        "ka023grp kat where grp.sifra023 in ") +
                izbor + " and hc.sifra011=grp.sifra011 and kat.sifra023=grp.sifra023",
        };
        // Pairs the three statements in order with the first three files datoteke023 lists. Each
        // writer closes when its iteration ends.
        for (size_t i = 0; i < 3; ++i) {
            const std::string ime = datoteke023()[i].ime;
            TPisecDBF f(vir + ime, cilj + ime);
            sqlite3_stmt* q = db.pripravi(stavki[i].c_str());
            sqlite3_bind_text(q, 1, kode.c_str(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step(q) == SQLITE_ROW) {
                auto v = vrstica(q);
                // Reorders DATUMCRE from year-first to day-first: "2024-03-25 10:00:00" becomes
                // "25032024 10:00:00". Values shorter than ten characters are left as they are.
                for (auto& [ime, vrednost] : v)
                    if (ime == "DATUMCRE" && vrednost.size() >= 10)
                        vrednost = vrednost.substr(8, 2) + vrednost.substr(5, 2) +
                                   vrednost.substr(0, 4) + " " + vrednost.substr(11);
                f.dodaj(v);
            }
            sqlite3_reset(q);
        }
    });
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Same phase set as the groups benchmark, without a deletion phase.
    const std::map<QString, TFaza> faze{{QStringLiteral("priprava"), priprava},
                                        {QStringLiteral("osnova_priprave"), osnovaPriprave},
                                        {QStringLiteral("osvezevanje"), osvezevanje},
                                        {QStringLiteral("osnova"), osnova}};
    if (argc == 4 && QLatin1String(argv[1]) == QLatin1String("faza"))
        return fazaVProcesu(faze, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    // Group count from KVS_BENCH_SKUPIN, 2,000 when unset. There is one setup, the older copy, for
    // both the refresh and the preparation.
    const int n = okoljeInt("KVS_BENCH_SKUPIN", 2000);
    const TOkolje o(n);
    std::printf("-- %d groups 023, %d file rows; into an older copy; fastest of %d, each in a "
                "fresh process\n",
                n, o.vrstic, ponovitev());
    const TRezultat k = najboljsi(o, QStringLiteral("osvezevanje"), {});
    const TRezultat b = najboljsi(o, QStringLiteral("osnova"), {});
    izpisi("refresh (kvs)", o.vrstic, k);
    krogi(k.krogi);
    izpisi("baseline (sqlite3, commit each)", o.vrstic, b);
    razmerje("kvs / baseline", k, b);
    const TRezultat p = najboljsi(o, QStringLiteral("priprava"), {});
    const TRezultat q = najboljsi(o, QStringLiteral("osnova_priprave"), {});
    izpisi("preparation (kvs)", o.vrstic, p);
    izpisi("baseline (sqlite3 + shapelib)", o.vrstic, q);
    razmerje("kvs / baseline", p, q);
    return 0;
}
