/*
 * Drives the TKVS main object. The constructor ties every query to the one Oracle session.
 * FormCreate resets state and reads the settings and the command line. FormActivate logs in,
 * possibly from a command file's CONNECT line, and decides whether a timed run starts.
 * tiAutoStartTimer then runs the command lines once for each installation. Each line passes
 * through izvediVrstico, which parses it with razcleniUkaz and dispatches it; REFRESH and PREPARE
 * items go to the druzine registries, and failures are gathered by napakaUkaza. Button defaults,
 * error text, password masking and a SIGINT/SIGTERM stop flag are also here.
 */
#include "kontekst.h"

#include "besedilo.h"

#include "porocilo.h"

#include "aliasi_ini.h"
#include "dolgobesedilo.h"
#include "ini.h"
#include "kvs_verzija.h"
#include "napaka.h"
#include "nastavitve.h"
#include "prijava.h"
#include "storitve.h"
#include "verzija.h"
#include "zaklep.h"

#include <algorithm>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <csignal>
#include <map>
#include <signal.h>

int gumb::privzetRezultat(int g) {
    // OK, Da and Ponovi win in that order; after them comes the first present in the table. For
    // example, Ne|Preklici gives rNe, and an empty set gives rOK.
    if (g & OK) return rOK;
    if (g & Da) return rDa;
    if (g & Ponovi) return rPonovi;
    // otherwise the first button of the set
    const std::pair<int, int> vrstni[] = {{Ne, rNe},           {Preklici, rPreklici},
                                          {Prekini, rPrekini}, {Prezri, rPrezri},
                                          {Vse, rVse},         {Popravi, rPopravi}};
    for (const auto& [b, r] : vrstni)
        if (g & b) return r;
    return rOK;
}

int gumb::rezultatEsc(int g) {
    // Preklici is preferred over Ne, so Ne|Preklici gives rPreklici, while Da|Ne gives rNe. A set
    // of Da alone falls through to rPreklici.
    if (g & Preklici) return rPreklici;
    if (g & Ne) return rNe;
    if (g & Prezri) return rPrezri;
    if (g & OK) return rOK;
    return rPreklici; // the close box
}

QString sporociloNapake(const std::exception& e) {
    if (const auto* b = dynamic_cast<const EBazaNapaka*>(&e)) {
        // the failing statement travels with the database's words
        if (b->stavek().trimmed().isEmpty()) return b->sporocilo();
        // simplified() collapses the statement's line breaks and runs of spaces before it is cut
        // to 500 characters.
        return b->sporocilo() + QStringLiteral("\r\nStavek: ") + b->stavek().simplified().left(500);
    }
    if (const auto* k = dynamic_cast<const EKVSNapaka*>(&e)) return k->sporocilo();
    if (const auto* x = dynamic_cast<const EXBaseException*>(&e)) return x->sporocilo();
    return QString::fromUtf8(e.what());
}

TKVS::TKVS(TUIStoritve& u) : ui(u) {
    for (TPoizvedba* q :
         {&quDyn,     &quDyn1,     &quDyn2,      &quDyn3,    &quDyn4,          &quDyn5,
          &quDyn6,    &quDyn7,     &quDyn8,      &quDyn9,    &quDyn10,         &quDyn11,
          &quSeq,     &quSeq1,     &quSeq2,      &quSeq3,    &quSeq4,          &quTmp,
          &quCol,     &quZEVO_KVS, &quInsert,    &quInsert1, &quInsert2,       &quUpdate,
          &quUpdate1, &quUpdate2,  &quTemporary, &quSQL,     &quUpdateZevo_kvs})
        q->nastaviSejo(&osOracle);
    // quCol needs :upor and :tabela bound before it runs, and it returns the columns in their
    // table order.
    quCol.sqlDodaj(
        QStringLiteral("select * from all_tab_columns where owner=:upor and table_name=:tabela"));
    quCol.sqlDodaj(QStringLiteral("order by column_id"));
    caption = p_nizMain;
}

TKVS::~TKVS() = default;

QString TKVS::verzija() {
    return QStringLiteral(KVS_VERZIJA);
}

QDateTime TKVS::datumPrograma() {
    const QString exe =
        QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    return exe.isEmpty() ? QDateTime() : QFileInfo(exe).lastModified();
}

