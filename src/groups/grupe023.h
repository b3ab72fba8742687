#pragma once
// Groups 023: HOMA.KA023GRP with their health-care items (PO011HC0) and services (PO023GRP) ↔
// xgk23grp.dbf, xgp11hc0.dbf, xgp23grp.dbf, chosen by a list of group codes (XG_023.STR). The
// refresh merges the three files with the groups' counters and report (napGrupe023.txt); no
// triggers, no deletion, no registry row.

#include <QString>
#include <QStringList>

class TKVS;

// The memo's lines trimmed, each followed by a comma, one comma in front: A and B give ",A,B,".
QString preberi023Init(const TKVS& kvs);
void odpriGrupe023DBF(TKVS& kvs, bool prazne);
int pripraviGrupe023(TKVS& kvs); // -1
void osveziGrupe023(TKVS& kvs, QStringList& memo);

void mmpriprGrupe0231Click(TKVS& kvs);
void btShrInit023(TKVS& kvs);
void btPripravi023Click(TKVS& kvs);
void mmGrupe023Click(TKVS& kvs);
void btOsvezi023Click(TKVS& kvs);

void registrirajGrupe023(); // REFRESH GRUPE023 (its preparation has no keyword)
