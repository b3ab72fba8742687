// Parameters: preparation, refresh on the fixed-refresh frame (a transaction per definition),
// the trigger switch, pages' handlers.
#include "par.h"

#include "dolgobesedilo.h"
#include "fiksno.h"
#include "generiraj.h"
#include "kontekst.h"
#include "manifest.h"
#include "napaka.h"
#include "nezapisljivi.h"
#include "otroci.h"
#include "poizvedba.h"
#include "prijava.h"
#include "storitve.h"
#include "tabele.h"
#include "tek.h"
#include "vrstice.h"

#include <memory>
#include <vector>

namespace {

// Owner-qualified names of the three tables. They are the long-text store keys for TDolgaBesedila
// and beriDolgoBesedilo and the names TNezapisljivi reports under, so the preparation and the
// refresh address each table's long texts by the same name.
const QString sPar = QStringLiteral("HOMA.KA007PAR"), sVre = QStringLiteral("HOMA.PR107PAR"),
              sExt = QStringLiteral("HOMA.PR207EXT");

// Splits a comma-separated Latin-1 literal into names without trimming, so the literals passed
// here must carry no blanks around their commas.
QStringList L(const char* s) {
    return QString::fromLatin1(s).split(u',');
}
// Columns zapisiVrstico copies from each KA007PAR row into KA007PAR.DBF.
const QStringList poljaDefinicije =
    L("ATTR_007,SIFRA007,APP__007,CLASS007,DESC_007,DEPEN007,PCODE007,DESCL007,DATUMIPL,USER_IPL");
// Columns copied into PR107PAR.DBF for each value row, including SIFRA107, which the refresh later
// reads as the value's source code.
const QStringList poljaVrednosti = L("SIFRA007,APP__007,CLASS007,ATTR_007,DEPEN107,WKSID107,"
                                     "SIFRAX31,USERDEF1,TIP__X31,SIFRA107,VAL1_107,DATUMIPL,"
                                     "USER_IPL");
// Columns copied into PR207EXT.DBF. SIFRA207 is not among them, so an extension row is known in
// the file only by its parent SIFRA107 and its place.
const QStringList poljaRazsiritve = L("SIFRA107,VAL1_207,DATUMIPL,USER_IPL");

// True when a filter field means "no restriction": empty or blank after trimming, or a lone "%".
// For example "  % " gives true and "%A" gives false.
bool vse(const QString& filter) {
    const QString f = filter.trimmed();
    return f.isEmpty() || f == QLatin1String("%");
}

} // namespace

