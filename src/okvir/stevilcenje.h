#pragma once
// Automatic numbering of inserted rows, by the plan's mode: a sequence statement (a NEXTVAL query
// or a getSequence block) run for each insert that has no number yet, or a MAX( query run once
// and counted on from.

#include "nacrt.h"
#include "poizvedba.h"

class TStevilcenje {
public:
    TStevilcenje(TKVS& kvs, const TNacrt& nacrt);
    // MAX( mode: the statement is run once; its error is shown and false returned.
    bool zacni();
    // Before an insert: a number when the mode needs one and has none; a number below 1 shows
    // its message and returns false (the run stops).
    bool pred();
    // Binds the number to the insert's auto field (nothing without numbering).
    void nastavi(TPoizvedba& insert) const;
    // After an insert, successful or not: the number is used up (MAX( mode counts on).
    void porabljena();

private:
    TKVS& fKvs;
    const TNacrt& fN;
    TPoizvedba quSeq;
    qint64 fNaslednji = 0;
    bool fImaStevilko = false;
};
