#pragma once
// Palettes of services: HOMA.KA116PAL with its links HOMA.PO116NHC and services HOMA.KA011NHC ↔
// xp116pal.dbf, xp116nhc.dbf, xp011nhc.dbf, chosen by the init text xp_palet.str. Every row is
// known by its code; the refresh only adds what the target lacks, in three passes, and reports
// in the memo saved as napGrupe.txt.

#include "grupe.h"

#include <QStringList>

#include <vector>

class TKVS;

// The init text's entries (entry 0 first, then one per "###" line) and the code list, each code
// followed by a comma; returns the number of "###" lines.
int preberiPaletInit(const QStringList& vrstice, std::vector<tipGrupaStr>& vnosi, QString& kode);
// The three files in currSaveDir on taDBF, taDBF1, taDBF2 (made from the dictionary when
// missing), emptied when asked. False after a message when a file cannot be used.
bool odpriPaleteDBF(TKVS& kvs, bool prazne);

void pripraviPalete(TKVS& kvs);
void osveziPalete(TKVS& kvs, QStringList& memo);

void mmPrPaleteClick(TKVS& kvs);
void btPrPalShrClick(TKVS& kvs);
void btPrPalClick(TKVS& kvs);
void mmOsveziPaleteClick(TKVS& kvs);
void btOsvPALClick(TKVS& kvs);

void registrirajPalete(); // REFRESH PALETE and PREPARE PALETE
