/*
 * Makes a transfer DBF's field list from Oracle's all_tab_columns and creates the file; keeps long
 * character values in the long-text store and reads them back; writes one select row into a DBF;
 * closes the preparation tables on exit; and builds comma-separated LIKE filters. poljaIzSlovarja
 * checks a table against the DBF format's limits and generirajDBF turns its errors into a message.
 * zapisiVrstico, TDolgaBesedila and beriDolgoBesedilo build the store key from the same table
 * text, column and row key, so a value written at preparation is found at refresh.
 */
#include "generiraj.h"

#include "dolgobesedilo.h"
#include "kontekst.h"
#include "nezapisljivi.h"
#include "poizvedba.h"
#include "tabele.h"
#include "vrsta.h"

#include <QFile>

std::vector<tipDBFStruktura> poljaIzSlovarja(TKVS& kvs, const QString& lastnik,
                                             const QString& tabela) {
    TPoizvedba q(&kvs.osOracle);
    q.sqlDodaj(QStringLiteral("select * from all_tab_columns where owner=:upor and "
                              "table_name=:tabela"));
    q.sqlDodaj(QStringLiteral("order by column_id"));
    q.nastavi(QStringLiteral("upor"), lastnik);
    q.nastavi(QStringLiteral("tabela"), tabela);
    q.odpri();
    // POPRAVI (one character) leads every list, so a size of 1 after the loop means the dictionary
    // returned no columns.
    std::vector<tipDBFStruktura> polja{{QStringLiteral("POPRAVI"), QStringLiteral("C"), 1, 0}};
    for (; !q.eof(); q.naslednja()) {
        QString tip = q.polje(QStringLiteral("data_type")).tekst();
        // Precision wins when it is at least 1, otherwise data_length: NUMBER(10,2) gives 10, and
        // VARCHAR2(30), which has no precision, gives 30. prirediTip may then change type, length
        // and decimals.
        const qint64 natancnost = q.polje(QStringLiteral("data_precision")).tekst().toLongLong();
        int dolzina = static_cast<int>(
            natancnost >= 1 ? natancnost
                            : q.polje(QStringLiteral("data_length")).tekst().toLongLong());
        int decimalk = q.polje(QStringLiteral("data_scale")).tekst().toInt();
        prirediTip(tip, dolzina, decimalk);
        polja.push_back({q.polje(QStringLiteral("column_name")).tekst(), tip, dolzina, decimalk});
    }
    q.zapri();
    if (tabela == QLatin1String("PR908CXR"))
        polja.push_back({QStringLiteral("CODE_055"), QStringLiteral("C"), 10, 0});
    const QString ime = lastnik + u'.' + tabela;
    if (polja.size() == 1)
        throw EKVSNapaka(
            QStringLiteral("Tabela %1 nima stolpcev ali ni vidna: DBF ni narejen.").arg(ime));
    // the DBF's own limits: a field past them would silently lose its values
    if (polja.size() > static_cast<size_t>(TXBase::MaxPolj))
        throw EKVSNapaka(QStringLiteral("Tabela %1 ima %2 stolpcev; DBF jih lahko nosi %3.")
                             .arg(ime)
                             .arg(polja.size() - 1)
                             .arg(TXBase::MaxPolj - 1));
    int zapis = 1; // the deleted mark
    for (const tipDBFStruktura& p : polja) {
        // DBF field names hold at most 10 characters.
        if (p.polje.size() > 10)
            throw EKVSNapaka(QStringLiteral("Tabela %1: ime stolpca %2 je daljše od 10 znakov, "
                                            "ki jih nosi DBF.")
                                 .arg(ime, p.polje));
        // Each field adds its length clamped to 1..255: a 4000-character column adds 255, a zero
        // length adds 1.
        zapis += std::clamp(p.dolzina, 1, 255);
    }
    if (zapis > TXBase::MaxDolzinaZapisa)
        throw EKVSNapaka(QStringLiteral("Tabela %1: zapis DBF bi bil dolg %2 znakov (največ %3).")
                             .arg(ime)
                             .arg(zapis)
                             .arg(TXBase::MaxDolzinaZapisa));
    return polja;
}

