// The groups transfer on embedded installations made by the sample generator with about 1,000
// groups (of the order of 40,000 rows over the ten files):
//  - the refresh into an empty target and into an older copy (its own ids, older timestamps,
//    links missing), beside a baseline on the sqlite3 API doing the same work per file row (the
//    code look-ups, the existing-row query, the insert or the update, a commit each; WAL,
//    synchronous NORMAL; the files read through shapelib and iconv);
//  - the preparation, beside a sqlite3 + shapelib program running the same per-group,
//    per-activity and per-item queries and writing the same ten files;
//  - the link deletion for a group with 1,000 and with 10,000 links, a tenth of which go.
// Phases run as the other transfer benchmarks' (merjenje.h): each in a fresh process on a copy.
//
//   build/bench/bench_grupe            the report (KVS_BENCH_SKUPIN groups, 1,000;
//                                      KVS_BENCH_PONOVITEV runs, 3; KVS_BENCH_DIR scratch)
//   build/bench/bench_grupe faza PHASE DIR   one phase on a copy
#include "grupe_prenos.h"
#include "grupe_skupno.h"
#include "kontekst.h"
#include "merjenje.h"
#include "osnova_grup.h"
#include "paketno.h"
#include "poizvedba.h"
#include "seja.h"
#include "vgrajeno.h"
#include "vzorec.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <set>
#include <string>
#include <unordered_map>

