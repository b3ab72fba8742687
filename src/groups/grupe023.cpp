// Groups 023: the codes list, the three files, the preparation into a new set and the refresh's
// three steps on the groups' table step.
#include "grupe023.h"
#include "pot.h"
#include "grupe_skupno.h"
#include "grupe_tabele.h"

#include "besedilo.h"
#include "kontekst.h"
#include "manifest.h"
#include "napaka.h"
#include "nastavitve.h"
#include "poizvedba.h"
#include "prijava.h"
#include "storitve.h"
#include "tabele.h"
#include "tek.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringEncoder>

namespace {

// Name of the codes-list file, looked up in the local save directory and written back there.
const QString sInit = QStringLiteral("XG_023.STR");
// Fields written as decimal integers, or left empty when the value is null.
const QStringList cela{QStringLiteral("SIFRA023"), QStringLiteral("SIFRA055"),
                       QStringLiteral("SIFRA011"), QStringLiteral("ORDIN011"),
                       QStringLiteral("CARD_011")};
// Code fields, the only ones checked against the width of their DBF field.
const QStringList kode{QStringLiteral("CODE_023"), QStringLiteral("CODE_055"),
                       QStringLiteral("CODE_011")};

// A file's field as the select fills it: where it comes from and how it is written, found once
// per file (the rows then take the field and the column by position).
struct TPoljeZapisa {
    // Besedilo is the default: any field not listed as a date, integer or code is copied as the
    // column's text.
    enum Vrsta { Besedilo, Celo, Datum, Koda } vrsta;
    QString ime;
    // Field number in the DBF, as GetFieldNumberFromName returns it for the upper-cased name.
    int polje = 0;    // in the file
    // Index of the select's column, or -1 when the select has no such column; dodaj then leaves
    // that field blank.
    int stolpec = -1; // in the select
    int sirina = 0;
};

std::vector<TPoljeZapisa> poljaZapisa(TXBase& t, const TPoizvedba& q, const QStringList& polja) {
    std::vector<TPoljeZapisa> r;
    for (const QString& p : polja) {
        const QString P = p.toUpper();
        TPoljeZapisa z{TPoljeZapisa::Besedilo, P, t.GetFieldNumberFromName(P),
                       q.indeksPolja(P == QLatin1String("DATUMIPL") ? QStringLiteral("DATIPL") : P),
                       0};
        if (P == QLatin1String("DATUMIPL") || P == QLatin1String("DATUMCRE"))
            z.vrsta = TPoljeZapisa::Datum;
        else if (cela.contains(P))
            z.vrsta = TPoljeZapisa::Celo;
        else if (kode.contains(P))
            z.vrsta = TPoljeZapisa::Koda;
        // The width comes from the DBF field and is used only to check code lengths.
        z.sirina = t.GetFieldSize(z.polje);
        r.push_back(z);
    }
    return r;
}

// One record of a select: integers in decimal (empty for null), dates undotted, the rest as the
// column's text; a code that does not fit its field stops the preparation.
void dodaj(TXBase& t, const TPoizvedba& q, const std::vector<TPoljeZapisa>& polja) {
    t.AppendBlank();
    for (const TPoljeZapisa& z : polja) {
        // Fields the select does not supply stay as AppendBlank left them.
        if (z.stolpec < 0) continue;
        QString v;
        switch (z.vrsta) {
        case TPoljeZapisa::Datum:
            v = datumZaDBF(q.tekst(z.stolpec));
            break;
        case TPoljeZapisa::Celo: {
            const TPolje f = q.polje(z.stolpec);
            v = f.vrednost().isNull() ? QString() : QString::number(f.celo());
            break;
        }
        default:
            v = q.tekst(z.stolpec);
        }
        // Raising here leaves pripraviGrupe023 before koncajPripravo, so the new set is never put
        // in place.
        if (z.vrsta == TPoljeZapisa::Koda && v.size() > z.sirina)
            throw EKVSNapaka(QStringLiteral("Koda '%1' je daljša od polja %2 (%3) v %4: priprava "
                                            "grup 023 ni končana, prejšnji nabor ostane.")
                                 .arg(v, z.ime)
                                 .arg(z.sirina)
                                 .arg(QFileInfo(t.Filename()).fileName()));
        t.PutFieldByNumber(z.polje, v);
    }
    // The record is posted only after every field has been written.
    t.Post();
}

} // namespace

