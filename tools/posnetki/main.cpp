// kvs-posnetki: renders every page and dialog of the window on the offscreen platform into PNG
// files for the user guide (docs/slike/ by default), on a sample embedded installation.
//   build/tools/kvs-posnetki [DIRECTORY]
#include "ana.h"
#include "pot.h"
#include "dialogi.h"
#include "glavnookno.h"
#include "grupe023.h"
#include "grupe_prenos.h"
#include "obr.h"
#include "osvezevanje.h"
#include "pal.h"
#include "par.h"
#include "priprava.h"
#include "qtzaledje.h"
#include "sks.h"
#include "splosno.h"
#include "sporocilo.h"
#include "struktura.h"
#include "ukaznavrstica.h"
#include "urejevalnik_okno.h"
#include "vzorec.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

void shrani(QWidget& w, const QString& mapa, const QString& ime) {
    w.adjustSize();
    // Only the main window gets a fixed size after adjustSize, so all its page pictures have the
    // same dimensions. Dialogs keep their natural size.
    if (auto* o = qobject_cast<TfmKVS*>(&w)) o->resize(635, 460);
    const QString pot = QDir(mapa).filePath(ime + QStringLiteral(".png"));
    w.grab().save(pot);
    // Each written path is listed on stdout.
    QTextStream(stdout) << pot << '\n';
}

void pisi(const QString& pot, const QByteArray& b) {
    QFile f(pot);
    // An existing file is overwritten.
    f.open(QIODevice::WriteOnly);
    f.write(b);
}

