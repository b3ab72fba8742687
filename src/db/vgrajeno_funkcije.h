#pragma once

struct sqlite3;
class TVgrajenoZaledje;

// Registers kvs_sysdate, kvs_to_date, kvs_to_char, kvs_getsequence and the other functions the
// dialect translation calls, with the session as their context.
void registrirajFunkcije(sqlite3* db, TVgrajenoZaledje* z);
