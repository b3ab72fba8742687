#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <string_view>

// A DATE value as the engine keeps it (YYYY-MM-DD HH:MM:SS): read as text without any time-zone
// work, turned into a QDateTime only when asked.
struct TDatum {
    QString iso;
};
Q_DECLARE_METATYPE(TDatum)

// Types a bind variable can be declared with.
enum class TTipSpremenljivke { Niz, Celo, Realno, Datum, Clob };

// The client text forms: integers in decimal, other numbers in their shortest exact form with
// the locale's decimal separator, dates DD.MM.YYYY (with HH:MM:SS when the time is not
// midnight), null as the empty text.
QString besediloVrednosti(const QVariant& v);
QString besediloStevila(double d);
QString besediloDatuma(const QDateTime& d);

// Reads a date the way the client writes it (DD.MM.YYYY [HH:MM[:SS]]), also the engine's own
// form (YYYY-MM-DD HH:MM:SS). Invalid QDateTime when the text is none of these.
QDateTime datumIzBesedila(const QString& s);
// Engine's storage form of a date.
QString iso(const QDateTime& d);
QDateTime datumIzIso(QStringView iso);
QString besediloIso(QStringView iso); // DD.MM.YYYY[ HH:MM:SS]
// Whether the engine's bytes have the storage form of a date (YYYY-MM-DD HH:MM:SS).
inline bool jeIsoOblika(std::string_view s) {
    return s.size() == 19 && s[4] == '-' && s[7] == '-' && s[10] == ' ' && s[13] == ':' &&
           s[16] == ':';
}
bool jeDatum(const QVariant& v);
QDateTime kotDatum(const QVariant& v); // QDateTime, QDate, TDatum or text; invalid otherwise
// A value as an integer or a floating-point number, as binds and fields take it: numbers as they
// are, text trimmed and read with "." or ","; false for an empty text (null); text that is no
// number raises EBazaNapaka ORA-01722 naming `ime`.
bool celoIzVrednosti(const QVariant& x, const QString& ime, qint64& r);
bool realnoIzVrednosti(const QVariant& x, const QString& ime, double& r);
// Reads a number with "." or "," as its decimal separator.
bool steviloIzBesedila(const QString& s, double& d);
