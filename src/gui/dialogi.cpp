/*
 * Three Qt dialogs. TPrijavniDialog mirrors its widgets into a TfmConnectOn model: it copies the
 * widget values into the model before each handler runs, fills the widgets from the model after
 * activation, and accepts itself once a handler has set zaprt. TfmResult shows a text read-only.
 * TModelDBF presents an open TXBase table as a flat, editable table model, mapping row r to record
 * r+1 and column c to field c+1 and writing each edit straight to the table. TfmDBF shows that
 * model in a grid with first, previous, next and last buttons.
 */
#include "dialogi.h"

#include "kontekst.h"
#include "priprava.h"
#include "xbase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// Every widget carries an object name. The single-shot timer gives one automatic attempt half a
// second after the first show, and it starts only when the model asks for it.
TPrijavniDialog::TPrijavniDialog(TKVS& kvs, TfmConnectOn& model, QWidget* stars)
    : QDialog(stars), fKvs(kvs), fM(model) {
    setWindowTitle(QStringLiteral("Connect"));
    auto* o = new QFormLayout(this);
    edUser = new QLineEdit(this);
    edUser->setObjectName(QStringLiteral("edUser"));
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    cbDatabases = new QComboBox(this);
    cbDatabases->setObjectName(QStringLiteral("cbDatabases"));
    cbShraniNastavitev = new QCheckBox(QStringLiteral("Shrani nastavitev"), this);
    cbShraniNastavitev->setObjectName(QStringLiteral("cbShraniNastavitev"));
    o->addRow(QStringLiteral("Uporabnik:"), edUser);
    o->addRow(QStringLiteral("Geslo:"), edPassword);
    o->addRow(QStringLiteral("Baza:"), cbDatabases);
    o->addRow(cbShraniNastavitev);
    auto* gumbi = new QHBoxLayout;
    auto* btConnect = new QPushButton(QStringLiteral("&Prijava"), this);
    btConnect->setObjectName(QStringLiteral("btConnect"));
    btConnect->setDefault(true);
    auto* btExit = new QPushButton(QStringLiteral("&Izhod"), this);
    btExit->setObjectName(QStringLiteral("btExit"));
    gumbi->addWidget(btConnect);
    gumbi->addWidget(btExit);
    o->addRow(gumbi);
    tiAuto.setSingleShot(true);
    tiAuto.setInterval(500);
    // The widget values reach the model before btConnectClick reads it; poskusi then closes the
    // dialog only if the handler set zaprt, and otherwise the dialog stays open for another try.
    connect(btConnect, &QPushButton::clicked, this, [this] {
        vModel();
        btConnectClick(fKvs, fM);
        poskusi();
    });
    // Exit rejects the dialog whatever btExitClick did.
    connect(btExit, &QPushButton::clicked, this, [this] {
        btExitClick(fKvs, fM);
        reject();
    });
    connect(&tiAuto, &QTimer::timeout, this, [this] {
        vModel();
        tiAutoTimer(fKvs, fM);
        poskusi();
    });
}

// fAktiviran limits activation to the first show: showing the dialog again neither reruns
// prijavaFormActivate nor reloads the widgets. izModela comes after activation so that the widgets
// show what activation filled in.
void TPrijavniDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (fAktiviran) return;
    fAktiviran = true;
    prijavaFormActivate(fKvs, fM);
    izModela();
    if (fM.tiAutoEnabled) tiAuto.start();
}

void TPrijavniDialog::vModel() {
    fM.edUser = edUser->text();
    fM.edPassword = edPassword->text();
    fM.cbDatabases = cbDatabases->currentText();
    fM.cbShraniNastavitev = cbShraniNastavitev->isChecked();
}

void TPrijavniDialog::izModela() {
    edUser->setText(fM.edUser);
    edPassword->setText(fM.edPassword);
    // Cleared first so that repeated calls do not duplicate the list; a saved database missing
    // from the list gives index -1, which means no selection.
    cbDatabases->clear();
    cbDatabases->addItems(fM.cbDatabasesItems);
    cbDatabases->setCurrentIndex(static_cast<int>(fM.cbDatabasesItems.indexOf(fM.cbDatabases)));
    cbShraniNastavitev->setChecked(fM.cbShraniNastavitev);
}

void TPrijavniDialog::poskusi() {
    if (fM.zaprt) accept();
}

// The text is shown read-only and without wrapping; Izhod accepts the dialog.
TfmResult::TfmResult(const QString& besedilo, QWidget* stars) : QDialog(stars) {
    setWindowTitle(QStringLiteral("Spremembe"));
    auto* o = new QVBoxLayout(this);
    auto* meResult = new QPlainTextEdit(besedilo, this);
    meResult->setObjectName(QStringLiteral("meResult"));
    meResult->setReadOnly(true);
    meResult->setLineWrapMode(QPlainTextEdit::NoWrap);
    meResult->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    meResult->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    o->addWidget(meResult);
    auto* izhod = new QPushButton(QStringLiteral("Izhod"), this);
    izhod->setObjectName(QStringLiteral("btIzhod"));
    connect(izhod, &QPushButton::clicked, this, &QDialog::accept);
    o->addWidget(izhod, 0, Qt::AlignRight);
    resize(640, 480);
}

