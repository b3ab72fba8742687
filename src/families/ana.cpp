// Analyses of medical data: preparation, refresh on the fixed-refresh frame with the forward
// search of each definition's document, pages' handlers.
#include "ana.h"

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

#include <QDateTime>
#include <QRegularExpression>

// The outputs are cleared first, so a failed call leaves no partial list behind. Example:
// "'POR','AND'" gives kode POR and AND and pogoj "code_908 in (:k1,:k2) and ".
bool pogojAnaliz(const QString& filter, QString& pogoj, QStringList& kode, QString& razlog) {
    pogoj.clear();
    kode.clear();
    const QString f = filter.trimmed();
    // With no codes the condition stays empty, and the caller's where clause starts with its own
    // conditions.
    if (f.isEmpty() || f == QLatin1String("%")) return true;
    // 'A', 'B''C' , 'D': each code between single quotes, a doubled quote inside
    static const QRegularExpression koda(QStringLiteral("\\G\\s*'((?:[^']|'')*)'\\s*(,|$)"));
    qsizetype od = 0;
    while (od < f.size()) {
        const auto m = koda.match(f, od, QRegularExpression::NormalMatch,
                                  QRegularExpression::AnchorAtOffsetMatchOption);
        // Fails when the text at od is not a quoted code, or when a code is followed by neither a
        // comma nor the end. Example: "'A' 'B'" stops at the second quote.
        if (!m.hasMatch() || (m.captured(2).isEmpty() && m.capturedEnd() < f.size())) {
            razlog = QStringLiteral("Filter analiz mora biti % ali seznam kod v enojnih "
                                    "narekovajih, ločenih z vejico ('POR','AND'): %1")
                         .arg(f);
            kode.clear();
            return false;
        }
        // A doubled quote inside a code is undone: 'O''N' binds as O'N.
        kode << m.captured(1).replace(QLatin1String("''"), QLatin1String("'"));
        od = m.capturedEnd();
        if (m.captured(2).isEmpty()) break;
        // "'A'," ends right after its comma, with nothing left for a further code.
        if (od >= f.size()) { // a trailing comma
            razlog = QStringLiteral("Filter analiz se konča z vejico: %1").arg(f);
            kode.clear();
            return false;
        }
    }
    // The placeholders :k1 to :kn correspond to the names k1 to kn that pripraviAnalize binds, in
    // the same order as kode.
    QStringList mesta;
    for (qsizetype i = 0; i < kode.size(); ++i)
        mesta << QStringLiteral(":k%1").arg(i + 1);
    pogoj = QStringLiteral("code_908 in (") + mesta.join(u',') + QStringLiteral(") and ");
    return true;
}

// A small state machine walks the text and tracks where each character falls: plain text, inside a
// tag, inside a quoted attribute value, or inside a comment, processing instruction, CDATA section
// or declaration. The state is updated before the character is copied, so the '<' or quote that
// switches the state is itself copied unchanged. Example: U+2603 in text becomes "&#x2603;".
bool dokumentZaKodnoStran(const QString& xml, QString& izhod, QChar& znak) {
    // The code page is looked up once and shared by every call.
    static const auto ks = TKodnaStran::najdi(QStringLiteral("windows-1250"));
    izhod.clear();
    izhod.reserve(xml.size());
    enum { Besedilo, Oznaka, Vrednost, Drugo } stanje = Besedilo;
    QChar narekovaj;
    QString konecDrugega; // "-->", "?>", "]]>" or ">" of a declaration
    for (qsizetype i = 0; i < xml.size(); ++i) {
        const QChar c = xml[i];
        // Surrogates are left out here because a pair is handled as one code point through par.
        const bool tuj = c.unicode() >= 0x80 && !ks->zapisljivo(QString(c)) && !c.isSurrogate();
        const bool par = c.isHighSurrogate() && i + 1 < xml.size() && xml[i + 1].isLowSurrogate();
        switch (stanje) {
        case Besedilo:
            if (c == u'<') {
                const QStringView naprej = QStringView(xml).mid(i);
                // "<!--" and "<![CDATA[" are tested before "<!"; otherwise "<!" would match them
                // and their real terminator would be missed.
                if (naprej.startsWith(u"<!--"))
                    konecDrugega = QStringLiteral("-->");
                else if (naprej.startsWith(u"<?"))
                    konecDrugega = QStringLiteral("?>");
                else if (naprej.startsWith(u"<![CDATA["))
                    konecDrugega = QStringLiteral("]]>");
                else if (naprej.startsWith(u"<!"))
                    konecDrugega = QStringLiteral(">");
                // An empty terminator means an ordinary start or end tag.
                stanje = konecDrugega.isEmpty() ? Oznaka : Drugo;
            }
            break;
        case Oznaka:
            // narekovaj records which quote opened the value, so the other kind of quote inside it
            // does not close it.
            if (c == u'"' || c == u'\'') {
                stanje = Vrednost;
                narekovaj = c;
            } else if (c == u'>') {
                stanje = Besedilo;
            }
            break;
        case Vrednost:
            if (c == narekovaj) stanje = Oznaka;
            break;
        case Drugo:
            // The whole terminator is copied, and i skips its remaining characters (size minus
            // one, since the loop adds one). continue then bypasses the copy below.
            if (QStringView(xml).mid(i).startsWith(konecDrugega)) {
                izhod += konecDrugega;
                i += konecDrugega.size() - 1;
                konecDrugega.clear();
                stanje = Besedilo;
                continue;
            }
            break;
        }
        if (!tuj && !par) {
            izhod += c;
            continue;
        }
        // a character the code page lacks: a reference where the grammar takes one
        if (stanje != Besedilo && stanje != Vrednost) {
            znak = c;
            return false;
        }
        const char32_t koda = par ? QChar::surrogateToUcs4(c, xml[i + 1]) : c.unicode();
        // toUpper also turns the "x" of the prefix into "X", so the replace puts it back. U+1F600
        // gives "&#x1F600;".
        izhod += QStringLiteral("&#x%1;")
                     .arg(static_cast<uint>(koda), 0, 16)
                     .toUpper()
                     .replace(QLatin1String("&#X"), QLatin1String("&#x"));
        // The low surrogate was already used to build the code point, so it is skipped.
        if (par) ++i;
    }
    return true;
}

