#pragma once
// A declarative table step of a refresh and the run that executes steps on the row protocol:
// a family describes each table (its file, the codes it looks up, the existing row, the insert
// and the update with their binds, the update rule) and the frame walks, classifies, counts,
// writes (or only checks), stops and closes out. Also the update rules on timestamp texts and
// a family's memo report in the result folder.

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TKVS;
class TTek;
class TPoizvedba;
class TXBase;

// A timestamp text of either form (dotted or not, with or without the time); invalid when empty
// or unreadable.
QDateTime casIzBesedila(const QString& besedilo);
// The rules "newer" and "different" on real timestamps: an empty target time is older than any
// file time, an empty file time never newer.
bool novejsi(const QString& datotekaCas, const QString& ciljCas);
bool razlicen(const QString& datotekaCas, const QString& ciljCas);

// A table's row of four counters on the page (the run's counters shown there).
struct TPoljaStevcev {
    QString *vseh, *novih, *popr, *nap;
};

// A code of the file row looked up in its table (the number of the first row, 0: missing).
struct TIskanje {
    const char* polje;         // the file's field
    QString stavek;            // the look-up
    const char* spremenljivka; // its text variable
    const char* vrstica;       // the memo line's start for a missing code
    bool prazenJeNull = false; // an empty code is no code (null), not a missing one
};

struct TKorakTabele {
    enum Pravilo { Nikoli, Vedno, Novejsi, Razlicen, RazlicenAliUporabnik };
    size_t datoteka = 0;
    QString oznaka;   // the message name
    QString prozilec; // the trigger switched with "Izklopi trigerje", empty for none
    QString tabela;
    TPoljaStevcev vrsta{};
    std::vector<TIskanje> iskanja;
    // The target row of a file row, in HOMA's `tabela`: by its key, each column equal to a
    // code of the file's field (text) or to a number a look-up found (its index in iskanja).
    // The frame reads the table's rows in bulk when that pays, else asks row by row; of several
    // rows for one key the first by `vrstniRed` answers.
    struct TKljuc {
        const char* stolpec;
        const char* polje = nullptr;
        int iskanje = -1;
    };
    std::vector<TKljuc> kljuc;
    QString vrstniRed; // "stat_061 desc"
    QString vstavi, popravi;
    QString kljucPopravka; // the update's key variable, read from the target row's column
    Pravilo pravilo = Novejsi;
    // the file row's values (and the numbers found) into the insert or the update
    std::function<void(TPoizvedba&, TXBase&, const std::vector<qint64>&, TKVS&)> vezi;
    const char* preskociPrazno = nullptr; // rows with this field empty are not counted at all
    bool enaVrstica = false; // several target rows for the key: an error, none changed
    QString oznakaPopravka;  // the update's message name when it differs
    // a row with missing codes (one line each, counted already); empty: the lines to the memo
    std::function<void(const QStringList& vrstice, TXBase&)> obManjkajocih;
};

// The report added to the memo and saved as the file `datoteka` in the result folder (the extra
// lines after it), then the run's close-out with the journal line " REFRESH " + kind + " : "
// (its mark after it) and the registry row, then the result window or the closing message.
void zakljuciPorocilo(TKVS& kvs, TTek& tek, QStringList& memo, const QString& porocilo,
                      const QString& datoteka, const QString& vrsta, const QStringList& dodatno,
                      const QString& konec);
// The result folder's file `ime` (rezultati/ under the transfer directory, made when missing).
QString potPorocila(TKVS& kvs, const QString& ime);

// A run of table steps on the transfer frame: one table of the run per step, the row protocol
// for inserts and updates, the run's check-only setting, its stop and its close-out.
class TTekKorakov {
public:
    // tabele: the files the steps' `datoteka` indexes
    TTekKorakov(TKVS& kvs, QStringList& memo, std::vector<TXBase*> tabele,
                std::vector<TKorakTabele>& koraki, const QString& vrstaRegistra);
    ~TTekKorakov();
    // every step in order while the run goes on
    void izvedi();
    TTek& tek() { return *fTek; }

private:
    void korak(TKorakTabele& k, int i);
    void vezi(const TKorakTabele& k, TPoizvedba& q, TXBase& t, const std::vector<qint64>& sifre);
    TKVS& kvs;
    QStringList& memo;
    std::vector<TXBase*> fTabele;
    std::vector<TKorakTabele>& fKoraki;
    std::unique_ptr<TTek> fTek;
};
