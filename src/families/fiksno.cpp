/*
 * Runs the shared frame of a fixed refresh. osveziFiksno marks a transfer in progress, disables
 * "Osveži" and builds a TFiksniTek whose TTek gets four counters per table, in the description's
 * order, plus one summary line per table. It then opens the result file, checks the required
 * files, opens the DBFs and checks the transfer set before handing the run to the family's loops
 * (zanke). Those loops use pripravi for statements, naslednja to walk a table and obdelaj for each
 * row, all sharing one TTek and one result file. TIzhod, built before anything can fail, restores
 * the tables and the button on every way out.
 */
#include "fiksno.h"

#include "kontekst.h"
#include "manifest.h"
#include "nastavitve.h"
#include "poizvedba.h"
#include "preverjanje.h"
#include "storitve.h"
#include "tabele.h"

#include <QDir>

#include <exception>

namespace {

// Ends the closing question's line.
const QString sCrlf = QStringLiteral("\r\n");

// Every exit path of a run: the family's tables closed, an open transaction rolled back when
// an error ends the run, "Osveži" enabled again. An error here must not hide the one that ended
// the run.
class TIzhod {
public:
    // fIzjem records how many exceptions are already in flight, so the destructor tells an exit by
    // exception from a normal one even when the frame itself runs during unwinding.
    TIzhod(TKVS& kvs, const TOpisDruzine& opis)
        : fKvs(kvs), fOpis(opis), fIzjem(std::uncaught_exceptions()) {}
    ~TIzhod() {
        // Only an exit by exception rolls back. Rollback errors are swallowed so they never
        // replace the exception that ended the run.
        if (std::uncaught_exceptions() > fIzjem) {
            try {
                fKvs.osOracle.rollback();
            } catch (...) {
            }
        }
        // Each table is closed in its own try, so one failing Close does not leave the others
        // open.
        for (const TOpisDruzine::TTabela& t : fOpis.tabele)
            try {
                if (t.dbf->Active()) t.dbf->Close();
            } catch (...) {
            }
        // A null osveziEnabled means the description leaves the button alone, as at the start of
        // the run.
        if (fOpis.osveziEnabled) *fOpis.osveziEnabled = true;
    }

private:
    TKVS& fKvs;
    const TOpisDruzine& fOpis;
    int fIzjem;
};

// Flattens the counter fields into one list, four per table in Prebranih, Novih, Popravkov, Napak
// order, the same layout as indeks: table 2's error field lands at 2*4+3 = 11.
std::vector<QString*> stevciOpisa(const TOpisDruzine& o) {
    std::vector<QString*> s;
    for (const TOpisDruzine::TTabela& t : o.tabele)
        for (QString* p : {t.prebranih, t.novih, t.popravkov, t.napak})
            s.push_back(p);
    return s;
}

} // namespace

TFiksniTek::TFiksniTek(TKVS& kvs, const TOpisDruzine& opis) : fKvs(kvs), fOpis(opis) {}

void TFiksniTek::pripravi(TPoizvedba& q, const QStringList& vrstice,
                          const std::vector<std::pair<QString, int>>& spremenljivke) {
    // The query is closed and its binds and text cleared first, so a reused TPoizvedba never keeps
    // an earlier statement's text or variables.
    q.zapri();
    q.izbrisiSpremenljivke();
    q.sqlPocisti();
    for (const QString& v : vrstice)
        q.sqlDodaj(zamenjave(fKvs, v, QStringLiteral("SQL")));
    for (const auto& [ime, tip] : spremenljivke)
        q.deklariraj(ime, static_cast<TTipSpremenljivke>(tip));
}

