// The Oracle functions the dialect needs, registered on each embedded session.
#include "vgrajeno_funkcije.h"

#include "narecje.h"
#include "vgrajeno.h"
#include "vrednost.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <sqlite3.h>

#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

// Null yields a null QString, which is distinct from an empty one. The byte count is read after
// the text call, so it is the length of the UTF-8 form just fetched.
QString tekst(sqlite3_value* v) {
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? QString::fromUtf8(p, sqlite3_value_bytes(v)) : QString();
}

// SQLITE_TRANSIENT makes the engine copy the bytes, which is needed because the local QByteArray
// dies on return.
void vrniTekst(sqlite3_context* c, const QString& s) {
    const QByteArray b = s.toUtf8();
    sqlite3_result_text(c, b.constData(), static_cast<int>(b.size()), SQLITE_TRANSIENT);
}

// The engine copies the message, so the temporary UTF-8 buffer may go away. The function then
// fails with this text, for example "ORA-01722: invalid number".
void vrniNapako(sqlite3_context* c, const QString& s) {
    const QByteArray b = s.toUtf8();
    sqlite3_result_error(c, b.constData(), static_cast<int>(b.size()));
}

// Only the length and the separator positions of "YYYY-MM-DD HH:MI:SS" are checked, not the
// digits, so any 19-character text shaped like that counts as a stored date.
bool jeIso(const QString& s) {
    return s.size() == 19 && s[4] == u'-' && s[7] == u'-' && s[10] == u' ' && s[13] == u':' &&
           s[16] == u':';
}

// Elements of a date mask: DD, MM, YYYY, YY, HH24, HH, MI, SS, or literal text.
struct TElement {
    // The order of these kinds is relied on: preberiDatumZ indexes its target array by this value,
    // with Dan as 0 through Sekunda as 6.
    enum { Dan, Mesec, Leto4, Leto2, Ura, Minuta, Sekunda, Besedilo } vrsta;
    // Set only for Besedilo: the single literal character that zapisiDatum copies to the output.
    QString besedilo;
    // The most digits the element reads. For example, YYYY takes up to 4 and DD takes up to 2, so
    // "2503" under DD then MM splits as 25 and 03.
    int stevk() const {
        switch (vrsta) {
        case Leto4:
            return 4;
        case Besedilo:
            return 0;
        default:
            return 2;
        }
    }
};

struct TMaska {
    std::vector<TElement> e;
    // False when the mask holds a letter or digit that is no element; readers then answer
    // ORA-01821 and writers return the date unchanged.
    bool ok = true;
    bool polna = false; // DD.MM.YYYY HH24:MI:SS, the mask every transfer binds its dates with
};

// The full mask's usual input, "dd.mm.yyyy hh:mi:ss" exactly, read digit by digit; anything
// else takes the general way (which reads such input the same).
bool polnDatum(std::string_view s, int& dan, int& mesec, int& leto, int& ura, int& minuta,
               int& sekunda) {
    // Any deviation from the exact 19-byte layout returns false, and the caller falls back to the
    // general parser.
    if (s.size() != 19 || s[2] != '.' || s[5] != '.' || s[10] != ' ' || s[13] != ':' ||
        s[16] != ':')
        return false;
    // The 14 positions that must be digits: every position except the separators at 2, 5, 10, 13
    // and 16.
    for (const size_t i : {0, 1, 3, 4, 6, 7, 8, 9, 11, 12, 14, 15, 17, 18})
        if (s[i] < '0' || s[i] > '9') return false;
    // Reads n digits starting at i as a decimal number. For "25.03.2024 14:05:07", st(6, 4) is
    // 2024.
    auto st = [&](size_t i, size_t n) {
        int v = 0;
        for (size_t k = i; k < i + n; ++k)
            v = v * 10 + (s[k] - '0');
        return v;
    };
    dan = st(0, 2);
    mesec = st(3, 2);
    leto = st(6, 4);
    ura = st(11, 2);
    minuta = st(14, 2);
    sekunda = st(17, 2);
    return true;
}

