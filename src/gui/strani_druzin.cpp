// The fixed families' pages, on the binders of the other pages: a widget per page-model member,
// named like it; read-only counters silver.
#include "strani_okna.h"

#include "ana.h"
#include "obr.h"
#include "pal.h"
#include "par.h"
#include "sks.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>

// Two-way binding. Typing splits the text into the model's line list; each model push joins the
// list and replaces the text only when it differs, which avoids resetting the cursor. Empty text
// becomes a list with one empty line. The list must outlive the widget.
QPlainTextEdit* TVezi::memo(QWidget* p, const char* ime, QStringList& vrstice) {
    auto* m = imenovan(new QPlainTextEdit(p), ime);
    // No wrapping, so each model line stays one visible line.
    m->setLineWrapMode(QPlainTextEdit::NoWrap);
    QObject::connect(m, &QPlainTextEdit::textChanged, p,
                     [m, &vrstice] { vrstice = m->toPlainText().split(u'\n'); });
    obModelu([m, &vrstice] {
        const QString besedilo = vrstice.join(u'\n');
        if (m->toPlainText() != besedilo) m->setPlainText(besedilo);
    });
    return m;
}

QLineEdit* TVezi::stevec(QWidget* p, const char* ime, QString& polje) {
    // Bound through urejanje with its flag set, like the "Pot:" fields; silver marks it as a
    // counter.
    auto* e = urejanje(imenovan(new QLineEdit(p), ime), polje, true);
    e->setStyleSheet(QStringLiteral("background: silver"));
    return e;
}

QGroupBox* TVezi::stevci(QWidget* p, const QString& naslov,
                         const std::vector<std::pair<const char*, QString*>>& stevci,
                         const std::vector<const char*>& napisi) {
    auto* gb = new QGroupBox(naslov, p);
    auto* m = new QGridLayout(gb);
    // Captions are indexed in step with the counters, so napisi needs at least as many entries.
    // Captions go in row 0 and counters in row 1, one column each.
    for (int i = 0; i < static_cast<int>(stevci.size()); ++i) {
        const auto& [ime, polje] = stevci[static_cast<size_t>(i)];
        m->addWidget(new QLabel(QString::fromUtf8(napisi[static_cast<size_t>(i)]), gb), 0, i);
        m->addWidget(stevec(gb, ime, *polje), 1, i);
    }
    return gb;
}

QPushButton* TVezi::prekini(QWidget* p, const char* ime, std::function<void()> f) {
    // straight to the handler: it must work while the run processes messages
    auto* b = imenovan(new QPushButton(QStringLiteral("Prekini"), p), ime);
    // Not wrapped in izvedi, so a click runs no refresh and no error box. The handler runs when
    // the run's message round processes events.
    QObject::connect(b, &QPushButton::clicked, fLastnik, std::move(f));
    return b;
}

// code-list preparation
QWidget* zgradiPripravoSKS(TVezi& v, TKVS& k) {
    // Each builder returns a parentless widget that stran hands to the stack; binders are added in
    // build order.
    auto* w = new QWidget;
    TabPripravaSKS& t = k.tabPripravaSKS;
    auto* o = new QVBoxLayout(w);
    o->addWidget(new QLabel(QStringLiteral("Priprava sistemskih skupnih šifrantov "), w));
    auto* f = new QFormLayout;
    f->addRow(QStringLiteral("Filter:"),
              v.urejanje(v.imenovan(new QLineEdit(w), "edFilterSKS"), t.edFilterSKS));
    f->addRow(QString(), new QLabel(QStringLiteral("primer:    Z%,P1%,G34"), w));
    f->addRow(QStringLiteral("Glav šifrantov: "), v.stevec(w, "edGlav", t.edGlav));
    f->addRow(QStringLiteral("Vrednosti:"), v.stevec(w, "edVred", t.edVred));
    o->addLayout(f);
    auto* bt = v.gumb(w, QStringLiteral("PripravaSKS"), QStringLiteral("btPripravaSKS"),
                      [&k] { btPripravaSKSClick(k); });
    // The button's enabled state is pulled from the page model on every push.
    v.obModelu([bt, &t] { bt->setEnabled(t.btPripravaSKSEnabled); });
    o->addWidget(bt);
    o->addStretch();
    return w;
}

