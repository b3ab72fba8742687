// kvs-namestitev: creates an embedded installation from the sample schema, with or without
// sample data.
#include "napaka.h"
#include "pot.h"
#include "ukaznavrstica.h"
#include "vgrajeno.h"
#include "vzorec.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QTextStream>

int main(int argc, char** argv) {
    zasebnaMaska(); // what the program writes is owner-only
    QCoreApplication app(argc, argv);
    // %1 is the user limit. %2 is that limit less ZEVO_UTIL, divided by two users per
    // installation: with a limit of 21, that gives 10 installations.
    TUkaznaVrstica u(
        QStringLiteral("kvs-namestitev"), QStringLiteral("kvs-namestitev [MOŽNOSTI] IMENIK"),
        QStringLiteral(
            "Uporabniki: ZEVO_UTIL ter HOMA, RARERI (in HOMA2, RARERI2 … za N > 1); geslo velja\n"
            "za vse. Geslo: --datoteka-gesla, KVS_GESLO ali vpis na terminalu (brez odmeva).\n"
            "--starejsa: namestitve za prvo so starejše, deloma drugačne kopije prve (z eno\n"
            "namestitvijo ta ena): vrstice manjkajo, besedila so stara, nekatere neaktivne.\n"
            "Namestitev ima največ %1 uporabnikov (vsaka prijava priklopi vse njihove datoteke):\n"
            "ZEVO_UTIL in dva na namestitev, torej največ %2 namestitev.")
            .arg(vgrajeno::najvecShem())
            .arg((vgrajeno::najvecShem() - 1) / 2));
    // The fourth field is the default, given as text and parsed as a number below.
    u.dodaj({QStringLiteral("namestitev"), QStringLiteral("število namestitev (privzeto 1)"),
             QStringLiteral("N"), QStringLiteral("1")});
    u.dodaj({QStringLiteral("vzorec"), QStringLiteral("velikost vzorčnih podatkov (0: brez)"),
             QStringLiteral("VELIKOST"), QStringLiteral("0")});
    u.dodaj({QStringLiteral("starejsa"), QStringLiteral("starejše, deloma drugačne kopije")});
    u.dodaj({QStringLiteral("dokument-kb"),
             QStringLiteral("velikost dokumentov analiz v KB (0: nekaj KB naključnih besed)"),
             QStringLiteral("KB"), QStringLiteral("0")});
    u.dodaj({QStringLiteral("slovar"),
             QStringLiteral("doda N tabel s po 25 stolpci (velik slovar za urejevalnik struktur)"),
             QStringLiteral("N"), QStringLiteral("0")});
    u.dodaj({QStringLiteral("nastavitve-palet"),
             QStringLiteral("zapiše še vzorčne nastavitve palet (xp_palet.str) v DATOTEKO"),
             QStringLiteral("DATOTEKA")});
    u.dodaj({QStringLiteral("prepisi"),
             QStringLiteral("namestitev, ki je že v IMENIKU, se zbriše in naredi znova")});
    u.dodaj({QStringLiteral("datoteka-gesla"),
             QStringLiteral("geslo iz prve vrstice datoteke, ki jo sme brati le lastnik"),
             QStringLiteral("DATOTEKA")});
    u.p().addPositionalArgument(QStringLiteral("IMENIK"), QStringLiteral("mapa namestitve"));
    // Exactly one positional argument: the installation directory.
    if (const int rc = u.razcleni(app.arguments().mid(1), 1, 1); rc >= 0) return rc;
    vzorec::TNastavitveNamestitve n;
    n.imenik = u.argumenti().value(0);
    // Each number has its own ok flag, so non-numeric text is refused as well as out-of-range
    // values.
    bool ok1 = false, ok2 = false;
    n.namestitev = u.vrednost(QStringLiteral("namestitev")).toInt(&ok1);
    n.velikost = u.vrednost(QStringLiteral("vzorec")).toInt(&ok2);
    if (!ok1 || n.namestitev < 1)
        return u.napaka(QStringLiteral("--namestitev: pozitivno celo število"));
    if (!ok2 || n.velikost < 0)
        return u.napaka(QStringLiteral("--vzorec: nenegativno celo število"));
    bool ok3 = false;
    n.dokumentKB = u.vrednost(QStringLiteral("dokument-kb")).toInt(&ok3);
    if (!ok3 || n.dokumentKB < 0)
        return u.napaka(QStringLiteral("--dokument-kb: nenegativno celo število"));
    bool ok4 = false;
    n.slovar = u.vrednost(QStringLiteral("slovar")).toInt(&ok4);
    if (!ok4 || n.slovar < 0) return u.napaka(QStringLiteral("--slovar: nenegativno celo število"));
    n.starejse = u.je(QStringLiteral("starejsa"));
    QTextStream err(stderr);
    // a second run over an installation would reset every password and then fail half-way
    if (!vgrajeno::uporabniki(n.imenik).isEmpty()) {
        if (!u.je(QStringLiteral("prepisi"))) {
            err << "kvs-namestitev: v " << n.imenik
                << " že je namestitev; --prepisi jo zbriše in naredi znova" << Qt::endl;
            return 1;
        }
        vgrajeno::odstraniNamestitev(n.imenik);
    }
    QString razlog;
    // The password comes from the owner-only file given, else KVS_GESLO, else a prompt on the
    // terminal without echo. An empty result carries its reason and exits 2.
    n.geslo = preberiGeslo(u.vrednost(QStringLiteral("datoteka-gesla")),
                           QStringLiteral("Geslo za uporabnike namestitve: "), razlog);
    if (n.geslo.isEmpty()) {
        err << "kvs-namestitev: " << razlog << Qt::endl;
        return 2;
    }
    try {
        vzorec::ustvariNamestitev(n);
    } catch (const EBazaNapaka& e) {
        err << e.sporocilo() << '\n' << e.stavek() << Qt::endl;
        return 1;
    }
    // The palette settings are written only after the installation succeeded. QSaveFile replaces
    // the target only on commit, so a failed write leaves no partial file.
    if (const QString ime = u.vrednost(QStringLiteral("nastavitve-palet")); !ime.isEmpty()) {
        QSaveFile f(ime);
        if (!f.open(QIODevice::WriteOnly) || f.write(vzorec::nastavitvePalet()) < 0 ||
            !f.commit()) {
            err << "kvs-namestitev: ne morem zapisati " << ime << ": " << f.errorString()
                << Qt::endl;
            return 1;
        }
    }
    return 0;
}
