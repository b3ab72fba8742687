// The Oracle back end's plumbing through Qt's QODBC driver for real, on an SQLite ODBC data
// source (the dialect translation is off, as it is for Oracle); alias discovery; a missing driver.
#include "napaka.h"
#include "narecje.h"
#include "odkrivanje.h"
#include "poizvedba.h"
#include "qtzaledje.h"
#include "seja.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// Lets gtest stream QString values into failure messages.
inline std::ostream& operator<<(std::ostream& os, const QString& s) {
    return os << s.toStdString();
}
// gtest calls PrintTo to show the compared QString values when an expectation fails.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << s.toStdString();
}

namespace {

// Each test gets a fresh SQLite file through the SQLite3 ODBC driver under the alias ODBCTEST. The
// session opens it as "odbctest", so alias lookup ignores case. Table t is created and committed
// before the test.
class Odbc : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fMapa.isValid());
        registrirajQtZaledja();
        TAliasi::globalni().nastavi(QStringLiteral("ODBCTEST"),
                                    QStringLiteral("odbc:DRIVER=SQLite3;Database=") +
                                        fMapa.filePath(QStringLiteral("odbc.db")));
        seja.uporabnik = QStringLiteral("kvs");
        seja.baza = QStringLiteral("odbctest");
        seja.odpri();
        izvedi(QStringLiteral(
            "create table t (a integer, b varchar(30), c double, d varchar(20), e text)"));
        seja.commit();
    }
    void izvedi(const QString& sql) {
        TPoizvedba q(&seja);
        q.sqlNastavi(sql);
        q.izvedi();
    }
    // ena returns "<ni vrstice>" when there is no row, so a missing row is told apart from a null
    // or empty value.
    QString ena(const QString& sql) {
        TPoizvedba q(&seja);
        q.sqlNastavi(sql);
        q.odpri();
        return q.eof() ? QStringLiteral("<ni vrstice>") : q.polje(0).tekst();
    }
    QTemporaryDir fMapa;
    TSeja seja;
};

TEST_F(Odbc, ImenovaneSpremenljivkeTipiInPrazno) {
    TPoizvedba q(&seja);
    // the same name twice, names in any case
    q.sqlNastavi(QStringLiteral("insert into t (a, b, c, d, e) values (:A, :b, :c, :B, :e)"));
    q.deklariraj(QStringLiteral("a"), TTipSpremenljivke::Celo);
    q.deklariraj(QStringLiteral("c"), TTipSpremenljivke::Realno);
    // " 42 " bound as Celo is read back as 42 below, so the spaces do not stop the conversion.
    // "2,5" bound as Realno is read back as 2.5, so the comma works as a decimal separator.
    q.nastavi(QStringLiteral("a"), QStringLiteral(" 42 "));
    q.nastavi(QStringLiteral("B"), QStringLiteral("čšž"));
    q.nastavi(QStringLiteral("c"), QStringLiteral("2,5"));
    q.nastaviNull(QStringLiteral("e"));
    q.izvedi();
    // The same statement is run again with new values. e keeps its earlier null.
    q.nastavi(QStringLiteral("a"), 7);
    q.nastavi(QStringLiteral("b"), QString()); // an empty string is null, as on Oracle
    q.nastavi(QStringLiteral("c"), QVariant());
    q.izvedi();
    seja.commit();
    // The concatenation shows both b and d were bound from "B", with č, š and ž intact, and c
    // printed as 2.5.
    EXPECT_EQ(ena(QStringLiteral("select b || '/' || d || '/' || c from t where a = 42")),
              QStringLiteral("čšž/čšž/2.5"));
    EXPECT_EQ(ena(QStringLiteral(
                  "select count(*) from t where a = 7 and b is null and c is null and e is null")),
              QStringLiteral("1"));
    TPoizvedba b(&seja);
    b.sqlNastavi(QStringLiteral("select a, b, c from t where a = :kljuc"));
    // The variable is declared in uppercase, set in lowercase and written :kljuc, all one name.
    // Fields are likewise found by name without case.
    b.deklariraj(QStringLiteral("KLJUC"), TTipSpremenljivke::Celo);
    b.nastavi(QStringLiteral("kljuc"), 42);
    b.odpri();
    ASSERT_FALSE(b.eof());
    EXPECT_EQ(b.polje(QStringLiteral("a")).celo(), 42);
    EXPECT_DOUBLE_EQ(b.polje(QStringLiteral("C")).realno(), 2.5);
    b.naslednja();
    EXPECT_TRUE(b.eof());
}

