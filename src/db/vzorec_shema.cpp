// The sample schema: every table the transfers read or write, in the Oracle types that fit
// their statements and DBF field lists. Written with the schema prefixes homa., rareri. and
// zevo_util., which vzorec::ustvariShemo rewrites to an installation's schema users.
#include "vzorec.h"

namespace vzorec {

// Returns the whole main DDL as one string literal with static storage, so the pointer stays valid
// for the program's life and the caller frees nothing. Each statement ends with a semicolon, so
// the text can be split into single statements. Most tables are keyed by a number(10) column. The
// exceptions are ka000hed (a varchar2 code), kr001pra (a date), isec_users (the user name) and
// ka055lab, which has no primary key at all. The link tables (po…) hold their parents' ids as
// not-null columns, but no foreign keys are declared, so rows can be inserted in any order.
const char* ddlShema() {
    // The custom delimiter SQL lets the body hold parentheses and quotes without escaping; the
    // literal ends only at the closing )SQL". Index names carry the homa. prefix as well, so
    // rewriting the prefix places each index in the same schema as its table. The only table
    // outside homa. is rareri.ra000par.
    return R"SQL(
create table homa.ka000hed (
  sifra000 varchar2(10) primary key, dol__000 number(4), desc_000 varchar2(60), type_000 char(1),
  prod1000 varchar2(20), prod2000 varchar2(20), prod3000 varchar2(20), prod4000 varchar2(20),
  stat_000 char(1) not null, datumipl date, user_ipl varchar2(30));
create table homa.kg000ss0 (
  id___000 number(10) primary key, sifra000 varchar2(10) not null, kljuc000 varchar2(20) not null,
  opis_000 varchar2(2000), opis1000 varchar2(60), stat_000 char(1) not null, datumipl date, user_ipl varchar2(30),
  unique (sifra000, kljuc000));
create table homa.ka900rep (
  sifra900 number(10) primary key, desc_900 varchar2(60) not null, left_900 number(5), top_900 number(5),
  relx_900 number(5), rely_900 number(5), stat_900 char(1) not null, sifrax03 number(10), code_900 varchar2(10),
  class900 varchar2(30), name_900 varchar2(60), activ900 char(1), name2900 varchar2(60), param900 varchar2(255),
  datumipl date, user_ipl varchar2(30));
create table homa.ka901rat (
  sifra901 number(10) primary key, sifra900 number(10) not null, desc_901 varchar2(60), type_901 char(1),
  axisx901 number(5), axisy901 number(5), leng_901 number(5), pict_901 varchar2(30), font_901 varchar2(30),
  cond_901 varchar2(100), ordin901 number(5) not null, stat_901 char(1) not null, deflt901 varchar2(60),
  info901 varchar2(100), ratid901 varchar2(20), datumipl date, user_ipl varchar2(30));
create index homa.ka901rat_i1 on homa.ka901rat (sifra900, ordin901);
create table homa.ka902rpr (
  sifra902 number(10) primary key, sifra900 number(10) not null, desc_902 varchar2(60), init_902 varchar2(255),
  left_902 number(5), top__902 number(5), relx_902 number(5), rely_902 number(5), stat_902 char(1) not null,
  datumipl date, user_ipl varchar2(30));
create index homa.ka902rpr_i1 on homa.ka902rpr (sifra900, desc_902);
create table homa.ka007par (
  sifra007 number(10) primary key, app__007 varchar2(10), class007 varchar2(30) not null, attr_007 varchar2(30) not null,
  desc_007 varchar2(100), depen007 varchar2(10), pcode007 varchar2(10), descl007 varchar2(255), stat_007 char(1) not null,
  datumipl date, user_ipl varchar2(30));
create index homa.ka007par_i1 on homa.ka007par (class007, attr_007);
create table homa.pr107par (
  sifra107 number(10) primary key, sifra007 number(10) not null, app__007 varchar2(10), class007 varchar2(30),
  attr_007 varchar2(30), depen107 varchar2(10), wksid107 varchar2(20), sifrax31 number(10), userdef1 varchar2(30),
  tip__x31 varchar2(10), val1_107 varchar2(255), stat_107 char(1) not null, datumipl date, user_ipl varchar2(30));
create index homa.pr107par_i1 on homa.pr107par (sifra007);
create table homa.pr207ext (
  sifra207 number(10) primary key, sifra107 number(10) not null, val1_207 varchar2(2000), stat_207 char(1) not null,
  datumipl date, user_ipl varchar2(30));
create index homa.pr207ext_i1 on homa.pr207ext (sifra107);
create table homa.i_xml_x03 (
  sifrax03 number(10) primary key, type_x03 varchar2(10), xml__003 clob, stat_x03 char(1) not null,
  datumipl date, user_ipl varchar2(30));
create table homa.ka055hc0 (
  sifra055 number(10) primary key, konc_055 char(1), stru_055 varchar2(10), datumipl date, user_ipl varchar2(30),
  sifra000 varchar2(10), type_055 varchar2(5), valid055 char(1), desc_055 varchar2(100), stat_055 char(1) not null,
  code_055 varchar2(10) not null, info_055 varchar2(2000), crit_055 varchar2(60), cotx_055 varchar2(60),
  cotxd055 varchar2(60), cotxl055 number(5));
create index homa.ka055hc0_i1 on homa.ka055hc0 (code_055);
create table homa.pr908cxr (
  sifra908 number(10) primary key, sifrd908 number(10), sifra055 number(10), sifrax03 number(10),
  desc_908 varchar2(100), type_908 varchar2(10), filtr908 varchar2(255), date_908 date, stat_908 char(1) not null,
  datumipl date, user_ipl varchar2(30), code_908 varchar2(10));
create index homa.pr908cxr_i1 on homa.pr908cxr (code_908);
create table homa.kr031org (
  sifra031 number(10) primary key, code_031 varchar2(10) not null, desc_031 varchar2(60), stat_031 char(1) not null);
create index homa.kr031org_i1 on homa.kr031org (code_031);
create table homa.ka010res (
  sifra010 number(10) primary key, code_010 varchar2(15) not null unique, desc_010 varchar2(60));
create table homa.pr170dk0 (
  sifra170 number(10) primary key, code_170 varchar2(10) not null unique, desc_170 varchar2(60), stop_170 number(5,2));
create table homa.ka011nhc (
  sifra011 number(10) primary key, type_011 varchar2(5), opis_011 varchar2(100), ssif_k05 varchar2(10),
  kol__011 number(10), ssif_p23 varchar2(10), sifra081 varchar2(10), ssif_p11 varchar2(10), ssif_z07 varchar2(10),
  code_011 varchar2(15) not null unique, sifra170 number(10), ssif_z17 varchar2(10), coef_011 number(8,2),
  sifra013 varchar2(10), konto011 varchar2(10), datumipl date, user_ipl varchar2(30), datod011 date, datdo011 date,
  ssif_z68 varchar2(10), ssif_z67 varchar2(10), dodop011 varchar2(10), dejob011 varchar2(10), sifra010 number(10),
  stat_011 char(1) not null, decl_011 varchar2(60), ssif_p20 varchar2(10), info_011 varchar2(255));
create table homa.ka116pal (
  sifra116 number(10) primary key, datumipl date, user_ipl varchar2(30), code_116 varchar2(10) not null unique,
  desc_116 varchar2(60), serv_116 char(1), stat_116 char(1), sifra031 number(10));
create table homa.po116nhc (
  idpo_116 number(10) primary key, sifra116 number(10) not null, sifra011 number(10) not null,
  unique (sifra116, sifra011));
create table homa.ka061grp (
  sifra061 number(10) primary key, desc_061 varchar2(60), level231 varchar2(5), code_061 varchar2(10),
  empty061 char(1), datumipl date, user_ipl varchar2(30), type_061 varchar2(5), stat_061 char(1), sifra038 number(10));
create index homa.ka061grp_i1 on homa.ka061grp (code_061);
create table homa.ka060ak0 (
  sifra060 number(10) primary key, tip__060 varchar2(5), sifr1061 varchar2(10), opis_060 varchar2(100),
  tipiz060 varchar2(5), dod__060 varchar2(5), izvid060 varchar2(5), traj_060 number(5), soct_060 varchar2(5),
  case_060 varchar2(5), code_060 varchar2(10), ssif_ne4 varchar2(10), datumipl date, user_ipl varchar2(30),
  prev_060 varchar2(10), sifra031 number(10), exstc060 varchar2(10), stat_060 char(1), tr_tp060 number(10),
  tr_pa060 number(10), trtpr060 number(10), trtex060 number(10), trtad060 number(10), tez__060 number(10),
  tter_060 varchar2(10), info_060 varchar2(2000), sifr2060 varchar2(10));
create index homa.ka060ak0_i1 on homa.ka060ak0 (code_060);
create table homa.po061grp (
  idpo_061 number(10) primary key, sifra061 number(10) not null, sifra060 number(10) not null,
  datumipl date, user_ipl varchar2(30));
create index homa.po061grp_i1 on homa.po061grp (sifra061, sifra060);
create table homa.po061spg (
  idpo_061 number(10) primary key, sifra061 number(10) not null, sifra031 number(10) not null, ordr_061 number(5),
  perf_061 char(1), labg_061 char(1), datumipl date, user_ipl varchar2(30));
create index homa.po061spg_i1 on homa.po061spg (sifra061, sifra031);
create table homa.po065hc0 (
  idpo_065 number(10) primary key, sifra055 number(10) not null, sifra061 number(10) not null, ordin065 number(5),
  card_065 varchar2(5), datumipl date, user_ipl varchar2(30));
create index homa.po065hc0_i1 on homa.po065hc0 (sifra061, sifra055);
create table homa.po055shc (
  idpo_055 number(10) primary key, sifna055 number(10) not null, sifra055 number(10) not null, ordin055 number(5),
  card_055 varchar2(5), datumipl date, user_ipl varchar2(30));
create index homa.po055shc_i1 on homa.po055shc (sifra055, sifna055);
create table homa.ka062nhc (
  sifra062 number(10) primary key, sifra060 number(10) not null, sifra011 number(10) not null, kol1_062 number(10),
  stat_062 char(1), datumipl date, user_ipl varchar2(30), obv__110 varchar2(5), day__231 varchar2(5),
  type_231 varchar2(5), types231 varchar2(5));
create index homa.ka062nhc_i1 on homa.ka062nhc (sifra060, sifra011);
create table homa.ka055lab (
  izvid055 varchar2(10), ssif_gp1 varchar2(10), ref__055 varchar2(20), refmi055 number, refma055 number,
  vrmin055 number, vrmax055 number, vred_055 varchar2(20), tol__055 number, opoz_055 number,
  prev_055 varchar2(10), stizp055 varchar2(10), stdec055 number(5), sifra055 number(10) not null,
  resul055 varchar2(20), sifra031 number(10), sifra number, instr number, instru number,
  lab number, ulab number, tip_izpis number, sk_izpis number, rsifra varchar2(10),
  pike number, red number, vklop number, rmimo055 number, rmamo055 number,
  rmize055 number, rmaze055 number, sifra069 number(10), datumipl date, user_ipl varchar2(30));
create index homa.ka055lab_i1 on homa.ka055lab (sifra055);
create table homa.ka062nhh (
  sifra062 number(10) primary key, sifra055 number(10) not null, sifra011 number(10) not null, kol1_062 number(10,2),
  stat_062 char(1), datumipl date, user_ipl varchar2(30));
create index homa.ka062nhh_i1 on homa.ka062nhh (sifra055, sifra011);
create table homa.ka023grp (
  sifra023 number(10) primary key, desc_023 varchar2(60), code_023 varchar2(10), stat_023 char(1),
  type_023 varchar2(5), datumcre date, user_cre varchar2(30), datumipl date, user_ipl varchar2(30));
create index homa.ka023grp_i1 on homa.ka023grp (code_023);
create table homa.po011hc0 (
  idpo_011 number(10) primary key, sifra023 number(10) not null, sifra055 number(10) not null, ordin011 number(5),
  card_011 number(5), inf__011 varchar2(100), stat_011 char(1), datumcre date, user_cre varchar2(30),
  datumipl date, user_ipl varchar2(30));
create index homa.po011hc0_i1 on homa.po011hc0 (sifra023, sifra055);
create table homa.po023grp (
  idpo_023 number(10) primary key, sifra023 number(10) not null, sifra011 number(10) not null, stat_023 char(1),
  datumcre date, user_cre varchar2(30), datumipl date, user_ipl varchar2(30));
create index homa.po023grp_i1 on homa.po023grp (sifra023, sifra011);
create table homa.kr001pra (
  datum date primary key, opis varchar2(60) not null, dela_prost char(1), datumipl date, user_ipl varchar2(30));
create table homa.isec_users (
  username varchar2(30) primary key, userdef1 varchar2(30));
create table rareri.ra000par (
  sifra000 number(10) primary key, opis_000 varchar2(60), datumipl date, user_ipl varchar2(30));
)SQL";
}