// The refresh pages, each after a run on the second installation (the target).
void osvezevanja(TfmKVS& okno, TKVS& k, const QString& mapa, const QString& prenos) {
    // The session is reopened as HOMA2. currUser and currUserAsHoma are switched with it, and they
    // are never switched back. Everything after this call therefore works on HOMA2.
    k.osOracle.zapri();
    k.osOracle.uporabnik = QStringLiteral("HOMA2");
    k.osOracle.odpri();
    k.currUser = QStringLiteral("HOMA2");
    k.currUserAsHoma = QStringLiteral("HOMA2");
    {
        // Removing and altering committed rows in the target gives the refresh something to insert
        // and update, so its page shows counts other than zero.
        TPoizvedba q(&k.osOracle);
        q.sqlNastavi(QStringLiteral("delete from homa2.kg000ss0 where sifra000 < 'S0004'"));
        q.izvedi();
        q.sqlNastavi(QStringLiteral("update homa2.ka000hed set desc_000='Staro' where "
                                    "sifra000='S0005'"));
        q.izvedi();
        k.osOracle.commit();
    }
    mmOsveziSKSClick(k);
    // The refresh reads from prenos, where priprave wrote what it prepared on HOMA.
    k.currSaveDir = prenos;
    k.tabOsveziSKS.edPotSKS = prenos;
    btOsveziSKSClick(k);
    okno.pokaziStran(QStringLiteral("tabOsveziSKS"));
    okno.izModela();
    shrani(okno, mapa, QStringLiteral("osvezevanje-skupnih-sifrantov"));
    {
        TPoizvedba q(&k.osOracle);
        q.sqlNastavi(QStringLiteral("delete from homa2.ka902rpr where sifra900 > 5"));
        q.izvedi();
        q.sqlNastavi(QStringLiteral("update homa2.ka900rep set left_900=1 where sifra900=2"));
        q.izvedi();
        k.osOracle.commit();
    }
    mmOsveziObrClick(k);
    btOsveziOBRClick(k);
    okno.pokaziStran(QStringLiteral("tabOsveziOBR"));
    okno.izModela();
    shrani(okno, mapa, QStringLiteral("osvezevanje-obrazcev"));
    {
        // The pr207ext rows go first because they are picked through the pr107par rows, which the
        // next statement deletes.
        TPoizvedba q(&k.osOracle);
        q.sqlNastavi(QStringLiteral("delete from homa2.pr207ext where sifra107 in (select sifra107 "
                                    "from homa2.pr107par where sifra007 > 10)"));
        q.izvedi();
        q.sqlNastavi(QStringLiteral("delete from homa2.pr107par where sifra007 > 10"));
        q.izvedi();
        q.sqlNastavi(QStringLiteral("delete from homa2.ka007par where sifra007 > 10"));
        q.izvedi();
        k.osOracle.commit();
    }
    mmOsveziParametriClick(k);
    btOsveziParamClick(k);
    okno.pokaziStran(QStringLiteral("tabOsveziParametri"));
    okno.izModela();
    shrani(okno, mapa, QStringLiteral("osvezevanje-parametrov"));
    {
        TPoizvedba q(&k.osOracle);
        q.sqlNastavi(QStringLiteral("delete from homa2.pr908cxr where sifra908 > 4"));
        q.izvedi();
        k.osOracle.commit();
    }
    mmAnalizemedpodatkovOsvClick(k);
    btAHCOsveziClick(k);
    okno.pokaziStran(QStringLiteral("tabOsveziAnaMedHC"));
    okno.izModela();
    shrani(okno, mapa, QStringLiteral("osvezevanje-analiz"));
    {
        TPoizvedba q(&k.osOracle);
        q.sqlNastavi(QStringLiteral("delete from homa2.ka116pal where code_116 in ('P02','P03')"));
        q.izvedi();
        k.osOracle.commit();
    }
    mmOsveziPaleteClick(k);
    // pAutomatika is forced on only for the click and then put back to its saved value.
    const bool avtomatikaPalet = k.pAutomatika;
    k.pAutomatika = true; // no result viewer
    btOsvPALClick(k);
    k.pAutomatika = avtomatikaPalet;
    okno.pokaziStran(QStringLiteral("tabOsvPal"));
    okno.izModela();
    shrani(okno, mapa, QStringLiteral("osvezevanje-palet"));
    mmOsveziGrupeClick(k);
    const bool avtomatikaGrup = k.pAutomatika;
    k.pAutomatika = true; // no result viewer
    btOsveziGrupeClick(k);
    k.pAutomatika = avtomatikaGrup;
    okno.pokaziStran(QStringLiteral("tabOsveziGrupe"));
    okno.izModela();
    shrani(okno, mapa, QStringLiteral("osvezevanje-grup"));
    mmGrupe023Click(k);
    // The value is restored from avtomatikaGrup, which was saved before the groups refresh. By
    // then it holds the same value as before that refresh.
    k.pAutomatika = true;
    btOsvezi023Click(k);
    k.pAutomatika = avtomatikaGrup;
    okno.pokaziStran(QStringLiteral("TabOsvezi023"));
    okno.izModela();
    shrani(okno, mapa, QStringLiteral("osvezevanje-grup023"));
    {
        TPoizvedba q(&k.osOracle);
        q.sqlNastavi(
            QStringLiteral("update homa2.ka011nhc set opis_011='Stari opis' where sifra011 < 4"));
        q.izvedi();
        q.sqlNastavi(QStringLiteral("delete from homa2.ka011nhc where sifra011 > 25"));
        q.izvedi();
        k.osOracle.commit();
    }
    mmOsvSplosneClick(k);
    // The structure file is set and read before the click, so the refresh knows the table and its
    // columns.
    k.tabOsSplosno.edOsvFile = prenos + QStringLiteral("KA011NHC.str");
    preberiStrukturo(k);
    btOsSplosnoClick(k);
    okno.izModela();
    shrani(okno, mapa, QStringLiteral("osvezevanje-splosnih-tabel"));
}

