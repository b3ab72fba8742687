#include "porocilo.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>

TPorociloTeka::TPorociloTeka() {
    fTek.start();
}

void TPorociloTeka::zacniUkaz(const QString& besedilo) {
    fUkazi.append({besedilo, 0, {}, {}});
    fUkaz.start();
    fVUkazu = true;
}

void TPorociloTeka::koncajUkaz() {
    if (!fVUkazu) return;
    fUkazi.last().trajanjeMs = fUkaz.elapsed();
    fVUkazu = false;
}

void TPorociloTeka::povzetek(const QString& vrstica) {
    // the journal's own layout: its readers parse it the same way
    static const QRegularExpression r(
        QStringLiteral("(REFRESH:\\s+\\S+)?\\s+(\\S+)\\s+INS:\\s*(\\d*)(?:\\s+UPD:\\s*(\\d*))?\\s+"
                       "ERR:\\s*(\\d*)"));
    const auto m = r.match(vrstica);
    if (!m.hasMatch() || !fVUkazu) return;
    TTabela t;
    t.tabela = m.captured(2);
    t.vrsta = QStringLiteral("REFRESH");
    auto st = [&](int i) { return m.captured(i).isEmpty() ? 0 : m.captured(i).toLongLong(); };
    t.vstavljenih = st(3);
    t.popravljenih = m.hasCaptured(4) ? st(4) : -1;
    t.napak = st(5);
    t.samoPreverjanje = vrstica.contains(QLatin1String("SAMO PREVERJANJE"));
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

void TPorociloTeka::sporocilo(const QString& besedilo) {
    (fVUkazu ? fUkazi.last().sporocila : fSporocila).append(besedilo);
}

QJsonDocument TPorociloTeka::json(int status, bool samoPreverjanje) const {
    QJsonArray ukazi;
    for (const TUkaz& u : fUkazi) {
        QJsonArray tabele;
        for (const TTabela& t : u.tabele) {
            QJsonObject o{{QStringLiteral("tabela"), t.tabela}, {QStringLiteral("vrsta"), t.vrsta}};
            auto dodaj = [&](const char* ime, qint64 v) {
                if (v >= 0) o.insert(QLatin1String(ime), v);
            };
            dodaj("vstavljenih", t.vstavljenih);
            dodaj("popravljenih", t.popravljenih);
            dodaj("napak", t.napak);
            dodaj("zapisov", t.zapisov);
            if (t.vrsta == QLatin1String("REFRESH"))
                o.insert(QStringLiteral("samoPreverjanje"), t.samoPreverjanje);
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
    QSaveFile f(pot);
    if (!f.open(QIODevice::WriteOnly) || f.write(json(status, samoPreverjanje).toJson()) < 0 ||
        !f.commit()) {
        napaka = pot + QStringLiteral(": ") + f.errorString();
        return false;
    }
    return true;
}