// Splits the upper-cased mask into elements and literal characters. "YYYY-MM-DD" becomes Leto4,
// '-', Mesec, '-', Dan.
TMaska razcleniMaskoZares(const QString& maska) {
    TMaska r;
    const QString m = maska.toUpper();
    // polna is set only for this exact mask, in any letter case; it enables the digit-by-digit
    // shortcut for ASCII input.
    r.polna = m == QLatin1String("DD.MM.YYYY HH24:MI:SS");
    // longer elements first: YYYY before YY, HH24 before HH
    static const std::pair<const char*, decltype(TElement::vrsta)> elementi[] = {
        {"YYYY", TElement::Leto4}, {"HH24", TElement::Ura}, {"YY", TElement::Leto2},
        {"DD", TElement::Dan},     {"MM", TElement::Mesec}, {"MI", TElement::Minuta},
        {"SS", TElement::Sekunda}, {"HH", TElement::Ura}};
    // At each position the first matching tag wins; otherwise one character is taken as literal
    // text.
    for (qsizetype i = 0; i < m.size();) {
        bool najden = false;
        for (const auto& [oznaka, vrsta] : elementi) {
            if (!QStringView(m).mid(i).startsWith(QLatin1String(oznaka))) continue;
            r.e.push_back({vrsta, {}});
            i += static_cast<qsizetype>(qstrlen(oznaka));
            najden = true;
            break;
        }
        if (najden) continue;
        // An unknown letter or digit makes the whole mask invalid. "MON" fails this way, because
        // neither "MM" nor "MI" matches "MO".
        if (m[i].isLetterOrNumber()) {
            r.ok = false;
            return r;
        }
        r.e.push_back({TElement::Besedilo, QString(m[i])});
        ++i;
    }
    return r;
}

// Masks repeat on every row: each is parsed once and looked up by its UTF-8 bytes. The few a
// thread uses are kept for good; past that one is parsed each time into a slot of its own.
// The answer holds until the thread's next call (sessions in other threads keep their own).
const TMaska* razcleniMasko(std::string_view maska) {
    // Each thread caches up to 64 parsed masks, keyed by their UTF-8 text. The lookup is linear,
    // which is cheap for the few masks a statement uses.
    thread_local std::vector<std::pair<std::string, std::unique_ptr<const TMaska>>> znane;
    thread_local std::unique_ptr<const TMaska> zunaj;
    for (const auto& [besedilo, m] : znane)
        if (besedilo == maska) return m.get();
    auto m = std::make_unique<const TMaska>(
        razcleniMaskoZares(QString::fromUtf8(maska.data(), static_cast<qsizetype>(maska.size()))));
    // Once the cache is full, a new mask goes into the single overflow slot. That replaces the
    // previous overflow mask, which is why a returned pointer is good only until the thread's next
    // call.
    if (znane.size() < 64) {
        znane.emplace_back(std::string(maska), std::move(m));
        return znane.back().second.get();
    }
    zunaj = std::move(m);
    return zunaj.get();
}

// Same lookup for a QString mask, through its UTF-8 bytes, so both overloads share one cache.
const TMaska* razcleniMasko(const QString& maska) {
    const QByteArray b = maska.toUtf8();
    return razcleniMasko(std::string_view(b.constData(), static_cast<size_t>(b.size())));
}

// The characters of a date's text: the engine's bytes when they are all ASCII, else QChars.
struct TAsciiZnaki {
    // Used only when every byte is below 0x80, so one byte is one character and the checks can be
    // plain ASCII ranges.
    std::string_view s;
    qsizetype size() const { return static_cast<qsizetype>(s.size()); }
    bool stevka(qsizetype i) const {
        return s[static_cast<size_t>(i)] >= '0' && s[static_cast<size_t>(i)] <= '9';
    }
    int vrednost(qsizetype i) const { return s[static_cast<size_t>(i)] - '0'; }
    bool crkaAliStevka(qsizetype i) const {
        const char c = s[static_cast<size_t>(i)];
        return stevka(i) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    }
    bool presledek(qsizetype i) const {
        const char c = s[static_cast<size_t>(i)];
        // Space plus tab, line feed, vertical tab, form feed and carriage return, which is the
        // ASCII range from '\t' to '\r'.
        return c == ' ' || (c >= '\t' && c <= '\r');
    }
};

