#pragma once

#include <QString>
#include <QStringList>

class TKVS;

// The login dialog's model: its fields and state; the window shows it, batch mode and the tests
// drive it directly.
struct TfmConnectOn {
    QString edUser, edPassword;
    QStringList cbDatabasesItems;
    QString cbDatabases; // the selected alias ("" when none is selected)
    bool cbShraniNastavitev = false;
    bool lConnect = false;
    bool tiAutoEnabled = false;
    bool zaprt = false; // the dialog closed itself after a successful connect
};

void prijava(TKVS& kvs);
void prijavaFormActivate(TKVS& kvs, TfmConnectOn& dlg);
void btConnectClick(TKVS& kvs, TfmConnectOn& dlg);
void tiAutoTimer(TKVS& kvs, TfmConnectOn& dlg);
void btExitClick(TKVS& kvs, TfmConnectOn& dlg);

void connectGeslo(TKVS& kvs, const QString& instanca, const QString& upor, const QString& sGeslo,
                  QString& geslo);
bool aliJeVecInstacijNaTrenutniInstanci(TKVS& kvs, const QString& alias);
void NapolniMUuser(TKVS& kvs);
void naloziNamestitve(TKVS& kvs);
void nastaviInitParam(TKVS& kvs);
// The aliases the login offers: sorted, without duplicates.
QStringList seznamAliasov();
// The fixed password of a one-character code "1" to "4" (settings section [FIKSNA_GESLA]).
QString fiksnoGeslo(const QString& koda);
