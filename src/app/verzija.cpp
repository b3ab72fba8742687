/*
 * Builds version information for a file and reads it back in parts. Only the program's own
 * executable, found by comparing canonical paths, gets real data: the build's KVS_VERZIJA with
 * ".0" appended as its file and product version. Every field of any other file stays "No file
 * info.". aiVersion, aiRelease and aiBuild split that dotted file version.
 */
#include "verzija.h"

#include "kvs_verzija.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>

QString lastnaPot() {
    // With a QCoreApplication the path comes from Qt; otherwise it comes from the /proc link to
    // the running executable.
    if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe"))
        .canonicalFilePath(); // no application object (tools, tests)
}

TIFileInfo::TIFileInfo(const QString& AFileName) : FsFileName(AFileName) {
    const QFileInfo f(AFileName);
    aiFileDate = f.lastModified();
    // Canonical paths resolve symbolic links and relative names, so any path that leads to the
    // executable counts as its own file.
    const bool lasten =
        !AFileName.isEmpty() && f.canonicalFilePath() == QFileInfo(lastnaPot()).canonicalFilePath();
    const QString ni = QStringLiteral("No file info.");
    for (QString* s :
         {&FsCompanyName, &FsFileDescription, &FsFileVersion, &FsInternalName, &FsLegalCopyright,
          &FsLegalTradeMarks, &FsOriginalFilename, &FsProductName, &FsProductVersion, &FsComments})
        *s = ni;
    if (!lasten) return;
    FsFileVersion = FsProductVersion = QStringLiteral(KVS_VERZIJA) + QStringLiteral(".0");
    FsProductName = FsInternalName = QStringLiteral("KVS");
    FsOriginalFilename = f.fileName();
    FsFileDescription = QStringLiteral("Osveževanje tabel");
    FsCompanyName = FsLegalCopyright = FsLegalTradeMarks = FsComments = QString();
}

QString TIFileInfo::aiVersion() const {
    if (FsProductVersion == QLatin1String("No file info.")) return FsProductVersion;
    const QStringList d = FsFileVersion.split(u'.');
    return d.value(0) + u'.' + d.value(1).rightJustified(2, u'0');
}

QString TIFileInfo::aiRelease() const {
    if (FsProductVersion == QLatin1String("No file info.")) return FsProductVersion;
    return FsFileVersion.split(u'.').value(2);
}

QString TIFileInfo::aiBuild() const {
    if (FsProductVersion == QLatin1String("No file info.")) return FsProductVersion;
    return FsFileVersion.split(u'.').value(3);
}