// Copies the active definitions into three freshly generated files in currSaveDir. For each
// definition it writes that definition's values, and for each value all of its extensions. The
// manifest is started for the three files before they are generated, and koncajPripravo closes it
// only at the very end. Every early return below therefore leaves the files unvouched for.
void pripraviParametre(TKVS& kvs) {
    TPrenosVTeku tece(kvs, TVrstaPrenosa::Priprava); // one preparation at a time into the directory
    TabPripravaParametri& s = kvs.tabPripravaParametri;
    TIzhodPriprave izhod{kvs, s.btPripravaParEnabled};
    // The three page counters are cleared, so a run that stops early shows only what it reached.
    s.ed007PrPar.clear();
    s.ed107PrPar.clear();
    s.ed207PrPar.clear();
    // Tables left open by an earlier run are closed before their files are regenerated.
    for (TXBase* t : {&kvs.taDBF, &kvs.taDBF2, &kvs.taDBF3})
        if (t->Active()) t->Close();
    const QStringList datoteke{QStringLiteral("KA007PAR.DBF"), QStringLiteral("PR107PAR.DBF"),
                               QStringLiteral("PR207EXT.DBF")};
    manifestZacni(kvs.currSaveDir, datoteke);
    // Each file is made from the dictionary. The first one that fails ends the preparation before
    // anything is opened.
    for (const char* t : {"KA007PAR", "PR107PAR", "PR207EXT"})
        if (!generirajDBF(kvs, QStringLiteral("HOMA"), QLatin1String(t))) return;
    // The three files open in order, and the first that fails to open ends the preparation.
    if (!odpriDBF(kvs, kvs.taDBF, QStringLiteral("KA007PAR"), QString()) ||
        !odpriDBF(kvs, kvs.taDBF2, QStringLiteral("PR107PAR"), QString()) ||
        !odpriDBF(kvs, kvs.taDBF3, QStringLiteral("PR207EXT"), QString()))
        return;
    // The button is disabled only after all three files are open, so any failure above leaves it
    // as it was.
    s.btPripravaParEnabled = false;
    kvs.ui.obdelajSporocila();
    // The two filters are conditions the operator types: they run as typed (that is their job);
    // an invalid one ends the preparation with the database's error.
    QString kosVrednosti, kosDefinicije;
    // The value filter is used twice. For example, "val1_107 like 'X%'" is appended to the values
    // query as " and val1_107 like 'X%' ". It also limits the definitions to those having such a
    // value, through "sifra007 in (select sifra007 from pr107par where val1_107 like 'X%')".
    if (!vse(s.edFIlter107)) {
        kosVrednosti = QStringLiteral(" and ") + s.edFIlter107 + u' ';
        kosDefinicije = QStringLiteral(" and sifra007 in (select sifra007 from pr107par where ") +
                        s.edFIlter107 + u')';
    }
    // With no definition filter, the clause starts with its own "where". Otherwise the operator's
    // text goes right after the table name, followed by " and stat_007='1'", so it must bring its
    // own "where".
    const QString pogoj =
        vse(s.edFilterPar)
            ? QStringLiteral(" where stat_007='1' ") + kosDefinicije
            : u' ' + s.edFilterPar + QStringLiteral(" and stat_007='1' ") + kosDefinicije;
    // With the box ticked, only the values whose depen107 is '0000' are copied.
    const QString privzete = s.cbSamoDef ? QStringLiteral(" and depen107='0000' ") : QString();

    // The definitions are read once. The values and extensions queries are prepared once and
    // reopened for every parent with a new bound code.
    TPoizvedba qD(&kvs.osOracle), qV(&kvs.osOracle), qE(&kvs.osOracle);
    qD.sqlNastavi(QStringLiteral("select * from homa.ka007par ") + pogoj +
                  QStringLiteral(" order by sifra007"));
    qV.sqlNastavi(QStringLiteral("select * from homa.pr107par where sifra007=:sifra007 and "
                                 "stat_107='1' ") +
                  privzete + kosVrednosti + QStringLiteral("  order by sifra107"));
    // The code is bound as an integer through toLongLong, so a code that is not a number binds 0.
    qV.deklariraj(QStringLiteral("sifra007"), TTipSpremenljivke::Celo);
    qE.sqlNastavi(QStringLiteral("select * from homa.pr207ext where sifra107=:sifra107 and "
                                 "stat_207='1' order by sifra107"));
    qE.deklariraj(QStringLiteral("sifra107"), TTipSpremenljivke::Celo);
    // One long-text store per table, each keyed by that table's name.
    TDolgaBesedila dolgaD(kvs, sPar), dolgaV(kvs, sVre), dolgaE(kvs, sExt);
    // One collector per file, built on that file's code page. Each collector is reported by
    // sporoci only once the files are closed.
    TNezapisljivi nezD(kvs.taDBF.kodnaStran()), nezV(kvs.taDBF2.kodnaStran()),
        nezE(kvs.taDBF3.kodnaStran());
    // Running counts. They are shown on the page and passed to zapisiVrstico as each file's row
    // number, starting at 1.
    qint64 definicij = 0, vrednosti = 0, razsiritev = 0;
    for (qD.odpri(); !qD.eof(); qD.naslednja()) {
        const QString sifra007 = qD.polje(QStringLiteral("SIFRA007")).tekst();
        s.ed007PrPar = QString::number(++definicij);
        // The definition's long texts are keyed by its code alone.
        zapisiVrstico(kvs.taDBF, qD, poljaDefinicije, dolgaD, nezD, definicij, {sifra007});
        qV.nastavi(QStringLiteral("sifra007"), sifra007.toLongLong());
        for (qV.odpri(); !qV.eof(); qV.naslednja()) {
            const QString sifra107 = qV.polje(QStringLiteral("SIFRA107")).tekst();
            s.ed107PrPar = QString::number(++vrednosti);
            // A value's long texts are keyed by its definition's code and its own code.
            zapisiVrstico(kvs.taDBF2, qV, poljaVrednosti, dolgaV, nezV, vrednosti,
                          {sifra007, sifra107});
            // The extensions of this value are selected by its code, bound as an integer.
            qE.nastavi(QStringLiteral("sifra107"), sifra107.toLongLong());
            for (qE.odpri(); !qE.eof(); qE.naslednja()) {
                s.ed207PrPar = QString::number(++razsiritev);
                // a long text under the value and the extension's record (the file carries no
                // SIFRA207)
                zapisiVrstico(kvs.taDBF3, qE, poljaRazsiritve, dolgaE, nezE, razsiritev,
                              {sifra107, QString::number(razsiritev)});
            }
            // The extensions query is closed so that the next value can reopen it with its own
            // binding.
            qE.zapri();
        }
        qV.zapri();
        // A message round once per definition, after all of that definition's values and
        // extensions are written.
        kvs.ui.obdelajSporocila();
    }
    qD.zapri();
    // All three files are closed before the unwritable-value reports and before the manifest is
    // finished.
    for (TXBase* t : {&kvs.taDBF, &kvs.taDBF2, &kvs.taDBF3})
        t->Close();
    nezD.sporoci(kvs, sPar);
    nezV.sporoci(kvs, sVre);
    nezE.sporoci(kvs, sExt);
    if (kvs.p_shrambaSpremenjena) SaveFileStringList(kvs);
    // Only this call, reached after every row is written, vouches for the three files again.
    koncajPripravo(kvs, kvs.currSaveDir, datoteke);
}

