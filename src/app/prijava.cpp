/*
 * Logs a run in to the database and loads what depends on the login. prijava fills the dialog
 * model from the current context and hands it to the UI; the handlers below connect, store the
 * credentials and close it, and prijava reads the outcome afterwards from the open session.
 * connectGeslo picks the password from a chain of sources and records which source gave it. The
 * rest read the multi-installation setup from a local file and from ZEVO_INSTALATIONS, and pass
 * the user's init parameter to the database.
 */
#include "prijava.h"
#include "ukaznavrstica.h"

#include "ini.h"
#include "kontekst.h"
#include "kript.h"
#include "napaka.h"
#include "nastavitve.h"
#include "odkrivanje.h"
#include "storitve.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

QString fiksnoGeslo(const QString& koda) {
    // Kept in the settings file; these defaults are the values the installations were given.
    static const char* privzeta[] = {"BRENT47", "FOLKA68", "PLOM7315", "GRAT8426"};
    // Only one digit from 1 to 4 is a code. The digit picks the default by position ('3' gives the
    // third), which is used when the settings section has no key of that name.
    if (koda.size() != 1 || koda[0] < u'1' || koda[0] > u'4') return {};
    TIni ini(potIni());
    return ini.beri(QStringLiteral("FIKSNA_GESLA"), koda,
                    QString::fromLatin1(privzeta[koda[0].unicode() - '1']));
}

QStringList seznamAliasov() {
    odkrijAliase(); // tnsnames.ora and the ODBC data sources, read anew for each login
    return TAliasi::zdruzi(TAliasi::globalni().imena());
}

void prijava(TKVS& kvs) {
    if (kvs.p_prenosTece) return; // a new login would close the running transfer's session
    kvs.fmConnectOn = std::make_unique<TfmConnectOn>();
    TfmConnectOn& dlg = *kvs.fmConnectOn;
    // Outside a multi-installation run the auto-login flag is used up here: it moves to
    // p_autoConnect for this dialog and is cleared, so the next login waits for the operator.
    if (!kvs.currMoreInstall) {
        kvs.p_autoConnect = kvs.pautoG;
        kvs.pautoG = false;
    }
    dlg.edUser = kvs.currUser;
    dlg.edPassword = kvs.currPassword;
    dlg.cbDatabases = kvs.currServer;
    // The UI returns once the dialog is done. Success is then read from the session, not from the
    // dialog's fields.
    kvs.ui.prijavniDialog(kvs, dlg);
    const bool povezano = kvs.osOracle.odprta();
    kvs.omogociMeni(povezano);
    // The caption names the server even when the login failed.
    kvs.caption = kvs.pOrgMainCaption + QStringLiteral("       ") + kvs.currServer.toUpper();
    if (!povezano) return;
    try {
        // the user is bound, not pasted into the text
        TPoizvedba& q = kvs.quDyn1;
        q.zapri();
        q.izbrisiSpremenljivke();
        q.sqlNastavi(
            QStringLiteral("select USERDEF1 from homa.ISEC_USERS where upper(username) = :upor"));
        q.nastavi(QStringLiteral("upor"), kvs.currUser.toUpper());
        q.odpri();
        // Without a row, currInitParam keeps its earlier value, as it does on a database error.
        if (!q.eof()) kvs.currInitParam = q.polje(QStringLiteral("USERDEF1")).tekst();
        q.zapri();
    } catch (const EBazaNapaka&) {
        // a missing table or row leaves the parameter as it was
    }
}

void prijavaFormActivate(TKVS& kvs, TfmConnectOn& dlg) {
    dlg.lConnect = false;
    dlg.edUser = kvs.currUser;
    dlg.edPassword = kvs.currPassword;
    dlg.cbDatabasesItems = seznamAliasov();
    // an alias the list does not hold is kept: the login then says which one it could not find
    dlg.cbDatabases = kvs.currServer;
    kvs.ui.obdelajSporocila();
    // Auto-connect is armed only with a remembered password; tiAutoTimer then disarms it and
    // connects once.
    if (!dlg.edPassword.isEmpty() && kvs.p_autoConnect) dlg.tiAutoEnabled = true;
}

