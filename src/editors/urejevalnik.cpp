// The structure editors: proposals from the data dictionary, the grid's rules, the structure
// text with its checks, saving with the empty transfer DBF, and opening a file again.
#include "urejevalnik.h"
#include "pot.h"

#include "imena.h"
#include "kontekst.h"
#include "manifest.h"
#include "napaka.h"
#include "nastavitve.h"
#include "poizvedba.h"
#include "struktura.h"
#include "vrsta.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStringEncoder>

namespace {

// A column as the dictionary gives it.
struct TStolpecSlovarja {
    QString ime, tip, nul;
    QString dolzina, natancnost, lestvica; // data_length, data_precision, data_scale as text
};

// Runs the given SQL lines on the Oracle connection and collects the first column of every row.
// The :upor parameter is bound only when upor is non-empty. A query with no rows gives an empty
// list.
QStringList seznam(TKVS& kvs, const QStringList& sql, const QString& upor = QString()) {
    TPoizvedba q(&kvs.osOracle);
    for (const QString& v : sql)
        q.sqlDodaj(v);
    if (!upor.isEmpty()) q.nastavi(QStringLiteral("upor"), upor);
    QStringList r;
    for (q.odpri(); !q.eof(); q.naslednja())
        r << q.tekst(0);
    return r;
}

// Reads the table's columns from all_tab_columns, ordered by column_id so that the grid follows
// the table's own column order. The type is upper-cased here, which the case-sensitive checks in
// znanTip and the DATE/NUMBER comparisons depend on. Every value is kept as text, so a missing
// precision or scale is an empty string.
std::vector<TStolpecSlovarja> stolpciSlovarja(TKVS& kvs, const QString& upor,
                                              const QString& tabela) {
    TPoizvedba q(&kvs.osOracle);
    q.sqlDodaj(
        QStringLiteral("select * from all_tab_columns where owner=:upor and table_name=:tabela"));
    q.sqlDodaj(QStringLiteral("order by column_id"));
    q.nastavi(QStringLiteral("upor"), upor);
    q.nastavi(QStringLiteral("tabela"), tabela);
    std::vector<TStolpecSlovarja> r;
    for (q.odpri(); !q.eof(); q.naslednja())
        r.push_back({q.polje(QStringLiteral("COLUMN_NAME")).tekst(),
                     q.polje(QStringLiteral("DATA_TYPE")).tekst().toUpper(),
                     q.polje(QStringLiteral("NULLABLE")).tekst(),
                     q.polje(QStringLiteral("DATA_LENGTH")).tekst(),
                     q.polje(QStringLiteral("DATA_PRECISION")).tekst(),
                     q.polje(QStringLiteral("DATA_SCALE")).tekst()});
    return r;
}

// The grid's length: the precision (one more with decimals), else the data length, or the
// dialog's length for DATE.
QString dolzinaStolpca(const TStolpecSlovarja& s, int datum) {
    // Example: NUMBER(10,2) has precision 10 and scale 2, giving "11" (one more for the decimal
    // point). NUMBER(8,0) gives "8". A DATE has no precision and takes datum, which is 19 in the
    // general editor and 10 in the master/detail editor.
    if (!s.natancnost.isEmpty())
        return QString::number(s.natancnost.toInt() + (s.lestvica.toInt() > 0 ? 1 : 0));
    if (s.tip == QLatin1String("DATE")) return QString::number(datum);
    return s.dolzina;
}

// Types the transfer knows how to carry; others are proposed off (their fields would cut every
// value: TIMESTAMP's data length is 11, RAW is bytes).
bool znanTip(const QString& tip) {
    // Built once on first use. The lookup is case-sensitive and expects the upper-cased type.
    static const QSet<QString> znani{
        QStringLiteral("VARCHAR2"), QStringLiteral("NVARCHAR2"), QStringLiteral("CHAR"),
        QStringLiteral("NCHAR"),    QStringLiteral("NUMBER"),    QStringLiteral("INTEGER"),
        QStringLiteral("FLOAT"),    QStringLiteral("DATE"),      QStringLiteral("LONG"),
        QStringLiteral("CLOB"),     QStringLiteral("NCLOB"),     QStringLiteral("BLOB")};
    return znani.contains(tip);
}

// The grid's check mark is "+" when on and a single space when off. Every test in this code
// compares only against "+".
QString oznaka(bool da) {
    return da ? QStringLiteral("+") : QStringLiteral(" ");
}

// A name of the structure: a plain identifier, or a message and false.
bool preprosto(TKVS& kvs, const QString& ime, const QString& kaj) {
    // When the check fails, a message naming kaj and ime is shown and false is returned. Callers
    // stop at the first failing name, so at most one message appears per attempt.
    if (jeVeljavnoIme(ime, false)) return true;
    kvs.ui.sporociloOkno(kaj + QStringLiteral(" '") + ime +
                         QStringLiteral("' ni preprosto ime (črke, številke, _, $, #)."));
    return false;
}

// The user and table of the boxes, both plain, or a message.
bool imeTabele(TKVS& kvs, const TUrejevalnik& m) {
    // && short-circuits, so a bad user name is reported alone and the table name is not checked.
    return preprosto(kvs, m.trenUser, QStringLiteral("Uporabnik")) &&
           preprosto(kvs, m.edTabela, QStringLiteral("Tabela"));
}

void shraniBesedilo(const QString& pot, const QStringList& vrstice) {
    QSaveFile f(pot);
    QStringEncoder e("windows-1250");
    // The lines are joined with CRLF, a final CRLF is added, and the text is encoded as
    // windows-1250.
    const QByteArray b = e.encode(vrstice.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    // QSaveFile writes to a temporary file and replaces the target only on commit(), so a failure
    // at any step leaves an existing file untouched and throws EKVSNapaka naming the path.
    if (!f.open(QIODevice::WriteOnly) || !samoLastnik(f) || f.write(b) != b.size() || !f.commit())
        throw EKVSNapaka(QStringLiteral("Napaka pri pisanju v: ") + pot);
}

// The DBF of a saved structure; after a cancelled save only when no file of that name exists
// (it may hold a prepared table waiting for its refresh).
void ustvariDBF(TKVS& kvs, TUrejevalnik& m, const QString& ime, bool potrjeno) {
    const QString mapa = lokalnaPot(kvs.currSaveDir);
    // Once the save was cancelled, an existing DBF of the standard name is kept as it is. After a
    // confirmed save, or when no such file exists, the DBF is (re)created from prAStr with prPoz
    // fields.
    if (!potrjeno &&
        !TManifestPrenosa::poisciVImeniku(mapa, TXBase::StandardDBFName(ime)).isEmpty())
        return;
    kreirajDBF(kvs, QDir(mapa).filePath(ime), m.prAStr, m.prPoz);
}

// The save dialog (the transfer directory, the table's name); confirmed: its folder becomes the
// transfer directory, the text is saved and the dialog is done. Whether it was confirmed.
bool shraniIzbrano(TKVS& kvs, TUrejevalnik& m, const QString& naslov, const QString& koncnica) {
    // The dialog opens in the transfer directory with "<table>.<ext>" proposed, e.g. filter
    // "Strukture (*.str)".
    const QString pot = kvs.ui.shraniDatoteko(
        naslov, naslov + QStringLiteral(" (*.") + koncnica + u')',
        QDir(lokalnaPot(kvs.currSaveDir)).filePath(m.edTabela + u'.' + koncnica));
    // An empty path means the dialog was cancelled; nothing is written and the transfer directory
    // stays as it was.
    if (pot.isEmpty()) return false;
    QString p = pot;
    // The extension is added only when the chosen name has none: "TAB1" becomes "TAB1.str", while
    // "TAB1.txt" is kept as typed.
    if (QFileInfo(p).suffix().isEmpty()) p += u'.' + koncnica;
    // The absolute folder, with a trailing '/', becomes the new transfer directory before the
    // write, so it changes even if the write then throws.
    kvs.currSaveDir = QFileInfo(p).absolutePath() + u'/';
    shraniBesedilo(p, m.mePregled);
    m.zaprt = true;
    return true;
}

// The structure record of the run context, kept aside while an editor reads a file into it:
// the general pages' loaded structure stays as it was.
struct TShranjenaStruktura {
    TKVS& kvs;
    QString tabela, tabelaZapisana, poljeAuto, sekAuto;
    std::array<tipKljuc, 6> aKljuc;
    std::array<tipKolone, 101> aKolone;
    // Copies the six structure fields of the context when the object is constructed.
    explicit TShranjenaStruktura(TKVS& k)
        : kvs(k), tabela(k.tabela), tabelaZapisana(k.tabelaZapisana), poljeAuto(k.poljeAuto),
          sekAuto(k.sekAuto), aKljuc(k.aKljuc), aKolone(k.aKolone) {}
    // Writes them back when the object goes out of scope, which also happens during stack
    // unwinding if the read throws. The context's structure is therefore never left holding the
    // editor's file.
    ~TShranjenaStruktura() {
        kvs.tabela = tabela;
        kvs.tabelaZapisana = tabelaZapisana;
        kvs.poljeAuto = poljeAuto;
        kvs.sekAuto = sekAuto;
        kvs.aKljuc = aKljuc;
        kvs.aKolone = aKolone;
    }
};

// A structure file read into the editor's own copy: the user and table boxes, the grid (the
// columns actually read, also when some name a field that no longer exists).
struct TPrebrano {
    QString lastnik, tabela, poljeAuto, sekAuto;
    std::vector<tipKljuc> kljuci;
    std::vector<tipKolone> kolone;
};
// The restoring guard is created first, so its destructor runs after r has been filled from the
// freshly read context.
TPrebrano preberi(TKVS& kvs, const QStringList& vrstice) {
    TShranjenaStruktura shranjena(kvs);
    preberiStrukturno(kvs, vrstice);
    TPrebrano r;
    const QString t = kvs.tabelaZapisana;
    // The written table name is split at its first point: "HR.OSEBE" gives owner "HR" and table
    // "OSEBE". A name without a point gives an empty owner and the whole text as the table.
    const qsizetype pika = t.indexOf(u'.');
    r.lastnik = pika < 0 ? QString() : t.left(pika);
    r.tabela = pika < 0 ? t : t.mid(pika + 1);
    r.poljeAuto = kvs.poljeAuto;
    r.sekAuto = kvs.sekAuto;
    // Only slots with a field name are copied, so the empty entries of the fixed-size arrays are
    // dropped.
    for (const tipKljuc& k : kvs.aKljuc)
        if (!k.imePolja.isEmpty()) r.kljuci.push_back(k);
    for (const tipKolone& k : kvs.aKolone)
        if (!k.imePolja.isEmpty()) r.kolone.push_back(k);
    return r;
}

// What the transfer cannot carry: named, and "Shrani" kept unavailable until it is fixed.
QStringList omejitve(const TfmNastavi* m, const std::vector<TVrsticaMreze>& vrstice) {
    // Only rows marked "+" for transfer are checked. Each message is returned, and an empty list
    // means the structure can be saved.
    QStringList r;
    QHash<QString, QString> prvih10;
    int prenos = 0;
    for (const TVrsticaMreze& v : vrstice) {
        if (v.pr != QLatin1String("+")) continue;
        ++prenos;
        // A DBF field name holds at most 10 characters.
        if (v.kolona.size() > 10)
            r << QStringLiteral("Ime stolpca %1 je daljše od 10 znakov (ime polja DBF).")
                     .arg(v.kolona);
        // Clashes are compared on the first 10 characters, upper-cased. Example: KUPEC_NASLOV1 and
        // KUPEC_NASLOV2 both give "KUPEC_NASL" and are reported as a pair.
        const QString k = v.kolona.left(10).toUpper();
        if (prvih10.contains(k))
            r << QStringLiteral("Stolpca %1 in %2 imata enakih prvih 10 znakov.")
                     .arg(prvih10.value(k), v.kolona);
        // insert replaces the earlier name, so a third clash is reported against the second
        // column, not the first.
        prvih10.insert(k, v.kolona);
    }
    if (prenos > 100) r << QStringLiteral("Več kot 100 stolpcev za prenos (%1).").arg(prenos);
    // The master/detail editor passes nullptr; it has no key or AUTO field, so only the column
    // checks apply.
    if (m) {
        if (m->meKljuc.size() > 5)
            r << QStringLiteral("Več kot 5 ključnih polj (%1).").arg(m->meKljuc.size());
        if (m->meKljuc.join(u',').size() > 100)
            r << QStringLiteral("KLJUC je daljši od 100 znakov.");
        // The AUTO line's length is measured as field, space and the sequence lines joined with no
        // separator, the same text btPripraviClick writes.
        if (!m->edAuto.isEmpty() && (m->edAuto + u' ' + m->meSekvenca.join(QString())).size() > 100)
            r << QStringLiteral("AUTO je daljši od 100 znakov.");
    }
    return r;
}

} // namespace

// The type is compared case-insensitively, but any other type is returned unchanged. An empty
// scale after trimming keeps NUMBER.
QString besedaTipa(const QString& tip, const QString& decimalk) {
    // a plain NUMBER (no scale) keeps its decimals: only scale 0 is a whole number
    if (tip.toUpper() == QLatin1String("NUMBER") && decimalk.trimmed() == QLatin1String("0"))
        return QStringLiteral("INTEGER");
    return tip;
}

// --- shared events ---

void edUserExit(TKVS&, TUrejevalnik& m) {
    // trenUser takes the upper-cased name, and the dictionary queries bind that name.
    m.edUser = m.edUser.toUpper();
    m.trenUser = m.edUser;
}

void edUserChange(TUrejevalnik& m) {
    // While typing, trenUser follows the raw text; upper-casing happens only on exit.
    m.trenUser = m.edUser;
}

void edTabelaEnter(TKVS& kvs, TUrejevalnik& m) {
    // The table list is cached per user and reloaded only when the user differs from the one it
    // was last loaded for.
    if (m.trenUser == m.trenTabeleUser) return;
    m.edTabelaSeznam =
        seznam(kvs,
               {QStringLiteral("select table_name from all_tables where owner=:upor"),
                QStringLiteral("order by table_name")},
               m.trenUser);
    m.trenTabeleUser = m.trenUser;
}

void edTabelaExit(TUrejevalnik& m) {
    m.edTabela = m.edTabela.toUpper();
}

void sgColClick(TUrejevalnik& m, int vrstica, int stolpec) {
    // Clicks outside the grid's rows are ignored.
    if (vrstica < 0 || vrstica >= static_cast<int>(m.sgCol.size())) return;
    TVrsticaMreze& v = m.sgCol[static_cast<size_t>(vrstica)];
    if (stolpec == 0) {
        // Turning PR off also turns UPD off, because an updated column must be transferred.
        v.pr = oznaka(v.pr != QLatin1String("+"));
        if (v.pr != QLatin1String("+")) v.upd = oznaka(false);
    } else if (stolpec == 1) {
        v.upd = oznaka(v.upd != QLatin1String("+"));
        // Turning UPD on turns PR on for the same reason. Clicks on any other column change
        // nothing.
        if (v.upd == QLatin1String("+")) v.pr = oznaka(true);
    }
}

void btIzhodClick(TUrejevalnik& m) {
    m.zaprt = true;
}

// --- the general editor ---

void FormCreate(TKVS& kvs, TfmNastavi& m) {
    // The dialog starts on its first page; btPripraviClick moves it to the structure text.
    m.pcStran = 0;
    m.edUserSeznam = seznam(kvs, {QStringLiteral("select username from all_users"),
                                  QStringLiteral("order by userName")});
    m.sgColGlava = {
        QStringLiteral("PR"),   QStringLiteral("UPD"),        QStringLiteral("Kolona"),
        QStringLiteral("Tip"),  QStringLiteral("Dol"),        QStringLiteral("Dec"),
        QStringLiteral("Null"), QStringLiteral("odv-kolona"), QStringLiteral("odv-tabela")};
    m.edUser = kvs.currOwner;
    // The field is filled from the current owner and upper-cased through edUserExit only when that
    // owner is non-empty.
    if (!m.edUser.isEmpty()) edUserExit(kvs, m);
}

void edTabelaChange(TKVS& kvs, TfmNastavi& m) {
    // Everything derived from the table is cleared first, so an empty or invalid name leaves an
    // empty grid and no key.
    m.sgCol.clear();
    m.edAuto.clear();
    m.edAutoSeznam.clear();
    m.meKljuc.clear();
    m.meSekvenca.clear();
    m.meSekvencaVisible = false;
    if (m.edTabela.isEmpty() || !imeTabele(kvs, m)) return;
    const QString tabela = m.edTabela.toUpper();
    // n: the three characters from the first digit (one before the last character at most)
    QString auto_ = QStringLiteral("XXXXXXXX"), status = auto_;
    // Example: "ART12X" finds '1' at index 3, giving SIFRA12X and STAT_12X. A digit in the last
    // position is not used: "ABC1" keeps XXXXXXXX. mid may return fewer than three characters:
    // "AB12" gives SIFRA12.
    for (qsizetype i = 0; i + 1 < tabela.size(); ++i)
        if (tabela[i].isDigit()) {
            auto_ = QStringLiteral("SIFRA") + tabela.mid(i, 3);
            status = QStringLiteral("STAT_") + tabela.mid(i, 3);
            break;
        }
    const bool repl = kvs.currReplikacija;
    QStringList neznani;
    for (const TStolpecSlovarja& s : stolpciSlovarja(kvs, m.trenUser, tabela)) {
        TVrsticaMreze v{oznaka(true), oznaka(true), s.ime, s.tip, dolzinaStolpca(s, 19),
                        s.lestvica,   s.nul,        {},    {}};
        // The replication columns are transferred and updated only with replication. The numbering
        // column is never transferred and becomes the AUTO field when it is NUMBER. The status
        // column is transferred but updated only with replication.
        if (s.ime == QLatin1String("DATUMIPL") || s.ime == QLatin1String("USER_IPL")) {
            v.pr = v.upd = oznaka(repl);
        } else if (s.ime == auto_) {
            v.pr = v.upd = oznaka(false);
            if (s.tip == QLatin1String("NUMBER")) m.edAuto = s.ime;
        } else if (s.ime == status) {
            v.upd = oznaka(repl);
        }
        // An unknown type overrides the special cases above and turns both marks off.
        if (!znanTip(s.tip)) {
            v.pr = v.upd = oznaka(false);
            neznani << s.ime + QStringLiteral(" (") + s.tip + u')';
        }
        // Every column is offered for AUTO, including those not transferred.
        m.edAutoSeznam << s.ime;
        m.sgCol.push_back(v);
    }
    if (m.sgCol.empty()) return;
    // the key: the first column, or the last CODE_ one
    const TVrsticaMreze* kljuc = &m.sgCol.front();
    // The loop does not stop, so the last CODE_ column wins.
    for (const TVrsticaMreze& v : m.sgCol)
        if (v.kolona.startsWith(QLatin1String("CODE_"))) kljuc = &v;
    // The key holds a single "NAME TYPE" line.
    m.meKljuc = {kljuc->kolona + u' ' + kljuc->tip};
    // A substring test on the "NAME TYPE" text: when the key is the numbering column, the AUTO
    // field is cleared. Otherwise the default sequence block is proposed.
    if (m.meKljuc.front().contains(auto_)) {
        m.edAuto.clear();
    } else {
        m.meSekvenca = {QStringLiteral("begin"), QStringLiteral(":naslednji:="),
                        QStringLiteral("   homa.getSequence('") + tabela + QStringLiteral("');"),
                        QStringLiteral("end;")};
    }
    // Updates the sequence box's visibility for the edAuto set above.
    edAutoChange(m);
    if (!neznani.isEmpty())
        kvs.ui.sporociloOkno(QStringLiteral("Stolpci vrst, ki jih prenos ne zna nesti, niso "
                                            "izbrani: ") +
                             neznani.join(QStringLiteral(", ")));
}

void edAutoChange(TfmNastavi& m) {
    m.meSekvencaVisible = !m.edAuto.isEmpty();
}

void edAutoExit(TKVS& kvs, TfmNastavi& m) {
    // This is a substring test of the comma-joined key text, not a comparison of whole names.
    if (m.edAuto.isEmpty() || !m.meKljuc.join(u',').contains(m.edAuto)) return;
    kvs.ui.sporociloOkno(QStringLiteral("Polje za automatsko številčenje ne sme biti v ključu !"));
    m.edAuto.clear();
    m.meSekvencaVisible = false;
}

void btPripraviClick(TKVS& kvs, TfmNastavi& m) {
    // Disabled first, so every early return below leaves saving unavailable.
    m.btShraniEnabled = false;
    // 1. key columns are transferred, never updated
    for (const QString& k : m.meKljuc) {
        // The key line's name is the text before its first space: "CODE_ART NUMBER" gives
        // "CODE_ART".
        const QString ime = k.section(u' ', 0, 0).trimmed();
        for (TVrsticaMreze& v : m.sgCol)
            if (v.kolona == ime) {
                v.pr = oznaka(true);
                v.upd = oznaka(false);
            }
    }
    // names become file names and statement text: plain identifiers only
    if (!imeTabele(kvs, m)) return;
    for (const QString& k : m.meKljuc)
        if (!preprosto(kvs, k.section(u' ', 0, 0).trimmed(), QStringLiteral("Ključ"))) return;
    if (!m.edAuto.isEmpty() && !preprosto(kvs, m.edAuto, QStringLiteral("Polje za številčenje")))
        return;
    for (const TVrsticaMreze& v : m.sgCol) {
        if (v.pr != QLatin1String("+")) continue;
        if (!preprosto(kvs, v.kolona, QStringLiteral("Stolpec"))) return;
        if (!v.mTabela.isEmpty() &&
            (!preprosto(kvs, v.mTabela, QStringLiteral("Glavna tabela")) ||
             !preprosto(kvs, v.mKolona, QStringLiteral("Stolpec glavne tabele"))))
            return;
    }
    // 2.-4. the text and the DBF's fields
    QStringList t{QStringLiteral("TABELA=") + m.trenUser + u'.' + m.edTabela};
    if (!m.meKljuc.isEmpty()) t << QStringLiteral("KLJUC=") + m.meKljuc.join(u',');
    if (!m.edAuto.isEmpty())
        t << QStringLiteral("AUTO=") + m.edAuto + u' ' + m.meSekvenca.join(QString());
    t << QStringLiteral("STRUKTURA");
    // The DBF always starts with a one-character POPRAVI field, followed by one field per
    // transferred column.
    m.prAStr = {{QStringLiteral("POPRAVI"), QStringLiteral("C"), 1, 0}};
    m.prMastStr.clear();
    QStringList sporocila;
    int mastrov = 0;
    for (const TVrsticaMreze& v : m.sgCol) {
        if (v.pr != QLatin1String("+")) continue;
        // Column line: name, U or empty, type word, length, decimals, empty, master column, master
        // table. Example: "CENA,U,NUMBER,11,2,,,".
        t << QStringList{v.kolona,
                         v.upd == QLatin1String("+") ? QStringLiteral("U") : QString(),
                         besedaTipa(v.tip, v.dec),
                         v.dol,
                         v.dec,
                         QString(),
                         v.mKolona,
                         v.mTabela}
                 .join(u',');
        QString tip = v.tip;
        int dol = v.dol.toInt(), dec = v.dec.toInt();
        // The DBF field gets the type, length and decimals as adjusted by prirediTip, while the
        // text keeps the grid's values.
        prirediTip(tip, dol, dec);
        m.prAStr.push_back({v.kolona, tip, dol, dec});
        if (v.mTabela.isEmpty()) continue;
        // 5. the master's DBF must hold the column and the master key column
        ++mastrov;
        m.prMastStr << v.mTabela;
        const QString pot = TManifestPrenosa::poisciVImeniku(lokalnaPot(kvs.currSaveDir),
                                                             TXBase::StandardDBFName(v.mTabela));
        bool odprta = false;
        if (!pot.isEmpty()) {
            // Any exception while opening the master's DBF is swallowed and treated as not found,
            // giving the "Pripravi tabelo" message.
            try {
                m.tmpDataSet.Close();
                m.tmpDataSet.setFilename(pot);
                m.tmpDataSet.Open();
                odprta = true;
            } catch (const std::exception&) {
            }
        }
        if (!odprta) {
            sporocila << QStringLiteral("Pripravi tabelo ") + v.mTabela +
                             QStringLiteral(" s poljem ") + v.mKolona;
            continue;
        }
        for (const QString& polje : {v.kolona, v.mKolona})
            if (m.tmpDataSet.GetFieldNumberFromName(polje) <= 0)
                sporocila << QStringLiteral("MASTER/DETAIL    polje ") + polje +
                                 QStringLiteral(" NE OBSTAJA!");
        m.tmpDataSet.Close();
    }
    // The field count includes POPRAVI.
    m.prPoz = static_cast<int>(m.prAStr.size());
    m.mePregled = t;
    m.pcStran = 1;
    // The master messages are only shown and do not block saving; only the limits below do.
    for (const QString& s : sporocila)
        kvs.ui.sporociloOkno(s);
    // 6. and what the refresh cannot serve
    QStringList meje = omejitve(&m, m.sgCol);
    // Prepended, so the master/detail limit is shown first, and it also blocks saving.
    if (mastrov > 4) meje.prepend(QStringLiteral("PREVEČ MASTER/DETAIL polj (>4)"));
    for (const QString& s : meje)
        kvs.ui.sporociloOkno(s);
    m.btShraniEnabled = meje.isEmpty();
    // 7. with replication, saved at once
    if (kvs.currReplikacija && m.btShraniEnabled) btShraniClick(kvs, m);
}

void btShraniClick(TKVS& kvs, TfmNastavi& m) {
    // Nothing to save until a prepared or opened structure has enabled the button.
    if (!m.btShraniEnabled || m.mePregled.isEmpty()) return;
    const QString mapa = lokalnaPot(kvs.currSaveDir);
    QStringList manjkajo;
    // Master tables whose DBF is missing only produce a warning; saving still goes ahead.
    for (const QString& t : m.prMastStr)
        if (TManifestPrenosa::poisciVImeniku(mapa, TXBase::StandardDBFName(t)).isEmpty())
            manjkajo << t;
    if (!manjkajo.isEmpty()) {
        QString s = QStringLiteral("OPOZORILO :\r\n\r\nPotrebno je kreirati Master/Detail "
                                   "tabele :\r\n\r\n");
        for (const QString& t : manjkajo)
            s += t + QStringLiteral("\r\n\r\n");
        kvs.ui.sporociloOkno(s);
    }
    const bool potrjeno = shraniIzbrano(kvs, m, QStringLiteral("Strukture"), QStringLiteral("str"));
    // The DBF is named after the table box, with or without a confirmed save, under the rule in
    // ustvariDBF.
    ustvariDBF(kvs, m, m.edTabela, potrjeno);
}

namespace {

// The grid from a structure file read into the editor's own copy.
std::vector<TVrsticaMreze> mrezaIzDatoteke(const TPrebrano& p, int datum) {
    std::vector<TVrsticaMreze> r;
    // Every read column is marked for transfer. UPD follows the file's "U", a DATE gets the
    // dialog's length, and decimals are shown only for NUMBER. NULL is unknown from the file and
    // left empty.
    for (const tipKolone& k : p.kolone) {
        const bool datumski = k.tipPolja == QLatin1String("DATE");
        r.push_back({QStringLiteral("+"), oznaka(k.update == QLatin1String("U")), k.imePolja,
                     k.tipPolja, QString::number(datumski ? datum : k.dolzina),
                     k.tipPolja == QLatin1String("NUMBER") ? QString::number(k.decMest) : QString(),
                     QString(), k.mKolona, k.mTabela});
    }
    return r;
}

QString odpriIzbrano(TKVS& kvs, const QString& naslov, const QString& filter,
                     QStringList& besedilo) {
    // Opens in the transfer directory; an empty path (cancelled) returns empty and changes
    // nothing.
    const QString pot = kvs.ui.odpriDatoteko(naslov, filter, lokalnaPot(kvs.currSaveDir));
    if (pot.isEmpty()) return {};
    // The chosen file's folder becomes the transfer directory before the text is read.
    kvs.currSaveDir = QFileInfo(pot).absolutePath() + u'/';
    besedilo = beriBesedilo(pot);
    return pot;
}

} // namespace

void spOpenFileClick(TKVS& kvs, TfmNastavi& m) {
    QStringList besedilo;
    const QString pot = odpriIzbrano(kvs, QStringLiteral("Strukture"),
                                     QStringLiteral("Strukture (*.str)"), besedilo);
    if (pot.isEmpty()) return;
    // The text box shows the file exactly as read.
    m.mePregled = besedilo;
    const TPrebrano p = preberi(kvs, besedilo);
    m.edUser = m.trenUser = p.lastnik;
    m.edTabela = p.tabela;
    m.meKljuc.clear();
    for (const tipKljuc& k : p.kljuci)
        m.meKljuc << k.imePolja + u' ' + k.tipPolja;
    m.edAuto = p.poljeAuto;
    // the statement as the file writes it (the reader keeps its checked, rebuilt form)
    m.meSekvenca.clear();
    // Example: "AUTO=SIFRA12 begin:naslednji:=..." keeps "begin:naslednji:=...", everything after
    // the first space. This only happens when the reader found a sequence, and the last AUTO= line
    // wins.
    for (const QString& v : besedilo)
        if (!p.sekAuto.isEmpty() && v.startsWith(QLatin1String("AUTO=")))
            m.meSekvenca = {v.mid(5).section(u' ', 1).trimmed()};
    edAutoChange(m);
    m.sgCol = mrezaIzDatoteke(p, 19);
    // The flag is set whenever the path contains ".MST" in any case, anywhere in the path.
    kvs.tabPrSplosne.cbDetail = pot.contains(QLatin1String(".MST"), Qt::CaseInsensitive);
    // Saving is enabled at once, without running the Pripravi checks again.
    m.btShraniEnabled = true;
}

// --- the master/detail editor ---

void FormCreate(TKVS& kvs, TfmNastMast& m) {
    m.pcStran = 0;
    m.edUserSeznam = seznam(kvs, {QStringLiteral("select username from all_users"),
                                  QStringLiteral("order by userName")});
    // This grid has five headings, while its rows still carry the same nine values as the general
    // grid.
    m.sgColGlava = {QStringLiteral("PR"), QStringLiteral("UPD"), QStringLiteral("Kolona"),
                    QStringLiteral("Tip"), QStringLiteral("Dol")};
}

void edTabelaChange(TKVS& kvs, TfmNastMast& m) {
    m.sgCol.clear();
    if (m.edTabela.isEmpty() || !imeTabele(kvs, m)) return;
    const QString tabela = m.edTabela.toUpper();
    // Here the numbering column is formed from the three characters from index 2: "ABC123" gives
    // SIFRAC12. A shorter name gives fewer characters.
    const QString id = QStringLiteral("SIFRA") + tabela.mid(2, 3);
    QStringList neznani;
    for (const TStolpecSlovarja& s : stolpciSlovarja(kvs, m.trenUser, tabela)) {
        // Excluded are the replication columns, the numbering column when it is NUMBER, and any
        // unknown type; these get neither PR nor UPD.
        const bool brez = s.ime == QLatin1String("DATUMIPL") ||
                          s.ime == QLatin1String("USER_IPL") ||
                          (s.ime == id && s.tip == QLatin1String("NUMBER")) || !znanTip(s.tip);
        if (!znanTip(s.tip)) neznani << s.ime + QStringLiteral(" (") + s.tip + u')';
        m.sgCol.push_back({oznaka(!brez),
                           oznaka(!brez),
                           s.ime,
                           s.tip,
                           dolzinaStolpca(s, 10),
                           s.lestvica,
                           s.nul,
                           {},
                           {}});
    }
    if (!neznani.isEmpty())
        kvs.ui.sporociloOkno(QStringLiteral("Stolpci vrst, ki jih prenos ne zna nesti, niso "
                                            "izbrani: ") +
                             neznani.join(QStringLiteral(", ")));
}

void btPripraviClick(TKVS& kvs, TfmNastMast& m) {
    m.btShraniEnabled = false;
    if (!imeTabele(kvs, m)) return;
    for (const TVrsticaMreze& v : m.sgCol)
        if (v.pr == QLatin1String("+") && !preprosto(kvs, v.kolona, QStringLiteral("Stolpec")))
            return;
    QStringList t{QStringLiteral("TABELA=") + m.trenUser + u'.' + m.edTabela,
                  QStringLiteral("STRUKTURA")};
    // Unlike the general editor, there is no POPRAVI field: the DBF holds only the transferred
    // columns.
    m.prAStr.clear();
    for (const TVrsticaMreze& v : m.sgCol) {
        if (v.pr != QLatin1String("+")) continue;
        // Line format: name, U or empty, type word, length, then four empty fields. Example:
        // "NAZIV,,VARCHAR2,40,,,,".
        t << v.kolona + u',' + (v.upd == QLatin1String("+") ? QStringLiteral("U") : QString()) +
                 u',' + besedaTipa(v.tip, v.dec) + u',' + v.dol + QStringLiteral(",,,,");
        QString tip = v.tip;
        int dol = v.dol.toInt(), dec = v.dec.toInt();
        // The DBF field is adjusted by prirediTipMast, not prirediTip.
        prirediTipMast(tip, dol, dec);
        m.prAStr.push_back({v.kolona, tip, dol, dec});
    }
    m.prPoz = static_cast<int>(m.prAStr.size());
    m.mePregled = t;
    m.pcStran = 1;
    // Without a form, only the column limits are checked.
    const QStringList meje = omejitve(nullptr, m.sgCol);
    for (const QString& s : meje)
        kvs.ui.sporociloOkno(s);
    m.btShraniEnabled = meje.isEmpty();
}

void btShraniClick(TKVS& kvs, TfmNastMast& m) {
    if (!m.btShraniEnabled || m.mePregled.isEmpty()) return;
    const bool potrjeno =
        shraniIzbrano(kvs, m, QStringLiteral("Strukture Master/Detail"), QStringLiteral("mst"));
    // the table name up to and including its first point
    const qsizetype pika = m.edTabela.indexOf(u'.');
    // Example: "ABC" stays "ABC", and "A.B" gives "A.".
    ustvariDBF(kvs, m, pika < 0 ? m.edTabela : m.edTabela.left(pika + 1), potrjeno);
}

void spOpenFileClick(TKVS& kvs, TfmNastMast& m) {
    QStringList besedilo;
    const QString pot = odpriIzbrano(kvs, QStringLiteral("Strukture Master/Detail"),
                                     QStringLiteral("Strukture Master/Detail (*.mst)"), besedilo);
    if (pot.isEmpty()) return;
    m.mePregled = besedilo;
    const TPrebrano p = preberi(kvs, besedilo);
    m.edUser = m.trenUser = p.lastnik;
    m.edTabela = p.tabela;
    // Read DATE columns get this editor's length of 10.
    m.sgCol = mrezaIzDatoteke(p, 10);
    // Saving is enabled at once, as in the general editor.
    m.btShraniEnabled = true;
}
