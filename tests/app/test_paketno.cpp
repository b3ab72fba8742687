// kvs --batch as a process: exit statuses and what a run leaves behind.
#include "pomoc_app.h"

#include "ana.h"
#include "grupe023.h"
#include "besedilo.h"
#include "ini.h"
#include "kript.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

class Paketno : public KontekstTest {
protected:
    struct Izid {
        int koda;
        QString napake;
    };
    // geslo: the child's KVS_GESLO (none when null); brez: no --batch in front
    Izid kvsBatch(const QStringList& parametri, const char* geslo = nullptr, bool brez = false) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KVS_INI_DIR"), fDelo.path());
        env.remove(QStringLiteral("KVS_GESLO"));
        if (geslo) env.insert(QStringLiteral("KVS_GESLO"), QString::fromLatin1(geslo));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(fDelo.path());
        p.start(QStringLiteral(KVS_PROGRAM),
                (brez ? QStringList{} : QStringList{QStringLiteral("--batch")}) + parametri);
        EXPECT_TRUE(p.waitForFinished(60000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
    }
};

TEST_F(Paketno, IzhodniStatusi) {
    // a file that runs to its end
    datoteka(QStringLiteral("dobro.txt"),
             QStringLiteral("CONNECT HOMA Tajno1 DEMO\nSQL \"update homa.kr031org set "
                            "desc_031='paketno' where sifra031=2\"\n"
                            "SQL \"commit\"\n# konec\n/AB_REFRESH NI_TABELE\n"));
    // under ALL a "/" line does nothing
    Izid r = kvsBatch({QStringLiteral("@dobro.txt"), QStringLiteral("NULL"), QStringLiteral("NULL"),
                       QStringLiteral("ALL")});
    EXPECT_EQ(r.koda, 0) << r.napake;
    EXPECT_EQ(ena(QStringLiteral("select desc_031 from homa.kr031org where sifra031=2")),
              QStringLiteral("paketno"));

    // an item that fails (no general transfer for this table): said, status 1, the run goes on
    datoteka(QStringLiteral("slabo.txt"),
             QStringLiteral("CONNECT HOMA Tajno1 DEMO\nREFRESH KA011NHC, NI_TABELE\nSQL \"update "
                            "homa.kr031org set desc_031='ne' where sifra031=2\"\nSQL \"commit\"\n"));
    r = kvsBatch({QStringLiteral("@slabo.txt")});
    EXPECT_EQ(r.koda, 1) << r.napake;
    EXPECT_TRUE(r.napake.contains(QStringLiteral("KA011NHC")));
    EXPECT_TRUE(r.napake.contains(QStringLiteral("NI_TABELE"))) << r.napake;
    EXPECT_EQ(ena(QStringLiteral("select desc_031 from homa.kr031org where sifra031=2")),
              QStringLiteral("ne"));

    // a login that fails, and one that would need the operator
    datoteka(QStringLiteral("geslo.txt"),
             QStringLiteral("CONNECT HOMA napacno DEMO\nREFRESH SKS\n"));
    r = kvsBatch({QStringLiteral("@geslo.txt")});
    EXPECT_EQ(r.koda, 2);
    EXPECT_TRUE(r.napake.contains(QStringLiteral("NEDOVOLJEN DOSTOP"))) << r.napake;
    EXPECT_FALSE(r.napake.contains(QStringLiteral("napacno"), Qt::CaseInsensitive));
    EXPECT_EQ(kvsBatch({QStringLiteral("REFRESH"), QStringLiteral("SKS")}).koda, 2);
    // unusable parameters
    EXPECT_EQ(kvsBatch({}).koda, 2);
    EXPECT_EQ(kvsBatch({QStringLiteral("@ni_datoteke.txt")}).koda, 2);
    r = kvsBatch(
        {QStringLiteral("--commit-vsakih"), QStringLiteral("0"), QStringLiteral("@dobro.txt")});
    EXPECT_EQ(r.koda, 2);
    EXPECT_TRUE(r.napake.contains(QStringLiteral("--commit-vsakih"))) << r.napake;
    EXPECT_EQ(kvsBatch({QStringLiteral("--samo-preverjanje"), QStringLiteral("@dobro.txt")}).koda,
              0);
    EXPECT_EQ(kvsBatch({QStringLiteral("--commit-vsakih"), QStringLiteral("100"),
                        QStringLiteral("@dobro.txt")})
                  .koda,
              0);
}

// An SQL line whose closing quote is missing runs nothing (cutting its last character would run
// another statement: "sifra031=10" would become "sifra031=1"); the line is reported.
TEST_F(Paketno, SqlBrezZakljucnegaNarekovaja) {
    const QString prej = ena(QStringLiteral("select desc_031 from homa.kr031org where sifra031=1"));
    datoteka(QStringLiteral("narekovaj.txt"),
             QStringLiteral("CONNECT HOMA Tajno1 DEMO\nSQL \"update homa.kr031org set "
                            "desc_031='brez' where sifra031=10\nSQL \"commit\"\n"));
    const Izid r = kvsBatch({QStringLiteral("@narekovaj.txt")});
    EXPECT_TRUE(r.napake.contains(QStringLiteral("NAPAKA v ukazu SQL"))) << r.napake;
    EXPECT_EQ(ena(QStringLiteral("select desc_031 from homa.kr031org where sifra031=1")), prej);
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa.kr031org where desc_031='brez'")),
              QStringLiteral("0"));
}

