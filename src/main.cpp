#include "druzine.h"
#include "pot.h"
#include "grupe023.h"
#include "grupe_prenos.h"
#include "glavnookno.h"
#include "kvs_verzija.h"
#include "paketno.h"
#include "qtzaledje.h"
#include "splosno.h"

#include <QApplication>
#include <QLocale>
#include <QLibraryInfo>
#include <QTranslator>
#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

namespace {

// The GUI library aborts without a display: say so first.
bool imaZaslon() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || qEnvironmentVariableIsSet("DISPLAY") ||
           qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
#else
    return true;
#endif
}

} // namespace

int main(int argc, char* argv[]) {
    zasebnaMaska(); // what the program writes is owner-only
    QStringList argumenti;
    for (int i = 1; i < argc; ++i)
        argumenti << QString::fromLocal8Bit(argv[i]);
    // before anything else: no window, no login, no files
    TZagon z;
    if (const int rc = razcleniZagon(argumenti, z); rc >= 0) return rc;
    if (z.shraniGeslo) {
        QCoreApplication app(argc, argv);
        return shraniGesloUkaz(z);
    }
    registrirajSplosno();
    registrirajDruzine();
    registrirajGrupe();
    registrirajGrupe023();
    registrirajQtZaledja();
    if (z.paketno) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("KVS"));
        QCoreApplication::setApplicationVersion(QStringLiteral(KVS_VERZIJA));
        return zazeniPaketno(z);
    }
    if (!imaZaslon()) {
        QTextStream(stderr) << "kvs: ni zaslona (DISPLAY ni nastavljen); okno se ne more odpreti. "
                               "Brez okna teče kvs --batch."
                            << Qt::endl;
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("KVS"));
    QApplication::setApplicationDisplayName(QStringLiteral("OSVEŽEVANJE TABEL"));
    QApplication::setApplicationVersion(QStringLiteral(KVS_VERZIJA));
    // Qt's own dialogs (files, buttons) in Slovenian like the rest, where Debian ships them
    QTranslator qt;
    if (qt.load(QLocale(QLocale::Slovenian), QStringLiteral("qt"), QStringLiteral("_"),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qt);
    TfmKVS okno(z.parametri, z.commitVsakih, z.samoPreverjanje);
    okno.show();
    app.exec();
    return 0; // the windowed program always ends with 0
}