// The text is trimmed before matching. Example: "12032024" is 12 March 2024 at midnight;
// "31022024" matches the pattern but gives an invalid date, so an invalid QDateTime is returned.
QDateTime datumBrezPik(const QString& besedilo) {
    static const QRegularExpression oblika(
        QStringLiteral("^(\\d{2})(\\d{2})(\\d{4})(?: (\\d{2}):(\\d{2}):(\\d{2}))?$"));
    const auto m = oblika.match(besedilo.trimmed());
    if (!m.hasMatch()) return {};
    const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    const QTime t = m.captured(4).isEmpty() ? QTime(0, 0)
                                            : QTime(m.captured(4).toInt(), m.captured(5).toInt(),
                                                    m.captured(6).toInt());
    if (!d.isValid() || !t.isValid()) return {};
    return QDateTime(d, t);
}

namespace {

// Table names under which the values the DBFs could not hold are reported at the end of
// preparation.
const QString sCxr = QStringLiteral("HOMA.PR908CXR"), sXml = QStringLiteral("HOMA.I_XML_X03");

// A null id is written as "0"; anything else is written as its integer text.
QString celo(const QVariant& v) {
    return v.isNull() ? QStringLiteral("0") : QString::number(v.toLongLong());
}

// "12.03.2024" becomes "12032024", the form that datumBrezPik reads back during the refresh.
QString brezPik(const QString& datum) {
    return QString(datum).remove(u'.');
}

} // namespace

