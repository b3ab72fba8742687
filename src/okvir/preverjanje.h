#pragma once
// A refresh checks the transfer files it will read against their set's manifest before its
// first write: a file that is missing, cut, changed, or was never finished is refused.

#include <QStringList>

class TKVS;

// The files by their paths (ones that do not exist and are not listed are passed over). False,
// after a message naming the files, when any differs; a directory without a manifest (an older
// set, files made by hand) passes with a warning, once per directory and run.
bool preveriDatotekePrenosa(TKVS& kvs, const QStringList& poti);
