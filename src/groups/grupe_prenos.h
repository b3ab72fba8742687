#pragma once
// Groups and activities: HOMA.KA061GRP with activities, links, departments, activity services
// and the health-care items of groups of kinds H, L, T ↔ ten xg*.dbf files, chosen by the
// settings memo xg_grupe.str. The refresh merges the files in ten table steps, deletes the links
// of listed groups that the transfer no longer holds, and reports in rezultati/napGrupe.txt.

#include <QStringList>

class TKVS;
class TTek;

// The preparation into a new set, put in place only when complete. Returns -1.
int pripraviGrupe(TKVS& kvs);
void osveziGrupe(TKVS& kvs, QStringList& memo);
// The listed groups' links that the files do not name, deleted (the activity links only of the
// activities the group's block selects) through the run's write step; returns the deleted links
// as report lines (in a check-only run, those it would delete: nothing is deleted).
QStringList odstraniVeze(TKVS& kvs, TTek& tek);
// The same as a run of its own, its writes committed (the benchmark's).
QStringList odstraniVeze(TKVS& kvs);

void mmGrupeaktivnostiClick(TKVS& kvs);
void btShrGrupeInitClick(TKVS& kvs);
void btPrGrupeClick(TKVS& kvs);
void mmOsveziGrupeClick(TKVS& kvs);
void btOsveziGrupeClick(TKVS& kvs);

void registrirajGrupe(); // PREPARE GRUPE and REFRESH GRUPE