void TKVS::FormCreate(const QStringList& parametri) {
    // 1.–2.
    p_prvicNaFormi = true;
    // caption must already hold the base title here; p_nizMain keeps it for the titles built after
    // login.
    p_nizMain = caption;
    p_sl.clear();
    p_replikacija = p_kvsShrani = p_autoPrepare = false;
    // 3. the version and the date of the program's own file
    const TIFileInfo info(lastnaPot());
    // pOrgMainCaption is the base that CONNECT extends with user@server.
    pOrgMainCaption = caption + QStringLiteral("     Ver.%1 (%2) ")
                                    .arg(info.FsFileVersion,
                                         info.aiFileDate.toString(QStringLiteral("dd.MM.yyyy")));
    // 4. process-wide date format
    TXBase::setDatumskaOblika(QStringLiteral("DD.MM.YYYY"), u'.');
    // 5.
    currReplikacija = false;
    currInclude.clear();
    currTabela.clear();
    currUserAsHoma = QStringLiteral("HOMA");
    currUserAsRareri = QStringLiteral("RARERI");
    // 6. settings, and the aliases of [BAZE]
    naloziBaze(TAliasi::globalni(), potIni());
    preberiNastavitve(*this);
    // The warning waits until the settings are read and the window can show it.
    if (const QString o = opozoriloGesel(potIni()); !o.isEmpty()) ui.sporociloOkno(o);
    // 7.
    aktivnaStran = QStringLiteral("TabNull");
    currMainCaption = caption;
    // 8. the command line: at most six parameters
    const QStringList p = parametri.mid(0, 6);
    declRunParam = !p.isEmpty();
    if (declRunParam) {
        runParamType = p.value(0);
        runParamvalue1 = p.value(1);
        runParamvalue2 = p.value(2);
        runParamvalue3 = p.value(3);
        runParamvalue4 = p.value(4);
        runParamvalue5 = p.value(5);
        auto imenik = [](const QString& s) {
            QString d = lokalnaPot(s);
            // A non-empty directory gets a trailing "/" when it ends in no separator, e.g. "izvoz"
            // becomes "izvoz/", so file names can be appended directly.
            if (!d.isEmpty() && !d.endsWith(u'/') && !d.endsWith(u'\\')) d += u'/';
            return d;
        };
        if (p.size() >= 5) currSaveDir = currDirLog = imenik(runParamvalue4);
        if (p.size() >= 6) currDirLog = imenik(runParamvalue5);
    }
    // 9.
    pAutomatika = false;
    // The store is forgotten and marked unchanged, so it is read again from the new directories
    // and FormDestroy writes nothing unless a run changes it.
    FFileStringList.reset();
    p_shrambaSpremenjena = false;
    currInitParam = QStringLiteral("INT");
}

namespace {

// A command file: lines of windows-1250 or UTF-8 text; a relative name against the current
// directory.
QStringList beriUkaznoDatoteko(const QString& parameter) {
    // Drops the leading '@' and keeps at most 50 characters of the name.
    const QString ime = lokalnaPot(parameter.mid(1, 50));
    QFile f(QDir::current().absoluteFilePath(ime));
    if (!f.open(QIODevice::ReadOnly))
        throw EKVSNapaka(
            QStringLiteral("Ukazne datoteke %1 ni mogoče prebrati: %2").arg(ime, f.errorString()));
    QString vsebina = dekodirajBesedilo(f.readAll());
    // One final line break is removed so it yields no empty last line; an empty file gives no
    // lines at all.
    if (vsebina.endsWith(u'\n')) vsebina.chop(1);
    if (vsebina.endsWith(u'\r')) vsebina.chop(1);
    QStringList vrstice = vsebina.split(u'\n');
    for (QString& v : vrstice)
        if (v.endsWith(u'\r')) v.chop(1);
    if (vrstice.size() == 1 && vrstice[0].isEmpty()) vrstice.clear();
    return vrstice;
}

QString enaVrstica(const TKVS& k) {
    // A run without a command file is one line built from the first four parameters, e.g. "REFRESH
    // A,B NULL NULL".
    return k.runParamType + u' ' + k.runParamvalue1 + u' ' + k.runParamvalue2 + u' ' +
           k.runParamvalue3;
}

} // namespace

