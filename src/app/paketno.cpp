/*
 * Runs the program without a window: it parses the command line, stores a password on request,
 * runs a command file in batch mode and logs a tool in. TUIStoritvePaketno answers the run
 * context's interface calls by writing to standard error (and into the report when one is kept).
 * It picks each question's default answer and throws where only a window could help. zazeniPaketno
 * fills the run context from the command line, calls FormCreate, FormActivate and the auto-start
 * step in that order, and maps the outcome to exit status 0 to 3, writing the report however the
 * run ends. gPorocilo lets izpisi reach the report of the run in progress.
 */
#include "paketno.h"
#include "zaklep.h"

#include "porocilo.h"

#include "aliasi_ini.h"
#include "ini.h"
#include "kontekst.h"
#include "kript.h"
#include "napaka.h"
#include "odkrivanje.h"
#include "nastavitve.h"
#include "prijava.h"
#include "qtzaledje.h"
#include "seja.h"
#include "storitve.h"
#include "ukaznavrstica.h"

#include <QFileInfo>
#include <QTextStream>

#include <memory>

#include <cstdio>

namespace {
// The report of the running zazeniPaketno, or null; it is set and cleared only there.
TPorociloTeka* gPorocilo = nullptr;

void izpisi(const QString& s) {
    // the system's texts break lines with CR LF; a bare CR on a terminal would overwrite the line
    QString t = s;
    // "a\r\nb\rc" becomes "a\nb\nc". CR LF is replaced first, so its CR does not become a second
    // line break. The report receives the same text, trimmed.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    QTextStream e(stderr);
    e << t << Qt::endl;
    if (gPorocilo) gPorocilo->sporocilo(t.trimmed());
}
} // namespace

// Each question is written out and journaled, and the answer is the buttons' default, so a batch
// run never waits; icon and default-button arguments are ignored. Before nastaviKontekst, fKvs is
// unset and nothing is journaled.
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
    // neither the command file nor the settings give the password: the operator's own sources
    // (the login would wait for the operator: no password, or a CONNECT word such as "-" that
    // names none)
    QString razlogGesla;
    // A password is asked for only when prijavaFormActivate left no automatic login and a user is
    // known. p_virGesla names the source by what is set (the password file, else KVS_GESLO, else
    // the terminal), not by which source gave the password.
    if (!dlg.tiAutoEnabled && !dlg.edUser.isEmpty()) {
        dlg.edPassword = preberiGeslo(
            kvs.p_datotekaGesla,
            QStringLiteral("Geslo za %1@%2: ").arg(dlg.edUser, dlg.cbDatabases), razlogGesla);
        dlg.tiAutoEnabled = !dlg.edPassword.isEmpty();
        kvs.p_virGesla = !kvs.p_datotekaGesla.isEmpty()
                             ? QStringLiteral("--datoteka-gesla ") + kvs.p_datotekaGesla
                         : qEnvironmentVariableIsSet("KVS_GESLO") ? QStringLiteral("KVS_GESLO")
                                                                  : QStringLiteral("terminal");
    }
    if (dlg.tiAutoEnabled) tiAutoTimer(kvs, dlg);
    // If tiAutoTimer left the session open, the login is done. Every other path throws
    // ENeuspelaPrijava, which zazeniPaketno turns into status 2: with no password it gives the
    // reason from reading one; otherwise it gives the password's source and the database's reason,
    // or "NEDOVOLJEN DOSTOP".
    if (kvs.osOracle.odprta()) return;
    if (dlg.edPassword.isEmpty())
        throw ENeuspelaPrijava(
            QStringLiteral(
                "Prijava ni mogoča brez operaterja: geslo za %1@%2 ni podano ne shranjeno (%3).")
                .arg(dlg.edUser, dlg.cbDatabases, razlogGesla));
    // after the system's "NEDOVOLJEN DOSTOP" (said by the login), the database's reason: a wrong
    // password, an unknown alias and a missing driver are told apart
    const QString kdo = QStringLiteral("Prijava %1@%2 ni uspela (geslo: %3). ")
                            .arg(dlg.edUser, dlg.cbDatabases,
                                 kvs.p_virGesla.isEmpty() ? QStringLiteral("--datoteka-gesla, "
                                                                           "KVS_GESLO ali terminal")
                                                          : kvs.p_virGesla);
    throw ENeuspelaPrijava(kdo + (kvs.p_razlogPrijave.isEmpty()
                                      ? QStringLiteral("NEDOVOLJEN DOSTOP")
                                      : QStringLiteral("Razlog: ") + kvs.p_razlogPrijave));
}

