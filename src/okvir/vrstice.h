#pragma once
// The target table's rows read in bulk: every row's key and compared columns in one query at the
// start of a refresh, so that a row that is unchanged costs no statement and a changed or new row
// costs only its writes. Kept compactly (blocks of UTF-8 text and an open-addressed index):
// about 30 bytes per row and 4 per column beside the values' own text.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "nacrt.h"

class TKVS;
class TPoizvedba;

// What a bulk read reads: every row of the table with its key columns first (in the key's
// order), then the columns a refresh compares or reads.
struct TOpisBranja {
    QString tabela;     // owner.table: its row count decides whether to read
    QString vseVrstice; // the query (TIskanjeVrstice composes it from the parts below)
    std::vector<TKljucNacrta> kljuci;
    // the parts of TIskanjeVrstice's two queries: each key column's expression (empty: its
    // name), the columns after the key, which rows count, which of several answers first
    std::vector<QString> izrazi;
    QStringList stolpci;
    QString pogoj, vrstniRed;
    // a key the target holds more than once is asked (a family for which that is the row's
    // error); else the first row read answers, as the existence query's first row would
    bool dvojniVprasaj = false;
};

// The one bulk read of every refresh: the general tables, SKS and the table steps of the
// palettes and groups.
class TObstojeceVrstice {
public:
    explicit TObstojeceVrstice(TOpisBranja opis);
    explicit TObstojeceVrstice(const TNacrt& nacrt);

    // Reads the rows when that costs fewer round trips than one existence query per DBF row and
    // the table fits the budget; false when every row is to ask the database.
    bool preberi(TKVS& kvs, qint64 vrsticDBF);
    bool aktivno() const { return fAktivno; }

    enum class TOdgovor { Najdena, Ni, Vprasaj };
    // By the key values as the existence query binds them: found (stolpci: the compared columns'
    // texts, as the existence query would read them), not there, or to be asked (a key whose
    // value the hash cannot compare as the database does, or one the run has written).
    TOdgovor poisci(const std::vector<QString>& kljuc, std::vector<QString>& stolpci) const;
    // The found row's trailing blanks of each key, as the target holds them.
    const std::vector<std::uint16_t>& presledkiNajdene() const { return fPresledkiNajdene; }
    // The run wrote this key: its next rows ask the database.
    void zapisano(const std::vector<QString>& kljuc);
    qint64 vrstic() const { return static_cast<qint64>(fVrstic); }

private:
    static constexpr std::size_t glava = 5; // a record's length and written mark
    const TOpisBranja fN;
    bool fAktivno = false;
    static constexpr qsizetype velikostBloka = 4 << 20;
    // records in blocks: length, written mark, the key's bytes (texts without trailing blanks),
    // each key's trailing blanks, then each column (length + UTF-8); a record's place is its
    // block << 32 | its offset in the block
    std::vector<QByteArray> fBloki;
    QByteArray fZapis;                  // the record being built
    std::vector<std::uint64_t> fIndeks; // open addressing: (record offset + 1) << 24 | hash bits
    std::size_t fVrstic = 0;
    mutable QByteArray fKljucIskanja;                     // a looked-up key's bytes
    mutable std::vector<std::uint16_t> fPresledkiIskanja; // … and its trailing blanks
    mutable std::vector<std::uint16_t> fPresledkiNajdene; // the found row's
    // The key's bytes, or false when it is to be asked (or, with prazen, cannot match at all).
    bool kljucIzVezave(const std::vector<QString>& kljuc, QByteArray& b,
                       std::vector<std::uint16_t>& presledki, bool& prazen) const;
    std::int64_t najdi(QByteArrayView kljuc, std::size_t h) const; // record offset, or -1
    void vstavi(std::size_t h, std::uint64_t odmik);
    void povecajIndeks(std::size_t reze);
    void zacniZapis(const QByteArray& kljuc, const std::vector<std::uint16_t>& presledki,
                    std::uint8_t staro);
    bool koncajZapis(std::uint64_t& odmik); // false when there is no room left
    const char* naslov(std::uint64_t odmik) const;
    const char* presledkiZapisa(std::uint64_t odmik) const; // a record's keys' blanks
    void oznaci(std::uint64_t odmik);                       // its rows ask the database
    void opusti(); // everything goes: every row asks the database
};

// The description of a family's look-up in a table of the target's HOMA schema ("KA000HED"):
// its key columns (text or integer; an expression where the look-up compares one), the columns
// after them, which rows count and which of several answers first.
struct TKljucIskanja {
    const char* ime;
    bool niz = true;
    const char* izraz = nullptr;
};
TOpisBranja opisIskanja(const TKVS& kvs, const QString& tabela,
                        std::initializer_list<TKljucIskanja> kljuci, const QStringList& stolpci,
                        const QString& pogoj = {}, const QString& vrstniRed = {});

// A target row by its key, for a family that finds its rows one by one: the bulk read answers
// when it can, else the existence query, composed from the same parts (the same columns after
// the key, the same rows, the same order). A key that is empty (bound as null) finds nothing.
class TIskanjeVrstice {
public:
    // vrsticDBF: the rows that will be looked up (whether the bulk read pays)
    TIskanjeVrstice(TKVS& kvs, TOpisBranja opis, qint64 vrsticDBF);
    ~TIskanjeVrstice();
    enum TIzid { Ni, Najdena, Vec };
    // Vec only where the description asks duplicates (dvojniVprasaj): several rows for the key
    TIzid najdi(const std::vector<QString>& kljuc);
    // the found row's columns after the key, as texts
    const std::vector<QString>& stolpci() const { return fStolpci; }
    // the run wrote the key's row: its next look-ups ask the database
    void zapisano(const std::vector<QString>& kljuc);
    bool vCeloti() const { return fVse->aktivno(); }

private:
    std::optional<TObstojeceVrstice> fVse;
    std::unique_ptr<TPoizvedba> fQ;
    std::vector<TKljucNacrta> fKljuci;
    bool fDvojni;
    std::vector<QString> fStolpci;
};
