#include "tek.h"

#include "kontekst.h"
#include "napaka.h"
#include "nastavitve.h"
#include "poizvedba.h"
#include "porocilo.h"
#include "storitve.h"
#include "zaklep.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QTextStream>

#include <unistd.h>

namespace {
const QString sCrlf = QStringLiteral("\r\n");
}

TPrenosVTeku::TPrenosVTeku(TKVS& kvs, TVrstaPrenosa vrsta)
    : fKvs(kvs), fPrej(kvs.p_prenosTece) {
    const bool osvezevanje = vrsta == TVrstaPrenosa::Osvezevanje;
    bool& drzi = osvezevanje ? kvs.p_drziZaklepCilja : kvs.p_drziZaklepMape;
    if (!drzi) {
        // a refresh without a session fails by itself; nothing to guard
        const QString mapa = lokalnaPot(kvs.currSaveDir);
        // no directory (yet): the preparation says so itself; never a lock in the current one
        if (!osvezevanje && !mapa.isEmpty() && QFileInfo(mapa).isDir())
            fZaklep = TZaklep::mape(kvs, mapa);
        else if (kvs.osOracle.odprta())
            fZaklep = TZaklep::cilja(kvs);
        drzi = true;
        fDrzi = &drzi;
    }
    kvs.p_prenosTece = true;
}

TPrenosVTeku::~TPrenosVTeku() {
    fKvs.p_prenosTece = fPrej;
    fZaklep.reset();
    if (fDrzi) *fDrzi = false;
}

bool prenosTece(const TKVS& kvs) {
    return kvs.p_prenosTece;
}

TStrazaProzilcev::TStrazaProzilcev(TKVS& kvs, QString lastnik, QString tabela,
                                   QStringList prozilci, bool samoPreverjanje)
    : fKvs(kvs), fLastnik(std::move(lastnik)), fTabela(std::move(tabela)),
      fProzilci(std::move(prozilci)) {
    if (samoPreverjanje) return;
    try {
        preklopiProzilce(fKvs, fLastnik, fTabela, fProzilci, QStringLiteral("DISABLE"));
    } catch (const EBazaNapaka& e) {
        // the run goes on with the triggers as they are
        sporoci(QStringLiteral("izklopiti"), e);
    }
    // a switch that failed part-way: what was switched off must come on again
    fIzklopljeni = true;
}

// A failed switch, said where the DBA looks: the journal and the message.
void TStrazaProzilcev::sporoci(const QString& kaj, const EBazaNapaka& e) {
    const QString m = QStringLiteral("Prožilcev tabele %1.%2 ni mogoče %3: %4")
                          .arg(fLastnik.toUpper(), fTabela.toUpper(), kaj, e.sporocilo());
    dodajVDnevnik(fKvs, {m}, false);
    fKvs.ui.sporociloOkno(m);
}

TStrazaProzilcev::~TStrazaProzilcev() {
    if (!fIzklopljeni) return;
    try {
        vklopi();
    } catch (...) {
    }
}

void TStrazaProzilcev::vklopi() {
    if (!fIzklopljeni) return;
    fIzklopljeni = false;
    try {
        preklopiProzilce(fKvs, fLastnik, fTabela, fProzilci, QStringLiteral("ENABLE"));
    } catch (const EBazaNapaka& e) {
        // the record stays: the next login switches them on
        fKvs.p_napakaTeka = true;
        sporoci(QStringLiteral("vklopiti"), e);
    }
}

TTek::TTek(TKVS& kvs, std::vector<QString*> stevci, int napake, int vsakih)
    : fKvs(kvs), fNapake(napake), fVsakih(vsakih),
      fCommitVsakih(std::max(1, kvs.currCommitVsakih)) {
    for (QString* p : stevci)
        fStevci.push_back({0, p});
    fKvs.p_krogiTeka = {};
    fKrogiPrej = fKvs.osOracle.krogi().skupaj() - fKvs.osOracle.krogi().priprav;
    fPripravPrej = fKvs.osOracle.krogi().priprav;
    // a stop after N rows, as a signal would ask it: how the tests stop every family at a row
    fPrekiniPo = qEnvironmentVariableIntValue("KVS_PREKINI_PO_VRSTICAH");
}

