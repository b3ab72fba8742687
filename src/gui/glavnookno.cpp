/*
 * Carries out the core's requests to the user through the main window, and builds that window as a
 * stack of pages under menus. TUIStoritveOkno routes message boxes, file dialogs, the login dialog
 * and the result and DBF viewers through TfmKVS. Each page builder appends binders to fIzModela;
 * these copy the core's page models into widgets. stran() records each page's slice of that list,
 * so a run's message round refreshes only the page on screen. Every menu handler goes through
 * izvedi, which catches a std::exception, shows it and then refreshes. Start-up runs FormCreate in
 * the constructor and FormActivate on the first show, then may start the auto-start timer; closing
 * runs FormDestroy unless a transfer is still running.
 */
#include "glavnookno.h"
#include "manifest.h"

#include "ana.h"
#include "dialogi.h"
#include "grupe023.h"
#include "grupe_prenos.h"
#include "napaka.h"
#include "nastavitve.h"
#include "obr.h"
#include "osvezevanje.h"
#include "pal.h"
#include "par.h"
#include "prijava.h"
#include "priprava.h"
#include "sks.h"
#include "sporocilo.h"
#include "storitve.h"
#include "strani_okna.h"
#include "urejevalnik_okno.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStringDecoder>
#include <QTabWidget>
#include <QVBoxLayout>

// ----------------------------------------------------------------------------- UI services

int TUIStoritveOkno::sporocilo(const QString& besedilo, int tip, int gumbi, int pomoc) {
    // The dialog's exec result is handed back to the core unchanged as the chosen button's code.
    return TSporocilo::pokazi(besedilo, tip, gumbi, pomoc, &fOkno);
}

void TUIStoritveOkno::sporociloOkno(const QString& besedilo) {
    QMessageBox::information(&fOkno, QApplication::applicationDisplayName(), besedilo);
}

void TUIStoritveOkno::napakaOkno(const QString& besedilo) {
    QMessageBox::critical(&fOkno, QApplication::applicationDisplayName(), besedilo);
}

void TUIStoritveOkno::obdelajSporocila() {
    // Only the shown page's binders run here, so the many rounds of a long run stay cheap;
    // izModela would refresh every page.
    fOkno.izModelaStrani();
    QCoreApplication::processEvents(); // repaints the counters and delivers "Prekini"
}

void TUIStoritveOkno::prijavniDialog(TKVS& kvs, TfmConnectOn& dlg) {
    // Modal and local: whatever the dialog does is left in kvs and dlg, which the caller reads
    // once exec returns.
    TPrijavniDialog d(kvs, dlg, &fOkno);
    d.exec();
}

void TUIStoritveOkno::pregledRezultata(const QString& datoteka) {
    QFile f(datoteka);
    // Any failure to open, not only size, ends here with the notice and no viewer.
    if (!f.open(QIODevice::ReadOnly)) {
        sporociloOkno(QStringLiteral("Prevelik File:") + datoteka +
                      QStringLiteral(" !   Preglej z navadnim editorjem!"));
        return;
    }
    // The result file is read whole and decoded from the Windows-1250 code page before it is
    // shown.
    QStringDecoder d("windows-1250");
    TfmResult r(d.decode(f.readAll()), &fOkno);
    r.exec();
}

void TUIStoritveOkno::pregledDBF(const QString& datoteka) {
    TXBase t;
    t.setFilename(datoteka);
    t.Open();
    // The model keeps a reference to t; d is declared after t, so it is destroyed first and never
    // outlives the table.
    TfmDBF d(t, &fOkno);
    d.exec();
    t.Close();
    // an edit made here on purpose is vouched for in the set's manifest (who, when); one made
    // behind the program's back still shows as a change
    if (d.model->spremenjeno()) {
        try {
            // The editor is named from the USER environment variable, which is empty when it is
            // unset.
            manifestPopravek(datoteka, qEnvironmentVariable("USER"));
        } catch (const std::exception& e) {
            // A manifest failure is only a warning, since the table edit itself is already
            // written.
            QMessageBox::warning(&fOkno, QStringLiteral("KVS"),
                                 QStringLiteral("Manifesta prenosa ni mogoče posodobiti: ") +
                                     QString::fromUtf8(e.what()));
        }
    }
}

