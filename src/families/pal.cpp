// Palettes: the init text, the three files, preparation and the refresh's three passes.
#include "pal.h"

#include "besedilo.h"
#include "generiraj.h"
#include "kontekst.h"
#include "manifest.h"
#include "napaka.h"
#include "nastavitve.h"
#include "poizvedba.h"
#include "prijava.h"
#include "storitve.h"
#include "tabele.h"
#include "tek.h"
#include "vrednost.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QStringEncoder>

namespace {

const QString sInit = QStringLiteral("xp_palet.str");
QStringList L(const char* s) {
    return QString::fromLatin1(s).split(u',');
}
// the files' fields after POPRAVI, and the tables their columns come from
struct TDatoteka {
    const char* ime;
    QStringList polja;
    std::vector<std::pair<QString, QString>> izvor; // field → table it comes from
};
const std::vector<TDatoteka>& datoteke() {
    static const std::vector<TDatoteka> d{
        {"xp116pal.dbf",
         L("CODE_116,DESC_116,SERV_116,STAT_116,CODE_031"),
         {{"CODE_031", "KR031ORG"}}},
        {"xp116nhc.dbf",
         L("CODE_116,CODE_011"),
         {{"CODE_116", "KA116PAL"}, {"CODE_011", "KA011NHC"}}},
        {"xp011nhc.dbf",
         L("TYPE_011,OPIS_011,SSIF_K05,KOL__011,SSIF_P23,SIFRA081,SSIF_P11,SSIF_Z07,CODE_170,"
           "SSIF_Z17,COEF_011,SIFRA013,KONTO011,DATOD011,DATDO011,SSIF_Z68,SSIF_Z67,DODOP011,"
           "DEJOB011,CODE_010,STAT_011,DECL_011,SSIF_P20,INFO_011,CODE_011"),
         {{"CODE_170", "PR170DK0"}, {"CODE_010", "KA010RES"}}},
    };
    return d;
}
TXBase& tabela(TKVS& kvs, size_t i) {
    return i == 0 ? kvs.taDBF : i == 1 ? kvs.taDBF1 : kvs.taDBF2;
}

// A missing file made with the fields by the dictionary's types (so codes, texts and dates fit).
bool ustvari(TKVS& kvs, const TDatoteka& d, const QString& pot) {
    std::map<QString, std::vector<tipDBFStruktura>> slovar;
    auto stolpec = [&](const QString& tabela, const QString& polje) {
        auto& s = slovar[tabela];
        if (s.empty()) s = poljaIzSlovarja(kvs, QStringLiteral("HOMA"), tabela);
        for (const tipDBFStruktura& p : s)
            if (p.polje.compare(polje, Qt::CaseInsensitive) == 0) return p;
        throw EKVSNapaka(
            QStringLiteral("HOMA.%1 nima stolpca %2: %3 ni narejena.").arg(tabela, polje, pot));
    };
    QStringList polja{QStringLiteral("POPRAVI=C1")};
    for (const QString& p : d.polja) {
        QString izvor = QLatin1String(d.ime) == QLatin1String("xp011nhc.dbf")
                            ? QStringLiteral("KA011NHC")
                            : QStringLiteral("KA116PAL");
        for (const auto& [polje, tabela] : d.izvor)
            if (polje == p) izvor = tabela;
        const tipDBFStruktura s = stolpec(izvor, p);
        polja << QStringLiteral("%1=%2%3,%4").arg(p, s.tip).arg(s.dolzina).arg(s.decimalk);
    }
    TXBase t;
    if (!t.DBFCreate(pot, polja)) {
        kvs.ui.sporociloOkno(QStringLiteral("Datoteke %1 ni mogoče narediti.").arg(pot));
        return false;
    }
    return true;
}

// The files closed however a run ends.
struct TZapriPalete {
    TKVS& kvs;
    ~TZapriPalete() {
        for (size_t i = 0; i < 3; ++i)
            if (tabela(kvs, i).Active()) tabela(kvs, i).Close();
    }
};

} // namespace

