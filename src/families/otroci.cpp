/*
 * Walks a parent's child rows in a DBF file, binds DBF fields as text or NULL and hands out ids
 * above a table's highest. prvi() seeks the parent's first child, and naslednji() steps forward
 * until the parent field changes.
 */
#include "otroci.h"

#include "kontekst.h"
#include "poizvedba.h"
#include "storitve.h"
#include "xbase.h"

void nastaviSpremenljivko(TPoizvedba& q, TXBase& dbf, const QString& polje) {
    const QString v = dbf.GetFieldByName(polje).trimmed();
    if (v.isEmpty())
        q.nastaviNull(polje);
    else
        q.nastavi(polje, v);
}

void TOtroci::naZacetek() {
    fDbf.GotoBOF();
}

bool TOtroci::prvi(const QString& starsevKljuc) {
    fKljuc = starsevKljuc;
    if (fDbf.Eof()) return false;
    const std::int64_t zacetek = fDbf.Recno();
    if (fDbf.Seek(fKljuc, false) > 0) return true;
    fDbf.GotoRecord(zacetek); // none: the next parent searches from here
    return false;
}

bool TOtroci::naslednji() {
    fDbf.GotoNext();
    return !fDbf.Eof() && fDbf.GetFieldByName(fPolje) == fKljuc;
}

void TZadnjiId::preberi(TKVS& kvs, const QString& stavek) {
    TPoizvedba q(&kvs.osOracle);
    q.sqlNastavi(zamenjave(kvs, stavek));
    q.odpri();
    // Only the first column of the first row is read; no row gives 0, so the first id handed out
    // is 1.
    fZadnji = q.eof() ? 0 : q.tekst(0).toLongLong();
    q.zapri();
}
