#pragma once
// The run of a refresh: counters on the page model, the stop flag and the message round, result
// lines, one write step with its error question, commit groups, the trigger guard, the transfer
// in progress and the close-out. Every refresh runs in it; a family adds its statements and loop.

#include "rezultat.h"
#include "seja.h"
#include "uistoritve.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class EBazaNapaka;
class TKVS;
class TPoizvedba;
class TZaklep;

// While a transfer runs, the message rounds it lets through cannot start another one: the
// handlers that start a transfer (or change what the running one reads) ask prenosTece first.
// The first mark of a refresh takes its target installation's lock, the first of a preparation
// its transfer directory's (EZaklenjeno when another run holds it); both are released with it.
enum class TVrstaPrenosa { Osvezevanje, Priprava };
class TPrenosVTeku {
public:
    explicit TPrenosVTeku(TKVS& kvs, TVrstaPrenosa vrsta = TVrstaPrenosa::Osvezevanje);
    ~TPrenosVTeku();
    TPrenosVTeku(const TPrenosVTeku&) = delete;
    TPrenosVTeku& operator=(const TPrenosVTeku&) = delete;

private:
    TKVS& fKvs;
    bool fPrej;
    bool* fDrzi = nullptr; // the run's "holds this kind's lock", set by this mark
    std::unique_ptr<TZaklep> fZaklep;
};
bool prenosTece(const TKVS& kvs);

// The one trigger switcher of every refresh: the triggers off for the run and on again however it
// ends, each switched table recorded first in ZEVO_UTIL.KVS_PROZILCI so that the next login
// switches on what a killed run left off. A check-only run switches nothing. prozilci: the
// family's own triggers (on the table); none: every trigger the dictionary lists for the table.
// A switch that fails is said (message and journal); one that cannot be switched on again marks
// the run failed and keeps its record, so the next login tries again.
class TStrazaProzilcev {
public:
    TStrazaProzilcev(TKVS& kvs, QString lastnik, QString tabela, QStringList prozilci = {},
                     bool samoPreverjanje = false);
    ~TStrazaProzilcev();
    TStrazaProzilcev(const TStrazaProzilcev&) = delete;
    TStrazaProzilcev& operator=(const TStrazaProzilcev&) = delete;
    void vklopi();

private:
    TKVS& fKvs;
    QString fLastnik, fTabela;
    QStringList fProzilci;
    bool fIzklopljeni = false;
    void sporoci(const QString& kaj, const EBazaNapaka& e);
};

// How a failed write is met: the families differ in these.
struct TPravilaNapake {
    QString predpona = QStringLiteral("NAPAKA "); // the question's first text
    int tipSporocila = tsOpozorilo;
    bool vprasaj = true;        // false: counted and reported, never asked ("brez sporočil")
    bool potrdiTakoj = true;    // false: the family commits or rolls back a whole definition
    bool vrsticaObvezna = true; // a write that changes no row is an error of that row
};

// Where a row's round trips went: the row kinds a refresh reports (TKrogiTeka's order).
enum class TVrstaVrstice { Preskocena, Enaka, Spremenjena, Nova };

// A table of a run, as its journal line, its report entry and the exit status tell it: its
// name and which of the run's counters hold its rows (-1: none).
struct TTabelaTeka {
    QString ime;    // "HOMA.KA000HED"
    QString oznaka; // what its journal line carries after the user, up to the first count
    int prebranih = -1, novih = -1, razlicnih = -1, napak = -1;
    // the rows written; -1: the journal counts the rows met (the fixed families' boxes)
    int vstavljenih = -1, popravljenih = -1;
    bool zUpd = true;       // the journal line carries "  UPD:"
    bool praznaNic = false; // a count of 0 is written as the family's empty box
    enum TStanje { Tece, Koncana, Zavrnjena, Prekinjena } stanje = Tece;
};

