// Print forms end to end on real embedded installations: prepare on HOMA, refresh on HOMA2,
// whose forms, fields and items carry their own ids; the form filter; the child search.
#include "obr.h"
#include "par.h"
#include "pomoc_druzine.h"
#include "vgrajeno.h"

namespace {

class Obr : public DruzinaTest {
protected:
    void SetUp() override {
        DruzinaTest::SetUp();
        // the target: its own ids, a form missing, changed positions and texts, an item missing
        for (const char* sql : {
                 "update homa2.ka900rep set sifra900=sifra900+1000",
                 "update homa2.ka901rat set sifra900=sifra900+1000, sifra901=sifra901+5000",
                 "update homa2.ka902rpr set sifra900=sifra900+1000, sifra902=sifra902+3000",
                 "delete from homa2.ka901rat where sifra900=1003",
                 "delete from homa2.ka902rpr where sifra900=1003",
                 "delete from homa2.ka900rep where sifra900=1003",
                 "update homa2.ka900rep set left_900=999 where sifra900=1004",
                 "update homa2.ka901rat set desc_901='staro' where sifra900=1005 and ordin901=2",
                 "delete from homa2.ka902rpr where sifra902=(select min(sifra902) from "
                 "homa2.ka902rpr where sifra900=1006)",
                 "update homa2.ka902rpr set init_902='staro' where sifra902=(select min(sifra902) "
                 "from homa2.ka902rpr where sifra900=1007)",
                 // the source: a form without fields and one without items in the middle
                 "delete from homa.ka901rat where sifra900=8",
                 "delete from homa.ka902rpr where sifra900=9",
             })
            izvedi(QString::fromUtf8(sql));
        seja->commit();
    }

