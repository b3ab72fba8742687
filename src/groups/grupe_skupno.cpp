/*
 * Parses the settings memo into blocks and a group code list, selects activities, turns timestamp
 * text into the file form and binds numbers from text. It also describes the groups and 023 file
 * sets and opens and closes them. TNoviNabor builds a new set in a subfolder of currSaveDir: it
 * copies the old files' structure, makes missing files from the dictionary through odpriNabor and
 * ustvari, and opens all empty. Once writing is done, postavi() closes the set and renames each
 * file into place after manifestZacni. The destructor closes the tables and removes the subfolder,
 * so the order is construct, write, postavi.
 */
#include "grupe_skupno.h"

#include "besedilo.h"
#include "generiraj.h"
#include "kontekst.h"
#include "manifest.h"
#include "napaka.h"
#include "nastavitve.h"
#include "poizvedba.h"
#include "tabele.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>
#include <map>

// For example, the lines "G1 STORITVE", "A1", "", "A2", "POLJA", "X", "###", "G2", "###" give slot
// 0 with G1, services on, activities "A1,A2,"; block 1 with G2; and an empty last block, which is
// dropped. That makes kode "G1,G2," and the result 1.
int preberiGrupeInit(const QStringList& vrstice, std::vector<tipGrupaStr>& bloki, QString& kode) {
    bloki.assign(1, {});
    kode.clear();
    bool skupina = true, polja = false; // the next line is a group line; after POLJA
    for (const QString& surova : vrstice) {
        const QString v = surova.trimmed();
        if (v == QLatin1String("###")) {
            bloki.push_back({});
            skupina = true;
            polja = false;
            continue;
        }
        // The line after "###" (or the first line) is always taken as the group line, even when
        // empty, so its block then has no code.
        if (skupina) {
            skupina = false;
            tipGrupaStr& b = bloki.back();
            b.grupa = v.section(u' ', 0, 0);
            b.storitve = v.contains(QLatin1String("STORITVE"));
            continue;
        }
        // Lines from POLJA up to the next "###" are ignored, POLJA itself included.
        if (v == QLatin1String("POLJA")) polja = true;
        if (polja || v.isEmpty()) continue;
        bloki.back().aktivnosti += v + u',';
    }
    // Only a trailing codeless block after slot 0 is dropped; slot 0 always stays, and a codeless
    // slot 0 adds nothing to kode.
    if (bloki.size() > 1 && bloki.back().grupa.isEmpty()) bloki.pop_back();
    for (const tipGrupaStr& b : bloki)
        if (!b.grupa.isEmpty()) kode += b.grupa + u',';
    return static_cast<int>(bloki.size()) - 1;
}

