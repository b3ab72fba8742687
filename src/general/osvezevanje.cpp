// The general refresh: the plan of a structure file and its row loop on the transfer frame.
#include "osvezevanje.h"

#include "kontekst.h"
#include "master.h"
#include "nacrt.h"
#include "napaka.h"
#include "nastavitve.h"
#include "stevilcenje.h"
#include "storitve.h"
#include "tabele.h"
#include "tek.h"
#include "vrstice.h"

#include <QDate>

namespace {

enum { Zapisov, Novih, Razlicnih, Dodanih, Popravljenih, Napak };

// The DBF row in hand: each field decoded once, when first asked for.
class TVrsticaDBF {
public:
    TVrsticaDBF(TXBase& t, const TNacrt& n) : fT(t), fPolja(n.stolpci.size()) {
        for (size_t i = 0; i < n.stolpci.size(); ++i) {
            TPolje& p = fPolja[i];
            p.st = t.GetFieldNumberFromName(n.stolpci[i].k.imePolja);
            if (p.st > 0) p.vrsta = t.GetFieldType(p.st);
        }
    }
    void nova() {
        for (TPolje& p : fPolja)
            p.prebrano = false;
    }
    const QString& besedilo(int i) {
        TPolje& p = fPolja[static_cast<size_t>(i)];
        if (!p.prebrano) {
            p.v = p.st > 0 ? beriVrednost(fT, p.st, p.vrsta) : QString();
            p.prebrano = true;
        }
        return p.v;
    }
    TFieldType vrsta(int i) const { return fPolja[static_cast<size_t>(i)].vrsta; }

private:
    struct TPolje {
        int st = 0;
        TFieldType vrsta = xbfChar;
        QString v;
        bool prebrano = false;
    };
    TXBase& fT;
    std::vector<TPolje> fPolja;
};

} // namespace

QVariant nastaviVrednost(TKVS& kvs, const tipKolone& k, bool dopolni, const QString& kljucDolgega) {
    const int n = kvs.taDBF.GetFieldNumberFromName(k.imePolja);
    return vrednostIzBesedila(
        kvs, vrstaStolpca(k.tipPolja, k.dolzina), beriVrednost(kvs.taDBF, k.imePolja),
        n > 0 ? kvs.taDBF.GetFieldType(n) : xbfChar, dopolni, [&] { return kljucDolgega; });
}

