#pragma once

#include <QDateTime>
#include <QString>

// Version information of a file. Executables here carry no version resource: the program's own
// file reports the version the build was made with; any other file reports "No file info.".
class TIFileInfo {
public:
    explicit TIFileInfo(const QString& AFileName);
    QString FsFileName;
    QString FsCompanyName, FsFileDescription, FsFileVersion, FsInternalName, FsLegalCopyright,
        FsLegalTradeMarks, FsOriginalFilename, FsProductName, FsProductVersion, FsComments;
    QDateTime aiFileDate;
    QString aiVersion() const;
    QString aiRelease() const;
    QString aiBuild() const;
    QString aiFileDateString() const { return aiFileDate.toString(QStringLiteral("dd.MM.yyyy")); }
    QString aiFileTimeString() const { return aiFileDate.toString(QStringLiteral("HH:mm:ss")); }
};

// The program's own executable.
QString lastnaPot();