QString TUIStoritveOkno::odpriDatoteko(const QString& naslov, const QString& filter,
                                       const QString& privzeto) {
    // Only the first filter pair is kept: "DBF (*.dbf)|Vse (*.*)" becomes "DBF (*.dbf);;Vse (*.*)"
    // and then "DBF (*.dbf)".
    QString f = filter;
    f.replace(u'|', QLatin1String(";;"));
    f = f.section(QStringLiteral(";;"), 0, 0);
    return QFileDialog::getOpenFileName(&fOkno, naslov, privzeto, f);
}

QString TUIStoritveOkno::shraniDatoteko(const QString& naslov, const QString& filter,
                                        const QString& privzeto) {
    // Cutting at the first '|' gives the same first entry as in odpriDatoteko.
    return QFileDialog::getSaveFileName(&fOkno, naslov, privzeto,
                                        QString(filter).section(u'|', 0, 0));
}

void TUIStoritveOkno::zapriGlavnoOkno() {
    // The flag is set before closing, and the close is queued with a zero delay, so the core's
    // call returns before closeEvent runs.
    fOkno.zapiranje = true;
    QTimer::singleShot(0, &fOkno, &QWidget::close);
}

void TUIStoritveOkno::pokaziStran(const QString& stran) {
    fOkno.pokaziStran(stran);
}

// ----------------------------------------------------------------------------- helpers

namespace {

QPixmap slikaZacetka() {
    // Drawn at the client-area size the constructor gives the window, so the scaled start page
    // shows it unstretched at first.
    QPixmap p(635, 427);
    QPainter s(&p);
    QLinearGradient g(0, 0, 0, 427);
    g.setColorAt(0, QColor(0x1f, 0x4e, 0x79));
    g.setColorAt(1, QColor(0x9d, 0xc3, 0xe6));
    s.fillRect(p.rect(), g);
    s.setPen(Qt::white);
    QFont f = s.font();
    f.setPointSize(28);
    f.setBold(true);
    s.setFont(f);
    // The title sits 60 px above centre and the subtitle 80 px below it, so the two lines do not
    // overlap.
    s.drawText(p.rect().adjusted(0, 0, 0, -60), Qt::AlignCenter,
               QStringLiteral("OSVEŽEVANJE TABEL"));
    f.setPointSize(12);
    f.setBold(false);
    s.setFont(f);
    s.drawText(p.rect().adjusted(0, 80, 0, 0), Qt::AlignCenter,
               QStringLiteral("priprava in osveževanje šifrantov med namestitvami"));
    return p;
}

} // namespace

// ----------------------------------------------------------------------------- window

TfmKVS::TfmKVS(const QStringList& parametri, int commitVsakih, bool samoPreverjanje, QWidget* stars)
    : QMainWindow(stars), fUi(*this), fKvs(std::make_unique<TKVS>(fUi)) {
    // Object names are how akcija, meni and pokaziStran find menus, actions and pages later.
    setObjectName(QStringLiteral("fmKVS"));
    pcKVS = new QStackedWidget(this);
    pcKVS->setObjectName(QStringLiteral("pcKVS"));
    setCentralWidget(pcKVS);
    // The command-line options must be in the core before FormCreate reads them.
    fKvs->p_commitVsakihUkaz = commitVsakih;
    fKvs->p_samoPreverjanjeUkaz = samoPreverjanje;
    // Pages and menus are built before FormCreate, because izvedi's closing izModela pushes the
    // models into their widgets.
    zgradiStrani();
    zgradiMenije();
    izvedi([&] { fKvs->FormCreate(parametri); });
    setWindowTitle(fKvs->caption);
    // client area 635 × 427, centred
    resize(635, 427 + menuBar()->sizeHint().height());
    // primaryScreen may be null; the window then keeps its default position.
    if (const QScreen* z = QApplication::primaryScreen())
        move(z->availableGeometry().center() - rect().center());
    // Started only from the first-show step, and only when the core sets zacniTimer; it fires
    // once, half a second later.
    tiAutoStartTimer.setSingleShot(true);
    tiAutoStartTimer.setInterval(500);
    connect(&tiAutoStartTimer, &QTimer::timeout, this, [this] {
        // an error stops the run and leaves the window open with the error box
        izvedi([&] { fKvs->tiAutoStartTimer(); });
    });
    // First push of the models into the freshly built widgets.
    izModela();
}

TfmKVS::~TfmKVS() = default;

// Returns true only if f finished. Either way the widgets are refreshed, so after an error they
// show whatever state the model reached. Exceptions not derived from std::exception pass through.
bool TfmKVS::izvedi(const std::function<void()>& f) {
    try {
        f();
        izModela();
        return true;
    } catch (const std::exception& e) {
        // sporociloNapake turns the exception into the text of the box.
        fUi.napakaOkno(sporociloNapake(e));
    }
    izModela();
    return false;
}

