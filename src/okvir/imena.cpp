/*
 * Checks identifiers and rebuilds the numbering statement only from identifiers captured by fixed
 * patterns, so the returned text never carries the input's own wording.
 */
#include "imena.h"

#include "kontekst.h"

#include <QRegularExpression>

// With lastnikDovoljen, "HOMA.TAB$1" matches, but "A.B.C" and "1TAB" do not; without it any dot
// fails. Both patterns are static, compiled once.
bool jeVeljavnoIme(const QString& ime, bool lastnikDovoljen) {
    static const QRegularExpression brez(QStringLiteral("^[A-Za-z_$#][A-Za-z0-9_$#]*$"));
    static const QRegularExpression z(
        QStringLiteral("^[A-Za-z_$#][A-Za-z0-9_$#]*(\\.[A-Za-z_$#][A-Za-z0-9_$#]*)?$"));
    return (lastnikDovoljen ? z : brez).match(ime).hasMatch();
}

QString stavekStevilcenja(const QString& besedilo) {
    // simplified() trims and turns each whitespace run into one space, which is why the patterns
    // allow at most one optional space between tokens.
    const QString s = besedilo.simplified();
    if (s.isEmpty()) return {};
    const QString id = QStringLiteral("[A-Za-z_$#][A-Za-z0-9_$#]*");
    const QString lastnik = QStringLiteral("(?:(%1)\\.)?").arg(id);
    const auto opts = QRegularExpression::CaseInsensitiveOption;
    // In each pattern %1 is the optional owner, with its own capture group, and %2 an identifier.
    // Keywords and names match in any case; captured names keep theirs.
    static const QRegularExpression blok(
        QStringLiteral("^BEGIN ?:NASLEDNJI ?:= ?%1GETSEQUENCE ?\\( ?'(%2)' ?\\) ?; ?END ?;?$")
            .arg(lastnik, id),
        opts);
    static const QRegularExpression nextval(
        QStringLiteral("^SELECT %1(%2)\\.NEXTVAL(?: NASLEDNJI)? FROM DUAL$").arg(lastnik, id),
        opts);
    // Captures: 1 column, 2 addend, 3 owner, 4 table. The addend has at most nine digits, so toInt
    // cannot overflow, and leading zeros are dropped: "select max( id ) + 01 naslednji from
    // homa.t" becomes "SELECT MAX(id)+1 NASLEDNJI FROM homa.t".
    static const QRegularExpression maks(
        QStringLiteral("^SELECT MAX ?\\( ?(%2) ?\\)(?: ?\\+ ?([0-9]{1,9}))? NASLEDNJI FROM %1(%2)$")
            .arg(lastnik, id),
        opts);
    // The owner's dot comes back only when an owner was captured.
    const auto z = [](const QString& l) { return l.isEmpty() ? QString() : l + u'.'; };
    // "BEGIN :NASLEDNJI := homa.GETSEQUENCE('TAB'); END" becomes "BEGIN
    // :NASLEDNJI:=homa.GETSEQUENCE('TAB'); END;".
    if (const auto m = blok.match(s); m.hasMatch())
        return QStringLiteral("BEGIN :NASLEDNJI:=%1GETSEQUENCE('%2'); END;")
            .arg(z(m.captured(1)), m.captured(2));
    if (const auto m = nextval.match(s); m.hasMatch())
        return QStringLiteral("SELECT %1%2.NEXTVAL NASLEDNJI FROM DUAL")
            .arg(z(m.captured(1)), m.captured(2));
    if (const auto m = maks.match(s); m.hasMatch())
        return QStringLiteral("SELECT MAX(%1)%2 NASLEDNJI FROM %3%4")
            .arg(m.captured(1),
                 m.captured(2).isEmpty() ? QString()
                                         : u'+' + QString::number(m.captured(2).toInt()),
                 z(m.captured(3)), m.captured(4));
    // The message quotes the input trimmed, not simplified.
    throw EKVSNapaka(QStringLiteral("Stavek AUTO ni v dovoljeni obliki (blok z GETSEQUENCE, "
                                    "NEXTVAL iz DUAL ali MAX(stolpec)+1 iz tabele): %1")
                         .arg(besedilo.trimmed()));
}

void preveriIme(const QString& ime, const QString& kaj, bool lastnikDovoljen) {
    if (!jeVeljavnoIme(ime, lastnikDovoljen))
        throw EKVSNapaka(
            QStringLiteral("Strukturna datoteka: %1 '%2' ni veljavno ime (dovoljene so črke, "
                           "številke, _, $, #%3).")
                .arg(kaj, ime,
                     lastnikDovoljen ? QStringLiteral(" in en lastnik s piko") : QString()));
}
