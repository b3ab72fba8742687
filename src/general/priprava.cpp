#include "priprava.h"
#include "nacrt.h"
#include "pot.h"

#include "dolgobesedilo.h"
#include "kontekst.h"
#include "manifest.h"
#include "nastavitve.h"
#include "nezapisljivi.h"
#include "storitve.h"
#include "struktura.h"
#include "tek.h"
#include "vrsta.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <optional>
#include <QStringEncoder>

void mmPriprSplosnoClick(TKVS& kvs) {
    kvs.tabPrSplosne.naslov = QStringLiteral("Priprava splošnih tabel");
    kvs.tabPrSplosne.btPrSplosnoShraniVisible = false;
    kvs.aktivnaStran = QStringLiteral("tabPrSplosne");
    kvs.ui.pokaziStran(kvs.aktivnaStran);
}

void mmPriprMasterDetailClick(TKVS& kvs) {
    kvs.tabPrSplosne.cbDetail = true;
    kvs.tabPrSplosne.naslov = QStringLiteral("Priprava Master/Detail tabel");
    kvs.aktivnaStran = QStringLiteral("tabPrSplosne");
    kvs.ui.pokaziStran(kvs.aktivnaStran);
}

void naloziStrukturoPriprave(TKVS& kvs, const QString& pot) {
    TabPrSplosne& s = kvs.tabPrSplosne;
    s.edSplFile = pot;
    kvs.meDyn = beriBesedilo(lokalnaPot(pot));
    QString ime, imenik;
    FileDirName(lokalnaPot(pot), ime, imenik);
    kvs.currSaveDir = imenik;
    preberiStrukturnoDatoteko(kvs, lokalnaPot(pot));
    s.gbSplosni = kvs.tabela;
    s.btPrSplosnoEnabled = true;
}

void spGetStr(TKVS& kvs) {
    if (prenosTece(kvs)) return;
    TabPrSplosne& s = kvs.tabPrSplosne;
    const QString pot = kvs.ui.odpriDatoteko(QStringLiteral("Strukture"),
                                             s.cbDetail ? QStringLiteral("Strukture (*.mst)|*.mst")
                                                        : QStringLiteral("Strukture (*.str)|*.str"),
                                             kvs.currSaveDir);
    if (pot.isEmpty()) return;
    s.edSplosnoFilter.clear();
    s.edStZapisov.clear();
    naloziStrukturoPriprave(kvs, pot);
}

void btPrSplosnoClick(TKVS& kvs) {
    // a message round of a running transfer must not empty the DBF it reads
    if (prenosTece(kvs)) return;
    kvs.pKonec = false;
    TabPrSplosne& s = kvs.tabPrSplosne;
    if (s.edSplFile.isEmpty()) return;
    s.btPrSplosnoShraniEnabled = false;
    s.edStZapisov.clear();
    {
        TPrenosVTeku tece(kvs, TVrstaPrenosa::Priprava);
        pripraviSplosno(kvs);
    }
    s.btPrSplosnoShraniVisible = true;
    s.btPregledDBFVisible = true;
}

void btPregledDBFClick(TKVS& kvs) {
    kvs.ui.pregledDBF(kvs.taDBF.Filename());
}

void btPrekiniPripravoClick(TKVS& kvs) {
    kvs.pKonec = true;
}

void btPrSplosnoShraniClick(TKVS& kvs) {
    TabPrSplosne& s = kvs.tabPrSplosne;
    QString pot = lokalnaPot(s.edSplFile);
    const qsizetype pika = pot.lastIndexOf(u'.');
    if (pika > pot.lastIndexOf(u'/')) pot = pot.left(pika);
    pot += QStringLiteral(".txt");
    QSaveFile f(pot);
    QStringEncoder e("windows-1250");
    bool ok = f.open(QIODevice::WriteOnly);
    if (ok) samoLastnik(f);
    for (const QString& v : kvs.meDyn)
        ok = ok && f.write(e.encode(v) + "\r\n") >= 0;
    if (!ok || !f.commit()) throw EKVSNapaka(QStringLiteral("Napaka pri pisanju v: ") + pot);
    s.btPrSplosnoShraniEnabled = false;
    kvs.ui.sporociloOkno(QStringLiteral("Priprava shranjena v datoteko :") + pot.toUpper());
}

