// The groups' link deletion, page handlers and automated-run keywords.
#include "grupe_prenos.h"
#include "grupe_skupno.h"

#include "kontekst.h"
#include "manifest.h"
#include "napaka.h"
#include "nastavitve.h"
#include "poizvedba.h"
#include "prijava.h"
#include "storitve.h"
#include "tabele.h"
#include "tek.h"

#include <QDir>
#include <QSaveFile>
#include <QSet>
#include <QStringEncoder>

namespace {

// One kind of link of a group: its file, the code it is matched by, its target rows.
struct TVrstaVeze {
    // Index of the group file handed to tabelaGrup; the three kinds use files 2, 3 and 4.
    size_t datoteka;
    // Field holding the linked code, read from the file and, under the same name, from the
    // select's result.
    const char* polje;
    // Target table, shown in each message and lowercased into the delete statement.
    const char* tabela;
    // Select bound by :grupa, the group's SIFRA061; its first column must be the rowid, since that
    // is what each deletion is keyed by.
    const char* izberi;
};
// Index 0 must stay the activity links: odstraniVeze applies izbranaAktivnost only when i == 0,
// and its pari array is indexed in parallel with this one.
const TVrstaVeze vrsteVez[] = {
    {2, "CODE_060", "PO061GRP",
     "select grp.rowid,grp.idpo_061,akt.code_060 from homa.po061grp grp,homa.ka060ak0 akt  "
     "where sifra061=:grupa and akt.sifra060=grp.sifra060"},
    {3, "CODE_031", "PO061SPG",
     "select spg.rowid,spg.*,org.code_031 from homa.po061spg spg,homa.kr031org org  where "
     "sifra061=:grupa and org.sifra031=spg.sifra031"},
    {4, "CODE_055", "PO065HC0",
     "select spg.rowid,spg.idpo_065,org.code_055 from homa.po065hc0 spg,homa.ka055hc0 org  "
     "where sifra061=:grupa and org.sifra055=spg.sifra055"},
};

} // namespace

// For each group block of the settings memo, deletes the database links of a kind that the local
// link file no longer pairs with that group. It returns one message per deleted link, or per
// deletable link in a check-only run. The three files are first read into sets and closed. Then
// each block's group number is looked up by code, and its link rows are compared against the sets.
QStringList odstraniVeze(TKVS& kvs, TTek& tek) {
    QStringList izbrisane;
    // The group look-up is prepared once and reopened with a new KODA for each block.
    TPoizvedba g(&kvs.osOracle);
    g.sqlNastavi(
        zamenjave(kvs, QStringLiteral("select * from homa.ka061grp where code_061=:KODA")));
    odpriGrupeDBF(kvs, false);
    // each link file read once: the (group, code) pairs it holds and the groups it names
    struct TPari {
        // pari keys join the group code and the link code with the 0x1f separator, so group G1
        // with code A7 and group G with code 1A7 stay distinct; skupine holds the group codes
        // alone.
        QSet<QString> pari, skupine;
    } pari[3];
    for (size_t i = 0; i < 3; ++i) {
        TXBase& t = tabelaGrup(kvs, vrsteVez[i].datoteka);
        for (t.GotoBOF(); !t.Eof(); t.GotoNext()) {
            const QString s = t.GetFieldByName(QStringLiteral("CODE_061"));
            pari[i].skupine.insert(s);
            pari[i].pari.insert(s + u'\x1f' + t.GetFieldByName(QLatin1String(vrsteVez[i].polje)));
        }
    }
    // The files are closed before any deletion, so every comparison works from this one snapshot.
    zapriGrupeDBF(kvs);
    // the settings memo of its own: the page's memo is the operator's
    std::vector<tipGrupaStr> bloki;
    QString kode;
    preberiGrupeInit(beriGrupeInit(kvs), bloki, kode);
    // a check-only run lists what it would delete; the stop ends the deletion between groups
    const bool samoPreverjanje = tek.samoPreverjanje();
    // Block 0 is skipped. The stop is checked only before each block, so a block already under way
    // is finished.
    for (size_t b = 1; b < bloki.size() && !tek.prekinjen(); ++b) {
        const tipGrupaStr& blok = bloki[b];
        if (blok.grupa.isEmpty()) continue;
        g.nastavi(QStringLiteral("KODA"), blok.grupa);
        g.odpri();
        const bool obstaja = !g.eof();
        // A group code missing from KA061GRP skips the whole block, and none of its links are
        // compared.
        const qint64 sifra = obstaja ? g.polje(QStringLiteral("SIFRA061")).celo() : 0;
        g.zapri();
        if (!obstaja) continue;
        for (size_t i = 0; i < 3; ++i) {
            const TVrstaVeze& v = vrsteVez[i];
            if (!pari[i].skupine.contains(blok.grupa)) continue; // keeps all its links
            // the rows read first, then each deleted by its rowid with a commit: no cursor stays
            // open across a commit
            std::vector<std::pair<QVariant, QString>> vrstice;
            TPoizvedba q(&kvs.osOracle);
            q.sqlNastavi(zamenjave(kvs, QLatin1String(v.izberi)));
            // Declared as an integer before its value is set.
            q.deklariraj(QStringLiteral("grupa"), TTipSpremenljivke::Celo);
            q.nastavi(QStringLiteral("grupa"), sifra);
            for (q.odpri(); !q.eof(); q.naslednja())
                vrstice.emplace_back(q.polje(0).vrednost(),
                                     q.polje(QLatin1String(v.polje)).tekst());
            q.zapri();
            TPoizvedba d(&kvs.osOracle);
            // The table name is lowercased into the statement, e.g. PO061SPG gives delete from
            // homa.po061spg where rowid=:vrstica; it is prepared once per kind and reused for
            // every row.
            d.sqlNastavi(zamenjave(kvs, QStringLiteral("delete from homa.%1 where rowid=:vrstica")
                                            .arg(QString::fromLatin1(v.tabela).toLower())));
            for (const auto& [vrstica, koda] : vrstice) {
                // an activity the block does not select was never in the file
                if (i == 0 && !izbranaAktivnost(blok, koda)) continue;
                // A link that the file still pairs with this group is kept.
                if (pari[i].pari.contains(blok.grupa + u'\x1f' + koda)) continue;
                d.nastavi(QStringLiteral("vrstica"), vrstica);
                const QString opis = QStringLiteral("povezava %1: %2 %3")
                                         .arg(QLatin1String(v.tabela), blok.grupa, koda);
                // Check-only: the difference is counted and the message says what would be
                // removed; no statement runs.
                if (samoPreverjanje) {
                    tek.razlika();
                    izbrisane << QStringLiteral("Odstranjena bi bila ") + opis;
                } else if (tek.izvediStavek(d, [&opis] { return opis; })) {
                    izbrisane << QStringLiteral("Odstranjena ") + opis;
                }
            }
        }
    }
    return izbrisane;
}

