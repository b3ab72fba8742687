#pragma once
// One run at a time per target installation and per transfer directory. A refresh holds its
// target's lock (a row of ZEVO_UTIL.KVS_ZAKLEPI: who, on which host, which process, since when,
// committed on its own), a preparation its directory's (a file in it, holding the same). A lock
// whose holder is gone (the same host, no such process) is taken over with a journal line; one
// held elsewhere is reported with its holder and age. Released on every exit.

#include "kontekst.h"

#include <QDateTime>
#include <QString>

#include <memory>

// The run could not take a lock: it does not start (status 2 in batch mode).
class EZaklenjeno : public EKVSNapaka {
public:
    using EKVSNapaka::EKVSNapaka;
};

struct TImetnikZaklepa {
    QString uporabnik, gostitelj;
    qint64 proces = 0;
    QDateTime od; // since when (the holder's clock)
    qint64 minut = 0;
};

// This process as a holder, and whether a recorded holder is gone.
TImetnikZaklepa taProces();
bool zapuscen(const TImetnikZaklepa& h);

// Whether a living run holds the installation's lock (a run on another host counts as living:
// not ours to judge). A trigger record of such a run is no leftover.
bool zaklepDrziTek(TKVS& kvs, const QString& cilj);

class TZaklep {
public:
    virtual ~TZaklep() = default;
    // The target installation's lock (kvs.currUserAsHoma), waiting up to kvs.p_cakajZaklep
    // seconds; null when the installation has no lock table (said in the journal).
    static std::unique_ptr<TZaklep> cilja(TKVS& kvs);
    // The transfer directory's lock.
    static std::unique_ptr<TZaklep> mape(TKVS& kvs, const QString& mapa);
};