void TKVS::FormActivate() {
    // The settings page is refilled on every activation; everything below runs only while
    // p_prvicNaFormi is still set.
    napolniStranNastavitev(*this);
    if (!p_prvicNaFormi) return;
    zagonNeuspel = false;
    // 1.
    if (!preveriDirektorije(*this)) {
        aktivnaStran = QStringLiteral("tabNastavi");
        ui.pokaziStran(aktivnaStran);
        // an unattended run has nobody to set them: it ends here
        if (p_paketno) {
            zagonNeuspel = true;
            return;
        }
    }
    // 2.
    if (runParamType.startsWith(QLatin1String("@MU_"))) {
        currMoreInstall = true;
        p_autoConnect = true;
    }
    // 3. a command file whose first line is CONNECT logs in by itself
    if (runParamType.startsWith(u'@')) {
        pAutomatika = true;
        try {
            // Only the first line matters here, for logging in; izvediAvtomatiko reads the file
            // again to run it.
            p_sl = beriUkaznoDatoteko(runParamType);
        } catch (const EKVSNapaka& e) {
            zagonNeuspel = true;
            omogociMeni(false);
            ui.napakaOkno(e.sporocilo());
            return;
        }
        const TUkaz u = razcleniUkaz(p_sl.value(0));
        // The placeholders XXXXXS/XXXXX… mean the same here as in the run itself, so that such a
        // file can log in unattended.
        if (runParamvalue1 != QLatin1String("NULL")) p_sourceBase = runParamvalue1;
        if (runParamvalue2 != QLatin1String("NULL")) p_destBase = runParamvalue2;
        if (u.ukaz == QLatin1String("CONNECT")) {
            currUser = u.beseda2;
            currPassword = u.beseda3;
            currServer = u.beseda4;
            p_autoConnect = true;
            if (!u.beseda2.isEmpty()) currUser = u.beseda2.toUpper();
            if (!u.beseda4.isEmpty()) currServer = preslikajBazo(*this, u.beseda4.toUpper());
            connectGeslo(*this, currServer, currUser, u.beseda3, currPassword);
        }
    }
    // 4.–5.
    prijava(*this);
    // prijava opened no session, so the window closes and nothing else runs.
    if (!osOracle.odprta()) {
        ui.zapriGlavnoOkno();
        return;
    }
    // 6.
    if (aliJeVecInstacijNaTrenutniInstanci(*this, currServer)) {
        caption = p_nizMain + QStringLiteral("  ") + currUser + u'@' + currServer +
                  QStringLiteral("  (MULTIUSER) ");
        currMoreInstall = true;
    } else {
        currMoreInstall = false;
    }
    // 7.
    if (declRunParam && (osOracle.odprta() || !p_autoConnect)) zacniTimer = true;
    // 8.
    nastaviInitParam(*this);
    obnoviProzilce(*this);
    // 9.–10.
    if (osOracle.odprta() && !runParamType.isEmpty()) {
        p_prvicNaFormi = false;
        p_iMUStevecVseh = 0;
        if (currMoreInstall) {
            try {
                // A failure here clears zacniTimer, so no run starts and the error stays on
                // screen.
                naloziNamestitve(*this);
            } catch (const std::exception& e) {
                zacniTimer = false;
                zagonNeuspel = true;
                ui.napakaOkno(sporociloNapake(e));
            }
        } else {
            currUserIndex = -1;
        }
    }
    if (osOracle.odprta() && runParamType.isEmpty()) {
        NapolniMUuser(*this);
        p_autoConnect = true;
        p_sl.clear();
        pautoG = false;
        pAutomatika = false;
    }
}

