#pragma once
// The column kind: what a structure column's type word makes of its values, worked out once per
// column. Every transfer reads it from here instead of comparing type words per value.

#include "dolgobesedilo.h"
#include "vrednost.h"
#include "xbase.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class TKVS;

struct TVrstaStolpca {
    QString tip;                                              // the type word, upper case
    int dolzina = 0;                                          // the structure's length
    TTipSpremenljivke spremenljivka = TTipSpremenljivke::Niz; // the bind type
    bool znanTip = true;    // the type word matched a bind rule ("NAPAČEN TIP" otherwise)
    bool stevilo = false;   // the word occurs in NUMBER,INTEGER: blank is null, trimmed otherwise
    bool celo = false;      // INTEGER
    bool datum = false;     // DATE: bound as text, converted with the full date-and-time mask
    bool znak = false;      // CHAR: a key is cut and padded to the length
    bool memo = false;      // MEMO: the text goes into a CLOB through its locator
    bool odrezi = false;    // cut to the length (not MEMO)
    bool dolgo = false;     // VARCHAR2 or MEMO: through the long-text store
    bool dopolnjiv = false; // padded with the pad flag (a type not beginning with VARCHAR)
    bool kljucNiz = false;  // a key of this type is bound as text (else as an integer)
};

// The kind of a column with this type word and length.
TVrstaStolpca vrstaStolpca(const QString& tip, int dolzina);

// A key's value as the existence query binds it, from the DBF's text: a CHAR key (dolzinaZnaka
// its length, >= 0) cut to that length and padded towards it (by at most 17 blanks), any other
// (dolzinaZnaka -1) without its trailing blanks.
QString kljucIzBesedila(QString v, int dolzinaZnaka);

// A column's value as its variable takes it, from the DBF text of the current row; the long-text
// store is asked only for a marker, and only then is the key made.
template <class Kljuc>
QVariant vrednostIzBesedila(TKVS& kvs, const TVrstaStolpca& o, QString v, TFieldType vrsta,
                            bool dopolni, const Kljuc& kljuc);

// The structure editor's type mapping: Oracle type → DBF type letter, length, decimals (a
// number's field holds its sign and point too).
void prirediTip(QString& tip, int& dolzina, int& decimalk);
// The master/detail editor's mapping: dates stay dates (D 8), long texts and LOBs memos, a
// VARCHAR2 of 256 or more a memo; a number's field holds its sign and point too.
void prirediTipMast(QString& tip, int& dolzina, int& decimalk);

// A DBF field's value and its writing, memo fields through the DBT.
QString beriVrednost(TXBase& t, const QString& polje);
QString beriVrednost(TXBase& t, int polje, TFieldType vrsta);
void pisiVrednost(TXBase& t, const QString& polje, const QString& vrednost);
// By the field's number and kind: a memo through the DBT, a D field as a date, the rest as text.
void pisiVrednost(TXBase& t, int polje, TFieldType vrsta, const QString& vrednost);

// The long-text key of a column: the table as the structure file writes it + column + the key
// fields' values; without key fields, the DBF record number. Both directions derive it here.
QString kljucDolgegaBesedila(const QString& tabelaZapisana, const QString& stolpec,
                             const QStringList& vrednostiKljucev, qint64 zapis);

// --- template definition ---

template <class Kljuc>
QVariant vrednostIzBesedila(TKVS& kvs, const TVrstaStolpca& o, QString v, TFieldType vrsta,
                            bool dopolni, const Kljuc& kljuc) {
    if (o.stevilo) {
        v = std::move(v).trimmed();
        if (v.isEmpty()) return {};
        return v; // the statement's variable type reads it as a number
    }
    if (o.datum) {
        if (v.trimmed().isEmpty()) return {};
        return v;
    }
    if (o.odrezi && v.size() > o.dolzina) v.truncate(o.dolzina);
    if (o.dolgo && jeOznakaDolgega(v, vrsta)) v = PreberiLongText(kvs, kljuc(), v, vrsta);
    if (dopolni && o.dopolnjiv && v.size() < o.dolzina)
        v += QString(std::min<qsizetype>(o.dolzina - v.size(), 17), u' ');
    return v;
}