// Dialogs a batch run cannot show throw ENiNaVoljo naming what was asked, so the command that
// needed them fails instead of waiting.
void TUIStoritvePaketno::pregledDBF(const QString& datoteka) {
    throw ENiNaVoljo(QStringLiteral("V paketnem načinu ni pregledovalnika DBF: ") + datoteka);
}

QString TUIStoritvePaketno::odpriDatoteko(const QString& naslov, const QString&, const QString&) {
    throw ENiNaVoljo(QStringLiteral("V paketnem načinu ni izbire datoteke: ") + naslov);
}

QString TUIStoritvePaketno::shraniDatoteko(const QString& naslov, const QString&, const QString&) {
    throw ENiNaVoljo(QStringLiteral("V paketnem načinu ni izbire datoteke: ") + naslov);
}

// A non-negative result of the parser, or of a rejected option, is the status to exit with at
// once; -1 means the start goes on with z filled.
int razcleniZagon(const QStringList& argumenti, TZagon& z) {
    TUkaznaVrstica u(
        QStringLiteral("kvs"),
        QStringLiteral("kvs [MOŽNOSTI] [PARAMETRI]\n"
                       "         kvs --batch [MOŽNOSTI] @UKAZNA_DATOTEKA [IZVOR CILJ VKLJUČI [MAPA "
                       "[DNEVNIK]]]\n"
                       "         kvs --shrani-geslo ALIAS UPORABNIK"),
        QStringLiteral(
            "Geslo: iz ukazne datoteke (CONNECT), shranjeno v DURIDIR.INI (kvs --shrani-geslo),\n"
            "iz datoteke --datoteka-gesla (brati jo sme le lastnik), iz KVS_GESLO ali vpisano na\n"
            "terminalu.\n"
            "\n"
            "Izhodni status z --batch:\n"
            "  0  vse izvedeno brez napak\n"
            "  1  tek se je končal, a je kaj spodletelo (vrstica, prekinjena tabela, dnevnik ali\n"
            "     datoteka rezultatov, manjkajoča ali nepopolna datoteka prenosa, neznan ukaz)\n"
            "  2  tek se ni mogel začeti (parametri, nastavitve, ukazna datoteka, prijava, mapa,\n"
            "     namestitev ali mapa, ki ju zaseda drug tek)\n"
            "  3  preverjanje je našlo razlike, napak pa ni bilo"));
    u.dodaj({QStringLiteral("batch"),
             QStringLiteral("brez okna: izvede ukazno datoteko iz parametrov in konča")});
    u.dodaj({QStringLiteral("commit-vsakih"),
             QStringLiteral("potrdi vsakih N vrstic (privzeto COMMIT_VSAKIH iz nastavitev)"),
             QStringLiteral("N")});
    u.dodaj({QStringLiteral("cakaj"),
             QStringLiteral("koliko sekund čakati, ko namestitev osvežuje ali mapo pripravlja "
                            "drug tek (privzeto 0: tek se ne začne, status 2)"),
             QStringLiteral("SEKUND")});
    u.dodaj({QStringLiteral("samo-preverjanje"),
             QStringLiteral("osveževanja le preverijo, ne pišejo")});
    u.dodaj({QStringLiteral("tiho"),
             QStringLiteral("brez povzetka tabel in poteka na standardni izhod za napake")});
    u.dodaj({QStringLiteral("porocilo"),
             QStringLiteral("povzetek teka v JSON (ukazi, števci tabel, napake, trajanje, "
                            "izhodni status)"),
             QStringLiteral("DATOTEKA.json")});
    u.dodaj({QStringLiteral("datoteka-gesla"),
             QStringLiteral("geslo iz prve vrstice datoteke, ki jo sme brati le lastnik"),
             QStringLiteral("DATOTEKA")});
    u.dodaj({QStringLiteral("shrani-geslo"),
             QStringLiteral("shrani geslo uporabnika za ALIAS v DURIDIR.INI za samodejne teke")});
    u.p().addPositionalArgument(QStringLiteral("PARAMETRI"),
                                QStringLiteral("@ukazna_datoteka, izvor, cilj, vključi, mapa, "
                                               "dnevnik (največ šest)"),
                                QStringLiteral("[PARAMETRI]"));
    const int rc = u.razcleni(argumenti, 0, 6);
    if (rc >= 0) return rc;
    z.paketno = u.je(QStringLiteral("batch"));
    z.samoPreverjanje = u.je(QStringLiteral("samo-preverjanje"));
    z.tiho = u.je(QStringLiteral("tiho"));
    z.shraniGeslo = u.je(QStringLiteral("shrani-geslo"));
    z.porocilo = u.vrednost(QStringLiteral("porocilo"));
    z.datotekaGesla = u.vrednost(QStringLiteral("datoteka-gesla"));
    z.parametri = u.argumenti();
    z.commitVsakih = 0;
    // --commit-vsakih must be a positive integer (trimmed) and --cakaj a non-negative one (not
    // trimmed): "--cakaj 30" gives 30, while "--cakaj -1" and "--cakaj x" are errors.
    if (u.je(QStringLiteral("commit-vsakih"))) {
        const QString v = u.vrednost(QStringLiteral("commit-vsakih"));
        z.commitVsakih = stevecCommitov(v);
        if (z.commitVsakih < 1)
            return u.napaka(
                QStringLiteral("--commit-vsakih: '%1' ni pozitivno celo število").arg(v));
    }
    if (u.je(QStringLiteral("cakaj"))) {
        const QString v = u.vrednost(QStringLiteral("cakaj"));
        bool ok = false;
        z.cakaj = v.toInt(&ok);
        if (!ok || z.cakaj < 0)
            return u.napaka(QStringLiteral("--cakaj: '%1' ni nenegativno celo število").arg(v));
    }
    // --shrani-geslo takes exactly ALIAS and USER and cannot be combined with --batch.
    if (z.shraniGeslo && z.parametri.size() != 2)
        return u.napaka(QStringLiteral("--shrani-geslo potrebuje ALIAS in UPORABNIKA"));
    if (z.shraniGeslo && z.paketno)
        return u.napaka(QStringLiteral("--shrani-geslo in --batch skupaj nista mogoča"));
    return -1;
}

