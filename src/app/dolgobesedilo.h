#pragma once
// The long-text store ZEVOMEMO.txt: values too long for a DBF field, Base64 under a key.

#include "xbase.h"

#include <QString>
#include <QStringList>

class TKVS;

QStringList& GetFileStringList(TKVS& kvs);
// Writes the store (when it exists) to currSaveDir + "ZEVOMEMO.txt"; a temporary file renamed
// into place, so a failed write never leaves half a store. Raises EKVSNapaka on failure.
void SaveFileStringList(TKVS& kvs);
QString ShraniLongText(TKVS& kvs, const QString& AKeyCode, const QString& AValue,
                       TFieldType AFieldType);
QString PreberiLongText(TKVS& kvs, const QString& AKeyCode, const QString& AValue,
                        TFieldType AFieldType);
// Whether any key of the store begins with the prefix (without regard to case).
bool imaKljucesPredpono(TKVS& kvs, const QString& predpona);
QString kodirajBase64(const QString& besedilo);
QString dekodirajBase64(const QString& besedilo);
