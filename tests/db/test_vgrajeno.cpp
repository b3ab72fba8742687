// The embedded back end's behaviour as the transfers rely on it: logins, transactions,
// dictionary, dialect constructs, locators, for-update deletes, triggers, sequences.
#include "pomoc_db.h"
#include "vgrajeno.h"

#include <QDir>
#include <QFileInfo>

#include <functional>
#include <set>
#include <thread>

// Each row is one login against the installation in fImenik. Rows marked to succeed must open the
// session. The others must throw an EBazaNapaka starting with ORA-01017 and leave the session
// closed. Since a wrong password and an unknown user both expect the same code, the message does
// not reveal which of the two was wrong. The empty-password row shows that an empty password is
// refused rather than skipped.
TEST_F(NamestitevTest, PrijavaZavrneNapacnoGesloInNeznanegaUporabnika) {
    struct {
        const char* uporabnik;
        const char* geslo;
        bool uspeh;
    } primeri[] = {
        {"HOMA", geslo, true},
        {"homa", "TAJNO1", true}, // Oracle-style: names and passwords
                                  // without case
        {"HOMA", "napacno", false},
        {"NIHCE", geslo, false},
        {"HOMA", "", false},
    };
    // A fresh TSeja for every row, so a failed open cannot leave state that the next row would
    // inherit.
    for (const auto& p : primeri) {
        TSeja s;
        s.uporabnik = QString::fromLatin1(p.uporabnik);
        s.geslo = QString::fromLatin1(p.geslo);
        s.baza = fImenik;
        if (p.uspeh) {
            // The streamed user and password name the failing row in the test output.
            EXPECT_NO_THROW(s.odpri()) << p.uporabnik << "/" << p.geslo;
            EXPECT_TRUE(s.odprta());
        } else {
            try {
                // Reaching the next line means odpri returned normally for a row that had to be
                // refused.
                s.odpri();
                ADD_FAILURE() << p.uporabnik << "/" << p.geslo << " got in";
            } catch (const EBazaNapaka& e) {
                // Only the prefix is compared; the rest of the message is free.
                EXPECT_TRUE(e.sporocilo().startsWith(QLatin1String("ORA-01017"))) << e.sporocilo();
            }
            // A refused login must not leave the session half open.
            EXPECT_FALSE(s.odprta());
        }
    }
    // A base name that is neither the installation directory nor a known alias must also fail to
    // open; here only the exception type is checked, not its code.
    TSeja s;
    s.uporabnik = QStringLiteral("HOMA");
    s.geslo = QString::fromLatin1(geslo);
    s.baza = QStringLiteral("NI_TAKEGA_ALIASA");
    EXPECT_THROW(s.odpri(), EBazaNapaka);
}

// Three wrong passwords in a row cost nothing; each further one waits longer; a good one
// clears the count.
TEST_F(NamestitevTest, NapacnaGeslaZapored) {
    // zakasnitevPrijave maps a count of consecutive failures to a wait in milliseconds. Counts 0
    // to 3 give 0. The checked points 4 to 500, 5 to 1000 and 9 to 16000 fit a doubling per
    // failure. The value 40 still giving 16000 shows the cap.
    for (const auto& [n, ms] :
         {std::pair{0, 0}, {3, 0}, {4, 500}, {5, 1000}, {9, 16000}, {40, 16000}})
        EXPECT_EQ(vgrajeno::zakasnitevPrijave(n), ms) << n;
    // Returns whether RARERI got in with password g, swallowing the error so the failure count can
    // be read after each try.
    auto prijava = [&](const char* g) {
        TSeja s;
        s.uporabnik = QStringLiteral("RARERI");
        s.geslo = QString::fromLatin1(g);
        s.baza = fImenik;
        try {
            s.odpri();
            return true;
        } catch (const EBazaNapaka&) {
            return false;
        }
    };
    // Three wrong passwords stay inside the free range, so this loop incurs no wait; each try must
    // raise the stored count by exactly one (1, 2, 3).
    for (int i = 1; i <= 3; ++i) {
        EXPECT_FALSE(prijava("napacno"));
        EXPECT_EQ(vgrajeno::neuspelihPrijav(fImenik, QStringLiteral("RARERI")), i);
    }
    // The count is kept per user: RARERI's failures leave HOMA at zero.
    EXPECT_EQ(vgrajeno::neuspelihPrijav(fImenik, QStringLiteral("HOMA")), 0); // per user
    // A correct password both logs in and resets RARERI's count to zero, which the next line
    // checks.
    EXPECT_TRUE(prijava(geslo));
    EXPECT_EQ(vgrajeno::neuspelihPrijav(fImenik, QStringLiteral("RARERI")), 0);
}

TEST_F(NamestitevTest, AliasIzBazeVodiVNamestitev) {
    // Registers a global alias whose target is the "embedded:" prefix followed by the installation
    // directory.
    TAliasi::globalni().nastavi(QStringLiteral("TEST_VGRAJENA"),
                                QStringLiteral("embedded:") + fImenik);
    TSeja s;
    s.uporabnik = QStringLiteral("RARERI");
    s.geslo = QString::fromLatin1(geslo);
    // The alias is registered in upper case and used in lower case, so the lookup must ignore
    // case.
    s.baza = QStringLiteral("test_vgrajena");
    s.odpri();
    // Ten rows are the same count the other tests read directly from fImenik, so the alias led to
    // this installation.
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa.ka000hed"), &s), QStringLiteral("10"));
    // zdruzi on b, A, a, empty, B, c gives A, b, c. The empty name is dropped. Names differing
    // only in case collapse to the spelling met first (A before a, b before B). The result is
    // ordered without regard to case.
    EXPECT_EQ(TAliasi::zdruzi({QStringLiteral("b"), QStringLiteral("A"), QStringLiteral("a"),
                               QString(), QStringLiteral("B"), QStringLiteral("c")}),
              (QStringList{QStringLiteral("A"), QStringLiteral("b"), QStringLiteral("c")}));
}

TEST_F(NamestitevTest, TransakcijaKotNaOraclu) {
    // A second HOMA session, used to see what is and is not visible outside seja's transaction.
    auto druga = odpri(QStringLiteral("HOMA"));
    izvedi(
        QStringLiteral("update homa.ka000hed set desc_000='spremenjeno' where sifra000='S0001'"));
    // not yet committed: another session still sees the old text
    EXPECT_NE(ena(QStringLiteral("select desc_000 from homa.ka000hed where sifra000='S0001'"),
                  druga.get()),
              QStringLiteral("spremenjeno"));
    // The rollback discards the uncommitted update, so seja itself reads the old text again.
    seja->rollback();
    EXPECT_NE(ena(QStringLiteral("select desc_000 from homa.ka000hed where sifra000='S0001'")),
              QStringLiteral("spremenjeno"));

    izvedi(QStringLiteral("update homa.ka000hed set desc_000='potrjeno' where sifra000='S0001'"));
    // After the commit the other session sees the new text.
    seja->commit();
    EXPECT_EQ(ena(QStringLiteral("select desc_000 from homa.ka000hed where sifra000='S0001'"),
                  druga.get()),
              QStringLiteral("potrjeno"));

    // a definition commits what went before it
    izvedi(QStringLiteral("update homa.ka000hed set desc_000='pred DDL' where sifra000='S0002'"));
    // The DDL statement commits the pending update on S0002, so the rollback that follows has
    // nothing left to undo there.
    izvedi(QStringLiteral("create table homa.zacasna (a number(5))"));
    seja->rollback();
    EXPECT_EQ(ena(QStringLiteral("select desc_000 from homa.ka000hed where sifra000='S0002'")),
              QStringLiteral("pred DDL"));

    // rollback undoes a whole definition's inserts (the parameter refresh relies on it)
    izvedi(QStringLiteral("insert into homa.ka007par (sifra007,class007,attr_007,stat_007) values "
                          "(900,'R','A','1')"));
    // Rows with key 900 go into three tables within one transaction; the single rollback below
    // must remove all three, checked one table at a time.
    izvedi(QStringLiteral(
        "insert into homa.pr107par (sifra107,sifra007,stat_107) values (900,900,'1')"));
    izvedi(QStringLiteral(
        "insert into homa.pr207ext (sifra207,sifra107,stat_207) values (900,900,'1')"));
    seja->rollback();
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa.ka007par where sifra007=900")),
              QStringLiteral("0"));
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa.pr107par where sifra107=900")),
              QStringLiteral("0"));
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa.pr207ext where sifra207=900")),
              QStringLiteral("0"));

    // a session that ends without commit leaves nothing behind
    izvedi(QStringLiteral("delete from homa.ka000hed where sifra000='S0003'"), druga.get());
    druga->zapri();
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa.ka000hed where sifra000='S0003'")),
              QStringLiteral("1"));
}

