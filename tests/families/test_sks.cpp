// The common code lists end to end on real embedded installations: prepare on HOMA (source),
// refresh on HOMA2 (target, an older and partly different copy); generirajDBF and the filter.
#include "generiraj.h"
#include "manifest.h"
#include "pomoc_druzine.h"
#include "sks.h"
#include "tabele.h"
#include "vgrajeno.h"

#include <QRegularExpression>

namespace {

class Sks : public DruzinaTest {
protected:
    void pripravi() {
        prijavi(QStringLiteral("HOMA"));
        btPripravaSKSClick(*kvs);
    }

    // The target older than the source: a header and its values missing, values of another
    // header missing, changed texts, a key held with a trailing blank.
    void razlicnaCilj() {
        for (const char* sql : {
                 "delete from homa2.kg000ss0 where sifra000 in ('S0002','S0003')",
                 "delete from homa2.ka000hed where sifra000='S0003'",
                 "update homa2.ka000hed set desc_000='staro' where sifra000='S0004'",
                 "update homa2.kg000ss0 set opis_000='staro' where sifra000='S0005' and "
                 "kljuc000='K01'",
                 "update homa2.kg000ss0 set kljuc000='K02 ', opis1000='x' where sifra000='S0006' "
                 "and kljuc000='K02'",
             })
            izvedi(QString::fromLatin1(sql));
        seja->commit();
    }

    QStringList stevci() const {
        const TabOsveziSKS& s = kvs->tabOsveziSKS;
        return {s.edStGlSKS, s.edInsGlSKS, s.edUpdGlSKS, s.edErrGlSKS,
                s.edStVrSKS, s.edInsVrSKS, s.edUpdVrSKS, s.edErrVrSKS};
    }