TTek::~TTek() {
    // a run that an error ended before its close-out: what it wrote so far stays as the write
    // step left it (the open group rolled back), its tables journaled as stopped, registry "D"
    if (!fZakljuceno && !fTabele.empty()) {
        try {
            fKvs.osOracle.rollback();
        } catch (...) {
        }
        try {
            for (TTabelaTeka& t : fTabele)
                if (t.stanje == TTabelaTeka::Tece) t.stanje = TTabelaTeka::Prekinjena;
            fNapaka = true;
            TZakljucek z;
            z.brezSporocil = true;
            z.vrstaRegistra = fVrstaRegistra;
            zakljuci(z);
        } catch (...) {
        }
    }
    zapisiKroge();
    izpisiNapredek(true);
}

void TTek::napredek(const QString& tabela, qint64 vseh) {
    izpisiNapredek(true);
    const bool terminal = fKvs.p_paketno && !fKvs.p_tiho && isatty(STDERR_FILENO);
    fNapredek = {};
    if (!terminal) return;
    fNapredek.tabela = tabela;
    fNapredek.vseh = vseh;
    fNapredek.zacetek = fNapredek.zadnjic = QDateTime::currentMSecsSinceEpoch();
}

void TTek::izpisiNapredek(bool konec) {
    if (fNapredek.tabela.isEmpty()) return;
    const qint64 zdaj = QDateTime::currentMSecsSinceEpoch();
    // a line twice a second at most, and only for a run long enough to need one
    if (!konec && zdaj - fNapredek.zadnjic < 500) return;
    if (konec && !fNapredek.izpisano) return;
    fNapredek.zadnjic = zdaj;
    fNapredek.izpisano = true;
    const double s = std::max<qint64>(1, zdaj - fNapredek.zacetek) / 1000.0;
    QTextStream e(stderr);
    e << '\r' << fNapredek.tabela << ": " << fNapredek.storjenih << " od " << fNapredek.vseh
      << " vrstic (" << qRound64(fNapredek.storjenih / s) << "/s)   ";
    if (konec) {
        e << '\n';
        fNapredek = {};
    }
    e.flush();
}

void TTek::zapisiKroge() {
    // a statement is prepared once per run, whichever row first runs it: with the run's start
    const TKrogi& k = fKvs.osOracle.krogi();
    const quint64 zdaj = k.skupaj() - k.priprav;
    const quint64 d = zdaj - fKrogiPrej;
    fKrogiPrej = zdaj;
    fKvs.p_krogiTeka.zacetni += k.priprav - fPripravPrej;
    fPripravPrej = k.priprav;
    if (fFaza == Zacetek)
        fKvs.p_krogiTeka.zacetni += d;
    else if (fFaza == Vrstice)
        fKvs.p_krogiTeka.krogov[static_cast<size_t>(fVrsta)] += d;
    else
        fKvs.p_krogiTeka.koncni += d;
}

void TTek::koncajVrstice() {
    zapisiKroge();
    if (fFaza == Vrstice) ++fKvs.p_krogiTeka.vrstic[static_cast<size_t>(fVrsta)];
    fFaza = Konec;
}

void TTek::pocistiStevce() {
    for (TStevec& s : fStevci) {
        s.n = 0;
        if (s.polje) s.polje->clear();
    }
}

void TTek::osveziStevce() {
    for (const TStevec& s : fStevci)
        if (s.polje) *s.polje = s.n ? QString::number(s.n) : QString();
}

bool TTek::tece() const {
    if (prekinitev::zahtevana()) fKvs.pKonec = true; // SIGINT or SIGTERM: as "Prekini"
    return !fKvs.pKonec && fNadaljuj;
}

bool TTek::prekinjen() const {
    if (prekinitev::zahtevana()) fKvs.pKonec = true;
    return fKvs.pKonec;
}

