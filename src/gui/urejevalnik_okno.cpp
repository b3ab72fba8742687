/*
 * Builds the structure editor dialog over one of two models, chosen by `mast`, and keeps the
 * widgets and that model in step. Each user event writes into the model and, through izvedi, runs
 * the model's handler, shows any std::exception in the error box, refills every widget with
 * izModela and closes the dialog once the model sets zaprt. While izModela fills the widgets,
 * fPolnjenje is set, so the signals raised by that filling change nothing. The model also picks
 * the visible page and whether Shrani is enabled.
 */
#include "urejevalnik_okno.h"

#include "kontekst.h"
#include "napaka.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// A box's "entered" event: focus into its line.
class TVstop : public QObject {
public:
    TVstop(QObject* stars, std::function<void()> f) : QObject(stars), fF(std::move(f)) {}
    // Returning false lets the focus event reach the line edit as usual; the filter only adds the
    // call.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::FocusIn) fF();
        return false;
    }

private:
    std::function<void()> fF;
};

// The choices come from the model. NoInsert keeps Enter from adding typed text as an item, so the
// items stay equal to the model's list that izModela compares against.
QComboBox* polje(QWidget* p, const char* ime) {
    auto* c = new QComboBox(p);
    c->setEditable(true);
    c->setObjectName(QLatin1String(ime));
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

QPushButton* gumbOkna(QWidget* p, const QString& napis, const char* ime) {
    auto* b = new QPushButton(napis, p);
    b->setObjectName(QLatin1String(ime));
    // Enter in the grid or a field is typing, not the first button's click (a file dialog)
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

} // namespace

// Page 0 is the columns and page 1 the preview, since the model's pcStran indexes fStrani. In the
// master/detail variant the key, auto and sequence widgets are never created and stay null, so
// each use of them sits behind !mast or !fMast.
TUrejevalnikOkno::TUrejevalnikOkno(TKVS& kvs, bool mast, QWidget* stars)
    : QDialog(stars), fKvs(kvs), fMast(mast) {
    setObjectName(mast ? QStringLiteral("TfmNastMast") : QStringLiteral("TfmNastavi"));
    setWindowTitle(mast ? fNastMast.naslov : fNastavi.naslov);
    setModal(true);
    setMinimumSize(760, 560);
    auto* o = new QVBoxLayout(this);
    fStrani = new QStackedWidget(this);
    fStrani->setObjectName(QStringLiteral("pcStrani"));
    o->addWidget(fStrani);

    // page 1: the columns
    auto* s1 = new QWidget;
    auto* o1 = new QVBoxLayout(s1);
    auto* obrazec = new QFormLayout;
    fUser = polje(s1, "edUser");
    fTabela = polje(s1, "edTabela");
    obrazec->addRow(QStringLiteral("Uporabnik:"), fUser);
    obrazec->addRow(QStringLiteral("Tabela:"), fTabela);
    o1->addLayout(obrazec);
    fMreza = new QTableWidget(s1);
    fMreza->setObjectName(QStringLiteral("sgCol"));
    fMreza->verticalHeader()->setVisible(false);
    o1->addWidget(fMreza, 1);
    if (!mast) {
        auto* spodaj = new QFormLayout;
        fKljuc = new QPlainTextEdit(s1);
        fKljuc->setObjectName(QStringLiteral("meKljuc"));
        fKljuc->setMaximumHeight(60);
        fAuto = polje(s1, "edAuto");
        fSekvencaNapis = new QLabel(QStringLiteral("Sekvenca"), s1);
        fSekvenca = new QPlainTextEdit(s1);
        fSekvenca->setObjectName(QStringLiteral("meSekvenca"));
        fSekvenca->setMaximumHeight(70);
        spodaj->addRow(QStringLiteral("Ključ:"), fKljuc);
        spodaj->addRow(QStringLiteral("Avtomatsko polje:"), fAuto);
        spodaj->addRow(fSekvencaNapis, fSekvenca);
        o1->addLayout(spodaj);
    }
    auto* g1 = new QHBoxLayout;
    auto* odpri = gumbOkna(s1, QStringLiteral("Odpri"), "spOpenFile");
    auto* pripravi = gumbOkna(s1, QStringLiteral("Pripravi"), "btPripravi");
    auto* izhod1 = gumbOkna(s1, QStringLiteral("Izhod"), "btIzhod");
    g1->addWidget(odpri);
    g1->addStretch();
    g1->addWidget(pripravi);
    g1->addWidget(izhod1);
    o1->addLayout(g1);
    fStrani->addWidget(s1);

    // page 2: "Pregled strukturne datoteke"
    auto* s2 = new QWidget;
    auto* o2 = new QVBoxLayout(s2);
    o2->addWidget(new QLabel(QStringLiteral("Pregled strukturne datoteke"), s2));
    fPregled = new QPlainTextEdit(s2);
    fPregled->setObjectName(QStringLiteral("mePregled"));
    fPregled->setReadOnly(true);
    fPregled->setLineWrapMode(QPlainTextEdit::NoWrap);
    o2->addWidget(fPregled, 1);
    auto* g2 = new QHBoxLayout;
    auto* nazaj = gumbOkna(s2, QStringLiteral("Nazaj"), "btNazaj");
    auto* shrani = gumbOkna(s2, QStringLiteral("Shrani"), "btShrani");
    auto* izhod2 = gumbOkna(s2, QStringLiteral("Izhod"), "btIzhod2");
    g2->addWidget(nazaj);
    g2->addStretch();
    g2->addWidget(shrani);
    g2->addWidget(izhod2);
    o2->addLayout(g2);
    fStrani->addWidget(s2);

    // events
    auto ob = [this](auto f) {
        return [this, f] {
            if (!fPolnjenje) izvedi(f);
        };
    };
    // The typed user goes into the model on every change, but only the master/detail model reacts
    // at once; both run edUserExit when editing finishes.
    connect(fUser, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        if (fPolnjenje) return;
        model().edUser = t;
        if (fMast) edUserChange(model());
    });
    connect(fUser->lineEdit(), &QLineEdit::editingFinished, this,
            ob([this] { edUserExit(fKvs, model()); }));
    // The filter is parented to the dialog, so it is deleted with it.
    fTabela->lineEdit()->installEventFilter(
        new TVstop(this, ob([this] { edTabelaEnter(fKvs, model()); })));
    auto tabela = [this] {
        edTabelaExit(model());
        if (fMast)
            edTabelaChange(fKvs, fNastMast);
        else
            edTabelaChange(fKvs, fNastavi);
    };
    // Picking a list item stores it and loads the table at once.
    connect(fTabela, &QComboBox::textActivated, this, [this, tabela](const QString& t) {
        if (fPolnjenje) return;
        model().edTabela = t;
        izvedi(tabela);
    });
    // Leaving the field reloads only when the text differs from the model, so a table already
    // taken by textActivated, or left unchanged, is not loaded twice.
    connect(fTabela->lineEdit(), &QLineEdit::editingFinished, this, [this, tabela] {
        if (fPolnjenje || fTabela->currentText() == model().edTabela) return;
        model().edTabela = fTabela->currentText();
        izvedi(tabela);
    });
    // The wrapped handler is built per click so that it captures the cell, then called
    // immediately.
    connect(fMreza, &QTableWidget::cellClicked, this,
            [this, ob](int r, int c) { ob([this, r, c] { sgColClick(model(), r, c); })(); });
    // Only columns 7 and 8 are editable (see izModela). Their text is stored upper-cased without
    // izvedi, so the cell keeps the typed case until the next refill; rows past the model's list
    // are ignored.
    connect(fMreza, &QTableWidget::cellChanged, this, [this](int r, int c) {
        if (fPolnjenje || r >= static_cast<int>(model().sgCol.size())) return;
        TVrsticaMreze& v = model().sgCol[static_cast<size_t>(r)];
        const QString t = fMreza->item(r, c)->text().toUpper();
        if (c == 7) v.mKolona = t;
        if (c == 8) v.mTabela = t;
    });
    if (!mast) {
        // Empty lines are dropped by the split, so blank lines never reach the model.
        connect(fKljuc, &QPlainTextEdit::textChanged, this, [this] {
            if (!fPolnjenje)
                fNastavi.meKljuc = fKljuc->toPlainText().split(u'\n', Qt::SkipEmptyParts);
        });
        connect(fSekvenca, &QPlainTextEdit::textChanged, this, [this] {
            if (!fPolnjenje)
                fNastavi.meSekvenca = fSekvenca->toPlainText().split(u'\n', Qt::SkipEmptyParts);
        });
        // Each keystroke runs edAutoChange through izvedi and so a full refill; that refill sets
        // the edit text with fPolnjenje on, so this slot does not fire again.
        connect(fAuto, &QComboBox::currentTextChanged, this, [this](const QString& t) {
            if (fPolnjenje) return;
            fNastavi.edAuto = t;
            izvedi([this] { edAutoChange(fNastavi); });
        });
        connect(fAuto->lineEdit(), &QLineEdit::editingFinished, this,
                ob([this] { edAutoExit(fKvs, fNastavi); }));
    }
    connect(pripravi, &QPushButton::clicked, this, ob([this] {
                if (fMast)
                    btPripraviClick(fKvs, fNastMast);
                else
                    btPripraviClick(fKvs, fNastavi);
            }));
    connect(shrani, &QPushButton::clicked, this, ob([this] {
                if (fMast)
                    btShraniClick(fKvs, fNastMast);
                else
                    btShraniClick(fKvs, fNastavi);
            }));
    connect(odpri, &QPushButton::clicked, this, ob([this] {
                if (fMast)
                    spOpenFileClick(fKvs, fNastMast);
                else
                    spOpenFileClick(fKvs, fNastavi);
            }));
    // Only the page index changes; the refill after ob switches fStrani back to page 0.
    connect(nazaj, &QPushButton::clicked, this, ob([this] { model().pcStran = 0; }));
    for (QPushButton* b : {izhod1, izhod2})
        connect(b, &QPushButton::clicked, this, ob([this] { btIzhodClick(model()); }));

    // The first fill also goes through izvedi, so a failing FormCreate is reported and the widgets
    // still show the model.
    izvedi([this] {
        if (fMast)
            FormCreate(fKvs, fNastMast);
        else
            FormCreate(fKvs, fNastavi);
    });
}

