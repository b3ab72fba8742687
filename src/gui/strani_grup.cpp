// The groups' pages: the settings memo with its two buttons, and the refresh's ten rows of four
// counters (the page's order; the run goes in its own).
#include "strani_okna.h"

#include "grupe023.h"
#include "grupe_prenos.h"
#include "kontekst.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <array>
#include <vector>

namespace {

using TPolje = std::pair<const char*, QString*>;
using TVrsta = std::pair<const char*, std::array<TPolje, 4>>;

// Rows of four read-only counters under the captions "vseh", "novih", "popravljenih", "napak".
QGridLayout* mrezaStevcev(TVezi& v, QWidget* w, const std::vector<TVrsta>& vrste) {
    // Row 0 holds the four captions in columns 1 to 4 and leaves column 0 empty, so the row
    // captions below line up under that blank corner.
    auto* mreza = new QGridLayout;
    int stolpec = 1;
    for (const char* n : {"vseh", "novih", "popravljenih", "napak"})
        mreza->addWidget(new QLabel(QLatin1String(n), w), 0, stolpec++);
    int vrsta = 1;
    // Each entry becomes one grid row from row 1 on, in the vector's order. Its caption goes in
    // column 0 and its four fields go in columns 1 to 4 in array order. With ten entries the grid
    // has rows 0 to 10.
    for (const auto& [napis, polja] : vrste) {
        mreza->addWidget(new QLabel(QLatin1String(napis), w), vrsta, 0);
        int s = 1;
        // The field's position in the array fixes its column, so every row must list its fields in
        // the same order as the captions. ime becomes the counter's object name.
        for (const auto& [ime, polje] : polja)
            mreza->addWidget(v.stevec(w, ime, *polje), vrsta, s++);
        ++vrsta;
    }
    // The grid has no parent yet; the caller's addLayout takes it over.
    return mreza;
}

} // namespace

QWidget* zgradiPripravoGrup(TVezi& v, TKVS& k) {
    auto* w = new QWidget;
    // t and k are captured by reference in the button and model callbacks below, so the TKVS must
    // outlive this page's widgets.
    TabPrGrupe& t = k.tabPrGrupe;
    auto* o = new QVBoxLayout(w);
    o->addWidget(new QLabel(t.naslov, w));
    // Stretch factor 1 lets the memo take all spare height, while the heading and the button row
    // keep their natural size.
    o->addWidget(v.memo(w, "meGrupInit", t.meGrupInit), 1);
    auto* gumbi = new QHBoxLayout;
    // Toggles of the box are written into t.cbPartentHCs, and the model value is copied back into
    // the box, as kljukica does for every box it binds.
    auto* starsi =
        v.kljukica(v.imenovan(new QCheckBox(QStringLiteral("Nadrejeni HCji"), w), "cbPartentHCs"),
                   t.cbPartentHCs);
    starsi->setToolTip(QStringLiteral("Vzami tudi nadrejene HCje iz seznama HCjev v grupi"));
    gumbi->addWidget(starsi);
    auto* bt = v.gumb(w, QStringLiteral("Pripravi"), QStringLiteral("btPrGrupe"),
                      [&k] { btPrGrupeClick(k); });
    // The button's enabled state follows t.btPrGrupeEnabled each time this callback runs. bt is
    // captured as a pointer and t by reference.
    v.obModelu([bt, &t] { bt->setEnabled(t.btPrGrupeEnabled); });
    gumbi->addWidget(bt);
    gumbi->addWidget(v.gumb(w, QStringLiteral("Shrani inicializacijo"),
                            QStringLiteral("btShrGrupeInit"), [&k] { btShrGrupeInitClick(k); }));
    o->addLayout(gumbi);
    return w;
}

