#include "slovar.h"

#include <QHashFunctions>

#include <bit>
#include <cstring>

namespace {
std::size_t zgosti(QStringView v) {
    return qHash(v, 0x9e3779b9u);
}
} // namespace

void TSlovarBesedil::rezerviraj(std::size_t n) {
    fZapisi.reserve(n);
    fBesedila.reserve(n * 20);
    if (n * 2 > fIndeks.size()) povecaj(std::bit_ceil(n * 2));
}

std::int64_t TSlovarBesedil::poisci(QStringView kljuc, std::size_t h) const {
    if (fIndeks.empty()) return -1;
    const std::size_t maska = fIndeks.size() - 1;
    const auto h32 = static_cast<std::uint32_t>(h);
    for (std::size_t i = h & maska;; i = (i + 1) & maska) {
        const std::uint32_t z = fIndeks[i];
        if (z == 0) return -1;
        if (fZgoscene[i] != h32) continue;
        const char16_t* p = fBesedila.data() + fZapisi[z - 1];
        std::uint32_t dk;
        std::memcpy(&dk, p, sizeof dk);
        if (dk == static_cast<std::uint32_t>(kljuc.size()) &&
            std::memcmp(p + 4, kljuc.utf16(), dk * sizeof(char16_t)) == 0)
            return z - 1;
    }
}

void TSlovarBesedil::dodaj(QStringView kljuc, QStringView vrednost) {
    const std::size_t h = zgosti(kljuc);
    if (poisci(kljuc, h) >= 0) return;
    if ((fZapisi.size() + 1) * 2 > fIndeks.size())
        povecaj(std::max<std::size_t>(64, fIndeks.size() * 2));
    const auto odmik = static_cast<std::uint32_t>(fBesedila.size());
    const auto dk = static_cast<std::uint32_t>(kljuc.size());
    const auto dv = static_cast<std::uint32_t>(vrednost.size());
    char16_t glava[4];
    std::memcpy(glava, &dk, sizeof dk);
    std::memcpy(glava + 2, &dv, sizeof dv);
    fBesedila.insert(fBesedila.end(), glava, glava + 4);
    fBesedila.insert(fBesedila.end(), kljuc.utf16(), kljuc.utf16() + dk);
    fBesedila.insert(fBesedila.end(), vrednost.utf16(), vrednost.utf16() + dv);
    fZapisi.push_back(odmik);
    const std::size_t maska = fIndeks.size() - 1;
    std::size_t i = h & maska;
    while (fIndeks[i] != 0)
        i = (i + 1) & maska;
    fIndeks[i] = static_cast<std::uint32_t>(fZapisi.size());
    fZgoscene[i] = static_cast<std::uint32_t>(h);
}

bool TSlovarBesedil::najdi(QStringView kljuc, QString& vrednost) const {
    const std::int64_t z = poisci(kljuc, zgosti(kljuc));
    if (z < 0) return false;
    const char16_t* p = fBesedila.data() + fZapisi[static_cast<std::size_t>(z)];
    std::uint32_t dk, dv;
    std::memcpy(&dk, p, sizeof dk);
    std::memcpy(&dv, p + 2, sizeof dv);
    vrednost = QString(reinterpret_cast<const QChar*>(p + 4 + dk), dv);
    return true;
}

void TSlovarBesedil::povecaj(std::size_t reze) {
    std::vector<std::uint32_t> indeks(reze, 0), zgoscene(reze, 0);
    const std::size_t maska = reze - 1;
    for (std::size_t z = 0; z < fZapisi.size(); ++z) {
        const char16_t* p = fBesedila.data() + fZapisi[z];
        std::uint32_t dk;
        std::memcpy(&dk, p, sizeof dk);
        const std::size_t h = zgosti(QStringView(p + 4, dk));
        std::size_t i = h & maska;
        while (indeks[i] != 0)
            i = (i + 1) & maska;
        indeks[i] = static_cast<std::uint32_t>(z + 1);
        zgoscene[i] = static_cast<std::uint32_t>(h);
    }
    fIndeks.swap(indeks);
    fZgoscene.swap(zgoscene);
}
