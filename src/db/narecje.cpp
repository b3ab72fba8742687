/*
 * Translates Oracle SQL text into the embedded engine's dialect and describes statements for the
 * layer. prevediOracle tokenizes the text and prevediStavek sorts statements by their first words:
 * blocks become lists of steps, and sequence and trigger statements become parameters. For
 * queries, DML and DDL, prevediIzraze first rewrites names, functions, literals and binds, then
 * division and concatenation. Structural passes over parenthesis levels follow: outer joins, FOR
 * UPDATE, RETURNING, DDL schemas and column checks. Unsupported constructs raise EBazaNapaka with
 * an Oracle-style message and the original text; razcleniStavek only classifies a statement, and
 * razcleniOracleTip maps a column type declaration.
 */
#include "narecje.h"

#include "napaka.h"

#include <QRegularExpression>

namespace {

using Z = TVrstaZetona;

TZeton zeton(Z v, const QString& t) {
    return {v, t};
}
TZeton ime(const QString& t) {
    return {Z::Ime, t};
}
TZeton znak(const char* t) {
    return {Z::Znak, QLatin1String(t)};
}
TZeton presledek() {
    return {Z::Presledek, QStringLiteral(" ")};
}
// Doubles inner quotes and adds the outer ones: O'Neil becomes 'O''Neil'.
TZeton niz(const QString& t) {
    QString s = t;
    s.replace(u'\'', QLatin1String("''"));
    return {Z::Niz, u'\'' + s + u'\''};
}

// A quoted name loses its quotes and keeps its case; a plain one is upper-cased as Oracle folds
// it: "Ab" gives Ab, and ab gives AB.
QString goloIme(const TZeton& t) {
    if (t.vrsta == Z::NavednoIme) return t.tekst.mid(1, t.tekst.size() - 2);
    return t.tekst.toUpper();
}

// Every translation error carries the original statement text.
[[noreturn]] void napaka(const QString& sporocilo, const QString& sql) {
    throw EBazaNapaka(sporocilo, sql);
}

// Index of the next significant token at or after i, or z.size().
size_t naslednji(const TZetoni& z, size_t i) {
    // Tokens that are not significant, such as spaces, are skipped.
    while (i < z.size() && !z[i].jePomemben())
        ++i;
    return i;
}

// The routines an installation provides, by their name without schema.
struct TRutina {
    const char* ime;
    int delov; // name parts without the schema: getSequence 1, pckLogParam.getUser 2
    bool funkcija;
};
// Names are in upper case, with a dot between a package and its routine, so they compare with the
// upper-cased parts from goloIme.
const TRutina rutine[] = {
    {"GETSEQUENCE", 1, true},
    {"PCKLOGPARAM.GETUSER", 2, true},
    {"PCKLOGPARAM.INITPARAM", 2, false},
    {"ACTIVATELARGERB", 1, false},
};

struct TVerigaImen {
    QStringList deli; // upper case
    size_t konec = 0; // index after the chain's last token
};

// A dotted chain of names starting at i (`homa.pckLogParam.getUser`).
TVerigaImen verigaOd(const TZetoni& z, size_t i) {
    // The first token must be a name; every part is upper-cased unless it is quoted.
    TVerigaImen v;
    v.deli << goloIme(z[i]);
    size_t k = i + 1;
    // The dot and the next name must follow one another directly: a space or comment beside the
    // dot ends the chain there.
    while (k + 1 < z.size() && z[k].jeZnak(".") &&
           (z[k + 1].vrsta == Z::Ime || z[k + 1].vrsta == Z::NavednoIme)) {
        v.deli << goloIme(z[k + 1]);
        k += 2;
    }
    v.konec = k;
    return v;
}

// Finds which routine a chain names, and its schema.
const TRutina* najdiRutino(const QStringList& deli, const QString& uporabnik, QString& shema) {
    for (const auto& r : rutine) {
        const QStringList imena = QString::fromLatin1(r.ime).split(u'.');
        // At most one part may precede the routine's own name, and when there is one it is the
        // schema. HOMA.PCKLOGPARAM.GETUSER gives schema HOMA, GETSEQUENCE alone gives the session
        // user, and X.Y.GETSEQUENCE matches nothing.
        if (deli.size() < r.delov || deli.size() > r.delov + 1) continue;
        if (deli.mid(deli.size() - r.delov) != imena) continue;
        shema = deli.size() > r.delov ? deli.first() : uporabnik;
        return &r;
    }
    return nullptr;
}

// --- concatenation: Oracle's || takes a null as the empty string -------------------------

// The significant token before p (or npos).
size_t prejsnjiPomemben(const TZetoni& z, size_t p) {
    while (p > 0) {
        --p;
        if (z[p].jePomemben()) return p;
    }
    return std::string::npos;
}

size_t naslednjiPomemben(const TZetoni& z, size_t p) {
    for (++p; p < z.size(); ++p)
        if (z[p].jePomemben()) return p;
    return z.size();
}

// The first token of the operand that ends at token k: a literal, a bind, a name chain, a
// parenthesised group with the function name before it.
size_t zacetekOperanda(const TZetoni& z, size_t k) {
    size_t od = k;
    // An operand that ends in ) starts at its matching (, found by counting parentheses backwards
    // from k.
    if (z[k].jeZnak(")")) {
        int globina = 0;
        for (size_t i = k + 1; i-- > 0;) {
            if (z[i].jeZnak(")")) ++globina;
            if (z[i].jeZnak("(") && --globina == 0) {
                od = i;
                break;
            }
        }
        // a function's name before the group, not a keyword (select (…) || …)
        static const char* const besede[] = {
            "SELECT", "WHERE", "AND", "OR",  "NOT",  "IN",    "EXISTS",   "THEN",  "ELSE",
            "WHEN",   "CASE",  "ON",  "BY",  "FROM", "SET",   "VALUES",   "INTO",  "AS",
            "IS",     "LIKE",  "ALL", "ANY", "SOME", "UNION", "DISTINCT", "RETURN"};
        // A name before the group that is not a keyword makes the group a call: for nvl(a,b) the
        // operand starts at nvl, while for select (x) it stays at the parenthesis.
        const size_t pred = prejsnjiPomemben(z, od);
        if (pred == std::string::npos ||
            (z[pred].vrsta != TVrstaZetona::Ime && z[pred].vrsta != TVrstaZetona::NavednoIme))
            return od;
        for (const char* b : besede)
            if (z[pred].je(b)) return od;
        od = pred;
    }
    // a dotted chain of names
    for (;;) {
        // Steps back over each ".name" pair: for s.t.c the start moves from c to s, and for p.f(x)
        // it moves from f to p.
        const size_t pika = prejsnjiPomemben(z, od);
        if (pika == std::string::npos || !z[pika].jeZnak(".")) break;
        const size_t ime = prejsnjiPomemben(z, pika);
        if (ime == std::string::npos) break;
        od = ime;
    }
    return od;
}

// One past the last token of the operand that starts at token k.
size_t konecOperanda(const TZetoni& z, size_t k) {
    size_t i = k;
    // A leading sign belongs to the operand: in - 5 the operand runs to after the 5.
    if (z[i].jeZnak("-") || z[i].jeZnak("+")) i = naslednjiPomemben(z, i);
    if (i >= z.size()) return z.size();
    // A name runs over its dotted chain, and a ( after it makes it a call whose group ends the
    // operand.
    if (z[i].vrsta == TVrstaZetona::Ime || z[i].vrsta == TVrstaZetona::NavednoIme) {
        for (;;) {
            const size_t pika = naslednjiPomemben(z, i);
            if (pika >= z.size() || !z[pika].jeZnak(".")) break;
            const size_t ime = naslednjiPomemben(z, pika);
            if (ime >= z.size()) break;
            i = ime;
        }
        const size_t oklepaj = naslednjiPomemben(z, i);
        // A name with no ( after it ends after its last part.
        if (oklepaj >= z.size() || !z[oklepaj].jeZnak("(")) return i + 1;
        i = oklepaj;
    }
    // The group runs up to its matching ); an unbalanced group runs to the end of the tokens.
    if (z[i].jeZnak("(")) {
        int globina = 0;
        for (; i < z.size(); ++i) {
            if (z[i].jeZnak("(")) ++globina;
            if (z[i].jeZnak(")") && --globina == 0) return i + 1;
        }
        return z.size();
    }
    // Any other token, such as a literal or a bind, is an operand by itself.
    return i + 1;
}

// a || b || c → nullif(coalesce(a,'') || coalesce(b,'') || coalesce(c,''), ''): a null part
// counts as empty and an empty whole is null, as on Oracle. An operand is a primary
// expression; an arithmetic one needs its parentheses (as it reads anyway).
TZetoni nizanjeKotOracle(const TZetoni& z) {
    bool ima = false;
    for (const TZeton& t : z)
        ima = ima || t.jeZnak("||");
    // A statement without || comes back unchanged.
    if (!ima) return z;
    TZetoni izhod;
    size_t i = 0;
    while (i < z.size()) {
        // the next chain: from the first operand of a || to the last
        size_t bar = i;
        while (bar < z.size() && !z[bar].jeZnak("||"))
            ++bar;
        if (bar == z.size()) break;
        const size_t pred = prejsnjiPomemben(z, bar);
        // When no operand precedes the || within the part not yet copied, for example at the start
        // of the text, the rest is copied as it stands.
        if (pred == std::string::npos || pred < i) break;
        const size_t od = zacetekOperanda(z, pred);
        if (od < i) break;
        izhod.insert(izhod.end(), z.begin() + static_cast<std::ptrdiff_t>(i),
                     z.begin() + static_cast<std::ptrdiff_t>(od));
        izhod.push_back(ime(QStringLiteral("nullif")));
        izhod.push_back(znak("("));
        // [zacetek, konec) is the current operand. Each operand is wrapped in coalesce(…,''), and
        // the chain goes on while the next significant token is another ||.
        size_t zacetek = od, konec = pred + 1;
        for (;;) {
            izhod.push_back(ime(QStringLiteral("coalesce")));
            izhod.push_back(znak("("));
            izhod.insert(izhod.end(), z.begin() + static_cast<std::ptrdiff_t>(zacetek),
                         z.begin() + static_cast<std::ptrdiff_t>(konec));
            izhod.push_back(znak(","));
            // These '' literals are added after prevediIzraze has turned written ones into NULL,
            // so they stay empty strings.
            izhod.push_back(zeton(TVrstaZetona::Niz, QStringLiteral("''")));
            izhod.push_back(znak(")"));
            const size_t naprej = naslednjiPomemben(z, konec - 1);
            if (naprej >= z.size() || !z[naprej].jeZnak("||")) break;
            izhod.push_back(znak("||"));
            zacetek = naslednjiPomemben(z, naprej);
            if (zacetek >= z.size()) break;
            konec = konecOperanda(z, zacetek);
        }
        // Trace: a || b || c gives nullif(coalesce(a,'')||coalesce(b,'')||coalesce(c,''),''),
        // which is null when every part is null or empty.
        izhod.push_back(znak(","));
        izhod.push_back(zeton(TVrstaZetona::Niz, QStringLiteral("''")));
        izhod.push_back(znak(")"));
        // Scanning resumes after the chain's last operand, so any later chain in the statement is
        // rewritten on its own.
        i = konec;
    }
    izhod.insert(izhod.end(), z.begin() + static_cast<std::ptrdiff_t>(i), z.end());
    return izhod;
}

// a / b → kvs_deli(a, b): Oracle divides numbers, the engine divides integers as integers.
// Operands are primary expressions (a / b / c nests from the left).
TZetoni deljenjeKotOracle(TZetoni z) {
    for (size_t i = 0; i < z.size(); ++i) {
        if (!z[i].jeZnak("/")) continue;
        const size_t levo = prejsnjiPomemben(z, i);
        const size_t desno = naslednjiPomemben(z, i);
        if (levo == std::string::npos || desno >= z.size()) continue;
        const TZeton& l = z[levo];
        // A / after an opening parenthesis, a comma or any symbol other than ) ends no operand, so
        // it is left alone.
        if (l.jeZnak("(") || l.jeZnak(",") || (l.vrsta == TVrstaZetona::Znak && !l.jeZnak(")")))
            continue; // not the end of an operand
        const size_t od = zacetekOperanda(z, levo);
        const size_t doKonca = konecOperanda(z, desno);
        // The statement is rebuilt around the call: the tokens before the left operand, then
        // kvs_deli(left, right), then the rest.
        TZetoni nov(z.begin(), z.begin() + static_cast<std::ptrdiff_t>(od));
        nov.push_back(ime(QStringLiteral("kvs_deli")));
        nov.push_back(znak("("));
        nov.insert(nov.end(), z.begin() + static_cast<std::ptrdiff_t>(od),
                   z.begin() + static_cast<std::ptrdiff_t>(levo + 1));
        nov.push_back(znak(","));
        nov.insert(nov.end(), z.begin() + static_cast<std::ptrdiff_t>(desno),
                   z.begin() + static_cast<std::ptrdiff_t>(doKonca));
        nov.push_back(znak(")"));
        const size_t naprej = nov.size();
        nov.insert(nov.end(), z.begin() + static_cast<std::ptrdiff_t>(doKonca), z.end());
        z = std::move(nov);
        // Scanning resumes after the new call's ). For a / b / c the next / sees that ) and
        // kvs_deli before it as its left operand, giving kvs_deli(kvs_deli(a,b),c).
        i = naprej - 1;
    }
    return z;
}

// Rewrites names, functions, literals and binds of an expression or statement in place.
TZetoni prevediIzraze(const TZetoni& z, const QString& uporabnik, const QString& sql) {
    TZetoni izhod;
    izhod.reserve(z.size() + 8);
    for (size_t i = 0; i < z.size(); ++i) {
        const TZeton& t = z[i];
        // Binds come out as ':' followed by their name, whatever form the tokenizer found them in.
        if (t.vrsta == Z::Spremenljivka) {
            izhod.push_back(zeton(Z::Spremenljivka, u':' + t.imeSpremenljivke()));
            continue;
        }
        if (t.vrsta == Z::Niz && t.tekst == QLatin1String("''")) {
            // Oracle has no empty string: it is null.
            izhod.push_back(ime(QStringLiteral("NULL")));
            continue;
        }
        if (t.vrsta != Z::Ime && t.vrsta != Z::NavednoIme) {
            izhod.push_back(t);
            continue;
        }
        // Only the start of a chain is looked at: after a dot it is a column or a table.
        if (!izhod.empty()) {
            // Looks back past output tokens that are not significant to find the dot.
            size_t p = izhod.size();
            while (p > 0 && !izhod[p - 1].jePomemben())
                --p;
            if (p > 0 && izhod[p - 1].jeZnak(".")) {
                izhod.push_back(t);
                continue;
            }
        }
        const TVerigaImen v = verigaOd(z, i);
        const size_t poVerigi = naslednji(z, v.konec);
        // oklepaj: a ( follows the chain, so the chain is a call.
        const bool oklepaj = poVerigi < z.size() && z[poVerigi].jeZnak("(");
        const QString zadnji = v.deli.last();

        // A sequence reference: homa.s_x.nextval gives kvs_nextval('HOMA','S_X'), and s_x.currval
        // uses the session user as its schema.
        if ((zadnji == QLatin1String("NEXTVAL") || zadnji == QLatin1String("CURRVAL")) &&
            v.deli.size() >= 2) {
            const QString sek = v.deli[v.deli.size() - 2];
            const QString shema = v.deli.size() >= 3 ? v.deli[v.deli.size() - 3] : uporabnik;
            izhod.push_back(ime(zadnji == QLatin1String("NEXTVAL")
                                    ? QStringLiteral("kvs_nextval")
                                    : QStringLiteral("kvs_currval")));
            izhod.push_back(znak("("));
            izhod.push_back(niz(shema));
            izhod.push_back(znak(","));
            izhod.push_back(niz(sek));
            izhod.push_back(znak(")"));
            // i points at the chain's last token, so the loop's ++i continues after the chain.
            i = v.konec - 1;
            continue;
        }
        QString shema;
        if (const TRutina* r = najdiRutino(v.deli, uporabnik, shema)) {
            // A procedure from the list, used inside an expression, is refused with Oracle's
            // message.
            if (!r->funkcija)
                napaka(QStringLiteral("PLS-00222: procedure %1 used as a function")
                           .arg(v.deli.join(u'.')),
                       sql);
            if (QLatin1String(r->ime) == QLatin1String("GETSEQUENCE")) {
                if (!oklepaj)
                    napaka(QStringLiteral(
                               "PLS-00306: wrong number of arguments in call to GETSEQUENCE"),
                           sql);
                izhod.push_back(ime(QStringLiteral("kvs_getsequence")));
                izhod.push_back(znak("("));
                izhod.push_back(niz(shema));
                izhod.push_back(znak(","));
                // Only the name and its ( are replaced, so the call's own arguments follow the
                // schema: for user HOMA, getSequence('T') gives kvs_getsequence('HOMA','T').
                i = poVerigi; // the opening parenthesis is already written
                continue;
            }
            // getUser, with or without an empty argument list
            izhod.push_back(ime(QStringLiteral("kvs_getuser")));
            izhod.push_back(znak("("));
            izhod.push_back(niz(shema));
            izhod.push_back(znak(")"));
            i = v.konec - 1;
            if (oklepaj) {
                const size_t zapri = naslednji(z, poVerigi + 1);
                if (zapri < z.size() && z[zapri].jeZnak(")")) i = zapri;
            }
            continue;
        }
        // Only a lone unquoted name qualifies: a quoted "SYSDATE" or a qualified t.sysdate stays a
        // column.
        if (v.deli.size() == 1 && t.vrsta == Z::Ime) {
            if (zadnji == QLatin1String("SYSDATE") && !oklepaj) {
                // A single name token carries the whole call, parentheses included.
                izhod.push_back(ime(QStringLiteral("kvs_sysdate()")));
                continue;
            }
            if (zadnji == QLatin1String("USER") && !oklepaj) {
                // USER becomes kvs_getuser with the session user's name as a literal.
                izhod.push_back(
                    ime(QStringLiteral("kvs_getuser('") + uporabnik + QStringLiteral("')")));
                continue;
            }
            // MINUS becomes EXCEPT wherever it stands as a lone name.
            if (zadnji == QLatin1String("MINUS")) {
                izhod.push_back(ime(QStringLiteral("EXCEPT")));
                continue;
            }
            if (oklepaj) {
                static const struct {
                    const char* oracle;
                    const char* vgrajeno;
                } preimenuj[] = {
                    {"TO_DATE", "kvs_to_date"},     {"TO_CHAR", "kvs_to_char"},
                    {"TO_NUMBER", "kvs_to_number"}, {"NVL", "ifnull"},
                    {"TRUNC", "kvs_trunc"},         {"DECODE", "kvs_decode"},
                    {"SUBSTR", "kvs_substr"},       {"LENGTH", "kvs_length"},
                };
                bool preimenovano = false;
                // Only the function name is replaced; its arguments are translated by the
                // following iterations.
                for (const auto& p : preimenuj)
                    if (zadnji == QLatin1String(p.oracle)) {
                        izhod.push_back(ime(QLatin1String(p.vgrajeno)));
                        preimenovano = true;
                    }
                if (preimenovano) continue;
                if (zadnji == QLatin1String("EMPTY_CLOB") ||
                    zadnji == QLatin1String("EMPTY_BLOB")) {
                    const size_t zapri = naslednji(z, poVerigi + 1);
                    if (zapri >= z.size() || !z[zapri].jeZnak(")"))
                        napaka(QStringLiteral("ORA-00907: missing right parenthesis"), sql);
                    // empty_clob() and empty_blob() become an empty literal. Unlike a written '',
                    // it is pushed directly to the output and so is not turned into NULL.
                    izhod.push_back(zeton(Z::Niz, QStringLiteral("''")));
                    i = zapri;
                    continue;
                }
            }
        }
        // An ordinary name chain: copied as it stands.
        for (size_t k = i; k < v.konec; ++k)
            izhod.push_back(z[k]);
        i = v.konec - 1;
    }
    // Division is rewritten before concatenation, so for a || b / c the concatenation sees
    // kvs_deli(b,c) as a single operand.
    return nizanjeKotOracle(deljenjeKotOracle(std::move(izhod)));
}

// --- structure of a SELECT: items at one parenthesis level ---------------------------------

// One item of a level: a single token, or a parenthesised group (already translated inside).
struct TPostavka {
    // zetoni holds a single token, or, for a group, its parentheses and its translated contents.
    TZetoni zetoni;
    bool skupina = false;
    // Items that are not significant tokens, such as spaces, do not count; a group always counts.
    bool pomembna() const { return skupina || (zetoni.size() == 1 && zetoni[0].jePomemben()); }
    bool je(const char* beseda) const {
        return !skupina && zetoni.size() == 1 && zetoni[0].je(beseda);
    }
    bool jeZnak(const char* z) const {
        return !skupina && zetoni.size() == 1 && zetoni[0].jeZnak(z);
    }
    // The Oracle outer-join mark `(+)`.
    bool jePlus() const {
        // The group's own parentheses are two of its three significant tokens, so the third must
        // be the +.
        if (!skupina) return false;
        int pomembnih = 0;
        bool plus = false;
        for (const auto& t : zetoni)
            if (t.jePomemben()) {
                ++pomembnih;
                plus = plus || t.jeZnak("+");
            }
        return pomembnih == 3 && plus;
    }
};
using TPostavke = std::vector<TPostavka>;

// Flattens the items [od, doo) back into one token list.
TZetoni zlepi(const TPostavke& p, size_t od = 0, size_t doo = SIZE_MAX) {
    TZetoni z;
    for (size_t i = od; i < std::min(doo, p.size()); ++i)
        z.insert(z.end(), p[i].zetoni.begin(), p[i].zetoni.end());
    return z;
}

// Significant indices of a level.
std::vector<size_t> pomembne(const TPostavke& p, size_t od, size_t doo) {
    std::vector<size_t> r;
    for (size_t i = od; i < doo; ++i)
        if (p[i].pomembna()) r.push_back(i);
    return r;
}

// Splits [od, doo) at the given separator, significant items only.
std::vector<TPostavke> razdeli(const TPostavke& p, size_t od, size_t doo, bool poAnd) {
    // The result always has at least one part, which may be empty. Separators are dropped and
    // insignificant items kept, and nothing inside a group is seen, because each group is a single
    // item.
    std::vector<TPostavke> deli(1);
    bool medBetween = false;
    for (size_t i = od; i < doo; ++i) {
        const TPostavka& x = p[i];
        if (x.je("BETWEEN")) medBetween = true;
        const bool loci = poAnd ? x.je("AND") : x.jeZnak(",");
        // The first AND after BETWEEN stays in the part as the range's own and ends the range: a
        // BETWEEN 1 AND 2 AND b = 3 splits once, after the 2.
        if (loci && !(poAnd && medBetween)) {
            deli.emplace_back();
            continue;
        }
        if (loci) medBetween = false;
        deli.back().push_back(x);
    }
    return deli;
}

bool imaPomembne(const TPostavke& p) {
    for (const auto& x : p)
        if (x.pomembna()) return true;
    return false;
}

// The alias a FROM item is known by: its last name when it has one after the table.
QString aliasPostavke(const TPostavke& p) {
    // Takes the last significant item when it is a name: EMP E gives E, but a bare EMP or HOMA.EMP
    // gives EMP, so callers also compare the table text.
    std::vector<const TPostavka*> pom;
    for (const auto& x : p)
        if (x.pomembna()) pom.push_back(&x);
    if (pom.empty()) return {};
    const TPostavka& zadnja = *pom.back();
    if (zadnja.skupina) return {};
    return goloIme(zadnja.zetoni[0]);
}

// The table text of a FROM item (its tokens up to the alias).
QString tabelaPostavke(const TPostavke& p) {
    std::vector<const TPostavka*> pom;
    for (const auto& x : p)
        if (x.pomembna()) pom.push_back(&x);
    QString s;
    size_t n = pom.size();
    // `schema.table alias` or `table alias`: the alias is a name that follows a name.
    if (n >= 2 && !pom[n - 1]->skupina && !pom[n - 2]->skupina && !pom[n - 2]->jeZnak(".")) --n;
    // Only significant items are glued, so the spaces between them are left out.
    for (size_t i = 0; i < n; ++i)
        s += zlepiSql(pom[i]->zetoni);
    return s;
}

// Keywords that close a FROM list or a WHERE clause at one level.
const char* koncniKljucni[] = {"GROUP",  "ORDER",     "HAVING", "UNION",   "MINUS",
                               "EXCEPT", "INTERSECT", "FOR",    "CONNECT", "START"};

bool jeKoncna(const TPostavka& x) {
    for (const char* k : koncniKljucni)
        if (x.je(k)) return true;
    return false;
}

struct TRavenSelect {
    size_t select = SIZE_MAX, from = SIZE_MAX, where = SIZE_MAX, konecWhere = SIZE_MAX,
           konecFrom = SIZE_MAX;
};

// Finds item indices: the first SELECT, then the first FROM after it, then a WHERE or a closing
// keyword. For select a from t where x = 1 order by a, konecFrom is the WHERE and konecWhere the
// ORDER. An end that is not found defaults to the end of the level.
TRavenSelect poisciSestavo(const TPostavke& p) {
    TRavenSelect r;
    for (size_t i = 0; i < p.size(); ++i) {
        const TPostavka& x = p[i];
        if (r.select == SIZE_MAX) {
            if (x.je("SELECT")) r.select = i;
            continue;
        }
        if (r.from == SIZE_MAX) {
            if (x.je("FROM")) r.from = i;
            continue;
        }
        if (r.where == SIZE_MAX && r.konecFrom == SIZE_MAX) {
            if (x.je("WHERE")) {
                r.where = i;
                r.konecFrom = i;
                continue;
            }
            // A closing keyword with no WHERE before it ends the FROM list and leaves where unset.
            if (jeKoncna(x)) {
                r.konecFrom = i;
                r.konecWhere = i;
                break;
            }
            continue;
        }
        if (r.where != SIZE_MAX && jeKoncna(x)) {
            r.konecWhere = i;
            break;
        }
    }
    if (r.from != SIZE_MAX && r.konecFrom == SIZE_MAX) r.konecFrom = p.size();
    if (r.where != SIZE_MAX && r.konecWhere == SIZE_MAX) r.konecWhere = p.size();
    return r;
}

// Oracle's `a.x(+)=b.y` in a comma-separated FROM list becomes `LEFT JOIN a ON a.x=b.y`.
void zunanjiStiki(TPostavke& p, const QString& sql) {
    const TRavenSelect r = poisciSestavo(p);
    // Only a level that has a WHERE with a (+) in it is rewritten.
    if (r.where == SIZE_MAX) return;
    bool imaPlus = false;
    for (size_t i = r.where; i < r.konecWhere; ++i)
        imaPlus = imaPlus || p[i].jePlus();
    if (!imaPlus) return;
    // Any OR at this level is refused, not only one beside the mark.
    for (size_t i = r.where; i < r.konecWhere; ++i)
        if (p[i].je("OR"))
            napaka(QStringLiteral(
                       "ORA-01719: outer join operator (+) not allowed in operand of OR or IN"),
                   sql);

    // FROM items are split at commas and WHERE conditions at AND.
    std::vector<TPostavke> tabele = razdeli(p, r.from + 1, r.konecFrom, false);
    std::vector<TPostavke> pogoji = razdeli(p, r.where + 1, r.konecWhere, true);
    std::vector<QString> aliasi;
    // An item whose last part is a group, such as a subquery without an alias, is known by its own
    // text.
    for (const auto& t : tabele)
        aliasi.push_back(aliasPostavke(t).isEmpty() ? tabelaPostavke(t).toUpper()
                                                    : aliasPostavke(t));
    std::vector<std::vector<TPostavke>> stiki(tabele.size());
    std::vector<TPostavke> ostali;
    for (auto& pogoj : pogoji) {
        size_t plus = SIZE_MAX;
        // The last mark in a condition decides.
        for (size_t i = 0; i < pogoj.size(); ++i)
            if (pogoj[i].jePlus()) plus = i;
        if (plus == SIZE_MAX) {
            ostali.push_back(pogoj);
            continue;
        }
        // The qualifier of the column the mark follows names the optional table.
        std::vector<size_t> pred;
        for (size_t i = 0; i < plus; ++i)
            if (pogoj[i].pomembna()) pred.push_back(i);
        // Qualifier, dot and column must come before the mark: in b.y = a.x(+) the last three are
        // a, . and x, which names A.
        if (pred.size() < 3 || !pogoj[pred[pred.size() - 2]].jeZnak("."))
            napaka(QStringLiteral("ORA-00918: outer join column must be qualified by its table"),
                   sql);
        const QString kvalifikator = goloIme(pogoj[pred[pred.size() - 3]].zetoni[0]);
        size_t kateri = SIZE_MAX;
        // The last table whose alias equals the qualifier, or whose text ends with it, takes the
        // condition.
        for (size_t t = 0; t < aliasi.size(); ++t)
            if (aliasi[t] == kvalifikator ||
                tabelaPostavke(tabele[t]).toUpper().endsWith(kvalifikator))
                kateri = t;
        if (kateri == SIZE_MAX)
            napaka(QStringLiteral("ORA-00904: \"%1\": invalid identifier").arg(kvalifikator), sql);
        // The mark is dropped and the condition moves to that table's ON.
        pogoj.erase(pogoj.begin() + static_cast<long>(plus));
        stiki[kateri].push_back(pogoj);
    }
    TPostavke nov;
    auto dodaj = [&](const TZeton& t) { nov.push_back({{t}, false}); };
    auto dodajVse = [&](const TPostavke& x) { nov.insert(nov.end(), x.begin(), x.end()); };
    bool prva = true;
    // Tables without outer conditions come first, as a comma list in their order. Each optional
    // table follows as a LEFT JOIN, with its conditions joined by AND.
    for (size_t t = 0; t < tabele.size(); ++t) {
        if (!stiki[t].empty()) continue;
        if (!prva) dodaj(ime(QStringLiteral(", ")));
        dodajVse(tabele[t]);
        prva = false;
    }
    for (size_t t = 0; t < tabele.size(); ++t) {
        if (stiki[t].empty()) continue;
        dodaj(presledek());
        dodaj(ime(QStringLiteral("LEFT JOIN ")));
        dodajVse(tabele[t]);
        dodaj(presledek());
        dodaj(ime(QStringLiteral("ON ")));
        for (size_t k = 0; k < stiki[t].size(); ++k) {
            if (k) dodaj(ime(QStringLiteral(" AND ")));
            dodajVse(stiki[t][k]);
        }
    }
    // Trace: from a, b where a.id = b.id(+) and a.k = 1 becomes from a LEFT JOIN b ON a.id = b.id
    // WHERE a.k = 1. With no condition left, the WHERE goes away.
    dodaj(presledek());
    bool prviPogoj = true;
    for (const auto& o : ostali) {
        if (!imaPomembne(o)) continue;
        dodaj(ime(prviPogoj ? QStringLiteral("WHERE ") : QStringLiteral(" AND ")));
        dodajVse(o);
        prviPogoj = false;
    }
    dodaj(presledek());
    // The items after FROM, up to konecWhere, are replaced; ORDER BY and anything else after them
    // is kept.
    TPostavke rezultat(p.begin(), p.begin() + static_cast<long>(r.from) + 1);
    rezultat.insert(rezultat.end(), nov.begin(), nov.end());
    rezultat.insert(rezultat.end(), p.begin() + static_cast<long>(r.konecWhere), p.end());
    p = std::move(rezultat);
}

// Builds the items of one level, translating nested SELECTs first.
TPostavke raven(const TZetoni& z, size_t& i, const QString& sql) {
    TPostavke p;
    while (i < z.size()) {
        const TZeton& t = z[i];
        // Stops on the ) and leaves i on it for the caller to step over.
        if (t.jeZnak(")")) return p;
        if (t.jeZnak("(")) {
            ++i;
            TPostavke notranja = raven(z, i, sql);
            // Reaching the end inside a group means a ( was never closed.
            if (i >= z.size()) napaka(QStringLiteral("ORA-00907: missing right parenthesis"), sql);
            // Each nested level gets its outer joins rewritten before it is collapsed; the top
            // level is left to prevediStavek.
            zunanjiStiki(notranja, sql);
            TPostavka g;
            g.skupina = true;
            g.zetoni.push_back(znak("("));
            TZetoni n = zlepi(notranja);
            g.zetoni.insert(g.zetoni.end(), n.begin(), n.end());
            g.zetoni.push_back(znak(")"));
            p.push_back(std::move(g));
            ++i;
            continue;
        }
        p.push_back({{t}, false});
        ++i;
    }
    return p;
}

TPostavke razclenjeno(const TZetoni& z, const QString& sql) {
    size_t i = 0;
    TPostavke p = raven(z, i, sql);
    // A ) at the top level with nothing opening it stops raven before the end.
    if (i < z.size()) napaka(QStringLiteral("ORA-00933: SQL command not properly ended"), sql);
    return p;
}

// select … for update: drops the clause and adds the hidden rowid of the table to delete from.
void zaPosodobitev(TPostavke& p, TPrevod& pr, const QString& sql) {
    size_t za = SIZE_MAX;
    // Looks for the last FOR followed by UPDATE at this level.
    for (size_t i = 0; i + 1 < p.size(); ++i) {
        if (!p[i].je("FOR")) continue;
        const std::vector<size_t> s = pomembne(p, i + 1, p.size());
        if (!s.empty() && p[s[0]].je("UPDATE")) za = i;
    }
    if (za == SIZE_MAX) return;
    // The clause goes, together with everything after it, such as OF columns or NOWAIT.
    p.erase(p.begin() + static_cast<long>(za), p.end());
    const TRavenSelect r = poisciSestavo(p);
    if (r.select == SIZE_MAX || r.from == SIZE_MAX)
        napaka(QStringLiteral("ORA-00923: FROM keyword not found where expected"), sql);
    std::vector<TPostavke> tabele = razdeli(p, r.from + 1, r.konecFrom, false);
    QString kvalifikator;
    // A selected x.ROWID names the table by its qualifier; without one, the first FROM item is
    // used.
    const std::vector<size_t> izbor = pomembne(p, r.select + 1, r.from);
    for (size_t k = 0; k + 2 < izbor.size(); ++k)
        if (p[izbor[k + 1]].jeZnak(".") && p[izbor[k + 2]].je("ROWID") && !p[izbor[k]].skupina)
            kvalifikator = goloIme(p[izbor[k]].zetoni[0]);
    size_t kateri = 0;
    if (!kvalifikator.isEmpty()) {
        kateri = SIZE_MAX;
        for (size_t t = 0; t < tabele.size(); ++t) {
            const QString a = aliasPostavke(tabele[t]);
            const QString tab = tabelaPostavke(tabele[t]).toUpper();
            if (a == kvalifikator || tab == kvalifikator || tab.endsWith(u'.' + kvalifikator))
                kateri = t;
        }
        if (kateri == SIZE_MAX)
            napaka(
                QStringLiteral("ORA-00904: \"%1\".\"ROWID\": invalid identifier").arg(kvalifikator),
                sql);
    }
    if (tabele.empty()) napaka(QStringLiteral("ORA-00903: invalid table name"), sql);
    pr.tabelaVrstice = tabelaPostavke(tabele[kateri]);
    const QString alias = aliasPostavke(tabele[kateri]);
    // The hidden column is qualified by the alias, or by the table text when the FROM item is a
    // single name.
    const QString oznaka =
        alias.isEmpty() || pomembne(tabele[kateri], 0, tabele[kateri].size()).size() < 2
            ? pr.tabelaVrstice
            : alias;
    TPostavke skrita;
    skrita.push_back({{znak(",")}, false});
    skrita.push_back({{ime(oznaka + QStringLiteral(".rowid AS \"KVS$ROWID\" "))}, false});
    // Inserted just before FROM, so it is the last selected column: select e.x from emp e for
    // update gains E.rowid AS "KVS$ROWID", and tabelaVrstice is the text of emp.
    p.insert(p.begin() + static_cast<long>(r.from), skrita.begin(), skrita.end());
    pr.zaPosodobitev = true;
}

// insert/update … returning a into :x — the engine returns the rowid and the layer builds
// the locator from it.
void vracanje(TPostavke& p, TPrevod& pr, const QString& uporabnik, const QString& sql) {
    size_t ret = SIZE_MAX;
    for (size_t i = 0; i < p.size(); ++i)
        if (p[i].je("RETURNING") || p[i].je("RETURN")) ret = i;
    if (ret == SIZE_MAX) return;
    const std::vector<size_t> s = pomembne(p, ret + 1, p.size());
    size_t k = 0;
    // Columns run up to INTO; each is a single name, and commas are skipped.
    for (; k < s.size() && !p[s[k]].je("INTO"); ++k) {
        if (p[s[k]].jeZnak(",")) continue;
        if (p[s[k]].skupina) napaka(QStringLiteral("ORA-00904: invalid returning column"), sql);
        pr.stolpciVracanja << goloIme(p[s[k]].zetoni[0]);
    }
    for (++k; k < s.size(); ++k) {
        if (p[s[k]].jeZnak(",")) continue;
        // Only binds may stand after INTO.
        if (p[s[k]].skupina || p[s[k]].zetoni[0].vrsta != Z::Spremenljivka)
            napaka(QStringLiteral("ORA-01008: not all variables bound"), sql);
        pr.spremenljivkeVracanja << p[s[k]].zetoni[0].imeSpremenljivke();
    }
    // There must be as many binds as columns, and at least one.
    if (pr.stolpciVracanja.size() != pr.spremenljivkeVracanja.size() ||
        pr.stolpciVracanja.isEmpty())
        napaka(QStringLiteral("ORA-00913: too many values in returning clause"), sql);
    p.erase(p.begin() + static_cast<long>(ret), p.end());
    // the target table: insert into T, update T, delete from T
    const std::vector<size_t> v = pomembne(p, 0, p.size());
    // The table stands second, or third after INTO or FROM.
    size_t t = 1;
    if (v.size() > 1 && (p[v[1]].je("INTO") || p[v[1]].je("FROM"))) t = 2;
    QString tabela;
    // Name parts are joined while dots link them; a group such as a column list, or a second
    // unlinked name (an alias), ends the name. For user HOMA, insert into t (a) values … gives
    // HOMA.t.
    for (; t < v.size(); ++t) {
        const TPostavka& x = p[v[t]];
        if (x.skupina) break;
        if (!tabela.isEmpty() && !x.jeZnak(".") && !tabela.endsWith(u'.')) break;
        tabela += x.zetoni[0].tekst;
    }
    if (!tabela.contains(u'.')) tabela = uporabnik + u'.' + tabela;
    pr.tabelaVracanja = tabela;
    // The engine's own clause, as one token, replaces the removed one.
    p.push_back({{ime(QStringLiteral(" RETURNING rowid"))}, false});
}

// Unqualified names of new objects go into the session's own schema, not the engine's main one.
void kvalificirajDdl(TZetoni& z, const QString& uporabnik, const QString& sql) {
    std::vector<size_t> s;
    for (size_t i = 0; i < z.size(); ++i)
        if (z[i].jePomemben()) s.push_back(i);
    auto beseda = [&](size_t k, const char* b) { return k < s.size() && z[s[k]].je(b); };
    // k steps past CREATE, then past OR REPLACE and UNIQUE.
    size_t k = 1;
    if (beseda(k, "OR") && beseda(k + 1, "REPLACE")) k += 2;
    if (beseda(k, "GLOBAL") && beseda(k + 1, "TEMPORARY"))
        napaka(QStringLiteral("ORA-14451: temporary tables are not supported"), sql);
    if (beseda(k, "UNIQUE")) ++k;
    const bool indeks = beseda(k, "INDEX");
    // Other CREATE statements keep their names.
    if (!(beseda(k, "TABLE") || beseda(k, "VIEW") || indeks)) return;
    ++k;
    if (k >= s.size()) napaka(QStringLiteral("ORA-00903: invalid table name"), sql);
    const bool kvalificirano = k + 1 < s.size() && z[s[k + 1]].jeZnak(".");
    QString shemaImena = uporabnik;
    // An unqualified name gets the session's schema inside its own token: create table t gives
    // create table HOMA.t.
    if (kvalificirano)
        shemaImena = goloIme(z[s[k]]);
    else
        z[s[k]].tekst = uporabnik + u'.' + z[s[k]].tekst;
    if (!indeks) return;
    // CREATE INDEX s.i ON s.t(...): the engine wants the schema on the index only.
    size_t on = k;
    while (on < s.size() && !z[s[on]].je("ON"))
        ++on;
    // When the index's table is qualified, an unqualified index takes the table's schema, and a
    // qualified index must match it. For user HOMA, create index i on x.t(a) gives create index
    // X.i on t(a).
    if (on + 2 < s.size() && z[s[on + 2]].jeZnak(".")) {
        const QString shemaTabele = goloIme(z[s[on + 1]]);
        // mid keeps the dot and the index name that follow the session schema just prefixed.
        if (!kvalificirano)
            z[s[k]].tekst = shemaTabele + z[s[k]].tekst.mid(uporabnik.size());
        else if (shemaTabele != shemaImena)
            napaka(QStringLiteral("ORA-01408: index and table in different schemas"), sql);
        // The table's schema and dot tokens are emptied rather than erased, so the positions in s
        // stay valid.
        z[s[on + 1]].tekst.clear();
        z[s[on + 2]].tekst.clear();
    }
}

// CHAR(n) columns compare as Oracle compares blank-padded values: trailing blanks do not count.
// The columns of CREATE TABLE as Oracle keeps them: CHAR compared without its trailing blanks
// (blank-padded comparison); a text longer than its VARCHAR2/CHAR length refused (ORA-12899) and
// a number beyond its NUMBER(p,s) precision refused (ORA-01438), by checks named after what
// they guard (the error message is made from the name).
void stolpciKotOracle(TZetoni& z) {
    // Depth 1 is the column list of CREATE TABLE; there, a column's type is a name that follows a
    // name.
    int globina = 0;
    const TZeton* prejsnji = nullptr;
    for (size_t i = 0; i < z.size(); ++i) {
        TZeton& t = z[i];
        if (t.jeZnak("(")) ++globina;
        if (t.jeZnak(")")) --globina;
        // prejsnji is read before it moves on to t, so it is the significant token just before t.
        const bool stolpec = globina == 1 && prejsnji &&
                             (prejsnji->vrsta == Z::Ime || prejsnji->vrsta == Z::NavednoIme) &&
                             t.vrsta == Z::Ime;
        const TZeton* imeStolpca = prejsnji;
        if (t.jePomemben()) prejsnji = &t;
        if (!stolpec) continue;
        const bool znakovni = t.je("CHAR") || t.je("NCHAR");
        const bool besedilo = znakovni || t.je("VARCHAR2") || t.je("VARCHAR") || t.je("NVARCHAR2");
        const bool stevilo = t.je("NUMBER") || t.je("NUMERIC") || t.je("DECIMAL");
        if (!besedilo && !stevilo) continue;
        // the type's arguments: (n) or (p, s)
        size_t konec = i;
        QStringList argumenti;
        // Collects the numeric arguments up to the first ): NUMBER(10, 2) gives 10 and 2.
        const size_t n = naslednji(z, i + 1);
        if (n < z.size() && z[n].jeZnak("(")) {
            konec = n;
            while (konec < z.size() && !z[konec].jeZnak(")")) {
                if (z[konec].vrsta == Z::Stevilo) argumenti << z[konec].tekst;
                ++konec;
            }
            // A type argument list that is never closed stops the pass.
            if (konec >= z.size()) return;
        }
        const QString stolpecIme = goloIme(*imeStolpca);
        QString dodatek;
        // The RTRIM collation ignores trailing blanks when comparing.
        if (znakovni) dodatek += QStringLiteral(" COLLATE RTRIM");
        // NAME VARCHAR2(30) gets CONSTRAINT "KVS_12899_NAME_30" CHECK (length("NAME") <= 30).
        if (besedilo && !argumenti.isEmpty())
            dodatek +=
                QStringLiteral(" CONSTRAINT \"KVS_12899_%1_%2\" CHECK (length(\"%1\") <= %2)")
                    .arg(stolpecIme, argumenti[0]);
        // The value is rounded to its scale before its size is checked. AMT NUMBER(10, 2) allows
        // an abs below 1e8, so 99999999.99 passes and 123456789 is refused; a negative scale
        // rounds to whole numbers.
        if (stevilo && !argumenti.isEmpty()) {
            const int p = argumenti[0].toInt();
            const int sc = argumenti.size() > 1 ? argumenti[1].toInt() : 0;
            dodatek += QStringLiteral(" CONSTRAINT \"KVS_01438_%1\" CHECK (\"%1\" IS NULL OR "
                                      "abs(round(\"%1\", %2)) < 1e%3)")
                           .arg(stolpecIme)
                           .arg(std::max(sc, 0))
                           .arg(p - sc);
        }
        if (dodatek.isEmpty()) continue;
        // Appended to the text of the closing ), or to the type itself when it has no arguments,
        // so no tokens are added and the scan resumes after it.
        z[konec].tekst += dodatek;
        i = konec;
        prejsnji = &z[konec];
    }
}

std::shared_ptr<TPrevod> prevediStavek(const TZetoni& z, const QString& uporabnik,
                                       const QString& sql);

// begin … end; — a list of steps the layer runs itself.
std::shared_ptr<TPrevod> prevediBlok(const TZetoni& z, const QString& uporabnik,
                                     const QString& sql) {
    auto pr = std::make_shared<TPrevod>();
    pr->vrsta = TVrstaStavka::Blok;
    std::vector<size_t> s;
    for (size_t i = 0; i < z.size(); ++i)
        if (z[i].jePomemben()) s.push_back(i);
    // BEGIN first; END [;] last
    size_t konec = s.size();
    // Trailing ; and / after END are dropped; at least BEGIN and END must remain.
    while (konec > 0 && (z[s[konec - 1]].jeZnak(";") || z[s[konec - 1]].jeZnak("/")))
        --konec;
    if (konec < 2 || !z[s[konec - 1]].je("END"))
        napaka(QStringLiteral("PLS-00103: Encountered the end of input, expecting END"), sql);
    if (z[s[0]].je("DECLARE"))
        napaka(QStringLiteral("PLS-00103: declarations are not supported in this installation"),
               sql);
    // The body runs between BEGIN and END, and is split at each ; outside parentheses.
    size_t od = s[0] + 1;
    const size_t doo = s[konec - 1];
    int globina = 0;
    TZetoni stavek;
    // Turns the collected tokens into one step and clears them; an empty statement, such as one
    // between two ;, adds no step.
    auto zakljuci = [&]() {
        size_t a = naslednji(stavek, 0);
        if (a >= stavek.size()) return; // empty statement
        TKorak k;
        const TZeton& prvi = stavek[a];
        const size_t b = naslednji(stavek, a + 1);
        // NULL; becomes a step with TKorak's default values.
        if (prvi.je("NULL") && b >= stavek.size()) {
            pr->koraki.push_back(k);
            stavek.clear();
            return;
        }
        // Nested blocks and control statements are refused, naming the word that begins them.
        if (prvi.je("BEGIN") || prvi.je("IF") || prvi.je("LOOP") || prvi.je("FOR") ||
            prvi.je("WHILE") || prvi.je("DECLARE"))
            napaka(QStringLiteral("PLS-00103: %1 is not supported in this installation's blocks")
                       .arg(prvi.tekst.toUpper()),
                   sql);
        // :x := expr becomes an assignment, and its value is translated as SELECT expr.
        if (prvi.vrsta == Z::Spremenljivka && b < stavek.size() && stavek[b].jeZnak(":=")) {
            k.vrsta = TKorak::Prirejanje;
            k.spremenljivka = prvi.imeSpremenljivke();
            TZetoni izraz{ime(QStringLiteral("SELECT")), presledek()};
            izraz.insert(izraz.end(), stavek.begin() + static_cast<long>(b) + 1, stavek.end());
            k.izraz = prevediStavek(izraz, uporabnik, sql);
            // [schema.]getSequence('TABLE') and nothing else: known without running it
            const size_t c = naslednji(stavek, b + 1);
            if (c < stavek.size() &&
                (stavek[c].vrsta == Z::Ime || stavek[c].vrsta == Z::NavednoIme)) {
                const TVerigaImen v = verigaOd(stavek, c);
                QString shema;
                const TRutina* r = najdiRutino(v.deli, uporabnik, shema);
                const size_t o = naslednji(stavek, v.konec);
                const size_t arg = naslednji(stavek, o + 1);
                const size_t zap = naslednji(stavek, arg + 1);
                // The value is also known without running it when it is exactly getSequence with
                // one literal: getSequence('emp') gives sekvencaTabela EMP, with the quotes and
                // doubled quotes undone.
                if (r && QLatin1String(r->ime) == QLatin1String("GETSEQUENCE") &&
                    zap < stavek.size() && stavek[o].jeZnak("(") && stavek[arg].vrsta == Z::Niz &&
                    stavek[zap].jeZnak(")") && naslednji(stavek, zap + 1) >= stavek.size()) {
                    k.sekvencaShema = shema;
                    k.sekvencaTabela = stavek[arg]
                                           .tekst.mid(1, stavek[arg].tekst.size() - 2)
                                           .replace(QLatin1String("''"), QLatin1String("'"))
                                           .toUpper();
                }
            }
        } else if (prvi.vrsta == Z::Ime || prvi.vrsta == Z::NavednoIme) {
            const TVerigaImen v = verigaOd(stavek, a);
            QString shema;
            const TRutina* r = najdiRutino(v.deli, uporabnik, shema);
            // A listed procedure becomes a call: pckLogParam.initParam('X') gives routine
            // PCKLOGPARAM.INITPARAM, with its arguments as SELECT 'X'. Without arguments, no
            // expression is set.
            if (r && !r->funkcija) {
                k.vrsta = TKorak::Klic;
                k.shema = shema;
                k.postopek = QString::fromLatin1(r->ime);
                const size_t o = naslednji(stavek, v.konec);
                TZetoni izraz{ime(QStringLiteral("SELECT")), presledek()};
                if (o < stavek.size()) {
                    if (!stavek[o].jeZnak("("))
                        napaka(QStringLiteral("PLS-00103: Encountered \"%1\"").arg(stavek[o].tekst),
                               sql);
                    size_t zap = stavek.size();
                    // The statement's last ) closes the argument list.
                    while (zap > o && !stavek[zap - 1].jeZnak(")"))
                        --zap;
                    if (zap <= o + 1)
                        napaka(QStringLiteral("ORA-00907: missing right parenthesis"), sql);
                    izraz.insert(izraz.end(), stavek.begin() + static_cast<long>(o) + 1,
                                 stavek.begin() + static_cast<long>(zap) - 1);
                }
                if (naslednji(izraz, 2) < izraz.size())
                    k.izraz = prevediStavek(izraz, uporabnik, sql);
            } else if (prvi.je("INSERT") || prvi.je("UPDATE") || prvi.je("DELETE") ||
                       prvi.je("SELECT") || prvi.je("COMMIT") || prvi.je("ROLLBACK")) {
                // DML, a query, COMMIT or ROLLBACK inside a block is translated as a statement of
                // its own.
                k.vrsta = TKorak::Stavek;
                k.izraz = prevediStavek(stavek, uporabnik, sql);
            } else {
                napaka(QStringLiteral("PLS-00201: identifier '%1' must be declared")
                           .arg(v.deli.join(u'.')),
                       sql);
            }
        } else {
            napaka(QStringLiteral("PLS-00103: Encountered the symbol \"%1\"").arg(prvi.tekst), sql);
        }
        pr->koraki.push_back(k);
        stavek.clear();
    };
    // Parentheses are counted so that a ; inside them does not end the statement.
    for (; od < doo; ++od) {
        const TZeton& t = z[od];
        if (t.jeZnak("(")) ++globina;
        if (t.jeZnak(")")) --globina;
        if (t.jeZnak(";") && globina == 0) {
            zakljuci();
            continue;
        }
        stavek.push_back(t);
    }
    // The last statement needs no ; before END.
    zakljuci();
    return pr;
}

std::shared_ptr<TPrevod> prevediStavek(const TZetoni& vhod, const QString& uporabnik,
                                       const QString& sql) {
    auto pr = std::make_shared<TPrevod>();
    // A trailing ';' or '/' is a client's statement terminator, which Oracle does not take in a
    // plain statement (ORA-00911): only a block keeps its END's ';' and may end with '/'.
    TZetoni z = vhod;
    const size_t prviZeton = naslednji(z, 0);
    const bool blok =
        prviZeton < z.size() && (z[prviZeton].je("BEGIN") || z[prviZeton].je("DECLARE"));
    // Trailing insignificant tokens are dropped, and for a block also a trailing /.
    while (!z.empty() && (!z.back().jePomemben() || (blok && z.back().jeZnak("/"))))
        z.pop_back();
    // select 1 from dual; is refused here.
    if (!blok && !z.empty() && (z.back().jeZnak(";") || z.back().jeZnak("/")))
        napaka(QStringLiteral("ORA-00911: invalid character"), sql);
    while (!z.empty() && (!z.back().jePomemben() || z.back().jeZnak(";")))
        z.pop_back();
    const size_t a = naslednji(z, 0);
    // The text is empty or holds nothing significant.
    if (a >= z.size()) napaka(QStringLiteral("ORA-00900: invalid SQL statement"), sql);
    const TZeton& prvi = z[a];
    std::vector<size_t> s;
    for (size_t i = 0; i < z.size(); ++i)
        if (z[i].jePomemben()) s.push_back(i);
    auto beseda = [&](size_t k, const char* b) { return k < s.size() && z[s[k]].je(b); };

    // A block gets the untrimmed tokens; prevediBlok drops its own terminators.
    if (prvi.je("BEGIN") || prvi.je("DECLARE")) return prevediBlok(vhod, uporabnik, sql);
    if (prvi.je("COMMIT")) {
        pr->vrsta = TVrstaStavka::Commit;
        return pr;
    }
    if (prvi.je("ROLLBACK")) {
        pr->vrsta = TVrstaStavka::Rollback;
        return pr;
    }
    // [schema.]name of the object at position k; k is left on the name
    auto imeObjekta = [&](size_t& k, const char* neveljavno) {
        // The schema defaults to the session user; for s.name, k moves onto the name.
        if (k >= s.size()) napaka(QString::fromLatin1(neveljavno), sql);
        pr->shema = uporabnik;
        pr->ime = goloIme(z[s[k]]);
        if (k + 2 < s.size() && z[s[k + 1]].jeZnak(".")) {
            pr->shema = goloIme(z[s[k]]);
            pr->ime = goloIme(z[s[k + 2]]);
            k += 2;
        }
    };
    if (beseda(0, "ALTER") && beseda(1, "TRIGGER")) {
        pr->vrsta = TVrstaStavka::ProzilecAlter;
        size_t k = 2;
        imeObjekta(k, "ORA-04070: invalid trigger name");
        // Exactly one word, ENABLE or DISABLE, may follow the name.
        if (s.size() != k + 2 || !(beseda(k + 1, "ENABLE") || beseda(k + 1, "DISABLE")))
            napaka(QStringLiteral("ORA-00922: missing or invalid option"), sql);
        pr->vklopi = beseda(k + 1, "ENABLE");
        return pr;
    }
    if ((beseda(0, "CREATE") || beseda(0, "DROP")) && beseda(1, "SEQUENCE")) {
        pr->vrsta = beseda(0, "CREATE") ? TVrstaStavka::SekvencaNova : TVrstaStavka::SekvencaBrisi;
        size_t k = 2;
        imeObjekta(k, "ORA-02277: invalid sequence name");
        // Only START WITH and INCREMENT BY are read, each with an optional minus, and other
        // options are passed over: start with 100 increment by -1 gives 100 and -1.
        for (++k; k + 1 < s.size(); ++k) {
            const bool start = beseda(k, "START") && beseda(k + 1, "WITH");
            const bool inc = beseda(k, "INCREMENT") && beseda(k + 1, "BY");
            if ((start || inc) && k + 2 < s.size()) {
                size_t st = k + 2;
                bool minus = false;
                if (z[s[st]].jeZnak("-")) {
                    minus = true;
                    ++st;
                }
                bool ok = false;
                // A value that is not a whole number, such as 1.5, gives ORA-01722.
                qint64 v = st < s.size() ? z[s[st]].tekst.toLongLong(&ok) : 0;
                if (!ok) napaka(QStringLiteral("ORA-01722: invalid number"), sql);
                if (minus) v = -v;
                (start ? pr->zacetek : pr->korak) = v;
                k = st;
            }
        }
        return pr;
    }

    // Names, functions and binds are rewritten before the statement's kind decides which
    // structural passes follow.
    TZetoni prevedeni = prevediIzraze(z, uporabnik, sql);
    if (prvi.je("SELECT") || prvi.je("WITH") || (prvi.jeZnak("("))) {
        pr->vrsta = TVrstaStavka::Poizvedba;
        TPostavke p = razclenjeno(prevedeni, sql);
        // FOR UPDATE is handled before the outer joins of the top level; nested levels were
        // already handled by raven.
        zaPosodobitev(p, *pr, sql);
        zunanjiStiki(p, sql);
        pr->sql = zlepiSql(zlepi(p));
        return pr;
    }
    if (prvi.je("INSERT") || prvi.je("UPDATE") || prvi.je("DELETE") || prvi.je("MERGE")) {
        pr->vrsta = TVrstaStavka::Dml;
        // Outer-join marks in DML are rewritten only in its parenthesised subqueries, by raven.
        TPostavke p = razclenjeno(prevedeni, sql);
        vracanje(p, *pr, uporabnik, sql);
        pr->sql = zlepiSql(zlepi(p));
        return pr;
    }
    if (prvi.je("CREATE") || prvi.je("DROP") || prvi.je("ALTER") || prvi.je("TRUNCATE") ||
        prvi.je("COMMENT") || prvi.je("GRANT") || prvi.je("REVOKE")) {
        pr->vrsta = TVrstaStavka::Ddl;
        if (prvi.je("TRUNCATE")) {
            // TRUNCATE TABLE t: the engine has no TRUNCATE; a delete in its own transaction does
            // it.
            TZetoni t{ime(QStringLiteral("DELETE FROM "))};
            // TRUNCATE [TABLE] t becomes DELETE FROM t; the significant tokens after the keyword
            // are copied without the spaces between them.
            size_t k = beseda(1, "TABLE") ? 2 : 1;
            for (; k < s.size(); ++k)
                t.push_back(prevedeni[s[k]]);
            pr->sql = zlepiSql(t);
            return pr;
        }
        if (prvi.je("GRANT") || prvi.je("REVOKE") || prvi.je("COMMENT")) {
            pr->sql.clear(); // rights and comments mean nothing in a file per schema
            return pr;
        }
        if (prvi.je("CREATE")) {
            kvalificirajDdl(prevedeni, uporabnik, sql);
            if (beseda(1, "TABLE")) stolpciKotOracle(prevedeni);
        }
        if (prvi.je("DROP") && (beseda(1, "TABLE") || beseda(1, "VIEW") || beseda(1, "INDEX"))) {
            std::vector<size_t> p;
            for (size_t i = 0; i < prevedeni.size(); ++i)
                if (prevedeni[i].jePomemben()) p.push_back(i);
            // DROP TABLE t gives DROP TABLE HOMA.t for user HOMA, unless a dot follows the name.
            if (p.size() >= 3 && !(p.size() > 3 && prevedeni[p[3]].jeZnak(".")))
                prevedeni[p[2]].tekst = uporabnik + u'.' + prevedeni[p[2]].tekst;
            // Oracle's CASCADE CONSTRAINTS / PURGE have no meaning here
            while (!prevedeni.empty() &&
                   (prevedeni.back().je("CONSTRAINTS") || prevedeni.back().je("CASCADE") ||
                    prevedeni.back().je("PURGE") || !prevedeni.back().jePomemben()))
                prevedeni.pop_back();
        }
        pr->sql = zlepiSql(prevedeni);
        return pr;
    }
    // Any other first word is refused.
    napaka(QStringLiteral("ORA-00900: invalid SQL statement"), sql);
}

} // namespace

