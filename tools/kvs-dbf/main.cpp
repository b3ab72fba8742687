// kvs-dbf: look into DBF tables (and their DBT memo files) from the command line.
#include "kvs_verzija.h"
#include "pot.h"
#include "manifest.h"
#include "xbase.h"

#include "ukaznavrstica.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTextStream>

#include <array>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

// Continuation lines are indented nine spaces so they line up under the first line, which the help
// prints after "Uporaba: " (nine characters).
const char* const kUporaba =
    "kvs-dbf [--codepage IME] struct DATOTEKA\n"
    "         kvs-dbf [--codepage IME] dump [--json] DATOTEKA\n"
    "         kvs-dbf [--codepage IME] create [--prepisi] DATOTEKA POLJE=Tdolžina[,decimalke] ...\n"
    "         kvs-dbf preveri MAPA";

// The exit codes given for preveri (0, 1, 2) are the ones preveriPrenos returns.
const char* const kOpis =
    "  struct   seznam polj (IME=Tdolžina,decimalke)\n"
    "  dump     vsi zapisi: oznaka brisanja in vrednosti vseh polj, memo besedila vključno\n"
    "  create   nova prazna tabela s polji (npr. SIFRA=C10 CENA=N12,2 DATUM=D TEKST=M);\n"
    "           polja, ki jih ni mogoče narediti, kot so zapisana, zavrne\n"
    "  preveri  datoteke prenosa v MAPI proti njenemu KVS_PRENOS.txt: izpiše, kar se razlikuje\n"
    "           (izhod 0 vse se ujema, 1 razlike, 2 seznama prenosa ni ali ga ni mogoče brati)";

// Escapes on the UTF-8 bytes, so a value stays on one line of the dump. A backslash is doubled so
// an escaped line break can't be confused with a real backslash followed by "n": for example a\b
// plus a newline and c becomes a\\b\nc. UTF-8 multibyte sequences never contain these ASCII bytes,
// so they pass through unchanged.
QByteArray ubeziBesedilo(const QString& s) {
    QByteArray r;
    const QByteArray u = s.toUtf8();
    r.reserve(u.size());
    for (char c : u) {
        switch (c) {
        case '\\': r += "\\\\"; break;
        case '\r': r += "\\r"; break;
        case '\n': r += "\\n"; break;
        case '\t': r += "\\t"; break;
        default: r += c;
        }
    }
    return r;
}

// Text dumps keep one record per line: a byte of the code page as the UTF-8 it stands for,
// with the line breaks, tabs and backslashes escaped; built once per table.
struct TZnakiBajtov {
    // The UTF-8 output for each possible byte value, indexed by the byte as unsigned.
    std::array<QByteArray, 256> z;
    // Held by reference, so the code page object must outlive this table.
    const TKodnaStran& ks;
    explicit TZnakiBajtov(const TKodnaStran& k) : ks(k) {
        // Each byte is decoded on its own. That only means something for a single-byte code page,
        // which is the only case in which dodaj reads this table.
        for (int b = 0; b < 256; ++b) {
            const char c = static_cast<char>(b);
            switch (c) {
            case '\\': z[b] = "\\\\"; break;
            case '\r': z[b] = "\\r"; break;
            case '\n': z[b] = "\\n"; break;
            case '\t': z[b] = "\\t"; break;
            default: z[b] = ks.dekodiraj(&c, 1).toUtf8();
            }
        }
    }
    // Appends n raw bytes of one value to v. A multibyte code page decodes the whole run and
    // escapes it as text. Otherwise, printable ASCII other than backslash is copied directly, and
    // every other byte takes its prepared entry: a tab byte becomes \t, and a high byte becomes
    // its UTF-8 character.
    void dodaj(QByteArray& v, const char* p, qsizetype n) const {
        if (!ks.enobajtna()) {
            v += ubeziBesedilo(ks.dekodiraj(p, n));
            return;
        }
        for (qsizetype i = 0; i < n; ++i) {
            const auto b = static_cast<unsigned char>(p[i]);
            if (b >= 0x20 && b < 0x80 && b != '\\')
                v += static_cast<char>(b);
            else
                v += z[b];
        }
    }
};

