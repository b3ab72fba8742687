// The structure editors' models on a real embedded installation (the sample schema and a scratch
// table of special types), driven through their events without a window.
#include "../app/pomoc_app.h"
#include "osvezevanje.h"
#include "priprava.h"
#include "urejevalnik.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace {

class Urejevalnik : public KontekstTest {
protected:
    void SetUp() override {
        KontekstTest::SetUp();
        izvedi(QStringLiteral(
            "create table homa.zz_tipi (n1 number, n2 number(10), n3 number(12,2), i1 integer, "
            "d1 date, t1 timestamp, c1 clob, l1 long, v1 varchar2(255), v2 varchar2(4000), "
            "dolgoime_1234 varchar2(5))"));
        seja->commit();
        kvs->FormCreate({}); // the settings' aliases
        prijaviKot(*kvs, QStringLiteral("HOMA"));
    }
    template <class M> void tabela(M& m, const char* ime) {
        m.edUser = QStringLiteral("homa");
        edUserExit(*kvs, m);
        edTabelaEnter(*kvs, m);
        m.edTabela = QLatin1String(ime);
        edTabelaExit(m);
        edTabelaChange(*kvs, m);
    }
    static const TVrsticaMreze* vrstica(const TUrejevalnik& m, const char* kolona) {
        for (const TVrsticaMreze& v : m.sgCol)
            if (v.kolona == QLatin1String(kolona)) return &v;
        return nullptr;
    }
    static QString polje(const TUrejevalnik& m, const char* ime) {
        for (const tipDBFStruktura& p : m.prAStr)
            if (p.polje == QLatin1String(ime)) return p.tip + QString::number(p.dolzina);
        return {};
    }
    static QString vrsticaBesedila(const TUrejevalnik& m, const char* kolona) {
        for (const QString& v : m.mePregled)
            if (v.startsWith(QLatin1String(kolona) + u',')) return v;
        return {};
    }
};

// KA061GRP's proposals: its id the auto field, its status transferred but not updated, the
// audit columns left out (both in with replication), the key the last CODE_ column.
TEST_F(Urejevalnik, PredlogiKA061GRP) {
    for (bool repl : {false, true}) {
        kvs->currReplikacija = repl;
        TfmNastavi m;
        FormCreate(*kvs, m);
        EXPECT_TRUE(m.edUserSeznam.contains(QStringLiteral("HOMA")));
        EXPECT_EQ(m.sgColGlava.size(), 9);
        tabela(m, "ka061grp");
        EXPECT_TRUE(m.edTabelaSeznam.contains(QStringLiteral("KA061GRP")));
        EXPECT_EQ(m.edTabela, QStringLiteral("KA061GRP"));
        EXPECT_EQ(m.edAuto, QStringLiteral("SIFRA061"));
        EXPECT_TRUE(m.meSekvencaVisible);
        EXPECT_EQ(
            m.meSekvenca,
            (QStringList{"begin", ":naslednji:=", "   homa.getSequence('KA061GRP');", "end;"}));
        EXPECT_EQ(m.meKljuc, QStringList{QStringLiteral("CODE_061 VARCHAR2")});
        const auto pr = [&](const char* k) {
            const TVrsticaMreze* v = vrstica(m, k);
            return v ? v->pr + v->upd : QStringLiteral("?");
        };
        EXPECT_EQ(pr("SIFRA061"), QStringLiteral("  "));
        EXPECT_EQ(pr("STAT_061"), repl ? QStringLiteral("++") : QStringLiteral("+ "));
        EXPECT_EQ(pr("DATUMIPL"), repl ? QStringLiteral("++") : QStringLiteral("  "));
        EXPECT_EQ(pr("DESC_061"), QStringLiteral("++"));
    }
}

