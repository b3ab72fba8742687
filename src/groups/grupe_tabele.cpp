// The ten tables of the groups refresh, each as its statements, binds and rule.
#include "grupe_tabele.h"
#include "grupe_skupno.h"

#include "dolgobesedilo.h"
#include "kontekst.h"
#include "poizvedba.h"
#include "xbase.h"

namespace {

using T = TTipSpremenljivke;
using TSifre = std::vector<qint64>;

// Binds each named file field as text under a bind of the same name, e.g. the row's DESC_061 to
// :DESC_061.
void besedila(TPoizvedba& q, TXBase& t, std::initializer_list<const char*> polja) {
    for (const char* p : polja)
        q.nastavi(QLatin1String(p), t.GetFieldByName(QLatin1String(p)));
}
// Same, but through nastaviCelo, for integer columns.
void cela(TPoizvedba& q, TXBase& t, std::initializer_list<const char*> polja) {
    for (const char* p : polja)
        nastaviCelo(q, QLatin1String(p), t.GetFieldByName(QLatin1String(p)));
}
// Same, through nastaviStevilo, for non-integer numeric columns.
void stevila(TPoizvedba& q, TXBase& t, std::initializer_list<const char*> polja) {
    for (const char* p : polja)
        nastaviStevilo(q, QLatin1String(p), t.GetFieldByName(QLatin1String(p)));
}
// a number found by a look-up; 0 (no code) binds null
void sifra(TPoizvedba& q, const char* ime, qint64 v) {
    // Declaring the bind as an integer first gives a null value its type; v == 0 binds null, so an
    // absent code is written as NULL rather than 0.
    q.deklariraj(QLatin1String(ime), T::Celo);
    q.nastavi(QLatin1String(ime), v ? QVariant(v) : QVariant());
}
// a long text read back from the store by its key
QString dolgo(TKVS& kvs, TXBase& t, const char* polje, const QString& kljuc) {
    // The field's own value and its type from dajTipPolja go with the key to PreberiLongText,
    // whose text is what gets bound.
    return PreberiLongText(kvs, kljuc, t.GetFieldByName(QLatin1String(polje)),
                           static_cast<TFieldType>(dajTipPolja(t, QLatin1String(polje))));
}

// Look-ups shared by several steps; each binds one code and returns its number, e.g. skupina turns
// :code_061 into sifra061.
const QString skupina =
    QStringLiteral("select sifra061 from homa.ka061grp where code_061=:code_061");
const QString aktivnost =
    QStringLiteral("select sifra060 from homa.ka060ak0 where code_060=:code_060");
const QString storitev =
    QStringLiteral("select sifra011 from homa.ka011nhc where code_011=:code_011");
const QString hc = QStringLiteral("select sifra055 from homa.ka055hc0 where code_055=:code_055");

// KA061GRP
TKorakTabele korakSkupin(TabOsveziGrupe& s) {
    // The group list, with no look-ups: target rows are matched by code_061 alone.
    TKorakTabele k;
    // Index of the local file this step reads. The numbers follow the files, not the run order of
    // korakiGrup.
    k.datoteka = 0;
    k.tabela = QStringLiteral("KA061GRP");
    k.oznaka = QStringLiteral("GRUPE");
    k.prozilec = QStringLiteral("BTKA061GRP");
    // Pointers to the page's four boxes: all rows, new rows, updated rows and failed rows.
    k.vrsta = TPoljaStevcev{&s.edGrupeVseh, &s.edGrupeNovih, &s.edGrupePopr, &s.edGrupeNap};
    k.preskociPrazno = "CODE_061";
    k.kljuc = {{"code_061", "CODE_061"}};
    // Sort clause on stat_061, highest first, for the target rows matched by the key.
    k.vrstniRed = QStringLiteral("stat_061 desc");
    // New rows take SIFRA061 from homa.getSequence. DATUMIPL is bound as text and converted by
    // to_date with the DD.MM.YYYY HH24:MI:SS mask, as in every step.
    k.vstavi = QStringLiteral(
        "insert into homa.ka061grp\n (SIFRA061, DESC_061, LEVEL231, CODE_061, EMPTY061, DATUMIPL, "
        "USER_IPL,\n  TYPE_061, STAT_061,SIFRA038)\n  values\n "
        "(homa.getSequence('KA061GRP'),:DESC_061,:LEVEL231,:CODE_061,:EMPTY061,to_date(:DATUMIPL,"
        "'DD.MM.YYYY HH24:MI:SS'),:USER_IPL,\n  :TYPE_061,:STAT_061,:SIFRA038)");
    k.popravi = QStringLiteral(
        "update homa.ka061grp set \n DESC_061=:DESC_061, LEVEL231=:LEVEL231, CODE_061=:CODE_061, "
        "EMPTY061=:EMPTY061,\n  DATUMIPL=to_date(:DATUMIPL,'DD.MM.YYYY HH24:MI:SS'), "
        "USER_IPL=:USER_IPL,TYPE_061=:TYPE_061, STAT_061=:STAT_061,SIFRA038=:SIFRA038 \n WHERE "
        "SIFRA061=:SIFRA061");
    // vezi does not bind SIFRA061; the update takes it from the matched target row, under the name
    // given in kljucPopravka.
    k.kljucPopravka = QStringLiteral("SIFRA061");
    k.vezi = [](TPoizvedba& q, TXBase& t, const TSifre&, TKVS&) {
        besedila(q, t,
                 {"DESC_061", "LEVEL231", "CODE_061", "EMPTY061", "DATUMIPL", "USER_IPL",
                  "TYPE_061", "STAT_061"});
        // SIFRA038 alone is bound as an integer; the other fields go as text.
        cela(q, t, {"SIFRA038"});
    };
    return k;
}

// KA060AK0: an empty department code is no department; a given one must be active
TKorakTabele korakAktivnosti(TabOsveziGrupe& s) {
    TKorakTabele k;
    k.datoteka = 1;
    k.oznaka = QStringLiteral("AKTIVNOSTI");
    k.tabela = QStringLiteral("KA060AK0");
    k.prozilec = QStringLiteral("BTKA060AK0");
    k.vrsta = TPoljaStevcev{&s.edAktVseh, &s.edAktNovih, &s.edAktPopr, &s.edAktNap};
    // The only look-up with a fifth member, true. Its statement admits only departments whose
    // stat_031 is '1'.
    k.iskanja = {{"CODE_031",
                  QStringLiteral("select sifra031 from homa.kr031org where code_031=:code_031 "
                                 "and stat_031='1'"),
                  "code_031", "Ni oddelka ", true}};
    // Activities are matched by code_060 alone; the department look-up is not part of the key.
    k.kljuc = {{"code_060", "CODE_060"}};
    k.vrstniRed = QStringLiteral("stat_060 desc");
    k.vstavi = QStringLiteral(
        "insert into homa.ka060ak0\n (SIFRA060, TIP__060, SIFR1061, OPIS_060, TIPIZ060, DOD__060, "
        "IZVID060,\n  TRAJ_060, SOCT_060, CASE_060, CODE_060, SSIF_NE4, DATUMIPL, USER_IPL,\n  "
        "PREV_060, SIFRA031, EXSTC060, STAT_060,TR_TP060, TR_PA060, TRTPR060,\n  TRTEX060, "
        "TRTAD060, TEZ__060, TTER_060, INFO_060, SIFR2060)\n  values\n "
        "(homa.getSequence('KA060AK0'),:TIP__060,:SIFR1061,:OPIS_060,:TIPIZ060,:DOD__060,:"
        "IZVID060,\n  :TRAJ_060,:SOCT_060,:CASE_060,:CODE_060,:SSIF_NE4, "
        "to_date(:DATUMIPL,'DD.MM.YYYY HH24:MI:SS'),:USER_IPL,\n  "
        ":PREV_060,:SIFRA031,:EXSTC060,:STAT_060,:TR_TP060, :TR_PA060, :TRTPR060,\n  "
        ":TRTEX060,:TRTAD060,:TEZ__060,:TTER_060,:INFO_060,:SIFR2060)");
    k.popravi = QStringLiteral(
        "update homa.ka060ak0 set \n TIP__060=:TIP__060, SIFR1061=:SIFR1061, OPIS_060=:OPIS_060, "
        "TIPIZ060=:TIPIZ060,DOD__060=:DOD__060, IZVID060=:IZVID060,\n TRAJ_060=:TRAJ_060, "
        "SOCT_060=:SOCT_060, CASE_060=:CASE_060, "
        "SSIF_NE4=:SSIF_NE4,DATUMIPL=to_date(:DATUMIPL,'DD.MM.YYYY HH24:MI:SS'), "
        "USER_IPL=:USER_IPL,\n PREV_060=:PREV_060, SIFRA031=:SIFRA031, EXSTC060=:EXSTC060, "
        "STAT_060=:STAT_060,TR_TP060=:TR_TP060, TR_PA060=:TR_PA060, TRTPR060=:TRTPR060,\n "
        "TRTEX060=:TRTEX060, TRTAD060=:TRTAD060, TEZ__060=:TEZ__060, TTER_060=:TTER_060, "
        "INFO_060=:INFO_060, SIFR2060=:SIFR2060\n WHERE SIFRA060=:SIFRA060 ");
    k.kljucPopravka = QStringLiteral("SIFRA060");
    // s holds the look-up results in iskanja order, so s[0] is the department's sifra031.
    k.vezi = [](TPoizvedba& q, TXBase& t, const TSifre& s, TKVS& kvs) {
        besedila(q, t,
                 {"TIP__060", "SIFR1061", "OPIS_060", "TIPIZ060", "DOD__060", "IZVID060",
                  "SOCT_060", "CASE_060", "CODE_060", "SSIF_NE4", "DATUMIPL", "USER_IPL",
                  "PREV_060", "EXSTC060", "STAT_060", "TTER_060", "SIFR2060"});
        cela(q, t,
             {"TRAJ_060", "TR_TP060", "TR_PA060", "TRTPR060", "TRTEX060", "TRTAD060", "TEZ__060"});
        sifra(q, "SIFRA031", s[0]);
        // INFO_060 comes from the long-text store, keyed by INFO060 followed by the code, e.g.
        // code A12 gives INFO060A12.
        q.nastavi(QStringLiteral("INFO_060"),
                  dolgo(kvs, t, "INFO_060",
                        QStringLiteral("INFO060") + t.GetFieldByName(QStringLiteral("CODE_060"))));
    };
    return k;
}

// PO061GRP: insert only
TKorakTabele korakVeziAktivnosti(TabOsveziGrupe& s) {
    TKorakTabele k;
    k.datoteka = 2;
    // oznaka and tabela share the table name. This is the one step with no prozilec set.
    k.oznaka = k.tabela = QStringLiteral("PO061GRP");
    k.vrsta = TPoljaStevcev{&s.ed061Vseh, &s.ed061Novih, &s.ed061Popr, &s.ed061Nap};
    // The activity look-up comes first, so s[0] is sifra060 and s[1] is sifra061.
    k.iskanja = {{"CODE_060", aktivnost, "code_060", "Ni aktivnosti "},
                 {"CODE_061", skupina, "code_061", "Ni grupe "}};
    // The key uses no file field; its third member, 0 or 1, follows the look-up order, as s[0] and
    // s[1] do in vezi.
    k.kljuc = {{"sifra060", nullptr, 0}, {"sifra061", nullptr, 1}};
    k.vstavi = QStringLiteral(
        "insert into homa.po061grp\n (SIFRA061, SIFRA060, DATUMIPL, USER_IPL,IDPO_061)\n  "
        "values\n (:SIFRA061,:SIFRA060,to_date(:DATUMIPL,'DD.MM.YYYY "
        "HH24:MI:SS'),:USER_IPL,homa.getSequence('PO061GRP'))");
    // There is no update statement and no kljucPopravka, so a pair already in the target is not
    // rewritten.
    k.pravilo = TKorakTabele::Nikoli;
    // IDPO_061 is not bound, because the insert draws it from the sequence.
    k.vezi = [](TPoizvedba& q, TXBase& t, const TSifre& s, TKVS&) {
        sifra(q, "SIFRA060", s[0]);
        sifra(q, "SIFRA061", s[1]);
        besedila(q, t, {"DATUMIPL", "USER_IPL"});
    };
    return k;
}

// PO061SPG: any department, active or not
TKorakTabele korakOddelkov(TabOsveziGrupe& s) {
    TKorakTabele k;
    k.datoteka = 3;
    k.oznaka = k.tabela = QStringLiteral("PO061SPG");
    k.prozilec = QStringLiteral("BTPO061SPG");
    k.vrsta = TPoljaStevcev{&s.ed061SVseh, &s.ed061SNovih, &s.ed061SPopr, &s.ed061SNap};
    // Unlike the activity step's department look-up, this one has no stat_031 filter.
    k.iskanja = {{"CODE_031",
                  QStringLiteral("select sifra031 from homa.kr031org where code_031=:code_031"),
                  "code_031", "Ni oddelka "},
                 {"CODE_061", skupina, "code_061", "Ni grupe "}};
    // Keyed by the two looked-up numbers, department first, then group.
    k.kljuc = {{"sifra031", nullptr, 0}, {"sifra061", nullptr, 1}};
    k.vstavi = QStringLiteral(
        "insert into homa.po061spg\n (SIFRA061, SIFRA031, ORDR_061, "
        "PERF_061,LABG_061,IDPO_061,DATUMIPL,USER_IPL)\n  values\n "
        "(:SIFRA061,:SIFRA031,:ORDR_061,:PERF_061,:LABG_061,homa.getSequence('PO061SPG'),to_date(:"
        "DATUMIPL,'DD.MM.YYYY HH24:MI:SS'),:USER_IPL)");
    // Matched rows are updated by IDPO_061, taken from the target row; only the order, PERF, LABG,
    // date and user change.
    k.popravi = QStringLiteral(
        "update homa.po061spg set\nORDR_061=:ORDR_061, "
        "PERF_061=:PERF_061,LABG_061=:LABG_061,DATUMIPL=to_date(:DATUMIPL,'DD.MM.YYYY "
        "HH24:MI:SS'),USER_IPL=:USER_IPL\n  WHERE idpo_061=:IDPO_061");
    k.kljucPopravka = QStringLiteral("IDPO_061");
    k.vezi = [](TPoizvedba& q, TXBase& t, const TSifre& s, TKVS&) {
        sifra(q, "SIFRA031", s[0]);
        sifra(q, "SIFRA061", s[1]);
        besedila(q, t, {"ORDR_061", "PERF_061", "LABG_061", "DATUMIPL", "USER_IPL"});
    };
    return k;
}

// KA055HC0: found by code, updated on every refresh
TKorakTabele korakHC(TabOsveziGrupe& s) {
    TKorakTabele k;
    k.datoteka = 6;
    k.oznaka = k.tabela = QStringLiteral("KA055HC0");
    k.prozilec = QStringLiteral("BTKA055HC0");
    k.vrsta = TPoljaStevcev{&s.ed055KVseh, &s.ed055KNovih, &s.ed055KPopr, &s.ed055KNap};
    k.kljuc = {{"code_055", "CODE_055"}};
    k.vrstniRed = QStringLiteral("stat_055 desc");
    k.vstavi = QStringLiteral(
        "insert into homa.ka055hc0\n (SIFRA055, KONC_055, STRU_055, DATUMIPL, USER_IPL, SIFRA000, "
        "TYPE_055,\n  VALID055, DESC_055, STAT_055, CODE_055, INFO_055, CRIT_055, COTX_055,\n  "
        "COTXD055, COTXL055)\n  values\n "
        "(homa.getSequence('KA055HC0'),:KONC_055,:STRU_055,to_date(:DATUMIPL,'DD.MM.YYYY "
        "HH24:MI:SS'),:USER_IPL,:SIFRA000,:TYPE_055,\n  :VALID055, :DESC_055, :STAT_055, "
        ":CODE_055, :INFO_055, :CRIT_055, :COTX_055,\n  :COTXD055, :COTXL055)");
    k.popravi = QStringLiteral(
        "update homa.ka055hc0 set \n KONC_055=:KONC_055, STRU_055=:STRU_055, "
        "DATUMIPL=to_date(:DATUMIPL,'DD.MM.YYYY HH24:MI:SS'), USER_IPL=:USER_IPL, "
        "SIFRA000=:SIFRA000, TYPE_055=:TYPE_055,\n  VALID055=:VALID055, DESC_055=:DESC_055, "
        "STAT_055=:STAT_055, CODE_055=:CODE_055, INFO_055=:INFO_055, CRIT_055=:CRIT_055, "
        "COTX_055=:COTX_055,\n  COTXD055=:COTXD055, COTXL055=:COTXL055 \n  WHERE "
        "SIFRA055=:SIFRA055");
    k.kljucPopravka = QStringLiteral("SIFRA055");
    // Vedno is set only in this step; steps that set no pravilo keep TKorakTabele's default.
    k.pravilo = TKorakTabele::Vedno;
    k.vezi = [](TPoizvedba& q, TXBase& t, const TSifre&, TKVS& kvs) {
        besedila(q, t,
                 {"KONC_055", "STRU_055", "DATUMIPL", "USER_IPL", "SIFRA000", "TYPE_055",
                  "VALID055", "DESC_055", "STAT_055", "CODE_055", "CRIT_055", "COTX_055",
                  "COTXD055"});
        // COTXL055 is the only integer. INFO_055 comes from the long-text store keyed by INFO055
        // followed by the code.
        cela(q, t, {"COTXL055"});
        q.nastavi(QStringLiteral("INFO_055"),
                  dolgo(kvs, t, "INFO_055",
                        QStringLiteral("INFO055") + t.GetFieldByName(QStringLiteral("CODE_055"))));
    };
    return k;
}

// PO065HC0
TKorakTabele korakVeziHC(TabOsveziGrupe& s) {
    TKorakTabele k;
    k.datoteka = 4;
    k.oznaka = k.tabela = QStringLiteral("PO065HC0");
    k.prozilec = QStringLiteral("BTPO065HC0");
    k.vrsta = TPoljaStevcev{&s.ed065Vseh, &s.ed065Novih, &s.ed065Popr, &s.ed065Nap};
    // s[0] is the HC's sifra055 and s[1] is the group's sifra061.
    k.iskanja = {{"CODE_055", hc, "code_055", "Ni HC-ja "},
                 {"CODE_061", skupina, "code_061", "Ni grupe "}};
    k.kljuc = {{"sifra055", nullptr, 0}, {"sifra061", nullptr, 1}};
    k.vstavi = QStringLiteral(
        "insert into homa.po065hc0\n (SIFRA055, DATUMIPL, USER_IPL, SIFRA061, ORDIN065, "
        "CARD_065, IDPO_065)\n  values\n (:SIFRA055,to_date(:DATUMIPL,'DD.MM.YYYY "
        "HH24:MI:SS'),:USER_IPL,:SIFRA061,:ORDIN065,:CARD_065,homa.getSequence('PO065HC0'))");
    // Matched rows are updated by IDPO_065; the file supplies only the date, the user, ORDIN065
    // and CARD_065.
    k.popravi = QStringLiteral(
        "update homa.po065hc0 set \n DATUMIPL=to_date(:DATUMIPL,'DD.MM.YYYY HH24:MI:SS'), "
        "USER_IPL=:USER_IPL,ORDIN065=:ORDIN065, CARD_065=:CARD_065 \n WHERE IDPO_065=:IDPO_065 ");
    k.kljucPopravka = QStringLiteral("IDPO_065");
    k.vezi = [](TPoizvedba& q, TXBase& t, const TSifre& s, TKVS&) {
        sifra(q, "SIFRA055", s[0]);
        sifra(q, "SIFRA061", s[1]);
        besedila(q, t, {"DATUMIPL", "USER_IPL", "ORDIN065", "CARD_065"});
    };
    return k;
}

// PO055SHC: CODE_055 the sub-item, CODEN055 its parent
TKorakTabele korakPodrejenih(TabOsveziGrupe& s) {
    TKorakTabele k;
    k.datoteka = 5;
    k.oznaka = k.tabela = QStringLiteral("PO055SHC");
    k.prozilec = QStringLiteral("BT055SHC");
    k.vrsta = TPoljaStevcev{&s.ed055SVseh, &s.ed055SNovih, &s.ed055SPopr, &s.ed055SNap};
    // Both look-ups reuse the hc statement and its code_055 bind, one fed from CODE_055 and one
    // from CODEN055, so s[0] is the sub-item's number and s[1] the parent's.
    k.iskanja = {{"CODE_055", hc, "code_055", "Ni HC-ja "},
                 {"CODEN055", hc, "code_055", "Ni HC-ja "}};
    // sifna055 keys the parent, which is bound to the insert as SIFNA055.
    k.kljuc = {{"sifra055", nullptr, 0}, {"sifna055", nullptr, 1}};
    k.vstavi = QStringLiteral(
        "insert into homa.po055shc\n (SIFNA055,SIFRA055, DATUMIPL, USER_IPL, ORDIN055, CARD_055, "
        "IDPO_055)\n  values\n (:SIFNA055,:SIFRA055,to_date(:DATUMIPL,'DD.MM.YYYY "
        "HH24:MI:SS'),:USER_IPL,:ORDIN055,:CARD_055,homa.getSequence('PO055SHC'))");
    k.popravi = QStringLiteral(
        "update homa.po055shc set \n DATUMIPL=to_date(:DATUMIPL,'DD.MM.YYYY HH24:MI:SS'), "
        "USER_IPL=:USER_IPL, ORDIN055=:ORDIN055, CARD_055=:CARD_055\n  WHERE IDPO_055=:IDPO_055");
    k.kljucPopravka = QStringLiteral("IDPO_055");
    k.vezi = [](TPoizvedba& q, TXBase& t, const TSifre& s, TKVS&) {
        sifra(q, "SIFRA055", s[0]);
        sifra(q, "SIFNA055", s[1]);
        besedila(q, t, {"DATUMIPL", "USER_IPL", "ORDIN055", "CARD_055"});
    };
    return k;
}

// KA062NHC
TKorakTabele korakStoritev(TabOsveziGrupe& s) {
    TKorakTabele k;
    k.datoteka = 7;
    k.oznaka = k.tabela = QStringLiteral("KA062NHC");
    k.prozilec = QStringLiteral("BTKA062NHC");
    k.vrsta = TPoljaStevcev{&s.ed062Vseh, &s.ed062Novih, &s.ed062Popr, &s.ed062Nap};
    k.iskanja = {{"CODE_060", aktivnost, "code_060", "Ni aktivnosti "},
                 {"CODE_011", storitev, "code_011", "Ni storitve "}};
    k.kljuc = {{"sifra060", nullptr, 0}, {"sifra011", nullptr, 1}};
    k.vstavi = QStringLiteral(
        "insert into homa.ka062nhc\n (SIFRA060,SIFRA011, KOL1_062, STAT_062,DATUMIPL, USER_IPL, "
        "SIFRA062,OBV__110,DAY__231,TYPE_231,TYPES231)\n  values\n "
        "(:SIFRA060,:SIFRA011,:KOL1_062,:STAT_062,to_date(:DATUMIPL,'DD.MM.YYYY "
        "HH24:MI:SS'),:USER_IPL,homa.getSequence('KA062NHC'),:OBV__110,:DAY__231,:TYPE_231,:"
        "TYPES231)");
    k.popravi = QStringLiteral(
        "update homa.ka062nhc set \n KOL1_062=:KOL1_062, "
        "STAT_062=:STAT_062,DATUMIPL=to_date(:DATUMIPL,'DD.MM.YYYY "
        "HH24:MI:SS'),USER_IPL=:USER_IPL,OBV__110=:OBV__110,DAY__231=:DAY__231,TYPE_231=:TYPE_"
        "231,TYPES231=:TYPES231\n  WHERE SIFRA062=:SIFRA062");
    k.kljucPopravka = QStringLiteral("SIFRA062");
    k.vezi = [](TPoizvedba& q, TXBase& t, const TSifre& s, TKVS&) {
        // s[0] is the activity's sifra060 and s[1] the service's sifra011; SIFRA062 for the update
        // comes from the matched row.
        sifra(q, "SIFRA060", s[0]);
        sifra(q, "SIFRA011", s[1]);
        besedila(
            q, t,
            {"STAT_062", "DATUMIPL", "USER_IPL", "OBV__110", "DAY__231", "TYPE_231", "TYPES231"});
        cela(q, t, {"KOL1_062"});
    };
    return k;
}

// KA055LAB: one row per item; several in the target change none
TKorakTabele korakLaboratorija(TabOsveziGrupe& s) {
    TKorakTabele k;
    k.datoteka = 8;
    k.oznaka = k.tabela = QStringLiteral("KA055LAB");
    k.prozilec = QStringLiteral("BTKA055LAB");
    k.vrsta = TPoljaStevcev{&s.edLabVseh, &s.edLabNovih, &s.edLabPopr, &s.edLabNap};
    // A single look-up, so the row is keyed by the item's sifra055 alone.
    k.iskanja = {{"CODE_055", hc, "code_055", "Ni HCja "}};
    k.kljuc = {{"sifra055", nullptr, 0}};
    // The column list serves only the insert; the update spells out its own list and keys by
    // SIFRA055.
    const QString labStolpci = QStringLiteral(
        "IZVID055, SSIF_GP1, REF__055, REFMI055, REFMA055, VRMIN055, VRMAX055, VRED_055, "
        "TOL__055,OPOZ_055, PREV_055, STIZP055, STDEC055, SIFRA055, RESUL055, SIFRA, INSTR, "
        "INSTRU,LAB, ULAB, TIP_IZPIS, SK_IZPIS, RSIFRA, PIKE, RED, "
        "VKLOP,RMIMO055,RMAMO055,RMIZE055,RMAZE055,SIFRA069,DATUMIPL,USER_IPL");
    k.vstavi =
        QStringLiteral("insert into homa.ka055lab (\n") + labStolpci +
        QStringLiteral(")\n  values (\n:IZVID055, :SSIF_GP1, :REF__055, :REFMI055, :REFMA055, "
                       ":VRMIN055, :VRMAX055, :VRED_055, :TOL__055,:OPOZ_055, :PREV_055, "
                       ":STIZP055, :STDEC055, :SIFRA055, :RESUL055, :SIFRA, :INSTR, :INSTRU,:LAB, "
                       ":ULAB, :TIP_IZPIS, :SK_IZPIS, :RSIFRA, :PIKE, :RED, "
                       ":VKLOP,:RMIMO055,:RMAMO055,:RMIZE055,:RMAZE055,:SIFRA069,to_date(:"
                       "DATUMIPL,'DD.MM.YYYY HH24:MI:SS'),:USER_IPL)");
    k.popravi = QStringLiteral(
        "update homa.ka055lab set \nIZVID055=:IZVID055, SSIF_GP1=:SSIF_GP1, REF__055=:REF__055, "
        "REFMI055=:REFMI055, REFMA055=:REFMA055, VRMIN055=:VRMIN055, VRMAX055=:VRMAX055, "
        "VRED_055=:VRED_055, TOL__055=:TOL__055,OPOZ_055=:OPOZ_055, PREV_055=:PREV_055, "
        "STIZP055=:STIZP055, STDEC055=:STDEC055, RESUL055=:RESUL055, SIFRA=:SIFRA, INSTR=:INSTR, "
        "INSTRU=:INSTRU,LAB=:LAB, ULAB=:ULAB, TIP_IZPIS=:TIP_IZPIS, SK_IZPIS=:SK_IZPIS, "
        "RSIFRA=:RSIFRA, PIKE=:PIKE, RED=:RED, "
        "VKLOP=:VKLOP,RMIMO055=:RMIMO055,RMAMO055=:RMAMO055,RMIZE055=:RMIZE055,RMAZE055=:"
        "RMAZE055,SIFRA069=:SIFRA069,DATUMIPL=to_date(:DATUMIPL,'DD.MM.YYYY "
        "HH24:MI:SS'),USER_IPL=:USER_IPL\n where SIFRA055=:SIFRA055 ");
    k.kljucPopravka = QStringLiteral("SIFRA055");
    // Razlicen is used only in this step; KA062NHH uses RazlicenAliUporabnik.
    k.pravilo = TKorakTabele::Razlicen;
    k.enaVrstica = true;
    k.vezi = [](TPoizvedba& q, TXBase& t, const TSifre& s, TKVS&) {
        // Twenty numeric fields go through nastaviStevilo; STDEC055 alone is bound as an integer.
        stevila(q, t,
                {"REFMI055", "REFMA055", "VRMIN055", "VRMAX055", "TOL__055",  "OPOZ_055", "SIFRA",
                 "INSTR",    "INSTRU",   "LAB",      "ULAB",     "TIP_IZPIS", "SK_IZPIS", "PIKE",
                 "RED",      "VKLOP",    "RMIMO055", "RMAMO055", "RMIZE055",  "RMAZE055"});
        cela(q, t, {"STDEC055"});
        // SIFRA069 is always written as null, whatever the file holds.
        sifra(q, "SIFRA069", 0);
        besedila(q, t,
                 {"IZVID055", "SSIF_GP1", "REF__055", "VRED_055", "PREV_055", "STIZP055",
                  "RESUL055", "RSIFRA", "DATUMIPL", "USER_IPL"});
        sifra(q, "SIFRA055", s[0]); // the update's key replaces it with the target row's
    };
    return k;
}

// KA062NHH
TKorakTabele korakNorm(TabOsveziGrupe& s) {
    TKorakTabele k;
    k.datoteka = 9;
    k.oznaka = k.tabela = QStringLiteral("KA062NHH");
    k.prozilec = QStringLiteral("BTKA062NHH");
    k.vrsta = TPoljaStevcev{&s.edNhhVseh, &s.edNhhNovih, &s.edNhhPopr, &s.edNhhNap};
    k.iskanja = {{"CODE_055", hc, "code_055", "Ni HCja "},
                 {"CODE_011", storitev, "code_011", "Ni storitve "}};
    k.kljuc = {{"sifra055", nullptr, 0}, {"sifra011", nullptr, 1}};
    // The table is named in mixed case, ka062NHH; unquoted Oracle names are case-insensitive, so
    // this is KA062NHH.
    k.vstavi = QStringLiteral(
        "insert into homa.ka062NHH\n(SIFRA055, SIFRA011, SIFRA062, KOL1_062, STAT_062, DATUMIPL, "
        "USER_IPL)\n  values \n(:SIFRA055, :SIFRA011, homa.getSequence('KA062NHH'), :KOL1_062, "
        ":STAT_062, to_date(:DATUMIPL,'DD.MM.YYYY HH24:MI:SS'), :USER_IPL)");
    k.popravi = QStringLiteral(
        "update homa.ka062NHH set \nKOL1_062=:KOL1_062, STAT_062=:STAT_062, "
        "DATUMIPL=to_date(:DATUMIPL,'DD.MM.YYYY HH24:MI:SS'), USER_IPL=:USER_IPL \n  where "
        "SIFRA062=:SIFRA062 ");
    k.kljucPopravka = QStringLiteral("SIFRA062");
    // RazlicenAliUporabnik is used only in this step.
    k.pravilo = TKorakTabele::RazlicenAliUporabnik;
    k.vezi = [](TPoizvedba& q, TXBase& t, const TSifre& s, TKVS&) {
        sifra(q, "SIFRA055", s[0]);
        sifra(q, "SIFRA011", s[1]);
        // KOL1_062 is bound as a number here, while KA062NHC binds its own KOL1_062 as an integer.
        stevila(q, t, {"KOL1_062"});
        besedila(q, t, {"STAT_062", "DATUMIPL", "USER_IPL"});
    };
    return k;
}

} // namespace

// Run order matters. Groups and activities come before the links that look up their codes.
// KA055HC0 (file 6) runs before PO065HC0, PO055SHC, KA055LAB and KA062NHH (files 4, 5, 8 and 9),
// which look up HC codes. So a code inserted earlier in the run can be found. The boxes are
// pointers into kvs.tabOsveziGrupe, which must outlive the steps.
std::vector<TKorakTabele> korakiGrup(TKVS& kvs) {
    TabOsveziGrupe& s = kvs.tabOsveziGrupe;
    return {korakSkupin(s),       korakAktivnosti(s), korakVeziAktivnosti(s), korakOddelkov(s),
            korakHC(s),           korakVeziHC(s),     korakPodrejenih(s),     korakStoritev(s),
            korakLaboratorija(s), korakNorm(s)};
}