namespace {

// Table indexes on the refresh frame. They must follow the order of o.tabele in osveziParametre
// (KA007PAR, PR107PAR, PR207EXT), because naslednja, stevec and obdelaj take them.
enum { Definicije, Vrednosti, Razsiritve };

// One run of the parameter refresh: a new definition with its values and first extensions in
// one transaction, ended before the next definition is read.
class TParametri {
public:
    // vrednosti walks the rows of PR107PAR.DBF by their SIFRA007, and razsiritve walks the rows of
    // PR207EXT.DBF by their SIFRA107. Both are used as child look-ups from the definition in hand.
    explicit TParametri(TFiksniTek& t)
        : t(t), kvs(t.kvs()), seq007(&kvs.osOracle), seq107(&kvs.osOracle),
          seq207(&kvs.osOracle), insD(&kvs.osOracle), insV(&kvs.osOracle), insE(&kvs.osOracle),
          vrednosti(kvs.taDBF2, QStringLiteral("SIFRA007")),
          razsiritve(kvs.taDBF3, QStringLiteral("SIFRA107")) {}
    void izvedi();

private:
    TFiksniTek& t;
    TKVS& kvs;
    // the target's active definitions by attribute and class
    std::optional<TIskanjeVrstice> iDef;
    // Three sequence blocks and three inserts. Each is prepared once in pripravi and executed once
    // per row.
    TPoizvedba seq007, seq107, seq207, insD, insV, insE;
    TOtroci vrednosti, razsiritve;
    const QString predpona = QStringLiteral("NAPAKA ");
    bool fNapaka = false; // the definition in hand is rolled back