// One table of cases: the grid's length and scale, the type word and the DBF field of either
// editor; a type the transfer cannot carry proposed off and named.
TEST_F(Urejevalnik, TipiInPolja) {
    TfmNastavi m;
    FormCreate(*kvs, m);
    tabela(m, "zz_tipi");
    EXPECT_EQ(m.edAuto, QString()); // no digit: XXXXXXXX, no such column
    EXPECT_TRUE(ui.okna.join(u'\n').contains(QStringLiteral("T1 (TIMESTAMP)")))
        << ui.okna.join(u'\n').toStdString();
    TfmNastMast d;
    FormCreate(*kvs, d);
    tabela(d, "zz_tipi");
    // the long name is the operator's to fix: left out here, its check has its own test
    sgColClick(m, 10, 0);
    sgColClick(d, 10, 0);
    btPripraviClick(*kvs, m);
    btPripraviClick(*kvs, d);
    EXPECT_TRUE(m.btShraniEnabled) << ui.okna.join(u'\n').toStdString();
    const struct {
        const char* kolona;
        const char* mreza;      // PR UPD | length | scale
        const char* vrsticaStr; // the general structure's line
        const char* polje;      // general DBF field
        const char* poljeMst;   // master/detail DBF field
    } primeri[] = {
        {"N1", "+ |22|", "N1,,NUMBER,22,,,,", "C23", "C23"}, // the key: never updated
        {"N2", "++|10|0", "N2,U,INTEGER,10,0,,,", "C11", "C11"},
        {"N3", "++|13|2", "N3,U,NUMBER,13,2,,,", "C15", "C15"},
        {"I1", "++|22|0", "I1,U,INTEGER,22,0,,,", "C23", "C23"},
        {"D1", "++|19|", "D1,U,DATE,19,,,,", "C19", "D8"},
        {"T1", "  |0|", "", "", ""},
        {"C1", "++|4000|", "C1,U,CLOB,4000,,,,", "M10", "M10"},
        {"L1", "++|0|", "L1,U,LONG,0,,,,", "M10", "M10"},
        {"V1", "++|255|", "V1,U,VARCHAR2,255,,,,", "C255", "C255"},
        {"V2", "++|4000|", "V2,U,VARCHAR2,4000,,,,", "C4000", "M10"},
    };
    for (const auto& p : primeri) {
        const TVrsticaMreze* v = vrstica(m, p.kolona);
        ASSERT_NE(v, nullptr) << p.kolona;
        EXPECT_EQ(v->pr + v->upd + u'|' + v->dol + u'|' + v->dec, QLatin1String(p.mreza))
            << p.kolona;
        EXPECT_EQ(vrsticaBesedila(m, p.kolona), QLatin1String(p.vrsticaStr)) << p.kolona;
        EXPECT_EQ(polje(m, p.kolona), QLatin1String(p.polje)) << p.kolona;
        EXPECT_EQ(polje(d, p.kolona), QLatin1String(p.poljeMst)) << p.kolona;
    }
    // the master/detail grid: DATE 10 long, no POPRAVI field
    EXPECT_EQ(vrstica(d, "D1")->dol, QStringLiteral("10"));
    EXPECT_EQ(polje(m, "POPRAVI"), QStringLiteral("C1"));
    EXPECT_EQ(polje(d, "POPRAVI"), QString());
}

TEST_F(Urejevalnik, MrezaInSamodejnoPolje) {
    TfmNastMast d;
    d.sgCol.resize(4);
    const char* zacetek[][2] = {{" ", " "}, {"+", "+"}, {"+", " "}, {" ", " "}};
    for (size_t i = 0; i < 4; ++i) {
        d.sgCol[i].pr = QLatin1String(zacetek[i][0]);
        d.sgCol[i].upd = QLatin1String(zacetek[i][1]);
    }
    sgColClick(d, 0, 0); // PR on
    sgColClick(d, 1, 0); // PR off clears UPD
    sgColClick(d, 2, 1); // UPD on
    sgColClick(d, 3, 1); // UPD on sets PR
    const QStringList r{d.sgCol[0].pr + d.sgCol[0].upd, d.sgCol[1].pr + d.sgCol[1].upd,
                        d.sgCol[2].pr + d.sgCol[2].upd, d.sgCol[3].pr + d.sgCol[3].upd};
    EXPECT_EQ(r, (QStringList{"+ ", "  ", "++", "++"}));

    TfmNastavi m;
    FormCreate(*kvs, m);
    tabela(m, "ka061grp");
    m.edAuto = QStringLiteral("CODE_061");
    edAutoChange(m);
    EXPECT_TRUE(m.meSekvencaVisible);
    edAutoExit(*kvs, m);
    EXPECT_EQ(m.edAuto, QString());
    EXPECT_FALSE(m.meSekvencaVisible);
    EXPECT_TRUE(
        ui.okna.contains(QStringLiteral("Polje za automatsko številčenje ne sme biti v ključu !")));
}

