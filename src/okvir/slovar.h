#pragma once
// A compact map of texts to texts for large read-once tables (a master's keys to its ids): the
// texts in one block, an open-addressed index beside them, about 12 bytes per entry beside the
// texts themselves (a QHash of QStrings takes some 150).

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

class TSlovarBesedil {
public:
    void rezerviraj(std::size_t n);
    // Adds the pair unless the key is there already (the first stays).
    void dodaj(QStringView kljuc, QStringView vrednost);
    // The value, or false when the key is not there.
    bool najdi(QStringView kljuc, QString& vrednost) const;
    std::size_t velikost() const { return fZapisi.size(); }

private:
    std::vector<char16_t> fBesedila;      // each entry: key length, value length, key, value
    std::vector<std::uint32_t> fZapisi;   // each entry's offset
    std::vector<std::uint32_t> fIndeks;   // entry + 1, 0 empty
    std::vector<std::uint32_t> fZgoscene; // each slot's hash, to compare texts only on a match
    std::int64_t poisci(QStringView kljuc, std::size_t h) const;
    void povecaj(std::size_t reze); // the index rebuilt with this many slots (a power of two)
};
