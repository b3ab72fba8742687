/*
 * Tracks rows whose values the code page cannot encode and reports them once. vrednost flags a row
 * at its first such value, so novaVrstica must come before each row; sporoci then journals the
 * message, shows it and marks the run failed.
 */
#include "nezapisljivi.h"

#include "kodnastran.h"
#include "kontekst.h"
#include "storitve.h"

void TNezapisljivi::vrednost(qint64 zapis, const QString& polje, const QString& v) {
    if (fVVrstici || fKs->zapisljivo(v)) return;
    fVVrstici = true;
    ++fVrstic;
    // At most ten examples are kept, each value cut to 40 characters.
    if (fPrimeri.size() < 10)
        fPrimeri << QStringLiteral("zapis %1, %2: %3").arg(zapis).arg(polje, v.left(40));
}

void TNezapisljivi::sporoci(TKVS& kvs, const QString& tabela) const {
    if (fVrstic == 0) return;
    const QString sporocilo =
        QStringLiteral("%1: v %2 vrsticah so znaki, ki jih kodna stran %3 ne more zapisati "
                       "(zapisani so kot ?): %4")
            .arg(tabela)
            .arg(fVrstic)
            .arg(fKs->ime(), fPrimeri.join(QStringLiteral("; ")));
    dodajVDnevnik(kvs, {sporocilo}, false);
    if (!kvs.pAutomatika || kvs.p_paketno) kvs.ui.sporociloOkno(sporocilo);
    kvs.p_napakaTeka = true;
}
