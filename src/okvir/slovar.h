#pragma once
// A compact map of texts to texts for large read-once tables (a master's keys to its ids): the
// texts in UTF-8 in one block and an open-addressed index of (hash, place) beside them, so that a
// look-up touches two places in memory; about 20 bytes per entry beside the texts themselves (a
// QHash of QStrings takes some 150).

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

class TSlovarBesedil {
public:
    void rezerviraj(std::size_t n);
    // Adds the pair unless the key is there already (the first stays).
    void dodaj(QStringView kljuc, QStringView vrednost);
    void dodajUtf8(QByteArrayView kljuc, QByteArrayView vrednost);
    // The value, or false when the key is not there.
    bool najdi(QStringView kljuc, QString& vrednost) const;
    std::size_t velikost() const { return fVnosov; }

private:
    struct TReza {
        std::uint32_t zgoscena = 0;
        std::uint32_t mesto = 0; // the entry's offset in fBesedila + 1; 0: empty
    };
    std::vector<char> fBesedila; // each entry: key length, value length (two bytes each), texts
    std::vector<TReza> fIndeks;
    std::size_t fVnosov = 0;
    mutable QByteArray fKljuc; // the key looked up, in UTF-8 (its room kept between look-ups)
    const char* poisci(QByteArrayView kljuc, std::size_t h) const;
    void povecaj(std::size_t reze); // the index rebuilt with this many slots (a power of two)
};
