/*
 * Converts between the client's text forms, the engine's stored date text and QVariant values, and
 * reads numbers out of binds and fields. Dates come in three shapes: the 19-character storage text
 * (also held by TDatum), QDateTime, and the client's dotted form. datumIzIso and iso convert
 * between the first two, besediloIso goes straight from storage text to client text, and
 * datumIzBesedila accepts either text. Integers and reals read from text try a plain-integer fast
 * path first. Otherwise they use QString's C-locale parser after commas become points, and text
 * that is no number raises ORA-01722 through niStevilo.
 */
#include "vrednost.h"

#include "napaka.h"

#include <QLocale>

#include <cmath>

// Whole numbers below 9.2e18 in magnitude print through qint64, which keeps the cast inside its
// range, so 3.0 gives 3. Others, such as 0.1 or 1e20, take the locale's shortest form without
// group separators.
QString besediloStevila(double d) {
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18)
        return QString::number(static_cast<qint64>(d));
    QLocale l;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(d, 'g', QLocale::FloatingPointShortest);
}

QString besediloDatuma(const QDateTime& d) {
    if (!d.isValid()) return {};
    // Midnight drops the time part entirely, so a time of exactly 00:00:00 cannot be told apart
    // from a date without one.
    if (d.time() == QTime(0, 0)) return d.toString(QStringLiteral("dd.MM.yyyy"));
    return d.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

QString besediloIso(QStringView i) {
    // Text of any other length comes back unchanged. For 19 characters the day (positions 8–9),
    // month (5–6) and year (0–3) are reordered, and the time from position 11 is kept only when it
    // is not 00:00:00.
    if (i.size() != 19) return i.toString();
    QString r;
    r.reserve(19);
    r.append(i.mid(8, 2)).append(u'.').append(i.mid(5, 2)).append(u'.').append(i.left(4));
    if (i.mid(11) != u"00:00:00") r.append(u' ').append(i.mid(11));
    return r;
}

QDateTime datumIzIso(QStringView i) {
    if (i.size() != 19) return {};
    // st returns -1 on any non-digit, which makes the QDate or QTime invalid and so the result
    // invalid. The separators at positions 4, 7, 10, 13 and 16 are not checked here.
    auto st = [&](int od, int n) {
        int v = 0;
        for (int k = od; k < od + n; ++k) {
            if (!i[k].isDigit()) return -1;
            v = v * 10 + i[k].digitValue();
        }
        return v;
    };
    const QDate d(st(0, 4), st(5, 2), st(8, 2));
    const QTime t(st(11, 2), st(14, 2), st(17, 2));
    if (!d.isValid() || !t.isValid()) return {};
    return QDateTime(d, t);
}

bool jeDatum(const QVariant& v) {
    const int t = v.typeId();
    return t == QMetaType::QDateTime || t == QMetaType::QDate || t == qMetaTypeId<TDatum>();
}

QDateTime kotDatum(const QVariant& v) {
    if (v.isNull()) return {};
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
    if (v.typeId() == QMetaType::QDate) return QDateTime(v.toDate(), QTime(0, 0));
    if (v.typeId() == qMetaTypeId<TDatum>()) return datumIzIso(v.value<TDatum>().iso);
    // Numbers and any other type go through their text, so an integer such as 5 gives "5", which
    // has no dotted parts and yields an invalid QDateTime.
    return datumIzBesedila(v.toString());
}

QString besediloVrednosti(const QVariant& v) {
    if (v.isNull()) return {};
    // TDatum is read in place through constData and printed from its storage text without building
    // a QDateTime.
    if (v.typeId() == qMetaTypeId<TDatum>())
        return besediloIso(static_cast<const TDatum*>(v.constData())->iso);
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        // Unsigned types also pass through toLongLong.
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

QString iso(const QDateTime& d) {
    const QDate a = d.date();
    const QTime b = d.time();
    // Each field is zero-padded to a fixed width, so four-digit years always give exactly 19
    // characters.
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", a.year(), a.month(), a.day(),
                             b.hour(), b.minute(), b.second());
}

QDateTime datumIzBesedila(const QString& vhod) {
    const QString s = vhod.trimmed();
    if (s.isEmpty()) return {};
    // engine form
    if (s.size() == 19 && s[4] == u'-' && s[7] == u'-' && s[10] == u' ') {
        const QDateTime d = datumIzIso(s);
        if (d.isValid()) return d;
    }
    // Also reached when a text of the engine's shape fails to parse; the dotted reading then
    // rejects it, because its first part holds no dots.
    const QStringList deli = s.split(u' ', Qt::SkipEmptyParts);
    if (deli.size() > 2) return {};
    // Day, month and year need not be padded, since toInt reads "5" as well as "05";
    // QDate::isValid then rejects days that do not exist.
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
        // Hours and minutes are required and seconds are optional: "8:05" gives 08:05:00. One part
        // or four parts make the whole text invalid.
        if (hms.size() < 2 || hms.size() > 3) return {};
        bool x = false, y = false, w = true;
        const int h = hms[0].toInt(&x), m = hms[1].toInt(&y),
                  sek = hms.size() == 3 ? hms[2].toInt(&w) : 0;
        if (!x || !y || !w) return {};
        cas = QTime(h, m, sek);
        if (!cas.isValid()) return {};
    }
    return QDateTime(datum, cas);
}

