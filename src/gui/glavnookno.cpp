#include "glavnookno.h"

#include "dialogi.h"
#include "napaka.h"
#include "nastavitve.h"
#include "osvezevanje.h"
#include "prijava.h"
#include "priprava.h"
#include "sporocilo.h"
#include "storitve.h"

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
    return TSporocilo::pokazi(besedilo, tip, gumbi, pomoc, &fOkno);
}

void TUIStoritveOkno::sporociloOkno(const QString& besedilo) {
    QMessageBox::information(&fOkno, QApplication::applicationDisplayName(), besedilo);
}

void TUIStoritveOkno::napakaOkno(const QString& besedilo) {
    QMessageBox::critical(&fOkno, QApplication::applicationDisplayName(), besedilo);
}

void TUIStoritveOkno::obdelajSporocila() {
    fOkno.izModela();
    QCoreApplication::processEvents(); // repaints the counters and delivers "Prekini"
}

void TUIStoritveOkno::prijavniDialog(TKVS& kvs, TfmConnectOn& dlg) {
    TPrijavniDialog d(kvs, dlg, &fOkno);
    d.exec();
}

void TUIStoritveOkno::pregledRezultata(const QString& datoteka) {
    QFile f(datoteka);
    if (!f.open(QIODevice::ReadOnly)) {
        sporociloOkno(QStringLiteral("Prevelik File:") + datoteka +
                      QStringLiteral(" !   Preglej z navadnim editorjem!"));
        return;
    }
    QStringDecoder d("windows-1250");
    TfmResult r(d.decode(f.readAll()), &fOkno);
    r.exec();
}

void TUIStoritveOkno::pregledDBF(const QString& datoteka) {
    TXBase t;
    t.setFilename(datoteka);
    t.Open();
    TfmDBF d(t, &fOkno);
    d.exec();
    t.Close();
}

QString TUIStoritveOkno::odpriDatoteko(const QString& naslov, const QString& filter,
                                       const QString& privzeto) {
    QString f = filter;
    f.replace(u'|', QLatin1String(";;"));
    f = f.section(QStringLiteral(";;"), 0, 0);
    return QFileDialog::getOpenFileName(&fOkno, naslov, privzeto, f);
}

QString TUIStoritveOkno::shraniDatoteko(const QString& naslov, const QString& filter,
                                        const QString& privzeto) {
    return QFileDialog::getSaveFileName(&fOkno, naslov, privzeto,
                                        QString(filter).section(u'|', 0, 0));
}

void TUIStoritveOkno::zapriGlavnoOkno() {
    fOkno.zapiranje = true;
    QTimer::singleShot(0, &fOkno, &QWidget::close);
}

void TUIStoritveOkno::pokaziStran(const QString& stran) {
    fOkno.pokaziStran(stran);
}

// ----------------------------------------------------------------------------- helpers

