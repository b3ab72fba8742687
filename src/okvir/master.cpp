#include "master.h"

#include "nacrt.h"
#include "tabele.h"

TPrevodMastra::TPrevodMastra(TKVS& kvs, TXBase& dbf, const tipKolone& k, const QString& predpona)
    : fKvs(kvs), fDbf(dbf), fK(k), fTabela(predpona + k.mTabela), quSeq(&kvs.osOracle) {
    quSeq.sqlNastavi(QStringLiteral("select ") + k.imePolja + QStringLiteral(" SIFRA from ") +
                     fTabela + QStringLiteral("  where ") + k.mKolona + QStringLiteral(" =:KODA"));
    quSeq.deklariraj(QStringLiteral("KODA"), TTipSpremenljivke::Niz);
}

bool TPrevodMastra::odpri() {
    QString imeDBF = fK.mTabela;
    const qsizetype pika = imeDBF.indexOf(u'.');
    if (pika >= 0) imeDBF = imeDBF.left(pika + 1);
    if (!odpriDBF(fKvs, fDbf, imeDBF, fK.imePolja)) return false;
    fPoljeKljuca = fDbf.GetFieldNumberFromName(fK.mKolona);
    return true;
}

void TPrevodMastra::preberiVnaprej(qint64 vrsticDBF) {
    const qint64 n = vrsticZaBranjeVCeloti(fKvs, fTabela, vrsticDBF);
    if (n < 0) return;
    TPoizvedba q(&fKvs.osOracle);
    q.sqlNastavi(QStringLiteral("select ") + fK.imePolja + QStringLiteral(" SIFRA, ") + fK.mKolona +
                 QStringLiteral(" KODA from ") + fTabela);
    q.odpri();
    fKode.rezerviraj(static_cast<std::size_t>(n));
    QByteArray koda, id;
    for (; !q.eof(); q.naslednja()) {
        // only keys whose text equals the database's own comparison: texts and whole numbers
        // (a number bound as text is compared as the number it spells, and a whole number's
        // text is the one spelling the client gives). Others are asked row by row.
        const int t = q.vrstaPolja(1);
        if (t != QMetaType::QString && t != QMetaType::LongLong) continue;
        koda.resize(0);
        id.resize(0);
        q.dodajBesediloUtf8(1, koda);
        q.dodajBesediloUtf8(0, id);
        fKode.dodajUtf8(koda, id); // the look-up reads the first
    }
    q.zapri();
    fVnaprej = true;
}

QString TPrevodMastra::prevedi(const QString& v, bool& napaka) {
    if (v.trimmed().isEmpty()) return {};
    // the master's DBF is read at random: its pages are let go now and then, so that a large
    // master does not stay resident (the page cache keeps them)
    if (++fIskanj % 8192 == 0) fDbf.OpustiStrani();
    if (fDbf.Seek(v, true) <= 0) {
        napaka = true;
        fRazlog = QStringLiteral("%1: ni v %2 (%3 %4)")
                      .arg(fK.imePolja, fDbf.Filename(), fK.imePolja, v.trimmed());
        return {};
    }
    const QString koda =
        fPoljeKljuca > 0 ? fDbf.GetFieldByNumber(fPoljeKljuca) : fDbf.GetFieldByName(fK.mKolona);
    QString r;
    const auto manjka = [&] {
        napaka = true;
        fRazlog = QStringLiteral("%1: ni v %2 (%3 %4)").arg(fK.imePolja, fTabela, fK.mKolona, koda);
    };
    if (fVnaprej && fKode.najdi(koda, r)) {
        if (r.isEmpty()) manjka();
        return r;
    }
    quSeq.nastavi(0, koda);
    quSeq.odpri();
    r = quSeq.eof() ? QString() : quSeq.tekst(0);
    quSeq.zapri();
    if (r.isEmpty())
        manjka();
    else if (fVnaprej)
        fKode.dodaj(koda, r); // came since the bulk read: the next rows need not ask
    return r;
}

void TPrevodMastra::zapri() {
    fDbf.Close();
}
