// Print forms: preparation, refresh on the fixed-refresh frame with the forward child search,
// pages' handlers.
#include "obr.h"

#include "dolgobesedilo.h"
#include "fiksno.h"
#include "generiraj.h"
#include "kontekst.h"
#include "manifest.h"
#include "nezapisljivi.h"
#include "otroci.h"
#include "poizvedba.h"
#include "prijava.h"
#include "storitve.h"
#include "tabele.h"
#include "tek.h"
#include "vrstice.h"

#include <QRegularExpression>

namespace {

const QString sCrlf = QStringLiteral("\r\n");
// Table names for the long-text keys; preparation and refresh use the same strings so keys match.
const QString sRep = QStringLiteral("HOMA.KA900REP"), sRat = QStringLiteral("HOMA.KA901RAT"),
              sRpr = QStringLiteral("HOMA.KA902RPR");

// Splits on commas without trimming, so the lists below hold no spaces.
QStringList L(const char* s) {
    return QString::fromLatin1(s).split(u',');
}
// the fields each file carries (after POPRAVI), in the order of writing
const QStringList poljaObrazca = L("SIFRA900,DESC_900,LEFT_900,TOP_900,RELX_900,RELY_900,SIFRAX03,"
                                   "CODE_900,CLASS900,NAME_900,ACTIV900,NAME2900,PARAM900");
const QStringList poljaPolja = L("SIFRA900,SIFRA901,TYPE_901,AXISX901,AXISY901,LENG_901,PICT_901,"
                                 "FONT_901,COND_901,ORDIN901,DEFLT901,INFO901,DESC_901,RATID901");
const QStringList poljaPostavke =
    L("SIFRA900,SIFRA902,DESC_902,INIT_902,LEFT_902,TOP__902,RELX_902,RELY_902");
// what a refresh compares, and the position columns bound as NULL when empty
const QStringList primerjaObrazec = L("LEFT_900,TOP_900,RELX_900,RELY_900,SIFRAX03,CODE_900,"
                                      "CLASS900,NAME_900,ACTIV900,NAME2900,PARAM900");
// The compare lists leave out the columns that locate a row: SIFRA900 and DESC_900 for forms,
// SIFRA901 and ORDIN901 for fields, SIFRA902 and DESC_902 for items.
const QStringList primerjaPolje = L("TYPE_901,AXISX901,AXISY901,LENG_901,PICT_901,FONT_901,"
                                    "COND_901,DEFLT901,DESC_901,INFO901,RATID901");
const QStringList primerjaPostavko = L("INIT_902,LEFT_902,TOP__902,RELX_902,RELY_902");
// These columns are bound through nastaviSpremenljivko; every other column is bound as DBF text.
const QStringList pozicije = L("LEFT_900,TOP_900,RELX_900,RELY_900,SIFRAX03,AXISX901,AXISY901,"
                               "LENG_901,LEFT_902,TOP__902,RELX_902,RELY_902");

} // namespace

// Empty text or "%" gives an empty condition and true. Otherwise each comma part must be 1 to 18
// digits, which fits qint64: " 12, 007 " gives "sifra900 in (12,7) and ", leaving the caller to
// append the rest of the where clause.
bool pogojObrazcev(const QString& filter, QString& pogoj, QString& razlog) {
    pogoj.clear();
    const QString f = filter.trimmed();
    if (f.isEmpty() || f == QLatin1String("%")) return true;
    QStringList stevila;
    static const QRegularExpression celo(QStringLiteral("^[0-9]{1,18}$"));
    for (const QString& d : f.split(u',')) {
        const QString s = d.trimmed();
        if (!celo.match(s).hasMatch()) {
            razlog = QStringLiteral("Filter obrazcev mora biti % ali seznam številk obrazcev, "
                                    "ločenih z vejico (%1 ni številka).")
                         .arg(s);
            return false;
        }
        // toLongLong normalises each number, dropping leading zeros.
        stevila << QString::number(s.toLongLong());
    }
    pogoj = QStringLiteral("sifra900 in (") + stevila.join(u',') + QStringLiteral(") and ");
    return true;
}