namespace {

const char* pomocKlic =
    "Klicni parametri\n\n"
    "kvs [--batch] @UKAZNA_DATOTEKA [IZVOR CILJ VKLJUČI [POT [DNEVNIK]]]\n"
    "kvs [--batch] UKAZ [BESEDA2 BESEDA3 BESEDA4 [POT [DNEVNIK]]]\n\n"
    "@datoteka: ukazi v vrsticah (CONNECT, LARGERB, REFRESH, REPLIKACIJA, SQL, PREPARE); # je "
    "komentar;\n"
    "vrstica /OZNAKA_UKAZ se izvede le, če VKLJUČI vsebuje OZNAKA (nikoli pri ALL).\n"
    "IZVOR in CILJ zamenjata XXXXXS in XXXXX… v vrsticah CONNECT (NULL: brez).\n"
    "POT zamenja imenik prenosa in dnevnika, DNEVNIK še imenik dnevnika.\n"
    "@MU_… izvede datoteko za vsako namestitev iz ZEVO_UTIL.ZEVO_INSTALATIONS (vrstni red "
    "userIndex).\n"
    "Prva vrstica CONNECT UPORABNIK GESLO BAZA prijavi brez operaterja; geslo 1–4 pomeni shranjeno "
    "ali fiksno geslo.\n"
    "--batch: brez okna; izhodni status 0 (konec), 1 (napaka), 2 (parametri ali prijava).";

const char* pomocPriprava =
    "Priprava podatkov\n\n"
    "Splošne tabele: izberi strukturno datoteko (.str); njen imenik postane imenik prenosa. "
    "Filter (WHERE …  ORDER BY …) se doda poizvedbi. »Priprava« zapiše vrstice v DBF z imenom "
    "strukturne datoteke; "
    "dolga besedila gredo v ZEVOMEMO.txt. »Prekini« ustavi po tekoči vrstici. »Pregled DBF« odpre "
    "pregledovalnik.\n"
    "Pri replikaciji se doda pogoj datumipl >= čas zadnjega osveževanja tabele.\n"
    "Master/Detail: obkljukaj »Detail tabela« in izberi datoteko .mst (brez polja POPRAVI).";

const char* pomocOsvezi =
    "Osveževanje\n\n"
    "Splošne tabele: izberi strukturno datoteko; DBF istega imena se prebere vrstico za vrstico. "
    "Vrstica se poišče po ključu: nova se doda (NOVO), spremenjena popravi (POPR) — le polja z "
    "oznako U, ki so v seznamu obkljukana, "
    "in le vrstice s »*« v POPRAVI. Tuji ključi se prevedejo prek glavnih tabel (njihovi DBF-ji "
    "morajo biti pripravljeni).\n"
    "»Samo preverjanje« ničesar ne zapiše, a izpiše števce in datoteko rezultati\\TABELA.rez.\n"
    "Vsak zapis se potrdi takoj; »Prekini« ustavi, kar je zapisano, ostane. Povzetek gre v "
    "dnevnik, tek v register ZEVO_KVS.";

QPixmap slikaZacetka() {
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

TfmKVS::TfmKVS(const QStringList& parametri, int commitVsakih, QWidget* stars)
    : QMainWindow(stars), fUi(*this), fKvs(std::make_unique<TKVS>(fUi)) {
    setObjectName(QStringLiteral("fmKVS"));
    pcKVS = new QStackedWidget(this);
    pcKVS->setObjectName(QStringLiteral("pcKVS"));
    setCentralWidget(pcKVS);
    fKvs->p_commitVsakihUkaz = commitVsakih;
    zgradiStrani();
    zgradiMenije();
    izvedi([&] { fKvs->FormCreate(parametri); });
    setWindowTitle(fKvs->caption);
    // client area 635 × 427, centred
    resize(635, 427 + menuBar()->sizeHint().height());
    if (const QScreen* z = QApplication::primaryScreen())
        move(z->availableGeometry().center() - rect().center());
    tiAutoStartTimer.setSingleShot(true);
    tiAutoStartTimer.setInterval(500);
    connect(&tiAutoStartTimer, &QTimer::timeout, this, [this] {
        // an error stops the run and leaves the window open with the error box
        izvedi([&] { fKvs->tiAutoStartTimer(); });
    });
    izModela();
}

TfmKVS::~TfmKVS() = default;

bool TfmKVS::izvedi(const std::function<void()>& f) {
    try {
        f();
        izModela();
        return true;
    } catch (const std::exception& e) {
        fUi.napakaOkno(sporociloNapake(e));
    }
    izModela();
    return false;
}

void TfmKVS::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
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
    // the long-text store is written once, when the window goes
    izvedi([&] { fKvs->FormDestroy(); });
    e->accept();
}

QWidget* TfmKVS::stran(const QString& ime, QWidget* w) {
    w->setObjectName(ime);
    pcKVS->addWidget(w);
    return w;
}

void TfmKVS::pokaziStran(const QString& ime) {
    if (QWidget* w = pcKVS->findChild<QWidget*>(ime, Qt::FindDirectChildrenOnly))
        pcKVS->setCurrentWidget(w);
    izModela();
}

QString TfmKVS::trenutnaStran() const {
    return pcKVS->currentWidget() ? pcKVS->currentWidget()->objectName() : QString();
}

QAction* TfmKVS::akcija(const QString& ime) const {
    return findChild<QAction*>(ime);
}

QMenu* TfmKVS::meni(const QString& ime) const {
    return findChild<QMenu*>(ime);
}

void TfmKVS::izModela() {
    for (auto& f : fIzModela)
        f();
    setWindowTitle(fKvs->caption);
    if (QMenu* m = meni(QStringLiteral("mmOsvezevanje")))
        m->menuAction()->setEnabled(fKvs->mmOsvezevanjeEnabled);
    if (QMenu* m = meni(QStringLiteral("mmPriprava")))
        m->menuAction()->setEnabled(fKvs->mmPripravaEnabled);
    if (QAction* a = akcija(QStringLiteral("mmActivateLargeRB")))
        a->setChecked(fKvs->mmActivateLargeRBChecked);
}

void TfmKVS::zgradiMenije() {
    TKVS& k = *fKvs;
    auto dodaj = [&](QMenu* m, const QString& napis, const QString& ime, std::function<void()> f) {
        QAction* a = m->addAction(napis);
        a->setObjectName(ime);
        connect(a, &QAction::triggered, this, [this, f] { izvedi(f); });
        return a;
    };
    auto naZacetek = [&k] { k.ui.pokaziStran(QStringLiteral("TabNull")); };
    auto* mPrijava = menuBar()->addMenu(QStringLiteral("Prijava/Nastavitev"));
    mPrijava->setObjectName(QStringLiteral("Connect1"));
    connect(mPrijava, &QMenu::aboutToShow, this, naZacetek);
    dodaj(mPrijava, QStringLiteral("Prijava"), QStringLiteral("Prijava1"), [&k] { prijava(k); });
    mPrijava->addSeparator();
    dodaj(mPrijava, QStringLiteral("Nastavitev"), QStringLiteral("Nastavitev1"),
          [&k] { Nastavitev1Click(k); });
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
    for (const auto& [napis, ime] : osvezevanja)
        dodaj(mOsv, QString::fromUtf8(napis), QLatin1String(ime),
              [&k] { k.ui.pokaziStran(QStringLiteral("tabDruzina")); });

    auto* mPr = menuBar()->addMenu(QStringLiteral("Priprava"));
    mPr->setObjectName(QStringLiteral("mmPriprava"));
    connect(mPr, &QMenu::aboutToShow, this, naZacetek);
    dodaj(mPr, QStringLiteral("Splošne tabele"), QStringLiteral("mmPriprSplosno"), [&k] {
        k.tabPrSplosne.cbDetail = false;
        mmPriprSplosnoClick(k);
    });
    dodaj(mPr, QStringLiteral("Master/Detail tabele"), QStringLiteral("MasterDetailtabele"), [&k] {
        mmPriprMasterDetailClick(k);
    })->setVisible(false);
    mPr->addSeparator();
    dodaj(mPr, QStringLiteral("Kreiranje strukture za splošne tabele"),
          QStringLiteral("mmKrStrukture"),
          [&k] { k.ui.pokaziStran(QStringLiteral("tabDruzina")); });
    dodaj(mPr, QStringLiteral("Kreiranje Master/Detail strukture"),
          QStringLiteral("mmKreiranjeMasterDetailstrukture"),
          [&k] { k.ui.pokaziStran(QStringLiteral("tabDruzina")); });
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
              [&k] { k.ui.pokaziStran(QStringLiteral("tabDruzina")); });