    void pripravi();
    qint64 naslednji(TPoizvedba& seq);
    bool zapisi(TVrsticaProtokola v, int tabela);
    void definicija();
    void vrednostiDefinicije(const QString& sifra007Dbf, qint64 id);
    QString dbf(TXBase& d, const QString& polje, const QString& tabela, const QStringList& kljuc);
};

// Builds the definition look-up and prepares all six statements on the frame. It must run before
// the first definition is read.
void TParametri::pripravi() {
    constexpr int niz = static_cast<int>(TTipSpremenljivke::Niz),
                  cel = static_cast<int>(TTipSpremenljivke::Celo);
    // The look-up is keyed by attr_007 and class007 over the active target rows. It has no compare
    // columns, because a found definition is only skipped.
    iDef.emplace(kvs,
                 opisIskanja(kvs, QStringLiteral("KA007PAR"), {{"attr_007"}, {"class007"}}, {},
                             QStringLiteral("stat_007='1'")),
                 kvs.taDBF.RecordCount());
    // One PL/SQL block per table that calls homa.getSequence with that table's name. The next
    // number comes back through the integer out-variable naslednji.
    for (auto [q, tabela] : {std::pair{&seq007, "KA007PAR"}, std::pair{&seq107, "PR107PAR"},
                             std::pair{&seq207, "PR207EXT"}})
        t.pripravi(*q,
                   {QStringLiteral("begin :naslednji:=homa.getSequence('%1'); end;")
                        .arg(QLatin1String(tabela))},
                   {{QStringLiteral("naslednji"), cel}});
    // SIFRA007 is bound as an integer and every other column as text. The names must match the
    // bind names in the insert.
    std::vector<std::pair<QString, int>> d{{QStringLiteral("SIFRA007"), cel}};
    for (const QString& c : L("APP__007,CLASS007,ATTR_007,DESC_007,DEPEN007,PCODE007,DESCL007"))
        d.emplace_back(c, niz);
    // STAT_007, USER_IPL and DATUMIPL are not bound. The statement fixes them as '1', 'ZEV' and
    // sysdate.
    t.pripravi(insD,
               {QStringLiteral("insert into homa.ka007par (SIFRA007, APP__007, CLASS007, "
                               "ATTR_007, DESC_007, DEPEN007, PCODE007, DESCL007, "
                               "STAT_007,USER_IPL,DATUMIPL) "),
                QStringLiteral(" values(:SIFRA007,:APP__007,:CLASS007,:ATTR_007,:DESC_007,:"
                               "DEPEN007,:PCODE007,:DESCL007, '1','ZEV',sysdate) ")},
               d);
    // Of these columns, SIFRA007, SIFRAX31 and SIFRA107 bind as integers and the rest as text.
    std::vector<std::pair<QString, int>> v;
    for (const QString& c : L("SIFRA007,APP__007,CLASS007,ATTR_007,DEPEN107,WKSID107,SIFRAX31,"
                              "USERDEF1,VAL1_107,TIP__X31,SIFRA107"))
        v.emplace_back(c, c == QLatin1String("SIFRA007") || c == QLatin1String("SIFRAX31") ||
                                  c == QLatin1String("SIFRA107")
                              ? cel
                              : niz);
    t.pripravi(insV,
               {QStringLiteral("insert into homa.pr107par (SIFRA007, APP__007, CLASS007, "
                               "ATTR_007, DEPEN107, WKSID107, SIFRAX31, USERDEF1, VAL1_107, "
                               "TIP__X31, SIFRA107, DATUMIPL, USER_IPL, STAT_107) "),
                QStringLiteral(" values(:SIFRA007,:APP__007,:CLASS007,:ATTR_007,:DEPEN107,:"
                               "WKSID107,:SIFRAX31,:USERDEF1,:VAL1_107,:TIP__X31,:SIFRA107,"
                               "sysdate,'ZEV','1') ")},
               v);
    // Here SIFRA107 is declared as text, and vrednostiDefinicije binds it as QString::number of
    // the new value id.
    t.pripravi(insE,
               {QStringLiteral("insert into homa.pr207ext (SIFRA207, VAL1_207, SIFRA107, "
                               "STAT_207,USER_IPL,DATUMIPL)"),
                QStringLiteral("   values(:SIFRA207,:VAL1_207,:SIFRA107,'1','ZEV',sysdate)")},
               {{QStringLiteral("SIFRA207"), cel},
                {QStringLiteral("VAL1_207"), niz},
                {QStringLiteral("SIFRA107"), niz}});
}

// Each call runs the block once and so takes one number from the sequence.
qint64 TParametri::naslednji(TPoizvedba& seq) {
    seq.izvedi();
    return seq.spremenljivka(QStringLiteral("NASLEDNJI")).toLongLong();
}

// One insert of the definition's transaction, on the row protocol: no commit of its own; a
// failure marks the definition for rollback (the question is asked whatever "brez sporočil"
// says). A check-only run counts and lists it, and numbers nothing.
bool TParametri::zapisi(TVrsticaProtokola v, int tabela) {
    // Every row of this refresh is an insert, because a definition found in the target is skipped
    // whole.
    v.vrsta = TVrstaVrstice::Nova;
    const bool ok = t.obdelaj(std::move(v), tabela, QString(), predpona, tsOpozorilo, false,
                              QString(), false);
    // One failed insert marks the whole definition. Its remaining inserts still run, and
    // definicija rolls them all back together.
    if (!ok) fNapaka = true;
    return ok;
}

// Returns the current row's field as beriDolgoBesedilo resolves it under the table and key. A
// non-empty reason becomes an exception, which izvedi turns into a rollback.
QString TParametri::dbf(TXBase& d, const QString& polje, const QString& tabela,
                        const QStringList& kljuc) {
    QString razlog;
    const QString v = beriDolgoBesedilo(kvs, tabela, polje, d.GetFieldByName(polje), kljuc, razlog);
    if (!razlog.isEmpty()) throw EKVSNapaka(razlog); // the definition is rolled back
    return v;
}

void TParametri::izvedi() {
    pripravi();
    // Both child walks are rewound before the first definition.
    vrednosti.naZacetek();
    razsiritve.naZacetek();
    // Moves to the next row of KA007PAR.DBF. prva is true only on the first call.
    for (bool prva = true; t.naslednja(Definicije, prva); prva = false) {
        // The mark is reset per definition, so one failure never rolls back the next definition.
        fNapaka = false;
        try {
            definicija();
        } catch (...) {
            // whatever ends the run inside a definition leaves none of it committed
            try {
                // An error during the rollback itself is swallowed, so the exception rethrown
                // below is the one that ended the run.
                kvs.osOracle.rollback();
            } catch (...) {
            }
            throw;
        }
    }
}

// A definition already in the target is skipped with all its values. A new one is inserted,
// followed by its values and their first extensions. The definition is then committed, or rolled
// back if any of its inserts failed.
void TParametri::definicija() {
    TXBase& d = kvs.taDBF;
    const QString attr = d.GetFieldByName(QStringLiteral("ATTR_007")),
                  razred = d.GetFieldByName(QStringLiteral("CLASS007")),
                  sifra007 = d.GetFieldByName(QStringLiteral("SIFRA007"));
    // an existing definition is neither counted nor compared
    if (iDef->najdi({attr, razred}) != TIskanjeVrstice::Ni) return;
    // vezi fills this from the sequence. It stays 0 when the row is not bound, which is what the
    // values receive in a check-only run.
    qint64 id = 0;
    TVrsticaProtokola v;
    v.rezultat << QStringLiteral("NOVO(007): ") + attr + QStringLiteral("  ") + razred;
    v.stavek = &insD;
    v.zapisano = [&] { iDef->zapisano({attr, razred}); }; // its next rows ask the database
    // The sequence is read only when the insert is actually bound, so a check-only run takes no
    // numbers.
    v.vezi = [&](TPoizvedba& q) {
        id = naslednji(seq007);
        q.nastavi(QStringLiteral("SIFRA007"), id);
        // Each text column goes through dbf, so a long-text failure throws and the definition is
        // rolled back.
        for (const QString& c : L("APP__007,CLASS007,ATTR_007,DESC_007,DEPEN007,PCODE007,DESCL007"))
            q.nastavi(c, dbf(d, c, sPar, {sifra007}));
        return true;
    };
    // The definition goes first because its new id is the parent of every value bound after it.
    zapisi(std::move(v), Definicije);
    // The values are tried even when the definition's insert failed. The rollback then removes
    // them with it.
    vrednostiDefinicije(sifra007, id);
    // A check-only run neither commits nor rolls back.
    if (t.samoPreverjanje()) return;
    if (fNapaka)
        kvs.osOracle.rollback();
    else
        kvs.osOracle.commit();
}

// The definition's values, each with its first extension; in a check-only run (id 0) they are
// counted and listed as the real run would insert them.
void TParametri::vrednostiDefinicije(const QString& sifra007Dbf, qint64 id) {
    TXBase& v = kvs.taDBF2;
    TXBase& e = kvs.taDBF3;
    // Walks the PR107PAR.DBF rows whose SIFRA007 equals the definition's code in the file.
    for (bool ima = vrednosti.prvi(sifra007Dbf); ima; ima = vrednosti.naslednji()) {
        // Each value is counted as read whether or not its insert succeeds.
        ++t.stevec(Vrednosti, TFiksniTek::Prebranih);
        const QString izvorna = v.GetFieldByName(QStringLiteral("SIFRA107"));
        bool ok = false;
        // The source code must be an integer. Its number, written back as QString::number, finds
        // the extensions, so "0042" looks them up under "42".
        const qint64 sifra107 = izvorna.toLongLong(&ok);
        if (!ok)
            throw EKVSNapaka(
                QStringLiteral("PR107PAR.DBF: SIFRA107 '%1' ni celo število.").arg(izvorna));
        // Long texts are found under the codes from the files, as the preparation stored them, not
        // under the target's new ids.
        const QStringList kljuc{sifra007Dbf, izvorna};
        // The value is read before binding so the result line can show it.
        const QString vrednost = dbf(v, QStringLiteral("VAL1_107"), sVre, kljuc);
        // Set by vezi and used as the extension's parent. In a check-only run it stays 0.
        qint64 novId = 0;
        TVrsticaProtokola vr;
        vr.rezultat << QStringLiteral("NOVO(107): ") +
                           v.GetFieldByName(QStringLiteral("ATTR_007")) + QStringLiteral("  ") +
                           vrednost;
        vr.stavek = &insV;
        vr.vezi = [&](TPoizvedba& q) {
            novId = naslednji(seq107);
            // The definition's new target id replaces the code from the file.
            q.nastavi(QStringLiteral("SIFRA007"), id);
            q.nastavi(QStringLiteral("SIFRA107"), novId);
            // SIFRAX31 is set from the file by nastaviSpremenljivko, not through the long-text
            // store.
            nastaviSpremenljivko(q, v, QStringLiteral("SIFRAX31"));
            q.nastavi(QStringLiteral("VAL1_107"), vrednost);
            for (const QString& c :
                 L("APP__007,CLASS007,ATTR_007,DEPEN107,WKSID107,USERDEF1,TIP__X31"))
                q.nastavi(c, dbf(v, c, sVre, kljuc));
            return true;
        };
        zapisi(std::move(vr), Vrednosti);
        // only the value's first extension travels
        if (!razsiritve.prvi(QString::number(sifra107))) continue;
        // An extension is counted as read only when the value has one.
        ++t.stevec(Razsiritve, TFiksniTek::Prebranih);
        TVrsticaProtokola r;
        r.stavek = &insE;
        r.vezi = [&](TPoizvedba& q) {
            // The extension's own id is taken from its sequence at bind time.
            q.nastavi(QStringLiteral("SIFRA207"), naslednji(seq207));
            q.nastavi(QStringLiteral("SIFRA107"), QString::number(novId));
            // The key is the source value code and the record number in PR207EXT.DBF. The
            // preparation wrote its running extension count there, starting from 1 in a freshly
            // generated file.
            q.nastavi(QStringLiteral("VAL1_207"), dbf(e, QStringLiteral("VAL1_207"), sExt,
                                                      {izvorna, QString::number(e.Recno())}));
            return true;
        };
        zapisi(std::move(r), Razsiritve);
    }
}

} // namespace