bool TTek::vrstica(int zapisov) {
    if (!tece()) {
        koncajVrstice();
        return false;
    }
    zapisiKroge();
    if (fFaza == Vrstice) ++fKvs.p_krogiTeka.vrstic[static_cast<size_t>(fVrsta)];
    fFaza = Vrstice;
    fVrsta = TVrstaVrstice::Preskocena;
    if (fPrekiniPo > 0 && ++fVrsticTeka == fPrekiniPo) prekinitev::zahtevaj();
    const int n = ++stevec(zapisov);
    ++fNapredek.storjenih;
    if (n % fVsakih == 0) {
        osveziStevce();
        fKvs.ui.obdelajSporocila();
        izpisiNapredek(false);
    }
    return true;
}

void TTek::potrdi() {
    if (fSamoPreverjanje) return;
    fKvs.osOracle.commit();
    fVGrupi = 0;
}

bool TTek::zapisi(TPoizvedba& q, int uspeh, const std::function<QString()>& opis,
                  const std::function<void(TPoizvedba&)>& clobi, const TPravilaNapake& pravila) {
    // a check-only run writes nothing, whichever family asks
    if (fSamoPreverjanje) return true;
    const bool skupine = fCommitVsakih > 1 && pravila.potrdiTakoj;
    try {
        if (skupine) fKvs.osOracle.tocka();
        q.izvedi();
        // a write that found no row did not happen: never counted as done
        if (pravila.vrsticaObvezna && q.spremenjenih() == 0)
            throw EBazaNapaka(QStringLiteral("Stavek ni spremenil nobene vrstice."),
                              q.sqlBesedilo());
        if (clobi) clobi(q);
        if (pravila.potrdiTakoj) {
            if (!skupine || ++fVGrupi >= fCommitVsakih) potrdi();
        }
        if (uspeh >= 0) ++stevec(uspeh);
        return true;
    } catch (const EBazaNapaka& e) {
        try {
            if (skupine)
                fKvs.osOracle.nazajNaTocko();
            else if (pravila.potrdiTakoj)
                fKvs.osOracle.rollback();
        } catch (const EBazaNapaka&) {
        }
        napakaZapisa(e.sporocilo(), opis, pravila, e.stavek());
        return false;
    }
}

void TTek::napakaZapisa(const QString& sporocilo, const std::function<QString()>& opis,
                        const TPravilaNapake& pravila, const QString& stavek) {
    ++stevec(fNapake);
    fNapaka = true;
    if (fObNapaki) fObNapaki(opis(), sporocilo);
    QString razlog = sporocilo;
    razlog.replace(u'\r', u' ').replace(u'\n', u' ');
    // the failing statement, the first time it fails in this run
    const QString besedilo = stavek.simplified().left(500);
    const bool novStavek = !besedilo.isEmpty() && !fStavkiNapak.contains(besedilo);
    if (novStavek) fStavkiNapak << besedilo;
    // a family whose errors go to the dialog only gives no key line
    QString kljuc = fRez && fKljucNapake ? fKljucNapake() : QString();
    if (!kljuc.isEmpty()) {
        fRez->vrstica(kljuc);
        fRez->vrstica(QString(13, u' ') + razlog);
        if (novStavek) fRez->vrstica(QString(13, u' ') + QStringLiteral("stavek: ") + besedilo);
    } else {
        kljuc = opis().trimmed();
    }
    // unattended, the reason goes where the DBA looks too; a flood stays in the result file
    constexpr int najvecIzpisanih = 100;
    if (fKvs.p_paketno && fIzpisanihNapak <= najvecIzpisanih)
        fKvs.ui.sporociloOkno(
            ++fIzpisanihNapak <= najvecIzpisanih
                ? kljuc + QStringLiteral(": ") + razlog +
                      (novStavek ? QStringLiteral("\n  stavek: ") + besedilo : QString())
                : QStringLiteral("… nadaljnje napake vrstic so v ") +
                      (fRez ? fRez->pot() : QStringLiteral("poročilu")));
    if (fKvs.pAutomatika || !pravila.vprasaj) return;
    // the rows before this one are committed before the operator is asked
    if (fVGrupi > 0) potrdi();
    const int odg = ::sporocilo(fKvs,
                                pravila.predpona + sCrlf + opis() + sCrlf + sCrlf + sporocilo +
                                    sCrlf + sCrlf + QStringLiteral("NADALJEVANJE?"),
                                pravila.tipSporocila, gumb::Da | gumb::Ne, 0);
    if (odg == gumb::rNe) fNadaljuj = false;
}

