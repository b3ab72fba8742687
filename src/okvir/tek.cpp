#include "tek.h"

#include "kontekst.h"
#include "napaka.h"
#include "poizvedba.h"
#include "storitve.h"

#include <QDateTime>
#include <QTextStream>

#include <unistd.h>

namespace {
const QString sCrlf = QStringLiteral("\r\n");
}

TPrenosVTeku::TPrenosVTeku(TKVS& kvs) : fKvs(kvs), fPrej(kvs.p_prenosTece) {
    kvs.p_prenosTece = true;
}

TPrenosVTeku::~TPrenosVTeku() {
    fKvs.p_prenosTece = fPrej;
}

bool prenosTece(const TKVS& kvs) {
    return kvs.p_prenosTece;
}

TStrazaProzilcev::TStrazaProzilcev(TKVS& kvs, QString lastnik, QString tabela)
    : TStrazaProzilcev([&kvs, l = std::move(lastnik), t = std::move(tabela)](const QString& n) {
          preklopiTrigerje(kvs, l, t, n);
      }) {}

TStrazaProzilcev::TStrazaProzilcev(TPreklop preklopi) : fPreklopi(std::move(preklopi)) {
    fPreklopi(QStringLiteral("DISABLE"));
}

TStrazaProzilcev::~TStrazaProzilcev() {
    if (!fIzklopljeni) return;
    try {
        fPreklopi(QStringLiteral("ENABLE"));
    } catch (...) {
    }
}

void TStrazaProzilcev::vklopi() {
    fIzklopljeni = false;
    fPreklopi(QStringLiteral("ENABLE"));
}

TTek::TTek(TKVS& kvs, std::vector<QString*> stevci, int napake, int vsakih)
    : fKvs(kvs), fNapake(napake), fVsakih(vsakih),
      fCommitVsakih(std::max(1, kvs.currCommitVsakih)) {
    for (QString* p : stevci)
        fStevci.push_back({0, p});
    fKvs.p_krogiTeka = {};
    fKrogiPrej = fKvs.osOracle.krogi().skupaj() - fKvs.osOracle.krogi().priprav;
    fPripravPrej = fKvs.osOracle.krogi().priprav;
}

TTek::~TTek() {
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

bool TTek::vrstica(int zapisov) {
    if (!tece()) {
        koncajVrstice();
        return false;
    }
    zapisiKroge();
    if (fFaza == Vrstice) ++fKvs.p_krogiTeka.vrstic[static_cast<size_t>(fVrsta)];
    fFaza = Vrstice;
    fVrsta = TVrstaVrstice::Preskocena;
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
    fKvs.osOracle.commit();
    fVGrupi = 0;
}

bool TTek::zapisi(TPoizvedba& q, int uspeh, const std::function<QString()>& opis,
                  const std::function<void(TPoizvedba&)>& clobi, const TPravilaNapake& pravila) {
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
    if (fRez && fKljucNapake) {
        QString razlog = sporocilo;
        razlog.replace(u'\r', u' ').replace(u'\n', u' ');
        // the failing statement, the first time it fails in this run
        const QString besedilo = stavek.simplified().left(500);
        const bool novStavek = !besedilo.isEmpty() && !fStavkiNapak.contains(besedilo);
        if (novStavek) fStavkiNapak << besedilo;
        // a family whose errors go to the dialog only gives no key line
        QString kljuc = fKljucNapake();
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
                    : QStringLiteral("… nadaljnje napake vrstic so v ") + fRez->pot());
    }
    if (fKvs.pAutomatika || !pravila.vprasaj) return;
    // the rows before this one are committed before the operator is asked
    if (fVGrupi > 0) potrdi();
    const int odg = ::sporocilo(fKvs,
                                pravila.predpona + sCrlf + opis() + sCrlf + sCrlf + sporocilo +
                                    sCrlf + sCrlf + QStringLiteral("NADALJEVANJE?"),
                                pravila.tipSporocila, gumb::Da | gumb::Ne, 0);
    if (odg == gumb::rNe) fNadaljuj = false;
}

void TTek::zakljuci(const TZakljucek& z) {
    koncajVrstice();
    izpisiNapredek(true);
    if (!fKvs.pAutomatika) {
        if (z.kajZapisano) {
            if (::sporocilo(fKvs, z.vprasanje, tsPotrditev, gumb::Da | gumb::Ne, 0) == gumb::rDa)
                pokaziRezultat(fKvs, z.potRezultata);
        } else {
            infoMessage(fKvs, z.obvestilo);
        }
    }
    if (!z.dnevnik.isEmpty()) {
        fKvs.meDyn = z.dnevnik;
        DajVLog(fKvs);
    }
    if (!z.vrstaRegistra.isEmpty())
        shranivZEVOKVS(fKvs, z.vrstaRegistra,
                       !fNapaka && z.samoPreverjanje ? QStringLiteral("P") : rezultat());
    if (fNapaka) fKvs.p_napakaTeka = true;
}
