#pragma once

#include <QString>
#include <QStringList>

#include <memory>

// DURIDIR.INI: sections and keys compared without regard to case, values in the settings code
// page. Writing keeps every other section and key as it was, goes to a temporary file renamed
// into place, and leaves the file readable by its owner only (it holds passwords).
class TIni {
public:
    explicit TIni(const QString& pot);
    ~TIni();
    TIni(const TIni&) = delete;
    TIni& operator=(const TIni&) = delete;

    bool obstaja(const QString& sekcija, const QString& kljuc) const;
    // The default when the key is missing; a key present with an empty value gives "".
    QString beri(const QString& sekcija, const QString& kljuc,
                 const QString& privzeto = QString()) const;
    void pisi(const QString& sekcija, const QString& kljuc, const QString& vrednost);
    QStringList kljuci(const QString& sekcija) const;
    QStringList sekcije() const;
    // Writes the file; raises EKVSNapaka when it cannot.
    void shrani();
    QString pot() const { return fPot; }

private:
    struct TPodatki;
    std::unique_ptr<TPodatki> d;
    QString fPot;
};

// Where DURIDIR.INI lies: beside the executable, or in KVS_INI_DIR.
QString potIni();
// The warning for a settings file that holds stored passwords and that group or others may
// read (the cipher only hides them; the file's permissions protect them); empty otherwise.
QString opozoriloGesel(const QString& pot);