void osveziSplosno(TKVS& kvs) {
    TabOsSplosno& s = kvs.tabOsSplosno;
    uraStart(kvs);
    QStringList napacniTipi; // shown where the statements are built
    const TNacrt n = nacrtOsvezevanja(
        strukturaKonteksta(kvs),
        [&](const QString& ime) { return IsFieldCheckedForUpdate(kvs, ime); },
        [&](const QString& m) { napacniTipi << m; });
    TPrenosVTeku tece(kvs);
    TXBase& dbf = kvs.taDBF;

    // 2. master translations (taDBF1…taDBF4); closed however the run ends
    TXBase* masterTabele[] = {&kvs.taDBF1, &kvs.taDBF2, &kvs.taDBF3, &kvs.taDBF4};
    std::vector<std::unique_ptr<TPrevodMastra>> mastri;
    struct TZapriMastre {
        std::vector<std::unique_ptr<TPrevodMastra>>& m;
        ~TZapriMastre() {
            for (auto& x : m)
                x->zapri();
        }
    } zapriMastre{mastri};
    for (int i : n.mastri) {
        mastri.push_back(std::make_unique<TPrevodMastra>(
            kvs, *masterTabele[mastri.size()], n.stolpci[static_cast<size_t>(i)].k, n.predpona));
        if (!mastri.back()->odpri()) return;
    }

    // 3.
    s.btOsSplosnoEnabled = false;
    s.btOsvPrekiniEnabled = true;
    auto omogociGumbe = [&] {
        s.btOsSplosnoEnabled = true;
        s.btOsvPrekiniEnabled = false;
    };
    TRezultat rez(kvs.currSaveDir + QStringLiteral("rezultati/") + n.imeTabele +
                  QStringLiteral(".rez"));
    rez.vrstica(QStringLiteral("TABELA :") + n.tabela);
    TTek tek(kvs,
             {&s.edOsvZapisov, &s.edOsvNovih, &s.edOsvRazlicnih, &s.edOsvDodanih,
              &s.edOsvPopravljenih, &s.edOsvNapak},
             Napak);
    tek.pocistiStevce();
    // the statements of this run
    TPoizvedba quInsert(&kvs.osOracle), quUpdate(&kvs.osOracle), quDyn(&kvs.osOracle);

    // 4. auto numbering
    if (!n.napakaStevilcenja.isEmpty()) {
        kvs.ui.sporociloOkno(n.napakaStevilcenja);
        return omogociGumbe();
    }
    TStevilcenje stevilcenje(kvs, n);
    if (!stevilcenje.zacni()) return omogociGumbe();

    // 5. statements
    for (const QString& m : napacniTipi)
        kvs.ui.sporociloOkno(m);
    n.insert.pripravi(quInsert);
    if (n.imaUpdate()) n.update.pripravi(quUpdate);
    n.obstoj.pripravi(quDyn);

    // 6. the rows
    QString pot = lokalnaPot(s.edOsvFile);
    pot.chop(4);
    dbf.Close();
    dbf.setFilename(pot);
    dbf.Open();
    TVrsticaDBF vrstica(dbf, n);
    const int stPopravi = dbf.GetFieldNumberFromName(QStringLiteral("POPRAVI"));
    // reads in bulk: the masters' keys and the table's keys with the compared columns
    for (auto& m : mastri)
        m->preberiVnaprej(dbf.RecordCount());
    TObstojeceVrstice obstojece(n);
    obstojece.preberi(kvs, dbf.RecordCount());

    const size_t nKljucev = n.kljuci.size();
    std::vector<QString> kljuc(nKljucev), prevedeno(n.stolpci.size()), staro;
    std::vector<int> staroIndeks; // the existence query's columns, found at its first opening
    // the long-text key, only for the columns that need one
    QStringList vrednostiKljucev;
    bool kljuciPrebrani = false;
    auto kljucDolgega = [&](const tipKolone& k) {
        if (!kljuciPrebrani) {
            vrednostiKljucev.clear();
            for (const TKljucNacrta& kl : n.kljuci)
                vrednostiKljucev << (kl.stolpec >= 0 ? vrstica.besedilo(kl.stolpec)
                                                     : dbf.GetFieldByName(kl.ime));
            kljuciPrebrani = true;
        }
        return kljucDolgegaBesedila(n.tabelaZapisana, k.imePolja, vrednostiKljucev, dbf.Recno());
    };
    // a column's value as its variable takes it: translated, or from the DBF text
    auto vrednost = [&](int i, bool dopolni) -> QVariant {
        const TStolpecNacrta& c = n.stolpci[static_cast<size_t>(i)];
        if (c.master >= 0) {
            const QString& p = prevedeno[static_cast<size_t>(i)];
            return p.isEmpty() ? QVariant() : QVariant(p);
        }
        return vrednostIzBesedila(kvs, c.vrsta, vrstica.besedilo(i), vrstica.vrsta(i), dopolni,
                                  [&] { return kljucDolgega(c.k); });
    };
    // a result line: the prefix and the key text (each key: a space, its name, two spaces, its
    // value); the key described for the error question
    auto vrsticaKljuca = [&](QLatin1StringView predpona) {
        QString r = predpona;
        for (size_t j = 0; j < nKljucev; ++j)
            r += u' ' + n.kljuci[j].ime + QLatin1StringView("  ") + kljuc[j];
        return r;
    };
    auto opisKljuca = [&] {
        QString r;
        for (size_t j = 0; j < nKljucev; ++j)
            r += n.kljuci[j].ime + QStringLiteral(" (") + kljuc[j] + QStringLiteral(") ");
        return r;
    };
    auto zapisiMemo = [&](const QStringList& memo) {
        return [&, memo](TPoizvedba& q) {
            for (const QString& m : memo)
                q.lokator(m).pisi(vrednost(n.indeksStolpca(m), false).toString());
        };
    };
    const auto memoIns = zapisiMemo(n.insert.memo), memoUpd = zapisiMemo(n.update.memo);

    for (dbf.GotoBOF(); !dbf.Eof() && tek.vrstica(Zapisov); dbf.GotoNext()) {
        vrstica.nova();
        kljuciPrebrani = false;
        const bool uveljavi =
            stPopravi > 0 && dbf.GetFieldByNumber(stPopravi) == QLatin1String("*");
        bool napaka = false;
        for (size_t m = 0; m < mastri.size(); ++m) {
            const int i = n.mastri[m];
            prevedeno[static_cast<size_t>(i)] = mastri[m]->prevedi(vrstica.besedilo(i), napaka);
        }
        for (size_t j = 0; j < nKljucev; ++j) {
            const TKljucNacrta& kl = n.kljuci[j];
            if (kl.stolpec >= 0 && n.stolpci[static_cast<size_t>(kl.stolpec)].master >= 0)
                kljuc[j] = prevedeno[static_cast<size_t>(kl.stolpec)];
            else
                kljuc[j] = kljucIzBesedila(kl.stolpec >= 0 ? vrstica.besedilo(kl.stolpec)
                                                           : dbf.GetFieldByName(kl.ime),
                                           kl.dopolniDo);
        }
        if (napaka) continue; // a master row that cannot be found: skipped, not an error

        // 7. found from the bulk read, or asked
        bool nov = nKljucev == 0;
        if (!nov) {
            auto odg = obstojece.aktivno() ? obstojece.poisci(kljuc, staro)
                                           : TObstojeceVrstice::TOdgovor::Vprasaj;
            if (odg == TObstojeceVrstice::TOdgovor::Vprasaj) {
                for (size_t j = 0; j < nKljucev; ++j)
                    quDyn.nastavi(static_cast<int>(j), kljuc[j]);
                quDyn.odpri();
                nov = quDyn.eof();
                if (!nov) {
                    if (staroIndeks.empty())
                        for (int i : n.primerjani)
                            staroIndeks.push_back(
                                quDyn.indeksPolja(n.stolpci[static_cast<size_t>(i)].k.imePolja));
                    staro.clear();
                    for (size_t p = 0; p < n.primerjani.size(); ++p)
                        staro.push_back(
                            staroIndeks[p] >= 0
                                ? quDyn.tekst(staroIndeks[p])
                                : quDyn
                                      .polje(n.stolpci[static_cast<size_t>(n.primerjani[p])]
                                                 .k.imePolja)
                                      .tekst());
                }
                quDyn.zapri();
            } else {
                nov = odg == TObstojeceVrstice::TOdgovor::Ni;
            }
        }
        // 8. a new row
        if (nov) {
            tek.vrstaVrstice(TVrstaVrstice::Nova);
            ++tek.stevec(Novih);
            if (nKljucev > 0) rez.vrstica(vrsticaKljuca(QLatin1StringView("NOVO: ")));
            if (s.cbSamoPregled || !uveljavi) continue;
            if (!stevilcenje.pred()) {
                kvs.pKonec = true;
                break;
            }
            for (size_t i = 0; i < n.stolpci.size(); ++i) {
                const TStolpecNacrta& c = n.stolpci[i];
                if (c.vInsertu || c.master >= 0)
                    quInsert.nastavi(c.k.imePolja, vrednost(static_cast<int>(i), false));
            }
            stevilcenje.nastavi(quInsert);
            if (tek.zapisi(quInsert, Dodanih, opisKljuca, memoIns)) stevilcenje.porabljena();
            obstojece.zapisano(kljuc);
            continue;
        }
        // 9. an existing row: the compared columns
        QStringList razlike;
        for (size_t p = 0; p < n.primerjani.size(); ++p) {
            const int i = n.primerjani[p];
            const TStolpecNacrta& c = n.stolpci[static_cast<size_t>(i)];
            const QString& st = staro[p];
            QString novo;
            bool enako;
            if (c.vrsta.datum) {
                novo = vrstica.besedilo(i);
                while (novo.endsWith(u' '))
                    novo.chop(1);
                enako = st.left(novo.size()) == novo && (novo.isEmpty() == st.isEmpty());
            } else if (c.master >= 0) {
                novo = prevedeno[static_cast<size_t>(i)];
                enako = st == novo;
            } else {
                const QString& v = vrstica.besedilo(i);
                // only a marker needs the store (and its key)
                novo = jeOznakaDolgega(v, vrstica.vrsta(i))
                           ? PreberiLongText(kvs, kljucDolgega(c.k), v, vrstica.vrsta(i))
                           : v;
                enako = st == novo;
            }
            if (!enako)
                razlike << QString(13, u' ') + c.k.imePolja + QStringLiteral("  staro:") + st +
                               QStringLiteral("  novo:") + novo;
        }
        if (razlike.isEmpty()) {
            tek.vrstaVrstice(TVrstaVrstice::Enaka);
            continue;
        }
        tek.vrstaVrstice(TVrstaVrstice::Spremenjena);
        ++tek.stevec(Razlicnih);
        rez.vrstica(vrsticaKljuca(QLatin1StringView("POPR: ")));
        for (const QString& r : razlike)
            rez.vrstica(r);
        if (s.cbSamoPregled || !uveljavi || !n.imaUpdate()) continue;
        for (int i : n.nastavljeni)
            if (!n.stolpci[static_cast<size_t>(i)].vrsta.memo)
                quUpdate.nastavi(n.stolpci[static_cast<size_t>(i)].k.imePolja, vrednost(i, false));
        // the keys: a master key by its translated value, any other from the DBF, padded
        for (const TKljucNacrta& kl : n.kljuci)
            if (kl.stolpec >= 0) quUpdate.nastavi(kl.ime, vrednost(kl.stolpec, true));
        tek.zapisi(quUpdate, Popravljenih, opisKljuca, memoUpd);
        obstojece.zapisano(kljuc);
    }
    tek.koncajVrstice();
    // 7.
    tek.potrdi();
    dbf.Close();
    tek.osveziStevce();
    const bool kajZapisano = rez.vrstic() > 1;
    const QString potRezultata = rez.pot();
    rez.zapri();
    // 8., 9. and 10.
    TTek::TZakljucek z;
    z.kajZapisano = kajZapisano;
    z.potRezultata = potRezultata;
    z.vprasanje = (s.cbSamoPregled ? QStringLiteral("Konec preverjanja tabele ")
                                   : QStringLiteral("Konec osveževanja tabele ")) +
                  n.tabela + QStringLiteral(".       PREGLED?");
    z.obvestilo = QStringLiteral("Konec osveževanja ") + n.tabela;
    z.dnevnik = QStringList{QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) +
                            QStringLiteral("  REFRESH:") + u' ' + kvs.currUser +
                            QStringLiteral("  ") + n.tabela.toUpper() + QStringLiteral("  INS:") +
                            QString::number(tek.stevec(Dodanih)) + QStringLiteral("  UPD:") +
                            QString::number(tek.stevec(Popravljenih)) + QStringLiteral("  ERR:") +
                            QString::number(tek.stevec(Napak))};
    omogociGumbe();
    z.vrstaRegistra = n.tabela;
    tek.zakljuci(z);
}
