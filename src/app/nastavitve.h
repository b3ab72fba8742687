#pragma once

#include <QString>

class TKVS;

// DURIDIR.INI into the run context and back, and the settings page.
void preberiNastavitve(TKVS& kvs);
void ShraniNastavitev(TKVS& kvs);
void btNShraniClick(TKVS& kvs);
void napolniStranNastavitev(TKVS& kvs); // the page's fields from the run context
bool preveriDirektorije(TKVS& kvs);
bool preveriDirektorij(TKVS& kvs, const QString& edit);
void FileDirName(const QString& pot, QString& ime, QString& imenik);
void Nastavitev1Click(TKVS& kvs);
// A path of the settings or a command file as this system uses it: "\" becomes "/" and a
// Windows drive ("d:\dalmora\kvs\") the same tree under the home directory.
QString lokalnaPot(const QString& pot);

// Rows per commit from a settings or command-line text; 0 when it is not a positive integer.
int stevecCommitov(const QString& besedilo);
