// The groups preparation: the groups the settings memo names, with their activities, links,
// departments, services and (kinds H, L, T) items with their sub-item trees, laboratory rows
// and norms, into a new set of ten files put in place only when it is complete.
#include "grupe_prenos.h"
#include "grupe_skupno.h"

#include "dolgobesedilo.h"
#include "kontekst.h"
#include "manifest.h"
#include "napaka.h"
#include "nastavitve.h"
#include "poizvedba.h"
#include "storitve.h"
#include "tabele.h"
#include "tek.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <cstdio>
#include <map>
#include <tuple>

namespace {

// Positions of the ten files in the order datotekeGrup() lists them, used both as the index into
// datotekeGrup() and for the table from tabelaGrup(); the two orders must stay the same.
enum Datoteka { Grp, Akt, Gak, Godd, Ghc, Pod, Hc, Sto, Lab, Nhh };
// Code fields whose value must fit the file's field width: dodaj raises EKVSNapaka for a longer
// value instead of writing it. These are the codes kodeIzvora() sizes from a joined table, without
// CODE_023.
const QStringList kodePolj{QStringLiteral("CODE_061"), QStringLiteral("CODE_060"),
                           QStringLiteral("CODE_031"), QStringLiteral("CODE_055"),
                           QStringLiteral("CODEN055"), QStringLiteral("CODE_011")};

// Holds the prepared statements and the sets of codes already written. The sets span every group
// of one run, so an activity, item, service pair or sub-item pair shared by several groups is
// written once. izvedi() needs the group tables already open on the new set.
class TPripravaGrup {
public:
    TPripravaGrup(TKVS& kvs) : kvs(kvs) {}
    void izvedi(); // into the opened new set

    // long texts of this preparation, put into the store only when the set is complete
    std::vector<std::tuple<QString, QString, TFieldType>> dolga;

private:
    using TVrednosti = std::map<QString, QString>;
    TKVS& kvs;
    // The memo's blocks, filled by izvedi() before the first skupina() call.
    std::vector<tipGrupaStr> bloki;
    // All statements run on kvs.osOracle; izvedi() prepares each once, and each is then re-bound
    // and reopened per group or item.
    TPoizvedba qAkt{&kvs.osOracle}, qVez{&kvs.osOracle}, qOdd{&kvs.osOracle}, qHcVez{&kvs.osOracle},
        qHc{&kvs.osOracle}, qSto{&kvs.osOracle}, qHcPoSifri{&kvs.osOracle}, qLab{&kvs.osOracle},
        qNhh{&kvs.osOracle}, qSifraHc{&kvs.osOracle}, qPod{&kvs.osOracle};
    // Keys of what is already written. storitve holds "activity\x1fservice" and podrejeni
    // "parent\x1fsub-item", so the separator keeps "A"+"BC" apart from "AB"+"C".
    QSet<QString> aktivnosti, aktivnostiSStoritvami, storitve, hcji, podrejeni;

