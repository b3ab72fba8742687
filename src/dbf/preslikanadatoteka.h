#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// A DBF file seen through a shared memory mapping once it is written to. Reads and writes of
// records are then plain memory copies, so filling a table costs no system call per record,
// while other processes still see every write at once (the header's record count included).
// A file that is only read is read with pread into a window instead: another program may replace
// or cut a transfer table under its reader, and a mapped page past the new end would kill the
// process where a short read is only a table error.
// The file grows in chunks whose blocks are reserved up front, so that a full disk or a
// file-size limit shows up as a failed grow here and never as a fault on a mapped page.
class TPreslikanaDatoteka {
public:
    TPreslikanaDatoteka() = default;
    ~TPreslikanaDatoteka();
    TPreslikanaDatoteka(const TPreslikanaDatoteka&) = delete;
    TPreslikanaDatoteka& operator=(const TPreslikanaDatoteka&) = delete;

    enum class Rezultat { Ok, NiDatoteke, Zaklenjena, Napaka };
    // Opens for reading and writing and denies other writers; a file that may only be read is
    // opened read-only, and its writes then fail.
    Rezultat odpri(const QString& pot);
    // Trims the reserved tail and closes; false when the trim or the close failed.
    bool zapri();

    bool odprta() const { return fFd >= 0; }
    bool pisljiva() const { return fPisljiva; }
    QString napaka() const { return fNapaka; }

    // Logical size: the bytes the table owns (the reserved tail not counted).
    std::uint64_t velikost() const { return fVelikost; }

    // Copies n bytes from offset; false when they are not all in the file.
    bool beri(std::uint64_t odmik, void* kam, std::uint64_t n) const;
    // Writes n bytes at offset, growing the file when needed; false on any failure.
    bool pisi(std::uint64_t odmik, const void* kaj, std::uint64_t n);
    // Direct view of bytes that are inside the file, or null. Until the first write the view is
    // a copy (valid until the next view or read): another program may cut a file that is only
    // read, and a mapping of it would then fault; a cut file reads as null here.
    const char* pogled(std::uint64_t odmik, std::uint64_t n) const;
    // The file turned out shorter than when it was opened (cut by another program).
    bool skrajsanaMedBranjem() const { return fSkrajsana; }
    // A table walked or filled from start to end: the pages well behind this offset leave the
    // process's memory (the file keeps them; a later access maps them again), so that resident
    // memory does not grow with the table.
    void opustiPred(std::uint64_t odmik);
    // All mapped pages but the header's leave the process's memory (a table read at random:
    // what is read again is mapped again from the page cache).
    void opustiVse();
    // Sets the logical and the real size (used to cut a table).
    bool skrajsaj(std::uint64_t nova);

private:
    bool zagotovi(std::uint64_t konec);
    const char* izOkna(std::uint64_t odmik, std::uint64_t n) const;
    bool preslikaj(std::uint64_t dolzina);

    int fFd = -1;
    bool fPisljiva = false;
    char* fMapa = nullptr;
    std::uint64_t fPreslikano = 0; // bytes mapped
    std::uint64_t fVelikost = 0;   // logical size
    std::uint64_t fNaDisku = 0;    // real size, reserved tail included
    std::uint64_t fIzvorna = 0;    // size at opening: never trimmed below it
    std::uint64_t fOpusceno = 0;   // pages below this were let go (opustiPred)
    mutable QString fNapaka;
    // reads before the first write: a window of the file read with pread, growing while the
    // reads go forward (a walk), small when they jump (a look-up)
    mutable std::vector<char> fOkno;
    mutable std::uint64_t fOknoOd = 0, fOknoDolzina = 0;
    mutable bool fSkrajsana = false;
};
