#pragma once
// Text files the operator writes (command files, DURIDIR.INI): UTF-8 when they say so (a
// byte-order mark) or their bytes are valid UTF-8 beyond ASCII that spells text windows-1250
// can hold; the system's windows-1250 otherwise, which stays the default.

#include <QByteArray>
#include <QString>

struct TKodiranjeBesedila {
    bool utf8 = false;
    bool oznaka = false; // a byte-order mark came first (and goes back when written)
};

TKodiranjeBesedila prepoznajKodiranje(const QByteArray& b);
QString dekodirajBesedilo(const QByteArray& b, TKodiranjeBesedila* kodiranje = nullptr);