QString preberi023Init(const TKVS& kvs) {
    // The leading comma and the comma after each code let the select's instr(:kode,
    // ','||code_023||',') match whole codes only. With ",AB,", code A searches for ",A," and is
    // not found. An empty memo gives ",", which matches no code.
    QString r = QStringLiteral(",");
    for (const QString& v : kvs.tabPripr023.meGrupInit023)
        r += v.trimmed() + u',';
    return r;
}

void odpriGrupe023DBF(TKVS& kvs, bool prazne) {
    odpriNabor(kvs, nabor023(kvs), prazne);
}

int pripraviGrupe023(TKVS& kvs) {
    // Every statement binds the same list from the memo, and the rows go into a new set created
    // through TNoviNabor.
    TPrenosVTeku tece(kvs, TVrstaPrenosa::Priprava); // one preparation at a time into the directory
    const QString seznam = preberi023Init(kvs);
    // The new set exists from here on; nov.postavi() hands it to koncajPripravo only after all
    // three files are filled.
    TNoviNabor nov(kvs, nabor023(kvs));
    // whole codes of the bound list (it starts with a comma), never a group without a code
    const QString izbor = QStringLiteral(
        "(select sifra023 from homa.ka023grp where instr(:kode, ','||code_023||',')>0 and "
        "code_023 is not null)");
    const QString stavki[] = {
        QStringLiteral("select grp.*,to_char(grp.datumipl,'DD.MM.YYYY HH24:MI:SS') datipl from "
                       "homa.ka023grp grp where code_023 is not null and instr(:kode, "
                       "','||code_023||',')>0"),
        QStringLiteral("select hc.*,to_char(hc.datumipl,'DD.MM.YYYY HH24:MI:SS') "
                       "datipl,to_char(hc.datumcre,'DD.MM.YYYY HH24:MI:SS') datumcre, "
                       "kat.code_055,grp.code_023  from homa.po011hc0 hc, homa.ka055hc0 kat , "
                       "homa.ka023grp grp where hc.sifra023 in ") +
            izbor +
            QStringLiteral("        and kat.sifra055=hc.sifra055  and grp.sifra023=hc.sifra023"),
        QStringLiteral("select grp.*,to_char(grp.datumipl,'DD.MM.YYYY HH24:MI:SS') "
                       "datipl,to_char(grp.datumcre,'DD.MM.YYYY HH24:MI:SS') datumcre, "
                       "hc.code_011, kat.code_023  from homa.po023grp grp, homa.ka011nhc hc, "
                       "homa.ka023grp kat  where grp.sifra023 in ") +
            izbor +
            QStringLiteral("        and hc.sifra011=grp.sifra011  and kat.sifra023=grp.sifra023 "),
    };
    const TNaborGrup n = nabor023(kvs);
    // Index i pairs each statement with the same position in n.tabele and n.datoteke: groups, then
    // health-care items, then services.
    for (size_t i = 0; i < 3; ++i) {
        TPoizvedba q(&kvs.osOracle);
        q.sqlNastavi(zamenjave(kvs, stavki[i]));
        q.nastavi(QStringLiteral("kode"), seznam);
        q.odpri();
        // The field-to-column mapping is built once per select, from the DBF's field list; the
        // rows then reuse it.
        const std::vector<TPoljeZapisa> polja = poljaZapisa(*n.tabele[i], q, n.datoteke[i].polja);
        for (; !q.eof(); q.naslednja())
            dodaj(*n.tabele[i], q, polja);
        q.zapri();
    }
    koncajPripravo(kvs, kvs.currSaveDir, nov.postavi());
    // An automated preparation ends without the closing message box.
    if (!kvs.p_autoPrepare) kvs.ui.sporociloOkno(QStringLiteral("KONČANA PRIPRAVA GRUP 023!"));
    // The return is -1 in every case that does not raise.
    return -1;
}