// Definitions matching the filter are read in sifra908 order, and for each one its XML documents
// are read and converted with dokumentZaKodnoStran. The definition row is written first, then its
// document rows with each document whole in the DBT. If any of its documents fails, the whole
// definition is skipped and named in a message, and the run is marked as failed. Values the DBFs
// cannot hold are collected per table and reported after both files are closed.
void pripraviAnalize(TKVS& kvs) {
    TPrenosVTeku tece(kvs, TVrstaPrenosa::Priprava); // one preparation at a time into the directory
    TabPrAnaMedHC& s = kvs.tabPrAnaMedHC;
    TIzhodPriprave izhod{kvs, s.btAHCPripravaEnabled};
    // Both handles are closed before their files are generated and opened again below.
    for (TXBase* t : {&kvs.taDBF, &kvs.taDBF2})
        if (t->Active()) t->Close();
    // The counters shown on the page start empty for this run.
    s.edAHC908.clear();
    s.edAHCXML.clear();
    QString pogoj, razlog;
    QStringList kode;
    // An invalid filter stops the run with a message, before any file is created.
    if (!pogojAnaliz(s.edAHCFilter, pogoj, kode, razlog)) {
        kvs.ui.sporociloOkno(razlog);
        return;
    }
    // The same three names go to manifestZacni and to koncajPripravo; the DBT holds the documents'
    // memo text.
    const QStringList datoteke{QStringLiteral("PR908CXR.DBF"), QStringLiteral("I_XML_X03.DBF"),
                               QStringLiteral("I_XML_X03.DBT")};
    manifestZacni(kvs.currSaveDir, datoteke);
    if (!generirajDBF(kvs, QStringLiteral("HOMA"), QStringLiteral("PR908CXR")) ||
        !generirajDBF(kvs, QStringLiteral("HOMA"), QStringLiteral("I_XML_X03")))
        return;
    if (!odpriDBF(kvs, kvs.taDBF, QStringLiteral("PR908CXR"), QString()) ||
        !odpriDBF(kvs, kvs.taDBF2, QStringLiteral("I_XML_X03"), QString()))
        return;
    s.btAHCPripravaEnabled = false;
    kvs.ui.obdelajSporocila();

    TPoizvedba qD(&kvs.osOracle), qX(&kvs.osOracle);
    // pogoj is pasted directly after "where" and ends in "and ". With an empty filter the clause
    // starts at stat_908. The join with the unit table supplies code_055 for each definition.
    qD.sqlNastavi(QStringLiteral("select cxr.*,hc.code_055 from homa.pr908cxr cxr, "
                                 "homa.ka055hc0 hc where ") +
                  pogoj +
                  QStringLiteral(" stat_908='1' and code_908 IS NOT NULL  and "
                                 "hc.sifra055=cxr.sifra055 order by sifra908"));
    for (qsizetype i = 0; i < kode.size(); ++i)
        qD.nastavi(QStringLiteral("k%1").arg(i + 1), kode[i]);
    // This statement is prepared once and rebound with sifrax03 for each definition.
    qX.sqlNastavi(
        QStringLiteral("select * from homa.i_xml_x03 where sifrax03=:sifrax03 and stat_x03='1' "));
    qX.deklariraj(QStringLiteral("sifrax03"), TTipSpremenljivke::Celo);
    // With the update box set, every written row gets "*" in POPRAVI. The refresh reads this mark
    // to decide whether a definition already in the target is updated.
    const QString oznaka = s.cbAHCUpdate ? QStringLiteral("*") : QString();
    // One collector per DBF, each built from that DBF's own code page.
    TNezapisljivi nezD(kvs.taDBF.kodnaStran()), nezX(kvs.taDBF2.kodnaStran());
    TXBase& d = kvs.taDBF;
    TXBase& x = kvs.taDBF2;
    const int poljeXml = x.GetFieldNumberFromName(QStringLiteral("XML__003"));
    // These numbers serve both as the counts shown on the page and as the record numbers passed to
    // the collectors.
    qint64 definicij = 0, dokumentov = 0;
    QStringList izpuscene;
    for (qD.odpri(); !qD.eof(); qD.naslednja()) {
        const QString koda = qD.polje(QStringLiteral("CODE_908")).tekst();
        const QVariant sifrax03 = qD.polje(QStringLiteral("SIFRAX03")).vrednost();
        // the documents first: a definition whose document cannot travel stays out whole
        struct TVrsticaXml {
            QString tip, datum, uporabnik, sifra, dokument;
        };
        std::vector<TVrsticaXml> vrstice;
        QChar znak;
        bool ok = true;
        // A definition without SIFRAX03 has no document rows and is written on its own.
        if (!sifrax03.isNull()) {
            qX.nastavi(QStringLiteral("sifrax03"), sifrax03.toLongLong());
            // Reading stops at the first document that cannot be converted; the definition is then
            // skipped, so the collected rows are not used.
            for (qX.odpri(); !qX.eof() && ok; qX.naslednja()) {
                TVrsticaXml v{qX.polje(QStringLiteral("TYPE_X03")).tekst(),
                              brezPik(qX.polje(QStringLiteral("DATUMIPL")).tekst()),
                              qX.polje(QStringLiteral("USER_IPL")).tekst(),
                              celo(qX.polje(QStringLiteral("SIFRAX03")).vrednost()),
                              {}};
                ok = dokumentZaKodnoStran(qX.polje(QStringLiteral("XML__003")).tekst(), v.dokument,
                                          znak);
                vrstice.push_back(std::move(v));
            }
            qX.zapri();
        }
        if (!ok) {
            // Example entry: "ABC (znak U+2603)", the code padded to four hex digits.
            izpuscene << QStringLiteral("%1 (znak U+%2)")
                             .arg(koda)
                             .arg(znak.unicode(), 4, 16, QLatin1Char('0'));
            continue;
        }
        // The shown count grows only for definitions actually written.
        s.edAHC908 = QString::number(++definicij);
        d.AppendBlank();
        nezD.novaVrstica();
        // Every value is first registered with the table's collector under the current record
        // number, then written to the field.
        auto pisi = [&](TXBase& t, TNezapisljivi& nez, qint64 zapis, const char* polje,
                        const QString& v) {
            nez.vrednost(zapis, QLatin1String(polje), v);
            t.PutFieldByName(QLatin1String(polje), v);
        };
        pisi(d, nezD, definicij, "POPRAVI", oznaka);
        for (const char* c : {"SIFRA908", "SIFRD908", "SIFRA055", "SIFRAX03"})
            pisi(d, nezD, definicij, c, celo(qD.polje(QLatin1String(c)).vrednost()));
        for (const char* c :
             {"DESC_908", "TYPE_908", "FILTR908", "USER_IPL", "CODE_908", "CODE_055"})
            pisi(d, nezD, definicij, c, qD.polje(QLatin1String(c)).tekst());
        for (const char* c : {"DATE_908", "DATUMIPL"})
            pisi(d, nezD, definicij, c, brezPik(qD.polje(QLatin1String(c)).tekst()));
        // STAT_908 is always written as "1", the only status the query selects.
        pisi(d, nezD, definicij, "STAT_908", QStringLiteral("1"));
        d.PostChanges();
        // Document rows come after their definition and are numbered across all definitions.
        for (const TVrsticaXml& v : vrstice) {
            x.AppendBlank();
            nezX.novaVrstica();
            ++dokumentov;
            pisi(x, nezX, dokumentov, "POPRAVI", oznaka);
            pisi(x, nezX, dokumentov, "SIFRAX03", v.sifra);
            pisi(x, nezX, dokumentov, "TYPE_X03", v.tip);
            pisi(x, nezX, dokumentov, "STAT_X03", QStringLiteral("1"));
            pisi(x, nezX, dokumentov, "DATUMIPL", v.datum);
            pisi(x, nezX, dokumentov, "USER_IPL", v.uporabnik);
            x.UpdateMemoData(poljeXml, v.dokument); // whole, in the DBT itself
            x.PostChanges();
        }
        s.edAHCXML = QString::number(dokumentov);
        kvs.ui.obdelajSporocila();
    }
    qD.zapri();
    for (TXBase* t : {&kvs.taDBF, &kvs.taDBF2})
        t->Close();
    nezD.sporoci(kvs, sCxr);
    nezX.sporoci(kvs, sXml);
    // Skipped definitions are reported in one message and mark the run as failed; the files are
    // still finished.
    if (!izpuscene.isEmpty()) {
        kvs.ui.sporociloOkno(QStringLiteral("Analize brez dokumenta, ker ga kodna stran ne more "
                                            "nositi na tem mestu: ") +
                             izpuscene.join(QStringLiteral(", ")));
        kvs.p_napakaTeka = true;
    }
    koncajPripravo(kvs, kvs.currSaveDir, datoteke);
}