void TKVS::tiAutoStartTimer() {
    // Cleared first, so the run starts only once per timer.
    zacniTimer = false;
    const QString u = currUser, s = currServer, g = currPassword;
    struct TObnovi {
        TKVS& k;
        QString u, s, g;
        ~TObnovi() {
            k.currUser = u;
            k.currServer = s;
            k.currPassword = g;
        }
    } obnovi{*this, u, s, g};
    if (currMoreInstall) {
        // Installations are counted from 1 to p_iMUStevecVseh; for each one, the HOMA and RARERI
        // credentials that CONNECT swaps in are loaded before the whole run repeats.
        for (int i = 1; i <= p_iMUStevecVseh; ++i) {
            const size_t n = static_cast<size_t>(i);
            currUserIndex = bUserIndex[n];
            currInstanceAs = bInstance[n];
            currUserAsHoma = bUserHoma[n][0];
            currPassAsHoma = bUserHoma[n][1];
            currUserAsRareri = bUserRareri[n][0];
            currPassAsRareri = bUserRareri[n][1];
            currServer = currInstanceAs;
            izvediAvtomatiko();
        }
    } else {
        izvediAvtomatiko();
    }
    // An error above leaves the window open: it never gets here. Lines that failed are shown
    // now, and the window stays open for them.
    currUser = u;
    currServer = s;
    currPassword = g;
    // Unattended, each failure was already written out by napakaUkaza as it happened, so only the
    // window collects them here.
    if (!p_paketno && !p_napakeUkazov.isEmpty()) {
        ui.sporociloOkno(p_napakeUkazov.join(QStringLiteral("\r\n")));
        p_napakeUkazov.clear();
        return;
    }
    ui.zapriGlavnoOkno();
}

void TKVS::izvediAvtomatiko() {
    p_largeRBObnovi = false;
    p_replikacija = false;
    p_sl.clear();
    // Nothing runs without a run type, or when there is neither an open session nor a parameter.
    if (!(osOracle.odprta() || declRunParam) || runParamType.isEmpty()) return;
    if (runParamType.startsWith(u'@')) {
        p_sl = beriUkaznoDatoteko(runParamType);
        if (runParamvalue1 != QLatin1String("NULL")) p_sourceBase = runParamvalue1;
        if (runParamvalue2 != QLatin1String("NULL")) p_destBase = runParamvalue2;
        currInclude = runParamvalue3;
    } else {
        p_sl = QStringList{enaVrstica(*this)};
    }
    // The loop walks a copy, so a line that changes p_sl does not alter the lines still to come.
    const QStringList vrstice = p_sl;
    for (const QString& v : vrstice) {
        // The flag is checked only between lines; a line already running finishes.
        if (prekinitev::zahtevana()) break; // a signal asked the run to stop
        if (p_porocilo) p_porocilo->zacniUkaz(zakritaVrstica(v));
        // The report entry is closed even when the line throws, and its title has any password
        // masked.
        struct TKonec {
            TPorociloTeka* p;
            ~TKonec() {
                if (p) p->koncajUkaz();
            }
        } konec{p_porocilo};
        izvediVrstico(v);
    }
    // A LARGERB line asked for the switch to be put back; the click runs with the box checked once
    // all lines are done.
    if (p_largeRBObnovi) {
        mmActivateLargeRBChecked = true;
        mmActivateLargeRBClick(*this);
    }
}

TUkaz razcleniUkaz(const QString& vrsticaVhod) {
    TUkaz u;
    // The added space guarantees that the first indexOf finds one. For example, "connect homa
    // geslo xxxxxs" gives CONNECT, HOMA, GESLO and XXXXXS.
    const QString vrstica = vrsticaVhod + u' ';
    qsizetype p = vrstica.indexOf(u' ');
    u.ukaz = vrstica.left(p).trimmed().toUpper();
    QString ostanek = vrstica.mid(p + 1);
    if (QStringLiteral("PREPARE,REFRESH,SQL").contains(u.ukaz) && !u.ukaz.isEmpty()) {
        // These three commands take the whole rest of the line, trimmed but with its case kept,
        // e.g. "SQL "delete from t"".
        u.beseda2 = ostanek.trimmed();
        return u;
    }
    p = ostanek.indexOf(u' ');
    u.beseda2 = (p < 0 ? ostanek : ostanek.left(p)).trimmed().toUpper();
    // What follows the second word is capped at 500 characters, and what follows the third at 100.
    ostanek = p < 0 ? QString() : ostanek.mid(p + 1, 500);
    while (ostanek.startsWith(u' '))
        ostanek.remove(0, 1);
    if (ostanek.isEmpty()) return u;
    p = ostanek.indexOf(u' ');
    u.beseda3 = (p < 0 ? ostanek : ostanek.left(p)).toUpper();
    ostanek = p < 0 ? QString() : ostanek.mid(p + 1, 100);
    while (ostanek.startsWith(u' '))
        ostanek.remove(0, 1);
    if (ostanek.isEmpty()) return u;
    p = ostanek.indexOf(u' ');
    u.beseda4 = (p < 0 ? ostanek : ostanek.left(p)).toUpper();
    return u;
}