// A savepoint undoes only what followed it: the earlier rows of a commit group stay in the
// transaction and reach the database with its commit; without a transaction there is none.
TEST_F(NamestitevTest, TockaShranjevanja) {
    // Query template; %1 takes the key of the row to read.
    const QString beri = QStringLiteral("select desc_000 from homa.ka000hed where sifra000='%1'");
    // Captured before any change, so the update that is later undone can be compared with the
    // original text.
    const QString staro3 = ena(beri.arg(QStringLiteral("S0003")));
    // Going back to a savepoint when none has been set is an error.
    EXPECT_THROW(seja->nazajNaTocko(), EBazaNapaka);
    seja->tocka();
    izvedi(QStringLiteral("update homa.ka000hed set desc_000='prva' where sifra000='S0001'"));
    // Marks the point after the S0001 update.
    seja->tocka();
    izvedi(QStringLiteral("update homa.ka000hed set desc_000='druga' where sifra000='S0002'"));
    // This third call replaces the mark, so nazajNaTocko below undoes only the S0003 update. The
    // S0001 and S0002 updates stay in the transaction, and the commit writes them.
    seja->tocka(); // set again: the last one counts
    izvedi(QStringLiteral("update homa.ka000hed set desc_000='tretja' where sifra000='S0003'"));
    seja->nazajNaTocko();
    seja->commit();
    // Opened after the commit, so it reads only what was committed.
    auto druga = odpri(QStringLiteral("HOMA"));
    EXPECT_EQ(ena(beri.arg(QStringLiteral("S0001")), druga.get()), QStringLiteral("prva"));
    EXPECT_EQ(ena(beri.arg(QStringLiteral("S0002")), druga.get()), QStringLiteral("druga"));
    EXPECT_EQ(ena(beri.arg(QStringLiteral("S0003")), druga.get()), staro3);
}

TEST_F(NamestitevTest, OdprtNizPrezivi) {
    // Oracle lets a dataset go on after a commit or a rollback of the session.
    TPoizvedba q(seja.get());
    // Ten rows, ordered, so the count below is fixed.
    q.sqlNastavi(QStringLiteral("select sifra000 from homa.ka000hed order by sifra000"));
    // After opening, the first row is current.
    q.odpri();
    // An unrelated update, only so the commit has something to commit; the same holds for the
    // update before the rollback.
    izvedi(QStringLiteral("update homa.ka900rep set desc_900='x' where sifra900=1"));
    seja->commit();
    // Moving on after the commit must work; row 2 is now current.
    q.naslednja();
    izvedi(QStringLiteral("update homa.ka900rep set desc_900='y' where sifra900=1"));
    seja->rollback();
    // n starts at 1 for row 1, passed by the naslednja above. The loop counts rows 2 to 10, so all
    // 10 rows survive the commit and the rollback.
    int n = 1;
    for (; !q.eof(); q.naslednja())
        ++n;
    EXPECT_EQ(n, 10);
}

TEST_F(NamestitevTest, SlovarPodatkovZVsemiTipi) {
    // One column of each type. The expected rows give the dictionary values: every NUMBER has
    // length 22. INTEGER shows as NUMBER with scale 0 and no precision, and a bare NUMBER has
    // neither. DATE has length 7, CLOB and BLOB 4000, LONG 0. An empty expected text stands for a
    // null value.
    izvedi(QStringLiteral("create table homa.vsi_tipi (a varchar2(30) not null, b char(3), c "
                          "number(7), d number(12,2),"
                          " e integer, f date, g clob, h long, i blob, j number)"));
    struct {
        const char* stolpec;
        const char* tip;
        const char* dolzina;
        const char* natancnost;
        const char* decimalke;
        const char* nullable;
    } pricakovano[] = {
        {"A", "VARCHAR2", "30", "", "", "N"}, {"B", "CHAR", "3", "", "", "Y"},
        {"C", "NUMBER", "22", "7", "0", "Y"}, {"D", "NUMBER", "22", "12", "2", "Y"},
        {"E", "NUMBER", "22", "", "0", "Y"},  {"F", "DATE", "7", "", "", "Y"},
        {"G", "CLOB", "4000", "", "", "Y"},   {"H", "LONG", "0", "", "", "Y"},
        {"I", "BLOB", "4000", "", "", "Y"},   {"J", "NUMBER", "22", "", "", "Y"},
    };
    TPoizvedba q(seja.get());
    // sqlDodaj appends lines; together they make one statement.
    q.sqlDodaj(
        QStringLiteral("select * from all_tab_columns where owner=:upor and table_name=:tabela"));
    q.sqlDodaj(QStringLiteral("order by column_id"));
    q.deklariraj(QStringLiteral("upor"), TTipSpremenljivke::Niz);
    q.deklariraj(QStringLiteral("tabela"), TTipSpremenljivke::Niz);
    // Values in upper case, since the dictionary keeps names that way.
    q.nastavi(QStringLiteral("upor"), QStringLiteral("HOMA"));
    q.nastavi(QStringLiteral("tabela"), QStringLiteral("VSI_TIPI"));
    q.odpri();
    int id = 0;
    for (const auto& p : pricakovano) {
        // Stop at once if the dictionary has fewer rows than expected; the loop would otherwise
        // read past the end.
        ASSERT_FALSE(q.eof()) << p.stolpec;
        EXPECT_EQ(q.polje(QStringLiteral("column_name")).tekst(), QLatin1String(p.stolpec));
        EXPECT_EQ(q.polje(QStringLiteral("data_type")).tekst(), QLatin1String(p.tip)) << p.stolpec;
        // Field names are looked up in any case (DATA_LENGTH beside data_type), so polje ignores
        // case.
        EXPECT_EQ(q.polje(QStringLiteral("DATA_LENGTH")).tekst(), QLatin1String(p.dolzina))
            << p.stolpec;
        EXPECT_EQ(q.polje(QStringLiteral("data_precision")).tekst(), QLatin1String(p.natancnost))
            << p.stolpec;
        EXPECT_EQ(q.polje(QStringLiteral("data_scale")).tekst(), QLatin1String(p.decimalke))
            << p.stolpec;
        EXPECT_EQ(q.polje(QStringLiteral("nullable")).tekst(), QLatin1String(p.nullable))
            << p.stolpec;
        // column_id must run 1 to 10 in the order of the CREATE TABLE.
        EXPECT_EQ(q.polje(QStringLiteral("column_id")).celo(), ++id);
        EXPECT_EQ(q.polje(QStringLiteral("owner")).tekst(), QStringLiteral("HOMA"));
        q.naslednja();
    }
    EXPECT_TRUE(q.eof());
    // the other views
    EXPECT_EQ(vrstic(QStringLiteral("select username from all_users order by userName")), 5);
    EXPECT_EQ(ena(QStringLiteral("select username from all_users order by userName")),
              QStringLiteral("HOMA"));
    // HOMA2 has its own KA000HED, listed under its own owner.
    EXPECT_EQ(ena(QStringLiteral(
                  "select count(*) from all_tables where owner='HOMA2' and table_name='KA000HED'")),
              QStringLiteral("1"));
    // No table whose name starts with KVS$ is listed, although PaketiInPostopki reads zevo_util's
    // KVS$SEGMENTI directly.
    EXPECT_EQ(ena(QStringLiteral("select count(*) from all_tables where table_name like 'KVS$%'")),
              QStringLiteral("0"));
    // dba_tab_columns answers like all_tab_columns; the column alias and doubled blank must not
    // disturb it.
    EXPECT_EQ(ena(QStringLiteral("select count(*) obstaja from dba_tab_columns where owner='HOMA'  "
                                 "and table_name='KA000HED' and column_name='SIFRA000'")),
              QStringLiteral("1"));
}