namespace {

// Counter indices in the order of the tables in osveziAnalize: definitions first, documents
// second.
enum { Definicije, Dokumenti };

// One run of the analyses' refresh: its statements and the documents found forward.
class TAnalize {
public:
    // dokumenti looks up document rows of taDBF2 by the definition's SIFRAX03.
    explicit TAnalize(TFiksniTek& t)
        : t(t), kvs(t.kvs()), dokumenti(kvs.taDBF2, QStringLiteral("SIFRAX03")) {}
    void izvedi();

private:
    TFiksniTek& t;
    TKVS& kvs;
    TOtroci dokumenti;
    // the target's definitions and units by their codes
    std::optional<TIskanjeVrstice> iDef, iEnota;
    TPoizvedba seqDef{&kvs.osOracle},
        seqXml{&kvs.osOracle}, insDef{&kvs.osOracle}, updDef{&kvs.osOracle}, insXml{&kvs.osOracle},
        updXml{&kvs.osOracle};

    void pripravi();
    void definicija();
    qint64 naslednji(TPoizvedba& seq);
    void nastaviDefinicijo(TPoizvedba& q, const QDateTime& datum, const QDateTime& ipl);
    void nastaviDokument(TPoizvedba& q, qint64 sifrax03);
    std::function<void(TPoizvedba&)> dokument();
    void napakaDefinicije(const QString& koda, const QString& zakaj);
};

// The lookups and statements must be ready before any definition is handled, so izvedi calls this
// first. Definitions are searched in the target by code_908 among rows with stat_908='1',
// returning SIFRA908 and SIFRAX03; units are searched by code_055, returning SIFRA055. New ids
// come from the target's sequences through a PL/SQL block.
void TAnalize::pripravi() {
    constexpr int niz = static_cast<int>(TTipSpremenljivke::Niz),
                  cel = static_cast<int>(TTipSpremenljivke::Celo),
                  dat = static_cast<int>(TTipSpremenljivke::Datum),
                  clob = static_cast<int>(TTipSpremenljivke::Clob);
    iDef.emplace(kvs,
                 opisIskanja(kvs, QStringLiteral("PR908CXR"), {{"code_908"}},
                             {QStringLiteral("SIFRA908"), QStringLiteral("SIFRAX03")},
                             QStringLiteral("stat_908='1'")),
                 kvs.taDBF.RecordCount());
    iEnota.emplace(kvs,
                   opisIskanja(kvs, QStringLiteral("KA055HC0"), {{"code_055"}},
                               {QStringLiteral("SIFRA055")}),
                   kvs.taDBF.RecordCount());
    t.pripravi(seqDef, {QStringLiteral("begin :naslednji:=homa.getSequence('PR908CXR'); end;")},
               {{QStringLiteral("naslednji"), cel}});
    t.pripravi(seqXml, {QStringLiteral("begin :naslednji:=homa.getSequence('I_XML_X03'); end;")},
               {{QStringLiteral("naslednji"), cel}});
    // STAT_908 has no binding because the insert writes '1' as a literal.
    const std::vector<std::pair<QString, int>> vezaveDef{
        {QStringLiteral("SIFRA908"), cel}, {QStringLiteral("SIFRA055"), cel},
        {QStringLiteral("SIFRAX03"), cel}, {QStringLiteral("DESC_908"), niz},
        {QStringLiteral("TYPE_908"), niz}, {QStringLiteral("FILTR908"), niz},
        {QStringLiteral("DATE_908"), dat}, {QStringLiteral("DATUMIPL"), dat},
        {QStringLiteral("USER_IPL"), niz}, {QStringLiteral("CODE_908"), niz}};
    t.pripravi(insDef,
               {QStringLiteral("insert into homa.pr908cxr (SIFRA908,SIFRA055,SIFRAX03,DESC_908,"
                               "TYPE_908,FILTR908,DATE_908,STAT_908,DATUMIPL,USER_IPL,CODE_908)  "
                               "values(:SIFRA908,:SIFRA055,:SIFRAX03,:DESC_908,:TYPE_908,:FILTR908,"
                               ":DATE_908,'1',:DATUMIPL,:USER_IPL,:CODE_908) ")},
               vezaveDef);
    // The update leaves SIFRA055, SIFRAX03, CODE_908 and STAT_908 as they are.
    t.pripravi(updDef,
               {QStringLiteral("update homa.pr908cxr set DESC_908=:DESC_908,TYPE_908=:TYPE_908,"
                               "FILTR908=:FILTR908,DATE_908=:DATE_908,DATUMIPL=:DATUMIPL,"
                               "USER_IPL=:USER_IPL     where sifra908=:sifra908")},
               {{QStringLiteral("sifra908"), cel},
                {QStringLiteral("DESC_908"), niz},
                {QStringLiteral("TYPE_908"), niz},
                {QStringLiteral("FILTR908"), niz},
                {QStringLiteral("DATE_908"), dat},
                {QStringLiteral("DATUMIPL"), dat},
                {QStringLiteral("USER_IPL"), niz}});
    // Shared by insert and update. XML__003 is bound as a CLOB and receives the locator that the
    // statement returns.
    const std::vector<std::pair<QString, int>> vezaveXml{{QStringLiteral("SIFRAX03"), cel},
                                                         {QStringLiteral("TYPE_X03"), niz},
                                                         {QStringLiteral("XML__003"), clob},
                                                         {QStringLiteral("DATUMIPL"), dat},
                                                         {QStringLiteral("USER_IPL"), niz}};
    // The row is created with an empty CLOB. Its content is written afterwards through the
    // returned locator by the function from dokument.
    t.pripravi(insXml,
               {QStringLiteral("insert into homa.i_xml_x03 ( SIFRAX03, TYPE_X03, XML__003, "
                               "STAT_X03,DATUMIPL, USER_IPL) values (:SIFRAX03,:TYPE_X03,"
                               "empty_clob(),'1'    ,:DATUMIPL,:USER_IPL) returning XML__003 into "
                               ":XML__003")},
               vezaveXml);
    t.pripravi(updXml,
               {QStringLiteral("update homa.i_xml_x03 set TYPE_X03=:TYPE_X03, "
                               "XML__003=empty_clob(),DATUMIPL=:DATUMIPL, USER_IPL=:USER_IPL    "
                               "where sifrax03=:sifrax03  returning XML__003 INTO :XML__003 ")},
               vezaveXml);
}

// Each call draws one new value from the sequence; the out variable is read back under its
// upper-case name.
qint64 TAnalize::naslednji(TPoizvedba& seq) {
    seq.izvedi();
    return seq.spremenljivka(QStringLiteral("NASLEDNJI")).toLongLong();
}

// String fields are set only where the statement declares them, so CODE_908 is skipped for the
// update. Dates that are invalid, including empty text, are bound as null.
void TAnalize::nastaviDefinicijo(TPoizvedba& q, const QDateTime& datum, const QDateTime& ipl) {
    TXBase& d = kvs.taDBF;
    for (const char* c : {"DESC_908", "TYPE_908", "FILTR908", "USER_IPL", "CODE_908"})
        if (q.imaSpremenljivko(QLatin1String(c)))
            q.nastavi(QLatin1String(c), d.GetFieldByName(QLatin1String(c)));
    q.nastavi(QStringLiteral("DATE_908"), datum.isValid() ? QVariant(datum) : QVariant());
    q.nastavi(QStringLiteral("DATUMIPL"), ipl.isValid() ? QVariant(ipl) : QVariant());
}

// The id comes from the caller: the new id on insert, the target's SIFRAX03 on update. XML__003 is
// left null as the out binding for the locator.
void TAnalize::nastaviDokument(TPoizvedba& q, qint64 sifrax03) {
    TXBase& x = kvs.taDBF2;
    q.nastavi(QStringLiteral("SIFRAX03"), sifrax03);
    q.nastavi(QStringLiteral("TYPE_X03"), x.GetFieldByName(QStringLiteral("TYPE_X03")));
    q.nastavi(QStringLiteral("USER_IPL"), x.GetFieldByName(QStringLiteral("USER_IPL")));
    const QDateTime ipl = datumBrezPik(x.GetFieldByName(QStringLiteral("DATUMIPL")));
    q.nastavi(QStringLiteral("DATUMIPL"), ipl.isValid() ? QVariant(ipl) : QVariant());
    q.nastavi(QStringLiteral("XML__003"), QVariant());
}

// The document, whole from the DBT, through the locator the write returned.
std::function<void(TPoizvedba&)> TAnalize::dokument() {
    TXBase& x = kvs.taDBF2;
    // The field text is the memo's block number in the DBT, read from the current taDBF2 row.
    const QString besedilo =
        x.GetMemoData(x.GetFieldByName(QStringLiteral("XML__003")).trimmed().toLongLong());
    // The text is captured by value, so it stays fixed at the time of the call, whatever row is
    // current later.
    return [besedilo](TPoizvedba& q) { q.lokator(QStringLiteral("XML__003")).pisi(besedilo); };
}

// A definition that cannot be carried: counted, said in the result file, the run's status "D".
void TAnalize::napakaDefinicije(const QString& koda, const QString& zakaj) {
    // The definitions' error counter grows and the run is marked as failed. A line "NAPAKA: <code>
    // <reason>" goes to the result file.
    ++t.stevec(Definicije, TFiksniTek::Napak);
    t.tek().oznaciNapako();
    t.rezultat().vrstica(QStringLiteral("NAPAKA: ") + koda + QStringLiteral("  ") + zakaj);
}

// The documents' read counter grows with each definition read, not with each document row.
void TAnalize::izvedi() {
    pripravi();
    dokumenti.naZacetek();
    for (bool prva = true; t.naslednja(Definicije, prva); prva = false) {
        ++t.stevec(Dokumenti, TFiksniTek::Prebranih);
        definicija();
    }
}

// Checks run in order, and the first that fails is the only error reported: the unit must exist in
// the target, the DBF's SIFRAX03 must have a document row, and non-empty dates must parse. After
// that, a code found in the target takes the update path, and a new one gets an insert of its
// document and then itself.
void TAnalize::definicija() {
    TXBase& d = kvs.taDBF;
    const QString koda = d.GetFieldByName(QStringLiteral("CODE_908"));
    const QString enota = d.GetFieldByName(QStringLiteral("CODE_055"));
    const QString sifrax03Dbf = d.GetFieldByName(QStringLiteral("SIFRAX03")).trimmed();
    const bool znana = iDef->najdi({koda}) != TIskanjeVrstice::Ni;
    // stolpci follow the order given in pripravi: [0] is SIFRA908, [1] is SIFRAX03.
    const qint64 sifra908 = znana ? iDef->stolpci()[0].toLongLong() : 0;
    const QString sx03 = znana ? iDef->stolpci()[1] : QString();
    const QVariant sifrax03 = sx03.isEmpty() ? QVariant() : QVariant(sx03.toLongLong());
    const bool imaEnoto = iEnota->najdi({enota}) != TIskanjeVrstice::Ni;
    const qint64 sifra055 = imaEnoto ? iEnota->stolpci()[0].toLongLong() : 0;
    // A document row is required even for a known definition that will not be updated.
    const bool imaDokument = dokumenti.prvi(sifrax03Dbf);
    // what cannot be carried is said, never passed over
    if (!imaEnoto) return napakaDefinicije(koda, QStringLiteral("ni enote ") + enota);
    if (!imaDokument) return napakaDefinicije(koda, QStringLiteral("ni dokumenta ") + sifrax03Dbf);
    const QString datumBesedilo = d.GetFieldByName(QStringLiteral("DATE_908"));
    const QString iplBesedilo = d.GetFieldByName(QStringLiteral("DATUMIPL"));
    const QDateTime datum = datumBrezPik(datumBesedilo), ipl = datumBrezPik(iplBesedilo);
    // Empty text binds as null; non-empty text that does not parse is an error. Example:
    // "12.03.2024" fails, because the pattern expects no dots.
    if ((!datumBesedilo.trimmed().isEmpty() && !datum.isValid()) ||
        (!iplBesedilo.trimmed().isEmpty() && !ipl.isValid()))
        return napakaDefinicije(koda, QStringLiteral("datum ni v obliki DDMMLLLL [UU:MM:SS]: ") +
                                          datumBesedilo + u' ' + iplBesedilo);
    const bool popravi = d.GetFieldByName(QStringLiteral("POPRAVI")) == QLatin1String("*");
    // Example: "I_XML_X03 123", or "I_XML_X03 (brez)" when the target definition has no document
    // id.
    const QString opisDokumenta =
        QStringLiteral("I_XML_X03 ") +
        (sifrax03.isNull() ? QStringLiteral("(brez)") : sifrax03.toString());
    if (znana) {
        // counted whatever POPRAVI says; written and listed only with it
        TVrsticaProtokola def, dok;
        def.vrsta = dok.vrsta = TVrstaVrstice::Spremenjena;
        if (popravi) {
            def.rezultat << QStringLiteral("POPR : ") + koda;
            def.rezultatPoZapisu = true;
            def.stavek = &updDef;
            // The binder captures locals of this method by reference; this works because t.obdelaj
            // runs it before the method returns.
            def.vezi = [&](TPoizvedba& q) {
                q.nastavi(QStringLiteral("sifra908"), sifra908);
                nastaviDefinicijo(q, datum, ipl);
                return true;
            };
            // the document whatever the definition's update gave; a target definition without
            // its document row is the document's error (the update changes no row)
            dok.stavek = &updXml;
            dok.vezi = [&](TPoizvedba& q) {
                // The update uses the target's document id, while the document text comes from the
                // DBF row found by the DBF's SIFRAX03.
                nastaviDokument(q, sifrax03.isNull() ? -1 : sifrax03.toLongLong());
                return true;
            };
            dok.clobi = dokument();
        }
        const QString napaka = QStringLiteral("POPR : ") + koda + u' ';
        t.obdelaj(std::move(def), Definicije, napaka, QString(), tsOpozorilo, false, koda);
        t.obdelaj(std::move(dok), Dokumenti, QString(), QString(), tsOpozorilo, false,
                  opisDokumenta);
        return;
    }
    // the document and its definition in one transaction: never a document without its
    // definition
    const QString vrstica = QStringLiteral("NOVO : ") + enota;
    // Both ids are set inside the document's binder, which therefore must run before the
    // definition's binder reads them. This is why the document is processed first.
    qint64 novaDef = 0, novXml = 0;
    TVrsticaProtokola dok, def;
    dok.vrsta = def.vrsta = TVrstaVrstice::Nova;
    dok.stavek = &insXml;
    // The sequences are drawn only when the document insert actually binds.
    dok.vezi = [&](TPoizvedba& q) {
        novaDef = naslednji(seqDef);
        novXml = naslednji(seqXml);
        nastaviDokument(q, novXml);
        return true;
    };
    dok.clobi = dokument();
    def.rezultat << vrstica;
    def.rezultatPoZapisu = true;
    def.stavek = &insDef;
    def.zapisano = [&] { iDef->zapisano({koda}); }; // its next rows ask the database
    def.vezi = [&](TPoizvedba& q) {
        q.nastavi(QStringLiteral("SIFRA908"), novaDef);
        q.nastavi(QStringLiteral("SIFRA055"), sifra055);
        q.nastavi(QStringLiteral("SIFRAX03"), novXml);
        nastaviDefinicijo(q, datum, ipl);
        return true;
    };
    // Because of &&, the definition is not processed if the document fails. Both succeed and are
    // committed together, or both are rolled back. An exception rolls back and is rethrown.
    try {
        const bool ok = t.obdelaj(std::move(dok), Dokumenti, QString(), QString(), tsOpozorilo,
                                  false, koda, false) &&
                        t.obdelaj(std::move(def), Definicije, vrstica + u' ', QString(),
                                  tsOpozorilo, false, koda, false);
        // A check-only run returns here, with neither commit nor rollback.
        if (t.samoPreverjanje()) return;
        if (ok)
            kvs.osOracle.commit();
        else
            kvs.osOracle.rollback();
    } catch (...) {
        kvs.osOracle.rollback();
        throw;
    }
}

} // namespace