// Holds a reference, so the table must outlive the model.
TModelDBF::TModelDBF(TXBase& tabela, QObject* stars) : QAbstractTableModel(stars), fT(tabela) {}

int TModelDBF::rowCount(const QModelIndex& p) const {
    // A flat table: child indexes get no rows, and an inactive table shows none.
    return p.isValid() || !fT.Active() ? 0 : static_cast<int>(fT.RecordCount());
}

int TModelDBF::columnCount(const QModelIndex& p) const {
    return p.isValid() || !fT.Active() ? 0 : fT.FieldCount();
}

QVariant TModelDBF::data(const QModelIndex& i, int vloga) const {
    // Only the display and edit roles return a value.
    if (!i.isValid() || (vloga != Qt::DisplayRole && vloga != Qt::EditRole)) return {};
    // Reading moves the table's record pointer, hence the const_cast. The move is skipped when the
    // pointer already stands on row + 1, so the cells of row 4 all read record 5 after a single
    // move.
    auto& t = const_cast<TXBase&>(fT);
    if (t.Recno() != static_cast<std::uint32_t>(i.row() + 1)) t.GotoRecord(i.row() + 1);
    const int polje = i.column() + 1;
    return beriVrednost(t, polje, t.GetFieldType(polje));
}

bool TModelDBF::setData(const QModelIndex& i, const QVariant& v, int vloga) {
    if (!i.isValid() || vloga != Qt::EditRole) return false;
    fT.GotoRecord(i.row() + 1);
    const int polje = i.column() + 1;
    // Memo fields go through UpdateMemoData; every other field is written as text by field number.
    if (fT.GetFieldType(polje) == xbfMemo)
        fT.UpdateMemoData(polje, v.toString());
    else
        fT.PutFieldByNumber(polje, v.toString());
    // Each edit is posted at once rather than when the dialog closes, and fSpremenjeno records
    // that the table changed.
    fT.Post();
    fSpremenjeno = true;
    emit dataChanged(i, i);
    return true;
}

Qt::ItemFlags TModelDBF::flags(const QModelIndex& i) const {
    // Every cell is editable.
    return QAbstractTableModel::flags(i) | Qt::ItemIsEditable;
}

QVariant TModelDBF::headerData(int s, Qt::Orientation o, int vloga) const {
    if (vloga != Qt::DisplayRole) return {};
    // Rows are labelled from 1, matching the record numbers; columns are labelled by field name.
    if (o == Qt::Vertical) return s + 1;
    return const_cast<TXBase&>(fT).GetFieldName(s + 1);
}

TfmDBF::TfmDBF(TXBase& tabela, QWidget* stars) : QDialog(stars) {
    setWindowTitle(QStringLiteral("Pregled in popravljanje DBF-tabel"));
    auto* o = new QVBoxLayout(this);
    dbgDBF = new QTableView(this);
    dbgDBF->setObjectName(QStringLiteral("dbgDBF"));
    model = new TModelDBF(tabela, this);
    dbgDBF->setModel(model);
    dbgDBF->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    o->addWidget(dbgDBF);
    // the record navigator and "Izhod"
    auto* spodaj = new QHBoxLayout;
    // kam is 0 for first, 1 for previous, 2 for next and 3 for last. Moves clamp to the rows: with
    // 5 rows, next on row 4 stays on row 4. With no current cell, it counts from row 0, column 0,
    // and an empty table ignores the buttons.
    auto premakni = [this](int kam) {
        const int n = model->rowCount();
        if (n == 0) return;
        int r = dbgDBF->currentIndex().isValid() ? dbgDBF->currentIndex().row() : 0;
        r = kam == 0 ? 0 : kam == 3 ? n - 1 : std::clamp(r + (kam == 1 ? -1 : 1), 0, n - 1);
        dbgDBF->setCurrentIndex(model->index(r, std::max(0, dbgDBF->currentIndex().column())));
    };
    // Captions and object names are listed in kam order.
    const char* napisi[] = {"|<", "<", ">", ">|"};
    const char* imena[] = {"dbnPrvi", "dbnPrejsnji", "dbnNaslednji", "dbnZadnji"};
    for (int k = 0; k < 4; ++k) {
        auto* b = new QPushButton(QLatin1String(napisi[k]), this);
        b->setObjectName(QLatin1String(imena[k]));
        b->setFixedWidth(fontMetrics().horizontalAdvance(QStringLiteral("MMMM")));
        // Each button holds its own copy of premakni with its own k.
        connect(b, &QPushButton::clicked, this, [premakni, k] { premakni(k); });
        spodaj->addWidget(b);
    }
    spodaj->addStretch();
    auto* izhod = new QPushButton(QStringLiteral("Izhod"), this);
    izhod->setObjectName(QStringLiteral("btIzhod"));
    connect(izhod, &QPushButton::clicked, this, &QDialog::accept);
    spodaj->addWidget(izhod);
    o->addLayout(spodaj);
    resize(551, 598);
}
