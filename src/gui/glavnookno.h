#pragma once

#include "kontekst.h"
#include "uistoritve.h"

#include <QMainWindow>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QStackedWidget;
class QAction;
class QMenu;
class QListWidget;
class TfmKVS;

// The window's UI services: dialogs and message boxes.
class TUIStoritveOkno : public TUIStoritve {
public:
    explicit TUIStoritveOkno(TfmKVS& okno) : fOkno(okno) {}
    int sporocilo(const QString& besedilo, int tip, int gumbi, int pomoc) override;
    void sporociloOkno(const QString& besedilo) override;
    void napakaOkno(const QString& besedilo) override;
    void obdelajSporocila() override;
    void prijavniDialog(TKVS& kvs, TfmConnectOn& dlg) override;
    void pregledRezultata(const QString& datoteka) override;
    void pregledDBF(const QString& datoteka) override;
    QString odpriDatoteko(const QString& naslov, const QString& filter,
                          const QString& privzeto) override;
    QString shraniDatoteko(const QString& naslov, const QString& filter,
                           const QString& privzeto) override;
    void zapriGlavnoOkno() override;
    void pokaziStran(const QString& stran) override;

private:
    TfmKVS& fOkno;
};

// The main window "OSVEŽEVANJE TABEL": menus over pages without tabs. It shows the run context
// and its page models; every action is the core's.
class TfmKVS : public QMainWindow {
    Q_OBJECT
public:
    explicit TfmKVS(const QStringList& parametri, int commitVsakih = 0,
                    bool samoPreverjanje = false, QWidget* stars = nullptr);
    ~TfmKVS() override;

    TKVS& kvs() { return *fKvs; }
    TUIStoritveOkno& ui() { return fUi; }
    // Page models into their widgets (the transfers change the models).
    void izModela();
    // The shown page's widgets, the title and the menus only: a run's message round.
    void izModelaStrani();
    void pokaziStran(const QString& ime);
    QString trenutnaStran() const;
    QAction* akcija(const QString& ime) const; // a menu entry by its handler's name
    QMenu* meni(const QString& ime) const;
    QTimer tiAutoStartTimer;
    bool zapiranje = false;
    // For pictures and tools that drive the window themselves: no start-up sequence on showing.
    void brezZagona() { fAktivirano = true; }

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void zgradiMenije();
    void zgradiStrani();
    // Runs a handler; an error that escapes it shows the standard error box.
    bool izvedi(const std::function<void()>& f);
    QWidget* stran(const QString& ime, QWidget* w);
    void izModelaOkna();

    TUIStoritveOkno fUi;
    std::unique_ptr<TKVS> fKvs;
    QStackedWidget* pcKVS = nullptr;
    std::vector<std::function<void()>> fIzModela;
    std::map<QString, std::pair<size_t, size_t>> fObsegi; // page → its binders in fIzModela
    size_t fZacetekStrani = 0;
    bool fAktivirano = false;
};