// The same interface over UTF-16 text, with Qt's Unicode notions of digit, letter and space; used
// when the input has non-ASCII bytes.
struct TQZnaki {
    QStringView s;
    qsizetype size() const { return s.size(); }
    bool stevka(qsizetype i) const { return s[i].isDigit(); }
    int vrednost(qsizetype i) const { return s[i].digitValue(); }
    bool crkaAliStevka(qsizetype i) const { return s[i].isLetterOrNumber(); }
    bool presledek(qsizetype i) const { return s[i].isSpace(); }
};

// Writes the date into iso in the "YYYY-MM-DD HH:MI:SS" layout without a terminator, or sets
// napaka to an Oracle-style message and returns false.
template <class Z> bool preberiDatumZ(Z s, const TMaska& maska, char iso[19], QString& napaka) {
    if (!maska.ok) {
        napaka = QStringLiteral("ORA-01821: date format not recognized");
        return false;
    }
    // A value of -1 marks a date part the mask never set; time parts default to 0.
    int dan = -1, mesec = -1, leto = -1, ura = 0, minuta = 0, sekunda = 0;
    bool hitro = false;
    // The shortcut exists only for ASCII input, because polnDatum reads raw bytes.
    if constexpr (std::is_same_v<Z, TAsciiZnaki>)
        hitro = maska.polna && polnDatum(s.s, dan, mesec, leto, ura, minuta, sekunda);
    // Tracing "25032024 14:05:07" with the full mask: DD reads 25, and the '.' skips nothing
    // because '0' is a digit. MM reads 03, YYYY reads 2024, and the space literal skips the blank.
    // Then 14, 05 and 07 are read, and the input ends exactly at the last element.
    if (!hitro) {
        qsizetype p = 0, konec = s.size();
        // Leading and trailing whitespace is cut first, so padded input parses the same as
        // unpadded input.
        while (p < konec && s.presledek(p))
            ++p;
        while (konec > p && s.presledek(konec - 1))
            --konec;
        for (const TElement& el : maska.e) {
            if (el.vrsta == TElement::Besedilo) {
                // A literal in the mask skips any run of non-alphanumeric input, including none.
                // Separators may therefore differ from the mask's or be left out.
                while (p < konec && !s.crkaAliStevka(p))
                    ++p;
                continue;
            }
            // Running out of input is an error only for the date parts; a missing hour, minute or
            // second ends the parse and leaves that part at 0.
            if (p >= konec) {
                if (el.vrsta == TElement::Dan || el.vrsta == TElement::Mesec ||
                    el.vrsta == TElement::Leto4 || el.vrsta == TElement::Leto2) {
                    napaka =
                        QStringLiteral("ORA-01840: input value not long enough for date format");
                    return false;
                }
                break;
            }
            int n = 0, stevk = 0;
            while (p < konec && s.stevka(p) && stevk < el.stevk()) {
                n = n * 10 + s.vrednost(p);
                ++p;
                ++stevk;
            }
            // Even one digit satisfies an element, so "5.3.2024" reads with DD.MM.YYYY.
            if (stevk == 0) {
                napaka = QStringLiteral(
                    "ORA-01858: a non-numeric character was found where a numeric was expected");
                return false;
            }
            // the variable each element sets, in the order of TElement's kinds
            int* const cilj[] = {&dan, &mesec, &leto, &leto, &ura, &minuta, &sekunda};
            *cilj[el.vrsta] = el.vrsta == TElement::Leto2 ? 2000 + n : n;
        }
        // Leftover input after the last element is rejected rather than ignored.
        if (p < konec) {
            napaka = QStringLiteral(
                "ORA-01830: date format picture ends before converting entire input string");
            return false;
        }
    }
    // Year and month can be missing only when the mask has no element for them; they then default
    // to the current year and month, and the day defaults to 1.
    if (leto < 0 || mesec < 0) { // only then is today needed (it reads the time zone)
        const QDate danes = QDate::currentDate();
        if (leto < 0) leto = danes.year();
        if (mesec < 0) mesec = danes.month();
    }
    if (dan < 0) dan = 1;
    if (mesec < 1 || mesec > 12) {
        napaka = QStringLiteral("ORA-01843: not a valid month");
        return false;
    }
    if (leto < 1 || leto > 9999) {
        napaka =
            QStringLiteral("ORA-01841: (full) year must be between -4713 and +9999, and not be 0");
        return false;
    }
    // This check catches dates such as 31.04 or 29.02 in a non-leap year.
    if (!QDate::isValid(leto, mesec, dan)) {
        napaka = QStringLiteral("ORA-01847: day of month must be between 1 and last day of month");
        return false;
    }
    if (ura > 23) {
        napaka = QStringLiteral("ORA-01850: hour must be between 0 and 23");
        return false;
    }
    if (minuta > 59) {
        napaka = QStringLiteral("ORA-01851: minutes must be between 0 and 59");
        return false;
    }
    if (sekunda > 59) {
        napaka = QStringLiteral("ORA-01852: seconds must be between 0 and 59");
        return false;
    }
    // Writes v as two digits at offset od. The year is written in two halves: 2024 becomes dve(0,
    // 20) and dve(2, 24).
    auto dve = [&](int od, int v) {
        iso[od] = static_cast<char>('0' + v / 10);
        iso[od + 1] = static_cast<char>('0' + v % 10);
    };
    dve(0, leto / 100);
    dve(2, leto % 100);
    iso[4] = '-';
    dve(5, mesec);
    iso[7] = '-';
    dve(8, dan);
    iso[10] = ' ';
    dve(11, ura);
    iso[13] = ':';
    dve(14, minuta);
    iso[16] = ':';
    dve(17, sekunda);
    return true;
}