TEST_F(NamestitevTest, ZunanjiStikiZUjemanjemInBrez) {
    // palette 1 has a department, palette 2 none: the outer join keeps both
    izvedi(QStringLiteral("update homa.ka116pal set sifra031=null where sifra116=2"));
    TPoizvedba q(seja.get());
    q.sqlDodaj(
        QStringLiteral("select pal.*,odd.code_031 from homa.ka116pal pal,homa.kr031org odd"));
    // The trailing comma makes each code match as a whole item; for P02, instr finds 'P02,' at
    // position 5.
    q.sqlDodaj(QStringLiteral("  where instr('P01,P02,' ,code_116||',')>0"));
    // (+) on odd's side keeps palettes without a matching department, with code_031 null.
    q.sqlDodaj(QStringLiteral("   and odd.sifra031(+)=pal.sifra031 "));
    q.odpri();
    QStringList r;
    for (; !q.eof(); q.naslednja())
        r << q.polje(QStringLiteral("code_116")).tekst() + u'=' +
                 q.polje(QStringLiteral("code_031")).tekst();
    // Sorted because the query has no ORDER BY.
    r.sort();
    // P02 has no department, so nothing follows its '='.
    EXPECT_EQ(r, (QStringList{QStringLiteral("P01=OD2"), QStringLiteral("P02=")}));

    // two optional tables, one of them missing for some rows
    izvedi(QStringLiteral("update homa.ka011nhc set sifra010=null where sifra011 in (4, 8)"));
    EXPECT_EQ(vrstic(QStringLiteral(
                  "select sto.*,art.code_010,dav.code_170 from homa.ka011nhc sto,homa.ka010res "
                  "art,homa.pr170dk0 dav\n"
                  " where sifra011 in (select sifra011 from homa.po116nhc group by sifra011) \n"
                  "      and art.sifra010(+)=sto.sifra010 and dav.sifra170(+)=sto.sifra170 ")),
              vrstic(QStringLiteral("select sifra011 from homa.po116nhc group by sifra011")));
    // an inner condition beside an outer one stays a filter
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa.ka116pal pal,homa.kr031org odd where "
                                 "odd.sifra031(+)=pal.sifra031 and pal.code_116='P02'")),
              QStringLiteral("1"));
    // (+) under OR is refused as on Oracle
    EXPECT_THROW(vrstic(QStringLiteral("select * from homa.ka116pal pal,homa.kr031org odd where "
                                       "odd.sifra031(+)=pal.sifra031 or 1=1")),
                 EBazaNapaka);
}

TEST_F(NamestitevTest, GetSequencePoShemahInBlokZIzhodnoSpremenljivko) {
    // Runs an anonymous block whose output bind receives getSequence's number. The variable is
    // declared in lower case and read back in upper case.
    auto stevilka = [&](const QString& shema, const char* tabela) {
        TPoizvedba q(seja.get());
        q.sqlNastavi(QStringLiteral("begin :naslednji:=%1.getSequence('%2'); end;")
                         .arg(shema, QLatin1String(tabela)));
        q.deklariraj(QStringLiteral("naslednji"), TTipSpremenljivke::Celo);
        q.izvedi();
        return q.spremenljivka(QStringLiteral("NASLEDNJI")).toLongLong();
    };
    // above the highest key, then one more each call, per schema and table
    EXPECT_EQ(stevilka(QStringLiteral("homa"), "KA901RAT"), 16);
    EXPECT_EQ(stevilka(QStringLiteral("HOMA"), "KA901RAT"), 17);
    // Emptying homa2's table sets its counter to 1, while homa's counter goes on from 17 to 18, so
    // counters are kept per schema.
    izvedi(QStringLiteral("delete from homa2.ka901rat"));
    EXPECT_EQ(stevilka(QStringLiteral("homa2"), "KA901RAT"), 1);
    EXPECT_EQ(stevilka(QStringLiteral("homa"), "KA901RAT"), 18);
    // rows inserted by other means push the counter up
    izvedi(QStringLiteral(
        "insert into homa.ka901rat (sifra901,sifra900,ordin901,stat_901) values (50,1,9,'1')"));
    EXPECT_EQ(stevilka(QStringLiteral("homa"), "KA901RAT"), 51);
    // the structure editor's one-line form, and getSequence inside an insert
    TPoizvedba q(seja.get());
    // No blank after begin or before end, and several before the call; the block must still parse.
    // The variable is declared in upper case and read in lower case.
    q.sqlNastavi(QStringLiteral("begin:naslednji:=   homa.getSequence('KA000HED');end;"));
    q.deklariraj(QStringLiteral("NASLEDNJI"), TTipSpremenljivke::Celo);
    q.izvedi(); // KA000HED's key is text: the counter alone decides
    EXPECT_EQ(q.spremenljivka(QStringLiteral("naslednji")).toLongLong(), 1);
    // getSequence inside an insert's VALUES; the number it returned ends up as the column's
    // maximum, 7.
    izvedi(QStringLiteral("insert into homa.po116nhc (SIFRA116, SIFRA011, IDPO_116) values (1, 9, "
                          "homa.getSequence('PO116NHC'))"));
    EXPECT_EQ(ena(QStringLiteral("select max(idpo_116) from homa.po116nhc")), QStringLiteral("7"));
    // an unknown schema or procedure is an error that names it
    try {
        // An unknown schema must throw, and its message must contain the name NIHCE.
        stevilka(QStringLiteral("NIHCE"), "KA901RAT");
        ADD_FAILURE();
    } catch (const EBazaNapaka& e) {
        EXPECT_TRUE(e.sporocilo().contains(QLatin1String("NIHCE"))) << e.sporocilo();
    }
    // Sequences: CREATE SEQUENCE, nextval, currval
    izvedi(QStringLiteral("create sequence homa.seq_test start with 5"));
    EXPECT_EQ(ena(QStringLiteral("select homa.seq_test.nextval naslednji from dual")),
              QStringLiteral("5"));
    EXPECT_EQ(ena(QStringLiteral("select homa.seq_test.nextval naslednji from dual")),
              QStringLiteral("6"));
    EXPECT_EQ(ena(QStringLiteral("select homa.seq_test.currval from dual")), QStringLiteral("6"));
    EXPECT_THROW(ena(QStringLiteral("select homa.ni_seq.nextval from dual")), EBazaNapaka);
}

