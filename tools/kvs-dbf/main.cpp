// kvs-dbf: look into DBF tables (and their DBT memo files) from the command line.
#include "kvs_verzija.h"
#include "manifest.h"
#include "xbase.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <stdexcept>

namespace {

const char* const kNavodila =
    "Uporaba: kvs-dbf [--codepage IME] struct DATOTEKA\n"
    "         kvs-dbf [--codepage IME] dump [--json] DATOTEKA\n"
    "         kvs-dbf create DATOTEKA POLJE=Tdolžina[,decimalke] ...\n"
    "         kvs-dbf preveri MAPA\n"
    "\n"
    "  struct   seznam polj (IME=Tdolžina,decimalke)\n"
    "  dump     vsi zapisi: oznaka brisanja in vrednosti vseh polj, memo besedila vključno\n"
    "  create   nova prazna tabela s polji (npr. SIFRA=C10 CENA=N12,2 DATUM=D TEKST=M)\n"
    "  preveri  datoteke prenosa v MAPI proti njenemu KVS_PRENOS.txt: izpiše, kar se razlikuje\n"
    "           (izhod 0 vse se ujema, 1 razlike, 2 seznama prenosa ni ali ga ni mogoče brati)\n"
    "  --json   isto kot en JSON seznam, en objekt na zapis\n"
    "  --codepage IME   kodna stran besedil (privzeto windows-1250)\n";

QString jsonNiz(const QString& s) {
    QString r;
    r.reserve(s.size() + 2);
    r += QLatin1Char('"');
    for (QChar c : s) {
        switch (c.unicode()) {
        case '"': r += QLatin1String("\\\""); break;
        case '\\': r += QLatin1String("\\\\"); break;
        case '\n': r += QLatin1String("\\n"); break;
        case '\r': r += QLatin1String("\\r"); break;
        case '\t': r += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                r += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                r += c;
        }
    }
    r += QLatin1Char('"');
    return r;
}

// Text dumps keep one record per line.
QString vrstica(const QString& s) {
    QString r = s;
    r.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    r.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    r.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    r.replace(QLatin1Char('\t'), QLatin1String("\\t"));
    return r;
}

QString vrednost(TXBase& t, int polje) {
    const QString v = t.GetFieldByNumber(polje);
    if (t.GetFieldType(polje) == xbfMemo)
        return t.GetMemoData(v.trimmed().toLongLong());
    return v;
}

int izpisiStrukturo(TXBase& t, QTextStream& out) {
    QStringList polja;
    t.DBFExtractStruct(&polja, false);
    for (const QString& p : polja)
        out << p << '\n';
    return 0;
}

int izpisiZapise(TXBase& t, QTextStream& out, bool json) {
    if (json)
        out << '[';
    bool prvi = true;
    for (t.GotoBOF(); !t.Eof(); t.GotoNext()) {
        if (json) {
            out << (prvi ? "\n  {" : ",\n  {") << "\"_deleted\": " << (t.Deleted() ? "true" : "false");
            for (int i = 1; i <= t.FieldCount(); ++i)
                out << ", " << jsonNiz(t.GetFieldName(i)) << ": " << jsonNiz(vrednost(t, i));
            out << '}';
        } else {
            out << t.Recno() << (t.Deleted() ? " *" : "  ");
            for (int i = 1; i <= t.FieldCount(); ++i)
                out << '\t' << t.GetFieldName(i) << '=' << vrstica(vrednost(t, i));
            out << '\n';
        }
        prvi = false;
    }
    if (json)
        out << (prvi ? "]\n" : "\n]\n");
    return 0;
}

// The set in a directory against its manifest: each difference on a line.
int preveriPrenos(const QString& imenik, QTextStream& out, QTextStream& err) {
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

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QTextStream err(stderr);
    QString kodnaStran, ukaz, datoteka;
    QStringList polja;
    bool json = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--codepage") && i + 1 < args.size()) {
            kodnaStran = args.at(++i);
        } else if (a.startsWith(QLatin1String("--codepage="))) {
            kodnaStran = a.mid(11);
        } else if (a == QLatin1String("--json")) {
            json = true;
        } else if (a == QLatin1String("--version")) {
            QTextStream(stdout) << "kvs-dbf " << KVS_VERZIJA << '\n';
            return 0;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            QTextStream(stdout) << kNavodila;
            return 0;
        } else if (ukaz.isEmpty()) {
            ukaz = a;
        } else if (datoteka.isEmpty()) {
            datoteka = a;
        } else if (ukaz == QLatin1String("create")) {
            polja << a;
        } else {
            err << kNavodila;
            return 2;
        }
    }
    if (ukaz == QLatin1String("create")) {
        if (datoteka.isEmpty() || polja.isEmpty()) {
            err << kNavodila;
            return 2;
        }
        TXBase t;
        if (!t.DBFCreate(datoteka, polja)) {
            err << "kvs-dbf: tabele " << datoteka << " ni mogoče ustvariti\n";
            return 1;
        }
        return 0;
    }
    if (ukaz == QLatin1String("preveri") && !datoteka.isEmpty() && !json) {
        QTextStream out(stdout);
        out.setEncoding(QStringConverter::Utf8);
        err.setEncoding(QStringConverter::Utf8);
        return preveriPrenos(datoteka, out, err);
    }
    if ((ukaz != QLatin1String("struct") && ukaz != QLatin1String("dump")) || datoteka.isEmpty() ||
        (json && ukaz != QLatin1String("dump"))) {
        err << kNavodila;
        return 2;
    }
    if (!kodnaStran.isEmpty() && !TKodnaStran::nastaviPrivzeto(kodnaStran)) {
        err << "kvs-dbf: neznana kodna stran: " << kodnaStran << '\n';
        return 2;
    }
    QTextStream out(stdout);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);
    try {
        TXBase t;
        t.setFilename(datoteka);
        t.Open();
        const int rc = ukaz == QLatin1String("struct") ? izpisiStrukturo(t, out)
                                                        : izpisiZapise(t, out, json);
        t.Close();
        return rc;
    } catch (const EXBaseException& e) {
        out.flush();
        err << "kvs-dbf: " << QString(e.sporocilo()).replace(QLatin1Char('\r'), QLatin1Char('\n'))
            << '\n';
        return 1;
    }
}
