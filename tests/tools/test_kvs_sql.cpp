// kvs-sql and kvs-namestitev as operators run them.
#include "../db/pomoc_db.h"

#include <QProcess>

namespace {

// Exit status, standard output and standard error of one finished child run, with both streams
// decoded from UTF-8.
struct Izid {
    int koda;
    QString izhod, napake;
};

// geslo: KVS_GESLO of the child (none when null)
Izid zazeni(const char* program, const QStringList& args, const QString& vhod = QString(),
            const char* geslo = nullptr) {
    // Each call starts a fresh child, feeds it vhod on standard input, waits for it, and returns
    // both streams even when the child failed, so a test can check the status and the message
    // together.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removed first, so a KVS_GESLO set where the tests run never reaches a child that was given
    // no password.
    env.remove(QStringLiteral("KVS_GESLO"));
    if (geslo) env.insert(QStringLiteral("KVS_GESLO"), QString::fromLatin1(geslo));
    p.setProcessEnvironment(env);
    p.start(QString::fromLatin1(program), args);
    // Closing the write channel after the input gives the child end of input, so a tool that reads
    // statements until the end can stop instead of waiting for more.
    p.write(vhod.toUtf8());
    p.closeWriteChannel();
    // If the child is still running after 60 s, this check fails, and the values returned below
    // are then those of an unfinished run.
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Runs kvs-sql on the fixture's directory as schema homa, with the fixture's password in
// KVS_GESLO.
class KvsSql : public NamestitevTest {
protected:
    // pred holds options that go before the directory and the schema; for example {"--csv"} gives
    // --csv, fImenik, homa. It is taken by value, so << leaves the caller's list alone.
    Izid sql(const QString& vhod, QStringList pred = {}) {
        return zazeni(KVS_SQL_ORODJE, pred << fImenik << QStringLiteral("homa"), vhod, geslo);
    }
};

TEST_F(KvsSql, IzpiseRezultateInNapake) {
    Izid r = sql(
        QStringLiteral("select sifra000, desc_000 from homa.ka000hed where sifra000 in "
                       "('S0001','S0002') order by sifra000;\n"
                       "-- a comment line\n"
                       "update homa.kr031org set desc_031='Oddelek, \"prvi\"' where sifra031=1;\n"
                       "select code_031, desc_031 from homa.kr031org where sifra031=1;\n"
                       "begin\n:n:=homa.getSequence('KA900REP');\nend;\n/\n"));
    EXPECT_EQ(r.koda, 0) << r.napake;
    // In the default tab-separated output, each select gives an upper-case header line, then one
    // line per row. The update and the comment line print nothing, and the block's bind :n comes
    // out as a column N with its value.
    const QStringList v = r.izhod.split(u'\n');
    ASSERT_GE(v.size(), 7) << r.izhod;
    EXPECT_EQ(v[0], QStringLiteral("SIFRA000\tDESC_000"));
    EXPECT_TRUE(v[1].startsWith(QStringLiteral("S0001\tŠifrant "))) << v[1];
    EXPECT_TRUE(v[2].startsWith(QStringLiteral("S0002\t")));
    EXPECT_EQ(v[3], QStringLiteral("CODE_031\tDESC_031"));
    EXPECT_EQ(v[4], QStringLiteral("OD1\tOddelek, \"prvi\""));
    EXPECT_EQ(v[5], QStringLiteral("N"));
    EXPECT_EQ(v[6], QStringLiteral("6"));

    // CSV quoting; an error goes to standard error and sets status 1, the rest still runs
    izvedi(
        QStringLiteral("update homa.kr031org set desc_031='Oddelek, \"prvi\"' where sifra031=1"));
    // Committed so that the child's own connection sees the change made through the fixture's
    // session.
    seja->commit();
    r = sql(QStringLiteral("select code_031, desc_031 from homa.kr031org where sifra031=1;\nselect "
                           "* from homa.ni_tabele;\nselect 1 ena from dual\n"),
            {QStringLiteral("--csv")});
    EXPECT_EQ(r.koda, 1);
    // CSV doubles each inner quote and quotes a field that holds a comma or a quote, so Oddelek,
    // "prvi" becomes "Oddelek, ""prvi""".
    EXPECT_TRUE(
        r.izhod.startsWith(QStringLiteral("CODE_031,DESC_031\nOD1,\"Oddelek, \"\"prvi\"\"\"\n")))
        << r.izhod;
    // The failing select in between does not stop the last statement from running.
    EXPECT_TRUE(r.izhod.endsWith(QStringLiteral("ENA\n1\n")));
    EXPECT_TRUE(r.napake.contains(QStringLiteral("ORA-00942"))) << r.napake;
}

TEST_F(KvsSql, ZavrnjenaPrijavaInNapacniArgumenti) {
    Izid r = zazeni(KVS_SQL_ORODJE, {fImenik, QStringLiteral("HOMA")}, {}, "napacno");
    EXPECT_EQ(r.koda, 1);
    EXPECT_TRUE(r.napake.contains(QStringLiteral("ORA-01017")));
    EXPECT_FALSE(r.napake.contains(QStringLiteral("napacno"))); // the password is never echoed
    // Leaving out the schema gives status 2, as does running kvs-namestitev with no arguments.
    EXPECT_EQ(zazeni(KVS_SQL_ORODJE, {fImenik}).koda, 2);
    EXPECT_EQ(zazeni(KVS_NAMESTITEV_ORODJE, {}).koda, 2);
}

TEST(KvsNamestitev, UstvariNamestitevZVzorcem) {
    QTemporaryDir d;
    const QString imenik = d.path() + QStringLiteral("/demo");
    const QStringList ustvari{imenik, QStringLiteral("--vzorec"), QStringLiteral("5"),
                              QStringLiteral("--namestitev"), QStringLiteral("2")};
    Izid r = zazeni(KVS_NAMESTITEV_ORODJE, ustvari, {}, "g");
    ASSERT_EQ(r.koda, 0) << r.napake;
    r = zazeni(KVS_SQL_ORODJE, {imenik, QStringLiteral("ZEVO_UTIL")},
               QStringLiteral("select count(*) from homa2.ka000hed;\nselect count(*) from "
                              "zevo_util.zevo_instalations\n"),
               "g");
    EXPECT_EQ(r.izhod, QStringLiteral("COUNT(*)\n5\nCOUNT(*)\n2\n"));
    // the schema files are their owner's only
    EXPECT_EQ(QFileInfo(imenik).permissions() & 0x0077, 0);
    // Masking with 0x0077 keeps the group and other permission bits, so zero means only the owner
    // has any access.
    EXPECT_EQ(QFileInfo(imenik + QStringLiteral("/HOMA.db")).permissions() & 0x0077, 0);

    // a second run would reset every password: refused unless asked
    r = zazeni(KVS_NAMESTITEV_ORODJE, ustvari, {}, "drugo");
    EXPECT_EQ(r.koda, 1);
    EXPECT_TRUE(r.napake.contains(QStringLiteral("--prepisi"))) << r.napake;
    // The refused run has left the first password working.
    EXPECT_EQ(zazeni(KVS_SQL_ORODJE, {imenik, QStringLiteral("HOMA")},
                     QStringLiteral("select 1 from dual\n"), "g")
                  .koda,
              0);
    // Copied because ustvari is const and << would otherwise change it.
    r = zazeni(KVS_NAMESTITEV_ORODJE, QStringList(ustvari) << QStringLiteral("--prepisi"), {},
               "drugo");
    EXPECT_EQ(r.koda, 0) << r.napake;
    EXPECT_EQ(zazeni(KVS_SQL_ORODJE, {imenik, QStringLiteral("HOMA")},
                     QStringLiteral("select 1 from dual\n"), "drugo")
                  .koda,
              0);
}

} // namespace

// An older copy at a realistic size: the target's own ids moved clear of the source's at any size.
TEST(KvsNamestitev, StarejsaVecja) {
    // A sample of 1000 with --starejsa; only the exit status is checked here.
    QTemporaryDir d;
    const Izid r = zazeni(KVS_NAMESTITEV_ORODJE,
                          {d.path() + QStringLiteral("/st"), QStringLiteral("--vzorec"),
                           QStringLiteral("1000"), QStringLiteral("--namestitev"),
                           QStringLiteral("2"), QStringLiteral("--starejsa")},
                          {}, "g");
    EXPECT_EQ(r.koda, 0) << r.napake;
}
