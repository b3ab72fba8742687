// Palettes end to end on real embedded installations: prepare on HOMA from an init text,
// refresh on HOMA2 (everything known by its code, only what is missing added).
#include "pal.h"
#include "pomoc_druzine.h"

#include <QDir>

namespace {

class Pal : public DruzinaTest {
protected:
    void SetUp() override {
        DruzinaTest::SetUp();
        for (const char* sql : {
                 // the target lacks two palettes, their links and the services of one
                 "delete from homa2.po116nhc where sifra116 in (2, 3)",
                 "delete from homa2.ka011nhc where sifra011 in (select sifra011 from "
                 "homa.po116nhc where sifra116 = 2)",
                 "delete from homa2.ka116pal where code_116 in ('P02', 'P03')",
                 // the source: a palette whose code ends a listed one
                 "insert into homa.ka116pal (sifra116, code_116, desc_116, stat_116, sifra031) "
                 "values (99, '01', 'Ni izbrana', '1', 1)",
             })
            izvedi(QString::fromUtf8(sql));
        seja->commit();
    }
    void pripravi(const QStringList& init) {
        prijavi(QStringLiteral("HOMA"));
        kvs->tabPrPalete.mePalInit = init;
        kvs->pAutomatika = true;
        btPrPalClick(*kvs);
    }
    void osvezi() {
        prijavi(QStringLiteral("HOMA2"));
        kvs->tabOsvPal = {};
        kvs->pAutomatika = true;
        btOsvPALClick(*kvs);
    }
    QStringList stevci() const {
        const TabOsvPal& s = kvs->tabOsvPal;
        return {s.edPalVseh, s.edPalN,    s.edPalNap, s.ed011Vseh, s.ed011N,
                s.ed011Nap,  s.ed116Vseh, s.ed116N,   s.ed116Nap};
    }
    int zapisov(const char* datoteka) {
        TXBase t;
        t.setFilename(pot(QStringLiteral("prenos/") + QLatin1String(datoteka)));
        t.Open();
        return static_cast<int>(t.RecordCount());
    }
};

TEST_F(Pal, KonecKoncu) {
    pripravi({QStringLiteral("P01 brez storitev"), QStringLiteral("###"),
              QStringLiteral("P02 STORITVE"), QStringLiteral("komentar"), QStringLiteral("###"),
              QStringLiteral("P03")});
    // the files were made in a fresh folder; whole codes only ("01" is not P01)
    EXPECT_EQ(zapisov("xp116pal.dbf"), 3);
    EXPECT_EQ(zapisov("xp116nhc.dbf"), 3);
    EXPECT_EQ(zapisov("xp011nhc.dbf"), 3);
    osvezi();
    EXPECT_EQ(stevci(), (QStringList{"3", "2", "", "3", "3", "", "3", "3", ""}));
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa2.ka116pal where code_116 in "
                                 "('P02','P03')")),
              QStringLiteral("2"));
    // P02's links by the target's ids, to services found (or added) by code
    EXPECT_EQ(ena(QStringLiteral(
                  "select count(*) from homa2.po116nhc l, homa2.ka116pal p, homa2.ka011nhc s "
                  "where l.sifra116=p.sifra116 and l.sifra011=s.sifra011 and p.code_116='P02'")),
              QStringLiteral("3"));
    const QString porocilo = QString::fromLatin1(beriDatoteko(pot(QStringLiteral("napGrupe.txt"))));
    EXPECT_TRUE(porocilo.contains(QStringLiteral("palete  \t\t3\t2\t0\t0")))
        << porocilo.toStdString();
    const QString dnevnik =
        QString::fromLatin1(beriDatoteko(pot(QStringLiteral("dnevnik/ZEVO_SYS.LOG"))));
    EXPECT_TRUE(dnevnik.contains(QStringLiteral(" REFRESH PALETE : "))) << dnevnik.toStdString();

    // a second refresh adds nothing
    osvezi();
    EXPECT_EQ(stevci(), (QStringList{"3", "", "", "3", "", "", "3", "", ""}));
}

TEST_F(Pal, VnosiInKode) {
    std::vector<tipGrupaStr> v;
    QString kode;
    EXPECT_EQ(preberiPaletInit({QStringLiteral("P01 STORITVE  ")}, v, kode), 0);
    EXPECT_EQ(kode, QStringLiteral("P01,"));
    EXPECT_TRUE(v[0].storitve);
    QStringList dolgo;
    for (int i = 0; i < 150; ++i)
        dolgo << QStringLiteral("###") << QStringLiteral("K%1").arg(i);
    EXPECT_EQ(preberiPaletInit(dolgo, v, kode), 150); // no fixed limit
    EXPECT_EQ(v.size(), 151u);
    EXPECT_EQ(v[150].grupa, QStringLiteral("K149"));
    // a palette missing its department in the target is said, not carried
    izvedi(QStringLiteral("update homa2.kr031org set code_031='DRUGO' where sifra031=(select "
                          "sifra031 from homa.ka116pal where code_116='P03')"));
    seja->commit();
    pripravi({QStringLiteral("P03")});
    osvezi();
    EXPECT_EQ(kvs->tabOsvPal.edPalNap, QStringLiteral("1"));
    EXPECT_TRUE(QString::fromLatin1(beriDatoteko(pot(QStringLiteral("napGrupe.txt"))))
                    .contains(QStringLiteral("Ni oddelka ")));
}

// Decimals and dates arrive equal; a report that cannot be saved is said and the journal line
// is still written.
TEST_F(Pal, VrednostiInPorocilo) {
    izvedi(QStringLiteral("update homa.ka011nhc set coef_011=1.25, datod011=to_date('07.03.2025 "
                          "08:09:10','DD.MM.YYYY HH24:MI:SS') where sifra011 in (select sifra011 "
                          "from homa.po116nhc where sifra116=2)"));
    seja->commit();
    QDir(fDelo.path()).mkpath(QStringLiteral("napGrupe.txt")); // a folder: the file cannot be
    pripravi({QStringLiteral("P02 STORITVE")});
    ui.okna.clear();
    osvezi();
    EXPECT_EQ(kvs->tabOsvPal.ed011N, QStringLiteral("3"));
    EXPECT_EQ(
        ena(QStringLiteral("select count(*) from homa2.ka011nhc where coef_011=1.25 and "
                           "to_char(datod011,'DD.MM.YYYY HH24:MI:SS')='07.03.2025 08:09:10'")),
        QStringLiteral("3"));
    EXPECT_TRUE(ui.okna.contains(QStringLiteral("Napaka pri pisanju v LOG datoteko")))
        << ui.okna.join(u'\n').toStdString();
    EXPECT_TRUE(QString::fromLatin1(beriDatoteko(pot(QStringLiteral("dnevnik/ZEVO_SYS.LOG"))))
                    .contains(QStringLiteral(" REFRESH PALETE : ")));
}

} // namespace