// A transfer or journal directory the settings leave empty ends an unattended run at once with
// status 2 (it answered its own "Generiraj ?" for ever, filling the journal).
TEST_F(Paketno, PrazenDirektorijKonca) {
    ini(QStringLiteral(
            "[KVS]\nCURR_USER=HOMA\nCURR_SERVER=DEMO\nCURR_SAVE_DIR=\nCURR_DIR_LOG=%1/dnevnik/"
            "\n[BAZE]\nDEMO=embedded:%2\n")
            .arg(fDelo.path(), fImenik));
    datoteka(QStringLiteral("dobro.txt"),
             QStringLiteral("CONNECT HOMA Tajno1 DEMO\nSQL \"commit\"\n"));
    const Izid r = kvsBatch({QStringLiteral("@dobro.txt")});
    EXPECT_EQ(r.koda, 2) << r.napake;
    EXPECT_TRUE(r.napake.contains(QStringLiteral("Direktorij ni nastavljen"))) << r.napake;
}

// A run that goes to its end but met a failure tells it by status 1: a statement the database
// refuses, a command the run does not know (said on standard error).
TEST_F(Paketno, NapakaTekaJeStatus1) {
    for (const char* vrstica : {"SQL \"update homa.ni_tabele set x=1\"", "OSVEZI SKS"}) {
        datoteka(QStringLiteral("ukaz.txt"), QStringLiteral("CONNECT HOMA Tajno1 DEMO\n") +
                                                 QLatin1String(vrstica) + QStringLiteral("\n"));
        const Izid r = kvsBatch({QStringLiteral("@ukaz.txt")});
        EXPECT_EQ(r.koda, 1) << vrstica << r.napake.toStdString();
    }
    EXPECT_TRUE(kvsBatch({QStringLiteral("@ukaz.txt")})
                    .napake.contains(QStringLiteral("Neznan ukaz: OSVEZI SKS")));
}

// What batch mode prints holds no bare carriage returns (the system's CR LF line breaks become
// line feeds), and a refresh that its numbering statement stops ends the run with status 1.
TEST_F(Paketno, SporocilaBrezCR) {
    datoteka(QStringLiteral("prenos/KR001PRA.str"),
             QStringLiteral("TABELA=HOMA.KR001PRA\r\nKLJUC=DATUM DATE\r\nAUTO=DATUM select "
                            "max(ni_stolpca) naslednji from homa.kr001pra\r\nSTRUKTURA\r\n"
                            "DATUM,,DATE,7,,,,\r\nOPIS,U,VARCHAR2,60,,,,\r\n"));
    datoteka(QStringLiteral("ukaz.txt"),
             QStringLiteral("CONNECT HOMA Tajno1 DEMO\nREFRESH KR001PRA\n"));
    const Izid r = kvsBatch({QStringLiteral("@ukaz.txt")});
    EXPECT_EQ(r.koda, 1) << r.napake;
    EXPECT_TRUE(r.napake.contains(QStringLiteral("Napaka v stavku za automatično šifriranje\n\n")))
        << r.napake;
    EXPECT_FALSE(r.napake.contains(u'\r'));
}

// The statuses of an unattended refresh: 3 for a check-only run that found a difference, 0 for
// the run that mends it, 1 for a table cut after its preparation (refused, saying why); --help says
// what the statuses mean and touches nothing.
TEST_F(Paketno, NepopolnPrenosJeStatus1) {
    datoteka(QStringLiteral("prenos/KR001PRA.str"),
             QStringLiteral("TABELA=HOMA.KR001PRA\r\nKLJUC=DATUM DATE\r\nSTRUKTURA\r\n"
                            "DATUM,,DATE,7,,,,\r\nOPIS,U,VARCHAR2,60,,,,\r\n"));
    TXBase t;
    ASSERT_TRUE(t.DBFCreate(
        QDir(fDelo.path()).filePath(QStringLiteral("prenos/KR001PRA.DBF")),
        {QStringLiteral("POPRAVI=C1"), QStringLiteral("DATUM=C19"), QStringLiteral("OPIS=C60")}));
    datoteka(QStringLiteral("priprava.txt"),
             QStringLiteral("CONNECT HOMA Tajno1 DEMO\nPREPARE KR001PRA\n"));
    Izid r = kvsBatch({QStringLiteral("@priprava.txt")});
    ASSERT_EQ(r.koda, 0) << r.napake;
    datoteka(QStringLiteral("ukaz.txt"),
             QStringLiteral("CONNECT HOMA Tajno1 DEMO\nREFRESH KR001PRA\n"));
    // a check-only run that finds a difference: 3; the refresh that mends it: 0
    const QString prvi = QStringLiteral("datum=(select min(datum) from homa.kr001pra)");
    izvedi(QStringLiteral("update homa.kr001pra set opis='drugače' where %1").arg(prvi));
    seja->commit();
    r = kvsBatch({QStringLiteral("--samo-preverjanje"), QStringLiteral("@ukaz.txt")});
    EXPECT_EQ(r.koda, 3) << r.napake;
    EXPECT_EQ(ena(QStringLiteral("select opis from homa.kr001pra where %1").arg(prvi)),
              QStringLiteral("drugače"));
    r = kvsBatch({QStringLiteral("@ukaz.txt")});
    EXPECT_EQ(r.koda, 0) << r.napake;
    EXPECT_NE(ena(QStringLiteral("select opis from homa.kr001pra where %1").arg(prvi)),
              QStringLiteral("drugače"));
    {
        QFile f(QDir(fDelo.path()).filePath(QStringLiteral("prenos/KR001PRA.DBF")));
        ASSERT_TRUE(f.resize(f.size() - 30));
    }
    r = kvsBatch({QStringLiteral("@ukaz.txt")});
    EXPECT_EQ(r.koda, 1) << r.napake;
    EXPECT_TRUE(r.napake.contains(QStringLiteral("KR001PRA.DBF: krajša"))) << r.napake;

    QProcess p;
    p.setWorkingDirectory(fDelo.path());
    p.start(QStringLiteral(KVS_PROGRAM), {QStringLiteral("--help")});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput())
                    .contains(QStringLiteral("3  preverjanje je našlo razlike")));
}

