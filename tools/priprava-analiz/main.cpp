// kvs-priprava-analiz: the analyses' preparation without the window (it has no command-file
// keyword): what "Priprava" on the page "Priprava analiz medicinskih podatkov" does.
#include "ana.h"
#include "pot.h"
#include "kontekst.h"
#include "napaka.h"
#include "paketno.h"
#include "ukaznavrstica.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    zasebnaMaska(); // what the program writes is owner-only
    QCoreApplication app(argc, argv);
    TUkaznaVrstica u(
        QStringLiteral("kvs-priprava-analiz"),
        QStringLiteral("kvs-priprava-analiz [MOŽNOSTI] ALIAS UPORABNIK MAPA"),
        QStringLiteral("Priprava analiz medicinskih podatkov v PR908CXR.DBF in I_XML_X03.DBF v "
                       "MAPI.\nAliasi iz DURIDIR.INI (KVS_INI_DIR); geslo: --datoteka-gesla, "
                       "KVS_GESLO ali vpis."));
    u.dodaj({QStringLiteral("filter"), QStringLiteral("kode v narekovajih ('POR','AND') ali %"),
             QStringLiteral("FILTER"), QStringLiteral("%")});
    u.dodaj({QStringLiteral("brez-update"), QStringLiteral("brez oznake * (\"tudi update\")")});
    u.dodaj({QStringLiteral("datoteka-gesla"),
             QStringLiteral("geslo iz prve vrstice datoteke, ki jo sme brati le lastnik"),
             QStringLiteral("DATOTEKA")});
    // The input needs exactly three positionals: alias, user and folder.
    if (const int rc = u.razcleni(app.arguments().mid(1), 3, 3); rc >= 0) return rc;
    const QStringList a = u.argumenti();
    QTextStream err(stderr);
    TUIStoritvePaketno ui;
    TKVS kvs(ui);
    ui.nastaviKontekst(&kvs);
    // prijavaOrodja logs in with the alias, the user, the folder and the password source. Any
    // non-zero status ends the tool with that status.
    if (const int rc = prijavaOrodja(kvs, QStringLiteral("kvs-priprava-analiz"), a[0], a[1], a[2],
                                     u.vrednost(QStringLiteral("datoteka-gesla")));
        rc != 0)
        return rc;
    // The filter defaults to "%".
    kvs.tabPrAnaMedHC.edAHCFilter = u.vrednost(QStringLiteral("filter"));
    // The update mark is on unless --brez-update is given.
    kvs.tabPrAnaMedHC.cbAHCUpdate = !u.je(QStringLiteral("brez-update"));
    try {
        btAHCPripravaClick(kvs);
    } catch (const std::exception& e) {
        err << "kvs-priprava-analiz: " << sporociloNapake(e) << Qt::endl;
        return 1;
    }
    // The two counters the page shows are written to stderr once the preparation finishes.
    err << "PR908CXR: " << kvs.tabPrAnaMedHC.edAHC908
        << "  I_XML_X03: " << kvs.tabPrAnaMedHC.edAHCXML << Qt::endl;
    // A run can finish without throwing and still have marked an error in p_napakaTeka. That case
    // also gives status 1.
    return kvs.p_napakaTeka ? 1 : 0;
}
