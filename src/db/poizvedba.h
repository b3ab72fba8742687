#pragma once

#include "seja.h"
#include "zaledje.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

// A field of the current row, read in the client text forms.
class TPolje {
public:
    TPolje() = default;
    TPolje(QString ime, QVariant v) : fIme(std::move(ime)), fV(std::move(v)) {}
    bool jeNull() const { return fV.isNull(); }
    QString tekst() const;
    qint64 celo() const; // null is 0; text that is not a number raises EBazaNapaka
    double realno() const;
    QDateTime datum() const; // null is an invalid date-time
    const QVariant& vrednost() const { return fV; }

private:
    QString fIme;
    QVariant fV;
};

// A statement or dataset on the session (the run context's `quDyn`, `quInsert`, …): SQL text
// as lines, named bind variables, open/next/field/close, execute and output variables. The
// text is prepared once and re-executed while it stays the same.
class TPoizvedba {
public:
    explicit TPoizvedba(TSeja* seja = nullptr);
    ~TPoizvedba();
    TPoizvedba(const TPoizvedba&) = delete;
    TPoizvedba& operator=(const TPoizvedba&) = delete;

    void nastaviSejo(TSeja* seja);
    TSeja* seja() const { return fSeja; }

    // SQL text
    QStringList& sql() { return fSql; }
    void sqlPocisti() {
        zapri();
        fSql.clear();
    }
    void sqlDodaj(const QString& vrstica) { fSql << vrstica; }
    QString sqlBesedilo() const { return fSql.join(u'\n'); }
    void sqlNastavi(const QString& besedilo) {
        zapri();
        fSql = besedilo.split(u'\n');
    }

    // bind variables
    void deklariraj(const QString& ime, TTipSpremenljivke tip);
    void nastavi(const QString& ime, const QVariant& vrednost); // declares a string when undeclared
    void nastaviNull(const QString& ime);
    void izbrisiSpremenljivko(const QString& ime);
    void izbrisiSpremenljivke();
    QVariant spremenljivka(const QString& ime) const;
    TLokator& lokator(const QString& ime); // after returning … into :ime
    bool imaSpremenljivko(const QString& ime) const;
    // For loops over many rows: a declared variable's position once, then set it by position
    // (valid until variables are declared or deleted).
    int indeksSpremenljivke(const QString& ime) const; // -1 when there is none
    void nastavi(int indeks, QVariant vrednost);

    // datasets
    void odpri();
    bool odprta() const { return fOdprta; }
    bool eof() const;
    void naslednja();
    void zapri();
    TPolje polje(const QString& ime) const;
    bool imaPolje(const QString& ime) const;
    // For loops over many rows: the field's position once, then the field by position.
    int indeksPolja(const QString& ime) const; // -1 when there is none
    TPolje polje(int indeks) const;
    QString tekst(int indeks) const;  // polje(indeks).tekst() without the field object
    int vrstaPolja(int indeks) const; // the value's QMetaType id, 0 for null
    void dodajBesediloUtf8(int indeks, QByteArray& cilj) const; // tekst() in UTF-8, appended
    int steviloPolj() const;
    QString imePolja(int i) const;
    void izbrisiVrstico(); // current row of a `select … for update`

    // statements
    void izvedi();
    qint64 spremenjenih() const;

private:
    friend class TSeja;
    void sprostiStavek();
    void poznajStolpce(TStavekZaledja& s);
    TStavekZaledja& pripravljen();

    TSeja* fSeja = nullptr;
    QStringList fSql;
    TSpremenljivke fSprem;
    std::unique_ptr<TStavekZaledja> fStavek;
    QStringList fPripravljeno;
    quint64 fGeneracija = 0;
    bool fOdprta = false;
    quint64 fPrebranih = 0; // rows fetched since the last execution (the meter's blocks)
    QHash<QString, int> fStolpci;
};
