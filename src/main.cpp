#include "kvs_verzija.h"
#include "paketno.h"
#include "qtzaledje.h"
#include "splosno.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("KVS"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KVS_VERZIJA));
    QStringList parametri = app.arguments().mid(1);
    registrirajSplosno();
    registrirajQtZaledja();
    if (parametri.value(0) == QLatin1String("--batch")) {
        parametri.removeFirst();
        return zazeniPaketno(parametri);
    }
    // The window comes with its own build step; until then the program runs in batch mode only.
    QTextStream(stdout) << "KVS " << KVS_VERZIJA << "\nuporaba: kvs --batch @ukazna_datoteka [izvor cilj vključi pot dnevnik]\n"
                        << "        kvs --batch UKAZ [beseda2 beseda3 beseda4 pot dnevnik]\n";
    return 0;
}
