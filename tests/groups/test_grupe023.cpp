// Groups 023 on real embedded installations: prepare on HOMA from a list of group codes, refresh
// on HOMA2, the sample's older copy (its own ids for groups and assignments, odd groups older,
// Z002 missing; the item HC00006 and the services ST00007-09, ST00014 missing there).
#include "../families/pomoc_druzine.h"
#include "grupe023.h"
#include "grupe_skupno.h"
#include "pomoc_grup.h"
#include "prijava.h"
#include "vgrajeno.h"

#include <QStringDecoder>

#include <set>

namespace {

class Grupe023 : public DruzinaTest {
protected:
    bool starejse() const override { return true; }
    void SetUp() override {
        DruzinaTest::SetUp();
        registrirajGrupe023();
    }
    void pripravi(const QStringList& kode) {
        prijavi(QStringLiteral("HOMA"));
        kvs->tabPripr023.meGrupInit023 = kode;
        kvs->p_autoPrepare = true;
        btShrInit023(*kvs);
        btPripravi023Click(*kvs);
        kvs->p_autoPrepare = false;
    }
    void osvezi(bool avtomatsko = true) {
        prijavi(QStringLiteral("HOMA2"));
        kvs->pAutomatika = avtomatsko;
        btOsvezi023Click(*kvs);
    }
    std::multiset<QString> vrstice(const char* datoteka, const QStringList& polja) {
        return vrsticeDBF(pot(QStringLiteral("prenos/") + QLatin1String(datoteka)), polja);
    }
    std::multiset<QString> izBaze(const QString& sql) { return vrsticeBaze(seja.get(), sql); }
    QStringList stevci() const {
        const TabOsvezi023& s = kvs->tabOsvezi023;
        return {s.ed023Vseh + u'/' + s.ed023Novih + u'/' + s.ed023Popr + u'/' + s.ed023Nap,
                s.edPo011Vseh + u'/' + s.edPo011Novih + u'/' + s.edPo011Popr + u'/' + s.edPo011Nap,
                s.edPo023Vseh + u'/' + s.edPo023Novih + u'/' + s.edPo023Popr + u'/' + s.edPo023Nap};
    }
    QString porocilo() {
        QStringDecoder d("windows-1250");
        return d.decode(beriDatoteko(pot(QStringLiteral("prenos/rezultati/napGrupe023.txt"))));
    }
    // the assignments of the listed groups, by codes, from an installation
    QString postavke(const char* shema) {
        return QStringLiteral(
                   "select g.code_023 || '|' || h.code_055 || '|' || nvl(to_char(p.ordin011),'') "
                   "|| '|' || to_char(p.card_011) || '|' || p.stat_011 from %1.po011hc0 p, "
                   "%1.ka023grp g, %1.ka055hc0 h where g.sifra023=p.sifra023 and "
                   "h.sifra055=p.sifra055 and g.code_023 in ('Z001','Z002','Z003','Z01')")
            .arg(QLatin1String(shema));
    }
};

TEST(Grupe023Seznam, KodeInVejice) {
    TUIStoritveTest ui;
    TKVS k(ui);
    const struct {
        QStringList vrstice;
        const char* seznam;
    } primeri[] = {
        {{"A", "B"}, ",A,B,"}, {{" A ", "", "B"}, ",A,,B,"}, {{}, ","}, {{"Z0'1"}, ",Z0'1,"}};
    for (const auto& p : primeri) {
        k.tabPripr023.meGrupInit023 = p.vrstice;
        EXPECT_EQ(preberi023Init(k), QLatin1String(p.seznam)) << p.seznam;
    }
}

// Whole codes: Z01 is not XZ01; a group without a code never travels; a quote in a code is a
// code, not SQL.
TEST_F(Grupe023, Izbor) {
    pripravi({QStringLiteral("Z01"), QString(), QStringLiteral("Z0'1")});
    EXPECT_EQ(vrstice("xgk23grp.dbf", {"CODE_023"}), (std::multiset<QString>{"Z01"}));
    const auto h = vrstice("xgp11hc0.dbf", {"CODE_023"});
    EXPECT_EQ(std::set<QString>(h.begin(), h.end()), (std::set<QString>{"Z01"}));
}

TEST_F(Grupe023, KonecKoncu) {
    pripravi({QStringLiteral("Z001"), QStringLiteral("Z002"), QStringLiteral("Z003"),
              QStringLiteral("Z01")});
    // by codes against the source: integers in decimal, an empty ordinal for a null one
    EXPECT_EQ(vrstice("xgp11hc0.dbf", {"CODE_023", "CODE_055", "ORDIN011", "CARD_011", "STAT_011"}),
              izBaze(postavke("homa")));
    EXPECT_EQ(vrstice("xgp23grp.dbf", {"CODE_023", "CODE_011", "STAT_023"}),
              izBaze(QStringLiteral(
                  "select g.code_023 || '|' || s.code_011 || '|' || p.stat_023 from "
                  "homa.po023grp p, homa.ka023grp g, homa.ka011nhc s where g.sifra023=p.sifra023 "
                  "and s.sifra011=p.sifra011 and g.code_023 in ('Z001','Z002','Z003','Z01')")));
    for (const QString& v : vrstice("xgk23grp.dbf", {"SIFRA023", "DATUMIPL", "DATUMCRE"})) {
        EXPECT_FALSE(v.contains(u'.')) << v;
        EXPECT_EQ(v.section(u'|', 1).size(), 17 + 1 + 17) << v;
    }
    osvezi();
    // Z002 new, Z001, Z003 and Z01 older there; Z002's five items new; HC00006 (on an active and
    // an inactive assignment) and Z002's services ST00007, ST00008 missing there
    EXPECT_EQ(stevci(), (QStringList{"4/1/3/", "16/5//2", "11///2"}));
    const QString sp(16, u' ');
    EXPECT_EQ(porocilo(),
              QStringLiteral("NAPAKA : NE OBSTAJA HC HC00006\r\nNAPAKA : NE OBSTAJA HC "
                             "HC00006\r\nNAPAKA : NE OBSTAJA STORITEV ST00007\r\nNAPAKA : NE "
                             "OBSTAJA STORITEV ST00008\r\n\r\n") +
                  sp + QStringLiteral("tabela\t") + QString(13, u' ') +
                  QStringLiteral("vseh\tnovih\tpopr\tnapak\r\n") + sp + QString(94, u'-') +
                  QStringLiteral("\r\n") + sp + QStringLiteral("KA023GRP      \t4\t1\t3\t\r\n") +
                  sp + QStringLiteral("PO023GRP \t11\t0\t0\t2\r\n") + sp +
                  QStringLiteral("PO011HC0 \t16\t5\t0\t2\r\n\r\n"));
    EXPECT_TRUE(QString::fromLatin1(beriDatoteko(pot(QStringLiteral("dnevnik/ZEVO_SYS.LOG"))))
                    .contains(QStringLiteral(" REFRESH GRUPE023 : \r\n")));
    // registered as every family is: its rows with errors make it "D"
    EXPECT_EQ(ena(QStringLiteral("select napakekvs from zevo_util.zevo_kvs where "
                                 "vrstakvs='GRUPE023'")),
              QStringLiteral("D"));
    // the assignments under HOMA2's own ids, by codes: all but the two of the missing item
    const auto cilj = izBaze(postavke("homa2")), vir = izBaze(postavke("homa"));
    EXPECT_EQ(cilj.size() + 2, vir.size());
    for (const QString& v : cilj)
        EXPECT_TRUE(vir.count(v)) << v;
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa2.ka023grp where code_023='Z002' and "
                                 "sifra023>200")),
              QStringLiteral("1"));

    // again: nothing new; the group the first run inserted has no timestamp yet, nor have the
    // assignments it inserted (the Part's rules)
    osvezi();
    EXPECT_EQ(stevci(), (QStringList{"4//1/", "16//5/2", "11///2"}));
    osvezi();
    EXPECT_EQ(stevci(), (QStringList{"4///", "16//5/2", "11///2"}));
}

