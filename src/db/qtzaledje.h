#pragma once

#include "seja.h"
#include "zaledje.h"

#include <QSqlDatabase>
#include <QString>

// The Oracle back end: statement texts pass unchanged through Qt's QOCI driver (with an Oracle
// client) or its QODBC driver (with Oracle's ODBC driver), chosen by the alias's kind. Bind names
// are matched without regard to case; blocks' assigned variables are output binds; the CLOB of a
// `returning … into` is written by rowid with the document bound whole; a `for update`
// dataset deletes its current row by its ROWID column.
class TQtZaledje : public TZaledje {
public:
    explicit TQtZaledje(QString gonilnik); // "QOCI" or "QODBC"
    ~TQtZaledje() override;
    void prijava(const QString& uporabnik, const QString& geslo, const QString& cilj) override;
    void odjava() override;
    bool povezano() const override;
    std::unique_ptr<TStavekZaledja> pripravi(const QString& sql) override;
    void commit() override;
    void rollback() override;
    void tocka() override;
    void nazajNaTocko() override;
    QString uporabnik() const override { return fUporabnik; }

private:
    void izvediNeposredno(const QString& sql);
    void zacni();
    QString fGonilnik, fIme, fUporabnik;
};

// Registers the kinds "oci" and "odbc" with the session.
void registrirajQtZaledja();