// Returns no lines when the memo is not found or cannot be opened.
QStringList beriGrupeInit(TKVS& kvs) {
    const QString pot = TManifestPrenosa::poisciVImeniku(lokalnaPot(kvs.currSaveDir),
                                                         QStringLiteral("xg_grupe.str"));
    QFile f(pot);
    if (pot.isEmpty() || !f.open(QIODevice::ReadOnly)) return {};
    QStringList v =
        dekodirajBesedilo(f.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // Any of the three line endings splits. A final line ending would leave one empty last entry,
    // which is removed.
    if (!v.isEmpty() && v.last().isEmpty()) v.removeLast();
    return v;
}

bool jeVnosSeznama(const QString& seznam, const QString& koda) {
    // The list must end with a comma for its last entry to match, as preberiGrupeInit builds it;
    // an empty code never matches.
    return !koda.isEmpty() && (u',' + seznam).contains(u',' + koda + u',');
}

bool izbranaAktivnost(const tipGrupaStr& blok, const QString& koda) {
    // "*," is what a memo line holding only "*" becomes.
    if (blok.aktivnosti.isEmpty() || blok.aktivnosti == QLatin1String("*,")) return true;
    return jeVnosSeznama(blok.aktivnosti, koda);
}

const tipGrupaStr& blokGrupe(const std::vector<tipGrupaStr>& bloki, const QString& koda) {
    for (const tipGrupaStr& b : bloki)
        if (b.grupa == koda) return b;
    // When no block has the code, the last block is used; with a single block that is slot 0.
    return bloki.back();
}

QString datumZaDBF(const QString& besedilo) {
    // Texts of 10 characters or fewer, or with "00:00:00" at positions 11–18, keep only the date
    // part. Otherwise the first 19 characters are kept. Then only the dots are removed:
    // "DD.MM.YYYY HH:MI:SS" becomes "DDMMYYYY HH:MI:SS", with colons kept.
    const QString t = besedilo.size() <= 10 || besedilo.mid(11, 8) == QLatin1String("00:00:00")
                          ? besedilo.left(10)
                          : besedilo.left(19);
    return QString(t).remove(u'.');
}

void nastaviCelo(TPoizvedba& q, const QString& ime, const QString& besedilo) {
    const QString t = besedilo.trimmed();
    q.deklariraj(ime, TTipSpremenljivke::Celo);
    // Blank or whitespace-only text binds null after the variable is declared, so the statement
    // still sees an integer variable.
    if (t.isEmpty()) return q.nastavi(ime, QVariant());
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    // Text such as "1.5" or "12a" is rejected, naming the variable and the untrimmed text.
    if (!ok) throw EKVSNapaka(QStringLiteral("%1: '%2' ni celo število").arg(ime, besedilo));
    q.nastavi(ime, v);
}

void nastaviStevilo(TPoizvedba& q, const QString& ime, const QString& besedilo) {
    const QString t = besedilo.trimmed();
    q.deklariraj(ime, TTipSpremenljivke::Realno);
    if (t.isEmpty()) return q.nastavi(ime, QVariant());
    bool ok = false;
    // A comma is read as the decimal point, so "1,5" binds 1.5.
    const double v = QString(t).replace(u',', u'.').toDouble(&ok);
    if (!ok) throw EKVSNapaka(QStringLiteral("%1: '%2' ni število").arg(ime, besedilo));
    q.nastavi(ime, v);
}

namespace {

// Splits without trimming, so the field lists below must not contain spaces.
QStringList L(const char* s) {
    return QString::fromLatin1(s).split(u',');
}

// Where a file's field takes its width from: codes of joined tables from that table's code
// column, the rest from the row's own table.
struct TIzvorPolja {
    const char* tabela;
    const char* stolpec;
};
// CODEN055 holds a parent item's code, so it takes its width from KA055HC0.CODE_055. CODE_023
// serves the 023 set.
const std::map<QString, TIzvorPolja>& kodeIzvora() {
    static const std::map<QString, TIzvorPolja> m{
        {QStringLiteral("CODE_061"), {"KA061GRP", "CODE_061"}},
        {QStringLiteral("CODE_060"), {"KA060AK0", "CODE_060"}},
        {QStringLiteral("CODE_031"), {"KR031ORG", "CODE_031"}},
        {QStringLiteral("CODE_055"), {"KA055HC0", "CODE_055"}},
        {QStringLiteral("CODEN055"), {"KA055HC0", "CODE_055"}},
        {QStringLiteral("CODE_011"), {"KA011NHC", "CODE_011"}},
        {QStringLiteral("CODE_023"), {"KA023GRP", "CODE_023"}},
    };
    return m;
}

// A missing file made with character fields as wide as their columns need.
void ustvari(TKVS& kvs, const TDatotekaGrup& dat, const QString& pot) {
    // Dictionary columns are cached per table for one file's creation. The owner defaults to HOMA
    // when no user is set.
    std::map<QString, std::vector<tipDBFStruktura>> slovar;
    const QString lastnik =
        kvs.currUserAsHoma.isEmpty() ? QStringLiteral("HOMA") : kvs.currUserAsHoma.toUpper();
    auto sirina = [&](const QString& tabela, const QString& stolpec) {
        auto& s = slovar[tabela];
        if (s.empty()) s = poljaIzSlovarja(kvs, lastnik, tabela);
        for (const tipDBFStruktura& p : s)
            if (p.polje.compare(stolpec, Qt::CaseInsensitive) == 0) return p.dolzina;
        // A field with no matching column stops the file's creation, naming owner, table, column
        // and path.
        throw EKVSNapaka(QStringLiteral("%1.%2 nima stolpca %3: %4 ni narejena.")
                             .arg(lastnik, tabela, stolpec, pot));
    };
    QStringList polja;
    for (const QString& p : dat.polja) {
        const QString P = p.toUpper();
        int d = 0;
        if (P == QLatin1String("POPRAVI"))
            d = 1;
        else if (P == QLatin1String("DATUMIPL") || P == QLatin1String("DATUMCRE"))
            d = 19;
        else if (P == QLatin1String("INFO_060") || P == QLatin1String("INFO_055"))
            d = 255;
        else if (const auto k = kodeIzvora().find(P); k != kodeIzvora().end())
            d = sirina(QLatin1String(k->second.tabela), QLatin1String(k->second.stolpec));
        else
            d = sirina(QLatin1String(dat.tabela), P);
        // Each field is a character field "NAME=Cn". A width is clamped to 1…254, so a 4000-wide
        // column becomes 254 and the 255 for INFO fields also becomes 254.
        polja << QStringLiteral("%1=C%2").arg(P).arg(std::clamp(d, 1, 254));
    }
    TXBase t;
    if (!t.DBFCreate(pot, polja))
        throw EKVSNapaka(QStringLiteral("Datoteke %1 ni mogoče narediti.").arg(pot));
}

} // namespace

// The order must match the Datoteka enum and the table list in naborGrup(), which pair files and
// tables by position.
const std::vector<TDatotekaGrup>& datotekeGrup() {
    static const std::vector<TDatotekaGrup> d{
        {"xgk61grp.dbf", "KA061GRP",
         L("popravi,code_061,desc_061,level231,empty061,type_061,stat_061,sifra038,datumipl,"
           "user_ipl")},
        {"xgk60ak0.dbf", "KA060AK0",
         L("popravi,code_060,code_031,sifr1061,tip__060,opis_060,tipiz060,dod__060,izvid060,"
           "traj_060,soct_060,case_060,ssif_ne4,prev_060,exstc060,stat_060,tr_tp060,tr_pa060,"
           "trtpr060,trtex060,trtad060,tez__060,tter_060,info_060,sifr2060,datumipl,user_ipl")},
        {"xgo61grp.dbf", "PO061GRP", L("popravi,code_061,code_060,datumipl,user_ipl")},
        {"xgo61spg.dbf", "PO061SPG",
         L("popravi,code_061,code_031,ordr_061,perf_061,labg_061,datumipl,user_ipl")},
        {"xgo65hc0.dbf", "PO065HC0", L("popravi,code_061,ordin065,code_055,card_065,datumipl,user_ipl")},
        {"xgo55shc.dbf", "PO055SHC", L("popravi,code_055,coden055,ordin055,card_055,datumipl,user_ipl")},
        {"xgk55hc0.dbf", "KA055HC0",
         L("popravi,KONC_055,STRU_055,SIFRA000,TYPE_055,VALID055,DESC_055,STAT_055,CODE_055,"
           "INFO_055,CRIT_055,COTX_055,COTXD055,COTXL055,DATUMIPL,USER_IPL")},
        {"xgk62nhc.dbf", "KA062NHC",
         L("popravi,code_060,code_011,kol1_062,stat_062,obv__110,day__231,type_231,types231,"
           "datumipl,user_ipl")},
        {"xgk55lab.dbf", "KA055LAB",
         L("popravi,IZVID055,SSIF_GP1,REF__055,REFMI055,REFMA055,VRMIN055,VRMAX055,VRED_055,"
           "TOL__055,OPOZ_055,PREV_055,STIZP055,STDEC055,CODE_055,RESUL055,SIFRA031,SIFRA,"
           "INSTRU,INSTR,LAB,ULAB,TIP_IZPIS,SK_IZPIS,RSIFRA,PIKE,RED,VKLOP,RMIMO055,RMAMO055,"
           "RMIZE055,RMAZE055,SIFRA069,DATUMIPL,USER_IPL")},
        {"xgk62nhh.dbf", "KA062NHH",
         L("popravi,CODE_055,SIFRA062,KOL1_062,STAT_062,DATUMIPL,USER_IPL,CODE_011")},
    };
    return d;
}

const std::vector<TDatotekaGrup>& datoteke023() {
    static const std::vector<TDatotekaGrup> d{
        {"xgk23grp.dbf", "KA023GRP",
         L("sifra023,code_023,desc_023,type_023,stat_023,user_cre,user_ipl,datumipl,datumcre")},
        {"xgp11hc0.dbf", "PO011HC0",
         L("sifra023,code_023,sifra055,code_055,ordin011,card_011,inf__011,stat_011,user_ipl,"
           "user_cre,datumipl,datumcre")},
        {"xgp23grp.dbf", "PO023GRP",
         L("sifra023,code_023,sifra011,code_011,stat_023,user_cre,user_ipl,datumipl,datumcre")},
    };
    return d;
}

// The ten tables pair with datotekeGrup() by position; the last value names the subfolder a new
// set is built in.
TNaborGrup naborGrup(TKVS& kvs) {
    return {datotekeGrup(),
            {&kvs.taDBF, &kvs.taDBF1, &kvs.taDBF2, &kvs.taDBF3, &kvs.taDBF4, &kvs.taDBF5,
             &kvs.taDBF6, &kvs.taDBF7, &kvs.taDBF8, &kvs.taDBF9},
            QStringLiteral(".kvs_grupe_nova")};
}

// These are the same table objects as the groups set's second to fourth tables. Opening one set
// therefore closes those files of the other, since odpriNabor closes an active table first.
TNaborGrup nabor023(TKVS& kvs) {
    return {datoteke023(), {&kvs.taDBF1, &kvs.taDBF2, &kvs.taDBF3},
            QStringLiteral(".kvs_grupe023_nova")};
}

// Builds a set each call only to pick the table at position i, in Datoteka order.
TXBase& tabelaGrup(TKVS& kvs, size_t i) {
    return *naborGrup(kvs).tabele[i];
}

void odpriGrupeDBF(TKVS& kvs, bool prazne, const QString& imenik) {
    odpriNabor(kvs, naborGrup(kvs), prazne, imenik);
}

void zapriGrupeDBF(TKVS& kvs) {
    zapriNabor(naborGrup(kvs));
}

// For each file in turn: it closes the table if open, then finds the file in the folder. A missing
// file is an error unless `prazne`, in which case it is created from the dictionary. Then the file
// is opened and every listed field is checked.
void odpriNabor(TKVS& kvs, const TNaborGrup& n, bool prazne, const QString& imenik) {
    const QString mapa = lokalnaPot(imenik.isEmpty() ? kvs.currSaveDir : imenik);
    for (size_t i = 0; i < n.datoteke.size(); ++i) {
        const TDatotekaGrup& d = n.datoteke[i];
        TXBase& t = *n.tabele[i];
        if (t.Active()) t.Close();
        QString pot = TManifestPrenosa::poisciVImeniku(mapa, QLatin1String(d.ime));
        if (pot.isEmpty()) {
            pot = QDir(mapa).filePath(QLatin1String(d.ime));
            if (!prazne)
                throw EKVSNapaka(QStringLiteral("Datoteka %1 ne obstaja: osveževanje grup ni "
                                                "začeto.")
                                     .arg(pot));
            ustvari(kvs, d, pot);
        }
        t.setFilename(pot);
        t.Open();
        QStringList manjka;
        for (const QString& p : d.polja)
            if (t.GetFieldNumberFromName(p) == 0) manjka << p.toUpper();
        if (!manjka.isEmpty()) {
            // The whole set is closed before raising, so no table is left open on a file that
            // failed the check.
            zapriNabor(n);
            throw EKVSNapaka(QStringLiteral("%1 nima polj %2: nič ni zapisano.")
                                 .arg(pot, manjka.join(QStringLiteral(", "))));
        }
        // Emptied only when `prazne`; a refresh keeps the records.
        if (prazne) t.DBFZap(0);
        t.GotoBOF();
    }
}

void zapriNabor(const TNaborGrup& n) {
    for (TXBase* t : n.tabele)
        if (t->Active()) t->Close();
}

// Any folder left by an earlier run is removed first.
TNoviNabor::TNoviNabor(TKVS& kvs, TNaborGrup nabor) : fKvs(kvs), fNabor(std::move(nabor)) {
    QDir d(lokalnaPot(kvs.currSaveDir));
    fMapa = d.filePath(fNabor.novaMapa);
    QDir(fMapa).removeRecursively();
    if (!d.mkpath(fMapa))
        throw EKVSNapaka(QStringLiteral("Mape %1 ni mogoče narediti.").arg(fMapa));
    // the old set's files give the new ones their structure
    for (const TDatotekaGrup& dat : fNabor.datoteke) {
        const QString star = TManifestPrenosa::poisciVImeniku(d.path(), QLatin1String(dat.ime));
        if (star.isEmpty()) continue;
        TXBase t;
        t.setFilename(star);
        t.Open();
        const bool ok = t.DBFCopyStruct(QDir(fMapa).filePath(QFileInfo(star).fileName()));
        t.Close();
        if (!ok) throw EKVSNapaka(QStringLiteral("Strukture %1 ni mogoče prepisati.").arg(star));
    }
    odpriNabor(kvs, fNabor, true, fMapa);
}

// After postavi() the folder holds nothing it moved; otherwise this discards the partial set.
TNoviNabor::~TNoviNabor() {
    zapriNabor(fNabor);
    QDir(fMapa).removeRecursively();
}

// The tables are closed before the files are moved. manifestZacni records the names before any
// rename. std::rename then puts each file over the one of the same name in currSaveDir.
QStringList TNoviNabor::postavi() {
    zapriNabor(fNabor);
    const QString mapa = lokalnaPot(fKvs.currSaveDir);
    QStringList imena;
    for (const QFileInfo& f : QDir(fMapa).entryInfoList(QDir::Files))
        imena << f.fileName();
    manifestZacni(mapa, imena);
    for (const QString& ime : imena) {
        const QString cilj = QDir(mapa).filePath(ime);
        if (std::rename(QFile::encodeName(QDir(fMapa).filePath(ime)).constData(),
                        QFile::encodeName(cilj).constData()) != 0)
            throw EKVSNapaka(QStringLiteral("Datoteke %1 ni mogoče postaviti na mesto.").arg(cilj));
    }
    return imena;
}
