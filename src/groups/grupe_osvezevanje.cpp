// The groups refresh: ten table steps in their run order, each row found by its codes and its
// target row by key, inserted, updated by the table's rule or left alone; then the links of
// listed groups the files no longer hold deleted, the registry row, the report and the journal.
#include "grupe_prenos.h"
#include "grupe_skupno.h"
#include "grupe_tabele.h"

#include "kontekst.h"
#include "napaka.h"
#include "poizvedba.h"
#include "storitve.h"
#include "tabele.h"
#include "tek.h"

#include <QDate>
#include <QDir>
#include <QHash>
#include <QSaveFile>
#include <QStringEncoder>

#include <optional>

QString porociloGrup(const std::vector<TVrstaPorocila>& vrste) {
    const QString sp(16, u' '), crlf = QStringLiteral("\r\n");
    QString r = crlf + sp + QStringLiteral("tabela\t") + QString(13, u' ') +
                QStringLiteral("vseh\tnovih\tpopr\tnapak") + crlf + sp + QString(94, u'-') + crlf;
    for (const TVrstaPorocila& v : vrste)
        r += sp + QLatin1String(v.oznaka) + u'\t' + stevecAliNic(*v.vseh) + u'\t' +
             stevecAliNic(*v.novih) + u'\t' + stevecAliNic(*v.popr) + u'\t' + *v.nap + crlf;
    return r;
}

void osveziGrupe(TKVS& kvs, QStringList& memo) {
    TPrenosVTeku tece(kvs);
    uraStart(kvs);
    struct TZapri {
        TKVS& kvs;
        ~TZapri() { zapriGrupeDBF(kvs); }
    } zapri{kvs};
    odpriGrupeDBF(kvs, false);
    memo.clear();
    kvs.tabOsveziGrupe = TabOsveziGrupe{};
    kvs.tabOsveziGrupe.btOsveziGrupeEnabled = false;
    struct TGumb {
        TKVS& kvs;
        ~TGumb() { kvs.tabOsveziGrupe.btOsveziGrupeEnabled = true; }
    } gumb{kvs};
    std::vector<TKorakTabele> koraki = korakiGrup(kvs);
    TTekKorakov o(kvs, memo, naborGrup(kvs).tabele, koraki, QStringLiteral("GRUPE"));
    o.izvedi();
    // the operator's "&Ne" ends the steps, not the deletion; a stop ends both
    const QStringList odstranjene =
        o.tek().prekinjen() ? QStringList() : odstraniVeze(kvs, o.tek());
    const TabOsveziGrupe& s = kvs.tabOsveziGrupe;
    // the page's order: HC-ji fourth (with one more TAB), not the run's fifth
    const QString r = porociloGrup({
        {"GRUPE      ", &s.edGrupeVseh, &s.edGrupeNovih, &s.edGrupePopr, &s.edGrupeNap},
        {"AKTIVNOSTI ", &s.edAktVseh, &s.edAktNovih, &s.edAktPopr, &s.edAktNap},
        {"PO061GRP ", &s.ed061Vseh, &s.ed061Novih, &s.ed061Popr, &s.ed061Nap},
        {"HC-ji      \t", &s.ed055KVseh, &s.ed055KNovih, &s.ed055KPopr, &s.ed055KNap},
        {"PO061SPG ", &s.ed061SVseh, &s.ed061SNovih, &s.ed061SPopr, &s.ed061SNap},
        {"PO065HC0 ", &s.ed065Vseh, &s.ed065Novih, &s.ed065Popr, &s.ed065Nap},
        {"PO055SHC ", &s.ed055SVseh, &s.ed055SNovih, &s.ed055SPopr, &s.ed055SNap},
        {"KA062NHC ", &s.ed062Vseh, &s.ed062Novih, &s.ed062Popr, &s.ed062Nap},
        {"KA055LAB ", &s.edLabVseh, &s.edLabNovih, &s.edLabPopr, &s.edLabNap},
        {"KA062NHH ", &s.edNhhVseh, &s.edNhhNovih, &s.edNhhPopr, &s.edNhhNap},
    });
    // the deleted links after the report, in the file only
    zakljuciPorocilo(kvs, o.tek(), memo, r, QStringLiteral("napGrupe.txt"),
                     QStringLiteral("GRUPE"), odstranjene,
                     QStringLiteral("KONEC osveževanja GRUP !"));
}