namespace {

// Missing codes: message boxes in an interactive run (for the items only of active
// assignments), lines of the memo in an unattended one; none after an automated preparation.
std::function<void(const QStringList&, TXBase&)> manjkajoci(TKVS& kvs, QStringList& memo,
                                                            bool leAktivni) {
    // The lambda keeps references to kvs and memo, so both must outlive the step that calls it. In
    // an automated run, every line goes to memo and nothing further is checked. An automated
    // preparation shows nothing, and with leAktivni a box appears only for rows whose STAT_011 is
    // "1".
    return [&kvs, &memo, leAktivni](const QStringList& vrstice, TXBase& t) {
        if (kvs.pAutomatika) {
            memo << vrstice;
            return;
        }
        if (kvs.p_autoPrepare) return;
        if (leAktivni && t.GetFieldByName(QStringLiteral("STAT_011")) != QLatin1String("1")) return;
        for (const QString& v : vrstice)
            kvs.ui.sporociloOkno(v);
    };
}

void celo(TPoizvedba& q, const char* ime, qint64 v) {
    q.deklariraj(QLatin1String(ime), TTipSpremenljivke::Celo);
    // A value of 0 binds null rather than zero.
    q.nastavi(QLatin1String(ime), v ? QVariant(v) : QVariant());
}

std::vector<TKorakTabele> koraki023(TKVS& kvs, QStringList& memo) {
    // The counters below are pointers into kvs.tabOsvezi023. osveziGrupe023 resets that record
    // before building the steps, and the reset keeps the addresses the pointers hold.
    TabOsvezi023& s = kvs.tabOsvezi023;
    const QString grupa =
        QStringLiteral("select sifra023 from homa.ka023grp where code_023=:code_023");
    std::vector<TKorakTabele> k(3);
    k[0].datoteka = 0;
    k[0].tabela = QStringLiteral("KA023GRP");
    k[0].oznaka = QStringLiteral("GRUPE");
    k[0].oznakaPopravka = QStringLiteral("GRUPE023");
    k[0].vrsta = TPoljaStevcev{&s.ed023Vseh, &s.ed023Novih, &s.ed023Popr, &s.ed023Nap};
    // Group rows are matched to the table by CODE_023 alone; SIFRA023 for an insert comes from
    // homa.getSequence.
    k[0].kljuc = {{"code_023", "CODE_023"}};
    k[0].vstavi =
        QStringLiteral("insert into homa.ka023grp\n (SIFRA023, DESC_023, CODE_023, STAT_023, "
                       "TYPE_023,DATUMCRE,USER_CRE)\n  values\n "
                       "(homa.getSequence('KA023GRP'),:DESC_023,:CODE_023,:STAT_023, "
                       ":TYPE_023,sysdate,homa.pckLogParam.getUser)");
    k[0].popravi = QStringLiteral(
        "update homa.ka023grp set \n  DESC_023=:DESC_023, TYPE_023=:TYPE_023, "
        "STAT_023=:STAT_023,\n  DATUMIPL=sysdate, USER_IPL=homa.pckLogParam.getUser \n WHERE "
        "SIFRA023=:SIFRA023");
    k[0].kljucPopravka = QStringLiteral("SIFRA023");
    k[0].vezi = [](TPoizvedba& q, TXBase& t, const std::vector<qint64>&, TKVS&) {
        for (const char* p : {"DESC_023", "CODE_023", "STAT_023", "TYPE_023"})
            q.nastavi(QLatin1String(p), t.GetFieldByName(QLatin1String(p)));
    };

    k[1].datoteka = 1;
    k[1].oznaka = k[1].tabela = QStringLiteral("PO011HC0");
    k[1].vrsta = TPoljaStevcev{&s.edPo011Vseh, &s.edPo011Novih, &s.edPo011Popr, &s.edPo011Nap};
    // The two lookups turn the row's CODE_055 and CODE_023 into numbers. Their order fixes n in
    // vezi: n[0] is SIFRA055 and n[1] is SIFRA023. A missing code gives the message text shown
    // here.
    k[1].iskanja = {{"CODE_055",
                     QStringLiteral("select sifra055 from homa.ka055hc0 where code_055=:code_055"),
                     "code_055", "NAPAKA : NE OBSTAJA HC "},
                    {"CODE_023", grupa, "code_023", "NAPAKA : NE OBSTAJA GRUPA "}};
    // Missing items are shown in a box only for rows with STAT_011 "1".
    k[1].obManjkajocih = manjkajoci(kvs, memo, true);
    k[1].kljuc = {{"sifra055", nullptr, 0}, {"sifra023", nullptr, 1}};
    k[1].vstavi = QStringLiteral(
        "insert into homa.po011hc0\n (IDPO_011, SIFRA023, SIFRA055, ORDIN011, CARD_011, INF__011, "
        "STAT_011, DATUMCRE,USER_CRE)\n  values\n "
        "(homa.getSequence('PO011HC0'),:SIFRA023,:SIFRA055,:ORDIN011,:CARD_011,:INF__011,:STAT_"
        "011,sysdate,homa.pckLogParam.getUser)");
    k[1].popravi = QStringLiteral(
        "update homa.po011hc0 set \n  ORDIN011=:ORDIN011, "
        "CARD_011=:CARD_011,INF__011=:INF__011,STAT_011=:STAT_011\n WHERE IDPO_011=:IDPO_011");
    k[1].kljucPopravka = QStringLiteral("IDPO_011");
    k[1].vezi = [](TPoizvedba& q, TXBase& t, const std::vector<qint64>& n, TKVS&) {
        celo(q, "SIFRA055", n[0]);
        celo(q, "SIFRA023", n[1]);
        // ORDIN011 and CARD_011 are bound through nastaviCelo, not as the field's text.
        nastaviCelo(q, QStringLiteral("ORDIN011"), t.GetFieldByName(QStringLiteral("ORDIN011")));
        nastaviCelo(q, QStringLiteral("CARD_011"), t.GetFieldByName(QStringLiteral("CARD_011")));
        for (const char* p : {"INF__011", "STAT_011"})
            q.nastavi(QLatin1String(p), t.GetFieldByName(QLatin1String(p)));
    };

    k[2].datoteka = 2;
    k[2].oznaka = k[2].tabela = QStringLiteral("PO023GRP");
    k[2].vrsta = TPoljaStevcev{&s.edPo023Vseh, &s.edPo023Novih, &s.edPo023Popr, &s.edPo023Nap};
    k[2].iskanja = {{"CODE_011",
                     QStringLiteral("select sifra011 from homa.ka011nhc where code_011=:code_011"),
                     "code_011", "NAPAKA : NE OBSTAJA STORITEV "},
                    {"CODE_023", grupa, "code_023", "NAPAKA : NE OBSTAJA GRUPA "}};
    // Unlike the items step, missing codes here are shown in a box for every row, whatever its
    // status.
    k[2].obManjkajocih = manjkajoci(kvs, memo, false);
    k[2].kljuc = {{"sifra011", nullptr, 0}, {"sifra023", nullptr, 1}};
    k[2].vstavi = QStringLiteral(
        "insert into homa.po023grp\n (IDPO_023, SIFRA023, SIFRA011, STAT_023, DATUMCRE,USER_CRE)\n "
        " values\n "
        "(homa.getSequence('PO023GRP'),:SIFRA023,:SIFRA011,:STAT_023,sysdate,:USER_CRE)");
    k[2].popravi = QStringLiteral(
        "update homa.po023grp set \n  STAT_023=:STAT_023\n WHERE IDPO_023=:IDPO_023");
    k[2].kljucPopravka = QStringLiteral("IDPO_023");
    k[2].vezi = [](TPoizvedba& q, TXBase& t, const std::vector<qint64>& n, TKVS&) {
        celo(q, "SIFRA011", n[0]);
        celo(q, "SIFRA023", n[1]);
        for (const char* p : {"STAT_023", "USER_CRE"})
            q.nastavi(QLatin1String(p), t.GetFieldByName(QLatin1String(p)));
    };
    return k;
}

} // namespace