// getSequence is the installation's, not the session's: two sessions taking numbers at once
// never get the same one, and a rolled-back number is not handed out again (numbers come in
// blocks, as from an Oracle sequence's cache: gaps are allowed, repeats are not).
TEST_F(NamestitevTest, GetSequenceSkupnaVsemSejam) {
    // 300 numbers per thread, 600 in all.
    constexpr int kolikokrat = 300;
    // Each thread opens its own session and takes its numbers through that session.
    auto jemlji = [&](std::vector<qint64>& stevilke) {
        auto s = odpri(QStringLiteral("HOMA"));
        TPoizvedba q(s.get());
        q.sqlNastavi(QStringLiteral("begin :n:=homa.getSequence('KA901RAT'); end;"));
        q.deklariraj(QStringLiteral("n"), TTipSpremenljivke::Celo);
        for (int i = 0; i < kolikokrat; ++i) {
            q.izvedi();
            stevilke.push_back(q.spremenljivka(QStringLiteral("N")).toLongLong());
        }
    };
    std::vector<qint64> a, b;
    std::thread t1([&] { jemlji(a); });
    std::thread t2([&] { jemlji(b); });
    t1.join();
    t2.join();
    // The numbers of both threads go into one set; a size of 600 means no number was given out
    // twice.
    std::set<qint64> vse(a.begin(), a.end());
    vse.insert(b.begin(), b.end());
    EXPECT_EQ(vse.size(), size_t(2 * kolikokrat));

    TPoizvedba q(seja.get());
    q.sqlNastavi(QStringLiteral("begin :n:=homa.getSequence('KA901RAT'); end;"));
    q.deklariraj(QStringLiteral("n"), TTipSpremenljivke::Celo);
    q.izvedi();
    const qint64 prva = q.spremenljivka(QStringLiteral("N")).toLongLong();
    // The next number in seja lies above every number the threads took.
    EXPECT_GT(prva, *vse.rbegin());
    // The rollback does not give prva back: the next call returns prva + 1, not prva again.
    seja->rollback();
    q.izvedi();
    EXPECT_EQ(q.spremenljivka(QStringLiteral("N")).toLongLong(), prva + 1);

    // a sequence's numbers too: shared by the sessions, not given back by a rollback
    izvedi(QStringLiteral("create sequence homa.seq_skupna start with 10"));
    auto druga = odpri(QStringLiteral("HOMA"));
    const QString nextval = QStringLiteral("select homa.seq_skupna.nextval from dual");
    // seja gets 10 and druga 11, so both sessions draw from one sequence. The rollback in seja
    // does not return 10, and seja's next value is 12.
    EXPECT_EQ(ena(nextval), QStringLiteral("10"));
    EXPECT_EQ(ena(nextval, druga.get()), QStringLiteral("11"));
    seja->rollback();
    EXPECT_EQ(ena(nextval), QStringLiteral("12"));
    // druga's currval stays 11 although seja has since taken 12.
    EXPECT_EQ(ena(QStringLiteral("select homa.seq_skupna.currval from dual"), druga.get()),
              QStringLiteral("11")); // currval is the session's own
    // Dropping and creating the sequence again resets it to its start value.
    izvedi(QStringLiteral("drop sequence homa.seq_skupna"));
    izvedi(QStringLiteral("create sequence homa.seq_skupna start with 10"));
    EXPECT_EQ(ena(nextval), QStringLiteral("10")); // made again, it starts anew
}

TEST_F(NamestitevTest, PaketiInPostopki) {
    TPoizvedba q(seja.get());
    q.sqlDodaj(QStringLiteral("begin "));
    // A package call in the HOMA2 schema inside a block built from three lines.
    q.sqlDodaj(QStringLiteral(" HOMA2.pckLogParam.initParam('PRO'); "));
    q.sqlDodaj(QStringLiteral("end; "));
    q.izvedi();
    // The argument passed to initParam is read back from the embedded back end through a cast of
    // the session's back end.
    EXPECT_EQ(dynamic_cast<TVgrajenoZaledje*>(seja->zaledje())->initParam(), QStringLiteral("PRO"));
    // getUser with or without parentheses returns the session's user, HOMA.
    EXPECT_EQ(ena(QStringLiteral("select homa.pckLogParam.getUser from dual")),
              QStringLiteral("HOMA"));
    EXPECT_EQ(ena(QStringLiteral("select homa.pckLogParam.getUser() u from dual")),
              QStringLiteral("HOMA"));

    // activateLARGERB writes the given state into the row named by its first argument, as the
    // select below shows.
    q.sqlNastavi(QStringLiteral("begin\nzevo_util.activateLARGERB('LARGERB','ONLINE');\nend;"));
    q.izvedi();
    EXPECT_EQ(
        ena(QStringLiteral("select stanje from zevo_util.\"KVS$SEGMENTI\" where ime='LARGERB'")),
        QStringLiteral("ONLINE"));
    // A name with no row in the table is an error instead of a silent no-op; so is a procedure
    // that does not exist.
    q.sqlNastavi(QStringLiteral("begin\nzevo_util.activateLARGERB('NEOBSTAJA','ONLINE');\nend;"));
    EXPECT_THROW(q.izvedi(), EBazaNapaka);
    q.sqlNastavi(QStringLiteral("begin homa.neznano(1); end;"));
    EXPECT_THROW(q.izvedi(), EBazaNapaka);
}

