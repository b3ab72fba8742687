#pragma once
// The groups refresh's table steps (each table's file, look-ups, statements, binds and update
// rule, run by the frame's TTekKorakov) and their report.

#include "grupe_skupno.h"
#include "korak.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TKVS;
class TTek;
class TPoizvedba;
class TXBase;

// A row of the report: its label (with its blanks) and its four boxes.
struct TVrstaPorocila {
    const char* oznaka;
    const QString *vseh, *novih, *popr, *nap;
};
// The report of the groups' form: an empty line, the header, the rule, a line per row.
QString porociloGrup(const std::vector<TVrstaPorocila>& vrste);
// The ten steps in the run order (KA061GRP … KA062NHH), bound to the page's boxes.
std::vector<TKorakTabele> korakiGrup(TKVS& kvs);