TModelStavka razcleniStavek(const QString& besedilo) {
    // Describes a statement without translating it: its kind, its binds normalized to ':name' and
    // listed once each in order of first use, and what the layer needs of RETURNING and FOR
    // UPDATE.
    TModelStavka m;
    m.zetoni = razreziSql(besedilo);
    std::vector<size_t> s;
    for (size_t i = 0; i < m.zetoni.size(); ++i) {
        TZeton& t = m.zetoni[i];
        if (!t.jePomemben()) continue;
        s.push_back(i);
        if (t.vrsta == Z::Spremenljivka) {
            t.tekst = u':' + t.imeSpremenljivke();
            if (!m.spremenljivke.contains(t.imeSpremenljivke()))
                m.spremenljivke << t.imeSpremenljivke();
        }
    }
    const TZetoni& z = m.zetoni;
    auto je = [&](size_t k, const char* b) { return k < s.size() && z[s[k]].je(b); };
    // a name chain's text from token index k on (schema.table), and the index after it
    auto veriga = [&](size_t k, size_t& po) {
        // k and po count significant tokens; the parts are joined with dots, as in HOMA.EMP.
        QString ime;
        po = k;
        while (po < s.size() && (z[s[po]].vrsta == Z::Ime || z[s[po]].vrsta == Z::NavednoIme)) {
            ime += goloIme(z[s[po]]);
            if (po + 1 < s.size() && z[s[po + 1]].jeZnak(".")) {
                ime += u'.';
                po += 2;
            } else {
                ++po;
                break;
            }
        }
        return ime;
    };
    // A block's output binds are those assigned with :=, each listed once.
    if (je(0, "BEGIN") || je(0, "DECLARE")) {
        m.vrsta = TVrstaStavka::Blok;
        for (size_t k = 0; k + 1 < s.size(); ++k)
            if (z[s[k]].vrsta == Z::Spremenljivka && z[s[k + 1]].jeZnak(":=") &&
                !m.izhodne.contains(z[s[k]].imeSpremenljivke()))
                m.izhodne << z[s[k]].imeSpremenljivke();
        return m;
    }
    // The kind is decided by the first words, as in prevediStavek but without its checks; anything
    // not recognised counts as DDL.
    if (je(0, "ALTER") && je(1, "TRIGGER"))
        m.vrsta = TVrstaStavka::ProzilecAlter;
    else if (je(0, "CREATE") && je(1, "SEQUENCE"))
        m.vrsta = TVrstaStavka::SekvencaNova;
    else if (je(0, "DROP") && je(1, "SEQUENCE"))
        m.vrsta = TVrstaStavka::SekvencaBrisi;
    else if (je(0, "COMMIT"))
        m.vrsta = TVrstaStavka::Commit;
    else if (je(0, "ROLLBACK"))
        m.vrsta = TVrstaStavka::Rollback;
    else if (je(0, "SELECT") || je(0, "WITH") || (!s.empty() && z[s[0]].jeZnak("(")))
        m.vrsta = TVrstaStavka::Poizvedba;
    else if (je(0, "INSERT") || je(0, "UPDATE") || je(0, "DELETE") || je(0, "MERGE"))
        m.vrsta = TVrstaStavka::Dml;
    else
        m.vrsta = TVrstaStavka::Ddl;
    // top level only: a subquery's words are its own
    std::vector<size_t> vrh;
    int globina = 0;
    // The parentheses and everything between them are left out, so vrh holds only top-level
    // positions.
    for (size_t k = 0; k < s.size(); ++k) {
        if (z[s[k]].jeZnak("(")) ++globina;
        if (globina == 0) vrh.push_back(k);
        if (z[s[k]].jeZnak(")")) --globina;
    }
    if (m.vrsta == TVrstaStavka::Dml) {
        size_t po = 0;
        // Takes the target table from INSERT INTO t, UPDATE t or DELETE [FROM] t.
        if (je(0, "INSERT") && je(1, "INTO")) m.tabelaVracanja = veriga(2, po);
        if (je(0, "UPDATE")) m.tabelaVracanja = veriga(1, po);
        if (je(0, "DELETE")) m.tabelaVracanja = veriga(je(1, "FROM") ? 2 : 1, po);
        for (size_t v = 0; v < vrh.size(); ++v) {
            if (!z[s[vrh[v]]].je("RETURNING")) continue;
            m.zetonVracanja = s[vrh[v]];
            bool vSpremenljivke = false;
            // Reads everything after RETURNING, at any depth: names before INTO are columns, and
            // binds after it are the outputs.
            for (size_t k = vrh[v] + 1; k < s.size(); ++k) {
                const TZeton& t = z[s[k]];
                if (t.je("INTO"))
                    vSpremenljivke = true;
                else if (vSpremenljivke && t.vrsta == Z::Spremenljivka)
                    m.spremenljivkeVracanja << t.imeSpremenljivke();
                else if (!vSpremenljivke && (t.vrsta == Z::Ime || t.vrsta == Z::NavednoIme))
                    m.stolpciVracanja << goloIme(t);
            }
            break;
        }
    }
    // Applies only when FOR UPDATE are the last two top-level words.
    if (m.vrsta == TVrstaStavka::Poizvedba && vrh.size() >= 2 &&
        z[s[vrh[vrh.size() - 2]]].je("FOR") && z[s[vrh.back()]].je("UPDATE")) {
        m.zaPosodobitev = true;
        // the alias that qualifies the selected ROWID (or none), then its table in FROM
        QString oznaka;
        size_t od = vrh.size();
        // Before FROM, the qualifier of a selected x.ROWID is noted.
        for (size_t v = 0; v < vrh.size(); ++v) {
            if (z[s[vrh[v]]].je("FROM")) {
                od = v;
                break;
            }
            if (z[s[vrh[v]]].je("ROWID") && v >= 2 && z[s[vrh[v - 1]]].jeZnak("."))
                oznaka = goloIme(z[s[vrh[v - 2]]]);
        }
        for (size_t v = od + 1; v < vrh.size(); ++v) {
            if (z[s[vrh[v]]].je("WHERE") || z[s[vrh[v]]].je("FOR")) break;
            size_t po = 0;
            const QString tabela = veriga(vrh[v], po);
            if (tabela.isEmpty()) continue;
            // The alias is the plain name after the chain, else the chain's last part.
            const QString alias = po < s.size() && z[s[po]].vrsta == Z::Ime &&
                                          !z[s[po]].je("WHERE") && !z[s[po]].je("FOR")
                                      ? goloIme(z[s[po]])
                                      : tabela.section(u'.', -1);
            // Without a qualifier the first table is taken; otherwise the one whose alias or last
            // name part matches. select e.rowid from homa.emp e, dept d … for update gives
            // HOMA.EMP.
            if (oznaka.isEmpty() || alias.compare(oznaka, Qt::CaseInsensitive) == 0 ||
                tabela.section(u'.', -1).compare(oznaka, Qt::CaseInsensitive) == 0) {
                m.tabelaVrstice = tabela;
                break;
            }
            // Skips the positions the chain covered.
            while (v + 1 < vrh.size() && vrh[v + 1] < po)
                ++v;
        }
    }
    return m;
}

