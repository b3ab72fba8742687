#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

class TKVS;
struct TfmConnectOn;

// Message types and the button set of the message dialog `sporocilo`.
enum TTipSporocila {
    tsOpozorilo = 0,
    tsNapaka = 1,
    tsInformacija = 2,
    tsPotrditev = 3,
    tsPoMeri = 4
};

namespace gumb {
constexpr int Da = 1 << 0, Ne = 1 << 1, OK = 1 << 2, Preklici = 1 << 3, Prekini = 1 << 4,
              Ponovi = 1 << 5, Prezri = 1 << 6, Vse = 1 << 7, Pomoc = 1 << 8, Popravi = 1 << 9;
// Results of the pressed button.
constexpr int rDa = 6, rNe = 7, rOK = 1, rPreklici = 2, rPrekini = 3, rPonovi = 4, rPrezri = 5,
              rVse = 12, rPopravi = 4;
// The button Enter presses: "&OK", else "&Da", else "Po&novi"; its result.
int privzetRezultat(int gumbi);
// The button Esc presses: "&Prekliči", else "&Ne", else "Prez&ri", else "&OK"; its result.
int rezultatEsc(int gumbi);
} // namespace gumb

// A login the run cannot do without the operator (batch mode); ends the run with status 2.
class ENeuspelaPrijava : public std::runtime_error {
public:
    explicit ENeuspelaPrijava(const QString& s) : std::runtime_error(s.toStdString()) {}
};

// The run cannot go on because it would need a window (batch mode).
class ENiNaVoljo : public std::runtime_error {
public:
    explicit ENiNaVoljo(const QString& s) : std::runtime_error(s.toStdString()) {}
};

// Everything the core asks of its surroundings: the window implements it with dialogs, batch
// mode with standard error, the tests with scripted answers.
class TUIStoritve {
public:
    virtual ~TUIStoritve() = default;
    // The message dialog; returns the result of the pressed button.
    virtual int sporocilo(const QString& besedilo, int tip, int gumbi, int pomoc) = 0;
    // The plain message box.
    virtual void sporociloOkno(const QString& besedilo) = 0;
    // The standard error box of an error nothing caught.
    virtual void napakaOkno(const QString& besedilo) = 0;
    // Lets the window process pending messages (repaints counters, delivers "Prekini").
    virtual void obdelajSporocila() = 0;
    // Shows the login dialog modally; its activation and buttons run the core's dialog logic.
    virtual void prijavniDialog(TKVS& kvs, TfmConnectOn& dlg) = 0;
    // The result viewer on a text file.
    virtual void pregledRezultata(const QString& datoteka) = 0;
    // The DBF viewer on a table (its file; the viewer opens it itself).
    virtual void pregledDBF(const QString& datoteka) = 0;
    // File dialogs; empty when cancelled.
    virtual QString odpriDatoteko(const QString& naslov, const QString& filter,
                                  const QString& privzeto) = 0;
    virtual QString shraniDatoteko(const QString& naslov, const QString& filter,
                                   const QString& privzeto) = 0;
    // Closes the main window (the program ends).
    virtual void zapriGlavnoOkno() = 0;
    // Shows a page of the main window by its name (`tabNastavi`, `TabNull`, …).
    virtual void pokaziStran(const QString& stran) = 0;
};
