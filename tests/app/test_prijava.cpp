// Login on real embedded installations: the connect action, passwords given on a command line,
// the multi-installation file, the installations table, the init parameter.
#include "kript.h"
#include "pomoc_app.h"
#include "vgrajeno.h"

namespace {

using Prijava = KontekstTest;

TEST_F(Prijava, PrijavaInNedovoljenDostop) {
    kvs->FormCreate({});
    kvs->currUser = QStringLiteral("HOMA");
    kvs->currServer = QStringLiteral("DEMO");
    int poskus = 0;
    ui.prijava = [&](TKVS& k, TfmConnectOn& d) {
        EXPECT_EQ(d.cbDatabasesItems, QStringList{QStringLiteral("DEMO")});
        EXPECT_EQ(d.cbDatabases, QStringLiteral("DEMO"));
        d.edPassword = QStringLiteral("napacno");
        btConnectClick(k, d); // the operator's first try fails
        ++poskus;
        EXPECT_FALSE(d.zaprt);
        d.edPassword = QStringLiteral("Tajno1");
        d.cbShraniNastavitev = true;
        btConnectClick(k, d);
        EXPECT_TRUE(d.zaprt);
    };
    prijava(*kvs);
    EXPECT_EQ(poskus, 1);
    EXPECT_EQ(ui.okna, QStringList{QStringLiteral("NEDOVOLJEN DOSTOP")});
    EXPECT_TRUE(kvs->osOracle.odprta());
    EXPECT_TRUE(kvs->p_kvsShrani);
    EXPECT_TRUE(kvs->mmOsvezevanjeEnabled && kvs->mmPripravaEnabled);
    EXPECT_EQ(kvs->currInitParam, QStringLiteral("INT")); // USERDEF1 of HOMA in ISEC_USERS
    EXPECT_TRUE(kvs->caption.endsWith(QStringLiteral("       DEMO")));
    EXPECT_TRUE(iniBesedilo().contains(QStringLiteral("CURR_PASSWORD=xxxxx")));
    EXPECT_FALSE(iniBesedilo().contains(QStringLiteral("Tajno1")));

    // the init parameter reaches the database's package
    kvs->currInitParam = QStringLiteral("PRO'X"); // a quote cannot break the block: it is bound
    nastaviInitParam(*kvs);
    EXPECT_EQ(dynamic_cast<TVgrajenoZaledje*>(kvs->osOracle.zaledje())->initParam(),
              QStringLiteral("PRO'X"));

    // without the registry table the run is not recorded
    izvedi(QStringLiteral("drop table zevo_util.zevo_kvs"));
    TfmConnectOn d;
    d.edUser = QStringLiteral("HOMA");
    d.edPassword = QStringLiteral("Tajno1");
    d.cbDatabases = QStringLiteral("DEMO");
    btConnectClick(*kvs, d);
    EXPECT_TRUE(d.lConnect);
    EXPECT_FALSE(kvs->p_kvsShrani);
}

TEST_F(Prijava, ConnectGeslo) {
    TKript::shraniGeslo(QStringLiteral("DEMO"), QStringLiteral("HOMA"), QString(),
                        QStringLiteral("shranjeno"));
    struct {
        const char* upor;
        const char* dano;
        const char* geslo;
        bool autoG;
    } primeri[] = {
        {"HOMA", "1", "SHRANJENO", true},  // the stored one wins over the code
        {"HOMA", "DOLGO", "DOLGO", true},  // two characters or more: used as given
        {"RARERI", "3", "PLOM7315", true}, // nothing stored: the fixed password
        {"RARERI", "7", "prej", false},    // another single character: left as it was
        {"RARERI", "", "prej", false},
    };
    for (const auto& p : primeri) {
        QString geslo = QStringLiteral("prej");
        connectGeslo(*kvs, QStringLiteral("DEMO"), QString::fromLatin1(p.upor),
                     QString::fromLatin1(p.dano), geslo);
        EXPECT_EQ(geslo, QLatin1String(p.geslo)) << p.upor << p.dano;
        EXPECT_EQ(kvs->pautoG, p.autoG) << p.upor << p.dano;
    }
}

TEST_F(Prijava, VecInstalacij) {
    EXPECT_FALSE(aliJeVecInstacijNaTrenutniInstanci(*kvs, QStringLiteral("PROD"))); // no file
    struct {
        const char* vsebina;
        bool rezultat;
    } primeri[] = {
        {"prod=true\n", true},
        {"PROD=FALSE\nprod=true\n", false}, // the first matching line
                                            // decides
        {"PRODX=TRUE\n", false},
        {"DRUGA=TRUE\r\nprod=ja, TRUE\r\n", true},
        {"", false},
    };
    for (const auto& p : primeri) {
        datoteka(QStringLiteral("vecInstalacij"), QString::fromLatin1(p.vsebina));
        EXPECT_EQ(aliJeVecInstacijNaTrenutniInstanci(*kvs, QStringLiteral("PROD")), p.rezultat)
            << p.vsebina;
    }
}

TEST_F(Prijava, NamestitveInUporabnikiNamestitve) {
    kvs->osOracle.uporabnik = QStringLiteral("HOMA2");
    kvs->osOracle.geslo = QStringLiteral("Tajno1");
    kvs->osOracle.baza = fImenik;
    kvs->osOracle.odpri();
    kvs->currServer = QStringLiteral("DEMO");
    kvs->currMoreInstall = true;
    kvs->currUser = QStringLiteral("HOMA2");
    NapolniMUuser(*kvs);
    EXPECT_EQ(kvs->currUserAsHoma, QStringLiteral("HOMA2"));
    EXPECT_EQ(kvs->currUserAsRareri, QStringLiteral("RARERI2"));
    kvs->currUser = QStringLiteral("NIHCE"); // no row: the defaults and the connection's alias
    NapolniMUuser(*kvs);
    EXPECT_EQ(kvs->currUserAsHoma, QStringLiteral("HOMA"));
    EXPECT_EQ(kvs->currInstanceAs, QStringLiteral("DEMO"));
    kvs->currUser = QStringLiteral("HOMA2' or '1'='1"); // bound: matches nothing
    NapolniMUuser(*kvs);
    EXPECT_EQ(kvs->currUserAsHoma, QStringLiteral("HOMA"));

    naloziNamestitve(*kvs);
    EXPECT_EQ(kvs->p_iMUStevecVseh, 2);
    EXPECT_EQ(kvs->bUserHoma[2][0], QStringLiteral("HOMA2"));
    EXPECT_EQ(kvs->bUserIndex[2], 2);
    // more rows than the run can hold: refused with a clear message
    for (int i = 0; i < 200; ++i)
        izvedi(QStringLiteral(
                   "insert into zevo_util.zevo_instalations (username,userindex) values ('U%1',%1)")
                   .arg(i + 10));
    seja->commit();
    kvs->p_iMUStevecVseh = 0;
    EXPECT_THROW(naloziNamestitve(*kvs), EKVSNapaka);
}

} // namespace
