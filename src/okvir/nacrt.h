#pragma once
// The plan of a refresh: its columns with their kinds, keys, master columns, the existence,
// insert and update statements and the numbering mode, worked out once before the first row
// from a structure record passed in as a value.

#include "kontekst.h"
#include "vrsta.h"

#include <QString>
#include <QStringList>

#include <array>

#include <functional>
#include <utility>
#include <vector>

class TPoizvedba;

// A structure record (what a structure file says), as a value of its own.
struct TStruktura {
    QString tabela;         // as read, schema names substituted
    QString tabelaZapisana; // as the file writes it (the long-text keys)
    std::array<tipKljuc, 6> aKljuc{};
    std::array<tipKolone, 101> aKolone{};
    QString poljeAuto, sekAuto;
};
TStruktura strukturaKonteksta(const TKVS& kvs);

// One statement of the plan: its text as lines and its variables.
struct TIzjava {
    QStringList vrstice;
    std::vector<std::pair<QString, TTipSpremenljivke>> spremenljivke;
    QStringList memo; // MEMO columns whose text goes through `returning … into`
    bool prazna() const { return vrstice.isEmpty(); }
    // Sets the text and declares the variables on a statement of the run.
    void pripravi(TPoizvedba& q) const;
};

struct TStolpecNacrta {
    tipKolone k;
    TVrstaStolpca vrsta;
    int master = -1;         // index of its master translation, or -1
    bool vInsertu = false;   // bound from the DBF into the insert (not the auto field, not MEMO)
    bool primerjan = false;  // compared with the database (the U flag, ticked)
    bool nastavljen = false; // in the update's set list
    int kljuc = -1;          // index among the keys when it is one
};

struct TKljucNacrta {
    QString ime;
    int stolpec = -1;   // the column of the same name, or -1
    bool niz = true;    // bound as text (else as an integer)
    bool datum = false; // a DATE key
    int dopolniDo = -1; // a CHAR key's length (kljucIzBesedila), else -1
    // a text key whose trailing blanks the DBF cannot carry: found in the target as held there,
    // with or without them
    bool brezPresledkov = false;
};

enum class TNacinStevilcenja { Brez, Sekvenca, Maks };

struct TNacrt {
    QString tabela, tabelaZapisana;
    QString imeTabele; // without its owner
    QString predpona;  // the owner and its point, or empty
    QString poljeAuto, sekAuto;
    std::vector<TStolpecNacrta> stolpci;
    std::vector<TKljucNacrta> kljuci;
    std::vector<int> primerjani;  // compared columns, in column order
    std::vector<int> nastavljeni; // the update's set list, in column order
    std::vector<int> mastri;      // columns translated through masters (at most four)
    TIzjava insert, update, obstoj;
    QString vseVrstice; // the bulk read: keys (dates in full) and compared columns of every row
    TNacinStevilcenja stevilcenje = TNacinStevilcenja::Brez;
    bool getSequence = false, nextval = false;
    QString napakaStevilcenja; // the message that ends the run before any row, or empty

    bool imaUpdate() const { return !update.prazna(); }
    int indeksStolpca(const QString& ime) const; // -1 when not a column
};

// Whether reading a whole table (its rows counted first) costs fewer round trips than asking once
// per DBF row, within the memory budget; its row count, or -1 when it is to be asked row by row.
qint64 vrsticZaBranjeVCeloti(TKVS& kvs, const QString& tabela, qint64 vrsticDBF);

// The entries of a structure record's array up to the first without a name, at most najvec.
template <class T, std::size_t N> int steviloImen(const std::array<T, N>& polja, int najvec) {
    int n = 0;
    while (n < najvec && n < static_cast<int>(N) &&
           !polja[static_cast<size_t>(n)].imePolja.isEmpty())
        ++n;
    return n;
}

// Before the first write: the DBF has a field for every column the plan reads from it, and a
// character field is not shorter than what the column's values need (the structure editor's
// mapping, at most 255); raises EKVSNapaka naming the field otherwise (values would arrive
// empty or cut).
void preveriPoljaDBF(const TNacrt& n, TXBase& dbf);

// The general refresh's plan. `posodobi` says whether a column's box is ticked; `napacenTip`
// hears of a type word no bind rule knows. Names that go into statement texts must be plain
// identifiers (EKVSNapaka otherwise).
TNacrt nacrtOsvezevanja(const TStruktura& s, const std::function<bool(const QString&)>& posodobi,
                        const std::function<void(const QString&)>& napacenTip);