int preberiPaletInit(const QStringList& vrstice, std::vector<tipGrupaStr>& vnosi, QString& kode) {
    vnosi.assign(1, {});
    kode.clear();
    int n = 0;
    bool koda = true; // the next other line is an entry's code line
    for (const QString& surova : vrstice) {
        QString v = surova;
        while (v.endsWith(u' '))
            v.chop(1);
        if (v == QLatin1String("###")) {
            ++n;
            vnosi.push_back({});
            koda = true;
            continue;
        }
        if (!koda) continue; // a comment
        koda = false;
        tipGrupaStr& e = vnosi.back();
        e.grupa = v.section(u' ', 0, 0);
        e.storitve = v.contains(QLatin1String("STORITVE"));
        e.aktivnosti.clear();
        kode += e.grupa + u',';
    }
    return n;
}

bool odpriPaleteDBF(TKVS& kvs, bool prazne) {
    for (size_t i = 0; i < 3; ++i) {
        const TDatoteka& d = datoteke()[i];
        TXBase& t = tabela(kvs, i);
        if (t.Active()) t.Close();
        // joined as a path, whatever separator the directory ends with
        const QString pot = QDir(lokalnaPot(kvs.currSaveDir)).filePath(QLatin1String(d.ime));
        if (!QFileInfo::exists(pot) && !ustvari(kvs, d, pot)) return false;
        t.setFilename(pot);
        t.Open();
        QStringList manjka;
        for (const QString& p : QStringList{QStringLiteral("POPRAVI")} + d.polja)
            if (t.GetFieldNumberFromName(p) == 0) manjka << p;
        if (!manjka.isEmpty()) {
            t.Close();
            kvs.ui.sporociloOkno(QStringLiteral("%1 nima polj %2: njihove vrednosti bi se "
                                                "izgubile.")
                                     .arg(pot, manjka.join(QStringLiteral(", "))));
            return false;
        }
        if (prazne) t.DBFZap();
        t.GotoBOF();
    }
    return true;
}

