/*
 * Reads a structure file's lines into the run context. Header lines of the form KEY=value, up to a
 * line containing STRUKTURA, set the table, the key fields and the numbering field. Each later
 * line describes one transfer column. Every named field is checked against the table's columns in
 * dba_tab_columns through one query that is built when the TABELA line is read, so fields named
 * before that line go unchecked. The filled kvs.aKolone then drives ustvariDBFStrukture, which
 * turns the column list into the empty transfer DBF.
 */
#include "struktura.h"

#include "imena.h"
#include "kontekst.h"
#include "nacrt.h"
#include "napaka.h"
#include "storitve.h"
#include "tabele.h"
#include "vrsta.h"

#include <QFile>
#include <QStringDecoder>

namespace {

// Parses a numeric item of a column line. An empty item counts as 0, while any other text that is
// not an integer raises EKVSNapaka naming the column in kaj.
int celo(const QString& t, const QString& kaj) {
    if (t.isEmpty()) return 0;
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok) throw EKVSNapaka(QStringLiteral("'%1' ni veljavno celo število (%2)").arg(t, kaj));
    return v;
}

} // namespace

QStringList beriBesedilo(const QString& pot) {
    QFile f(pot);
    if (!f.open(QIODevice::ReadOnly))
        throw EKVSNapaka(
            QStringLiteral("Datoteke %1 ni mogoče prebrati: %2").arg(pot, f.errorString()));
    // The whole file is decoded at once. Lines are split on LF and a trailing CR is chopped, so
    // both CRLF and LF files give the same lines.
    QStringDecoder d("windows-1250");
    QString v = d.decode(f.readAll());
    QStringList vrstice = v.split(u'\n');
    for (QString& x : vrstice)
        if (x.endsWith(u'\r')) x.chop(1);
    // Only one final empty line is dropped, the one a closing newline leaves; blank lines inside
    // the file are kept.
    if (!vrstice.isEmpty() && vrstice.last().isEmpty()) vrstice.removeLast();
    return vrstice;
}

int preberiStrukturnoDatoteko(TKVS& kvs, const QString& pot) {
    try {
        // Parses the lines already held in kvs.meDyn; pot serves only as the prefix of a refusal's
        // message.
        return preberiStrukturno(kvs, kvs.meDyn);
    } catch (const EKVSNapaka& e) {
        throw EKVSNapaka(pot + QStringLiteral(": ") + e.sporocilo());
    }
}

