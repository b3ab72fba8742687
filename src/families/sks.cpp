// The common code lists: preparation, refresh on the fixed-refresh frame, pages' handlers.
#include "sks.h"

#include "dolgobesedilo.h"
#include "fiksno.h"
#include "generiraj.h"
#include "kontekst.h"
#include "manifest.h"
#include "nacrt.h"
#include "nastavitve.h"
#include "nezapisljivi.h"
#include "poizvedba.h"
#include "prijava.h"
#include "storitve.h"
#include "tabele.h"
#include "tek.h"
#include "vrsta.h"
#include "vrstice.h"

#include <QFileInfo>

namespace {

// CRLF puts a row's error reason on its own line under its prefix.
const QString sCrlf = QStringLiteral("\r\n");
// Table names keying the long-text stores and the unwritable-value reports.
const QString sHed = QStringLiteral("HOMA.KA000HED"), sVre = QStringLiteral("HOMA.KG000SS0");

// Header columns, in the order they are written, read back and compared. DOL__000 must stay first
// because glave binds novo[0] through celo.
const QStringList poljaGlave{QStringLiteral("DOL__000"), QStringLiteral("DESC_000"),
                             QStringLiteral("PROD1000"), QStringLiteral("PROD2000"),
                             QStringLiteral("PROD3000"), QStringLiteral("PROD4000")};
// Value columns, in the same order as the first two look-up columns in vrednosti.
const QStringList poljaVrednosti{QStringLiteral("OPIS_000"), QStringLiteral("OPIS1000")};

// Turns text into an integer bind value. Blank text gives an empty QVariant, "12 " gives 12, and
// "1a" stays the text "1a".
QVariant celo(const QString& v) {
    const QString t = v.trimmed();
    if (t.isEmpty()) return {};
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    return ok ? QVariant(n) : QVariant(t); // not a number: the database's error
}

} // namespace