    void pripravi() {
        prijavi(QStringLiteral("HOMA"));
        btPripraviObrClick(*kvs);
    }
    QStringList stevci() const {
        const TabOsveziOBR& s = kvs->tabOsveziOBR;
        return {s.edSt900, s.edIns900, s.edUp900, s.edErr900, s.edSt901, s.edIns901,
                s.edUp901, s.edErr901, s.edSt902, s.edIns902, s.edUp902, s.edErr902};
    }
    QString rezultat() {
        return QString::fromLatin1(beriDatoteko(pot(QStringLiteral("prenos/rezultati/OBR.rez"))));
    }
    // Active forms, fields and items by description and ordinal, with every compared column and
    // the form each child points at.
    QStringList vsebina(const char* shema) {
        const QString h = QLatin1String(shema);
        QStringList r;
        for (const QString& sql :
             {QStringLiteral("select desc_900||'|'||left_900||'|'||top_900||'|'||relx_900||'|'||"
                             "rely_900||'|'||sifrax03||'|'||code_900||'|'||class900||'|'||"
                             "name_900||'|'||activ900||'|'||name2900||'|'||param900 from "
                             "%1.ka900rep where stat_900='1'"),
              QStringLiteral("select o.desc_900||'|'||p.ordin901||'|'||p.type_901||'|'||"
                             "p.axisx901||'|'||p.axisy901||'|'||p.leng_901||'|'||p.pict_901||'|'||"
                             "p.font_901||'|'||p.cond_901||'|'||p.deflt901||'|'||p.desc_901||'|'||"
                             "p.info901||'|'||p.ratid901 from %1.ka901rat p, %1.ka900rep o where "
                             "o.sifra900=p.sifra900 and p.stat_901='1'"),
              QStringLiteral("select o.desc_900||'|'||t.desc_902||'|'||t.init_902||'|'||"
                             "t.left_902||'|'||t.top__902||'|'||t.relx_902||'|'||t.rely_902 from "
                             "%1.ka902rpr t, %1.ka900rep o where o.sifra900=t.sifra900 and "
                             "t.stat_902='1'")}) {
            TPoizvedba q(seja.get());
            q.sqlNastavi(sql.arg(h));
            for (q.odpri(); !q.eof(); q.naslednja())
                r << q.tekst(0);
        }
        r.sort();
        return r;
    }
};

// Prepare, check only, refresh, refresh again: the counters and result lines, every prepared
// row in the target under its own form, new ids above the target's, nothing left to do after.
TEST_F(Obr, PripravaInOsvezevanje) {
    pripravi();
    EXPECT_EQ(kvs->tabPripravaObr.ed900PrObr, QStringLiteral("15"));
    EXPECT_EQ(kvs->tabPripravaObr.ed901PrObr, QStringLiteral("42"));
    EXPECT_EQ(kvs->tabPripravaObr.ed902PrObr, QStringLiteral("28"));
    prijavi(QStringLiteral("HOMA2"));
    const QStringList pred = vsebina("homa2");
    const QStringList pricakovani{"15", "1", "1", "", "42", "3", "1", "", "28", "3", "1", ""};
    kvs->tabOsveziOBR.cbOBRsamoPreverjanje = true;
    btOsveziOBRClick(*kvs);
    EXPECT_EQ(stevci(), pricakovani);
    EXPECT_EQ(vsebina("homa2"), pred);
    const QString preverjanje = rezultat();
    // children of a form that would be new are new, not another form's
    EXPECT_TRUE(preverjanje.contains(QStringLiteral("NOVO(901): 3  1\r\n")))
        << preverjanje.toStdString();
    // asked row by row, the target answers as its bulk read does
    kvs->p_branjePoVrsticah = true;
    btOsveziOBRClick(*kvs);
    EXPECT_EQ(stevci(), pricakovani);
    EXPECT_EQ(rezultat(), preverjanje);
    kvs->p_branjePoVrsticah = false;

    kvs->tabOsveziOBR.cbOBRsamoPreverjanje = false;
    btOsveziOBRClick(*kvs);
    EXPECT_EQ(stevci(), pricakovani);
    const QString rez = rezultat();
    for (const char* v :
         {"OBRAZCI (KA900REP,KA901RAT,KA902RPR)\r\n", "NOVO(900): Obrazec 3 ",
          "NOVO(901): 1016  1\r\n", "POPR(900): 1004\r\n", "POPR(901): 1005  14\r\n",
          "NOVO(902): 1006  Napis 1 ", "POPR(902): 1007  13\r\n"})
        EXPECT_TRUE(rez.contains(QLatin1String(v))) << v << "\n" << rez.toStdString();
    const QStringList izvor = vsebina("homa"), cilj = vsebina("homa2");
    for (const QString& v : izvor)
        EXPECT_TRUE(cilj.contains(v)) << v.toStdString();
    EXPECT_EQ(ena(QStringLiteral("select sifra900 from homa2.ka900rep where desc_900 like "
                                 "'Obrazec 3 %'")),
              QStringLiteral("1016"));
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa2.ka901rat where sifra900=1016")),
              QStringLiteral("3"));
    // a form without fields and one without items did not hide the next forms' children
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa2.ka902rpr where sifra900=1010")),
              QStringLiteral("2"));

    btOsveziOBRClick(*kvs);
    EXPECT_EQ(stevci(), (QStringList{"15", "", "", "", "42", "", "", "", "28", "", "", ""}));
}

