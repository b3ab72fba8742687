#pragma once

#include "prijava.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QTimer>

class QComboBox;
class QCheckBox;
class QLineEdit;
class QTableView;
class TKVS;
class TXBase;

// The login dialog "Connect" over the core's dialog model and logic.
class TPrijavniDialog : public QDialog {
    Q_OBJECT
public:
    TPrijavniDialog(TKVS& kvs, TfmConnectOn& model, QWidget* stars = nullptr);
    QTimer tiAuto;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void vModel();
    void izModela();
    void poskusi();
    TKVS& fKvs;
    TfmConnectOn& fM;
    QLineEdit* edUser;
    QLineEdit* edPassword;
    QComboBox* cbDatabases;
    QCheckBox* cbShraniNastavitev;
    bool fAktiviran = false;
};

// The result viewer "Spremembe".
class TfmResult : public QDialog {
    Q_OBJECT
public:
    explicit TfmResult(const QString& besedilo, QWidget* stars = nullptr);
};

// The records of a DBF table, read when the grid asks for them: a table of a million rows
// opens at once. Edits are written back to the record.
class TModelDBF : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TModelDBF(TXBase& tabela, QObject* stars = nullptr);
    int rowCount(const QModelIndex& = {}) const override;
    int columnCount(const QModelIndex& = {}) const override;
    QVariant data(const QModelIndex& i, int vloga) const override;
    bool setData(const QModelIndex& i, const QVariant& v, int vloga) override;
    Qt::ItemFlags flags(const QModelIndex& i) const override;
    QVariant headerData(int s, Qt::Orientation o, int vloga) const override;
    bool spremenjeno() const { return fSpremenjeno; } // an edit was posted

private:
    TXBase& fT;
    bool fSpremenjeno = false;
};

// The DBF viewer "Pregled in popravljanje DBF-tabel": grid, record navigator, "Izhod".
class TfmDBF : public QDialog {
    Q_OBJECT
public:
    explicit TfmDBF(TXBase& tabela, QWidget* stars = nullptr);
    QTableView* dbgDBF;
    TModelDBF* model;
};