// The code lists unattended: PREPARE SKS, then the installation loses and changes rows, then
// REFRESH SKS brings them back (one installation plays both sides).
TEST_F(Paketno, SkupniSifranti) {
    datoteka(QStringLiteral("priprava.txt"),
             QStringLiteral("CONNECT HOMA Tajno1 DEMO\nPREPARE SKS\n"));
    Izid r = kvsBatch({QStringLiteral("@priprava.txt")});
    ASSERT_EQ(r.koda, 0) << r.napake;
    const QString opis =
        ena(QStringLiteral("select desc_000 from homa.ka000hed where sifra000='S0004'"));
    izvedi(QStringLiteral("delete from homa.kg000ss0 where sifra000='S0002'"));
    izvedi(QStringLiteral("update homa.ka000hed set desc_000='staro' where sifra000='S0004'"));
    seja->commit();
    datoteka(QStringLiteral("ukaz.txt"), QStringLiteral("CONNECT HOMA Tajno1 DEMO\nREFRESH SKS\n"));
    r = kvsBatch({QStringLiteral("@ukaz.txt")});
    EXPECT_EQ(r.koda, 0) << r.napake;
    EXPECT_EQ(ena(QStringLiteral("select desc_000 from homa.ka000hed where sifra000='S0004'")),
              opis);
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa.kg000ss0 where sifra000='S0002'")),
              QStringLiteral("5"));
    const QString dnevnik = QString::fromLatin1(
        beriDatoteko(QDir(fDelo.path()).filePath(QStringLiteral("dnevnik/ZEVO_SYS.LOG"))));
    EXPECT_TRUE(
        dnevnik.contains(QStringLiteral("  REFRESH: HOMA  HOMA.KA000HED  INS:  UPD:1  ERR:\r\n"
                                        "                     HOMA  HOMA.KG000SS0  INS:5  "
                                        "UPD:  ERR:")))
        << dnevnik.toStdString();
    EXPECT_EQ(ena(QStringLiteral("select napakekvs from zevo_util.zevo_kvs where vrstakvs='SKS'")),
              QStringLiteral("N"));
}

// Two fixed families in one command line: each keeps its own result file.
TEST_F(Paketno, DruzineSvojeDatotekeRezultatov) {
    datoteka(QStringLiteral("ukaz.txt"),
             QStringLiteral("CONNECT HOMA Tajno1 DEMO\nPREPARE SKS,OBR,PARAM\nREFRESH "
                            "SKS,OBR,PARAM\n"));
    const Izid r = kvsBatch({QStringLiteral("@ukaz.txt")});
    EXPECT_EQ(r.koda, 0) << r.napake;
    for (const char* f :
         {"prenos/rezultati/SKS.rez", "prenos/rezultati/OBR.rez", "prenos/rezultati/PARAMETRI.rez"})
        EXPECT_TRUE(QFileInfo::exists(QDir(fDelo.path()).filePath(QLatin1String(f)))) << f;
    EXPECT_EQ(ena(QStringLiteral("select count(*) from zevo_util.zevo_kvs where vrstakvs in "
                                 "('SKS','OBR','PARAMETRI') and napakekvs='N'")),
              QStringLiteral("3"));
}

TEST_F(Paketno, EnUkazSShranjenimGeslom) {
    TKript::shraniGeslo(QStringLiteral("DEMO"), QStringLiteral("HOMA"), QString(),
                        QStringLiteral("Tajno1"));
    // a single command with a stored password: word 3 is "1", which finds the stored password
    Izid r = kvsBatch({QStringLiteral("CONNECT"), QStringLiteral("HOMA"), QStringLiteral("1"),
                       QStringLiteral("DEMO")});
    EXPECT_EQ(r.koda, 2)
        << r.napake; // a single command gives no password at start-up: the operator is needed
    datoteka(QStringLiteral("shranjeno.txt"), QStringLiteral("CONNECT HOMA 1 DEMO\nLARGERB ON\n"));
    r = kvsBatch({QStringLiteral("@shranjeno.txt")});
    EXPECT_EQ(r.koda, 0) << r.napake;
    EXPECT_EQ(
        ena(QStringLiteral("select stanje from zevo_util.\"KVS$SEGMENTI\" where ime='LARGERB'")),
        QStringLiteral("OFFLINE"));
}