TEST_F(NamestitevTest, ClobSkoziLokatorVelikostiMegabajtov) {
    QString dokument = QStringLiteral("<?xml version=\"1.0\"?>\n<a>");
    // Grows the document past 3 Mi UTF-16 units, with accented letters, so both size and encoding
    // must survive the locator.
    while (dokument.size() < 3 * 1024 * 1024)
        dokument += QStringLiteral("<v>čšž ČŠŽ ");
    dokument += QStringLiteral("</a>");

    TPoizvedba q(seja.get());
    // The row is inserted with an empty CLOB, and RETURNING hands that column's locator to
    // :XML__003. The content is written through the locator after izvedi and before the commit.
    q.sqlNastavi(QStringLiteral("insert into homa.i_xml_x03 ( SIFRAX03, TYPE_X03, XML__003, "
                                "STAT_X03,DATUMIPL, USER_IPL) values "
                                "(:SIFRAX03,:TYPE_X03,empty_clob(),'1'    ,:DATUMIPL,:USER_IPL) "
                                "returning XML__003 into :XML__003"));
    // Bind names are declared in lower case while the SQL uses upper case.
    q.deklariraj(QStringLiteral("sifrax03"), TTipSpremenljivke::Celo);
    q.deklariraj(QStringLiteral("type_x03"), TTipSpremenljivke::Niz);
    q.deklariraj(QStringLiteral("xml__003"), TTipSpremenljivke::Clob);
    q.deklariraj(QStringLiteral("datumipl"), TTipSpremenljivke::Datum);
    q.deklariraj(QStringLiteral("user_ipl"), TTipSpremenljivke::Niz);
    q.nastavi(QStringLiteral("sifrax03"), 77);
    q.nastavi(QStringLiteral("type_x03"), QStringLiteral("ANA"));
    // The date is given as text in the day.month.year hours:minutes:seconds form.
    q.nastavi(QStringLiteral("datumipl"), QStringLiteral("07.03.2025 10:11:12"));
    q.nastavi(QStringLiteral("user_ipl"), QStringLiteral("KVS"));
    q.izvedi();
    q.lokator(QStringLiteral("XML__003")).pisi(dokument);
    seja->commit();

    TPoizvedba b(seja.get());
    b.sqlNastavi(
        QStringLiteral("select * from homa.i_xml_x03 where sifrax03=:sifrax03 and stat_x03='1' "));
    b.deklariraj(QStringLiteral("sifrax03"), TTipSpremenljivke::Celo);
    b.nastavi(QStringLiteral("sifrax03"), 77);
    b.odpri();
    ASSERT_FALSE(b.eof());
    // The whole multi-megabyte text must come back unchanged.
    EXPECT_EQ(b.polje(QStringLiteral("xml__003")).tekst(), dokument);
    // A date with a nonzero time reads back with its time part.
    EXPECT_EQ(b.polje(QStringLiteral("datumipl")).tekst(), QStringLiteral("07.03.2025 10:11:12"));

    // the update form empties the column and hands out a new locator
    TPoizvedba u(seja.get());
    // TYPE_X03 and USER_IPL are set below without being declared first.
    u.sqlNastavi(
        QStringLiteral("update homa.i_xml_x03 set TYPE_X03=:TYPE_X03, "
                       "XML__003=empty_clob(),DATUMIPL=:DATUMIPL, USER_IPL=:USER_IPL"
                       "    where sifrax03=:sifrax03  returning XML__003 INTO :XML__003 "));
    u.deklariraj(QStringLiteral("sifrax03"), TTipSpremenljivke::Celo);
    u.deklariraj(QStringLiteral("xml__003"), TTipSpremenljivke::Clob);
    u.deklariraj(QStringLiteral("datumipl"), TTipSpremenljivke::Datum);
    u.nastavi(QStringLiteral("sifrax03"), 77);
    u.nastavi(QStringLiteral("TYPE_X03"), QStringLiteral("ANA"));
    // A midnight date given as QDateTime reads back below as the date alone, 08.03.2025.
    u.nastavi(QStringLiteral("DATUMIPL"), QDateTime(QDate(2025, 3, 8), QTime(0, 0)));
    u.nastavi(QStringLiteral("USER_IPL"), QStringLiteral("KVS"));
    u.izvedi();
    // Right after the update, before anything is written through the locator, the column reads as
    // empty text.
    EXPECT_EQ(ena(QStringLiteral("select xml__003 from homa.i_xml_x03 where sifrax03=77")),
              QString());
    u.lokator(QStringLiteral("xml__003")).pisi(QStringLiteral("<b/>"));
    seja->commit();
    EXPECT_EQ(ena(QStringLiteral("select xml__003 from homa.i_xml_x03 where sifrax03=77")),
              QStringLiteral("<b/>"));
    EXPECT_EQ(ena(QStringLiteral("select datumipl from homa.i_xml_x03 where sifrax03=77")),
              QStringLiteral("08.03.2025"));

    // an update that finds no row hands out no locator
    u.nastavi(QStringLiteral("sifrax03"), 78);
    u.izvedi();
    EXPECT_THROW(u.lokator(QStringLiteral("xml__003")), EBazaNapaka);
}

TEST_F(NamestitevTest, BrisanjeSkoziForUpdate) {
    // The row count before the delete, compared with the count after the commit.
    const QString pred = ena(QStringLiteral("select count(*) from homa.po061grp"));
    TPoizvedba q(seja.get());
    // rowid of grp makes the join deletable; izbrisiVrstico removes grp's row, not akt's.
    q.sqlNastavi(QStringLiteral(
        "select grp.rowid,grp.idpo_061,akt.code_060 from homa.po061grp grp,homa.ka060ak0 akt "
        " where sifra061=1 and akt.sifra060=grp.sifra060 for update"));
    q.odpri();
    QStringList ostale;
    int n = 0;
    for (; !q.eof(); q.naslednja(), ++n) {
        // Deleting the current row must not end or disturb the iteration.
        if (q.polje(QStringLiteral("code_060")).tekst() == QLatin1String("A1"))
            q.izbrisiVrstico();
        else
            ostale << q.polje(QStringLiteral("code_060")).tekst();
    }
    // Four joined rows in all; only A1 is deleted, and the other three are listed in the order the
    // dataset gave them.
    EXPECT_EQ(n, 4);
    seja->commit();
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa.po061grp")).toInt(), pred.toInt() - 1);
    EXPECT_EQ(ostale, (QStringList{QStringLiteral("A2"), QStringLiteral("A3"), QStringLiteral("A4")}));

    // `spg.*` with rowid; the row deleted belongs to the table the rowid names
    q.sqlNastavi(QStringLiteral(
        "select spg.rowid,spg.*,org.code_031 from homa.po061spg spg,homa.kr031org org "
        " where sifra061=2 and org.sifra031=spg.sifra031 for update"));
    // spg.* follows spg.rowid; the deleted row must be spg's.
    q.odpri();
    ASSERT_FALSE(q.eof());
    q.izbrisiVrstico();
    // After the rollback, spg keeps its row and org still counts 10, so the delete touched only
    // the table that the rowid named.
    seja->rollback();
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa.po061spg where sifra061=2")),
              QStringLiteral("1"));
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa.kr031org")), QStringLiteral("10"));

    // a dataset without FOR UPDATE cannot delete
    q.sqlNastavi(QStringLiteral("select * from homa.po061spg"));
    q.odpri();
    // Without FOR UPDATE the dataset refuses to delete.
    EXPECT_THROW(q.izbrisiVrstico(), EBazaNapaka);

    // its transaction ended, a FOR UPDATE dataset is closed as Oracle closes it; a plain one goes
    // on
    for (bool potrdi : {true, false}) {
        // For both ends of the transaction, a FOR UPDATE dataset must be closed afterwards: both
        // moving on and deleting throw an error starting with ORA-01002.
        q.sqlNastavi(QStringLiteral("select grp.rowid,grp.idpo_061 from homa.po061grp grp for "
                                    "update"));
        q.odpri();
        ASSERT_FALSE(q.eof());
        potrdi ? seja->commit() : seja->rollback();
        // Each step is tried in turn and must throw on its own.
        for (const auto& korak : {std::function<void()>([&] { q.naslednja(); }),
                                  std::function<void()>([&] { q.izbrisiVrstico(); })}) {
            try {
                korak();
                ADD_FAILURE() << "no ORA-01002";
            } catch (const EBazaNapaka& e) {
                EXPECT_TRUE(e.sporocilo().startsWith(QLatin1String("ORA-01002"))) << e.sporocilo();
            }
        }
    }
    // The same commit leaves a plain dataset open, so naslednja does not throw.
    q.sqlNastavi(QStringLiteral("select idpo_061 from homa.po061grp"));
    q.odpri();
    seja->commit();
    EXPECT_NO_THROW(q.naslednja());
}

