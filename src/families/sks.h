#pragma once
// The common code lists: headers HOMA.KA000HED and values HOMA.KG000SS0 ↔ KA000HED.DBF,
// KG000SS0.DBF.

class TKVS;

void pripraviSKS(TKVS& kvs);
void osveziSKS(TKVS& kvs);

// The pages' handlers.
void mmPripraviSKSClick(TKVS& kvs);
void btPripravaSKSClick(TKVS& kvs);
void mmOsveziSKSClick(TKVS& kvs);
void btOsveziSKSClick(TKVS& kvs);
void btSKSPrekiniClick(TKVS& kvs);

void registrirajSKS(); // REFRESH SKS and PREPARE SKS
