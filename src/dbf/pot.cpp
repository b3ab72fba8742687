/*
 * Path and permission helpers for table files: finding a file whose name differs in case or uses
 * backslashes, deriving a table's memo path, and limiting files to their owner.
 */
#include "pot.h"

#include <QFile>
#include <QFileDevice>

#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>

// Backslashes become slashes only where the separator is '/'. A missing file is looked up in its
// directory without regard to case; with no match, the path is returned as converted.
QString najdiDatoteko(const QString& pot) {
    QString p = pot;
    if (QDir::separator() == QLatin1Char('/'))
        p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QFileInfo fi(p);
    if (fi.exists() || p.isEmpty())
        return p;
    const QDir dir = fi.dir();
    const QString ime = fi.fileName();
    const QStringList imena = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& kandidat : imena)
        if (kandidat.compare(ime, Qt::CaseInsensitive) == 0)
            return dir.filePath(kandidat);
    return p;
}

// Cuts the name at its first dot: /d/A.B.DBF gives /d/A.DBT.
QString potMemoZa(const QString& potDBF) {
    const QFileInfo fi(potDBF);
    QString ime = fi.fileName();
    const qsizetype pika = ime.indexOf(QLatin1Char('.'));
    if (pika >= 0)
        ime.truncate(pika);
    return potDBF.left(potDBF.size() - fi.fileName().size()) + ime + QStringLiteral(".DBT");
}

bool samoLastnik(QFileDevice& f) {
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

void samoLastnik(const QString& pot) {
    QFile::setPermissions(pot, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// From then on, files the process creates get no group or other permissions.
void zasebnaMaska() {
    ::umask(077);
}