// A memo field's record text is the block number, padded with spaces. The memo's text is returned
// in its place; any other field is returned as read.
QString vrednost(TXBase& t, int polje) {
    const QString v = t.GetFieldByNumber(polje);
    if (t.GetFieldType(polje) == xbfMemo)
        return t.GetMemoData(v.trimmed().toLongLong());
    return v;
}

// Prints one DBFExtractStruct entry per line and always succeeds.
int izpisiStrukturo(TXBase& t, QTextStream& out) {
    QStringList polja;
    t.DBFExtractStruct(&polja, false);
    for (const QString& p : polja)
        out << p << '\n';
    return 0;
}

// The text dump straight from the record's bytes: a million records are written as fast as a
// plain C reader writes them (a QString per value cost twice that).
int izpisiZapise(TXBase& t, std::FILE* out) {
    // Where each field sits in the raw record and the prefix written before its value.
    struct TPolje {
        QByteArray predpona; // "\tNAME="
        int odmik, dolzina;
        bool memo;
    };
    std::vector<TPolje> polja;
    // Offsets start at 1 because byte 0 of a record is the deletion flag read below. For fields
    // C10 and N12 the offsets are 1 and 11.
    int odmik = 1;
    for (int i = 1; i <= t.FieldCount(); ++i) {
        const int d = t.GetFieldSize(i);
        polja.push_back({"\t" + t.GetFieldName(i).toUtf8() + '=', odmik, d,
                         t.GetFieldType(i) == xbfMemo});
        odmik += d;
    }
    const TZnakiBajtov znaki(*t.kodnaStran());
    // Allocated once at the record length and reused for every record.
    QByteArray zapis(t.RecordLength(), '\0');
    QByteArray v;
    for (t.GotoBOF(); !t.Eof(); t.GotoNext()) {
        // Takes the record's raw bytes, so no per-field strings are built.
        t.DBFReadRecordToBuffer(zapis.data(), static_cast<int>(zapis.size()));
        v.clear();
        v += QByteArray::number(t.Recno());
        // " *" marks a deleted record and two spaces a live one, so the field columns start at the
        // same place on both.
        v += zapis[0] == '*' ? " *" : "  ";
        for (const TPolje& p : polja) {
            v += p.predpona;
            const char* z = zapis.constData() + p.odmik;
            qsizetype n = p.dolzina;
            // Only trailing padding is cut; right-aligned numeric values keep their leading
            // spaces.
            while (n > 0 && z[n - 1] == ' ')
                --n;
            // The memo text arrives already decoded as a QString, so it is escaped as UTF-8
            // instead of going through the byte table.
            if (p.memo)
                v += ubeziBesedilo(t.GetMemoData(QByteArray(z, n).trimmed().toLongLong()));
            else
                znaki.dodaj(v, z, n);
        }
        v += '\n';
        // A short write, such as a closed pipe or a full disk, stops the dump with 1, which main
        // reports.
        if (std::fwrite(v.constData(), 1, static_cast<size_t>(v.size()), out) !=
            static_cast<size_t>(v.size()))
            return 1;
    }
    // Flushing reveals errors in data still buffered after the last fwrite.
    return std::fflush(out) == 0 ? 0 : 1;
}

// A JSON string as Qt writes it (the object's own order of keys is kept by writing the members
// here: a QJsonObject would sort them).
QByteArray jsonNiz(const QString& s) {
    // Qt serialises a one-element array compactly as ["..."]; dropping the brackets leaves the
    // quoted, escaped string. For example, a"b becomes ["a\"b"] and then "a\"b".
    const QByteArray a = QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact);
    return a.mid(1, a.size() - 2);
}