    auto* pomoc = menuBar()->addAction(QStringLiteral("Pomoč"));
    pomoc->setObjectName(QStringLiteral("Pomo1"));
    connect(pomoc, &QAction::triggered, this, [this] { pokaziStran(QStringLiteral("tabHelp")); });
    auto* konec = menuBar()->addAction(QStringLiteral("Konec"));
    konec->setObjectName(QStringLiteral("mmKonec"));
    connect(konec, &QAction::triggered, this, [this] { izvedi([&] { fKvs->mmKonecClick(); }); });
}

void TfmKVS::zgradiStrani() {
    TKVS& k = *fKvs;
    // small binders: a widget edits its model member, the model refreshes the widget
    auto urejanje = [&](QLineEdit* e, QString& polje, bool samoBranje = false) {
        e->setReadOnly(samoBranje);
        if (!samoBranje)
            connect(e, &QLineEdit::textEdited, this, [&polje](const QString& t) { polje = t; });
        fIzModela.push_back([e, &polje] {
            if (e->text() != polje) e->setText(polje);
        });
        return e;
    };
    auto kljukica = [&](QCheckBox* c, bool& polje) {
        connect(c, &QCheckBox::toggled, this, [&polje](bool v) { polje = v; });
        fIzModela.push_back([c, &polje] {
            if (c->isChecked() != polje) c->setChecked(polje);
        });
        return c;
    };
    auto gumb = [&](QWidget* p, const QString& napis, const QString& ime, std::function<void()> f) {
        auto* b = new QPushButton(napis, p);
        b->setObjectName(ime);
        connect(b, &QPushButton::clicked, this, [this, f] { izvedi(f); });
        return b;
    };
    auto imenovan = [](auto* w, const char* ime) {
        w->setObjectName(QLatin1String(ime));
        return w;
    };

    // start page: a picture that fills it
    auto* zacetek = new QLabel;
    zacetek->setPixmap(slikaZacetka());
    zacetek->setScaledContents(true);
    stran(QStringLiteral("TabNull"), zacetek);

    // settings page
    {
        auto* w = new QWidget;
        auto* o = new QFormLayout(w);
        o->addRow(new QLabel(QStringLiteral("Nastavitve:")));
        TabNastavi& t = k.tabNastavi;
        o->addRow(QStringLiteral("Lastnik tabel:"),
                  urejanje(imenovan(new QLineEdit(w), "edOwner"), t.edOwner));
        o->addRow(
            kljukica(imenovan(new QCheckBox(QStringLiteral("Replikacija"), w), "cbReplikacija"),
                     t.cbReplikacija));
        o->addRow(QStringLiteral("Pot za datoteke:"),
                  urejanje(imenovan(new QLineEdit(w), "edNPot"), t.edNPot));
        o->addRow(QStringLiteral("Pot za Log datoteko"),
                  urejanje(imenovan(new QLineEdit(w), "edNPotLog"), t.edNPotLog));
        o->addRow(kljukica(
            imenovan(new QCheckBox(QStringLiteral("Samo preverjanje:"), w), "cbNSamoPreverjanje"),
            t.cbNSamoPreverjanje));
        o->addRow(new QLabel(QStringLiteral("Replikacija")));
        o->addRow(QStringLiteral("Pot za datoteke:"),
                  urejanje(imenovan(new QLineEdit(w), "edNReplPot"), t.edNReplPot));
        o->addRow(QStringLiteral("Pot za Log datoteko:"),
                  urejanje(imenovan(new QLineEdit(w), "edNReplPotLog"), t.edNReplPotLog));
        o->addRow(
            kljukica(imenovan(new QCheckBox(QStringLiteral("Izklopi trigerje"), w), "cbTrigers"),
                     t.cbTrigers));
        o->addRow(gumb(w, QStringLiteral("Shrani"), QStringLiteral("btNShrani"),
                       [&k] { btNShraniClick(k); }));
        stran(QStringLiteral("tabNastavi"), w);
    }
    // help page with its three tabs
    {
        auto* tabi = new QTabWidget;
        const std::tuple<const char*, const char*, const char*> vsebina[] = {
            {"Klicni parametri", "meKlic", pomocKlic},
            {"Priprava podatkov", "mePriprava", pomocPriprava},
            {"Osveževanje", "meOsvezi", pomocOsvezi}};
        for (const auto& [naslov, ime, besedilo] : vsebina) {
            auto* m = new QPlainTextEdit(QString::fromUtf8(besedilo));
            m->setObjectName(QLatin1String(ime));
            m->setReadOnly(true);
            m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            tabi->addTab(m, QString::fromUtf8(naslov));
        }
        tabi->setCurrentIndex(1);
        stran(QStringLiteral("tabHelp"), tabi);
    }
    // general preparation
    {
        auto* w = new QWidget;
        TabPrSplosne& t = k.tabPrSplosne;
        auto* o = new QVBoxLayout(w);
        auto* naslov = new QLabel(w);
        naslov->setObjectName(QStringLiteral("lbNaslovPriprave"));
        fIzModela.push_back([naslov, &t] { naslov->setText(t.naslov); });
        o->addWidget(naslov);
        auto* gb = imenovan(new QGroupBox(w), "gbSplosni");
        fIzModela.push_back([gb, &t] { gb->setTitle(t.gbSplosni); });
        auto* f = new QFormLayout(gb);
        auto* vrsta = new QHBoxLayout;
        vrsta->addWidget(urejanje(imenovan(new QLineEdit(gb), "edSplFile"), t.edSplFile, true));
        vrsta->addWidget(
            gumb(gb, QStringLiteral("..."), QStringLiteral("spGetStr"), [&k] { spGetStr(k); }));
        f->addRow(QStringLiteral("Struktura:"), vrsta);
        f->addRow(QStringLiteral("WHERE ....    ORDER BY  ...."),
                  urejanje(imenovan(new QLineEdit(gb), "edSplosnoFilter"), t.edSplosnoFilter));
        f->addRow(QStringLiteral("Zapisov:"),
                  urejanje(imenovan(new QLineEdit(gb), "edStZapisov"), t.edStZapisov, true));
        f->addRow(kljukica(imenovan(new QCheckBox(QStringLiteral("Detail tabela"), gb), "cbDetail"),
                           t.cbDetail));
        o->addWidget(gb);
        auto* gumbi = new QHBoxLayout;
        auto* btPr = gumb(w, QStringLiteral("Priprava"), QStringLiteral("btPrSplosno"),
                          [&k] { btPrSplosnoClick(k); });
        auto* btPrekini = new QPushButton(QStringLiteral("Prekini"), w);
        btPrekini->setObjectName(QStringLiteral("btPrekini"));
        connect(btPrekini, &QPushButton::clicked, this, [&k] { btPrekiniPripravoClick(k); });
        auto* btShrani = gumb(w, QStringLiteral("Shrani"), QStringLiteral("btPrSplosnoShrani"),
                              [&k] { btPrSplosnoShraniClick(k); });
        auto* btPregled = gumb(w, QStringLiteral("Pregled DBF"), QStringLiteral("btDBFPregled"),
                               [&k] { btPregledDBFClick(k); });
        for (QPushButton* b : {btPr, btPrekini, btShrani, btPregled})
            gumbi->addWidget(b);
        fIzModela.push_back([=, &t] {
            btPr->setEnabled(t.btPrSplosnoEnabled);
            btShrani->setEnabled(t.btPrSplosnoShraniEnabled);
            btShrani->setVisible(t.btPrSplosnoShraniVisible);
            btPregled->setVisible(t.btPregledDBFVisible);
        });
        o->addLayout(gumbi);
        o->addStretch();
        stran(QStringLiteral("tabPrSplosne"), w);
    }
    // general refresh
    {
        auto* w = new QWidget;
        TabOsSplosno& t = k.tabOsSplosno;
        auto* o = new QVBoxLayout(w);
        o->addWidget(new QLabel(QStringLiteral("Osveževanje splošnih tabel:")));
        auto* f = new QFormLayout;
        auto* vrsta = new QHBoxLayout;
        vrsta->addWidget(urejanje(imenovan(new QLineEdit(w), "edOsvFile"), t.edOsvFile, true));
        vrsta->addWidget(gumb(w, QStringLiteral("..."), QStringLiteral("sbOsvGetStr"),
                              [&k] { sbOsvGetStr(k); }));
        f->addRow(QStringLiteral("Struktura:"), vrsta);
        for (const auto& [napis, ime, polje] : {std::tuple{"Tabela:", "lbTabela", &t.lbTabela},
                                                std::tuple{"Ključ:", "lbKljuc", &t.lbKljuc},
                                                std::tuple{"Avto:", "lbAuto", &t.lbAuto}}) {
            auto* l = new QLabel(w);
            l->setObjectName(QLatin1String(ime));
            QString* p = polje;
            fIzModela.push_back([l, p] { l->setText(*p); });
            f->addRow(QString::fromUtf8(napis), l);
        }
        o->addLayout(f);
        auto* seznam = new QListWidget(w);
        seznam->setObjectName(QStringLiteral("clbPolja"));
        connect(seznam, &QListWidget::itemChanged, this, [&t, seznam](QListWidgetItem* i) {
            const int r = seznam->row(i);
            if (r >= 0 && r < static_cast<int>(t.clbPolja.size()))
                t.clbPolja[static_cast<size_t>(r)].izbrano = i->checkState() == Qt::Checked;
        });
        fIzModela.push_back([seznam, &t] {
            const QSignalBlocker b(seznam);
            if (seznam->count() != static_cast<int>(t.clbPolja.size())) {
                seznam->clear();
                for (const auto& p : t.clbPolja) {
                    auto* i = new QListWidgetItem(p.ime, seznam);
                    i->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
                }
            }
            for (int i = 0; i < seznam->count(); ++i) {
                seznam->item(i)->setText(t.clbPolja[static_cast<size_t>(i)].ime);
                seznam->item(i)->setCheckState(
                    t.clbPolja[static_cast<size_t>(i)].izbrano ? Qt::Checked : Qt::Unchecked);
            }
        });
        o->addWidget(new QLabel(QStringLiteral("Polja, ki se posodabljajo pri popravkih")));
        o->addWidget(seznam);
        auto* stevci = new QHBoxLayout;
        for (const auto& [napis, ime, polje] :
             {std::tuple{"Zapisov", "edOsvZapisov", &t.edOsvZapisov},
              std::tuple{"Novih", "edOsvNovih", &t.edOsvNovih},
              std::tuple{"Različnih", "edOsvRazlicnih", &t.edOsvRazlicnih},
              std::tuple{"Dodanih", "edOsvDodanih", &t.edOsvDodanih},
              std::tuple{"Popravljenih", "edOsvPopravljenih", &t.edOsvPopravljenih},
              std::tuple{"Napak", "edOsvNapak", &t.edOsvNapak}}) {
            auto* v = new QVBoxLayout;
            v->addWidget(new QLabel(QString::fromUtf8(napis)));
            auto* e = urejanje(imenovan(new QLineEdit(w), ime), *polje, true);
            e->setStyleSheet(QStringLiteral("background: silver"));
            v->addWidget(e);
            stevci->addLayout(v);
        }
        o->addLayout(stevci);
        auto* gumbi = new QHBoxLayout;
        gumbi->addWidget(kljukica(
            imenovan(new QCheckBox(QStringLiteral("Samo preverjanje"), w), "cbSamoPregled"),
            t.cbSamoPregled));
        auto* btOsv = gumb(w, QStringLiteral("Osveži"), QStringLiteral("btOsSplosno"),
                           [&k] { btOsSplosnoClick(k); });
        auto* btPrek = new QPushButton(QStringLiteral("Prekini"), w);
        btPrek->setObjectName(QStringLiteral("btOsvPrekini"));
        connect(btPrek, &QPushButton::clicked, this, [&k] { btOsvPrekiniClick(k); });
        gumbi->addWidget(btOsv);
        gumbi->addWidget(btPrek);
        fIzModela.push_back([=, &t] {
            btOsv->setEnabled(t.btOsSplosnoEnabled);
            btPrek->setEnabled(t.btOsvPrekiniEnabled);
        });
        o->addLayout(gumbi);
        stran(QStringLiteral("tabOsSplosno"), w);
    }
    // the fixed families' pages come with their transfers
    {
        auto* l = new QLabel(QStringLiteral("Ta prenos še ni na voljo v tej različici."));
        l->setAlignment(Qt::AlignCenter);
        stran(QStringLiteral("tabDruzina"), l);
    }
    pcKVS->setCurrentIndex(0);
}