// Missing codes in an interactive run: a message box per code (for items only of active
// assignments), the error box counting them all; a failed insert answered "&Ne" leaves the later
// step untouched and the report written.
TEST_F(Grupe023, NapakeInteraktivno) {
    izvedi(QStringLiteral("update homa.po011hc0 set stat_011='0' where sifra055=6 and "
                          "sifra023=(select sifra023 from homa.ka023grp where code_023='Z01')"));
    seja->commit();
    pripravi({QStringLiteral("Z001"), QStringLiteral("Z002"), QStringLiteral("Z003"),
              QStringLiteral("Z01")});
    osvezi(false);
    // HC00006 on an active (Z001) and an inactive (Z01) assignment: one box, both counted
    EXPECT_EQ(ui.okna.filter(QStringLiteral("NE OBSTAJA")),
              (QStringList{QStringLiteral("NAPAKA : NE OBSTAJA HC HC00006"),
                           QStringLiteral("NAPAKA : NE OBSTAJA STORITEV ST00007"),
                           QStringLiteral("NAPAKA : NE OBSTAJA STORITEV ST00008")}));
    EXPECT_EQ(kvs->tabOsvezi023.edPo011Nap, QStringLiteral("2"));
    EXPECT_TRUE(porocilo().startsWith(QStringLiteral("\r\n"))); // no memo lines in this mode

    izvedi(QStringLiteral("delete from homa2.po011hc0 where sifra023=(select sifra023 from "
                          "homa2.ka023grp where code_023='Z002')"));
    seja->commit();
    auto* z = dynamic_cast<TVgrajenoZaledje*>(seja->zaledje());
    vgrajeno::ustvariProzilec(*z, QStringLiteral("HOMA2"), QStringLiteral("ZZ_PO011"),
                              QStringLiteral("PO011HC0"), QStringLiteral("BEFORE INSERT"),
                              QStringLiteral("SELECT RAISE(ABORT, 'zavrnjena postavka')"));
    ui.okna.clear();
    ui.odgovori = {gumb::rNe};
    osvezi(false);
    EXPECT_EQ(kvs->tabOsvezi023.edPo011Nap, QStringLiteral("2")); // HC00006, then Z002's insert
    EXPECT_TRUE(kvs->tabOsvezi023.edPo023Vseh.isEmpty());
    const QString r = porocilo();
    EXPECT_TRUE(r.startsWith(QStringLiteral("PO011HC0:"))) << r.toStdString();
    EXPECT_TRUE(r.contains(QStringLiteral("PO023GRP \t0\t0\t0\t\r\n")));
    EXPECT_TRUE(ui.okna.contains(QStringLiteral("PREGLED:") + pot(QStringLiteral("prenos/rezultati/napGrupe023.txt"))));
}

} // namespace
