// Palettes: the init text, the three files, preparation and the refresh's three passes.
#include "pal.h"

#include "besedilo.h"
#include "generiraj.h"
#include "kontekst.h"
#include "korak.h"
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

// Name of the init text, found in the save directory by mmPrPaleteClick and written back there by
// btPrPalShrClick.
const QString sInit = QStringLiteral("xp_palet.str");
// Splits a comma list into field names without trimming, so the lists below must carry no spaces.
QStringList L(const char* s) {
    return QString::fromLatin1(s).split(u',');
}
// the files' fields after POPRAVI, and the tables their columns come from
struct TDatoteka {
    const char* ime;
    QStringList polja;
    // Only fields whose column lives in another table are listed; every other field comes from the
    // file's own table (see ustvari).
    std::vector<std::pair<QString, QString>> izvor; // field → table it comes from
};
// The position of each file matters: entry i is written through tabela(kvs, i) in preparation and
// opened into that table in odpriPaleteDBF.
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
// 0 gives taDBF, 1 gives taDBF1 and any other index taDBF2.
TXBase& tabela(TKVS& kvs, size_t i) {
    return i == 0 ? kvs.taDBF : i == 1 ? kvs.taDBF1 : kvs.taDBF2;
}

// A missing file made with the fields by the dictionary's types (so codes, texts and dates fit).
bool ustvari(TKVS& kvs, const TDatoteka& d, const QString& pot) {
    // Each table's dictionary columns are read on first use and reused for the file's later
    // fields.
    std::map<QString, std::vector<tipDBFStruktura>> slovar;
    // Case-insensitive match on the column name; a missing column throws rather than returning
    // false, so the whole run stops.
    auto stolpec = [&](const QString& tabela, const QString& polje) {
        auto& s = slovar[tabela];
        if (s.empty()) s = poljaIzSlovarja(kvs, QStringLiteral("HOMA"), tabela);
        for (const tipDBFStruktura& p : s)
            if (p.polje.compare(polje, Qt::CaseInsensitive) == 0) return p;
        throw EKVSNapaka(
            QStringLiteral("HOMA.%1 nima stolpca %2: %3 ni narejena.").arg(tabela, polje, pot));
    };
    // POPRAVI always comes first as a one-character column; each further spec is name=type, length
    // and decimals, e.g. a character column of length 10 with no decimals gives CODE_116=C10,0.
    QStringList polja{QStringLiteral("POPRAVI=C1")};
    for (const QString& p : d.polja) {
        QString izvor = QLatin1String(d.ime) == QLatin1String("xp011nhc.dbf")
                            ? QStringLiteral("KA011NHC")
                            : QStringLiteral("KA116PAL");
        // A field listed in izvor takes that table instead of the default; with duplicates the
        // last one wins.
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

// Splits the init lines into entries at "###" lines and returns the number of separators, so vnosi
// ends with n+1 entries; entry 0 holds whatever comes before the first separator. Trailing spaces
// are cut first, so "### " also counts. The first other line of an entry is its code line: its
// first word is the palette code, and STORITVE anywhere in it marks the entry for services. Later
// lines up to the next separator are ignored. Example: "A1 STORITVE", "note", "###", "B2" give n
// 1, entries A1 (services) and B2, and kode "A1,B2,".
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

// Opens the three files in datoteke() order, making any that does not exist. A file lacking
// POPRAVI or any listed field is closed and reported, and false is returned; files opened before
// it stay open for TZapriPalete to close. With prazne set, each file is emptied, as preparation
// needs; refresh reads the contents as they are. Each file is left at its first record.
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
    TPrenosVTeku tece(kvs, TVrstaPrenosa::Priprava); // one preparation at a time into the directory
    TabPrPalete& s = kvs.tabPrPalete;
    TIzhodPriprave izhod{kvs, s.btPrPalEnabled};
    TZapriPalete zapri{kvs};
    std::vector<tipGrupaStr> vnosi;
    QString kode;
    // The entries come from the init text shown on the page, not from the file on disk.
    const int n = preberiPaletInit(s.mePalInit, vnosi, kode);
    const QStringList imena{QStringLiteral("xp116pal.dbf"), QStringLiteral("xp116nhc.dbf"),
                            QStringLiteral("xp011nhc.dbf")};
    // The manifest is started with the three names before any file is touched, and koncajPripravo
    // finishes it with the same list once the files are closed.
    manifestZacni(kvs.currSaveDir, imena);
    // On an open failure nothing is queried and the button is not yet disabled.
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
    // One palette's links, each with its service code; the outer join keeps a link whose service
    // row is missing.
    qL.sqlNastavi(
        QStringLiteral("select pov.*,sto.code_011 from homa.po116nhc pov,homa.ka011nhc sto\n"
                       "  where sifra116=:PALETA and \n"
                       "       sto.sifra011(+)=pov.sifra011 "));
    qL.deklariraj(QStringLiteral("PALETA"), TTipSpremenljivke::Celo);
    // The services one palette uses, each once through the grouped subquery, with article and tax
    // codes through outer joins.
    qS.sqlNastavi(QStringLiteral(
        "select sto.*,art.code_010,dav.code_170 from homa.ka011nhc sto,homa.ka010res "
        "art,homa.pr170dk0 dav\n"
        " where sifra011 in (select sifra011 from homa.po116nhc where sifra116=:PALETA group by "
        "sifra011) \n"
        "      and art.sifra010(+)=sto.sifra010 and dav.sifra170(+)=sto.sifra170 "));
    qS.deklariraj(QStringLiteral("PALETA"), TTipSpremenljivke::Celo);
    // Appends one record with POPRAVI empty and each listed field taken from dodatno when present
    // there, else from the query column of the same name as text.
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
    // Shared across palettes, so a service used by several palettes is written only once.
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
        // Pending UI events are handled once per palette during a long preparation.
        kvs.ui.obdelajSporocila();
    }
    qP.zapri();
    // Closed before the manifest is finished, so the files are complete on disk; TZapriPalete then
    // finds them inactive.
    for (size_t i = 0; i < 3; ++i)
        tabela(kvs, i).Close();
    koncajPripravo(kvs, kvs.currSaveDir, imena);
    // The closing message is shown only when the preparation is not automatic.
    if (!kvs.p_autoPrepare) kvs.ui.sporociloOkno(QStringLiteral("PRIPRAVA PALET NAREJENA!"));
}