void pripraviPalete(TKVS& kvs) {
    TabPrPalete& s = kvs.tabPrPalete;
    TIzhodPriprave izhod{kvs, s.btPrPalEnabled};
    TZapriPalete zapri{kvs};
    std::vector<tipGrupaStr> vnosi;
    QString kode;
    const int n = preberiPaletInit(s.mePalInit, vnosi, kode);
    const QStringList imena{QStringLiteral("xp116pal.dbf"), QStringLiteral("xp116nhc.dbf"),
                            QStringLiteral("xp011nhc.dbf")};
    manifestZacni(kvs.currSaveDir, imena);
    if (!odpriPaleteDBF(kvs, true)) return;
    s.btPrPalEnabled = false;
    kvs.ui.obdelajSporocila();
    TPoizvedba qP(&kvs.osOracle), qL(&kvs.osOracle), qS(&kvs.osOracle);
    // whole codes of the list, bound (a code may not end another's, nor carry SQL)
    qP.sqlNastavi(
        QStringLiteral("select pal.*,odd.code_031 from homa.ka116pal pal,homa.kr031org odd\n"
                       "  where instr(','||:L, ','||code_116||',')>0 and code_116 is not null\n"
                       "   and odd.sifra031(+)=pal.sifra031 "));
    qP.nastavi(QStringLiteral("L"), kode);
    qL.sqlNastavi(
        QStringLiteral("select pov.*,sto.code_011 from homa.po116nhc pov,homa.ka011nhc sto\n"
                       "  where sifra116=:PALETA and \n"
                       "       sto.sifra011(+)=pov.sifra011 "));
    qL.deklariraj(QStringLiteral("PALETA"), TTipSpremenljivke::Celo);
    qS.sqlNastavi(QStringLiteral(
        "select sto.*,art.code_010,dav.code_170 from homa.ka011nhc sto,homa.ka010res "
        "art,homa.pr170dk0 dav\n"
        " where sifra011 in (select sifra011 from homa.po116nhc where sifra116=:PALETA group by "
        "sifra011) \n"
        "      and art.sifra010(+)=sto.sifra010 and dav.sifra170(+)=sto.sifra170 "));
    qS.deklariraj(QStringLiteral("PALETA"), TTipSpremenljivke::Celo);
    auto vrstica = [](TXBase& t, TPoizvedba& q, const QStringList& polja,
                      const std::map<QString, QString>& dodatno = {}) {
        t.AppendBlank();
        t.PutFieldByName(QStringLiteral("POPRAVI"), QString());
        for (const QString& p : polja) {
            const auto d = dodatno.find(p);
            t.PutFieldByName(p, d != dodatno.end() ? d->second : q.polje(p).tekst());
        }
        t.PostChanges();
    };
    QSet<QString> storitve; // CODE_011 already in xp011nhc.dbf
    for (qP.odpri(); !qP.eof(); qP.naslednja()) {
        const QString koda = qP.polje(QStringLiteral("CODE_116")).tekst();
        vrstica(kvs.taDBF, qP, datoteke()[0].polja);
        // its entry among entries 0 … n (with n 0, entry 0)
        const tipGrupaStr* vnos = nullptr;
        for (int i = 0; i <= n && !vnos; ++i)
            if (vnosi[static_cast<size_t>(i)].grupa == koda || n == 0)
                vnos = &vnosi[static_cast<size_t>(i)];
        if (vnos && vnos->storitve) {
            const qint64 paleta = qP.polje(QStringLiteral("SIFRA116")).celo();
            qL.nastavi(QStringLiteral("PALETA"), paleta);
            for (qL.odpri(); !qL.eof(); qL.naslednja())
                vrstica(kvs.taDBF1, qL, datoteke()[1].polja, {{QStringLiteral("CODE_116"), koda}});
            qL.zapri();
            qS.nastavi(QStringLiteral("PALETA"), paleta);
            for (qS.odpri(); !qS.eof(); qS.naslednja()) {
                const QString k = qS.polje(QStringLiteral("CODE_011")).tekst();
                if (storitve.contains(k)) continue;
                storitve.insert(k);
                vrstica(kvs.taDBF2, qS, datoteke()[2].polja);
            }
            qS.zapri();
        }
        kvs.ui.obdelajSporocila();
    }
    qP.zapri();
    for (size_t i = 0; i < 3; ++i)
        tabela(kvs, i).Close();
    koncajPripravo(kvs, kvs.currSaveDir, imena);
    if (!kvs.p_autoPrepare) kvs.ui.sporociloOkno(QStringLiteral("PRIPRAVA PALET NAREJENA!"));
}

namespace {

// One pass's counters, shown in the page's boxes.
struct TStevci {
    int vseh = 0, novih = 0, napak = 0;
    QString *pVseh, *pNovih, *pNapak;
    void pokazi() const {
        *pVseh = vseh ? QString::number(vseh) : QString();
        *pNovih = novih ? QString::number(novih) : QString();
        *pNapak = napak ? QString::number(napak) : QString();
    }
};

// A statement of the refresh: through the schema substitution, its binds declared.
void pripravi(TKVS& kvs, TPoizvedba& q, const QString& besedilo,
              const std::vector<std::pair<QString, TTipSpremenljivke>>& vezave) {
    q.sqlNastavi(zamenjave(kvs, besedilo));
    for (const auto& [ime, tip] : vezave)
        q.deklariraj(ime, tip);
}

// The first column of a look-up's row, 0 when there is none.
qint64 najdi(TPoizvedba& q, const QString& ime, const QVariant& v) {
    q.nastavi(ime, v);
    q.odpri();
    const qint64 r = q.eof() ? 0 : q.polje(0).celo();
    q.zapri();
    return r;
}

bool obstaja(TPoizvedba& q, const std::vector<std::pair<QString, QVariant>>& v) {
    for (const auto& [ime, vrednost] : v)
        q.nastavi(ime, vrednost);
    q.odpri();
    const bool r = !q.eof();
    q.zapri();
    return r;
}

// A date the source connection wrote as text ("12.03.2024" or "12.03.2024 10:15:00"), or null.
QVariant datum(const QString& besedilo) {
    if (besedilo.trimmed().isEmpty()) return {};
    const QDateTime d = kotDatum(besedilo.trimmed());
    if (!d.isValid())
        throw EKVSNapaka(
            QStringLiteral("xp011nhc.dbf: datum '%1' ni v obliki DD.MM.LLLL").arg(besedilo));
    return d;
}

// A decimal as text with either separator, bound as a number (or null when empty).
QVariant decimalno(const QString& besedilo) {
    const QString t = besedilo.trimmed();
    if (t.isEmpty()) return {};
    bool ok = false;
    const double v = QString(t).replace(u',', u'.').toDouble(&ok);
    if (!ok)
        throw EKVSNapaka(QStringLiteral("xp011nhc.dbf: število '%1' ni število").arg(besedilo));
    return v;
}

} // namespace