// A form whose insert fails writes none of its children, and the next new form takes the id
// after the one that failed; the error goes to the dialog, not the result file.
TEST_F(Obr, NeuspelObrazecBrezOtrok) {
    pripravi();
    izvedi(QStringLiteral("delete from homa2.ka901rat where sifra900=1005"));
    izvedi(QStringLiteral("delete from homa2.ka902rpr where sifra900=1005"));
    izvedi(QStringLiteral("delete from homa2.ka900rep where sifra900=1005"));
    seja->commit();
    // the target refuses form 3 (the first new one, id 1016)
    vgrajeno::ustvariProzilec(*dynamic_cast<TVgrajenoZaledje*>(seja->zaledje()),
                              QStringLiteral("HOMA2"), QStringLiteral("ZZ_ZAVRNI"),
                              QStringLiteral("KA900REP"), QStringLiteral("BEFORE INSERT"),
                              QStringLiteral("SELECT RAISE(ABORT, 'zavrnjeno') WHERE NEW.desc_900 "
                                             "LIKE 'Obrazec 3 %'"));
    prijavi(QStringLiteral("HOMA2"));
    ui.odgovori = {gumb::rDa};
    btOsveziOBRClick(*kvs);
    EXPECT_EQ(kvs->tabOsveziOBR.edErr900, QStringLiteral("1"));
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa2.ka901rat where sifra900=1016")),
              QStringLiteral("0"));
    EXPECT_EQ(ena(QStringLiteral("select sifra900 from homa2.ka900rep where desc_900 like "
                                 "'Obrazec 5 %'")),
              QStringLiteral("1017"));
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa2.ka901rat where sifra900=1017")),
              QStringLiteral("3"));
    EXPECT_FALSE(rezultat().contains(QStringLiteral("NAPAKA")));
    ASSERT_FALSE(ui.sporocila.isEmpty());
    EXPECT_TRUE(ui.sporocila[0].startsWith(QStringLiteral("NAPAKA \r\n")));
    EXPECT_TRUE(ui.okna.contains(QStringLiteral("NAPAKA pri osveževanju OBRAZCEV!")));
}

// Cases of the print-form refresh: two target forms with one description (the first is the
// match), a field ordinal held only inactive (inserted anew), a row without "*" in POPRAVI
// (reported, not written), an empty position arriving as NULL, an empty target (ids from 1).
TEST_F(Obr, Primeri) {
    pripravi();
    for (const char* sql : {
             "insert into homa2.ka900rep (sifra900,desc_900,left_900,stat_900) select 2000, "
             "desc_900, 1, '1' from homa2.ka900rep where sifra900=1002",
             "update homa2.ka901rat set stat_901='0' where sifra900=1004 and ordin901=3",
             "update homa2.ka900rep set top_900=1 where sifra900=1006",
             "update homa2.ka900rep set relx_900=5 where sifra900=1002",
         })
        izvedi(QString::fromLatin1(sql));
    seja->commit();
    TXBase t;
    t.setFilename(pot(QStringLiteral("prenos/KA900REP.DBF")));
    t.Open();
    t.GotoRecord(6); // form 6: its change is reported, not written
    t.PutFieldByName(QStringLiteral("POPRAVI"), QStringLiteral(" "));
    t.Post();
    t.Close();
    QFile::remove(pot(QStringLiteral("prenos/KVS_PRENOS.txt"))); // changed by hand
    prijavi(QStringLiteral("HOMA2"));
    btOsveziOBRClick(*kvs);
    const QString rez = rezultat();
    EXPECT_TRUE(rez.contains(QStringLiteral("POPR(900): 1006\r\n"))) << rez.toStdString();
    EXPECT_EQ(ena(QStringLiteral("select top_900 from homa2.ka900rep where sifra900=1006")),
              QStringLiteral("1"));
    // form 2's empty relx_900 arrives as NULL in the first target form of its description
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa2.ka900rep where sifra900=1002 and "
                                 "relx_900 is null")),
              QStringLiteral("1"));
    EXPECT_EQ(ena(QStringLiteral("select left_900 from homa2.ka900rep where sifra900=2000")),
              QStringLiteral("1"));
    EXPECT_TRUE(rez.contains(QStringLiteral("NOVO(901): 1004  3\r\n")));
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa2.ka901rat where sifra900=1004 and "
                                 "ordin901=3")),
              QStringLiteral("2"));

    // an empty target: ids from 1
    for (const char* t : {"ka901rat", "ka902rpr", "ka900rep"})
        izvedi(QStringLiteral("delete from homa2.%1").arg(QLatin1String(t)));
    seja->commit();
    btOsveziOBRClick(*kvs);
    EXPECT_EQ(kvs->tabOsveziOBR.edIns900, QStringLiteral("15"));
    EXPECT_EQ(ena(QStringLiteral("select min(sifra900)||'-'||max(sifra900) from homa2.ka900rep")),
              QStringLiteral("1-15"));
    EXPECT_EQ(ena(QStringLiteral("select min(sifra902) from homa2.ka902rpr")), QStringLiteral("1"));
}

