#pragma once
// The long-text store ZEVOMEMO.txt: values too long for a DBF field, Base64 under a key.

#include "xbase.h"

#include <QString>
#include <QStringList>

class TKVS;

QStringList& GetFileStringList(TKVS& kvs);
// Writes the store (when it changed since it was read) to currSaveDir + "ZEVOMEMO.txt"; a temporary
// file renamed into place, so a failed write never leaves half a store. Raises EKVSNapaka on
// failure.
void SaveFileStringList(TKVS& kvs);
// The length from which a value goes to the store: 9 for a memo field, 256 for a character
// field; -1 for other kinds (never stored).
int mejaDolgega(TFieldType tip);
// Whether a field's text is the marker of a stored value ("…MEMOSAVE" in a memo field,
// "MEMO_SAVEDINFILE" in a character field).
bool jeOznakaDolgega(const QString& v, TFieldType tip);
QString ShraniLongText(TKVS& kvs, const QString& AKeyCode, const QString& AValue,
                       TFieldType AFieldType);
QString PreberiLongText(TKVS& kvs, const QString& AKeyCode, const QString& AValue,
                        TFieldType AFieldType);
// Whether the store holds a text under the key (a marker without one lost its text).
bool imaDolgoBesedilo(TKVS& kvs, const QString& kljuc);
// Whether there is a store to read: in memory (this run wrote or read it) or in the transfer
// directory.
bool obstajaShramba(const TKVS& kvs);
// Whether any key of the store begins with the prefix (without regard to case).
bool imaKljucesPredpono(TKVS& kvs, const QString& predpona);
// Removes every key that begins with one of the prefixes (without regard to case).
void odstraniKljuceSPredpono(TKVS& kvs, const QStringList& predpone);
QString kodirajBase64(const QString& besedilo);
QString dekodirajBase64(const QString& besedilo);