namespace {

using T = TTipSpremenljivke;

// palettes
void prehodPalet(TKVS& kvs, QStringList& memo, bool& nadaljuj, TStevci& pal) {
    TabOsvPal& s = kvs.tabOsvPal;
    TXBase& t = kvs.taDBF;
    TPoizvedba odd(&kvs.osOracle), obst(&kvs.osOracle), ins(&kvs.osOracle);
    pripravi(kvs, odd,
             QStringLiteral("select sifra031 from homa.kr031org where code_031=:code_031"),
             {{QStringLiteral("code_031"), T::Niz}});
    pripravi(kvs, obst, QStringLiteral("select * from homa.ka116pal where code_116=:code_116"),
             {{QStringLiteral("code_116"), T::Niz}});
    pripravi(kvs, ins,
             QStringLiteral("insert into homa.ka116pal\n (SIFRA116, DATUMIPL, USER_IPL, CODE_116, "
                            "DESC_116, SERV_116, STAT_116, SIFRA031)\n  values\n "
                            "(homa.getSequence('KA116PAL'),sysdate,'ZEV',:CODE_116,:DESC_116,:"
                            "SERV_116,:STAT_116,: SIFRA031)"),
             {{QStringLiteral("SIFRA031"), T::Celo}});
    for (t.GotoBOF(); !t.Eof() && nadaljuj; t.GotoNext()) {
        ++pal.vseh;
        const QString oddelek = t.GetFieldByName(QStringLiteral("CODE_031"));
        const qint64 sifra031 = najdi(odd, QStringLiteral("code_031"), oddelek);
        if (sifra031 != 0) {
            const QString koda = t.GetFieldByName(QStringLiteral("CODE_116"));
            if (!obstaja(obst, {{QStringLiteral("code_116"), koda}})) {
                ++pal.novih;
                for (const char* p : {"CODE_116", "DESC_116", "SERV_116", "STAT_116"})
                    ins.nastavi(QLatin1String(p), t.GetFieldByName(QLatin1String(p)));
                ins.nastavi(QStringLiteral("SIFRA031"), sifra031);
                izvediInStej(kvs, ins, QStringLiteral("PALETE"), pal.napak, memo, nadaljuj,
                             s.edPalNap);
            }
        } else {
            ++pal.napak;
            memo << QStringLiteral("Ni oddelka ") + oddelek;
        }
        pal.pokazi();
        kvs.ui.obdelajSporocila();
    }
    t.Close();
}

// services before links: a new service's links then find it
void prehodStoritev(TKVS& kvs, QStringList& memo, bool& nadaljuj, TStevci& sto) {
    TabOsvPal& s = kvs.tabOsvPal;
    TXBase& t = kvs.taDBF2;
    TPoizvedba dav(&kvs.osOracle), art(&kvs.osOracle), obst(&kvs.osOracle), ins(&kvs.osOracle);
    pripravi(kvs, dav,
             QStringLiteral("select sifra170 from homa.pr170dk0 where code_170=:code_170"),
             {{QStringLiteral("code_170"), T::Niz}});
    pripravi(kvs, art,
             QStringLiteral("select sifra010 from homa.ka010res where code_010=:code_010"),
             {{QStringLiteral("code_010"), T::Niz}});
    pripravi(kvs, obst, QStringLiteral("select * from homa.ka011nhc where code_011=:code_011"),
             {{QStringLiteral("code_011"), T::Niz}});
    pripravi(kvs, ins,
             QStringLiteral(
                 "insert into homa.ka011nhc\n (SIFRA011, TYPE_011, OPIS_011, SSIF_K05, KOL__011, "
                 "SSIF_P23, SIFRA081,\n  SSIF_P11, SSIF_Z07, CODE_011, SIFRA170, SSIF_Z17, "
                 "COEF_011, SIFRA013,\n  KONTO011, DATUMIPL, USER_IPL, DATOD011, DATDO011, "
                 "SSIF_Z68, SSIF_Z67,\n  DODOP011, DEJOB011, SIFRA010, STAT_011, DECL_011, "
                 "SSIF_P20, INFO_011)\n  values\n (homa.getSequence('KA011NHC'),:TYPE_011,:"
                 "OPIS_011,:SSIF_K05,:KOL__011,:SSIF_P23,:SIFRA081,\n  :SSIF_P11, :SSIF_Z07,:"
                 "CODE_011,:SIFRA170,:SSIF_Z17,:COEF_011,:SIFRA013,\n  :KONTO011,sysdate,'ZEV',"
                 ":DATOD011,:DATDO011,:SSIF_Z68,:SSIF_Z67,\n  :DODOP011,:DEJOB011,:SIFRA010,:"
                 "STAT_011,:DECL_011,:SSIF_P20,:INFO_011 )"),
             {{QStringLiteral("KOL__011"), T::Celo},
              {QStringLiteral("SIFRA170"), T::Celo},
              {QStringLiteral("SIFRA010"), T::Celo},
              {QStringLiteral("DATOD011"), T::Datum},
              {QStringLiteral("DATDO011"), T::Datum},
              {QStringLiteral("COEF_011"), T::Realno}});
    for (t.GotoBOF(); !t.Eof() && nadaljuj; t.GotoNext()) {
        const QString davek = t.GetFieldByName(QStringLiteral("CODE_170"));
        const QString artikel = t.GetFieldByName(QStringLiteral("CODE_010"));
        const qint64 sifra170 = najdi(dav, QStringLiteral("code_170"), davek);
        const qint64 sifra010 =
            artikel.isEmpty() ? 0 : najdi(art, QStringLiteral("code_010"), artikel);
        ++sto.vseh;
        if (sifra170 != 0 && (sifra010 != 0 || artikel.isEmpty())) {
            const QString koda = t.GetFieldByName(QStringLiteral("CODE_011"));
            if (!obstaja(obst, {{QStringLiteral("code_011"), koda}})) {
                ++sto.novih;
                for (const QString& p : datoteke()[2].polja) {
                    if (p == QLatin1String("CODE_170") || p == QLatin1String("CODE_010")) continue;
                    const QString v = t.GetFieldByName(p);
                    if (p == QLatin1String("DATOD011") || p == QLatin1String("DATDO011"))
                        ins.nastavi(p, datum(v));
                    else if (p == QLatin1String("COEF_011"))
                        ins.nastavi(p, decimalno(v));
                    else
                        ins.nastavi(p, v);
                }
                ins.nastavi(QStringLiteral("SIFRA170"), sifra170);
                ins.nastavi(QStringLiteral("SIFRA010"),
                            artikel.isEmpty() ? QVariant() : QVariant(sifra010));
                izvediInStej(kvs, ins, QStringLiteral("STORITVE"), sto.napak, memo, nadaljuj,
                             s.ed011Nap);
            }
        } else {
            ++sto.napak;
            if (!artikel.isEmpty() && sifra010 == 0)
                memo << QStringLiteral("Ni artikla ") + artikel;
            if (sifra170 == 0) memo << QStringLiteral("Ni davka ") + davek;
        }
        sto.pokazi();
        kvs.ui.obdelajSporocila();
    }
    t.Close();
}

// links
void prehodPovezav(TKVS& kvs, QStringList& memo, bool& nadaljuj, TStevci& pov) {
    TabOsvPal& s = kvs.tabOsvPal;
    TXBase& t = kvs.taDBF1;
    TPoizvedba p116(&kvs.osOracle), p011(&kvs.osOracle), obst(&kvs.osOracle), ins(&kvs.osOracle);
    pripravi(kvs, p116,
             QStringLiteral("select sifra116 from homa.ka116pal where code_116=:code_116"),
             {{QStringLiteral("code_116"), T::Niz}});
    pripravi(kvs, p011,
             QStringLiteral("select sifra011 from homa.ka011nhc where code_011=:code_011"),
             {{QStringLiteral("code_011"), T::Niz}});
    pripravi(kvs, obst,
             QStringLiteral(
                 "select * from homa.po116nhc where sifra116=:sifra116 and sifra011=:sifra011"),
             {{QStringLiteral("sifra116"), T::Celo}, {QStringLiteral("sifra011"), T::Celo}});
    pripravi(kvs, ins,
             QStringLiteral("insert into homa.po116nhc\n (SIFRA116, SIFRA011, IDPO_116)\n  "
                            "values\n (:SIFRA116,:SIFRA011,homa.getSequence('PO116NHC'))"),
             {{QStringLiteral("SIFRA116"), T::Celo}, {QStringLiteral("SIFRA011"), T::Celo}});
    for (t.GotoBOF(); !t.Eof() && nadaljuj; t.GotoNext()) {
        const QString storitev = t.GetFieldByName(QStringLiteral("CODE_011"));
        const QString paleta = t.GetFieldByName(QStringLiteral("CODE_116"));
        const qint64 sifra011 = najdi(p011, QStringLiteral("code_011"), storitev);
        const qint64 sifra116 = najdi(p116, QStringLiteral("code_116"), paleta);
        ++pov.vseh;
        if (sifra011 != 0 && sifra116 != 0) {
            if (!obstaja(obst, {{QStringLiteral("sifra116"), sifra116},
                                {QStringLiteral("sifra011"), sifra011}})) {
                ++pov.novih;
                ins.nastavi(QStringLiteral("SIFRA116"), sifra116);
                ins.nastavi(QStringLiteral("SIFRA011"), sifra011);
                izvediInStej(kvs, ins, QStringLiteral("PO116NHC"), pov.napak, memo, nadaljuj,
                             s.ed116Nap);
            }
        } else {
            ++pov.napak;
            if (sifra011 == 0) memo << QStringLiteral("Ni storitve ") + storitev;
            if (sifra116 == 0) memo << QStringLiteral("Ni palete ") + paleta;
        }
        pov.pokazi();
        kvs.ui.obdelajSporocila();
    }
    t.Close();
}

} // namespace

