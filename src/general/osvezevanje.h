#pragma once
// The general refresh: a DBF written by the general preparation into the table its structure
// file names, matched by key, with master columns translated.

#include <QString>
#include <QVariant>

class TKVS;
struct tipKolone;

void mmOsvSplosneClick(TKVS& kvs);
void sbOsvGetStr(TKVS& kvs);
// Loads edOsvFile and fills the page: table, keys, auto field, update-field list.
void preberiStrukturo(TKVS& kvs);
void btOsSplosnoClick(TKVS& kvs);
void btOsvPrekiniClick(TKVS& kvs);
void osveziSplosno(TKVS& kvs);
// REFRESH of a table name that no family claims.
void osveziSplosnoAvtomatsko(TKVS& kvs, const QString& tabela);
bool IsFieldCheckedForUpdate(const TKVS& kvs, const QString& ime);
// A key's value as the existence query binds it, from the DBF's text: a CHAR key (dolzinaZnaka
// its length, >= 0) cut to that length and padded towards it (by at most 17 blanks), any other
// (dolzinaZnaka -1) without its trailing blanks.
QString kljucIzBesedila(QString v, int dolzinaZnaka);
// A column's value from the current DBF row, as its variable takes it.
QVariant nastaviVrednost(TKVS& kvs, const tipKolone& k, bool dopolni, const QString& kljucDolgega);