// Returns the DDL for the utility schema's four tables in the same single-string form, with
// zevo_util. as the prefix to rewrite. kvs_zaklepi keys its rows by cilj, so it can hold at most
// one row per target, and it requires proces and zacetek. zevo_instalations has no primary key, so
// nothing in the schema itself stops two rows from having the same username.
const char* ddlPripomocki() {
    // kvs_prozilci has no key, so the same owner and table can appear more than once with
    // different izklopljeno dates. All three of its columns are not null.
    return R"SQL(
create table zevo_util.zevo_instalations (
  username varchar2(30) not null, instance varchar2(30), user_homa varchar2(30), pass_homa varchar2(30),
  user_rareri varchar2(30), pass_rareri varchar2(30), userindex number(5), lastscriptstatus varchar2(100));
create table zevo_util.zevo_kvs (
  datumkvs date not null, user_kvs varchar2(30), vrstakvs varchar2(30), napakekvs char(1), izvajakvs number(10));
create table zevo_util.kvs_prozilci (
  lastnik varchar2(30) not null, tabela varchar2(30) not null, izklopljeno date not null);
create table zevo_util.kvs_zaklepi (
  cilj varchar2(30) not null primary key, uporabnik varchar2(30), gostitelj varchar2(255),
  proces number(10) not null, zacetek date not null);
)SQL";
}