// JSON: one object per record, fields in table order after "_deleted", each written as it is
// read.
int izpisiJson(TXBase& t, std::FILE* out) {
    // The ", "NAME": " prefix of each field, built once for the whole dump.
    std::vector<QByteArray> imena;
    for (int i = 1; i <= t.FieldCount(); ++i)
        imena.push_back(", " + jsonNiz(t.GetFieldName(i)) + ": ");
    QByteArray v;
    bool prvi = true;
    std::fputs("[", out);
    for (t.GotoBOF(); !t.Eof(); t.GotoNext()) {
        // Only the first object has no leading comma; each object starts on its own line, indented
        // by two spaces.
        v = prvi ? "\n  {" : ",\n  {";
        v += t.Deleted() ? "\"_deleted\": true" : "\"_deleted\": false";
        for (int i = 1; i <= t.FieldCount(); ++i)
            v += imena[static_cast<size_t>(i - 1)] + jsonNiz(vrednost(t, i));
        v += '}';
        // The result isn't checked here; ferror at the end catches any failed write.
        std::fwrite(v.constData(), 1, static_cast<size_t>(v.size()), out);
        prvi = false;
    }
    // An empty table gives "[]" on one line; otherwise the closing bracket is on its own line.
    std::fputs(prvi ? "]\n" : "\n]\n", out);
    return std::fflush(out) == 0 && !std::ferror(out) ? 0 : 1;
}

// One field of `create` as written, or the reason it cannot be made so.
QString preveriPolje(const QString& opis, QSet<QString>& imena, int& dolzinaZapisa) {
    // Compiled once. It accepts a name that starts with a letter, a one-letter type, optional
    // length digits and optional ",decimals".
    static const QRegularExpression oblika(
        QStringLiteral("^([A-Za-z][A-Za-z0-9_]*)=([A-Za-z])([0-9]+)?(?:,([0-9]+))?$"));
    const auto m = oblika.match(opis);
    if (!m.hasMatch())
        return QStringLiteral("polje '%1' ni v obliki IME=Tdolžina[,decimalke]").arg(opis);
    // The name is upper-cased before the length and duplicate checks, so "sifra" and "SIFRA" count
    // as the same field.
    const QString ime = m.captured(1).toUpper();
    if (ime.size() > 10) return QStringLiteral("ime polja '%1' je daljše od 10 znakov").arg(ime);
    if (imena.contains(ime)) return QStringLiteral("polje %1 je navedeno dvakrat").arg(ime);
    imena.insert(ime);
    const QChar tip = m.captured(2).at(0).toUpper();
    // Tells an absent length or decimal count apart from one written as 0.
    const bool imaDolzino = m.hasCaptured(3), imaDecimalke = m.hasCaptured(4);
    // A missing or overflowing number converts to 0. A length of 0 is then refused by the range
    // checks: N=N99999999999 fails as a length below 1.
    const int dolzina = m.captured(3).toInt(), decimalk = m.captured(4).toInt();
    int d = 0;
    auto napaka = [&](const QString& kaj) {
        return QStringLiteral("polje %1: %2").arg(ime, kaj);
    };
    switch (tip.unicode()) {
    case 'C':
        // Character fields are 1 to 255 long; decimals may be written only as 0.
        if (!imaDolzino || dolzina < 1 || dolzina > 255)
            return napaka(QStringLiteral("dolžina znakovnega polja je od 1 do 255"));
        if (imaDecimalke && decimalk != 0)
            return napaka(QStringLiteral("znakovno polje nima decimalk"));
        d = dolzina;
        break;
    case 'N':
        if (!imaDolzino || dolzina < 1 || dolzina > 18)
            return napaka(QStringLiteral("dolžina števila je od 1 do 18"));
        // No decimals always passes. N12,2 passes, while N3,2 is refused because 2 > 3 - 2.
        if (decimalk > 0 && decimalk > dolzina - 2)
            return napaka(QStringLiteral("decimalk je lahko največ dolžina - 2"));
        d = dolzina;
        break;
    case 'D':
    case 'L':
    case 'M': {
        // D, L and M have fixed widths of 8, 1 and 10. A given length must match: D=D8 passes and
        // D=D10 is refused.
        const int stalna = tip == u'D' ? 8 : tip == u'L' ? 1 : 10;
        if ((imaDolzino && dolzina != stalna) || (imaDecimalke && decimalk != 0))
            return napaka(QStringLiteral("polje vrste %1 ima dolžino %2").arg(tip).arg(stalna));
        d = stalna;
        break;
    }
    default:
        return napaka(QStringLiteral("neznana vrsta %1 (C, N, D, L ali M)").arg(tip));
    }
    // Only a field that passes adds its width to the running record length.
    dolzinaZapisa += d;
    return {};
}

