#include "besedilo.h"

#include "kodnastran.h"

#include <QStringDecoder>

TKodiranjeBesedila prepoznajKodiranje(const QByteArray& b) {
    TKodiranjeBesedila k;
    const auto oznaka = QStringConverter::encodingForData(b);
    if (oznaka == QStringConverter::Utf8) return {true, true};
    if (oznaka) return k; // a mark of another Unicode form is no file of this system's
    bool samoAscii = true;
    for (char c : b)
        if (static_cast<unsigned char>(c) >= 0x80) {
            samoAscii = false;
            break;
        }
    if (samoAscii) return k;
    // windows-1250 letters can spell valid UTF-8 too ("čšž" is the bytes of one CJK character):
    // UTF-8 only when what it spells is text the system's code page can hold
    QStringDecoder d(QStringConverter::Utf8);
    const QString s = d.decode(b);
    static const auto cp1250 = TKodnaStran::najdi(QStringLiteral("windows-1250"));
    k.utf8 = !d.hasError() && (!cp1250 || cp1250->zapisljivo(s));
    return k;
}

QString dekodirajBesedilo(const QByteArray& b, TKodiranjeBesedila* kodiranje) {
    const TKodiranjeBesedila k = prepoznajKodiranje(b);
    if (kodiranje) *kodiranje = k;
    if (k.utf8) return QString::fromUtf8(k.oznaka ? b.mid(3) : b);
    QStringDecoder d("windows-1250");
    return d.decode(b);
}
