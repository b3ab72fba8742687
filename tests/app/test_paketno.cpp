// kvs --batch as a process: exit statuses and what a run leaves behind.
#include "pomoc_app.h"

#include <QProcess>

namespace {

class Paketno : public KontekstTest {
protected:
    struct Izid {
        int koda;
        QString napake;
    };
    Izid kvsBatch(const QStringList& parametri) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KVS_INI_DIR"), fDelo.path());
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(fDelo.path());
        p.start(QStringLiteral(KVS_PROGRAM), QStringList{QStringLiteral("--batch")} + parametri);
        EXPECT_TRUE(p.waitForFinished(60000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
    }
};

TEST_F(Paketno, IzhodniStatusi) {
    // a file that runs to its end
    datoteka(QStringLiteral("dobro.txt"),
             QStringLiteral("CONNECT HOMA Tajno1 DEMO\nSQL \"update homa.kr031org set "
                            "desc_031='paketno' where sifra031=2\"\n"
                            "SQL \"commit\"\n# konec\n"));
    Izid r = kvsBatch({QStringLiteral("@dobro.txt"), QStringLiteral("NULL"), QStringLiteral("NULL"),
                       QStringLiteral("ALL")});
    EXPECT_EQ(r.koda, 0) << r.napake;
    EXPECT_EQ(ena(QStringLiteral("select desc_031 from homa.kr031org where sifra031=2")),
              QStringLiteral("paketno"));

    // a command that stops the run (no general transfer yet for this table)
    datoteka(QStringLiteral("slabo.txt"),
             QStringLiteral("CONNECT HOMA Tajno1 DEMO\nREFRESH KA011NHC\nSQL \"update "
                            "homa.kr031org set desc_031='ne' where sifra031=2\"\n"));
    r = kvsBatch({QStringLiteral("@slabo.txt")});
    EXPECT_EQ(r.koda, 1) << r.napake;
    EXPECT_TRUE(r.napake.contains(QStringLiteral("KA011NHC")));
    EXPECT_EQ(ena(QStringLiteral("select desc_031 from homa.kr031org where sifra031=2")),
              QStringLiteral("paketno"));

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

} // namespace
