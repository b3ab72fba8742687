#pragma once

#include "poizvedba.h"
#include "seja.h"
#include "strani.h"
#include "uistoritve.h"
#include "xbase.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class TPorociloTeka;

// The last successful refresh of one kind (run registry).
struct aCharChar {
    QString vrsta;
    QString datum;
};

struct tipKljuc {
    QString imePolja;
    QString tipPolja;
};

struct tipKolone {
    QString imePolja;
    QString update;
    QString tipPolja;
    int dolzina = 0;
    int decMest = 0;
    int pozOd = 0;
    QString mKolona;
    QString mTabela;
    TXBase* taDBF = nullptr;
    TPoizvedba* quOra = nullptr;
};

// Round trips of the last refresh by row kind (skipped, equal, changed, new), before its first
// row and after its last (the run-context's figures for the benchmarks).
struct TKrogiTeka {
    std::array<quint64, 4> vrstic{}, krogov{};
    quint64 zacetni = 0, koncni = 0;
};

// The run context: everything that lives longer than one action. The window shows it, batch
// mode runs it without a window, the tests drive it directly. Field names are the system's own.
class TKVS {
public:
    static constexpr int MaxNamestitev = 200;

    explicit TKVS(TUIStoritve& ui);
    ~TKVS();
    TKVS(const TKVS&) = delete;
    TKVS& operator=(const TKVS&) = delete;

    TUIStoritve& ui;

    // --- settings ---
    QString currUser, currServer, currPassword;
    QString currSaveDir, currDirLog, currReplSaveDir, currReplDirLog, currOwner;
    bool currSamoPreverjanje = false, currTrigers = false, currReplikacija = false;
    QString currLargeRBName, currShrani, currInitParam;

    // --- connection and installations ---
    TSeja osOracle;
    bool currMoreInstall = false;
    int currUserIndex = -1;
    QString currInstanceAs;
    QString currUserAsHoma = QStringLiteral("HOMA"), currPassAsHoma;
    QString currUserAsRareri = QStringLiteral("RARERI"), currPassAsRareri;
    int p_iMUStevecVseh = 0;
    std::array<std::array<QString, 2>, MaxNamestitev + 1> bUserHoma{}, bUserRareri{};
    std::array<QString, MaxNamestitev + 1> bInstance{}, bScriptStatus{};
    std::array<int, MaxNamestitev + 1> bUserIndex{};
    bool p_autoConnect = false, pautoG = false;

    // --- run parameters and the automated run ---
    bool declRunParam = false;
    QString runParamType, runParamvalue1, runParamvalue2, runParamvalue3, runParamvalue4,
        runParamvalue5;
    QStringList p_sl;
    QString p_sourceBase, p_destBase, currInclude;
    bool pAutomatika = false, p_autoPrepare = false, p_prvicNaFormi = true, pKonec = false;
    bool p_replikacija = false, p_kvsShrani = false;
    QDateTime p_startniCas;
    int p_refrZadnji = 0;
    std::array<aCharChar, MaxNamestitev + 1> p_aRefrZadnji{};
    bool p_largeRBObnovi = false;      // LargeRB restore mark of the automated run
    bool p_prenosTece = false;         // a transfer runs (its message rounds start no other)
    bool p_drziZaklepCilja = false;    // a refresh holds its target's lock …
    bool p_drziZaklepMape = false;     // … a preparation its directory's
    int p_cakajZaklep = 0;             // --cakaj: seconds to wait for a lock another run holds
    bool p_paketno = false;            // kvs --batch: nobody to answer
    bool p_napakaTeka = false;         // something of the run failed (a row, a table, a command)
    bool p_razlikePreverjanja = false; // a check-only refresh found differences

    // --- how a refresh reads and commits ---
    int currCommitVsakih = 1;   // rows per commit (DURIDIR.INI COMMIT_VSAKIH, --commit-vsakih)
    int p_commitVsakihUkaz = 0; // --commit-vsakih of the command line, 0 when not given
    bool p_samoPreverjanjeUkaz = false;  // --samo-preverjanje of the command line
    bool p_tiho = false;                 // --tiho: no summary lines or progress on standard error
    QString p_datotekaGesla;             // --datoteka-gesla of the command line
    QString p_razlogPrijave;             // the database's reason for the last refused login
    QStringList p_napakeUkazov;          // an automated window run's failed lines, shown at its end
    QString p_virGesla;                  // where the login's password came from (never the password)
    TPorociloTeka* p_porocilo = nullptr; // --porocilo: what the unattended run reports
    bool p_branjePoVrsticah = false;     // no reads in bulk: every row asks the database
    qint64 p_najvecVrsticVPomnilniku = 2000000; // the bulk reads' budget of rows
    TKrogiTeka p_krogiTeka;
    bool p_shrambaSpremenjena = false; // the long-text store changed since it was written
    QStringList p_brezManifesta;       // transfer directories already warned of a missing manifest

    // --- general-table state (structure files) ---
    QString tabela;
    QString
        tabelaZapisana; // TABELA as the structure file writes it, before the schema substitution
    std::array<tipKljuc, 6> aKljuc{};
    std::array<tipKolone, 101> aKolone{};
    QString poljeAuto, sekAuto, currTabela;

