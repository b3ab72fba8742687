// kvs-sql: an SQL console on an installation. Reads statements as sqlplus does (over several
// lines, ended by ";" at a line's end or by "/" alone on a line; a PL/SQL block only by "/"),
// runs them through the database layer in the system's Oracle dialect and prints each result
// as tab-separated lines with a header row.
#include "aliasi_ini.h"
#include "pot.h"
#include "napaka.h"
#include "narecje.h"
#include "odkrivanje.h"
#include "poizvedba.h"
#include "qtzaledje.h"
#include "seja.h"
#include "ukaznavrstica.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <QStringDecoder>

#include <functional>
#include <optional>

namespace {

// Quotes a field only when it holds a comma, a double quote, CR or LF, and doubles each inner
// quote. For example, say "x" becomes "say ""x""" with outer quotes, while plain text is returned
// unchanged.
QString csv(const QString& s) {
    if (!s.contains(u',') && !s.contains(u'"') && !s.contains(u'\n') && !s.contains(u'\r'))
        return s;
    return u'"' + QString(s).replace(u'"', QLatin1String("\"\"")) + u'"';
}

// Backslashes are doubled before tab, LF and CR are escaped. Otherwise the backslash added for an
// escape would be doubled too. With this order, a literal backslash followed by t comes out as \\t
// and a real tab as \t, so the two stay apart.
QString tsv(QString s) {
    s.replace(u'\\', QLatin1String("\\\\"))
        .replace(u'\t', QLatin1String("\\t"))
        .replace(u'\n', QLatin1String("\\n"));
    return s.replace(u'\r', QLatin1String("\\r"));
}

bool jeBlok(const QString& s) {
    // The \b after the keyword keeps words such as BEGINNING from matching. CREATE TABLE and
    // CREATE OR REPLACE VIEW do not match, so they end at ";" like any other statement.
    static const QRegularExpression blok(
        QStringLiteral("^(BEGIN|DECLARE|CREATE\\s+(OR\\s+REPLACE\\s+)?(PROCEDURE|FUNCTION|PACKAGE|"
                       "TRIGGER|TYPE))\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return blok.match(s.trimmed()).hasMatch();
}

// A statement's text ends with ";" outside a string literal.
bool zakljucen(const QString& s) {
    // Counting quotes tells whether the final ";" is inside a literal. An odd count means a
    // literal is still open. For example, "insert into t values ('a;" has one quote, so it keeps
    // gathering lines, while "select 'a;' from dual;" has two and is complete.
    if (!s.trimmed().endsWith(u';')) return false;
    return s.count(u'\'') % 2 == 0;
}

// The input's statements as sqlplus reads them: a statement gathers lines until ";" ends one
// (outside a literal) or "/" stands alone; a block ends only with "/"; the last one needs
// neither. A byte-order mark at the start is no part of the first statement.
void beriStavke(QFile& vhod, QStringDecoder* dekoder,
                const std::function<void(const QString&)>& izvedi) {
    QString stavek;
    bool blok = false;
    // The byte-order mark is skipped only when no code page was given, that is, when lines are
    // read as UTF-8.
    if (!dekoder && vhod.peek(3) == QByteArray("\xEF\xBB\xBF")) vhod.read(3);
    while (!vhod.atEnd()) {
        QByteArray b = vhod.readLine();
        // Both LF and CR are chopped, so CRLF input leaves no stray CR in the statement.
        while (b.endsWith('\n') || b.endsWith('\r'))
            b.chop(1);
        const QString v = dekoder ? dekoder->decode(b) : QString::fromUtf8(b);
        const QString t = v.trimmed();
        // Only the first line of a statement decides whether it is a block. Blank lines, "--"
        // comment lines and a lone "/" between statements are dropped.
        if (stavek.isEmpty()) {
            if (t.isEmpty() || t.startsWith(QLatin1String("--")) || t == QLatin1String("/"))
                continue;
            blok = jeBlok(t);
        }
        // A "/" runs whatever has gathered, block or not, and passes it untrimmed. A block
        // therefore keeps its final "end;".
        if (t == QLatin1String("/")) {
            izvedi(stavek);
            stavek.clear();
            continue;
        }
        stavek += (stavek.isEmpty() ? QString() : QStringLiteral("\n")) + v;
        // A plain statement loses its trailing ";" before it runs. A block never ends here, so the
        // semicolons inside it do not split it.
        if (!blok && zakljucen(stavek)) {
            stavek = stavek.trimmed();
            stavek.chop(1);
            izvedi(stavek);
            stavek.clear();
        }
    }
    // Text left at end of input runs as it stands, with no terminator needed.
    if (!stavek.trimmed().isEmpty()) izvedi(stavek);
}

} // namespace

int main(int argc, char** argv) {
    zasebnaMaska(); // what the program writes is owner-only
    QCoreApplication app(argc, argv);
    TUkaznaVrstica u(
        QStringLiteral("kvs-sql"),
        QStringLiteral("kvs-sql [MOŽNOSTI] ALIAS|IMENIK UPORABNIK [DATOTEKA|-]"),
        QStringLiteral(
            "Stavki kot v sqlplus: čez več vrstic, konča jih ';' na koncu vrstice ali '/' sam v\n"
            "vrstici; blok (begin ... end;) konča le '/'. Brez DATOTEKE bere standardni vhod.\n"
            "Geslo: --datoteka-gesla, KVS_GESLO ali vpis na terminalu (brez odmeva).\n"
            "Izhodni status: 0 vse izvedeno, 1 stavek ali prijava ni uspela, 2 argumenti."));
    u.dodaj({QStringLiteral("csv"), QStringLiteral("rezultati kot CSV namesto s tabulatorji")});
    u.dodaj({QStringLiteral("ini"), QStringLiteral("DURIDIR.INI z aliasi [BAZE]"),
             QStringLiteral("DURIDIR.INI")});
    u.dodaj({QStringLiteral("kodna-stran"),
             QStringLiteral("kodna stran vhoda (privzeto UTF-8; npr. windows-1250)"),
             QStringLiteral("IME")});
    u.dodaj({QStringLiteral("datoteka-gesla"),
             QStringLiteral("geslo iz prve vrstice datoteke, ki jo sme brati le lastnik"),
             QStringLiteral("DATOTEKA")});
    u.p().addPositionalArgument(QStringLiteral("ALIAS|IMENIK"),
                                QStringLiteral("baza iz [BAZE] ali mapa vgrajene namestitve"));
    u.p().addPositionalArgument(QStringLiteral("UPORABNIK"), QStringLiteral("shema prijave"));
    u.p().addPositionalArgument(QStringLiteral("DATOTEKA"),
                                QStringLiteral("stavki ('-' ali nič: standardni vhod)"),
                                QStringLiteral("[DATOTEKA]"));
    // The input must have two or three positionals. A non-negative result is the exit status for
    // help or a usage error.
    if (const int rc = u.razcleni(app.arguments().mid(1), 2, 3); rc >= 0) return rc;
    const QStringList a = u.argumenti();
    const bool naCsv = u.je(QStringLiteral("csv"));
    // The alias file is --ini if given, otherwise DURIDIR.INI in KVS_INI_DIR, otherwise
    // DURIDIR.INI beside the executable.
    const QString ini =
        u.je(QStringLiteral("ini"))
            ? u.vrednost(QStringLiteral("ini"))
            : QDir(qEnvironmentVariable("KVS_INI_DIR", QCoreApplication::applicationDirPath()))
                  .filePath(QStringLiteral("DURIDIR.INI"));
    std::optional<QStringDecoder> dekoder;
    if (u.je(QStringLiteral("kodna-stran"))) {
        const QString ime = u.vrednost(QStringLiteral("kodna-stran"));
        // QStringDecoder takes the code-page name as a C string, hence the Latin-1 conversion. An
        // unknown name is a usage error.
        dekoder.emplace(ime.toLatin1().constData());
        if (!dekoder->isValid()) return u.napaka(QStringLiteral("neznana kodna stran: ") + ime);
    }
    QTextStream err(stderr);
    QFile vhod;
    // A third positional of "-" means standard input, the same as leaving it out.
    const bool izDatoteke = a.size() == 3 && a[2] != QLatin1String("-");
    if (izDatoteke) {
        vhod.setFileName(a[2]);
        // The statement file is opened before login, so a bad path fails with status 2 before any
        // password is asked for.
        if (!vhod.open(QIODevice::ReadOnly)) {
            err << "kvs-sql: " << a[2] << ": " << vhod.errorString() << Qt::endl;
            return 2;
        }
    }
    // The backends and aliases must be registered before the session opens, because a[0] is
    // resolved as an alias from [BAZE] or as an installation directory.
    registrirajQtZaledja();
    odkrijAliase();
    naloziBaze(TAliasi::globalni(), ini);

    QString razlog;
    // The prompt uses the user in upper case. For example, user homa on DEMO gives "Geslo za
    // HOMA@DEMO: ". An empty result counts as failure, and razlog says why.
    const QString geslo =
        preberiGeslo(u.vrednost(QStringLiteral("datoteka-gesla")),
                     QStringLiteral("Geslo za %1@%2: ").arg(a[1].toUpper(), a[0]), razlog);
    if (geslo.isEmpty()) {
        err << "kvs-sql: " << razlog << Qt::endl;
        return 1;
    }
    TSeja seja;
    seja.baza = a[0];
    seja.uporabnik = a[1];
    seja.geslo = geslo;
    try {
        seja.odpri();
    } catch (const EBazaNapaka& e) {
        err << e.sporocilo() << Qt::endl;
        return 1;
    }

    // Standard input is opened only after the password has been read.
    if (!izDatoteke && !vhod.open(stdin, QIODevice::ReadOnly)) return 1;
    QTextStream out(stdout);
    // Output is always UTF-8, whatever the input code page.
    out.setEncoding(QStringConverter::Utf8);
    TPoizvedba q(&seja);
    bool napaka = false;

    // Each statement runs on its own. A database error is reported, and reading goes on with the
    // next statement. Any error makes the exit status 1.
    auto izvedi = [&](const QString& stavek) {
        if (stavek.trimmed().isEmpty()) return;
        try {
            q.sqlNastavi(stavek);
            // Variables bound for the previous statement must not carry over to this one.
            q.izbrisiSpremenljivke();
            // a block's assigned variables are declared here and printed after it
            QStringList izhodne;
            if (jeBlok(stavek)) {
                // A block's output variables are declared as strings before it runs. After it
                // runs, they are printed as a name row and a value row, ahead of any result set.
                izhodne = razcleniStavek(stavek).izhodne;
                for (const QString& ime : izhodne)
                    q.deklariraj(ime, TTipSpremenljivke::Niz);
            }
            q.izvedi();
            if (!izhodne.isEmpty()) {
                QStringList v;
                for (const QString& i : izhodne)
                    v << (naCsv ? csv(besediloVrednosti(q.spremenljivka(i)))
                                : tsv(besediloVrednosti(q.spremenljivka(i))));
                out << izhodne.join(naCsv ? u',' : u'\t') << '\n'
                    << v.join(naCsv ? u',' : u'\t') << '\n';
            }
            // A positive field count marks a statement that returned rows. DML and blocks print
            // nothing here.
            if (q.steviloPolj() > 0) {
                QStringList glava;
                for (int i = 0; i < q.steviloPolj(); ++i)
                    glava << (naCsv ? csv(q.imePolja(i)) : tsv(q.imePolja(i)));
                out << glava.join(naCsv ? u',' : u'\t') << '\n';
                for (; !q.eof(); q.naslednja()) {
                    QStringList v;
                    for (int i = 0; i < q.steviloPolj(); ++i) {
                        // Each field is read by the name the header row was built from, so values
                        // line up with the header.
                        const QString t = q.polje(q.imePolja(i)).tekst();
                        v << (naCsv ? csv(t) : tsv(t));
                    }
                    out << v.join(naCsv ? u',' : u'\t') << '\n';
                }
                q.zapri();
            }
        } catch (const EBazaNapaka& e) {
            // Rows already written to stdout are flushed first, so the error follows them when
            // both streams share a terminal.
            out.flush();
            err << e.sporocilo() << Qt::endl;
            napaka = true;
        }
    };

    // A null decoder makes beriStavke read the lines as UTF-8.
    beriStavke(vhod, dekoder ? &*dekoder : nullptr, izvedi);
    out.flush();
    // What was not committed is rolled back, as when an Oracle session ends.
    return napaka ? 1 : 0;
}