// code-list refresh
QWidget* zgradiOsvezevanjeSKS(TVezi& v, TKVS& k) {
    auto* w = new QWidget;
    TabOsveziSKS& t = k.tabOsveziSKS;
    auto* o = new QVBoxLayout(w);
    o->addWidget(new QLabel(QStringLiteral("Osveževanje skupnih šifrantov :"), w));
    // The same four captions head both counter groups.
    const std::vector<const char*> napisi{"Števec: ", "Novih:", "Popravkov", "Napak:"};
    o->addWidget(v.stevci(w, QStringLiteral("Glave šifrantov"),
                          {{"edStGlSKS", &t.edStGlSKS},
                           {"edInsGlSKS", &t.edInsGlSKS},
                           {"edUpdGlSKS", &t.edUpdGlSKS},
                           {"edErrGlSKS", &t.edErrGlSKS}},
                          napisi));
    o->addWidget(v.stevci(w, QStringLiteral("Vrednosti"),
                          {{"edStVrSKS", &t.edStVrSKS},
                           {"edInsVrSKS", &t.edInsVrSKS},
                           {"edUpdVrSKS", &t.edUpdVrSKS},
                           {"edErrVrSKS", &t.edErrVrSKS}},
                          napisi));
    auto* f = new QFormLayout;
    // The path field is bound with the flag set, like the counters.
    f->addRow(QStringLiteral("Pot:"),
              v.urejanje(v.imenovan(new QLineEdit(w), "edPotSKS"), t.edPotSKS, true));
    o->addLayout(f);
    auto* gumbi = new QHBoxLayout;
    gumbi->addWidget(v.kljukica(
        v.imenovan(new QCheckBox(QStringLiteral("samo pregled"), w), "cbSKSsamoPreverjanje"),
        t.cbSKSsamoPreverjanje));
    gumbi->addWidget(v.kljukica(
        v.imenovan(new QCheckBox(QStringLiteral("brez sporočil"), w), "cbBrez"), t.cbBrez));
    auto* bt = v.gumb(w, QStringLiteral("Osveži"), QStringLiteral("btOsveziSKS"),
                      [&k] { btOsveziSKSClick(k); });
    v.obModelu([bt, &t] { bt->setEnabled(t.btOsveziSKSEnabled); });
    gumbi->addWidget(bt);
    // The stop button works during a run, while the refresh button may be disabled by the model.
    gumbi->addWidget(v.prekini(w, "btSKSPrekini", [&k] { btSKSPrekiniClick(k); }));
    o->addLayout(gumbi);
    o->addStretch();
    return w;
}

// print-form preparation
QWidget* zgradiPripravoObr(TVezi& v, TKVS& k) {
    auto* w = new QWidget;
    TabPripravaObr& t = k.tabPripravaObr;
    auto* o = new QVBoxLayout(w);
    o->addWidget(new QLabel(QStringLiteral("Priprava izpisnih obrazcev"), w));
    auto* f = new QFormLayout;
    f->addRow(QStringLiteral("Filter:"),
              v.urejanje(v.imenovan(new QLineEdit(w), "edFilterObr"), t.edFilterObr));
    // The caption under the filter shows its accepted form; the field itself is passed to the core
    // as typed.
    f->addRow(QString(), new QLabel(QStringLiteral("40,41,42,43,44    ali % za VSE"), w));
    f->addRow(v.kljukica(v.imenovan(new QCheckBox(QStringLiteral("tudi update"), w), "cbUpdate"),
                         t.cbUpdate));
    // Three counters share one caption: the rows are 900, 901 and 902.
    f->addRow(QStringLiteral("Obrazcev:"), v.stevec(w, "ed900PrObr", t.ed900PrObr));
    f->addRow(QString(), v.stevec(w, "ed901PrObr", t.ed901PrObr));
    f->addRow(QString(), v.stevec(w, "ed902PrObr", t.ed902PrObr));
    o->addLayout(f);
    auto* bt = v.gumb(w, QStringLiteral("Priprava"), QStringLiteral("btPripraviObr"),
                      [&k] { btPripraviObrClick(k); });
    v.obModelu([bt, &t] { bt->setEnabled(t.btPripraviObrEnabled); });
    o->addWidget(bt);
    o->addStretch();
    return w;
}

