#pragma once
// The fixed-refresh frame: what every fixed family's refresh does around its row loops — the
// result file and title, the existence and manifest checks, the counters, the write step with
// its question, the journal's summary lines, the registry, the closing question — driven by a
// description of the family. A family adds its statements and loops.

#include "rezultat.h"
#include "tek.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class TKVS;
class TPoizvedba;
class TXBase;

struct TOpisDruzine {
    // a table of the family: its DBF (read from currSaveDir), the search field (empty for the
    // parent) and the page's four counters with the summary line's label ("  HOMA.KA000HED  INS:")
    struct TTabela {
        TXBase* dbf = nullptr;
        QString ime, iskalnoPolje, oznaka;
        QString *prebranih = nullptr, *novih = nullptr, *popravkov = nullptr, *napak = nullptr;
    };
    std::vector<TTabela> tabele;
    QString naslov;            // the result file's title line
    QString datotekaRezultata; // under <path field>rezultati/ ("SKS.rez")
    QString* pot = nullptr;    // the page's path field
    QStringList obstajati;     // files that must be in currSaveDir, checked in order
    bool* samoPreverjanje = nullptr;
    bool* osveziEnabled = nullptr;              // disabled for the run (null: left alone)
    QString vrsta;                              // the registry's kind ("SKS")
    QString napaka;                             // the message when any error counter is not empty
    bool napakaTudiAvtomatsko = false;          // ... shown in automated runs too
    QString konecPreverjanja, konecOsvezevanja; // the closing question's first words
    QString konec;                              // the closing message when nothing changed
    bool zUpd = true;                           // the summary lines carry "  UPD:"
};

// One run of a fixed refresh. The family's loops get it: the counters (four per table, in the
// description's order), the statements' texts, the write step and the result lines.
class TFiksniTek {
public:
    enum { Prebranih, Novih, Popravkov, Napak }; // a table's counters, from stevec(tabela, …)

    TFiksniTek(TKVS& kvs, const TOpisDruzine& opis);
    TKVS& kvs() { return fKvs; }
    TTek& tek() { return *fTek; }
    TRezultat& rezultat() { return *fRez; }
    bool samoPreverjanje() const { return fSamoPreverjanje; }

    int indeks(int tabela, int stevec) const { return tabela * 4 + stevec; }
    int& stevec(int tabela, int s) { return fTek->stevec(indeks(tabela, s)); }
    // A statement of the family: its text through the schema substitution, its binds declared.
    void pripravi(TPoizvedba& q, const QStringList& vrstice,
                  const std::vector<std::pair<QString, int>>& spremenljivke);
    // The walk of a table from its first record while the run goes on; each row counted read.
    bool naslednja(int tabela, bool prva);
    // The row protocol for a row of the family's table `tabela`: counted, its result lines, its
    // write unless the run only checks, the family's map kept current. A failed write is rolled
    // back, counted in the table's errors, the result line `vrsticaNapake` with the database's
    // reason, and the question (prefix `predpona`, then opis) unless `brezSporocil`. (An empty
    // vrsticaNapake: the error goes to the question only. potrdi false: the family ends a
    // parent's transaction itself, with commit or rollback.) True when written or, in a
    // check-only run, when it would be.
    bool obdelaj(TVrsticaProtokola v, int tabela, const QString& vrsticaNapake,
                 const QString& predpona, int tipSporocila, bool brezSporocil,
                 const QString& opis = QString(), bool potrdi = true);

private:
    TPravilaNapake fPravila;
    friend void osveziFiksno(TKVS&, const TOpisDruzine&, const std::function<void(TFiksniTek&)>&);
    TKVS& fKvs;
    const TOpisDruzine& fOpis;
    std::optional<TTek> fTek;
    std::optional<TRezultat> fRez;
    bool fSamoPreverjanje = false;
    bool fSpremenjeno = false;
    QString fVrsticaNapake;
};

// The frame's steps around the family's loops (zanke). Every exit path closes the family's
// tables, rolls back what is open and enables "Osveži" again; an error then rises as before.
void osveziFiksno(TKVS& kvs, const TOpisDruzine& opis,
                  const std::function<void(TFiksniTek&)>& zanke);