namespace {

using T = TTipSpremenljivke;
using TSifre = std::vector<qint64>;

// A date the source connection wrote as text ("12.03.2024" or "12.03.2024 10:15:00"), or null.
QVariant datum(const QString& besedilo) {
    // Blank text binds NULL; text kotDatum cannot read stops the run with the offending value.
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
    // Either separator is accepted by turning commas into dots, e.g. "1,5" becomes 1.5.
    const double v = QString(t).replace(u',', u'.').toDouble(&ok);
    if (!ok)
        throw EKVSNapaka(QStringLiteral("xp011nhc.dbf: število '%1' ni število").arg(besedilo));
    return v;
}

// a number a look-up found (0: none, bound null) or a value, declared with its type
void vezi(TPoizvedba& q, const QString& ime, T tip, const QVariant& v) {
    q.deklariraj(ime, tip);
    q.nastavi(ime, v);
}
QVariant sifra(qint64 v) {
    // 0 becomes NULL, any other number is bound as it is.
    return v ? QVariant(v) : QVariant();
}

// The three passes as table steps, in the order palettes, services, links (a new service's
// links then find it); nothing is ever updated.
std::vector<TKorakTabele> korakiPalet(TKVS& kvs) {
    TabOsvPal& s = kvs.tabOsvPal;
    // Each step's datoteka indexes the file list given to TTekKorakov in osveziPalete, not
    // tabela(): 0 palettes, 1 services, 2 links.
    std::vector<TKorakTabele> k(3);
    k[0].datoteka = 0;
    k[0].oznaka = QStringLiteral("PALETE");
    k[0].tabela = QStringLiteral("KA116PAL");
    // Counters in the order all, new, corrected, errors, as the report's columns read.
    k[0].vrsta = {&s.edPalVseh, &s.edPalN, &s.edPalPopr, &s.edPalNap};
    k[0].iskanja = {{"CODE_031",
                     QStringLiteral("select sifra031 from homa.kr031org where code_031=:code_031"),
                     "code_031", "Ni oddelka "}};
    k[0].kljuc = {{"code_116", "CODE_116"}};
    // The id comes from homa.getSequence, the insert time from sysdate and the user is always
    // 'ZEV'.
    k[0].vstavi = QStringLiteral(
        "insert into homa.ka116pal\n (SIFRA116, DATUMIPL, USER_IPL, CODE_116, DESC_116, SERV_116, "
        "STAT_116, SIFRA031)\n  values\n (homa.getSequence('KA116PAL'),sysdate,'ZEV',:CODE_116,:"
        "DESC_116,:SERV_116,:STAT_116,: SIFRA031)");
    k[0].pravilo = TKorakTabele::Nikoli;
    // The four text fields are bound as the file holds them, and SIFRA031 takes the first
    // look-up's number.
    k[0].vezi = [](TPoizvedba& q, TXBase& t, const TSifre& n, TKVS&) {
        for (const char* p : {"CODE_116", "DESC_116", "SERV_116", "STAT_116"})
            q.nastavi(QLatin1String(p), t.GetFieldByName(QLatin1String(p)));
        vezi(q, QStringLiteral("SIFRA031"), T::Celo, n[0]);
    };

    k[1].datoteka = 1;
    k[1].oznaka = QStringLiteral("STORITVE");
    k[1].tabela = QStringLiteral("KA011NHC");
    k[1].vrsta = {&s.ed011Vseh, &s.ed011N, &s.ed011Popr, &s.ed011Nap};
    // the article first: its missing line comes before the tax's
    k[1].iskanja = {
        {"CODE_010", QStringLiteral("select sifra010 from homa.ka010res where code_010=:code_010"),
         "code_010", "Ni artikla ", true},
        {"CODE_170", QStringLiteral("select sifra170 from homa.pr170dk0 where code_170=:code_170"),
         "code_170", "Ni davka "}};
    k[1].kljuc = {{"code_011", "CODE_011"}};
    k[1].vstavi = QStringLiteral(
        "insert into homa.ka011nhc\n (SIFRA011, TYPE_011, OPIS_011, SSIF_K05, KOL__011, SSIF_P23, "
        "SIFRA081,\n  SSIF_P11, SSIF_Z07, CODE_011, SIFRA170, SSIF_Z17, COEF_011, SIFRA013,\n  "
        "KONTO011, DATUMIPL, USER_IPL, DATOD011, DATDO011, SSIF_Z68, SSIF_Z67,\n  DODOP011, "
        "DEJOB011, SIFRA010, STAT_011, DECL_011, SSIF_P20, INFO_011)\n  values\n "
        "(homa.getSequence('KA011NHC'),:TYPE_011,:OPIS_011,:SSIF_K05,:KOL__011,:SSIF_P23,:"
        "SIFRA081,\n  :SSIF_P11, :SSIF_Z07,:CODE_011,:SIFRA170,:SSIF_Z17,:COEF_011,:SIFRA013,\n  "
        ":KONTO011,sysdate,'ZEV',:DATOD011,:DATDO011,:SSIF_Z68,:SSIF_Z67,\n  :DODOP011,:DEJOB011,"
        ":SIFRA010,:STAT_011,:DECL_011,:SSIF_P20,:INFO_011 )");
    k[1].pravilo = TKorakTabele::Nikoli;
    // Every xp011nhc field except the two codes is bound: the dates as dates, COEF_011 as a real,
    // KOL__011 as a whole number from its text, and the rest as text. The codes are replaced by
    // the looked-up SIFRA010 and SIFRA170, and an unfound one becomes NULL.
    k[1].vezi = [](TPoizvedba& q, TXBase& t, const TSifre& n, TKVS&) {
        for (const QString& p : datoteke()[2].polja) {
            if (p == QLatin1String("CODE_170") || p == QLatin1String("CODE_010")) continue;
            const QString v = t.GetFieldByName(p);
            if (p == QLatin1String("DATOD011") || p == QLatin1String("DATDO011"))
                vezi(q, p, T::Datum, datum(v));
            else if (p == QLatin1String("COEF_011"))
                vezi(q, p, T::Realno, decimalno(v));
            else if (p == QLatin1String("KOL__011"))
                vezi(q, p, T::Celo, v);
            else
                q.nastavi(p, v);
        }
        vezi(q, QStringLiteral("SIFRA010"), T::Celo, sifra(n[0]));
        vezi(q, QStringLiteral("SIFRA170"), T::Celo, sifra(n[1]));
    };

    k[2].datoteka = 2;
    k[2].oznaka = QStringLiteral("PO116NHC");
    k[2].tabela = QStringLiteral("PO116NHC");
    k[2].vrsta = {&s.ed116Vseh, &s.ed116N, &s.ed116Popr, &s.ed116Nap};
    // The service look-up comes first, so n[0] is the service and n[1] the palette, as the binding
    // below takes them.
    k[2].iskanja = {
        {"CODE_011", QStringLiteral("select sifra011 from homa.ka011nhc where code_011=:code_011"),
         "code_011", "Ni storitve "},
        {"CODE_116", QStringLiteral("select sifra116 from homa.ka116pal where code_116=:code_116"),
         "code_116", "Ni palete "}};
    k[2].kljuc = {{"sifra011", nullptr, 0}, {"sifra116", nullptr, 1}};
    k[2].vstavi = QStringLiteral("insert into homa.po116nhc\n (SIFRA116, SIFRA011, IDPO_116)\n  "
                                 "values\n (:SIFRA116,:SIFRA011,homa.getSequence('PO116NHC'))");
    k[2].pravilo = TKorakTabele::Nikoli;
    // Only the two looked-up numbers are bound; the link's own id comes from the sequence in the
    // insert.
    k[2].vezi = [](TPoizvedba& q, TXBase&, const TSifre& n, TKVS&) {
        vezi(q, QStringLiteral("SIFRA116"), T::Celo, n[1]);
        vezi(q, QStringLiteral("SIFRA011"), T::Celo, n[0]);
    };
    return k;
}

} // namespace