// to_date: the input's separators may differ from the mask's or be left out
// ("25032024 14:05:07" reads with 'DD.MM.YYYY HH24:MI:SS'); missing time parts are zero.
bool preberiDatum(std::string_view vhod, const TMaska& maska, char iso[19], QString& napaka) {
    // A single byte of 0x80 or above switches the whole input to the UTF-16 path.
    for (const char c : vhod)
        if (static_cast<unsigned char>(c) >= 0x80) {
            const QString q = QString::fromUtf8(vhod.data(), static_cast<qsizetype>(vhod.size()));
            return preberiDatumZ(TQZnaki{q}, maska, iso, napaka);
        }
    return preberiDatumZ(TAsciiZnaki{vhod}, maska, iso, napaka);
}

// Formats by cutting fixed slices from the ISO text. For "2024-03-25 14:05:07", DD gives "25", MM
// "03", YYYY "2024" and YY "24", so "DD.MM.YYYY" yields "25.03.2024". An invalid mask returns the
// ISO text unchanged.
QString zapisiDatum(const QString& isoDatum, const QString& maska) {
    const TMaska* m = razcleniMasko(maska);
    if (!m->ok) return isoDatum;
    QString r;
    for (const TElement& el : m->e) {
        switch (el.vrsta) {
        case TElement::Dan:
            r += isoDatum.mid(8, 2);
            break;
        case TElement::Mesec:
            r += isoDatum.mid(5, 2);
            break;
        case TElement::Leto4:
            r += isoDatum.left(4);
            break;
        case TElement::Leto2:
            r += isoDatum.mid(2, 2);
            break;
        case TElement::Ura:
            r += isoDatum.mid(11, 2);
            break;
        case TElement::Minuta:
            r += isoDatum.mid(14, 2);
            break;
        case TElement::Sekunda:
            r += isoDatum.mid(17, 2);
            break;
        case TElement::Besedilo:
            r += el.besedilo;
            break;
        }
    }
    return r;
}

void fSysdate(sqlite3_context* c, int, sqlite3_value**) {
    // Returns the local current time in the same text layout as the stored dates; it is registered
    // as non-deterministic.
    vrniTekst(c, iso(QDateTime::currentDateTime()));
}