void btConnectClick(TKVS& kvs, TfmConnectOn& dlg) {
    dlg.lConnect = false;
    // The old session is closed first, so a failed attempt leaves the program with no connection.
    kvs.osOracle.zapri();
    kvs.osOracle.uporabnik = dlg.edUser;
    kvs.osOracle.geslo = dlg.edPassword;
    kvs.osOracle.baza = dlg.cbDatabases;
    try {
        kvs.osOracle.odpri();
    } catch (const EBazaNapaka& e) {
        // The database's reason is kept for later messages, while the window shows only a generic
        // refusal; zaprt stays false, so the dialog stays open for another try.
        kvs.p_razlogPrijave = e.sporocilo();
        kvs.ui.sporociloOkno(QStringLiteral("NEDOVOLJEN DOSTOP"));
        return;
    }
    kvs.p_razlogPrijave.clear();
    dlg.lConnect = true;
    kvs.currPassword = dlg.edPassword;
    kvs.currServer = dlg.cbDatabases;
    kvs.currUser = dlg.edUser;
    if (dlg.cbShraniNastavitev) ShraniNastavitev(kvs);
    kvs.currUser = dlg.edUser;
    kvs.currServer = dlg.cbDatabases;
    try {
        // Whether zevo_kvs can be read decides p_kvsShrani, which shranivZEVOKVS and
        // preberiZadnjeOsvezitve check before they touch that table.
        kvs.quZEVO_KVS.zapri();
        kvs.quZEVO_KVS.sqlNastavi(QStringLiteral("select * from zevo_util.zevo_kvs"));
        kvs.quZEVO_KVS.odpri();
        kvs.p_kvsShrani = true;
        kvs.quZEVO_KVS.zapri();
    } catch (const EBazaNapaka&) {
        kvs.p_kvsShrani = false;
    }
    dlg.zaprt = true;
}

void tiAutoTimer(TKVS& kvs, TfmConnectOn& dlg) {
    dlg.tiAutoEnabled = false;
    btConnectClick(kvs, dlg);
}

void btExitClick(TKVS&, TfmConnectOn& dlg) {
    dlg.zaprt = true;
}

void connectGeslo(TKVS& kvs, const QString& instanca, const QString& upor, const QString& sGeslo,
                  QString& geslo) {
    // what the operator names explicitly wins: the command file's word, then the command line's
    // file, then the environment, then the store; the source is kept for a refused login's
    // message (never the password)
    kvs.pautoG = true;
    // A word of two or more characters is the password itself. A single character is left for the
    // fixed-password codes further down.
    if (sGeslo.size() >= 2) {
        geslo = sGeslo;
        kvs.p_virGesla = QStringLiteral("ukazna datoteka");
        return;
    }
    if (!kvs.p_datotekaGesla.isEmpty() || qEnvironmentVariableIsSet("KVS_GESLO")) {
        QString napaka;
        // a file or the environment only: never the terminal here
        geslo = preberiGeslo(kvs.p_datotekaGesla.isEmpty() ? QString() : kvs.p_datotekaGesla,
                             QString(), napaka);
        kvs.p_virGesla = kvs.p_datotekaGesla.isEmpty()
                             ? QStringLiteral("KVS_GESLO")
                             : QStringLiteral("--datoteka-gesla ") + kvs.p_datotekaGesla;
        if (!napaka.isEmpty()) kvs.p_virGesla += QStringLiteral(": ") + napaka;
        kvs.pautoG = !geslo.isEmpty(); // a named source that fails is not passed over
        return;
    }
    // A password stored for this instance and user.
    const QString shranjeno = TKript::vzemiGeslo(instanca, upor);
    if (!shranjeno.isEmpty()) {
        geslo = shranjeno;
        kvs.p_virGesla = QStringLiteral("shranjeno v DURIDIR.INI");
        return;
    }
    // Reached only when nothing above gave a password. Here only a one-character word from '1' to
    // '4' gives a password; anything else ends with no password and pautoG cleared.
    const QString fiksno = fiksnoGeslo(sGeslo);
    if (!fiksno.isEmpty()) {
        geslo = fiksno;
        kvs.p_virGesla = QStringLiteral("FIKSNA_GESLA");
        return;
    }
    kvs.p_virGesla.clear();
    kvs.pautoG = false;
}

