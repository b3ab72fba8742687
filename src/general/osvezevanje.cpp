#include "osvezevanje.h"

#include "branjenaprej.h"
#include "dolgobesedilo.h"
#include "kodnastran.h"
#include "kontekst.h"
#include "napaka.h"
#include "nastavitve.h"
#include "prijava.h"
#include "priprava.h"
#include "storitve.h"
#include "struktura.h"
#include "tabele.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>

#include <system_error>

namespace {

const QString sCrlf = QStringLiteral("\r\n");

bool vsebujeBesedo(const char* seznam, const QString& beseda) {
    return QLatin1String(seznam).contains(beseda); // no copy: it runs for every value
}

// The result file rezultati/<table>.rez, written as the run goes.
class TRezultat {
public:
    explicit TRezultat(const QString& pot) : fF(pot) {
        if (!fKs || !fKs->enobajtna()) fKs = TKodnaStran::privzeta();
        QDir().mkpath(QFileInfo(pot).absolutePath());
        if (!fF.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw EKVSNapaka(QStringLiteral("Napaka pri pisanju v: ") + pot);
    }
    ~TRezultat() { izprazni(); } // a run that ends early keeps the lines it wrote
    void vrstica(const QString& v) {
        // encoded straight into a block of lines, written out in large pieces
        const qsizetype od = fVrste.size();
        fVrste.resize(od + v.size() + 2);
        char* cilj = fVrste.data() + od;
        fKs->kodirajV(v.constData(), v.size(), cilj);
        cilj[v.size()] = '\r';
        cilj[v.size() + 1] = '\n';
        if (fVrste.size() >= 1 << 16) izprazni();
        ++fVrstic;
    }
    int vrstic() const { return fVrstic; }
    void zapri() {
        izprazni();
        fF.close();
    }
    QString pot() const { return fF.fileName(); }

private:
    QFile fF;
    // windows-1250, as the transfer's tables (a character it lacks becomes "?")
    std::shared_ptr<const TKodnaStran> fKs = TKodnaStran::najdi(QStringLiteral("windows-1250"));
    QByteArray fVrste;
    int fVrstic = 0;

    void izprazni() {
        if (fVrste.isEmpty() || !fF.isOpen()) return;
        fF.write(fVrste);
        fVrste.resize(0); // keeps its room for the next lines
    }
};

// A row's reads (master translations, the existence query) share one view of the data; the
// group ends with the row's commit or rollback, before its numbering statement, or here.
class TBranjaVrstice {
public:
    explicit TBranjaVrstice(TSeja& s) : fS(s) { fS.zacniBranja(); }
    ~TBranjaVrstice() { koncaj(); }
    void koncaj() {
        try {
            fS.koncajBranja();
        } catch (const EBazaNapaka&) {
            // a group that wrote nothing has nothing to lose
        }
    }

private:
    TSeja& fS;
};

struct TMaster {
    int stolpec; // index into aKolone
    TXBase* tabela;
    TPoizvedba* poizvedba;
    int poljeKljuca = 0; // the master key column's field in the master's DBF
    QHash<QString, QString>
        prevedeno;         // source id → target id, found in this run (ids do not change)
    int zadetkov = 0;      // lookups the cache answered
    bool predpomni = true; // off once the values are seen not to repeat
    QString sql{};         // the look-up's text
};

// Below this many rows reading ahead is not worth a second login.
constexpr std::uint32_t vrsticZaBranjeNaprej = 1000;

QString brezSheme(const QString& tabela) {
    return tabela.mid(tabela.lastIndexOf(u'.') + 1);
}

} // namespace

bool IsFieldCheckedForUpdate(const TKVS& kvs, const QString& ime) {
    const QString v = ime.toUpper();
    for (const auto& p : kvs.tabOsSplosno.clbPolja)
        if (p.ime == v) return p.izbrano;
    return false;
}

void mmOsvSplosneClick(TKVS& kvs) {
    nastaviInitParam(kvs);
    kvs.aktivnaStran = QStringLiteral("tabOsSplosno");
    kvs.ui.pokaziStran(kvs.aktivnaStran);
}

static void pocistiStevce(TabOsSplosno& s) {
    for (QString* c : {&s.edOsvZapisov, &s.edOsvNovih, &s.edOsvRazlicnih, &s.edOsvDodanih,
                       &s.edOsvPopravljenih, &s.edOsvNapak})
        c->clear();
}

void preberiStrukturo(TKVS& kvs) {
    TabOsSplosno& s = kvs.tabOsSplosno;
    const QString pot = lokalnaPot(s.edOsvFile);
    QString ime, imenik;
    FileDirName(pot, ime, imenik);
    kvs.currSaveDir = imenik;
    pocistiStevce(s);
    kvs.meDyn = beriBesedilo(pot);
    preberiStrukturno(kvs, kvs.meDyn);
    s.lbTabela = kvs.tabela;
    QStringList kljuci;
    for (int i = 0; i < steviloKljucev(kvs, 6); ++i)
        kljuci << kvs.aKljuc[static_cast<size_t>(i)].imePolja;
    s.lbKljuc = kljuci.join(QStringLiteral(", "));
    s.lbAuto =
        kvs.poljeAuto.isEmpty() ? QString() : kvs.poljeAuto + QStringLiteral(",  ") + kvs.sekAuto;
    const qsizetype pika = kvs.tabela.indexOf(u'.');
    kvs.currTabela = pika < 0 ? kvs.tabela : kvs.tabela.mid(pika + 1);
    s.btOsSplosnoEnabled = true;
    s.clbPolja.clear();
    for (int i = 0; i < steviloStolpcev(kvs); ++i) {
        const QString v = kvs.aKolone[static_cast<size_t>(i)].imePolja.toUpper();
        s.clbPolja.push_back({v, !v.endsWith(QLatin1String("IPL"))});
    }
}

void sbOsvGetStr(TKVS& kvs) {
    const QString pot = kvs.ui.odpriDatoteko(
        QStringLiteral("Strukture"), QStringLiteral("Strukture (*.str)|*.str"), kvs.currSaveDir);
    if (pot.isEmpty()) return;
    kvs.tabOsSplosno.edOsvFile = pot;
    preberiStrukturo(kvs);
}

void btOsvPrekiniClick(TKVS& kvs) {
    kvs.pKonec = true;
}

void btOsSplosnoClick(TKVS& kvs) {
    if (kvs.tabOsSplosno.edOsvFile.isEmpty() || kvs.tabela.isEmpty()) {
        kvs.ui.sporociloOkno(QStringLiteral("Izberi strukturno datoteko"));
        return;
    }
    kvs.pKonec = false;
    preklopiTrigerje(kvs, kvs.currUser, kvs.currTabela, QStringLiteral("DISABLE"));
    // The triggers come back on however the run ends: an error, a stop or a missing file.
    try {
        osveziSplosno(kvs);
    } catch (...) {
        try {
            preklopiTrigerje(kvs, kvs.currUser, kvs.currTabela, QStringLiteral("ENABLE"));
        } catch (...) {
        }
        kvs.tabOsSplosno.btOsSplosnoEnabled = true;
        kvs.tabOsSplosno.btOsvPrekiniEnabled = false;
        throw;
    }
    preklopiTrigerje(kvs, kvs.currUser, kvs.currTabela, QStringLiteral("ENABLE"));
}

void osveziSplosnoAvtomatsko(TKVS& kvs, const QString& T) {
    mmOsvSplosneClick(kvs);
    kvs.currTabela = T;
    kvs.tabOsSplosno.edOsvFile = kvs.currSaveDir + T + QStringLiteral(".str");
    kvs.tabNastavi.cbNSamoPreverjanje = false;
    preberiStrukturo(kvs);
    btOsSplosnoClick(kvs);
}

namespace {

TTipSpremenljivke tipSpremenljivke(TKVS& kvs, const QString& tip) {
    // by the type word, the last rule that applies winning
    TTipSpremenljivke t = TTipSpremenljivke::Niz;
    bool velja = false;
    if (vsebujeBesedo("CHAR,VARCHAR2", tip)) {
        t = TTipSpremenljivke::Niz;
        velja = true;
    }
    if (vsebujeBesedo("INTEGER", tip)) {
        t = TTipSpremenljivke::Celo;
        velja = true;
    }
    if (vsebujeBesedo("NUMBER", tip)) {
        t = TTipSpremenljivke::Realno;
        velja = true;
    }
    if (tip == QLatin1String("DATE")) {
        t = TTipSpremenljivke::Niz;
        velja = true;
    }
    if (vsebujeBesedo("CLOB,BLOB", tip)) {
        t = TTipSpremenljivke::Niz;
        velja = true;
    }
    if (!velja) {
        kvs.ui.sporociloOkno(QStringLiteral("NAPAČEN TIP : ") + tip);
        t = TTipSpremenljivke::Niz;
    }
    return t;
}

} // namespace

namespace {

// What a column's type word makes of its values: worked out once per column, not per value.
struct TObdelava {
    bool stevilo = false;   // the word occurs in NUMBER,INTEGER
    bool datum = false;     // DATE
    bool znak = false;      // CHAR
    bool memo = false;      // MEMO
    bool odrezi = false;    // cut to the length (not MEMO)
    bool dolgo = false;     // VARCHAR2 or MEMO: through the long-text store
    bool dopolnjiv = false; // padded with the pad flag (a type not beginning with VARCHAR)
};

TObdelava obdelava(const tipKolone& k) {
    TObdelava o;
    o.stevilo = vsebujeBesedo("NUMBER,INTEGER", k.tipPolja);
    o.datum = k.tipPolja == QLatin1String("DATE");
    o.znak = k.tipPolja == QLatin1String("CHAR");
    o.memo = k.tipPolja == QLatin1String("MEMO");
    o.odrezi = k.dolzina > 0 && k.tipPolja != QLatin1String("MEMO");
    o.dolgo = k.tipPolja == QLatin1String("VARCHAR2") || k.tipPolja == QLatin1String("MEMO");
    o.dopolnjiv = !k.tipPolja.startsWith(QLatin1String("VARCHAR"));
    return o;
}

// A column's value as its variable takes it, from the DBF text of the current row.
template <class Kljuc>
QVariant vrednostStolpca(TKVS& kvs, const tipKolone& k, const TObdelava& o, QString v,
                         TFieldType vrsta, bool dopolni, const Kljuc& kljuc) {
    if (o.stevilo) {
        v = std::move(v).trimmed();
        if (v.isEmpty()) return {};
        return v; // the statement's variable type reads it as a number
    }
    if (o.datum) {
        if (v.trimmed().isEmpty()) return {};
        return v;
    }
    if (o.odrezi && v.size() > k.dolzina) v.truncate(k.dolzina);
    // only a marker needs the store, and only then the key
    if (o.dolgo && jeOznakaDolgega(v, vrsta)) v = PreberiLongText(kvs, kljuc(), v, vrsta);
    if (dopolni && o.dopolnjiv && v.size() < k.dolzina)
        v += QString(std::min<qsizetype>(k.dolzina - v.size(), 17), u' ');
    return v;
}

} // namespace

QVariant nastaviVrednost(TKVS& kvs, const tipKolone& k, bool dopolni, const QString& kljucDolgega) {
    const int n = kvs.taDBF.GetFieldNumberFromName(k.imePolja);
    return vrednostStolpca(kvs, k, obdelava(k), beriVrednost(kvs.taDBF, k.imePolja),
                           n > 0 ? kvs.taDBF.GetFieldType(n) : xbfChar, dopolni,
                           [&] { return kljucDolgega; });
}

QString kljucIzBesedila(QString v, int dolzinaZnaka) {
    if (dolzinaZnaka < 0) {
        while (v.endsWith(u' '))
            v.chop(1);
        return v;
    }
    if (dolzinaZnaka > 0 && v.size() > dolzinaZnaka) v.truncate(dolzinaZnaka);
    if (v.size() < dolzinaZnaka)
        v += QString(std::min<qsizetype>(dolzinaZnaka - v.size(), 17), u' ');
    return v;
}

void osveziSplosno(TKVS& kvs) {
    TabOsSplosno& s = kvs.tabOsSplosno;
    uraStart(kvs);
    QString rezultat = QStringLiteral("N");
    const int nStolpcev = std::min(steviloStolpcev(kvs), 100);
    const int nKljucev = steviloKljucev(kvs, 5);
    auto kolona = [&](int i) -> const tipKolone& { return kvs.aKolone[static_cast<size_t>(i)]; };
    auto indeksStolpca = [&](const QString& ime) {
        for (int i = 0; i < nStolpcev; ++i)
            if (kolona(i).imePolja.compare(ime, Qt::CaseInsensitive) == 0) return i;
        return -1;
    };
    // names that go into statement texts are plain identifiers (checked again: the record may
    // have been filled by other means than the reader)
    preveriIme(kvs.tabela, QStringLiteral("tabela"), true);
    for (int i = 0; i < nStolpcev; ++i)
        preveriIme(kolona(i).imePolja, QStringLiteral("stolpec"), false);
    for (int i = 0; i < nKljucev; ++i)
        preveriIme(kvs.aKljuc[static_cast<size_t>(i)].imePolja, QStringLiteral("ključ"), false);
    if (!kvs.poljeAuto.isEmpty())
        preveriIme(kvs.poljeAuto, QStringLiteral("polje za številčenje"), false);

    // 2. master translations: at most four columns
    const qsizetype pikaTabele = kvs.tabela.indexOf(u'.');
    const QString predpona = pikaTabele < 0 ? QString() : kvs.tabela.left(pikaTabele + 1);
    TXBase* masterTabele[] = {&kvs.taDBF1, &kvs.taDBF2, &kvs.taDBF3, &kvs.taDBF4};
    TPoizvedba* masterPoizvedbe[] = {&kvs.quSeq1, &kvs.quSeq2, &kvs.quSeq3, &kvs.quSeq4};
    std::vector<TMaster> mastri;
    std::vector<int> masterStolpca(static_cast<size_t>(nStolpcev), -1);
    for (int i = 0; i < nStolpcev && mastri.size() < 4; ++i) {
        const tipKolone& k = kolona(i);
        if (k.mKolona.isEmpty() || k.mTabela.isEmpty()) continue;
        preveriIme(k.mKolona, QStringLiteral("stolpec glavne tabele"), false);
        preveriIme(k.mTabela, QStringLiteral("glavna tabela"), true);
        const size_t m = mastri.size();
        QString imeDBF = k.mTabela;
        const qsizetype pika = imeDBF.indexOf(u'.');
        if (pika >= 0) imeDBF = imeDBF.left(pika + 1);
        if (!odpriDBF(kvs, *masterTabele[m], imeDBF, k.imePolja)) return;
        TPoizvedba& q = *masterPoizvedbe[m];
        q.zapri();
        q.izbrisiSpremenljivke();
        const QString sql = QStringLiteral("select ") + k.imePolja +
                            QStringLiteral(" SIFRA from ") + predpona + k.mTabela +
                            QStringLiteral("  where ") + k.mKolona + QStringLiteral(" =:KODA");
        q.sqlNastavi(sql);
        q.deklariraj(QStringLiteral("KODA"), TTipSpremenljivke::Niz);
        masterStolpca[static_cast<size_t>(i)] = static_cast<int>(m);
        TMaster nov{i, masterTabele[m], &q, masterTabele[m]->GetFieldNumberFromName(k.mKolona), {}};
        nov.sql = sql;
        mastri.push_back(std::move(nov));
    }
    std::unique_ptr<TBranjeNaprej> naprej; // large tables: the reads come ahead
    // prevediKodo: the source's id → the master's natural key → the target's id
    auto prevediKodo = [&](int stolpec, const QString& v, bool& napaka) -> QString {
        const int mi = masterStolpca[static_cast<size_t>(stolpec)];
        TMaster& m = mastri[static_cast<size_t>(mi)];
        const tipKolone& k = kolona(stolpec);
        if (v.trimmed().isEmpty()) return {};
        if (naprej)
            if (const QString* p = naprej->prevod(kvs.taDBF.Recno(), mi, v)) return *p;
        // a translation found once holds for the run; a miss is asked again (the row may come
        // later)
        if (m.predpomni) {
            const auto znan = m.prevedeno.constFind(v);
            if (znan != m.prevedeno.constEnd()) {
                ++m.zadetkov;
                return znan.value();
            }
        }
        if (m.tabela->Seek(v, true) <= 0) {
            napaka = true;
            return {};
        }
        m.poizvedba->nastavi(0, m.poljeKljuca > 0 ? m.tabela->GetFieldByNumber(m.poljeKljuca)
                                                  : m.tabela->GetFieldByName(k.mKolona));
        m.poizvedba->odpri();
        const QString r = m.poizvedba->eof() ? QString() : m.poizvedba->tekst(0);
        m.poizvedba->zapri();
        if (r.isEmpty()) {
            napaka = true;
        } else if (m.predpomni) {
            // bounded, and given up when the values do not repeat (every row its own master)
            if (m.prevedeno.size() >= 1024 && m.zadetkov == 0) {
                m.predpomni = false;
                m.prevedeno = {};
            } else if (m.prevedeno.size() < 65536) {
                m.prevedeno.insert(v, r);
            }
        }
        return r;
    };

    // 3.
    s.btOsSplosnoEnabled = false;
    s.btOsvPrekiniEnabled = true;
    const QString imeTabele = pikaTabele < 0 ? kvs.tabela : kvs.tabela.mid(pikaTabele + 1);
    TRezultat rez(kvs.currSaveDir + QStringLiteral("rezultati/") + imeTabele +
                  QStringLiteral(".rez"));
    rez.vrstica(QStringLiteral("TABELA :") + kvs.tabela);
    pocistiStevce(s);
    TPoizvedba& ins = kvs.quInsert;
    TPoizvedba& upd = kvs.quUpdate;
    for (TPoizvedba* q : {&ins, &upd}) {
        q->zapri();
        q->sqlPocisti();
        q->izbrisiSpremenljivke();
    }

    // 4. auto numbering
    enum { BrezStevilcenja, Sekvenca, Maks } nacin = BrezStevilcenja;
    qint64 naslednji = 0;
    bool imaStevilko = false;
    const bool getSequence = kvs.sekAuto.contains(QLatin1String("GETSEQUENCE"));
    const bool nextval = kvs.sekAuto.contains(QLatin1String("NEXTVAL"));
    if (!kvs.poljeAuto.isEmpty()) {
        if (nextval || getSequence) {
            nacin = Sekvenca;
        } else if (kvs.sekAuto.contains(QLatin1String("MAX("))) {
            nacin = Maks;
            try {
                TPoizvedba& q = kvs.quSeq;
                q.zapri();
                q.izbrisiSpremenljivke();
                q.sqlNastavi(kvs.sekAuto);
                q.odpri();
                naslednji = q.eof() ? 0 : q.polje(QStringLiteral("naslednji")).celo();
                q.zapri();
                imaStevilko = true;
            } catch (const EBazaNapaka& e) {
                kvs.ui.sporociloOkno(QStringLiteral("Napaka v stavku za automatično šifriranje") +
                                     sCrlf + sCrlf + e.sporocilo());
                s.btOsSplosnoEnabled = true;
                s.btOsvPrekiniEnabled = false;
                return;
            }
        } else {
            kvs.ui.sporociloOkno(QStringLiteral(
                "Stavek za automatično številčenje mora vsebovati NEXTVAL,GETSEQUENCE ali MAX!"));
            s.btOsSplosnoEnabled = true;
            s.btOsvPrekiniEnabled = false;
            return;
        }
    }

    // 5. statements
    QStringList stolpciIns, vrednostiIns, memoIns;
    if (!kvs.poljeAuto.isEmpty()) {
        stolpciIns << kvs.poljeAuto;
        vrednostiIns << u':' + kvs.poljeAuto;
        ins.deklariraj(kvs.poljeAuto, TTipSpremenljivke::Celo);
    }
    for (int i = 0; i < nStolpcev; ++i) {
        const tipKolone& k = kolona(i);
        if (k.imePolja.compare(kvs.poljeAuto, Qt::CaseInsensitive) == 0) continue;
        stolpciIns << k.imePolja;
        if (k.tipPolja == QLatin1String("DATE"))
            vrednostiIns << QStringLiteral("to_date(:") + k.imePolja +
                                QStringLiteral(",'DD.MM.YYYY HH24:MI:SS')");
        else if (k.tipPolja == QLatin1String("MEMO")) {
            vrednostiIns << QStringLiteral("empty_clob()");
            memoIns << k.imePolja;
            ins.deklariraj(k.imePolja, TTipSpremenljivke::Clob);
            continue;
        } else
            vrednostiIns << u':' + k.imePolja;
        ins.deklariraj(k.imePolja, tipSpremenljivke(kvs, k.tipPolja));
    }
    ins.sqlDodaj(QStringLiteral("insert into ") + kvs.tabela);
    ins.sqlDodaj(QStringLiteral(" (") + stolpciIns.join(u',') + QStringLiteral(") "));
    ins.sqlDodaj(QStringLiteral(" values(") + vrednostiIns.join(u',') + QStringLiteral(") "));
    // The text of MEMO columns arrives in the CLOB through its locator.
    if (!memoIns.isEmpty()) {
        QStringList v;
        for (const QString& m : memoIns)
            v << u':' + m;
        ins.sqlDodaj(QStringLiteral(" returning ") + memoIns.join(u',') + QStringLiteral(" into ") +
                     v.join(u','));
    }

    auto jeKljuc = [&](const QString& ime) {
        for (int j = 0; j < nKljucev; ++j)
            if (kvs.aKljuc[static_cast<size_t>(j)].imePolja.compare(ime, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    std::vector<int> posodobljivi, nastavljeni;
    QStringList setSeznam, memoUpd, kljucSeznam;
    for (int i = 0; i < nStolpcev; ++i) {
        const tipKolone& k = kolona(i);
        if (k.update != QLatin1String("U") || !IsFieldCheckedForUpdate(kvs, k.imePolja)) continue;
        posodobljivi.push_back(i);
        if (jeKljuc(k.imePolja) || k.imePolja.compare(kvs.poljeAuto, Qt::CaseInsensitive) == 0)
            continue;
        nastavljeni.push_back(i);
        if (k.tipPolja == QLatin1String("DATE"))
            setSeznam << k.imePolja + QStringLiteral("=to_date(:") + k.imePolja +
                             QStringLiteral(",'DD.MM.YYYY HH24:MI:SS')");
        else if (k.tipPolja == QLatin1String("MEMO")) {
            setSeznam << k.imePolja + QStringLiteral("=empty_clob()");
            memoUpd << k.imePolja;
            upd.deklariraj(k.imePolja, TTipSpremenljivke::Clob);
            continue;
        } else
            setSeznam << k.imePolja + QStringLiteral("=:") + k.imePolja;
        upd.deklariraj(k.imePolja, tipSpremenljivke(kvs, k.tipPolja));
    }
    for (int i = 0; i < nStolpcev; ++i) {
        const tipKolone& k = kolona(i);
        if (!jeKljuc(k.imePolja)) continue;
        kljucSeznam << k.imePolja + QStringLiteral("=:") + k.imePolja;
        upd.deklariraj(k.imePolja, tipSpremenljivke(kvs, k.tipPolja));
    }
    const bool imaUpdate = !setSeznam.isEmpty() && !kljucSeznam.isEmpty();
    if (imaUpdate) {
        upd.sqlDodaj(QStringLiteral("update ") + kvs.tabela);
        upd.sqlDodaj(QStringLiteral(" set ") + setSeznam.join(u',') + u' ');
        upd.sqlDodaj(QStringLiteral(" where ") + kljucSeznam.join(QStringLiteral(" and ")));
        if (!memoUpd.isEmpty()) {
            QStringList v;
            for (const QString& m : memoUpd)
                v << u':' + m;
            upd.sqlDodaj(QStringLiteral(" returning ") + memoUpd.join(u',') +
                         QStringLiteral(" into ") + v.join(u','));
        }
    }
    // existence query on the general query
    TPoizvedba& obs = kvs.quDyn;
    obs.zapri();
    obs.izbrisiSpremenljivke();
    QStringList pogoji;
    std::vector<char> kljucNiz; // bound as text (else as an integer)
    for (int j = 0; j < nKljucev; ++j) {
        const tipKljuc& kl = kvs.aKljuc[static_cast<size_t>(j)];
        // a date key with its time of day reads with the full mask (the date alone still does)
        if (kl.tipPolja == QLatin1String("DATE"))
            pogoji << kl.imePolja + QStringLiteral("=to_date(:") + kl.imePolja +
                          QStringLiteral(",'DD.MM.YYYY HH24:MI:SS')");
        else
            pogoji << kl.imePolja + QStringLiteral("=:") + kl.imePolja;
        const bool niz =
            vsebujeBesedo("CHAR,VARCHAR2", kl.tipPolja) || vsebujeBesedo("DATE", kl.tipPolja);
        obs.deklariraj(kl.imePolja, niz ? TTipSpremenljivke::Niz : TTipSpremenljivke::Celo);
        kljucNiz.push_back(niz);
    }
    const QString sqlObstoja = QStringLiteral("select * from ") + kvs.tabela +
                               QStringLiteral(" where ") + pogoji.join(QStringLiteral(" and "));
    obs.sqlNastavi(sqlObstoja);

    // the number for the next insert (sequence mode)
    // the statement is set once; each number runs it again
    if (nacin == Sekvenca) {
        TPoizvedba& q = kvs.quSeq;
        q.zapri();
        q.izbrisiSpremenljivke();
        q.sqlNastavi(kvs.sekAuto);
        if (getSequence) q.deklariraj(QStringLiteral("naslednji"), TTipSpremenljivke::Celo);
    }
    const QString imeNaslednji =
        QStringLiteral("NASLEDNJI"); // as declared: found without folding case
    auto stevilkaIzSekvence = [&]() -> bool {
        TPoizvedba& q = kvs.quSeq;
        q.zapri();
        if (getSequence) {
            q.izvedi();
            naslednji = q.spremenljivka(imeNaslednji).toLongLong();
        } else {
            q.odpri();
            naslednji = q.eof() ? 0 : q.polje(QStringLiteral("naslednji")).celo();
        }
        q.zapri();
        if (naslednji < 1) {
            kvs.ui.sporociloOkno(QStringLiteral(" AUTOMATSKO ŠTEVILČENJE NE DELA !") + sCrlf +
                                 sCrlf + kvs.sekAuto);
            return false;
        }
        imaStevilko = true;
        return true;
    };

    // 6. the rows
    QString pot = lokalnaPot(s.edOsvFile);
    pot.chop(4);
    kvs.taDBF.Close();
    kvs.taDBF.setFilename(pot);
    kvs.taDBF.Open();
    // field positions once, not a name lookup per value
    using TPoljeDBF = TBranjeNaprej::TPolje;
    std::vector<TPoljeDBF> dbf(static_cast<size_t>(nStolpcev));
    for (int i = 0; i < nStolpcev; ++i) {
        TPoljeDBF& d = dbf[static_cast<size_t>(i)];
        d.st = kvs.taDBF.GetFieldNumberFromName(kolona(i).imePolja);
        if (d.st > 0) d.vrsta = kvs.taDBF.GetFieldType(d.st);
    }
    // a row's field values, decoded once each (or by the reads ahead)
    std::vector<QString> vrstica(static_cast<size_t>(nStolpcev));
    std::vector<char> prebrano(static_cast<size_t>(nStolpcev), 0);
    const std::vector<QString>* vrednostiNaprej = nullptr;
    auto dbfVrednost = [&](int i) -> const QString& {
        const size_t x = static_cast<size_t>(i);
        if (vrednostiNaprej) return (*vrednostiNaprej)[x];
        if (!prebrano[x]) {
            const TPoljeDBF& d = dbf[x];
            vrstica[x] = d.st > 0 ? beriVrednost(kvs.taDBF, d.st, d.vrsta) : QString();
            prebrano[x] = 1;
        }
        return vrstica[x];
    };
    std::vector<QString> prevedeno(static_cast<size_t>(nStolpcev));
    std::vector<QString> vrednostKljuca(static_cast<size_t>(nKljucev));
    std::vector<TObdelava> obdelave;
    std::vector<char> vInsertu; // bound from the DBF into the insert: not the auto field, not MEMO
    for (int i = 0; i < nStolpcev; ++i) {
        obdelave.push_back(obdelava(kolona(i)));
        vInsertu.push_back(kolona(i).imePolja.compare(kvs.poljeAuto, Qt::CaseInsensitive) != 0 &&
                           kolona(i).tipPolja != QLatin1String("MEMO"));
    }
    std::vector<int> kljucStolpec(static_cast<size_t>(nKljucev));
    for (int j = 0; j < nKljucev; ++j)
        kljucStolpec[static_cast<size_t>(j)] =
            indeksStolpca(kvs.aKljuc[static_cast<size_t>(j)].imePolja);
    const int stPopravi = kvs.taDBF.GetFieldNumberFromName(QStringLiteral("POPRAVI"));

    // Reads ahead of the rows on a second session: the master translations, unless a master is
    // the table itself (its translations may come from rows this run writes), and the existence
    // query, unless a key is numbered here or is not among the DBF's columns.
    bool obstojNaprej = false;
    if (kvs.taDBF.RecordCount() >= vrsticZaBranjeNaprej) {
        bool mozno = true;
        std::vector<TBranjeNaprej::TMaster> opisi;
        for (const TMaster& m : mastri) {
            const tipKolone& k = kolona(m.stolpec);
            const TPoljeDBF& d = dbf[static_cast<size_t>(m.stolpec)];
            mozno = mozno && d.st > 0 &&
                    brezSheme(k.mTabela).compare(imeTabele, Qt::CaseInsensitive) != 0;
            opisi.push_back({m.stolpec, m.tabela->Filename(), m.tabela->kodnaStran(), k.imePolja,
                             k.mKolona, m.poljeKljuca, m.sql});
        }
        TBranjeNaprej::TObstoj obstoj;
        obstojNaprej = nKljucev > 0;
        for (int j = 0; j < nKljucev && obstojNaprej; ++j) {
            const tipKljuc& kl = kvs.aKljuc[static_cast<size_t>(j)];
            const int i = kljucStolpec[static_cast<size_t>(j)];
            if (i < 0 || kolona(i).imePolja.compare(kvs.poljeAuto, Qt::CaseInsensitive) == 0 ||
                (masterStolpca[static_cast<size_t>(i)] < 0 &&
                 dbf[static_cast<size_t>(i)].st <= 0)) {
                obstojNaprej = false;
                break;
            }
            TBranjeNaprej::TKljuc k;
            k.ime = kl.imePolja;
            k.celo = !kljucNiz[static_cast<size_t>(j)];
            k.master = masterStolpca[static_cast<size_t>(i)];
            k.stolpec = i;
            k.dopolniDo = obdelave[static_cast<size_t>(i)].znak ? kolona(i).dolzina : -1;
            obstoj.kljuci.push_back(k);
        }
        if (obstojNaprej) {
            obstoj.poizvedba = sqlObstoja;
            for (int i : posodobljivi)
                obstoj.stolpci << kolona(i).imePolja;
        }
        if (mozno && (!opisi.empty() || obstojNaprej)) {
            try {
                naprej = std::make_unique<TBranjeNaprej>(
                    kvs.osOracle, TBranjeNaprej::TOpis{kvs.taDBF.Filename(), kvs.taDBF.kodnaStran(),
                                                       dbf, std::move(opisi), std::move(obstoj)});
            } catch (const std::system_error&) {
                // a thread the system refuses only means reading row by row
            }
        }
        obstojNaprej = obstojNaprej && naprej;
    }
    // keys this run has written: their answers from ahead may predate the write (hashes; a
    // collision only costs a query)
    QSet<size_t> zapisaniKljuci;
    auto zgoscenkaKljuca = [&] { return qHashRange(vrednostKljuca.begin(), vrednostKljuca.end()); };
    std::vector<int> obsIndeks; // the existence query's columns, found at its first opening
    // the statements' variables by position: no name lookup per value
    std::vector<int> insIdx, updIdx, updKljuc, obsKljuc;
    for (int i = 0; i < nStolpcev; ++i) {
        insIdx.push_back(ins.indeksSpremenljivke(kolona(i).imePolja));
        updIdx.push_back(upd.indeksSpremenljivke(kolona(i).imePolja));
    }
    for (int j = 0; j < nKljucev; ++j) {
        updKljuc.push_back(upd.indeksSpremenljivke(kvs.aKljuc[static_cast<size_t>(j)].imePolja));
        obsKljuc.push_back(obs.indeksSpremenljivke(kvs.aKljuc[static_cast<size_t>(j)].imePolja));
    }
    auto nastaviV = [](TPoizvedba& q, int indeks, const QString& ime, QVariant v) {
        if (indeks >= 0)
            q.nastavi(indeks, std::move(v));
        else
            q.nastavi(ime, v);
    };
    int zapisov = 0, novih = 0, razlicnih = 0, dodanih = 0, popravljenih = 0, napak = 0;
    auto stevec = [](int n) { return n ? QString::number(n) : QString(); };
    auto osveziStevce = [&]() {
        s.edOsvZapisov = stevec(zapisov);
        s.edOsvNovih = stevec(novih);
        s.edOsvRazlicnih = stevec(razlicnih);
        s.edOsvDodanih = stevec(dodanih);
        s.edOsvPopravljenih = stevec(popravljenih);
        s.edOsvNapak = stevec(napak);
    };
    bool nadaljuj = true;
    kvs.taDBF.GotoBOF();
    for (; !kvs.taDBF.Eof() && !kvs.pKonec && nadaljuj; kvs.taDBF.GotoNext()) {
        ++zapisov;
        std::fill(prebrano.begin(), prebrano.end(), 0); // a new row: its values are read anew
        vrednostiNaprej = naprej ? naprej->vrednosti(kvs.taDBF.Recno()) : nullptr;
        for (QString& p : prevedeno)
            p.clear();
        if (zapisov % 100 == 0) {
            osveziStevce();
            kvs.ui.obdelajSporocila();
        }
        // reading ahead in the masters' DBFs: this row's records (their index slots came with
        // the previous row) and the next row's slots, so that the Seeks do not wait on memory
        for (const TMaster& m : mastri) {
            const int st = dbf[static_cast<size_t>(m.stolpec)].st;
            if (st <= 0 || naprej) continue;
            const std::uint32_t tu = kvs.taDBF.Recno();
            m.tabela->PripraviSeek(kvs.taDBF.SurovoPolje(tu, st), true);
            m.tabela->PripraviSeek(kvs.taDBF.SurovoPolje(tu + 1, st), false);
        }
        TBranjaVrstice branja(kvs.osOracle);
        const bool uveljavi =
            stPopravi > 0 && kvs.taDBF.GetFieldByNumber(stPopravi) == QLatin1String("*");
        QStringList vrednostiKljucev;
        bool kljuciPrebrani = false;
        // the long-text key, only for the columns that need one
        auto kljucStolpca = [&](const tipKolone& k) {
            if (!kljuciPrebrani) {
                for (int j = 0; j < nKljucev; ++j) {
                    const int i = kljucStolpec[static_cast<size_t>(j)];
                    vrednostiKljucev << (i >= 0 ? dbfVrednost(i)
                                                : kvs.taDBF.GetFieldByName(
                                                      kvs.aKljuc[static_cast<size_t>(j)].imePolja));
                }
                kljuciPrebrani = true;
            }
            return kljucDolgegaBesedila(kvs, k.imePolja, vrednostiKljucev, kvs.taDBF.Recno());
        };
        auto vrednost = [&](int i, bool dopolni) {
            const tipKolone& k = kolona(i);
            return vrednostStolpca(kvs, k, obdelave[static_cast<size_t>(i)], dbfVrednost(i),
                                   dbf[static_cast<size_t>(i)].vrsta, dopolni,
                                   [&] { return kljucStolpca(k); });
        };
        for (int j = 0; j < nKljucev; ++j)
            nastaviV(upd, updKljuc[static_cast<size_t>(j)],
                     kvs.aKljuc[static_cast<size_t>(j)].imePolja, QVariant());
        bool napaka = false;
        // 4. the insert's values; translated master columns
        for (int i = 0; i < nStolpcev; ++i) {
            const tipKolone& k = kolona(i);
            if (masterStolpca[static_cast<size_t>(i)] >= 0) {
                prevedeno[static_cast<size_t>(i)] = prevediKodo(i, dbfVrednost(i), napaka);
                const QString& p = prevedeno[static_cast<size_t>(i)];
                nastaviV(ins, insIdx[static_cast<size_t>(i)], k.imePolja,
                         p.isEmpty() ? QVariant() : QVariant(p));
            } else if (vInsertu[static_cast<size_t>(i)]) {
                nastaviV(ins, insIdx[static_cast<size_t>(i)], k.imePolja, vrednost(i, false));
            }
        }
        // 5. key values (their texts for the result file and the dialog are made when needed)
        for (int j = 0; j < nKljucev && !napaka; ++j) {
            const tipKljuc& kl = kvs.aKljuc[static_cast<size_t>(j)];
            const int i = kljucStolpec[static_cast<size_t>(j)];
            QString v;
            if (i >= 0 && masterStolpca[static_cast<size_t>(i)] >= 0)
                v = prevedeno[static_cast<size_t>(i)];
            else if (i >= 0 && obdelave[static_cast<size_t>(i)].znak)
                v = kljucIzBesedila(dbfVrednost(i), kolona(i).dolzina);
            else
                v = kljucIzBesedila(i >= 0 ? dbfVrednost(i) : kvs.taDBF.GetFieldByName(kl.imePolja),
                                    -1);
            if (napaka) break;
            nastaviV(obs, obsKljuc[static_cast<size_t>(j)], kl.imePolja, v);
            vrednostKljuca[static_cast<size_t>(j)] = std::move(v);
        }
        if (napaka) continue; // a master row that cannot be found: skipped, not an error
        // a result line: the prefix and the key text (each key: a space, its name, two spaces
        // and its value), built in one buffer
        auto vrsticaKljuca = [&](QLatin1StringView predpona) {
            QString r;
            r.reserve(64);
            r += predpona;
            for (int j = 0; j < nKljucev; ++j) {
                r += u' ';
                r += kvs.aKljuc[static_cast<size_t>(j)].imePolja;
                r += QLatin1StringView("  ");
                r += vrednostKljuca[static_cast<size_t>(j)];
            }
            return r;
        };
        auto opisKljuca = [&] {
            QString r;
            for (int j = 0; j < nKljucev; ++j)
                r += kvs.aKljuc[static_cast<size_t>(j)].imePolja + QStringLiteral(" (") +
                     vrednostKljuca[static_cast<size_t>(j)] + QStringLiteral(") ");
            return r;
        };

        bool nov = nKljucev == 0;
        const TBranjeNaprej::TOdgovorObstoja* vnaprej = nullptr;
        if (!nov) {
            if (obstojNaprej && !zapisaniKljuci.contains(zgoscenkaKljuca()))
                vnaprej = naprej->obstoj(kvs.taDBF.Recno(), vrednostKljuca);
            if (vnaprej) {
                nov = !vnaprej->najden;
            } else {
                obs.odpri();
                nov = obs.eof();
            }
        }
        // a failed write: undone, counted, and in the window the question whether to go on
        auto napakaStavka = [&](const EBazaNapaka& e) {
            try {
                kvs.osOracle.rollback();
            } catch (const EBazaNapaka&) {
            }
            ++napak;
            rezultat = QStringLiteral("D");
            if (!kvs.pAutomatika) {
                const int odg =
                    sporocilo(kvs,
                              QStringLiteral("NAPAKA ") + sCrlf + opisKljuca() + sCrlf + sCrlf +
                                  e.sporocilo() + sCrlf + sCrlf + QStringLiteral("NADALJEVANJE?"),
                              tsOpozorilo, gumb::Da | gumb::Ne, 0);
                if (odg == gumb::rNe) nadaljuj = false;
            }
        };
        auto zapisiMemo = [&](TPoizvedba& q, const QStringList& memo) {
            for (const QString& m : memo) {
                q.lokator(m).pisi(vrednost(indeksStolpca(m), false).toString());
            }
        };
        if (nov) {
            obs.zapri();
            ++novih;
            if (nKljucev > 0) rez.vrstica(vrsticaKljuca(QLatin1StringView("NOVO: ")));
            if (!s.cbSamoPregled && uveljavi) {
                // a sequence's NEXTVAL writes (it is never undone): outside the row's group
                if (nacin == Sekvenca && !imaStevilko && nextval) branja.koncaj();
                if (nacin == Sekvenca && !imaStevilko && !stevilkaIzSekvence()) {
                    kvs.pKonec = true;
                    break;
                }
                if (nacin != BrezStevilcenja) ins.nastavi(kvs.poljeAuto, naslednji);
                try {
                    if (obstojNaprej) zapisaniKljuci.insert(zgoscenkaKljuca());
                    ins.izvedi();
                    zapisiMemo(ins, memoIns);
                    kvs.osOracle.commit();
                    ++dodanih;
                    // the number is used up; MAX( mode counts on from it
                    if (nacin == Sekvenca)
                        imaStevilko = false;
                    else if (nacin == Maks)
                        ++naslednji;
                } catch (const EBazaNapaka& e) {
                    napakaStavka(e);
                }
            }
            continue;
        }
        // 9. an existing row: compare the updatable columns
        QStringList razlike;
        if (obsIndeks.empty() && !vnaprej)
            for (int i = 0; i < nStolpcev; ++i)
                obsIndeks.push_back(obs.indeksPolja(kolona(i).imePolja));
        for (size_t p = 0; p < posodobljivi.size(); ++p) {
            const int i = posodobljivi[p];
            const tipKolone& k = kolona(i);
            const int oi = vnaprej ? -1 : obsIndeks[static_cast<size_t>(i)];
            const QString staro = vnaprej   ? vnaprej->stolpci.at(static_cast<qsizetype>(p))
                                  : oi >= 0 ? obs.tekst(oi)
                                            : obs.polje(k.imePolja).tekst();
            QString novo;
            bool enako;
            if (obdelave[static_cast<size_t>(i)].datum) {
                novo = dbfVrednost(i);
                while (novo.endsWith(u' '))
                    novo.chop(1);
                enako = staro.left(novo.size()) == novo && (novo.isEmpty() == staro.isEmpty());
            } else if (masterStolpca[static_cast<size_t>(i)] >= 0) {
                novo = prevedeno[static_cast<size_t>(i)];
                enako = staro == novo;
            } else {
                const QString v = dbfVrednost(i);
                const TFieldType vrsta = dbf[static_cast<size_t>(i)].vrsta;
                // only a marker needs the store (and its key)
                novo =
                    jeOznakaDolgega(v, vrsta) ? PreberiLongText(kvs, kljucStolpca(k), v, vrsta) : v;
                enako = staro == novo;
            }
            if (!enako)
                razlike << QString(13, u' ') + k.imePolja + QStringLiteral("  staro:") + staro +
                               QStringLiteral("  novo:") + novo;
        }
        obs.zapri();
        if (razlike.isEmpty()) continue;
        ++razlicnih;
        rez.vrstica(vrsticaKljuca(QLatin1StringView("POPR: ")));
        for (const QString& r : razlike)
            rez.vrstica(r);
        if (s.cbSamoPregled || !uveljavi || !imaUpdate) continue;
        for (int i : nastavljeni) {
            const tipKolone& k = kolona(i);
            if (obdelave[static_cast<size_t>(i)].memo) continue;
            if (masterStolpca[static_cast<size_t>(i)] >= 0) {
                const QString& p = prevedeno[static_cast<size_t>(i)];
                nastaviV(upd, updIdx[static_cast<size_t>(i)], k.imePolja,
                         p.isEmpty() ? QVariant() : QVariant(p));
            } else {
                nastaviV(upd, updIdx[static_cast<size_t>(i)], k.imePolja, vrednost(i, false));
            }
        }
        for (int j = 0; j < nKljucev; ++j) {
            const tipKljuc& kl = kvs.aKljuc[static_cast<size_t>(j)];
            const int i = kljucStolpec[static_cast<size_t>(j)];
            if (i < 0) continue;
            // a key that is itself a master column is matched by its translated value
            if (masterStolpca[static_cast<size_t>(i)] >= 0) {
                upd.nastavi(kl.imePolja, prevedeno[static_cast<size_t>(i)]);
                continue;
            }
            const QVariant trenutna = upd.spremenljivka(kl.imePolja);
            if (trenutna.isNull() || trenutna.toString().isEmpty())
                upd.nastavi(kl.imePolja, vrednost(i, true));
        }
        try {
            if (obstojNaprej) zapisaniKljuci.insert(zgoscenkaKljuca());
            upd.izvedi();
            zapisiMemo(upd, memoUpd);
            kvs.osOracle.commit();
            ++popravljenih;
        } catch (const EBazaNapaka& e) {
            napakaStavka(e);
        }
    }
    // 7. (the second session ends before the questions at the end)
    naprej.reset();
    vrednostiNaprej = nullptr;
    obstojNaprej = false;
    kvs.osOracle.commit();
    kvs.taDBF.Close();
    for (const TMaster& m : mastri)
        m.tabela->Close();
    osveziStevce();
    const bool kajZapisano = rez.vrstic() > 1;
    const QString potRezultata = rez.pot();
    rez.zapri();
    // 8.
    if (!kvs.pAutomatika) {
        if (kajZapisano) {
            const QString vprasanje =
                (s.cbSamoPregled ? QStringLiteral("Konec preverjanja tabele ")
                                 : QStringLiteral("Konec osveževanja tabele ")) +
                kvs.tabela + QStringLiteral(".       PREGLED?");
            if (sporocilo(kvs, vprasanje, tsPotrditev, gumb::Da | gumb::Ne, 0) == gumb::rDa)
                pokaziRezultat(kvs, potRezultata);
        } else {
            infoMessage(kvs, QStringLiteral("Konec osveževanja ") + kvs.tabela);
        }
    }
    // 9. the journal line
    kvs.meDyn = QStringList{
        QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) + QStringLiteral("  REFRESH:") +
        u' ' + kvs.currUser + QStringLiteral("  ") + kvs.tabela.toUpper() +
        QStringLiteral("  INS:") + QString::number(dodanih) + QStringLiteral("  UPD:") +
        QString::number(popravljenih) + QStringLiteral("  ERR:") + QString::number(napak)};
    DajVLog(kvs);
    // 10.
    s.btOsSplosnoEnabled = true;
    s.btOsvPrekiniEnabled = false;
    shranivZEVOKVS(kvs, kvs.tabela, rezultat);
}