// One row of the row protocol, as the family classified it: the frame counts it, writes its
// result lines, writes it (unless the run only checks), keeps the family's map current and
// records its kind for the round-trip figures.
struct TVrsticaProtokola {
    TVrstaVrstice vrsta = TVrstaVrstice::Enaka;
    int tabela = 0;
    QStringList rezultat;                        // "NOVO: …" or "POPR: …" and what differs
    // the result lines only once the row is written (or would be): a failed write's line is
    // the error's, with the database's reason
    bool rezultatPoZapisu = false;
    TPoizvedba* stavek = nullptr;                // the write; none: counted and reported only
    // binds and numbering, only for a real write; false: not written (the family said why)
    std::function<bool(TPoizvedba&)> vezi;
    std::function<void(TPoizvedba&)> clobi;      // CLOB texts through the write's locators
    std::function<void()> zapisano;              // the family's map after a successful write
    std::function<QString()> opis;               // the row, for the error question
    const TPravilaNapake* pravila = nullptr;
};

class TTek {
public:
    // stevci: the page model's counter boxes (empty means 0); napake: the index of the errors'
    // counter among them. vsakih: rows between message rounds.
    TTek(TKVS& kvs, std::vector<QString*> stevci, int napake, int vsakih = 100);
    ~TTek();

    // The run's tables (the journal lines, report entries and status come from them) and
    // whether it only checks: then nothing is written, numbered, deleted or switched.
    int dodajTabelo(TTabelaTeka t);
    TTabelaTeka& tabela(int i) { return fTabele[static_cast<size_t>(i)]; }
    size_t tabel() const { return fTabele.size(); }
    void samoPreverjanje(bool da) { fSamoPreverjanje = da; }
    bool samoPreverjanje() const { return fSamoPreverjanje; }
    // The registry's kind of the run, for a close-out that an error forces.
    void vrstaRegistra(const QString& v) { fVrstaRegistra = v; }
    // The walk of table i begins (its errors go to its counter) and ends at its last row.
    void zacniTabelo(int i, qint64 vseh);
    void koncajTabelo(int i);
    // Table i was refused before its first row: the reason is said and it is journaled so.
    void zavrniTabelo(int i, const QString& razlog);
    // The row protocol; true when the row was written (or would be, in a check-only run).
    bool obdelaj(const TVrsticaProtokola& v);
    // A statement that is no row's write (the link deletion, a transaction's end): run unless
    // the run only checks. False when it failed (the error is the run's, as zapisi's).
    bool izvediStavek(TPoizvedba& q, const std::function<QString()>& opis,
                      const TPravilaNapake& pravila = {});
    // A difference no table counts (the groups' link deletion): a check-only run reports it.
    void razlika() { fRazlike = true; }
    // The run's failed-write lines go here too (the families whose report is a memo).
    void obNapaki(std::function<void(const QString& opis, const QString& razlog)> f) {
        fObNapaki = std::move(f);
    }
    // The journal lines of the tables (marks after the counters), for families that keep
    // the standard layout.
    QStringList vrsticeDnevnika() const;

    int& stevec(int i) { return fStevci[static_cast<size_t>(i)].n; }
    int stevec(int i) const { return fStevci[static_cast<size_t>(i)].n; }
    void pocistiStevce();
    void osveziStevce();

    // The next row: counted in counter `zapisov`; every N rows the counters are shown and the
    // window processes its messages. False once the run is to end (stop flag or "&Ne").
    bool vrstica(int zapisov);
    bool tece() const;
    // What the rows being walked are: an unattended run on a terminal shows its progress on
    // standard error (table, rows done of all, rate), never in files.
    void napredek(const QString& tabela, qint64 vseh);
    void ustavi() { fNadaljuj = false; }
    // The kind of the row in hand, for the round-trip figures. A row whose children are
    // written too (a form and its fields) is of its children's kind when that is more.
    void vrstaVrstice(TVrstaVrstice v) { fVrsta = v; }
    void vrstaVsaj(TVrstaVrstice v) {
        if (v > fVrsta) fVrsta = v;
    }
    // The rows are done: what follows is the close-out's (zakljuci does it too).
    void koncajVrstice();