// print-form refresh
QWidget* zgradiOsvezevanjeObr(TVezi& v, TKVS& k) {
    auto* w = new QWidget;
    TabOsveziOBR& t = k.tabOsveziOBR;
    auto* o = new QVBoxLayout(w);
    o->addWidget(new QLabel(QStringLiteral("Osveževanje obrazcev"), w));
    const std::vector<const char*> napisi{"Števec:", "Novih:", "Popravljenih:", "Napak:"};
    o->addWidget(v.stevci(w, QStringLiteral("tabela 900"),
                          {{"edSt900", &t.edSt900},
                           {"edIns900", &t.edIns900},
                           {"edUp900", &t.edUp900},
                           {"edErr900", &t.edErr900}},
                          napisi));
    o->addWidget(v.stevci(w, QStringLiteral("tabela 901"),
                          {{"edSt901", &t.edSt901},
                           {"edIns901", &t.edIns901},
                           {"edUp901", &t.edUp901},
                           {"edErr901", &t.edErr901}},
                          napisi));
    o->addWidget(v.stevci(w, QStringLiteral("tabela 902"),
                          {{"edSt902", &t.edSt902},
                           {"edIns902", &t.edIns902},
                           {"edUp902", &t.edUp902},
                           {"edErr902", &t.edErr902}},
                          napisi));
    auto* f = new QFormLayout;
    f->addRow(QStringLiteral("Pot:"),
              v.urejanje(v.imenovan(new QLineEdit(w), "edPotOBR"), t.edPotOBR, true));
    o->addLayout(f);
    auto* gumbi = new QHBoxLayout;
    gumbi->addWidget(v.kljukica(
        v.imenovan(new QCheckBox(QStringLiteral("samo preveri"), w), "cbOBRsamoPreverjanje"),
        t.cbOBRsamoPreverjanje));
    // This refresh button gets no enabled binder, so the model does not grey it.
    gumbi->addWidget(v.gumb(w, QStringLiteral("Osveži"), QStringLiteral("btOsveziOBR"),
                            [&k] { btOsveziOBRClick(k); }));
    gumbi->addWidget(v.prekini(w, "btPrekiniObr", [&k] { btPrekiniObrClick(k); }));
    o->addLayout(gumbi);
    o->addStretch();
    return w;
}

// parameter preparation
QWidget* zgradiPripravoParametrov(TVezi& v, TKVS& k) {
    auto* w = new QWidget;
    TabPripravaParametri& t = k.tabPripravaParametri;
    auto* o = new QVBoxLayout(w);
    o->addWidget(new QLabel(QStringLiteral("Priprava parametrov"), w));
    auto* f = new QFormLayout;
    f->addRow(QStringLiteral("Filter (007):"),
              v.urejanje(v.imenovan(new QLineEdit(w), "edFilterPar"), t.edFilterPar));
    f->addRow(QString(), new QLabel(QStringLiteral("% za VSE, ali  pa cel WHERE pogoj "), w));
    f->addRow(QStringLiteral("Filter(107):"),
              v.urejanje(v.imenovan(new QLineEdit(w), "edFIlter107"), t.edFIlter107));
    f->addRow(
        v.kljukica(v.imenovan(new QCheckBox(QStringLiteral("Samo default podatki iz PR107PAR"), w),
                              "cbSamoDef"),
                   t.cbSamoDef));
    // the first counter is the definitions' (the form pages' label was copied here)
    f->addRow(QStringLiteral("Definicij:"), v.stevec(w, "ed007PrPar", t.ed007PrPar));
    f->addRow(QString(), v.stevec(w, "ed107PrPar", t.ed107PrPar));
    f->addRow(QString(), v.stevec(w, "ed207PrPar", t.ed207PrPar));
    o->addLayout(f);
    auto* bt = v.gumb(w, QStringLiteral("Priprava"), QStringLiteral("btPripravaPar"),
                      [&k] { btPripravaParClick(k); });
    v.obModelu([bt, &t] { bt->setEnabled(t.btPripravaParEnabled); });
    o->addWidget(bt);
    o->addStretch();
    return w;
}