// The form filter: whole numbers only, blanks allowed; anything else refused before a file is
// made.
TEST_F(Obr, Filter) {
    const struct {
        const char* filter;
        bool ok;
        const char* pogoj;
    } primeri[] = {
        {"40,41,42", true, "sifra900 in (40,41,42) and "},
        {" 40 , 41 ", true, "sifra900 in (40,41) and "},
        {"%", true, ""},
        {"", true, ""},
        {"40) or (1=1", false, ""},
        {"40,", false, ""},
    };
    for (const auto& p : primeri) {
        QString pogoj, razlog;
        EXPECT_EQ(pogojObrazcev(QLatin1String(p.filter), pogoj, razlog), p.ok) << p.filter;
        EXPECT_EQ(pogoj, QLatin1String(p.pogoj)) << p.filter;
    }
    prijavi(QStringLiteral("HOMA"));
    kvs->tabPripravaObr.edFilterObr = QStringLiteral("2, 4");
    btPripraviObrClick(*kvs);
    EXPECT_EQ(kvs->tabPripravaObr.ed900PrObr, QStringLiteral("2"));
    kvs->tabPripravaObr.edFilterObr = QStringLiteral("1) or (1=1");
    QFile::remove(pot(QStringLiteral("prenos/KA900REP.DBF")));
    btPripraviObrClick(*kvs);
    EXPECT_TRUE(ui.okna.join(u'\n').contains(QStringLiteral("ni številka")));
    EXPECT_FALSE(QFileInfo::exists(pot(QStringLiteral("prenos/KA900REP.DBF"))));
    EXPECT_TRUE(kvs->tabPripravaObr.btPripraviObrEnabled);
}

} // namespace

namespace {

// Into the sample's older copy (forms and parameters with their own ids, rows missing and
// changed, an inactive ordinal and definition; the source with a form without fields, one
// without items, a negative full-width position, a definition without values, a value without
// an extension and one with two): no errors, and every prepared form, field and item is there.
class DruzineStarejsa : public KontekstTest {
protected:
    int velikost() const override { return 40; }
    bool starejse() const override { return true; }
};

TEST_F(DruzineStarejsa, ObrazciInParametri) {
    registrirajDruzine();
    kvs->FormCreate({});
    prijaviKot(*kvs, QStringLiteral("HOMA"));
    btPripraviObrClick(*kvs);
    btPripravaParClick(*kvs);
    prijaviKot(*kvs, QStringLiteral("HOMA2"));
    kvs->tabOsveziSKS.edPotSKS = kvs->currSaveDir;
    kvs->FFileStringList.reset();
    btOsveziOBRClick(*kvs);
    btOsveziParamClick(*kvs);
    const TabOsveziOBR& o = kvs->tabOsveziOBR;
    EXPECT_EQ(o.edErr900 + o.edErr901 + o.edErr902, QString());
    EXPECT_EQ(QStringList({o.edIns900, o.edUp900, o.edIns901, o.edUp901, o.edIns902, o.edUp902}),
              QStringList({"1", "1", "4", "1", "3", "1"}));
    const TabOsveziParametri& p = kvs->tabOsveziParametri;
    EXPECT_EQ(QStringList({p.edIns007, p.edIns107, p.edIns207, p.edErr007, p.edErr107}),
              QStringList({"3", "6", "6", "", ""}));
    EXPECT_EQ(ena(QStringLiteral("select left_900 from homa2.ka900rep where desc_900 like "
                                 "'Obrazec 19 %'")),
              QStringLiteral("-99999"));
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa.ka900rep f where not exists (select 1 "
                                 "from homa2.ka900rep t where t.desc_900=f.desc_900)")),
              QStringLiteral("0"));
}

} // namespace