    // What a refresh must make equal: the prepared headers and values, by code.
    QString vsebina(const char* shema) {
        const QString h = QLatin1String(shema);
        TPoizvedba q(seja.get());
        QStringList r;
        q.sqlNastavi(QStringLiteral("select sifra000,dol__000,desc_000,prod1000,prod2000,prod3000,"
                                    "prod4000 from %1.ka000hed where type_000='S' and "
                                    "stat_000='1' order by sifra000")
                         .arg(h));
        for (q.odpri(); !q.eof(); q.naslednja())
            r << QStringLiteral("%1|%2|%3|%4|%5|%6|%7")
                     .arg(q.tekst(0), q.tekst(1), q.tekst(2), q.tekst(3), q.tekst(4), q.tekst(5),
                          q.tekst(6));
        q.zapri();
        q.sqlNastavi(
            QStringLiteral("select sifra000,rtrim(kljuc000),opis_000,opis1000 from %1.kg000ss0 "
                           "where stat_000='1' and sifra000 in (select sifra000 from %1.ka000hed "
                           "where type_000='S' and stat_000='1') order by sifra000,kljuc000")
                .arg(h));
        for (q.odpri(); !q.eof(); q.naslednja())
            r << QStringLiteral("%1|%2|%3|%4").arg(q.tekst(0), q.tekst(1), q.tekst(2), q.tekst(3));
        q.zapri();
        return r.join(u'\n');
    }
    QString rezultat() {
        return QString::fromLatin1(beriDatoteko(pot(QStringLiteral("prenos/rezultati/SKS.rez"))));
    }
};

// The DBF made from the data dictionary: each column type's field, POPRAVI first, CODE_055 for
// PR908CXR only, a DBT with a memo field; a table the dictionary does not show, or one the DBF
// cannot hold, gives its message and no file.
TEST_F(Sks, GenerirajDBF) {
    izvedi(QStringLiteral("create table homa.zz_vrste (a number(5), b number(12,2), c number, "
                          "d integer, e date, f char(1), g varchar2(4000), h clob, i long, "
                          "j blob)"));
    QStringList stolpci;
    for (int i = 0; i < 130; ++i)
        stolpci << QStringLiteral("s%1 number(5)").arg(i);
    izvedi(QStringLiteral("create table homa.zz_siroka (%1)").arg(stolpci.join(u',')));
    seja->commit();
    prijavi(QStringLiteral("HOMA"));
    ASSERT_TRUE(generirajDBF(*kvs, QStringLiteral("HOMA"), QStringLiteral("ZZ_VRSTE")));
    kvs->taDBF.Close();
    TXBase t;
    t.setFilename(pot(QStringLiteral("prenos/ZZ_VRSTE.DBF")));
    t.Open();
    QStringList polja;
    t.DBFExtractStruct(&polja, false);
    t.Close();
    // numbers carry a sign (and a point); plain NUMBER and INTEGER take the data length
    EXPECT_EQ(polja,
              (QStringList{"POPRAVI=C1,0", "A=C6,0", "B=C14,0", "C=C23,0", "D=C23,0", "E=C19,0",
                           "F=C1,0", "G=C255,0", "H=M10,0", "I=M10,0", "J=M10,0"}));
    EXPECT_TRUE(QFileInfo::exists(pot(QStringLiteral("prenos/ZZ_VRSTE.DBT"))));

    ASSERT_TRUE(generirajDBF(*kvs, QStringLiteral("HOMA"), QStringLiteral("PR908CXR")));
    kvs->taDBF.Close();
    t.setFilename(pot(QStringLiteral("prenos/PR908CXR.DBF")));
    t.Open();
    EXPECT_EQ(t.GetFieldName(t.FieldCount()), QStringLiteral("CODE_055"));
    EXPECT_FALSE(QFileInfo::exists(pot(QStringLiteral("prenos/PR908CXR.DBT"))));
    t.Close();

    for (const auto& [tabela, sporocilo] :
         {std::pair{"NI_TABELE", "nima stolpcev"}, std::pair{"ZZ_SIROKA", "ima 130 stolpcev"},
          std::pair{"ZZ_VRSTE", ""}}) {
        if (!*sporocilo) continue;
        ui.okna.clear();
        EXPECT_FALSE(generirajDBF(*kvs, QStringLiteral("homa"), QLatin1String(tabela)));
        EXPECT_FALSE(generirajDBF(*kvs, QStringLiteral("HOMA"), QLatin1String(tabela)));
        EXPECT_TRUE(ui.okna.join(u'\n').contains(QLatin1String(sporocilo)))
            << ui.okna.join(u'\n').toStdString();
        EXPECT_FALSE(QFileInfo::exists(pot(QStringLiteral("prenos/%1.DBF").arg(tabela))));
    }
}

// The filter: patterns bound, blanks around them ignored, every pattern of a long list taken,
// a quote only a character, an empty filter nothing.
TEST_F(Sks, Filter) {
    prijavi(QStringLiteral("HOMA"));
    QStringList dolg;
    for (int i = 1; i <= 40; ++i)
        dolg << QStringLiteral("S%1").arg(i, 4, 10, QLatin1Char('0'));
    const struct {
        QString filter;
        int vrstic;
    } primeri[] = {
        {QStringLiteral("S000%,S001%"), 19},
        {QStringLiteral(" S000% , S001% "), 19},
        {QStringLiteral("S000%,S001%,"), 19},
        {QStringLiteral("%"), 30},
        {QString(), 0},
        {QStringLiteral("S0001' or '1'='1"), 0},
        {dolg.join(u','), 30},
    };
    for (const auto& p : primeri) {
        const TFilter f = filterVzorcev(p.filter, QStringLiteral("sifra000"));
        TPoizvedba q(seja.get());
        q.sqlNastavi(QStringLiteral("select count(*) from homa.ka000hed where ") + f.pogoj);
        f.nastavi(q);
        q.odpri();
        EXPECT_EQ(q.tekst(0).toInt(), p.vrstic) << p.filter.toStdString();
    }
    EXPECT_GT(dolg.join(u',').size(), 100);
}

// Prepare, check only, refresh, refresh again: exact counters and result lines, the target
// equal to the source by codes afterwards (long texts whole, a key with a trailing blank found
// and updated), journal and registry.
TEST_F(Sks, PripravaInOsvezevanje) {
    // a negative number as wide as its column: the field holds its sign too
    izvedi(QStringLiteral("update homa.ka000hed set dol__000=-9999 where sifra000='S0004'"));
    seja->commit();
    pripravi();
    EXPECT_EQ(kvs->tabPripravaSKS.edGlav, QStringLiteral("27")); // type 'U' headers stay
    EXPECT_EQ(kvs->tabPripravaSKS.edVred, QStringLiteral("126"));
    EXPECT_TRUE(kvs->tabPripravaSKS.btPripravaSKSEnabled);
    TManifestPrenosa m;
    ASSERT_TRUE(m.preberi(pot(QStringLiteral("prenos"))));
    EXPECT_TRUE(m.najdi(QStringLiteral("KG000SS0.DBF")));
    EXPECT_TRUE(m.najdi(QStringLiteral("ZEVOMEMO.txt"))); // the long texts

    razlicnaCilj();
    prijavi(QStringLiteral("HOMA2"));
    const QString pred = vsebina("homa2");
    const QStringList pricakovani{"27", "1", "1", "", "126", "9", "2", ""};
    kvs->tabOsveziSKS.cbSKSsamoPreverjanje = true;
    btOsveziSKSClick(*kvs);
    EXPECT_EQ(stevci(), pricakovani);
    EXPECT_EQ(vsebina("homa2"), pred);
    const QString preverjanje = rezultat();

    kvs->tabOsveziSKS.cbSKSsamoPreverjanje = false;
    ui.sporocila.clear();
    btOsveziSKSClick(*kvs);
    EXPECT_EQ(stevci(), pricakovani);
    EXPECT_EQ(rezultat(), preverjanje);
    EXPECT_EQ(vsebina("homa2"), vsebina("homa"));
    const QString rez = rezultat();
    for (const char* v :
         {"Skupni \x8aifranti\r\n", "NOVO: S0003\r\n", "POPR: S0004\r\n", "NOVO: S0002  K01\r\n",
          "POPR: S0005  K01\r\n       OPIS_000 staro:staro  novo:", "POPR: S0006  K02\r\n"})
        EXPECT_TRUE(rez.contains(QLatin1String(v))) << v << "\n" << rez.toStdString();
    EXPECT_EQ(ena(QStringLiteral("select kljuc000||'|'||opis1000 from homa2.kg000ss0 where "
                                 "sifra000='S0006' and rtrim(kljuc000)='K02'")),
              ena(QStringLiteral("select 'K02 |'||opis1000 from homa.kg000ss0 where "
                                 "sifra000='S0006' and kljuc000='K02'")));
    // new values numbered by the target's sequence
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa2.kg000ss0 where id___000 is null")),
              QStringLiteral("0"));
    ASSERT_EQ(ui.sporocila.size(), 1);
    EXPECT_TRUE(ui.sporocila[0].startsWith(
        QStringLiteral("Konec osveževanja SKUPNIH ŠIFRANTOV .       PREGLED?")));
    const QString dnevnik =
        QString::fromLatin1(beriDatoteko(pot(QStringLiteral("dnevnik/ZEVO_SYS.LOG"))));
    EXPECT_TRUE(dnevnik.contains(QStringLiteral("  REFRESH: HOMA2  HOMA.KA000HED  INS:1  UPD:1  "
                                                "ERR:\r\n                     HOMA2  "
                                                "HOMA.KG000SS0  INS:9  UPD:2  ERR:")))
        << dnevnik.toStdString();
    EXPECT_EQ(ena(QStringLiteral("select count(*) from zevo_util.zevo_kvs where vrstakvs='SKS' "
                                 "and napakekvs='N'")),
              QStringLiteral("1"));
    EXPECT_TRUE(kvs->tabOsveziSKS.btOsveziSKSEnabled);

