#pragma once
// The structure editors' modal dialogs over their models: two pages (the columns, and
// "Pregled strukturne datoteke"), every control named like its model member.

#include "urejevalnik.h"

#include <QDialog>

#include <functional>
#include <vector>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QStackedWidget;
class QTableWidget;
class TKVS;

class TUrejevalnikOkno : public QDialog {
    Q_OBJECT
public:
    // the general editor (TfmNastavi) or, with `mast`, the master/detail one (TfmNastMast)
    TUrejevalnikOkno(TKVS& kvs, bool mast, QWidget* stars = nullptr);
    void izModela();
    TUrejevalnik& model() { return fMast ? static_cast<TUrejevalnik&>(fNastMast) : fNastavi; }

private:
    void izvedi(const std::function<void()>& f);
    TKVS& fKvs;
    bool fMast;
    TfmNastavi fNastavi;
    TfmNastMast fNastMast;
    bool fPolnjenje = false; // the widgets being filled from the model: no events
    QStackedWidget* fStrani = nullptr;
    QComboBox *fUser = nullptr, *fTabela = nullptr, *fAuto = nullptr;
    QTableWidget* fMreza = nullptr;
    QPlainTextEdit *fKljuc = nullptr, *fSekvenca = nullptr, *fPregled = nullptr;
    QLabel* fSekvencaNapis = nullptr;
};