void pripraviObrazce(TKVS& kvs) {
    TPrenosVTeku tece(kvs, TVrstaPrenosa::Priprava); // one preparation at a time into the directory
    TabPripravaObr& s = kvs.tabPripravaObr;
    // From here each exit, early returns included, enables the button and closes the three tables.
    TIzhodPriprave izhod{kvs, s.btPripraviObrEnabled};
    // Tables left open by earlier work are closed before their files are regenerated.
    for (TXBase* t : {&kvs.taDBF, &kvs.taDBF2, &kvs.taDBF3})
        if (t->Active()) t->Close();
    s.ed900PrObr.clear();
    s.ed901PrObr.clear();
    s.ed902PrObr.clear();
    QString pogoj, razlog;
    // A bad filter is reported before any file is touched.
    if (!pogojObrazcev(s.edFilterObr, pogoj, razlog)) {
        kvs.ui.sporociloOkno(razlog);
        return;
    }
    const QStringList datoteke{QStringLiteral("KA900REP.DBF"), QStringLiteral("KA901RAT.DBF"),
                               QStringLiteral("KA902RPR.DBF")};
    // The manifest is started with the same three names koncajPripravo ends with; an early return
    // below skips koncajPripravo.
    manifestZacni(kvs.currSaveDir, datoteke);
    for (const char* t : {"KA900REP", "KA901RAT", "KA902RPR"})
        if (!generirajDBF(kvs, QStringLiteral("HOMA"), QLatin1String(t))) return;
    if (!odpriDBF(kvs, kvs.taDBF, QStringLiteral("KA900REP"), QString()) ||
        !odpriDBF(kvs, kvs.taDBF2, QStringLiteral("KA901RAT"), QString()) ||
        !odpriDBF(kvs, kvs.taDBF3, QStringLiteral("KA902RPR"), QString()))
        return;
    // Disabled only once the files are made and open.
    s.btPripraviObrEnabled = false;
    kvs.ui.obdelajSporocila();

    // Forms by the filter, then for each form its fields and its items.
    TPoizvedba qO(&kvs.osOracle), qP(&kvs.osOracle), qT(&kvs.osOracle);
    qO.sqlNastavi(QStringLiteral("select * from homa.ka900rep where ") + pogoj +
                  QStringLiteral("stat_900='1' order by sifra900"));
    qP.sqlNastavi(QStringLiteral("select * from homa.ka901rat where sifra900=:sifra900 and "
                                 "stat_901='1' order by sifra901"));
    qP.deklariraj(QStringLiteral("sifra900"), TTipSpremenljivke::Celo);
    qT.sqlNastavi(QStringLiteral("select * from homa.ka902rpr where sifra900=:sifra900 and "
                                 "stat_902='1' order by sifra902"));
    qT.deklariraj(QStringLiteral("sifra900"), TTipSpremenljivke::Celo);
    TDolgaBesedila dolgaO(kvs, sRep), dolgaP(kvs, sRat), dolgaT(kvs, sRpr);
    TNezapisljivi nezO(kvs.taDBF.kodnaStran()), nezP(kvs.taDBF2.kodnaStran()),
        nezT(kvs.taDBF3.kodnaStran());
    // The counters number each file's rows from 1 across the run, for the page and for the
    // code-page reports.
    qint64 obrazcev = 0, polj = 0, postavk = 0;
    for (qO.odpri(); !qO.eof(); qO.naslednja()) {
        const QString sifra = qO.polje(QStringLiteral("SIFRA900")).tekst();
        s.ed900PrObr = QString::number(++obrazcev);
        // A form's long texts are keyed by its SIFRA900; fields and items add their own id.
        zapisiVrstico(kvs.taDBF, qO, poljaObrazca, dolgaO, nezO, obrazcev, {sifra});
        qP.nastavi(QStringLiteral("sifra900"), sifra.toLongLong());
        for (qP.odpri(); !qP.eof(); qP.naslednja())
            zapisiVrstico(kvs.taDBF2, qP, poljaPolja, dolgaP, nezP, ++polj,
                          {sifra, qP.polje(QStringLiteral("SIFRA901")).tekst()});
        // Closed before the next form rebinds sifra900.
        qP.zapri();
        s.ed901PrObr = QString::number(polj);
        qT.nastavi(QStringLiteral("sifra900"), sifra.toLongLong());
        for (qT.odpri(); !qT.eof(); qT.naslednja())
            zapisiVrstico(kvs.taDBF3, qT, poljaPostavke, dolgaT, nezT, ++postavk,
                          {sifra, qT.polje(QStringLiteral("SIFRA902")).tekst()});
        qT.zapri();
        s.ed902PrObr = QString::number(postavk);
        kvs.ui.obdelajSporocila();
    }
    qO.zapri();
    // The files are closed before the reports and the store save.
    for (TXBase* t : {&kvs.taDBF, &kvs.taDBF2, &kvs.taDBF3})
        t->Close();
    nezO.sporoci(kvs, sRep);
    nezP.sporoci(kvs, sRat);
    nezT.sporoci(kvs, sRpr);
    // The store file is written only when the preparation changed it.
    if (kvs.p_shrambaSpremenjena) SaveFileStringList(kvs);
    koncajPripravo(kvs, kvs.currSaveDir, datoteke);
}

