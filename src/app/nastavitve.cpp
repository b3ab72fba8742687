/*
 * Moves the run's settings between the settings file and the run context, and handles the settings
 * page. preberiNastavitve reads the values, lets command-line values win, copies them into the
 * pages' fields and, in replication mode, swaps in the replication directories. ShraniNastavitev
 * writes them back. btNShraniClick takes the page's fields after the directories are checked or
 * created, then writes, rereads and refills the page, so a save always goes through the same rules
 * as a start. Paths pass through lokalnaPot, so Windows paths in the file also work on other
 * systems.
 */
#include "nastavitve.h"

#include "ini.h"
#include "kontekst.h"
#include "kript.h"
#include "storitve.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

// On other systems "d:\dalmora\kvs\" becomes the home directory + "/dalmora/kvs/": backslashes
// become slashes, then the drive letter and colon are dropped. A path without a drive letter only
// has its separators changed.
QString lokalnaPot(const QString& pot) {
#ifdef Q_OS_WIN
    return pot;
#else
    // Windows paths of the settings and command files: the same tree under the home directory.
    QString p = pot;
    p.replace(u'\\', u'/');
    static const QRegularExpression pogon(QStringLiteral("^[A-Za-z]:/"));
    if (pogon.match(p).hasMatch()) p = QDir::homePath() + p.mid(2);
    return p;
#endif
}

namespace {
const QString sKVS = QStringLiteral("KVS");
bool daNe(const QString& v) {
    return v != QLatin1String("N");
} // anything but exactly "N" is on
QString dn(bool b) {
    return b ? QStringLiteral("D") : QStringLiteral("N");
}
} // namespace

// "12" gives 12 and " 3 " gives 3; "0", "-1", "abc" and an empty text give 0, which callers treat
// as invalid.
int stevecCommitov(const QString& besedilo) {
    bool ok = false;
    const int n = besedilo.trimmed().toInt(&ok);
    return ok && n >= 1 ? n : 0;
}

void preberiNastavitve(TKVS& kvs) {
    TIni ini(potIni());
    kvs.currUser = ini.beri(sKVS, QStringLiteral("CURR_USER"));
    kvs.currServer = ini.beri(sKVS, QStringLiteral("CURR_SERVER")).toUpper();
    kvs.currSaveDir = lokalnaPot(
        ini.beri(sKVS, QStringLiteral("CURR_SAVE_DIR"), QStringLiteral("d:\\dalmora\\kvs\\")));
    kvs.currDirLog =
        lokalnaPot(ini.beri(sKVS, QStringLiteral("CURR_DIR_LOG"), QStringLiteral("d:\\dalmora\\")));
    kvs.currReplSaveDir = lokalnaPot(ini.beri(sKVS, QStringLiteral("CURR_REPL_SAVE_DIR"),
                                              QStringLiteral("d:\\dalmora\\repl\\")));
    kvs.currReplDirLog = lokalnaPot(ini.beri(sKVS, QStringLiteral("CURR_REPL_DIR_LOG"),
                                             QStringLiteral("d:\\dalmora\\repl\\log\\")));
    kvs.currOwner = ini.beri(sKVS, QStringLiteral("CURR_OWNER"));
    kvs.currReplikacija =
        daNe(ini.beri(sKVS, QStringLiteral("CURR_REPLIKACIJA"), QStringLiteral("N")));
    kvs.currSamoPreverjanje =
        daNe(ini.beri(sKVS, QStringLiteral("CURR_SAMO_PREVERJANJE"), QStringLiteral("N")));
    kvs.currTrigers = daNe(ini.beri(sKVS, QStringLiteral("CURR_TRIGGERS"), QStringLiteral("N")));
    if (kvs.p_samoPreverjanjeUkaz) kvs.currSamoPreverjanje = true; // the command line wins
    kvs.currLargeRBName = ini.beri(QStringLiteral("PL/SQL"), QStringLiteral("CURR_LARGERB"),
                                   QStringLiteral("LARGERB"))
                              .toUpper();
    kvs.currShrani =
        ini.beri(QStringLiteral("DURIDIR"), QStringLiteral("CURR_SHRANI"), QStringLiteral("N"));
    // rows per commit: 1 (each row at once) unless set; the command line's value wins
    const QString vsakih = ini.beri(sKVS, QStringLiteral("COMMIT_VSAKIH"), QStringLiteral("1"));
    const int n = stevecCommitov(vsakih);
    // For an invalid file value the window is told and one row per commit is used. A command-line
    // value is checked first, so "abc" with --commit-vsakih 50 gives 50, after the message.
    if (n < 1)
        kvs.ui.sporociloOkno(QStringLiteral("DURIDIR.INI: COMMIT_VSAKIH=%1 ni pozitivno celo "
                                            "število; vsaka vrstica se potrdi sama.")
                                 .arg(vsakih));
    kvs.currCommitVsakih = kvs.p_commitVsakihUkaz > 0 ? kvs.p_commitVsakihUkaz : std::max(1, n);

    // The pages' fields take the directory read before the replication swap below, so in
    // replication mode they show the ordinary save directory while currSaveDir holds the
    // replication one.
    kvs.tabOsveziSKS.edPotSKS = kvs.currSaveDir;
    kvs.tabOsveziOBR.edPotOBR = kvs.currSaveDir;
    kvs.tabNastavi.edNPot = kvs.currSaveDir;

    kvs.tabOsSplosno.cbSamoPregled = kvs.currSamoPreverjanje;
    kvs.tabNastavi.cbNSamoPreverjanje = kvs.currSamoPreverjanje;
    kvs.tabOsveziSKS.cbSKSsamoPreverjanje = kvs.currSamoPreverjanje;
    kvs.tabOsveziOBR.cbOBRsamoPreverjanje = kvs.currSamoPreverjanje;
    kvs.tabNastavi.cbTrigers = kvs.currTrigers;
    kvs.tabNastavi.cbReplikacija = kvs.currReplikacija;

    if (kvs.currReplikacija) {
        kvs.currSaveDir = kvs.currReplSaveDir;
        kvs.currDirLog = kvs.currReplDirLog;
    }
    // With CURR_SHRANI "PBN4" the stored password is not read, and currPassword keeps what it
    // held.
    if (kvs.currShrani != QLatin1String("PBN4"))
        kvs.currPassword = TKript::vzemiGeslo(kvs.currServer, kvs.currUser);
}

