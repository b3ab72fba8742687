// The general refresh: the plan of a structure file and its row loop on the transfer frame.
#include "osvezevanje.h"

#include "kontekst.h"
#include "master.h"
#include "nacrt.h"
#include "napaka.h"
#include "nastavitve.h"
#include "porocilo.h"
#include "preverjanje.h"
#include "stevilcenje.h"
#include "storitve.h"
#include "tabele.h"
#include "tek.h"
#include "vrstice.h"

#include <QDate>

#include <optional>

namespace {

enum { Zapisov, Novih, Razlicnih, Dodanih, Popravljenih, Napak };

// A row that cannot be written is counted and reported without a question per row.
const TPravilaNapake brezVprasanja{QStringLiteral("NAPAKA "), tsOpozorilo, false, true, true};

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

namespace {

// One run of the general refresh: its plan, masters, statements and the row in hand.
class TOsvezevanjeSplosno {
public:
    explicit TOsvezevanjeSplosno(TKVS& kvs)
        : fKvs(kvs), s(kvs.tabOsSplosno), dbf(kvs.taDBF), quInsert(&kvs.osOracle),
          quUpdate(&kvs.osOracle), quDyn(&kvs.osOracle) {}
    ~TOsvezevanjeSplosno() {
        for (auto& m : fMastri)
            m->zapri();
    }
    void izvedi();

private:
    TKVS& fKvs;
    TabOsSplosno& s;
    TXBase& dbf;
    std::optional<TNacrt> fN;
    QStringList fNapacniTipi; // shown where the statements are built
    std::vector<std::unique_ptr<TPrevodMastra>> fMastri;
    std::optional<TRezultat> fRez;
    std::optional<TTek> fTek;
    std::optional<TStevilcenje> fStevilcenje;
    std::optional<TVrsticaDBF> fVrstica;
    std::optional<TObstojeceVrstice> fObstojece;
    // the statements of this run
    TPoizvedba quInsert, quUpdate, quDyn;
    int fStPopravi = 0;
    // the row in hand
    std::vector<QString> fKljuc, fPrevedeno, fStaro;
    std::vector<QString> fKljucVBazi; // the found row's keys as the target holds them
    QString fDvoumno; // the keys match several rows that differ in trailing blanks alone
    std::vector<int> fStaroIndeks; // the existence query's columns, found at its first opening
    QStringList fVrednostiKljucev;
    bool fKljuciPrebrani = false;

