/*
 * Collects an unattended run's report in memory and writes it out as JSON. zacniUkaz opens a
 * command entry, and table and message records go into it until koncajUkaz stamps its duration;
 * messages said outside any command go to the run-level list instead. json builds the whole
 * document on demand from these lists and both timers, and zapisi writes it in one step.
 */
#include "porocilo.h"
#include "pot.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QSaveFile>

// The run timer starts with the object, so the report's total duration covers everything from
// construction to the call of json.
TPorociloTeka::TPorociloTeka() {
    fTek.start();
}

void TPorociloTeka::zacniUkaz(const QString& besedilo) {
    // A second zacniUkaz without koncajUkaz in between leaves the earlier entry's duration at 0
    // and restarts the command timer.
    fUkazi.append({besedilo, 0, {}, {}});
    fUkaz.start();
    fVUkazu = true;
}

void TPorociloTeka::koncajUkaz() {
    if (!fVUkazu) return;
    fUkazi.last().trajanjeMs = fUkaz.elapsed();
    fVUkazu = false;
}

void TPorociloTeka::osvezena(const TOsvezena& o) {
    // Outside an open command there is no entry to hold a table, so the record is dropped.
    if (!fVUkazu) return;
    TTabela t;
    t.tabela = o.tabela;
    t.vrsta = QStringLiteral("REFRESH");
    t.novih = o.novih;
    t.razlicnih = o.razlicnih;
    t.vstavljenih = o.vstavljenih;
    t.popravljenih = o.popravljenih;
    t.napak = o.napak;
    t.samoPreverjanje = o.samoPreverjanje;
    t.stanje = o.stanje;
    fUkazi.last().tabele.append(t);
}

void TPorociloTeka::pripravljeno(const QString& datoteka, qint64 zapisov) {
    if (!fVUkazu) return;
    TTabela t;
    t.tabela = datoteka;
    t.vrsta = QStringLiteral("PREPARE");
    t.zapisov = zapisov;
    fUkazi.last().tabele.append(t);
}

// After koncajUkaz a message lands in the run-level list, not in the last command.
void TPorociloTeka::sporocilo(const QString& besedilo) {
    (fVUkazu ? fUkazi.last().sporocila : fSporocila).append(besedilo);
}

QJsonDocument TPorociloTeka::json(int status, bool samoPreverjanje) const {
    QJsonArray ukazi;
    for (const TUkaz& u : fUkazi) {
        QJsonArray tabele;
        for (const TTabela& t : u.tabele) {
            QJsonObject o{{QStringLiteral("tabela"), t.tabela}, {QStringLiteral("vrsta"), t.vrsta}};
            // Negative counters are left out. A PREPARE entry keeps the -1 defaults except
            // zapisov, so it shows only that counter, and a REFRESH leaves popravljenih out unless
            // the refresh set it.
            auto dodaj = [&](const char* ime, qint64 v) {
                if (v >= 0) o.insert(QLatin1String(ime), v);
            };
            dodaj("novih", t.novih);
            dodaj("razlicnih", t.razlicnih);
            dodaj("vstavljenih", t.vstavljenih);
            dodaj("popravljenih", t.popravljenih);
            dodaj("napak", t.napak);
            dodaj("zapisov", t.zapisov);
            if (t.vrsta == QLatin1String("REFRESH")) {
                o.insert(QStringLiteral("samoPreverjanje"), t.samoPreverjanje);
                if (!t.stanje.isEmpty()) o.insert(QStringLiteral("stanje"), t.stanje);
            }
            tabele.append(o);
        }
        ukazi.append(
            QJsonObject{{QStringLiteral("ukaz"), u.besedilo},
                        {QStringLiteral("trajanjeMs"), u.trajanjeMs},
                        {QStringLiteral("tabele"), tabele},
                        {QStringLiteral("sporocila"), QJsonArray::fromStringList(u.sporocila)}});
    }
    return QJsonDocument(
        QJsonObject{{QStringLiteral("izhodniStatus"), status},
                    {QStringLiteral("samoPreverjanje"), samoPreverjanje},
                    {QStringLiteral("trajanjeMs"), fTek.elapsed()},
                    {QStringLiteral("konec"), QDateTime::currentDateTime().toString(Qt::ISODate)},
                    {QStringLiteral("sporocila"), QJsonArray::fromStringList(fSporocila)},
                    {QStringLiteral("ukazi"), ukazi}});
}

bool TPorociloTeka::zapisi(const QString& pot, int status, bool samoPreverjanje,
                           QString& napaka) const {
    // QSaveFile replaces the target only at commit, so any failing step leaves an existing report
    // as it was, and napaka gets the path with the file's error text.
    QSaveFile f(pot);
    if (!f.open(QIODevice::WriteOnly) || !samoLastnik(f) || f.write(json(status, samoPreverjanje).toJson()) < 0 ||
        !f.commit()) {
        napaka = pot + QStringLiteral(": ") + f.errorString();
        return false;
    }
    return true;
}
