#include "zetoni.h"

#include "napaka.h"

namespace {
// Only letters and underscores may start a name; digits go to the number branch, and $ or # become
// one-character Znak tokens.
bool zacetekImena(QChar c) {
    return c.isLetter() || c == u'_';
}
// Inside a name, digits, $ and # are also allowed, so X$Y or A#1 is a single Ime token.
bool delImena(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
}
} // namespace

TZetoni razreziSql(const QString& sql) {
    TZetoni z;
    const qsizetype n = sql.size();
    qsizetype i = 0;
    // Adds a token that holds the half-open slice [od, doo) of the input.
    auto dodaj = [&](TVrstaZetona v, qsizetype od, qsizetype doo) {
        z.push_back({v, sql.mid(od, doo - od)});
    };
    while (i < n) {
        const QChar c = sql[i];
        const qsizetype od = i;
        if (c.isSpace()) {
            while (i < n && sql[i].isSpace())
                ++i;
            dodaj(TVrstaZetona::Presledek, od, i);
        } else if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n')
                ++i;
            dodaj(TVrstaZetona::Presledek, od, i);
        } else if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            // An unclosed block comment takes the rest of the text instead of raising an error, as
            // unclosed strings do.
            const qsizetype k = sql.indexOf(QLatin1String("*/"), i + 2);
            i = k < 0 ? n : k + 2;
            dodaj(TVrstaZetona::Presledek, od, i);
        } else if (c == u'\'') {
            ++i;
            for (;;) {
                if (i >= n)
                    throw EBazaNapaka(
                        QStringLiteral("ORA-01756: quoted string not properly terminated"), sql);
                if (sql[i] == u'\'') {
                    // Two quotes in a row are an escaped quote. For 'it''s', the pair at index 3
                    // is skipped and the quote at index 6 closes the string, giving one Niz token
                    // of 7 characters.
                    if (i + 1 < n && sql[i + 1] == u'\'') {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            dodaj(TVrstaZetona::Niz, od, i);
        } else if (c == u'"') {
            // A quoted name has no escape: the next double quote closes it, and the token keeps
            // both quotes.
            const qsizetype k = sql.indexOf(u'"', i + 1);
            if (k < 0)
                throw EBazaNapaka(QStringLiteral("ORA-01740: missing double quote in identifier"),
                                  sql);
            i = k + 1;
            dodaj(TVrstaZetona::NavednoIme, od, i);
        } else if (zacetekImena(c)) {
            while (i < n && delImena(sql[i]))
                ++i;
            dodaj(TVrstaZetona::Ime, od, i);
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && sql[i + 1].isDigit())) {
            while (i < n && (sql[i].isDigit() || sql[i] == u'.'))
                ++i;
            // The exponent is taken only when e or E is followed by a digit, or by a sign and then
            // a digit. So 1e5 and 2E-3 are one token each, while in 1ex the e starts a separate
            // name.
            if (i < n && (sql[i] == u'e' || sql[i] == u'E') && i + 1 < n &&
                (sql[i + 1].isDigit() || ((sql[i + 1] == u'+' || sql[i + 1] == u'-') && i + 2 < n &&
                                          sql[i + 2].isDigit()))) {
                i += 2;
                while (i < n && sql[i].isDigit())
                    ++i;
            }
            dodaj(TVrstaZetona::Stevilo, od, i);
        } else if (c == u':' && i + 1 < n && sql[i + 1] != u'=' && [&] {
                       // ": NAME" is a bind too: one of the system's statements writes it so
                       qsizetype k = i + 1;
                       while (k < n && (sql[k] == u' ' || sql[k] == u'\t'))
                           ++k;
                       return k < n && delImena(sql[k]);
                   }()) {
            // The blanks after the colon are dropped, so ': abc' becomes ':abc' and
            // imeSpremenljivke gives ABC. Because delImena is used, a bind may also start with a
            // digit, as in :1.
            ++i;
            while (i < n && (sql[i] == u' ' || sql[i] == u'\t'))
                ++i;
            const qsizetype zacetek = i;
            while (i < n && delImena(sql[i]))
                ++i;
            z.push_back({TVrstaZetona::Spremenljivka, u':' + sql.mid(zacetek, i - zacetek)});
        } else {
            // These pairs become one Znak token; anything else, including a colon before = or a
            // non-ASCII symbol, is a one-character Znak.
            static const char* dvojni[] = {"||", ":=", "<=", ">=", "<>", "!=", "^=", "=>"};
            qsizetype dolzina = 1;
            for (const char* d : dvojni)
                if (i + 1 < n && sql[i] == QLatin1Char(d[0]) && sql[i + 1] == QLatin1Char(d[1]))
                    dolzina = 2;
            i += dolzina;
            dodaj(TVrstaZetona::Znak, od, i);
        }
    }
    return z;
}

// Concatenates the token texts in order; on razreziSql's output this restores blanks and comments
// too.
QString zlepiSql(const TZetoni& z) {
    QString s;
    for (const auto& t : z)
        s += t.tekst;
    return s;
}
