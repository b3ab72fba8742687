/*
 * Command-line handling for the unattended runs. TUkaznaVrstica holds the parser fP with --help
 * and --version; razcleni parses, prints help or version to standard output, reports errors to
 * standard error and returns an exit status or -1 to go on. preberiGeslo takes the password from a
 * file only its owner may access, else the KVS_GESLO variable, else a terminal line typed without
 * echo; dostopnaDrugim and vrsticaBrezOdmeva serve it.
 */
#include "ukaznavrstica.h"

#include "kvs_verzija.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

#include <termios.h>
#include <unistd.h>

TUkaznaVrstica::TUkaznaVrstica(QString program, QString uporaba, QString opis)
    : fProgram(std::move(program)), fUporaba(std::move(uporaba)), fOpis(std::move(opis)) {
    fP.addOption({{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("ta pomoč")});
    fP.addOption({QStringLiteral("version"), QStringLiteral("različica programa")});
}

QString TUkaznaVrstica::pomoc() const {
    // Qt's own text after its usage line: the options, in the system's language
    QString qt = fP.helpText();
    // Qt's first line is its own usage line, replaced below by fUporaba; without a newline indexOf
    // gives -1 and mid(0) keeps the whole text.
    const qsizetype konecPrve = qt.indexOf(u'\n');
    qt = qt.mid(konecPrve + 1);
    qt.replace(QLatin1String("Options:\n"), QStringLiteral("Možnosti:\n"));
    qt.replace(QLatin1String("Arguments:\n"), QLatin1String("Argumenti:\n"));
    QString r = QStringLiteral("Uporaba: ") + fUporaba + u'\n';
    if (!fOpis.isEmpty()) r += u'\n' + fOpis + u'\n';
    return r + u'\n' + qt.trimmed() + u'\n';
}

// Prints "prog: text (prog --help)" and returns 2, so callers can return the result as the exit
// status.
int TUkaznaVrstica::napaka(const QString& besedilo) const {
    QTextStream e(stderr);
    e << fProgram << ": " << besedilo << " (" << fProgram << " --help)" << Qt::endl;
    return 2;
}

// Returns 0 after help or version, 2 after an error, -1 when the run should go on; a negative
// najvec means no upper limit. With najmanj 1, najvec 1 and arguments "a b", n is 2 and the
// message is "preveč argumentov: b".
int TUkaznaVrstica::razcleni(const QStringList& argumenti, int najmanj, int najvec) {
    // the program's name first, as Qt expects it
    const bool ok = fP.parse(QStringList{fProgram} + argumenti);
    // --help and --version win over everything else on the line, errors included
    if (fP.isSet(QStringLiteral("help"))) {
        QTextStream(stdout) << pomoc();
        return 0;
    }
    if (fP.isSet(QStringLiteral("version"))) {
        QTextStream(stdout) << fProgram << ' ' << KVS_VERZIJA << Qt::endl;
        return 0;
    }
    if (!ok) return napaka(fP.errorText());
    const auto n = fP.positionalArguments().size();
    if (n < najmanj) return napaka(QStringLiteral("manjka argument"));
    if (najvec >= 0 && n > najvec)
        return napaka(QStringLiteral("preveč argumentov: ") +
                      fP.positionalArguments().mid(najvec).join(u' '));
    return -1;
}

// True when any group or other read or write bit is set: mode 640 gives true, 600 false; execute
// bits are not looked at.
bool dostopnaDrugim(const QString& pot) {
    const QFileDevice::Permissions p = QFileInfo(pot).permissions();
    return p & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                QFileDevice::WriteOther);
}

namespace {

// Turns echo off but keeps ECHONL, so Enter still moves to a new line; a line longer than the
// buffer is cut after 1023 bytes and the rest stays unread.
QString vrsticaBrezOdmeva(const QString& poziv) {
    termios prej{};
    const bool terminal = tcgetattr(STDIN_FILENO, &prej) == 0;
    if (terminal) {
        termios brez = prej;
        brez.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        brez.c_lflag |= ECHONL;
        // what was typed before the prompt is not taken for the password
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &brez);
    }
    std::fputs(poziv.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
    char vrstica[1024];
    const bool prebrano = std::fgets(vrstica, sizeof vrstica, stdin) != nullptr;
    if (terminal) tcsetattr(STDIN_FILENO, TCSANOW, &prej); // what was typed ahead stays
    if (!prebrano) return {};
    QString g = QString::fromLocal8Bit(vrstica);
    while (g.endsWith(u'\n') || g.endsWith(u'\r'))
        g.chop(1);
    return g;
}

} // namespace

// Sources in order: the file, then KVS_GESLO, then the terminal; napaka is empty on success. The
// file must open and be closed to group and others, and only its first line, with line ends
// stripped, is the password.
QString preberiGeslo(const QString& datotekaGesla, const QString& poziv, QString& napaka) {
    napaka.clear();
    if (!datotekaGesla.isEmpty()) {
        QFile f(datotekaGesla);
        if (!f.open(QIODevice::ReadOnly)) {
            napaka = QStringLiteral("datoteke z geslom %1 ni mogoče brati: %2")
                         .arg(datotekaGesla, f.errorString());
            return {};
        }
        if (dostopnaDrugim(datotekaGesla)) {
            napaka = QStringLiteral("datoteko z geslom %1 lahko berejo tudi drugi; dovoli jo "
                                    "le lastniku (chmod 600)")
                         .arg(datotekaGesla);
            return {};
        }
        QString g = QString::fromUtf8(f.readLine());
        while (g.endsWith(u'\n') || g.endsWith(u'\r'))
            g.chop(1);
        if (g.isEmpty())
            napaka = QStringLiteral("datoteka z geslom %1 je prazna").arg(datotekaGesla);
        return g;
    }
    if (qEnvironmentVariableIsSet("KVS_GESLO")) return qEnvironmentVariable("KVS_GESLO");
    if (isatty(STDIN_FILENO)) {
        const QString g = vrsticaBrezOdmeva(poziv);
        if (g.isEmpty()) napaka = QStringLiteral("geslo ni vpisano");
        return g;
    }
    napaka = QStringLiteral("ni gesla: --datoteka-gesla, KVS_GESLO ali vpis na terminalu");
    return {};
}