// Writes [KVS] only. CURR_LARGERB and CURR_SHRANI, read from other sections, are never written,
// and the file is saved once at the end.
void ShraniNastavitev(TKVS& kvs) {
    TIni ini(potIni());
    ini.pisi(sKVS, QStringLiteral("CURR_USER"), kvs.currUser);
    ini.pisi(sKVS, QStringLiteral("CURR_SERVER"), kvs.currServer);
    ini.pisi(sKVS, QStringLiteral("CURR_PASSWORD"),
             QStringLiteral("xxxxx")); // never the password itself
    ini.pisi(sKVS, QStringLiteral("CURR_SAVE_DIR"), kvs.currSaveDir);
    ini.pisi(sKVS, QStringLiteral("CURR_DIR_LOG"), kvs.currDirLog);
    ini.pisi(sKVS, QStringLiteral("CURR_REPL_SAVE_DIR"), kvs.currReplSaveDir);
    ini.pisi(sKVS, QStringLiteral("CURR_REPL_DIR_LOG"), kvs.currReplDirLog);
    ini.pisi(sKVS, QStringLiteral("CURR_OWNER"), kvs.currOwner);
    ini.pisi(sKVS, QStringLiteral("CURR_SAMO_PREVERJANJE"), dn(kvs.currSamoPreverjanje));
    ini.pisi(sKVS, QStringLiteral("CURR_TRIGGERS"), dn(kvs.currTrigers));
    ini.pisi(sKVS, QStringLiteral("CURR_REPLIKACIJA"), dn(kvs.currReplikacija));
    ini.shrani();
}

void btNShraniClick(TKVS& kvs) {
    if (kvs.p_prenosTece) return; // the running transfer keeps its directories
    // The check comes before any field is taken, so a refusal or a failed creation leaves the
    // context and the file unchanged. Only edNPot and edNPotLog are checked; the replication paths
    // are not.
    if (!preveriDirektorije(kvs)) return;
    const TabNastavi& t = kvs.tabNastavi;
    kvs.currSaveDir = t.edNPot;
    kvs.currDirLog = t.edNPotLog;
    kvs.currReplSaveDir = t.edNReplPot;
    kvs.currReplDirLog = t.edNReplPotLog;
    kvs.currSamoPreverjanje = t.cbNSamoPreverjanje;
    kvs.currTrigers = t.cbTrigers;
    kvs.currReplikacija = t.cbReplikacija;
    kvs.currOwner = t.edOwner;
    // Writing and then reading back applies preberiNastavitve's rules (command-line overrides,
    // replication swap, password) to the saved values. The page is refilled from the result before
    // the empty page is shown.
    ShraniNastavitev(kvs);
    preberiNastavitve(kvs);
    napolniStranNastavitev(kvs);
    kvs.aktivnaStran = QStringLiteral("TabNull");
    kvs.ui.pokaziStran(kvs.aktivnaStran);
}

