// The print-form refresh on embedded installations — 20,000 forms with 5 fields and 3 items each
// (180,000 rows) into a target that holds none of them, and a second time into one that holds
// them all equal — beside a baseline on the sqlite3 API doing the same per-row work: read the
// three DBFs through shapelib and iconv, look each form up by its description, each field by form
// and ordinal, each item by form and description, compare, take the next id (forms and items
// above the table's highest, fields as the sequence does) and insert, or update, and commit each
// row (WAL, synchronous NORMAL). Then the same with 2,000 forms: the time per row must not grow
// with the file (the children are searched forward). Phases run as bench_splosno's (merjenje.h).
//
//   build/bench/bench_obr            the report (KVS_BENCH_OBRAZCEV forms, 20,000;
//                                    KVS_BENCH_PONOVITEV runs, 3; KVS_BENCH_DIR scratch)
//   build/bench/bench_obr faza PHASE DIR   one phase (osvezevanje, osnova) on a copy
#include "kontekst.h"
#include "merjenje.h"
#include "obr.h"
#include "paketno.h"
#include "poizvedba.h"
#include "seja.h"
#include "vgrajeno.h"

#include <QCoreApplication>

#include <sqlite3.h>

#include <cstdio>
#include <string>
#include <unordered_map>

namespace {

using namespace merjenje;

// Source HOMA with the forms, target HOMA2 with the same tables (and the indexes an installation
// has for the look-ups), empty.
void pripraviNamestitev(const QString& imenik, int obrazcev) {
    for (const char* u : {"HOMA", "HOMA2"})
        vgrajeno::ustvariUporabnika(imenik, QLatin1String(u), QString::fromLatin1(geslo));
    auto s = seja(imenik, QStringLiteral("HOMA"));
    TPoizvedba q(s.get());
    // Each DDL statement goes through the one query object q, which sqlNastavi loads again before
    // each run. The session is logged in as HOMA, but the names are schema-qualified, so this
    // connection builds the tables of both users.
    const auto izvedi = [&](const QString& sql) {
        q.sqlNastavi(sql);
        q.izvedi();
    };
    // The same three tables and indexes go into both schemas, but only homa gets rows below, so
    // homa2 starts empty. Each index matches one baseline look-up: forms by desc_900, fields by
    // (sifra900, ordin901) and items by (sifra900, desc_902).
    for (const char* sh : {"homa", "homa2"}) {
        const QString h = QLatin1String(sh);
        izvedi(
            QStringLiteral("create table %1.ka900rep (sifra900 number(10) primary key, desc_900 "
                           "varchar2(60) not null, left_900 number(5), top_900 number(5), relx_900 "
                           "number(5), rely_900 number(5), stat_900 char(1) not null, sifrax03 "
                           "number(10), code_900 varchar2(10), class900 varchar2(30), name_900 "
                           "varchar2(60), activ900 char(1), name2900 varchar2(60), param900 "
                           "varchar2(255), datumipl date, user_ipl varchar2(30))")
                .arg(h));
        izvedi(QStringLiteral("create index %1.ka900rep_d on %1.ka900rep (desc_900)").arg(h));
        izvedi(QStringLiteral(
                   "create table %1.ka901rat (sifra901 number(10) primary key, sifra900 "
                   "number(10) not null, desc_901 varchar2(60), type_901 char(1), axisx901 "
                   "number(5), axisy901 number(5), leng_901 number(5), pict_901 varchar2(30), "
                   "font_901 varchar2(30), cond_901 varchar2(100), ordin901 number(5) not null, "
                   "stat_901 char(1) not null, deflt901 varchar2(60), info901 varchar2(100), "
                   "ratid901 varchar2(20), datumipl date, user_ipl varchar2(30))")
                   .arg(h));
        izvedi(QStringLiteral("create index %1.ka901rat_i on %1.ka901rat (sifra900, ordin901)")
                   .arg(h));
        izvedi(QStringLiteral("create table %1.ka902rpr (sifra902 number(10) primary key, "
                              "sifra900 number(10) not null, desc_902 varchar2(60), init_902 "
                              "varchar2(255), left_902 number(5), top__902 number(5), relx_902 "
                              "number(5), rely_902 number(5), stat_902 char(1) not null, "
                              "datumipl date, user_ipl varchar2(30))")
                   .arg(h));
        izvedi(QStringLiteral("create index %1.ka902rpr_i on %1.ka902rpr (sifra900, desc_902)")
                   .arg(h));
    }
    // There are three insert statements, one per table, each prepared once and reused for every
    // row. Only the parameter values change inside the loop.
    TPoizvedba f(s.get()), p(s.get()), t(s.get());
    f.sqlNastavi(QStringLiteral("insert into homa.ka900rep (sifra900,desc_900,left_900,top_900,"
                                "relx_900,stat_900,code_900,class900,name_900,activ900,param900) "
                                "values (:s,:d,:l,20,:r,'1',:c,'TRpt',:n,'D','par=č')"));
    // Only these parameters are declared as integers. The ones left out (d, c, n) are given
    // QString values below.
    for (const char* v : {"s", "l", "r"})
        f.deklariraj(QLatin1String(v), TTipSpremenljivke::Celo);
    p.sqlNastavi(QStringLiteral("insert into homa.ka901rat (sifra901,sifra900,desc_901,type_901,"
                                "axisx901,axisy901,leng_901,pict_901,font_901,ordin901,stat_901,"
                                "info901,ratid901) values (:i,:s,:d,'T',:x,:y,20,'X(20)','Arial',"
                                ":o,'1','info',:r)"));
    for (const char* v : {"i", "s", "x", "y", "o"})
        p.deklariraj(QLatin1String(v), TTipSpremenljivke::Celo);
    t.sqlNastavi(QStringLiteral("insert into homa.ka902rpr (sifra902,sifra900,desc_902,init_902,"
                                "left_902,top__902,relx_902,rely_902,stat_902) values "
                                "(:i,:s,:d,'Začetek',:k,:k2,0,0,'1')"));
    for (const char* v : {"i", "s", "k", "k2"})
        t.deklariraj(QLatin1String(v), TTipSpremenljivke::Celo);
    // These counters run across all forms, not per form, so field ids run 1..5N and item ids
    // 1..3N. For example, form 2 gets fields 6..10 and items 4..6.
    int polje = 0, postavka = 0;
    // Each form is followed right away by its five fields and three items, so the source tables
    // are filled form by form.
    for (int i = 1; i <= obrazcev; ++i) {
        f.nastavi(QStringLiteral("s"), i);
        // The description is the key the baseline uses to find a form. It holds i, so no two forms
        // share one, and its non-ASCII letters pass through the text conversion.
        f.nastavi(QStringLiteral("d"), QStringLiteral("Obrazec čšž %1").arg(i));
        // left_900 cycles in steps of 10 below 300; for i=31, 310 % 300 gives 10. relx_900 takes i
        // % 7, which is 0..6.
        f.nastavi(QStringLiteral("l"), 10 * i % 300);
        f.nastavi(QStringLiteral("r"), i % 7);
        f.nastavi(QStringLiteral("c"), QStringLiteral("OB%1").arg(i));
        f.nastavi(QStringLiteral("n"), QStringLiteral("izpis_%1").arg(i));
        f.izvedi();
        for (int k = 1; k <= 5; ++k) {
            p.nastavi(QStringLiteral("i"), ++polje);
            p.nastavi(QStringLiteral("s"), i);
            p.nastavi(QStringLiteral("d"), QStringLiteral("Polje %1").arg(k));
            p.nastavi(QStringLiteral("x"), 10 * k);
            p.nastavi(QStringLiteral("y"), 5 * k);
            p.nastavi(QStringLiteral("o"), k);
            p.nastavi(QStringLiteral("r"), QStringLiteral("R%1").arg(k));
            p.izvedi();
        }
        for (int k = 1; k <= 3; ++k) {
            t.nastavi(QStringLiteral("i"), ++postavka);
            t.nastavi(QStringLiteral("s"), i);
            t.nastavi(QStringLiteral("d"), QStringLiteral("Napis %1").arg(k));
            t.nastavi(QStringLiteral("k"), k);
            t.nastavi(QStringLiteral("k2"), 2 * k);
            t.izvedi();
        }
    }
    // The whole fill is one transaction, committed once at the end.
    s->commit();
}

// This is the sample built once for each size: a database folder and a transfer folder under a
// scratch directory. najboljsi then runs each phase on copies of it.
struct TOkolje : TMapa {
    // The base TMapa is constructed before these member initialisers run, so pot() is usable here.
    QString imenik = pot() + QStringLiteral("/baza");
    QString prenos = pot() + QStringLiteral("/prenos/");
    explicit TOkolje(int obrazcev) : TMapa("kvs-bench-obr") {
        // The transfer folder is created before the login that uses it as the transfer path.
        QDir().mkpath(prenos);
        pripraviNamestitev(imenik, obrazcev);
        TUIStoritvePaketno ui;
        TKVS kvs(ui);
        // The login is as the source HOMA. pripraviObrazce runs here, once, outside any timed
        // phase.
        prijava(kvs, imenik, prenos, QStringLiteral("HOMA"));
        pripraviObrazce(kvs);
    }
};

// This phase logs in as the target HOMA2 on the copy's database and transfer folder. Only
// osveziObrazce runs inside izmeri, which also receives m.drugic.
void osvezevanje(const QString& mapa, const TMoznosti& m, TRezultat& r) {
    TUIStoritvePaketno ui;
    TKVS kvs(ui);
    prijava(kvs, mapa + QStringLiteral("/baza"), mapa + QStringLiteral("/prenos/"),
            QStringLiteral("HOMA2"));
    // The code-list tab's path field is pointed at the session's current save directory before the
    // forms refresh runs.
    kvs.tabOsveziSKS.edPotSKS = kvs.currSaveDir;
    izmeri(r, m.drugic, [&] { osveziObrazce(kvs); });
    // The refresh's round count is kept in the result so main can report it through krogi.
    r.krogi = kvs.p_krogiTeka;
    const TabOsveziOBR& s = kvs.tabOsveziOBR;
    // Three counts per table go to stderr in the order St, Ins, Up for 900, 901 and 902, then the
    // three error fields. Writing to stderr keeps stdout for the report.
    std::fprintf(stderr, "kvs: %s/%s/%s %s/%s/%s %s/%s/%s napak %s%s%s\n", qPrintable(s.edSt900),
                 qPrintable(s.edIns900), qPrintable(s.edUp900), qPrintable(s.edSt901),
                 qPrintable(s.edIns901), qPrintable(s.edUp901), qPrintable(s.edSt902),
                 qPrintable(s.edIns902), qPrintable(s.edUp902), qPrintable(s.edErr900),
                 qPrintable(s.edErr901), qPrintable(s.edErr902));
}

// Baseline: the refresh's per-row work as a hand-written loop on the sqlite3 API.
void osnova(const QString& mapa, const TMoznosti& m, TRezultat& r) {
    // The baseline opens the target's database file directly, inside the copy's baza folder.
    const std::string baza = (mapa + QStringLiteral("/baza/HOMA2.db")).toStdString();
    const std::string prenos = (mapa + QStringLiteral("/prenos/")).toStdString();
    // The results folder is made before timing starts, so osnova.rez can be opened inside the
    // timed run.
    QDir().mkpath(mapa + QStringLiteral("/prenos/rezultati"));
    // Everything in tek is timed: opening the database, preparing the statements, reading the DBFs
    // and writing result lines, as the measured refresh also does them.
    auto tek = [&] {
        TBazaOsnove db(baza);
        const auto pripravi = [&](const char* sql, sqlite3_stmt** st) { *st = db.pripravi(sql); };
        sqlite3_stmt *isciO, *isciP, *isciT, *insO, *insP, *insT, *updO, *zacni, *potrdi, *najO,
            *najP, *najT;
        // The columns after sifra900 follow the order of imenaO, so column i+1 of this select is
        // compared with novo[i].
        pripravi("select sifra900,left_900,top_900,relx_900,rely_900,sifrax03,code_900,"
                 "class900,name_900,activ900,name2900,param900 from ka900rep where desc_900=?1 "
                 "and stat_900='1'",
                 &isciO);
        // The columns after sifra901 follow the order of imenaP.
        pripravi("select sifra901,type_901,axisx901,axisy901,leng_901,pict_901,font_901,"
                 "cond_901,deflt901,desc_901,info901,ratid901 from ka901rat where sifra900=?1 "
                 "and ordin901=?2 and stat_901='1'",
                 &isciP);
        pripravi("select sifra902,init_902,left_902,top__902,relx_902,rely_902 from ka902rpr "
                 "where sifra900=?1 and desc_902=?2 and stat_902='1'",
                 &isciT);
        pripravi("insert into ka900rep (sifra900,desc_900,left_900,top_900,relx_900,rely_900,"
                 "stat_900,sifrax03,code_900,class900,name_900,activ900,name2900,param900) "
                 "values (?1,?2,?3,?4,?5,?6,'1',?7,?8,?9,?10,?11,?12,?13)",
                 &insO);
        pripravi("insert into ka901rat (sifra900,sifra901,desc_901,type_901,axisx901,axisy901,"
                 "leng_901,pict_901,font_901,cond_901,ordin901,stat_901,deflt901,info901,"
                 "ratid901) values (?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,'1',?12,?13,?14)",
                 &insP);
        pripravi("insert into ka902rpr (sifra902,sifra900,desc_902,init_902,left_902,top__902,"
                 "relx_902,rely_902,stat_902,datumipl,user_ipl) values (?1,?2,?3,?4,?5,?6,?7,?8,"
                 "'1',datetime('now'),'ZEV')",
                 &insT);
        pripravi("update ka900rep set left_900=?2 where sifra900=?1", &updO);
        // begin immediate and commit are prepared statements as well. Each row's write is wrapped
        // in them, so every insert or update is its own transaction.
        pripravi("begin immediate", &zacni);
        pripravi("commit", &potrdi);
        pripravi("select max(sifra900) from ka900rep", &najO);
        pripravi("select max(sifra901) from ka901rat", &najP);
        pripravi("select max(sifra902) from ka902rpr", &najT);
        const auto korak = &TBazaOsnove::korak;
        const auto besedilo = &TBazaOsnove::besedilo;
        const auto vezi = &TBazaOsnove::vezi;
        // Steps a max() query once, reads column 0 and resets the statement. On an empty table
        // max() is NULL, which sqlite3_column_int64 reads as 0, so the first id handed out is 1.
        const auto najvecji = [&](sqlite3_stmt* s) {
            sqlite3_step(s);
            const long long n = sqlite3_column_int64(s, 0);
            sqlite3_reset(s);
            return n;
        };
        TRezultatOsnove rez(prenos + "rezultati/osnova.rez");
        rez.vrstica("OBRAZCI (KA900REP,KA901RAT,KA902RPR)");
        TBralecDBF dO(prenos + "KA900REP.DBF"), dP(prenos + "KA901RAT.DBF"),
            dT(prenos + "KA902RPR.DBF");
        const char* imenaO[] = {"LEFT_900", "TOP_900",  "RELX_900", "RELY_900",
                                "SIFRAX03", "CODE_900", "CLASS900", "NAME_900",
                                "ACTIV900", "NAME2900", "PARAM900"};
        const char* imenaP[] = {"TYPE_901", "AXISX901", "AXISY901", "LENG_901",
                                "PICT_901", "FONT_901", "COND_901", "DEFLT901",
                                "DESC_901", "INFO901",  "RATID901"};
        const char* imenaT[] = {"INIT_902", "LEFT_902", "TOP__902", "RELX_902", "RELY_902"};
        // Form and item ids come from the table's maximum once, before the loop, and then count up
        // locally. zadnjiP starts at 0 and is checked against the table's maximum at every field
        // insert.
        long long zadnjiO = najvecji(najO), zadnjiT = najvecji(najT), zadnjiP = 0;
        // the children of each form, from the files' order (grouped by form)
        std::unordered_map<std::string, std::pair<int, int>> poljaObrazca, postavkeObrazca;
        // try_emplace stores (z, z) only the first time a key appears; later records only move the
        // second index. Records 10..14 of one form give (10, 14). The range is right only when
        // each form's records are consecutive.
        for (auto [d, m] : {std::pair{&dP, &poljaObrazca}, std::pair{&dT, &postavkeObrazca}}) {
            const int f = d->polje("SIFRA900");
            for (int z = 0; z < d->zapisov(); ++z) {
                auto [it, nov] = m->try_emplace(d->beri(z, f), z, z);
                it->second.second = z;
            }
        }
        // The forms drive the loop. Each form is looked up and written if new or different, and
        // then its fields and items are handled under the form's id.
        for (int z = 0; z < dO.zapisov(); ++z) {
            const std::string sifra = dO.beri(z, dO.polje("SIFRA900")),
                              opis = dO.beri(z, dO.polje("DESC_900"));
            std::string novo[11];
            for (int i = 0; i < 11; ++i)
                novo[i] = dO.beri(z, dO.polje(imenaO[i]));
            // SQLITE_STATIC is enough here because opis lives past this iteration's step and
            // reset.
            sqlite3_bind_text(isciO, 1, opis.c_str(), -1, SQLITE_STATIC);
            long long id = 0;
            bool razlika = false;
            const bool najden = sqlite3_step(isciO) == SQLITE_ROW;
            if (najden) {
                id = sqlite3_column_int64(isciO, 0);
                for (int i = 0; i < 11; ++i)
                    razlika = razlika || besedilo(isciO, i + 1) != novo[i];
            }
            // The reset comes before any write transaction begins and leaves the statement ready
            // for the next form's bind.
            sqlite3_reset(isciO);
            if (!najden) {
                rez.vrstica("NOVO(900): " + opis.substr(0, 20));
                // A new form gets one above the highest id so far; on an empty target the forms
                // get 1, 2, 3 and so on.
                id = ++zadnjiO;
                sqlite3_bind_int64(insO, 1, id);
                vezi(insO, 2, opis);
                for (int i = 0; i < 11; ++i)
                    vezi(insO, i + 3, novo[i]);
                korak(zacni);
                korak(insO);
                korak(potrdi);
            } else if (razlika) {
                rez.vrstica("POPR(900): " + std::to_string(id));
                // The update binds only novo[0], the left_900 value.
                sqlite3_bind_int64(updO, 1, id);
                vezi(updO, 2, novo[0]);
                korak(zacni);
                korak(updO);
                korak(potrdi);
            }
            // id is the form's target id, either found or just assigned, so the children of a new
            // form are looked up under the new id. In an empty target none of them are found.
            if (const auto p = poljaObrazca.find(sifra); p != poljaObrazca.end())
                for (int y = p->second.first; y <= p->second.second; ++y) {
                    const std::string ordin = dP.beri(y, dP.polje("ORDIN901"));
                    std::string nov[11];
                    for (int i = 0; i < 11; ++i)
                        nov[i] = dP.beri(y, dP.polje(imenaP[i]));
                    sqlite3_bind_int64(isciP, 1, id);
                    // The ordinal text becomes a number with atoll; text that is not a number
                    // gives 0.
                    sqlite3_bind_int64(isciP, 2, std::atoll(ordin.c_str()));
                    const bool ima = sqlite3_step(isciP) == SQLITE_ROW;
                    bool drugacno = false;
                    for (int i = 0; i < 11 && ima; ++i)
                        drugacno = drugacno || besedilo(isciP, i + 1) != nov[i];
                    sqlite3_reset(isciP);
                    // A child that exists and is equal is skipped without a write or a result
                    // line. In the second refresh every child takes this path.
                    if (ima && !drugacno) continue;
                    rez.vrstica((ima ? "POPR(901): " : "NOVO(901): ") + std::to_string(id) + "  " +
                                ordin);
                    // The next sifra901 is one above the larger of the running value and the
                    // table's current max, and that max is read again at every insert. On an empty
                    // target: max 0 gives 1; then running 1 against max 1 gives 2.
                    zadnjiP = std::max(zadnjiP, najvecji(najP)) + 1; // the sequence step
                    sqlite3_bind_int64(insP, 1, id);
                    sqlite3_bind_int64(insP, 2, zadnjiP);
                    vezi(insP, 3, nov[8]);
                    // The last pass binds ?11 to nov[7]. The ordinal bound next replaces it, and
                    // nov[7] (deflt901) goes to ?12.
                    for (int i = 0; i < 8; ++i)
                        vezi(insP, i + 4, nov[i]);
                    sqlite3_bind_int64(insP, 11, std::atoll(ordin.c_str()));
                    vezi(insP, 12, nov[7]);
                    vezi(insP, 13, nov[9]);
                    vezi(insP, 14, nov[10]);
                    korak(zacni);
                    korak(insP);
                    korak(potrdi);
                }
            // Items go the same way as fields, looked up by form id and description.
            if (const auto t = postavkeObrazca.find(sifra); t != postavkeObrazca.end())
                for (int y = t->second.first; y <= t->second.second; ++y) {
                    const std::string desc = dT.beri(y, dT.polje("DESC_902"));
                    std::string nov[5];
                    for (int i = 0; i < 5; ++i)
                        nov[i] = dT.beri(y, dT.polje(imenaT[i]));
                    sqlite3_bind_int64(isciT, 1, id);
                    sqlite3_bind_text(isciT, 2, desc.c_str(), -1, SQLITE_STATIC);
                    const bool ima = sqlite3_step(isciT) == SQLITE_ROW;
                    bool drugacno = false;
                    for (int i = 0; i < 5 && ima; ++i)
                        drugacno = drugacno || besedilo(isciT, i + 1) != nov[i];
                    sqlite3_reset(isciT);
                    if (ima && !drugacno) continue;
                    // A missing item and a differing item are both reported as NOVO(902), and both
                    // are inserted.
                    rez.vrstica("NOVO(902): " + std::to_string(id) + "  " + desc);
                    // Item ids continue from the maximum read before the loop.
                    sqlite3_bind_int64(insT, 1, ++zadnjiT);
                    sqlite3_bind_int64(insT, 2, id);
                    vezi(insT, 3, desc);
                    for (int i = 0; i < 5; ++i)
                        vezi(insT, i + 4, nov[i]);
                    korak(zacni);
                    korak(insT);
                    korak(potrdi);
                }
        }
    };
    izmeri(r, m.drugic, tek);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    // The faza form runs one named phase on the given directory in this process and returns its
    // exit code.
    if (argc == 4 && QLatin1String(argv[1]) == QLatin1String("faza"))
        return fazaVProcesu(
            {{QStringLiteral("osvezevanje"), osvezevanje}, {QStringLiteral("osnova"), osnova}},
            QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    const int obrazcev = okoljeInt("KVS_BENCH_OBRAZCEV", 20000);
    std::printf("print forms, %d forms with 5 fields and 3 items each; fastest of %d runs, each "
                "in a fresh process on a fresh copy\n",
                obrazcev, ponovitev());
    double naVrstico[2] = {0, 0};
    // There are two sizes, all the forms and a tenth of them (at least 1), for example 20,000 and
    // 2,000.
    for (const int n : {obrazcev, std::max(1, obrazcev / 10)}) {
        // Each form adds nine rows (1 form, 5 fields, 3 items), so 20,000 forms make 180,000 rows.
        const int vrstic = n * 9;
        // A separate sample is built for each size; every phase then runs on copies of it.
        TOkolje vzorec(n);
        for (const bool drugic : {false, true}) {
            TMoznosti m;
            m.drugic = drugic;
            std::printf("-- %d forms, %s\n", n,
                        drugic ? "a second refresh (every row equal)" : "into an empty target");
            // The refresh and the baseline run with the same options on the same sample.
            const TRezultat r = najboljsi(vzorec, QStringLiteral("osvezevanje"), m);
            const TRezultat o = najboljsi(vzorec, QStringLiteral("osnova"), m);
            izpisi("refresh (kvs)", vrstic, r);
            krogi(r.krogi);
            izpisi("baseline (sqlite3 per-row loop)", vrstic, o);
            razmerje("kvs / baseline", r, o);
            // Only the per-row time of the refresh into an empty target is kept: slot 0 for the
            // full size, slot 1 for the tenth.
            if (!drugic) naVrstico[n == obrazcev ? 0 : 1] = r.sekund / vrstic;
        }
    }
    // This ratio divides the tenth's per-row time by the full size's. Below 1 means rows cost more
    // in the larger run; for example, 8 µs against 10 µs prints 0.80x.
    std::printf("%-46s %.2fx\n", "time per row, 1/10 of the forms / all of them",
                naVrstico[1] / naVrstico[0]);
    return 0;
}