    // --- captions and others ---
    QString p_nizMain = QStringLiteral("OSVEŽEVANJE TABEL");
    QString pOrgMainCaption, currMainCaption, caption;
    const QString p_crlf = QStringLiteral("\r\n");
    std::unique_ptr<QStringList> FFileStringList; // the long-text store, made on first use
    QHash<QString, int> FFileIndeks;              // its keys (upper case) to their lines

    // --- owned objects ---
    TXBase taDBF, taDBF1, taDBF2, taDBF3, taDBF4, taDBF5, taDBF6, taDBF7, taDBF8, taDBF9;
    TPoizvedba quDyn, quDyn1, quDyn2, quDyn3, quDyn4, quDyn5, quDyn6, quDyn7, quDyn8, quDyn9,
        quDyn10, quDyn11;
    TPoizvedba quSeq, quSeq1, quSeq2, quSeq3, quSeq4, quTmp, quCol, quZEVO_KVS;
    TPoizvedba quInsert, quInsert1, quInsert2, quUpdate, quUpdate1, quUpdate2, quTemporary, quSQL,
        quUpdateZevo_kvs;
    QStringList meDyn, meMU, mePopr;

    // --- dialogs ---
    std::unique_ptr<TfmConnectOn> fmConnectOn; // the login dialog created last
    bool zagonNeuspel = false;                 // the start-up sequence stopped on an error

    // --- menus and pages ---
    bool mmOsvezevanjeEnabled = false, mmPripravaEnabled = false;
    bool mmActivateLargeRBChecked = false;
    QString aktivnaStran = QStringLiteral("TabNull");
    TabNull tabNull;
    TabNastavi tabNastavi;
    TabPripravaSKS tabPripravaSKS;
    TabPripravaObr tabPripravaObr;
    TabPripravaParametri tabPripravaParametri;
    TabOsveziParametri tabOsveziParametri;
    TabPrAnaMedHC tabPrAnaMedHC;
    TabOsveziAnaMedHC tabOsveziAnaMedHC;
    TabPrPalete tabPrPalete;
    TabOsvPal tabOsvPal;
    TabPrGrupe tabPrGrupe;
    TabOsveziGrupe tabOsveziGrupe;
    TabPripr023 tabPripr023;
    TabOsvezi023 tabOsvezi023;
    TabOsveziSKS tabOsveziSKS;
    TabOsveziOBR tabOsveziOBR;
    TabOsSplosno tabOsSplosno;
    TabPrSplosne tabPrSplosne;

    // --- operations of this subsystem ---
    void FormCreate(const QStringList& parametri); // steps 1 and 2
    void FormActivate();                           // step 3 (the start-up sequence once)
    bool zacniTimer = false;                       // step 3.7: start the auto-start timer
    void tiAutoStartTimer();                       // step 4
    void izvediAvtomatiko();                       // steps 5 to 8
    // A failure of a command line: the run's error, said (standard error unattended, a box only
    // when the operator runs it) and journaled; the run goes on.
    void napakaUkaza(const QString& sporocilo);
    void postavkaUkaza(const std::function<void()>& f);
    void izvediVrstico(const QString& vrstica);    // step 7
    void omogociMeni(bool povezano);
    void mmKonecClick() { ui.zapriGlavnoOkno(); }
    void FormDestroy();

    // Program version and the executable's date, for the caption.
    static QString verzija();
    static QDateTime datumPrograma();
};

// A command line split into its words (step 6).
struct TUkaz {
    QString ukaz, beseda2, beseda3, beseda4;
};
TUkaz razcleniUkaz(const QString& vrstica);
// A command line as it may be shown or written anywhere (journal, standard error, report,
// window): the password word of a CONNECT line — or of a line whose first word is a slip away
// from CONNECT — masked.
QString zakritaVrstica(const QString& vrstica);
QString preslikajBazo(const TKVS& kvs, const QString& ime);

// REFRESH and PREPARE items: each family registers its keyword when it is built. An item no
// family claims goes to the general transfer.
namespace druzine {
using TRocaj = std::function<void(TKVS&)>;
using TSplosno = std::function<void(TKVS&, const QString& postavka)>;
void registrirajOsvezevanje(const QString& kljucna, TRocaj r);
void registrirajPripravo(const QString& kljucna, TRocaj r);
void registrirajSplosnoOsvezevanje(TSplosno r);
void registrirajSplosnoPripravo(TSplosno r);
bool osvezi(TKVS& kvs, const QString& postavka); // false: no family, the general one ran
bool pripravi(TKVS& kvs, const QString& postavka);
} // namespace druzine

// An error of the run with a message for the operator (not a database error).
class EKVSNapaka : public std::runtime_error {
public:
    explicit EKVSNapaka(const QString& s) : std::runtime_error(s.toStdString()), fS(s) {}
    QString sporocilo() const { return fS; }

private:
    QString fS;
};

// SIGINT and SIGTERM in an unattended run act as "Prekini": the handler only marks the request;
// the running transfer ends its row and closes as after a stop, the command list ends.
namespace prekinitev {
void namesti();
bool zahtevana();
void zahtevaj(); // as the signal would (tests)
} // namespace prekinitev

// The operator's text of any error of the run: the database's, the table's, the run's own.
QString sporociloNapake(const std::exception& e);
