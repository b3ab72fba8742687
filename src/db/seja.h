#pragma once

#include "zaledje.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <set>

class TPoizvedba;

// Where an alias leads: the kind of back end ("embedded", "oci", "odbc") and its target.
struct TCiljAliasa {
    QString vrsta;
    QString cilj;
};

// The aliases the login offers, and what each one means.
class TAliasi {
public:
    // `[BAZE]` lines: ALIAS=embedded:<directory>, ALIAS=oci:<tns name>, ALIAS=odbc:<data source>.
    void nastavi(const QString& alias, const QString& vrednost);
    void pocisti() {
        fAliasi.clear();
        fOdkriti.clear();
    }
    // An alias not listed that names an installation's directory is that installation.
    TCiljAliasa razresi(const QString& alias) const;
    QStringList imena() const;
    // Aliases found in the Oracle client's tnsnames.ora and among the ODBC data sources: listed,
    // and resolved to "oci" / "odbc" unless [BAZE] says otherwise.
    void nastaviOdkrite(const QStringList& oci, const QStringList& odbc);
    // Sorted and free of duplicates (without regard to case); empty names dropped.
    static QStringList zdruzi(const QStringList& a);
    static TAliasi& globalni();

private:
    std::map<QString, TCiljAliasa> fAliasi; // key upper case
    std::map<QString, TCiljAliasa> fOdkriti;
};

// Round trips a client–server database would make, counted by kind: what a refresh costs on an
// Oracle across a link. A fetch is one block of rows (TKrogi::vrsticNaBlok).
struct TKrogi {
    static constexpr int vrsticNaBlok = 1000; // the Oracle back ends prefetch this many rows
    quint64 priprav = 0, izvedb = 0, branj = 0, commitov = 0, rollbackov = 0;
    quint64 skupaj() const { return priprav + izvedb + branj + commitov + rollbackov; }
    TKrogi operator-(const TKrogi& o) const {
        return {priprav - o.priprav, izvedb - o.izvedb, branj - o.branj, commitov - o.commitov,
                rollbackov - o.rollbackov};
    }
};

// The database session (the run context's `osOracle`): user, password and alias, open and
// close, commit and rollback. Statements and datasets are TPoizvedba objects on it.
class TSeja {
public:
    using TTovarna = std::function<std::unique_ptr<TZaledje>()>;

    TSeja();
    ~TSeja();
    TSeja(const TSeja&) = delete;
    TSeja& operator=(const TSeja&) = delete;

    QString uporabnik, geslo, baza;

    void odpri(); // with uporabnik, geslo, baza; raises EBazaNapaka
    void zapri();
    bool odprta() const;
    void commit();
    void rollback();
    // A savepoint, and back to it: a failed row undone alone while earlier rows of a commit
    // group stay in the transaction.
    void tocka();
    void nazajNaTocko();

    // The round-trip meter. The delay (microseconds per round trip, also from the environment
    // variable KVS_ZAKASNITEV_KROGA_MS at construction) lets an embedded installation stand in
    // for an Oracle across a link.
    const TKrogi& krogi() const { return fKrogi; }
    void setZakasnitev(qint64 mikrosekund) { fZakasnitev = mikrosekund; }
    enum class TKrog { Priprava, Izvedba, Branje, Commit, Rollback };
    void krog(TKrog vrsta);

    TZaledje* zaledje() const { return fZaledje.get(); }
    quint64 generacija() const { return fGeneracija; }

    // Back ends by the kind an alias names; the embedded one is always there.
    static void registrirajZaledje(const QString& vrsta, TTovarna tovarna);

private:
    friend class TPoizvedba;
    std::unique_ptr<TZaledje> fZaledje;
    std::set<TPoizvedba*> fPoizvedbe;
    quint64 fGeneracija = 0;
    TKrogi fKrogi;
    qint64 fZakasnitev = 0;
};
