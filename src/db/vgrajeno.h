#pragma once

#include "narecje.h"
#include "zaledje.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <set>

struct sqlite3;
struct sqlite3_stmt;
class TVgrajenStavek;

// The embedded back end: an installation is a directory with one SQLite file per database
// user. A session opens an empty main database and attaches every schema file under its own
// name (the logged-in user's first, so that unqualified names resolve to it as on Oracle).
class TVgrajenoZaledje : public TZaledje {
public:
    TVgrajenoZaledje();
    ~TVgrajenoZaledje() override;

    void prijava(const QString& uporabnik, const QString& geslo, const QString& imenik) override;
    void odjava() override;
    bool povezano() const override { return fDb != nullptr; }
    std::unique_ptr<TStavekZaledja> pripravi(const QString& sql) override;
    void commit() override;
    void rollback() override;
    void tocka() override;
    void nazajNaTocko() override;
    QString uporabnik() const override { return fUporabnik; }

    // For building installations: runs engine SQL as it stands, outside the dialect.
    void izvediSurovo(const QString& sql);
    QStringList sheme() const { return fSheme; }
    QString imenik() const { return fImenik; }
    QString initParam() const { return fInitParam; }

    // --- used by the statements and the engine functions ---
    sqlite3* db() const { return fDb; }
    std::shared_ptr<TPrevod> prevedi(const QString& sql);
    void zacniTransakcijo(); // the first write opens the transaction, as on Oracle
    void potrdiZaDdl();      // a definition commits what went before
    void izvediKlic(const QString& shema, const QString& postopek, const QVariantList& argumenti);
    void preklopiProzilec(const QString& shema, const QString& ime, bool vklopi);
    void sekvenca(const TPrevod& p);
    qint64 naslednjaSekvenca(const QString& shema, const QString& tabela);
    qint64 naslednjiNextval(const QString& shema, const QString& ime, bool samoTrenutna);
    bool jeShema(const QString& shema) const { return fSheme.contains(shema); }
    void prijavi(TVgrajenStavek* s) { fOdprti.insert(s); }
    void odjavi(TVgrajenStavek* s) { fOdprti.erase(s); }
    [[noreturn]] void napaka(const QString& sql) const;

private:
    // Opens the user's installation; the password is checked when one is given.
    void odpriShemo(const QString& uporabnik, const QString* geslo, const QString& imenik);
    void izvediInterno(const char* sql);
    void ustvariPoglede();
    std::function<QStringList()> fShemeSlovarja; // what the dictionary's table lists
    // Wrong passwords in a row, kept in the user's own file: a failure adds one and returns the
    // count; a success clears it (a read only, when there is nothing to clear).
    int zabeleziPrijavo(const QString& uporabnik, bool uspela);

    sqlite3* fDb = nullptr;
    QString fUporabnik, fImenik, fInitParam;
    QStringList fSheme;
    QHash<QString, std::shared_ptr<TPrevod>> fPrevodi;
    std::set<TVgrajenStavek*> fOdprti;
    std::map<QString, sqlite3_stmt*> fNajvecji; // per schema.table: the select of its highest key
    struct {
        QString shema, tabela, kljuc;
        sqlite3_stmt* najvecji = nullptr;
    } fZadnjaSekvenca; // the table asked last
    qint64 naslednjaSekvencaIz(sqlite3_stmt* najvecji, const QString& kljucTabele);
    // The installation's numbers handed out, shared by every session (the file KVS$STEVCI.sqlite
    // beside the schemas, written outside any session's transaction, as an Oracle sequence is):
    // `koliko` numbers above both the last one handed out and `vrh`; returns the last of them.
    qint64 skupnaStevilka(const QString& kljuc, qint64 vrh, qint64 koliko);
    struct TObmocje {
        qint64 naslednja = 1, konec = 0; // this session's block of numbers
    };
    std::map<QString, TObmocje> fObmocja;
    sqlite3* fStevciDb = nullptr;
    sqlite3_stmt* fStevec = nullptr;
    sqlite3_stmt* fStevecSekvence = nullptr; // CREATE SEQUENCE's numbers
    std::map<QString, qint64> fTrenutne;     // currval per sequence, this session's
    sqlite3* stevci();                       // the counters' file, opened when first needed
    qint64 korakStevca(sqlite3_stmt* st);
    sqlite3_stmt* fBegin = nullptr;
    sqlite3_stmt* fCommit = nullptr;
    sqlite3_stmt* fRollback = nullptr;
    sqlite3_stmt* fPostaviTocko = nullptr;
    sqlite3_stmt* fSprostiTocko = nullptr;
    sqlite3_stmt* fNazajNaTocko = nullptr;
    bool fTocka = false; // a savepoint is set in the open transaction
    void korakInterno(sqlite3_stmt* st, const char* sql);
};

// Installations on disk.
namespace vgrajeno {
// Creates (or opens) the installation directory and a schema user with its password.
void ustvariUporabnika(const QString& imenik, const QString& uporabnik, const QString& geslo);
// The schema users of an installation, upper case, sorted.
QStringList uporabniki(const QString& imenik);
// How many schema users an installation can have: every login attaches all its schema files,
// and the engine attaches at most this many (10 with the system's SQLite).
int najvecShem();
// Removes every schema file of an installation (with the engine's journal files).
void odstraniNamestitev(const QString& imenik);
// What a wrong password costs once `neuspelih` have failed in a row: nothing for the first
// three, then half a second doubling up to 16 s (milliseconds).
int zakasnitevPrijave(int neuspelih);
// The count of wrong passwords in a row for a user (0 when none).
int neuspelihPrijav(const QString& imenik, const QString& uporabnik);
// A trigger on one of the schema's tables, switchable with ALTER TRIGGER. `dogodek` is the
// engine's event ("AFTER INSERT", "AFTER UPDATE", …); `telo` the engine statements it runs.
void ustvariProzilec(TVgrajenoZaledje& z, const QString& shema, const QString& ime,
                     const QString& tabela, const QString& dogodek, const QString& telo);
} // namespace vgrajeno
