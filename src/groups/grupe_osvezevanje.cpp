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
#include <QHash>
#include <QSaveFile>
#include <QStringEncoder>

#include <optional>

namespace {

qint64 prvaSifra(TPoizvedba& q, const QString& spremenljivka, const QString& koda) {
    q.nastavi(spremenljivka, koda);
    q.odpri();
    const qint64 r = q.eof() ? 0 : q.polje(0).celo();
    q.zapri();
    return r;
}

// The table's trigger off for the step and on again however it ends; recorded for a killed
// run. The statement goes through the schema substitution: the installation's own trigger.
std::optional<TStrazaProzilcev> straza(TKVS& kvs, const TKorakGrup& k) {
    if (!kvs.currTrigers || k.prozilec.isEmpty()) return std::nullopt;
    const QString lastnik =
        (kvs.currUserAsHoma.isEmpty() ? kvs.currUser : kvs.currUserAsHoma).toUpper();
    const QString prozilec = k.prozilec, tabela = k.tabela;
    return std::optional<TStrazaProzilcev>(std::in_place, [&kvs, prozilec, tabela,
                                                           lastnik](const QString& n) {
        const bool izklop = n == QLatin1String("DISABLE");
        if (izklop) zapisiIzklop(kvs, lastnik, tabela, true);
        izvediSQL(kvs, zamenjave(kvs, QStringLiteral("ALTER TRIGGER HOMA.") + prozilec + u' ' + n));
        if (!izklop) zapisiIzklop(kvs, lastnik, tabela, false);
    });
}

// datum: the file's DATUMIPL field by its number
bool posodobi(const TKorakGrup& k, TXBase& t, int datum, TPoizvedba& obst) {
    if (k.pravilo == TKorakGrup::Nikoli) return false;
    if (k.pravilo == TKorakGrup::Vedno) return true;
    const QString datoteka = t.GetFieldByNumber(datum);
    const QString cilj = obst.tekst(obst.indeksPolja(QStringLiteral("DATIPL")));
    switch (k.pravilo) {
    case TKorakGrup::Nikoli:
    case TKorakGrup::Vedno:
        break;
    case TKorakGrup::Novejsi:
        return novejsi(datoteka, cilj);
    case TKorakGrup::Razlicen:
        return razlicen(datoteka, cilj);
    case TKorakGrup::RazlicenAliUporabnik:
        return razlicen(datoteka, cilj) || t.GetFieldByName(QStringLiteral("USER_IPL")) !=
                                               obst.polje(QStringLiteral("USER_IPL")).tekst();
    }
    return false;
}

} // namespace

// The window's message round at most every 40 ms: the counters move, "Prekini"-like input is
// seen, and the round does not cost more than the rows.
void TOsvezevanjeGrup::krog(const TVrstaGrup& s) {
    if (fUra.isValid() && fUra.elapsed() < 40) return;
    fUra.start();
    s.pokazi(); // the boxes get the counts when the window can show them
    kvs.ui.obdelajSporocila();
}

// A value that does not read as its number ends the run, the table named with field and value.
void TOsvezevanjeGrup::vezi(const TKorakGrup& k, TPoizvedba& q, TXBase& t,
                            const std::vector<qint64>& sifre) {
    try {
        k.vezi(q, t, sifre, kvs);
    } catch (const EKVSNapaka& e) {
        throw EKVSNapaka(k.tabela + QStringLiteral(", ") + e.sporocilo());
    }
}

TOsvezevanjeGrup::TOsvezevanjeGrup(TKVS& kvs, QStringList& memo)
    : TOsvezevanjeGrup(kvs, memo, naborGrup(kvs)) {}