bool generirajDBF(TKVS& kvs, const QString& lastnik, const QString& tabela) {
    std::vector<tipDBFStruktura> polja;
    try {
        polja = poljaIzSlovarja(kvs, lastnik, tabela);
    } catch (const EKVSNapaka& e) {
        kvs.ui.sporociloOkno(e.sporocilo());
        return false;
    }
    QString imenik = kvs.currSaveDir;
    // Either separator counts as a trailing one.
    if (!imenik.isEmpty() && !imenik.endsWith(u'/') && !imenik.endsWith(u'\\')) imenik += u'/';
    return kreirajDBF(kvs, imenik + tabela, polja, static_cast<int>(polja.size()));
}

QString TDolgaBesedila::zapisi(const QString& stolpec, const QString& v, const QStringList& kljuc) {
    // a short value stays in the field; only then is there nothing to store or remove
    auto [i, nov] = fImaVnose.try_emplace(stolpec, false);
    if (nov) i->second = imaKljucesPredpono(fKvs, fTabela + stolpec);
    // A short value stays in the field only while the column has no stored entries. Once it has
    // any, from an earlier preparation or a long value in this one, every value goes through
    // ShraniLongText, which lets a short value replace a stored one.
    if (v.size() < mejaDolgega(xbfChar) && !i->second) return v;
    if (v.size() >= mejaDolgega(xbfChar)) i->second = true;
    return ShraniLongText(fKvs, kljucDolgegaBesedila(fTabela, stolpec, kljuc, 0), v, xbfChar);
}

QString beriDolgoBesedilo(TKVS& kvs, const QString& tabela, const QString& stolpec,
                          const QString& v, const QStringList& kljuc, QString& razlog) {
    // A value that is not the long-text marker is the column's own value.
    if (!jeOznakaDolgega(v, xbfChar)) return v;
    const QString k = kljucDolgegaBesedila(tabela, stolpec, kljuc, 0);
    // A missing text gives an empty value and sets razlog; callers read razlog to tell this from a
    // stored empty text.
    if (!imaDolgoBesedilo(kvs, k)) {
        razlog = QStringLiteral("%1: besedila ni v ZEVOMEMO.txt (%2)").arg(stolpec, k);
        return {};
    }
    return PreberiLongText(kvs, k, v, xbfChar);
}

void zapisiVrstico(TXBase& t, TPoizvedba& q, const QStringList& polja, TDolgaBesedila& dolga,
                   TNezapisljivi& nez, qint64 zapis, const QStringList& kljuc) {
    t.AppendBlank();
    // Every row a preparation writes is marked "*".
    t.PutFieldByName(QStringLiteral("POPRAVI"), QStringLiteral("*"));
    nez.novaVrstica();
    for (const QString& p : polja) {
        const QString v = q.polje(p).tekst();
        // zapis is the row's number in its file, for the report of characters the code page lacks.
        nez.vrednost(zapis, p, v);
        t.PutFieldByName(p, dolga.zapisi(p, v, kljuc));
    }
    t.Post();
}

TIzhodPriprave::~TIzhodPriprave() {
    // The button is enabled first, so a failing Close cannot leave it disabled.
    gumb = true;
    for (TXBase* t : {&kvs.taDBF, &kvs.taDBF2, &kvs.taDBF3})
        try {
            if (t->Active()) t->Close();
        } catch (...) {
        }
}

void TFilter::nastavi(TPoizvedba& q) const {
    // Binds f1, f2, … in the order pogoj names them.
    for (int i = 0; i < vzorci.size(); ++i)
        q.nastavi(QStringLiteral("f%1").arg(i + 1), vzorci[i]);
}

TFilter filterVzorcev(const QString& besedilo, const QString& stolpec) {
    TFilter f;
    QStringList deli = besedilo.split(u',');
    // Only one trailing comma is dropped: "A,B," gives A and B, while "A,,B" keeps an empty middle
    // pattern.
    if (besedilo.endsWith(u',')) deli.removeLast(); // the closing comma the list may carry
    if (besedilo.isEmpty()) deli = {QString()};     // like '': selects nothing
    QStringList pogoji;
    for (const QString& d : deli) {
        f.vzorci << d.trimmed();
        // The placeholder number is the count of patterns so far: "A, B" on COL gives "(COL like
        // :f1 or COL like :f2)" with A and B bound.
        pogoji << stolpec + QStringLiteral(" like :f") + QString::number(f.vzorci.size());
    }
    f.pogoj = u'(' + pogoji.join(QStringLiteral(" or ")) + u')';
    return f;
}
