#include "imena.h"

#include "kontekst.h"

#include <QRegularExpression>

bool jeVeljavnoIme(const QString& ime, bool lastnikDovoljen) {
    static const QRegularExpression brez(QStringLiteral("^[A-Za-z_$#][A-Za-z0-9_$#]*$"));
    static const QRegularExpression z(
        QStringLiteral("^[A-Za-z_$#][A-Za-z0-9_$#]*(\\.[A-Za-z_$#][A-Za-z0-9_$#]*)?$"));
    return (lastnikDovoljen ? z : brez).match(ime).hasMatch();
}

void preveriIme(const QString& ime, const QString& kaj, bool lastnikDovoljen) {
    if (!jeVeljavnoIme(ime, lastnikDovoljen))
        throw EKVSNapaka(
            QStringLiteral("Strukturna datoteka: %1 '%2' ni veljavno ime (dovoljene so črke, "
                           "številke, _, $, #%3).")
                .arg(kaj, ime,
                     lastnikDovoljen ? QStringLiteral(" in en lastnik s piko") : QString()));
}