// The triggers the transfers switch: each stamps the row's audit columns, which is exactly what a
// transfer that carries the source's stamps must switch off.
const std::vector<TProzilecVzorca>& prozilci() {
    // The function-local static is built once, on the first call; C++11 makes that initialisation
    // thread-safe. Every caller then shares this one vector. Each pair gives a trigger name and
    // its table name, in upper case and without a schema prefix. All twelve tables listed here
    // carry datumipl and user_ipl in ddlShema. The trigger names do not all follow BT plus the
    // table name (PO055SHC's trigger is BT055SHC), so look a trigger up here rather than building
    // its name from the table.
    static const std::vector<TProzilecVzorca> p{
        {"BTKA061GRP", "KA061GRP"}, {"BTKA060AK0", "KA060AK0"}, {"BTPO061SPG", "PO061SPG"},
        {"BTKA062NHC", "KA062NHC"}, {"BTKA055HC0", "KA055HC0"}, {"BTPO065HC0", "PO065HC0"},
        {"BT055SHC", "PO055SHC"},   {"BTKA055LAB", "KA055LAB"}, {"BTKA062NHH", "KA062NHH"},
        {"BTKA007PAR", "KA007PAR"}, {"BTPR107PAR", "PR107PAR"}, {"BTPR207EXT", "PR207EXT"},
    };
    // The reference stays valid for the program's life, and the entries keep the order written
    // above.
    return p;
}

} // namespace vzorec