void osveziPalete(TKVS& kvs, QStringList& memo) {
    TabOsvPal& s = kvs.tabOsvPal;
    TPrenosVTeku tece(kvs);
    uraStart(kvs);
    TZapriPalete zapri{kvs};
    // The files are opened without emptying, and the log is cleared only once they all open, so a
    // failed open leaves the previous log in place.
    if (!odpriPaleteDBF(kvs, false)) return;
    memo.clear();
    std::vector<TKorakTabele> koraki = korakiPalet(kvs);
    // taDBF2 and taDBF1 are swapped against tabela() order so that step files 0, 1 and 2 reach the
    // palettes, services and links.
    TTekKorakov o(kvs, memo, {&kvs.taDBF, &kvs.taDBF2, &kvs.taDBF1}, koraki,
                  QStringLiteral("PALETE"));
    o.izvedi();
    // The corrected counters are cleared after the run; the report prints its popr column from an
    // empty value.
    for (QString* p : {&s.edPalPopr, &s.ed116Popr, &s.ed011Popr})
        p->clear();
    // the report
    const QString sp(16, u' ');
    // One report row: label, all, new, an always empty corrected, errors, ending in CRLF.
    auto vrstaStevcev = [&](const char* oznaka, const QString& vseh, const QString& novih,
                            const QString& napak) {
        return sp + QLatin1String(oznaka) + QStringLiteral("\t\t") + stevecAliNic(vseh) + u'\t' +
               stevecAliNic(novih) + u'\t' + stevecAliNic(QString()) + u'\t' +
               stevecAliNic(napak) + QStringLiteral("\r\n");
    };
    const QString povzetek =
        QStringLiteral("\r\n") + sp + QStringLiteral("tabela  \t\tvseh\tnovih\tpopr\tnapak\r\n") +
        sp + QString(68, u'-') + QStringLiteral("\r\n") +
        vrstaStevcev("palete  ", s.edPalVseh, s.edPalN, s.edPalNap) +
        vrstaStevcev("povez.  ", s.ed116Vseh, s.ed116N, s.ed116Nap) +
        vrstaStevcev("storitve", s.ed011Vseh, s.ed011N, s.ed011Nap);
    // a report of its own in the result folder: the groups' would overwrite it
    zakljuciPorocilo(kvs, o.tek(), memo, povzetek, QStringLiteral("napPalete.txt"),
                     QStringLiteral("PALETE"), {}, QStringLiteral("KONEC osveževanja PALET !"));
}