// Writes the headers matching the filter, then their values, into two freshly generated files in
// currSaveDir. The manifest is started first and finished by koncajPripravo only after both files
// are closed, so an early return leaves them unvouched for.
void pripraviSKS(TKVS& kvs) {
    TPrenosVTeku tece(kvs, TVrstaPrenosa::Priprava); // one preparation at a time into the directory
    TabPripravaSKS& s = kvs.tabPripravaSKS;
    s.edGlav.clear();
    s.edVred.clear();
    TIzhodPriprave izhod{kvs, s.btPripravaSKSEnabled};
    // Tables left open by an earlier run are closed before regeneration.
    for (TXBase* t : {&kvs.taDBF, &kvs.taDBF2})
        if (t->Active()) t->Close();
    // the manifest stops vouching for both tables until they are written whole
    const QStringList datoteke{QStringLiteral("KA000HED.DBF"), QStringLiteral("KG000SS0.DBF")};
    manifestZacni(kvs.currSaveDir, datoteke);
    // A failure to generate either file ends the preparation.
    if (!generirajDBF(kvs, QStringLiteral("HOMA"), QStringLiteral("KA000HED")) ||
        !generirajDBF(kvs, QStringLiteral("HOMA"), QStringLiteral("KG000SS0")))
        return;
    if (!odpriDBF(kvs, kvs.taDBF, QStringLiteral("KA000HED"), QString()) ||
        !odpriDBF(kvs, kvs.taDBF2, QStringLiteral("KG000SS0"), QString()))
        return;
    // The button is disabled only once both files are open.
    s.btPripravaSKSEnabled = false;
    kvs.ui.obdelajSporocila();
    // The filter field becomes a condition on sifra000 plus the binds that f.nastavi applies to a
    // query.
    const TFilter f = filterVzorcev(s.edFilterSKS, QStringLiteral("sifra000"));

    TDolgaBesedila dolgaGlav(kvs, sHed), dolgaVrednosti(kvs, sVre);
    TNezapisljivi nezGlav(kvs.taDBF.kodnaStran()), nezVrednosti(kvs.taDBF2.kodnaStran());
    TPoizvedba q(&kvs.osOracle);
    q.sqlDodaj(QStringLiteral("select * from homa.ka000hed where ") + f.pogoj);
    // With replication every active header is taken. Otherwise only headers of type 'S' are taken.
    q.sqlDodaj(kvs.p_replikacija
                   ? QStringLiteral("   and stat_000='1' order by sifra000")
                   : QStringLiteral("   and type_000='S' and stat_000='1' order by sifra000"));
    // The filter's binds are set on the query after its text is complete.
    f.nastavi(q);
    q.odpri();
    int glav = 0;
    for (; !q.eof(); q.naslednja()) {
        TXBase& t = kvs.taDBF;
        // Each row is flagged with "*" in POPRAVI.
        t.AppendBlank();
        t.PutFieldByName(QStringLiteral("POPRAVI"), QStringLiteral("*"));
        const QString sifra = q.polje(QStringLiteral("SIFRA000")).tekst();
        t.PutFieldByName(QStringLiteral("SIFRA000"), sifra);
        // Rows are numbered from 1 in the unwritable-value report, so the first header is row 1.
        nezGlav.novaVrstica();
        nezGlav.vrednost(glav + 1, QStringLiteral("SIFRA000"), sifra);
        for (const QString& p : poljaGlave) {
            const QString v = q.polje(p).tekst();
            nezGlav.vrednost(glav + 1, p, v);
            // What dolgaGlav.zapisi returns for the field, keyed by the header's code, is what
            // goes into the file.
            t.PutFieldByName(p, dolgaGlav.zapisi(p, v, {sifra}));
        }
        t.Post();
        ++glav;
    }
    q.zapri();
    s.edGlav = QString::number(glav);
    kvs.ui.obdelajSporocila();

    q.sqlPocisti();
    // Values are taken only for active headers of type 'S' that pass the filter, whatever
    // p_replikacija says.
    q.sqlDodaj(QStringLiteral("select * from homa.kg000ss0 where sifra000 in "));
    q.sqlDodaj(QStringLiteral("   (select sifra000 from homa.ka000hed where ") + f.pogoj +
               QStringLiteral(" and type_000='S' and stat_000='1') "));
    q.sqlDodaj(QStringLiteral("   and stat_000='1' order by sifra000,kljuc000"));
    // The filter's binds are set again because sqlPocisti cleared the text, and the condition
    // appears anew inside the subquery.
    f.nastavi(q);
    q.odpri();
    int vrednosti = 0;
    for (; !q.eof(); q.naslednja()) {
        TXBase& t = kvs.taDBF2;
        t.AppendBlank();
        t.PutFieldByName(QStringLiteral("POPRAVI"), QStringLiteral("*"));
        const QString sifra = q.polje(QStringLiteral("SIFRA000")).tekst();
        const QString kljuc = q.polje(QStringLiteral("KLJUC000")).tekst();
        t.PutFieldByName(QStringLiteral("SIFRA000"), sifra);
        t.PutFieldByName(QStringLiteral("KLJUC000"), kljuc);
        nezVrednosti.novaVrstica();
        // Only KLJUC000 and the two descriptions of a value are checked as report values.
        nezVrednosti.vrednost(vrednosti + 1, QStringLiteral("KLJUC000"), kljuc);
        for (const QString& p : poljaVrednosti) {
            const QString v = q.polje(p).tekst();
            nezVrednosti.vrednost(vrednosti + 1, p, v);
            // A value's long texts are keyed by its header's code and its own key.
            t.PutFieldByName(p, dolgaVrednosti.zapisi(p, v, {sifra, kljuc}));
        }
        t.Post();
        ++vrednosti;
    }
    q.zapri();
    s.edVred = QString::number(vrednosti);
    // Both files are closed before the reports and before the manifest is finished.
    kvs.taDBF.Close();
    kvs.taDBF2.Close();
    nezGlav.sporoci(kvs, sHed);
    nezVrednosti.sporoci(kvs, sVre);
    if (kvs.p_shrambaSpremenjena) SaveFileStringList(kvs);
    koncajPripravo(kvs, kvs.currSaveDir, datoteke);
}

