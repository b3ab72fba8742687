/*
 * Builds a refresh plan from a structure record. nacrtOsvezevanja checks every name that enters
 * statement text, then builds the columns and keys and links each key to the column of the same
 * name. It picks the master columns and the numbering mode, and last writes the insert, update,
 * existence and bulk-read texts with their variables. The column flags it sets (primerjan,
 * nastavljen, kljuc, master) are what callers read per row. TIzjava::pripravi loads a statement
 * onto a query, vrsticZaBranjeVCeloti chooses bulk or row-by-row reading, and preveriPoljaDBF
 * checks the DBF before the first write.
 */
#include "nacrt.h"

#include "imena.h"
#include "poizvedba.h"

namespace {

// Closes a to_date or to_char call opened just before it, giving the full day-and-time mask; every
// date bind and date key goes through it, so reads and writes share one text form.
const QString sDatumCas = QStringLiteral(",'DD.MM.YYYY HH24:MI:SS')");

// Gives one extra statement line that routes each MEMO column's locator out to a variable of the
// same name, e.g. {A,B} gives " returning A,B into :A,:B".
QStringList vracanje(const QStringList& memo) {
    QStringList v;
    for (const QString& m : memo)
        v << u':' + m;
    return {QStringLiteral(" returning ") + memo.join(u',') + QStringLiteral(" into ") +
            v.join(u',')};
}

} // namespace

// Copies the context's structure fields into a value of its own, so the plan is built from a
// snapshot.
TStruktura strukturaKonteksta(const TKVS& kvs) {
    return {kvs.tabela, kvs.tabelaZapisana, kvs.aKljuc, kvs.aKolone, kvs.poljeAuto, kvs.sekAuto};
}

// Closes the query and drops its old variables and text before adding the new ones, so a query
// reused for another statement keeps no stale text or binds.
void TIzjava::pripravi(TPoizvedba& q) const {
    q.zapri();
    q.izbrisiSpremenljivke();
    q.sqlPocisti();
    for (const QString& v : vrstice)
        q.sqlDodaj(v);
    for (const auto& [ime, tip] : spremenljivke)
        q.deklariraj(ime, tip);
}

