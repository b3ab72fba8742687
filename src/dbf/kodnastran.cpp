#include "kodnastran.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {
QMutex gMutex;
std::shared_ptr<const TKodnaStran> gPrivzeta;
} // namespace

std::shared_ptr<const TKodnaStran> TKodnaStran::najdi(const QString& ime) {
    const QByteArray imeB = ime.toLatin1();
    QStringDecoder dec(imeB.constData());
    if (!dec.isValid())
        return nullptr;
    auto ks = std::shared_ptr<TKodnaStran>(new TKodnaStran);
    ks->fIme = ime;
    ks->fEnobajtna = true;
    for (int b = 0; b < 256; ++b) {
        QStringDecoder d(imeB.constData());
        const char c = static_cast<char>(b);
        const QString s = d.decode(QByteArrayView(&c, 1));
        if (s.size() != 1 || d.hasError()) {
            // Bytes the code page leaves undefined still have to round-trip; the C1 control
            // with the same number is what ISO readers show for them.
            if (b >= 0x80 && b < 0xA0 && s.size() <= 1) {
                ks->fVZnak[b] = char16_t(b);
                continue;
            }
            ks->fEnobajtna = false;
            break;
        }
        ks->fVZnak[b] = s.at(0).unicode();
    }
    ks->fAsciiIsti = true;
    for (int b = 0; b < 0x80; ++b)
        ks->fAsciiIsti = ks->fAsciiIsti && ks->fVZnak[b] == b;
    if (ks->fEnobajtna) {
        ks->fVBajt = std::make_unique<std::array<unsigned char, 65536>>();
        ks->fVBajt->fill(0);
        // Walk backwards so that where two bytes show the same character the lower one wins.
        for (int b = 255; b >= 1; --b)
            (*ks->fVBajt)[ks->fVZnak[b]] = static_cast<unsigned char>(b);
    }
    return ks;
}

std::shared_ptr<const TKodnaStran> TKodnaStran::privzeta() {
    QMutexLocker lock(&gMutex);
    if (!gPrivzeta)
        gPrivzeta = najdi(QStringLiteral("windows-1250"));
    if (!gPrivzeta) // a Qt built without ICU: Latin-1 still keeps the bytes intact
        gPrivzeta = najdi(QStringLiteral("ISO-8859-1"));
    return gPrivzeta;
}

bool TKodnaStran::nastaviPrivzeto(const QString& ime) {
    auto ks = najdi(ime);
    if (!ks)
        return false;
    QMutexLocker lock(&gMutex);
    gPrivzeta = std::move(ks);
    return true;
}

QString TKodnaStran::dekodiraj(const char* podatki, qsizetype dolzina) const {
    if (!fEnobajtna) {
        QStringDecoder d(fIme.toLatin1().constData());
        return d.decode(QByteArrayView(podatki, dolzina));
    }
    QString s(dolzina, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(s.data());
    const auto* in = reinterpret_cast<const unsigned char*>(podatki);
    // Most text is ASCII, which every code page here maps to itself: widen it in a loop the
    // compiler vectorises, then look up only the bytes above 0x7F.
    unsigned char visoki = 0;
    for (qsizetype i = 0; i < dolzina; ++i) {
        out[i] = in[i];
        visoki |= in[i];
    }
    if (visoki & 0x80 || !fAsciiIsti)
        for (qsizetype i = 0; i < dolzina; ++i)
            out[i] = fVZnak[in[i]];
    return s;
}

QByteArray TKodnaStran::kodiraj(const QString& besedilo) const {
    if (!fEnobajtna) {
        QStringEncoder e(fIme.toLatin1().constData(), QStringEncoder::Flag::Default);
        return e.encode(besedilo);
    }
    QByteArray b(besedilo.size(), Qt::Uninitialized);
    kodirajV(besedilo.constData(), besedilo.size(), b.data());
    return b;
}

void TKodnaStran::kodirajV(const QChar* besedilo, qsizetype n, char* cilj) const {
    const char16_t* in = reinterpret_cast<const char16_t*>(besedilo);
    char16_t visoki = 0;
    for (qsizetype i = 0; i < n; ++i) {
        cilj[i] = static_cast<char>(in[i]);
        visoki |= in[i];
    }
    if (visoki < 0x80 && fAsciiIsti)
        return;
    const auto& tabela = *fVBajt;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t z = in[i];
        if (z < 0x80 && fAsciiIsti)
            continue;
        const unsigned char v = tabela[z];
        cilj[i] = (v != 0 || z == 0) ? static_cast<char>(v) : '?';
    }
}

bool TKodnaStran::zapisljivo(const QString& besedilo) const {
    if (!fEnobajtna)
        return dekodiraj(kodiraj(besedilo)) == besedilo;
    // a single-byte page: every character needs a byte of its own (the table holds the lowest)
    const auto* in = reinterpret_cast<const char16_t*>(besedilo.constData());
    for (qsizetype i = 0; i < besedilo.size(); ++i) {
        const char16_t z = in[i];
        if ((z < 0x80 && fAsciiIsti) || z == 0)
            continue;
        if ((*fVBajt)[z] == 0)
            return false;
    }
    return true;
}