namespace {

// The header loop: each KA000HED.DBF row looked up by its code, inserted or compared and
// updated.
void glave(TFiksniTek& t, TabOsveziSKS& s) {
    // Prepares the header insert and update, then walks KA000HED.DBF once on frame table 0.
    TKVS& kvs = t.kvs();
    TPoizvedba quIns(&kvs.osOracle), quUpd(&kvs.osOracle);
    constexpr int niz = static_cast<int>(TTipSpremenljivke::Niz),
                  cel = static_cast<int>(TTipSpremenljivke::Celo);
    // One bind list serves both statements. dol__000 binds as an integer and the other columns as
    // text.
    const std::vector<std::pair<QString, int>> spr{
        {QStringLiteral("sifra000"), niz}, {QStringLiteral("dol__000"), cel},
        {QStringLiteral("desc_000"), niz}, {QStringLiteral("prod1000"), niz},
        {QStringLiteral("prod2000"), niz}, {QStringLiteral("prod3000"), niz},
        {QStringLiteral("prod4000"), niz}};
    // The update stamps user_ipl and datumipl in the statement itself.
    t.pripravi(quUpd,
               {QStringLiteral("update homa.ka000hed set dol__000=:dol__000,"),
                QStringLiteral(" desc_000=:desc_000,prod1000=:prod1000,prod2000=:prod2000,"),
                QStringLiteral(" prod3000=:prod3000,prod4000=:prod4000,user_ipl=homa.pckLogParam."
                               "getUser,datumipl=sysdate "),
                QStringLiteral(" where sifra000=:sifra000")},
               spr);
    // The insert fixes type_000 as 'S' and stat_000 as '1'.
    t.pripravi(quIns,
               {QStringLiteral("insert into homa.ka000hed (sifra000,dol__000,desc_000,type_000,"
                               "prod1000,prod2000,"),
                QStringLiteral(" prod3000,prod4000,stat_000,datumipl,user_ipl)"),
                QStringLiteral(" values (:sifra000,:dol__000,:desc_000,'S',:prod1000,:prod2000,:"
                               "prod3000,:prod4000,'1',sysdate,homa.pckLogParam.getUser) ")},
               spr);
    TXBase& dbf = kvs.taDBF;
    // The look-up covers active target headers keyed by sifra000. It returns the poljaGlave
    // columns in order for comparison.
    TIskanjeVrstice obst(kvs,
                         opisIskanja(kvs, QStringLiteral("KA000HED"), {{"sifra000"}}, poljaGlave,
                                     QStringLiteral("stat_000='1'")),
                         dbf.RecordCount());
    // A one-element key vector reused for every row.
    std::vector<QString> kljuc(1);
    const QString predpona = QStringLiteral("NAPAKA ") + sCrlf;
    for (bool prva = true; t.naslednja(0, prva); prva = false) {
        const QString sifra = dbf.GetFieldByName(QStringLiteral("SIFRA000"));
        QStringList novo;
        QString razlog;
        // All header fields go through the long-text store. A failure in any of them leaves a
        // reason.
        for (const QString& p : poljaGlave)
            novo << beriDolgoBesedilo(kvs, sHed, p, dbf.GetFieldByName(p), {sifra}, razlog);
        if (!razlog.isEmpty()) {
            // A row whose long text cannot be read is logged as an error and skipped, and the walk
            // goes on.
            t.tek().napakaZapisa(razlog, [] { return QString(); }, {});
            continue;
        }
        kljuc[0] = sifra;
        const bool najden = obst.najdi(kljuc) != TIskanjeVrstice::Ni;
        // The target's values in poljaGlave order, so they compare position by position with novo.
        const QStringList staro = najden ? QStringList(obst.stolpci().begin(), obst.stolpci().end())
                                         : QStringList();
        const auto nastavi = [&](TPoizvedba& q) {
            q.nastavi(QStringLiteral("sifra000"), sifra);
            // A blank DOL__000 binds null, and text that is not a number goes through unchanged.
            q.nastavi(QStringLiteral("dol__000"), celo(novo[0]));
            for (int i = 1; i < poljaGlave.size(); ++i)
                q.nastavi(poljaGlave[i].toLower(), novo[i]);
            return true;
        };
        // An unchanged row is counted as equal, and no statement runs.
        if (najden && staro == novo) {
            t.tek().vrstaVrstice(TVrstaVrstice::Enaka);
            continue;
        }
        TVrsticaProtokola v;
        v.vezi = nastavi;
        v.zapisano = [&] { obst.zapisano(kljuc); }; // its next rows ask the database
        // A new header is reported at information level, a changed one at warning level. Both
        // honour the "brez" box.
        if (!najden) {
            v.vrsta = TVrstaVrstice::Nova;
            v.rezultat << QStringLiteral("NOVO: ") + sifra;
            v.stavek = &quIns;
            t.obdelaj(v, 0, QStringLiteral("NAPAKA: dodajanje glave") + sifra, predpona,
                      tsInformacija, s.cbBrez);
        } else {
            v.vrsta = TVrstaVrstice::Spremenjena;
            v.rezultat << QStringLiteral("POPR: ") + sifra;
            v.stavek = &quUpd;
            t.obdelaj(v, 0, QStringLiteral("NAPAKA: popravljanje glave ") + sifra, predpona,
                      tsOpozorilo, s.cbBrez);
        }
    }
}

// The value loop: each KG000SS0.DBF row looked up by code and key (the target's key without
// its trailing blanks, active rows first), inserted with the next id or compared and updated.
void vrednosti(TFiksniTek& t, TabOsveziSKS& s) {
    // Prepares the value insert, update and sequence block, then walks KG000SS0.DBF on frame table
    // 1, after the header walk.
    TKVS& kvs = t.kvs();
    TPoizvedba quIns(&kvs.osOracle), quUpd(&kvs.osOracle),
        quSeq(&kvs.osOracle);
    constexpr int niz = static_cast<int>(TTipSpremenljivke::Niz),
                  cel = static_cast<int>(TTipSpremenljivke::Celo);
    // The insert marks the row active and takes id___000 from a bind set from the sequence.
    t.pripravi(quIns,
               {QStringLiteral("insert into homa.kg000ss0 (sifra000,kljuc000,opis_000,opis1000,"
                               "stat_000,id___000,datumipl,user_ipl) "),
                QStringLiteral(" values(:sifra000,:kljuc000,:opis_000,:opis1000,'1',:id___000,"
                               "sysdate,homa.pckLogParam.getUser) ")},
               {{QStringLiteral("sifra000"), niz},
                {QStringLiteral("kljuc000"), niz},
                {QStringLiteral("opis_000"), niz},
                {QStringLiteral("opis1000"), niz},
                {QStringLiteral("id___000"), cel}});
    // The update also sets stat_000 to '1', so it reactivates an inactive row it finds.
    t.pripravi(quUpd,
               {QStringLiteral("update homa.kg000ss0 set opis_000=:opis_000,opis1000=:opis1000,"
                               "stat_000='1' "),
                QStringLiteral("  where sifra000=:sifra000 and kljuc000=:kljuc000")},
               {{QStringLiteral("opis_000"), niz},
                {QStringLiteral("opis1000"), niz},
                {QStringLiteral("sifra000"), niz},
                {QStringLiteral("kljuc000"), niz}});
    // The sequence block for new value ids.
    t.pripravi(quSeq, {QStringLiteral("begin :naslednji:=homa.getSequence('KG000SS0'); end;")},
               {{QStringLiteral("naslednji"), cel}});
    TXBase& dbf = kvs.taDBF2;
    // the target's key without its trailing blanks, as the look-up compares it; active rows
    // first; the key as held last
    TIskanjeVrstice obst(
        kvs,
        opisIskanja(kvs, QStringLiteral("KG000SS0"),
                    {{"sifra000"}, {"kljuc000", true, "rtrim(kljuc000)"}},
                    poljaVrednosti + QStringList{QStringLiteral("KLJUC000")}, QString(),
                    QStringLiteral("stat_000 desc")),
        dbf.RecordCount());
    // A two-element key, code then key, reused for every row.
    std::vector<QString> kl(2);
    for (bool prva = true; t.naslednja(1, prva); prva = false) {
        const QString sifra = dbf.GetFieldByName(QStringLiteral("SIFRA000"));
        const QString kljuc = dbf.GetFieldByName(QStringLiteral("KLJUC000"));
        // "CODE  KEY" names the row in result lines and error texts. The prefix puts it on its own
        // line.
        const QString opis = sifra + QStringLiteral("  ") + kljuc;
        const QString predpona = opis + sCrlf;
        QString razlog;
        QStringList novo;
        for (const QString& p : poljaVrednosti)
            novo << beriDolgoBesedilo(kvs, sVre, p, dbf.GetFieldByName(p), {sifra, kljuc}, razlog);
        // A long-text failure skips the row after logging it.
        if (!razlog.isEmpty()) {
            t.tek().napakaZapisa(razlog, [] { return QString(); }, {});
            continue;
        }
        kl[0] = sifra;
        kl[1] = kljuc;
        const bool najden = obst.najdi(kl) != TIskanjeVrstice::Ni;
        QStringList staro;
        QString kljucVBazi;
        if (najden) {
            // The first two columns are the stored descriptions. The third is the key exactly as
            // held.
            staro = {obst.stolpci()[0], obst.stolpci()[1]};
            kljucVBazi = obst.stolpci()[2];
        }
        TVrsticaProtokola v;
        if (!najden) {
            v.vrsta = TVrstaVrstice::Nova;
            v.rezultat << QStringLiteral("NOVO: ") + opis;
            v.stavek = &quIns;
            v.vezi = [&](TPoizvedba& q) {
                quSeq.izvedi(); // a number only for a real insert
                // The fresh number is bound straight from the block's out-variable.
                q.nastavi(QStringLiteral("id___000"), quSeq.spremenljivka(QStringLiteral("NASLEDNJI")));
                q.nastavi(QStringLiteral("sifra000"), sifra);
                q.nastavi(QStringLiteral("kljuc000"), kljuc);
                q.nastavi(QStringLiteral("opis_000"), novo[0]);
                q.nastavi(QStringLiteral("opis1000"), novo[1]);
                return true;
            };
            kljucVBazi = kljuc;
        } else if (staro == novo) {
            t.tek().vrstaVrstice(TVrstaVrstice::Enaka); // nothing to bind or keep
            continue;
        } else {
            v.vrsta = TVrstaVrstice::Spremenjena;
            v.rezultat << QStringLiteral("POPR: ") + opis;
            // Each changed field gets its own result line, for example "       OPIS_000 staro:A
            // novo:B".
            for (int i = 0; i < poljaVrednosti.size(); ++i)
                if (staro[i] != novo[i])
                    v.rezultat << QStringLiteral("       ") + poljaVrednosti[i] +
                                      QStringLiteral(" staro:") + staro[i] +
                                      QStringLiteral("  novo:") + novo[i];
            v.stavek = &quUpd;
            v.vezi = [&](TPoizvedba& q) {
                q.nastavi(QStringLiteral("opis_000"), novo[0]);
                q.nastavi(QStringLiteral("opis1000"), novo[1]);
                q.nastavi(QStringLiteral("sifra000"), sifra);
                // the key as the look-up found it (with its trailing blanks), or the update finds
                // no row
                q.nastavi(QStringLiteral("kljuc000"), kljucVBazi);
                return true;
            };
        }
        // The look-up is told of each written key, whether inserted or updated.
        v.zapisano = [&] { obst.zapisano(kl); }; // its next rows ask the database
        // Both kinds of row report at warning level, with an error text chosen by the kind.
        t.obdelaj(v, 1,
                  (v.vrsta == TVrstaVrstice::Nova ? QStringLiteral("NAPAKA: dodajanje ")
                                                  : QStringLiteral("NAPAKA: popravljanje ")) +
                      opis,
                  predpona, tsOpozorilo, s.cbBrez);
    }
}

} // namespace