// Case-insensitive linear search; the first column with the name wins.
int TNacrt::indeksStolpca(const QString& ime) const {
    for (size_t i = 0; i < stolpci.size(); ++i)
        if (stolpci[i].k.imePolja.compare(ime, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

// -1 when reading row by row is forced or there are fewer than two DBF rows to translate;
// otherwise the table is counted first.
qint64 vrsticZaBranjeVCeloti(TKVS& kvs, const QString& tabela, qint64 vrsticDBF) {
    if (kvs.p_branjePoVrsticah || vrsticDBF < 2) return -1;
    TPoizvedba q(&kvs.osOracle);
    q.sqlNastavi(QStringLiteral("select count(*) N from ") + tabela);
    q.odpri();
    const qint64 n = q.eof() ? 0 : q.polje(0).celo();
    q.zapri();
    // a read of n rows costs n / block fetches; each row of the DBF would cost one query
    if (n > kvs.p_najvecVrsticVPomnilniku || n / TKrogi::vrsticNaBlok + 2 > vrsticDBF) return -1;
    return n;
}

void preveriPoljaDBF(const TNacrt& n, TXBase& dbf) {
    for (const TStolpecNacrta& c : n.stolpci) {
        // the numbered field's value comes from the numbering, unless it is a key
        if (!n.poljeAuto.isEmpty() && c.kljuc < 0 &&
            c.k.imePolja.compare(n.poljeAuto, Qt::CaseInsensitive) == 0)
            continue;
        const int f = dbf.GetFieldNumberFromName(c.k.imePolja);
        if (f <= 0)
            throw EKVSNapaka(QStringLiteral("Tabela %1: v %2 ni polja %3.")
                                 .arg(n.tabela, dbf.Filename(), c.k.imePolja));
        // MEMO fields in the DBF carry any length, so only the field's presence is checked.
        if (dbf.GetFieldType(f) == xbfMemo) continue;
        QString tip = c.vrsta.memo ? QStringLiteral("CLOB") : c.k.tipPolja;
        int dolzina = c.k.dolzina, decimalk = c.k.decMest;
        prirediTip(tip, dolzina, decimalk);
        // a number's sign place is not required: tables made before it was added carry the
        // numbers they were prepared with
        const bool stevilo =
            c.k.tipPolja.compare(QLatin1String("NUMBER"), Qt::CaseInsensitive) == 0 ||
            c.k.tipPolja.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
        // The needed width is the mapped length, one less for a number, never more than 255; e.g.
        // a NUMBER mapped to length 10 needs 9, and an M type always needs 255.
        const int potrebno =
            std::min(tip == QLatin1String("M") ? 255 : dolzina - (stevilo ? 1 : 0), 255);
        if (dbf.GetFieldSize(f) < potrebno)
            throw EKVSNapaka(QStringLiteral("Tabela %1: polje %3 v %2 je prekratko (%4 znakov, "
                                            "stolpec potrebuje %5).")
                                 .arg(n.tabela, dbf.Filename(), c.k.imePolja)
                                 .arg(dbf.GetFieldSize(f))
                                 .arg(potrebno));
    }
}

TNacrt nacrtOsvezevanja(const TStruktura& s, const std::function<bool(const QString&)>& posodobi,
                        const std::function<void(const QString&)>& napacenTip) {
    TNacrt n;
    n.tabela = s.tabela;
    n.tabelaZapisana = s.tabelaZapisana;
    const qsizetype pika = s.tabela.indexOf(u'.');
    n.predpona = pika < 0 ? QString() : s.tabela.left(pika + 1);
    n.imeTabele = pika < 0 ? s.tabela : s.tabela.mid(pika + 1);
    n.poljeAuto = s.poljeAuto;
    n.sekAuto = s.sekAuto;
    // At most 100 columns and 5 keys are taken, even though the arrays hold 101 and 6; counting
    // stops at the first unnamed entry.
    const int nStolpcev = std::min(steviloImen(s.aKolone, 101), 100);
    const int nKljucev = steviloImen(s.aKljuc, 5);
    // names that go into statement texts are plain identifiers (checked again: the record may
    // have been filled by other means than the reader)
    preveriIme(s.tabela, QStringLiteral("tabela"), true);
    for (int i = 0; i < nStolpcev; ++i)
        preveriIme(s.aKolone[static_cast<size_t>(i)].imePolja, QStringLiteral("stolpec"), false);
    for (int j = 0; j < nKljucev; ++j)
        preveriIme(s.aKljuc[static_cast<size_t>(j)].imePolja, QStringLiteral("ključ"), false);
    if (!s.poljeAuto.isEmpty())
        preveriIme(s.poljeAuto, QStringLiteral("polje za številčenje"), false);

    auto jeAuto = [&](const QString& ime) {
        return !s.poljeAuto.isEmpty() && ime.compare(s.poljeAuto, Qt::CaseInsensitive) == 0;
    };
    for (int i = 0; i < nStolpcev; ++i) {
        TStolpecNacrta c;
        c.k = s.aKolone[static_cast<size_t>(i)];
        c.vrsta = vrstaStolpca(c.k.tipPolja, c.k.dolzina);
        // The auto field gets its value from the numbering, and MEMO text goes through the
        // returned locator, so neither is bound from the DBF in the insert.
        c.vInsertu = !jeAuto(c.k.imePolja) && !c.vrsta.memo;
        n.stolpci.push_back(c);
    }
    for (int j = 0; j < nKljucev; ++j) {
        const tipKljuc& kl = s.aKljuc[static_cast<size_t>(j)];
        TKljucNacrta k;
        k.ime = kl.imePolja;
        k.stolpec = n.indeksStolpca(kl.imePolja);
        const TVrstaStolpca v = vrstaStolpca(kl.tipPolja, 0);
        k.niz = v.kljucNiz;
        k.datum = kl.tipPolja == QLatin1String("DATE");
        // A key without a column of its name keeps stolpec -1, so it is absent from the update's
        // where list. A CHAR key records its length for padding.
        if (k.stolpec >= 0) {
            const TStolpecNacrta& c = n.stolpci[static_cast<size_t>(k.stolpec)];
            if (c.vrsta.znak) k.dopolniDo = c.k.dolzina;
            n.stolpci[static_cast<size_t>(k.stolpec)].kljuc = j;
        }
        n.kljuci.push_back(k);
    }
    // master translations: at most four columns
    for (int i = 0; i < nStolpcev && n.mastri.size() < 4; ++i) {
        TStolpecNacrta& c = n.stolpci[static_cast<size_t>(i)];
        if (c.k.mKolona.isEmpty() || c.k.mTabela.isEmpty()) continue;
        preveriIme(c.k.mKolona, QStringLiteral("stolpec glavne tabele"), false);
        preveriIme(c.k.mTabela, QStringLiteral("glavna tabela"), true);
        c.master = static_cast<int>(n.mastri.size());
        n.mastri.push_back(i);
    }
    for (TKljucNacrta& k : n.kljuci) {
        const TStolpecNacrta* c =
            k.stolpec >= 0 ? &n.stolpci[static_cast<size_t>(k.stolpec)] : nullptr;
        // The blank-tolerant range lookup is used only for a plain text key: not a date, not
        // padded to a CHAR length, and its column, if any, neither master-translated nor a date.
        k.brezPresledkov =
            k.niz && !k.datum && k.dopolniDo < 0 && (!c || (c->master < 0 && !c->vrsta.datum));
    }

    // numbering
    n.getSequence = s.sekAuto.contains(QLatin1String("GETSEQUENCE"));
    n.nextval = s.sekAuto.contains(QLatin1String("NEXTVAL"));
    if (!s.poljeAuto.isEmpty()) {
        if (n.nextval || n.getSequence)
            n.stevilcenje = TNacinStevilcenja::Sekvenca;
        else if (s.sekAuto.contains(QLatin1String("MAX(")))
            n.stevilcenje = TNacinStevilcenja::Maks;
        else
            n.napakaStevilcenja = QStringLiteral(
                "Stavek za automatično številčenje mora vsebovati NEXTVAL,GETSEQUENCE ali MAX!");
    }

    // the insert
    auto tip = [&](const TVrstaStolpca& v) {
        // An unknown type is only reported; the bind type the kind gives is still used.
        if (!v.znanTip) napacenTip(QStringLiteral("NAPAČEN TIP : ") + v.tip);
        return v.spremenljivka;
    };
    QStringList stolpciIns, vrednostiIns;
    // The auto field leads the insert and is bound as an integer the numbering fills.
    if (!s.poljeAuto.isEmpty()) {
        stolpciIns << s.poljeAuto;
        vrednostiIns << u':' + s.poljeAuto;
        n.insert.spremenljivke.emplace_back(s.poljeAuto, TTipSpremenljivke::Celo);
    }
    for (const TStolpecNacrta& c : n.stolpci) {
        if (jeAuto(c.k.imePolja)) continue;
        stolpciIns << c.k.imePolja;
        // The row is inserted with an empty CLOB; its text is written afterwards through the
        // locator that `returning` hands back.
        if (c.vrsta.memo) {
            vrednostiIns << QStringLiteral("empty_clob()");
            n.insert.memo << c.k.imePolja;
            n.insert.spremenljivke.emplace_back(c.k.imePolja, TTipSpremenljivke::Clob);
            continue;
        }
        vrednostiIns << (c.vrsta.datum ? QStringLiteral("to_date(:") + c.k.imePolja + sDatumCas
                                       : u':' + c.k.imePolja);
        n.insert.spremenljivke.emplace_back(c.k.imePolja, tip(c.vrsta));
    }
    n.insert.vrstice = {QStringLiteral("insert into ") + s.tabela,
                        QStringLiteral(" (") + stolpciIns.join(u',') + QStringLiteral(") "),
                        QStringLiteral(" values(") + vrednostiIns.join(u',') +
                            QStringLiteral(") ")};
    // The text of MEMO columns arrives in the CLOB through its locator.
    if (!n.insert.memo.isEmpty()) n.insert.vrstice << vracanje(n.insert.memo);

    // the update: columns with the U flag that are ticked; keys and the auto field are not set
    QStringList setSeznam, kljucSeznam;
    for (size_t i = 0; i < n.stolpci.size(); ++i) {
        TStolpecNacrta& c = n.stolpci[i];
        // Keys and the auto field are still compared with the database but are skipped below, so
        // they are never set by the update.
        if (c.k.update != QLatin1String("U") || !posodobi(c.k.imePolja)) continue;
        c.primerjan = true;
        n.primerjani.push_back(static_cast<int>(i));
        if (c.kljuc >= 0 || jeAuto(c.k.imePolja)) continue;
        c.nastavljen = true;
        n.nastavljeni.push_back(static_cast<int>(i));
        if (c.vrsta.memo) {
            setSeznam << c.k.imePolja + QStringLiteral("=empty_clob()");
            n.update.memo << c.k.imePolja;
            n.update.spremenljivke.emplace_back(c.k.imePolja, TTipSpremenljivke::Clob);
            continue;
        }
        setSeznam << (c.vrsta.datum
                          ? c.k.imePolja + QStringLiteral("=to_date(:") + c.k.imePolja + sDatumCas
                          : c.k.imePolja + QStringLiteral("=:") + c.k.imePolja);
        n.update.spremenljivke.emplace_back(c.k.imePolja, tip(c.vrsta));
    }
    // The where list follows column order, not key order, and only keys that are columns appear in
    // it.
    for (const TStolpecNacrta& c : n.stolpci) {
        if (c.kljuc < 0) continue;
        // a date key as the existence query reads it (bound as text it would match no row)
        kljucSeznam << (c.vrsta.datum || n.kljuci[static_cast<size_t>(c.kljuc)].datum
                            ? c.k.imePolja + QStringLiteral("=to_date(:") + c.k.imePolja + sDatumCas
                            : c.k.imePolja + QStringLiteral("=:") + c.k.imePolja);
        n.update.spremenljivke.emplace_back(c.k.imePolja, tip(c.vrsta));
    }
    // With nothing to set or no key to find the row by, the update is left empty and its variables
    // cleared, so imaUpdate() is false.
    if (!setSeznam.isEmpty() && !kljucSeznam.isEmpty()) {
        n.update.vrstice = {QStringLiteral("update ") + s.tabela,
                            QStringLiteral(" set ") + setSeznam.join(u',') + u' ',
                            QStringLiteral(" where ") + kljucSeznam.join(QStringLiteral(" and "))};
        if (!n.update.memo.isEmpty()) n.update.vrstice << vracanje(n.update.memo);
    } else {
        n.update.spremenljivke.clear();
        n.update.memo.clear();
    }

    // the existence query: a date key with its time of day reads with the full mask (the date
    // alone still does)
    // A text key the DBF carries without its trailing blanks is looked for with them too, as a
    // range the key's index can answer; the row held without them comes first.
    QStringList pogoji, izbor, red;
    // For key NAZIV this gives "NAZIV>=:NAZIV and NAZIV<:NAZIV||'!' and rtrim(NAZIV)=:NAZIV". '!'
    // sorts just above a blank, so the range holds the value with any trailing blanks, and
    // ordering by the key puts the unpadded row first.
    for (const TKljucNacrta& k : n.kljuci) {
        if (k.brezPresledkov) {
            const QString v = u':' + k.ime;
            pogoji << QStringLiteral("%1>=%2 and %1<%2||'!' and rtrim(%1)=%2").arg(k.ime, v);
            red << k.ime;
        } else {
            pogoji << (k.datum ? k.ime + QStringLiteral("=to_date(:") + k.ime + sDatumCas
                               : k.ime + QStringLiteral("=:") + k.ime);
        }
        n.obstoj.spremenljivke.emplace_back(k.ime, k.niz ? TTipSpremenljivke::Niz
                                                         : TTipSpremenljivke::Celo);
        // Date keys are selected as text in the full mask, matching the form the DBF's values are
        // bound in.
        izbor << (k.datum ? QStringLiteral("to_char(") + k.ime + sDatumCas : k.ime);
    }
    // Without keys there is neither an existence query nor a bulk read, and vseVrstice stays
    // empty.
    if (!n.kljuci.empty()) {
        n.obstoj.vrstice = {QStringLiteral("select * from ") + s.tabela +
                            QStringLiteral(" where ") + pogoji.join(QStringLiteral(" and "))};
        if (!red.isEmpty()) n.obstoj.vrstice << QStringLiteral(" order by ") + red.join(u',');
        // The bulk read lists the keys first, then the compared columns in column order.
        for (int i : n.primerjani)
            izbor << n.stolpci[static_cast<size_t>(i)].k.imePolja;
        n.vseVrstice =
            QStringLiteral("select ") + izbor.join(u',') + QStringLiteral(" from ") + s.tabela;
    }
    return n;
}