void osveziAnalize(TKVS& kvs) {
    TabOsveziAnaMedHC& s = kvs.tabOsveziAnaMedHC;
    TOpisDruzine o;
    // The definitions table is given no child key; the documents table is linked by SIFRAX03. Each
    // entry names the page fields that show its counts.
    o.tabele = {{&kvs.taDBF, QStringLiteral("PR908CXR"), QString(),
                 QStringLiteral("  HOMA.PR908CXR  INS:"), &s.ed908Vseh, &s.ed908Novih, &s.ed908Popr,
                 &s.ed908Nap},
                {&kvs.taDBF2, QStringLiteral("I_XML_X03"), QStringLiteral("SIFRAX03"),
                 QStringLiteral("  HOMA.I_XML_X03  INS:"), &s.edXMLVseh, &s.edXMLNovih,
                 &s.edXMLPopr, &s.edXMLNap}};
    o.naslov = QStringLiteral("ANALIZE MED.PODATKOV (PR908CXR,I_XML_X03)");
    o.datotekaRezultata = QStringLiteral("MEDANALIZE.rez");
    // The path is taken from the SKS refresh page.
    o.pot = &kvs.tabOsveziSKS.edPotSKS;
    o.samoPreverjanje = &s.cbAHCTest;
    o.osveziEnabled = &s.btAHCOsveziEnabled;
    o.vrsta = QStringLiteral("MEDANALIZE");
    o.napaka = QStringLiteral("NAPAKA pri osveževanju ANALIZ MEDICINSKIH ANALIZ!");
    o.napakaTudiAvtomatsko = true;
    o.konecPreverjanja = QStringLiteral("Konec preverjanja DEFINICIJ ANALIZ MED.PODATKOV ");
    o.konecOsvezevanja = QStringLiteral("Konec osveževanja DEFINICIJ ANALIZ MED.PODATKOV ");
    o.konec = QStringLiteral("Konec osveževanja !");
    o.zUpd = false;
    // osveziFiksno runs the shared refresh frame, and each run handles the rows through a fresh
    // TAnalize.
    osveziFiksno(kvs, o, [](TFiksniTek& t) { TAnalize(t).izvedi(); });
}

