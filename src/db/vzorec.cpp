/*
 * Builds sample installations for the embedded back end and fills them with repeatable test data.
 * ustvariNamestitev checks the schema-user limit. ustvariVse then creates the users and the
 * utility schema, and for each installation a schema from renamed DDL with audit triggers, its
 * rows (napolni), optionally an aged variant of them (postaraj) and, for the first installation,
 * extra wide tables (slovar). napolni runs its family generators in a fixed order over one
 * TNakljucno stream, so generated values repeat from run to run; item and service counts must be
 * set in TPolnjenje before the families that refer to them. All rows go in through TVstavljanje
 * while TBrezProzilcev keeps the audit triggers disabled.
 */
#include "vzorec.h"

#include "napaka.h"
#include "poizvedba.h"
#include "seja.h"
#include "vgrajeno.h"

#include <QDir>
#include <QRegularExpression>

namespace vzorec {

// Installation 1, or any number below it, uses the bare name and later ones append their number: 2
// gives HOMA2. rareriNamestitve does the same for RARERI.
QString homaNamestitve(int i) {
    return i <= 1 ? QStringLiteral("HOMA") : QStringLiteral("HOMA%1").arg(i);
}
QString rareriNamestitve(int i) {
    return i <= 1 ? QStringLiteral("RARERI") : QStringLiteral("RARERI%1").arg(i);
}

// Rewrites schema prefixes in a script to the given users. \b keeps a prefix inside a longer word,
// such as xhoma., untouched, and case is ignored, so both HOMA. and homa. change. The expressions
// are static, so they are compiled once and shared by all calls.
QString preimenuj(const QString& besedilo, const QString& homa, const QString& rareri,
                  const QString& zevo) {
    QString s = besedilo;
    static const QRegularExpression h(QStringLiteral("\\bhoma\\."),
                                      QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression r(QStringLiteral("\\brareri\\."),
                                      QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression z(QStringLiteral("\\bzevo_util\\."),
                                      QRegularExpression::CaseInsensitiveOption);
    s.replace(h, homa + u'.');
    s.replace(r, rareri + u'.');
    s.replace(z, zevo + u'.');
    return s;
}

namespace {

// Splits on every semicolon, so no statement in the script may hold a semicolon inside a literal
// or body. Blank pieces, such as the one after a final semicolon, are skipped. One query object is
// reused for all statements, and the first failure propagates with the earlier statements already
// executed.
void izvediVse(TSeja& seja, const QString& skripta) {
    TPoizvedba q(&seja);
    for (const QString& stavek : skripta.split(u';')) {
        if (stavek.trimmed().isEmpty()) continue;
        q.sqlNastavi(stavek);
        q.izvedi();
    }
}

// Any back end that is not the embedded one is refused with an error.
TVgrajenoZaledje& vgrajeno(TSeja& seja) {
    auto* z = dynamic_cast<TVgrajenoZaledje*>(seja.zaledje());
    if (!z)
        throw EBazaNapaka(
            QStringLiteral("The sample schema is made on embedded installations only"));
    return *z;
}

// Deterministic numbers, the same on every machine.
class TNakljucno {
public:
    explicit TNakljucno(quint64 seme) : fS(seme) {}
    quint32 naslednje() {
        // Each call advances the 64-bit state by a multiply-add that wraps modulo 2^64 and returns
        // the upper 31 bits. The low bits of such a step repeat with short periods.
        fS = fS * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<quint32>(fS >> 33);
    }
    // Reduces to 0..n-1 by modulo, so n must be above zero.
    int do_(int n) { return static_cast<int>(naslednje() % static_cast<quint32>(n)); }

private:
    quint64 fS;
};

// Words with č, š, ž and capital letters, so generated texts carry non-ASCII characters.
const QStringList besede{
    QStringLiteral("čebelji"), QStringLiteral("šifrant"),   QStringLiteral("žolčni"),
    QStringLiteral("pregled"), QStringLiteral("ambulanta"), QStringLiteral("Škofja"),
    QStringLiteral("Loka"),    QStringLiteral("Žalec"),     QStringLiteral("Črnomelj"),
    QStringLiteral("izvid"),   QStringLiteral("storitev"),  QStringLiteral("laboratorij"),
    QStringLiteral("meritev"), QStringLiteral("količina"),  QStringLiteral("oddelek")};

// Each call consumes besed numbers from the stream, which shifts every later text.
QString besedilo(TNakljucno& n, int besed) {
    QStringList r;
    for (int i = 0; i < besed; ++i)
        r << besede[n.do_(static_cast<int>(besede.size()))];
    return r.join(u' ');
}

// Long text beyond a DBF field's 255 characters, for the long-text store.
QString dolgo(TNakljucno& n, int k) {
    // The prefix carries k, so long texts stay distinct even when their words repeat.
    return QStringLiteral("Dolgo besedilo %1: ").arg(k) + besedilo(n, 45);
}

// The hour runs from 8 to 16, so datum never yields midnight. k=10 gives the start day plus 10
// days at 09:10:10, and the days repeat every 400 values of k.
QDateTime datum(int k) {
    return QDateTime(QDate(2024, 3, 25).addDays(k % 400),
                     QTime(8 + k % 9, (k * 7) % 60, (k * 13) % 60));
}

// One prepared insert, re-executed per row with typed binds.
class TVstavljanje {
public:
    // Each bind is named after its column with a colon in front, so column names must be valid
    // bind names. The statement is built once and executed for every row.
    TVstavljanje(TSeja& seja, const QString& tabela, const QStringList& stolpci)
        : fQ(&seja), fStolpci(stolpci) {
        QStringList sprem;
        for (const QString& s : stolpci)
            sprem << u':' + s;
        fQ.sqlDodaj(QStringLiteral("insert into %1 (%2) values (%3)")
                        .arg(tabela, stolpci.join(u','), sprem.join(u',')));
    }
    // The bind type follows each value's QVariant type: QDateTime gives a date, int or qint64 an
    // integer, double a real, and texts and nulls a string. A missing trailing value reads as a
    // null QVariant through value(). Declaring on every row lets a column be null in one row and a
    // number in the next.
    void vrstica(const QVariantList& v) {
        for (int i = 0; i < fStolpci.size(); ++i) {
            const QVariant& x = v.value(i);
            TTipSpremenljivke t = TTipSpremenljivke::Niz;
            if (x.typeId() == QMetaType::QDateTime)
                t = TTipSpremenljivke::Datum;
            else if (x.typeId() == QMetaType::Int || x.typeId() == QMetaType::LongLong)
                t = TTipSpremenljivke::Celo;
            else if (x.typeId() == QMetaType::Double)
                t = TTipSpremenljivke::Realno;
            fQ.deklariraj(fStolpci[i], t);
            fQ.nastavi(fStolpci[i], x);
        }
        fQ.izvedi();
    }

private:
    TPoizvedba fQ;
    QStringList fStolpci;
};

// Empty pieces, such as those from a trailing comma, are dropped.
QStringList stolpci(const char* s) {
    return QString::fromLatin1(s).split(u',', Qt::SkipEmptyParts);
}

} // namespace

// Each listed table gets a trigger that, after any insert or update, stamps the row's datumipl
// with local time and its user_ipl with the trigger's name. arg replaces only %1 and %2, so
// strftime's %Y, %m and the rest pass through unchanged. The DDL runs before the back end is
// checked.
void ustvariShemo(TSeja& seja, const QString& homa, const QString& rareri) {
    izvediVse(seja, preimenuj(QString::fromUtf8(ddlShema()), homa, rareri));
    TVgrajenoZaledje& z = vgrajeno(seja);
    for (const auto& p : prozilci())
        vgrajeno::ustvariProzilec(
            z, homa, QString::fromLatin1(p.ime), QString::fromLatin1(p.tabela),
            QStringLiteral("AFTER INSERT OR UPDATE"),
            QStringLiteral("UPDATE \"%1\" SET datumipl=strftime('%Y-%m-%d "
                           "%H:%M:%S','now','localtime'), user_ipl='%2'"
                           " WHERE rowid=NEW.rowid")
                .arg(QString::fromLatin1(p.tabela), QString::fromLatin1(p.ime)));
}

// The utility script's schema prefixes are fixed to HOMA and RARERI; only the utility schema's
// name varies.
void ustvariPripomocke(TSeja& seja, const QString& zevo) {
    izvediVse(seja, preimenuj(QString::fromUtf8(ddlPripomocki()), QStringLiteral("HOMA"),
                              QStringLiteral("RARERI"), zevo));
}

// The audit triggers off while the sample is written: they would stamp every row with now, and
// the sample keeps its own dates.
class TBrezProzilcev {
public:
    // Disables every listed trigger on construction and enables them again on destruction, so an
    // exception leaving napolni or postaraj still re-enables them.
    TBrezProzilcev(TSeja& seja, QString homa) : fSeja(seja), fHoma(std::move(homa)) {
        preklopi("disable");
    }
    ~TBrezProzilcev() { preklopi("enable"); }

private:
    // One statement per trigger, qualified with the schema, for example alter trigger HOMA2.<name>
    // disable.
    void preklopi(const char* stanje) {
        TPoizvedba q(&fSeja);
        for (const auto& p : vzorec::prozilci()) {
            q.sqlNastavi(QStringLiteral("alter trigger %1.%2 %3")
                             .arg(fHoma, QLatin1String(p.ime), QLatin1String(stanje)));
            q.izvedi();
        }
    }
    TSeja& fSeja;
    QString fHoma;
};

// Groups of kinds A, H, L, T with three to six activities each (neighbouring groups share some;
// codes that contain others: A1/A10/XA1, B/AB), two or three services per activity, departments
// (one inactive, activities without one), items in sub-item trees three deep with a shared
// sub-item, a cycle and parents outside the group, items with two laboratory rows and items with
// norms but none; long texts; a timestamp at midnight now and then.
template <class FT>
void napolniGrupe(TSeja& seja, const FT& T, int velikost, int postavk, int storitev,
                  TNakljucno& n) {
    const QString upor = QStringLiteral("VZOREC");
    // Every sixth k gets the midnight of its day, giving rows whose timestamp has no time part.
    auto cas = [](int k) {
        return k % 6 == 0 ? QDateTime(datum(k).date(), QTime(0, 0)) : datum(k);
    };
    TVstavljanje g(seja, T("ka061grp"),
                   stolpci("sifra061,desc_061,level231,code_061,empty061,datumipl,user_ipl,"
                           "type_061,stat_061,sifra038"));
    TVstavljanje a(seja, T("ka060ak0"),
                   stolpci("sifra060,tip__060,opis_060,code_060,datumipl,user_ipl,sifra031,"
                           "stat_060,info_060,traj_060,tr_tp060,tez__060"));
    TVstavljanje ga(seja, T("po061grp"), stolpci("idpo_061,sifra061,sifra060,datumipl,user_ipl"));
    TVstavljanje go(
        seja, T("po061spg"),
        stolpci("idpo_061,sifra061,sifra031,ordr_061,perf_061,labg_061,datumipl,user_ipl"));
    TVstavljanje gh(seja, T("po065hc0"),
                    stolpci("idpo_065,sifra055,sifra061,ordin065,card_065,datumipl,user_ipl"));
    TVstavljanje ps(seja, T("po055shc"),
                    stolpci("idpo_055,sifna055,sifra055,ordin055,card_055,datumipl,user_ipl"));
    TVstavljanje as(
        seja, T("ka062nhc"),
        stolpci("sifra062,sifra060,sifra011,kol1_062,stat_062,datumipl,user_ipl,obv__110"));
    TVstavljanje lab(seja, T("ka055lab"),
                     stolpci("izvid055,ref__055,refmi055,refma055,stdec055,sifra055,sifra031,lab,"
                             "resul055,datumipl,user_ipl"));
    TVstavljanje nh(seja, T("ka062nhh"),
                    stolpci("sifra062,sifra055,sifra011,kol1_062,stat_062,datumipl,user_ipl"));
    // With velikost 20: skupin is 4, aktivnosti 15 and vseh 6 (G001–G004, B, AB), with activities
    // A1–A15 plus XA1 as id 16. Below 20 there is no B or AB.
    const int skupin = std::max(1, velikost / 5);
    const int aktivnosti = skupin * 3 + 3;
    const char* vrste[] = {"A", "H", "L", "T"};
    // codes: G001 …, and from size 20 on B and AB beside them; activities A1 … and XA1
    auto kodaSkupine = [&](int i) {
        if (velikost >= 20 && i == skupin + 1) return QStringLiteral("B");
        if (velikost >= 20 && i == skupin + 2) return QStringLiteral("AB");
        return QStringLiteral("G%1").arg(i, 3, 10, QLatin1Char('0'));
    };
    const int vseh = skupin + (velikost >= 20 ? 2 : 0);
    // The loop runs one past aktivnosti to add XA1, a code that contains A1.
    for (int k = 1; k <= aktivnosti + 1; ++k) {
        const QString koda = k > aktivnosti ? QStringLiteral("XA1") : QStringLiteral("A%1").arg(k);
        // Every fifth activity has no department; the others get department 1+k%10. Odd k get a
        // long info text.
        a.vrstica({k, QStringLiteral("T"), QStringLiteral("Aktivnost ") + besedilo(n, 2), koda,
                   cas(k), upor, k % 5 == 0 ? QVariant() : QVariant(1 + k % 10),
                   QStringLiteral("1"), k % 2 ? dolgo(n, k) : QString(), 10 + k % 50, k % 3,
                   k % 4});
        // Odd k get three services and even k two. The ids k*3+s never collide because s stays
        // below 3: k=1 gives 3, 4, 5 and k=2 gives 6, 7.
        for (int s = 0; s < 2 + k % 2; ++s) {
            const int id = k * 3 + s;
            as.vrstica({id, k, 1 + (k * 3 + s) % storitev, 1 + s, QStringLiteral("1"), cas(id),
                        upor, QStringLiteral("D")});
        }
    }
    int vez = 0, odd = 0, hcv = 0, pod = 0;
    for (int i = 1; i <= vseh; ++i) {
        // The kind cycles through vrste by i%4, so group 1 is H and group 4 is A; only odd groups
        // carry sifra038.
        g.vrstica({i, QStringLiteral("Skupina ") + besedilo(n, 2), QStringLiteral("1"),
                   kodaSkupine(i), QStringLiteral("N"), cas(i), upor, QLatin1String(vrste[i % 4]),
                   QStringLiteral("1"), i % 2 ? QVariant(i) : QVariant()});
        // three to six activities, overlapping the next group's; the last group also XA1
        const int prva = (i - 1) * 3 + 1;
        // Group 2 starts at A4 and takes 3+2%4=5 activities, A4–A8. Group 3 starts at A7, so the
        // two share A7 and A8. Past aktivnosti the modulo wraps back to A1.
        for (int k = 0; k < 3 + i % 4; ++k)
            ga.vrstica({++vez, i, 1 + (prva + k - 1) % aktivnosti, cas(vez), upor});
        if (i == vseh) ga.vrstica({++vez, i, aktivnosti + 1, cas(vez), upor});
        // One or two departments, with ids 1+(i+3d)%10.
        for (int d = 0; d < 1 + i % 2; ++d)
            go.vrstica({++odd, i, 1 + (i + d * 3) % 10, d + 1, QStringLiteral("D"),
                        QStringLiteral("N"), cas(odd), upor});
        // two items; below the first a tree three deep, its last item shared with the next
        // group's tree; the third group's tree closes a cycle; a parent outside the group
        const int h1 = 1 + (2 * i) % postavk, h2 = 1 + (2 * i + 1) % postavk;
        // With postavk 20 and i=1: h1 is 3, h2 4, b 13 and c 15. For i=2, b is 15, so each group's
        // c equals the next group's b, which is the shared sub-item.
        const int b = 1 + (2 * i + postavk / 2) % postavk,
                  c = 1 + (2 * i + postavk / 2 + 2) % postavk;
        for (int h : {h1, h2})
            gh.vrstica({++hcv, h, i, hcv % 3, QStringLiteral("1"), cas(hcv), upor});
        // Each sub-item row names the parent first (sifna055) and the child second (sifra055).
        ps.vrstica({++pod, h1, b, 1, QStringLiteral("1"), cas(pod), upor});
        ps.vrstica({++pod, b, c, 1, QStringLiteral("1"), cas(pod), upor});
        // For group 3, c points back to h1, closing the cycle h1→b→c→h1.
        if (i == 3) ps.vrstica({++pod, c, h1, 2, QStringLiteral("1"), cas(pod), upor});
        // Adds a parent taken a third of the way round the items, above h1.
        ps.vrstica({++pod, 1 + (2 * i + postavk / 3) % postavk, h1, 3, QStringLiteral("1"),
                    cas(pod), upor});
    }
    // laboratory rows (none for every third item, two for every seventh) and norms (every
    // second item, also those without a laboratory row)
    int norma = 0;
    for (int j = 1; j <= postavk; ++j) {
        // Every third item has no laboratory row and items with j%7==1 have two, but item 15 is
        // both and gets none. Item 1's two rows have reference minima 1.5 and 2.5.
        for (int r = 0; j % 3 != 0 && r < (j % 7 == 1 ? 2 : 1); ++r)
            lab.vrstica({QStringLiteral("IZ%1").arg(j), QStringLiteral("1-5"), 1.5 + r,
                         5.25 + j % 4, j % 3, j, 1 + j % 10, j % 3, QStringLiteral("norm."),
                         cas(j + r), upor});
        // Even items get two norms each whether or not they have a laboratory row, so item 6 has
        // norms but no laboratory row.
        if (j % 2 == 0)
            for (int s = 0; s < 2; ++s)
                nh.vrstica({++norma, j, 1 + (j + s * 5) % storitev, 1.5 * (s + 1),
                            QStringLiteral("1"), cas(norma), upor});
    }
}

// What the sample's generators share: the session, the schema, the size and the random stream.
struct TPolnjenje {
    TSeja& seja;
    QString h; // the schema and a point
    // velikost scales every family's row counts; a dokumentKB above zero sets the minimum size of
    // the analysis documents.
    int velikost, dokumentKB;
    // The shared stream, also handed to napolniGrupe, so the order of the generator calls fixes
    // every text.
    TNakljucno& n;
    int postavk = 0, storitev = 0; // health-care items and services, for the families after them
    const QString upor = QStringLiteral("VZOREC");
    // h already ends with a point, so "ka000hed" becomes, for example, HOMA2.ka000hed.
    QString T(const char* t) const { return h + QString::fromLatin1(t); }
    // one family each
    void napolniSifrante();
    void napolniObrazce();
    void napolniParametre();
    void napolniAnalize();
    void napolniPalete();
    void napolniGrupe023();
    void napolniPraznike();
};

// code lists: headers and five values each; every seventh value has a long text
void TPolnjenje::napolniSifrante() {
    TVstavljanje glava(seja, T("ka000hed"),
                       stolpci("sifra000,dol__000,desc_000,type_000,prod1000,prod2000,prod3000,"
                               "prod4000,stat_000,datumipl,user_ipl"));
    TVstavljanje vred(
        seja, T("kg000ss0"),
        stolpci("id___000,sifra000,kljuc000,opis_000,opis1000,stat_000,datumipl,user_ipl"));
    // Value ids run across all lists: list i holds ids 5i-4 to 5i.
    int id = 0;
    for (int i = 1; i <= velikost; ++i) {
        const QString s = QStringLiteral("S%1").arg(i, 4, 10, QLatin1Char('0'));
        // Every tenth list has type U, and list codes run S0001 up to velikost with four-digit
        // padding.
        glava.vrstica({s, 10 + i % 20, QStringLiteral("Šifrant ") + besedilo(n, 3),
                       i % 10 == 0 ? QStringLiteral("U") : QStringLiteral("S"),
                       QStringLiteral("P1-%1").arg(i), QString(), QStringLiteral("ž"), QString(),
                       QStringLiteral("1"), datum(i), upor});
        for (int k = 1; k <= 5; ++k) {
            ++id;
            // the first code list holds texts of exactly 255 and 256 characters (the widest
            // DBF field, and the first length that goes to the long-text store)
            const QString opis = i == 1 && k <= 2
                                     ? QStringLiteral("Meja čšž ").leftJustified(254 + k, u'ž')
                                 : id % 7 == 0 ? dolgo(n, id)
                                               : QStringLiteral("Vrednost ") + besedilo(n, 2);
            // leftJustified pads "Meja čšž " (9 characters) with ž to 255 and then 256 characters.
            // Every seventh id otherwise gets a long text. The fifth value of every third list is
            // inactive.
            vred.vrstica({id, s, QStringLiteral("K%1").arg(k, 2, 10, QLatin1Char('0')), opis,
                          besedilo(n, 1),
                          k == 5 && i % 3 == 0 ? QStringLiteral("0") : QStringLiteral("1"),
                          datum(id), upor});
        }
    }
}

// print forms: a form per two code lists, three fields and two items each
void TPolnjenje::napolniObrazce() {
    TVstavljanje f(
        seja, T("ka900rep"),
        stolpci("sifra900,desc_900,left_900,top_900,relx_900,rely_900,stat_900,sifrax03,code_"
                "900,class900,name_900,activ900,name2900,param900,datumipl,user_ipl"));
    TVstavljanje p(
        seja, T("ka901rat"),
        stolpci("sifra901,sifra900,desc_901,type_901,axisx901,axisy901,leng_901,pict_901,font_"
                "901,cond_901,ordin901,stat_901,deflt901,info901,ratid901,datumipl,user_ipl"));
    TVstavljanje t(seja, T("ka902rpr"),
                   stolpci("sifra902,sifra900,desc_902,init_902,left_902,top__902,relx_902,"
                           "rely_902,stat_902,datumipl,user_ipl"));
    int polje = 0, postavka = 0;
    // There are max(1, velikost/2) forms, so the special forms 17, 18 and 19 exist only from
    // velikost 34, 36 and 38.
    for (int i = 1; i <= std::max(1, velikost / 2); ++i) {
        // from the 17th form on: one without fields, one without items, a negative position
        // as wide as its column
        f.vrstica({i, QStringLiteral("Obrazec %1 ").arg(i) + besedilo(n, 2),
                   i == 19 ? -99999 : 10 * i % 300, 20, i % 2 ? QVariant(5) : QVariant(), 0,
                   QStringLiteral("1"), QVariant(), QStringLiteral("OB%1").arg(i),
                   QStringLiteral("TRpt"), QStringLiteral("izpis_%1").arg(i), QStringLiteral("D"),
                   QString(), QStringLiteral("par=č"), datum(i), upor});
        // Form 17 gets no fields and form 18 no items. Field and item timestamps come from
        // datum(k), so they are the same for every form.
        for (int k = 1; k <= 3 && i != 17; ++k)
            p.vrstica({++polje, i, QStringLiteral("Polje ") + besedilo(n, 1), QStringLiteral("T"),
                       10 * k, 5 * k, 20, QStringLiteral("X(20)"), QStringLiteral("Arial"),
                       QString(), k, QStringLiteral("1"), QString(), QStringLiteral("info"),
                       QStringLiteral("R%1").arg(k), datum(k), upor});
        for (int k = 1; k <= 2 && i != 18; ++k)
            t.vrstica({++postavka, i, QStringLiteral("Napis %1 ").arg(k) + besedilo(n, 1),
                       QStringLiteral("Začetek"), k, k * 2, 0, 0, QStringLiteral("1"), datum(k),
                       upor});
    }
}

// parameters: definition, two values, an extension per value
void TPolnjenje::napolniParametre() {
    TVstavljanje d(seja, T("ka007par"),
                   stolpci("sifra007,app__007,class007,attr_007,desc_007,depen007,pcode007,"
                           "descl007,stat_007,datumipl,user_ipl"));
    TVstavljanje v(seja, T("pr107par"),
                   stolpci("sifra107,sifra007,app__007,class007,attr_007,depen107,wksid107,"
                           "sifrax31,userdef1,tip__x31,val1_107,stat_107,datumipl,user_ipl"));
    TVstavljanje e(seja, T("pr207ext"),
                   stolpci("sifra207,sifra107,val1_207,stat_207,datumipl,user_ipl"));
    int vr = 0;
    for (int i = 1; i <= std::max(1, velikost / 2); ++i) {
        // The class cycles over five values by i%5, while every definition gets its own attribute.
        const QString razred = QStringLiteral("RAZRED%1").arg(i % 5),
                      atribut = QStringLiteral("ATR%1").arg(i);
        d.vrstica({i, QStringLiteral("KVS"), razred, atribut,
                   QStringLiteral("Parameter ") + besedilo(n, 2), QStringLiteral("0000"),
                   QStringLiteral("P%1").arg(i), besedilo(n, 6), QStringLiteral("1"), datum(i),
                   upor});
        // from the 17th definition on: one without values, a value without an extension,
        // a value with two
        for (int k = 0; k < 2 && i != 17; ++k) {
            ++vr;
            // Value ids vr run across all definitions. The second value of each gets depen 0101
            // and carries its own id in sifrax31.
            v.vrstica({vr, i, QStringLiteral("KVS"), razred, atribut,
                       k == 0 ? QStringLiteral("0000") : QStringLiteral("0101"),
                       QStringLiteral("WKS%1").arg(k), k ? QVariant(vr) : QVariant(), QString(),
                       QStringLiteral("T"), QStringLiteral("vrednost %1 š").arg(vr),
                       QStringLiteral("1"), datum(vr), upor});
            // The first value of definition 18 gets no extension.
            if (i == 18 && k == 0) continue;
            // An extension takes its value's id as its own; every fourth one holds a long text.
            e.vrstica({vr, vr,
                       vr % 4 == 0 ? dolgo(n, vr) : QStringLiteral("razširitev ž %1").arg(vr),
                       QStringLiteral("1"), datum(vr), upor});
            // Definition 19's second value gets a second extension whose id is offset by 100000,
            // clear of the value-based ids as long as values stay below that count.
            if (i == 19 && k == 1)
                e.vrstica({100000 + vr, vr, QStringLiteral("druga razširitev %1").arg(vr),
                           QStringLiteral("1"), datum(vr), upor});
        }
    }
}

// health-care items, analyses with XML documents of a few kilobytes
void TPolnjenje::napolniAnalize() {
    TVstavljanje hc(
        seja, T("ka055hc0"),
        stolpci("sifra055,konc_055,stru_055,datumipl,user_ipl,sifra000,type_055,valid055,desc_"
                "055,stat_055,code_055,info_055,crit_055,cotx_055,cotxd055,cotxl055"));
    // Items take codes HC00001 upward and all belong to list S0001, which napolniSifrante wrote
    // first; every third item has a long info text.
    for (int i = 1; i <= postavk; ++i)
        hc.vrstica({i, QStringLiteral("K"), QStringLiteral("S%1").arg(i % 10), datum(i), upor,
                    QStringLiteral("S0001"), QStringLiteral("A"), QStringLiteral("D"),
                    QStringLiteral("Postavka ") + besedilo(n, 2), QStringLiteral("1"),
                    QStringLiteral("HC%1").arg(i, 5, 10, QLatin1Char('0')),
                    i % 3 == 0 ? dolgo(n, i) : QStringLiteral("kratek opis"), QString(), QString(),
                    QString(), i % 4});
    TVstavljanje x(seja, T("i_xml_x03"),
                   stolpci("sifrax03,type_x03,xml__003,stat_x03,datumipl,user_ipl"));
    TVstavljanje a(seja, T("pr908cxr"),
                   stolpci("sifra908,sifrd908,sifra055,sifrax03,desc_908,type_908,filtr908,"
                           "date_908,stat_908,datumipl,user_ipl,code_908"));
    // One analysis per four of velikost, at least one.
    const int definicij = std::max(1, velikost / 4);
    for (int i = 1; i <= definicij; ++i) {
        QString xml;
        // Only the second branch draws from the stream, so giving a document size changes every
        // later random text. dokumentAnalize makes documents of at least dokumentKB kilobytes;
        // otherwise a document has 40 fields of four random words.
        if (dokumentKB > 0) {
            xml = dokumentAnalize(i, qint64(dokumentKB) * 1024);
        } else {
            xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<analiza "
                                 "id=\"%1\">\n")
                      .arg(i);
            for (int k = 0; k < 40; ++k)
                xml +=
                    QStringLiteral("  <polje ime=\"p%1\">%2</polje>\n").arg(k).arg(besedilo(n, 4));
            xml += QStringLiteral("</analiza>\n");
        }
        // from the 9th on: a definition without a document (its id empty)
        const bool brezDokumenta = i == 9;
        // Definition 9 exists only from velikost 36.
        if (!brezDokumenta)
            x.vrstica({i, QStringLiteral("ANA"), xml, QStringLiteral("1"), datum(i), upor});
        // every third one derived from the one before; every second one dated without a time
        a.vrstica({i, i % 3 == 0 ? QVariant(i - 1) : QVariant(), 1 + i % postavk,
                   brezDokumenta ? QVariant() : QVariant(i),
                   QStringLiteral("Analiza ") + besedilo(n, 2), QStringLiteral("T"),
                   QStringLiteral("spol='Ž'"),
                   i % 2 ? datum(i) : QDateTime(datum(i).date(), QTime(0, 0)), QStringLiteral("1"),
                   datum(i), upor, QStringLiteral("AN%1").arg(i, 3, 10, QLatin1Char('0'))});
    }
}

// departments, articles, taxes, services, palettes
void TPolnjenje::napolniPalete() {
    // Ten departments, ten articles and five taxes regardless of size.
    TVstavljanje o(seja, T("kr031org"), stolpci("sifra031,code_031,desc_031,stat_031"));
    // OD10 inactive: an activity cannot name it
    for (int i = 1; i <= 10; ++i)
        o.vrstica({i, QStringLiteral("OD%1").arg(i), QStringLiteral("Oddelek ") + besedilo(n, 1),
                   i == 10 ? QStringLiteral("0") : QStringLiteral("1")});
    TVstavljanje r(seja, T("ka010res"), stolpci("sifra010,code_010,desc_010"));
    for (int i = 1; i <= 10; ++i)
        r.vrstica({i, QStringLiteral("ART%1").arg(i), QStringLiteral("Artikel ") + besedilo(n, 1)});
    TVstavljanje d(seja, T("pr170dk0"), stolpci("sifra170,code_170,desc_170,stop_170"));
    // Tax rates run from 9.5 to 47.5.
    for (int i = 1; i <= 5; ++i)
        d.vrstica({i, QStringLiteral("DDV%1").arg(i), QStringLiteral("Davek %1").arg(i), 9.5 * i});
    TVstavljanje s(seja, T("ka011nhc"),
                   stolpci("sifra011,type_011,opis_011,kol__011,code_011,sifra170,coef_011,"
                           "datumipl,user_ipl,datod011,sifra010,stat_011,info_011"));
    // Every fourth service has no article, taxes cycle by 1+i%5, and the start date is datum(3i).
    for (int i = 1; i <= storitev; ++i)
        s.vrstica({i, QStringLiteral("S"), QStringLiteral("Storitev ") + besedilo(n, 2), i % 3,
                   QStringLiteral("ST%1").arg(i, 5, 10, QLatin1Char('0')), 1 + i % 5,
                   1.25 * (i % 4), datum(i), upor, datum(i * 3),
                   i % 4 == 0 ? QVariant() : QVariant(1 + i % 10), QStringLiteral("1"),
                   besedilo(n, 3)});
    TVstavljanje p(
        seja, T("ka116pal"),
        stolpci("sifra116,datumipl,user_ipl,code_116,desc_116,serv_116,stat_116,sifra031"));
    TVstavljanje l(seja, T("po116nhc"), stolpci("idpo_116,sifra116,sifra011"));
    int povezava = 0;
    // Each palette links three services, 1+(3i+k)%storitev, which are distinct because storitev is
    // at least 4.
    for (int i = 1; i <= std::max(1, velikost / 5); ++i) {
        p.vrstica({i, datum(i), upor, QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0')),
                   QStringLiteral("Paleta ") + besedilo(n, 2), QStringLiteral("D"),
                   QStringLiteral("1"), i % 6 == 0 ? QVariant() : QVariant(1 + i % 10)});
        for (int k = 0; k < 3; ++k)
            l.vrstica({++povezava, i, 1 + (i * 3 + k) % storitev});
    }
    // The id of palette "01" follows the last regular palette. From this size on storitev is at
    // least 20, so palette 1 holds services 4–6 and palette 2 holds 7–9, and the last link puts
    // service 4 on both.
    if (velikost >= 20) {
        // a code that ends another one ("01" and "P01"), and a service on two palettes
        const int id01 = std::max(1, velikost / 5) + 1;
        p.vrstica({id01, datum(1), upor, QStringLiteral("01"),
                   QStringLiteral("Paleta brez predpone"), QStringLiteral("D"), QStringLiteral("1"),
                   1});
        l.vrstica({++povezava, id01, 1});
        l.vrstica({++povezava, 2, 1 + 3 % storitev});
    }
}

// groups 023
void TPolnjenje::napolniGrupe023() {
    TVstavljanje g(seja, T("ka023grp"),
                   stolpci("sifra023,desc_023,code_023,stat_023,type_023,datumcre,user_cre,"
                           "datumipl,user_ipl"));
    TVstavljanje h(seja, T("po011hc0"),
                   stolpci("idpo_011,sifra023,sifra055,ordin011,card_011,inf__011,stat_011,"
                           "datumcre,user_cre,datumipl,user_ipl"));
    TVstavljanje s(
        seja, T("po023grp"),
        stolpci("idpo_023,sifra023,sifra011,stat_023,datumcre,user_cre,datumipl,user_ipl"));
    // three to five items (every fourth assignment inactive, every third without an
    // ordinal) and two or three services per group; from size 20 on also Z01 and XZ01 (one
    // code ends the other) and a group without a code that has assignments
    const int skupin = std::max(1, velikost / 5);
    // From size 20 on, three groups follow the regular Z001…: Z01, XZ01 and one with a null code.
    const int vseh = skupin + (velikost >= 20 ? 3 : 0);
    int hc = 0, sto = 0;
    for (int i = 1; i <= vseh; ++i) {
        const QVariant koda = i == skupin + 1   ? QVariant(QStringLiteral("Z01"))
                              : i == skupin + 2 ? QVariant(QStringLiteral("XZ01"))
                              : i == skupin + 3
                                  ? QVariant()
                                  : QVariant(QStringLiteral("Z%1").arg(i, 3, 10, QLatin1Char('0')));
        g.vrstica({i, QStringLiteral("Skupina 023 ") + besedilo(n, 1), koda, QStringLiteral("1"),
                   QStringLiteral("B"), datum(i), upor, datum(i + 1), upor});
        // Three to five items per group, item 1+(5i+k)%postavk. Every third assignment id has no
        // ordinal and every fourth is inactive.
        for (int k = 0; k < 3 + i % 3; ++k) {
            ++hc;
            h.vrstica({hc, i, 1 + (i * 5 + k) % postavk, hc % 3 == 0 ? QVariant() : QVariant(k + 1),
                       k + 1, QStringLiteral("opomba č"),
                       hc % 4 == 0 ? QStringLiteral("0") : QStringLiteral("1"), datum(hc), upor,
                       datum(hc), upor});
        }
        // Two or three services per group.
        for (int k = 0; k < 2 + i % 2; ++k) {
            ++sto;
            s.vrstica({sto, i, 1 + (i * 3 + k) % storitev, QStringLiteral("1"), datum(sto), upor,
                       datum(sto), upor});
        }
    }
}

// holidays: a table keyed by a date
void TPolnjenje::napolniPraznike() {
    TVstavljanje p(seja, T("kr001pra"), stolpci("datum,opis,dela_prost,datumipl,user_ipl"));
    // Ten distinct month-day pairs.
    const struct {
        int mesec, dan;
        const char* opis;
    } prazniki[] = {
        {1, 1, "Novo leto"},
        {2, 8, "Prešernov dan, slovenski kulturni praznik"},
        {4, 27, "Dan upora proti okupatorju"},
        {5, 1, "Praznik dela"},
        {6, 25, "Dan državnosti"},
        {8, 15, "Marijino vnebovzetje"},
        {10, 31, "Dan reformacije"},
        {11, 1, "Dan spomina na mrtve"},
        {12, 25, "Božič"},
        {12, 26, "Dan samostojnosti in enotnosti"},
    };
    // One year per ten of velikost, at least one. Each year repeats the ten days at midnight, so
    // no date key repeats.
    const int let = std::max(1, velikost / 10);
    for (int l = 0; l < let; ++l)
        for (const auto& d : prazniki)
            p.vrstica({QDateTime(QDate(2020 + l, d.mesec, d.dan), QTime(0, 0)),
                       QString::fromUtf8(d.opis), QStringLiteral("D"), datum(l), upor});
}

void napolni(TSeja& seja, const QString& homa, int velikost, int dokumentKB) {
    // A zero or negative size writes nothing and leaves the triggers untouched.
    if (velikost <= 0) return;
    // The guard lives until the function returns, so the triggers are enabled again after the
    // commit.
    TBrezProzilcev brez(seja, homa);
    // A fixed seed, so every installation and every run starts from the same stream.
    TNakljucno n(20240325);
    TPolnjenje pol{seja, homa + u'.', velikost, dokumentKB, n};
    const auto T = [&pol](const char* t) { return pol.T(t); };

    pol.napolniSifrante();
    pol.napolniObrazce();
    pol.napolniParametre();
    // At least 2, so a group's two items h1 and h2 differ. It is set before napolniAnalize, which
    // writes that many items for the later families to point at.
    pol.postavk = std::max(2, velikost);
    pol.napolniAnalize();
    // At least 4, so a palette's three consecutive services are distinct. It must be set before
    // napolniPalete writes the services.
    pol.storitev = std::max(4, velikost);
    pol.napolniPalete();
    // The lambda gives napolniGrupe the callable it expects for qualifying table names.
    napolniGrupe(seja, T, velikost, pol.postavk, pol.storitev, n);
    pol.napolniGrupe023();
    pol.napolniPraznike();
    // Records the schema user in its own isec_users with userdef1 INT.
    TVstavljanje u(seja, T("isec_users"), stolpci("username,userdef1"));
    u.vrstica({homa, QStringLiteral("INT")});
    // One commit covers every family.
    seja.commit();
}

QString dokumentAnalize(int i, qint64 bajtov) {
    QString x = QStringLiteral("<?xml version=\"1.0\"?>\n<analiza id=\"%1\">\n").arg(i);
    // Grows by whole fields until the QString length reaches bajtov, so it overshoots by at most
    // one field plus the closing tag. The length counts UTF-16 units, and č, ž and š take two
    // bytes each in UTF-8, so the stored document is longer than bajtov.
    for (int k = 0; x.size() < bajtov; ++k)
        x += QStringLiteral("  <polje ime=\"p%1\">čebelji žolčni izvid %2 šifra %3</polje>\n")
                 .arg(k)
                 .arg(i * 7 + k)
                 .arg(k % 97);
    return x + QStringLiteral("</analiza>\n");
}

// Four palette sections separated by ### lines, with CRLF line ends.
QByteArray nastavitvePalet() {
    // P04's department is missing in the older copy, one of its services' tax as well
    return QByteArrayLiteral("P01\r\n###\r\nP02 STORITVE\r\nnove storitve in povezave\r\n"
                             "###\r\nP03 STORITVE\r\n###\r\nP04 STORITVE\r\n");
}

namespace {

// code lists: every ninth one missing with its values, the values of the second one and
// every eleventh value missing; older descriptions and texts; the first type-'U' list
// inactive; an inactive value with the source's texts and one with another text; a key with
// a trailing blank. The long texts stay as the source has them.
const char* const sPostaranjeSifrantov[] = {
    "delete from homa.kg000ss0 where sifra000 in (select sifra000 from homa.ka000hed "
    "where mod(to_number(substr(sifra000,2)),9)=0)",
    "delete from homa.ka000hed where mod(to_number(substr(sifra000,2)),9)=0",
    "delete from homa.kg000ss0 where sifra000='S0002' or mod(id___000,11)=0",
    "update homa.ka000hed set desc_000='Stari opis šifranta' where "
    "mod(to_number(substr(sifra000,2)),7)=3",
    "update homa.ka000hed set prod1000='P-staro' where "
    "mod(to_number(substr(sifra000,2)),8)=4",
    "update homa.kg000ss0 set opis_000='Stara vrednost č' where mod(id___000,13)=5 and "
    "length(opis_000)<200",
    "update homa.kg000ss0 set opis1000='staro ž' where mod(id___000,17)=6",
    "update homa.ka000hed set stat_000='0' where sifra000='S0010'",
    "update homa.kg000ss0 set stat_000='0' where sifra000='S0005' and kljuc000='K01'",
    "update homa.kg000ss0 set stat_000='0', opis1000='neaktivna' where sifra000='S0006' "
    "and kljuc000='K02'",
    "update homa.kg000ss0 set kljuc000='K04 ' where sifra000='S0007' and kljuc000='K04'",
};

// print forms and parameters: the target's own ids; a form missing, one with other
// positions, a field with another text, an item missing and one with another text, two forms
// with one description, an inactive field ordinal; definitions missing, one with another text
// and a value fewer, an inactive one
// (an id is moved in two steps, through its negative: the engine checks a key on every row of an
// update, so a shift into ids still held would collide half-way at larger sizes)
const char* const sPostaranjeDruzin[] = {
    "update homa.ka902rpr set sifra902=-(sifra902+3000), sifra900=-(sifra900+1000)",
    "update homa.ka902rpr set sifra902=-sifra902, sifra900=-sifra900",
    "update homa.ka901rat set sifra901=-(sifra901+5000), sifra900=-(sifra900+1000)",
    "update homa.ka901rat set sifra901=-sifra901, sifra900=-sifra900",
    "update homa.ka900rep set sifra900=-(sifra900+1000)",
    "update homa.ka900rep set sifra900=-sifra900",
    "delete from homa.ka901rat where sifra900=1003",
    "delete from homa.ka902rpr where sifra900=1003",
    "delete from homa.ka900rep where sifra900=1003",
    "update homa.ka900rep set left_900=999 where sifra900=1004",
    "update homa.ka901rat set desc_901='Staro polje' where sifra900=1005 and ordin901=2",
    "delete from homa.ka902rpr where sifra902=(select min(sifra902) from homa.ka902rpr "
    "where sifra900=1006)",
    "update homa.ka902rpr set init_902='Stari začetek' where sifra902=(select "
    "min(sifra902) from homa.ka902rpr where sifra900=1007)",
    "insert into homa.ka900rep (sifra900,desc_900,left_900,top_900,stat_900) select "
    "9000, desc_900, 1, 1, '1' from homa.ka900rep where sifra900=1002",
    "update homa.ka901rat set stat_901='0' where sifra900=1008 and ordin901=3",
    "update homa.pr207ext set sifra207=-(sifra207+7000), sifra107=-(sifra107+5000)",
    "update homa.pr207ext set sifra207=-sifra207, sifra107=-sifra107",
    "update homa.pr107par set sifra107=-(sifra107+5000), sifra007=-(sifra007+1000)",
    "update homa.pr107par set sifra107=-sifra107, sifra007=-sifra007",
    "update homa.ka007par set sifra007=-(sifra007+1000)",
    "update homa.ka007par set sifra007=-sifra007",
    "delete from homa.pr207ext where sifra107 in (select sifra107 from homa.pr107par "
    "where sifra007 in (1003,1007))",
    "delete from homa.pr107par where sifra007 in (1003,1007)",
    "delete from homa.ka007par where sifra007 in (1003,1007)",
    "update homa.ka007par set desc_007='Star opis parametra' where sifra007=1004",
    "delete from homa.pr107par where sifra107=(select max(sifra107) from homa.pr107par "
    "where sifra007=1004)",
    "update homa.ka007par set stat_007='0' where sifra007=1009",
    // analyses: the target's own ids for units, definitions and documents (same codes),
    // two definitions missing, a known one with another document, two active definitions
    // with one code, the unit of a missing one missing
    "delete from homa.i_xml_x03 where sifrax03 in (select sifrax03 from homa.pr908cxr "
    "where code_908 in ('AN002','AN005'))",
    "delete from homa.pr908cxr where code_908 in ('AN002','AN005')",
    "update homa.pr908cxr set sifra908=-(sifra908+800), sifra055=-(sifra055+500), sifrax03=-(sifrax03+700)",
    "update homa.pr908cxr set sifra908=-sifra908, sifra055=-sifra055, sifrax03=-sifrax03",
    "update homa.i_xml_x03 set sifrax03=-(sifrax03+700)",
    "update homa.i_xml_x03 set sifrax03=-sifrax03",
    "update homa.ka055hc0 set sifra055=-(sifra055+500)",
    "update homa.ka055hc0 set sifra055=-sifra055",
    "update homa.po065hc0 set sifra055=-(sifra055+500)",
    "update homa.po065hc0 set sifra055=-sifra055",
    "update homa.po055shc set sifra055=-(sifra055+500), sifna055=-(sifna055+500)",
    "update homa.po055shc set sifra055=-sifra055, sifna055=-sifna055",
    "update homa.ka055lab set sifra055=-(sifra055+500)",
    "update homa.ka055lab set sifra055=-sifra055",
    "update homa.ka062nhh set sifra055=-(sifra055+500)",
    "update homa.ka062nhh set sifra055=-sifra055",
    "update homa.po011hc0 set sifra055=-(sifra055+500)",
    "update homa.po011hc0 set sifra055=-sifra055",
    "delete from homa.ka055hc0 where code_055='HC00006'",
    "update homa.i_xml_x03 set xml__003='<analiza staro=\"da\"/>' where sifrax03=(select "
    "sifrax03 from homa.pr908cxr where code_908='AN004')",
    "insert into homa.pr908cxr (sifra908, sifra055, sifrax03, desc_908, stat_908, "
    "code_908) select 9900, sifra055, sifrax03, 'Dvojnik', '1', code_908 from "
    "homa.pr908cxr where code_908='AN006'",
    // palettes: the target's own ids for departments, taxes, articles, services and
    // palettes (same codes); two palettes missing with their links, the services of
    // one of them and one of the other; a department, a tax and an article missing
    "delete from homa.po116nhc where sifra116 in (2, 4)",
    "delete from homa.ka116pal where sifra116 in (2, 4)",
    "delete from homa.ka011nhc where sifra011 in (7, 8, 9, 14)",
    "delete from homa.kr031org where code_031='OD5'",
    "delete from homa.pr170dk0 where code_170='DDV5'",
    "delete from homa.ka010res where code_010='ART8'",
    "update homa.po116nhc set sifra116=-(sifra116+100), sifra011=-(sifra011+2000)",
    "update homa.po116nhc set sifra116=-sifra116, sifra011=-sifra011",
    "update homa.ka116pal set sifra116=-(sifra116+100), sifra031=-(sifra031+30)",
    "update homa.ka116pal set sifra116=-sifra116, sifra031=-sifra031",
    "update homa.kr031org set sifra031=-(sifra031+30)",
    "update homa.kr031org set sifra031=-sifra031",
    "update homa.ka060ak0 set sifra031=-(sifra031+30)",
    "update homa.ka060ak0 set sifra031=-sifra031",
    "update homa.po061spg set sifra031=-(sifra031+30)",
    "update homa.po061spg set sifra031=-sifra031",
    "update homa.ka055lab set sifra031=-(sifra031+30)",
    "update homa.ka055lab set sifra031=-sifra031",
    "update homa.ka011nhc set sifra011=-(sifra011+2000), sifra170=-(sifra170+100), sifra010=-(sifra010+50)",
    "update homa.ka011nhc set sifra011=-sifra011, sifra170=-sifra170, sifra010=-sifra010",
    "update homa.pr170dk0 set sifra170=-(sifra170+100)",
    "update homa.pr170dk0 set sifra170=-sifra170",
    "update homa.ka010res set sifra010=-(sifra010+50)",
    "update homa.ka010res set sifra010=-sifra010",
    "update homa.ka062nhc set sifra011=-(sifra011+2000)",
    "update homa.ka062nhc set sifra011=-sifra011",
    "update homa.ka062nhh set sifra011=-(sifra011+2000)",
    "update homa.ka062nhh set sifra011=-sifra011",
    "update homa.po023grp set sifra011=-(sifra011+2000)",
    "update homa.po023grp set sifra011=-sifra011",
    // groups: the target's own ids for groups, activities, links and services of
    // activities and norms; older timestamps on some rows; G002 missing with its links,
    // A5 missing with its links and services; extra links of G001 (an activity, a
    // department, an item); OD2 inactive there
    "delete from homa.po061grp where sifra061=2",
    "delete from homa.po061spg where sifra061=2",
    "delete from homa.po065hc0 where sifra061=2",
    "delete from homa.ka061grp where sifra061=2",
    "delete from homa.po061grp where sifra060=5",
    "delete from homa.ka062nhc where sifra060=5",
    "delete from homa.ka060ak0 where sifra060=5",
    "update homa.ka061grp set sifra061=-(sifra061+300)",
    "update homa.ka061grp set sifra061=-sifra061",
    "update homa.po061grp set sifra061=-(sifra061+300), sifra060=-(sifra060+400), idpo_061=-(idpo_061+900)",
    "update homa.po061grp set sifra061=-sifra061, sifra060=-sifra060, idpo_061=-idpo_061",
    "update homa.po061spg set sifra061=-(sifra061+300), idpo_061=-(idpo_061+900)",
    "update homa.po061spg set sifra061=-sifra061, idpo_061=-idpo_061",
    "update homa.po065hc0 set sifra061=-(sifra061+300), idpo_065=-(idpo_065+900)",
    "update homa.po065hc0 set sifra061=-sifra061, idpo_065=-idpo_065",
    "update homa.po055shc set idpo_055=-(idpo_055+900)",
    "update homa.po055shc set idpo_055=-idpo_055",
    "update homa.ka060ak0 set sifra060=-(sifra060+400)",
    "update homa.ka060ak0 set sifra060=-sifra060",
    "update homa.ka062nhc set sifra060=-(sifra060+400), sifra062=-(sifra062+700)",
    "update homa.ka062nhc set sifra060=-sifra060, sifra062=-sifra062",
    "update homa.ka062nhh set sifra062=-(sifra062+700)",
    "update homa.ka062nhh set sifra062=-sifra062",
    "update homa.ka061grp set datumipl=to_date('01.01.2020 08:00:00','DD.MM.YYYY "
    "HH24:MI:SS') where mod(sifra061,3)=1",
    "update homa.ka060ak0 set datumipl=to_date('01.01.2020 08:00:00','DD.MM.YYYY "
    "HH24:MI:SS') where mod(sifra060,4)=1",
    "update homa.po061spg set datumipl=to_date('01.01.2020 08:00:00','DD.MM.YYYY "
    "HH24:MI:SS') where mod(idpo_061,2)=0",
    "update homa.ka062nhc set datumipl=to_date('01.01.2020 08:00:00','DD.MM.YYYY "
    "HH24:MI:SS') where mod(sifra062,5)=0",
    "update homa.po065hc0 set datumipl=to_date('01.01.2020 08:00:00','DD.MM.YYYY "
    "HH24:MI:SS') where mod(idpo_065,3)=0",
    "insert into homa.po061grp (idpo_061,sifra061,sifra060,datumipl,user_ipl) select "
    "99001, g.sifra061, a.sifra060, g.datumipl, 'STARO' from homa.ka061grp g, "
    "homa.ka060ak0 a where g.code_061='G001' and a.code_060='A20'",
    "insert into homa.po061spg (idpo_061,sifra061,sifra031,ordr_061,datumipl,user_ipl) "
    "select 99001, g.sifra061, o.sifra031, 9, g.datumipl, 'STARO' from homa.ka061grp g, "
    "homa.kr031org o where g.code_061='G001' and o.code_031='OD9'",
    "insert into homa.po065hc0 (idpo_065,sifra055,sifra061,ordin065,datumipl,user_ipl) "
    "select 99001, h.sifra055, g.sifra061, 9, g.datumipl, 'STARO' from homa.ka061grp g, "
    "homa.ka055hc0 h where g.code_061='G001' and h.code_055='HC00017'",
    "update homa.kr031org set stat_031='0' where code_031='OD2'",
    // groups 023: the target's own ids for groups and assignments, older timestamps on
    // some groups, Z002 missing with its assignments (items and services missing there
    // are the ones above: HC00006, ST00007-09, ST00014)
    "delete from homa.po011hc0 where sifra023=2",
    "delete from homa.po023grp where sifra023=2",
    "delete from homa.ka023grp where sifra023=2",
    "update homa.ka023grp set sifra023=-(sifra023+200)",
    "update homa.ka023grp set sifra023=-sifra023",
    "update homa.po011hc0 set sifra023=-(sifra023+200), idpo_011=-(idpo_011+900)",
    "update homa.po011hc0 set sifra023=-sifra023, idpo_011=-idpo_011",
    "update homa.po023grp set sifra023=-(sifra023+200), idpo_023=-(idpo_023+900)",
    "update homa.po023grp set sifra023=-sifra023, idpo_023=-idpo_023",
    "update homa.ka023grp set datumipl=to_date('01.01.2020 08:00:00','DD.MM.YYYY "
    "HH24:MI:SS') where mod(sifra023,2)=1",
};

} // namespace

void postaraj(TSeja& seja, const QString& homa, int velikost) {
    // A non-positive size ages nothing.
    if (velikost <= 0) return;
    TBrezProzilcev brez(seja, homa);
    const QString h = homa + u'.';
    TPoizvedba q(&seja);
    const auto izvedi = [&](const QString& sql) {
        // The placeholder prefix is replaced as plain, case-sensitive text, matching the
        // lower-case homa. the statements use.
        q.sqlNastavi(QString(sql).replace(QStringLiteral("homa."), h));
        q.izvedi();
    };
    for (const char* sql : sPostaranjeSifrantov)
        izvedi(QString::fromUtf8(sql));
    // The family statements address rows up to the ninth form and definition, ids 1008 and 1009
    // after their shift of 1000. They run only when velikost/2 reaches 9, that is from velikost
    // 18; smaller sizes age only the code lists.
    if (velikost / 2 < 9) {
        seja.commit();
        return;
    }
    for (const char* sql : sPostaranjeDruzin)
        izvedi(QString::fromUtf8(sql));
    seja.commit();
}

void slovar(TSeja& seja, const QString& homa, int tabel) {
    static const char* vrste[] = {"number(10)", "number(12,2)",  "varchar2(30)", "date",
                                  "char(1)",    "varchar2(255)", "number",       "clob"};
    TPoizvedba q(&seja);
    for (int t = 1; t <= tabel; ++t) {
        // Tables are named ZS0001T25 upward, with the number padded to four digits.
        const QString ime = QStringLiteral("ZS%1T25").arg(t, 4, 10, QLatin1Char('0'));
        // The column suffix is t%1000, so table 1001 reuses table 1's column names inside its own
        // table.
        const QString n = QStringLiteral("%1").arg(t % 1000, 3, 10, QLatin1Char('0'));
        QStringList stolpci{QStringLiteral("SIFRA%1 number(10)").arg(n),
                            QStringLiteral("CODE_%1 varchar2(15)").arg(n)};
        // Twenty-one middle columns, S02–S22, with types rotating through vrste by (t+k)%8.
        // Together with SIFRA, CODE, DATUMIPL and USER_IPL that makes 25 columns per table.
        for (int k = 2; k < 23; ++k)
            stolpci << QStringLiteral("S%1_%2 %3")
                           .arg(k, 2, 10, QLatin1Char('0'))
                           .arg(n)
                           .arg(QLatin1String(vrste[(t + k) % 8]));
        stolpci << QStringLiteral("DATUMIPL date") << QStringLiteral("USER_IPL varchar2(30)");
        q.sqlNastavi(QStringLiteral("create table %1.%2 (%3)")
                         .arg(homa, ime, stolpci.join(QStringLiteral(", "))));
        q.izvedi();
    }
    seja.commit();
}

void ustvariVse(const TNastavitveNamestitve& n, const QStringList& uporabniki);

void ustvariNamestitev(const TNastavitveNamestitve& n) {
    // The password is given to every schema user created below.
    if (n.geslo.isEmpty())
        throw EBazaNapaka(QStringLiteral("A password for the schema users is required"));
    // ZEVO_UTIL plus a HOMA/RARERI pair per installation; zero or fewer installations count as
    // one.
    QStringList uporabniki{QStringLiteral("ZEVO_UTIL")};
    for (int i = 1; i <= std::max(1, n.namestitev); ++i)
        uporabniki << homaNamestitve(i) << rareriNamestitve(i);
    // refused before any file is made: a login could not attach them all
    QStringList vsi = vgrajeno::uporabniki(n.imenik);
    // Users already in the directory count too, without duplicates: a directory holding HOMA and
    // RARERI, asked for two installations, gives 5 names.
    for (const QString& u : uporabniki)
        if (!vsi.contains(u)) vsi << u;
    // With a limit m, the message gives (m-1)/2 installations, because ZEVO_UTIL takes one place.
    if (vsi.size() > vgrajeno::najvecShem())
        throw EBazaNapaka(
            QStringLiteral("ORA-20000: an installation holds at most %1 schema users (ZEVO_UTIL "
                           "and two per installation: at most %2 installations); %3 asked")
                .arg(vgrajeno::najvecShem())
                .arg((vgrajeno::najvecShem() - 1) / 2)
                .arg(vsi.size()));
    // Both values are taken before anything is created, so cleanup removes only what this call
    // made.
    const bool novImenik = !QFileInfo::exists(n.imenik);
    const bool brezShem = vgrajeno::uporabniki(n.imenik).isEmpty();
    try {
        ustvariVse(n, uporabniki);
    } catch (...) {
        // a failed creation leaves nothing behind
        if (brezShem) vgrajeno::odstraniNamestitev(n.imenik);
        // QDir::rmdir removes only an empty directory, so a directory that still holds files
        // stays.
        if (novImenik) QDir().rmdir(n.imenik);
        throw;
    }
}

void ustvariVse(const TNastavitveNamestitve& n, const QStringList& uporabniki) {
    // Users come first, because the session below logs in as ZEVO_UTIL.
    for (const QString& u : uporabniki)
        vgrajeno::ustvariUporabnika(n.imenik, u, n.geslo);
    TAliasi::globalni(); // the directory itself resolves as an embedded alias
    TSeja seja;
    seja.uporabnik = QStringLiteral("ZEVO_UTIL");
    seja.geslo = n.geslo;
    // The absolute path of the directory serves as the database name.
    seja.baza = QDir(n.imenik).absolutePath();
    seja.odpri();
    ustvariPripomocke(seja);
    TPoizvedba ins(&seja);
    // Prepared once and filled again for each installation.
    ins.sqlDodaj(QStringLiteral(
        "insert into zevo_util.zevo_instalations "
        "(username,instance,user_homa,pass_homa,user_rareri,pass_rareri,userindex,lastscriptstatus)"
        " values (:u,:i,:h,:hp,:r,:rp,:x,'OK')"));
    for (int i = 1; i <= std::max(1, n.namestitev); ++i) {
        ustvariShemo(seja, homaNamestitve(i), rareriNamestitve(i));
        napolni(seja, homaNamestitve(i), n.velikost, n.dokumentKB);
        // Aged data goes to every installation after the first, or to the only one when there is
        // just one. With two installations, HOMA stays as generated and HOMA2 is aged.
        if (n.starejse && (i > 1 || n.namestitev <= 1))
            postaraj(seja, homaNamestitve(i), n.velikost);
        // The wide dictionary tables go only to the first installation.
        if (i == 1 && n.slovar > 0) slovar(seja, homaNamestitve(i), n.slovar);
        // Installation rows are written only when there is more than one installation; the
        // instance is the directory's name in upper case.
        if (n.namestitev > 1) {
            ins.nastavi(QStringLiteral("u"), homaNamestitve(i));
            ins.nastavi(QStringLiteral("i"), QFileInfo(n.imenik).fileName().toUpper());
            ins.nastavi(QStringLiteral("h"), homaNamestitve(i));
            ins.nastavi(QStringLiteral("hp"), n.geslo);
            ins.nastavi(QStringLiteral("r"), rareriNamestitve(i));
            ins.nastavi(QStringLiteral("rp"), n.geslo);
            // x is declared an integer; the other binds are set without a declared type.
            ins.deklariraj(QStringLiteral("x"), TTipSpremenljivke::Celo);
            ins.nastavi(QStringLiteral("x"), i);
            ins.izvedi();
        }
    }
    // A final commit covers the installation rows.
    seja.commit();
}

} // namespace vzorec
