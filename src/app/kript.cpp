/*
 * Enciphers and deciphers the database passwords kept in the settings file, and carries the cipher
 * text in a form that file can hold. kriptiraj pads the plain text to 15 upper-case characters and
 * hands it to sifra, which combines each character with a key built from user and alias, a mask
 * character and an offset; deKriptiraj runs sifra the other way. zapisVIni and izIni wrap and
 * unwrap the cipher text. The DES pair stands apart: nettle's DES over windows-1250 bytes with
 * zero padding, carried as Base64.
 */
#include "kript.h"

#include "ini.h"
#include "kontekst.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <nettle/des.h>

namespace {

// The cipher tables. Built in as defaults; the section [KRIPT] of the settings file may
// replace them (MASKA: 15 printable characters, ODMIKI: 15 comma-separated integers), so that
// an operator can change the key material without a new build.
const char* privzetaMaska = "K7#vQ2m!Zp9@xL4";
const int privzetiOdmiki[15] = {3, -5, 7, 11, -2, 13, -7, 5, 17, -11, 2, 19, -3, 23, -13};

struct TTabele {
    QString maska;
    int odmiki[15];
};

// Builds the tables on every call: first the defaults, then MASKA only when it has exactly 15
// characters, and ODMIKI only when it splits into exactly 15 entries that all parse as integers;
// one bad entry keeps every default offset.
TTabele tabele() {
    TTabele t;
    t.maska = QString::fromLatin1(privzetaMaska);
    std::copy(std::begin(privzetiOdmiki), std::end(privzetiOdmiki), t.odmiki);
    TIni ini(potIni());
    const QString m = ini.beri(QStringLiteral("KRIPT"), QStringLiteral("MASKA"));
    if (m.size() == 15) t.maska = m;
    const QStringList o = ini.beri(QStringLiteral("KRIPT"), QStringLiteral("ODMIKI")).split(u',');
    if (o.size() == 15) {
        int v[15];
        bool vsi = true;
        for (int i = 0; i < 15; ++i) {
            bool ok = false;
            v[i] = o[i].trimmed().toInt(&ok);
            vsi = vsi && ok;
        }
        if (vsi) std::copy(std::begin(v), std::end(v), t.odmiki);
    }
    return t;
}

} // namespace

QString TKript::sifra(const QString& A, const QString& U, const QString& vhod, bool kript) {
    const TTabele t = tabele();
    // 1. key text: user backwards, each character followed by one of the alias
    QString K;
    // An empty alias leaves K empty, so every key character below is 0 and only mask and offsets
    // act. For U "AB" and A "XYZ" the loop takes i = 2, then 1: K = "B" + A[2 % 3] + "A" + A[1 %
    // 3] = "BZAY".
    if (!A.isEmpty())
        for (qsizetype i = U.size(); i >= 1; --i) {
            K += U[i - 1];
            K += A[(i % A.size())];
        }
    // 2. (kriptiraj has made the plain text 15 characters, upper case)
    const QString& T = vhod;
    // 3. K15: the first 15 characters of K five times over, upper case
    const QString K15 = QString(K.left(15)).repeated(5).toUpper();
    QString r;
    // Only 15 positions carry key and mask; longer input wraps around them.
    for (qsizetype i = 1; i <= T.size(); ++i) {
        // The offset index j - 1 = i % 15 runs one ahead of the mask position p = (i - 1) % 15:
        // the first character takes odmiki[1] and maska[0], the fifteenth odmiki[0] and maska[14].
        const int j = static_cast<int>(i % 15) + 1;
        const qsizetype p = (i - 1) % 15;
        const ushort k = p < K15.size() ? K15[p].unicode() : 0;
        const ushort x = k ^ t.maska[p].unicode();
        const int odmik = t.odmiki[j - 1];
        ushort c;
        // Enciphering adds the offset and then XORs; deciphering XORs and then subtracts. The
        // casts to ushort wrap both ways, so the pair inverts for any 16-bit code, negative
        // offsets included.
        if (kript)
            c = static_cast<ushort>((static_cast<int>(T[i - 1].unicode()) + odmik) ^ x);
        else
            c = static_cast<ushort>(static_cast<int>(T[i - 1].unicode() ^ x) - odmik);
        r += QChar(c);
    }
    // Only deciphering strips trailing blanks, because they are the padding kriptiraj added; a
    // password that itself ended in blanks comes back without them.
    if (!kript) {
        while (r.endsWith(u' '))
            r.chop(1);
    }
    return r;
}

QString TKript::kriptiraj(const QString& instanca, const QString& kljuc, const QString& niz) {
    // An empty password stays empty instead of becoming 15 enciphered blanks. Input longer than 15
    // characters is cut, so only its first 15 characters are stored and come back.
    if (niz.isEmpty()) return {};
    // the plain text is the first 15 characters, upper case, padded with blanks to 15
    QString T = niz.left(15).toUpper();
    T = T + QString(15 - T.size(), u' ');
    return sifra(instanca, kljuc, T, true);
}

QString TKript::deKriptiraj(const QString& instanca, const QString& kljuc, const QString& niz) {
    return sifra(instanca, kljuc, niz, false);
}