    const TNacrt& n() const { return *fN; }
    void omogociGumbe() {
        s.btOsSplosnoEnabled = true;
        s.btOsvPrekiniEnabled = false;
    }
    bool pripravi();
    void zapisiNeuspeh(bool zavrnjena);
    QString dnevnik() const;
    void vrstica();
    bool obstaja();
    QStringList razlike();
    bool vstavi();
    void popravi();
    void zakljuci();
    QString kljucDolgega(const tipKolone& k);
    QString manjkaDolgo();
    bool fStevilcenjeVzeto = false;
    std::vector<int> fDolgi; // columns whose values may come through the long-text store
    QVariant vrednost(int i, bool dopolni);
    QString vrsticaKljuca(QLatin1StringView predpona) const;
    QString opisKljuca() const;
    std::function<void(TPoizvedba&)> zapisiMemo(const QStringList& memo);
};

// Steps 2 to 6 up to the first row; false when the run ends before it (after its message).
bool TOsvezevanjeSplosno::pripravi() {
    fN.emplace(nacrtOsvezevanja(
        strukturaKonteksta(fKvs),
        [&](const QString& ime) { return IsFieldCheckedForUpdate(fKvs, ime); },
        [&](const QString& m) { fNapacniTipi << m; }));
    // 2. master translations (taDBF1…taDBF4)
    TXBase* masterTabele[] = {&fKvs.taDBF1, &fKvs.taDBF2, &fKvs.taDBF3, &fKvs.taDBF4};
    for (int i : n().mastri) {
        fMastri.push_back(std::make_unique<TPrevodMastra>(fKvs, *masterTabele[fMastri.size()],
                                                          n().stolpci[static_cast<size_t>(i)].k,
                                                          n().predpona));
        if (!fMastri.back()->odpri()) return false;
    }
    // 3.
    s.btOsSplosnoEnabled = false;
    s.btOsvPrekiniEnabled = true;
    fRez.emplace(fKvs.currSaveDir + QStringLiteral("rezultati/") + n().imeTabele +
                 QStringLiteral(".rez"));
    fRez->vrstica(QStringLiteral("TABELA :") + n().tabela);
    fTek.emplace(fKvs,
                 std::vector<QString*>{&s.edOsvZapisov, &s.edOsvNovih, &s.edOsvRazlicnih,
                                       &s.edOsvDodanih, &s.edOsvPopravljenih, &s.edOsvNapak},
                 Napak);
    fTek->pocistiStevce();
    {
        TTabelaTeka t;
        t.ime = n().tabela.toUpper();
        t.oznaka = QStringLiteral("  ") + t.ime + QStringLiteral("  INS:");
        t.prebranih = Zapisov;
        t.novih = Novih;
        t.razlicnih = Razlicnih;
        t.vstavljenih = Dodanih;
        t.popravljenih = Popravljenih;
        t.napak = Napak;
        fTek->dodajTabelo(t);
    }
    fTek->samoPreverjanje(s.cbSamoPregled);
    fTek->rezultatNapak(&*fRez, [this] { return vrsticaKljuca(QLatin1StringView("NAPAKA: ")); });
    // 4. auto numbering
    if (!n().napakaStevilcenja.isEmpty()) {
        fKvs.ui.sporociloOkno(n().napakaStevilcenja);
        omogociGumbe();
        return false;
    }
    fStevilcenje.emplace(fKvs, n());
    if (!fStevilcenje->zacni()) {
        omogociGumbe();
        return false;
    }
    // 5. statements
    for (const QString& m : fNapacniTipi)
        fKvs.ui.sporociloOkno(m);
    n().insert.pripravi(quInsert);
    if (n().imaUpdate()) n().update.pripravi(quUpdate);
    n().obstoj.pripravi(quDyn);
    // 6. the DBF, and the reads in bulk: the masters' keys, the table's keys and compared columns
    QString pot = lokalnaPot(s.edOsvFile);
    pot.chop(4);
    dbf.Close();
    dbf.setFilename(pot);
    dbf.Open();
    // the set's files as the preparation wrote them, before anything is written
    QStringList datoteke{dbf.Filename(), dbf.Filename().chopped(4) + QStringLiteral(".DBT")};
    for (TXBase* m : masterTabele)
        if (m->Active()) datoteke << m->Filename();
    if (std::any_of(n().stolpci.begin(), n().stolpci.end(),
                    [](const TStolpecNacrta& c) { return c.vrsta.dolgo; }))
        datoteke << fKvs.currSaveDir + QStringLiteral("ZEVOMEMO.txt");
    if (!preveriDatotekePrenosa(fKvs, datoteke)) {
        omogociGumbe();
        return false;
    }
    preveriPoljaDBF(n(), dbf);
    // without the mark no row may be written: a hand-made set that lacks it would "refresh"
    // every row as new or changed and write none
    fStPopravi = dbf.GetFieldNumberFromName(QStringLiteral("POPRAVI"));
    if (fStPopravi <= 0) {
        fKvs.ui.sporociloOkno(QStringLiteral("Tabela %1 nima polja POPRAVI (C 1, \"*\" dovoli "
                                             "zapis vrstice): nobene vrstice ni mogoče zapisati.")
                                  .arg(dbf.Filename()));
        omogociGumbe();
        return false;
    }
    fVrstica.emplace(dbf, n());
    for (size_t i = 0; i < n().stolpci.size(); ++i)
        if (n().stolpci[i].vrsta.dolgo) fDolgi.push_back(static_cast<int>(i));
    // a set without its long-text store: every long text would be missing (each such row is an
    // error); said once, before the rows
    if (!fDolgi.empty() && !obstajaShramba(fKvs)) {
        const QString opozorilo = QStringLiteral("Opozorilo: v %1 ni datoteke ZEVOMEMO.txt; "
                                                 "vrstice z dolgimi besedili bodo napake.")
                                      .arg(fKvs.currSaveDir);
        dodajVDnevnik(fKvs, {opozorilo}, false);
        if (!fKvs.pAutomatika || fKvs.p_paketno) fKvs.ui.sporociloOkno(opozorilo);
    }
    for (auto& m : fMastri)
        m->preberiVnaprej(dbf.RecordCount());
    fObstojece.emplace(n());
    fObstojece->preberi(fKvs, dbf.RecordCount());
    fKljuc.resize(n().kljuci.size());
    fKljucVBazi.resize(n().kljuci.size());
    fPrevedeno.resize(n().stolpci.size());
    return true;
}

void TOsvezevanjeSplosno::izvedi() {
    uraStart(fKvs);
    TPrenosVTeku tece(fKvs);
    // a run that a stopping error ends still leaves its journal line and registry row ("D")
    try {
        if (!pripravi()) return zapisiNeuspeh(true);
        fTek->zacniTabelo(0, dbf.RecordCount());
        for (dbf.GotoBOF(); !dbf.Eof() && fTek->vrstica(Zapisov); dbf.GotoNext())
            vrstica();
        if (dbf.Eof()) fTek->koncajTabelo(0);
    } catch (...) {
        zapisiNeuspeh(false);
        throw;
    }
    zakljuci();
}

// A run that ended before its first row (zavrnjena) or part-way by an error: its journal line
// with the mark and the counters so far, and a registry row "D"; its own failures must not hide
// the one that ended the run.
void TOsvezevanjeSplosno::zapisiNeuspeh(bool zavrnjena) {
    fKvs.p_napakaTeka = true;
    try {
        if (fTek && fTek->tabel() > 0) {
            fTek->potrdi();
            if (zavrnjena)
                fTek->zavrniTabelo(0, QString());
            else
                fTek->tabela(0).stanje = TTabelaTeka::Prekinjena;
            fTek->oznaciNapako();
            TTek::TZakljucek z;
            z.brezSporocil = true;
            z.vrstaRegistra = n().tabela;
            fTek->zakljuci(z);
        } else {
            // refused before the run's counters existed (the plan, a master table)
            fKvs.meDyn = QStringList{dnevnik() + QStringLiteral("  ZAVRNJENA")};
            DajVLog(fKvs);
            if (fKvs.p_porocilo) {
                TPorociloTeka::TOsvezena o;
                o.tabela = (fN ? n().tabela : fKvs.tabela).toUpper();
                o.stanje = QStringLiteral("ZAVRNJENA");
                o.samoPreverjanje = s.cbSamoPregled;
                fKvs.p_porocilo->osvezena(o);
            }
            shranivZEVOKVS(fKvs, fN ? n().tabela : fKvs.tabela, QStringLiteral("D"));
        }
    } catch (const std::exception&) {
    }
    omogociGumbe();
}

// The journal line of a run refused before its counters existed: today, the user, the table.
QString TOsvezevanjeSplosno::dnevnik() const {
    return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) +
           QStringLiteral("  REFRESH:") + u' ' + fKvs.currUser + QStringLiteral("  ") +
           (fN ? n().tabela : fKvs.tabela).toUpper() +
           QStringLiteral("  INS:0  UPD:0  ERR:0");
}

// One DBF row: translated, looked up, inserted or compared and updated.
void TOsvezevanjeSplosno::vrstica() {
    fVrstica->nova();
    fKljuciPrebrani = false;
    bool napaka = false;
    QString razlog;
    for (size_t m = 0; m < fMastri.size(); ++m) {
        const int i = n().mastri[m];
        const bool prej = napaka;
        fPrevedeno[static_cast<size_t>(i)] = fMastri[m]->prevedi(fVrstica->besedilo(i), napaka);
        if (napaka && !prej) razlog = fMastri[m]->razlog();
    }
    for (size_t j = 0; j < fKljuc.size(); ++j) {
        const TKljucNacrta& kl = n().kljuci[j];
        if (kl.stolpec >= 0 && n().stolpci[static_cast<size_t>(kl.stolpec)].master >= 0)
            fKljuc[j] = fPrevedeno[static_cast<size_t>(kl.stolpec)];
        else
            fKljuc[j] = kljucIzBesedila(kl.stolpec >= 0 ? fVrstica->besedilo(kl.stolpec)
                                                        : dbf.GetFieldByName(kl.ime),
                                        kl.dopolniDo);
    }
    // a master row that cannot be found, or a long text whose text the store lacks: the row is
    // not written (it would carry an empty value), and that is an error of it
    if (!napaka) razlog = manjkaDolgo();
    if (napaka || !razlog.isEmpty()) {
        fTek->napakaZapisa(
            razlog, [this] { return opisKljuca(); }, brezVprasanja);
        return;
    }
    const bool uveljavi = fStPopravi > 0 && dbf.GetFieldByNumber(fStPopravi) == QLatin1String("*");
    const bool najdena = obstaja();
    if (!fDvoumno.isEmpty()) {
        fTek->napakaZapisa(
            fDvoumno, [this] { return opisKljuca(); }, brezVprasanja);
        return;
    }
    TVrsticaProtokola v;
    v.opis = [this] { return opisKljuca(); };
    if (!najdena) {
        // 8. a new row
        v.vrsta = TVrstaVrstice::Nova;
        if (!fKljuc.empty()) v.rezultat << vrsticaKljuca(QLatin1StringView("NOVO: "));
        if (uveljavi) {
            v.stavek = &quInsert;
            v.vezi = [this](TPoizvedba&) { return vstavi(); };
            v.clobi = zapisiMemo(n().insert.memo);
        }
    } else {
        // 9. an existing row: the compared columns
        v.rezultat = razlike();
        if (v.rezultat.isEmpty()) {
            v.vrsta = TVrstaVrstice::Enaka;
        } else {
            v.vrsta = TVrstaVrstice::Spremenjena;
            v.rezultat.prepend(vrsticaKljuca(QLatin1StringView("POPR: ")));
            if (uveljavi && n().imaUpdate()) {
                v.stavek = &quUpdate;
                v.vezi = [this](TPoizvedba&) {
                    popravi();
                    return true;
                };
                v.clobi = zapisiMemo(n().update.memo);
            }
        }
    }
    const bool nova = v.vrsta == TVrstaVrstice::Nova;
    v.zapisano = [this] { fObstojece->zapisano(fKljuc); };
    fTek->obdelaj(v);
    // the number is used up whatever the insert did: after a collision (a row entered beyond the
    // numbering, another session's insert) the next row must not run into the same number
    if (nova && v.stavek && !fTek->samoPreverjanje() && fStevilcenjeVzeto)
        fStevilcenje->porabljena();
}

// A column's long-text marker whose text the store does not hold, described; empty when none.
QString TOsvezevanjeSplosno::manjkaDolgo() {
    for (int i : fDolgi) {
        const QString& v = fVrstica->besedilo(i);
        if (!jeOznakaDolgega(v, fVrstica->vrsta(i))) continue;
        const QString kljuc = kljucDolgega(n().stolpci[static_cast<size_t>(i)].k);
        if (!imaDolgoBesedilo(fKvs, kljuc))
            return QStringLiteral("%1: besedila ni v ZEVOMEMO.txt (%2)")
                .arg(n().stolpci[static_cast<size_t>(i)].k.imePolja, kljuc);
    }
    return {};
}

// 7. Whether the row's key is in the table, from the bulk read or asked; fStaro: its compared
// columns' texts.
bool TOsvezevanjeSplosno::obstaja() {
    fDvoumno.clear();
    if (fKljuc.empty()) return false;
    fKljucVBazi = fKljuc;
    using TOdgovor = TObstojeceVrstice::TOdgovor;
    const TOdgovor odg =
        fObstojece->aktivno() ? fObstojece->poisci(fKljuc, fStaro) : TOdgovor::Vprasaj;
    if (odg == TOdgovor::Najdena) {
        const auto& presledki = fObstojece->presledkiNajdene();
        for (size_t j = 0; j < fKljuc.size(); ++j)
            if (presledki[j] > 0) fKljucVBazi[j] += QString(presledki[j], u' ');
    }
    if (odg != TOdgovor::Vprasaj) return odg == TOdgovor::Najdena;
    for (size_t j = 0; j < fKljuc.size(); ++j)
        quDyn.nastavi(static_cast<int>(j), fKljuc[j]);
    quDyn.odpri();
    const bool najdena = !quDyn.eof();
    if (najdena) {
        // the row held exactly as the DBF has it comes first; else the one held with trailing
        // blanks, when it is the only one
        bool tocno = true;
        for (size_t j = 0; j < fKljuc.size(); ++j)
            if (n().kljuci[j].brezPresledkov) {
                fKljucVBazi[j] = quDyn.polje(n().kljuci[j].ime).tekst();
                tocno = tocno && fKljucVBazi[j] == fKljuc[j];
            }
        if (fStaroIndeks.empty())
            for (int i : n().primerjani)
                fStaroIndeks.push_back(
                    quDyn.indeksPolja(n().stolpci[static_cast<size_t>(i)].k.imePolja));
        fStaro.clear();
        for (size_t p = 0; p < n().primerjani.size(); ++p)
            fStaro.push_back(
                fStaroIndeks[p] >= 0
                    ? quDyn.tekst(fStaroIndeks[p])
                    : quDyn.polje(n().stolpci[static_cast<size_t>(n().primerjani[p])].k.imePolja)
                          .tekst());
        if (!tocno) {
            quDyn.naslednja();
            if (!quDyn.eof())
                fDvoumno = QStringLiteral(
                    "ključ ustreza več vrsticam, ki se razlikujejo le v končnih presledkih");
        }
    }
    quDyn.zapri();
    return najdena;
}

// The result lines of the compared columns that differ.
QStringList TOsvezevanjeSplosno::razlike() {
    QStringList r;
    for (size_t p = 0; p < n().primerjani.size(); ++p) {
        const int i = n().primerjani[p];
        const TStolpecNacrta& c = n().stolpci[static_cast<size_t>(i)];
        const QString& st = fStaro[p];
        QString novo;
        bool enako;
        if (c.vrsta.datum) {
            novo = fVrstica->besedilo(i);
            while (novo.endsWith(u' '))
                novo.chop(1);
            enako = st.left(novo.size()) == novo && (novo.isEmpty() == st.isEmpty());
        } else if (c.master >= 0) {
            novo = fPrevedeno[static_cast<size_t>(i)];
            enako = st == novo;
        } else {
            const QString& v = fVrstica->besedilo(i);
            // only a marker needs the store (and its key)
            novo = jeOznakaDolgega(v, fVrstica->vrsta(i))
                       ? PreberiLongText(fKvs, kljucDolgega(c.k), v, fVrstica->vrsta(i))
                       : v;
            enako = st == novo;
        }
        if (!enako)
            r << QString(13, u' ') + c.k.imePolja + QStringLiteral("  staro:") + st +
                     QStringLiteral("  novo:") + novo;
    }
    return r;
}

// The insert's binds: the number first (a numbering that fails stops the run).
bool TOsvezevanjeSplosno::vstavi() {
    fStevilcenjeVzeto = false;
    if (!fStevilcenje->pred()) {
        fKvs.pKonec = true;
        return false;
    }
    fStevilcenjeVzeto = true;
    for (size_t i = 0; i < n().stolpci.size(); ++i) {
        const TStolpecNacrta& c = n().stolpci[i];
        if (c.vInsertu || c.master >= 0)
            quInsert.nastavi(c.k.imePolja, vrednost(static_cast<int>(i), false));
    }
    fStevilcenje->nastavi(quInsert);
    return true;
}

// The update's binds.
void TOsvezevanjeSplosno::popravi() {
    for (int i : n().nastavljeni)
        if (!n().stolpci[static_cast<size_t>(i)].vrsta.memo)
            quUpdate.nastavi(n().stolpci[static_cast<size_t>(i)].k.imePolja, vrednost(i, false));
    // the keys: a master key by its translated value, a text key as the target holds it, any
    // other from the DBF, padded
    for (size_t j = 0; j < n().kljuci.size(); ++j) {
        const TKljucNacrta& kl = n().kljuci[j];
        if (kl.stolpec < 0) continue;
        quUpdate.nastavi(kl.ime,
                         kl.brezPresledkov ? QVariant(fKljucVBazi[j]) : vrednost(kl.stolpec, true));
    }
}

// Steps 7 to 10.
void TOsvezevanjeSplosno::zakljuci() {
    fTek->potrdi();
    dbf.Close();
    fTek->osveziStevce();
    TTek::TZakljucek z;
    z.kajZapisano = fRez->vrstic() > 1;
    z.potRezultata = fRez->pot();
    fRez->zapri();
    z.vprasanje = (s.cbSamoPregled ? QStringLiteral("Konec preverjanja tabele ")
                                   : QStringLiteral("Konec osveževanja tabele ")) +
                  n().tabela + QStringLiteral(".       PREGLED?");
    z.obvestilo = QStringLiteral("Konec osveževanja ") + n().tabela;
    omogociGumbe();
    z.vrstaRegistra = n().tabela;
    fTek->zakljuci(z);
}

// The long-text key of a column, only for the columns that need one.
QString TOsvezevanjeSplosno::kljucDolgega(const tipKolone& k) {
    if (!fKljuciPrebrani) {
        fVrednostiKljucev.clear();
        for (const TKljucNacrta& kl : n().kljuci)
            fVrednostiKljucev << (kl.stolpec >= 0 ? fVrstica->besedilo(kl.stolpec)
                                                  : dbf.GetFieldByName(kl.ime));
        fKljuciPrebrani = true;
    }
    return kljucDolgegaBesedila(n().tabelaZapisana, k.imePolja, fVrednostiKljucev, dbf.Recno());
}

// A column's value as its variable takes it: translated, or from the DBF text.
QVariant TOsvezevanjeSplosno::vrednost(int i, bool dopolni) {
    const TStolpecNacrta& c = n().stolpci[static_cast<size_t>(i)];
    if (c.master >= 0) {
        const QString& p = fPrevedeno[static_cast<size_t>(i)];
        return p.isEmpty() ? QVariant() : QVariant(p);
    }
    return vrednostIzBesedila(fKvs, c.vrsta, fVrstica->besedilo(i), fVrstica->vrsta(i), dopolni,
                              [&] { return kljucDolgega(c.k); });
}

// A result line: the prefix and the key text (each key: a space, its name, two spaces, its value).
QString TOsvezevanjeSplosno::vrsticaKljuca(QLatin1StringView predpona) const {
    QString r = predpona;
    for (size_t j = 0; j < fKljuc.size(); ++j)
        r += u' ' + n().kljuci[j].ime + QLatin1StringView("  ") + fKljuc[j];
    return r;
}

// The key as the error question describes it.
QString TOsvezevanjeSplosno::opisKljuca() const {
    QString r;
    for (size_t j = 0; j < fKljuc.size(); ++j)
        r += n().kljuci[j].ime + QStringLiteral(" (") + fKljuc[j] + QStringLiteral(") ");
    return r;
}

// MEMO columns' texts through their locators, after the write that set them to empty_clob().
std::function<void(TPoizvedba&)> TOsvezevanjeSplosno::zapisiMemo(const QStringList& memo) {
    if (memo.isEmpty()) return {};
    return [this, memo](TPoizvedba& q) {
        for (const QString& m : memo)
            q.lokator(m).pisi(vrednost(n().indeksStolpca(m), false).toString());
    };
}

} // namespace

void osveziSplosno(TKVS& kvs) {
    TOsvezevanjeSplosno(kvs).izvedi();
}