// Describes the common code lists to the fixed-refresh frame and runs the header walk and then the
// value walk inside it.
void osveziSKS(TKVS& kvs) {
    TabOsveziSKS& s = kvs.tabOsveziSKS;
    TOpisDruzine o;
    // Neither table names a parent field, so values are walked as a table of their own rather than
    // as children of the headers.
    o.tabele = {{&kvs.taDBF, QStringLiteral("KA000HED"), QString(),
                 QStringLiteral("  HOMA.KA000HED  INS:"), &s.edStGlSKS, &s.edInsGlSKS,
                 &s.edUpdGlSKS, &s.edErrGlSKS},
                {&kvs.taDBF2, QStringLiteral("KG000SS0"), QString(),
                 QStringLiteral("  HOMA.KG000SS0  INS:"), &s.edStVrSKS, &s.edInsVrSKS,
                 &s.edUpdVrSKS, &s.edErrVrSKS}};
    o.naslov = QStringLiteral("Skupni Šifranti");
    o.datotekaRezultata = QStringLiteral("SKS.rez");
    o.pot = &s.edPotSKS;
    // Only the values file is required to exist before the refresh starts.
    o.obstajati = {QStringLiteral("KG000SS0.dbf")};
    o.samoPreverjanje = &s.cbSKSsamoPreverjanje;
    o.osveziEnabled = &s.btOsveziSKSEnabled;
    o.vrsta = QStringLiteral("SKS");
    o.napaka = QStringLiteral("NAPAKA pri osveževanju SKUPNIH ŠIFRANTOV!");
    o.konecPreverjanja = QStringLiteral("Konec preverjanja SKUPNIH ŠIFRANTOV ");
    o.konecOsvezevanja = QStringLiteral("Konec osveževanja SKUPNIH ŠIFRANTOV ");
    o.konec = QStringLiteral("KONEC osveževanja SKUPNIH ŠIFRANTOV!");
    // Headers are written before values in the same run. The lambda captures the page for its
    // "brez" box.
    osveziFiksno(kvs, o, [&s](TFiksniTek& t) {
        glave(t, s);
        vrednosti(t, s);
    });
}