    // One write: executed (a savepoint first in commit groups), its CLOB texts through the
    // locator (clobi), committed (or kept for the group's commit), counted in `uspeh` (unless it is
    // negative: a family that counts the rows it meets, not the writes). A database
    // error is rolled back (to the row's savepoint), counted, marks the run's result "D" and,
    // unless the run is automated, asks whether to go on. True when the write succeeded.
    bool zapisi(TPoizvedba& q, int uspeh, const std::function<QString()>& opis,
                const std::function<void(TPoizvedba&)>& clobi = {},
                const TPravilaNapake& pravila = {});
    // Where failed writes are reported besides the counter and the question: a line "NAPAKA: "
    // with the row's key (kljuc: the key text as the result lines write it) and the reason.
    void rezultatNapak(TRezultat* rez, std::function<QString()> kljuc) {
        fRez = rez;
        fKljucNapake = std::move(kljuc);
    }
    // The error side of zapisi, for a failure met elsewhere in a write step.
    void napakaZapisa(const QString& sporocilo, const std::function<QString()>& opis,
                      const TPravilaNapake& pravila = {}, const QString& stavek = {});
    QString rezultat() const { return fNapaka ? QStringLiteral("D") : QStringLiteral("N"); }
    // Which counter a failed write adds to (families with a counter per table).
    void stevecNapak(int i) { fNapake = i; }
    void oznaciNapako() { fNapaka = true; }
    // Commits what the run holds (the last commit group); done before questions and at the end.
    void potrdi();

    // The close-out: the closing question (when kajZapisano) or the info message, unless the
    // run is automated; the journal lines (the tables' own unless the family gives its
    // report's, which then carries the run's mark); the registry row (when vrstaRegistra is
    // given: "D" after any error, refusal or stop; "P" for a check-only run; else "N"); each
    // table's report entry; the run's status (an error, or a check-only run's differences).
    struct TZakljucek {
        QString vprasanje, obvestilo, potRezultata;
        bool kajZapisano = false;
        QStringList dnevnik;
        QString vrstaRegistra;
        bool brezSporocil = false; // no closing question or message (a refused run)
    };
    void zakljuci(const TZakljucek& z);
    // The mark of the run's journal lines: "  SAMO PREVERJANJE", "  PREKINJENA", …
    QString oznakaTabele(const TTabelaTeka& t) const;
    // "Prekini" or a signal (not the operator's "&Ne", which ends only the rows' walk)
    bool prekinjen() const;

private:
    struct TStevec {
        int n = 0;
        QString* polje = nullptr;
    };
    TKVS& fKvs;
    std::vector<TStevec> fStevci;
    int fNapake;
    int fIzpisanihNapak = 0;  // row errors said on standard error in batch mode
    QStringList fStavkiNapak; // failing statements already shown in the result file
    int fVsakih;
    int fCommitVsakih;
    int fVGrupi = 0; // rows written since the last commit
    TRezultat* fRez = nullptr;
    std::function<QString()> fKljucNapake;
    bool fNadaljuj = true;
    bool fNapaka = false;
    struct {
        QString tabela;
        qint64 vseh = 0, storjenih = 0, zacetek = 0, zadnjic = 0;
        bool izpisano = false;
    } fNapredek;
    void izpisiNapredek(bool konec);
    TVrstaVrstice fVrsta = TVrstaVrstice::Preskocena;
    std::vector<TTabelaTeka> fTabele;
    bool fSamoPreverjanje = false;
    bool fZakljuceno = false;
    bool fRazlike = false;
    QString fVrstaRegistra;
    std::function<void(const QString&, const QString&)> fObNapaki;
    QString vrsticaDnevnika(const TTabelaTeka& t, bool prva) const;
    int stevilo(int i) const { return i >= 0 ? stevec(i) : 0; }
    enum { Zacetek, Vrstice, Konec } fFaza = Zacetek;
    quint64 fKrogiPrej = 0, fPripravPrej = 0;
    int fPrekiniPo = 0, fVrsticTeka = 0; // KVS_PREKINI_PO_VRSTICAH
    void zapisiKroge(); // the round trips since the last call go to the row in hand
};