namespace {

// Table indexes in the order of osveziObrazce's description.
enum { Obrazci, Polja, Postavke };

// One run of the print-form refresh: its statements, the ids it hands out, the children found
// forward in their files.
class TObrazci {
public:
    // The two TOtroci walk taDBF2 and taDBF3 by SIFRA900, the children's search field in the
    // description.
    explicit TObrazci(TFiksniTek& t)
        : t(t), kvs(t.kvs()), qSeq(&kvs.osOracle), insO(&kvs.osOracle), insP(&kvs.osOracle), insT(&kvs.osOracle),
          updO(&kvs.osOracle), updP(&kvs.osOracle), updT(&kvs.osOracle),
          polja(kvs.taDBF2, QStringLiteral("SIFRA900")),
          postavke(kvs.taDBF3, QStringLiteral("SIFRA900")) {}
    void izvedi();

private:
    TFiksniTek& t;
    TKVS& kvs;
    TPoizvedba qSeq, insO, insP, insT, updO, updP, updT;
    // the target's forms, fields and items by their keys (the id first after the key)
    std::optional<TIskanjeVrstice> iObr, iPolje, iPostavka;
    // Give the next form and item ids, from the max read in pripravi.
    TZadnjiId zadnjiObrazec, zadnjaPostavka;
    TOtroci polja, postavke;
    const QString predpona = QStringLiteral("NAPAKA ");

