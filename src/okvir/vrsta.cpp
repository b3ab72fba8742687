#include "vrsta.h"

#include "vrednost.h"

namespace {

bool vsebuje(const char* seznam, const QString& beseda) {
    return QLatin1String(seznam).contains(beseda);
}

} // namespace

TVrstaStolpca vrstaStolpca(const QString& tipVhod, int dolzina) {
    TVrstaStolpca o;
    const QString tip = tipVhod.toUpper();
    o.tip = tip;
    o.dolzina = dolzina;
    // the bind type: by the type word, the last rule that applies winning
    bool velja = false;
    auto pravilo = [&](bool pogoj, TTipSpremenljivke t) {
        if (!pogoj) return;
        o.spremenljivka = t;
        velja = true;
    };
    pravilo(vsebuje("CHAR,VARCHAR2", tip), TTipSpremenljivke::Niz);
    pravilo(vsebuje("INTEGER", tip), TTipSpremenljivke::Celo);
    pravilo(vsebuje("NUMBER", tip), TTipSpremenljivke::Realno);
    pravilo(tip == QLatin1String("DATE"), TTipSpremenljivke::Niz);
    pravilo(vsebuje("CLOB,BLOB", tip), TTipSpremenljivke::Niz);
    o.znanTip = velja;
    if (!velja) o.spremenljivka = TTipSpremenljivke::Niz;
    o.stevilo = vsebuje("NUMBER,INTEGER", tip);
    o.celo = tip == QLatin1String("INTEGER");
    o.datum = tip == QLatin1String("DATE");
    o.znak = tip == QLatin1String("CHAR");
    o.memo = tip == QLatin1String("MEMO");
    o.odrezi = dolzina > 0 && !o.memo;
    o.dolgo = tip == QLatin1String("VARCHAR2") || o.memo;
    o.dopolnjiv = !tip.startsWith(QLatin1String("VARCHAR"));
    o.kljucNiz = vsebuje("CHAR,VARCHAR2", tip) || vsebuje("DATE", tip);
    return o;
}

QString kljucIzBesedila(QString v, int dolzinaZnaka) {
    if (dolzinaZnaka < 0) {
        while (v.endsWith(u' '))
            v.chop(1);
        return v;
    }
    if (dolzinaZnaka > 0 && v.size() > dolzinaZnaka) v.truncate(dolzinaZnaka);
    if (v.size() < dolzinaZnaka)
        v += QString(std::min<qsizetype>(dolzinaZnaka - v.size(), 17), u' ');
    return v;
}

void prirediTip(QString& tip, int& dolzina, int& decimalk) {
    const QString t = tip.toUpper();
    if (t == QLatin1String("INTEGER") || t == QLatin1String("NUMBER")) {
        tip = QStringLiteral("C");
        if (decimalk > 0) ++dolzina; // the point
        ++dolzina;                   // the sign: -12345 in NUMBER(5) is six characters
        decimalk = 0;
    } else if (t == QLatin1String("DATE")) {
        tip = QStringLiteral("C");
        dolzina = 19;
        decimalk = 0;
    } else if (!t.isEmpty() && QStringLiteral("LONG,CLOB,BLOB").contains(t)) {
        tip = QStringLiteral("M");
        dolzina = 10;
        decimalk = 0;
    } else {
        tip = QStringLiteral("C");
    }
}

void prirediTipMast(QString& tip, int& dolzina, int& decimalk) {
    QString t = tip.toUpper();
    if (t == QLatin1String("VARCHAR2") && dolzina >= 256) t = QStringLiteral("LONG");
    if (t == QLatin1String("INTEGER") || t == QLatin1String("NUMBER")) {
        tip = QStringLiteral("C");
        if (decimalk > 0) ++dolzina; // the point
        ++dolzina;                   // the sign
        decimalk = 0;
    } else if (t == QLatin1String("DATE")) {
        tip = QStringLiteral("D");
        dolzina = 8;
        decimalk = 0;
    } else if (t.contains(QLatin1String("LONG")) || t.contains(QLatin1String("BLOB")) ||
               t == QLatin1String("CLOB") || t == QLatin1String("NCLOB")) {
        tip = QStringLiteral("M");
        dolzina = 10;
        decimalk = 0;
    } else {
        tip = QStringLiteral("C");
    }
}

QString beriVrednost(TXBase& t, int polje, TFieldType vrsta) {
    // a memo field holds its block number in the DBT
    if (vrsta == xbfMemo) return t.GetMemoData(t.GetFieldByNumber(polje).trimmed().toLongLong());
    return t.GetFieldByNumber(polje);
}

QString beriVrednost(TXBase& t, const QString& polje) {
    const int n = t.GetFieldNumberFromName(polje);
    if (n > 0) return beriVrednost(t, n, t.GetFieldType(n));
    return t.GetFieldByName(polje); // a missing field reads empty
}

void pisiVrednost(TXBase& t, int polje, TFieldType vrsta, const QString& vrednost) {
    if (vrsta == xbfMemo) {
        t.UpdateMemoData(polje, vrednost);
    } else if (vrsta == xbfDate) {
        // a D field holds the date as YYYYMMDD (the client's text would be cut to "25.03.20");
        // the time of day is not kept
        const QDateTime d = kotDatum(vrednost.trimmed());
        t.PutFieldByNumber(polje, d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")) : QString());
    } else {
        t.PutFieldByNumber(polje, vrednost);
    }
}

void pisiVrednost(TXBase& t, const QString& polje, const QString& vrednost) {
    const int n = t.GetFieldNumberFromName(polje);
    if (n <= 0) return t.PutFieldByName(polje, vrednost); // the class's own handling of a name
    pisiVrednost(t, n, t.GetFieldType(n), vrednost);
}

QString kljucDolgegaBesedila(const QString& tabelaZapisana, const QString& stolpec,
                             const QStringList& vrednostiKljucev, qint64 zapis) {
    // The table as the structure file writes it: both installations derive the same key even when
    // their schema users differ. Without key fields both directions use the DBF record number.
    if (vrednostiKljucev.isEmpty()) return tabelaZapisana + stolpec + u'#' + QString::number(zapis);
    // Every key field takes part: with the first alone, the rows that share it would overwrite
    // (and a short value remove) one another's long texts.
    return tabelaZapisana + stolpec + vrednostiKljucev.join(u'|');
}