// The engine's bytes as they are: this runs for every date a statement binds.
std::string_view bajti(sqlite3_value* v) {
    // No copy into a QString is made; the view stays valid only while the argument value does,
    // which is within this call.
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? std::string_view(p, static_cast<size_t>(sqlite3_value_bytes(v)))
             : std::string_view();
}

// Null and empty input both give null. Without a mask argument, the mask DD.MM.YYYY is used.
void fToDate(sqlite3_context* c, int n, sqlite3_value** a) {
    if (sqlite3_value_type(a[0]) == SQLITE_NULL) return sqlite3_result_null(c);
    const std::string_view s = bajti(a[0]);
    if (s.empty()) return sqlite3_result_null(c);
    // Input that jeIsoOblika accepts is returned as its first 19 bytes, with no mask parsing.
    if (jeIsoOblika(s)) return sqlite3_result_text(c, s.data(), 19, SQLITE_TRANSIENT);
    const TMaska* maska = razcleniMasko(n > 1 ? bajti(a[1]) : std::string_view("DD.MM.YYYY"));
    char r[19];
    QString napaka;
    if (!preberiDatum(s, *maska, r, napaka)) return vrniNapako(c, napaka);
    sqlite3_result_text(c, r, 19, SQLITE_TRANSIENT);
}

// Integers print as decimals. Floats go through besediloStevila with any comma turned into a
// point. Stored dates are formatted with the mask, by default DD.MM.YYYY. Any other text comes
// back unchanged.
void fToChar(sqlite3_context* c, int n, sqlite3_value** a) {
    switch (sqlite3_value_type(a[0])) {
    case SQLITE_NULL:
        return sqlite3_result_null(c);
    case SQLITE_INTEGER:
        return vrniTekst(c, QString::number(sqlite3_value_int64(a[0])));
    case SQLITE_FLOAT: {
        const double d = sqlite3_value_double(a[0]);
        QString s = besediloStevila(d);
        s.replace(u',', u'.');
        return vrniTekst(c, s);
    }
    default:
        break;
    }
    const QString s = tekst(a[0]);
    if (jeIso(s))
        return vrniTekst(c, zapisiDatum(s, n > 1 ? tekst(a[1]) : QStringLiteral("DD.MM.YYYY")));
    vrniTekst(c, s);
}

// Numbers pass through unchanged. Text is trimmed, so " 42 " gives the integer 42 and an all-blank
// text gives null. Text that is not an integer goes through steviloIzBesedila, giving a double or
// ORA-01722.
void fToNumber(sqlite3_context* c, int, sqlite3_value** a) {
    switch (sqlite3_value_type(a[0])) {
    case SQLITE_NULL:
        return sqlite3_result_null(c);
    case SQLITE_INTEGER:
        return sqlite3_result_int64(c, sqlite3_value_int64(a[0]));
    case SQLITE_FLOAT:
        return sqlite3_result_double(c, sqlite3_value_double(a[0]));
    default:
        break;
    }
    const QString s = tekst(a[0]).trimmed();
    if (s.isEmpty()) return sqlite3_result_null(c);
    bool ok = false;
    const qint64 i = s.toLongLong(&ok);
    if (ok) return sqlite3_result_int64(c, i);
    double d = 0;
    if (!steviloIzBesedila(s, d)) return vrniNapako(c, QStringLiteral("ORA-01722: invalid number"));
    sqlite3_result_double(c, d);
}

// Floats are cut toward zero. A stored date loses its time, so "2024-03-25 14:05:07" becomes
// "2024-03-25 00:00:00". The second argument, when given, is not read.
void fTrunc(sqlite3_context* c, int, sqlite3_value** a) {
    switch (sqlite3_value_type(a[0])) {
    case SQLITE_NULL:
        return sqlite3_result_null(c);
    case SQLITE_INTEGER:
        return sqlite3_result_int64(c, sqlite3_value_int64(a[0]));
    case SQLITE_FLOAT:
        return sqlite3_result_double(c, std::trunc(sqlite3_value_double(a[0])));
    default:
        break;
    }
    const QString s = tekst(a[0]);
    if (jeIso(s)) return vrniTekst(c, s.left(10) + QStringLiteral(" 00:00:00"));
    vrniNapako(c, QStringLiteral("ORA-01722: invalid number"));
}