bool TFiksniTek::naslednja(int tabela, bool prva) {
    // tabela indexes the description's tables directly; callers pass Obrazci-style indexes in the
    // description's order.
    TXBase& t = *fOpis.tabele[static_cast<size_t>(tabela)].dbf;
    // The first call starts the table's counting with its record count and goes to the first
    // record; later calls move one record on.
    if (prva) {
        fTek->zacniTabelo(tabela, t.RecordCount());
        t.GotoBOF();
    } else {
        t.GotoNext();
    }
    // At end of file the table's counting is closed and false ends the family's loop; otherwise
    // TTek::vrstica counts the row read and its answer decides whether the walk goes on.
    if (t.Eof()) {
        fTek->koncajTabelo(tabela);
        return false;
    }
    return fTek->vrstica(indeks(tabela, Prebranih));
}

bool TFiksniTek::obdelaj(TVrsticaProtokola v, int tabela, const QString& vrsticaNapake,
                         const QString& predpona, int tipSporocila, bool brezSporocil,
                         const QString& opis, bool potrdi) {
    // Kept for the callback given to TTek::rezultatNapak in osveziFiksno, which reads it when this
    // row's write fails.
    fVrsticaNapake = vrsticaNapake;
    fTek->stevecNapak(indeks(tabela, Napak));
    // The rules are reset for each row so an earlier row's prefix or flags never carry over;
    // v.pravila points at this member, which outlives the call.
    fPravila = {};
    fPravila.predpona = predpona;
    fPravila.tipSporocila = tipSporocila;
    fPravila.vprasaj = !brezSporocil;
    fPravila.potrdiTakoj = potrdi;
    v.tabela = tabela;
    v.pravila = &fPravila;
    // A description the caller set wins; otherwise the fixed text is captured by value.
    if (!v.opis) v.opis = [opis] { return opis; };
    // Any new or changed row marks the run as changed, which becomes kajZapisano at the end; it is
    // set before the write, so it holds even when the write fails.
    if (v.vrsta == TVrstaVrstice::Nova || v.vrsta == TVrstaVrstice::Spremenjena) fSpremenjeno = true;
    return fTek->obdelaj(v);
}

