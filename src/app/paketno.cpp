#include "paketno.h"

#include "kontekst.h"
#include "napaka.h"
#include "prijava.h"
#include "storitve.h"

#include <QTextStream>

#include <cstdio>

namespace {
void izpisi(const QString& s) {
    // the system's texts break lines with CR LF; a bare CR on a terminal would overwrite the line
    QString t = s;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    QTextStream e(stderr);
    e << t << Qt::endl;
}
} // namespace

int TUIStoritvePaketno::sporocilo(const QString& besedilo, int, int gumbi, int) {
    izpisi(besedilo);
    if (fKvs) dodajVDnevnik(*fKvs, {besedilo}, false);
    return gumb::privzetRezultat(gumbi);
}

void TUIStoritvePaketno::sporociloOkno(const QString& besedilo) {
    izpisi(besedilo);
}

void TUIStoritvePaketno::napakaOkno(const QString& besedilo) {
    izpisi(besedilo);
}

void TUIStoritvePaketno::prijavniDialog(TKVS& kvs, TfmConnectOn& dlg) {
    prijavaFormActivate(kvs, dlg);
    if (dlg.tiAutoEnabled) tiAutoTimer(kvs, dlg);
    if (kvs.osOracle.odprta()) return;
    throw ENeuspelaPrijava(
        dlg.edPassword.isEmpty()
            ? QStringLiteral(
                  "Prijava ni mogoča brez operaterja: geslo za %1@%2 ni podano ne shranjeno.")
                  .arg(dlg.edUser, dlg.cbDatabases)
            : QStringLiteral("NEDOVOLJEN DOSTOP"));
}

void TUIStoritvePaketno::pregledDBF(const QString& datoteka) {
    throw ENiNaVoljo(QStringLiteral("V paketnem načinu ni pregledovalnika DBF: ") + datoteka);
}

QString TUIStoritvePaketno::odpriDatoteko(const QString& naslov, const QString&, const QString&) {
    throw ENiNaVoljo(QStringLiteral("V paketnem načinu ni izbire datoteke: ") + naslov);
}

QString TUIStoritvePaketno::shraniDatoteko(const QString& naslov, const QString&, const QString&) {
    throw ENiNaVoljo(QStringLiteral("V paketnem načinu ni izbire datoteke: ") + naslov);
}

int zazeniPaketno(const QStringList& parametri, int commitVsakih, bool samoPreverjanje) {
    prekinitev::namesti();
    TUIStoritvePaketno ui;
    TKVS kvs(ui);
    kvs.p_commitVsakihUkaz = commitVsakih;
    kvs.p_paketno = true;
    kvs.p_samoPreverjanjeUkaz = samoPreverjanje;
    ui.nastaviKontekst(&kvs);
    int status = 0;
    try {
        kvs.FormCreate(parametri);
        if (!kvs.declRunParam) {
            izpisi(QStringLiteral("kvs --batch: manjkajo parametri (@ukazna_datoteka [izvor cilj "
                                  "vključi pot dnevnik] ali ukaz)"));
            return 2;
        }
        kvs.FormActivate();
        if (kvs.zagonNeuspel || !kvs.osOracle.odprta()) return 2;
        if (kvs.zacniTimer) kvs.tiAutoStartTimer();
        // the run went to its end: 1 when something of it failed, 3 when a check-only run
        // found differences
        if (prekinitev::zahtevana()) izpisi(QStringLiteral("Tek je prekinil signal."));
        if (kvs.p_napakaTeka || prekinitev::zahtevana())
            status = 1;
        else if (kvs.p_razlikePreverjanja)
            status = 3;
    } catch (const ENeuspelaPrijava& e) {
        izpisi(QString::fromUtf8(e.what()));
        status = 2;
    } catch (const std::exception& e) {
        izpisi(sporociloNapake(e));
        status = 1;
    }
    try {
        kvs.FormDestroy();
    } catch (const std::exception& e) {
        izpisi(sporociloNapake(e));
        if (status == 0) status = 1;
    }
    return status;
}
