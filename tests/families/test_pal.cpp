// Palettes end to end on real embedded installations: prepare on HOMA from an init text,
// refresh on HOMA2 (everything known by its code, only what is missing added).
#include "pal.h"
#include "pomoc_druzine.h"

#include <QDir>

namespace {

// HOMA2 is the sample's older copy: its own ids for departments, taxes, articles, services and
// palettes; P02 and P04 missing with their links, the services ST00007-09 and ST00014, the
// department OD5, the tax DDV5 and the article ART8 missing. The source holds "01" beside "P01"
// and a service (ST00004) on P01 and P02.
class Pal : public DruzinaTest {
protected:
    bool starejse() const override { return true; }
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
              QStringLiteral("P03"), QStringLiteral("###"), QStringLiteral("P04 STORITVE")});
    // the files were made in a fresh folder; whole codes only ("01" is not P01); the shared
    // service once
    EXPECT_EQ(zapisov("xp116pal.dbf"), 4);
    EXPECT_EQ(zapisov("xp116nhc.dbf"), 7);
    EXPECT_EQ(zapisov("xp011nhc.dbf"), 7);
    osvezi();
    // palettes: P02 new, P04 without its department; services: ST00008 new (no article), ST00007
    // without its article, ST00004 (known, but its tax is checked first), ST00009 and ST00014
    // without their tax; links: P02's to ST00004 and ST00008, the rest without their service or
    // palette (P04's to ST00014 without both)
    EXPECT_EQ(stevci(), (QStringList{"4", "1", "1", "7", "1", "4", "7", "2", "5"}));
    const QString sp(16, u' ');
    EXPECT_EQ(QString::fromLatin1(beriDatoteko(pot(QStringLiteral("prenos/rezultati/napPalete.txt")))),
              QStringLiteral("Ni oddelka OD5\r\nNi davka DDV5\r\nNi artikla ART8\r\nNi davka "
                             "DDV5\r\nNi davka DDV5\r\nNi storitve ST00007\r\nNi storitve "
                             "ST00009\r\nNi palete P04\r\nNi storitve ST00014\r\nNi palete "
                             "P04\r\nNi palete P04\r\n\r\n") +
                  sp + QStringLiteral("tabela  \t\tvseh\tnovih\tpopr\tnapak\r\n") + sp +
                  QString(68, u'-') + QStringLiteral("\r\n") + sp +
                  QStringLiteral("palete  \t\t4\t1\t0\t1\r\n") + sp +
                  QStringLiteral("povez.  \t\t7\t2\t0\t5\r\n") + sp +
                  QStringLiteral("storitve\t\t7\t1\t0\t4\r\n\r\n"));
    // the journal: one line, the date and the summary
    const QString dnevnik =
        QString::fromLatin1(beriDatoteko(pot(QStringLiteral("dnevnik/ZEVO_SYS.LOG"))));
    EXPECT_TRUE(dnevnik.contains(QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) +
                                 QStringLiteral(" REFRESH PALETE : \r\n") + sp +
                                 QStringLiteral("tabela  \t\tvseh")))
        << dnevnik.toStdString();
    // P02 with the target's department id; its links by the target's ids; the new service with
    // the target's tax and no article
    EXPECT_EQ(ena(QStringLiteral("select o.code_031 from homa2.ka116pal p, homa2.kr031org o where "
                                 "o.sifra031=p.sifra031 and p.code_116='P02'")),
              QStringLiteral("OD3"));
    EXPECT_EQ(ena(QStringLiteral(
                  "select count(*) from homa2.po116nhc l, homa2.ka116pal p, homa2.ka011nhc s "
                  "where l.sifra116=p.sifra116 and l.sifra011=s.sifra011 and p.code_116='P02' "
                  "and s.code_011 in ('ST00004','ST00008')")),
              QStringLiteral("2"));
    EXPECT_EQ(ena(QStringLiteral("select d.code_170 || '/' || nvl(to_char(s.sifra010),'-') from "
                                 "homa2.ka011nhc s, homa2.pr170dk0 d where d.sifra170=s.sifra170 "
                                 "and s.code_011='ST00008'")),
              QStringLiteral("DDV4/-"));
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa2.ka116pal where code_116='01'")),
              QStringLiteral("1")); // the target's own, untouched

    // a second refresh adds nothing, and says the same errors again
    osvezi();
    EXPECT_EQ(stevci(), (QStringList{"4", "", "1", "7", "", "4", "7", "", "5"}));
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
}

// Decimals and dates arrive equal; a report that cannot be saved is said and the journal line
// is still written.
TEST_F(Pal, VrednostiInPorocilo) {
    izvedi(QStringLiteral("update homa.ka011nhc set coef_011=1.25, datod011=to_date('07.03.2025 "
                          "08:09:10','DD.MM.YYYY HH24:MI:SS') where code_011='ST00008'"));
    seja->commit();
    QDir(fDelo.path()).mkpath(QStringLiteral("prenos/rezultati/napPalete.txt")); // a folder: the file cannot be
    pripravi({QStringLiteral("P02 STORITVE")});
    ui.okna.clear();
    osvezi();
    EXPECT_EQ(kvs->tabOsvPal.ed011N, QStringLiteral("1"));
    EXPECT_EQ(ena(QStringLiteral("select to_char(coef_011) || ' ' || to_char(datod011,'DD.MM.YYYY "
                                 "HH24:MI:SS') from homa2.ka011nhc where code_011='ST00008'")),
              QStringLiteral("1.25 07.03.2025 08:09:10"));
    EXPECT_EQ(ena(QStringLiteral("select to_char(datod011,'DD.MM.YYYY HH24:MI:SS') from "
                                 "homa2.ka011nhc where code_011='ST00008'")),
              ena(QStringLiteral("select to_char(datod011,'DD.MM.YYYY HH24:MI:SS') from "
                                 "homa.ka011nhc where code_011='ST00008'")));
    EXPECT_TRUE(ui.okna.contains(QStringLiteral("Napaka pri pisanju v LOG datoteko")))
        << ui.okna.join(u'\n').toStdString();
    EXPECT_TRUE(QString::fromLatin1(beriDatoteko(pot(QStringLiteral("dnevnik/ZEVO_SYS.LOG"))))
                    .contains(QStringLiteral(" REFRESH PALETE : ")));
}

// Installations mode: logged in as HOMA with HOMA2 the installation at hand, every statement
// names HOMA2; HOMA is not written.
TEST_F(Pal, NamestitveniNacin) {
    pripravi({QStringLiteral("P02 STORITVE")});
    const QString prej = ena(QStringLiteral("select count(*) from homa.ka116pal"));
    prijavi(QStringLiteral("HOMA"));
    kvs->currMoreInstall = true;
    kvs->currUserAsHoma = QStringLiteral("HOMA2");
    kvs->currUserAsRareri = QStringLiteral("RARERI2");
    kvs->tabOsvPal = {};
    kvs->pAutomatika = true;
    btOsvPALClick(*kvs);
    EXPECT_EQ(kvs->tabOsvPal.edPalN, QStringLiteral("1"));
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa2.ka116pal where code_116='P02'")),
              QStringLiteral("1"));
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa.ka116pal")), prej);
}

} // namespace