// Alias and user are upper-cased, and the password is stored only after a test login with it
// succeeds. Status 2 means no password or an unknown alias, 1 a refused login or a failed store, 0
// stored.
int shraniGesloUkaz(const TZagon& z) {
    const QString alias = z.parametri.value(0).toUpper(), upor = z.parametri.value(1).toUpper();
    QString napaka;
    const QString geslo =
        preberiGeslo(z.datotekaGesla, QStringLiteral("Geslo za %1@%2: ").arg(upor, alias), napaka);
    QTextStream e(stderr);
    if (geslo.isEmpty()) {
        e << "kvs: " << napaka << Qt::endl;
        return 2;
    }
    // only what logs in is stored: the alias known, the password the database's
    registrirajQtZaledja();
    // Aliases are discovered and [BAZE] loaded before the check, so an alias from either counts;
    // case is ignored.
    odkrijAliase();
    naloziBaze(TAliasi::globalni(), potIni());
    if (!TAliasi::globalni().imena().contains(alias, Qt::CaseInsensitive)) {
        e << "kvs: alias " << alias << " ni v [BAZE] v " << potIni()
          << " (ne med odkritimi); geslo ni shranjeno." << Qt::endl;
        return 2;
    }
    try {
        TSeja seja;
        seja.baza = alias;
        seja.uporabnik = upor;
        seja.geslo = geslo;
        seja.odpri();
        seja.zapri();
    } catch (const EBazaNapaka& x) {
        e << "kvs: prijava " << upor << '@' << alias << " ni uspela: " << x.sporocilo()
          << "; geslo ni shranjeno." << Qt::endl;
        return 1;
    }
    try {
        TKript::shraniGeslo(alias, upor, upor, geslo);
    } catch (const EKVSNapaka& x) {
        e << "kvs: " << x.sporocilo() << Qt::endl;
        return 1;
    }
    e << "Geslo za " << upor << '@' << alias << " je shranjeno v " << potIni()
      << " (šifra je le zakritje: varuje ga dovoljenje datoteke, 600)." << Qt::endl;
    return 0;
}