// The fixed families' preparation pages, each after its preparation on HOMA.
void priprave(TfmKVS& okno, TKVS& k, const QString& mapa) {
    mmPripraviObrazciClick(k);
    btPripraviObrClick(k);
    okno.izModela();
    shrani(okno, mapa, QStringLiteral("priprava-obrazcev"));
    mmPripraviParametriClick(k);
    btPripravaParClick(k);
    okno.izModela();
    shrani(okno, mapa, QStringLiteral("priprava-parametrov"));
    AnalizemedpodatkovPripClick(k);
    btAHCPripravaClick(k);
    okno.izModela();
    shrani(okno, mapa, QStringLiteral("priprava-analiz"));
    mmPrPaleteClick(k);
    // The list of initial entries is set directly, in place of what a user would type on the page.
    k.tabPrPalete.mePalInit = {QStringLiteral("P01"), QStringLiteral("###"),
                               QStringLiteral("P02 STORITVE"), QStringLiteral("###"),
                               QStringLiteral("P03 STORITVE")};
    const bool avtomatika = k.pAutomatika;
    // With both flags on, the preparation runs without its closing message box. Afterwards
    // pAutomatika returns to its saved value, and p_autoPrepare is reset to false.
    k.pAutomatika = k.p_autoPrepare = true; // no closing message box
    btPrPalClick(k);
    k.pAutomatika = avtomatika;
    k.p_autoPrepare = false;
    okno.izModela();
    shrani(okno, mapa, QStringLiteral("priprava-palet"));
    mmGrupeaktivnostiClick(k);
    k.tabPrGrupe.meGrupInit = {
        QStringLiteral("###"), QStringLiteral("G001 STORITVE"), QStringLiteral("A1"),
        QStringLiteral("A2"),  QStringLiteral("###"),           QStringLiteral("G002"),
        QStringLiteral("###"), QStringLiteral("G004 STORITVE"), QStringLiteral("*")};
    // The typed list is stored before the groups preparation runs.
    btShrGrupeInitClick(k);
    k.pAutomatika = k.p_autoPrepare = true;
    btPrGrupeClick(k);
    k.pAutomatika = avtomatika;
    k.p_autoPrepare = false;
    okno.izModela();
    shrani(okno, mapa, QStringLiteral("priprava-grup"));
    mmpriprGrupe0231Click(k);
    k.tabPripr023.meGrupInit023 = {QStringLiteral("Z001"), QStringLiteral("Z002"),
                                   QStringLiteral("Z01")};
    // The 023 codes are stored before btPripravi023Click uses them.
    btShrInit023(k);
    k.p_autoPrepare = true;
    btPripravi023Click(k);
    k.p_autoPrepare = false;
    okno.izModela();
    shrani(okno, mapa, QStringLiteral("priprava-grup023"));
    mmPripraviSKSClick(k);
    btPripravaSKSClick(k);
    okno.izModela();
    shrani(okno, mapa, QStringLiteral("priprava-skupnih-sifrantov"));
}

// The structure editors: KA011NHC with its two masters, KA010RES for master/detail.
void urejevalniki(TKVS& k, const QString& mapa) {
    // Both editors look up tables under the owner HOMA.
    k.currOwner = QStringLiteral("HOMA");
    TUrejevalnikOkno splosni(k, false);
    TfmNastavi& m = static_cast<TfmNastavi&>(splosni.model());
    m.edTabela = QStringLiteral("KA011NHC");
    // The table name goes through enter and then change, the same sequence a user's typing would
    // trigger.
    edTabelaEnter(k, m);
    edTabelaChange(k, m);
    // Masters are attached to SIFRA170 and SIFRA010, so the first picture shows both master
    // lookups.
    for (TVrsticaMreze& v : m.sgCol) {
        if (v.kolona == QLatin1String("SIFRA170"))
            v.mKolona = QStringLiteral("CODE_170"), v.mTabela = QStringLiteral("PR170DK0");
        if (v.kolona == QLatin1String("SIFRA010"))
            v.mKolona = QStringLiteral("CODE_010"), v.mTabela = QStringLiteral("KA010RES");
    }
    splosni.izModela();
    splosni.show();
    shrani(splosni, mapa, QStringLiteral("urejevalnik-strukture"));
    // the text without the masters (their DBFs' checks would open message boxes here)
    for (TVrsticaMreze& v : m.sgCol)
        v.mKolona.clear(), v.mTabela.clear();
    // The structure text is built with the masters cleared.
    btPripraviClick(k, m);
    splosni.izModela();
    shrani(splosni, mapa, QStringLiteral("urejevalnik-strukture-besedilo"));
    TUrejevalnikOkno mast(k, true);
    TfmNastMast& d = static_cast<TfmNastMast&>(mast.model());
    // edUser and trenUser are both set, so the editor shows HOMA and also works on HOMA.
    d.edUser = d.trenUser = QStringLiteral("HOMA");
    d.edTabela = QStringLiteral("KA010RES");
    edTabelaEnter(k, d);
    edTabelaChange(k, d);
    mast.izModela();
    mast.show();
    shrani(mast, mapa, QStringLiteral("urejevalnik-master-detail"));
}

} // namespace