void osveziPalete(TKVS& kvs, QStringList& memo) {
    TabOsvPal& s = kvs.tabOsvPal;
    TZapriPalete zapri{kvs};
    if (!odpriPaleteDBF(kvs, false)) return;
    bool nadaljuj = true;
    memo.clear();
    TStevci pal{0, 0, 0, &s.edPalVseh, &s.edPalN, &s.edPalNap},
        pov{0, 0, 0, &s.ed116Vseh, &s.ed116N, &s.ed116Nap},
        sto{0, 0, 0, &s.ed011Vseh, &s.ed011N, &s.ed011Nap};
    for (QString* p : {&s.edPalPopr, &s.ed116Popr, &s.ed011Popr})
        p->clear();
    prehodPalet(kvs, memo, nadaljuj, pal);
    if (nadaljuj) prehodStoritev(kvs, memo, nadaljuj, sto);
    if (nadaljuj) prehodPovezav(kvs, memo, nadaljuj, pov);
    // the report
    const bool sporocila = !memo.isEmpty();
    const QString sp(16, u' ');
    auto vrstaStevcev = [&](const char* oznaka, const TStevci& st) {
        return sp + QLatin1String(oznaka) + QStringLiteral("\t\t") + stevecAliNic(*st.pVseh) +
               u'\t' + stevecAliNic(*st.pNovih) + u'\t' + stevecAliNic(QString()) + u'\t' +
               stevecAliNic(*st.pNapak) + QStringLiteral("\r\n");
    };
    const QString povzetek =
        QStringLiteral("\r\n") + sp + QStringLiteral("tabela  \t\tvseh\tnovih\tpopr\tnapak\r\n") +
        sp + QString(68, u'-') + QStringLiteral("\r\n") + vrstaStevcev("palete  ", pal) +
        vrstaStevcev("povez.  ", pov) + vrstaStevcev("storitve", sto);
    memo << povzetek;
    {
        QSaveFile f(QStringLiteral("napGrupe.txt"));
        QStringEncoder e("windows-1250");
        const QByteArray b = e.encode(memo.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        if (!f.open(QIODevice::WriteOnly) || f.write(b) != b.size() || !f.commit())
            kvs.ui.sporociloOkno(QStringLiteral("Napaka pri pisanju v LOG datoteko"));
    }
    memo.clear();
    memo << QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) +
                QStringLiteral(" REFRESH PALETE : ") + povzetek;
    kvs.meDyn = memo;
    DajVLog(kvs);
    if (!kvs.pAutomatika) {
        if (sporocila)
            pokaziRezultat(kvs, QStringLiteral("napGrupe.txt"));
        else
            kvs.ui.sporociloOkno(QStringLiteral("KONEC osveževanja PALET !"));
    }
}

