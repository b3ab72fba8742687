// Parameters end to end on real embedded installations: prepare on HOMA, refresh on HOMA2,
// whose definitions, values and extensions carry their own ids.
#include "par.h"
#include "pomoc_druzine.h"
#include "vgrajeno.h"

namespace {

class Par : public DruzinaTest {
protected:
    void SetUp() override {
        DruzinaTest::SetUp();
        for (const char* sql : {
                 // the target: its own ids, two definitions missing, one with another text and a
                 // value fewer
                 "update homa2.pr207ext set sifra207=sifra207+7000, sifra107=sifra107+5000",
                 "update homa2.pr107par set sifra107=sifra107+5000, sifra007=sifra007+1000",
                 "update homa2.ka007par set sifra007=sifra007+1000",
                 "delete from homa2.pr207ext where sifra107 in (select sifra107 from "
                 "homa2.pr107par where sifra007 in (1003,1006,1007))",
                 "delete from homa2.pr107par where sifra007 in (1003,1006,1007)",
                 "delete from homa2.ka007par where sifra007 in (1003,1006,1007)",
                 "update homa2.ka007par set desc_007='staro' where sifra007=1004",
                 "delete from homa2.pr107par where sifra107=5008",
                 // the source: a new definition without values, a value without an extension and
                 // one with two
                 "delete from homa.pr207ext where sifra107 in (5,6)",
                 "delete from homa.pr107par where sifra007=3",
                 "delete from homa.pr207ext where sifra107=13",
                 "insert into homa.pr207ext (sifra207,sifra107,val1_207,stat_207) values "
                 "(900,14,'druga razširitev','1')",
             })
            izvedi(QString::fromUtf8(sql));
        seja->commit();
    }
    void pripravi() {
        prijavi(QStringLiteral("HOMA"));
        btPripravaParClick(*kvs);
    }
    QStringList stevci() const {
        const TabOsveziParametri& s = kvs->tabOsveziParametri;
        return {s.edSt007,  s.edIns007, s.edErr007, s.edSt107, s.edIns107,
                s.edErr107, s.edSt207,  s.edIns207, s.edErr207};
    }
    QString rezultat() {
        return QString::fromLatin1(
            beriDatoteko(pot(QStringLiteral("prenos/rezultati/PARAMETRI.rez"))));
    }
    QString prozilec(const char* ime) {
        return ena(QStringLiteral("select status from dba_triggers where owner='HOMA2' and "
                                  "trigger_name='%1'")
                       .arg(QLatin1String(ime)));
    }
    // a new definition's values and extensions, linked by the target's ids
    QString definicija(const char* atribut) {
        TPoizvedba q(seja.get());
        q.sqlNastavi(QStringLiteral("select d.desc_007, count(distinct v.sifra107), "
                                    "count(e.sifra207), max(e.val1_207) from homa2.ka007par d "
                                    "left join homa2.pr107par v on v.sifra007=d.sifra007 left "
                                    "join homa2.pr207ext e on e.sifra107=v.sifra107 where "
                                    "d.attr_007='%1' group by d.desc_007")
                         .arg(QLatin1String(atribut)));
        q.odpri();
        if (q.eof()) return {};
        return QStringList{q.tekst(0), q.tekst(1), q.tekst(2), q.tekst(3)}.join(u'|');
    }
};

// New definitions arrive with their values and first extensions under the target's new ids;
// existing ones stay as they are; a definition without values and a value without an extension
// in the middle do not hide the later ones' children.
TEST_F(Par, PripravaInOsvezevanje) {
    pripravi();
    EXPECT_EQ(kvs->tabPripravaParametri.ed007PrPar, QStringLiteral("15"));
    EXPECT_EQ(kvs->tabPripravaParametri.ed107PrPar, QStringLiteral("28"));
    EXPECT_EQ(kvs->tabPripravaParametri.ed207PrPar, QStringLiteral("28"));
    prijavi(QStringLiteral("HOMA2"));
    kvs->tabOsveziParametri.cbOsveziParametri = true;
    btOsveziParamClick(*kvs);
    // check-only counts and lists what the real run writes: the new definitions' values too
    EXPECT_EQ(stevci(), (QStringList{"15", "3", "", "4", "4", "", "3", "3", ""}));
    EXPECT_EQ(rezultat().count(QStringLiteral("NOVO(")), 7);
    EXPECT_EQ(definicija("ATR7"), QString());

    kvs->tabOsveziParametri.cbOsveziParametri = false;
    btOsveziParamClick(*kvs);
    EXPECT_EQ(stevci(), (QStringList{"15", "3", "", "4", "4", "", "3", "3", ""}));
    // a long extension text arrives whole through the store
    EXPECT_EQ(ena(QStringLiteral("select e.val1_207 from homa2.pr207ext e, homa2.pr107par v where "
                                 "e.sifra107=v.sifra107 and v.val1_107 like 'vrednost 12 %'")),
              ena(QStringLiteral("select val1_207 from homa.pr207ext where sifra207=12")));
    EXPECT_GT(
        ena(QStringLiteral("select length(val1_207) from homa.pr207ext where sifra207=12")).toInt(),
        255);
    EXPECT_TRUE(rezultat().contains(QStringLiteral("NOVO(007): ATR3  RAZRED3\r\n")))
        << rezultat().toStdString();
    EXPECT_TRUE(rezultat().contains(QStringLiteral("NOVO(107): ATR7  vrednost 14 ")));
    EXPECT_EQ(definicija("ATR3"), ena(QStringLiteral("select desc_007||'|0|0|' from "
                                                     "homa.ka007par where attr_007='ATR3'")));
    // value 13 without an extension, value 14 with the first of its two
    EXPECT_EQ(definicija("ATR7"),
              ena(QStringLiteral("select desc_007||'|2|1|' from homa.ka007par where "
                                 "attr_007='ATR7'")) +
                  ena(QStringLiteral("select val1_207 from homa.pr207ext where sifra207=14")));
    EXPECT_GT(ena(QStringLiteral("select sifra007 from homa2.ka007par where attr_007='ATR7'"))
                  .toLongLong(),
              1015);
    EXPECT_EQ(ena(QStringLiteral("select desc_007 from homa2.ka007par where sifra007=1004")),
              QStringLiteral("staro"));
    EXPECT_EQ(prozilec("BTKA007PAR"), QStringLiteral("ENABLED"));

    btOsveziParamClick(*kvs);
    EXPECT_EQ(stevci(), (QStringList{"15", "", "", "", "", "", "", "", ""}));
}

// A value the target refuses rolls its whole definition back; "&Ne" ends the run after it; the
// three triggers are on again.
TEST_F(Par, NapakaVrednostiVrneDefinicijo) {
    pripravi();
    prijavi(QStringLiteral("HOMA2"));
    vgrajeno::ustvariProzilec(*dynamic_cast<TVgrajenoZaledje*>(seja->zaledje()),
                              QStringLiteral("HOMA2"), QStringLiteral("ZZ_ZAVRNI"),
                              QStringLiteral("PR107PAR"), QStringLiteral("BEFORE INSERT"),
                              QStringLiteral("SELECT RAISE(ABORT, 'zavrnjeno') WHERE "
                                             "NEW.val1_107 LIKE 'vrednost 14 %'"));
    ui.odgovori = {gumb::rNe};
    btOsveziParamClick(*kvs);
    EXPECT_EQ(kvs->tabOsveziParametri.edErr107, QStringLiteral("1"));
    EXPECT_EQ(definicija("ATR7"), QString()); // neither the definition nor its first value
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa2.pr107par where val1_107 like "
                                 "'vrednost 13 %'")),
              QStringLiteral("0"));
    EXPECT_TRUE(ui.okna.contains(QStringLiteral("NAPAKA pri osveževanju PARAMETROV!")));
    for (const char* p : {"BTKA007PAR", "BTPR107PAR", "BTPR207EXT"})
        EXPECT_EQ(prozilec(p), QStringLiteral("ENABLED")) << p;
    EXPECT_TRUE(kvs->tabOsveziParametri.btOsveziParamEnabled);
}