    // a second refresh: nothing new or changed, nothing asked; "Osveži" pressed again from its
    // message rounds starts nothing; the path field elsewhere than the transfer set takes the
    // result file, the set is read where it is
    ui.sporocila.clear();
    ui.okna.clear();
    ui.obObdelavi = [this] { btOsveziSKSClick(*kvs); };
    kvs->tabOsveziSKS.edPotSKS = pot(QStringLiteral("drugje/"));
    btOsveziSKSClick(*kvs);
    ui.obObdelavi = nullptr;
    EXPECT_EQ(stevci(), (QStringList{"27", "", "", "", "126", "", "", ""}));
    EXPECT_TRUE(ui.sporocila.isEmpty());
    // read in bulk: an unchanged row costs no round trip
    EXPECT_EQ(kvs->p_krogiTeka.vrstic[1], 153u);
    EXPECT_EQ(kvs->p_krogiTeka.krogov[1], 0u);
    EXPECT_EQ(ena(QStringLiteral("select count(*) from zevo_util.zevo_kvs where vrstakvs='SKS'")),
              QStringLiteral("3"));
    EXPECT_TRUE(QFileInfo::exists(pot(QStringLiteral("drugje/rezultati/SKS.rez"))));
}

// The target read in bulk answers as the look-ups row by row do: keys with trailing blanks, an
// inactive and an active value under one key, inactive headers, missing rows.
TEST_F(Sks, BranjeVCelotiKotPoVrsticah) {
    pripravi();
    razlicnaCilj();
    for (const char* sql : {
             "update homa2.ka000hed set stat_000='0' where sifra000='S0007'",
             "update homa2.kg000ss0 set kljuc000='K01  ', stat_000='0', opis_000='neaktivna' "
             "where sifra000='S0008' and kljuc000='K01'",
             "insert into homa2.kg000ss0 (id___000,sifra000,kljuc000,opis_000,opis1000,stat_000) "
             "select 90000,sifra000,'K01',opis_000,opis1000,'1' from homa.kg000ss0 where "
             "sifra000='S0008' and kljuc000='K01'",
             "update homa2.kg000ss0 set stat_000='0' where sifra000='S0009' and kljuc000='K02'",
         })
        izvedi(QString::fromLatin1(sql));
    seja->commit();
    prijavi(QStringLiteral("HOMA2"));
    kvs->tabOsveziSKS.cbSKSsamoPreverjanje = true;
    QStringList izid[2];
    for (bool poVrsticah : {false, true}) {
        kvs->p_branjePoVrsticah = poVrsticah;
        btOsveziSKSClick(*kvs);
        izid[poVrsticah] = stevci() << rezultat();
    }
    EXPECT_EQ(izid[0], izid[1]);
    EXPECT_EQ(izid[0].mid(0, 8), (QStringList{"27", "2", "1", "", "126", "9", "2", ""}));
}