    void pripravi();
    // the DBF's text of a field (a long text read back); the row's error when the store lacks it
    QString dbf(TXBase& d, const QString& polje, const QStringList& kljuc, const QString& tabela);
    static bool razlicno(const TIskanjeVrstice& i, TXBase& d, const QStringList& stolpci);
    void nastavi(TPoizvedba& q, TXBase& d, const QStringList& stolpci);
    void obrazec();
    void poljaObrazca(const QString& sifraDbf, qint64 id, bool novi, bool preskoci);
    void postavkeObrazca(const QString& sifraDbf, qint64 id, bool novi, bool preskoci);
    QString fRazlog;
};

void TObrazci::pripravi() {
    constexpr int niz = static_cast<int>(TTipSpremenljivke::Niz),
                  cel = static_cast<int>(TTipSpremenljivke::Celo);
    // tipi gives the integer binds from its first list and the string binds from its second, which
    // may be empty.
    const auto tipi = [&](const char* cela, const char* nizi) {
        std::vector<std::pair<QString, int>> r;
        for (const QString& c : L(cela))
            r.emplace_back(c, cel);
        if (*nizi)
            for (const QString& c : L(nizi))
                r.emplace_back(c, niz);
        return r;
    };
    // Forms are found by desc_900 among rows with stat_900='1', returning SIFRA900 then the
    // compare columns; the DBF's record count is passed with it.
    iObr.emplace(kvs,
                 opisIskanja(kvs, QStringLiteral("KA900REP"), {{"desc_900"}},
                             QStringList{QStringLiteral("SIFRA900")} + primerjaObrazec,
                             QStringLiteral("stat_900='1'")),
                 kvs.taDBF.RecordCount());
    // Field ids come from this database sequence, one call per insert.
    t.pripravi(qSeq, {QStringLiteral("begin :naslednji:=homa.getSequence('KA901RAT'); end;")},
               {{QStringLiteral("naslednji"), cel}});
    // Fields are found by form id and ordin901, items below by form id and desc_902.
    iPolje.emplace(kvs,
                   opisIskanja(kvs, QStringLiteral("KA901RAT"),
                               {{"sifra900", false}, {"ordin901", false}},
                               QStringList{QStringLiteral("SIFRA901")} + primerjaPolje,
                               QStringLiteral("stat_901='1'")),
                   kvs.taDBF2.RecordCount());
    iPostavka.emplace(kvs,
                      opisIskanja(kvs, QStringLiteral("KA902RPR"),
                                  {{"sifra900", false}, {"desc_902"}},
                                  QStringList{QStringLiteral("SIFRA902")} + primerjaPostavko,
                                  QStringLiteral("stat_902='1'")),
                      kvs.taDBF3.RecordCount());
    t.pripravi(
        insO,
        {QStringLiteral("insert into homa.ka900rep (sifra900,desc_900,left_900,top_900,relx_900,"
                        "rely_900,stat_900,SIFRAX03,CODE_900,CLASS900,NAME_900,ACTIV900,NAME2900,"
                        "PARAM900) "),
         QStringLiteral(" values(:sifra900,:desc_900,:left_900,:top_900,:relx_900,:rely_900,'1',:"
                        "SIFRAX03,:CODE_900,:CLASS900,:NAME_900,:ACTIV900,:NAME2900,:PARAM900) ")},
        tipi("sifra900,left_900,top_900,relx_900,rely_900,sifrax03",
             "desc_900,code_900,class900,name_900,activ900,name2900,param900"));
    t.pripravi(insP,
               {QStringLiteral("insert into homa.ka901rat (sifra900,sifra901,desc_901,type_901,"
                               "axisx901,axisy901,"),
                QStringLiteral("leng_901,pict_901,font_901,cond_901,ordin901,stat_901,deflt901,"
                               "info901,ratid901) "),
                QStringLiteral("values (:sifra900,:sifra901,:desc_901,:type_901,:axisx901,:"
                               "axisy901,"),
                QStringLiteral(":leng_901,:pict_901,:font_901,:cond_901,:ordin901,'1',:deflt901,:"
                               "info901,:ratid901) ")},
               tipi("sifra900,sifra901,axisx901,axisy901,leng_901,ordin901",
                    "desc_901,type_901,pict_901,font_901,cond_901,deflt901,info901,ratid901"));
    t.pripravi(insT,
               {QStringLiteral("insert into homa.ka902rpr (sifra902,sifra900,desc_902,init_902,"
                               "left_902,top__902,"),
                QStringLiteral("  relx_902,rely_902,stat_902,datumipl,user_ipl) "),
                QStringLiteral("   values(:sifra902,:sifra900,:desc_902,:init_902,:left_902,:top_"
                               "_902,"),
                QStringLiteral("    :relx_902,:rely_902,'1',sysdate,'ZEV') ")},
               tipi("sifra902,sifra900,left_902,top__902,relx_902,rely_902", "desc_902,init_902"));
    t.pripravi(updO,
               {QStringLiteral("update homa.ka900rep set left_900=:left_900,"),
                QStringLiteral(" top_900=:top_900,relx_900=:relx_900,rely_900=:rely_900,"),
                QStringLiteral(" SIFRAX03=:SIFRAX03,CODE_900=:CODE_900,CLASS900=:CLASS900,NAME_"
                               "900=:NAME_900,ACTIV900=:ACTIV900,NAME2900=:NAME2900,PARAM900=:"
                               "PARAM900"),
                QStringLiteral(" where sifra900=:sifra900")},
               tipi("sifra900,left_900,top_900,relx_900,rely_900,sifrax03",
                    "code_900,class900,name_900,activ900,name2900,param900"));
    t.pripravi(updP,
               {QStringLiteral("update homa.ka901rat set type_901=:type_901,axisx901=:axisx901,"
                               "axisy901=:axisy901,"),
                QStringLiteral(" leng_901=:leng_901,pict_901=:pict_901,font_901=:font_901,cond_"
                               "901=:cond_901,"),
                QStringLiteral(" deflt901=:deflt901,info901=:info901,desc_901=:desc_901 ,ratid901="
                               ":ratid901"),
                QStringLiteral(" where sifra900=:sifra900 and  sifra901=:sifra901")},
               tipi("sifra900,sifra901,axisx901,axisy901,leng_901",
                    "desc_901,type_901,pict_901,font_901,cond_901,deflt901,info901,ratid901"));
    t.pripravi(updT,
               {QStringLiteral("update homa.ka902rpr set init_902=:init_902,left_902=:left_902,"),
                QStringLiteral(" top__902=:top__902,relx_902=:relx_902,rely_902=:rely_902 "),
                QStringLiteral(" where sifra900=:sifra900 and sifra902=:sifra902")},
               tipi("sifra900,sifra902,left_902,top__902,relx_902,rely_902", "init_902"));
    // Form and item ids continue from the current maximum in the target.
    zadnjiObrazec.preberi(kvs, QStringLiteral("select max(sifra900)zadnja from homa.ka900rep"));
    zadnjaPostavka.preberi(kvs, QStringLiteral("select max(sifra902)zadnja from homa.ka902rpr"));
}

QString TObrazci::dbf(TXBase& d, const QString& polje, const QStringList& kljuc,
                      const QString& tabela) {
    return beriDolgoBesedilo(kvs, tabela, polje, d.GetFieldByName(polje), kljuc, fRazlog);
}

// The comparison rule: the target's column as text against the DBF field without its trailing
// blanks.
// The comparison rule: the target's column as text against the DBF field without its trailing
// blanks (the found row's columns after its id).
bool TObrazci::razlicno(const TIskanjeVrstice& i, TXBase& d, const QStringList& stolpci) {
    // Compare column c sits at found column c+1, because column 0 is the id: stolpci()[1] is
    // compared with LEFT_900.
    for (int c = 0; c < stolpci.size(); ++c)
        if (i.stolpci()[static_cast<size_t>(c) + 1] != d.GetFieldByName(stolpci[c])) return true;
    return false;
}

// The bind rules: positions NULL when empty, everything else as the DBF text.
void TObrazci::nastavi(TPoizvedba& q, TXBase& d, const QStringList& stolpci) {
    for (const QString& c : stolpci) {
        if (pozicije.contains(c))
            nastaviSpremenljivko(q, d, c);
        else
            q.nastavi(c, d.GetFieldByName(c));
    }
}

void TObrazci::izvedi() {
    pripravi();
    // Both child walks are rewound once per run; each form's search then moves on from where the
    // last one stopped.
    polja.naZacetek();
    postavke.naZacetek();
    for (bool prva = true; t.naslednja(Obrazci, prva); prva = false)
        obrazec();
}

// Steps 2–6 for the form in hand.
void TObrazci::obrazec() {
    TXBase& d = kvs.taDBF;
    const QString sifraDbf = d.GetFieldByName(QStringLiteral("SIFRA900"));
    bool ok = false;
    // A SIFRA900 that is not an integer ends the run by exception, which rolls back what is open.
    qint64 id = sifraDbf.toLongLong(&ok);
    if (!ok)
        throw EKVSNapaka(
            QStringLiteral("KA900REP.DBF: SIFRA900 '%1' ni celo število.").arg(sifraDbf));
    // Cleared per row, before the description is read, so a missing long text reports only this
    // row.
    fRazlog.clear();
    const QString opis = dbf(d, QStringLiteral("DESC_900"), {sifraDbf}, sRep);
    // A changed form whose POPRAVI is not "*" gets no update statement.
    const bool popravi = d.GetFieldByName(QStringLiteral("POPRAVI")) == QLatin1String("*");
    // Forms are matched by description; the DBF's SIFRA900 only keys the children and the long
    // texts.
    const bool najden = iObr->najdi({opis}) != TIskanjeVrstice::Ni;
    bool noviOtroci = false, preskoci = false;
    TVrsticaProtokola v;
    v.zapisano = [&] { iObr->zapisano({opis}); }; // its next rows ask the database
    if (!najden) {
        v.vrsta = TVrstaVrstice::Nova;
        v.rezultat << QStringLiteral("NOVO(900): ") + opis.left(20);
        v.stavek = &insO;
        v.vezi = [&](TPoizvedba& q) {
            // Captured by reference, so the children below use the new id the insert binds.
            id = zadnjiObrazec.naslednji(); // used up, also when the insert fails
            q.nastavi(QStringLiteral("sifra900"), id);
            q.nastavi(QStringLiteral("desc_900"), opis);
            nastavi(q, d, primerjaObrazec);
            return true;
        };
        // a form that could not be inserted takes no children under an id of nothing; a
        // check-only run's new form has new children: no look-up under another form
        preskoci = !t.obdelaj(v, Obrazci, QString(), predpona, tsOpozorilo, false);
        // In a check-only run the new form is not in the target, so its children are taken as new
        // without a look-up.
        noviOtroci = t.samoPreverjanje();
    } else {
        // Column 0 of the found row is the target's form id.
        id = iObr->stolpci()[0].toLongLong();
        const bool razlika = razlicno(*iObr, d, primerjaObrazec);
        v.vrsta = razlika ? TVrstaVrstice::Spremenjena : TVrstaVrstice::Enaka;
        if (razlika) {
            v.rezultat << QStringLiteral("POPR(900): ") + QString::number(id);
            if (popravi) v.stavek = &updO;
            v.vezi = [&](TPoizvedba& q) {
                q.nastavi(QStringLiteral("sifra900"), id);
                nastavi(q, d, primerjaObrazec);
                return true;
            };
        }
        // The result is not used: a found form's children are always processed.
        t.obdelaj(v, Obrazci, QString(), predpona, tsOpozorilo, false);
    }
    // Children are walked even when skipped, so the forward walks pass this form's rows.
    poljaObrazca(sifraDbf, id, noviOtroci, preskoci);
    postavkeObrazca(sifraDbf, id, noviOtroci, preskoci);
}

void TObrazci::poljaObrazca(const QString& sifraDbf, qint64 id, bool novi, bool preskoci) {
    TXBase& d = kvs.taDBF2;
    for (bool ima = polja.prvi(sifraDbf); ima; ima = polja.naslednji()) {
        // A stop request ends the children loop at once.
        if (!t.tek().tece()) break; // the stop ends the form's children too
        // Skipped children are neither counted nor written.
        if (preskoci) continue;
        ++t.stevec(Polja, TFiksniTek::Prebranih);
        const QString ordin = d.GetFieldByName(QStringLiteral("ORDIN901")).trimmed();
        bool ok = false;
        const qint64 ordinal = ordin.toLongLong(&ok);
        if (!ok)
            throw EKVSNapaka(
                QStringLiteral("KA901RAT.DBF: ORDIN901 '%1' ni celo število.").arg(ordin));
        bool najden = false;
        qint64 idPolja = 0;
        bool razlika = false;
        // With new children there is no look-up, so each row is inserted.
        if (!novi) {
            najden = iPolje->najdi({QString::number(id), QString::number(ordinal)}) !=
                     TIskanjeVrstice::Ni;
            if (najden) {
                idPolja = iPolje->stolpci()[0].toLongLong();
                razlika = razlicno(*iPolje, d, primerjaPolje);
            }
        }
        // An unchanged field counts as read and produces no protocol row.
        if (najden && !razlika) continue;
        TVrsticaProtokola v;
        v.zapisano = [&] { iPolje->zapisano({QString::number(id), QString::number(ordinal)}); };
        // Reads idPolja by reference, so after an insert binds the new id the description shows
        // it.
        v.opis = [&] {
            return QStringLiteral("   900: ") + QString::number(id) + QStringLiteral("    901: ") +
                   QString::number(idPolja);
        };
        if (!najden) {
            v.vrsta = TVrstaVrstice::Nova;
            v.rezultat << QStringLiteral("NOVO(901): ") + QString::number(id) +
                              QStringLiteral("  ") + ordin;
            v.stavek = &insP;
            v.vezi = [&](TPoizvedba& q) {
                // Each insert attempt takes one sequence value, failed ones included.
                qSeq.izvedi();
                idPolja = qSeq.spremenljivka(QStringLiteral("NASLEDNJI")).toLongLong();
                q.nastavi(QStringLiteral("sifra900"), id);
                q.nastavi(QStringLiteral("sifra901"), idPolja);
                q.nastavi(QStringLiteral("ordin901"), ordinal);
                nastavi(q, d, primerjaPolje);
                return true;
            };
        } else {
            v.vrsta = TVrstaVrstice::Spremenjena;
            v.rezultat << QStringLiteral("POPR(901): ") + QString::number(id) +
                              QStringLiteral("  ") + d.GetFieldByName(QStringLiteral("SIFRA901"));
            // As with forms, only POPRAVI "*" gives a changed field its update statement.
            if (d.GetFieldByName(QStringLiteral("POPRAVI")) == QLatin1String("*"))
                v.stavek = &updP;
            v.vezi = [&](TPoizvedba& q) {
                q.nastavi(QStringLiteral("sifra900"), id);
                q.nastavi(QStringLiteral("sifra901"), idPolja);
                nastavi(q, d, primerjaPolje);
                return true;
            };
        }
        t.obdelaj(std::move(v), Polja, QString(), predpona, tsOpozorilo, false);
    }
}

void TObrazci::postavkeObrazca(const QString& sifraDbf, qint64 id, bool novi, bool preskoci) {
    TXBase& d = kvs.taDBF3;
    for (bool ima = postavke.prvi(sifraDbf); ima; ima = postavke.naslednji()) {
        if (!t.tek().tece()) break;
        if (preskoci) continue;
        ++t.stevec(Postavke, TFiksniTek::Prebranih);
        fRazlog.clear();
        // The long-text key uses the DBF's ids, matching preparation's key {sifra, SIFRA902}.
        const QString opis = dbf(d, QStringLiteral("DESC_902"),
                                 {sifraDbf, d.GetFieldByName(QStringLiteral("SIFRA902"))}, sRpr);
        bool najden = false, razlika = false;
        qint64 idPostavke = 0;
        if (!novi) {
            // Items are matched by the target's form id and the description.
            najden = iPostavka->najdi({QString::number(id), opis}) != TIskanjeVrstice::Ni;
            if (najden) {
                idPostavke = iPostavka->stolpci()[0].toLongLong();
                razlika = razlicno(*iPostavka, d, primerjaPostavko);
            }
        }
        if (najden && !razlika) continue;
        TVrsticaProtokola v;
        v.zapisano = [&] { iPostavka->zapisano({QString::number(id), opis}); };
        if (!najden) {
            v.vrsta = TVrstaVrstice::Nova;
            v.rezultat << QStringLiteral("NOVO(902): ") + QString::number(id) +
                              QStringLiteral("  ") + opis;
            v.stavek = &insT;
            v.vezi = [&](TPoizvedba& q) {
                // An id is taken on each insert attempt, also when the insert fails.
                q.nastavi(QStringLiteral("sifra902"), zadnjaPostavka.naslednji());
                q.nastavi(QStringLiteral("sifra900"), id);
                q.nastavi(QStringLiteral("desc_902"), opis);
                nastavi(q, d, primerjaPostavko);
                return true;
            };
        } else {
            v.vrsta = TVrstaVrstice::Spremenjena;
            v.rezultat << QStringLiteral("POPR(902): ") + QString::number(id) +
                              QStringLiteral("  ") + d.GetFieldByName(QStringLiteral("SIFRA902"));
            if (d.GetFieldByName(QStringLiteral("POPRAVI")) == QLatin1String("*"))
                v.stavek = &updT;
            v.vezi = [&](TPoizvedba& q) {
                q.nastavi(QStringLiteral("sifra900"), id);
                q.nastavi(QStringLiteral("sifra902"), idPostavke);
                nastavi(q, d, primerjaPostavko);
                return true;
            };
        }
        t.obdelaj(std::move(v), Postavke, QString(), predpona, tsOpozorilo, false);
    }
}

} // namespace

