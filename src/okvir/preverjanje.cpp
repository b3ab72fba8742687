/*
 * Groups the transfer files by directory and checks each group against that directory's manifest,
 * collecting every difference. A directory without a manifest gets a warning once per run;
 * kvs.p_brezManifesta remembers which directories were warned about. Any collected difference is
 * journaled and shown, and the check fails.
 */
#include "preverjanje.h"

#include "kontekst.h"
#include "manifest.h"
#include "storitve.h"

#include <QDir>
#include <QFileInfo>

#include <map>
#include <stdexcept>

bool preveriDatotekePrenosa(TKVS& kvs, const QStringList& poti) {
    std::map<QString, QStringList> poImenikih;
    for (const QString& p : poti) {
        if (p.isEmpty()) continue;
        const QFileInfo f(p);
        // cleanPath turns two spellings of one directory into a single group, so its manifest is
        // read once.
        poImenikih[QDir::cleanPath(f.absolutePath())] << f.fileName();
    }
    QStringList razlike;
    for (const auto& [imenik, imena] : poImenikih) {
        TManifestPrenosa m;
        bool ima = false;
        try {
            ima = m.preberi(imenik);
        } catch (const std::runtime_error& e) {
            // A manifest that cannot be read counts as a difference, so the check fails.
            razlike << QString::fromStdString(e.what());
            continue;
        }
        if (!ima) {
            if (kvs.p_brezManifesta.contains(imenik)) continue;
            kvs.p_brezManifesta << imenik;
            const QString opozorilo =
                QStringLiteral("Opozorilo: v %1 ni datoteke %2; datotek prenosa ni mogoče "
                               "preveriti.")
                    .arg(imenik, TManifestPrenosa::imeDatoteke());
            dodajVDnevnik(kvs, {opozorilo}, false);
            if (!kvs.pAutomatika || kvs.p_paketno) kvs.ui.sporociloOkno(opozorilo);
            continue;
        }
        razlike << m.razlike(imenik, imena);
    }
    if (razlike.isEmpty()) return true;
    const QString sporocilo =
        QStringLiteral("Prenos ni popoln, tabela ni osvežena:\n") + razlike.join(u'\n');
    dodajVDnevnik(kvs, razlike, false);
    // Always shown, automated or not, unlike the warning above.
    kvs.ui.sporociloOkno(sporocilo);
    return false;
}