// Into the sample's older copy: whatever the copy lacks or holds older arrives, texts of 255
// and 256 characters whole, a key held with a trailing blank stays the target's row, and an
// inactive value whose texts are the source's stays as it is.
class SksStarejsa : public Sks {
protected:
    bool starejse() const override { return true; }
};

TEST_F(SksStarejsa, VStarejsoKopijo) {
    pripravi();
    prijavi(QStringLiteral("HOMA2"));
    ASSERT_NE(vsebina("homa2"), vsebina("homa"));
    btOsveziSKSClick(*kvs);
    EXPECT_EQ(kvs->tabOsveziSKS.edErrGlSKS + kvs->tabOsveziSKS.edErrVrSKS, QString());
    EXPECT_NE(kvs->tabOsveziSKS.edInsGlSKS, QString());
    EXPECT_NE(kvs->tabOsveziSKS.edUpdGlSKS, QString());
    EXPECT_NE(kvs->tabOsveziSKS.edInsVrSKS, QString());
    EXPECT_NE(kvs->tabOsveziSKS.edUpdVrSKS, QString());
    QStringList izvor = vsebina("homa").split(u'\n');
    const qsizetype i = izvor.indexOf(QRegularExpression(QStringLiteral("^S0005\\|K01\\|.*")));
    ASSERT_GE(i, 0);
    izvor.removeAt(i);
    EXPECT_EQ(vsebina("homa2"), izvor.join(u'\n'));
    for (const char* k : {"K01", "K02"})
        EXPECT_EQ(ena(QStringLiteral("select length(opis_000) from homa2.kg000ss0 where "
                                     "sifra000='S0001' and kljuc000='%1'")
                          .arg(QLatin1String(k))),
                  QLatin1String(k) == QLatin1String("K01") ? QStringLiteral("255")
                                                           : QStringLiteral("256"));
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa2.kg000ss0 where sifra000='S0007' and "
                                 "kljuc000='K04 '")),
              QStringLiteral("1"));
    EXPECT_EQ(ena(QStringLiteral("select stat_000 from homa2.kg000ss0 where sifra000='S0006' and "
                                 "kljuc000='K02'")),
              QStringLiteral("1"));
}