// Checks run in order: field count, then each field (stopping at the first bad one), total record
// length, existing file, and finally creation. A bad specification exits 2; an existing or
// uncreatable table exits 1.
int ustvari(const QString& datoteka, const QStringList& polja, bool prepisi, QTextStream& err) {
    if (polja.size() > TXBase::MaxPolj) {
        err << "kvs-dbf: preveč polj (" << polja.size() << ", največ " << TXBase::MaxPolj
            << ")\n";
        return 2;
    }
    QSet<QString> imena;
    // Starts at 1 for the deletion-flag byte.
    int dolzina = 1;
    for (const QString& p : polja)
        if (const QString n = preveriPolje(p, imena, dolzina); !n.isEmpty()) {
            err << "kvs-dbf: " << n << '\n';
            return 2;
        }
    if (dolzina > TXBase::MaxDolzinaZapisa) {
        err << "kvs-dbf: zapis bi bil dolg " << dolzina << " znakov (največ "
            << TXBase::MaxDolzinaZapisa << ")\n";
        return 2;
    }
    // The existence check and the messages use the standard table name, which may differ from the
    // argument as typed.
    const QString ime = TXBase::StandardDBFName(datoteka);
    if (!prepisi && QFileInfo::exists(ime)) {
        err << "kvs-dbf: " << ime << " že obstaja (--prepisi jo nadomesti)\n";
        return 1;
    }
    TXBase t;
    // DBFCreate gets the field strings as the user wrote them, not the upper-cased names.
    if (!t.DBFCreate(datoteka, polja)) {
        err << "kvs-dbf: tabele " << ime << " ni mogoče ustvariti\n";
        return 1;
    }
    return 0;
}

// The set in a directory against its manifest: each difference on a line.
int preveriPrenos(const QString& imenik, QTextStream& out, QTextStream& err) {
    // Exits 2 when the manifest is absent (preberi returns false) or throws while being read, 1
    // when any file differs, and 0 with a count of matching files.
    TManifestPrenosa m;
    try {
        if (!m.preberi(imenik)) {
            err << "kvs-dbf: v " << imenik << " ni " << TManifestPrenosa::imeDatoteke() << '\n';
            return 2;
        }
    } catch (const std::runtime_error& e) {
        err << "kvs-dbf: " << e.what() << '\n';
        return 2;
    }
    const QStringList razlike = m.razlikeVse(imenik);
    for (const QString& r : razlike)
        out << r << '\n';
    if (razlike.isEmpty())
        out << "V redu: " << m.vnosi().size() << " datotek se ujema s "
            << TManifestPrenosa::imeDatoteke() << '\n';
    return razlike.isEmpty() ? 0 : 1;
}

} // namespace