int TTek::dodajTabelo(TTabelaTeka t) {
    fTabele.push_back(std::move(t));
    return static_cast<int>(fTabele.size()) - 1;
}

void TTek::zacniTabelo(int i, qint64 vseh) {
    // what a table costs before its first row (its bulk read, its statements, the previous
    // table's end) is no row's: counted before the rows
    if (fFaza == Konec) fFaza = Zacetek;
    TTabelaTeka& t = tabela(i);
    t.stanje = TTabelaTeka::Tece;
    if (t.napak >= 0) fNapake = t.napak;
    napredek(t.ime, vseh);
}

void TTek::koncajTabelo(int i) {
    koncajVrstice();
    // a walk that the stop ended is the stop's
    if (tece()) tabela(i).stanje = TTabelaTeka::Koncana;
}

void TTek::zavrniTabelo(int i, const QString& razlog) {
    tabela(i).stanje = TTabelaTeka::Zavrnjena;
    fNapaka = true;
    if (!razlog.isEmpty()) fKvs.ui.sporociloOkno(razlog);
}

bool TTek::obdelaj(const TVrsticaProtokola& v) {
    vrstaVsaj(v.vrsta);
    TTabelaTeka& t = tabela(v.tabela);
    if (v.vrsta == TVrstaVrstice::Enaka || v.vrsta == TVrstaVrstice::Preskocena) return false;
    const bool nova = v.vrsta == TVrstaVrstice::Nova;
    const int met = nova ? t.novih : t.razlicnih;
    if (met >= 0) ++stevec(met);
    const auto rezultat = [&] {
        if (fRez)
            for (const QString& r : v.rezultat)
                fRez->vrstica(r);
    };
    if (!v.rezultatPoZapisu || !v.stavek || fSamoPreverjanje) rezultat();
    if (!v.stavek) return false;
    if (fSamoPreverjanje) return true;
    if (t.napak >= 0) fNapake = t.napak;
    if (v.vezi && !v.vezi(*v.stavek)) return false;
    const int uspeh = nova ? t.vstavljenih : t.popravljenih;
    const TPravilaNapake privzeta;
    const bool ok = zapisi(*v.stavek, uspeh, v.opis ? v.opis : [] { return QString(); }, v.clobi,
                           v.pravila ? *v.pravila : privzeta);
    if (ok && v.rezultatPoZapisu) rezultat();
    if (ok && v.zapisano) v.zapisano();
    return ok;
}

bool TTek::izvediStavek(TPoizvedba& q, const std::function<QString()>& opis,
                        const TPravilaNapake& pravila) {
    TPravilaNapake p = pravila;
    p.vrsticaObvezna = false;
    return zapisi(q, -1, opis, {}, p);
}

QString TTek::oznakaTabele(const TTabelaTeka& t) const {
    QString r;
    if (fSamoPreverjanje) r += QStringLiteral("  SAMO PREVERJANJE");
    if (t.stanje == TTabelaTeka::Zavrnjena) r += QStringLiteral("  ZAVRNJENA");
    if (t.stanje == TTabelaTeka::Prekinjena) r += QStringLiteral("  PREKINJENA");
    return r;
}

// The journal's layout up to the counters as its readers parse it; a check-only run counts what
// the real run would write; the mark after the counters.
QString TTek::vrsticaDnevnika(const TTabelaTeka& t, bool prva) const {
    const auto besedilo = [&](int n) {
        return t.praznaNic && n == 0 ? QString() : QString::number(n);
    };
    const int ins = fSamoPreverjanje || t.vstavljenih < 0 ? stevilo(t.novih) : stevilo(t.vstavljenih);
    const int upd =
        fSamoPreverjanje || t.popravljenih < 0 ? stevilo(t.razlicnih) : stevilo(t.popravljenih);
    QString v = prva ? QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) +
                           QStringLiteral("  REFRESH:") + u' '
                     : QString(21, u' ');
    v += fKvs.currUser + t.oznaka + besedilo(ins);
    if (t.zUpd) v += QStringLiteral("  UPD:") + besedilo(upd);
    v += QStringLiteral("  ERR:") + besedilo(stevilo(t.napak));
    return v + oznakaTabele(t);
}

