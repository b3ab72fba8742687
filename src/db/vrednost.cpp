#include "vrednost.h"

#include <QLocale>

#include <cmath>

QString besediloStevila(double d)
{
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18)
        return QString::number(static_cast<qint64>(d));
    QLocale l;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(d, 'g', QLocale::FloatingPointShortest);
}

QString besediloDatuma(const QDateTime& d)
{
    if (!d.isValid()) return {};
    if (d.time() == QTime(0, 0)) return d.toString(QStringLiteral("dd.MM.yyyy"));
    return d.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QString besediloVrednosti(const QVariant& v)
{
    if (v.isNull()) return {};
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        return QString::number(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return besediloStevila(v.toDouble());
    case QMetaType::QDateTime:
        return besediloDatuma(v.toDateTime());
    case QMetaType::QDate:
        return besediloDatuma(QDateTime(v.toDate(), QTime(0, 0)));
    default:
        return v.toString();
    }
}

QString iso(const QDateTime& d) { return d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

QDateTime datumIzBesedila(const QString& vhod)
{
    const QString s = vhod.trimmed();
    if (s.isEmpty()) return {};
    // engine form
    if (s.size() == 19 && s[4] == u'-' && s[7] == u'-' && s[10] == u' ') {
        QDateTime d = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (d.isValid()) return d;
    }
    const QStringList deli = s.split(u' ', Qt::SkipEmptyParts);
    if (deli.size() > 2) return {};
    const QStringList dmy = deli[0].split(u'.');
    if (dmy.size() != 3) return {};
    bool a = false, b = false, c = false;
    const int dan = dmy[0].toInt(&a), mesec = dmy[1].toInt(&b), leto = dmy[2].toInt(&c);
    if (!a || !b || !c) return {};
    const QDate datum(leto, mesec, dan);
    if (!datum.isValid()) return {};
    QTime cas(0, 0);
    if (deli.size() == 2) {
        const QStringList hms = deli[1].split(u':');
        if (hms.size() < 2 || hms.size() > 3) return {};
        bool x = false, y = false, w = true;
        const int h = hms[0].toInt(&x), m = hms[1].toInt(&y), sek = hms.size() == 3 ? hms[2].toInt(&w) : 0;
        if (!x || !y || !w) return {};
        cas = QTime(h, m, sek);
        if (!cas.isValid()) return {};
    }
    return QDateTime(datum, cas);
}

bool steviloIzBesedila(const QString& vhod, double& d)
{
    QString s = vhod.trimmed();
    s.replace(u',', u'.');
    bool ok = false;
    d = s.toDouble(&ok);
    return ok && !s.isEmpty();
}
