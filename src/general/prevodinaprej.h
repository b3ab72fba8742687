#pragma once

#include "xbase.h"

#include <QString>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

class TSeja;

// The master translations of a refresh's rows ahead of the rows: a second session of the same
// login, in a thread of its own, reads the transfer table and looks each master value up (the
// master's DBF, then the target's table), while the refresh's session checks, writes and
// commits. It only reads; the refresh asks it for a row's answer and translates the row itself
// whenever there is none (not yet there, not found, a failure of the thread's own).
class TPrevodiNaprej {
public:
    static constexpr int najvecMastrov = 4;

    struct TMaster {
        int poljeVira = 0;                 // the master column's field in the transfer table
        TFieldType vrsta = xbfChar;        // its type
        QString datoteka;                  // the master's DBF
        QString iskalnoPolje;              // the field searched: the master column's name
        QString kljuc;                     // the master's key column, looked up in the target
        int poljeKljuca = 0;               // that column's field number, 0 when missing
        QString poizvedba;                 // the look-up in the target, with the variable KODA
    };

    // Starts the thread. datoteka: the transfer table's DBF.
    TPrevodiNaprej(const TSeja& seja, const QString& datoteka, std::vector<TMaster> mastri);
    ~TPrevodiNaprej(); // stops the thread and waits for it
    TPrevodiNaprej(const TPrevodiNaprej&) = delete;
    TPrevodiNaprej& operator=(const TPrevodiNaprej&) = delete;

    // The translation of master m's value v in record zapis, when the thread has found one.
    // Records are asked in ascending order; the caller never waits for the thread.
    const QString* prevod(std::uint32_t zapis, int m, const QString& v);

private:
    struct TOdgovor {
        QString vrednost, prevod;
        bool najden = false;
    };
    struct TVrstica {
        std::uint32_t zapis = 0;
        std::array<TOdgovor, najvecMastrov> m;
    };
    using TKos = std::vector<TVrstica>;

    const QString fUporabnik, fGeslo, fBaza, fDatoteka;
    const std::vector<TMaster> fMastri;

    std::mutex fMutex;
    std::condition_variable fProstor; // the thread waits here while the queue is full
    std::condition_variable fNaVoljo; // the refresh waits here for the first piece
    std::deque<TKos> fVrsta;          // finished pieces, oldest first
    bool fUstavi = false;             // the refresh is done
    bool fKonec = false;              // the thread is done
    std::atomic<std::uint32_t> fTrenutni{0}; // the record the refresh is at

    TKos fKos; // the piece the refresh reads from
    size_t fPoz = 0;
    bool fPrvi = false; // the first piece has been waited for

    std::thread fNit;

    void delo();
};
