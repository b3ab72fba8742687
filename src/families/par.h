#pragma once
// Parameters: definitions HOMA.KA007PAR with values HOMA.PR107PAR and extensions HOMA.PR207EXT
// ↔ KA007PAR.DBF, PR107PAR.DBF, PR207EXT.DBF. A definition is found in the target by its class
// and attribute; a new one arrives with all its values and their first extensions, with the
// target's ids, in one transaction. Existing definitions are left as they are.

class TKVS;

void pripraviParametre(TKVS& kvs);
void osveziParametre(TKVS& kvs);
// "ALTER TRIGGER BTKA007PAR <nacin>" and the same for BTPR107PAR and BTPR207EXT, each on its own,
// errors ignored, in the connected user's schema.

void mmPripraviParametriClick(TKVS& kvs);
void btPripravaParClick(TKVS& kvs);
void mmOsveziParametriClick(TKVS& kvs);
void btOsveziParamClick(TKVS& kvs);
void btParPrekiniClick(TKVS& kvs);

void registrirajParametre(); // REFRESH PARAM and PREPARE PARAM