// parameter refresh
QWidget* zgradiOsvezevanjeParametrov(TVezi& v, TKVS& k) {
    auto* w = new QWidget;
    TabOsveziParametri& t = k.tabOsveziParametri;
    auto* o = new QVBoxLayout(w);
    o->addWidget(new QLabel(QStringLiteral("Osveževanje parametrov"), w));
    o->addWidget(new QLabel(QStringLiteral("osvezi parametre"), w));
    // Parameter tables have three counters each; there are no update counts.
    const std::vector<const char*> napisi{"Števec:", "Novih:", "Napak:"};
    o->addWidget(v.stevci(
        w, QStringLiteral("KA007PAR"),
        {{"edSt007", &t.edSt007}, {"edIns007", &t.edIns007}, {"edErr007", &t.edErr007}}, napisi));
    o->addWidget(v.stevci(
        w, QStringLiteral("PR107PAR"),
        {{"edSt107", &t.edSt107}, {"edIns107", &t.edIns107}, {"edErr107", &t.edErr107}}, napisi));
    o->addWidget(v.stevci(
        w, QStringLiteral("PR207EXT"),
        {{"edSt207", &t.edSt207}, {"edIns207", &t.edIns207}, {"edErr207", &t.edErr207}}, napisi));
    auto* gumbi = new QHBoxLayout;
    gumbi->addWidget(v.kljukica(
        v.imenovan(new QCheckBox(QStringLiteral("samo preveri"), w), "cbOsveziParametri"),
        t.cbOsveziParametri));
    auto* bt = v.gumb(w, QStringLiteral("Osveži"), QStringLiteral("btOsveziParam"),
                      [&k] { btOsveziParamClick(k); });
    v.obModelu([bt, &t] { bt->setEnabled(t.btOsveziParamEnabled); });
    gumbi->addWidget(bt);
    gumbi->addWidget(v.prekini(w, "btParPrekini", [&k] { btParPrekiniClick(k); }));
    o->addLayout(gumbi);
    o->addStretch();
    return w;
}

// analyses of medical data: preparation
QWidget* zgradiPripravoAnaliz(TVezi& v, TKVS& k) {
    auto* w = new QWidget;
    TabPrAnaMedHC& t = k.tabPrAnaMedHC;
    auto* o = new QVBoxLayout(w);
    // The title is read from the model once, at build time; it is not bound.
    o->addWidget(new QLabel(t.naslov, w));
    auto* f = new QFormLayout;
    f->addRow(QStringLiteral("Filter:"),
              v.urejanje(v.imenovan(new QLineEdit(w), "edAHCFilter"), t.edAHCFilter));
    f->addRow(QString(), new QLabel(QStringLiteral("'POR','AND','BOD'    ali % za VSE"), w));
    f->addRow(v.kljukica(v.imenovan(new QCheckBox(QStringLiteral("tudi update"), w), "cbAHCUpdate"),
                         t.cbAHCUpdate));
    f->addRow(QStringLiteral("PR908CXR : "), v.stevec(w, "edAHC908", t.edAHC908));
    f->addRow(QStringLiteral("I_XML_X03 :"), v.stevec(w, "edAHCXML", t.edAHCXML));
    o->addLayout(f);
    auto* bt = v.gumb(w, QStringLiteral("Priprava"), QStringLiteral("btAHCPriprava"),
                      [&k] { btAHCPripravaClick(k); });
    v.obModelu([bt, &t] { bt->setEnabled(t.btAHCPripravaEnabled); });
    o->addWidget(bt);
    o->addStretch();
    return w;
}

// analyses of medical data: refresh
QWidget* zgradiOsvezevanjeAnaliz(TVezi& v, TKVS& k) {
    auto* w = new QWidget;
    TabOsveziAnaMedHC& t = k.tabOsveziAnaMedHC;
    auto* o = new QVBoxLayout(w);
    o->addWidget(new QLabel(t.naslov, w));
    const std::vector<const char*> napisi{"Števec:", "Novih:", "Popr : ", "Napak:"};
    o->addWidget(v.stevci(w, QStringLiteral("PR908CXR"),
                          {{"ed908Vseh", &t.ed908Vseh},
                           {"ed908Novih", &t.ed908Novih},
                           {"ed908Popr", &t.ed908Popr},
                           {"ed908Nap", &t.ed908Nap}},
                          napisi));
    o->addWidget(v.stevci(w, QStringLiteral("I_XML_X03"),
                          {{"edXMLVseh", &t.edXMLVseh},
                           {"edXMLNovih", &t.edXMLNovih},
                           {"edXMLPopr", &t.edXMLPopr},
                           {"edXMLNap", &t.edXMLNap}},
                          napisi));
    auto* gumbi = new QHBoxLayout;
    gumbi->addWidget(v.kljukica(
        v.imenovan(new QCheckBox(QStringLiteral("samo preveri"), w), "cbAHCTest"), t.cbAHCTest));
    auto* bt = v.gumb(w, QStringLiteral("Osveži"), QStringLiteral("btAHCOsvezi"),
                      [&k] { btAHCOsveziClick(k); });
    v.obModelu([bt, &t] { bt->setEnabled(t.btAHCOsveziEnabled); });
    gumbi->addWidget(bt);
    gumbi->addWidget(v.prekini(w, "btAHCPrekini", [&k] { btAHCPrekiniClick(k); }));
    o->addLayout(gumbi);
    o->addStretch();
    return w;
}

