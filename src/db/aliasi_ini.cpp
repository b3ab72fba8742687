/*
 * Fills a TAliasi from the [BAZE] section of an INI file. SimpleIni parses the raw bytes, and each
 * key and value is decoded from the given code page, or from Latin-1 when Qt knows no such codec.
 */
#include "aliasi_ini.h"

#include "seja.h"

#include <QFile>
#include <QStringDecoder>

#define SI_NO_CONVERSION
#include <SimpleIni.h>

void naloziBaze(TAliasi& aliasi, const QString& iniPot, const QString& kodnaStran) {
    QFile f(iniPot);
    if (!f.open(QIODevice::ReadOnly)) return;
    const QByteArray vsebina = f.readAll();
    CSimpleIniA ini; // sections and keys without regard to case
    // A repeated key keeps a single value.
    ini.SetMultiKey(false);
    if (ini.LoadData(vsebina.constData(), static_cast<size_t>(vsebina.size())) < 0) return;
    CSimpleIniA::TNamesDepend kljuci;
    ini.GetAllKeys("BAZE", kljuci);
    QStringDecoder dek(kodnaStran.toUtf8().constData());
    if (!dek.isValid()) dek = QStringDecoder(QStringDecoder::Latin1);
    for (const auto& k : kljuci) {
        const char* v = ini.GetValue("BAZE", k.pItem, "");
        const QString alias = dek.decode(QByteArray(k.pItem));
        const QString vrednost = dek.decode(QByteArray(v));
        aliasi.nastavi(alias, vrednost);
    }
}
