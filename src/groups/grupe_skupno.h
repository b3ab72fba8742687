#pragma once
// What the groups' preparation and refresh share: the settings memo xg_grupe.str, the code-list
// and activity selection, the ten files, the timestamp texts and the number binds.

#include "grupe.h"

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
// A timestamp text of either form (dotted or not, with or without the time); invalid when empty
// or unreadable.
QDateTime casIzBesedila(const QString& besedilo);
// The rules "newer" and "different" on real timestamps: an empty target time is older than any
// file time, an empty file time never newer.
bool novejsi(const QString& datotekaCas, const QString& ciljCas);
bool razlicen(const QString& datotekaCas, const QString& ciljCas);

// Binds the text's whole number (null when empty); raises naming the variable for other text.
void nastaviCelo(TPoizvedba& q, const QString& ime, const QString& besedilo);
// Binds the text's number read with either decimal separator (null when empty).
void nastaviStevilo(TPoizvedba& q, const QString& ime, const QString& besedilo);

// The ten files in the order of the preparation's table, on taDBF … taDBF9.
struct TDatotekaGrup {
    const char* ime;
    QStringList polja; // as the preparation writes them, POPRAVI first
};
const std::vector<TDatotekaGrup>& datotekeGrup();
TXBase& tabelaGrup(TKVS& kvs, size_t i);
// Opens the ten files of a folder (currSaveDir when empty), names found without regard to case,
// each at its first record; when `prazne`, a missing file is made from the dictionary and every
// file emptied. Raises EKVSNapaka, naming file and fields, when a file lacks a field or is missing
// (and not to be made).
void odpriGrupeDBF(TKVS& kvs, bool prazne, const QString& imenik = QString());
void zapriGrupeDBF(TKVS& kvs);
