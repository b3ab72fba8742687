#pragma once

#include "xbase.h"

#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class TSeja;
class TZaledje;

// A refresh's reads ahead of its rows: a second session of the same login, in a thread of its
// own, walks the transfer table and for each row decodes the columns' values, translates the
// master columns (the master's DBF, then the target's table) and runs the existence query,
// while the refresh's session writes and commits. It only reads. The refresh asks it for a row's
// answers and reads for itself whenever there are none (not yet there, not found, a failure of the
// thread's own) or when it has itself written the row's key during the run (the answer may predate
// the write).
class TBranjeNaprej {
public:
    static constexpr int najvecMastrov = 4;

    // A column of the transfer table: its DBF field (0: none, reads empty) and type.
    struct TPolje {
        int st = 0;
        TFieldType vrsta = xbfChar;
    };
    struct TMaster {
        int stolpec = 0;  // the master column (index into the columns)
        QString datoteka; // the master's DBF, read in the code page the refresh reads it in
        std::shared_ptr<const TKodnaStran> kodnaStran;
        QString iskalnoPolje; // the field searched: the master column's name
        QString kljuc;        // the master's key column, looked up in the target
        int poljeKljuca = 0;  // that column's field number, 0 when missing
        QString poizvedba;    // the look-up in the target, with the variable KODA
    };
    // A key of the existence query and how its value comes from the row.
    struct TKljuc {
        QString ime; // the variable
        bool celo = false;
        int master = -1;    // a master column's translation, or
        int stolpec = 0;    // the column's text,
        int dopolniDo = -1; // as kljucIzBesedila takes it: a CHAR key's length, else -1
    };
    struct TObstoj {
        QString poizvedba; // empty: no existence reads ahead
        std::vector<TKljuc> kljuci;
        QStringList stolpci; // the columns whose texts the refresh compares
    };

    struct TOpis {
        QString datoteka; // the transfer table's DBF
        std::shared_ptr<const TKodnaStran> kodnaStran;
        std::vector<TPolje> stolpci;
        std::vector<TMaster> mastri;
        TObstoj obstoj;
    };

    // Starts the thread.
    TBranjeNaprej(const TSeja& seja, TOpis opis);
    ~TBranjeNaprej(); // stops the thread and waits for it
    TBranjeNaprej(const TBranjeNaprej&) = delete;
    TBranjeNaprej& operator=(const TBranjeNaprej&) = delete;

    // The translation of master m's value v in record zapis, when the thread has found one.
    // Records are asked in ascending order. The caller waits only for the thread's first rows
    // (at most 2 s); a record the thread has not reached yet the caller reads itself, and the
    // thread goes on a little ahead of it, so that when the refresh is the faster of the two
    // they share the rows instead of reading them twice.
    const QString* prevod(std::uint32_t zapis, int m, const QString& v);

    // The columns' values of record zapis, decoded, when the thread has them; they stay valid
    // while the caller asks about the same record.
    const std::vector<QString>* vrednosti(std::uint32_t zapis);

    // The existence query's answer for record zapis, when the thread ran it with these key
    // values: null when it did not; else whether the row exists and, when it does, the texts
    // of the columns asked for.
    struct TOdgovorObstoja {
        bool najden = false;
        QStringList stolpci;
    };
    const TOdgovorObstoja* obstoj(std::uint32_t zapis, const std::vector<QString>& kljuci);

private:
    struct TOdgovor { // a master column's (its value is the row's)
        QString prevod;
        bool najden = false;
    };
    struct TVrstica {
        std::uint32_t zapis = 0;
        std::vector<QString> vrednosti;
        std::array<TOdgovor, najvecMastrov> m;
        bool obstojZnan = false;
        std::vector<QString> kljuci;
        TOdgovorObstoja obstoj;
    };

    const QString fUporabnik, fGeslo, fBaza;
    const TOpis fOpis;

    // Rows go round a ring: the thread fills slot i % size and then publishes i + 1; the
    // refresh reads published slots in order and gives each back by moving past it. The thread
    // refills only slots given back (so it also frees their old values), the slot the refresh
    // is at never.
    std::vector<TVrstica> fObroc;
    std::atomic<std::uint64_t> fObjavljenih{0}; // slots filled (the thread)
    std::atomic<std::uint64_t> fVrnjenih{0};    // slots given back (the refresh)
    std::atomic<std::uint32_t> fTrenutni{0};    // the record the refresh is at
    std::atomic<bool> fCaka{false};             // the thread waits for room
    std::atomic<bool> fUstavi{false};           // the refresh is done
    std::mutex fMutex;
    std::condition_variable fProstor; // the thread waits here while the ring is full
    std::condition_variable fNaVoljo; // the refresh waits here for the first row
    bool fKonec = false;              // the thread is done (under fMutex)
    bool fPrvi = false;               // the first row has been waited for

    std::unique_ptr<TZaledje> fZaledje; // the second connection, when the back end makes one
    std::thread fNit;

    const TVrstica* vrstica(std::uint32_t zapis);
    void delo();
};