TEST_F(Odbc, PotrditevInPreklicDolgoBesediloNapake) {
    izvedi(QStringLiteral("insert into t (a) values (1)"));
    // The rollback drops the uncommitted row 1, so the count is 0.
    seja.rollback();
    EXPECT_EQ(ena(QStringLiteral("select count(*) from t")), QStringLiteral("0"));
    QString dolgo;
    // The text grows to at least 300000 characters and is bound as Clob. It is read back
    // unchanged.
    while (dolgo.size() < 300000)
        dolgo += QStringLiteral("Dolgo besedilo čšž ČŠŽ; ");
    TPoizvedba q(&seja);
    q.sqlNastavi(QStringLiteral("insert into t (a, e) values (2, :e)"));
    q.deklariraj(QStringLiteral("e"), TTipSpremenljivke::Clob);
    q.nastavi(QStringLiteral("e"), dolgo);
    q.izvedi();
    seja.commit();
    EXPECT_EQ(ena(QStringLiteral("select e from t where a = 2")), dolgo);
    // a second session sees only what was committed
    TSeja druga;
    druga.uporabnik = QStringLiteral("kvs");
    druga.baza = QStringLiteral("ODBCTEST");
    druga.odpri();
    TPoizvedba d(&druga);
    d.sqlNastavi(QStringLiteral("select count(*) from t"));
    d.odpri();
    EXPECT_EQ(d.polje(0).tekst(), QStringLiteral("1"));
    d.zapri();
    // A driver error comes out as EBazaNapaka carrying the driver's own text.
    try {
        izvedi(QStringLiteral("select * from ni_tabele"));
        ADD_FAILURE();
    } catch (const EBazaNapaka& e) {
        EXPECT_TRUE(e.sporocilo().contains(QStringLiteral("no such table"))) << e.sporocilo();
    }
}

// Savepoints through the driver: a row after the savepoint is undone, the rows before it stay
// for the commit.
TEST_F(Odbc, TockaShranjevanja) {
    // tocka marks the savepoint after row 1. nazajNaTocko undoes row 2, and the commit keeps only
    // row 1.
    izvedi(QStringLiteral("insert into t (a) values (1)"));
    seja.tocka();
    izvedi(QStringLiteral("insert into t (a) values (2)"));
    seja.nazajNaTocko();
    seja.commit();
    EXPECT_EQ(ena(QStringLiteral("select count(*) from t")), QStringLiteral("1"));
    EXPECT_EQ(ena(QStringLiteral("select a from t")), QStringLiteral("1"));
}

TEST(OracleZaledje, ManjkajocGonilnik) {
    registrirajQtZaledja();
    // The test only runs where QOCI is absent. Opening an oci: alias must then fail with a message
    // saying the driver is not installed.
    if (QSqlDatabase::isDriverAvailable(QStringLiteral("QOCI")))
        GTEST_SKIP() << "the QOCI driver is installed here";
    TAliasi::globalni().nastavi(QStringLiteral("PROD"), QStringLiteral("oci:PROD"));
    TSeja s;
    s.uporabnik = QStringLiteral("HOMA");
    s.geslo = QStringLiteral("x");
    s.baza = QStringLiteral("PROD");
    try {
        s.odpri();
        ADD_FAILURE();
    } catch (const EBazaNapaka& e) {
        EXPECT_TRUE(e.sporocilo().contains(QStringLiteral("the QOCI driver is not installed")))
            << e.sporocilo();
    }
}

