// Every REFRESH keyword on the one row protocol, each run through kvs --batch: a set prepared
// on the installation, the installation then changed (rows lost, values changed) so that the set
// differs from it. A check-only run leaves every table as it was and ends 3 with every journal
// line marked and a report entry per table; a real run with failing rows ends 1 with them in the
// report and the JSON; a stop ends 1 with the tables marked, the triggers on and registry "D".
#include "pomoc_app.h"

#include "ana.h"
#include "druzine.h"
#include "grupe023.h"
#include "vgrajeno.h"
#include "xbase.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <csignal>

namespace {

struct TPrimer {
    const char* kljuc;    // the REFRESH keyword
    const char* registra; // the registry's kind
    std::vector<const char*> tabele; // the first: one the real run writes after the changes
    std::vector<const char*> spremembe; // what makes the installation differ from the set
};

const TPrimer primeri[] = {
    {"PR170DK0",
     "HOMA.PR170DK0",
     {"pr170dk0"},
     {"update homa.pr170dk0 set desc_170='spremenjeno' where sifra170=1",
      "delete from homa.pr170dk0 where sifra170=2"}},
    {"SKS",
     "SKS",
     {"kg000ss0", "ka000hed"},
     {"delete from homa.kg000ss0 where sifra000='S0002'",
      "update homa.ka000hed set desc_000='staro' where sifra000='S0004'"}},
    {"OBR",
     "OBR",
     {"ka902rpr", "ka900rep", "ka901rat"},
     {"update homa.ka900rep set left_900=left_900+1",
      "delete from homa.ka902rpr where sifra902=(select min(sifra902) from homa.ka902rpr)"}},
    {"PARAM",
     "PARAMETRI",
     {"ka007par", "pr107par", "pr207ext"},
     {"delete from homa.pr207ext where sifra107 in (select sifra107 from homa.pr107par where "
      "sifra007=(select max(sifra007) from homa.ka007par))",
      "delete from homa.pr107par where sifra007=(select max(sifra007) from homa.ka007par)",
      "delete from homa.ka007par where sifra007=(select max(sifra007) from homa.ka007par)"}},
    {"ANALIZEHC",
     "MEDANALIZE",
     {"pr908cxr", "i_xml_x03"},
     {"delete from homa.i_xml_x03 where sifrax03 in (select sifrax03 from homa.pr908cxr where "
      "code_908='AN002')",
      "delete from homa.pr908cxr where code_908='AN002'"}},
    {"PALETE",
     "PALETE",
     {"po116nhc", "ka116pal", "ka011nhc"},
     // a link lost (a lost palette would make its links errors: nothing inserts it)
     {"delete from homa.po116nhc where idpo_116=(select min(l.idpo_116) from homa.po116nhc l, "
      "homa.ka116pal p where l.sifra116=p.sifra116 and p.code_116='P02')"}},
    {"GRUPE",
     "GRUPE",
     {"po061grp", "ka061grp", "po061spg", "ka060ak0", "po065hc0"},
     {"delete from homa.po061grp where sifra061=2",
      // a link the file does not name: the real run would delete it
      "insert into homa.po061spg (idpo_061,sifra061,sifra031) select 9901, g.sifra061, "
      "max(o.sifra031) from homa.ka061grp g, homa.kr031org o where g.code_061='G001' and "
      "o.sifra031 not in (select sifra031 from homa.po061spg where sifra061=g.sifra061) group by "
      "g.sifra061"}},
    {"GRUPE023",
     "GRUPE023",
     {"po023grp", "ka023grp", "po011hc0"},
     {"delete from homa.po023grp where sifra023=2", "delete from homa.po011hc0 where sifra023=2"}},
};

class Protokol : public KontekstTest {
protected:
    int velikost() const override { return 30; }
    void SetUp() override {
        KontekstTest::SetUp();
        // one laboratory row per item: with two the target's are not overwritten (an error)
        izvedi(QStringLiteral("delete from homa.ka055lab where rowid not in (select "
                              "min(rowid) from homa.ka055lab group by sifra055)"));
        seja->commit();
        datoteka(QStringLiteral("prenos/xp_palet.str"),
                 QStringLiteral("P01\r\n###\r\nP02 STORITVE\r\n"));
        datoteka(QStringLiteral("prenos/xg_grupe.str"),
                 QStringLiteral("###\r\nG001 STORITVE\r\n###\r\nG002\r\n"));
        datoteka(QStringLiteral("prenos/PR170DK0.str"),
                 QStringLiteral("TABELA=HOMA.PR170DK0\nKLJUC=CODE_170 VARCHAR2\nSTRUKTURA\n"
                                "SIFRA170,,INTEGER,10,0,,,\nCODE_170,,VARCHAR2,10,,,,\n"
                                "DESC_170,U,VARCHAR2,60,,,,\nSTOP_170,U,NUMBER,5,2,,,\n"));
        TXBase t;
        ASSERT_TRUE(t.DBFCreate(pot(QStringLiteral("prenos/PR170DK0.DBF")),
                                {QStringLiteral("POPRAVI=C1"), QStringLiteral("SIFRA170=C10"),
                                 QStringLiteral("CODE_170=C10"), QStringLiteral("DESC_170=C60"),
                                 QStringLiteral("STOP_170=C6")}));
        datoteka(QStringLiteral("priprava.txt"),
                 QStringLiteral("CONNECT HOMA Tajno1 DEMO\n"
                                "PREPARE PR170DK0, SKS, OBR, PARAM, PALETE, GRUPE\n"));
        const Izid r = kvsBatch({QStringLiteral("@priprava.txt")});
        ASSERT_EQ(r.koda, 0) << r.napake;
        // the two preparations without a keyword, as their tools run them
        kvs->FormCreate({});
        prijaviKot(*kvs, QStringLiteral("HOMA"));
        kvs->p_autoPrepare = true;
        pripraviAnalize(*kvs);
        kvs->tabPripr023.meGrupInit023 = {QStringLiteral("Z001"), QStringLiteral("Z002")};
        pripraviGrupe023(*kvs);
        kvs->osOracle.zapri();
    }