// All option and command combinations are checked before any file is opened or created, so a bad
// line ends through napaka without touching the disk.
int main(int argc, char* argv[]) {
    zasebnaMaska(); // what the program writes is owner-only
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    err.setEncoding(QStringConverter::Utf8);
    TUkaznaVrstica u(QStringLiteral("kvs-dbf"), QString::fromUtf8(kUporaba),
                     QString::fromUtf8(kOpis));
    u.dodaj({QStringLiteral("codepage"),
             QStringLiteral("kodna stran besedil (privzeto windows-1250)"), QStringLiteral("IME")});
    u.dodaj({QStringLiteral("json"), QStringLiteral("dump kot en JSON seznam, en objekt na zapis")});
    u.dodaj({QStringLiteral("prepisi"), QStringLiteral("create nadomesti obstoječo tabelo")});
    u.p().addPositionalArgument(QStringLiteral("UKAZ"),
                                QStringLiteral("struct, dump, create ali preveri"));
    u.p().addPositionalArgument(QStringLiteral("DATOTEKA"), QStringLiteral("tabela ali mapa"));
    // A value of 0 or more means parsing already decided the outcome (help, version or an error),
    // and that value is the exit status. At least two positional arguments are required; only
    // create may have more, which is checked below.
    if (const int rc = u.razcleni(app.arguments().mid(1), 2, -1); rc >= 0) return rc;
    const QStringList a = u.argumenti();
    const QString ukaz = a[0], datoteka = a[1];
    const bool json = u.je(QStringLiteral("json"));
    const QString kodnaStran = u.vrednost(QStringLiteral("codepage"));
    if (ukaz != QLatin1String("create") && a.size() > 2)
        return u.napaka(QStringLiteral("preveč argumentov: ") + a.mid(2).join(u' '));
    if (json && ukaz != QLatin1String("dump"))
        return u.napaka(QStringLiteral("--json velja le za dump"));
    if (u.je(QStringLiteral("prepisi")) && ukaz != QLatin1String("create"))
        return u.napaka(QStringLiteral("--prepisi velja le za create"));
    // Applied before any table is opened, so struct and dump read texts in this code page.
    if (!kodnaStran.isEmpty() && !TKodnaStran::nastaviPrivzeto(kodnaStran))
        return u.napaka(QStringLiteral("neznana kodna stran: ") + kodnaStran);
    if (ukaz == QLatin1String("create")) {
        if (a.size() < 3) return u.napaka(QStringLiteral("create potrebuje vsaj eno polje"));
        return ustvari(datoteka, a.mid(2), u.je(QStringLiteral("prepisi")), err);
    }
    if (ukaz == QLatin1String("preveri")) {
        QTextStream out(stdout);
        out.setEncoding(QStringConverter::Utf8);
        return preveriPrenos(datoteka, out, err);
    }
    // An unknown command is caught only after create and preveri have been handled.
    if (ukaz != QLatin1String("struct") && ukaz != QLatin1String("dump"))
        return u.napaka(QStringLiteral("neznan ukaz: ") + ukaz);
    try {
        TXBase t;
        t.setFilename(datoteka);
        t.Open();
        int rc;
        if (ukaz == QLatin1String("struct")) {
            QTextStream out(stdout);
            out.setEncoding(QStringConverter::Utf8);
            rc = izpisiStrukturo(t, out);
        } else {
            // dump writes through stdio for speed; struct uses a UTF-8 QTextStream.
            rc = json ? izpisiJson(t, stdout) : izpisiZapise(t, stdout);
            if (rc != 0) err << "kvs-dbf: pisanje na standardni izhod ni uspelo\n";
        }
        t.Close();
        return rc;
    } catch (const EXBaseException& e) {
        // Records already dumped are flushed first, so they appear before the error message.
        std::fflush(stdout);
        // Carriage returns are replaced and whitespace collapsed, so the table error fits on one
        // line of stderr.
        err << "kvs-dbf: " << QString(e.sporocilo()).replace(QLatin1String("\r on"), QLatin1String(" on")).replace(QLatin1Char('\r'), QLatin1Char(' ')).simplified()
            << '\n';
        return 1;
    }
}
