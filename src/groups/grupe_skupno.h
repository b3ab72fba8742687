#pragma once
// What the groups' preparation and refresh share: the settings memo xg_grupe.str, the code-list
// and activity selection, the ten files, the timestamp texts and the number binds.

#include "grupe.h"
#include "korak.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

class TKVS;
class TPoizvedba;
class TXBase;

// The memo's blocks: slot 0 for a group line before the first "###", then one per "###" (a last
// block without a group code dropped); the codes list is every group code and a comma, in memo
// order. Returns the number of blocks after slot 0.
int preberiGrupeInit(const QStringList& vrstice, std::vector<tipGrupaStr>& bloki, QString& kode);
// The memo's lines as the memo shows them (the file's encoding detected).
QStringList beriGrupeInit(TKVS& kvs);

// Whether a code is an entry of a comma list ("A1,A2," holds A1, not A10 nor XA1).
bool jeVnosSeznama(const QString& seznam, const QString& koda);
// Whether a block's activity list selects the activity: all when empty or the single entry "*".
bool izbranaAktivnost(const tipGrupaStr& blok, const QString& koda);
// The block of a group: the first whose code equals it, slot 0 included; otherwise the last.
const tipGrupaStr& blokGrupe(const std::vector<tipGrupaStr>& bloki, const QString& koda);

// "DD.MM.YYYY HH24:MI:SS" → "DDMMYYYY" at midnight (or a text of 10 characters or fewer), else
// "DDMMYYYY HH:MI:SS".
QString datumZaDBF(const QString& besedilo);
// Binds the text's whole number (null when empty); raises naming the variable for other text.
void nastaviCelo(TPoizvedba& q, const QString& ime, const QString& besedilo);
// Binds the text's number read with either decimal separator (null when empty).
void nastaviStevilo(TPoizvedba& q, const QString& ime, const QString& besedilo);

// A file of a set: its name, the source table its own columns come from, its fields as the
// preparation writes them.
struct TDatotekaGrup {
    const char* ime;
    const char* tabela;
    QStringList polja;
};
// A family's set: its files on their table objects, and the folder a new set is written into.
struct TNaborGrup {
    std::vector<TDatotekaGrup> datoteke;
    std::vector<TXBase*> tabele;
    QString novaMapa;
};
// The groups' ten files on taDBF … taDBF9; the groups 023's three on taDBF1 … taDBF3.
const std::vector<TDatotekaGrup>& datotekeGrup();
const std::vector<TDatotekaGrup>& datoteke023();
TNaborGrup naborGrup(TKVS& kvs);
TNaborGrup nabor023(TKVS& kvs);
TXBase& tabelaGrup(TKVS& kvs, size_t i);
void odpriNabor(TKVS& kvs, const TNaborGrup& n, bool prazne, const QString& imenik = QString());
void zapriNabor(const TNaborGrup& n);

// A new set written beside the old one (empty copies of the old files' structure, or files made
// from the dictionary), opened; postavi() puts it in place file by file once it is complete and
// returns the names; otherwise the folder is removed and the old set stays as it was.
class TNoviNabor {
public:
    TNoviNabor(TKVS& kvs, TNaborGrup nabor);
    ~TNoviNabor();
    TNoviNabor(const TNoviNabor&) = delete;
    TNoviNabor& operator=(const TNoviNabor&) = delete;
    QStringList postavi();

private:
    TKVS& fKvs;
    TNaborGrup fNabor;
    QString fMapa;
};
// Opens the ten files of a folder (currSaveDir when empty), names found without regard to case,
// each at its first record; when `prazne`, a missing file is made from the dictionary and every
// file emptied. Raises EKVSNapaka, naming file and fields, when a file lacks a field or is missing
// (and not to be made).
void odpriGrupeDBF(TKVS& kvs, bool prazne, const QString& imenik = QString());
void zapriGrupeDBF(TKVS& kvs);