void mmPrPaleteClick(TKVS& kvs) {
    const QString pot = TManifestPrenosa::poisciVImeniku(lokalnaPot(kvs.currSaveDir), sInit);
    QStringList vrstice;
    QFile f(pot);
    if (!pot.isEmpty() && f.open(QIODevice::ReadOnly)) {
        vrstice =
            dekodirajBesedilo(f.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
        if (!vrstice.isEmpty() && vrstice.last().isEmpty()) vrstice.removeLast();
    }
    kvs.tabPrPalete.mePalInit = vrstice;
    kvs.aktivnaStran = QStringLiteral("tabPrPalete");
    kvs.ui.pokaziStran(kvs.aktivnaStran);
}

void btPrPalShrClick(TKVS& kvs) {
    QSaveFile f(QDir(lokalnaPot(kvs.currSaveDir)).filePath(sInit));
    QStringEncoder e("windows-1250");
    const QByteArray b =
        e.encode(kvs.tabPrPalete.mePalInit.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    if (!f.open(QIODevice::WriteOnly) || f.write(b) != b.size() || !f.commit())
        kvs.ui.sporociloOkno(QStringLiteral("Napaka pri pisanju v: ") + f.fileName());
}

void btPrPalClick(TKVS& kvs) {
    if (prenosTece(kvs)) return;
    TPrenosVTeku tece(kvs);
    pripraviPalete(kvs);
}

void mmOsveziPaleteClick(TKVS& kvs) {
    kvs.aktivnaStran = QStringLiteral("tabOsvPal");
    kvs.ui.pokaziStran(kvs.aktivnaStran);
}

void btOsvPALClick(TKVS& kvs) {
    if (prenosTece(kvs)) return;
    TPrenosVTeku tece(kvs);
    nastaviInitParam(kvs);
    osveziPalete(kvs, kvs.meDyn);
}

void registrirajPalete() {
    druzine::registrirajOsvezevanje(QStringLiteral("PALETE"), [](TKVS& kvs) {
        kvs.pAutomatika = true;
        mmOsveziPaleteClick(kvs);
        btOsvPALClick(kvs);
    });
    druzine::registrirajPripravo(QStringLiteral("PALETE"), [](TKVS& kvs) {
        kvs.pAutomatika = true;
        mmPrPaleteClick(kvs);
        btPrPalClick(kvs);
    });
}