namespace {
// The message carries both the field or bind name and the offending text.
[[noreturn]] void niStevilo(const QString& ime, const QString& t) {
    throw EBazaNapaka(QStringLiteral("ORA-01722: invalid number (%1: %2)").arg(ime, t));
}
} // namespace

namespace {
// Plain integers (most values: ASCII digits, a sign, blanks around) read without the locale's
// parser; false sends anything else the long way.
bool hitroCelo(QStringView s, qint64& r) {
    qsizetype i = 0, n = s.size();
    while (i < n && s[i] == u' ')
        ++i;
    while (n > i && s[n - 1] == u' ')
        --n;
    const bool minus = i < n && s[i] == u'-';
    if (i < n && (s[i] == u'-' || s[i] == u'+')) ++i;
    // At most 18 digits keep v below 10^18, so the accumulation cannot overflow qint64. Longer
    // numbers, a bare sign and all-blank text go to the slow path. Example: " -42 " trims to
    // "-42", sets minus, builds 42 and returns -42.
    if (i == n || n - i > 18) return false;
    qint64 v = 0;
    for (; i < n; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9') return false;
        v = v * 10 + (c - u'0');
    }
    r = minus ? -v : v;
    return true;
}
} // namespace

bool celoIzVrednosti(const QVariant& x, const QString& ime, qint64& r) {
    switch (x.typeId()) {
    case QMetaType::Double:
        // llround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
        r = std::llround(x.toDouble());
        return true;
    case QMetaType::QString:
        if (hitroCelo(*static_cast<const QString*>(x.constData()), r)) return true;
        break;
    default:
        // Every other type, including an invalid QVariant, converts through toLongLong and reports
        // a value; the invalid one yields 0.
        r = x.toLongLong();
        return true;
    }
    const QString t = x.toString().trimmed();
    // Blank text is null: false is returned and r is left as it was, since hitroCelo writes r only
    // on success.
    if (t.isEmpty()) return false;
    bool ok = false;
    r = t.toLongLong(&ok);
    if (ok) return true;
    double d = 0;
    // A decimal text such as "1,5" fails toLongLong, is read as 1.5 and rounds to 2.
    if (!steviloIzBesedila(t, d)) niStevilo(ime, t);
    r = std::llround(d);
    return true;
}

bool realnoIzVrednosti(const QVariant& x, const QString& ime, double& r) {
    if (x.typeId() != QMetaType::QString) {
        // Any non-text value, numbers and untyped nulls alike, converts directly and always
        // reports a value.
        r = x.toDouble();
        return true;
    }
    const QString t = x.toString().trimmed();
    if (t.isEmpty()) return false;
    if (!steviloIzBesedila(t, r)) niStevilo(ime, t);
    return true;
}

bool steviloIzBesedila(const QString& vhod, double& d) {
    QString s = vhod.trimmed();
    // Every comma becomes a point, so "1,5" reads as 1.5, while "1,234.5" turns into "1.234.5" and
    // is rejected.
    s.replace(u',', u'.');
    bool ok = false;
    d = s.toDouble(&ok);
    return ok && !s.isEmpty();
}