// "Pripravi" for a general structure with a key, an auto field and two master columns; the
// master checks; what the refresh cannot serve keeps "Shrani" unavailable.
TEST_F(Urejevalnik, PripraviInMastri) {
    TfmNastavi m;
    FormCreate(*kvs, m);
    tabela(m, "ka011nhc");
    for (TVrsticaMreze& v : m.sgCol) {
        if (v.kolona == QLatin1String("SIFRA170")) v.mKolona = "CODE_170", v.mTabela = "PR170DK0";
        if (v.kolona == QLatin1String("SIFRA010")) v.mKolona = "CODE_010", v.mTabela = "KA010RES";
        if (v.kolona != QLatin1String("SIFRA011") && v.kolona != QLatin1String("CODE_011") &&
            v.kolona != QLatin1String("SIFRA170") && v.kolona != QLatin1String("SIFRA010") &&
            v.kolona != QLatin1String("COEF_011"))
            v.pr = v.upd = QStringLiteral(" ");
    }
    btPripraviClick(*kvs, m);
    EXPECT_EQ(m.mePregled,
              (QStringList{"TABELA=HOMA.KA011NHC", "KLJUC=CODE_011 VARCHAR2",
                           "AUTO=SIFRA011 begin:naslednji:=   homa.getSequence('KA011NHC');end;",
                           "STRUKTURA", "CODE_011,,VARCHAR2,15,,,,",
                           "SIFRA170,U,INTEGER,10,0,,CODE_170,PR170DK0", "COEF_011,U,NUMBER,9,2,,,",
                           "SIFRA010,U,INTEGER,10,0,,CODE_010,KA010RES"}));
    EXPECT_EQ(m.pcStran, 1);
    EXPECT_TRUE(ui.okna.contains(QStringLiteral("Pripravi tabelo PR170DK0 s poljem CODE_170")));
    // a master DBF without the column's own field
    TXBase t;
    ASSERT_TRUE(
        t.DBFCreate(pot(QStringLiteral("prenos/PR170DK0.DBF")), {QStringLiteral("CODE_170=C10")}));
    ui.okna.clear();
    btPripraviClick(*kvs, m);
    EXPECT_EQ(ui.okna.filter(QStringLiteral("MASTER")),
              QStringList{QStringLiteral("MASTER/DETAIL    polje SIFRA170 NE OBSTAJA!")});
    EXPECT_TRUE(m.btShraniEnabled);
    // five masters: refused; so are six key lines and a long column name
    int n = 0;
    for (TVrsticaMreze& v : m.sgCol)
        if (n < 5 && v.kolona.startsWith(QLatin1String("SSIF"))) {
            v.pr = "+", v.mKolona = "CODE_X", v.mTabela = "TX" + QString::number(n++);
        }
    ui.okna.clear();
    btPripraviClick(*kvs, m);
    EXPECT_TRUE(ui.okna.contains(QStringLiteral("PREVEČ MASTER/DETAIL polj (>4)")));
    EXPECT_FALSE(m.btShraniEnabled);
    ui.datoteke = {pot(QStringLiteral("prenos/KA011NHC.str"))};
    btShraniClick(*kvs, m);
    EXPECT_FALSE(QFileInfo::exists(pot(QStringLiteral("prenos/KA011NHC.str"))));
    // a name that is not a plain identifier never reaches a file or a statement
    m.sgCol.front().mTabela = QStringLiteral("X'); drop table y; --");
    m.sgCol.front().mKolona = QStringLiteral("K");
    m.sgCol.front().pr = QStringLiteral("+");
    ui.okna.clear();
    btPripraviClick(*kvs, m);
    EXPECT_FALSE(m.btShraniEnabled);
    EXPECT_TRUE(ui.okna.join(u'\n').contains(QStringLiteral("ni preprosto ime")));
}