void AnalizemedpodatkovPripClick(TKVS& kvs) {
    kvs.aktivnaStran = QStringLiteral("tabPrAnaMedHC");
    kvs.ui.pokaziStran(kvs.aktivnaStran);
}

void mmAnalizemedpodatkovOsvClick(TKVS& kvs) {
    kvs.aktivnaStran = QStringLiteral("tabOsveziAnaMedHC");
    kvs.ui.pokaziStran(kvs.aktivnaStran);
}

void btAHCPripravaClick(TKVS& kvs) {
    // Nothing starts while another transfer is running.
    if (prenosTece(kvs)) return;
    TPrenosVTeku tece(kvs);
    pripraviAnalize(kvs);
}

void btAHCOsveziClick(TKVS& kvs) {
    if (prenosTece(kvs)) return;
    // The start parameters are set up before each refresh, whether started from the page or by
    // registration.
    nastaviInitParam(kvs);
    osveziAnalize(kvs);
}

void btAHCPrekiniClick(TKVS& kvs) {
    // This only sets the end flag.
    kvs.pKonec = true;
}

void registrirajAnalize() {
    // The refresh runs in automatic mode on the analyses' page, through the same click handler the
    // operator uses.
    druzine::registrirajOsvezevanje(QStringLiteral("ANALIZEHC"), [](TKVS& kvs) {
        kvs.pAutomatika = true;
        // the check-only box keeps its state; --samo-preverjanje still asks for a check
        if (kvs.currSamoPreverjanje) kvs.tabOsveziAnaMedHC.cbAHCTest = true;
        mmAnalizemedpodatkovOsvClick(kvs);
        btAHCOsveziClick(kvs);
    });
}