TEST(Aliasi, TnsnamesInOdbcIni) {
    // Top-level names before "=" are aliases, and "PROD, PROD.WORLD" gives two. Comments and their
    // parentheses are skipped. IFILE is listed like any other name.
    const QString tns = QStringLiteral(
        "# comment (with parentheses)\n"
        "PROD, PROD.WORLD =\n"
        "  (DESCRIPTION =\n"
        "    (ADDRESS_LIST = (ADDRESS = (PROTOCOL = TCP)(HOST = db1)(PORT = 1521)))  # inline\n"
        "    (CONNECT_DATA = (SERVICE_NAME = prod)))\n"
        "\n"
        "test=(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=db2)(PORT=1521))(CONNECT_DATA=(SID=TST)))\n"
        "IFILE = /etc/other.ora\n"
        "DEV =\n (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = db3)(PORT = 1521)) "
        "(CONNECT_DATA = (SID = DEV)))\n");
    EXPECT_EQ(
        aliasiTnsnames(tns),
        (QStringList{QStringLiteral("PROD"), QStringLiteral("PROD.WORLD"), QStringLiteral("test"),
                     QStringLiteral("IFILE"), QStringLiteral("DEV")}));
    // Every section is an alias except [ODBC Data Sources] and [ODBC]. Names with spaces, such as
    // "Druga baza", stay whole.
    const QString ini = QStringLiteral(
        "[ODBC Data Sources]\nKVSODBC = "
        "Oracle\n\n[KVSODBC]\nDriver=Oracle\n[ODBC]\nTrace=No\n[Druga baza]\nDriver=x\n");
    EXPECT_EQ(aliasiOdbcIni(ini),
              (QStringList{QStringLiteral("KVSODBC"), QStringLiteral("Druga baza")}));

    // from the files the environment names, sorted, without duplicates, resolved by kind
    QTemporaryDir d;
    QFile f(d.filePath(QStringLiteral("tnsnames.ora")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(tns.toUtf8());
    f.close();
    QFile o(d.filePath(QStringLiteral("odbc.ini")));
    ASSERT_TRUE(o.open(QIODevice::WriteOnly));
    o.write(ini.toUtf8() + "[PROD]\nDriver=y\n");
    o.close();
    // The environment points at the temporary files. ODBCSYSINI names a path that does not exist,
    // so only the given odbc.ini is read.
    qputenv("TNS_ADMIN", d.path().toUtf8());
    qputenv("ODBCINI", d.filePath(QStringLiteral("odbc.ini")).toUtf8());
    qputenv("ODBCSYSINI", d.filePath(QStringLiteral("ni")).toUtf8());
    TAliasi::globalni().pocisti();
    TAliasi::globalni().nastavi(QStringLiteral("DEMO"), QStringLiteral("embedded:/tmp/demo"));
    const QStringList vsi = odkrijAliase();
    // PROD comes from both files and appears once. The order is by character code, so "Druga baza"
    // follows "DEV" and lowercase "test" comes last.
    EXPECT_EQ(
        TAliasi::zdruzi(TAliasi::globalni().imena()),
        (QStringList{QStringLiteral("DEMO"), QStringLiteral("DEV"), QStringLiteral("Druga baza"),
                     QStringLiteral("IFILE"), QStringLiteral("KVSODBC"), QStringLiteral("PROD"),
                     QStringLiteral("PROD.WORLD"), QStringLiteral("test")}));
    // Lookup ignores case. PROD is in both files and resolves to oci.
    EXPECT_EQ(TAliasi::globalni().razresi(QStringLiteral("prod")).vrsta,
              QStringLiteral("oci")); // tnsnames wins over ODBC
    EXPECT_EQ(TAliasi::globalni().razresi(QStringLiteral("KVSODBC")).vrsta, QStringLiteral("odbc"));
    EXPECT_EQ(TAliasi::globalni().razresi(QStringLiteral("demo")).vrsta,
              QStringLiteral("embedded"));
    // The variables and alias table are reset so later tests in this process start clean.
    qunsetenv("TNS_ADMIN");
    qunsetenv("ODBCINI");
    qunsetenv("ODBCSYSINI");
    TAliasi::globalni().pocisti();
}

} // namespace

// QtSql's drivers are plug-ins: they need an application object.
int main(int argc, char** argv) {
    // The application object must exist before any test opens a session, since the QtSql drivers
    // are loaded as plug-ins.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// Words inside literals are text, never clauses: the statement goes to the driver as written.
TEST_F(Odbc, BesedeVNizihOstanejo) {
    // The literals hold "returning … into :y" and "for update". Both are stored exactly as
    // written.
    izvedi(QStringLiteral(
        "insert into t (a, b, d) values (5, 'x returning b into :y', 'for update')"));
    // The doubled quote inside the literal is stored as a single one, giving getSequence('T').
    izvedi(QStringLiteral("insert into t (a, b) values (6, 'getSequence(''T'')')"));
    seja.commit();
    EXPECT_EQ(ena(QStringLiteral("select b || '|' || d from t where a = 5")),
              QStringLiteral("x returning b into :y|for update"));
    EXPECT_EQ(ena(QStringLiteral("select b from t where a = 6")),
              QStringLiteral("getSequence('T')"));
}

// A statement read once into what a back end must do around it.
TEST(ModelStavka, KajStavekZahteva) {
    // The parser lists the bind variables uppercased and skips :y inside the literal. It also
    // records the RETURNING table, columns, variables and the index of the RETURNING token.
    const TModelStavka vstavi = razcleniStavek(QStringLiteral(
        "insert into homa.i_xml_x03 (sifrax03, opis, xml__003) values (:s, 'returning x into :y', "
        "empty_clob()) returning xml__003 into :xml__003"));
    EXPECT_EQ(vstavi.vrsta, TVrstaStavka::Dml);
    EXPECT_EQ(vstavi.spremenljivke, (QStringList{"S", "XML__003"})); // not :y of the literal
    EXPECT_EQ(vstavi.tabelaVracanja, QStringLiteral("HOMA.I_XML_X03"));
    EXPECT_EQ(vstavi.stolpciVracanja, QStringList{"XML__003"});
    EXPECT_EQ(vstavi.spremenljivkeVracanja, QStringList{"XML__003"});
    ASSERT_GT(vstavi.zetonVracanja, 0u);
    // The tokens before the RETURNING token, joined again, still hold the literal intact, so a
    // back end can cut the clause off at that index.
    TZetoni pred(vstavi.zetoni.begin(),
                 vstavi.zetoni.begin() + static_cast<std::ptrdiff_t>(vstavi.zetonVracanja));
    EXPECT_TRUE(zlepiSql(pred).contains(QStringLiteral("'returning x into :y'")));

    // In a block, izhodne lists the variables assigned with ":=", uppercased, in order of
    // appearance.
    const TModelStavka blok = razcleniStavek(QStringLiteral(
        "begin :naslednji := homa.getSequence('KA011NHC'); :b:='getSequence'; end;"));
    EXPECT_EQ(blok.vrsta, TVrstaStavka::Blok);
    EXPECT_EQ(blok.izhodne, (QStringList{"NASLEDNJI", "B"}));

    // A trailing "for update" marks the query, and the row table is the first table in its FROM
    // list. The same words inside a literal are ignored.
    const TModelStavka brisi = razcleniStavek(QStringLiteral(
        "select grp.rowid, grp.idpo_061, akt.code_060 from homa.po061grp grp, homa.ka060ak0 akt "
        "where akt.desc_060 <> 'for update' and akt.sifra060 = grp.sifra060 for update"));
    EXPECT_TRUE(brisi.zaPosodobitev);
    EXPECT_EQ(brisi.tabelaVrstice, QStringLiteral("HOMA.PO061GRP"));
    const TModelStavka niz =
        razcleniStavek(QStringLiteral("select 'for update' x from dual where 'a' = :a"));
    EXPECT_FALSE(niz.zaPosodobitev);
    EXPECT_EQ(niz.vrsta, TVrstaStavka::Poizvedba);
    EXPECT_EQ(razcleniStavek(QStringLiteral("alter trigger homa.bt enable")).vrsta,
              TVrstaStavka::ProzilecAlter);
    // A zetonVracanja of 0 here means no RETURNING clause: the only "returning" is inside a
    // literal.
    EXPECT_EQ(razcleniStavek(QStringLiteral("update homa.t set a = 1 where b = 'returning'"))
                  .zetonVracanja,
              0u);
}
