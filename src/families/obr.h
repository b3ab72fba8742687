#pragma once
// Print forms: HOMA.KA900REP with its fields HOMA.KA901RAT and text items HOMA.KA902RPR ↔
// KA900REP.DBF, KA901RAT.DBF, KA902RPR.DBF. Ids are the installation's own: a form is found by
// its description, a field by its ordinal within the form, an item by its description.

#include <QString>

class TKVS;

// The form filter: empty for "%" or nothing, else "sifra900 in (n1,n2,…) and " of validated
// whole numbers; false (with razlog) when an item is not one.
bool pogojObrazcev(const QString& filter, QString& pogoj, QString& razlog);

void pripraviObrazce(TKVS& kvs);
void osveziObrazce(TKVS& kvs);

void mmPripraviObrazciClick(TKVS& kvs);
void btPripraviObrClick(TKVS& kvs);
void mmOsveziObrClick(TKVS& kvs);
void btOsveziOBRClick(TKVS& kvs);
void btPrekiniObrClick(TKVS& kvs);

void registrirajObrazce(); // REFRESH OBR and PREPARE OBR