void osveziGrupe023(TKVS& kvs, QStringList& memo) {
    // The set is closed through TZapri, which is constructed before the set is opened, so
    // zapriNabor runs on every exit after this point, including a throw from odpriNabor.
    TPrenosVTeku tece(kvs);
    uraStart(kvs);
    const TNaborGrup n = nabor023(kvs);
    struct TZapri {
        const TNaborGrup& n;
        ~TZapri() { zapriNabor(n); }
    } zapri{n};
    odpriNabor(kvs, n, false);
    memo.clear();
    // The counters are reset before koraki023 takes their addresses. The refresh button stays
    // disabled until TGumb's destructor re-enables it on any exit.
    kvs.tabOsvezi023 = TabOsvezi023{};
    kvs.tabOsvezi023.btOsvezi023Enabled = false;
    struct TGumb {
        TKVS& kvs;
        ~TGumb() { kvs.tabOsvezi023.btOsvezi023Enabled = true; }
    } gumb{kvs};
    std::vector<TKorakTabele> koraki = koraki023(kvs, memo);
    TTekKorakov o(kvs, memo, n.tabele, koraki, QStringLiteral("GRUPE023"));
    o.izvedi();
    const TabOsvezi023& s = kvs.tabOsvezi023;
    // The report lists KA023GRP, PO023GRP, PO011HC0, which is not the steps' order, where PO011HC0
    // comes second.
    const QString r = porociloGrup({
        {"KA023GRP      ", &s.ed023Vseh, &s.ed023Novih, &s.ed023Popr, &s.ed023Nap},
        {"PO023GRP ", &s.edPo023Vseh, &s.edPo023Novih, &s.edPo023Popr, &s.edPo023Nap},
        {"PO011HC0 ", &s.edPo011Vseh, &s.edPo011Novih, &s.edPo011Popr, &s.edPo011Nap},
    });
    // The run is confirmed before the report is finished. This family passes no list of deleted
    // links.
    o.tek().potrdi();
    zakljuciPorocilo(kvs, o.tek(), memo, r, QStringLiteral("napGrupe023.txt"),
                     QStringLiteral("GRUPE023"), {}, QStringLiteral("KONEC osveževanja GRUP !"));
}