bool aliJeVecInstacijNaTrenutniInstanci(TKVS& kvs, const QString& alias) {
    QFile f(QDir::current().filePath(QStringLiteral("vecInstalacij")));
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) return false;
    // The file is read as Windows-1250 and every line is kept in meMU. The first line starting
    // with ALIAS= in any case decides, and it gives true when it holds TRUE anywhere: alias prod
    // with the line "PROD=True" gives true, while a missing file or line gives false.
    QStringDecoder d("windows-1250");
    kvs.meMU =
        QString(d.decode(f.readAll())).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    const QString iskano = alias.toUpper() + u'=';
    for (const QString& v : kvs.meMU) {
        const QString V = v.toUpper();
        if (V.startsWith(iskano)) return V.contains(QLatin1String("TRUE"));
    }
    return false;
}

void NapolniMUuser(TKVS& kvs) {
    // Single-installation defaults. Only a multi-installation run with a ZEVO_INSTALATIONS row for
    // currUser overrides them; database errors are not caught here.
    kvs.currInstanceAs = kvs.currServer;
    kvs.currUserAsHoma = QStringLiteral("HOMA");
    kvs.currUserAsRareri = QStringLiteral("RARERI");
    if (!kvs.currMoreInstall) return;
    TPoizvedba& q = kvs.quDyn;
    q.zapri();
    q.izbrisiSpremenljivke();
    q.sqlNastavi(QStringLiteral("select * from ZEVO_UTIL.ZEVO_INSTALATIONS where userName=:upor"));
    q.nastavi(QStringLiteral("upor"), kvs.currUser);
    q.odpri();
    if (!q.eof()) {
        kvs.currInstanceAs = q.polje(QStringLiteral("INSTANCE")).tekst();
        kvs.currUserAsHoma = q.polje(QStringLiteral("USER_HOMA")).tekst();
        kvs.currUserAsRareri = q.polje(QStringLiteral("USER_RARERI")).tekst();
    }
    q.zapri();
}

void naloziNamestitve(TKVS& kvs) {
    TPoizvedba& q = kvs.quDyn;
    q.zapri();
    q.izbrisiSpremenljivke();
    q.sqlNastavi(QStringLiteral("select * from ZEVO_UTIL.ZEVO_INSTALATIONS order by userIndex"));
    q.odpri();
    for (; !q.eof(); q.naslednja()) {
        // The count goes on from the current p_iMUStevecVseh, and slots are filled from index 1. A
        // row beyond MaxNamestitev closes the query and stops the run with an error.
        if (kvs.p_iMUStevecVseh >= TKVS::MaxNamestitev) {
            q.zapri();
            throw EKVSNapaka(QStringLiteral("V ZEVO_UTIL.ZEVO_INSTALATIONS je več kot %1 "
                                            "namestitev; samodejni zagon jih ne more izvesti.")
                                 .arg(TKVS::MaxNamestitev));
        }
        const size_t n = static_cast<size_t>(++kvs.p_iMUStevecVseh);
        kvs.bUserHoma[n] = {q.polje(QStringLiteral("user_Homa")).tekst(),
                            q.polje(QStringLiteral("pass_Homa")).tekst()};
        kvs.bUserRareri[n] = {q.polje(QStringLiteral("user_Rareri")).tekst(),
                              q.polje(QStringLiteral("pass_Rareri")).tekst()};
        kvs.bInstance[n] = q.polje(QStringLiteral("instance")).tekst();
        kvs.bUserIndex[n] = static_cast<int>(q.polje(QStringLiteral("userIndex")).celo());
        kvs.bScriptStatus[n] = q.polje(QStringLiteral("LastScriptStatus")).tekst();
    }
    q.zapri();
}

void nastaviInitParam(TKVS& kvs) {
    // Without an open session nothing is sent. A failing call is swallowed, so the run goes on
    // without the parameter.
    if (!kvs.osOracle.odprta()) return;
    TPoizvedba& q = kvs.quDyn1;
    try {
        q.zapri();
        q.izbrisiSpremenljivke();
        q.sqlPocisti();
        q.sqlDodaj(QStringLiteral("begin "));
        // the parameter comes from the database: bound, not pasted
        q.sqlDodaj(zamenjave(kvs, QStringLiteral(" homa.pckLogParam.initParam(:param); ")));
        q.sqlDodaj(QStringLiteral("end; "));
        q.nastavi(QStringLiteral("param"), kvs.currInitParam);
        q.izvedi();
    } catch (const EBazaNapaka&) {
    }
}
