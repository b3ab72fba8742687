#pragma once

#include "vrednost.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

// The seam between the statements the transfers use and the engine behind them. The embedded
// back end (SQLite files that speak the Oracle dialect) and the Oracle back end both sit
// behind these three interfaces; nothing above them knows which one runs.

// A CLOB locator handed back by `returning … into :var`.
class TLokator {
public:
    virtual ~TLokator() = default;
    virtual void pisi(const QString& besedilo) = 0;
    virtual QString beri() = 0;
};

struct TSpremenljivka {
    QString ime; // upper case, without the colon
    TTipSpremenljivke tip = TTipSpremenljivke::Niz;
    QVariant vrednost; // null until set
    std::shared_ptr<TLokator> lokator;
    QString zapis; // the name as the caller last spelled it
};

// Bind variables of one statement, found by name without regard to case.
class TSpremenljivke {
public:
    // Names are compared without regard to case, so callers need not upper-case them.
    TSpremenljivka* najdi(const QString& ime) {
        // exact spellings first: the per-row path finds its names without folding case
        for (auto& s : fSeznam)
            if (s.ime == ime || s.zapis == ime) return &s;
        for (auto& s : fSeznam)
            if (s.ime.compare(ime, Qt::CaseInsensitive) == 0) return &s;
        return nullptr;
    }
    const TSpremenljivka* najdi(const QString& imeVelike) const {
        return const_cast<TSpremenljivke*>(this)->najdi(imeVelike);
    }
    TSpremenljivka& dodaj(const QString& imeVelike, TTipSpremenljivke tip) {
        if (TSpremenljivka* s = najdi(imeVelike)) {
            s->tip = tip;
            return *s;
        }
        fSeznam.push_back({imeVelike, tip, {}, {}, {}});
        ++fGeneracija;
        return fSeznam.back();
    }
    void odstrani(const QString& imeVelike) {
        for (auto i = fSeznam.begin(); i != fSeznam.end(); ++i)
            if (i->ime == imeVelike) {
                fSeznam.erase(i);
                ++fGeneracija;
                return;
            }
    }
    void pocisti() {
        fSeznam.clear();
        ++fGeneracija;
    }
    // Changes whenever a variable is added or removed: positions found before stay valid until
    // then.
    quint64 generacija() const { return fGeneracija; }
    TSpremenljivka& naMestu(size_t i) { return fSeznam[i]; }
    const std::vector<TSpremenljivka>& seznam() const { return fSeznam; }

private:
    std::vector<TSpremenljivka> fSeznam;
    quint64 fGeneracija = 0;
};

// One prepared statement text on a back end; re-executed with new values.
class TStavekZaledja {
public:
    virtual ~TStavekZaledja() = default;
    // Runs the statement with the variables' values; output variables are written back. A
    // statement that returns rows stands on its first row afterwards (or at the end).
    virtual void izvedi(TSpremenljivke& s) = 0;
    virtual bool naVrstici() const = 0;
    virtual void naslednja() = 0;
    virtual int stolpcev() const = 0;
    virtual QString imeStolpca(int i) const = 0; // upper case
    virtual QVariant vrednost(int i) const = 0;  // null, qint64, double, QString, QDateTime
    // The kind of the value (a QMetaType id; 0 for null) without building it.
    virtual int vrsta(int i) const { return vrednost(i).typeId(); }
    // The client's text appended in UTF-8 (for reads in bulk that keep it so).
    virtual void besediloUtf8(int i, QByteArray& cilj) const { cilj += besedilo(i).toUtf8(); }
    // The value as the client's text (besediloVrednosti); a back end may make it more directly.
    virtual QString besedilo(int i) const { return besediloVrednosti(vrednost(i)); }
    virtual void zapri() = 0;
    virtual void izbrisiTrenutno() = 0; // the current row of a `for update` dataset
    virtual qint64 spremenjenih() const = 0;
};

class TZaledje {
public:
    virtual ~TZaledje() = default;
    // Opens the connection; wrong user or password raises EBazaNapaka.
    virtual void prijava(const QString& uporabnik, const QString& geslo, const QString& cilj) = 0;
    virtual void odjava() = 0;
    virtual bool povezano() const = 0;
    virtual std::unique_ptr<TStavekZaledja> pripravi(const QString& sql) = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual QString uporabnik() const = 0;
    // A savepoint of the open transaction (one name, set again for every row), and back to it.
    virtual void tocka() = 0;
    virtual void nazajNaTocko() = 0;
};