TEST_F(NamestitevTest, IzklopljenProzilecNeSprozi) {
    auto ipl = [&] {
        return ena(QStringLiteral("select user_ipl from homa.ka061grp where sifra061=1"));
    };
    // The row trigger overwrites user_ipl with its own name, although the update sets KVS.
    izvedi(
        QStringLiteral("update homa.ka061grp set desc_061='a', user_ipl='KVS' where sifra061=1"));
    EXPECT_EQ(ipl(), QStringLiteral("BTKA061GRP")); // the trigger stamped the row
    // After DISABLE, dba_triggers shows the trigger as DISABLED and the value set by the update
    // stays.
    izvedi(QStringLiteral("ALTER TRIGGER HOMA.BTKA061GRP DISABLE"));
    EXPECT_EQ(
        ena(QStringLiteral(
            "select status from dba_triggers where table_owner='HOMA' and table_name='KA061GRP'")),
        QStringLiteral("DISABLED"));
    izvedi(
        QStringLiteral("update homa.ka061grp set desc_061='b', user_ipl='KVS' where sifra061=1"));
    EXPECT_EQ(ipl(), QStringLiteral("KVS"));
    // only this schema's trigger is off
    izvedi(QStringLiteral("update homa2.ka061grp set user_ipl='KVS' where sifra061=1"));
    EXPECT_EQ(ena(QStringLiteral("select user_ipl from homa2.ka061grp where sifra061=1")),
              QStringLiteral("BTKA061GRP"));
    // An unqualified, quoted name resolves in the session's own schema, HOMA, and enabling
    // restores the stamping.
    izvedi(QStringLiteral("alter trigger \"BTKA061GRP\" enable")); // own schema, quoted name
    izvedi(QStringLiteral("update homa.ka061grp set user_ipl='KVS' where sifra061=1"));
    EXPECT_EQ(ipl(), QStringLiteral("BTKA061GRP"));
    // Disabling a trigger that does not exist is an error.
    EXPECT_THROW(izvedi(QStringLiteral("alter trigger homa.NI_TAKEGA disable")), EBazaNapaka);
}

TEST_F(NamestitevTest, VrednostiInBesedilneOblike) {
    TPoizvedba q(seja.get());
    q.sqlNastavi(QStringLiteral(
        "insert into homa.ka000hed (sifra000,dol__000,desc_000,prod1000,stat_000,datumipl) values "
        "(:s,:d,:o,:p,'1',to_date(:dat,'DD.MM.YYYY HH24:MI:SS'))"));
    // Only d is declared, as an integer; the other variables are set without being declared.
    q.deklariraj(QStringLiteral("d"), TTipSpremenljivke::Celo);
    q.nastavi(QStringLiteral("s"), QStringLiteral("NOV"));
    // The blanks around 12 are dropped when the integer variable takes the text.
    q.nastavi(QStringLiteral("d"), QStringLiteral(" 12 "));
    q.nastavi(QStringLiteral("o"), QString()); // an empty string is null
    q.nastavi(QStringLiteral("p"), QStringLiteral("čšž"));
    // The date part without dots (25032024) is still read as 25.03.2024.
    q.nastavi(QStringLiteral("dat"),
              QStringLiteral("25032024 14:05:07")); // the date part without dots
    q.izvedi();
    EXPECT_EQ(ena(QStringLiteral(
                  "select count(*) from homa.ka000hed where desc_000 is null and sifra000='NOV'")),
              QStringLiteral("1"));
    q.sqlNastavi(QStringLiteral("select * from homa.ka000hed where sifra000='NOV'"));
    // Clears the insert's variables before the select, which has none of its own.
    q.izbrisiSpremenljivke();
    q.odpri();
    EXPECT_EQ(q.polje(QStringLiteral("dol__000")).tekst(), QStringLiteral("12"));
    EXPECT_EQ(q.polje(QStringLiteral("DOL__000")).celo(), 12);
    // A null reads as null and as empty text.
    EXPECT_TRUE(q.polje(QStringLiteral("desc_000")).jeNull());
    EXPECT_EQ(q.polje(QStringLiteral("desc_000")).tekst(), QString());
    EXPECT_EQ(q.polje(QStringLiteral("prod1000")).tekst(), QStringLiteral("čšž"));
    EXPECT_EQ(q.polje(QStringLiteral("datumipl")).tekst(), QStringLiteral("25.03.2024 14:05:07"));
    EXPECT_EQ(q.polje(QStringLiteral("datumipl")).datum(),
              QDateTime(QDate(2024, 3, 25), QTime(14, 5, 7)));
    // An unknown field name is an error, not an empty value.
    EXPECT_THROW(q.polje(QStringLiteral("ni_polja")), EBazaNapaka);

    // Expected text for each expression. Integral results lose their decimals (2.0 gives 2).
    // 0.1+0.2 shows binary floating-point digits. A date at midnight prints without its time.
    // Single-digit parts, surrounding blanks and separators other than the mask's are accepted.
    // substr from position 0 starts at the first character.
    struct {
        const char* izraz;
        const char* besedilo;
    } oblike[] = {
        {"1.5", "1.5"},
        {"2.0", "2"},
        {"0.1+0.2", "0.30000000000000004"},
        {"to_date('07.03.2025','DD.MM.YYYY')", "07.03.2025"},
        {"to_char(to_date('07.03.2025 08:09','DD.MM.YYYY HH24:MI'),'DD.MM.YYYY HH24:MI:SS')",
         "07.03.2025 08:09:00"},
        {"to_date('1.1.1900','DD.MM.YYYY HH24:MI')", "01.01.1900"},
        // the full mask: its usual form digit by digit, any other the general way
        {"to_date('29.02.2024 23:59:58','DD.MM.YYYY HH24:MI:SS')", "29.02.2024 23:59:58"},
        {"to_date('07.03.2025 00:00:00','dd.mm.yyyy hh24:mi:ss')", "07.03.2025"},
        {"to_date(' 7.3.2025 8:09:01 ','DD.MM.YYYY HH24:MI:SS')", "07.03.2025 08:09:01"},
        {"to_date('07/03/2025 08-09-01','DD.MM.YYYY HH24:MI:SS')", "07.03.2025 08:09:01"},
        {"rtrim('ab  ')||'c'", "abc"},
        {"upper('čšž')", "ČŠŽ"},
        {"instr('P01,P02,','P02,')", "5"},
        {"substr('abcdef',0,2)", "ab"},
        {"nvl(null,'x')", "x"},
    };
    // Each expression is read from dual; a mismatch names the expression.
    for (const auto& o : oblike)
        EXPECT_EQ(ena(QStringLiteral("select %1 from dual").arg(QString::fromUtf8(o.izraz))),
                  QString::fromUtf8(o.besedilo))
            << o.izraz;
    // a date that is no date names what failed, in either way of reading it
    for (const char* napacen : {"to_date('32.01.2024','DD.MM.YYYY')",
                                "to_date('30.02.2024 10:00:00','DD.MM.YYYY HH24:MI:SS')",
                                "to_date('01.13.2024 10:00:00','DD.MM.YYYY HH24:MI:SS')",
                                "to_date('01.01.2024 24:00:00','DD.MM.YYYY HH24:MI:SS')"}) {
        // Day 32, 30 February in a leap year, month 13 and hour 24 each must fail with an error
        // starting with ORA-018. They are read with both the short mask and the full one.
        try {
            ena(QStringLiteral("select %1 from dual").arg(QLatin1String(napacen)));
            ADD_FAILURE() << napacen;
        } catch (const EBazaNapaka& e) {
            EXPECT_TRUE(e.sporocilo().startsWith(QLatin1String("ORA-018"))) << e.sporocilo();
        }
    }
    // an unbound variable
    q.sqlNastavi(QStringLiteral("select * from homa.ka000hed where sifra000=:nevezan"));
    EXPECT_THROW(q.odpri(), EBazaNapaka);
}