// palettes: preparation (the init text fills the page)
QWidget* zgradiPripravoPalet(TVezi& v, TKVS& k) {
    auto* w = new QWidget;
    TabPrPalete& t = k.tabPrPalete;
    auto* o = new QVBoxLayout(w);
    o->addWidget(new QLabel(t.naslov, w));
    // Stretch factor 1 gives the memo all spare height, so this page adds no trailing stretch.
    o->addWidget(v.memo(w, "mePalInit", t.mePalInit), 1);
    auto* gumbi = new QHBoxLayout;
    auto* bt =
        v.gumb(w, QStringLiteral("Pripravi"), QStringLiteral("btPrPal"), [&k] { btPrPalClick(k); });
    v.obModelu([bt, &t] { bt->setEnabled(t.btPrPalEnabled); });
    gumbi->addWidget(bt);
    // The save button has no enabled binder.
    gumbi->addWidget(v.gumb(w, QStringLiteral("Shrani inicializacijo"),
                            QStringLiteral("btPrPalShr"), [&k] { btPrPalShrClick(k); }));
    o->addLayout(gumbi);
    return w;
}

// palettes: refresh (three rows of four counters; the "changed" ones are never filled)
QWidget* zgradiOsvezevanjePalet(TVezi& v, TKVS& k) {
    auto* w = new QWidget;
    TabOsvPal& t = k.tabOsvPal;
    auto* o = new QVBoxLayout(w);
    auto* mreza = new QGridLayout;
    // one heading over each column of boxes (spaces in one label did not line up)
    int stolpec = 1;
    for (const char* naslov : {"vseh", "novih", "popravljenih", "napak"})
        mreza->addWidget(new QLabel(QLatin1String(naslov), w), 0, stolpec++);
    // Each row is a table name followed by its four counters, in the order of the headings.
    const std::pair<const char*, std::array<std::pair<const char*, QString*>, 4>> vrste[] = {
        {"PALETE",
         {{{"edPalVseh", &t.edPalVseh},
           {"edPalN", &t.edPalN},
           {"edPalPopr", &t.edPalPopr},
           {"edPalNap", &t.edPalNap}}}},
        {"PO116NHC",
         {{{"ed116Vseh", &t.ed116Vseh},
           {"ed116N", &t.ed116N},
           {"ed116Popr", &t.ed116Popr},
           {"ed116Nap", &t.ed116Nap}}}},
        {"STORITVE",
         {{{"ed011Vseh", &t.ed011Vseh},
           {"ed011N", &t.ed011N},
           {"ed011Popr", &t.ed011Popr},
           {"ed011Nap", &t.ed011Nap}}}}};
    int vrsta = 1;
    for (const auto& [napis, polja] : vrste) {
        mreza->addWidget(new QLabel(QLatin1String(napis), w), vrsta, 0);
        // Restarts at column 1 for each row, shadowing the heading counter above.
        int stolpec = 1;
        for (const auto& [ime, polje] : polja)
            mreza->addWidget(v.stevec(w, ime, *polje), vrsta, stolpec++);
        ++vrsta;
    }
    o->addLayout(mreza);
    auto* bt =
        v.gumb(w, QStringLiteral("Osveži"), QStringLiteral("btOsvPAL"), [&k] { btOsvPALClick(k); });
    v.obModelu([bt, &t] { bt->setEnabled(t.btOsvPALEnabled); });
    o->addWidget(bt);
    o->addStretch();
    return w;
}
