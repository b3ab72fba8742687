#pragma once
// Master translation (prevediKodo): a column that holds the source installation's id of a master
// row becomes the target's id of the row with the same natural key. The source id is found in
// the master's DBF, its natural key in that record, the target's id by the key.

#include "kontekst.h"
#include "poizvedba.h"
#include "slovar.h"

#include <QHash>
#include <QString>

class TPrevodMastra {
public:
    // predpona: the refreshed table's owner with its point (the master lives beside it).
    TPrevodMastra(TKVS& kvs, TXBase& dbf, const tipKolone& k, const QString& predpona);
    TPrevodMastra(const TPrevodMastra&) = delete;
    TPrevodMastra& operator=(const TPrevodMastra&) = delete;

    // Opens the master's DBF with the column as its search field; false after odpriDBF's
    // message.
    bool odpri();
    // The target master's keys and ids in one query, when that costs fewer round trips than the
    // rows' own look-ups would (vrsticDBF rows to translate) and fits the budget.
    void preberiVnaprej(qint64 vrsticDBF);
    // The target's id for the source's id v; empty for a blank v. A master row that cannot be
    // found sets napaka. A key the bulk read did not see is asked again (it may have come since).
    QString prevedi(const QString& v, bool& napaka);
    void zapri();
    bool vnaprej() const { return fVnaprej; }
    // Why the last translation failed, for the row's result line.
    const QString& razlog() const { return fRazlog; }

private:
    TKVS& fKvs;
    TXBase& fDbf;
    tipKolone fK;
    QString fTabela;  // the master table with the owner's prefix
    TPoizvedba quSeq; // the look-up: "select <column> SIFRA from <master> where <key> =:KODA"
    int fPoljeKljuca = 0;
    TSlovarBesedil fKode; // the master's key → the target's id (text as the client shows)
    bool fVnaprej = false;
    std::uint32_t fIskanj = 0;
    QString fRazlog;
};