int zazeniPaketno(const TZagon& z) {
    // Installed first, so an interrupt at any later point marks the request.
    prekinitev::namesti();
    TUIStoritvePaketno ui;
    TKVS kvs(ui);
    // The command-line values go into the context before anything of the run reads them;
    // preberiNastavitve, for one, lets p_commitVsakihUkaz and p_samoPreverjanjeUkaz win over the
    // file.
    kvs.p_commitVsakihUkaz = z.commitVsakih;
    kvs.p_cakajZaklep = z.cakaj;
    kvs.p_paketno = true;
    kvs.p_samoPreverjanjeUkaz = z.samoPreverjanje;
    kvs.p_tiho = z.tiho;
    kvs.p_datotekaGesla = z.datotekaGesla;
    const QStringList& parametri = z.parametri;
    std::unique_ptr<TPorociloTeka> porocilo;
    if (!z.porocilo.isEmpty()) {
        porocilo = std::make_unique<TPorociloTeka>();
        kvs.p_porocilo = gPorocilo = porocilo.get();
    }
    // the report is written however the run ends, with its exit status
    auto koncaj = [&](int status) {
        if (!porocilo) return status;
        QString napaka;
        if (!porocilo->zapisi(z.porocilo, status, kvs.currSamoPreverjanje || z.samoPreverjanje,
                              napaka)) {
            gPorocilo = nullptr;
            izpisi(QStringLiteral("Poročila ni mogoče zapisati: ") + napaka);
            if (status == 0 || status == 3) status = 1;
        }
        gPorocilo = nullptr;
        kvs.p_porocilo = nullptr;
        return status;
    };
    // From here on, sporocilo also journals.
    ui.nastaviKontekst(&kvs);
    // without the settings nothing of the run is known (its directories, its aliases)
    if (!QFileInfo::exists(potIni())) {
        izpisi(QStringLiteral("kvs --batch: nastavitev %1 ni (imenik nastavitev je KVS_INI_DIR, "
                              "sicer imenik programa).")
                   .arg(potIni()));
        return koncaj(2);
    }
    // a command file is named with "@": a bare name would be taken for the source alias
    if (!parametri.isEmpty() && !parametri[0].startsWith(u'@') &&
        QFileInfo(parametri[0]).isFile()) {
        izpisi(QStringLiteral("kvs --batch: ukazno datoteko navedite z @: @%1").arg(parametri[0]));
        return koncaj(2);
    }
    int status = 0;
    try {
        kvs.FormCreate(parametri);
        // declRunParam false after FormCreate means neither a command file nor a command was
        // given.
        if (!kvs.declRunParam) {
            izpisi(QStringLiteral("kvs --batch: manjkajo parametri (@ukazna_datoteka [izvor cilj "
                                  "vključi pot dnevnik] ali ukaz)"));
            return koncaj(2);
        }
        kvs.FormActivate();
        if (kvs.zagonNeuspel || !kvs.osOracle.odprta()) return koncaj(2);
        // The automated run itself happens in tiAutoStartTimer; without zacniTimer nothing runs,
        // and only the flags below decide the status.
        if (kvs.zacniTimer) kvs.tiAutoStartTimer();
        // the run went to its end: 1 when something of it failed, 3 when a check-only run
        // found differences
        if (prekinitev::zahtevana()) izpisi(QStringLiteral("Tek je prekinil signal."));
        // An interrupt counts as a failure (1) even without errors; status 3 comes only when
        // nothing failed and a check-only refresh found differences.
        if (kvs.p_napakaTeka || prekinitev::zahtevana())
            status = 1;
        else if (kvs.p_razlikePreverjanja)
            status = 3;
    } catch (const ENeuspelaPrijava& e) {
        izpisi(QString::fromUtf8(e.what()));
        status = 2;
    } catch (const EZaklenjeno& e) {
        // another run holds the target or the directory: this one does not start
        izpisi(e.sporocilo());
        status = 2;
    } catch (const std::exception& e) {
        izpisi(sporociloNapake(e));
        status = 1;
    }
    // FormDestroy runs after the try block ends normally or by an exception; the returns inside
    // the block end without it. Its own error changes only status 0, to 1; 1, 2 and 3 stay.
    try {
        kvs.FormDestroy();
    } catch (const std::exception& e) {
        izpisi(sporociloNapake(e));
        if (status == 0) status = 1;
    }
    return koncaj(status);
}

// Logs a tool in for work in mapa. Status 2 means no password or a refused login. Status 0 leaves
// the context with the user upper-cased, the server set to the alias, and both save and log
// directories set to mapa with a trailing "/" ("/tmp/x" becomes "/tmp/x/").
int prijavaOrodja(TKVS& kvs, const QString& orodje, const QString& alias, const QString& uporabnik,
                  const QString& mapa, const QString& datotekaGesla) {
    QTextStream err(stderr);
    QString razlog;
    const QString geslo = preberiGeslo(
        datotekaGesla, QStringLiteral("Geslo za %1@%2: ").arg(uporabnik.toUpper(), alias), razlog);
    if (geslo.isEmpty()) {
        err << orodje << ": " << razlog << Qt::endl;
        return 2;
    }
    registrirajQtZaledja();
    odkrijAliase();
    naloziBaze(TAliasi::globalni(), potIni());
    kvs.p_paketno = true;
    kvs.osOracle.baza = alias;
    kvs.osOracle.uporabnik = uporabnik;
    kvs.osOracle.geslo = geslo;
    try {
        kvs.osOracle.odpri();
    } catch (const EBazaNapaka& e) {
        err << "NEDOVOLJEN DOSTOP\nRazlog: " << e.sporocilo() << Qt::endl;
        return 2;
    }
    // The session logged in with the user as given; only the context's copy is upper-cased.
    kvs.currUser = uporabnik.toUpper();
    kvs.currServer = alias;
    QString m = mapa;
    if (!m.endsWith(u'/')) m += u'/';
    kvs.currSaveDir = kvs.currDirLog = m;
    return 0;
}
