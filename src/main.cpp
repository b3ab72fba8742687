#include "druzine.h"
#include "glavnookno.h"
#include "kvs_verzija.h"
#include "nastavitve.h"
#include "paketno.h"
#include "qtzaledje.h"
#include "sks.h"
#include "splosno.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTextStream>

namespace {

const char* const navodila =
    "Uporaba: kvs [--commit-vsakih N] [--samo-preverjanje] [PARAMETRI]\n"
    "         kvs --batch [--commit-vsakih N] [--samo-preverjanje] PARAMETRI\n"
    "\n"
    "  --batch              brez okna: izvede ukazno datoteko iz parametrov in konča\n"
    "  --commit-vsakih N    potrdi vsakih N vrstic (privzeto COMMIT_VSAKIH iz nastavitev)\n"
    "  --samo-preverjanje   osveževanja le preverijo, ne pišejo\n"
    "  --help, --version\n"
    "\n"
    "Izhodni status z --batch:\n"
    "  0  vse izvedeno brez napak\n"
    "  1  tek se je končal, a je kaj spodletelo (vrstica, prekinjena tabela, dnevnik ali\n"
    "     datoteka rezultatov, manjkajoča ali nepopolna datoteka prenosa, neznan ukaz)\n"
    "  2  tek se ni mogel začeti (parametri, nastavitve, ukazna datoteka, prijava, mapa)\n"
    "  3  preverjanje je našlo razlike, napak pa ni bilo\n";

} // namespace

int main(int argc, char* argv[]) {
    QStringList parametri;
    for (int i = 1; i < argc; ++i)
        parametri << QString::fromLocal8Bit(argv[i]);
    // before anything else: no window, no login, no files
    if (parametri.contains(QLatin1String("--help")) || parametri.contains(QLatin1String("-h"))) {
        QTextStream(stdout) << navodila;
        return 0;
    }
    if (parametri.contains(QLatin1String("--version"))) {
        QTextStream(stdout) << "kvs " << KVS_VERZIJA << '\n';
        return 0;
    }
    registrirajSplosno();
    registrirajDruzine();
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
