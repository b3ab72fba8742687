#include "glavnookno.h"
#include "kvs_verzija.h"
#include "nastavitve.h"
#include "paketno.h"
#include "qtzaledje.h"
#include "splosno.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QStringList parametri;
    for (int i = 1; i < argc; ++i)
        parametri << QString::fromLocal8Bit(argv[i]);
    registrirajSplosno();
    registrirajQtZaledja();
    int commitVsakih = 0;
    QString napaka;
    if (!izlusciCommitVsakih(parametri, commitVsakih, napaka)) {
        QTextStream(stderr) << "kvs: " << napaka << Qt::endl;
        return 2;
    }
    // --samo-preverjanje, wherever it stands: every refresh of the run only checks
    const bool samoPreverjanje = parametri.removeAll(QStringLiteral("--samo-preverjanje")) > 0;
    if (parametri.value(0) == QLatin1String("--batch")) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("KVS"));
        QCoreApplication::setApplicationVersion(QStringLiteral(KVS_VERZIJA));
        parametri.removeFirst();
        return zazeniPaketno(parametri, commitVsakih, samoPreverjanje);
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KVS"));
    QApplication::setApplicationDisplayName(QStringLiteral("OSVEŽEVANJE TABEL"));
    QApplication::setApplicationVersion(QStringLiteral(KVS_VERZIJA));
    TfmKVS okno(parametri, commitVsakih, samoPreverjanje);
    okno.show();
    app.exec();
    return 0; // the windowed program always ends with 0
}