// A successful run says one line per table on standard error (none with --tiho) and, when
// asked, writes the whole run as JSON.
TEST_F(Paketno, PovzetkiTihoInPorocilo) {
    datoteka(QStringLiteral("ukaz.txt"),
             QStringLiteral("CONNECT HOMA Tajno1 DEMO\nPREPARE SKS\nREFRESH SKS\n"));
    Izid r = kvsBatch({QStringLiteral("--porocilo"), pot(QStringLiteral("porocilo.json")),
                       QStringLiteral("@ukaz.txt")});
    ASSERT_EQ(r.koda, 0) << r.napake;
    EXPECT_TRUE(r.napake.contains(QStringLiteral("  PRIPRAVA: HOMA  KA000HED.DBF  "))) << r.napake;
    EXPECT_TRUE(r.napake.contains(QStringLiteral("  PRIPRAVA: HOMA  KG000SS0.DBF  "))) << r.napake;
    EXPECT_TRUE(r.napake.contains(QStringLiteral("  REFRESH: HOMA  HOMA.KA000HED  INS:")))
        << r.napake;
    EXPECT_TRUE(r.napake.contains(QStringLiteral("HOMA  HOMA.KG000SS0  INS:"))) << r.napake;
    const QJsonObject j =
        QJsonDocument::fromJson(beriDatoteko(pot(QStringLiteral("porocilo.json")))).object();
    EXPECT_EQ(j[QStringLiteral("izhodniStatus")].toInt(-1), 0);
    EXPECT_FALSE(j[QStringLiteral("samoPreverjanje")].toBool(true));
    const QJsonArray ukazi = j[QStringLiteral("ukazi")].toArray();
    ASSERT_EQ(ukazi.size(), 3);
    EXPECT_EQ(ukazi[1][QStringLiteral("ukaz")].toString(), QStringLiteral("PREPARE SKS"));
    const QJsonArray pripravljene = ukazi[1][QStringLiteral("tabele")].toArray();
    ASSERT_EQ(pripravljene.size(), 2);
    EXPECT_EQ(pripravljene[0][QStringLiteral("tabela")].toString(), QStringLiteral("KA000HED.DBF"));
    EXPECT_EQ(pripravljene[0][QStringLiteral("zapisov")].toInt(),
              ena(QStringLiteral("select count(*) from homa.ka000hed where type_000='S' and "
                                 "stat_000='1'"))
                  .toInt());
    const QJsonArray osvezene = ukazi[2][QStringLiteral("tabele")].toArray();
    ASSERT_EQ(osvezene.size(), 2);
    EXPECT_EQ(osvezene[1][QStringLiteral("tabela")].toString(), QStringLiteral("HOMA.KG000SS0"));
    EXPECT_EQ(osvezene[1][QStringLiteral("napak")].toInt(-1), 0);
    EXPECT_GE(ukazi[2][QStringLiteral("trajanjeMs")].toInt(-1), 0);

    r = kvsBatch({QStringLiteral("--tiho"), QStringLiteral("@ukaz.txt")});
    EXPECT_EQ(r.koda, 0) << r.napake;
    EXPECT_FALSE(r.napake.contains(QStringLiteral("PRIPRAVA:"))) << r.napake;
    EXPECT_FALSE(r.napake.contains(QStringLiteral("REFRESH:"))) << r.napake;

    // a failed run: its status and what it said are in the report
    datoteka(QStringLiteral("slabo.txt"),
             QStringLiteral("CONNECT HOMA Tajno1 DEMO\nSQL \"update homa.ni_tabele set x=1\"\n"));
    r = kvsBatch({QStringLiteral("--porocilo"), pot(QStringLiteral("slabo.json")),
                  QStringLiteral("@slabo.txt")});
    EXPECT_EQ(r.koda, 1);
    const QJsonObject s =
        QJsonDocument::fromJson(beriDatoteko(pot(QStringLiteral("slabo.json")))).object();
    EXPECT_EQ(s[QStringLiteral("izhodniStatus")].toInt(-1), 1);
    EXPECT_TRUE(s[QStringLiteral("ukazi")][1][QStringLiteral("sporocila")][0].toString().contains(
        QStringLiteral("NAPAKA pri izvajanju")));
}

