#pragma once

#include <QString>

class QFileDevice;

// Files a run writes hold production data: owner-only (0600), also a file that was there before
// with wider rights; and every file the process makes (umask 077), set first thing in main.
// True: a file system without rights (a mounted share) does not fail the write.
bool samoLastnik(QFileDevice& f);
void samoLastnik(const QString& pot);
void zasebnaMaska();

// The file a path names on this machine: separators of either kind are accepted, and when the
// exact name is not there, a name in the same directory that differs only in letter case is
// taken (transfer sets come from systems whose file names ignore case).
QString najdiDatoteko(const QString& pot);

// The memo file that belongs to a DBF: the file name cut at its first '.', then ".DBT".
QString potMemoZa(const QString& potDBF);
