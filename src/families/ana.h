#pragma once
// Analyses of medical data: definitions HOMA.PR908CXR with their unit's code and their XML
// document in HOMA.I_XML_X03 ↔ PR908CXR.DBF, I_XML_X03.DBF (the document in its DBT). A
// definition is found in the target by CODE_908, its unit by CODE_055; new definitions get the
// target's ids, the document written through the CLOB's locator.

#include <QString>
#include <QStringList>

class TKVS;

// The preparation's filter: "%" or empty for all, else a comma list of single-quoted codes (a
// doubled quote inside one stands for a quote). The condition "code_908 in (:k1,…) and " with the
// codes to bind; false with the reason for anything else.
bool pogojAnaliz(const QString& filter, QString& pogoj, QStringList& kode, QString& razlog);
// A document for the 8-bit DBT: characters the code page lacks as XML character references where
// the grammar allows one (text, attribute values); false with the character where it does not.
bool dokumentZaKodnoStran(const QString& xml, QString& izhod, QChar& znak);
// "12032024" or "12032024 10:15:00" (the client's date text without its dots) as a date; an
// invalid QDateTime for anything else.
class QDateTime;
QDateTime datumBrezPik(const QString& besedilo);

void pripraviAnalize(TKVS& kvs);
void osveziAnalize(TKVS& kvs);

void AnalizemedpodatkovPripClick(TKVS& kvs);
void mmAnalizemedpodatkovOsvClick(TKVS& kvs);
void btAHCPripravaClick(TKVS& kvs);
void btAHCOsveziClick(TKVS& kvs);
void btAHCPrekiniClick(TKVS& kvs);

void registrirajAnalize(); // REFRESH ANALIZEHC (no PREPARE keyword: the general one keeps it)