void napolniStranNastavitev(TKVS& kvs) {
    kvs.tabNastavi.edNPotLog = kvs.currDirLog;
    kvs.tabNastavi.edNPot = kvs.currSaveDir;
    kvs.tabNastavi.edNReplPotLog = kvs.currReplDirLog;
    kvs.tabNastavi.edNReplPot = kvs.currReplSaveDir;
    kvs.tabNastavi.edOwner = kvs.currOwner;
}

bool preveriDirektorije(TKVS& kvs) {
    return preveriDirektorij(kvs, kvs.tabNastavi.edNPot) &&
           preveriDirektorij(kvs, kvs.tabNastavi.edNPotLog);
}

bool preveriDirektorij(TKVS& kvs, const QString& edit) {
    const QString D = lokalnaPot(edit);
    // no directory at all: nothing to create (an unattended run answered its own question for
    // ever)
    if (D.trimmed().isEmpty()) {
        kvs.ui.sporociloOkno(QStringLiteral("Direktorij ni nastavljen."));
        return false;
    }
    // After a creation the directory test runs again. Besides success there are three exits: an
    // empty path, a refusal (in a batch run, the automatic "no"), and a level that cannot be made.
    for (;;) {
        if (QFileInfo(D).isDir()) return true;
        // unattended, nobody asked for the directory: the question is answered "&Ne"
        if (kvs.p_paketno) {
            kvs.ui.sporociloOkno(QStringLiteral("Direktorij ") + edit +
                                 QStringLiteral(" ne obstaja!       Generiraj ?  &Ne (samodejni "
                                                "tek ne ustvarja map)"));
            return false;
        }
        // Any answer but "Da" ends the check with false.
        if (sporocilo(kvs,
                      QStringLiteral("Direktorij ") + edit +
                          QStringLiteral(" ne obstaja!       Generiraj ?"),
                      tsOpozorilo, gumb::Da | gumb::Ne, 0) != gumb::rDa)
            return false;
        // every level, from the start of the path
        QString pot;
        // One level at a time: for "/home/u/a/b" the prefix is tested at each separator and at the
        // last character, giving "/", "/home/", "/home/u/", "/home/u/a/" and "/home/u/a/b". Levels
        // that already exist are skipped.
        for (qsizetype i = 0; i < D.size(); ++i) {
            pot += D[i];
            const bool konecRavni = D[i] == u'/' || D[i] == u'\\' || i == D.size() - 1;
            if (!konecRavni || QFileInfo(pot).isDir()) continue;
            if (!QDir().mkdir(pot)) {
                kvs.ui.sporociloOkno(QStringLiteral("Direktorija ") + pot +
                                     QStringLiteral(" NE MOREM KREIRATI!"));
                return false;
            }
        }
        // created, yet no directory (a file of that name): asking again would not help
        if (!QFileInfo(D).isDir()) {
            kvs.ui.sporociloOkno(QStringLiteral("Direktorija ") + D +
                                 QStringLiteral(" NE MOREM KREIRATI!"));
            return false;
        }
    }
}

// Splits at the last "\" or "/": "c:\a\b.txt" gives imenik "c:\a\" and ime "b.txt", with ime cut
// to at most 100 characters. A path without a separator is all name, with an empty directory.
void FileDirName(const QString& pot, QString& ime, QString& imenik) {
    const qsizetype z = std::max(pot.lastIndexOf(u'\\'), pot.lastIndexOf(u'/'));
    if (z < 0) {
        ime = pot;
        imenik.clear();
        return;
    }
    imenik = pot.left(z + 1);
    ime = pot.mid(z + 1, 100);
}

void Nastavitev1Click(TKVS& kvs) {
    kvs.aktivnaStran = QStringLiteral("tabNastavi");
    kvs.ui.pokaziStran(kvs.aktivnaStran);
}
