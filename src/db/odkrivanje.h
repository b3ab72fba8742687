#pragma once
// Where the login's aliases come from besides [BAZE]: the Oracle client's tnsnames.ora and the
// ODBC data sources.

#include <QString>
#include <QStringList>

// The aliases of a tnsnames.ora text: "A, B = (DESCRIPTION=…)" gives A and B; nested
// parentheses and # comments are understood.
QStringList aliasiTnsnames(const QString& besedilo);
// tnsnames.ora under TNS_ADMIN, else $ORACLE_HOME/network/admin; empty when there is none.
QString potTnsnames();
// The data sources of an odbc.ini text (its sections, without the [ODBC…] ones).
QStringList aliasiOdbcIni(const QString& besedilo);
// The user's and the system's odbc.ini ($ODBCINI, ~/.odbc.ini, $ODBCSYSINI or /etc/odbc.ini).
QStringList potiOdbcIni();
// Reads both and tells the global alias table which names lead to "oci" and "odbc".
QStringList odkrijAliase();