QStringList odstraniVeze(TKVS& kvs) {
    TTek tek(kvs, {nullptr}, 0); // its one counter: the failed deletions
    const QStringList r = odstraniVeze(kvs, tek);
    // potrdi is called once, after all blocks, not after each deletion.
    tek.potrdi();
    return r;
}

// Reloads the page's memo from xg_grupe.str only when that file is found in the save directory;
// otherwise the page keeps its current memo. The page is shown either way.
void mmGrupeaktivnostiClick(TKVS& kvs) {
    const QString pot = TManifestPrenosa::poisciVImeniku(lokalnaPot(kvs.currSaveDir),
                                                         QStringLiteral("xg_grupe.str"));
    if (!pot.isEmpty()) kvs.tabPrGrupe.meGrupInit = beriGrupeInit(kvs);
    kvs.aktivnaStran = QStringLiteral("tabPrGrupe");
    kvs.ui.pokaziStran(kvs.aktivnaStran);
}

// Writes the page's memo to the xg_grupe.str that was found, or creates it in the save directory,
// as windows-1250 text with CRLF after every line including the last. QSaveFile keeps the old file
// until commit, so a failed open, a short write or a failed commit leaves the old file in place
// and shows a message.
void btShrGrupeInitClick(TKVS& kvs) {
    const QString mapa = lokalnaPot(kvs.currSaveDir);
    QString pot = TManifestPrenosa::poisciVImeniku(mapa, QStringLiteral("xg_grupe.str"));
    if (pot.isEmpty()) pot = QDir(mapa).filePath(QStringLiteral("xg_grupe.str"));
    QSaveFile f(pot);
    QStringEncoder e("windows-1250");
    const QByteArray b =
        e.encode(kvs.tabPrGrupe.meGrupInit.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
    if (!f.open(QIODevice::WriteOnly) || f.write(b) != b.size() || !f.commit())
        kvs.ui.sporociloOkno(QStringLiteral("Napaka pri pisanju v: ") + pot);
}

// Refuses while a transfer runs. Otherwise it marks a preparation for the duration of the call and
// disables the button, and TGumb's destructor re-enables it on every way out of pripraviGrupe,
// exceptions included.
void btPrGrupeClick(TKVS& kvs) {
    if (prenosTece(kvs)) return;
    TPrenosVTeku tece(kvs, TVrstaPrenosa::Priprava);
    kvs.tabPrGrupe.btPrGrupeEnabled = false;
    struct TGumb {
        TKVS& kvs;
        ~TGumb() { kvs.tabPrGrupe.btPrGrupeEnabled = true; }
    } gumb{kvs};
    pripraviGrupe(kvs);
}

void mmOsveziGrupeClick(TKVS& kvs) {
    kvs.aktivnaStran = QStringLiteral("tabOsveziGrupe");
    kvs.ui.pokaziStran(kvs.aktivnaStran);
}

// Refuses while a transfer runs; nastaviInitParam must run before osveziGrupe, which works from
// kvs.meDyn.
void btOsveziGrupeClick(TKVS& kvs) {
    if (prenosTece(kvs)) return;
    nastaviInitParam(kvs);
    osveziGrupe(kvs, kvs.meDyn);
}

void registrirajGrupe() {
    // Both automated keywords set pAutomatika first and then replay the operator's sequence: the
    // menu item, which loads the memo or shows the page, before its button.
    druzine::registrirajOsvezevanje(QStringLiteral("GRUPE"), [](TKVS& kvs) {
        kvs.pAutomatika = true;
        mmOsveziGrupeClick(kvs);
        btOsveziGrupeClick(kvs);
    });
    druzine::registrirajPripravo(QStringLiteral("GRUPE"), [](TKVS& kvs) {
        kvs.pAutomatika = true;
        mmGrupeaktivnostiClick(kvs);
        btPrGrupeClick(kvs);
    });
}