// Describes the parameter family to the fixed-refresh frame and runs one TParametri pass on it.
void osveziParametre(TKVS& kvs) {
    TabOsveziParametri& s = kvs.tabOsveziParametri;
    TOpisDruzine o;
    // The second column of each entry names the parent code field. Each update counter is null
    // because this family only inserts.
    o.tabele = {
        {&kvs.taDBF, QStringLiteral("KA007PAR"), QString(), QStringLiteral("  HOMA.PR007REP  INS:"),
         &s.edSt007, &s.edIns007, nullptr, &s.edErr007},
        {&kvs.taDBF2, QStringLiteral("PR107PAR"), QStringLiteral("SIFRA007"),
         QStringLiteral("  HOMA.PR107RAT  INS:"), &s.edSt107, &s.edIns107, nullptr, &s.edErr107},
        {&kvs.taDBF3, QStringLiteral("PR207EXT"), QStringLiteral("SIFRA107"),
         QStringLiteral("  HOMA.PR207RPR  INS:"), &s.edSt207, &s.edIns207, nullptr, &s.edErr207}};
    o.naslov = QStringLiteral("PARAMETRI (KA007PAR,PR107PAR,PR207EXT)");
    o.datotekaRezultata = QStringLiteral("PARAMETRI.rez");
    // The source directory is taken from the path field of the common code lists page.
    o.pot = &kvs.tabOsveziSKS.edPotSKS;
    // All three files must be present for the refresh to start.
    o.obstajati = {QStringLiteral("KA007PAR.DBF"), QStringLiteral("PR107PAR.DBF"),
                   QStringLiteral("PR207EXT.DBF")};
    o.samoPreverjanje = &s.cbOsveziParametri;
    o.osveziEnabled = &s.btOsveziParamEnabled;
    o.vrsta = QStringLiteral("PARAMETRI");
    o.napaka = QStringLiteral("NAPAKA pri osveževanju PARAMETROV!");
    o.napakaTudiAvtomatsko = true;
    o.konecPreverjanja = QStringLiteral("Konec preverjanja PARAMETROV ");
    o.konecOsvezevanja = QStringLiteral("Konec osveževanja PARAMETROV ");
    o.konec = QStringLiteral("Konec osveževanju PARAMETROV!");
    // No update statements are expected from this family.
    o.zUpd = false;
    // A fresh TParametri is built on each run's frame.
    osveziFiksno(kvs, o, [](TFiksniTek& t) { TParametri(t).izvedi(); });
}

