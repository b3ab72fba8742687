#pragma once
// The general refresh: a DBF written by the general preparation into the table its structure
// file names, matched by key, with master columns translated.

#include <QString>

class TKVS;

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