// Values are compared as text, so the integer 1 matches '1'. With n = 6, pairs (1,2) and (3,4) are
// tried, and a[5] is the default. With n = 5, no argument is left, so the result is null.
void fDecode(sqlite3_context* c, int n, sqlite3_value** a) {
    // decode(x, s1, r1, s2, r2, …, [privzeto]); null matches null, as in Oracle
    int i = 1;
    for (; i + 1 < n; i += 2) {
        const bool obaNull =
            sqlite3_value_type(a[0]) == SQLITE_NULL && sqlite3_value_type(a[i]) == SQLITE_NULL;
        const bool enaka = sqlite3_value_type(a[0]) != SQLITE_NULL &&
                           sqlite3_value_type(a[i]) != SQLITE_NULL && tekst(a[0]) == tekst(a[i]);
        if (obaNull || enaka) return sqlite3_result_value(c, a[i + 1]);
    }
    if (i < n) return sqlite3_result_value(c, a[i]);
    sqlite3_result_null(c);
}

// Positions count UTF-16 units from 1. A negative start counts from the end: for "Ljubljana" (9
// characters), -3 becomes 7, giving "ana". An out-of-range start, or a length below 1, gives null
// in place of an empty string.
void fSubstr(sqlite3_context* c, int n, sqlite3_value** a) {
    if (sqlite3_value_type(a[0]) == SQLITE_NULL || sqlite3_value_type(a[1]) == SQLITE_NULL)
        return sqlite3_result_null(c);
    const QString s = tekst(a[0]);
    qint64 od = sqlite3_value_int64(a[1]);
    if (od == 0) od = 1; // Oracle reads position 0 as 1
    if (od < 0) od = s.size() + od + 1;
    if (od < 1 || od > s.size()) return sqlite3_result_null(c);
    qint64 dolzina = s.size() - od + 1;
    if (n > 2) {
        if (sqlite3_value_type(a[2]) == SQLITE_NULL) return sqlite3_result_null(c);
        dolzina = std::min<qint64>(dolzina, sqlite3_value_int64(a[2]));
        if (dolzina < 1) return sqlite3_result_null(c);
    }
    vrniTekst(c, s.mid(od - 1, dolzina));
}

// A number as Oracle's NUMBER keeps it: an integral result is an integer (stored into a text
// column it reads "2", not "2.0").
void vrniStevilo(sqlite3_context* c, double r) {
    // The integral test stays below 9e15, inside the range where doubles hold integers exactly;
    // 2.0 becomes 2, while 2.5 stays a double.
    if (std::isfinite(r) && r == std::floor(r) && std::fabs(r) < 9.0e15)
        return sqlite3_result_int64(c, static_cast<sqlite3_int64>(r));
    sqlite3_result_double(c, r);
}

// Oracle's division: never the engine's integer division (7/2 is 3.5), by zero an error.
void fDeli(sqlite3_context* c, int, sqlite3_value** a) {
    // Numeric type is taken with conversion, so the text '6' counts as an integer. Exact integer
    // quotients stay integers (6/3 gives 2), while 7/2 goes the double way and gives 3.5. A
    // divisor of -1 always takes the double way, which keeps the smallest int64 divided by -1 from
    // overflowing.
    if (sqlite3_value_type(a[0]) == SQLITE_NULL || sqlite3_value_type(a[1]) == SQLITE_NULL)
        return sqlite3_result_null(c);
    const double d = sqlite3_value_double(a[1]);
    if (d == 0) return vrniNapako(c, QStringLiteral("ORA-01476: divisor is equal to zero"));
    if (sqlite3_value_numeric_type(a[0]) == SQLITE_INTEGER &&
        sqlite3_value_numeric_type(a[1]) == SQLITE_INTEGER) {
        const sqlite3_int64 x = sqlite3_value_int64(a[0]), y = sqlite3_value_int64(a[1]);
        if (y != -1 && x % y == 0) return sqlite3_result_int64(c, x / y);
    }
    vrniStevilo(c, sqlite3_value_double(a[0]) / d);
}