    // Applies zamenjave to the text and declares its single bind variable, integer unless the
    // caller says otherwise.
    void pripravi(TPoizvedba& q, const QString& besedilo, const QString& spremenljivka,
                  TTipSpremenljivke tip = TTipSpremenljivke::Celo) {
        q.sqlNastavi(zamenjave(kvs, besedilo));
        q.deklariraj(spremenljivka, tip);
    }
    // One record: every field the row has a column for, then the given values; datumipl from
    // datipl through datumZaDBF unless given.
    void dodaj(Datoteka d, const TPoizvedba& q, const TVrednosti& dodatno = {});
    void storitveAktivnosti(const QString& koda, qint64 sifra060);
    void zapisiHC(const TPoizvedba& q, const QString& koda);
    void zapisiHCpoSifri(qint64 sifra055);
    void zapisiPodrejene(qint64 sifra055);
    void skupina(const TPoizvedba& g);
};

// A value comes from `dodatno` first, then DATUMIPL from the row's DATIPL through datumZaDBF, then
// a row column of the same name. POPRAVI is never taken from the row and stays empty unless given.
// A field with none of these is written empty.
void TPripravaGrup::dodaj(Datoteka d, const TPoizvedba& q, const TVrednosti& dodatno) {
    TXBase& t = tabelaGrup(kvs, d);
    t.AppendBlank();
    for (const QString& polje : datotekeGrup()[size_t(d)].polja) {
        const QString P = polje.toUpper();
        QString v;
        if (const auto i = dodatno.find(P); i != dodatno.end())
            v = i->second;
        else if (P == QLatin1String("DATUMIPL") && q.imaPolje(QStringLiteral("DATIPL")))
            v = datumZaDBF(q.polje(QStringLiteral("DATIPL")).tekst());
        else if (P != QLatin1String("POPRAVI") && q.imaPolje(P))
            v = q.polje(P).tekst();
        const int n = t.GetFieldNumberFromName(P);
        // A 12-character code into a 10-wide field raises here. The exception leaves the
        // preparation, and TNoviNabor's destructor removes the partial folder, which is why the
        // message says the previous set stays.
        if (kodePolj.contains(P) && v.size() > t.GetFieldSize(n))
            throw EKVSNapaka(QStringLiteral("Koda '%1' je daljša od polja %2 (%3) v %4: priprava "
                                            "grup ni končana, prejšnji nabor ostane.")
                                 .arg(v, P)
                                 .arg(t.GetFieldSize(n))
                                 .arg(QLatin1String(datotekeGrup()[size_t(d)].ime)));
        // The key is the prefix plus the row's code, so it reads dodatno's CODE_060 or CODE_055.
        // The activity and item writers are the callers whose files carry these fields, and they
        // pass those codes.
        if (P == QLatin1String("INFO_060") || P == QLatin1String("INFO_055")) {
            const TFieldType tip = t.GetFieldType(n);
            const QString kljuc =
                (P == QLatin1String("INFO_060") ? QStringLiteral("INFO060")
                                                : QStringLiteral("INFO055")) +
                dodatno.at(P == QLatin1String("INFO_060") ? QStringLiteral("CODE_060")
                                                          : QStringLiteral("CODE_055"));
            // A negative limit means the field type is never diverted. Otherwise a text at least
            // as long as the limit is queued in `dolga`, and the field gets a marker chosen by
            // field type. The store itself is written only in pripraviGrupe after the set is in
            // place.
            if (const int meja = mejaDolgega(tip); meja >= 0 && v.size() >= meja) {
                dolga.emplace_back(kljuc, v, tip);
                v = tip == xbfMemo ? QStringLiteral("MEMOSAVE")
                                   : QStringLiteral("MEMO_SAVEDINFILE");
            }
        }
        t.PutFieldByName(P, v);
    }
    t.Post();
}

// CODE_060 is passed in because the service row carries the activity only by number. A pair
// already written under an earlier group is skipped, so the same activity's services are not
// repeated.
void TPripravaGrup::storitveAktivnosti(const QString& koda, qint64 sifra060) {
    qSto.nastavi(QStringLiteral("AKTIVNOST"), sifra060);
    for (qSto.odpri(); !qSto.eof(); qSto.naslednja()) {
        const QString sto = qSto.polje(QStringLiteral("CODE_011")).tekst();
        const QString par = koda + u'\x1f' + sto;
        if (storitve.contains(par)) continue;
        storitve.insert(par);
        dodaj(Sto, qSto, {{QStringLiteral("CODE_060"), koda}});
    }
    qSto.zapri();
}

// The item's number is looked up by code. The lookup is ordered by stat_055 descending, so the
// first row wins, and 0 is used when no row exists. Only the first laboratory row is written, and
// norms are read only when that row exists.
void TPripravaGrup::zapisiHC(const TPoizvedba& q, const QString& koda) {
    if (hcji.contains(koda)) return;
    hcji.insert(koda);
    dodaj(Hc, q, {{QStringLiteral("CODE_055"), koda}});
    qSifraHc.nastavi(QStringLiteral("CODE_055"), koda);
    qSifraHc.odpri();
    const qint64 sifra = qSifraHc.eof() ? 0 : qSifraHc.polje(0).celo();
    qSifraHc.zapri();
    qLab.nastavi(QStringLiteral("SIFRA055"), sifra);
    qLab.odpri();
    const bool imaLab = !qLab.eof();
    if (imaLab) dodaj(Lab, qLab, {{QStringLiteral("CODE_055"), koda}}); // the first row only
    qLab.zapri();
    if (!imaLab) return;
    qNhh.nastavi(QStringLiteral("SIFRA055"), sifra);
    for (qNhh.odpri(); !qNhh.eof(); qNhh.naslednja())
        dodaj(Nhh, qNhh, {{QStringLiteral("CODE_055"), koda}});
    qNhh.zapri();
}

// Finds the item by number and writes it through zapisiHC, which dedupes by code. A number with no
// row writes nothing.
void TPripravaGrup::zapisiHCpoSifri(qint64 sifra055) {
    qHcPoSifri.nastavi(QStringLiteral("SIFRA055"), sifra055);
    qHcPoSifri.odpri();
    if (!qHcPoSifri.eof())
        zapisiHC(qHcPoSifri, qHcPoSifri.polje(QStringLiteral("CODE_055")).tekst());
    qHcPoSifri.zapri();
}

// The item and its sub-item tree, depth first as the rows come; a (parent, sub-item) pair met
// again is passed over with its subtree, so cycles end. One level's rows are read whole before
// the walk goes down: one statement open at a time, whatever the depth.
void TPripravaGrup::zapisiPodrejene(qint64 sifra055) {
    // The values written as the sub-item record, plus the sub-item's number used to read its own
    // sub-items.
    struct TVrstica {
        TVrednosti v;
        qint64 sifra055;
    };
    // DATUMIPL is converted here because the record is later written with an empty query. There
    // dodaj cannot see DATIPL, and every value must come from this map.
    auto beri = [&](qint64 sifna) {
        std::vector<TVrstica> r;
        qPod.nastavi(QStringLiteral("SIFNA055"), sifna);
        for (qPod.odpri(); !qPod.eof(); qPod.naslednja()) {
            TVrednosti v;
            for (const char* p : {"CODE_055", "CODEN055", "ORDIN055", "CARD_055", "USER_IPL"})
                v[QLatin1String(p)] = qPod.polje(QLatin1String(p)).tekst();
            v[QStringLiteral("DATUMIPL")] =
                datumZaDBF(qPod.polje(QStringLiteral("DATIPL")).tekst());
            r.push_back({std::move(v), qPod.polje(QStringLiteral("SIFRA055")).celo()});
        }
        qPod.zapri();
        return r;
    };
    // The root item itself is written before its sub-items.
    zapisiHCpoSifri(sifra055);
    // Each stack entry is one level's rows and the index of the next row to take.
    std::vector<std::pair<std::vector<TVrstica>, size_t>> sklad;
    sklad.emplace_back(beri(sifra055), 0);
    while (!sklad.empty()) {
        auto& [vrstice, i] = sklad.back();
        if (i == vrstice.size()) {
            sklad.pop_back();
            continue;
        }
        // Copied rather than referenced: the emplace_back below can reallocate the stack and move
        // the level vectors.
        const TVrstica v = vrstice[i++];
        const QString par =
            v.v.at(QStringLiteral("CODEN055")) + u'\x1f' + v.v.at(QStringLiteral("CODE_055"));
        // For example, with A→B and B→A, A's level writes (A,B), B's level writes (B,A), and A's
        // level is read again. There (A,B) is already present, so that level ends and the stack
        // unwinds. The set spans all groups, so a pair written under another group is also passed
        // over.
        if (podrejeni.contains(par)) continue;
        podrejeni.insert(par);
        TPoizvedba prazna(&kvs.osOracle);
        dodaj(Pod, prazna, v.v);
        zapisiHCpoSifri(v.sifra055);
        sklad.emplace_back(beri(v.sifra055), 0);
    }
}

// Writes the group record, its selected activities (and their services), activity links and
// departments. Items and their trees follow only for kinds H, L and T.
void TPripravaGrup::skupina(const TPoizvedba& g) {
    const QString koda = g.polje(QStringLiteral("CODE_061")).tekst();
    const qint64 sifra = g.polje(QStringLiteral("SIFRA061")).celo();
    dodaj(Grp, g);
    // A group code absent from the memo's blocks takes the last block, per blokGrupe.
    const tipGrupaStr& blok = blokGrupe(bloki, koda);
    // activities, each once; their services when the block asks and they were not written yet
    qAkt.nastavi(QStringLiteral("GRUPA"), sifra);
    for (qAkt.odpri(); !qAkt.eof(); qAkt.naslednja()) {
        const QString akt = qAkt.polje(QStringLiteral("CODE_060")).tekst();
        // An unselected activity gets neither its record nor its services.
        if (!izbranaAktivnost(blok, akt)) continue;
        if (!aktivnosti.contains(akt)) {
            aktivnosti.insert(akt);
            dodaj(Akt, qAkt, {{QStringLiteral("CODE_060"), akt}});
        }
        // Kept apart from `aktivnosti`: an activity first written under a block without STORITVE
        // still gets its services when a later block with STORITVE selects it.
        if (blok.storitve && !aktivnostiSStoritvami.contains(akt)) {
            aktivnostiSStoritvami.insert(akt);
            storitveAktivnosti(akt, qAkt.polje(QStringLiteral("SIFRA060")).celo());
        }
    }
    qAkt.zapri();
    // links of the selected activities, their timestamp as the text it comes as
    qVez.nastavi(QStringLiteral("GRUPA"), sifra);
    for (qVez.odpri(); !qVez.eof(); qVez.naslednja())
        if (izbranaAktivnost(blok, qVez.polje(QStringLiteral("CODE_060")).tekst()))
            dodaj(Gak, qVez,
                  {{QStringLiteral("CODE_061"), koda},
                   {QStringLiteral("DATUMIPL"), qVez.polje(QStringLiteral("DATIPL")).tekst()}});
    qVez.zapri();
    // Departments are written for every row, with no activity selection.
    qOdd.nastavi(QStringLiteral("GRUPA"), sifra);
    for (qOdd.odpri(); !qOdd.eof(); qOdd.naslednja())
        dodaj(Godd, qOdd, {{QStringLiteral("CODE_061"), koda}});
    qOdd.zapri();
    // Trimmed because the kind column may come padded.
    const QString vrsta = g.polje(QStringLiteral("TYPE_061")).tekst().trimmed();
    if (vrsta != QLatin1String("H") && vrsta != QLatin1String("L") && vrsta != QLatin1String("T"))
        return;
    // With cbPartentHCs the statement also yields the parents of the group's items. zapisiHC skips
    // codes already written.
    qHc.nastavi(QStringLiteral("GRUPA"), sifra);
    for (qHc.odpri(); !qHc.eof(); qHc.naslednja())
        zapisiHC(qHc, qHc.polje(QStringLiteral("CODE_055")).tekst());
    qHc.zapri();
    // the links read whole first: the sub-item walk runs statements of its own
    std::vector<std::pair<TVrednosti, qint64>> vezi;
    qHcVez.nastavi(QStringLiteral("GRUPA"), sifra);
    for (qHcVez.odpri(); !qHcVez.eof(); qHcVez.naslednja()) {
        TVrednosti v{{QStringLiteral("CODE_061"), koda}};
        for (const char* p : {"ORDIN065", "CODE_055", "CARD_065", "USER_IPL"})
            v[QLatin1String(p)] = qHcVez.polje(QLatin1String(p)).tekst();
        v[QStringLiteral("DATUMIPL")] = datumZaDBF(qHcVez.polje(QStringLiteral("DATIPL")).tekst());
        vezi.emplace_back(std::move(v), qHcVez.polje(QStringLiteral("SIFRA055")).celo());
    }
    qHcVez.zapri();
    TPoizvedba prazna(&kvs.osOracle);
    for (const auto& [v, sifra055] : vezi) {
        // Each link gets its own record even when its item's tree was already walked; the walk
        // then skips pairs already written.
        dodaj(Ghc, prazna, v);
        zapisiPodrejene(sifra055);
    }
}

// The memo's blocks and code list come from the settings table, every statement is prepared, and
// the group query then drives skupina() per row.
void TPripravaGrup::izvedi() {
    QString kode;
    preberiGrupeInit(kvs.tabPrGrupe.meGrupInit, bloki, kode);
    // Every statement selects the timestamp as text aliased datipl, which dodaj turns into
    // DATUMIPL.
    const QString dt = QStringLiteral("to_char(%1.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl");
    pripravi(qAkt,
             QStringLiteral("select ak.*,") + dt.arg(QStringLiteral("ak")) +
                 QStringLiteral(",odd.code_031 from homa.ka060ak0 ak,homa.kr031org odd\n  where "
                                "sifra060 in \n    ( select sifra060 from homa.po061grp where "
                                "sifra061=:grupa group by sifra060)\n   and "
                                "odd.sifra031(+)=ak.sifra031   order by ak.stat_060 desc"),
             QStringLiteral("GRUPA"));
    pripravi(qVez,
             QStringLiteral("select code_060,to_char(datumipl,'DD.MM.YYYY HH24:MI:SS') "
                            "datipl,user_ipl from homa.ka060ak0 where sifra060 in \n(select "
                            "sifra060 from homa.po061grp where sifra061=:grupa group by "
                            "sifra060) "),
             QStringLiteral("GRUPA"));
    pripravi(qOdd,
             QStringLiteral("select po.ORDR_061, po.PERF_061, po. "
                            "LABG_061,to_char(po.datumipl,'DD.MM.YYYY HH24:MI:SS') "
                            "datipl,po.user_ipl,odd.code_031\n   from homa.po061spg "
                            "po,homa.kr031org odd\n       where po.sifra061=:grupa and "
                            "odd.sifra031=po.sifra031"),
             QStringLiteral("GRUPA"));
    pripravi(qHcVez,
             QStringLiteral("select po.ORDIN065, "
                            "po.CARD_065,po.SIFRA055,to_char(po.datumipl,'DD.MM.YYYY "
                            "HH24:MI:SS') datipl,po.user_ipl,hc.code_055\n   from homa.po065hc0 "
                            "po,homa.ka055hc0 hc\n       where po.sifra061=:grupa and "
                            "hc.sifra055=po.sifra055"),
             QStringLiteral("GRUPA"));
    QString hc = QStringLiteral("select hc.*,to_char(hc.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl "
                                "from homa.ka055hc0 hc\n  where sifra055 in (select sifra055 "
                                "from\n      (select sifra055 from homa.po065hc0 where "
                                "sifra061=:grupa");
    if (kvs.tabPrGrupe.cbPartentHCs)
        hc += QStringLiteral("\n       union\n       select sifna055 from homa.po055shc where "
                             "sifra055 in\n          (select sifra055 from homa.po065hc0 where "
                             "sifra061=:grupa)");
    hc += QStringLiteral("\n      ) vsiHc  group by sifra055) order by stat_055 desc");
    pripravi(qHc, hc, QStringLiteral("GRUPA"));
    pripravi(qSto,
             QStringLiteral("select hc.*,to_char(hc.datumipl,'DD.MM.YYYY HH24:MI:SS') "
                            "datipl,sto.code_011 from homa.ka062nhc hc,homa.ka011nhc sto\nwhere "
                            "sifra060=:AKTIVNOST and sto.sifra011=hc.sifra011 order by stat_062 "
                            "desc"),
             QStringLiteral("AKTIVNOST"));
    pripravi(qHcPoSifri,
             QStringLiteral("select hc.*,to_char(hc.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl "
                            "from homa.ka055hc0 hc where hc.sifra055=:sifra055 order by stat_055 "
                            "desc"),
             QStringLiteral("SIFRA055"));
    pripravi(qLab,
             QStringLiteral("select lab.*,to_char(lab.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl "
                            "from homa.ka055lab lab where sifra055=:sifra055"),
             QStringLiteral("SIFRA055"));
    pripravi(qNhh,
             QStringLiteral("select ka062nhh.*,to_char(ka062nhh.datumipl,'DD.MM.YYYY HH24:MI:SS') "
                            "datipl,homa.ka011nhc.code_011 from homa.ka062nhh ,homa.ka011nhc \n  "
                            "where sifra055=:sifra055 and ka011nhc.sifra011=ka062nhh.sifra011 "
                            "order by stat_062 desc"),
             QStringLiteral("SIFRA055"));
    // Bound as a string because items are looked up by their code here.
    pripravi(qSifraHc,
             QStringLiteral("select sifra055 from homa.ka055hc0 where code_055=:code_055 order by "
                            "stat_055 desc"),
             QStringLiteral("CODE_055"), TTipSpremenljivke::Niz);
    pripravi(qPod,
             QStringLiteral("select to_char(po.datumipl,'DD.MM.YYYY HH24:MI:SS') "
                            "datipl,po.user_ipl, po.sifra055,po.ordin055,card_055,hc1.code_055 "
                            "code_055,hc2.code_055  coden055\nfrom homa.po055shc po, "
                            "homa.ka055hc0 hc1,homa.ka055hc0 hc2\nwhere po.sifna055=:sifna055\n"
                            "and hc1.sifra055=po.sifra055 and hc2.sifra055=po.sifna055"),
             QStringLiteral("SIFNA055"));
    // whole codes of the list, bound
    TPoizvedba g(&kvs.osOracle);
    // kode ends with a comma (built by preberiGrupeInit), so for "G1,G2," the text ",G1,G2,"
    // contains ",G1," and ",G2," but not ",G," or a prefix of a longer code.
    pripravi(g,
             QStringLiteral("select grp.*,to_char(grp.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl "
                            "from homa.ka061grp grp where code_061 is not null and "
                            "instr(','||:kode, ','||code_061||',')>0"),
             QStringLiteral("kode"), TTipSpremenljivke::Niz);
    g.nastavi(QStringLiteral("kode"), kode);
    for (g.odpri(); !g.eof(); g.naslednja())
        skupina(g);
    g.zapri();
}

} // namespace

