#pragma once

#include <QString>

// The file a path names on this machine: separators of either kind are accepted, and when the
// exact name is not there, a name in the same directory that differs only in letter case is
// taken (transfer sets come from systems whose file names ignore case).
QString najdiDatoteko(const QString& pot);

// The memo file that belongs to a DBF: the file name cut at its first '.', then ".DBT".
QString potMemoZa(const QString& potDBF);