std::shared_ptr<TPrevod> prevediOracle(const QString& besedilo, const QString& uporabnik) {
    // The user is upper-cased to match the upper-cased names from goloIme.
    return prevediStavek(razreziSql(besedilo), uporabnik.toUpper(), besedilo);
}

TOracleTip razcleniOracleTip(const QString& deklaracija) {
    TOracleTip t;
    // Matches a type name, possibly of several words, with an optional (n) or (n, s), where s may
    // be negative. Text that does not match becomes the whole name, in upper case.
    static const QRegularExpression vzorec(QStringLiteral(
        "^\\s*([A-Za-z_][A-Za-z0-9_ ]*?)\\s*(?:\\(\\s*(\\d+)\\s*(?:,\\s*(-?\\d+)\\s*)?\\))?\\s*$"));
    const auto m = vzorec.match(deklaracija);
    QString ime =
        m.hasMatch() ? m.captured(1).toUpper().simplified() : deklaracija.toUpper().simplified();
    const bool imaN = m.hasMatch() && !m.captured(2).isEmpty();
    const qint64 n = imaN ? m.captured(2).toLongLong() : 0;
    const bool imaS = m.hasMatch() && !m.captured(3).isEmpty();
    const qint64 sc = imaS ? m.captured(3).toLongLong() : 0;
    if (ime == QLatin1String("VARCHAR2") || ime == QLatin1String("VARCHAR") ||
        ime == QLatin1String("NVARCHAR2")) {
        // VARCHAR and VARCHAR2 both become VARCHAR2; without a length the length is 1.
        t.tip = ime == QLatin1String("NVARCHAR2") ? ime : QStringLiteral("VARCHAR2");
        t.dolzina = imaN ? n : 1;
    } else if (ime == QLatin1String("CHAR") || ime == QLatin1String("NCHAR")) {
        t.tip = ime;
        t.dolzina = imaN ? n : 1;
    } else if (ime == QLatin1String("NUMBER") || ime == QLatin1String("NUMERIC") ||
               ime == QLatin1String("DECIMAL")) {
        t.tip = QStringLiteral("NUMBER");
        t.dolzina = 22;
        // number(10, 2) gives precision 10 and scale 2, and number(10) gives scale 0. Without a
        // precision, natancnost and decimalke keep TOracleTip's own values.
        if (imaN) {
            t.natancnost = n;
            t.decimalke = imaS ? sc : 0;
        }
    } else if (ime == QLatin1String("INTEGER") || ime == QLatin1String("INT") ||
               ime == QLatin1String("SMALLINT")) {
        // Oracle keeps INTEGER as NUMBER without a precision and with scale 0.
        t.tip = QStringLiteral("NUMBER");
        t.dolzina = 22;
        t.decimalke = 0;
    } else if (ime == QLatin1String("FLOAT")) {
        t.tip = QStringLiteral("FLOAT");
        t.dolzina = 22;
        // FLOAT without a precision gets 126.
        t.natancnost = imaN ? n : 126;
    } else if (ime == QLatin1String("DATE")) {
        t.tip = ime;
        t.dolzina = 7;
    } else if (ime == QLatin1String("CLOB") || ime == QLatin1String("BLOB") ||
               ime == QLatin1String("NCLOB")) {
        t.tip = ime;
        t.dolzina = 4000;
    } else if (ime == QLatin1String("LONG")) {
        t.tip = ime;
        t.dolzina = 0;
    } else {
        t.tip = ime;
        // Any other type, such as DOUBLE PRECISION or RAW(16), keeps its name, and a given n as
        // its length, else 0.
        t.dolzina = imaN ? n : 0;
    }
    return t;
}
