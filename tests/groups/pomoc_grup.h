#pragma once
// What the groups' tests share: a file's rows and a query's rows as sets of "a|b|…" texts.

#include "poizvedba.h"
#include "xbase.h"

#include <QStringList>

#include <set>

// The rows of the named fields of a DBF.
inline std::multiset<QString> vrsticeDBF(const QString& pot, const QStringList& polja) {
    TXBase t;
    t.setFilename(pot);
    t.Open();
    std::multiset<QString> r;
    for (t.GotoBOF(); !t.Eof(); t.GotoNext()) {
        QStringList v;
        for (const QString& p : polja)
            v << t.GetFieldByName(p);
        r.insert(v.join(u'|'));
    }
    return r;
}

// The rows of a query, every column joined.
inline std::multiset<QString> vrsticeBaze(TSeja* seja, const QString& sql) {
    TPoizvedba q(seja);
    q.sqlNastavi(sql);
    std::multiset<QString> r;
    for (q.odpri(); !q.eof(); q.naslednja()) {
        QStringList v;
        for (int i = 0; i < q.steviloPolj(); ++i)
            v << q.tekst(i);
        r.insert(v.join(u'|'));
    }
    return r;
}
