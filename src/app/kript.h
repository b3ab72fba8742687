#pragma once

#include <QString>

class TIni;

// The password store of DURIDIR.INI: one section "BAZA_" + alias, key = user, value = the
// enciphered password (15 characters). All operations are class-level and open the settings
// file themselves (or work on one already open).
class TKript {
public:
    static QString vzemiGeslo(const QString& instanca, const QString& upor);
    static void shraniGeslo(const QString& instanca, const QString& upor, const QString& uporTren,
                            const QString& geslo);
    static void shraniGesla(const QString& instanca, const QString& sHoma, const QString& sZevoUtil,
                            const QString& sRareri);
    static QString kriptiraj(const QString& instanca, const QString& kljuc, const QString& niz);
    static QString deKriptiraj(const QString& instanca, const QString& kljuc, const QString& niz);
    // DES in ECB mode, Base64 text; the key must be 8 characters.
    static QString ADEncryptString(const QString& StringToEncrypt, const QString& Key);
    static QString ADDecryptString(const QString& StringToDencrypt, const QString& Key);

    // How an enciphered value is written into the settings file: any 16-bit codes survive.
    static QString zapisVIni(const QString& sifrirano);
    static QString izIni(const QString& zapis);

private:
    static QString sifra(const QString& instanca, const QString& upor, const QString& niz,
                         bool kriptiraj);
};