void TfmKVS::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // Also true after brezZagona, which skips the start-up sequence entirely.
    if (fAktivirano) return;
    fAktivirano = true;
    // the first activation runs the start-up sequence (after the window is on the screen)
    QTimer::singleShot(0, this, [this] {
        izvedi([&] { fKvs->FormActivate(); });
        setWindowTitle(fKvs->caption);
        if (fKvs->zacniTimer) tiAutoStartTimer.start();
    });
}

void TfmKVS::closeEvent(QCloseEvent* e) {
    // during a transfer the window stays: the run is asked to stop, and closes after it
    if (fKvs->p_prenosTece) {
        // pKonec is the run's stop request; ignoring the event keeps the window and the core alive
        // while the run winds down.
        fKvs->pKonec = true;
        e->ignore();
        return;
    }
    // the long-text store is written once, when the window goes
    izvedi([&] { fKvs->FormDestroy(); });
    e->accept();
}

QWidget* TfmKVS::stran(const QString& ime, QWidget* w) {
    // the binders its builder added: what a message round copies while the page is shown
    fObsegi[ime] = {fZacetekStrani, fIzModela.size()};
    fZacetekStrani = fIzModela.size();
    w->setObjectName(ime);
    pcKVS->addWidget(w);
    return w;
}

void TfmKVS::pokaziStran(const QString& ime) {
    // Only direct children are searched, so a same-named widget inside a page is never taken for a
    // page; an unknown name leaves the current page shown.
    if (QWidget* w = pcKVS->findChild<QWidget*>(ime, Qt::FindDirectChildrenOnly))
        pcKVS->setCurrentWidget(w);
    izModela();
}

QString TfmKVS::trenutnaStran() const {
    // An empty name when no page is current makes izModelaStrani fall back to a full refresh.
    return pcKVS->currentWidget() ? pcKVS->currentWidget()->objectName() : QString();
}

QAction* TfmKVS::akcija(const QString& ime) const {
    // findChild searches all descendants and returns the first match or null; callers check for
    // null.
    return findChild<QAction*>(ime);
}

QMenu* TfmKVS::meni(const QString& ime) const {
    return findChild<QMenu*>(ime);
}

void TfmKVS::izModela() {
    for (auto& f : fIzModela)
        f();
    izModelaOkna();
}

void TfmKVS::izModelaStrani() {
    const auto o = fObsegi.find(trenutnaStran());
    // A page without a recorded range (none is recorded when the name is empty) gets the full
    // refresh instead.
    if (o == fObsegi.end()) return izModela();
    for (size_t i = o->second.first; i < o->second.second; ++i)
        fIzModela[i]();
    izModelaOkna();
}

void TfmKVS::izModelaOkna() {
    setWindowTitle(fKvs->caption);
    if (QMenu* m = meni(QStringLiteral("mmOsvezevanje")))
        m->menuAction()->setEnabled(fKvs->mmOsvezevanjeEnabled);
    if (QMenu* m = meni(QStringLiteral("mmPriprava")))
        m->menuAction()->setEnabled(fKvs->mmPripravaEnabled);
    if (QAction* a = akcija(QStringLiteral("mmActivateLargeRB")))
        a->setChecked(fKvs->mmActivateLargeRBChecked);
}

namespace {
// A family's menu entry: its page's handler, or the notice page while it has none.
std::function<void()> stranDruzine(TKVS& k, QLatin1String ime) {
    // Entries with a page handler. Every name that the two menu tables in zgradiMenije pass is
    // listed here, so the notice fallback serves only other names.
    const std::pair<const char*, void (*)(TKVS&)> strani[] = {
        {"mmOsveziSKS", mmOsveziSKSClick},
        {"mmPripraviSKS", mmPripraviSKSClick},
        {"mmOsveziObr", mmOsveziObrClick},
        {"mmPripraviObrazci", mmPripraviObrazciClick},
        {"mmOsveziParametri", mmOsveziParametriClick},
        {"mmPripraviParametri", mmPripraviParametriClick},
        {"mmAnalizemedpodatkovOsv", mmAnalizemedpodatkovOsvClick},
        {"AnalizemedpodatkovPrip", AnalizemedpodatkovPripClick},
        {"mmOsveziPalete", mmOsveziPaleteClick},
        {"mmPrPalete", mmPrPaleteClick},
        {"mmOsveziGrupe", mmOsveziGrupeClick},
        {"mmGrupeaktivnosti", mmGrupeaktivnostiClick},
        {"mmGrupe023", mmGrupe023Click},
        {"mmpriprGrupe0231", mmpriprGrupe0231Click},
    };
    for (const auto& [i, f] : strani)
        if (ime == QLatin1String(i)) return [&k, f = f] { f(k); };
    return [&k] { k.ui.pokaziStran(QStringLiteral("tabDruzina")); };
}
} // namespace