// The order matters. Everything up to postavi() writes only into the new folder, and a throw there
// leaves the old set, its long texts and the manifest untouched, since the new set's destructor
// removes its folder.
int pripraviGrupe(TKVS& kvs) {
    TPrenosVTeku tece(kvs, TVrstaPrenosa::Priprava); // one preparation at a time into the directory
    TNoviNabor nov(kvs, naborGrup(kvs));
    TPripravaGrup p(kvs);
    p.izvedi();
    // complete: the new set replaces the old one file by file, then its long texts theirs
    const QStringList imena = nov.postavi();
    // Old long texts are removed only once the new files are in place, then replaced by this
    // run's.
    odstraniKljuceSPredpono(kvs, {QStringLiteral("INFO060"), QStringLiteral("INFO055")});
    for (const auto& [kljuc, besedilo, tip] : p.dolga)
        ShraniLongText(kvs, kljuc, besedilo, tip);
    // Saved after the long texts, then the preparation is finished with the names of the files
    // just put in place.
    SaveFileStringList(kvs);
    koncajPripravo(kvs, kvs.currSaveDir, imena);
    // The message is shown only for a preparation not started automatically.
    if (!kvs.p_autoPrepare) kvs.ui.sporociloOkno(QStringLiteral("PRIPRAVA GRUP NAREJENA!"));
    return -1;
}
