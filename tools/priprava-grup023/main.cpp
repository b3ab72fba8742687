// kvs-priprava-grup023: the groups 023 preparation without the window (it has no command-file
// keyword): what "Pripravi" on the page "Grupe 023" does, with the codes of XG_023.STR.
#include "grupe023.h"
#include "pot.h"
#include "kontekst.h"
#include "strani.h"
#include "napaka.h"
#include "paketno.h"
#include "ukaznavrstica.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    zasebnaMaska(); // what the program writes is owner-only
    QCoreApplication app(argc, argv);
    TUkaznaVrstica u(QStringLiteral("kvs-priprava-grup023"),
                     QStringLiteral("kvs-priprava-grup023 [MOŽNOSTI] ALIAS UPORABNIK MAPA"),
                     QStringLiteral("Priprava grup 023 v xgk23grp.dbf, xgp11hc0.dbf in xgp23grp.dbf "
                                    "v MAPI, s kodami iz MAPA/XG_023.STR.\nAliasi iz DURIDIR.INI "
                                    "(KVS_INI_DIR); geslo: --datoteka-gesla, KVS_GESLO ali vpis."));
    u.dodaj({QStringLiteral("datoteka-gesla"),
             QStringLiteral("geslo iz prve vrstice datoteke, ki jo sme brati le lastnik"),
             QStringLiteral("DATOTEKA")});
    if (const int rc = u.razcleni(app.arguments().mid(1), 3, 3); rc >= 0) return rc;
    const QStringList a = u.argumenti();
    QTextStream err(stderr);
    TUIStoritvePaketno ui;
    TKVS kvs(ui);
    ui.nastaviKontekst(&kvs);
    if (const int rc = prijavaOrodja(kvs, QStringLiteral("kvs-priprava-grup023"), a[0], a[1], a[2],
                                     u.vrednost(QStringLiteral("datoteka-gesla")));
        rc != 0)
        return rc;
    kvs.p_autoPrepare = true;
    try {
        mmpriprGrupe0231Click(kvs);
        // no list, no groups: a preparation of nothing is not a success
        if (kvs.tabPripr023.meGrupInit023.join(QString()).trimmed().isEmpty()) {
            err << "kvs-priprava-grup023: v " << a[2]
                << " ni seznama kod XG_023.STR (ali je prazen); nič ni pripravljeno." << Qt::endl;
            return 1;
        }
        pripraviGrupe023(kvs);
    } catch (const std::exception& e) {
        err << "kvs-priprava-grup023: " << sporociloNapake(e) << Qt::endl;
        return 1;
    }
    return 0;
}
