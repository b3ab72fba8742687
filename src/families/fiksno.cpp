#include "fiksno.h"

#include "kontekst.h"
#include "manifest.h"
#include "nastavitve.h"
#include "poizvedba.h"
#include "preverjanje.h"
#include "storitve.h"
#include "tabele.h"

#include <QDate>
#include <QDir>

#include <exception>

namespace {

const QString sCrlf = QStringLiteral("\r\n");

// Every exit path of a run: the family's tables closed, an open transaction rolled back when
// an error ends the run, "Osveži" enabled again. An error here must not hide the one that ended
// the run.
class TIzhod {
public:
    TIzhod(TKVS& kvs, const TOpisDruzine& opis)
        : fKvs(kvs), fOpis(opis), fIzjem(std::uncaught_exceptions()) {}
    ~TIzhod() {
        if (std::uncaught_exceptions() > fIzjem) {
            try {
                fKvs.osOracle.rollback();
            } catch (...) {
            }
        }
        for (const TOpisDruzine::TTabela& t : fOpis.tabele)
            try {
                if (t.dbf->Active()) t.dbf->Close();
            } catch (...) {
            }
        if (fOpis.osveziEnabled) *fOpis.osveziEnabled = true;
    }

private:
    TKVS& fKvs;
    const TOpisDruzine& fOpis;
    int fIzjem;
};

std::vector<QString*> stevciOpisa(const TOpisDruzine& o) {
    std::vector<QString*> s;
    for (const TOpisDruzine::TTabela& t : o.tabele)
        for (QString* p : {t.prebranih, t.novih, t.popravkov, t.napak})
            s.push_back(p);
    return s;
}

// The summary lines: the first with today's date and "  REFRESH:", the others indented as far.
QStringList povzetek(TKVS& kvs, const TOpisDruzine& o) {
    QStringList r;
    for (size_t i = 0; i < o.tabele.size(); ++i) {
        const TOpisDruzine::TTabela& t = o.tabele[i];
        QString v = i == 0 ? QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) +
                                 QStringLiteral("  REFRESH:") + u' '
                           : QString(21, u' ');
        v += kvs.currUser + t.oznaka + *t.novih;
        if (o.zUpd) v += QStringLiteral("  UPD:") + *t.popravkov;
        v += QStringLiteral("  ERR:") + *t.napak;
        r << v;
    }
    return r;
}

} // namespace

TFiksniTek::TFiksniTek(TKVS& kvs, const TOpisDruzine& opis) : fKvs(kvs), fOpis(opis) {}

void TFiksniTek::pripravi(TPoizvedba& q, const QStringList& vrstice,
                          const std::vector<std::pair<QString, int>>& spremenljivke) {
    q.zapri();
    q.izbrisiSpremenljivke();
    q.sqlPocisti();
    for (const QString& v : vrstice)
        q.sqlDodaj(zamenjave(fKvs, v, QStringLiteral("SQL")));
    for (const auto& [ime, tip] : spremenljivke)
        q.deklariraj(ime, static_cast<TTipSpremenljivke>(tip));
}

bool TFiksniTek::naslednja(int tabela, bool prva) {
    TXBase& t = *fOpis.tabele[static_cast<size_t>(tabela)].dbf;
    if (prva) {
        fTek->napredek(fOpis.tabele[static_cast<size_t>(tabela)].ime, t.RecordCount());
        t.GotoBOF();
    } else {
        t.GotoNext();
    }
    if (t.Eof()) {
        fTek->koncajVrstice();
        return false;
    }
    return fTek->vrstica(indeks(tabela, Prebranih));
}

bool TFiksniTek::zapisi(TPoizvedba& q, int tabela, const QString& vrsticaNapake,
                        const QString& predpona, int tipSporocila, bool brezSporocil,
                        const QString& opis, bool potrdi,
                        const std::function<void(TPoizvedba&)>& clobi) {
    fVrsticaNapake = vrsticaNapake;
    fTek->stevecNapak(indeks(tabela, Napak));
    TPravilaNapake p;
    p.predpona = predpona;
    p.tipSporocila = tipSporocila;
    p.vprasaj = !brezSporocil;
    p.potrdiTakoj = potrdi;
    return fTek->zapisi(
        q, -1, [&opis] { return opis; }, clobi, p);
}