QWidget* zgradiOsvezevanjeGrup(TVezi& v, TKVS& k) {
    auto* w = new QWidget;
    TabOsveziGrupe& t = k.tabOsveziGrupe;
    auto* o = new QVBoxLayout(w);
    // The vector is local and dies on return, but each pointer in it aims at a field of t. The
    // counters are bound to those fields, not to the vector.
    const std::vector<TVrsta> vrste = {
        {"GRUPE",
         {{{"edGrupeVseh", &t.edGrupeVseh},
           {"edGrupeNovih", &t.edGrupeNovih},
           {"edGrupePopr", &t.edGrupePopr},
           {"edGrupeNap", &t.edGrupeNap}}}},
        {"AKTIVNOSTI",
         {{{"edAktVseh", &t.edAktVseh},
           {"edAktNovih", &t.edAktNovih},
           {"edAktPopr", &t.edAktPopr},
           {"edAktNap", &t.edAktNap}}}},
        {"PO061GRP",
         {{{"ed061Vseh", &t.ed061Vseh},
           {"ed061Novih", &t.ed061Novih},
           {"ed061Popr", &t.ed061Popr},
           {"ed061Nap", &t.ed061Nap}}}},
        {"HC-ji",
         {{{"ed055KVseh", &t.ed055KVseh},
           {"ed055KNovih", &t.ed055KNovih},
           {"ed055KPopr", &t.ed055KPopr},
           {"ed055KNap", &t.ed055KNap}}}},
        {"PO061SPG",
         {{{"ed061SVseh", &t.ed061SVseh},
           {"ed061SNovih", &t.ed061SNovih},
           {"ed061SPopr", &t.ed061SPopr},
           {"ed061SNap", &t.ed061SNap}}}},
        {"PO065HC0",
         {{{"ed065Vseh", &t.ed065Vseh},
           {"ed065Novih", &t.ed065Novih},
           {"ed065Popr", &t.ed065Popr},
           {"ed065Nap", &t.ed065Nap}}}},
        {"PO055SHC",
         {{{"ed055SVseh", &t.ed055SVseh},
           {"ed055SNovih", &t.ed055SNovih},
           {"ed055SPopr", &t.ed055SPopr},
           {"ed055SNap", &t.ed055SNap}}}},
        {"KA062NHC",
         {{{"ed062Vseh", &t.ed062Vseh},
           {"ed062Novih", &t.ed062Novih},
           {"ed062Popr", &t.ed062Popr},
           {"ed062Nap", &t.ed062Nap}}}},
        {"KA055LAB",
         {{{"edLabVseh", &t.edLabVseh},
           {"edLabNovih", &t.edLabNovih},
           {"edLabPopr", &t.edLabPopr},
           {"edLabNap", &t.edLabNap}}}},
        {"KA062NHH",
         {{{"edNhhVseh", &t.edNhhVseh},
           {"edNhhNovih", &t.edNhhNovih},
           {"edNhhPopr", &t.edNhhPopr},
           {"edNhhNap", &t.edNhhNap}}}},
    };
    // Builds the caption row plus one row per entry, which is rows 1 to 10 here.
    o->addLayout(mrezaStevcev(v, w, vrste));
    auto* bt = v.gumb(w, QStringLiteral("Osveži"), QStringLiteral("btOsveziGrupe"),
                      [&k] { btOsveziGrupeClick(k); });
    // Same binding as on the preparation page, this time to t.btOsveziGrupeEnabled.
    v.obModelu([bt, &t] { bt->setEnabled(t.btOsveziGrupeEnabled); });
    o->addWidget(bt);
    // The trailing stretch keeps the grid and the button at the top when the page is taller than
    // its contents.
    o->addStretch();
    return w;
}

QWidget* zgradiPripravo023(TVezi& v, TKVS& k) {
    auto* w = new QWidget;
    TabPripr023& t = k.tabPripr023;
    auto* o = new QVBoxLayout(w);
    o->addWidget(new QLabel(t.naslov, w));
    // The memo takes the spare height through its stretch factor of 1, as on the groups'
    // preparation page.
    o->addWidget(v.memo(w, "meGrupInit023", t.meGrupInit023), 1);
    auto* gumbi = new QHBoxLayout;
    gumbi->addWidget(v.gumb(w, QStringLiteral("Pripravi"), QStringLiteral("btPripravi023"),
                            [&k] { btPripravi023Click(k); }));
    gumbi->addWidget(v.gumb(w, QStringLiteral("Shrani inicializacijo"),
                            QStringLiteral("btShrInit023"), [&k] { btShrInit023(k); }));
    o->addLayout(gumbi);
    return w;
}

QWidget* zgradiOsvezevanje023(TVezi& v, TKVS& k) {
    auto* w = new QWidget;
    TabOsvezi023& t = k.tabOsvezi023;
    auto* o = new QVBoxLayout(w);
    // Three entries, so the counter grid spans rows 0 to 3.
    const std::vector<TVrsta> vrste = {
        {"KA023GRO",
         {{{"ed023Vseh", &t.ed023Vseh},
           {"ed023Novih", &t.ed023Novih},
           {"ed023Popr", &t.ed023Popr},
           {"ed023Nap", &t.ed023Nap}}}},
        {"PO011HC0",
         {{{"edPo011Vseh", &t.edPo011Vseh},
           {"edPo011Novih", &t.edPo011Novih},
           {"edPo011Popr", &t.edPo011Popr},
           {"edPo011Nap", &t.edPo011Nap}}}},
        {"PO023GRP",
         {{{"edPo023Vseh", &t.edPo023Vseh},
           {"edPo023Novih", &t.edPo023Novih},
           {"edPo023Popr", &t.edPo023Popr},
           {"edPo023Nap", &t.edPo023Nap}}}},
    };
    o->addLayout(mrezaStevcev(v, w, vrste));
    auto* bt = v.gumb(w, QStringLiteral("Osveži"), QStringLiteral("btOsvezi023"),
                      [&k] { btOsvezi023Click(k); });
    // The button's enabled state is copied from t.btOsvezi023Enabled whenever the model callbacks
    // run.
    v.obModelu([bt, &t] { bt->setEnabled(t.btOsvezi023Enabled); });
    o->addWidget(bt);
    o->addStretch();
    return w;
}