int main(int argc, char** argv) {
    zasebnaMaska(); // what the program writes is owner-only
    TUkaznaVrstica u(QStringLiteral("kvs-posnetki"), QStringLiteral("kvs-posnetki [MAPA]"),
                     QStringLiteral("Slike vseh strani in pogovornih oken za navodila (PNG), "
                                    "narisane brez zaslona na vzorčni namestitvi."));
    u.p().addPositionalArgument(QStringLiteral("MAPA"),
                                QStringLiteral("kam gredo slike (privzeto docs/slike)"),
                                QStringLiteral("[MAPA]"));
    QStringList argumenti;
    // Arguments are read from argv because QApplication may exist only after QT_QPA_PLATFORM is
    // set to offscreen below.
    for (int i = 1; i < argc; ++i)
        argumenti << QString::fromLocal8Bit(argv[i]);
    // The input may have zero or one positional.
    if (const int rc = u.razcleni(argumenti, 0, 1); rc >= 0) return rc;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("OSVEŽEVANJE TABEL"));
    // The default folder is relative to the current directory. mkpath creates it along with any
    // missing parents.
    const QString mapa = u.argumenti().value(0, QStringLiteral("docs/slike"));
    QDir().mkpath(mapa);
    registrirajSplosno();

    // The temporary directory holds the sample installation, the INI file and prenos. It is
    // removed when main returns.
    QTemporaryDir d;
    vzorec::TNastavitveNamestitve n;
    n.imenik = d.filePath(QStringLiteral("baza"));
    n.geslo = QStringLiteral("demo");
    n.namestitev = 2;
    n.velikost = 30;
    vzorec::ustvariNamestitev(n);
    QDir(d.path()).mkpath(QStringLiteral("prenos"));
    // prenos ends with "/" because file names are appended to it directly.
    const QString prenos = d.filePath(QStringLiteral("prenos")) + u'/';
    // The "%" and "1" across the literal break join into one %1 placeholder. %1 is replaced by
    // prenos and %2 by the installation directory, giving the alias DEMO=embedded:<directory>.
    pisi(d.filePath(QStringLiteral("DURIDIR.INI")),
         QStringLiteral("[KVS]\nCURR_USER=HOMA\nCURR_SERVER=DEMO\nCURR_SAVE_DIR=%1\nCURR_DIR_LOG=%"
                        "1\n[BAZE]\nDEMO=embedded:%2\n")
             .arg(prenos, n.imenik)
             .toUtf8());
    pisi(prenos + QStringLiteral("KA011NHC.str"),
         "TABELA=HOMA.KA011NHC\r\nKLJUC=CODE_011 VARCHAR2\r\nAUTO=SIFRA011 begin:naslednji:=   "
         "homa.getSequence('KA011NHC');end;\r\n"
         "STRUKTURA\r\nSIFRA011,,INTEGER,10,0,,,\r\nCODE_011,,VARCHAR2,15,,,,\r\nOPIS_011,U,"
         "VARCHAR2,100,,,,\r\n"
         "KOL__011,U,INTEGER,10,0,,,\r\nSTAT_011,U,CHAR,1,,,,\r\nDATUMIPL,U,DATE,7,,,,\r\nUSER_IPL,"
         "U,VARCHAR2,30,,,,\r\n");
    // KVS_INI_DIR points at the temporary directory, so the DURIDIR.INI written above is the one
    // found.
    qputenv("KVS_INI_DIR", d.path().toUtf8());

    TfmKVS okno({});
    TKVS& k = okno.kvs();
    k.osOracle.uporabnik = QStringLiteral("HOMA");
    k.osOracle.geslo = n.geslo;
    k.osOracle.baza = QStringLiteral("DEMO");
    // The main session logs in as HOMA on DEMO with the sample's password. HOMA stays the user
    // until osvezevanja switches it.
    k.osOracle.odpri();
    k.omogociMeni(true);
    k.currUser = QStringLiteral("HOMA");
    k.pAutomatika = true;
    k.caption = k.pOrgMainCaption + QStringLiteral("       HOMA@DEMO");
    okno.brezZagona();
    okno.show();
    okno.izModela();
    shrani(okno, mapa, QStringLiteral("zacetna-stran"));
    okno.pokaziStran(QStringLiteral("tabNastavi"));
    shrani(okno, mapa, QStringLiteral("nastavitve"));
    okno.pokaziStran(QStringLiteral("tabHelp"));
    shrani(okno, mapa, QStringLiteral("pomoc"));

    // a preparation on HOMA and a refresh on HOMA2, so the pages show real counters
    mmPriprSplosnoClick(k);
    // The structure is loaded and the DBF skeleton is created before the preparation click fills
    // them.
    naloziStrukturoPriprave(k, prenos + QStringLiteral("KA011NHC.str"));
    ustvariDBFStrukture(k, prenos + QStringLiteral("KA011NHC.DBF"));
    btPrSplosnoClick(k);
    okno.izModela();
    shrani(okno, mapa, QStringLiteral("priprava-splosnih-tabel"));
    {
        // The DBF the preparation just wrote is shown in the DBF viewer and closed once the
        // picture is saved.
        TXBase t;
        t.setFilename(prenos + QStringLiteral("KA011NHC.DBF"));
        t.Open();
        TfmDBF dbf(t);
        dbf.show();
        shrani(dbf, mapa, QStringLiteral("pregled-dbf"));
        t.Close();
    }
    // currSaveDir must point at prenos before priprave runs.
    k.currSaveDir = prenos;
    priprave(okno, k, mapa);
    // The preparations run first, on HOMA, because osvezevanja switches the session to HOMA2 for
    // good and refreshes from what the preparations left in prenos.
    osvezevanja(okno, k, mapa, prenos);

    TfmConnectOn model;
    k.currPassword = QStringLiteral("demo");
    // The login dialog is built with currPassword set.
    TPrijavniDialog prijava(k, model);
    prijava.show();
    shrani(prijava, mapa, QStringLiteral("prijava"));
    TSporocilo sporocilo(QStringLiteral("NAPAKA \r\n CODE_011 (ST00007) \r\n\r\nORA-00001: unique "
                                        "constraint violated\r\n\r\nNADALJEVANJE?"),
                         tsOpozorilo, gumb::Da | gumb::Ne, 0);
    sporocilo.show();
    shrani(sporocilo, mapa, QStringLiteral("sporocilo"));
    // The result file comes from the KA011NHC preparation under prenos/rezultati and is read as
    // Latin-1.
    QFile rez(prenos + QStringLiteral("rezultati/KA011NHC.rez"));
    rez.open(QIODevice::ReadOnly);
    TfmResult rezultat(QString::fromLatin1(rez.readAll()));
    rezultat.show();
    shrani(rezultat, mapa, QStringLiteral("rezultat"));
    urejevalniki(k, mapa);
    okno.zapiranje = true;
    return 0;
}