// MOD(m, n): m - n * floor(m / n) with the sign of m (Oracle's), m when n is 0; integers stay
// integers.
void fMod(sqlite3_context* c, int, sqlite3_value** a) {
    // The integer % keeps the sign of m, so -7 mod 3 gives -1. A divisor of 0 returns m, and -1
    // returns 0 directly without using %.
    if (sqlite3_value_type(a[0]) == SQLITE_NULL || sqlite3_value_type(a[1]) == SQLITE_NULL)
        return sqlite3_result_null(c);
    if (sqlite3_value_numeric_type(a[0]) == SQLITE_INTEGER &&
        sqlite3_value_numeric_type(a[1]) == SQLITE_INTEGER) {
        const sqlite3_int64 m = sqlite3_value_int64(a[0]), n = sqlite3_value_int64(a[1]);
        return sqlite3_result_int64(c, n == 0 || n == -1 ? (n == 0 ? m : 0) : m % n);
    }
    const double m = sqlite3_value_double(a[0]), n = sqlite3_value_double(a[1]);
    vrniStevilo(c, n == 0 ? m : std::fmod(m, n));
}

// The empty string gives null, matching the null-for-empty rule used by substr. The count is in
// UTF-16 units, so "č" is 1.
void fLength(sqlite3_context* c, int, sqlite3_value** a) {
    if (sqlite3_value_type(a[0]) == SQLITE_NULL) return sqlite3_result_null(c);
    const QString s = tekst(a[0]);
    if (s.isEmpty()) return sqlite3_result_null(c);
    sqlite3_result_int64(c, s.size());
}

// upper and lower for every letter, not only ASCII (č, š, ž)
void fUpper(sqlite3_context* c, int, sqlite3_value** a) {
    if (sqlite3_value_type(a[0]) == SQLITE_NULL) return sqlite3_result_null(c);
    vrniTekst(c, tekst(a[0]).toUpper());
}

void fLower(sqlite3_context* c, int, sqlite3_value** a) {
    if (sqlite3_value_type(a[0]) == SQLITE_NULL) return sqlite3_result_null(c);
    vrniTekst(c, tekst(a[0]).toLower());
}

// The user data is the session passed as z in registrirajFunkcije, so every function sees the
// session it was registered on.
TVgrajenoZaledje* zaledje(sqlite3_context* c) {
    return static_cast<TVgrajenoZaledje*>(sqlite3_user_data(c));
}

// A number from the session (its sequences), or the session's error as the function's.
template <class F> void vrniStevilko(sqlite3_context* c, F&& stevilka) {
    try {
        sqlite3_result_int64(c, stevilka());
    } catch (const std::exception& e) {
        vrniNapako(c, QString::fromUtf8(e.what()));
    }
}

// Both names are upper-cased before the session looks up the schema's table, so lower-case SQL
// finds upper-case names.
void fGetSequence(sqlite3_context* c, int, sqlite3_value** a) {
    vrniStevilko(c, [&] {
        return zaledje(c)->naslednjaSekvenca(tekst(a[0]).toUpper(), tekst(a[1]).toUpper());
    });
}

void fNextval(sqlite3_context* c, int, sqlite3_value** a) {
    vrniStevilko(c, [&] {
        return zaledje(c)->naslednjiNextval(tekst(a[0]).toUpper(), tekst(a[1]).toUpper(), false);
    });
}

// Same call as nextval, but the true flag asks for this session's current value of the sequence.
void fCurrval(sqlite3_context* c, int, sqlite3_value** a) {
    vrniStevilko(c, [&] {
        return zaledje(c)->naslednjiNextval(tekst(a[0]).toUpper(), tekst(a[1]).toUpper(), true);
    });
}

// The schema must be one of the session's attached schemas. Otherwise an Oracle-style invalid
// identifier error naming the package function is raised; if it is, the logged-in user's name is
// returned.
void fGetUser(sqlite3_context* c, int, sqlite3_value** a) {
    const QString shema = tekst(a[0]).toUpper();
    if (!zaledje(c)->jeShema(shema))
        return vrniNapako(
            c, QStringLiteral("ORA-00904: \"%1\".\"PCKLOGPARAM\".\"GETUSER\": invalid identifier")
                   .arg(shema));
    vrniTekst(c, zaledje(c)->uporabnik());
}

