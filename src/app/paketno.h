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

// What the command line of kvs asks for.
struct TZagon {
    bool paketno = false;         // --batch
    bool samoPreverjanje = false; // --samo-preverjanje
    bool tiho = false;            // --tiho
    bool shraniGeslo = false;     // --shrani-geslo ALIAS USER
    int commitVsakih = 0;         // --commit-vsakih N (0: the settings decide)
    int cakaj = 0;                // --cakaj SECONDS for a lock another run holds
    QString porocilo;             // --porocilo FILE.json
    QString datotekaGesla;        // --datoteka-gesla FILE
    QStringList parametri;        // at most six
};
// -1 to go on; otherwise the exit status (help or version printed, or the error said).
int razcleniZagon(const QStringList& argumenti, TZagon& z);
// `kvs --shrani-geslo ALIAS USER`: the password (prompt, KVS_GESLO or --datoteka-gesla) stored
// in DURIDIR.INI for unattended runs. Exit status.
int shraniGesloUkaz(const TZagon& z);

// `kvs --batch <parameters>`: the start-up and the automated run without a window.
// Exit status 0 when the command list ran to its end, 1 when an error stopped it, 2 for
// unusable parameters or a failed login.
int zazeniPaketno(const TZagon& z);

class TKVS;
// For the small tools that run a preparation without the window: logs the run context in to the
// alias as the user with the password from --datoteka-gesla, KVS_GESLO or the prompt (aliases
// from DURIDIR.INI), the transfer and journal directory `mapa`. 0, or the exit status after a
// message on standard error (2: no password or no access).
int prijavaOrodja(TKVS& kvs, const QString& orodje, const QString& alias, const QString& uporabnik,
                  const QString& mapa, const QString& datotekaGesla);
