#pragma once

#include <QString>

#include <vector>

// Tokens of the Oracle SQL and PL/SQL text the system writes. Blanks and comments are kept as
// tokens of their own so that a translated statement keeps its original layout.
enum class TVrstaZetona { Presledek, Ime, NavednoIme, Niz, Stevilo, Spremenljivka, Znak };

struct TZeton {
    TVrstaZetona vrsta;
    QString tekst;

    bool jePomemben() const { return vrsta != TVrstaZetona::Presledek; }
    // Keyword or bare name, compared without regard to case.
    bool je(const char* beseda) const {
        return vrsta == TVrstaZetona::Ime &&
               tekst.compare(QLatin1String(beseda), Qt::CaseInsensitive) == 0;
    }
    bool jeZnak(const char* z) const {
        return vrsta == TVrstaZetona::Znak && tekst == QLatin1String(z);
    }
    // Bind variable name without its colon, upper-cased.
    QString imeSpremenljivke() const { return tekst.mid(1).toUpper(); }
};

using TZetoni = std::vector<TZeton>;

// Splits a statement into tokens; an unterminated string or quoted name raises EBazaNapaka.
TZetoni razreziSql(const QString& sql);
QString zlepiSql(const TZetoni& z);