QStringList TTek::vrsticeDnevnika() const {
    QStringList r;
    for (size_t i = 0; i < fTabele.size(); ++i)
        r << vrsticaDnevnika(fTabele[i], i == 0);
    return r;
}

void TTek::zakljuci(const TZakljucek& z) {
    fZakljuceno = true;
    koncajVrstice();
    izpisiNapredek(true);
    // what the stop left: the table in hand and those not begun
    const bool ustavljeno = !tece();
    bool neuspeh = fNapaka, razlike = fRazlike;
    for (TTabelaTeka& t : fTabele) {
        if (t.stanje == TTabelaTeka::Tece)
            t.stanje = ustavljeno ? TTabelaTeka::Prekinjena : TTabelaTeka::Koncana;
        neuspeh = neuspeh || t.stanje != TTabelaTeka::Koncana || stevilo(t.napak) > 0;
        razlike = razlike || stevilo(t.novih) > 0 || stevilo(t.razlicnih) > 0;
    }
    if (fTabele.empty() && ustavljeno) neuspeh = true;
    fNapaka = neuspeh;
    if (!fKvs.pAutomatika && !z.brezSporocil) {
        if (z.kajZapisano) {
            if (::sporocilo(fKvs, z.vprasanje, tsPotrditev, gumb::Da | gumb::Ne, 0) == gumb::rDa)
                pokaziRezultat(fKvs, z.potRezultata);
        } else {
            infoMessage(fKvs, z.obvestilo);
        }
    }
    QStringList dnevnik = z.dnevnik;
    if (dnevnik.isEmpty()) {
        dnevnik = vrsticeDnevnika();
    } else {
        // a family's own report line carries the run's mark
        TTabelaTeka skupaj;
        for (const TTabelaTeka& t : fTabele)
            if (t.stanje != TTabelaTeka::Koncana) skupaj.stanje = t.stanje;
        dnevnik.first() += oznakaTabele(skupaj);
    }
    if (!dnevnik.isEmpty()) {
        fKvs.meDyn = dnevnik;
        DajVLog(fKvs);
    }
    if (fKvs.p_porocilo)
        for (const TTabelaTeka& t : fTabele) {
            TPorociloTeka::TOsvezena o;
            o.tabela = t.ime;
            o.novih = stevilo(t.novih);
            o.razlicnih = stevilo(t.razlicnih);
            o.vstavljenih = fSamoPreverjanje ? 0
                            : t.vstavljenih >= 0 ? stevilo(t.vstavljenih)
                                                 : stevilo(t.novih);
            o.popravljenih = !t.zUpd ? -1
                             : fSamoPreverjanje ? 0
                             : t.popravljenih >= 0 ? stevilo(t.popravljenih)
                                                   : stevilo(t.razlicnih);
            o.napak = stevilo(t.napak);
            o.samoPreverjanje = fSamoPreverjanje;
            o.stanje = t.stanje == TTabelaTeka::Zavrnjena    ? QStringLiteral("ZAVRNJENA")
                       : t.stanje == TTabelaTeka::Prekinjena ? QStringLiteral("PREKINJENA")
                                                             : QString();
            fKvs.p_porocilo->osvezena(o);
        }
    const QString vrstaRegistra = z.vrstaRegistra.isEmpty() ? fVrstaRegistra : z.vrstaRegistra;
    if (!vrstaRegistra.isEmpty())
        shranivZEVOKVS(fKvs, vrstaRegistra,
                       fNapaka ? QStringLiteral("D")
                       : fSamoPreverjanje ? QStringLiteral("P")
                                          : QStringLiteral("N"));
    if (fNapaka) fKvs.p_napakaTeka = true;
    if (fSamoPreverjanje && !fNapaka && razlike) fKvs.p_razlikePreverjanja = true;
}