// Shows the preparation page.
void mmPripraviSKSClick(TKVS& kvs) {
    kvs.aktivnaStran = QStringLiteral("tabPripravaSKS");
    kvs.ui.pokaziStran(kvs.aktivnaStran);
}

// Nothing happens while another transfer runs.
void btPripravaSKSClick(TKVS& kvs) {
    if (prenosTece(kvs)) return;
    TPrenosVTeku tece(kvs);
    pripraviSKS(kvs);
}

void mmOsveziSKSClick(TKVS& kvs) {
    // a message round of a running transfer shows the page but leaves the session alone
    if (!prenosTece(kvs)) nastaviInitParam(kvs);
    kvs.aktivnaStran = QStringLiteral("tabOsveziSKS");
    kvs.ui.pokaziStran(kvs.aktivnaStran);
}

// Nothing happens while another transfer runs.
void btOsveziSKSClick(TKVS& kvs) {
    if (prenosTece(kvs)) return;
    osveziSKS(kvs); // the frame closes both tables and enables "Osveži" on every exit path
}

// Only sets kvs.pKonec. The running transfer decides where it stops.
void btSKSPrekiniClick(TKVS& kvs) {
    kvs.pKonec = true;
}

// Registers the common code lists under "SKS" for both the refresh and the preparation of a run.
void registrirajSKS() {
    druzine::registrirajOsvezevanje(QStringLiteral("SKS"), [](TKVS& kvs) {
        // the run's transfer set (parameter 5) is where the result file goes too
        if (!kvs.runParamvalue4.isEmpty()) kvs.tabOsveziSKS.edPotSKS = kvs.currSaveDir;
        // --samo-preverjanje makes every refresh of the run check only
        kvs.tabOsveziSKS.cbSKSsamoPreverjanje = kvs.currSamoPreverjanje;
        // The page is shown first, as from the menu, so the session setup runs before the refresh.
        mmOsveziSKSClick(kvs);
        btOsveziSKSClick(kvs);
    });
    druzine::registrirajPripravo(QStringLiteral("SKS"), [](TKVS& kvs) {
        // The preparation sets the refresh page's check-only box from the run as well.
        kvs.tabOsveziSKS.cbSKSsamoPreverjanje = kvs.currSamoPreverjanje;
        mmPripraviSKSClick(kvs);
        btPripravaSKSClick(kvs);
    });
}