void TOsvezevanjeGrup::korak(TKorakGrup& k) {
    TXBase& t = *fTabele[k.datoteka];
    TVrstaGrup& s = k.vrsta;
    s.v = s.n = s.p = s.e = 0;
    auto pripravi = [&](const QString& besedilo) {
        auto q = std::make_unique<TPoizvedba>(&kvs.osOracle);
        q->sqlNastavi(zamenjave(kvs, besedilo));
        return q;
    };
    std::vector<std::unique_ptr<TPoizvedba>> iskanja;
    for (const TIskanjeGrup& i : k.iskanja)
        iskanja.push_back(pripravi(i.stavek));
    // the numbers found, kept for the step (hits only: a code missing now may come later)
    std::vector<QHash<QString, qint64>> najdene(k.iskanja.size());
    auto obst = pripravi(k.obstojeca);
    auto strazaProzilca = straza(kvs, k); // before the insert is prepared
    if (k.oznaka == QLatin1String("AKTIVNOSTI") && !kvs.osOracle.odprta())
        kvs.ui.sporociloOkno(QStringLiteral("NOT CONNECTED"));
    auto ins = k.vstavi.isEmpty() ? nullptr : pripravi(k.vstavi);
    auto upd = k.popravi.isEmpty() ? nullptr : pripravi(k.popravi);
    std::vector<qint64> sifre(k.iskanja.size());
    // the fields read on every row, found once
    std::vector<int> poljaIskanj;
    for (const TIskanjeGrup& o : k.iskanja)
        poljaIskanj.push_back(t.GetFieldNumberFromName(QLatin1String(o.polje)));
    const int datum = t.GetFieldNumberFromName(QStringLiteral("DATUMIPL"));
    for (t.GotoBOF(); !t.Eof() && nadaljuj; t.GotoNext()) {
        if (k.preskociPrazno && t.GetFieldByName(k.preskociPrazno).isEmpty()) continue;
        ++s.v;
        QStringList manjka;
        for (size_t i = 0; i < k.iskanja.size(); ++i) {
            const TIskanjeGrup& o = k.iskanja[i];
            const QString koda = t.GetFieldByNumber(poljaIskanj[i]);
            if (o.prazenJeNull && koda.isEmpty()) {
                sifre[i] = 0;
                continue;
            }
            const auto z = najdene[i].constFind(koda);
            sifre[i] = z != najdene[i].constEnd()
                           ? z.value()
                           : prvaSifra(*iskanja[i], QLatin1String(o.spremenljivka), koda);
            if (sifre[i] != 0) najdene[i].insert(koda, sifre[i]);
            if (sifre[i] == 0) manjka << QLatin1String(o.vrstica) + koda;
        }
        if (!manjka.isEmpty()) {
            status = QStringLiteral("D");
            ++s.e;
            s.pokazi(); // the error box at once: the hook may show a message
            if (k.obManjkajocih)
                k.obManjkajocih(manjka, t);
            else
                memo << manjka;
            krog(s);
            continue;
        }
        k.veziObstojeco(*obst, t, sifre);
        obst->odpri();
        if (obst->eof()) {
            obst->zapri();
            if (ins) {
                ++s.n;
                vezi(k, *ins, t, sifre);
                izvediInStej(kvs, *ins, k.oznaka, s.e, memo, nadaljuj, *s.nap);
            }
        } else {
            const QVariant kljuc =
                k.kljucPopravka.isEmpty() ? QVariant() : obst->polje(k.kljucPopravka).vrednost();
            const bool spremeni = posodobi(k, t, datum, *obst);
            obst->naslednja();
            const bool vec = !obst->eof();
            obst->zapri();
            if (k.enaVrstica && vec) {
                // several target rows for one: none is overwritten with the file's one
                ++s.e;
                status = QStringLiteral("D");
                memo << k.oznaka + QStringLiteral(": več laboratorijskih vrstic za HC ") +
                            t.GetFieldByName(QStringLiteral("CODE_055"));
                s.pokazi();
            } else if (spremeni && upd) {
                ++s.p;
                vezi(k, *upd, t, sifre);
                upd->deklariraj(k.kljucPopravka, TTipSpremenljivke::Celo);
                upd->nastavi(k.kljucPopravka, kljuc);
                izvediInStej(kvs, *upd, k.oznakaPopravka.isEmpty() ? k.oznaka : k.oznakaPopravka,
                             s.e, memo, nadaljuj, *s.nap);
            }
        }
        krog(s);
    }
    s.pokazi();
    t.Close();
    kvs.ui.obdelajSporocila(); // the step's last counts
    if (strazaProzilca) strazaProzilca->vklopi();
}