    struct Izid {
        int koda;
        QString napake;
    };
    Izid kvsBatch(const QStringList& parametri,
                  const std::vector<std::pair<const char*, const char*>>& okolje = {},
                  int signalPoMs = 0) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KVS_INI_DIR"), fDelo.path());
        for (const auto& [ime, vrednost] : okolje)
            env.insert(QLatin1String(ime), QLatin1String(vrednost));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(fDelo.path());
        p.start(QStringLiteral(KVS_PROGRAM), QStringList{QStringLiteral("--batch")} + parametri);
        if (signalPoMs > 0) {
            p.waitForFinished(signalPoMs);
            if (p.state() == QProcess::Running) ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        }
        EXPECT_TRUE(p.waitForFinished(120000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
    }

    // Every row of the tables, in a fixed order, as text.
    QString odtis(const std::vector<const char*>& tabele) {
        QString r;
        for (const char* t : tabele) {
            TPoizvedba q(seja.get());
            q.sqlNastavi(QStringLiteral("select * from homa.%1 order by 1, 2").arg(QLatin1String(t)));
            q.odpri();
            for (; !q.eof(); q.naslednja()) {
                r += QLatin1String(t) + u':';
                for (int i = 0; i < q.steviloPolj(); ++i)
                    r += q.tekst(i) + u'|';
                r += u'\n';
            }
        }
        return r;
    }
    QString dnevnik() {
        QStringDecoder d("windows-1250");
        return d.decode(beriDatoteko(pot(QStringLiteral("dnevnik/ZEVO_SYS.LOG"))));
    }
    QJsonArray tabeleUkaza(const QString& json, int ukaz) {
        const QJsonObject j = QJsonDocument::fromJson(beriDatoteko(json)).object();
        return j[QStringLiteral("ukazi")][ukaz][QStringLiteral("tabele")].toArray();
    }
    QString vRegistru(const TPrimer& p) {
        return ena(QStringLiteral("select napakekvs from zevo_util.zevo_kvs where vrstakvs='%1' "
                                  "order by datumkvs desc")
                       .arg(QLatin1String(p.registra)));
    }
    void spremeni(const TPrimer& p) {
        for (const char* s : p.spremembe)
            izvedi(QLatin1String(s));
        seja->commit();
    }
};

TEST_F(Protokol, SamoPreverjanjeNeZapiseNicesarZaVsakKljuc) {
    for (const TPrimer& p : primeri) {
        SCOPED_TRACE(p.kljuc);
        spremeni(p);
        const QString prej = odtis(p.tabele);
        const QString vrsteDnevnika = dnevnik();
        datoteka(QStringLiteral("ukaz.txt"), QStringLiteral("CONNECT HOMA Tajno1 DEMO\nREFRESH ") +
                                                 QLatin1String(p.kljuc) + u'\n');
        const QString json = pot(QStringLiteral("preverjanje.json"));
        const Izid r = kvsBatch({QStringLiteral("--samo-preverjanje"), QStringLiteral("--porocilo"),
                                 json, QStringLiteral("@ukaz.txt")});
        EXPECT_EQ(r.koda, 3) << r.napake;
        EXPECT_EQ(odtis(p.tabele), prej);
        // the run's journal lines: each table's line marked, or the family's report line
        const QString novo = dnevnik().mid(vrsteDnevnika.size());
        EXPECT_TRUE(novo.contains(QLatin1String("SAMO PREVERJANJE"))) << novo;
        for (const QString& v : novo.split(QStringLiteral("\r\n"))) {
            if (v.contains(QLatin1String("INS:"))) {
                EXPECT_TRUE(v.contains(QLatin1String("SAMO PREVERJANJE"))) << v;
            }
        }
        // a report entry per table of the family, all check-only, and some would-be work
        const QJsonArray tabele = tabeleUkaza(json, 1);
        EXPECT_GE(tabele.size(), 1);
        qint64 razlik = 0;
        for (const QJsonValue t : tabele) {
            EXPECT_TRUE(t[QStringLiteral("samoPreverjanje")].toBool()) << QJsonDocument(t.toObject()).toJson().toStdString();
            EXPECT_EQ(t[QStringLiteral("napak")].toInt(-1), 0) << QJsonDocument(t.toObject()).toJson().toStdString();
            razlik += t[QStringLiteral("novih")].toInt() + t[QStringLiteral("razlicnih")].toInt();
        }
        EXPECT_GT(razlik, 0);
        EXPECT_EQ(vRegistru(p), QStringLiteral("P"));
    }
    // and the real run that follows writes
    const QString links = ena(QStringLiteral("select count(*) from homa.po116nhc"));
    datoteka(QStringLiteral("ukaz.txt"),
             QStringLiteral("CONNECT HOMA Tajno1 DEMO\nREFRESH SKS, PALETE, GRUPE\n"));
    const Izid r = kvsBatch({QStringLiteral("@ukaz.txt")});
    EXPECT_EQ(r.koda, 0) << r.napake;
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa.po116nhc")).toInt(), links.toInt() + 1);
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa.po061spg where idpo_061=9901")),
              QStringLiteral("0"));
}

// Rows of the palettes and groups that cannot be written (their department is gone) end the run
// with status 1; each family's tables have their entries with the errors, and the reports lie
// in the result folder under names of their own.
TEST_F(Protokol, NapakeVrsticVsehDruzinSoStatus1) {
    izvedi(QStringLiteral("update homa.kr031org set code_031='NI'||code_031"));
    seja->commit();
    datoteka(QStringLiteral("ukaz.txt"),
             QStringLiteral("CONNECT HOMA Tajno1 DEMO\nREFRESH PALETE\nREFRESH GRUPE\n"));
    const QString json = pot(QStringLiteral("napake.json"));
    const Izid r = kvsBatch({QStringLiteral("--porocilo"), json, QStringLiteral("@ukaz.txt")});
    EXPECT_EQ(r.koda, 1) << r.napake;
    for (int ukaz : {1, 2}) {
        const QJsonArray tabele = tabeleUkaza(json, ukaz);
        ASSERT_GE(tabele.size(), 3) << ukaz;
        qint64 napak = 0;
        for (const QJsonValue t : tabele)
            napak += t[QStringLiteral("napak")].toInt();
        EXPECT_GT(napak, 0) << ukaz;
    }
    QStringDecoder d("windows-1250");
    EXPECT_TRUE(QString(d.decode(beriDatoteko(pot(QStringLiteral("prenos/rezultati/napPalete.txt")))))
                    .contains(QStringLiteral("Ni oddelka")));
    EXPECT_TRUE(QFileInfo::exists(pot(QStringLiteral("prenos/rezultati/napGrupe.txt"))));
    EXPECT_FALSE(QFileInfo::exists(pot(QStringLiteral("napGrupe.txt"))));
    EXPECT_EQ(ena(QStringLiteral("select napakekvs from zevo_util.zevo_kvs where vrstakvs='GRUPE'")),
              QStringLiteral("D"));
}

// Every family's write refused by the target (a trigger that raises): the row is an error in the
// result file (or on standard error, where the family's errors go to the dialog) and the JSON,
// the registry says "D" and the status is 1.
TEST_F(Protokol, NapakaVrsticeVsakegaKljuca) {
    auto* z = dynamic_cast<TVgrajenoZaledje*>(seja->zaledje());
    ASSERT_NE(z, nullptr);
    for (const TPrimer& p : primeri) {
        SCOPED_TRACE(p.kljuc);
        spremeni(p);
        const QString tabela = QString::fromLatin1(p.tabele[0]).toUpper();
        vgrajeno::ustvariProzilec(*z, QStringLiteral("HOMA"), QStringLiteral("ZZ_") + tabela,
                                  tabela, QStringLiteral("BEFORE INSERT OR UPDATE"),
                                  QStringLiteral("SELECT RAISE(ABORT, 'ZAVRNJENO V CILJU')"));
        seja->commit();
        datoteka(QStringLiteral("ukaz.txt"), QStringLiteral("CONNECT HOMA Tajno1 DEMO\nREFRESH ") +
                                                 QLatin1String(p.kljuc) + u'\n');
        const QString json = pot(QStringLiteral("napaka.json"));
        const Izid r = kvsBatch({QStringLiteral("--porocilo"), json, QStringLiteral("@ukaz.txt")});
        EXPECT_EQ(r.koda, 1) << r.napake;
        qint64 napak = 0;
        for (const QJsonValue t : tabeleUkaza(json, 1))
            napak += t[QStringLiteral("napak")].toInt();
        EXPECT_GT(napak, 0);
        QString rezultati = r.napake;
        QStringDecoder d("windows-1250");
        for (const QFileInfo& f : QDir(pot(QStringLiteral("prenos/rezultati"))).entryInfoList(QDir::Files))
            rezultati += d.decode(beriDatoteko(f.filePath()));
        EXPECT_TRUE(rezultati.contains(QLatin1String("ZAVRNJENO V CILJU"))) << rezultati;
        EXPECT_EQ(vRegistru(p), QStringLiteral("D"));
    }
}

// A stop after the second row of every family (as SIGTERM asks it): the row ends, the triggers
// are on again, the journal marks the stopped tables, the registry says "D" and the status is 1.
TEST_F(Protokol, UstavitevVsakegaKljuca) {
    ini(iniBesedilo().replace(QStringLiteral("[KVS]\n"), QStringLiteral("[KVS]\nCURR_TRIGGERS=D\n")));
    for (const TPrimer& p : primeri) {
        SCOPED_TRACE(p.kljuc);
        spremeni(p);
        const QString vrsteDnevnika = dnevnik();
        datoteka(QStringLiteral("ukaz.txt"), QStringLiteral("CONNECT HOMA Tajno1 DEMO\nREFRESH ") +
                                                 QLatin1String(p.kljuc) + u'\n');
        const Izid r = kvsBatch({QStringLiteral("@ukaz.txt")}, {{"KVS_PREKINI_PO_VRSTICAH", "2"}});
        EXPECT_EQ(r.koda, 1) << r.napake;
        const QString novo = dnevnik().mid(vrsteDnevnika.size());
        EXPECT_TRUE(novo.contains(QLatin1String("PREKINJENA"))) << novo;
        EXPECT_EQ(vRegistru(p), QStringLiteral("D"));
        EXPECT_EQ(ena(QStringLiteral("select count(*) from dba_triggers where status<>'ENABLED'")),
                  QStringLiteral("0"));
        EXPECT_EQ(ena(QStringLiteral("select count(*) from zevo_util.kvs_prozilci")),
                  QStringLiteral("0"));
    }
}

// A stop (SIGTERM) during the groups' steps: the row ends, the triggers come on again, the
// journal marks the stopped tables, the registry says "D" and the status is 1.
TEST_F(Protokol, UstavitevGrup) {
    ini(iniBesedilo().replace(QStringLiteral("[KVS]\n"), QStringLiteral("[KVS]\nCURR_TRIGGERS=D\n")));
    spremeni(primeri[6]);
    datoteka(QStringLiteral("ukaz.txt"), QStringLiteral("CONNECT HOMA Tajno1 DEMO\nREFRESH GRUPE\n"));
    const Izid r = kvsBatch({QStringLiteral("@ukaz.txt")}, {{"KVS_ZAKASNITEV_KROGA_MS", "20"}}, 1500);
    EXPECT_EQ(r.koda, 1) << r.napake;
    EXPECT_TRUE(dnevnik().contains(QStringLiteral("PREKINJENA"))) << dnevnik();
    EXPECT_EQ(ena(QStringLiteral("select napakekvs from zevo_util.zevo_kvs where vrstakvs='GRUPE'")),
              QStringLiteral("D"));
    EXPECT_EQ(ena(QStringLiteral("select count(*) from dba_triggers where status<>'ENABLED'")),
              QStringLiteral("0"));
    EXPECT_EQ(ena(QStringLiteral("select count(*) from zevo_util.kvs_prozilci")),
              QStringLiteral("0"));
}

} // namespace