// An error that ends the run inside a definition (a value id that is no number) leaves none of
// the definition committed, and the triggers on.
TEST_F(Par, PrekinjenaDefinicijaNiPotrjena) {
    pripravi();
    TXBase t;
    t.setFilename(pot(QStringLiteral("prenos/PR107PAR.DBF")));
    t.Open();
    for (t.GotoBOF(); !t.Eof(); t.GotoNext())
        if (t.GetFieldByName(QStringLiteral("SIFRA107")) == QLatin1String("14")) {
            t.PutFieldByName(QStringLiteral("SIFRA107"), QStringLiteral("x14"));
            t.Post();
        }
    t.Close();
    QFile::remove(pot(QStringLiteral("prenos/KVS_PRENOS.txt"))); // changed by hand
    prijavi(QStringLiteral("HOMA2"));
    EXPECT_ANY_THROW(btOsveziParamClick(*kvs));
    EXPECT_EQ(definicija("ATR7"), QString());
    EXPECT_NE(definicija("ATR3"), QString()); // the definition before it stays
    for (const char* p : {"BTKA007PAR", "BTPR107PAR", "BTPR207EXT"})
        EXPECT_EQ(prozilec(p), QStringLiteral("ENABLED")) << p;
    EXPECT_TRUE(kvs->tabOsveziParametri.btOsveziParamEnabled);
}

// The preparation's filters: a where-condition as typed, only default values, an invalid filter
// ending the preparation with the database's error and the button enabled again.
TEST_F(Par, FiltriPriprave) {
    prijavi(QStringLiteral("HOMA"));
    TabPripravaParametri& s = kvs->tabPripravaParametri;
    s.edFilterPar = QStringLiteral("where class007='RAZRED1'");
    btPripravaParClick(*kvs);
    EXPECT_EQ(s.ed007PrPar, QStringLiteral("3"));
    s.edFilterPar = QStringLiteral("%");
    s.cbSamoDef = true;
    btPripravaParClick(*kvs);
    EXPECT_EQ(s.ed007PrPar, QStringLiteral("15"));
    EXPECT_EQ(s.ed107PrPar, QStringLiteral("14")); // one default value each, definition 3 none
    s.edFilterPar = QStringLiteral("class007='RAZRED1'");
    EXPECT_ANY_THROW(btPripravaParClick(*kvs));
    EXPECT_TRUE(s.btPripravaParEnabled);
}

} // namespace
