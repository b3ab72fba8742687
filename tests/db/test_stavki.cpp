// Every kind of statement text the transfers send, as they stand, with their binds, against a
// sample installation: once as written (homa.) and once rewritten to the second
// installation's schema users. Grouped by construct; each case says what it must return or do.
#include "narecje.h"
#include "pomoc_db.h"

namespace {

using T = TTipSpremenljivke;

// One bind of a case: its name without the colon, the type it is declared with, and its value. The
// value's own kind need not match the type: "15" is given as a string for a Celo bind and "2,5"
// for a Realno one, and the checks expect the declared type to decide how it lands.
struct V {
    // The bind name as the case spells it. Its case can differ from the placeholder in the text,
    // as with "GRUPA" for ":grupa" or "sifra007" for ":SIFRA007". The model test looks it up
    // upper-cased, so only the letters have to match.
    const char* ime;
    // Declared type passed to deklariraj before the value is set.
    T tip;
    // A default QVariant stands for no value. The checks expect such binds to arrive as NULL, as
    // in "left_900 is null" and "sifrax31 is null", or to be filled by the block, as with
    // naslednji.
    QVariant v;
};

// One corpus entry. The same struct serves both lists: poizvedbe entries are opened and their rows
// counted, ukazi entries are executed and optionally checked. Which list an entry sits in decides
// how it is run, not the value of vrstic.
struct TPrimer {
    // Passed to SCOPED_TRACE, so it labels every failure reported inside the case.
    const char* opis;
    // Added one by one through sqlDodaj, each renamed on its own unless brezZamenjave is set. A
    // construct may therefore straddle a line break, as with a bind split after its colon.
    QStringList sql; // the lines as the transfer adds them
    // Declared and set in this order before the query runs. The model test also requires each name
    // to be a variable of the parsed text, blocks excepted.
    std::vector<V> vezave;
    // Compared with the counted rows only for poizvedbe entries. For ukazi entries it is never
    // read, so -1 there is only a marker.
    int vrstic;                    // rows a dataset returns; -1 for a statement that is executed
    // Runs through ena after the same schema renaming as the case. Any %USER% in it becomes the
    // schema name passed to preveriVse, which is how the dba_triggers checks name the owner.
    const char* preveri = nullptr; // then: a query whose first value must be `pricakovano`
    // Compared as text with ena's result. Any %USER% in it becomes the session backend's user
    // name, the value expected where pckLogParam.getUser filled a column.
    const char* pricakovano = nullptr;
    // When set, both the case's lines and its check query skip vzorec::preimenuj. They then run
    // verbatim on either installation, including the HOMA2 run.
    bool brezZamenjave = false; // texts the transfers run without schema substitution
};

// Converts each literal from UTF-8, so texts and values with č or š survive into the QString
// lines.
QStringList L(std::initializer_list<const char*> v) {
    QStringList r;
    for (const char* s : v)
        r << QString::fromUtf8(s);
    return r;
}

// Selects: lookups with binds, joins, outer joins, dictionary, dual, sub-selects, unions.
std::vector<TPrimer> poizvedbe() {
    // Expected row counts are tied to the sample data. ZamenjaneSheme expects the same counts, so
    // both installations must hold the same rows. The selects run before any of the ukazi
    // statements in preveriVse, so the inserts and deletes below do not affect these counts. The
    // "editor: tables" count of 4 is for the ZEVO_UTIL owner, which carries no schema
    // substitution.
    return {
        // run control, journal and registry
        {"login: init parameter",
         L({"select USERDEF1 from homa.ISEC_USERS where upper(username) = 'HOMA'"}),
         {},
         1,
         nullptr,
         nullptr,
         true},
        {"login: run registry", L({"select * from zevo_util.zevo_kvs"}), {}, 0},
        {"installations of a user",
         L({"select * from ZEVO_UTIL.ZEVO_INSTALATIONS where userName='HOMA2'"}),
         {},
         1},
        {"installations in order",
         L({"select * from ZEVO_UTIL.ZEVO_INSTALATIONS order by userIndex"}),
         {},
         2},
        {"registry: server time in minutes",
         L({"select to_date(to_char(sysdate,'DD.MM.YYYY HH24:MI'),'DD.MM.YYYY HH24:MI') datum from "
            "dual  "}),
         {},
         1},
        {"registry: last refresh per kind",
         L({"select vrstakvs,to_char(datumkvs,'DD.MM.YYYY HH24:MI') datumkvs  from "
            "zevo_util.zevo_kvs vrs  where vrstaKvs in (select vrstaKvs from zevo_util.zevo_kvs "
            "group by vrstakvs)        and datumkvs=(select max(datumkvs) from zevo_util.zevo_kvs "
            "where vrstakvs=vrs.vrstaKvs            and napakekvs='N')"}),
         {},
         0},
        {"triggers of a table",
         L({"select trigger_name from dba_triggers where table_owner='HOMA' and "
            "table_name='KA061GRP'"}),
         {},
         1},
        // structure files and the general transfer
        {"column check",
         L({"select count(*) obstaja from dba_tab_columns where owner=:lastnik  and "
            "table_name=:tabela and column_name=:kolona"}),
         {{"lastnik", T::Niz, "HOMA"},
          {"tabela", T::Niz, "KA000HED"},
          {"kolona", T::Niz, "DESC_000"}},
         1,
         nullptr,
         nullptr,
         true},
        {"general preparation, incremental",
         L({"select * from homa.ka000hed ",
            " where datumipl>= to_date('1.1.1900','DD.MM.YYYY HH24:MI')"}),
         {},
         10},
        {"general preparation, filter box",
         L({"select * from homa.kg000ss0 ", "WHERE stat_000='1' ORDER BY sifra000, kljuc000"}),
         {},
         47},
        {"general refresh: existence with a date key",
         L({"select * from homa.ka000hed where SIFRA000=:SIFRA000 and "
            "DATUMIPL=to_date(:DATUMIPL,'DD.MM.YYYY')"}),
         {{"SIFRA000", T::Niz, "S0001"}, {"DATUMIPL", T::Niz, "26.03.2024"}},
         0},
        {"general refresh: master lookup",
         L({"select SIFRA031 SIFRA from HOMA.KR031ORG  where CODE_031 =:KODA"}),
         {{"KODA", T::Niz, "OD4"}},
         1},
        {"general refresh: MAX( numbering",
         L({"select max(sifra900)+1 naslednji from homa.ka900rep"}),
         {},
         1},
        // code lists
        {"dictionary columns",
         L({"select * from all_tab_columns where owner=:upor and table_name=:tabela",
            "order by column_id"}),
         {{"upor", T::Niz, "HOMA"}, {"tabela", T::Niz, "KA000HED"}},
         11,
         nullptr,
         nullptr,
         true},
        {"code-list headers",
         L({"select * from homa.ka000hed where (sifra000 like 'S000%')",
            "   and type_000='S' and stat_000='1' order by sifra000"}),
         {},
         9},
        {"code-list headers, replication",
         L({"select * from homa.ka000hed where (sifra000 like '%')",
            "   and stat_000='1' order by sifra000"}),
         {},
         10},
        {"code-list values",
         L({"select * from homa.kg000ss0 where sifra000 in ",
            "   (select sifra000 from homa.ka000hed where (sifra000 like 'S000%') and type_000='S' "
            "and stat_000='1') ",
            "   and stat_000='1' order by sifra000,kljuc000"}),
         {},
         42},
        {"header lookup",
         L({"select * from homa.ka000hed where sifra000=:s000 and stat_000='1'"}),
         {{"s000", T::Niz, "S0002"}},
         1},
        {"value lookup",
         L({"select * from homa.kg000ss0 where sifra000=:s000 and rTrim(kljuc000)=:kljuc000 order "
            "by stat_000 desc"}),
         {{"s000", T::Niz, "S0003"}, {"kljuc000", T::Niz, "K05"}},
         1},
        // print forms
        {"forms",
         L({"select * from homa.ka900rep where sifra900 in (1,2) and stat_900='1' order by "
            "sifra900"}),
         {},
         2},
        {"fields of a form",
         L({"select * from homa.ka901rat where sifra900=:sifra900 and stat_901='1' order by "
            "sifra901"}),
         {{"sifra900", T::Celo, 2}},
         3},
        {"items of a form",
         L({"select * from homa.ka902rpr where sifra900=:sifra900 and stat_902='1' order by "
            "sifra902"}),
         {{"sifra900", T::Celo, 2}},
         2},
        {"last form id", L({"select max(sifra900)zadnja from homa.ka900rep"}), {}, 1},
        {"last item id", L({"select max(sifra902)zadnja from homa.ka902rpr"}), {}, 1},
        {"field lookup",
         L({"select * from homa.ka901rat where sifra900=:sifra900 and ordin901=:ordin901 and "
            "stat_901='1'"}),
         {{"sifra900", T::Celo, 1}, {"ordin901", T::Celo, 3}},
         1},
        {"form lookup by description",
         L({"select * from homa.ka900rep where desc_900=:desc_900 and stat_900='1'"}),
         {{"desc_900", T::Niz, "ni take"}},
         0},
        // parameters
        {"definition test",
         L({"select count(*) vseh from homa.ka007par where class007=:class007 and "
            "attr_007=:attr_007 and stat_007='1'"}),
         {{"attr_007", T::Niz, "ATR1"}, {"class007", T::Niz, "RAZRED1"}},
         1},
        {"definitions",
         L({"select * from homa.ka007par  where stat_007='1'  order by sifra007"}),
         {},
         5},
        {"values of a definition",
         L({"select * from homa.pr107par where sifra007=:sifra007 and stat_107='1'  and "
            "depen107='0000'   order by sifra107"}),
         {{"sifra007", T::Celo, 3}},
         1},
        {"values filter names pr107par unqualified",
         L({"select * from homa.ka007par where stat_007='1'  and sifra007 in (select sifra007 from "
            "pr107par where depen107='0101') order by sifra007"}),
         {},
         5},
        {"extensions",
         L({"select * from homa.pr207ext where sifra107=:sifra107 and stat_207='1' order by "
            "sifra107"}),
         {{"sifra107", T::Celo, 4}},
         1},
        // analyses
        {"definitions with units",
         L({"select cxr.*,hc.code_055 from homa.pr908cxr cxr, homa.ka055hc0 hc where  stat_908='1' "
            "and code_908 IS NOT NULL  and hc.sifra055=cxr.sifra055 order by sifra908"}),
         {},
         2},
        {"XML rows",
         L({"select * from homa.i_xml_x03 where sifrax03=:sifrax03 and stat_x03='1' "}),
         {{"sifrax03", T::Celo, 1}},
         1},
        {"definition lookup",
         L({"select sifra908,sifrax03 from homa.pr908cxr where code_908=:code_908 and "
            "stat_908='1' "}),
         {{"code_908", T::Niz, "AN002"}},
         1},
        {"unit lookup",
         L({"select sifra055 from homa.ka055hc0 where code_055=:code_055"}),
         {{"code_055", T::Niz, "HC00003"}},
         1},
        // palettes (no schema substitution)
        {"palettes, outer join",
         L({"select pal.*,odd.code_031 from homa.ka116pal pal,homa.kr031org odd",
            "  where instr('P01,P02,' ,code_116||',')>0", "   and odd.sifra031(+)=pal.sifra031 "}),
         {},
         2,
         nullptr,
         nullptr,
         true},
        {"palette links, outer join",
         L({"select pov.*,sto.code_011 from homa.po116nhc pov,homa.ka011nhc sto",
            "  where sifra116=:PALETA and ", "       sto.sifra011(+)=pov.sifra011 "}),
         {{"PALETA", T::Celo, 1}},
         3,
         nullptr,
         nullptr,
         true},
        {"palette services, two outer joins",
         L({"select sto.*,art.code_010,dav.code_170 from homa.ka011nhc sto,homa.ka010res "
            "art,homa.pr170dk0 dav",
            " where sifra011 in (select sifra011 from homa.po116nhc where sifra116=:PALETA group "
            "by sifra011) ",
            "      and art.sifra010(+)=sto.sifra010 and dav.sifra170(+)=sto.sifra170 "}),
         {{"PALETA", T::Celo, 2}},
         3,
         nullptr,
         nullptr,
         true},
        {"department by code",
         L({"select sifra031 from homa.kr031org where code_031=:code_031"}),
         {{"code_031", T::Niz, "OD2"}},
         1,
         nullptr,
         nullptr,
         true},
        {"palette by code",
         L({"select * from homa.ka116pal where code_116=:code_116"}),
         {{"code_116", T::Niz, "P02"}},
         1,
         nullptr,
         nullptr,
         true},
        {"link",
         L({"select * from homa.po116nhc where sifra116=:sifra116 and sifra011=:sifra011"}),
         {{"sifra116", T::Celo, 1}, {"sifra011", T::Celo, 5}},
         1,
         nullptr,
         nullptr,
         true},
        // groups preparation
        {"groups by code list",
         L({"select grp.*,to_char(grp.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl from homa.ka061grp "
            "grp where code_061 is not null and instr('G001,G002,' ,code_061||',')>0"}),
         {},
         2},
        {"activities of a group, outer join",
         L({"select ak.*,to_char(ak.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl,odd.code_031 from "
            "homa.ka060ak0 ak,homa.kr031org odd",
            "  where sifra060 in ",
            "    ( select sifra060 from homa.po061grp where sifra061=:grupa group by sifra060)",
            "   and odd.sifra031(+)=ak.sifra031   order by ak.stat_060 desc"}),
         {{"GRUPA", T::Celo, 1}},
         4},
        {"group-activity links",
         L({"select code_060,to_char(datumipl,'DD.MM.YYYY HH24:MI:SS') datipl,user_ipl from "
            "homa.ka060ak0 where sifra060 in ",
            "(select sifra060 from homa.po061grp where sifra061=:grupa group by sifra060) "}),
         {{"GRUPA", T::Celo, 2}},
         6},
        {"departments of a group, blank after a dot",
         L({"select po.ORDR_061, po.PERF_061, po. LABG_061,to_char(po.datumipl,'DD.MM.YYYY "
            "HH24:MI:SS') datipl,po.user_ipl,odd.code_031",
            "   from homa.po061spg po,homa.kr031org odd",
            "       where po.sifra061=:grupa and odd.sifra031=po.sifra031"}),
         {{"GRUPA", T::Celo, 1}},
         2},
        {"items of a group with parents, union",
         L({"select hc.*,to_char(hc.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl from homa.ka055hc0 hc",
            "  where sifra055 in (select sifra055 from",
            "      (select sifra055 from homa.po065hc0 where sifra061=:grupa", "       union",
            "       select sifna055 from homa.po055shc where sifra055 in",
            "          (select sifra055 from homa.po065hc0 where sifra061=:grupa)",
            "      ) vsiHc  group by sifra055) order by stat_055 desc"}),
         {{"GRUPA", T::Celo, 1}},
         3},
        {"norms, schema.table.column",
         L({"select ka062nhh.*,to_char(ka062nhh.datumipl,'DD.MM.YYYY HH24:MI:SS') "
            "datipl,homa.ka011nhc.code_011 from homa.ka062nhh ,homa.ka011nhc ",
            "  where sifra055=:sifra055 and ka011nhc.sifra011=ka062nhh.sifra011 order by stat_062 "
            "desc"}),
         {{"SIFRA055", T::Celo, 2}},
         2},
        {"sub-items, one table twice",
         L({"select to_char(po.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl,po.user_ipl, "
            "po.sifra055,po.ordin055,card_055,hc1.code_055 code_055,hc2.code_055  coden055",
            "from homa.po055shc po, homa.ka055hc0 hc1,homa.ka055hc0 hc2",
            "where po.sifna055=:sifna055",
            "and hc1.sifra055=po.sifra055 and hc2.sifra055=po.sifna055"}),
         {{"SIFNA055", T::Celo, 3}},
         1},
        {"laboratory rows",
         L({"select lab.*,to_char(lab.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl from homa.ka055lab "
            "lab where sifra055=:sifra055"}),
         {{"SIFRA055", T::Celo, 4}},
         1},
        {"services of an activity",
         L({"select hc.*,to_char(hc.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl,sto.code_011 from "
            "homa.ka062nhc hc,homa.ka011nhc sto",
            "where sifra060=:AKTIVNOST and sto.sifra011=hc.sifra011 order by stat_062 desc"}),
         {{"AKTIVNOST", T::Celo, 1}},
         3},
        // groups 023
        {"groups 023 items",
         L({"select hc.*,to_char(hc.datumipl,'DD.MM.YYYY HH24:MI:SS') "
            "datipl,to_char(hc.datumcre,'DD.MM.YYYY HH24:MI:SS') datumcre, "
            "kat.code_055,grp.code_023  from homa.po011hc0 hc, homa.ka055hc0 kat , homa.ka023grp "
            "grp where hc.sifra023 in (select sifra023 from homa.ka023grp where instr('Z001,Z002,' "
            ",code_023||',')>0 )        and kat.sifra055=hc.sifra055  and "
            "grp.sifra023=hc.sifra023"}),
         {},
         9},
        {"groups 023 services",
         L({"select grp.*,to_char(grp.datumipl,'DD.MM.YYYY HH24:MI:SS') "
            "datipl,to_char(grp.datumcre,'DD.MM.YYYY HH24:MI:SS') datumcre, hc.code_011, "
            "kat.code_023  from homa.po023grp grp, homa.ka011nhc hc, homa.ka023grp kat  where "
            "grp.sifra023 in (select sifra023 from homa.ka023grp where instr('Z002,' "
            ",code_023||',')>0 )        and hc.sifra011=grp.sifra011  and "
            "kat.sifra023=grp.sifra023 "}),
         {},
         2},
        {"groups 023 existing item",
         L({"select po.*,to_char(po.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl  from homa.po011hc0 "
            "po where po.sifra023=:sifra023 and po.sifra055=:SIFRA055"}),
         {{"sifra023", T::Celo, 1}, {"SIFRA055", T::Celo, 6}},
         1},
        // structure editor
        {"editor: users",
         L({"select username from all_users", "order by userName"}),
         {},
         5,
         nullptr,
         nullptr,
         true},
        {"editor: tables",
         L({"select table_name from all_tables where owner=:upor", "order by table_name"}),
         {{"upor", T::Niz, "ZEVO_UTIL"}},
         4, // the installations, the run registry, switched-off triggers and the locks
         nullptr,
         nullptr,
         true},
    };
}

// Statements: inserts and updates with typed binds, sysdate, to_date, getSequence, package
// functions, blocks, trigger switches.
std::vector<TPrimer> ukazi() {
    // One timestamp with seconds, reused for Datum binds and for Niz binds that the text wraps in
    // to_date(...,'DD.MM.YYYY HH24:MI:SS'). The checks read it back through to_char with the same
    // mask and expect "07.03.2025 10:11:12" unchanged.
    const QString dat = QStringLiteral("07.03.2025 10:11:12");
    // Order matters: each case is committed before the next runs, and later cases rely on earlier
    // ones. The group trigger is switched off before the group insert and update and back on after
    // them, and those checks expect the bound USER_IPL "IZVOR" and DATUMIPL to be kept. Expected
    // ids read back from getSequence inserts, such as sifra116 "3", idpo_116 "7", sifra011 "11"
    // and sifra023 "3", assume the sample sequence state these cases start from.
    return {
        {"registry insert",
         L({"insert into zevo_util.zevo_kvs", "(datumkvs,user_kvs,vrstakvs,napakekvs,izvajakvs)",
            "values", "(:datumkvs,:user_kvs,:vrstakvs,:napakekvs,:izvajakvs)"}),
         {{"datumkvs", T::Datum, QDateTime(QDate(2025, 3, 7), QTime(10, 11))},
          {"user_kvs", T::Niz, "HOMA"},
          {"vrstakvs", T::Niz, "SKS"},
          {"napakekvs", T::Niz, "N"},
          {"izvajakvs", T::Celo, 3723}},
         -1,
         "select izvajakvs from zevo_util.zevo_kvs where vrstakvs='SKS' and "
         "datumkvs=to_date('07.03.2025 10:11','DD.MM.YYYY HH24:MI')",
         "3723"},
        {"init parameter block",
         L({"begin ", " homa.pckLogParam.initParam('INT'); ", "end; "}),
         {},
         -1},
        {"LargeRB block",
         L({"begin", "zevo_util.activateLARGERB('LARGERB','ONLINE');", "end;"}),
         {},
         -1,
         "select stanje from zevo_util.\"KVS$SEGMENTI\" where ime='LARGERB'",
         "ONLINE",
         true},
        {"header update with package function and sysdate",
         L({"update homa.ka000hed set dol__000=:dol__000,",
            " desc_000=:desc_000,prod1000=:prod1000,prod2000=:prod2000,",
            " prod3000=:prod3000,prod4000=:prod4000,user_ipl=homa.pckLogParam.getUser,datumipl="
            "sysdate ",
            " where sifra000=:sifra000"}),
         {{"sifra000", T::Niz, "S0001"},
          {"dol__000", T::Celo, "15"},
          {"desc_000", T::Niz, "Novo ime č"},
          {"prod1000", T::Niz, ""},
          {"prod2000", T::Niz, "x"},
          {"prod3000", T::Niz, "y"},
          {"prod4000", T::Niz, "z"}},
         -1,
         "select desc_000||'/'||dol__000||'/'||user_ipl from homa.ka000hed where sifra000='S0001' "
         "and prod1000 is null",
         "Novo ime č/15/%USER%"},
        {"header insert",
         L({"insert into homa.ka000hed (sifra000,dol__000,desc_000,type_000,prod1000,prod2000,",
            " prod3000,prod4000,stat_000,datumipl,user_ipl)",
            " values "
            "(:sifra000,:dol__000,:desc_000,'S',:prod1000,:prod2000,:prod3000,:prod4000,'1',"
            "sysdate,homa.pckLogParam.getUser) "}),
         {{"sifra000", T::Niz, "NOV1"},
          {"dol__000", T::Celo, 8},
          {"desc_000", T::Niz, "Nov šifrant"},
          {"prod1000", T::Niz, ""},
          {"prod2000", T::Niz, ""},
          {"prod3000", T::Niz, ""},
          {"prod4000", T::Niz, ""}},
         -1,
         "select count(*) from homa.ka000hed where sifra000='NOV1' and datumipl is not null",
         "1"},
        {"value id block",
         L({"begin :naslednji:=homa.getSequence('KG000SS0'); end;"}),
         {{"naslednji", T::Celo, QVariant()}},
         -1},
        {"value insert",
         L({"insert into homa.kg000ss0 "
            "(sifra000,kljuc000,opis_000,opis1000,stat_000,id___000,datumipl,user_ipl) ",
            " values(:sifra000,:kljuc000,:opis_000,:opis1000,'1',:id___000,sysdate,homa."
            "pckLogParam.getUser) "}),
         {{"sifra000", T::Niz, "S0001"},
          {"kljuc000", T::Niz, "K99"},
          {"opis_000", T::Niz, "opis"},
          {"opis1000", T::Niz, ""},
          {"id___000", T::Celo, 51}},
         -1,
         "select count(*) from homa.kg000ss0 where id___000=51",
         "1"},
        {"value update reactivates",
         L({"update homa.kg000ss0 set opis_000=:opis_000,opis1000=:opis1000,stat_000='1' ",
            "  where sifra000=:sifra000 and kljuc000=:kljuc000"}),
         {{"opis_000", T::Niz, "a"},
          {"opis1000", T::Niz, "b"},
          {"sifra000", T::Niz, "S0003"},
          {"kljuc000", T::Niz, "K05"}},
         -1,
         "select stat_000 from homa.kg000ss0 where sifra000='S0003' and kljuc000='K05'",
         "1"},
        {"form insert, nulls from empty positions",
         L({"insert into homa.ka900rep "
            "(sifra900,desc_900,left_900,top_900,relx_900,rely_900,stat_900,SIFRAX03,CODE_900,"
            "CLASS900,NAME_900,ACTIV900,NAME2900,PARAM900) ",
            " values(:sifra900,:desc_900,:left_900,:top_900,:relx_900,:rely_900,'1',:SIFRAX03,:"
            "CODE_900,:CLASS900,:NAME_900,:ACTIV900,:NAME2900,:PARAM900) "}),
         {{"sifra900", T::Celo, 6},
          {"left_900", T::Celo, QVariant()},
          {"top_900", T::Celo, 3},
          {"relx_900", T::Celo, QVariant()},
          {"rely_900", T::Celo, QVariant()},
          {"sifrax03", T::Celo, QVariant()},
          {"desc_900", T::Niz, "Nov obrazec"},
          {"code_900", T::Niz, "X"},
          {"class900", T::Niz, ""},
          {"name_900", T::Niz, ""},
          {"activ900", T::Niz, "D"},
          {"name2900", T::Niz, ""},
          {"param900", T::Niz, ""}},
         -1,
         "select count(*) from homa.ka900rep where sifra900=6 and left_900 is null and top_900=3",
         "1"},
        {"field update",
         L({"update homa.ka901rat set type_901=:type_901,axisx901=:axisx901,axisy901=:axisy901,",
            " leng_901=:leng_901,pict_901=:pict_901,font_901=:font_901,cond_901=:cond_901,",
            " deflt901=:deflt901,info901=:info901,desc_901=:desc_901 ,ratid901=:ratid901",
            " where sifra900=:sifra900 and  sifra901=:sifra901"}),
         {{"sifra900", T::Celo, 1},
          {"sifra901", T::Celo, 2},
          {"axisx901", T::Celo, 1},
          {"axisy901", T::Celo, 2},
          {"leng_901", T::Celo, 3},
          {"type_901", T::Niz, "N"},
          {"pict_901", T::Niz, ""},
          {"font_901", T::Niz, ""},
          {"cond_901", T::Niz, ""},
          {"deflt901", T::Niz, ""},
          {"info901", T::Niz, ""},
          {"desc_901", T::Niz, "d"},
          {"ratid901", T::Niz, "r"}},
         -1,
         "select type_901 from homa.ka901rat where sifra901=2",
         "N"},
        {"item insert with a constant user",
         L({"insert into homa.ka902rpr (sifra902,sifra900,desc_902,init_902,left_902,top__902,",
            "  relx_902,rely_902,stat_902,datumipl,user_ipl) ",
            "   values(:sifra902,:sifra900,:desc_902,:init_902,:left_902,:top__902,",
            "    :relx_902,:rely_902,'1',sysdate,'ZEV') "}),
         {{"sifra902", T::Celo, 11},
          {"sifra900", T::Celo, 1},
          {"left_902", T::Celo, 1},
          {"top__902", T::Celo, 1},
          {"relx_902", T::Celo, 1},
          {"rely_902", T::Celo, 1},
          {"desc_902", T::Niz, "Napis"},
          {"init_902", T::Niz, "i"}},
         -1,
         "select user_ipl from homa.ka902rpr where sifra902=11",
         "ZEV"},
        {"parameter triggers, own schema",
         L({"ALTER TRIGGER BTKA007PAR DISABLE"}),
         {},
         -1,
         "select status from dba_triggers where trigger_name='BTKA007PAR' and owner='%USER%'",
         "DISABLED",
         true},
        {"definition insert",
         L({"insert into homa.ka007par (SIFRA007, APP__007, CLASS007, ATTR_007, DESC_007, "
            "DEPEN007, PCODE007, DESCL007, STAT_007,USER_IPL,DATUMIPL) ",
            " values(:SIFRA007,:APP__007,:CLASS007,:ATTR_007,:DESC_007,:DEPEN007,:PCODE007,:"
            "DESCL007, '1','ZEV',sysdate) "}),
         {{"sifra007", T::Celo, 6},
          {"app__007", T::Niz, "KVS"},
          {"class007", T::Niz, "R"},
          {"attr_007", T::Niz, "A"},
          {"desc_007", T::Niz, ""},
          {"depen007", T::Niz, ""},
          {"pcode007", T::Niz, ""},
          {"descl007", T::Niz, ""}},
         -1,
         "select count(*) from homa.ka007par where sifra007=6",
         "1"},
        {"value insert with sysdate, constants",
         L({"insert into homa.pr107par (SIFRA007, APP__007, CLASS007, ATTR_007, DEPEN107, "
            "WKSID107, SIFRAX31, USERDEF1, VAL1_107, TIP__X31, SIFRA107, DATUMIPL, USER_IPL, "
            "STAT_107)",
            " values "
            "(:SIFRA007,:APP__007,:CLASS007,:ATTR_007,:DEPEN107,:WKSID107,:SIFRAX31,:USERDEF1,:"
            "VAL1_107,:TIP__X31,:SIFRA107,sysdate,'ZEV','1')"}),
         {{"sifra007", T::Celo, 6},
          {"sifrax31", T::Celo, QVariant()},
          {"sifra107", T::Celo, 11},
          {"app__007", T::Niz, "KVS"},
          {"class007", T::Niz, "R"},
          {"attr_007", T::Niz, "A"},
          {"depen107", T::Niz, "0000"},
          {"wksid107", T::Niz, ""},
          {"userdef1", T::Niz, ""},
          {"val1_107", T::Niz, "v"},
          {"tip__x31", T::Niz, ""}},
         -1,
         "select count(*) from homa.pr107par where sifra107=11 and sifrax31 is null",
         "1"},
        {"extension insert, id bound as text",
         L({"insert into homa.pr207ext (SIFRA207, VAL1_207, SIFRA107, STAT_207,USER_IPL,DATUMIPL)",
            "   values(:SIFRA207,:VAL1_207,:SIFRA107,'1','ZEV',sysdate)"}),
         {{"sifra207", T::Celo, 11}, {"val1_207", T::Niz, "e"}, {"sifra107", T::Niz, "11"}},
         -1,
         "select count(*) from homa.pr207ext where sifra107=11",
         "1"},
        {"analysis insert, date binds",
         L({"insert into homa.pr908cxr "
            "(SIFRA908,SIFRA055,SIFRAX03,DESC_908,TYPE_908,FILTR908,DATE_908,STAT_908,DATUMIPL,"
            "USER_IPL,CODE_908)  "
            "values(:SIFRA908,:SIFRA055,:SIFRAX03,:DESC_908,:TYPE_908,:FILTR908,:DATE_908,'1',:"
            "DATUMIPL,:USER_IPL,:CODE_908) "}),
         {{"sifra908", T::Celo, 3},
          {"sifra055", T::Celo, 2},
          {"sifrax03", T::Celo, 1},
          {"date_908", T::Datum, "07.03.2025"},
          {"datumipl", T::Datum, dat},
          {"desc_908", T::Niz, "d"},
          {"type_908", T::Niz, "T"},
          {"filtr908", T::Niz, ""},
          {"user_ipl", T::Niz, "U"},
          {"code_908", T::Niz, "AN003"}},
         -1,
         "select to_char(datumipl,'DD.MM.YYYY HH24:MI:SS') from homa.pr908cxr where sifra908=3",
         "07.03.2025 10:11:12"},
        {"analysis update",
         L({"update homa.pr908cxr set "
            "DESC_908=:DESC_908,TYPE_908=:TYPE_908,FILTR908=:FILTR908,DATE_908=:DATE_908,DATUMIPL=:"
            "DATUMIPL,USER_IPL=:USER_IPL     where sifra908=:sifra908"}),
         {{"sifra908", T::Celo, 1},
          {"date_908", T::Datum, ""},
          {"datumipl", T::Datum, dat},
          {"desc_908", T::Niz, "nov"},
          {"type_908", T::Niz, "T"},
          {"filtr908", T::Niz, ""},
          {"user_ipl", T::Niz, "U"}},
         -1,
         "select count(*) from homa.pr908cxr where sifra908=1 and date_908 is null and "
         "desc_908='nov'",
         "1"},
        {"palette insert, blank after the colon",
         L({"insert into homa.ka116pal",
            " (SIFRA116, DATUMIPL, USER_IPL, CODE_116, DESC_116, SERV_116, STAT_116, SIFRA031)",
            "  values",
            " (homa.getSequence('KA116PAL'),sysdate,'ZEV',:CODE_116,:DESC_116,:SERV_116,:STAT_116,:"
            " SIFRA031)"}),
         {{"CODE_116", T::Niz, "P09"},
          {"DESC_116", T::Niz, "Paleta"},
          {"SERV_116", T::Niz, "D"},
          {"STAT_116", T::Niz, "1"},
          {"SIFRA031", T::Celo, 4}},
         -1,
         "select sifra116 from homa.ka116pal where code_116='P09'",
         "3",
         true},
        {"link insert",
         L({"insert into homa.po116nhc", " (SIFRA116, SIFRA011, IDPO_116)", "  values",
            " (:SIFRA116,:SIFRA011,homa.getSequence('PO116NHC'))"}),
         {{"SIFRA116", T::Celo, 2}, {"SIFRA011", T::Celo, 1}},
         -1,
         "select idpo_116 from homa.po116nhc where sifra116=2 and sifra011=1",
         "7",
         true},
        {"service insert, many binds",
         L({"insert into homa.ka011nhc",
            " (SIFRA011, TYPE_011, OPIS_011, SSIF_K05, KOL__011, SSIF_P23, SIFRA081,",
            "  SSIF_P11, SSIF_Z07, CODE_011, SIFRA170, SSIF_Z17, COEF_011, SIFRA013,",
            "  KONTO011, DATUMIPL, USER_IPL, DATOD011, DATDO011, SSIF_Z68, SSIF_Z67,",
            "  DODOP011, DEJOB011, SIFRA010, STAT_011, DECL_011, SSIF_P20, INFO_011)", "  values",
            " (homa.getSequence('KA011NHC'),:TYPE_011,:OPIS_011,:SSIF_K05,:KOL__011,:SSIF_P23,:"
            "SIFRA081,",
            "  :SSIF_P11, :SSIF_Z07,:CODE_011,:SIFRA170,:SSIF_Z17,:COEF_011,:SIFRA013,",
            "  :KONTO011,sysdate,'ZEV',:DATOD011,:DATDO011,:SSIF_Z68,:SSIF_Z67,",
            "  :DODOP011,:DEJOB011,:SIFRA010,:STAT_011,:DECL_011,:SSIF_P20,:INFO_011 )"}),
         {{"KOL__011", T::Celo, 2},          {"SIFRA170", T::Celo, 1},
          {"SIFRA010", T::Celo, QVariant()}, {"DATOD011", T::Datum, "01.01.2025"},
          {"DATDO011", T::Datum, ""},        {"TYPE_011", T::Niz, "S"},
          {"OPIS_011", T::Niz, "o"},         {"SSIF_K05", T::Niz, ""},
          {"SSIF_P23", T::Niz, ""},          {"SIFRA081", T::Niz, ""},
          {"SSIF_P11", T::Niz, ""},          {"SSIF_Z07", T::Niz, ""},
          {"CODE_011", T::Niz, "ST99"},      {"SSIF_Z17", T::Niz, ""},
          {"COEF_011", T::Niz, "1,5"},       {"SIFRA013", T::Niz, ""},
          {"KONTO011", T::Niz, ""},          {"SSIF_Z68", T::Niz, ""},
          {"SSIF_Z67", T::Niz, ""},          {"DODOP011", T::Niz, ""},
          {"DEJOB011", T::Niz, ""},          {"STAT_011", T::Niz, "1"},
          {"DECL_011", T::Niz, ""},          {"SSIF_P20", T::Niz, ""},
          {"INFO_011", T::Niz, ""}},
         -1,
         "select sifra011||' '||to_char(datod011,'DD.MM.YYYY') from homa.ka011nhc where "
         "code_011='ST99'",
         "11 01.01.2025",
         true},
        {"group triggers off",
         L({"ALTER TRIGGER HOMA.BTKA061GRP DISABLE"}),
         {},
         -1,
         "select status from dba_triggers where trigger_name='BTKA061GRP' and owner='%USER%'",
         "DISABLED"},
        {"group insert, to_date of a bound text",
         L({"insert into homa.ka061grp",
            " (SIFRA061, DESC_061, LEVEL231, CODE_061, EMPTY061, DATUMIPL, USER_IPL,",
            "  TYPE_061, STAT_061,SIFRA038)", "  values",
            " (homa.getSequence('KA061GRP'),:DESC_061,:LEVEL231,:CODE_061,:EMPTY061,to_date(:"
            "DATUMIPL,'DD.MM.YYYY HH24:MI:SS'),:USER_IPL,",
            "  :TYPE_061,:STAT_061,:SIFRA038)"}),
         {{"SIFRA038", T::Celo, QVariant()},
          {"DESC_061", T::Niz, "Skupina"},
          {"LEVEL231", T::Niz, "1"},
          {"CODE_061", T::Niz, "G099"},
          {"EMPTY061", T::Niz, "N"},
          {"DATUMIPL", T::Niz, dat},
          {"USER_IPL", T::Niz, "IZVOR"},
          {"TYPE_061", T::Niz, "A"},
          {"STAT_061", T::Niz, "1"}},
         -1,
         "select user_ipl||' '||to_char(datumipl,'DD.MM.YYYY HH24:MI:SS') from homa.ka061grp where "
         "code_061='G099'",
         "IZVOR 07.03.2025 10:11:12"},
        {"group update",
         L({"update homa.ka061grp set ",
            " DESC_061=:DESC_061, LEVEL231=:LEVEL231, CODE_061=:CODE_061, EMPTY061=:EMPTY061,",
            "  DATUMIPL=to_date(:DATUMIPL,'DD.MM.YYYY HH24:MI:SS'), "
            "USER_IPL=:USER_IPL,TYPE_061=:TYPE_061, STAT_061=:STAT_061,SIFRA038=:SIFRA038 ",
            " WHERE SIFRA061=:SIFRA061"}),
         {{"SIFRA038", T::Celo, 5},
          {"SIFRA061", T::Celo, 1},
          {"DESC_061", T::Niz, "Pop"},
          {"LEVEL231", T::Niz, "2"},
          {"CODE_061", T::Niz, "G001"},
          {"EMPTY061", T::Niz, "N"},
          {"DATUMIPL", T::Niz, "08.03.2025 00:00:00"},
          {"USER_IPL", T::Niz, "IZVOR"},
          {"TYPE_061", T::Niz, "A"},
          {"STAT_061", T::Niz, "1"}},
         -1,
         "select to_char(datumipl,'DD.MM.YYYY HH24:MI:SS') datipl from homa.ka061grp where "
         "sifra061=1",
         "08.03.2025 00:00:00"},
        {"group triggers on",
         L({"ALTER TRIGGER HOMA.BTKA061GRP ENABLE"}),
         {},
         -1,
         "select status from dba_triggers where trigger_name='BTKA061GRP' and owner='%USER%'",
         "ENABLED"},
        {"group-activity link insert",
         L({"insert into homa.po061grp", " (SIFRA061, SIFRA060, DATUMIPL, USER_IPL,IDPO_061)",
            "  values",
            " (:SIFRA061,:SIFRA060,to_date(:DATUMIPL,'DD.MM.YYYY "
            "HH24:MI:SS'),:USER_IPL,homa.getSequence('PO061GRP'))"}),
         {{"SIFRA061", T::Celo, 2},
          {"SIFRA060", T::Celo, 1},
          {"DATUMIPL", T::Niz, dat},
          {"USER_IPL", T::Niz, "X"}},
         -1,
         "select idpo_061 from homa.po061grp where sifra061=2 and sifra060=1",
         "11"},
        {"norm update",
         L({"update homa.ka062NHH set ",
            "KOL1_062=:KOL1_062, STAT_062=:STAT_062, DATUMIPL=to_date(:DATUMIPL,'DD.MM.YYYY "
            "HH24:MI:SS'), USER_IPL=:USER_IPL ",
            "  where SIFRA062=:SIFRA062 "}),
         {{"KOL1_062", T::Realno, "2,5"},
          {"SIFRA062", T::Celo, 1},
          {"STAT_062", T::Niz, "1"},
          {"DATUMIPL", T::Niz, dat},
          {"USER_IPL", T::Niz, "X"}},
         -1,
         "select kol1_062 from homa.ka062nhh where sifra062=1",
         "2.5"},
        {"groups 023 insert with an open parenthesis line",
         L({"insert into homa.ka023grp",
            " (SIFRA023, DESC_023, CODE_023, STAT_023, TYPE_023,DATUMCRE,USER_CRE)", "  values",
            " (homa.getSequence('KA023GRP'),:DESC_023,:CODE_023,:STAT_023, "
            ":TYPE_023,sysdate,homa.pckLogParam.getUser",
            ")"}),
         {{"DESC_023", T::Niz, "d"},
          {"CODE_023", T::Niz, "Z099"},
          {"STAT_023", T::Niz, "1"},
          {"TYPE_023", T::Niz, "B"}},
         -1,
         "select sifra023||' '||user_cre from homa.ka023grp where code_023='Z099'",
         "3 %USER%"},
    };
}

// Fixture that runs the whole corpus against a live session. It takes seja, odpri and ena from
// NamestitevTest: seja is the open session each query is built on, and ena returns a query's first
// value as text.
class StavkiDelov : public NamestitevTest {
protected:
    // Runs every select, then every statement, on the current session. homa is both the schema
    // name handed to vzorec::preimenuj and the owner substituted into check queries. rareri is the
    // second name that preimenuj takes. Failures are recorded per case rather than aborting, so
    // one bad text does not hide the others.
    void preveriVse(const QString& homa, const QString& rareri) {
        // The brez flag mirrors brezZamenjave, so a case and its check are always treated the same
        // way.
        auto zamenjaj = [&](const QString& s, bool brez) {
            // preimenuj is applied to a single line or check text at a time, never to the joined
            // statement.
            return brez ? s : vzorec::preimenuj(s, homa, rareri);
        };
        // the case's lines, renamed unless it says not, and its binds
        auto pripravi = [&](TPoizvedba& q, const TPrimer& p) {
            // Lines are renamed individually and appended in order, reproducing how the transfer
            // builds the text.
            for (const QString& v : p.sql)
                q.sqlDodaj(zamenjaj(v, p.brezZamenjave));
            // Every bind is declared even when its value is a default QVariant, as with the
            // naslednji output of the value id block. That declaration is what imaSpremenljivko
            // later detects.
            for (const V& v : p.vezave) {
                // Declaration comes first so that nastavi receives the value under an already
                // typed variable; the typed-bind checks, such as "2,5" as Realno reading back
                // "2.5", depend on that typing.
                q.deklariraj(QString::fromLatin1(v.ime), v.tip);
                // The value is set as given; an empty string with a Datum type, as in "date_908",
                // is expected to end up NULL, per that case's check.
                q.nastavi(QString::fromLatin1(v.ime), v.v);
            }
        };
        // Selects first. They open on the untouched sample data, so their fixed counts hold
        // regardless of what the statement list later changes.
        for (const TPrimer& p : poizvedbe()) {
            // The trace lives for this iteration only, so the reported description always belongs
            // to the case being run.
            SCOPED_TRACE(p.opis);
            // A fresh query per case on the shared session, so no text or binds carry over from
            // the previous case.
            TPoizvedba q(seja.get());
            pripravi(q, p);
            try {
                // Opening is where a bad text, an unknown bind or a failed rename surfaces as
                // EBazaNapaka, caught below.
                q.odpri();
                // Counts rows as they are walked, starting from zero so an empty result compares
                // equal to a vrstic of 0.
                int n = 0;
                // Walks until eof, advancing with naslednja. Every field of every row is read as
                // text on the way, so conversion errors on any column type are raised here and not
                // hidden by counting alone.
                for (; !q.eof(); q.naslednja()) {
                    // every field reads as text
                    for (int i = 0; i < q.steviloPolj(); ++i)
                        (void)q.polje(q.imePolja(i)).tekst();
                    // Counted after all fields of the row were read, so a row whose field read
                    // throws is not counted.
                    ++n;
                }
                // The streamed text from sqlBesedilo shows the statement as actually run, after
                // renaming, which makes a count mismatch on the second installation traceable.
                EXPECT_EQ(n, p.vrstic) << q.sqlBesedilo();
            } catch (const EBazaNapaka& e) {
                // ADD_FAILURE marks the test failed without returning, so the remaining cases
                // still run.
                ADD_FAILURE() << e.sporocilo() << "\n" << q.sqlBesedilo();
            }
        }
        // Statements run in list order on the same session, with their effects committed and
        // visible to later cases and to the next case's check.
        for (const TPrimer& p : ukazi()) {
            SCOPED_TRACE(p.opis);
            // Again a new query per case, so a previous case's binds, such as naslednji, are never
            // seen here.
            TPoizvedba q(seja.get());
            pripravi(q, p);
            try {
                // Executed without opening a cursor, since none of these entries returns rows
                // except through block outputs.
                q.izvedi();
                // Committed before the check so the check's query, run through ena, sees the
                // change, and so later cases that depend on it find it in place.
                seja->commit();
                // True only for the value id block, the one case declaring naslednji; its output
                // from getSequence must be a positive number.
                if (q.imaSpremenljivko(QStringLiteral("naslednji"))) {
                    EXPECT_GT(q.spremenljivka(QStringLiteral("naslednji")).toLongLong(), 0);
                }
                // Cases without a check, such as the init parameter block, pass as long as
                // execution and commit do not throw.
                if (p.preveri) {
                    // Expected text is decoded as UTF-8 so values like "Novo ime č" compare
                    // correctly.
                    QString pricakovano = QString::fromUtf8(p.pricakovano);
                    // %USER% in the expected value becomes the backend's login user, the name
                    // pckLogParam.getUser is expected to return. For example, "Novo ime
                    // č/15/%USER%" becomes "Novo ime č/15/" followed by that user.
                    pricakovano.replace(QLatin1String("%USER%"), seja->zaledje()->uporabnik());
                    // The check is renamed exactly like its case, so a check on homa.ka000hed
                    // reads the same table the statement wrote on the second installation.
                    QString preveri = zamenjaj(QString::fromUtf8(p.preveri), p.brezZamenjave);
                    // %USER% in the check becomes the schema name, e.g. owner='HOMA' in
                    // KotSoZapisani and owner='HOMA2' in ZamenjaneSheme, matching the trigger
                    // owner.
                    preveri.replace(QLatin1String("%USER%"), homa);
                    // Compared as text, so numbers must match ena's rendering: "2.5" with a dot
                    // for a value bound as "2,5", and "11 01.01.2025" built by the check itself.
                    EXPECT_EQ(ena(preveri), pricakovano) << q.sqlBesedilo();
                }
            } catch (const EBazaNapaka& e) {
                // Same per-case reporting as for selects; a failed check query also lands here
                // when ena throws EBazaNapaka.
                ADD_FAILURE() << e.sporocilo() << "\n" << q.sqlBesedilo();
            }
        }
    }
};

// Runs the corpus on the default session with the schema names the texts are written for.
TEST_F(StavkiDelov, KotSoZapisani) {
    // HOMA and RARERI are the same names the texts and checks use, so renaming should leave every
    // line as written.
    preveriVse(QStringLiteral("HOMA"), QStringLiteral("RARERI"));
}

// Every statement of the corpus read into the model: the same kind as its translation, every
// bind the translation binds, a block's outputs, returning and for-update as the translation
// finds them.
TEST(StavkiModel, VsiStavkiKorpusa) {
    // Works on text alone, with no session: selects and statements are checked together, parsed by
    // razcleniStavek and compared with prevediOracle's result for the same joined text.
    std::vector<TPrimer> vsi = poizvedbe();
    // Statements are appended after the selects; order has no effect here, since nothing is
    // executed.
    for (const TPrimer& p : ukazi())
        vsi.push_back(p);
    for (const TPrimer& p : vsi) {
        // Joined with newline, so constructs split across lines, such as a bind broken after its
        // colon or a lone closing parenthesis, have to be parsed across the break.
        const QString besedilo = p.sql.join(u'\n');
        SCOPED_TRACE(p.opis);
        // The model is built from the raw text, without schema renaming.
        const TModelStavka m = razcleniStavek(besedilo);
        // The translation is done for the HOMA schema, the name the corpus texts are written with.
        const auto pr = prevediOracle(besedilo, QStringLiteral("HOMA"));
        // Kind must agree, e.g. a begin...end text must come out as Blok in both.
        EXPECT_EQ(m.vrsta, pr->vrsta) << besedilo;
        // Both must agree on whether the text locks rows for update; every corpus text expects the
        // same answer from both, whatever it is.
        EXPECT_EQ(m.zaPosodobitev, pr->zaPosodobitev) << besedilo;
        // Returning variables must match as whole collections, not just by size.
        EXPECT_EQ(m.spremenljivkeVracanja, pr->spremenljivkeVracanja) << besedilo;
        // Every bind a case sets must be a variable of the model under its upper-cased name. For a
        // block the check is skipped, because its outputs are checked below instead.
        for (const V& v : p.vezave)
            EXPECT_TRUE(m.spremenljivke.contains(QString::fromUtf8(v.ime).toUpper()) ||
                        m.vrsta == TVrstaStavka::Blok)
                << v.ime;
        // For blocks, every assignment step of the translation must have its target among the
        // model's outputs. For example, ":naslednji:=homa.getSequence(...)" makes naslednji an
        // output.
        if (pr->vrsta == TVrstaStavka::Blok) {
            // Only Prirejanje steps are looked at; other step kinds in a block carry no output
            // requirement.
            for (const TKorak& k : pr->koraki) {
                if (k.vrsta == TKorak::Prirejanje) {
                    EXPECT_TRUE(m.izhodne.contains(k.spremenljivka));
                }
            }
        }
    }
}

TEST_F(StavkiDelov, ZamenjaneSheme) {
    // Replaces the fixture session with one opened for HOMA2 before the corpus runs, so every case
    // and check executes as that installation.
    seja = odpri(QStringLiteral("HOMA2"));
    // The names passed here drive both the renaming of each line and the owner substituted into
    // trigger checks, e.g. owner='HOMA2'.
    preveriVse(QStringLiteral("HOMA2"), QStringLiteral("RARERI2"));
}

// Group refresh deletes through for-update datasets built with the group's number in the text.
TEST_F(StavkiDelov, BrisanjePovezavSkupine) {
    // Three for-update selects, each with the group number written into the text as sifra061=2 and
    // a rowid column selected first, as the group refresh builds them.
    const char* stavki[] = {
        "select grp.rowid,grp.idpo_061,akt.code_060 from homa.po061grp grp,homa.ka060ak0 akt  "
        "where sifra061=2 and akt.sifra060=grp.sifra060 for update",
        "select spg.rowid,spg.*,org.code_031 from homa.po061spg spg,homa.kr031org org  where "
        "sifra061=2 and org.sifra031=spg.sifra031 for update",
        "select spg.rowid,spg.idpo_065,org.code_055 from homa.po065hc0 spg,homa.ka055hc0 org  "
        "where sifra061=2 and org.sifra055=spg.sifra055 for update",
    };
    // Each text is opened, fully deleted, committed and reopened before the next, so the three
    // deletions are independent of one another.
    for (const char* s : stavki) {
        // A new query per text; the same query is reopened after commit to check the result.
        TPoizvedba q(seja.get());
        // The whole text is set at once and not renamed, so these run only against the HOMA names
        // as written.
        q.sqlNastavi(QString::fromLatin1(s));
        // Opened as a dataset; izbrisiVrstico then deletes through it row by row.
        q.odpri();
        int n = 0;
        // n counts visited rows while each one is deleted. The loop relies on naslednja still
        // moving to the next row after a deletion.
        for (; !q.eof(); q.naslednja(), ++n)
            q.izbrisiVrstico();
        // At least one row must exist for group 2 in each link table, otherwise the deletion path
        // was never exercised.
        EXPECT_GT(n, 0) << s;
        // Deletions are committed before the reopen, so the empty result below reflects stored
        // data rather than pending changes.
        seja->commit();
        // Reopening runs the same text again; it must now return nothing.
        q.odpri();
        EXPECT_TRUE(q.eof()) << s;
    }
    // Only link rows were deleted: the joined department table keeps its 10 rows although it was
    // part of the for-update join.
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa.kr031org")), QStringLiteral("10"));
    // Links of group 1 are untouched, still 4, the same number of activities the group 1 select in
    // the corpus returns.
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa.po061grp where sifra061=1")),
              QStringLiteral("4"));
}

} // namespace