namespace {

// Replication's incremental mode: the rows changed since the table's last refresh, added to the
// filter when the table has DATUMIPL.
void filterReplikacije(TKVS& kvs) {
    TabPrSplosne& s = kvs.tabPrSplosne;
    const qsizetype pika = kvs.tabela.indexOf(u'.');
    TPoizvedba q(&kvs.osOracle);
    q.sqlNastavi(
        QStringLiteral("select count(*) obstaja from dba_tab_columns where owner=:lastnik  and "
                       "table_name=:tabela and column_name=:kolona"));
    q.nastavi(QStringLiteral("lastnik"),
              pika >= 0 ? kvs.tabela.left(pika).trimmed() : kvs.currUser);
    q.nastavi(QStringLiteral("tabela"),
              pika >= 0 ? kvs.tabela.mid(pika + 1, 30).trimmed() : kvs.tabela);
    q.nastavi(QStringLiteral("kolona"), QStringLiteral("DATUMIPL"));
    q.odpri();
    const bool imaDatumipl = !q.eof() && q.polje(QStringLiteral("obstaja")).celo() == 1;
    q.zapri();
    if (imaDatumipl) {
        const QString cas = najdizadnjiRefresh(kvs, kvs.tabela.toUpper());
        s.edSplosnoFilter +=
            s.edSplosnoFilter.isEmpty() ? QStringLiteral(" where ") : QStringLiteral(" and ");
        s.edSplosnoFilter += QStringLiteral(" datumipl>= to_date('") + cas +
                             QStringLiteral("','DD.MM.YYYY HH24:MI')");
    }
}

// Before the prepared table is touched: every column of the structure in the query (a misspelt
// column leaves the last good set as it was: the database's error), and the DBF's fields by the
// refresh's own rule (a table the target would refuse is not written; a master/detail table is
// no refresh's: its dates stay dBASE dates). Leaves the DBF open.
void preveriPredPisanjem(TKVS& kvs, TPoizvedba& q, int n) {
    for (int i = 0; i < n; ++i)
        if (q.indeksPolja(kvs.aKolone[static_cast<size_t>(i)].imePolja) < 0)
            (void)q.polje(kvs.aKolone[static_cast<size_t>(i)].imePolja);
    kvs.taDBF.Open();
    std::optional<TNacrt> nacrt;
    if (!kvs.tabPrSplosne.cbDetail) try {
        nacrt.emplace(nacrtOsvezevanja(
            strukturaKonteksta(kvs), [](const QString&) { return false; }, [](const QString&) {}));
    } catch (const EKVSNapaka&) {
        // a structure the refresh cannot plan (no key …): its own message comes there
    }
    if (!nacrt) return;
    try {
        preveriPoljaDBF(*nacrt, kvs.taDBF);
    } catch (...) {
        kvs.taDBF.Close();
        throw;
    }
}

} // namespace