// "Shrani" confirmed: the .str and its DBF (read back by an independent reader), the transfer
// directory changed; cancelled: an existing DBF kept byte for byte, a missing one made. Opened
// again, the file gives the same text; the general pages' loaded structure stays as it was.
TEST_F(Urejevalnik, ShraniInOdpri) {
    TfmNastavi m;
    FormCreate(*kvs, m);
    tabela(m, "kr031org");
    btPripraviClick(*kvs, m);
    ASSERT_TRUE(m.btShraniEnabled);
    QDir(fDelo.path()).mkpath(QStringLiteral("drugam"));
    ui.datoteke = {pot(QStringLiteral("drugam/KR031ORG.str"))};
    btShraniClick(*kvs, m);
    EXPECT_TRUE(m.zaprt);
    EXPECT_EQ(kvs->currSaveDir, pot(QStringLiteral("drugam")) + u'/');
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import json, sys, dbfread\nt = dbfread.DBF(sys.argv[1])\n"
                            "print(json.dumps([[f.name, f.type, f.length] for f in t.fields]))"),
             pot(QStringLiteral("drugam/KR031ORG.DBF"))});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
              QStringLiteral("[[\"POPRAVI\", \"C\", 1], [\"CODE_031\", \"C\", 10], "
                             "[\"DESC_031\", \"C\", 60], [\"STAT_031\", \"C\", 1]]"))
        << p.readAllStandardError().toStdString();

    // cancelled: the prepared table waiting in the folder stays as it is
    QFile dbf(pot(QStringLiteral("drugam/KR031ORG.DBF")));
    ASSERT_TRUE(dbf.open(QIODevice::Append));
    dbf.write("x");
    dbf.close();
    const QByteArray prej = beriDatoteko(pot(QStringLiteral("drugam/KR031ORG.DBF")));
    ui.datoteke = {QString()};
    btShraniClick(*kvs, m);
    EXPECT_EQ(beriDatoteko(pot(QStringLiteral("drugam/KR031ORG.DBF"))), prej);
    QFile::remove(pot(QStringLiteral("drugam/KR031ORG.DBF")));
    ui.datoteke = {QString()};
    btShraniClick(*kvs, m);
    EXPECT_TRUE(QFileInfo::exists(pot(QStringLiteral("drugam/KR031ORG.DBF"))));

    // opened again: the same text; the run context's structure untouched
    kvs->tabela = QStringLiteral("HOMA.KA000HED");
    kvs->aKolone[0].imePolja = QStringLiteral("SIFRA000");
    TfmNastavi o;
    FormCreate(*kvs, o);
    ui.datoteke = {pot(QStringLiteral("drugam/KR031ORG.str"))};
    spOpenFileClick(*kvs, o);
    EXPECT_EQ(o.edTabela, QStringLiteral("KR031ORG"));
    btPripraviClick(*kvs, o);
    EXPECT_EQ(o.mePregled, m.mePregled);
    EXPECT_EQ(kvs->tabela, QStringLiteral("HOMA.KA000HED"));
    EXPECT_EQ(kvs->aKolone[0].imePolja, QStringLiteral("SIFRA000"));
    EXPECT_FALSE(kvs->tabPrSplosne.cbDetail);

    // a stale column: all rows kept, the stale one named
    QStringList besedilo = m.mePregled;
    besedilo.insert(5, QStringLiteral("STAROPOLJE,U,VARCHAR2,10,,,,"));
    {
        QFile f(pot(QStringLiteral("drugam/STARO.mst")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(besedilo.join(QStringLiteral("\r\n")).toLatin1());
    }
    ui.okna.clear();
    ui.datoteke = {pot(QStringLiteral("drugam/STARO.mst"))};
    spOpenFileClick(*kvs, o);
    EXPECT_EQ(o.sgCol.size(), m.sgCol.size() - 1 + 1); // SIFRA031 (the auto field) is not a row
    EXPECT_TRUE(ui.okna.join(u'\n').contains(QStringLiteral("STAROPOLJE")));
    EXPECT_TRUE(kvs->tabPrSplosne.cbDetail);
}

// End to end with the editors' models: PR170DK0.mst and KA010RES.mst (their id columns ticked,
// which the proposal leaves out) and KA011NHC.str with its two masters; all three prepared on
// HOMA, KA011NHC refreshed on HOMA2, whose taxes and articles have other ids.
TEST_F(Urejevalnik, KonecKoncuZMastri) {
    for (const char* sql : {"update homa2.ka011nhc set sifra170=sifra170+100, sifra010=sifra010+50",
                            "update homa2.pr170dk0 set sifra170=sifra170+100",
                            "update homa2.ka010res set sifra010=sifra010+50",
                            "delete from homa2.ka011nhc where sifra011>6"})
        izvedi(QString::fromLatin1(sql));
    seja->commit();
    auto mast = [&](const char* ime, bool id) {
        TfmNastMast d;
        FormCreate(*kvs, d);
        tabela(d, ime);
        if (id) sgColClick(d, 0, 1); // the id column: UPD sets PR
        btPripraviClick(*kvs, d);
        ui.datoteke = {
            pot(QStringLiteral("prenos/%1.mst").arg(QString::fromLatin1(ime).toUpper()))};
        btShraniClick(*kvs, d);
        return d.mePregled;
    };
    mast("pr170dk0", false);
    mast("ka010res", false);
    TfmNastavi m;
    FormCreate(*kvs, m);
    tabela(m, "ka011nhc");
    for (TVrsticaMreze& v : m.sgCol) {
        if (v.kolona == QLatin1String("SIFRA170")) v.mKolona = "CODE_170", v.mTabela = "PR170DK0";
        if (v.kolona == QLatin1String("SIFRA010")) v.mKolona = "CODE_010", v.mTabela = "KA010RES";
    }
    ui.okna.clear();
    btPripraviClick(*kvs, m);
    EXPECT_TRUE(ui.okna.contains(QStringLiteral("MASTER/DETAIL    polje SIFRA170 NE OBSTAJA!")))
        << ui.okna.join(u'\n').toStdString();
    EXPECT_EQ(mast("pr170dk0", true).value(2), QStringLiteral("SIFRA170,U,INTEGER,10,,,,"));
    mast("ka010res", true);
    ui.okna.clear();
    btPripraviClick(*kvs, m);
    EXPECT_TRUE(ui.okna.filter(QStringLiteral("MASTER")).isEmpty())
        << ui.okna.join(u'\n').toStdString();
    ui.datoteke = {pot(QStringLiteral("prenos/KA011NHC.str"))};
    btShraniClick(*kvs, m);

    // prepared on HOMA, the masters in master/detail mode
    kvs->pAutomatika = true;
    for (const char* f : {"PR170DK0.mst", "KA010RES.mst", "KA011NHC.str"}) {
        kvs->tabPrSplosne.cbDetail = QLatin1String(f).endsWith(QLatin1String(".mst"));
        naloziStrukturoPriprave(*kvs, pot(QStringLiteral("prenos/") + QLatin1String(f)));
        btPrSplosnoClick(*kvs);
    }
    kvs->FFileStringList.reset();
    prijaviKot(*kvs, QStringLiteral("HOMA2"));
    kvs->tabOsSplosno.edOsvFile = pot(QStringLiteral("prenos/KA011NHC.str"));
    preberiStrukturo(*kvs);
    btOsSplosnoClick(*kvs);
    // HOMA2's services carry HOMA2's ids of their taxes and articles, by code
    const QString sql = QStringLiteral(
        "select s.code_011 || '|' || d.code_170 || '|' || nvl(a.code_010, '-') from %1.ka011nhc "
        "s, %1.pr170dk0 d, %1.ka010res a where d.sifra170=s.sifra170 and a.sifra010(+)=s.sifra010 "
        "order by s.code_011");
    QStringList cilj, vir;
    for (auto [shema, seznam] : {std::pair{"homa2", &cilj}, std::pair{"homa", &vir}}) {
        TPoizvedba q(seja.get());
        q.sqlNastavi(sql.arg(QLatin1String(shema)));
        for (q.odpri(); !q.eof(); q.naslednja())
            *seznam << q.tekst(0);
    }
    EXPECT_EQ(cilj, vir);
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa2.ka011nhc s where not exists (select 1 "
                                 "from homa2.pr170dk0 d where d.sifra170=s.sifra170)")),
              QStringLiteral("0"));
}

