#pragma once
// The general preparation: rows of the table a structure file names into its DBF.

#include <QString>
#include <QStringList>

#include "vrsta.h"
#include "xbase.h"

class TKVS;
class TXBase;

void mmPriprSplosnoClick(TKVS& kvs);
void mmPriprMasterDetailClick(TKVS& kvs);
void spGetStr(TKVS& kvs);
// Loads and reads a structure file for the page (what spGetStr does after the dialog).
void naloziStrukturoPriprave(TKVS& kvs, const QString& pot);
void btPrSplosnoClick(TKVS& kvs);
void btPrekiniPripravoClick(TKVS& kvs);
void btPrSplosnoShraniClick(TKVS& kvs);
void btPregledDBFClick(TKVS& kvs); // "Pregled DBF": the DBF viewer on taDBF
void pripraviSplosno(TKVS& kvs);
// PREPARE of a table name, optionally followed by a filter in double quotes.
void pripraviSplosnoAvtomatsko(TKVS& kvs, const QString& postavka);