// Each character becomes four lower-case hex digits, for example "A" (code 41 hex) becomes
// "~0041".
QString TKript::zapisVIni(const QString& s) {
    // "~" and four hex digits per character: the file's code page cannot carry every code
    QString r = QStringLiteral("~");
    for (QChar c : s)
        r += QStringLiteral("%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    return r;
}

QString TKript::izIni(const QString& z) {
    // A value not in that form (no "~", or a length after it that is not a multiple of four) is
    // returned as it stands, and so is one with a group that is not hex; a bare "~" gives an empty
    // string.
    if (!z.startsWith(u'~') || (z.size() - 1) % 4 != 0) return z;
    QString r;
    for (qsizetype i = 1; i + 4 <= z.size(); i += 4) {
        bool ok = false;
        const ushort c = z.mid(i, 4).toUShort(&ok, 16);
        if (!ok) return z;
        r += QChar(c);
    }
    return r;
}

// Section "BAZA_" + alias, key user, unwrapped and then deciphered with alias and user as given;
// an absent value gives an empty password, not a deciphered one.
QString TKript::vzemiGeslo(const QString& instanca, const QString& upor) {
    TIni ini(potIni());
    const QString v = izIni(ini.beri(QStringLiteral("BAZA_") + instanca, upor));
    if (v.isEmpty()) return {};
    return deKriptiraj(instanca, upor, v);
}

void TKript::shraniGeslo(const QString& instanca, const QString& upor, const QString& uporTren,
                         const QString& gesloVhod) {
    // "*" keeps whatever is stored: nothing is written. An empty password is written as an empty
    // value, which vzemiGeslo reads back as no password. The cipher key is the upper-cased user,
    // while the entry's key is the user as given, else uporTren, else "*****".
    if (gesloVhod == QLatin1String("*")) return;
    QString geslo = gesloVhod;
    if (!geslo.isEmpty()) geslo = zapisVIni(kriptiraj(instanca, upor.toUpper(), geslo));
    QString kljuc = upor;
    if (kljuc.isEmpty()) kljuc = uporTren;
    if (kljuc.isEmpty()) kljuc = QStringLiteral("*****");
    TIni ini(potIni());
    ini.pisi(QStringLiteral("BAZA_") + instanca.toUpper(), kljuc, geslo);
    ini.shrani();
}

void TKript::shraniGesla(const QString& instancaVhod, const QString& sHoma,
                         const QString& sZevoUtil, const QString& sRareri) {
    // Each of the three fixed users is enciphered with its own name as key and the upper-cased
    // alias; "*" leaves that user's entry untouched, and the file is saved once after all three.
    const QString instanca = instancaVhod.toUpper();
    TIni ini(potIni());
    const std::pair<const char*, const QString*> gesla[] = {
        {"HOMA", &sHoma}, {"ZEVO_UTIL", &sZevoUtil}, {"RARERI", &sRareri}};
    for (const auto& [kljuc, geslo] : gesla) {
        if (*geslo == QLatin1String("*")) continue;
        ini.pisi(QStringLiteral("BAZA_") + instanca, QLatin1String(kljuc),
                 zapisVIni(kriptiraj(instanca, QLatin1String(kljuc), *geslo)));
    }
    ini.shrani();
}

namespace {
// Any trimmed length other than 8 throws; each character is cut to its low byte.
QByteArray desKljuc(const QString& Key) {
    const QString k = Key.trimmed();
    if (k.size() != 8)
        throw EKVSNapaka(QStringLiteral("TADSI encryption key must be 8 chars/bytes!"));
    QByteArray b(8, '\0');
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<char>(k[i].unicode() & 0xFF);
    return b;
}
} // namespace

QString TKript::ADEncryptString(const QString& besedilo, const QString& Key) {
    const QByteArray k = desKljuc(Key);
    des_ctx ctx;
    des_set_key(&ctx,
                reinterpret_cast<const uint8_t*>(k.constData())); // weak keys are still keys here
    QStringEncoder e("windows-1250");
    QByteArray v = e.encode(besedilo);
    // zero padding to the block size
    const int ostanek = static_cast<int>(v.size() % DES_BLOCK_SIZE);
    // Zero padding: a 5-byte text becomes 8 bytes, three of them zero. ADDecryptString strips
    // trailing zero bytes, so a text that ends in zero bytes does not keep them. An empty text
    // gives an empty result.
    if (ostanek) v.append(QByteArray(DES_BLOCK_SIZE - ostanek, '\0'));
    QByteArray izhod(v.size(), '\0');
    des_encrypt(&ctx, static_cast<size_t>(v.size()), reinterpret_cast<uint8_t*>(izhod.data()),
                reinterpret_cast<const uint8_t*>(v.constData()));
    return QString::fromLatin1(izhod.toBase64());
}

QString TKript::ADDecryptString(const QString& sifrirano, const QString& Key) {
    const QByteArray k = desKljuc(Key);
    // The key is checked first, so a wrong key throws even for empty input. Base64 that decodes to
    // nothing, or to a length that is not a multiple of 8, throws.
    if (sifrirano.isEmpty()) return {};
    const QByteArray v = QByteArray::fromBase64(sifrirano.toLatin1());
    if (v.isEmpty() || v.size() % DES_BLOCK_SIZE)
        throw EKVSNapaka(QStringLiteral("TADSI: invalid cipher text"));
    des_ctx ctx;
    des_set_key(&ctx, reinterpret_cast<const uint8_t*>(k.constData()));
    QByteArray izhod(v.size(), '\0');
    des_decrypt(&ctx, static_cast<size_t>(v.size()), reinterpret_cast<uint8_t*>(izhod.data()),
                reinterpret_cast<const uint8_t*>(v.constData()));
    while (!izhod.isEmpty() && izhod.back() == '\0')
        izhod.chop(1);
    QStringDecoder d("windows-1250");
    return d.decode(izhod);
}
