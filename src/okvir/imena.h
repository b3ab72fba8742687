#pragma once
// Names that go into statement texts: table and column names from structure files must be plain
// identifiers (letters, digits, _, $, #, optionally one owner. prefix).

#include <QString>

bool jeVeljavnoIme(const QString& ime, bool lastnikDovoljen);
// Raises EKVSNapaka naming what was refused.
void preveriIme(const QString& ime, const QString& kaj, bool lastnikDovoljen);