void mmpriprGrupe0231Click(TKVS& kvs) {
    // If the codes file is not found or cannot be opened, the memo keeps its current lines and
    // only the page is shown.
    const QString pot = TManifestPrenosa::poisciVImeniku(lokalnaPot(kvs.currSaveDir), sInit);
    QFile f(pot);
    if (!pot.isEmpty() && f.open(QIODevice::ReadOnly)) {
        QStringList v =
            dekodirajBesedilo(f.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
        if (!v.isEmpty() && v.last().isEmpty()) v.removeLast();
        kvs.tabPripr023.meGrupInit023 = v;
    }
    kvs.aktivnaStran = QStringLiteral("tabPripr023");
    kvs.ui.pokaziStran(kvs.aktivnaStran);
}

void btShrInit023(TKVS& kvs) {
    const QString mapa = lokalnaPot(kvs.currSaveDir);
    QString pot = TManifestPrenosa::poisciVImeniku(mapa, sInit);
    // Without an existing file, a new one is written in the save directory itself.
    if (pot.isEmpty()) pot = QDir(mapa).filePath(sInit);
    QSaveFile f(pot);
    QStringEncoder e("windows-1250");
    // Lines are joined with CRLF, a closing CRLF is added, and the text is encoded as
    // windows-1250.
    const QByteArray b = e.encode(kvs.tabPripr023.meGrupInit023.join(QStringLiteral("\r\n")) +
                                  QStringLiteral("\r\n"));
    // QSaveFile replaces the file only on a successful commit, so any failed step leaves the old
    // file. Each failure gives the same single message.
    if (!f.open(QIODevice::WriteOnly) || !samoLastnik(f) || f.write(b) != b.size() || !f.commit())
        kvs.ui.sporociloOkno(QStringLiteral("Napaka pri pisanju v: ") + pot);
}

void btPripravi023Click(TKVS& kvs) {
    // Returns without a message while another transfer runs.
    if (prenosTece(kvs)) return;
    TPrenosVTeku tece(kvs, TVrstaPrenosa::Priprava);
    pripraviGrupe023(kvs);
}

void mmGrupe023Click(TKVS& kvs) {
    kvs.aktivnaStran = QStringLiteral("TabOsvezi023");
    kvs.ui.pokaziStran(kvs.aktivnaStran);
}

void btOsvezi023Click(TKVS& kvs) {
    if (prenosTece(kvs)) return;
    // Init parameters are set before the refresh; the refresh's messages go to kvs.meDyn.
    nastaviInitParam(kvs);
    osveziGrupe023(kvs, kvs.meDyn);
}

void registrirajGrupe023() {
    druzine::registrirajOsvezevanje(QStringLiteral("GRUPE023"), [](TKVS& kvs) {
        // pAutomatika sends missing codes to the memo instead of message boxes; it is set here and
        // not reset by this handler.
        kvs.pAutomatika = true;
        mmGrupe023Click(kvs);
        btOsvezi023Click(kvs);
    });
}
