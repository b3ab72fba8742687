#include "kvs_verzija.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("KVS"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KVS_VERZIJA));
    QTextStream(stdout) << "KVS " << KVS_VERZIJA << '\n';
    return 0;
}
