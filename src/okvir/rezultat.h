#pragma once
// The result file of a refresh (rezultati/<table>.rez, napGrupe.txt, …), written as the run goes
// in windows-1250; a character the code page lacks becomes "?".

#include "kodnastran.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>

class TRezultat {
public:
    // Creates the folder when missing and overwrites the file; raises EKVSNapaka when it cannot.
    explicit TRezultat(const QString& pot);
    ~TRezultat(); // a run that ends early keeps the lines it wrote
    TRezultat(const TRezultat&) = delete;
    TRezultat& operator=(const TRezultat&) = delete;

    // One line; raises EKVSNapaka when the file cannot take it (a full disk is a failed run,
    // never a silently short result file).
    void vrstica(const QString& v);
    int vrstic() const { return fVrstic; }
    // Writes what is buffered and closes; raises EKVSNapaka on a failed write.
    void zapri();
    QString pot() const { return fF.fileName(); }

private:
    QFile fF;
    std::shared_ptr<const TKodnaStran> fKs;
    QByteArray fVrste;
    int fVrstic = 0;
    bool izprazni();
};