// Where the embedded back end answers as Oracle does, though the engine alone would not: each
// expression's text as Oracle gives it ("" is null).
TEST_F(NamestitevTest, KotOracle) {
    struct {
        const char* izraz;
        const char* oracle;
    } primeri[] = {
        {"'a' || null", "a"},
        {"null || 'b'", "b"},
        {"null || null", ""},
        {"'a' || '' || 'c'", "ac"},
        {"'x||y' || 'z'", "x||yz"}, // a literal holding the operator is left alone
        {"upper('a') || substr('bcd', 1, 2) || to_char(7)", "Abc7"},
        {"(select desc_031 from homa.kr031org where sifra031 = 1) || '!'", "Oddelek storitev!"},
        {"nvl(null, 'x') || 'y'", "xy"},
        {"'a' || (select desc_031 from homa.kr031org where sifra031 = 1)", "aOddelek storitev"},
        {"'<' || :prazna || '>'", "<>"},
        {"case when 'a' || null = 'a' then 'da' else 'ne' end", "da"},
        // numbers: Oracle divides as numbers; integral results are integers
        {"7 / 2", "3.5"},
        {"6 / -2", "-3"},
        {"(1 + 2) / 2 * 2", "3"},
        {"8 / 4 / 2", "1"},
        {"mod(7, 2)", "1"},
        {"mod(-7, 2)", "-1"},
        {"mod(7, 0)", "7"},
        {"mod(7.5, 2)", "1.5"},
        {"to_char(mod(9, 4))", "1"},
    };
    // A fresh query for every row, so nothing carries over from one expression to the next.
    for (const auto& p : primeri) {
        TPoizvedba q(seja.get());
        q.sqlNastavi(QStringLiteral("select %1 x from dual").arg(QLatin1String(p.izraz)));
        // prazna is set to an empty string on every query, including the ones that do not use it.
        q.nastavi(QStringLiteral("prazna"), QString());
        // An exception is reported with its expression, so one failing row does not hide the rest.
        try {
            q.odpri();
            EXPECT_EQ(q.polje(QStringLiteral("x")).tekst(), QString::fromUtf8(p.oracle)) << p.izraz;
        } catch (const EBazaNapaka& e) {
            ADD_FAILURE() << p.izraz << ": " << e.sporocilo();
        }
    }
}

// Values a column cannot hold are refused as Oracle refuses them; CHAR compares without its
// trailing blanks (stored unpadded: the one place the back end differs, see the architecture
// notes); an integral result stored as text reads as an integer.
TEST_F(NamestitevTest, StolpciKotOracle) {
    // number(5,2) leaves three digits before the point, and number(3) allows up to 999.
    izvedi(QStringLiteral("create table homa.t_strogo (v varchar2(5), c char(3), n number(5,2), "
                          "i number(3), t varchar2(10))"));
    // Lengths count characters: five accented letters fit varchar2(5). 999.994 rounds to 999.99
    // and fits. 999.995 rounds to 1000.00, which needs four integer digits, and is refused like
    // -1000. The update that appends x to 12345 would make six characters.
    struct {
        const char* stavek;
        const char* napaka; // "" when it goes in
    } primeri[] = {
        {"insert into homa.t_strogo (v) values ('12345')", ""},
        {"insert into homa.t_strogo (v) values ('123456')", "ORA-12899"},
        {"insert into homa.t_strogo (v) values ('čšžćđ')", ""},
        {"insert into homa.t_strogo (c) values ('abcd')", "ORA-12899"},
        {"insert into homa.t_strogo (n) values (999.99)", ""},
        {"insert into homa.t_strogo (n) values (999.994)", ""}, // rounds to 999.99
        {"insert into homa.t_strogo (n) values (999.995)", "ORA-01438"},
        {"insert into homa.t_strogo (n) values (-1000)", "ORA-01438"},
        {"insert into homa.t_strogo (i) values (999)", ""},
        {"insert into homa.t_strogo (i) values (1000)", "ORA-01438"},
        {"update homa.t_strogo set v = v || 'x' where v = '12345'", "ORA-12899"},
    };
    for (const auto& p : primeri) {
        try {
            izvedi(QString::fromUtf8(p.stavek));
            // Reaching this line passes only when the row expected no error.
            EXPECT_STREQ(p.napaka, "") << p.stavek;
        } catch (const EBazaNapaka& e) {
            // Fails when an error came although none was expected, or when its code differs from
            // the expected one.
            EXPECT_TRUE(*p.napaka && e.sporocilo().startsWith(QLatin1String(p.napaka)))
                << p.stavek << ": " << e.sporocilo();
        }
    }
    try {
        izvedi(QStringLiteral("insert into homa.t_strogo (v) values ('predolgo')"));
    } catch (const EBazaNapaka& e) {
        // The full text of the too-long error: the column name in quotes and the maximum length.
        EXPECT_EQ(e.sporocilo(), QStringLiteral("ORA-12899: value too large for column \"V\" "
                                                "(maximum: 5)"));
    }
    // mod(9, 2) is stored as 1 in the varchar2 column t. The update then stores 8 / 4, which reads
    // back as 2, not 2.0.
    izvedi(QStringLiteral("insert into homa.t_strogo (c, t) values ('ab', mod(9, 2))"));
    izvedi(QStringLiteral("update homa.t_strogo set t = 8 / 4 where c = 'ab'"));
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa.t_strogo where c = 'ab'")),
              QStringLiteral("1"));
    // 'ab ' with a trailing blank matches the CHAR value 'ab'.
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa.t_strogo where c = 'ab '")),
              QStringLiteral("1"));
    EXPECT_EQ(ena(QStringLiteral("select t from homa.t_strogo where c = 'ab'")),
              QStringLiteral("2"));
}

// One statement per text, as Oracle takes it: the engine alone would run the first of two and
// drop the rest, and accept a closing ";".
TEST_F(NamestitevTest, EnStavekNaBesedilo) {
    // The count before the attempts, compared after the commit.
    const QString prej = ena(QStringLiteral("select count(*) from homa.kr031org"));
    // A text with a closing semicolon and texts holding two statements are each refused whole,
    // with either of the two codes.
    for (const char* stavek :
         {"select 1 from dual;", "select 1 from dual; delete from homa.kr031org",
          "update homa.kr031org set desc_031 = 'x'; delete from homa.kr031org"}) {
        try {
            izvedi(QString::fromLatin1(stavek));
            ADD_FAILURE() << stavek;
        } catch (const EBazaNapaka& e) {
            EXPECT_TRUE(e.sporocilo().startsWith(QLatin1String("ORA-00911")) ||
                        e.sporocilo().startsWith(QLatin1String("ORA-00933")))
                << stavek << ": " << e.sporocilo();
            EXPECT_EQ(e.stavek(), QString::fromLatin1(stavek)); // the failing text travels with it
        }
    }
    // After the commit the count is unchanged and no description is x, so neither the delete nor
    // the update part ran.
    seja->commit();
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa.kr031org")), prej);
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa.kr031org where desc_031 = 'x'")),
              QStringLiteral("0"));
}

TEST_F(NamestitevTest, NapakaNoseSporociloBaze) {
    // Each row gives the statement, the code its message must start with, and a word the message
    // must contain, compared without case. A duplicate key names the table and a missing NOT NULL
    // value the column. An unknown table or column is named. An unclosed quote and an empty text
    // give codes only.
    struct {
        const char* sql;
        const char* zacetek;
        const char* vsebuje;
    } primeri[] = {
        {"insert into homa.ka000hed (sifra000,stat_000) values ('S0001','1')", "ORA-00001",
         "ka000hed"},
        {"insert into homa.ka000hed (sifra000) values ('X')", "ORA-01400", "stat_000"},
        {"select * from homa.ni_tabele", "ORA-00942", "ni_tabele"},
        {"select ni_stolpca from homa.ka000hed", "ORA-00904", "ni_stolpca"},
        {"select * from homa.ka000hed where 'x", "ORA-01756", ""},
        {"", "ORA-00900", ""},
    };
    for (const auto& p : primeri) {
        try {
            izvedi(QString::fromLatin1(p.sql));
            ADD_FAILURE() << p.sql;
        } catch (const EBazaNapaka& e) {
            EXPECT_TRUE(e.sporocilo().startsWith(QLatin1String(p.zacetek)))
                << p.sql << " -> " << e.sporocilo().toStdString();
            // An empty vsebuje is contained in any message, so those rows check only the code.
            EXPECT_TRUE(e.sporocilo().contains(QLatin1String(p.vsebuje), Qt::CaseInsensitive))
                << e.sporocilo().toStdString();
        }
    }
    // the session survives its errors
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa.ka000hed")), QStringLiteral("10"));
}

