// The general refresh page: its menu entry, the structure file's choice and the buttons.
#include "osvezevanje.h"

#include "kontekst.h"
#include "nastavitve.h"
#include "prijava.h"
#include "storitve.h"
#include "struktura.h"
#include "tabele.h"
#include "tek.h"

#include <optional>

// Looks a column up by its upper-cased name, since preberiStrukturo stores the names upper-cased;
// a name not in the list counts as unchecked.
bool IsFieldCheckedForUpdate(const TKVS& kvs, const QString& ime) {
    const QString v = ime.toUpper();
    for (const auto& p : kvs.tabOsSplosno.clbPolja)
        if (p.ime == v) return p.izbrano;
    return false;
}

void mmOsvSplosneClick(TKVS& kvs) {
    // a message round of a running transfer shows the page but leaves the session alone
    if (!prenosTece(kvs)) nastaviInitParam(kvs);
    kvs.aktivnaStran = QStringLiteral("tabOsSplosno");
    kvs.ui.pokaziStran(kvs.aktivnaStran);
}

static void pocistiStevce(TabOsSplosno& s) {
    for (QString* c : {&s.edOsvZapisov, &s.edOsvNovih, &s.edOsvRazlicnih, &s.edOsvDodanih,
                       &s.edOsvPopravljenih, &s.edOsvNapak})
        c->clear();
}

// Takes the table, keys and auto field from the structure file and rebuilds the list of fields to
// update, so it must run before btOsSplosnoClick.
void preberiStrukturo(TKVS& kvs) {
    TabOsSplosno& s = kvs.tabOsSplosno;
    const QString pot = lokalnaPot(s.edOsvFile);
    QString ime, imenik;
    FileDirName(pot, ime, imenik);
    kvs.currSaveDir = imenik;
    pocistiStevce(s);
    kvs.meDyn = beriBesedilo(pot);
    preberiStrukturnoDatoteko(kvs, pot);
    s.lbTabela = kvs.tabela;
    QStringList kljuci;
    for (int i = 0; i < steviloKljucev(kvs, 6); ++i)
        kljuci << kvs.aKljuc[static_cast<size_t>(i)].imePolja;
    s.lbKljuc = kljuci.join(QStringLiteral(", "));
    s.lbAuto =
        kvs.poljeAuto.isEmpty() ? QString() : kvs.poljeAuto + QStringLiteral(",  ") + kvs.sekAuto;
    const qsizetype pika = kvs.tabela.indexOf(u'.');
    // Drops an owner prefix, so "OWNER.TABELA" gives "TABELA" and a name without a dot stays as it
    // is.
    kvs.currTabela = pika < 0 ? kvs.tabela : kvs.tabela.mid(pika + 1);
    s.btOsSplosnoEnabled = true;
    s.clbPolja.clear();
    for (int i = 0; i < steviloStolpcev(kvs); ++i) {
        const QString v = kvs.aKolone[static_cast<size_t>(i)].imePolja.toUpper();
        // Every column starts checked except names ending in IPL, so DATUMIPL is left out of the
        // update unless the operator ticks it.
        s.clbPolja.push_back({v, !v.endsWith(QLatin1String("IPL"))});
    }
}

void sbOsvGetStr(TKVS& kvs) {
    if (prenosTece(kvs)) return;
    const QString pot = kvs.ui.odpriDatoteko(
        QStringLiteral("Strukture"), QStringLiteral("Strukture (*.str)|*.str"), kvs.currSaveDir);
    // A cancelled dialog returns an empty path and leaves the page as it was.
    if (pot.isEmpty()) return;
    kvs.tabOsSplosno.edOsvFile = pot;
    preberiStrukturo(kvs);
}

void btOsvPrekiniClick(TKVS& kvs) {
    kvs.pKonec = true;
}

void btOsSplosnoClick(TKVS& kvs) {
    if (prenosTece(kvs)) return;
    if (kvs.tabOsSplosno.edOsvFile.isEmpty() || kvs.tabela.isEmpty()) {
        kvs.ui.sporociloOkno(QStringLiteral("Izberi strukturno datoteko"));
        return;
    }
    // Clears any stop left by btOsvPrekiniClick from an earlier run, so the new run is not ended
    // at its first check.
    kvs.pKonec = false;
    TPrenosVTeku tece(kvs);
    // the triggers come back on however the run ends: an error, a stop or a missing file
    std::optional<TStrazaProzilcev> prozilci;
    // The trigger guard exists only in replication; otherwise prozilci stays empty and nothing is
    // switched.
    if (kvs.p_replikacija || kvs.currReplikacija)
        prozilci.emplace(kvs, kvs.currUser, kvs.currTabela, QStringList(),
                         kvs.tabOsSplosno.cbSamoPregled);
    try {
        osveziSplosno(kvs);
    } catch (...) {
        kvs.tabOsSplosno.btOsSplosnoEnabled = true;
        kvs.tabOsSplosno.btOsvPrekiniEnabled = false;
        throw;
    }
    if (prozilci) prozilci->vklopi();
}

void osveziSplosnoAvtomatsko(TKVS& kvs, const QString& T) {
    if (prenosTece(kvs)) return;
    mmOsvSplosneClick(kvs);
    kvs.currTabela = T;
    // With currSaveDir "/d/" and T "OSEBE", the structure file is "/d/OSEBE.str".
    kvs.tabOsSplosno.edOsvFile = kvs.currSaveDir + T + QStringLiteral(".str");
    kvs.tabNastavi.cbNSamoPreverjanje = false;
    preberiStrukturo(kvs);
    btOsSplosnoClick(kvs);
}
