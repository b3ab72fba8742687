#pragma once
// Names that go into statement texts: table and column names from structure files must be plain
// identifiers (letters, digits, _, $, #, optionally one owner. prefix).

#include <QString>

bool jeVeljavnoIme(const QString& ime, bool lastnikDovoljen);
// Raises EKVSNapaka naming what was refused.
void preveriIme(const QString& ime, const QString& kaj, bool lastnikDovoljen);

// The numbering statement of a structure file's AUTO line, rebuilt from its checked names when it
// has one of the forms the structure editor writes: the getSequence block with a table name,
// a sequence's nextval from dual, max(column) [+ n] from the table. Anything else raises
// EKVSNapaka: a transfer set comes from another installation, and whoever can write it must not
// run other statements on the target. An empty text stays empty.
QString stavekStevilcenja(const QString& besedilo);
