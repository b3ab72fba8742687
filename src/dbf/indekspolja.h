#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

// Seek's index of one field: for each value, the records that hold it, in order.
// A flat open-addressing table of hashes; the values themselves are not copied, a slot is
// recognised by reading its first record's value from the table (which the caller hands over
// as a function), so a lookup costs about one cache miss besides the record it lands on.
class TIndeksPolja {
public:
    using Vrednost = std::function<std::string_view(std::uint32_t zapis)>;

    explicit TIndeksPolja(Vrednost vrednost) : fVrednost(std::move(vrednost)) {}

    void pocisti();
    // Room for this many values, so that a build does not grow the table step by step.
    void rezerviraj(std::size_t n);
    // Adds a record under the value it now has (records are mostly added in order).
    void dodaj(std::uint32_t zapis, std::string_view kljuc);
    // Removes a record from the value it had; call while the record still holds it.
    void odstrani(std::uint32_t zapis, std::string_view kljuc);
    // First record >= od holding the value, or 0.
    std::uint32_t najdi(std::string_view kljuc, std::uint32_t od) const;

private:
    struct Rez {
        std::uint64_t zgoscena = 0;
        std::uint32_t prvi = 0;  // 0 = empty slot
        std::uint32_t vec = 0;   // 1-based index into fVec when the value has more records
    };
    static std::uint64_t zgosti(std::string_view k);
    std::size_t poisci(std::string_view k, std::uint64_t h) const; // slot or the empty one
    void povecaj(std::size_t reze = 0); // 0: twice the slots
    void izprazniRez(std::size_t i);

    // Lookups land at random in the table; a large one goes on huge pages where the system
    // gives them, so that a lookup is not also a page-table walk.
    template <class T>
    struct TAlokator {
        using value_type = T;
        TAlokator() = default;
        template <class U>
        TAlokator(const TAlokator<U>&) {}
        T* allocate(std::size_t n);
        void deallocate(T* p, std::size_t n);
        bool operator==(const TAlokator&) const { return true; }
    };

    Vrednost fVrednost;
    std::vector<Rez, TAlokator<Rez>> fRezi;
    std::vector<std::vector<std::uint32_t>> fVec;
    std::vector<std::uint32_t> fProstiVec;
    std::size_t fZasedenih = 0;
};
