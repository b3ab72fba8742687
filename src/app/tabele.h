#pragma once
// Transfer tables on the run context: opening one of the transfer directory, creating one from
// field descriptions.

#include <QString>

#include <vector>

class TKVS;
class TXBase;

struct tipDBFStruktura {
    QString polje;
    QString tip;
    int dolzina = 0;
    int decimalk = 0;
};

// Opens `currSaveDir` + file name on the table; shows the reason and returns false when it
// cannot be opened or the search field cannot be set.
bool odpriDBF(TKVS& kvs, TXBase& tabela, const QString& ime,
              const QString& iskalnoPolje = QString());
// Creates an empty table from the first `stevilo` descriptions; taDBF is left on the new table.
bool kreirajDBF(TKVS& kvs, const QString& ime, const std::vector<tipDBFStruktura>& opisi,
                int stevilo);
