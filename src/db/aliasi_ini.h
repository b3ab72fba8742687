#pragma once

#include <QString>

class TAliasi;

// Reads the [BAZE] section of a settings file (ALIAS=embedded:<directory>, …) into `aliasi`.
// A missing file or section adds nothing.
void naloziBaze(TAliasi& aliasi, const QString& iniPot,
                const QString& kodnaStran = QStringLiteral("windows-1250"));