// A text the set's code page cannot carry is an error of its row at preparation, said once.
TEST_F(Sks, NezapisljiviZnaki) {
    izvedi(QStringLiteral("update homa.ka000hed set desc_000='Жито' where sifra000='S0001'"));
    seja->commit();
    pripravi();
    EXPECT_TRUE(ui.okna.join(u'\n').contains(
        QStringLiteral("HOMA.KA000HED: v 1 vrsticah so znaki, ki jih kodna stran")))
        << ui.okna.join(u'\n').toStdString();
    EXPECT_TRUE(kvs->p_napakaTeka);
    EXPECT_EQ(kvs->tabPripravaSKS.edGlav, QStringLiteral("27"));
}

// A header insert that fails (the target's header is inactive, so the look-up misses it and
// the key collides): counted, reported with the reason, asked; "&Ne" ends the run after that
// row, the rows before stay, and the run is "D".
TEST_F(Sks, NapakaVprasanjeInPrekinitev) {
    pripravi();
    izvedi(QStringLiteral("update homa2.ka000hed set stat_000='0' where sifra000='S0007'"));
    izvedi(QStringLiteral("delete from homa2.ka000hed where sifra000 in ('S0005','S0009')"));
    seja->commit();
    prijavi(QStringLiteral("HOMA2"));
    ui.odgovori = {gumb::rNe};
    btOsveziSKSClick(*kvs);
    EXPECT_EQ(stevci().mid(0, 4), (QStringList{"7", "2", "", "1"}));
    EXPECT_EQ(kvs->tabOsveziSKS.edStVrSKS, QString()); // the values never ran
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa2.ka000hed where sifra000='S0005'")),
              QStringLiteral("1"));
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa2.ka000hed where sifra000='S0009'")),
              QStringLiteral("0"));
    ASSERT_FALSE(ui.sporocila.isEmpty());
    EXPECT_TRUE(ui.sporocila[0].startsWith(QStringLiteral("NAPAKA \r\n")));
    EXPECT_TRUE(rezultat().contains(QStringLiteral("NAPAKA: dodajanje glaveS0007\r\n")));
    EXPECT_TRUE(
        ui.okna.join(u'\n').contains(QStringLiteral("NAPAKA pri osveževanju SKUPNIH ŠIFRANTOV!")));
    EXPECT_EQ(ena(QStringLiteral("select count(*) from zevo_util.zevo_kvs where vrstakvs='SKS' "
                                 "and napakekvs='D'")),
              QStringLiteral("1"));

    // with "brez sporočil" the same error is counted and reported, and nothing is asked
    ui.sporocila.clear();
    kvs->tabOsveziSKS.cbBrez = true;
    btOsveziSKSClick(*kvs);
    EXPECT_EQ(kvs->tabOsveziSKS.edErrGlSKS, QStringLiteral("1"));
    EXPECT_EQ(kvs->tabOsveziSKS.edStVrSKS, QStringLiteral("126"));
    EXPECT_FALSE(ui.sporocila.join(u'\n').contains(QStringLiteral("NAPAKA \r\n")));
}

// A value update the target refuses (a trigger): counted in the values' errors, the result line
// with the reason, a warning; with "brez sporočil" no dialog, and the rows after it go on.
TEST_F(Sks, ZavrnjenPopravekVrednosti) {
    pripravi();
    izvedi(QStringLiteral("update homa2.kg000ss0 set opis_000='staro' where sifra000='S0005' "
                          "and kljuc000='K01'"));
    izvedi(QStringLiteral("delete from homa2.kg000ss0 where sifra000='S0006'"));
    seja->commit();
    vgrajeno::ustvariProzilec(*dynamic_cast<TVgrajenoZaledje*>(seja->zaledje()),
                              QStringLiteral("HOMA2"), QStringLiteral("ZZ_ZAVRNI"),
                              QStringLiteral("KG000SS0"), QStringLiteral("BEFORE UPDATE"),
                              QStringLiteral("SELECT RAISE(ABORT, 'zavrnjeno')"));
    prijavi(QStringLiteral("HOMA2"));
    kvs->tabOsveziSKS.cbBrez = true;
    btOsveziSKSClick(*kvs);
    EXPECT_EQ(stevci().mid(4), (QStringList{"126", "4", "1", "1"})); // S0006: four active
    EXPECT_TRUE(rezultat().contains(QStringLiteral("NAPAKA: popravljanje S0005  K01\r\n")))
        << rezultat().toStdString();
    EXPECT_TRUE(rezultat().contains(QStringLiteral("zavrnjeno")));
    EXPECT_TRUE(ui.sporocila.filter(QStringLiteral("zavrnjeno")).isEmpty());
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa2.kg000ss0 where sifra000='S0006'")),
              QStringLiteral("4"));
}