TEST(Namestitev, NovaNamestitevBrezPodatkovInNapake) {
    // The temporary directory and everything made in it are removed when d goes out of scope.
    QTemporaryDir d;
    vzorec::TNastavitveNamestitve n;
    n.imenik = d.path() + QStringLiteral("/prazna");
    n.geslo = QStringLiteral("g");
    // A new installation has exactly these three users and no data.
    vzorec::ustvariNamestitev(n);
    EXPECT_EQ(vgrajeno::uporabniki(n.imenik),
              (QStringList{QStringLiteral("HOMA"), QStringLiteral("RARERI"),
                           QStringLiteral("ZEVO_UTIL")}));
    TSeja s;
    // The user name is given in lower case, and the password is the one chosen for the
    // installation.
    s.uporabnik = QStringLiteral("zevo_util");
    s.geslo = QStringLiteral("g");
    s.baza = n.imenik;
    s.odpri();
    TPoizvedba q(&s);
    q.sqlNastavi(QStringLiteral("select * from zevo_util.zevo_kvs"));
    q.odpri();
    // zevo_kvs exists but is empty in a new installation.
    EXPECT_TRUE(q.eof());
    n.geslo.clear();
    // An empty password is refused.
    EXPECT_THROW(vzorec::ustvariNamestitev(n), EBazaNapaka);
    // A user name holding path characters such as ../ is refused.
    EXPECT_THROW(vgrajeno::ustvariUporabnika(n.imenik, QStringLiteral("../x"), QStringLiteral("g")),
                 EBazaNapaka);

    // more schema users than a login can attach: refused before any file is made
    vzorec::TNastavitveNamestitve m;
    m.imenik = d.path() + QStringLiteral("/prevec");
    m.geslo = QStringLiteral("g");
    // One more than the limit allows: if najvecShem() returned 10, this would be (10 - 1) / 2 + 1
    // = 5, and the value tried at the decrement below would be 4.
    m.namestitev = (vgrajeno::najvecShem() - 1) / 2 + 1;
    try {
        vzorec::ustvariNamestitev(m);
        ADD_FAILURE() << "created";
    } catch (const EBazaNapaka& e) {
        // The refusal names the limit.
        EXPECT_TRUE(e.sporocilo().contains(QString::number(vgrajeno::najvecShem())))
            << e.sporocilo();
    }
    // The check runs before anything is written: the directory does not exist.
    EXPECT_FALSE(QFileInfo::exists(m.imenik));
    m.namestitev -= 1; // the most there can be
    EXPECT_NO_THROW(vzorec::ustvariNamestitev(m));
    // Closes the zevo_util session, then logs into the largest installation as homa with the same
    // password.
    s.zapri();
    s.uporabnik = QStringLiteral("homa");
    s.baza = m.imenik;
    EXPECT_NO_THROW(s.odpri());
}

TEST(Vrednosti, CeloIzBesedilaHitroInPocasiEnako) {
    // the plain-integer shortcut must give what the locale's parser gives, and leave the rest to it
    const std::vector<std::pair<QString, qint64>> primeri = {
        {QStringLiteral("12"), 12},
        {QStringLiteral("  -7 "), -7},
        {QStringLiteral("+5"), 5},
        {QStringLiteral("007"), 7},
        {QStringLiteral("\t9\n"), 9},
        {QStringLiteral("123456789012345678"), 123456789012345678},
        {QStringLiteral("9223372036854775807"), 9223372036854775807LL},
        {QStringLiteral("2,6"), 3},
        {QStringLiteral("1.4"), 1}};
    for (const auto& [besedilo, pricakovano] : primeri) {
        qint64 r = 0;
        // Returns true when a value was obtained; the name X is the one used in error messages.
        EXPECT_TRUE(celoIzVrednosti(QVariant(besedilo), QStringLiteral("X"), r)) << besedilo;
        EXPECT_EQ(r, pricakovano) << besedilo;
    }
    qint64 r = 0;
    // Blanks alone give no value and return false.
    EXPECT_FALSE(celoIzVrednosti(QVariant(QStringLiteral("   ")), QStringLiteral("X"), r));
    // A blank between digits, or a sign without digits, is an error instead of a partial number.
    EXPECT_THROW(celoIzVrednosti(QVariant(QStringLiteral("1 2")), QStringLiteral("X"), r),
                 EBazaNapaka);
    EXPECT_THROW(celoIzVrednosti(QVariant(QStringLiteral("-")), QStringLiteral("X"), r),
                 EBazaNapaka);
}

namespace {

// The dictionary's columns follow every schema change, this session's or another's, and a
// rollback that undid a copy made inside its transaction.
TEST_F(NamestitevTest, SlovarSlediSpremembam) {
    // Counts the dictionary's columns for a table that does not exist yet.
    const QString stolpci = QStringLiteral(
        "select count(*) from all_tab_columns where owner='HOMA' and table_name='ZZ_S'");
    EXPECT_EQ(ena(stolpci), QStringLiteral("0"));
    TPoizvedba q(seja.get());
    q.sqlNastavi(QStringLiteral("create table homa.zz_s (a number(10), b varchar2(5))"));
    q.izvedi();
    // Created through a query in this session, the table's two columns appear in the dictionary at
    // once.
    EXPECT_EQ(ena(stolpci), QStringLiteral("2"));
    // another session's table
    auto druga = odpri(QStringLiteral("HOMA2"));
    TPoizvedba d(druga.get());
    d.sqlNastavi(QStringLiteral("create table homa2.zz_t (c date)"));
    d.izvedi();
    EXPECT_EQ(ena(QStringLiteral("select data_type from all_tab_columns where owner='HOMA2' and "
                                 "table_name='ZZ_T'")),
              QStringLiteral("DATE"));
    // a copy made inside a transaction that is rolled back is made again
    q.sqlNastavi(QStringLiteral("insert into homa.kr031org (sifra031, code_031, stat_031) values "
                                "(99, 'X', '1')"));
    // The insert opens a transaction in seja; the DROP that follows commits it and empties the
    // table's dictionary entries.
    q.izvedi();
    q.sqlNastavi(QStringLiteral("drop table homa.zz_s"));
    q.izvedi();
    EXPECT_EQ(ena(stolpci), QStringLiteral("0"));
    d.sqlNastavi(QStringLiteral("create table homa2.zz_u (e number)"));
    d.izvedi();
    // Another insert leaves seja with an open transaction, while druga creates ZZ_U meanwhile.
    q.sqlNastavi(QStringLiteral("insert into homa.kr031org (sifra031, code_031, stat_031) values "
                                "(98, 'Y', '1')"));
    q.izvedi();
    EXPECT_EQ(ena(QStringLiteral("select count(*) from all_tab_columns where owner='HOMA2' and "
                                 "table_name='ZZ_U'")),
              QStringLiteral("1"));
    // Rolling back seja's open transaction must not drop druga's tables from the dictionary: ZZ_T
    // and ZZ_U are both still listed.
    seja->rollback();
    EXPECT_EQ(ena(QStringLiteral("select count(*) from all_tab_columns where owner='HOMA2' and "
                                 "table_name in ('ZZ_T','ZZ_U')")),
              QStringLiteral("2"));
}

} // namespace
