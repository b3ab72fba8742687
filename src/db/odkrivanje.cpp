/*
 * Collects connection alias names from the Oracle client's tnsnames.ora and from ODBC ini files.
 * The two parsers only read text, the path functions read only the environment, and odkrijAliase
 * joins them. It reads each file through beri, which gives an empty string for a file it cannot
 * open, so a missing file adds no names.
 */
#include "odkrivanje.h"

#include "seja.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

// Comments are cut line by line first, so parentheses inside them never reach the balance count.
// Each line keeps its newline because a bare value ends there. Example: "A, B = (X=(Y=1))\nC = w"
// gives A and B, skips the balanced group, then gives C and skips to the line's end.
QStringList aliasiTnsnames(const QString& vhod) {
    // drop comments, then walk the top level: names up to "=", a balanced value after it
    QString b;
    for (const QString& v : vhod.split(u'\n')) {
        const qsizetype h = v.indexOf(u'#');
        b += (h < 0 ? v : v.left(h)) + u'\n';
    }
    QStringList r;
    qsizetype i = 0;
    while (i < b.size()) {
        const qsizetype enak = b.indexOf(u'=', i);
        if (enak < 0) break;
        const QString imena = b.mid(i, enak - i);
        if (imena.contains(u'(') || imena.contains(u')'))
            break; // not a top-level entry: the file is broken here
        for (const QString& a : imena.split(u',', Qt::SkipEmptyParts))
            if (!a.trimmed().isEmpty()) r << a.trimmed();
        // the value: a balanced group of parentheses (or a bare word to the line's end)
        qsizetype k = enak + 1;
        while (k < b.size() && b[k].isSpace())
            ++k;
        if (k < b.size() && b[k] == u'(') {
            // Depth counts from the opening parenthesis, and k stops just past the parenthesis
            // that brings it back to zero. An unclosed group runs k to the end and ends the walk.
            int globina = 0;
            for (; k < b.size(); ++k) {
                if (b[k] == u'(')
                    ++globina;
                else if (b[k] == u')' && --globina == 0) {
                    ++k;
                    break;
                }
            }
        } else {
            while (k < b.size() && b[k] != u'\n')
                ++k;
        }
        i = k;
    }
    return r;
}

QString potTnsnames() {
    QStringList mape;
    if (qEnvironmentVariableIsSet("TNS_ADMIN")) mape << qEnvironmentVariable("TNS_ADMIN");
    if (qEnvironmentVariableIsSet("ORACLE_HOME"))
        mape << qEnvironmentVariable("ORACLE_HOME") + QStringLiteral("/network/admin");
    for (const QString& m : mape) {
        const QString p = QDir(m).filePath(QStringLiteral("tnsnames.ora"));
        if (QFile::exists(p)) return p;
    }
    return {};
}

QStringList aliasiOdbcIni(const QString& besedilo) {
    QStringList r;
    // Only lines that start with a bracketed header count. Headers starting with ODBC, such as
    // [ODBC Data Sources], and the header Default are skipped, in any case.
    static const QRegularExpression sekcija(QStringLiteral("^\\s*\\[([^\\]]+)\\]"));
    for (const QString& v : besedilo.split(u'\n')) {
        const auto m = sekcija.match(v);
        if (!m.hasMatch()) continue;
        const QString ime = m.captured(1).trimmed();
        if (ime.startsWith(QLatin1String("ODBC"), Qt::CaseInsensitive) ||
            ime.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0)
            continue;
        r << ime;
    }
    return r;
}

QStringList potiOdbcIni() {
    QStringList r;
    // Both paths are returned whether or not the files exist. Reading a missing file yields no
    // aliases.
    r << (qEnvironmentVariableIsSet("ODBCINI")
              ? qEnvironmentVariable("ODBCINI")
              : QDir::home().filePath(QStringLiteral(".odbc.ini")));
    r << QDir(qEnvironmentVariable("ODBCSYSINI", QStringLiteral("/etc")))
             .filePath(QStringLiteral("odbc.ini"));
    return r;
}

namespace {
QString beri(const QString& pot) {
    QFile f(pot);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
} // namespace

QStringList odkrijAliase() {
    const QString tns = potTnsnames();
    const QStringList oci = tns.isEmpty() ? QStringList() : aliasiTnsnames(beri(tns));
    QStringList odbc;
    for (const QString& p : potiOdbcIni())
        odbc << aliasiOdbcIni(beri(p));
    // The lists are passed separately so the table can tell the two sources apart. The return
    // value is the two lists combined through TAliasi::zdruzi.
    TAliasi::globalni().nastaviOdkrite(oci, odbc);
    return TAliasi::zdruzi(oci + odbc);
}