void osveziFiksno(TKVS& kvs, const TOpisDruzine& o, const std::function<void(TFiksniTek&)>& zanke) {
    // 1.–5.
    uraStart(kvs);
    // The in-progress mark lives for the whole run; izhod, declared after it, is destroyed before
    // it.
    TPrenosVTeku tece(kvs);
    TIzhod izhod(kvs, o);
    // Clears a stop request left by an earlier run.
    kvs.pKonec = false;
    if (o.osveziEnabled) *o.osveziEnabled = false;
    TFiksniTek t(kvs, o);
    // A null samoPreverjanje means a normal writing run.
    t.fSamoPreverjanje = o.samoPreverjanje && *o.samoPreverjanje;
    // The TTek works over the flattened counter fields, so indeks(tabela, s) addresses the same
    // field in both.
    t.fTek.emplace(kvs, stevciOpisa(o), TFiksniTek::Napak);
    t.fTek->samoPreverjanje(t.fSamoPreverjanje);
    t.fTek->vrstaRegistra(o.vrsta);
    for (size_t i = 0; i < o.tabele.size(); ++i) {
        const int n = static_cast<int>(i);
        TTabelaTeka tt;
        // The summary table name is the label's first word: "  HOMA.KA000HED  INS:" trims to
        // "HOMA.KA000HED  INS:", and left of the first space gives "HOMA.KA000HED"; with no space
        // indexOf is -1 and left keeps the whole text.
        tt.ime = o.tabele[i].oznaka.trimmed();
        tt.ime = tt.ime.left(tt.ime.indexOf(u' '));
        tt.oznaka = o.tabele[i].oznaka;
        tt.prebranih = t.indeks(n, TFiksniTek::Prebranih);
        tt.novih = t.indeks(n, TFiksniTek::Novih);
        tt.razlicnih = t.indeks(n, TFiksniTek::Popravkov);
        tt.napak = t.indeks(n, TFiksniTek::Napak);
        tt.zUpd = o.zUpd;
        tt.praznaNic = true;
        t.fTek->dodajTabelo(tt);
    }
    t.fTek->pocistiStevce();
    // Lets the page show the cleared counters before any work.
    kvs.ui.obdelajSporocila();
    // a table refused before its first row: every table journaled so, registry "D", no
    // closing message
    const auto zavrni = [&](const QString& razlog) {
        for (size_t i = 0; i < o.tabele.size(); ++i)
            t.fTek->zavrniTabelo(static_cast<int>(i), i == 0 ? razlog : QString());
        if (t.fRez) t.fRez->zapri();
        TTek::TZakljucek z;
        z.brezSporocil = true;
        z.vrstaRegistra = o.vrsta;
        t.fTek->zakljuci(z);
    };
    // 6. the result file where its path field says (its folder made there)
    QString pot = lokalnaPot(o.pot ? *o.pot : kvs.currSaveDir);
    if (!pot.isEmpty() && !pot.endsWith(u'/')) pot += u'/';
    // The result file is opened before the checks, so a refused run still leaves a file with its
    // title line.
    t.fRez.emplace(pot + QStringLiteral("rezultati/") + o.datotekaRezultata);
    t.fRez->vrstica(o.naslov);
    t.fTek->rezultatNapak(&*t.fRez, [&t] { return t.fVrsticaNapake; });
    // 7. the files where they are read: currSaveDir
    for (const QString& ime : o.obstajati)
        if (TManifestPrenosa::poisciVImeniku(kvs.currSaveDir, ime).isEmpty())
            return zavrni(QStringLiteral("Datoteka ") + kvs.currSaveDir + ime +
                          QStringLiteral(" ne obstaja"));
    // A table that cannot be opened refuses the run with no reason text.
    for (const TOpisDruzine::TTabela& tab : o.tabele)
        if (!odpriDBF(kvs, *tab.dbf, tab.ime, tab.iskalnoPolje)) return zavrni(QString());
    // the set as its preparation wrote it, before the first write
    QStringList datoteke;
    // Each DBF counts with its memo file: "…/KA900REP.DBF" chopped by four gives "…/KA900REP",
    // then ".DBT".
    for (const TOpisDruzine::TTabela& tab : o.tabele) {
        const QString p = tab.dbf->Filename();
        datoteke << p << p.chopped(4) + QStringLiteral(".DBT");
    }
    datoteke << kvs.currSaveDir + QStringLiteral("ZEVOMEMO.txt");
    // Checked before zanke, so a set that differs from what preparation wrote is refused before
    // any write.
    if (!preveriDatotekePrenosa(kvs, datoteke)) return zavrni(QString());
    // 8.–9. the family's statements and loops
    zanke(t);
    // 10.–13.
    t.fTek->potrdi();
    t.fTek->osveziStevce();
    // Any non-empty error counter field marks the run as failed.
    bool napake = false;
    for (const TOpisDruzine::TTabela& tab : o.tabele)
        napake = napake || !tab.napak->isEmpty();
    if (napake) {
        t.fTek->oznaciNapako();
        // In automated runs too the message goes to a window only when the description asks;
        // otherwise infoMessage handles it.
        if (o.napakaTudiAvtomatsko)
            kvs.ui.sporociloOkno(o.napaka);
        else
            infoMessage(kvs, o.napaka);
    }
    TTek::TZakljucek z;
    z.kajZapisano = t.fSpremenjeno;
    // The path is read before zapri closes the file.
    z.potRezultata = t.fRez->pot();
    t.fRez->zapri();
    // For example a writing run of the forms gives "Konec osveževanja OBRAZCEV " + kvs.tabela + ".
    // PREGLED?" followed by CRLF.
    z.vprasanje = (t.fSamoPreverjanje ? o.konecPreverjanja : o.konecOsvezevanja) + kvs.tabela +
                  QStringLiteral(".       PREGLED?") + sCrlf;
    z.obvestilo = o.konec;
    z.vrstaRegistra = o.vrsta;
    t.fTek->zakljuci(z);
    // 14.
    kvs.ui.pokaziStran(QStringLiteral("TabNull"));
}