// Only std::exception is caught. The refill and the zaprt check follow whether f succeeded or
// threw, so a partly changed model is still shown, and a handler that set zaprt closes the dialog
// through accept().
void TUrejevalnikOkno::izvedi(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        fKvs.ui.napakaOkno(sporociloNapake(e));
    }
    izModela();
    if (model().zaprt) accept();
}

void TUrejevalnikOkno::izModela() {
    const TUrejevalnik& m = model();
    // Set for the whole refill, since each setter below may emit the signals connected in the
    // constructor.
    fPolnjenje = true;
    auto seznam = [](QComboBox* c, const QStringList& s, const QString& t) {
        QStringList zdaj;
        for (int i = 0; i < c->count(); ++i)
            zdaj << c->itemText(i);
        // Items are rebuilt only when the list differs, since clear() would drop the edit text;
        // the edit text is then set from the model in every case.
        if (zdaj != s) {
            c->clear();
            c->addItems(s);
        }
        c->setEditText(t);
    };
    seznam(fUser, m.edUserSeznam, m.edUser);
    seznam(fTabela, m.edTabelaSeznam, m.edTabela);
    // The header list sets the column count; cell c of a row takes celice[c], in the order pr,
    // upd, kolona, tip, dol, dec, nul, mKolona, mTabela.
    const int stolpcev = static_cast<int>(m.sgColGlava.size());
    fMreza->setColumnCount(stolpcev);
    fMreza->setHorizontalHeaderLabels(m.sgColGlava);
    fMreza->setRowCount(static_cast<int>(m.sgCol.size()));
    for (int r = 0; r < static_cast<int>(m.sgCol.size()); ++r) {
        const TVrsticaMreze& v = m.sgCol[static_cast<size_t>(r)];
        const QString celice[] = {v.pr,  v.upd, v.kolona,  v.tip,    v.dol,
                                  v.dec, v.nul, v.mKolona, v.mTabela};
        for (int c = 0; c < stolpcev; ++c) {
            // Fresh items on every refill; the table takes ownership of each one it is given.
            auto* i = new QTableWidgetItem(celice[c]);
            // the master columns are typed; the rest is the dictionary's or toggled by a click
            if (c < 7) i->setFlags(i->flags() & ~Qt::ItemIsEditable);
            fMreza->setItem(r, c, i);
        }
    }
    fMreza->resizeColumnsToContents();
    if (!fMast) {
        // Text is replaced only when it differs from the model's joined lines, so a refill while
        // typing keeps the cursor. A text with blank lines always differs and is rewritten without
        // them.
        if (fKljuc->toPlainText() != fNastavi.meKljuc.join(u'\n'))
            fKljuc->setPlainText(fNastavi.meKljuc.join(u'\n'));
        seznam(fAuto, fNastavi.edAutoSeznam, fNastavi.edAuto);
        if (fSekvenca->toPlainText() != fNastavi.meSekvenca.join(u'\n'))
            fSekvenca->setPlainText(fNastavi.meSekvenca.join(u'\n'));
        // The label and the memo are shown or hidden together.
        fSekvenca->setVisible(fNastavi.meSekvencaVisible);
        fSekvencaNapis->setVisible(fNastavi.meSekvencaVisible);
    }
    if (fPregled->toPlainText() != m.mePregled.join(u'\n'))
        fPregled->setPlainText(m.mePregled.join(u'\n'));
    // Shrani is found by the object name that gumbOkna gave it.
    findChild<QPushButton*>(QStringLiteral("btShrani"))->setEnabled(m.btShraniEnabled);
    fStrani->setCurrentIndex(m.pcStran);
    fPolnjenje = false;
}
