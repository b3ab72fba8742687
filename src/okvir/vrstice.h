#pragma once
// The target table's rows read in bulk: every row's key and compared columns in one query at the
// start of a refresh, so that a row that is unchanged costs no statement and a changed or new row
// costs only its writes. Kept compactly (blocks of UTF-8 text and an open-addressed index):
// about 30 bytes per row and 4 per column beside the values' own text.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <vector>

#include "nacrt.h"

class TKVS;

// What a bulk read reads: every row of the table with its key columns first (in the key's
// order), then the columns a refresh compares or reads.
struct TOpisBranja {
    QString tabela;     // owner.table: its row count decides whether to read
    QString vseVrstice; // the query
    std::vector<TKljucNacrta> kljuci;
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