// A master/detail table's DATE and CLOB columns, prepared and read back by an independent
// reader: the date as a date, the text whole.
TEST_F(Urejevalnik, MasterDetailDatumInClob) {
    izvedi(QStringLiteral("create table homa.zz_md (koda varchar2(10), datum date, opis clob)"));
    izvedi(QStringLiteral("insert into homa.zz_md values ('A1', to_date('25.03.2024 14:05:07',"
                          "'DD.MM.YYYY HH24:MI:SS'), :t)")
               .replace(QStringLiteral(":t"),
                        QStringLiteral("'") + QString(3000, u'ž') + QStringLiteral("'")));
    seja->commit();
    TfmNastMast d;
    FormCreate(*kvs, d);
    tabela(d, "zz_md");
    btPripraviClick(*kvs, d);
    ui.datoteke = {pot(QStringLiteral("prenos/ZZ_MD.mst"))};
    btShraniClick(*kvs, d);
    kvs->pAutomatika = true;
    kvs->tabPrSplosne.cbDetail = true;
    naloziStrukturoPriprave(*kvs, pot(QStringLiteral("prenos/ZZ_MD.mst")));
    btPrSplosnoClick(*kvs);
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, dbfread\n"
                            "t = dbfread.DBF(sys.argv[1], encoding='cp1250')\n"
                            "r = list(t)[0]\n"
                            "print(repr(r['DATUM']), len(r['OPIS']), r['OPIS'][:2] == 'žž')"),
             pot(QStringLiteral("prenos/ZZ_MD.DBF"))});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
              QStringLiteral("datetime.date(2024, 3, 25) 3000 True"))
        << p.readAllStandardError().toStdString();
}

} // namespace