void osveziFiksno(TKVS& kvs, const TOpisDruzine& o, const std::function<void(TFiksniTek&)>& zanke) {
    // 1.–5.
    uraStart(kvs);
    TPrenosVTeku tece(kvs);
    TIzhod izhod(kvs, o);
    kvs.pKonec = false;
    if (o.osveziEnabled) *o.osveziEnabled = false;
    TFiksniTek t(kvs, o);
    t.fSamoPreverjanje = o.samoPreverjanje && *o.samoPreverjanje;
    t.fTek.emplace(kvs, stevciOpisa(o), TFiksniTek::Napak);
    t.fTek->pocistiStevce();
    kvs.ui.obdelajSporocila();
    // 6. the result file where its path field says (its folder made there)
    QString pot = lokalnaPot(o.pot ? *o.pot : kvs.currSaveDir);
    if (!pot.isEmpty() && !pot.endsWith(u'/')) pot += u'/';
    t.fRez.emplace(pot + QStringLiteral("rezultati/") + o.datotekaRezultata);
    t.fRez->vrstica(o.naslov);
    t.fTek->rezultatNapak(&*t.fRez, [&t] { return t.fVrsticaNapake; });
    // 7. the files where they are read: currSaveDir
    for (const QString& ime : o.obstajati)
        if (TManifestPrenosa::poisciVImeniku(kvs.currSaveDir, ime).isEmpty()) {
            kvs.ui.sporociloOkno(QStringLiteral("Datoteka ") + kvs.currSaveDir + ime +
                                 QStringLiteral(" ne obstaja"));
            return;
        }
    for (const TOpisDruzine::TTabela& tab : o.tabele)
        if (!odpriDBF(kvs, *tab.dbf, tab.ime, tab.iskalnoPolje)) return;
    // the set as its preparation wrote it, before the first write
    QStringList datoteke;
    for (const TOpisDruzine::TTabela& tab : o.tabele) {
        const QString p = tab.dbf->Filename();
        datoteke << p << p.chopped(4) + QStringLiteral(".DBT");
    }
    datoteke << kvs.currSaveDir + QStringLiteral("ZEVOMEMO.txt");
    if (!preveriDatotekePrenosa(kvs, datoteke)) {
        t.fTek->oznaciNapako();
        t.fRez->zapri();
        TTek::TZakljucek z;
        z.dnevnik = povzetek(kvs, o);
        z.vrstaRegistra = o.vrsta;
        const bool avtomatika = kvs.pAutomatika;
        kvs.pAutomatika = true; // no closing question or message after a refusal
        t.fTek->zakljuci(z);
        kvs.pAutomatika = avtomatika;
        return;
    }
    // 8.–9. the family's statements and loops
    zanke(t);
    // 10.–13.
    t.fTek->potrdi();
    t.fTek->osveziStevce();
    bool napake = false;
    for (const TOpisDruzine::TTabela& tab : o.tabele)
        napake = napake || !tab.napak->isEmpty();
    if (napake) {
        t.fTek->oznaciNapako();
        if (o.napakaTudiAvtomatsko)
            kvs.ui.sporociloOkno(o.napaka);
        else
            infoMessage(kvs, o.napaka);
    }
    TTek::TZakljucek z;
    z.kajZapisano = t.fSpremenjeno;
    z.potRezultata = t.fRez->pot();
    t.fRez->zapri();
    z.vprasanje = (t.fSamoPreverjanje ? o.konecPreverjanja : o.konecOsvezevanja) + kvs.tabela +
                  QStringLiteral(".       PREGLED?") + sCrlf;
    z.obvestilo = o.konec;
    z.dnevnik = povzetek(kvs, o);
    // a check-only run is marked after the counters
    if (t.fSamoPreverjanje) z.dnevnik.first() += QStringLiteral("  SAMO PREVERJANJE");
    z.vrstaRegistra = o.vrsta;
    z.samoPreverjanje = t.fSamoPreverjanje;
    t.fTek->zakljuci(z);
    // 14.
    kvs.ui.pokaziStran(QStringLiteral("TabNull"));
}