// Replication prepares headers of every type but values of type-'S' headers only.
TEST_F(Sks, Replikacija) {
    prijavi(QStringLiteral("HOMA"));
    kvs->p_replikacija = true;
    btPripravaSKSClick(*kvs);
    EXPECT_EQ(kvs->tabPripravaSKS.edGlav, QStringLiteral("30"));
    EXPECT_EQ(kvs->tabPripravaSKS.edVred, QStringLiteral("126"));
}

// "Prekini" at the first message round of the values: the rows before stay applied, the journal
// and the registry still get the run.
TEST_F(Sks, PrekinitevPustiZapisano) {
    pripravi();
    izvedi(QStringLiteral("delete from homa2.kg000ss0"));
    seja->commit();
    prijavi(QStringLiteral("HOMA2"));
    ui.obObdelavi = [this] {
        if (!kvs->tabOsveziSKS.edStVrSKS.isEmpty()) kvs->pKonec = true;
    };
    btOsveziSKSClick(*kvs);
    EXPECT_EQ(kvs->tabOsveziSKS.edStVrSKS, QStringLiteral("100"));
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa2.kg000ss0")), QStringLiteral("100"));
    EXPECT_TRUE(QString::fromLatin1(beriDatoteko(pot(QStringLiteral("dnevnik/ZEVO_SYS.LOG"))))
                    .contains(QStringLiteral("HOMA.KG000SS0  INS:100")));
    EXPECT_EQ(ena(QStringLiteral("select count(*) from zevo_util.zevo_kvs where vrstakvs='SKS'")),
              QStringLiteral("1"));
}

// The exit paths: a missing values table ("ne obstaja", nothing written, refused: registry "D") and a
// look-up that raises both leave "Osveži" enabled and the tables closed.
TEST_F(Sks, IzhodnePoti) {
    pripravi();
    prijavi(QStringLiteral("HOMA2"));
    const auto zaprti = [&] {
        for (const char* ime : {"prenos/KA000HED.DBF", "prenos/KG000SS0.DBF"}) {
            TXBase t;
            t.setFilename(pot(QLatin1String(ime)));
            EXPECT_NO_THROW(t.Open()) << ime; // exclusively: nobody holds it
        }
    };
    QFile::rename(pot(QStringLiteral("prenos/KG000SS0.DBF")), pot(QStringLiteral("prenos/x.DBF")));
    btOsveziSKSClick(*kvs);
    EXPECT_TRUE(ui.okna.join(u'\n').contains(QStringLiteral("KG000SS0.dbf ne obstaja")));
    EXPECT_TRUE(kvs->tabOsveziSKS.btOsveziSKSEnabled);
    EXPECT_EQ(ena(QStringLiteral("select napakekvs from zevo_util.zevo_kvs where vrstakvs='SKS'")),
              QStringLiteral("D"));
    EXPECT_EQ(rezultat(), QStringLiteral("Skupni \x8aifranti\r\n"));
    QFile::rename(pot(QStringLiteral("prenos/x.DBF")), pot(QStringLiteral("prenos/KG000SS0.DBF")));
    zaprti();

    izvedi(QStringLiteral("drop table homa2.kg000ss0"));
    seja->commit();
    EXPECT_ANY_THROW(btOsveziSKSClick(*kvs));
    EXPECT_TRUE(kvs->tabOsveziSKS.btOsveziSKSEnabled);
    EXPECT_FALSE(kvs->taDBF.Active());
    zaprti();
}

} // namespace
