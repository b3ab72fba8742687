#pragma once
// Structure files (.str, .mst) into the run context's structure record.

#include <QString>
#include <QStringList>

#include "imena.h"
#include "vrsta.h"

class TKVS;

// Fills tabela, aKljuc, poljeAuto, sekAuto and aKolone from the file's lines; the number of
// columns, or -1 when a named field does not exist in the table. A malformed number, or a name
// that is not a plain identifier (letters, digits, _, $, #, one optional owner. prefix), raises
// EKVSNapaka before any statement is built.
int preberiStrukturno(TKVS& kvs, const QStringList& vrstice);
// preberiStrukturno of kvs.meDyn, read from the file at pot: a refusal names the file.
int preberiStrukturnoDatoteko(TKVS& kvs, const QString& pot);
int steviloStolpcev(const TKVS& kvs);
int steviloKljucev(const TKVS& kvs, int najvec = 5);
// An 8-bit text file's lines (windows-1250); raises EKVSNapaka when it cannot be read.
QStringList beriBesedilo(const QString& pot);
// Creates the empty transfer DBF for the structure record (as the structure editor does).
bool ustvariDBFStrukture(TKVS& kvs, const QString& potDBF, bool detail = false);