void osveziObrazce(TKVS& kvs) {
    TabOsveziOBR& s = kvs.tabOsveziOBR;
    TOpisDruzine o;
    // This order sets the Obrazci, Polja and Postavke indexes; the parent's search field is empty.
    o.tabele = {
        {&kvs.taDBF, QStringLiteral("KA900REP"), QString(), QStringLiteral("  HOMA.PR900REP  INS:"),
         &s.edSt900, &s.edIns900, &s.edUp900, &s.edErr900},
        {&kvs.taDBF2, QStringLiteral("KA901RAT"), QStringLiteral("SIFRA900"),
         QStringLiteral("  HOMA.PR901RAT  INS:"), &s.edSt901, &s.edIns901, &s.edUp901, &s.edErr901},
        {&kvs.taDBF3, QStringLiteral("KA902RPR"), QStringLiteral("SIFRA900"),
         QStringLiteral("  HOMA.PR902RPR  INS:"), &s.edSt902, &s.edIns902, &s.edUp902,
         &s.edErr902}};
    o.naslov = QStringLiteral("OBRAZCI (KA900REP,KA901RAT,KA902RPR)");
    o.datotekaRezultata = QStringLiteral("OBR.rez");
    o.pot = &kvs.tabOsveziSKS.edPotSKS;
    o.obstajati = {QStringLiteral("KA900REP.DBF"), QStringLiteral("KA901RAT.DBF"),
                   QStringLiteral("KA902RPR.DBF")};
    o.samoPreverjanje = &s.cbOBRsamoPreverjanje;
    o.vrsta = QStringLiteral("OBR");
    o.napaka = QStringLiteral("NAPAKA pri osveževanju OBRAZCEV!");
    o.napakaTudiAvtomatsko = true;
    o.konecPreverjanja = QStringLiteral("Konec preverjanja OBRAZCEV ");
    o.konecOsvezevanja = QStringLiteral("Konec osveževanja OBRAZCEV ");
    o.konec = QStringLiteral("Konec osveževanju OBRAZCEV!");
    // TObrazci is built inside the frame, after its files are open, since pripravi reads their
    // record counts.
    osveziFiksno(kvs, o, [](TFiksniTek& t) { TObrazci(t).izvedi(); });
}

