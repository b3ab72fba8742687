#include "slovar.h"

#include <QHashFunctions>

#include <bit>
#include <cstring>

namespace {

std::size_t zgosti(QStringView v) {
    return qHash(v, 0x9e3779b9u);
}

std::uint32_t dolzina(const char16_t* p) {
    std::uint32_t d;
    std::memcpy(&d, p, sizeof d);
    return d;
}

} // namespace

void TSlovarBesedil::rezerviraj(std::size_t n) {
    fBesedila.reserve(n * 20);
    if (n * 2 > fIndeks.size()) povecaj(std::bit_ceil(n * 2));
}

const char16_t* TSlovarBesedil::poisci(QStringView kljuc, std::size_t h) const {
    if (fIndeks.empty()) return nullptr;
    const std::size_t maska = fIndeks.size() - 1;
    const auto h32 = static_cast<std::uint32_t>(h);
    const auto dk = static_cast<std::uint32_t>(kljuc.size());
    for (std::size_t i = h & maska;; i = (i + 1) & maska) {
        const TReza& r = fIndeks[i];
        if (r.mesto == 0) return nullptr;
        if (r.zgoscena != h32) continue;
        const char16_t* p = fBesedila.data() + (r.mesto - 1);
        if (dolzina(p) == dk && std::memcmp(p + 4, kljuc.utf16(), dk * sizeof(char16_t)) == 0)
            return p;
    }
}

void TSlovarBesedil::dodaj(QStringView kljuc, QStringView vrednost) {
    const std::size_t h = zgosti(kljuc);
    if (poisci(kljuc, h)) return;
    if ((fVnosov + 1) * 2 > fIndeks.size()) povecaj(std::max<std::size_t>(64, fIndeks.size() * 2));
    const auto mesto = static_cast<std::uint32_t>(fBesedila.size() + 1);
    const auto dk = static_cast<std::uint32_t>(kljuc.size());
    const auto dv = static_cast<std::uint32_t>(vrednost.size());
    char16_t glava[4];
    std::memcpy(glava, &dk, sizeof dk);
    std::memcpy(glava + 2, &dv, sizeof dv);
    fBesedila.insert(fBesedila.end(), glava, glava + 4);
    fBesedila.insert(fBesedila.end(), kljuc.utf16(), kljuc.utf16() + dk);
    fBesedila.insert(fBesedila.end(), vrednost.utf16(), vrednost.utf16() + dv);
    ++fVnosov;
    const std::size_t maska = fIndeks.size() - 1;
    std::size_t i = h & maska;
    while (fIndeks[i].mesto != 0)
        i = (i + 1) & maska;
    fIndeks[i] = {static_cast<std::uint32_t>(h), mesto};
}

bool TSlovarBesedil::najdi(QStringView kljuc, QString& vrednost) const {
    const char16_t* p = poisci(kljuc, zgosti(kljuc));
    if (!p) return false;
    const std::uint32_t dk = dolzina(p), dv = dolzina(p + 2);
    vrednost = QString(reinterpret_cast<const QChar*>(p + 4 + dk), dv);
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
