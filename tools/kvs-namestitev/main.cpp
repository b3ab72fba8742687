// kvs-namestitev: creates an embedded installation from the sample schema, with or without
// sample data.
#include "napaka.h"
#include "vzorec.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList a = app.arguments().mid(1);
    vzorec::TNastavitveNamestitve n;
    n.geslo = qEnvironmentVariable("KVS_GESLO");
    auto uporaba = [] {
        std::fputs(
            "uporaba: kvs-namestitev IMENIK [--geslo GESLO] [--namestitev N] [--vzorec VELIKOST]\n"
            "                               [--starejsa]\n"
            "  --starejsa: namestitve za prvo so starejše, deloma drugačne kopije prve (z eno\n"
            "  namestitvijo ta ena): vrstice manjkajo, besedila so stara, nekatere neaktivne.\n"
            "  Uporabniki: ZEVO_UTIL ter HOMA, RARERI (in HOMA2, RARERI2 … za N > 1).\n"
            "  Geslo velja za vse; brez --geslo se vzame iz KVS_GESLO.\n",
            stderr);
        return 2;
    };
    while (!a.isEmpty()) {
        const QString m = a.takeFirst();
        bool ok = true;
        if (m == QLatin1String("--geslo") && !a.isEmpty())
            n.geslo = a.takeFirst();
        else if (m == QLatin1String("--namestitev") && !a.isEmpty())
            n.namestitev = a.takeFirst().toInt(&ok);
        else if (m == QLatin1String("--vzorec") && !a.isEmpty())
            n.velikost = a.takeFirst().toInt(&ok);
        else if (m == QLatin1String("--starejsa"))
            n.starejse = true;
        else if (!m.startsWith(QLatin1String("--")) && n.imenik.isEmpty())
            n.imenik = m;
        else
            return uporaba();
        if (!ok || n.namestitev < 1 || n.velikost < 0) return uporaba();
    }
    if (n.imenik.isEmpty() || n.geslo.isEmpty()) return uporaba();
    try {
        vzorec::ustvariNamestitev(n);
    } catch (const EBazaNapaka& e) {
        QTextStream(stderr) << e.sporocilo() << '\n' << e.stavek() << Qt::endl;
        return 1;
    }
    return 0;
}
