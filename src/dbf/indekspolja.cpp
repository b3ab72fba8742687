/*
 * Implements a hash index from a field value to the ascending record numbers that hold it, with
 * record 0 reserved to mark an empty slot. Each value owns one slot in a power-of-two table probed
 * linearly. The slot keeps the hash and the lowest record. Only a value held by two or more
 * records gets a sorted list in fVec, referenced 1-based so that 0 means none, and freed lists are
 * reused through fProstiVec. A lookup compares the stored hash and then the value read back
 * through fVrednost, so each indexed record's value must stay readable until it is removed.
 */
#include "indekspolja.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include <sys/mman.h>

namespace {
constexpr std::size_t velikaStran = 2u << 20;
} // namespace

// Requests below 2 MiB go to ordinary new. Larger ones are rounded up to a whole multiple of 2
// MiB, which aligned_alloc requires; for example, 3 MiB of slots takes 4 MiB.
template <class T>
T* TIndeksPolja::TAlokator<T>::allocate(std::size_t n) {
    const std::size_t bajtov = n * sizeof(T);
    if (bajtov < velikaStran)
        return static_cast<T*>(::operator new(bajtov));
    const std::size_t zaokrozeno = (bajtov + velikaStran - 1) / velikaStran * velikaStran;
    void* p = std::aligned_alloc(velikaStran, zaokrozeno);
    if (!p)
        throw std::bad_alloc();
    madvise(p, zaokrozeno, MADV_HUGEPAGE); // a hint: without huge pages it works the same
    return static_cast<T*>(p);
}

// Applies the same size test as allocate, so a block goes back to the function that matches the
// one that allocated it, given the same n.
template <class T>
void TIndeksPolja::TAlokator<T>::deallocate(T* p, std::size_t n) {
    if (n * sizeof(T) < velikaStran)
        ::operator delete(p);
    else
        std::free(p);
}

// Instantiated here for the slot type because the member definitions live in this file.
template struct TIndeksPolja::TAlokator<TIndeksPolja::Rez>;

std::uint64_t TIndeksPolja::zgosti(std::string_view k) {
    // FNV-1a, then a final mix so that short keys spread over the low bits too.
    std::uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : k)
        h = (h ^ c) * 1099511628211ULL;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return h;
}

void TIndeksPolja::pocisti() {
    fRezi.clear();
    fVec.clear();
    fProstiVec.clear();
    fZasedenih = 0;
}

// Probing ends only at the value's slot or at an empty one. The table therefore needs a
// power-of-two size, at least one empty slot and a non-empty vector, which is why callers check or
// grow it first.
std::size_t TIndeksPolja::poisci(std::string_view k, std::uint64_t h) const {
    const std::size_t maska = fRezi.size() - 1;
    for (std::size_t i = h & maska;; i = (i + 1) & maska) {
        const Rez& r = fRezi[i];
        if (r.prvi == 0 || (r.zgoscena == h && fVrednost(r.prvi) == k))
            return i;
    }
}

// Doubles from 16 until there are at least twice as many slots as values: n = 100 gives 256. The
// table is never shrunk.
void TIndeksPolja::rezerviraj(std::size_t n) {
    std::size_t reze = 16;
    while (reze < n * 2)
        reze *= 2;
    if (reze > fRezi.size())
        povecaj(reze);
}

// Reinserts each occupied slot by its stored hash, so no value has to be read again and the lists
// in fVec stay where they are. With no argument it doubles, with a floor of 16.
void TIndeksPolja::povecaj(std::size_t reze) {
    std::vector<Rez, TAlokator<Rez>> stari = std::move(fRezi);
    fRezi.assign(std::max<std::size_t>(16, reze ? reze : stari.size() * 2), Rez{});
    const std::size_t maska = fRezi.size() - 1;
    for (const Rez& r : stari) {
        if (r.prvi == 0)
            continue;
        std::size_t i = r.zgoscena & maska;
        while (fRezi[i].prvi != 0)
            i = (i + 1) & maska;
        fRezi[i] = r;
    }
}