QString porociloGrup(const std::vector<TVrstaPorocila>& vrste) {
    const QString sp(16, u' '), crlf = QStringLiteral("\r\n");
    QString r = crlf + sp + QStringLiteral("tabela\t") + QString(13, u' ') +
                QStringLiteral("vseh\tnovih\tpopr\tnapak") + crlf + sp + QString(94, u'-') + crlf;
    for (const TVrstaPorocila& v : vrste)
        r += sp + QLatin1String(v.oznaka) + u'\t' + stevecAliNic(*v.vseh) + u'\t' +
             stevecAliNic(*v.novih) + u'\t' + stevecAliNic(*v.popr) + u'\t' + *v.nap + crlf;
    return r;
}

void zakljuciPorocilo(TKVS& kvs, QStringList& memo, const QString& porocilo,
                      const QString& datoteka, const QString& vrsta, const QStringList& dodatno) {
    const bool sporocila = !memo.isEmpty();
    memo << porocilo;
    {
        QStringList vrstice = memo;
        vrstice << dodatno;
        QSaveFile f(datoteka);
        QStringEncoder e("windows-1250");
        const QByteArray b =
            e.encode(vrstice.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        if (!f.open(QIODevice::WriteOnly) || f.write(b) != b.size() || !f.commit())
            kvs.ui.sporociloOkno(QStringLiteral("Napaka pri pisanju v LOG datoteko"));
    }
    kvs.meDyn = {QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) +
                 QStringLiteral(" REFRESH ") + vrsta + QStringLiteral(" : ") + porocilo};
    DajVLog(kvs);
    if (kvs.pAutomatika) return;
    if (sporocila)
        pokaziRezultat(kvs, datoteka);
    else if (!kvs.p_autoPrepare)
        kvs.ui.sporociloOkno(QStringLiteral("KONEC osveževanja GRUP !"));
}

void osveziGrupe(TKVS& kvs, QStringList& memo) {
    TPrenosVTeku tece(kvs);
    uraStart(kvs);
    struct TZapri {
        TKVS& kvs;
        ~TZapri() { zapriGrupeDBF(kvs); }
    } zapri{kvs};
    odpriGrupeDBF(kvs, false);
    TOsvezevanjeGrup o(kvs, memo);
    memo.clear();
    kvs.tabOsveziGrupe = TabOsveziGrupe{};
    kvs.tabOsveziGrupe.btOsveziGrupeEnabled = false;
    struct TGumb {
        TKVS& kvs;
        ~TGumb() { kvs.tabOsveziGrupe.btOsveziGrupeEnabled = true; }
    } gumb{kvs};
    for (TKorakGrup& k : korakiGrup(kvs))
        o.korak(k);
    const QStringList odstranjene = odstraniVeze(kvs);
    const TabOsveziGrupe& s = kvs.tabOsveziGrupe;
    for (const QString* n : {&s.edGrupeNap, &s.edAktNap, &s.ed061Nap, &s.ed055KNap, &s.ed061SNap,
                             &s.ed065Nap, &s.ed055SNap, &s.ed062Nap, &s.edLabNap, &s.edNhhNap})
        if (n->toInt() > 0) o.status = QStringLiteral("D"); // failed writes too
    shranivZEVOKVS(kvs, QStringLiteral("GRUPE"), o.status);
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
    zakljuciPorocilo(kvs, memo, r, QStringLiteral("napGrupe.txt"), QStringLiteral("GRUPE"),
                     odstranjene);
}
