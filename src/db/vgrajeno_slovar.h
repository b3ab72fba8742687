#pragma once
// The embedded back end's dictionary of columns: the eponymous virtual table kvs_stolpci, which
// ALL_TAB_COLUMNS and DBA_TAB_COLUMNS read.

#include <QStringList>

#include <functional>

struct sqlite3;

// `sheme` gives the session's schema users; it must outlive the connection.
void registrirajSlovar(sqlite3* db, const std::function<QStringList()>* sheme);