void TIndeksPolja::dodaj(std::uint32_t zapis, std::string_view kljuc) {
    // Grows before inserting, so the table is never more than half full and always keeps an empty
    // slot. The first add to an empty table creates 16 slots.
    if ((fZasedenih + 1) * 2 > fRezi.size())
        povecaj();
    const std::uint64_t h = zgosti(kljuc);
    Rez& r = fRezi[poisci(kljuc, h)];
    if (r.prvi == 0) {
        r = Rez{h, zapis, 0};
        ++fZasedenih;
        return;
    }
    // A second record for the value turns the slot into a list, reusing a freed list when one
    // exists; v is the list's 1-based index.
    if (r.vec == 0) {
        std::uint32_t v;
        if (!fProstiVec.empty()) {
            v = fProstiVec.back();
            fProstiVec.pop_back();
        } else {
            fVec.emplace_back();
            v = static_cast<std::uint32_t>(fVec.size());
        }
        fVec[v - 1].assign(1, r.prvi);
        r.vec = v;
    }
    auto& seznam = fVec[r.vec - 1];
    // Appending covers records added in order; otherwise a binary search finds the place to
    // insert.
    if (seznam.back() < zapis)
        seznam.push_back(zapis);
    else
        seznam.insert(std::lower_bound(seznam.begin(), seznam.end(), zapis), zapis);
    // prvi mirrors the smallest record so that najdi can often answer without touching the list.
    r.prvi = seznam.front();
}

void TIndeksPolja::izprazniRez(std::size_t i) {
    // Backward-shift deletion keeps every probe chain unbroken without tombstones.
    const std::size_t maska = fRezi.size() - 1;
    std::size_t prazen = i;
    for (std::size_t j = (i + 1) & maska; fRezi[j].prvi != 0; j = (j + 1) & maska) {
        const std::size_t dom = fRezi[j].zgoscena & maska;
        // Move j into the hole when its home is not between the hole and j (cyclically).
        const bool medNjima = prazen <= j ? (prazen < dom && dom <= j) : (prazen < dom || dom <= j);
        if (!medNjima) {
            fRezi[prazen] = fRezi[j];
            prazen = j;
        }
    }
    // The last position emptied by the shifting becomes the empty slot.
    fRezi[prazen] = Rez{};
    --fZasedenih;
}

// Only the given record is removed; if it is not listed under this value, nothing changes.
void TIndeksPolja::odstrani(std::uint32_t zapis, std::string_view kljuc) {
    if (fRezi.empty())
        return;
    const std::size_t i = poisci(kljuc, zgosti(kljuc));
    Rez& r = fRezi[i];
    if (r.prvi == 0)
        return;
    if (r.vec == 0) {
        if (r.prvi == zapis)
            izprazniRez(i);
        return;
    }
    auto& seznam = fVec[r.vec - 1];
    const auto p = std::lower_bound(seznam.begin(), seznam.end(), zapis);
    if (p == seznam.end() || *p != zapis)
        return;
    seznam.erase(p);
    r.prvi = seznam.front();
    // A value left with one record goes back to a plain slot, and its emptied list is queued for
    // reuse.
    if (seznam.size() == 1) {
        seznam.clear();
        seznam.shrink_to_fit();
        fProstiVec.push_back(r.vec);
        r.vec = 0;
    }
}

// Record numbers start at 1, so 0 means none. For a value held by 3, 8 and 12, od = 5 passes prvi
// = 3 and the binary search gives 8, while od = 13 gives 0.
std::uint32_t TIndeksPolja::najdi(std::string_view kljuc, std::uint32_t od) const {
    if (fRezi.empty())
        return 0;
    const Rez& r = fRezi[poisci(kljuc, zgosti(kljuc))];
    if (r.prvi == 0)
        return 0;
    if (r.prvi >= od)
        return r.prvi;
    if (r.vec == 0)
        return 0;
    const auto& seznam = fVec[r.vec - 1];
    const auto p = std::lower_bound(seznam.begin(), seznam.end(), od);
    return p == seznam.end() ? 0 : *p;
}