// Unattended, no directory is made that nobody asked for; a refused login says why; the
// password can come from the environment or an owner-only file instead of the command file.
TEST_F(Paketno, MapeRazlogPrijaveInGesla) {
    ini(QStringLiteral("[KVS]\nCURR_USER=HOMA\nCURR_SERVER=DEMO\nCURR_SAVE_DIR=%1/nova/prenos/"
                       "\nCURR_DIR_LOG=%1/dnevnik/\n[BAZE]\nDEMO=embedded:%2\n")
            .arg(fDelo.path(), fImenik));
    datoteka(QStringLiteral("dobro.txt"),
             QStringLiteral("CONNECT HOMA Tajno1 DEMO\nSQL \"commit\"\n"));
    Izid r = kvsBatch({QStringLiteral("@dobro.txt")});
    EXPECT_EQ(r.koda, 2) << r.napake;
    EXPECT_TRUE(r.napake.contains(QStringLiteral("Generiraj ?  &Ne"))) << r.napake;
    EXPECT_FALSE(QFileInfo::exists(pot(QStringLiteral("nova"))));
    ini(QStringLiteral("[KVS]\nCURR_USER=HOMA\nCURR_SERVER=DEMO\nCURR_SAVE_DIR=%1/prenos/"
                       "\nCURR_DIR_LOG=%1/dnevnik/\n[BAZE]\nDEMO=embedded:%2\n")
            .arg(fDelo.path(), fImenik));

    // the database's reason after the system's text: a wrong password and an unknown alias
    datoteka(QStringLiteral("geslo.txt"),
             QStringLiteral("CONNECT HOMA napacno DEMO\nSQL \"commit\"\n"));
    r = kvsBatch({QStringLiteral("@geslo.txt")});
    EXPECT_EQ(r.koda, 2);
    EXPECT_TRUE(r.napake.contains(QStringLiteral("NEDOVOLJEN DOSTOP"))) << r.napake;
    EXPECT_TRUE(r.napake.contains(QStringLiteral("ORA-01017"))) << r.napake;
    datoteka(QStringLiteral("alias.txt"),
             QStringLiteral("CONNECT HOMA Tajno1 NIMAM\nSQL \"commit\"\n"));
    r = kvsBatch({QStringLiteral("@alias.txt")});
    EXPECT_EQ(r.koda, 2);
    EXPECT_TRUE(r.napake.contains(QStringLiteral("NEDOVOLJEN DOSTOP"))) << r.napake;
    EXPECT_FALSE(r.napake.contains(QStringLiteral("ORA-01017"))) << r.napake;
    EXPECT_TRUE(r.napake.contains(QStringLiteral("Razlog: ORA-"))) << r.napake;

    // CONNECT without a password: KVS_GESLO or --datoteka-gesla
    datoteka(QStringLiteral("brez.txt"), QStringLiteral("CONNECT HOMA - DEMO\nSQL \"commit\"\n"));
    EXPECT_EQ(kvsBatch({QStringLiteral("@brez.txt")}).koda, 2);
    EXPECT_EQ(kvsBatch({QStringLiteral("@brez.txt")}, "Tajno1").koda, 0);
    datoteka(QStringLiteral("geslo"), QStringLiteral("Tajno1\n"));
    QFile::setPermissions(pot(QStringLiteral("geslo")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    r = kvsBatch({QStringLiteral("--datoteka-gesla"), pot(QStringLiteral("geslo")),
                  QStringLiteral("@brez.txt")});
    EXPECT_EQ(r.koda, 0) << r.napake;
    QFile::setPermissions(pot(QStringLiteral("geslo")), QFileDevice::ReadOwner |
                                                            QFileDevice::WriteOwner |
                                                            QFileDevice::ReadOther);
    r = kvsBatch({QStringLiteral("--datoteka-gesla"), pot(QStringLiteral("geslo")),
                  QStringLiteral("@brez.txt")});
    EXPECT_EQ(r.koda, 2);
    EXPECT_TRUE(r.napake.contains(QStringLiteral("chmod 600"))) << r.napake;
}

// kvs --shrani-geslo stores the password as the login reads it; a settings file with stored
// passwords that others may read is warned about on every start.
TEST_F(Paketno, ShraniGesloInOpozorilo) {
    // a wrong password or an unknown alias is not stored
    for (const auto& [alias, geslo, koda] :
         {std::tuple{"demo", "napacno", 1}, std::tuple{"nimam", "Tajno1", 2}}) {
        const Izid n = kvsBatch(
            {QStringLiteral("--shrani-geslo"), QLatin1String(alias), QStringLiteral("homa")},
            geslo, true);
        EXPECT_EQ(n.koda, koda) << n.napake.toStdString();
        EXPECT_TRUE(n.napake.contains(QStringLiteral("geslo ni shranjeno"))) << n.napake.toStdString();
    }
    EXPECT_EQ(TKript::vzemiGeslo(QStringLiteral("DEMO"), QStringLiteral("HOMA")), QString());
    Izid r =
        kvsBatch({QStringLiteral("--shrani-geslo"), QStringLiteral("demo"), QStringLiteral("homa")},
                 "Tajno1", true);
    ASSERT_EQ(r.koda, 0) << r.napake;
    EXPECT_FALSE(r.napake.contains(QStringLiteral("Tajno1"), Qt::CaseInsensitive));
    EXPECT_FALSE(iniBesedilo().contains(QStringLiteral("TAJNO1"), Qt::CaseInsensitive));
    EXPECT_EQ(TKript::vzemiGeslo(QStringLiteral("DEMO"), QStringLiteral("HOMA")),
              QStringLiteral("TAJNO1"));
    EXPECT_EQ(QFileInfo(potIni()).permissions() & 0x0077, 0);
    datoteka(QStringLiteral("shranjeno.txt"),
             QStringLiteral("CONNECT HOMA 1 DEMO\nSQL \"commit\"\n"));
    r = kvsBatch({QStringLiteral("@shranjeno.txt")});
    EXPECT_EQ(r.koda, 0) << r.napake;
    EXPECT_FALSE(r.napake.contains(QStringLiteral("OPOZORILO")));
    QFile::setPermissions(potIni(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ReadGroup | QFileDevice::ReadOther);
    r = kvsBatch({QStringLiteral("@shranjeno.txt")});
    EXPECT_EQ(r.koda, 0) << r.napake;
    EXPECT_TRUE(r.napake.contains(QStringLiteral("OPOZORILO"))) << r.napake;
    EXPECT_TRUE(r.napake.contains(QStringLiteral("chmod 600"))) << r.napake;
}

// Command and settings files in UTF-8 (with or without its mark) read as in windows-1250.
TEST_F(Paketno, Utf8Datoteke) {
    const QString opis = QStringLiteral("Žiga čšž ĆĐ");
    const QString ukaz = QStringLiteral("CONNECT HOMA Tajno1 DEMO\nSQL \"update homa.kr031org set "
                                        "desc_031='%1' where sifra031=2\"\nSQL \"commit\"\n")
                             .arg(opis);
    QStringEncoder cp("windows-1250");
    for (const QByteArray& b :
         {QByteArray(cp.encode(ukaz)), ukaz.toUtf8(), QByteArray("\xEF\xBB\xBF") + ukaz.toUtf8()}) {
        izvedi(QStringLiteral("update homa.kr031org set desc_031='x' where sifra031=2"));
        seja->commit();
        QFile f(pot(QStringLiteral("u.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(b);
        f.close();
        const Izid r = kvsBatch({QStringLiteral("@u.txt")});
        EXPECT_EQ(r.koda, 0) << r.napake;
        EXPECT_EQ(ena(QStringLiteral("select desc_031 from homa.kr031org where sifra031=2")), opis)
            << b.left(4).toHex().constData();
    }
    // the same filter, in either encoding, prepares the same rows
    datoteka(QStringLiteral("prenos/KR001PRA.str"),
             QStringLiteral("TABELA=HOMA.KR001PRA\r\nKLJUC=DATUM DATE\r\nSTRUKTURA\r\n"
                            "DATUM,,DATE,7,,,,\r\nOPIS,U,VARCHAR2,60,,,,\r\n"));
    TXBase t;
    ASSERT_TRUE(t.DBFCreate(
        pot(QStringLiteral("prenos/KR001PRA.DBF")),
        {QStringLiteral("POPRAVI=C1"), QStringLiteral("DATUM=C19"), QStringLiteral("OPIS=C60")}));
    izvedi(QStringLiteral("update homa.kr001pra set opis='Dan žalosti' where datum < "
                          "to_date('01.03.2020','DD.MM.YYYY')"));
    seja->commit();
    const uint zalostnih =
        ena(QStringLiteral("select count(*) from homa.kr001pra where opis like '%ž%'")).toUInt();
    ASSERT_GT(zalostnih, 0u);
    const QString priprava =
        QStringLiteral("CONNECT HOMA Tajno1 DEMO\nPREPARE KR001PRA \"where opis like '%ž%'\"\n");
    for (const QByteArray& b : {QByteArray(cp.encode(priprava)), priprava.toUtf8()}) {
        QFile f(pot(QStringLiteral("p.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(b);
        f.close();
        const Izid r = kvsBatch({QStringLiteral("@p.txt")});
        EXPECT_EQ(r.koda, 0) << r.napake;
        TXBase d;
        d.setFilename(pot(QStringLiteral("prenos/KR001PRA.DBF")));
        d.Open();
        EXPECT_EQ(d.RecordCount(), zalostnih) << b.toHex().constData();
    }

    // a UTF-8 settings file names the folder as written, and is kept UTF-8 when saved
    QDir(fDelo.path()).mkpath(QStringLiteral("prenos_čšž"));
    QDir(fDelo.path()).mkpath(QStringLiteral("dnevnik_ž"));
    QFile f(potIni());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QStringLiteral("[KVS]\nCURR_USER=HOMA\nCURR_SERVER=DEMO\nCURR_SAVE_DIR=%1/prenos_čšž/"
                           "\nCURR_DIR_LOG=%1/dnevnik_ž/\n[BAZE]\nDEMO=embedded:%2\n")
                .arg(fDelo.path(), fImenik)
                .toUtf8());
    f.close();
    const QStringList prej = QDir(fDelo.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // a misspelt folder would not exist, and an unattended run makes none: it would end with 2
    const Izid r = kvsBatch({QStringLiteral("@u.txt")});
    EXPECT_EQ(r.koda, 0) << r.napake;
    EXPECT_EQ(QDir(fDelo.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), prej);
    TIni ini(potIni());
    ini.pisi(QStringLiteral("KVS"), QStringLiteral("DRUGO"), QStringLiteral("ž"));
    ini.shrani();
    EXPECT_TRUE(prepoznajKodiranje(beriDatoteko(potIni())).utf8);
    EXPECT_EQ(TIni(potIni()).beri(QStringLiteral("KVS"), QStringLiteral("CURR_SAVE_DIR")),
              fDelo.path() + QStringLiteral("/prenos_čšž/"));
}

// The palettes and the analyses unattended: PREPARE PALETE from the init text, a palette lost,
// REFRESH PALETE brings it back; REFRESH ANALIZEHC of a set prepared from its page.
TEST_F(Paketno, PaleteInAnalize) {
    datoteka(QStringLiteral("prenos/xp_palet.str"),
             QStringLiteral("P01\r\n###\r\nP02 STORITVE\r\n"));
    datoteka(QStringLiteral("priprava.txt"),
             QStringLiteral("CONNECT HOMA Tajno1 DEMO\nPREPARE PALETE\n"));
    Izid r = kvsBatch({QStringLiteral("@priprava.txt")});
    ASSERT_EQ(r.koda, 0) << r.napake;
    izvedi(QStringLiteral("delete from homa.po116nhc where sifra116=2"));
    izvedi(QStringLiteral("delete from homa.ka116pal where code_116='P02'"));
    seja->commit();
    datoteka(QStringLiteral("ukaz.txt"),
             QStringLiteral("CONNECT HOMA Tajno1 DEMO\nREFRESH PALETE\n"));
    r = kvsBatch({QStringLiteral("@ukaz.txt")});
    EXPECT_EQ(r.koda, 0) << r.napake;
    EXPECT_TRUE(r.napake.contains(QStringLiteral("REFRESH PALETE : "))) << r.napake;
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa.po116nhc l, homa.ka116pal p where "
                                 "l.sifra116=p.sifra116 and p.code_116='P02'")),
              QStringLiteral("3"));

    kvs->FormCreate({}); // the settings' aliases
    prijaviKot(*kvs, QStringLiteral("HOMA"));
    pripraviAnalize(*kvs);
    datoteka(QStringLiteral("analize.txt"),
             QStringLiteral("CONNECT HOMA Tajno1 DEMO\nREFRESH ANALIZEHC\n"));
    r = kvsBatch({QStringLiteral("@analize.txt")});
    EXPECT_EQ(r.koda, 0) << r.napake;
    EXPECT_EQ(ena(QStringLiteral("select napakekvs from zevo_util.zevo_kvs where "
                                 "vrstakvs='MEDANALIZE'")),
              QStringLiteral("N"));
}

// PREPARE GRUPE on the source, REFRESH GRUPE on a copy lacking a group: status 0, the journal
// line and the registry row.
TEST_F(Paketno, GrupeSkoziUkazno) {
    // one laboratory row per item: with two the target's are not overwritten (an error)
    izvedi(QStringLiteral("delete from homa.ka055lab where rowid not in (select min(rowid) from "
                          "homa.ka055lab group by sifra055)"));
    seja->commit();
    datoteka(QStringLiteral("prenos/xg_grupe.str"),
             QStringLiteral("###\r\nG001 STORITVE\r\n###\r\nG002\r\n"));
    datoteka(QStringLiteral("priprava.txt"),
             QStringLiteral("CONNECT HOMA Tajno1 DEMO\nPREPARE GRUPE\n"));
    Izid r = kvsBatch({QStringLiteral("@priprava.txt")});
    ASSERT_EQ(r.koda, 0) << r.napake;
    izvedi(QStringLiteral("delete from homa.po061grp where sifra061=2"));
    izvedi(QStringLiteral("delete from homa.ka061grp where code_061='G002'"));
    seja->commit();
    datoteka(QStringLiteral("ukaz.txt"), QStringLiteral("CONNECT HOMA Tajno1 DEMO\nREFRESH GRUPE\n"));
    r = kvsBatch({QStringLiteral("@ukaz.txt")});
    EXPECT_EQ(r.koda, 0) << r.napake;
    EXPECT_TRUE(r.napake.contains(QStringLiteral(" REFRESH GRUPE : "))) << r.napake;
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa.po061grp p, homa.ka061grp g where "
                                 "p.sifra061=g.sifra061 and g.code_061='G002'")),
              QStringLiteral("6"));
    EXPECT_EQ(ena(QStringLiteral("select napakekvs from zevo_util.zevo_kvs where "
                                 "vrstakvs='GRUPE'")),
              QStringLiteral("N"));
}

// REFRESH GRUPE023 unattended on a prepared set: status 0, no question waits (a missing code
// goes to the report, not to a message box).
TEST_F(Paketno, Grupe023SkoziUkazno) {
    kvs->FormCreate({});
    prijaviKot(*kvs, QStringLiteral("HOMA"));
    kvs->tabPripr023.meGrupInit023 = {QStringLiteral("Z001"), QStringLiteral("Z002")};
    kvs->p_autoPrepare = true;
    pripraviGrupe023(*kvs);
    izvedi(QStringLiteral("delete from homa.po023grp where sifra023=2"));
    izvedi(QStringLiteral("delete from homa.po011hc0 where sifra023=2"));
    izvedi(QStringLiteral("delete from homa.ka023grp where code_023='Z002'"));
    seja->commit();
    datoteka(QStringLiteral("ukaz.txt"),
             QStringLiteral("CONNECT HOMA Tajno1 DEMO\nREFRESH GRUPE023\n"));
    const Izid r = kvsBatch({QStringLiteral("@ukaz.txt")});
    EXPECT_EQ(r.koda, 0) << r.napake;
    EXPECT_TRUE(r.napake.contains(QStringLiteral(" REFRESH GRUPE023 : "))) << r.napake;
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa.po011hc0 p, homa.ka023grp g where "
                                 "p.sifra023=g.sifra023 and g.code_023='Z002'")),
              QStringLiteral("5"));
}

} // namespace