void mmPripraviObrazciClick(TKVS& kvs) {
    kvs.aktivnaStran = QStringLiteral("tabPripravaObr");
    kvs.ui.pokaziStran(kvs.aktivnaStran);
}

void btPripraviObrClick(TKVS& kvs) {
    // A running transfer refuses the click before anything changes.
    if (prenosTece(kvs)) return;
    TPrenosVTeku tece(kvs);
    pripraviObrazce(kvs);
}

void mmOsveziObrClick(TKVS& kvs) {
    // Initial parameters are set only when no transfer is running.
    if (!prenosTece(kvs)) nastaviInitParam(kvs);
    kvs.aktivnaStran = QStringLiteral("tabOsveziOBR");
    kvs.ui.pokaziStran(kvs.aktivnaStran);
}

void btOsveziOBRClick(TKVS& kvs) {
    // "Osveži" stays enabled during the run; the transfer-in-progress mark refuses a second one
    if (prenosTece(kvs)) return;
    nastaviInitParam(kvs);
    osveziObrazce(kvs); // the frame closes the three tables on every exit path
}

// The loops' stop request; osveziFiksno clears it at the start of a run.
void btPrekiniObrClick(TKVS& kvs) {
    kvs.pKonec = true;
}

void registrirajObrazce() {
    druzine::registrirajOsvezevanje(QStringLiteral("OBR"), [](TKVS& kvs) {
        // In an automated run with runParamvalue4 set, the path comes from currSaveDir.
        if (!kvs.runParamvalue4.isEmpty()) kvs.tabOsveziOBR.edPotOBR = kvs.currSaveDir;
        kvs.tabOsveziOBR.cbOBRsamoPreverjanje = kvs.currSamoPreverjanje;
        mmOsveziObrClick(kvs);
        btOsveziOBRClick(kvs);
    });
    druzine::registrirajPripravo(QStringLiteral("OBR"), [](TKVS& kvs) {
        kvs.tabOsveziOBR.cbOBRsamoPreverjanje = kvs.currSamoPreverjanje;
        mmPripraviObrazciClick(kvs);
        btPripraviObrClick(kvs);
    });
}