void mmPripraviParametriClick(TKVS& kvs) {
    kvs.aktivnaStran = QStringLiteral("tabPripravaParametri");
    kvs.ui.pokaziStran(kvs.aktivnaStran);
}

void btPripravaParClick(TKVS& kvs) {
    if (prenosTece(kvs)) return;
    TPrenosVTeku tece(kvs);
    pripraviParametre(kvs);
}

// nastaviInitParam is skipped while a transfer runs, so the page can still be shown during it.
void mmOsveziParametriClick(TKVS& kvs) {
    if (!prenosTece(kvs)) nastaviInitParam(kvs);
    kvs.aktivnaStran = QStringLiteral("tabOsveziParametri");
    kvs.ui.pokaziStran(kvs.aktivnaStran);
}

void btOsveziParamClick(TKVS& kvs) {
    if (prenosTece(kvs)) return;
    nastaviInitParam(kvs);
    // the triggers come back on however the run ends (after the frame rolled back what an error
    // left open)
    const QString lastnik =
        (kvs.currUserAsHoma.isEmpty() ? kvs.currUser : kvs.currUserAsHoma).toUpper();
    // The box is read before the refresh, so the guards are built for the same mode the run uses.
    const bool samoPreverjanje = kvs.tabOsveziParametri.cbOsveziParametri;
    std::vector<std::unique_ptr<TStrazaProzilcev>> prozilci;
    // One guard per table, for the trigger named BT followed by the table name. All three exist
    // before the refresh starts.
    for (const char* t : {"KA007PAR", "PR107PAR", "PR207EXT"})
        prozilci.push_back(std::make_unique<TStrazaProzilcev>(
            kvs, lastnik, QLatin1String(t),
            QStringList{QStringLiteral("BT") + QLatin1String(t)},
            samoPreverjanje));
    osveziParametre(kvs);
    // After a normal return the triggers are switched back on explicitly.
    for (auto& p : prozilci)
        p->vklopi();
}

// Only sets kvs.pKonec. The running transfer decides where it stops.
void btParPrekiniClick(TKVS& kvs) {
    kvs.pKonec = true;
}

// Registers the parameter family under "PARAM" for both the refresh and the preparation of a run.
void registrirajParametre() {
    druzine::registrirajOsvezevanje(QStringLiteral("PARAM"), [](TKVS& kvs) {
        // as the system does: the print-form box is the one cleared
        kvs.tabOsveziOBR.cbOBRsamoPreverjanje = kvs.currSamoPreverjanje;
        // The run's check-only setting becomes this page's check box before the refresh is
        // started.
        kvs.tabOsveziParametri.cbOsveziParametri = kvs.currSamoPreverjanje;
        mmOsveziParametriClick(kvs);
        btOsveziParamClick(kvs);
    });
    druzine::registrirajPripravo(QStringLiteral("PARAM"), [](TKVS& kvs) {
        kvs.tabOsveziOBR.cbOBRsamoPreverjanje = kvs.currSamoPreverjanje;
        mmPripraviParametriClick(kvs);
        btPripravaParClick(kvs);
    });
}