void mmPrPaleteClick(TKVS& kvs) {
    // A missing or unreadable init file leaves the page with no lines.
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
    // QSaveFile keeps the old file until commit succeeds; a failed open, a short write or a failed
    // commit is reported with the file name.
    QSaveFile f(QDir(lokalnaPot(kvs.currSaveDir)).filePath(sInit));
    QStringEncoder e("windows-1250");
    const QByteArray b =
        e.encode(kvs.tabPrPalete.mePalInit.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    if (!f.open(QIODevice::WriteOnly) || f.write(b) != b.size() || !f.commit())
        kvs.ui.sporociloOkno(QStringLiteral("Napaka pri pisanju v: ") + f.fileName());
}

void btPrPalClick(TKVS& kvs) {
    // Nothing happens while prenosTece reports a transfer already running.
    if (prenosTece(kvs)) return;
    TPrenosVTeku tece(kvs, TVrstaPrenosa::Priprava);
    pripraviPalete(kvs);
}

void mmOsveziPaleteClick(TKVS& kvs) {
    kvs.aktivnaStran = QStringLiteral("tabOsvPal");
    kvs.ui.pokaziStran(kvs.aktivnaStran);
}

void btOsvPALClick(TKVS& kvs) {
    if (prenosTece(kvs)) return;
    TPrenosVTeku tece(kvs);
    // The init parameters are set before the refresh, whose log goes to kvs.meDyn.
    nastaviInitParam(kvs);
    osveziPalete(kvs, kvs.meDyn);
}

void registrirajPalete() {
    // Both automatic runs set pAutomatika and then do what the menu item and the button do, in
    // that order.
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