namespace {

using namespace merjenje;

// Runs the statements in list order through one reused query and commits once after the last, so
// later statements see the effects of earlier ones. An empty list only commits.
void izvediVse(TSeja& s, const QStringList& stavki) {
    TPoizvedba q(&s);
    for (const QString& sql : stavki) {
        q.sqlNastavi(sql);
        q.izvedi();
    }
    s.commit();
}

// Builds one "alter trigger homa2.<name> <stanje>" statement per trigger the generator lists and
// runs them as one batch. The constructor calls it with "disable" before its bulk edits of the
// homa2 tables and with "enable" after them, so the listed triggers are off while those edits run.
void prozilci(TSeja& s, const char* stanje) {
    QStringList v;
    for (const auto& p : vzorec::prozilci())
        v << QStringLiteral("alter trigger homa2.%1 %2")
                 .arg(QLatin1String(p.ime), QLatin1String(stanje));
    izvediVse(s, v);
}

// The ten target tables the groups transfer fills, one per transfer file. The empty-target setup
// deletes every row from each of them.
const char* const tabeleGrup[] = {"ka061grp", "ka060ak0", "po061grp", "po061spg", "ka055hc0",
                                  "po065hc0", "po055shc", "ka062nhc", "ka055lab", "ka062nhh"};

// Source HOMA and target HOMA2 from the generator; the set prepared once from a memo that lists
// every group with its services. The target: emptied of the ten tables, or made an older copy.
struct TOkolje : TMapa {
    // Sum of the record counts of the prepared files, filled at the end of the constructor. main
    // prints it and passes it to izpisi with each result.
    int vrstic = 0;
    // The generator size is five times the group count, so the default 1,000 groups give 5,000.
    TOkolje(int skupin, bool prazen) : TMapa("kvs-bench-grupe") {
        vzorec::TNastavitveNamestitve n;
        n.imenik = pot() + QStringLiteral("/baza");
        n.geslo = QString::fromLatin1(geslo);
        n.namestitev = 2;
        n.velikost = skupin * 5;
        vzorec::ustvariNamestitev(n);
        QDir().mkpath(pot() + QStringLiteral("/prenos"));
        // The session logs in as HOMA but edits the target through schema-qualified homa2 names.
        auto s = seja(n.imenik, QStringLiteral("HOMA"));
        prozilci(*s, "disable");
        QStringList v;
        // Empty target: the refresh has to insert every file row.
        if (prazen) {
            for (const char* t : tabeleGrup)
                v << QStringLiteral("delete from homa2.%1").arg(QLatin1String(t));
        } else {
            // Older copy: every group and activity id in the target is moved up by 1,000,000,
            // together with the columns that refer to them, so links inside the target still
            // match. For example, group 5 becomes 1000005 in ka061grp, po061grp, po061spg and
            // po065hc0. The refresh can then match rows only by code, not by id. Items in ka055hc0
            // keep their ids.
            v << QStringLiteral("update homa2.ka061grp set sifra061=sifra061+1000000")
              << QStringLiteral("update homa2.po061grp set sifra061=sifra061+1000000, "
                                "sifra060=sifra060+1000000")
              << QStringLiteral("update homa2.po061spg set sifra061=sifra061+1000000")
              << QStringLiteral("update homa2.po065hc0 set sifra061=sifra061+1000000")
              << QStringLiteral("update homa2.ka060ak0 set sifra060=sifra060+1000000")
              << QStringLiteral("update homa2.ka062nhc set sifra060=sifra060+1000000");
            // In eight of the tables, rows whose rowid is a multiple of three get an older
            // datumipl. That is roughly a third of each table, which gives the refresh rows to
            // update.
            for (const char* t : {"ka061grp", "ka060ak0", "po061spg", "ka062nhc", "po065hc0",
                                  "po055shc", "ka055lab", "ka062nhh"})
                v << QStringLiteral("update homa2.%1 set datumipl=to_date('01.01.2020 08:00:00',"
                                    "'DD.MM.YYYY HH24:MI:SS') where mod(rowid,3)=0")
                         .arg(QLatin1String(t));
            // Rows whose id is a multiple of ten are deleted from the two link tables. That is
            // about a tenth of each, which the refresh must insert again.
            v << QStringLiteral("delete from homa2.po061grp where mod(idpo_061,10)=0")
              << QStringLiteral("delete from homa2.ka062nhh where mod(sifra062,10)=0");
        }
        // All edits run in one batch with a single commit, between the trigger switches.
        izvediVse(*s, v);
        prozilci(*s, "enable");
        // every group with its services
        QStringList memo;
        // Reads the group codes from the source schema in sifra061 order. Each code adds a "###"
        // line and a "<code> STORITVE" line to the memo.
        TPoizvedba q(s.get());
        q.sqlNastavi(QStringLiteral("select code_061 from homa.ka061grp order by sifra061"));
        for (q.odpri(); !q.eof(); q.naslednja())
            memo << QStringLiteral("###") << q.tekst(0) + QStringLiteral(" STORITVE");
        q.zapri();
        // Releases the setup session before the transfer logs in with its own.
        s.reset();
        TUIStoritvePaketno ui;
        TKVS kvs(ui);
        prijava(kvs, n.imenik, pot() + QStringLiteral("/prenos/"), QStringLiteral("HOMA"));
        // The memo goes into the stored-set field, and btShrGrupeInitClick saves it as the set
        // that pripraviGrupe prepares into the ten files under prenos.
        kvs.tabPrGrupe.meGrupInit = memo;
        btShrGrupeInitClick(kvs);
        kvs.p_autoPrepare = true;
        pripraviGrupe(kvs);
        // Counts the records of each file that datotekeGrup lists. The sum is the row count the
        // report divides over.
        for (const TDatotekaGrup& d : datotekeGrup()) {
            TBralecDBF b((pot() + QStringLiteral("/prenos/") + QLatin1String(d.ime)).toStdString());
            vrstic += b.zapisov();
        }
    }
};

// Preparation phase on a copy: logs into HOMA and calls mmGrupeaktivnostiClick before the timed
// block, so only pripraviGrupe is measured.
void priprava(const QString& mapa, const TMoznosti&, TRezultat& r) {
    TUIStoritvePaketno ui;
    TKVS kvs(ui);
    prijava(kvs, mapa + QStringLiteral("/baza"), mapa + QStringLiteral("/prenos/"),
            QStringLiteral("HOMA"));
    kvs.p_autoPrepare = true;
    mmGrupeaktivnostiClick(kvs);
    izmeri(r, false, [&] { pripraviGrupe(kvs); });
}

// Refresh phase: logs into the target HOMA2 and times osveziGrupe with an empty memo. It then
// copies p_krogiTeka into the result for krogi() in main and prints the transfer's counters to
// stderr, apart from the report on stdout.
void osvezevanje(const QString& mapa, const TMoznosti&, TRezultat& r) {
    TUIStoritvePaketno ui;
    TKVS kvs(ui);
    prijava(kvs, mapa + QStringLiteral("/baza"), mapa + QStringLiteral("/prenos/"),
            QStringLiteral("HOMA2"));
    QStringList memo;
    izmeri(r, false, [&] { osveziGrupe(kvs, memo); });
    r.krogi = kvs.p_krogiTeka;
    const TabOsveziGrupe& s = kvs.tabOsveziGrupe;
    std::fprintf(stderr, "kvs: groups %s/%s/%s, items %s/%s/%s, links %s/%s\n",
                 qPrintable(s.edGrupeNovih), qPrintable(s.edGrupePopr), qPrintable(s.edGrupeNap),
                 qPrintable(s.ed055KNovih), qPrintable(s.ed055KPopr), qPrintable(s.ed055KNap),
                 qPrintable(s.ed061Novih), qPrintable(s.ed061Nap));
}

// --- the refresh's baseline: the same ten steps straight on the sqlite3 API ---

const std::vector<TKorakOsnove>& korakiOsnove() {
    // Code-to-id look-ups shared by several steps. Each takes the file's code as ?1.
    static const char* hc = "select sifra055 from ka055hc0 where code_055=?1";
    static const char* grp = "select sifra061 from ka061grp where code_061=?1";
    static const char* akt = "select sifra060 from ka060ak0 where code_060=?1";
    static const char* sto = "select sifra011 from ka011nhc where code_011=?1";
    // One entry per transfer file. Each gives the file, the target table, its id column, the
    // look-ups from file fields to ids, the condition that finds an existing row, the values bound
    // to that condition, the target columns with their sources, and a letter. A "#n" source is the
    // result of the nth look-up. For example, in po061grp ?1 takes #0, the activity id from
    // CODE_060, and ?2 takes #1, the group id from CODE_061. Parents come before their links, so a
    // link's look-ups can find parents written by earlier steps.
    static const std::vector<TKorakOsnove> k{
        {"xgk61grp.dbf",
         "ka061grp",
         "sifra061",
         {},
         "code_061=?1 order by stat_061 desc",
         {"CODE_061"},
         {{"desc_061", "DESC_061"},
          {"level231", "LEVEL231"},
          {"code_061", "CODE_061"},
          {"empty061", "EMPTY061"},
          {"datumipl", "DATUMIPL"},
          {"user_ipl", "USER_IPL"},
          {"type_061", "TYPE_061"},
          {"stat_061", "STAT_061"},
          {"sifra038", "SIFRA038"}},
         'T'},
        {"xgk60ak0.dbf",
         "ka060ak0",
         "sifra060",
         {{"CODE_031", "select sifra031 from kr031org where code_031=?1 and stat_031='1'"}},
         "code_060=?1 order by stat_060 desc",
         {"CODE_060"},
         {{"tip__060", "TIP__060"}, {"sifr1061", "SIFR1061"}, {"opis_060", "OPIS_060"},
          {"tipiz060", "TIPIZ060"}, {"dod__060", "DOD__060"}, {"izvid060", "IZVID060"},
          {"traj_060", "TRAJ_060"}, {"soct_060", "SOCT_060"}, {"case_060", "CASE_060"},
          {"code_060", "CODE_060"}, {"ssif_ne4", "SSIF_NE4"}, {"datumipl", "DATUMIPL"},
          {"user_ipl", "USER_IPL"}, {"prev_060", "PREV_060"}, {"sifra031", "#0"},
          {"exstc060", "EXSTC060"}, {"stat_060", "STAT_060"}, {"tr_tp060", "TR_TP060"},
          {"tr_pa060", "TR_PA060"}, {"trtpr060", "TRTPR060"}, {"trtex060", "TRTEX060"},
          {"trtad060", "TRTAD060"}, {"tez__060", "TEZ__060"}, {"tter_060", "TTER_060"},
          {"info_060", "INFO_060"}, {"sifr2060", "SIFR2060"}},
         'T'},
        {"xgo61grp.dbf",
         "po061grp",
         "idpo_061",
         {{"CODE_060", akt}, {"CODE_061", grp}},
         "sifra061=?2 and sifra060=?1",
         {"#0", "#1"},
         {{"sifra061", "#1"},
          {"sifra060", "#0"},
          {"datumipl", "DATUMIPL"},
          {"user_ipl", "USER_IPL"}},
         'N'},
        {"xgo61spg.dbf",
         "po061spg",
         "idpo_061",
         {{"CODE_031", "select sifra031 from kr031org where code_031=?1"}, {"CODE_061", grp}},
         "sifra061=?2 and sifra031=?1",
         {"#0", "#1"},
         {{"sifra061", "#1"},
          {"sifra031", "#0"},
          {"ordr_061", "ORDR_061"},
          {"perf_061", "PERF_061"},
          {"labg_061", "LABG_061"},
          {"datumipl", "DATUMIPL"},
          {"user_ipl", "USER_IPL"}},
         'T'},
        {"xgk55hc0.dbf",
         "ka055hc0",
         "sifra055",
         {},
         "code_055=?1 order by stat_055 desc",
         {"CODE_055"},
         {{"konc_055", "KONC_055"},
          {"stru_055", "STRU_055"},
          {"datumipl", "DATUMIPL"},
          {"user_ipl", "USER_IPL"},
          {"sifra000", "SIFRA000"},
          {"type_055", "TYPE_055"},
          {"valid055", "VALID055"},
          {"desc_055", "DESC_055"},
          {"stat_055", "STAT_055"},
          {"code_055", "CODE_055"},
          {"info_055", "INFO_055"},
          {"crit_055", "CRIT_055"},
          {"cotx_055", "COTX_055"},
          {"cotxd055", "COTXD055"},
          {"cotxl055", "COTXL055"}},
         'A'},
        {"xgo65hc0.dbf",
         "po065hc0",
         "idpo_065",
         {{"CODE_055", hc}, {"CODE_061", grp}},
         "sifra061=?2 and sifra055=?1",
         {"#0", "#1"},
         {{"sifra055", "#0"},
          {"sifra061", "#1"},
          {"datumipl", "DATUMIPL"},
          {"user_ipl", "USER_IPL"},
          {"ordin065", "ORDIN065"},
          {"card_065", "CARD_065"}},
         'T'},
        {"xgo55shc.dbf",
         "po055shc",
         "idpo_055",
         {{"CODE_055", hc}, {"CODEN055", hc}},
         "sifra055=?1 and sifna055=?2",
         {"#0", "#1"},
         {{"sifna055", "#1"},
          {"sifra055", "#0"},
          {"datumipl", "DATUMIPL"},
          {"user_ipl", "USER_IPL"},
          {"ordin055", "ORDIN055"},
          {"card_055", "CARD_055"}},
         'T'},
        {"xgk62nhc.dbf",
         "ka062nhc",
         "sifra062",
         {{"CODE_060", akt}, {"CODE_011", sto}},
         "sifra060=?1 and sifra011=?2",
         {"#0", "#1"},
         {{"sifra060", "#0"},
          {"sifra011", "#1"},
          {"kol1_062", "KOL1_062"},
          {"stat_062", "STAT_062"},
          {"datumipl", "DATUMIPL"},
          {"user_ipl", "USER_IPL"},
          {"obv__110", "OBV__110"},
          {"day__231", "DAY__231"},
          {"type_231", "TYPE_231"},
          {"types231", "TYPES231"}},
         'T'},
        {"xgk55lab.dbf",
         "ka055lab",
         "sifra055",
         {{"CODE_055", hc}},
         "sifra055=?1",
         {"#0"},
         {{"izvid055", "IZVID055"}, {"ssif_gp1", "SSIF_GP1"}, {"ref__055", "REF__055"},
          {"refmi055", "REFMI055"}, {"refma055", "REFMA055"}, {"vrmin055", "VRMIN055"},
          {"vrmax055", "VRMAX055"}, {"vred_055", "VRED_055"}, {"tol__055", "TOL__055"},
          {"opoz_055", "OPOZ_055"}, {"prev_055", "PREV_055"}, {"stizp055", "STIZP055"},
          {"stdec055", "STDEC055"}, {"sifra055", "#0"},       {"resul055", "RESUL055"},
          {"sifra", "SIFRA"},       {"instr", "INSTR"},       {"instru", "INSTRU"},
          {"lab", "LAB"},           {"ulab", "ULAB"},         {"tip_izpis", "TIP_IZPIS"},
          {"sk_izpis", "SK_IZPIS"}, {"rsifra", "RSIFRA"},     {"pike", "PIKE"},
          {"red", "RED"},           {"vklop", "VKLOP"},       {"rmimo055", "RMIMO055"},
          {"rmamo055", "RMAMO055"}, {"rmize055", "RMIZE055"}, {"rmaze055", "RMAZE055"},
          {"datumipl", "DATUMIPL"}, {"user_ipl", "USER_IPL"}},
         'T'},
        {"xgk62nhh.dbf",
         "ka062nhh",
         "sifra062",
         {{"CODE_055", hc}, {"CODE_011", sto}},
         "sifra055=?1 and sifra011=?2",
         {"#0", "#1"},
         {{"sifra055", "#0"},
          {"sifra011", "#1"},
          {"kol1_062", "KOL1_062"},
          {"stat_062", "STAT_062"},
          {"datumipl", "DATUMIPL"},
          {"user_ipl", "USER_IPL"}},
         'T'},
    };
    // Built once per process; later calls return the same vector.
    return k;
}

void osnova(const QString& mapa, const TMoznosti&, TRezultat& r) {
    // Opens the target database file of the copy directly, bypassing the kvs session layer.
    TBazaOsnove db((mapa + QStringLiteral("/baza/HOMA2.db")).toStdString());
    // the store's Base64 long texts are read by the kvs side; the baseline binds the marker,
    // so it does less, never more
    izmeri(r, false,
           [&] { osvezevanjeOsnove(db, mapa + QStringLiteral("/prenos/"), korakiOsnove()); });
}

// --- the preparation's baseline: the same queries on sqlite3, the files through shapelib ---

void osnovaPriprave(const QString& mapa, const TMoznosti&, TRezultat& r) {
    // Reads the source database and writes under osnova, so the kvs files under prenos are not
    // overwritten. Each writer is given the prenos file of the same name and its path under
    // osnova.
    TBazaOsnove db((mapa + QStringLiteral("/baza/HOMA.db")).toStdString());
    const std::string vir = (mapa + QStringLiteral("/prenos/")).toStdString();
    const std::string cilj = (mapa + QStringLiteral("/osnova/")).toStdString();
    QDir().mkpath(mapa + QStringLiteral("/osnova"));
    izmeri(r, false, [&] {
        // All ten writers stay open for the whole run, keyed by file name.
        std::map<std::string, std::unique_ptr<TPisecDBF>> d;
        for (const TDatotekaGrup& g : datotekeGrup())
            d[g.ime] = std::make_unique<TPisecDBF>(vir + g.ime, cilj + g.ime);
        auto S = [&](const char* sql) { return db.pripravi(sql); };
        // Statements are prepared once and rebound per group or item. Each bound use ends with
        // sqlite3_reset, so it can be bound again.
        sqlite3_stmt* grp = S("select * from ka061grp where code_061 is not null");
        sqlite3_stmt* akt = S("select ak.*, odd.code_031 from ka060ak0 ak left join kr031org odd "
                              "on odd.sifra031=ak.sifra031 where sifra060 in (select sifra060 "
                              "from po061grp where sifra061=?1) order by ak.stat_060 desc");
        sqlite3_stmt* vez = S("select code_060, datumipl, user_ipl from ka060ak0 where sifra060 "
                              "in (select sifra060 from po061grp where sifra061=?1)");
        sqlite3_stmt* odd = S("select po.ordr_061, po.perf_061, po.labg_061, po.datumipl, "
                              "po.user_ipl, odd.code_031 from po061spg po, kr031org odd where "
                              "po.sifra061=?1 and odd.sifra031=po.sifra031");
        sqlite3_stmt* sto = S("select hc.*, s.code_011 from ka062nhc hc, ka011nhc s where "
                              "sifra060=?1 and s.sifra011=hc.sifra011 order by stat_062 desc");
        sqlite3_stmt* hcs = S("select * from ka055hc0 where sifra055 in (select sifra055 from "
                              "po065hc0 where sifra061=?1 union select sifna055 from po055shc "
                              "where sifra055 in (select sifra055 from po065hc0 where "
                              "sifra061=?1)) order by stat_055 desc");
        sqlite3_stmt* hcv = S("select po.ordin065, po.card_065, po.sifra055, po.datumipl, "
                              "po.user_ipl, hc.code_055 from po065hc0 po, ka055hc0 hc where "
                              "po.sifra061=?1 and hc.sifra055=po.sifra055");
        sqlite3_stmt* hc1 = S("select * from ka055hc0 where sifra055=?1 order by stat_055 desc");
        sqlite3_stmt* st =
            S("select sifra055 from ka055hc0 where code_055=?1 order by stat_055 desc");
        sqlite3_stmt* lab = S("select * from ka055lab where sifra055=?1");
        sqlite3_stmt* nhh = S("select n.*, s.code_011 from ka062nhh n, ka011nhc s where "
                              "sifra055=?1 and s.sifra011=n.sifra011 order by stat_062 desc");
        sqlite3_stmt* pod = S("select po.datumipl, po.user_ipl, po.sifra055, po.ordin055, "
                              "po.card_055, h1.code_055, h2.code_055 coden055 from po055shc po, "
                              "ka055hc0 h1, ka055hc0 h2 where po.sifna055=?1 and "
                              "h1.sifra055=po.sifra055 and h2.sifra055=po.sifna055");
        // Codes already written, so that an activity, item or sub-item link shared by many groups
        // goes into the files only once.
        std::set<std::string> aktivnosti, hcji, pari, storitve;
        // Writes an item row the first time its code (column 10 of a ka055hc0 row) appears. It
        // then finds the id of the highest-stat row with that code, 0 if none, and fetches that
        // id's lab row. The item's ka062nhh rows are written only when it has a lab row. The lab
        // and nhh rows carry the item code in CODE_055.
        auto zapisiHC = [&](sqlite3_stmt* q) {
            const std::string koda = TBazaOsnove::besedilo(q, 10);
            if (!hcji.insert(koda).second) return;
            d["xgk55hc0.dbf"]->dodaj(vrstica(q));
            sqlite3_bind_text(st, 1, koda.c_str(), -1, SQLITE_TRANSIENT);
            const sqlite3_int64 n =
                sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
            sqlite3_reset(st);
            sqlite3_bind_int64(lab, 1, n);
            const bool imaLab = sqlite3_step(lab) == SQLITE_ROW;
            if (imaLab) {
                auto v = vrstica(lab);
                v.emplace_back("CODE_055", koda);
                d["xgk55lab.dbf"]->dodaj(v);
            }
            sqlite3_reset(lab);
            if (!imaLab) return;
            sqlite3_bind_int64(nhh, 1, n);
            while (sqlite3_step(nhh) == SQLITE_ROW) {
                auto v = vrstica(nhh);
                v.emplace_back("CODE_055", koda);
                d["xgk62nhh.dbf"]->dodaj(v);
            }
            sqlite3_reset(nhh);
        };
        // Writes the item with id n through zapisiHC, if such a row exists.
        auto poSifri = [&](sqlite3_int64 n) {
            sqlite3_bind_int64(hc1, 1, n);
            if (sqlite3_step(hc1) == SQLITE_ROW) zapisiHC(hc1);
            sqlite3_reset(hc1);
        };
        // Writes item n, then follows each po055shc link whose sifna055 is n to that link's
        // sifra055 item, recursively.
        std::function<void(sqlite3_int64)> podrejeni = [&](sqlite3_int64 n) {
            poSifri(n);
            // The link rows are collected and pod is reset before recursing, because the recursive
            // call rebinds the same pod statement. Stepping pod across the recursion would lose
            // the outer rows.
            std::vector<std::pair<std::vector<std::pair<std::string, std::string>>, sqlite3_int64>>
                v;
            sqlite3_bind_int64(pod, 1, n);
            while (sqlite3_step(pod) == SQLITE_ROW)
                v.emplace_back(vrstica(pod), sqlite3_column_int64(pod, 2));
            sqlite3_reset(pod);
            for (const auto& [vr, s] : v) {
                // The key joins columns 6 and 5, coden055 and the code_055 of sifra055. Each pair
                // is written and followed only once, which also ends the walk if links form a
                // loop.
                if (!pari.insert(vr[6].second + '|' + vr[5].second).second) continue;
                d["xgo55shc.dbf"]->dodaj(vr);
                podrejeni(s);
            }
        };
        // For each group: its row, its activities with their services, its activity links, its
        // organisation links, and for some types its items.
        while (sqlite3_step(grp) == SQLITE_ROW) {
            const sqlite3_int64 g = sqlite3_column_int64(grp, 0);
            const std::string koda = TBazaOsnove::besedilo(grp, 3);
            const std::string vrsta = TBazaOsnove::besedilo(grp, 7);
            d["xgk61grp.dbf"]->dodaj(vrstica(grp));
            sqlite3_bind_int64(akt, 1, g);
            // Activities come in stat_060 descending order. An activity code is written and its
            // ka062nhc rows fetched only the first time it appears across all groups.
            while (sqlite3_step(akt) == SQLITE_ROW) {
                const std::string a = TBazaOsnove::besedilo(akt, 3);
                if (aktivnosti.insert(a).second) d["xgk60ak0.dbf"]->dodaj(vrstica(akt));
                if (!storitve.insert(a).second) continue;
                sqlite3_bind_int64(sto, 1, sqlite3_column_int64(akt, 0));
                while (sqlite3_step(sto) == SQLITE_ROW) {
                    auto v = vrstica(sto);
                    v.emplace_back("CODE_060", a);
                    d["xgk62nhc.dbf"]->dodaj(v);
                }
                sqlite3_reset(sto);
            }
            sqlite3_reset(akt);
            sqlite3_bind_int64(vez, 1, g);
            // Activity links of the group. The group code is appended as CODE_061, since the query
            // returns only the activity side.
            while (sqlite3_step(vez) == SQLITE_ROW) {
                auto v = vrstica(vez);
                v.emplace_back("CODE_061", koda);
                d["xgo61grp.dbf"]->dodaj(v);
            }
            sqlite3_reset(vez);
            sqlite3_bind_int64(odd, 1, g);
            while (sqlite3_step(odd) == SQLITE_ROW) {
                auto v = vrstica(odd);
                v.emplace_back("CODE_061", koda);
                d["xgo61spg.dbf"]->dodaj(v);
            }
            sqlite3_reset(odd);
            // Only groups whose column 7 reads H, L or T go on to items. Other groups end here.
            if (vrsta != "H" && vrsta != "L" && vrsta != "T") continue;
            // The group's items are those linked through po065hc0, plus the sifna055 items of
            // their po055shc links, each deduplicated by code.
            sqlite3_bind_int64(hcs, 1, g);
            while (sqlite3_step(hcs) == SQLITE_ROW)
                zapisiHC(hcs);
            sqlite3_reset(hcs);
            std::vector<std::pair<std::vector<std::pair<std::string, std::string>>, sqlite3_int64>>
                vezi;
            sqlite3_bind_int64(hcv, 1, g);
            // Each item link is kept with its sifra055 (column 2). After writing the link with
            // CODE_061, the walk starts from that item.
            while (sqlite3_step(hcv) == SQLITE_ROW)
                vezi.emplace_back(vrstica(hcv), sqlite3_column_int64(hcv, 2));
            sqlite3_reset(hcv);
            for (auto& [v, s] : vezi) {
                v.emplace_back("CODE_061", koda);
                d["xgo65hc0.dbf"]->dodaj(v);
                podrejeni(s);
            }
        }
        sqlite3_reset(grp);
    });
}

// --- the deletion: a group with n links, a tenth of which the file no longer holds ---

struct TBrisanje : TMapa {
    // Builds a small installation with n activities linked to group 1. Activities have ids 100001
    // to 100000+n and codes B1 to Bn. Each link uses the activity id as both idpo_061 and
    // sifra060. The group link file gets a row for each activity except every tenth, so for n =
    // 1,000 it holds 900 rows and 100 links have no row.
    explicit TBrisanje(int n) : TMapa("kvs-bench-brisanje") {
        vzorec::TNastavitveNamestitve v;
        v.imenik = pot() + QStringLiteral("/baza");
        v.geslo = QString::fromLatin1(geslo);
        v.velikost = 10;
        vzorec::ustvariNamestitev(v);
        QDir().mkpath(pot() + QStringLiteral("/prenos"));
        TUIStoritvePaketno ui;
        TKVS kvs(ui);
        prijava(kvs, v.imenik, pot() + QStringLiteral("/prenos/"), QStringLiteral("HOMA"));
        TPoizvedba a(&kvs.osOracle), l(&kvs.osOracle);
        a.sqlNastavi(QStringLiteral("insert into homa.ka060ak0 (sifra060, code_060, stat_060) "
                                    "values (:s, :k, '1')"));
        l.sqlNastavi(QStringLiteral("insert into homa.po061grp (idpo_061, sifra061, sifra060) "
                                    "values (:s, 1, :s)"));
        // Removes the generator's existing links of group 1, so the group holds only the n links
        // added below.
        for (const char* sql : {"delete from homa.po061grp where sifra061=1"}) {
            TPoizvedba q(&kvs.osOracle);
            q.sqlNastavi(QLatin1String(sql));
            q.izvedi();
        }
        // Opens the groups file for writing into taDBF2 before the loop adds its rows.
        odpriGrupeDBF(kvs, true);
        TXBase& f = kvs.taDBF2;
        for (int i = 1; i <= n; ++i) {
            a.deklariraj(QStringLiteral("s"), TTipSpremenljivke::Celo);
            a.nastavi(QStringLiteral("s"), 100000 + i);
            a.nastavi(QStringLiteral("k"), QStringLiteral("B%1").arg(i));
            a.izvedi();
            l.deklariraj(QStringLiteral("s"), TTipSpremenljivke::Celo);
            l.nastavi(QStringLiteral("s"), 100000 + i);
            l.izvedi();
            // Multiples of ten get a link in the database but no file row. These are the links the
            // deletion should find.
            if (i % 10 == 0) continue;
            f.AppendBlank();
            f.PutFieldByName(QStringLiteral("CODE_061"), QStringLiteral("G001"));
            f.PutFieldByName(QStringLiteral("CODE_060"), QStringLiteral("B%1").arg(i));
            f.Post();
        }
        // All inserts are committed once after the loop, and the file is closed before the group
        // set is stored.
        kvs.osOracle.commit();
        zapriGrupeDBF(kvs);
        // Stores a set holding only G001 for the deletion phase.
        kvs.tabPrGrupe.meGrupInit = {QStringLiteral("###"), QStringLiteral("G001")};
        btShrGrupeInitClick(kvs);
    }
};

// Deletion phase: times odstraniVeze on the copy and prints to stderr how many links it reports
// deleted.
void brisanje(const QString& mapa, const TMoznosti&, TRezultat& r) {
    TUIStoritvePaketno ui;
    TKVS kvs(ui);
    prijava(kvs, mapa + QStringLiteral("/baza"), mapa + QStringLiteral("/prenos/"),
            QStringLiteral("HOMA"));
    QStringList izbrisane;
    izmeri(r, false, [&] { izbrisane = odstraniVeze(kvs); });
    std::fprintf(stderr, "kvs: %lld links deleted\n", static_cast<long long>(izbrisane.size()));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Phase names for fazaVProcesu. "faza PHASE DIR" runs one of these in this process on the copy
    // in DIR.
    const std::map<QString, TFaza> faze{{QStringLiteral("priprava"), priprava},
                                        {QStringLiteral("osnova_priprave"), osnovaPriprave},
                                        {QStringLiteral("osvezevanje"), osvezevanje},
                                        {QStringLiteral("osnova"), osnova},
                                        {QStringLiteral("brisanje"), brisanje}};
    if (argc == 4 && QLatin1String(argv[1]) == QLatin1String("faza"))
        return fazaVProcesu(faze, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    // Group count from KVS_BENCH_SKUPIN, 1,000 when unset.
    const int n = okoljeInt("KVS_BENCH_SKUPIN", 1000);
    // Two setups, an empty target first and then an older copy, each rebuilt from the generator.
    for (bool prazen : {true, false}) {
        const TOkolje o(n, prazen);
        std::printf("-- %d groups, %d file rows; refresh into %s; fastest of %d, each in a fresh "
                    "process\n",
                    n, o.vrstic, prazen ? "an empty target" : "an older copy", ponovitev());
        const TRezultat k = najboljsi(o, QStringLiteral("osvezevanje"), {});
        const TRezultat b = najboljsi(o, QStringLiteral("osnova"), {});
        izpisi("refresh (kvs)", o.vrstic, k);
        krogi(k.krogi);
        izpisi("baseline (sqlite3, commit each)", o.vrstic, b);
        razmerje("kvs / baseline", k, b);
        // The preparation reads only the source, which is the same in both setups, so it is
        // measured only in the first pass.
        if (!prazen) continue;
        const TRezultat p = najboljsi(o, QStringLiteral("priprava"), {});
        const TRezultat q = najboljsi(o, QStringLiteral("osnova_priprave"), {});
        izpisi("preparation (kvs)", o.vrstic, p);
        izpisi("baseline (sqlite3 + shapelib)", o.vrstic, q);
        razmerje("kvs / baseline", p, q);
    }
    std::printf("-- the link deletion: one group, a tenth of its links gone\n");
    TRezultat prej;
    // The deletion at 1,000 and 10,000 links. The second line compares times: 0.2 s then 2.4 s
    // would print 12.00x.
    for (int n2 : {1000, 10000}) {
        const TBrisanje o(n2);
        const TRezultat r = najboljsi(o, QStringLiteral("brisanje"), {});
        char ime[64];
        // Label such as "1000 links, 100 deleted". The longest one fits the 64-byte buffer.
        std::snprintf(ime, sizeof ime, "%d links, %d deleted", n2, n2 / 10);
        izpisi(ime, n2, r);
        // There is no ratio while prej holds no positive time, as before the first pass.
        if (prej.sekund > 0)
            std::printf("%-46s %.2fx the time for 10x the links\n", "", r.sekund / prej.sekund);
        prej = r;
    }
    return 0;
}
