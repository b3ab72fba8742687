/*
 * Implements the text map. Each entry is appended to one byte vector as a four-byte header of key
 * and value lengths, followed by the UTF-8 key and value. A power-of-two slot table with linear
 * probing stores each entry's 32-bit hash and its offset plus one. dodajUtf8 grows the table so it
 * stays at most half full before inserting; najdi encodes the key into a reused buffer and probes
 * with the same hash.
 */
#include "slovar.h"

#include <QHashFunctions>
#include <QStringEncoder>

#include <bit>
#include <cstring>

namespace {

std::size_t zgosti(QByteArrayView v) {
    // A fixed seed, so the hash stored by dodajUtf8 and the hash najdi computes for the same bytes
    // agree.
    return qHash(v, 0x9e3779b9u);
}

// The text in UTF-8 into the buffer, which keeps its room.
void vUtf8(QStringView v, QByteArray& cilj) {
    // Three bytes per UTF-16 unit is enough for UTF-8: a surrogate pair of two units takes four.
    cilj.resize(v.size() * 3);
    char* konec = reinterpret_cast<char*>(
        QStringEncoder(QStringEncoder::Utf8).appendToBuffer(cilj.data(), v));
    cilj.resize(konec - cilj.data());
}

std::uint16_t dolzina(const char* p) {
    std::uint16_t d;
    std::memcpy(&d, p, sizeof d);
    return d;
}

} // namespace

void TSlovarBesedil::rezerviraj(std::size_t n) {
    fBesedila.reserve(n * 20);
    // n entries need at least 2n slots, and bit_ceil rounds up to a power of two; for example, n =
    // 100 gives 256 slots.
    if (n * 2 > fIndeks.size()) povecaj(std::bit_ceil(n * 2));
}

const char* TSlovarBesedil::poisci(QByteArrayView kljuc, std::size_t h) const {
    if (fIndeks.empty()) return nullptr;
    const std::size_t maska = fIndeks.size() - 1;
    const auto h32 = static_cast<std::uint32_t>(h);
    // The loop ends because the table is never more than half full, so an empty slot is always
    // reached.
    for (std::size_t i = h & maska;; i = (i + 1) & maska) {
        const TReza& r = fIndeks[i];
        if (r.mesto == 0) return nullptr;
        // Only the low 32 bits of the hash are compared first; the stored length and bytes then
        // decide.
        if (r.zgoscena != h32) continue;
        const char* p = fBesedila.data() + (r.mesto - 1);
        if (dolzina(p) == kljuc.size() && std::memcmp(p + 4, kljuc.data(), kljuc.size()) == 0)
            return p;
    }
}

void TSlovarBesedil::dodaj(QStringView kljuc, QStringView vrednost) {
    dodajUtf8(kljuc.toUtf8(), vrednost.toUtf8());
}

void TSlovarBesedil::dodajUtf8(QByteArrayView kljuc, QByteArrayView vrednost) {
    // longer texts are not kept: the look-up then asks the database, as for any key not here
    if (kljuc.size() > 0xffff || vrednost.size() > 0xffff) return;
    const std::size_t h = zgosti(kljuc);
    if (poisci(kljuc, h)) return;
    // Offsets are kept in 32 bits, with 0 reserved for empty slots, so the block must stay below 4
    // GiB.
    if (fBesedila.size() + 4 + kljuc.size() + vrednost.size() >= 0xffffffffu) return;
    // Example: with 32 entries in 64 slots, a 33rd gives 66 > 64, and the table doubles to 128.
    if ((fVnosov + 1) * 2 > fIndeks.size()) povecaj(std::max<std::size_t>(64, fIndeks.size() * 2));
    const auto mesto = static_cast<std::uint32_t>(fBesedila.size() + 1);
    const auto dk = static_cast<std::uint16_t>(kljuc.size());
    const auto dv = static_cast<std::uint16_t>(vrednost.size());
    char glava[4];
    std::memcpy(glava, &dk, sizeof dk);
    std::memcpy(glava + 2, &dv, sizeof dv);
    fBesedila.insert(fBesedila.end(), glava, glava + 4);
    fBesedila.insert(fBesedila.end(), kljuc.data(), kljuc.data() + kljuc.size());
    fBesedila.insert(fBesedila.end(), vrednost.data(), vrednost.data() + vrednost.size());
    ++fVnosov;
    const std::size_t maska = fIndeks.size() - 1;
    std::size_t i = h & maska;
    while (fIndeks[i].mesto != 0)
        i = (i + 1) & maska;
    fIndeks[i] = {static_cast<std::uint32_t>(h), mesto};
}

bool TSlovarBesedil::najdi(QStringView kljuc, QString& vrednost) const {
    vUtf8(kljuc, fKljuc);
    const char* p = poisci(fKljuc, zgosti(fKljuc));
    if (!p) return false;
    const std::uint16_t dk = dolzina(p), dv = dolzina(p + 2);
    vrednost = QString::fromUtf8(p + 4 + dk, dv);
    return true;
}

void TSlovarBesedil::povecaj(std::size_t reze) {
    std::vector<TReza> indeks(reze);
    const std::size_t maska = reze - 1;
    for (const TReza& r : fIndeks) {
        if (r.mesto == 0) continue;
        std::size_t i = r.zgoscena & maska; // the low bits of the hash are kept in the slot
        while (indeks[i].mesto != 0)
            i = (i + 1) & maska;
        indeks[i] = r;
    }
    fIndeks.swap(indeks);
}