// kvs_tip(declared type, part): the dictionary's view of a column's Oracle type.
void fTip(sqlite3_context* c, int, sqlite3_value** a) {
    // the dictionary asks this five times for every column, and a schema has a few type texts:
    // each is parsed once
    thread_local QHash<QByteArray, TOracleTip> razclenjeni;
    // A null declared type becomes an empty key, because the byte count is 0 then.
    const auto* b = reinterpret_cast<const char*>(sqlite3_value_text(a[0]));
    const QByteArray kljuc(b ? b : "", sqlite3_value_bytes(a[0]));
    auto i = razclenjeni.constFind(kljuc);
    if (i == razclenjeni.constEnd()) i = razclenjeni.insert(kljuc, razcleniOracleTip(tekst(a[0])));
    const TOracleTip& t = i.value();
    // Part 1 is the type name, 2 the length, 3 the precision and 4 the scale; 3 and 4 are null
    // when negative. Part 5 is the length for the four character types and 0 for others. Any other
    // part is null.
    switch (sqlite3_value_int(a[1])) {
    case 1:
        return vrniTekst(c, t.tip);
    case 2:
        return sqlite3_result_int64(c, t.dolzina);
    case 3:
        return t.natancnost < 0 ? sqlite3_result_null(c) : sqlite3_result_int64(c, t.natancnost);
    case 4:
        return t.decimalke < 0 ? sqlite3_result_null(c) : sqlite3_result_int64(c, t.decimalke);
    case 5:
        return (t.tip == QLatin1String("VARCHAR2") || t.tip == QLatin1String("CHAR") ||
                t.tip == QLatin1String("NCHAR") || t.tip == QLatin1String("NVARCHAR2"))
                   ? sqlite3_result_int64(c, t.dolzina)
                   : sqlite3_result_int64(c, 0);
    default:
        return sqlite3_result_null(c);
    }
}

} // namespace

// Each entry registers the function for one argument count: kvs_to_date with 1 and with 2
// arguments are two registrations, and -1 accepts any count. upper, lower and mod replace the
// engine's own functions of those names.
void registrirajFunkcije(sqlite3* db, TVgrajenoZaledje* z) {
    struct F {
        const char* ime;
        int argumentov;
        void (*f)(sqlite3_context*, int, sqlite3_value**);
        bool determ;
    };
    const F funkcije[] = {
        {"kvs_sysdate", 0, fSysdate, false},
        {"kvs_to_date", 1, fToDate, true},
        {"kvs_to_date", 2, fToDate, true},
        {"kvs_to_char", 1, fToChar, true},
        {"kvs_to_char", 2, fToChar, true},
        {"kvs_to_number", 1, fToNumber, true},
        {"kvs_trunc", 1, fTrunc, true},
        {"kvs_trunc", 2, fTrunc, true},
        {"kvs_decode", -1, fDecode, true},
        {"kvs_substr", 2, fSubstr, true},
        {"kvs_substr", 3, fSubstr, true},
        {"kvs_length", 1, fLength, true},
        {"kvs_getsequence", 2, fGetSequence, false},
        {"kvs_nextval", 2, fNextval, false},
        {"kvs_currval", 2, fCurrval, false},
        {"kvs_getuser", 1, fGetUser, false},
        {"kvs_tip", 2, fTip, true},
        {"upper", 1, fUpper, true},
        {"mod", 2, fMod, true},
        {"kvs_deli", 2, fDeli, true},
        {"lower", 1, fLower, true},
    };
    // SQLITE_DETERMINISTIC is set only where the same arguments always give the same result.
    // sysdate, the sequence functions and getuser are left without it, so the engine calls them
    // each time.
    for (const F& f : funkcije)
        sqlite3_create_function_v2(db, f.ime, f.argumentov,
                                   SQLITE_UTF8 | (f.determ ? SQLITE_DETERMINISTIC : 0), z, f.f,
                                   nullptr, nullptr, nullptr);
}
