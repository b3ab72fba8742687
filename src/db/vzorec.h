#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class TSeja;

// The sample schema and its deterministic data, for the tests, the demo and the benchmarks.
namespace vzorec {

struct TProzilecVzorca {
    const char* ime;
    const char* tabela;
};

const char* ddlShema();      // homa. and rareri. tables
const char* ddlPripomocki(); // zevo_util. tables
const std::vector<TProzilecVzorca>& prozilci();

// Rewrites the prefixes homa., rareri. and zevo_util. of a text of this module to the given users.
QString preimenuj(const QString& besedilo, const QString& homa, const QString& rareri,
                  const QString& zevo = QStringLiteral("ZEVO_UTIL"));

// Creates the tables and triggers of one installation (its main and second schema) on an open
// embedded session that has both schemas attached.
void ustvariShemo(TSeja& seja, const QString& homa, const QString& rareri);
void ustvariPripomocke(TSeja& seja, const QString& zevo = QStringLiteral("ZEVO_UTIL"));

// Fills an installation's main schema with `velikost` code lists and the other families in
// proportion. The same size always gives the same rows. dokumentKB: the analyses' documents of
// about that many kilobytes (0: a few kilobytes of random words).
void napolni(TSeja& seja, const QString& homa, int velikost, int dokumentKB = 0);

// An analysis' XML document of about `bajtov` bytes with Slovenian letters, different per i.
QString dokumentAnalize(int i, qint64 bajtov);

// The palettes' settings memo the demo carries (xp_palet.str, windows-1250, CR LF): P01 alone,
// then entries with their services, one of which the older copy cannot take.
QByteArray nastavitvePalet();

// Makes an installation filled with the same sample an older, partly different copy of it, as a
// target is: rows missing, texts changed, inactive rows, a key with a trailing blank, its own ids
// for what other tables know by code, codes missing. The same size always gives the same
// differences.
void postaraj(TSeja& seja, const QString& homa, int velikost);

// Adds `tabel` synthetic tables of 25 columns of mixed types to a schema (names ZS0001T25 …,
// with digits as the system's tables have them): a large dictionary for the structure editors.
void slovar(TSeja& seja, const QString& homa, int tabel);

struct TNastavitveNamestitve {
    QString imenik;
    QString geslo;      // every schema user's password
    int namestitev = 1; // installations: HOMA/RARERI, then HOMA2/RARERI2, …
    int velikost = 0;   // sample data per installation; 0 for empty tables
    int dokumentKB = 0; // the analyses' document size (napolni)
    int slovar = 0;     // synthetic tables in the first installation's main schema (slovar)
    // the installations after the first are older copies of it (postaraj); with one
    // installation, that one
    bool starejse = false;
};
// Creates an embedded installation directory: ZEVO_UTIL and the schema users of every
// installation, the schema, the installations table and, when asked, sample data.
void ustvariNamestitev(const TNastavitveNamestitve& n);
QString homaNamestitve(int i);   // HOMA, HOMA2, …
QString rareriNamestitve(int i); // RARERI, RARERI2, …

} // namespace vzorec
