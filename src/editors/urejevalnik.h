#pragma once
// The structure editors' models and events, without a window: the general editor (TfmNastavi,
// a .str with key, auto numbering and master columns) and the master/detail editor
// (TfmNastMast, a .mst). Both propose a structure from the data dictionary, let the operator
// adjust it, write the structure text and create the table's empty transfer DBF.

#include "tabele.h"
#include "xbase.h"

#include <QString>
#include <QStringList>

#include <vector>

class TKVS;

// A row of the column grid sgCol: "PR", "UPD", "Kolona", "Tip", "Dol", "Dec", "Null",
// "odv-kolona", "odv-tabela" (the master/detail editor shows the first five).
struct TVrsticaMreze {
    QString pr, upd, kolona, tip, dol, dec, nul, mKolona, mTabela;
};

// What both dialogs hold.
struct TUrejevalnik {
    QString trenUser, trenTabeleUser;
    std::vector<tipDBFStruktura> prAStr; // the fields of the DBF to create
    int prPoz = 0;                       // the last used entry of prAStr
    QString edUser;                      // the user box: its text and list
    QStringList edUserSeznam;
    QString edTabela; // the table box
    QStringList edTabelaSeznam;
    QStringList sgColGlava;           // the grid's header
    std::vector<TVrsticaMreze> sgCol; // one row per column
    QStringList mePregled;            // the page "Pregled strukturne datoteke"
    int pcStran = 0;                  // 0: the columns, 1: the text
    bool btShraniEnabled = true;      // off while the text holds what the transfer cannot carry
    bool zaprt = false;
};

// General structure editor "Nastavi strukturo prenosa".
struct TfmNastavi : TUrejevalnik {
    QString naslov = QStringLiteral("Nastavi strukturo prenosa");
    QStringList prMastStr; // master tables met in the grid
    TXBase tmpDataSet;     // opens master DBFs
    QStringList meKljuc;   // key lines "name type"
    QString edAuto;        // the auto field box
    QStringList edAutoSeznam;
    QStringList meSekvenca; // the statement box with its label "Sekvenca"
    bool meSekvencaVisible = false;
};

// Master/detail structure editor "Nastavi strukturo prenosa za Master/Detail".
struct TfmNastMast : TUrejevalnik {
    QString naslov = QStringLiteral("Nastavi strukturo prenosa za Master/Detail");
};

// The structure file's type word: INTEGER for a NUMBER of scale 0, the type otherwise.
QString besedaTipa(const QString& tip, const QString& decimalk);

// --- events of the general editor ---
void FormCreate(TKVS& kvs, TfmNastavi& m);
void edUserExit(TKVS& kvs, TUrejevalnik& m);
void edTabelaEnter(TKVS& kvs, TUrejevalnik& m);
void edTabelaExit(TUrejevalnik& m);
void edTabelaChange(TKVS& kvs, TfmNastavi& m);
void sgColClick(TUrejevalnik& m, int vrstica, int stolpec);
void edAutoChange(TfmNastavi& m);
void edAutoExit(TKVS& kvs, TfmNastavi& m);
void btPripraviClick(TKVS& kvs, TfmNastavi& m);
void btShraniClick(TKVS& kvs, TfmNastavi& m);
void spOpenFileClick(TKVS& kvs, TfmNastavi& m);
void btIzhodClick(TUrejevalnik& m);

// --- events of the master/detail editor ---
void FormCreate(TKVS& kvs, TfmNastMast& m);
void edUserChange(TUrejevalnik& m);
void edTabelaChange(TKVS& kvs, TfmNastMast& m);
void btPripraviClick(TKVS& kvs, TfmNastMast& m);
void btShraniClick(TKVS& kvs, TfmNastMast& m);
void spOpenFileClick(TKVS& kvs, TfmNastMast& m);