namespace {
// A login does not switch on the triggers of a run that still holds the installation (here one
// on another host, which counts as living); once no run holds it, the killed run's record is
// recovered.
TEST_F(Protokol, PrijavaNeVklopiProzilcevZivegaTeka) {
    izvedi(QStringLiteral("alter trigger homa.btka061grp disable"));
    izvedi(QStringLiteral("insert into zevo_util.kvs_prozilci (lastnik,tabela,izklopljeno) values "
                          "('HOMA','KA061GRP',sysdate)"));
    izvedi(QStringLiteral("insert into zevo_util.kvs_zaklepi (cilj,uporabnik,gostitelj,proces,"
                          "zacetek) values ('HOMA','nekdo','drug-streznik',4242,sysdate)"));
    seja->commit();
    const QString stanje = QStringLiteral(
        "select status from dba_triggers where owner='HOMA' and trigger_name='BTKA061GRP'");
    datoteka(QStringLiteral("prijava.txt"), QStringLiteral("CONNECT HOMA Tajno1 DEMO\nSQL \"commit\"\n"));
    Izid r = kvsBatch({QStringLiteral("@prijava.txt")});
    EXPECT_EQ(r.koda, 0) << r.napake;
    EXPECT_EQ(ena(stanje), QStringLiteral("DISABLED"));
    EXPECT_EQ(ena(QStringLiteral("select count(*) from zevo_util.kvs_prozilci")), QStringLiteral("1"));
    izvedi(QStringLiteral("delete from zevo_util.kvs_zaklepi"));
    seja->commit();
    r = kvsBatch({QStringLiteral("@prijava.txt")});
    EXPECT_EQ(r.koda, 0) << r.napake;
    EXPECT_EQ(ena(stanje), QStringLiteral("ENABLED"));
    EXPECT_EQ(ena(QStringLiteral("select count(*) from zevo_util.kvs_prozilci")), QStringLiteral("0"));
}
} // namespace
