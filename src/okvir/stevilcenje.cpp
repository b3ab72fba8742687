/*
 * Supplies numbers for inserted rows by the plan's mode. In Maks mode, zacni runs the query once
 * and porabljena counts up from its result. In Sekvenca mode, pred fetches a fresh number whenever
 * the previous one was used, either through the declared output variable or from the first row,
 * and porabljena marks it used. Each insert calls pred, then nastavi, then porabljena.
 */
#include "stevilcenje.h"

#include "napaka.h"

namespace {
const QString sCrlf = QStringLiteral("\r\n");
}

TStevilcenje::TStevilcenje(TKVS& kvs, const TNacrt& nacrt)
    : fKvs(kvs), fN(nacrt), quSeq(&kvs.osOracle) {
    if (fN.stevilcenje == TNacinStevilcenja::Brez) return;
    // the statement is set once; each number runs it again
    quSeq.sqlNastavi(fN.sekAuto);
    if (fN.stevilcenje == TNacinStevilcenja::Sekvenca && fN.getSequence)
        quSeq.deklariraj(QStringLiteral("naslednji"), TTipSpremenljivke::Celo);
}

bool TStevilcenje::zacni() {
    if (fN.stevilcenje != TNacinStevilcenja::Maks) return true;
    try {
        quSeq.odpri();
        // A query that returns no row starts the count at 0.
        fNaslednji = quSeq.eof() ? 0 : quSeq.polje(QStringLiteral("naslednji")).celo();
        quSeq.zapri();
        fImaStevilko = true;
    } catch (const EBazaNapaka& e) {
        fKvs.ui.sporociloOkno(QStringLiteral("Napaka v stavku za automatično šifriranje") + sCrlf +
                              sCrlf + e.sporocilo());
        return false;
    }
    return true;
}

bool TStevilcenje::pred() {
    if (fN.stevilcenje != TNacinStevilcenja::Sekvenca || fImaStevilko) return true;
    // The query is closed before it runs again, since the same statement is reused for every
    // number.
    quSeq.zapri();
    if (fN.getSequence) {
        quSeq.izvedi();
        fNaslednji = quSeq.spremenljivka(QStringLiteral("NASLEDNJI")).toLongLong();
    } else {
        quSeq.odpri();
        fNaslednji = quSeq.eof() ? 0 : quSeq.polje(QStringLiteral("naslednji")).celo();
    }
    quSeq.zapri();
    // Zero or a negative number, including an empty result, means numbering does not work, and the
    // run stops.
    if (fNaslednji < 1) {
        fKvs.ui.sporociloOkno(QStringLiteral(" AUTOMATSKO ŠTEVILČENJE NE DELA !") + sCrlf + sCrlf +
                              fN.sekAuto);
        return false;
    }
    fImaStevilko = true;
    return true;
}

void TStevilcenje::nastavi(TPoizvedba& insert) const {
    if (fN.stevilcenje != TNacinStevilcenja::Brez) insert.nastavi(fN.poljeAuto, fNaslednji);
}

void TStevilcenje::porabljena() {
    if (fN.stevilcenje == TNacinStevilcenja::Sekvenca)
        fImaStevilko = false;
    else if (fN.stevilcenje == TNacinStevilcenja::Maks)
        ++fNaslednji;
}