namespace {
// How many single-letter edits make one word the other (a mistyped command word).
int urejanj(const QString& a, const QString& b) {
    // Two rows of the edit table are enough, swapped after each letter of a. For example, CONECT
    // against CONNECT gives 1.
    std::vector<int> prej(static_cast<size_t>(b.size()) + 1), zdaj(prej.size());
    for (size_t j = 0; j < prej.size(); ++j)
        prej[j] = static_cast<int>(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        zdaj[0] = static_cast<int>(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const size_t J = static_cast<size_t>(j);
            zdaj[J] = std::min({prej[J] + 1, zdaj[J - 1] + 1,
                                prej[J - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
        }
        std::swap(prej, zdaj);
    }
    return prej.back();
}
} // namespace

QString zakritaVrstica(const QString& vrstica) {
    if (vrstica.startsWith(u'#')) return vrstica;
    QStringList besede = vrstica.split(u' ', Qt::SkipEmptyParts);
    if (besede.size() < 3) return vrstica;
    QString ukaz = besede[0].toUpper();
    // A tag such as "/AB_CONNECT" is dropped before the comparison; a "/" line without '_' is kept
    // whole.
    if (ukaz.startsWith(u'/')) ukaz = ukaz.mid(ukaz.indexOf(u'_') + 1); // "/TAG_CONNECT"
    // CONNECT, or a word a typing slip away from it: its third word may be a password ("-"
    // names none)
    if (urejanj(ukaz, QStringLiteral("CONNECT")) > 2 || besede[2] == QLatin1String("-"))
        return vrstica;
    besede[2] = QStringLiteral("***");
    // "CONNECT homa skrito baza" becomes "CONNECT homa *** baza". Words are rejoined with single
    // spaces, so the original spacing is lost.
    return besede.join(u' ');
}

QString preslikajBazo(const TKVS& kvs, const QString& ime) {
    // "XXXXXS" stands for the source base; any other name starting with XXXXX, e.g. "XXXXXD",
    // stands for the destination.
    if (!ime.startsWith(QLatin1String("XXXXX"))) return ime;
    if (ime == QLatin1String("XXXXXS")) return kvs.p_sourceBase;
    return kvs.p_destBase;
}

void TKVS::omogociMeni(bool povezano) {
    mmOsvezevanjeEnabled = povezano;
    mmPripravaEnabled = povezano;
}

void TKVS::izvediVrstico(const QString& vrstica) {
    // This makes napakaUkaza collect errors instead of opening a box for each one.
    pAutomatika = true;
    TUkaz u;
    if (vrstica.startsWith(u'#')) {
        u.ukaz = QStringLiteral("KOMENTAR");
    } else if (vrstica.startsWith(u'/') && currInclude != QLatin1String("ALL")) {
        const qsizetype p =
            vrstica.indexOf(u'_'); // 0-based: the tag lies between "/" and "_", at most 10
        // The tag is the text between "/" and the first '_', up to 10 characters; without a
        // fitting '_' it is "XXX". So "/AB_REFRESH x", with currInclude containing AB, runs
        // REFRESH x, and otherwise it counts as a comment.
        const QString oznaka = (p >= 1 && p <= 11) ? vrstica.mid(1, p - 1) : QStringLiteral("XXX");
        if (currInclude.contains(oznaka)) {
            u = razcleniUkaz(vrstica);
            const qsizetype q = u.ukaz.indexOf(u'_');
            u.ukaz = u.ukaz.mid(q + 1, 30);
        } else {
            u.ukaz = QStringLiteral("KOMENTAR");
        }
    } else {
        u = razcleniUkaz(vrstica);
    }

    if (u.ukaz == QLatin1String("CONNECT")) {
        const QString streznik = preslikajBazo(*this, u.beseda4);
        connectGeslo(*this, streznik, u.beseda2, u.beseda3, currPassword);
        if (!u.beseda2.isEmpty()) currUser = u.beseda2;
        if (!streznik.isEmpty()) currServer = streznik;
        // For each installation the server is forced to that installation, and the generic HOMA
        // and RARERI users are replaced by their own accounts.
        if (currMoreInstall) {
            currServer = currInstanceAs;
            if (currUser == QLatin1String("HOMA")) {
                currUser = currUserAsHoma;
                currPassword = currPassAsHoma;
            } else if (currUser == QLatin1String("RARERI")) {
                currUser = currUserAsRareri;
                currPassword = currPassAsRareri;
            }
        }
        // One dialog object is created on first use and reused. When the automatic login fails, it
        // is shown so someone can log in by hand.
        if (!fmConnectOn) fmConnectOn = std::make_unique<TfmConnectOn>();
        TfmConnectOn& dlg = *fmConnectOn;
        dlg.edUser = currUser;
        dlg.edPassword = currPassword;
        dlg.cbDatabases = currServer;
        dlg.zaprt = false;
        btConnectClick(*this, dlg);
        if (!osOracle.odprta()) {
            dlg.zaprt = false;
            ui.prijavniDialog(*this, dlg);
        }
        omogociMeni(osOracle.odprta());
        obnoviProzilce(*this);
        caption = pOrgMainCaption + QStringLiteral("       ") + currUser.toUpper() + u'@' +
                  currServer.toUpper();
        if (aliJeVecInstacijNaTrenutniInstanci(*this, currServer))
            caption += QStringLiteral("  (MULTIUSER) ");
    } else if (u.ukaz == QLatin1String("LARGERB")) {
        if (u.beseda2 == QLatin1String("OFF")) {
            mmActivateLargeRBChecked = true;
            p_largeRBObnovi = false;
        } else {
            mmActivateLargeRBChecked = false;
            p_largeRBObnovi = true;
        }
        mmActivateLargeRBClick(*this);
    } else if (u.ukaz == QLatin1String("REFRESH")) {
        QString seznam = u.beseda2;
        // A comma is appended so the last item ends like the others. Each item runs through
        // postavkaUkaza, so a failing item does not stop the rest.
        if (!seznam.endsWith(u',')) seznam += u',';
        while (!seznam.isEmpty()) {
            const QString postavka = vzemiPostavko(seznam);
            postavkaUkaza([&] { druzine::osvezi(*this, postavka); });
        }
    } else if (u.ukaz == QLatin1String("REPLIKACIJA")) {
        p_replikacija = true;
        // From here on, saves and logs go to the replication directories.
        currSaveDir = currReplSaveDir;
        currDirLog = currReplDirLog;
        preberiZadnjeOsvezitve(*this);
    } else if (u.ukaz == QLatin1String("SQL")) {
        // the statement stands between double quotes; without its closing quote the last
        // character would be cut off and another statement run: nothing runs then
        if (u.beseda2.size() < 2 || !u.beseda2.startsWith(u'"') || !u.beseda2.endsWith(u'"')) {
            ui.sporociloOkno(QStringLiteral("NAPAKA v ukazu SQL (stavek mora biti med "
                                            "narekovaji): ") +
                             vrstica);
            p_napakaTeka = true;
            return;
        }
        // Strips the quotes, e.g. `"delete from t"` becomes `delete from t`. quTemporary is closed
        // before and after so no earlier state leaks in.
        const QString stavek = u.beseda2.mid(1, u.beseda2.size() - 2);
        try {
            quTemporary.zapri();
            quTemporary.izbrisiSpremenljivke();
            quTemporary.sqlNastavi(stavek);
            quTemporary.izvedi();
            quTemporary.zapri();
        } catch (const EBazaNapaka& e) {
            napakaUkaza(QStringLiteral("NAPAKA pri izvajanju: ") + stavek +
                        QStringLiteral("\r\nRazlog: ") + e.sporocilo());
        }
    } else if (u.ukaz == QLatin1String("PREPARE")) {
        p_autoPrepare = true;
        QString seznam = u.beseda2;
        // A list containing a quote is passed whole as a single item, with no comma appended.
        if (!seznam.contains(u'"') && !seznam.endsWith(u',')) seznam += u',';
        while (!seznam.isEmpty()) {
            QString postavka;
            if (seznam.contains(u'"')) {
                postavka = seznam;
                seznam.clear();
            } else {
                postavka = vzemiPostavko(seznam);
            }
            postavkaUkaza([&] { druzine::pripravi(*this, postavka); });
        }
    } else if (!u.ukaz.isEmpty() && u.ukaz != QLatin1String("KOMENTAR") &&
               !u.ukaz.startsWith(u'/')) {
        // a line the run does not know did nothing: said, and the run is not a success (a "/"
        // line under ALL does nothing, as a comment)
        napakaUkaza(QStringLiteral("Neznan ukaz: ") + zakritaVrstica(vrstica));
    }
}

void TKVS::napakaUkaza(const QString& sporocilo) {
    // Marks the run as failed whichever way the message goes, and every message is also logged
    // with the date.
    p_napakaTeka = true;
    // unattended: on standard error; an automated run in the window never waits on a box — it
    // shows what failed once it has run, and stays open
    if (p_paketno)
        ui.sporociloOkno(sporocilo);
    else if (pAutomatika)
        p_napakeUkazov << sporocilo;
    else
        ui.napakaOkno(sporocilo);
    dodajVDnevnik(*this,
                  {QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral("  ") +
                   sporocilo},
                  false);
}

void TKVS::postavkaUkaza(const std::function<void()>& f) {
    // an item that fails (a misspelt table, a missing file) is said; the next one runs. A lock
    // held by another run and a refused login end the run.
    try {
        f();
    } catch (const EZaklenjeno&) {
        // These two are rethrown so they end the whole run instead of one item.
        throw;
    } catch (const ENeuspelaPrijava&) {
        throw;
    } catch (const std::exception& e) {
        napakaUkaza(sporociloNapake(e));
    }
}

void TKVS::FormDestroy() {
    // The long-text store reaches the disk only here, and only when it changed.
    SaveFileStringList(*this);
}

// --- the families of REFRESH and PREPARE ---

namespace druzine {
namespace {
std::map<QString, TRocaj>& osvezevanja() {
    // A function-local static is built on first call, so registration works whenever it happens.
    static std::map<QString, TRocaj> m;
    return m;
}
std::map<QString, TRocaj>& priprave() {
    static std::map<QString, TRocaj> m;
    return m;
}
TSplosno& splosnoOsvezevanje() {
    static TSplosno s;
    return s;
}
TSplosno& splosnaPriprava() {
    static TSplosno s;
    return s;
}
} // namespace

void registrirajOsvezevanje(const QString& k, TRocaj r) {
    // Registering a key again replaces its handler.
    osvezevanja()[k] = std::move(r);
}
void registrirajPripravo(const QString& k, TRocaj r) {
    priprave()[k] = std::move(r);
}
void registrirajSplosnoOsvezevanje(TSplosno r) {
    splosnoOsvezevanje() = std::move(r);
}
void registrirajSplosnoPripravo(TSplosno r) {
    splosnaPriprava() = std::move(r);
}

namespace {
bool zazeni(TKVS& kvs, const std::map<QString, TRocaj>& druzine, const TSplosno& splosno,
            const QString& postavka, const QString& niNaVoljo) {
    // A registered family wins and returns true. Otherwise the general handler gets the item and
    // false is returned; with no general handler, EKVSNapaka names the item.
    const auto i = druzine.find(postavka); // exact, case-sensitive
    if (i != druzine.end()) {
        i->second(kvs);
        return true;
    }
    if (!splosno) throw EKVSNapaka(niNaVoljo + postavka);
    splosno(kvs, postavka);
    return false;
}
} // namespace

bool osvezi(TKVS& kvs, const QString& postavka) {
    return zazeni(kvs, osvezevanja(), splosnoOsvezevanje(), postavka,
                  QStringLiteral("Osveževanje splošne tabele ni na voljo: "));
}

bool pripravi(TKVS& kvs, const QString& postavka) {
    return zazeni(kvs, priprave(), splosnaPriprava(), postavka,
                  QStringLiteral("Priprava splošne tabele ni na voljo: "));
}
} // namespace druzine

namespace prekinitev {
namespace {
// The handler only sets this flag; the run reads it between lines.
volatile std::sig_atomic_t gZahtevana = 0;
extern "C" void ujemi(int) {
    gZahtevana = 1;
}
} // namespace

void namesti() {
    struct sigaction sa {};
    // The value-initialised struct leaves the flags at zero and the mask empty; SIGINT and SIGTERM
    // share the one handler.
    sa.sa_handler = ujemi;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

bool zahtevana() {
    return gZahtevana != 0;
}

void zahtevaj() {
    // Lets ordinary code ask for the same stop as a signal.
    gZahtevana = 1;
}
} // namespace prekinitev
