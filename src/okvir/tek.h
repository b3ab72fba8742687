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

class TKVS;
class TPoizvedba;

// While a transfer runs, the message rounds it lets through cannot start another one: the
// handlers that start a transfer (or change what the running one reads) ask prenosTece first.
class TPrenosVTeku {
public:
    explicit TPrenosVTeku(TKVS& kvs);
    ~TPrenosVTeku();
    TPrenosVTeku(const TPrenosVTeku&) = delete;
    TPrenosVTeku& operator=(const TPrenosVTeku&) = delete;

private:
    TKVS& fKvs;
    bool fPrej;
};
bool prenosTece(const TKVS& kvs);

// The table's triggers off for the run and on again however it ends: vklopi() on the normal
// path (its error is the run's), the destructor on any other (an error there must not hide the
// one that ended the run).
class TStrazaProzilcev {
public:
    TStrazaProzilcev(TKVS& kvs, QString lastnik, QString tabela);
    // triggers switched by the family's own statements (mode "DISABLE" / "ENABLE")
    using TPreklop = std::function<void(const QString& nacin)>;
    explicit TStrazaProzilcev(TPreklop preklopi);
    ~TStrazaProzilcev();
    void vklopi();

private:
    TPreklop fPreklopi;
    bool fIzklopljeni = true;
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

class TTek {
public:
    // stevci: the page model's counter boxes (empty means 0); napake: the index of the errors'
    // counter among them. vsakih: rows between message rounds.
    TTek(TKVS& kvs, std::vector<QString*> stevci, int napake, int vsakih = 100);
    ~TTek();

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
    // The kind of the row in hand, for the round-trip figures.
    void vrstaVrstice(TVrstaVrstice v) { fVrsta = v; }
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
    // run is automated; the journal lines; the registry row (when vrstaRegistra is given).
    struct TZakljucek {
        QString vprasanje, obvestilo, potRezultata;
        bool kajZapisano = false;
        QStringList dnevnik;
        QString vrstaRegistra;
        // a check-only run: its registry row is "P", never the "N" that the replication's
        // incremental preparation takes for the table's last refresh
        bool samoPreverjanje = false;
    };
    void zakljuci(const TZakljucek& z);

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
    enum { Zacetek, Vrstice, Konec } fFaza = Zacetek;
    quint64 fKrogiPrej = 0, fPripravPrej = 0;
    void zapisiKroge(); // the round trips since the last call go to the row in hand
};