void TfmKVS::zgradiMenije() {
    TKVS& k = *fKvs;
    // Every entry runs under izvedi, so a failing handler shows the error box and the widgets
    // still refresh. The action is returned so callers can make it checkable or hidden.
    auto dodaj = [&](QMenu* m, const QString& napis, const QString& ime, std::function<void()> f) {
        QAction* a = m->addAction(napis);
        a->setObjectName(ime);
        connect(a, &QAction::triggered, this, [this, f] { izvedi(f); });
        return a;
    };
    // Opening any of the three menus first switches back to the start page.
    auto naZacetek = [&k] { k.ui.pokaziStran(QStringLiteral("TabNull")); };
    auto* mPrijava = menuBar()->addMenu(QStringLiteral("Prijava/Nastavitev"));
    mPrijava->setObjectName(QStringLiteral("Connect1"));
    connect(mPrijava, &QMenu::aboutToShow, this, naZacetek);
    dodaj(mPrijava, QStringLiteral("Prijava"), QStringLiteral("Prijava1"), [&k] { prijava(k); });
    mPrijava->addSeparator();
    dodaj(mPrijava, QStringLiteral("Nastavitev"), QStringLiteral("Nastavitev1"),
          [&k] { Nastavitev1Click(k); });
    // The tick is reset from mmActivateLargeRBChecked on every refresh, so the model, not the
    // click, decides the final state.
    dodaj(mPrijava, QStringLiteral("LargeRB ON"), QStringLiteral("mmActivateLargeRB"), [&k] {
        mmActivateLargeRBClick(k);
    })->setCheckable(true);

    auto* mOsv = menuBar()->addMenu(QStringLiteral("Osveževanje"));
    mOsv->setObjectName(QStringLiteral("mmOsvezevanje"));
    connect(mOsv, &QMenu::aboutToShow, this, naZacetek);
    dodaj(mOsv, QStringLiteral("Splošne tabele"), QStringLiteral("mmOsvSplosne"),
          [&k] { mmOsvSplosneClick(k); });
    mOsv->addSeparator();
    const std::pair<const char*, const char*> osvezevanja[] = {
        {"Skupni šifranti", "mmOsveziSKS"}, {"Obrazci", "mmOsveziObr"},
        {"Parametri", "mmOsveziParametri"}, {"Grupe,Aktivnosti", "mmOsveziGrupe"},
        {"Palete", "mmOsveziPalete"},       {"Analize med.podatkov", "mmAnalizemedpodatkovOsv"},
        {"Grupe 023", "mmGrupe023"}};
    // Captions hold č and š, so they are decoded as UTF-8; the names are plain ASCII.
    for (const auto& [napis, ime] : osvezevanja)
        dodaj(mOsv, QString::fromUtf8(napis), QLatin1String(ime),
              stranDruzine(k, QLatin1String(ime)));

    auto* mPr = menuBar()->addMenu(QStringLiteral("Priprava"));
    mPr->setObjectName(QStringLiteral("mmPriprava"));
    connect(mPr, &QMenu::aboutToShow, this, naZacetek);
    dodaj(mPr, QStringLiteral("Splošne tabele"), QStringLiteral("mmPriprSplosno"), [&k] {
        // cbDetail is cleared before the general preparation runs; the Master/Detail entry below
        // is hidden.
        k.tabPrSplosne.cbDetail = false;
        mmPriprSplosnoClick(k);
    });
    dodaj(mPr, QStringLiteral("Master/Detail tabele"), QStringLiteral("MasterDetailtabele"), [&k] {
        mmPriprMasterDetailClick(k);
    })->setVisible(false);
    mPr->addSeparator();
    // the structure editors: modal dialogs over the models of src/editors
    dodaj(mPr, QStringLiteral("Kreiranje strukture za splošne tabele"),
          QStringLiteral("mmKrStrukture"), [this, &k] {
              // The two structure entries differ only in the editor's boolean argument: false
              // here, true for Master/Detail.
              TUrejevalnikOkno d(k, false, this);
              d.exec();
          });
    dodaj(mPr, QStringLiteral("Kreiranje Master/Detail strukture"),
          QStringLiteral("mmKreiranjeMasterDetailstrukture"), [this, &k] {
              TUrejevalnikOkno d(k, true, this);
              d.exec();
          });
    mPr->addSeparator();
    const std::pair<const char*, const char*> priprave[] = {
        {"Skupni šifranti", "mmPripraviSKS"},
        {"Obrazci", "mmPripraviObrazci"},
        {"Parametri", "mmPripraviParametri"},
        {"Grupe,aktivnosti", "mmGrupeaktivnosti"},
        {"Palete", "mmPrPalete"},
        {"Analize med.podatkov", "AnalizemedpodatkovPrip"},
        {"Grupe 023", "mmpriprGrupe0231"}};
    for (const auto& [napis, ime] : priprave)
        dodaj(mPr, QString::fromUtf8(napis), QLatin1String(ime),
              stranDruzine(k, QLatin1String(ime)));

    auto* pomoc = menuBar()->addAction(QStringLiteral("Pomoč"));
    pomoc->setObjectName(QStringLiteral("Pomo1"));
    // Help only switches pages and bypasses izvedi; Konec goes through the core's handler.
    connect(pomoc, &QAction::triggered, this, [this] { pokaziStran(QStringLiteral("tabHelp")); });
    auto* konec = menuBar()->addAction(QStringLiteral("Konec"));
    konec->setObjectName(QStringLiteral("mmKonec"));
    connect(konec, &QAction::triggered, this, [this] { izvedi([&] { fKvs->mmKonecClick(); }); });
}

