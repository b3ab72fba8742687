#pragma once

#include "uistoritve.h"

#include <QStringList>

// Batch mode's UI services: no window. Messages go to standard error (and the message dialog's
// text also to the run journal); a question takes its default button; anything that needs the
// operator ends the run.
class TUIStoritvePaketno : public TUIStoritve {
public:
    void nastaviKontekst(TKVS* kvs) { fKvs = kvs; }
    int sporocilo(const QString& besedilo, int tip, int gumbi, int pomoc) override;
    void sporociloOkno(const QString& besedilo) override;
    void napakaOkno(const QString& besedilo) override;
    void obdelajSporocila() override {}
    void prijavniDialog(TKVS& kvs, TfmConnectOn& dlg) override;
    void pregledRezultata(const QString&) override {}
    void pregledDBF(const QString& datoteka) override;
    QString odpriDatoteko(const QString& naslov, const QString&, const QString&) override;
    QString shraniDatoteko(const QString& naslov, const QString&, const QString&) override;
    void zapriGlavnoOkno() override { fZaprto = true; }
    void pokaziStran(const QString&) override {}
    bool zaprto() const { return fZaprto; }

private:
    TKVS* fKvs = nullptr;
    bool fZaprto = false;
};

// `kvs --batch <parameters>`: the start-up and the automated run without a window.
// Exit status 0 when the command list ran to its end, 1 when an error stopped it, 2 for
// unusable parameters or a failed login.
// commitVsakih: --commit-vsakih of the command line (0: the settings decide).
// samoPreverjanje: --samo-preverjanje (every refresh only checks).
int zazeniPaketno(const QStringList& parametri, int commitVsakih = 0, bool samoPreverjanje = false);