int preberiStrukturno(TKVS& kvs, const QStringList& vrstice) {
    // Every field of the record is reset first, so a file without KLJUC or AUTO leaves those empty
    // rather than keeping the previous file's values.
    for (auto& k : kvs.aKljuc)
        k = {};
    kvs.sekAuto.clear();
    kvs.poljeAuto.clear();
    kvs.tabela.clear();
    kvs.tabelaZapisana.clear();
    bool napaka = false;
    QString lastnik, tabela;
    TPoizvedba quDyn(&kvs.osOracle); // the column check of this file
    TPoizvedba& q = quDyn;
    // Counts the table's columns named ime and flags the result unless the count is exactly 1. It
    // reports each missing field in its own message box and keeps reading, so one file can report
    // several missing fields before the -1 is returned.
    auto preveri = [&](const QString& ime) {
        if (lastnik.isEmpty() && tabela.isEmpty()) return; // no TABELA line yet
        q.nastavi(QStringLiteral("kolona"), ime);
        q.odpri();
        const bool obstaja = !q.eof() && q.polje(QStringLiteral("obstaja")).celo() == 1;
        q.zapri();
        if (!obstaja) {
            kvs.ui.sporociloOkno(lastnik + u'.' + tabela + QStringLiteral("  polje: ") + ime +
                                 QStringLiteral("  NE OBSTAJA!"));
            napaka = true;
        }
    };

    qsizetype i = 0;
    // The header ends at the first line that merely contains STRUKTURA. If no such line exists, i
    // ends at the size and the column loop below never runs.
    for (; i < vrstice.size() && !vrstice[i].contains(QLatin1String("STRUKTURA")); ++i) {
        const QString& v = vrstice[i];
        const qsizetype enacaj = v.indexOf(u'=');
        const QString kljuc = enacaj < 0 ? QString() : v.left(enacaj).trimmed();
        // A line without '=' has an empty key and falls to the final else. The value is cut to 100
        // characters before substitution, and zamenjave is given a leading space, whose result is
        // trimmed again.
        const QString surovo = (enacaj < 0 ? v : v.mid(enacaj + 1)).left(100);
        const QString vrednost = zamenjave(kvs, u' ' + surovo).trimmed();
        if (kljuc == QLatin1String("TABELA")) {
            kvs.tabela = vrednost;
            // tabelaZapisana keeps the value as written, before substitution, next to the
            // substituted tabela.
            kvs.tabelaZapisana = surovo.trimmed();
            const qsizetype pika = vrednost.indexOf(u'.');
            if (pika >= 0) {
                lastnik = vrednost.left(pika).trimmed();
                // An owner prefix is split off at the first dot, and the table name is limited to
                // 30 characters. Without a dot, the owner is the current user, e.g. TABELA=X gives
                // currUser and X.
                tabela = vrednost.mid(pika + 1, 30).trimmed();
            } else {
                lastnik = kvs.currUser;
                tabela = vrednost;
            }
            preveriIme(kvs.tabela, QStringLiteral("tabela"), true);
            q.zapri();
            q.izbrisiSpremenljivke();
            // The statement is rebuilt on every TABELA line. Owner and table are bound once here;
            // only the column bind changes per check.
            q.sqlNastavi(
                QStringLiteral("select count(*) obstaja from dba_tab_columns where owner=:lastnik  "
                               "and table_name=:tabela and column_name=:kolona"));
            q.deklariraj(QStringLiteral("lastnik"), TTipSpremenljivke::Niz);
            q.deklariraj(QStringLiteral("tabela"), TTipSpremenljivke::Niz);
            q.deklariraj(QStringLiteral("kolona"), TTipSpremenljivke::Niz);
            q.nastavi(QStringLiteral("lastnik"), lastnik);
            q.nastavi(QStringLiteral("tabela"), tabela);
        } else if (kljuc == QLatin1String("KLJUC")) {
            QString ostanek = vrednost;
            // A closing comma is added so that the last entry is taken like the others.
            if (!ostanek.endsWith(u',')) ostanek += u',';
            size_t n = 0;
            while (!ostanek.isEmpty()) {
                const QString vnos = vzemiPostavko(ostanek);
                const qsizetype presl = vnos.indexOf(u' ');
                // An entry is split at its first space into a name and an upper-cased type. An
                // entry without a space still takes a key slot, with an empty name and type, and
                // is not checked.
                const QString ime = presl < 0 ? QString() : vnos.left(presl).trimmed();
                const QString tip = presl < 0 ? QString() : vnos.mid(presl + 1).trimmed().toUpper();
                // The check comes before the write, so a key list longer than aKljuc raises
                // instead of overwriting.
                if (n >= kvs.aKljuc.size())
                    throw EKVSNapaka(
                        QStringLiteral("Strukturna datoteka: več kot %1 ključnih polj.")
                            .arg(kvs.aKljuc.size()));
                if (!ime.isEmpty()) preveriIme(ime, QStringLiteral("ključ"), false);
                kvs.aKljuc[n++] = {ime, tip};
                if (!ime.isEmpty()) preveri(ime);
            }
        } else if (kljuc == QLatin1String("AUTO")) {
            const qsizetype presl = vrednost.indexOf(u' ');
            kvs.poljeAuto = (presl < 0 ? vrednost : vrednost.left(presl)).trimmed();
            // only the numbering forms the editor writes, rebuilt from their checked names
            kvs.sekAuto = stavekStevilcenja(
                presl < 0 ? QString() : vrednost.mid(presl + 1).trimmed().toUpper().left(100));
            preveriIme(kvs.poljeAuto, QStringLiteral("polje za številčenje"), false);
            preveri(kvs.poljeAuto);
        } else {
            // Any other header line, including one without '=', clears the numbering, so AUTO
            // holds only when no such line follows it.
            kvs.poljeAuto.clear();
            kvs.sekAuto.clear();
        }
    }

    for (auto& k : kvs.aKolone)
        k = {};
    int n = 0;
    int c = 1;
    // ++i skips the STRUKTURA line itself. Reading stops at the first line with an empty first
    // item or when aKolone is full, and further lines are ignored.
    for (++i; i < vrstice.size() && n < static_cast<int>(kvs.aKolone.size()); ++i) {
        QString ostanek = vrstice[i];
        tipKolone k;
        k.imePolja = vzemiPostavko(ostanek);
        if (k.imePolja.isEmpty()) break;
        preveriIme(k.imePolja, QStringLiteral("stolpec"), false);
        k.update = vzemiPostavko(ostanek);
        k.tipPolja = vzemiPostavko(ostanek).toUpper();
        k.dolzina = celo(vzemiPostavko(ostanek), k.imePolja);
        k.decMest = celo(vzemiPostavko(ostanek), k.imePolja);
        // The sixth item of a column line is read and discarded.
        vzemiPostavko(ostanek);
        k.mKolona = vzemiPostavko(ostanek);
        k.mTabela = vzemiPostavko(ostanek);
        if (!k.mKolona.isEmpty())
            preveriIme(k.mKolona, QStringLiteral("stolpec glavne tabele"), false);
        if (!k.mTabela.isEmpty()) preveriIme(k.mTabela, QStringLiteral("glavna tabela"), true);
        // pozOd is the column's 1-based start in a fixed-width record. Lengths 10 and 5 give
        // starts 1 and 11.
        k.pozOd = c;
        c += k.dolzina;
        kvs.aKolone[static_cast<size_t>(n++)] = k;
        preveri(k.imePolja);
    }
    q.zapri();
    // The count of columns read is returned only if no check failed; any missing field gives -1
    // even though aKolone is filled.
    return napaka ? -1 : n;
}

int steviloStolpcev(const TKVS& kvs) {
    return steviloImen(kvs.aKolone, static_cast<int>(kvs.aKolone.size()));
}

int steviloKljucev(const TKVS& kvs, int najvec) {
    return steviloImen(kvs.aKljuc, najvec);
}

bool ustvariDBFStrukture(TKVS& kvs, const QString& potDBF, bool detail) {
    std::vector<tipDBFStruktura> polja;
    // Only the general, non-detail DBF gets the leading one-character POPRAVI field ahead of the
    // columns.
    if (!detail) polja.push_back({QStringLiteral("POPRAVI"), QStringLiteral("C"), 1, 0});
    for (int i = 0; i < steviloStolpcev(kvs); ++i) {
        const tipKolone& k = kvs.aKolone[static_cast<size_t>(i)];
        // MEMO is renamed CLOB before either type mapping sees it.
        QString tip = k.tipPolja == QLatin1String("MEMO") ? QStringLiteral("CLOB") : k.tipPolja;
        int dolzina = k.dolzina, dec = k.decMest;
        // a master/detail table keeps dates as dates and long texts as memos
        if (detail)
            prirediTipMast(tip, dolzina, dec);
        else
            prirediTip(tip, dolzina, dec);
        polja.push_back({k.imePolja, tip, dolzina, dec});
    }
    return kreirajDBF(kvs, potDBF, polja, static_cast<int>(polja.size()));
}
