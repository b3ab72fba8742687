#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>

// An 8-bit code page for the text inside DBF/DBT files, structure files and the like.
// Text is converted only where it crosses a file's edge; inside the program it is QString.
// Single-byte code pages (all the system's files use one) go through two lookup tables built
// once from Qt's codec, because a per-call codec costs more than the rest of a record's work.
class TKodnaStran {
public:
    // Null when Qt does not know the name.
    static std::shared_ptr<const TKodnaStran> najdi(const QString& ime);

    // The code page that tables use unless they are given another (windows-1250 to start with).
    static std::shared_ptr<const TKodnaStran> privzeta();
    // Returns false (and keeps the old one) when the name is unknown.
    static bool nastaviPrivzeto(const QString& ime);

    QString ime() const { return fIme; }

    QString dekodiraj(const char* podatki, qsizetype dolzina) const;
    QString dekodiraj(const QByteArray& podatki) const {
        return dekodiraj(podatki.constData(), podatki.size());
    }
    // Characters the code page cannot hold become '?'.
    QByteArray kodiraj(const QString& besedilo) const;
    // Single-byte code pages only: n characters into n bytes at cilj, with no allocation.
    bool enobajtna() const { return fEnobajtna; }
    void kodirajV(const QChar* besedilo, qsizetype n, char* cilj) const;
    // True when the text survives a trip through the code page unchanged.
    bool zapisljivo(const QString& besedilo) const;

private:
    TKodnaStran() = default;

    QString fIme;
    bool fEnobajtna = false;
    bool fAsciiIsti = false; // bytes below 0x80 are the ASCII characters
    std::array<char16_t, 256> fVZnak{};
    std::unique_ptr<std::array<unsigned char, 65536>> fVBajt; // 0 = no byte (except U+0000)
};
