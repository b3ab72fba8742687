// The fixed families' pages, on the binders of the other pages: a widget per page-model member,
// named like it; read-only counters silver.
#include "strani_okna.h"

#include "sks.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QLineEdit* TVezi::stevec(QWidget* p, const char* ime, QString& polje) {
    auto* e = urejanje(imenovan(new QLineEdit(p), ime), polje, true);
    e->setStyleSheet(QStringLiteral("background: silver"));
    return e;
}

QGroupBox* TVezi::stiriStevci(QWidget* p, const QString& naslov,
                              const std::array<std::pair<const char*, QString*>, 4>& stevci) {
    static const char* const napisi[] = {"Števec: ", "Novih:", "Popravkov", "Napak:"};
    auto* gb = new QGroupBox(naslov, p);
    auto* m = new QGridLayout(gb);
    for (int i = 0; i < 4; ++i) {
        m->addWidget(new QLabel(QString::fromUtf8(napisi[i]), gb), 0, i);
        m->addWidget(stevec(gb, stevci[static_cast<size_t>(i)].first,
                            *stevci[static_cast<size_t>(i)].second),
                     1, i);
    }
    return gb;
}

QPushButton* TVezi::prekini(QWidget* p, const char* ime, std::function<void()> f) {
    // straight to the handler: it must work while the run processes messages
    auto* b = imenovan(new QPushButton(QStringLiteral("Prekini"), p), ime);
    QObject::connect(b, &QPushButton::clicked, fLastnik, std::move(f));
    return b;
}

// code-list preparation
QWidget* zgradiPripravoSKS(TVezi& v, TKVS& k) {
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
    o->addWidget(v.stiriStevci(w, QStringLiteral("Glave šifrantov"),
                               {{{"edStGlSKS", &t.edStGlSKS},
                                 {"edInsGlSKS", &t.edInsGlSKS},
                                 {"edUpdGlSKS", &t.edUpdGlSKS},
                                 {"edErrGlSKS", &t.edErrGlSKS}}}));
    o->addWidget(v.stiriStevci(w, QStringLiteral("Vrednosti"),
                               {{{"edStVrSKS", &t.edStVrSKS},
                                 {"edInsVrSKS", &t.edInsVrSKS},
                                 {"edUpdVrSKS", &t.edUpdVrSKS},
                                 {"edErrVrSKS", &t.edErrVrSKS}}}));
    auto* f = new QFormLayout;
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
    gumbi->addWidget(v.prekini(w, "btSKSPrekini", [&k] { btSKSPrekiniClick(k); }));
    o->addLayout(gumbi);
    o->addStretch();
    return w;
}
