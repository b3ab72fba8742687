#pragma once
// kvs --batch --porocilo FILE.json: a machine-readable summary of an unattended run — each
// command with its duration, the tables it refreshed or prepared with their counters, what it
// said (errors with their messages), whether it only checked, and the run's exit status.

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QList>
#include <QString>
#include <QStringList>

class TPorociloTeka {
public:
    TPorociloTeka();
    void zacniUkaz(const QString& besedilo);
    void koncajUkaz();
    // A table a refresh ran: what it wrote (or, checking only, would write), its errors and
    // how it ended ("" ran to its end, "ZAVRNJENA", "PREKINJENA").
    struct TOsvezena {
        QString tabela;
        qint64 novih = 0, razlicnih = 0, vstavljenih = 0, popravljenih = -1, napak = 0;
        bool samoPreverjanje = false;
        QString stanje;
    };
    void osvezena(const TOsvezena& t);
    // A table a preparation wrote, with its records.
    void pripravljeno(const QString& datoteka, qint64 zapisov);
    // What the run said to standard error.
    void sporocilo(const QString& besedilo);
    QJsonDocument json(int status, bool samoPreverjanje) const;
    // Written through a temporary file; false when it could not be.
    bool zapisi(const QString& pot, int status, bool samoPreverjanje, QString& napaka) const;

private:
    struct TTabela {
        QString tabela, vrsta; // vrsta: REFRESH or PREPARE
        qint64 novih = -1, razlicnih = -1, vstavljenih = -1, popravljenih = -1, napak = -1,
               zapisov = -1;
        bool samoPreverjanje = false;
        QString stanje;
    };
    struct TUkaz {
        QString besedilo;
        qint64 trajanjeMs = 0;
        QList<TTabela> tabele;
        QStringList sporocila;
    };
    QList<TUkaz> fUkazi;
    QStringList fSporocila; // said before the first command (settings, login)
    QElapsedTimer fTek, fUkaz;
    bool fVUkazu = false;
};
