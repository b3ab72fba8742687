#pragma once
// What the families with parents and children share: a parent's child rows found forward in
// their file, a DBF field bound as text or NULL, ids handed out above a table's maximum.

#include <QString>

class TKVS;
class TPoizvedba;
class TXBase;

// The bind variable of that name set to the DBF field of the same name as text, or to NULL when
// the field is empty.
void nastaviSpremenljivko(TPoizvedba& q, TXBase& dbf, const QString& polje);

// A child file grouped by parent in parent order, walked forward only. prvi() finds a parent's
// first child from the current record (through the file's index); when the parent has none the
// file stays where the search began, so the next parents' children are still found.
class TOtroci {
public:
    TOtroci(TXBase& dbf, QString poljeStarsa) : fDbf(dbf), fPolje(std::move(poljeStarsa)) {}
    bool prvi(const QString& starsevKljuc);
    bool naslednji(); // the next row while it still belongs to the same parent
    void naZacetek();

private:
    TXBase& fDbf;
    QString fPolje, fKljuc;
};

// Ids above a table's highest, read once: an id is used up when it is handed out.
class TZadnjiId {
public:
    void preberi(TKVS& kvs, const QString& stavek); // one row, one column (empty table: 0)
    qint64 naslednji() { return ++fZadnji; }

private:
    qint64 fZadnji = 0;
};