void TfmKVS::zgradiStrani() {
    TKVS& k = *fKvs;
    // The binder helper appends to fIzModela and is given izvedi as its way to run handlers.
    TVezi v(this, fIzModela, [this](const std::function<void()>& f) { return izvedi(f); });
    // start page: a picture that fills it
    auto* zacetek = new QLabel;
    zacetek->setPixmap(slikaZacetka());
    // The picture stretches with the window instead of staying at its drawn size.
    zacetek->setScaledContents(true);
    // TabNull goes first, so index 0, selected at the end, is the start page.
    stran(QStringLiteral("TabNull"), zacetek);
    stran(QStringLiteral("tabNastavi"), zgradiNastavitve(v, k));
    stran(QStringLiteral("tabHelp"), zgradiPomoc());
    stran(QStringLiteral("tabPrSplosne"), zgradiPripravoSplosno(v, k));
    stran(QStringLiteral("tabOsSplosno"), zgradiOsvezevanjeSplosno(v, k));
    stran(QStringLiteral("tabPripravaSKS"), zgradiPripravoSKS(v, k));
    stran(QStringLiteral("tabOsveziSKS"), zgradiOsvezevanjeSKS(v, k));
    stran(QStringLiteral("tabPripravaObr"), zgradiPripravoObr(v, k));
    stran(QStringLiteral("tabOsveziOBR"), zgradiOsvezevanjeObr(v, k));
    stran(QStringLiteral("tabPripravaParametri"), zgradiPripravoParametrov(v, k));
    stran(QStringLiteral("tabOsveziParametri"), zgradiOsvezevanjeParametrov(v, k));
    stran(QStringLiteral("tabPrAnaMedHC"), zgradiPripravoAnaliz(v, k));
    stran(QStringLiteral("tabOsveziAnaMedHC"), zgradiOsvezevanjeAnaliz(v, k));
    stran(QStringLiteral("tabPrPalete"), zgradiPripravoPalet(v, k));
    stran(QStringLiteral("tabOsvPal"), zgradiOsvezevanjePalet(v, k));
    stran(QStringLiteral("tabPrGrupe"), zgradiPripravoGrup(v, k));
    stran(QStringLiteral("tabOsveziGrupe"), zgradiOsvezevanjeGrup(v, k));
    stran(QStringLiteral("tabPripr023"), zgradiPripravo023(v, k));
    stran(QStringLiteral("TabOsvezi023"), zgradiOsvezevanje023(v, k));
    // The notice builder takes no binder helper, so this page gets an empty range.
    stran(QStringLiteral("tabDruzina"), zgradiDruzino());
    pcKVS->setCurrentIndex(0);
}
