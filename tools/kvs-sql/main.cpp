// kvs-sql: an SQL console on an installation. Reads statements (one per line, or a block
// ended by a line holding only "/"), runs them through the database layer in the system's
// Oracle dialect and prints each result as tab-separated lines with a header row.
#include "aliasi_ini.h"
#include "napaka.h"
#include "odkrivanje.h"
#include "poizvedba.h"
#include "qtzaledje.h"
#include "seja.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>

namespace {

void uporaba() {
    std::fputs(
        "uporaba: kvs-sql [--csv] [--ini DURIDIR.INI] ALIAS|IMENIK UPORABNIK GESLO|- [DATOTEKA]\n"
        "  GESLO '-' vzame geslo iz spremenljivke okolja KVS_GESLO.\n"
        "  Stavki: eden v vrstici; blok (begin ... end;) konča vrstica z '/'.\n",
        stderr);
}

QString csv(const QString& s) {
    if (!s.contains(u',') && !s.contains(u'"') && !s.contains(u'\n') && !s.contains(u'\r'))
        return s;
    return u'"' + QString(s).replace(u'"', QLatin1String("\"\"")) + u'"';
}

QString tsv(QString s) {
    s.replace(u'\\', QLatin1String("\\\\"))
        .replace(u'\t', QLatin1String("\\t"))
        .replace(u'\n', QLatin1String("\\n"));
    return s.replace(u'\r', QLatin1String("\\r"));
}

bool jeBlok(const QString& s) {
    const QString t = s.trimmed().toUpper();
    return t.startsWith(QLatin1String("BEGIN")) || t.startsWith(QLatin1String("DECLARE"));
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList a = app.arguments().mid(1);
    bool naCsv = false;
    QString ini = QDir(qEnvironmentVariable("KVS_INI_DIR", QCoreApplication::applicationDirPath()))
                      .filePath(QStringLiteral("DURIDIR.INI"));
    while (!a.isEmpty() && a.first().startsWith(QLatin1String("--"))) {
        const QString m = a.takeFirst();
        if (m == QLatin1String("--csv"))
            naCsv = true;
        else if (m == QLatin1String("--ini") && !a.isEmpty())
            ini = a.takeFirst();
        else {
            uporaba();
            return 2;
        }
    }
    if (a.size() < 3 || a.size() > 4) {
        uporaba();
        return 2;
    }
    registrirajQtZaledja();
    odkrijAliase();
    naloziBaze(TAliasi::globalni(), ini);

    TSeja seja;
    seja.baza = a[0];
    seja.uporabnik = a[1];
    seja.geslo = a[2] == QLatin1String("-") ? qEnvironmentVariable("KVS_GESLO") : a[2];
    QTextStream err(stderr);
    try {
        seja.odpri();
    } catch (const EBazaNapaka& e) {
        err << e.sporocilo() << Qt::endl;
        return 1;
    }

    QFile vhod;
    if (a.size() == 4) {
        vhod.setFileName(a[3]);
        if (!vhod.open(QIODevice::ReadOnly | QIODevice::Text)) {
            err << "Ne morem odpreti " << a[3] << Qt::endl;
            return 1;
        }
    } else if (!vhod.open(stdin, QIODevice::ReadOnly | QIODevice::Text)) {
        return 1;
    }
    QTextStream in(&vhod);
    in.setEncoding(QStringConverter::Utf8);
    QTextStream out(stdout);
    out.setEncoding(QStringConverter::Utf8);
    TPoizvedba q(&seja);
    bool napaka = false;

    auto izvedi = [&](const QString& stavek) {
        if (stavek.trimmed().isEmpty()) return;
        try {
            q.sqlNastavi(stavek);
            q.izbrisiSpremenljivke();
            // a block's assigned variables are declared here and printed after it
            QStringList izhodne;
            if (jeBlok(stavek)) {
                static const QRegularExpression prirejanje(
                    QStringLiteral(":\\s*([A-Za-z_][A-Za-z0-9_$#]*)\\s*:="));
                for (auto m = prirejanje.globalMatch(stavek); m.hasNext();) {
                    const QString ime = m.next().captured(1).toUpper();
                    if (!izhodne.contains(ime)) izhodne << ime;
                    q.deklariraj(ime, TTipSpremenljivke::Niz);
                }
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
            if (q.steviloPolj() > 0) {
                QStringList glava;
                for (int i = 0; i < q.steviloPolj(); ++i)
                    glava << (naCsv ? csv(q.imePolja(i)) : tsv(q.imePolja(i)));
                out << glava.join(naCsv ? u',' : u'\t') << '\n';
                for (; !q.eof(); q.naslednja()) {
                    QStringList v;
                    for (int i = 0; i < q.steviloPolj(); ++i) {
                        const QString t = q.polje(q.imePolja(i)).tekst();
                        v << (naCsv ? csv(t) : tsv(t));
                    }
                    out << v.join(naCsv ? u',' : u'\t') << '\n';
                }
                q.zapri();
            }
        } catch (const EBazaNapaka& e) {
            out.flush();
            err << e.sporocilo() << Qt::endl;
            napaka = true;
        }
    };

    QString blok;
    while (!in.atEnd()) {
        const QString vrstica = in.readLine();
        if (!blok.isEmpty()) {
            if (vrstica.trimmed() == QLatin1String("/")) {
                izvedi(blok);
                blok.clear();
            } else
                blok += u'\n' + vrstica;
            continue;
        }
        const QString t = vrstica.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1String("--")) || t == QLatin1String("/")) continue;
        if (jeBlok(t)) {
            blok = vrstica;
            continue;
        }
        izvedi(vrstica);
    }
    if (!blok.isEmpty()) izvedi(blok);
    out.flush();
    // What was not committed is rolled back, as when an Oracle session ends.
    return napaka ? 1 : 0;
}
