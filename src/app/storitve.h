#pragma once
// Run services (journal, registry, timing) and the shared database and dialog utilities.

#include <QString>
#include <QStringList>

class TKVS;
class TPoizvedba;

// --- the message dialog and message boxes ---
int sporocilo(TKVS& kvs, const QString& besedilo, int tip, int gumbi, int pomoc);
void infoMessage(TKVS& kvs, const QString& besedilo);

// --- timing, journal, run registry ---
void uraStart(TKVS& kvs);
int uraKonec(const TKVS& kvs);
QString potDnevnika(const TKVS& kvs);
// Appends lines to the run journal; false (and the message) when it cannot.
bool dodajVDnevnik(TKVS& kvs, const QStringList& vrstice, bool sporociNapako = true);
void DajVLog(TKVS& kvs);
// A file the program writes (journal, result file) that is a symbolic link pointing out of its
// own directory: the message that refuses it; empty when the path may be written.
QString povezavaVen(const QString& pot);
// A preparation's files are whole: their manifest entries, and in an unattended run one
// summary line per table on standard error (unless --tiho).
void koncajPripravo(TKVS& kvs, const QString& imenik, const QStringList& datoteke);
void shranivZEVOKVS(TKVS& kvs, const QString& vrsta, const QString& napaka);
void preberiZadnjeOsvezitve(TKVS& kvs);
QString najdizadnjiRefresh(const TKVS& kvs, const QString& vrsta);
// The result viewer, with the fallback for a file it cannot load.
void pokaziRezultat(TKVS& kvs, const QString& datoteka);

// --- statement texts and statements ---
QString zamenjave(const TKVS& kvs, const QString& niz, const QString& tip = QStringLiteral("SQL"));
QString zamenjajNiz(const QString& besedilo, const QString& predpona, const QString& zamenjava);
// Switches the named triggers of the owner's table (none named: every trigger the dictionary
// lists for it) to stanje ("ENABLE"/"DISABLE"), recorded in ZEVO_UTIL.KVS_PROZILCI while off.
// A failure raises EBazaNapaka.
void preklopiProzilce(TKVS& kvs, const QString& lastnik, const QString& tabela,
                      const QStringList& prozilci, const QString& stanje);
// The general refresh's switch: only in replication mode.
void preklopiTrigerje(TKVS& kvs, const QString& lastnik, const QString& tabela,
                      const QString& stanje);
// Switches on the triggers of the connected user's tables that a killed run left off (recorded
// in ZEVO_UTIL.KVS_PROZILCI), each with a journal line; called after every login.
void obnoviProzilce(TKVS& kvs);
// Records (izklop) or clears a table whose triggers a run switches with statements of its own,
// so that obnoviProzilce finds what a killed run left off.
void zapisiIzklop(TKVS& kvs, const QString& lastnik, const QString& tabela, bool izklop);
void mmActivateLargeRBClick(TKVS& kvs);
void izvediSQL(TKVS& kvs, const QString& besedilo);
QString stevecAliNic(const QString& besedilo);
// The next item of a comma list: the text before the first comma, trimmed; the list keeps at
// most 100 characters after it. Without a comma the whole text is the item and the list ends.
QString vzemiPostavko(QString& seznam);
QString odstraniVse(const QString& kaj, const QString& iz);