void pripraviSplosno(TKVS& kvs) {
    TPrenosVTeku tece(kvs, TVrstaPrenosa::Priprava); // one preparation at a time into the directory
    TabPrSplosne& s = kvs.tabPrSplosne;
    const int n = std::min(steviloStolpcev(kvs), 101);
    // 2. the DBF: the structure file's path without its extension
    kvs.taDBF.Close();
    QString ime = lokalnaPot(s.edSplFile);
    ime.chop(4);
    if (s.cbDetail) {
        const qsizetype zacetekImena = ime.lastIndexOf(u'/') + 1;
        const qsizetype pika = ime.indexOf(u'.', zacetekImena);
        if (pika >= 0) ime = ime.left(pika + 1);
    }
    kvs.taDBF.setFilename(ime);
    const QFileInfo dbf(kvs.taDBF.Filename());
    const QStringList datoteke{dbf.fileName(), dbf.completeBaseName() + QStringLiteral(".DBT")};

    // 3. incremental mode in replication: rows changed since the table's last refresh
    if (kvs.p_replikacija || kvs.currReplikacija) filterReplikacije(kvs);

    // 4. the query: the filter box runs as the operator wrote it
    TPoizvedba quDyn(&kvs.osOracle);
    TPoizvedba& q = quDyn;
    q.sqlDodaj(QStringLiteral("select * from ") + kvs.tabela + u' ');
    if (!s.edSplosnoFilter.isEmpty()) q.sqlDodaj(s.edSplosnoFilter);
    q.odpri();
    preveriPredPisanjem(kvs, q, n);
    // the manifest stops vouching for the table (and its memo file) until it is written whole
    manifestZacni(dbf.absolutePath(), datoteke);
    kvs.taDBF.DBFZap();

    // positions once: the query's column and the DBF field of every structure column
    struct TPolje {
        QString ime, tip;
        TFieldType vrsta;
        int vPoizvedbi, vDBF;
        bool datum;    // DATE
        bool dolgo;    // VARCHAR2 or MEMO: through the long-text store
        bool imaVnose; // the store holds keys of this column (a short value must remove its entry)
    };
    std::vector<TPolje> polja;
    for (int i = 0; i < n; ++i) {
        const tipKolone& k = kvs.aKolone[static_cast<size_t>(i)];
        TPolje p{k.imePolja,
                 k.tipPolja,
                 static_cast<TFieldType>(dajTipPolja(kvs.taDBF, k.imePolja)),
                 q.indeksPolja(k.imePolja),
                 kvs.taDBF.GetFieldNumberFromName(k.imePolja),
                 false,
                 false,
                 false};
        const TVrstaStolpca vrsta = vrstaStolpca(k.tipPolja, k.dolzina);
        p.datum = vrsta.datum;
        p.dolgo = vrsta.dolgo;
        if (p.vPoizvedbi < 0) (void)q.polje(k.imePolja); // a missing column: the database's error
        if (p.dolgo) p.imaVnose = imaKljucesPredpono(kvs, kvs.tabelaZapisana + k.imePolja);
        polja.push_back(p);
    }
    std::vector<int> kljucVPoizvedbi;
    for (int j = 0; j < steviloKljucev(kvs, 5); ++j)
        kljucVPoizvedbi.push_back(q.indeksPolja(kvs.aKljuc[static_cast<size_t>(j)].imePolja));
    const int stPopravi = kvs.taDBF.GetFieldNumberFromName(QStringLiteral("POPRAVI"));
    qint64 zapisov = 0;
    TNezapisljivi nezapisljivi(kvs.taDBF.kodnaStran());
    for (; !q.eof() && !kvs.pKonec && !prekinitev::zahtevana(); q.naslednja()) {
        kvs.taDBF.AppendBlank();
        ++zapisov;
        if (!s.cbDetail && stPopravi > 0)
            kvs.taDBF.PutFieldByNumber(stPopravi, QStringLiteral("*"));
        QStringList vrednostiKljucev;
        bool kljuciPrebrani = false;
        nezapisljivi.novaVrstica();
        auto kljuc = [&](const QString& stolpec) {
            if (!kljuciPrebrani) {
                for (int j : kljucVPoizvedbi)
                    vrednostiKljucev << (j >= 0 ? q.polje(j).tekst() : QString());
                kljuciPrebrani = true;
            }
            return kljucDolgegaBesedila(kvs.tabelaZapisana, stolpec, vrednostiKljucev, zapisov);
        };
        for (TPolje& p : polja) {
            QString v = q.polje(p.vPoizvedbi).tekst();
            nezapisljivi.vrednost(zapisov, p.ime, v);
            if (p.datum) {
                while (v.endsWith(u' '))
                    v.chop(1);
            } else if (p.dolgo) {
                // a short value stays in the field; only then is there nothing to store or remove
                const int meja = mejaDolgega(p.vrsta);
                if (meja < 0 || v.size() >= meja || p.imaVnose) {
                    if (meja >= 0 && v.size() >= meja)
                        p.imaVnose = true; // from here on, short values may have to remove it
                    v = ShraniLongText(kvs, kljuc(p.ime), v, p.vrsta);
                }
            }
            if (p.vDBF <= 0) continue;
            pisiVrednost(kvs.taDBF, p.vDBF, p.vrsta, v);
        }
        kvs.taDBF.Post();
        if (zapisov % 100 == 0) {
            s.edStZapisov = QString::number(zapisov);
            kvs.ui.obdelajSporocila();
        }
    }
    const bool celo = q.eof(); // not stopped
    q.zapri();
    nezapisljivi.sporoci(kvs, kvs.tabela);
    s.edStZapisov = QString::number(zapisov);
    kvs.taDBF.Close();
    s.btPrSplosnoShraniEnabled = true;
    if (!celo) {
        // stopped: the table is partial, and the manifest does not list it
        const QString sporocilo = QStringLiteral("Priprava tabele %1 je prekinjena (zapisanih %2 "
                                                 "vrstic); tabela ni popolna.")
                                      .arg(kvs.tabela)
                                      .arg(zapisov);
        dodajVDnevnik(kvs, {sporocilo}, false);
        kvs.ui.sporociloOkno(sporocilo);
        kvs.p_napakaTeka = true;
        return;
    }
    // the long texts go to the store now, not at the program's end: the set is whole when its
    // preparation ends (copied while the program still runs, or after a crash)
    if (kvs.p_shrambaSpremenjena) SaveFileStringList(kvs);
    koncajPripravo(kvs, dbf.absolutePath(), datoteke);
    if (!kvs.pAutomatika) kvs.ui.sporociloOkno(QStringLiteral("PODATKI SO PRIPRAVLJENI"));
}

void pripraviSplosnoAvtomatsko(TKVS& kvs, const QString& postavka) {
    TabPrSplosne& s = kvs.tabPrSplosne;
    s.edSplosnoFilter.clear();
    QString T = postavka;
    const qsizetype q = postavka.indexOf(u'"');
    if (q >= 0) {
        QString filter = postavka.mid(q + 1, 500);
        T = postavka.left(q).trimmed();
        const qsizetype konec = filter.indexOf(u'"');
        s.edSplosnoFilter = konec < 0 ? QString() : filter.left(konec).trimmed();
    }
    mmPriprSplosnoClick(kvs);
    naloziStrukturoPriprave(kvs, kvs.currSaveDir + T + QStringLiteral(".str"));
    btPrSplosnoClick(kvs);
}