// A password never leaves the command file: not in the report, the journal, the result files or
// standard error (a mistyped CONNECT too); and every file the run writes is owner-only, a
// journal that was readable by others included.
TEST_F(Paketno, GesloNikjerDatotekeLeLastniku) {
    datoteka(QStringLiteral("priprava.txt"),
             QStringLiteral("CONNECT HOMA Tajno1 DEMO\nPREPARE SKS\n"));
    ASSERT_EQ(kvsBatch({QStringLiteral("@priprava.txt")}).koda, 0);
    datoteka(QStringLiteral("dnevnik/ZEVO_SYS.LOG"), QStringLiteral("prej\r\n"));
    QFile::setPermissions(pot(QStringLiteral("dnevnik/ZEVO_SYS.LOG")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ReadGroup | QFileDevice::ReadOther);
    datoteka(QStringLiteral("ukaz.txt"),
             QStringLiteral("CONNECT HOMA Tajno1 DEMO\nCONECT HOMA Tajno1 DEMO\nREFRESH SKS\n"));
    const QString json = pot(QStringLiteral("porocilo.json"));
    const Izid r = kvsBatch({QStringLiteral("--porocilo"), json, QStringLiteral("@ukaz.txt")});
    EXPECT_EQ(r.koda, 1) << r.napake; // the mistyped line
    EXPECT_TRUE(r.napake.contains(QStringLiteral("Neznan ukaz: CONECT HOMA *** DEMO"))) << r.napake;
    QStringList napisano{r.napake};
    QDirIterator it(fDelo.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (f.endsWith(QLatin1String("ukaz.txt")) || f.endsWith(QLatin1String("priprava.txt")) ||
            f.contains(QLatin1String("DURIDIR")))
            continue; // written by the test
        if (QFileInfo(f).lastModified() < QDateTime::currentDateTime().addSecs(-60)) continue;
        napisano << QString::fromLatin1(beriDatoteko(f));
        if (QFileInfo(f).suffix() != QLatin1String("db")) {
            EXPECT_EQ(QFileInfo(f).permissions() & 0x0077, 0) << f.toStdString();
        }
    }
    EXPECT_TRUE(QFileInfo::exists(json));
    for (const QString& s : napisano)
        EXPECT_FALSE(s.contains(QLatin1String("Tajno1"), Qt::CaseInsensitive));
}

// What the operator names wins: the command line's file over the environment over the store; a
// refused login says whose it was and which source gave the password; installations mode takes
// the password from the same sources.
TEST_F(Paketno, ViriGesla) {
    TKript::shraniGeslo(QStringLiteral("DEMO"), QStringLiteral("HOMA"), QStringLiteral("HOMA"),
                        QStringLiteral("napacno"));
    datoteka(QStringLiteral("brez.txt"), QStringLiteral("CONNECT HOMA - DEMO\nSQL \"commit\"\n"));
    datoteka(QStringLiteral("geslo"), QStringLiteral("Tajno1\n"));
    QFile::setPermissions(pot(QStringLiteral("geslo")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QStringList zDatoteko{QStringLiteral("--datoteka-gesla"), pot(QStringLiteral("geslo")),
                                QStringLiteral("@brez.txt")};
    Izid r = kvsBatch(zDatoteko, "napacno");
    EXPECT_EQ(r.koda, 0) << r.napake;
    r = kvsBatch({QStringLiteral("@brez.txt")}, "Tajno1");
    EXPECT_EQ(r.koda, 0) << r.napake;
    r = kvsBatch({QStringLiteral("@brez.txt")});
    EXPECT_EQ(r.koda, 2) << r.napake;
    EXPECT_TRUE(r.napake.contains(QStringLiteral("Prijava HOMA@DEMO ni uspela (geslo: shranjeno v "
                                                 "DURIDIR.INI)")))
        << r.napake;
    r = kvsBatch({QStringLiteral("@brez.txt")}, "nic");
    EXPECT_TRUE(r.napake.contains(QStringLiteral("(geslo: KVS_GESLO)"))) << r.napake;
    EXPECT_FALSE(r.napake.contains(QStringLiteral("nic")));

    izvedi(QStringLiteral("update zevo_util.zevo_instalations set instance='DEMO'"));
    seja->commit();
    datoteka(QStringLiteral("vecInstalacij"), QStringLiteral("DEMO=TRUE\n"));
    datoteka(QStringLiteral("MU_brez.txt"), QStringLiteral("CONNECT HOMA - DEMO\nSQL \"commit\"\n"));
    r = kvsBatch({QStringLiteral("--datoteka-gesla"), pot(QStringLiteral("geslo")),
                  QStringLiteral("@MU_brez.txt")});
    EXPECT_EQ(r.koda, 0) << r.napake.toStdString();
}

// The door's messages name what they are about: the settings file looked for, the alias, the
// embedded installation's directory, the "@" a command file needs.
TEST_F(Paketno, VrataPovedoKaj) {
    datoteka(QStringLiteral("u.txt"), QStringLiteral("CONNECT HOMA Tajno1 NIMAM\nSQL \"commit\"\n"));
    Izid r = kvsBatch({QStringLiteral("@u.txt")});
    EXPECT_EQ(r.koda, 2);
    EXPECT_TRUE(r.napake.contains(QStringLiteral("HOMA@NIMAM"))) << r.napake.toStdString();
    EXPECT_TRUE(r.napake.contains(QStringLiteral("(NIMAM)"))) << r.napake.toStdString();
    r = kvsBatch({QStringLiteral("u.txt")});
    EXPECT_EQ(r.koda, 2);
    EXPECT_TRUE(r.napake.contains(QStringLiteral("@u.txt"))) << r.napake.toStdString();
    ini(iniBesedilo().replace(QStringLiteral("DEMO=embedded:"),
                              QStringLiteral("NIMAM=embedded:/ni/take/mape\nDEMO=embedded:")));
    r = kvsBatch({QStringLiteral("@u.txt")});
    EXPECT_TRUE(r.napake.contains(QStringLiteral("/ni/take/mape"))) << r.napake.toStdString();
    QFile::remove(potIni());
    r = kvsBatch({QStringLiteral("@u.txt")});
    EXPECT_EQ(r.koda, 2);
    EXPECT_TRUE(r.napake.contains(potIni())) << r.napake.toStdString();
    EXPECT_TRUE(r.napake.contains(QStringLiteral("KVS_INI_DIR")));
}

// A REFRESH list of any length is read whole: every item runs (here each is a table without a
// structure file, so each is said), none is cut or lost.
TEST_F(Paketno, DolgSeznamCel) {
    QStringList postavke;
    for (int i = 0; i < 50; ++i)
        postavke << QStringLiteral("NI_TABELE_%1").arg(i, 2, 10, QLatin1Char('0'));
    datoteka(QStringLiteral("dolgo.txt"), QStringLiteral("CONNECT HOMA Tajno1 DEMO\nREFRESH ") +
                                              postavke.join(QStringLiteral(", ")) + u'\n');
    const Izid r = kvsBatch({QStringLiteral("@dolgo.txt")});
    EXPECT_EQ(r.koda, 1);
    for (const QString& p : postavke)
        EXPECT_TRUE(r.napake.contains(p)) << p.toStdString();
}

// A journal that cannot be written is said and makes the run's status 1.
TEST_F(Paketno, NezapisljivDnevnikJeStatus1) {
    ASSERT_TRUE(QDir(fDelo.path()).mkpath(QStringLiteral("dnevnik/ZEVO_SYS.LOG")));
    datoteka(QStringLiteral("priprava.txt"),
             QStringLiteral("CONNECT HOMA Tajno1 DEMO\nPREPARE SKS\nREFRESH SKS\n"));
    const Izid r = kvsBatch({QStringLiteral("@priprava.txt")});
    EXPECT_EQ(r.koda, 1) << r.napake.toStdString();
    EXPECT_TRUE(r.napake.contains(QStringLiteral("Napaka pri pisanju v:"))) << r.napake.toStdString();
}

// A family's transfer file that is missing ends the run with status 1 (the table refused).
TEST_F(Paketno, ManjkajocaDatotekaDruzineJeStatus1) {
    const struct {
        const char* kljuc;
        const char* datoteka;
    } primeri[] = {{"SKS", "KA000HED.DBF"}, {"OBR", "KA900REP.DBF"}, {"PARAM", "KA007PAR.DBF"}};
    for (const auto& p : primeri) {
        SCOPED_TRACE(p.kljuc);
        datoteka(QStringLiteral("priprava.txt"), QStringLiteral("CONNECT HOMA Tajno1 DEMO\nPREPARE ") +
                                                     QLatin1String(p.kljuc) + u'\n');
        ASSERT_EQ(kvsBatch({QStringLiteral("@priprava.txt")}).koda, 0);
        ASSERT_TRUE(QFile::remove(pot(QStringLiteral("prenos/") + QLatin1String(p.datoteka))));
        datoteka(QStringLiteral("osvezi.txt"), QStringLiteral("CONNECT HOMA Tajno1 DEMO\nREFRESH ") +
                                                   QLatin1String(p.kljuc) + u'\n');
        const Izid r = kvsBatch({QStringLiteral("@osvezi.txt")});
        EXPECT_EQ(r.koda, 1) << r.napake.toStdString();
    }
}
