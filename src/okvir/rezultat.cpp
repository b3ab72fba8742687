/*
 * Writes a result file line by line. Each line is encoded with a single-byte code page into a
 * buffer. The buffer is written to the file once it reaches 64 KiB, at zapri, and in the
 * destructor.
 */
#include "rezultat.h"
#include "pot.h"

#include "kontekst.h"
#include "storitve.h"

#include <QDir>
#include <QFileInfo>

TRezultat::TRezultat(const QString& pot) : fF(pot) {
    fKs = TKodnaStran::najdi(QStringLiteral("windows-1250"));
    // Falls back to the default page when windows-1250 is missing or not single-byte, because
    // vrstica reserves exactly one byte per character.
    if (!fKs || !fKs->enobajtna()) fKs = TKodnaStran::privzeta();
    QDir().mkpath(QFileInfo(pot).absolutePath());
    if (const QString n = povezavaVen(pot); !n.isEmpty()) throw EKVSNapaka(n);
    if (!fF.open(QIODevice::WriteOnly | QIODevice::Truncate) || !samoLastnik(fF))
        throw EKVSNapaka(QStringLiteral("Napaka pri pisanju v: ") + pot);
}

TRezultat::~TRezultat() {
    izprazni();
}

void TRezultat::vrstica(const QString& v) {
    // encoded straight into a block of lines, written out in large pieces
    const qsizetype od = fVrste.size();
    // Example: a 10-character line grows the buffer by 12 bytes, ten encoded bytes plus CR LF.
    fVrste.resize(od + v.size() + 2);
    char* cilj = fVrste.data() + od;
    fKs->kodirajV(v.constData(), v.size(), cilj);
    cilj[v.size()] = '\r';
    cilj[v.size() + 1] = '\n';
    ++fVrstic;
    if (fVrste.size() >= 1 << 16 && !izprazni())
        throw EKVSNapaka(QStringLiteral("Napaka pri pisanju v: ") + fF.fileName() +
                         QStringLiteral(" (") + fF.errorString() + u')');
}

void TRezultat::zapri() {
    const bool ok = izprazni() && fF.flush();
    // Read before close, because close clears the file's error.
    const QString napaka = fF.errorString();
    fF.close();
    if (!ok)
        throw EKVSNapaka(QStringLiteral("Napaka pri pisanju v: ") + fF.fileName() +
                         QStringLiteral(" (") + napaka + u')');
}

bool TRezultat::izprazni() {
    // Nothing to write, or a file zapri already closed, counts as success, so the destructor after
    // zapri does nothing.
    if (fVrste.isEmpty() || !fF.isOpen()) return true;
    const bool ok = fF.write(fVrste) == fVrste.size();
    fVrste.resize(0); // keeps its room for the next lines
    return ok;
}
