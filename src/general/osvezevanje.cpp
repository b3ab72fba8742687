// The general refresh: the plan of a structure file and its row loop on the transfer frame.
#include "osvezevanje.h"

#include "kontekst.h"
#include "master.h"
#include "nacrt.h"
#include "napaka.h"
#include "nastavitve.h"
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
    void zapisiNeuspeh();
    QString dnevnik() const;
    void vrstica();
    bool obstaja();
    QStringList razlike();
    void vstavi();
    void popravi();
    void zakljuci();
    QString kljucDolgega(const tipKolone& k);
    QString manjkaDolgo();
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
    fStPopravi = dbf.GetFieldNumberFromName(QStringLiteral("POPRAVI"));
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
        if (!pripravi()) return zapisiNeuspeh();
        fTek->napredek(n().tabela, dbf.RecordCount());
        for (dbf.GotoBOF(); !dbf.Eof() && fTek->vrstica(Zapisov); dbf.GotoNext())
            vrstica();
        fTek->koncajVrstice();
    } catch (...) {
        zapisiNeuspeh();
        throw;
    }
    zakljuci();
}

// The journal line of the counters so far and a registry row "D", for a run that ended early;
// its own failures must not hide the one that ended the run.
void TOsvezevanjeSplosno::zapisiNeuspeh() {
    fKvs.p_napakaTeka = true;
    try {
        if (fTek) fTek->potrdi();
    } catch (const std::exception&) {
    }
    try {
        fKvs.meDyn = QStringList{dnevnik()};
        DajVLog(fKvs);
        shranivZEVOKVS(fKvs, fN ? n().tabela : fKvs.tabela, QStringLiteral("D"));
    } catch (const std::exception&) {
    }
    omogociGumbe();
}

// The journal line: today, the user, the table and the counters.
QString TOsvezevanjeSplosno::dnevnik() const {
    const auto stevec = [&](int i) { return QString::number(fTek ? fTek->stevec(i) : 0); };
    return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) +
           QStringLiteral("  REFRESH:") + u' ' + fKvs.currUser + QStringLiteral("  ") +
           (fN ? n().tabela : fKvs.tabela).toUpper() + QStringLiteral("  INS:") + stevec(Dodanih) +
           QStringLiteral("  UPD:") + stevec(Popravljenih) + QStringLiteral("  ERR:") +
           stevec(Napak);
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
    // 8. a new row
    if (!najdena) {
        fTek->vrstaVrstice(TVrstaVrstice::Nova);
        ++fTek->stevec(Novih);
        if (!fKljuc.empty()) fRez->vrstica(vrsticaKljuca(QLatin1StringView("NOVO: ")));
        if (!s.cbSamoPregled && uveljavi) vstavi();
        return;
    }
    // 9. an existing row: the compared columns
    const QStringList r = razlike();
    if (r.isEmpty()) {
        fTek->vrstaVrstice(TVrstaVrstice::Enaka);
        return;
    }
    fTek->vrstaVrstice(TVrstaVrstice::Spremenjena);
    ++fTek->stevec(Razlicnih);
    fRez->vrstica(vrsticaKljuca(QLatin1StringView("POPR: ")));
    for (const QString& v : r)
        fRez->vrstica(v);
    if (!s.cbSamoPregled && uveljavi && n().imaUpdate()) popravi();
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

void TOsvezevanjeSplosno::vstavi() {
    if (!fStevilcenje->pred()) {
        fKvs.pKonec = true;
        return;
    }
    for (size_t i = 0; i < n().stolpci.size(); ++i) {
        const TStolpecNacrta& c = n().stolpci[i];
        if (c.vInsertu || c.master >= 0)
            quInsert.nastavi(c.k.imePolja, vrednost(static_cast<int>(i), false));
    }
    fStevilcenje->nastavi(quInsert);
    fTek->zapisi(
        quInsert, Dodanih, [this] { return opisKljuca(); }, zapisiMemo(n().insert.memo));
    // the number is used up whatever the insert did: after a collision (a row entered beyond the
    // numbering, another session's insert) the next row must not run into the same number
    fStevilcenje->porabljena();
    fObstojece->zapisano(fKljuc);
}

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
    fTek->zapisi(
        quUpdate, Popravljenih, [this] { return opisKljuca(); }, zapisiMemo(n().update.memo));
    fObstojece->zapisano(fKljuc);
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
    // a check-only run is marked after the counters (the line's layout up to them unchanged)
    z.dnevnik = QStringList{dnevnik() +
                            (s.cbSamoPregled ? QStringLiteral("  SAMO PREVERJANJE") : QString())};
    omogociGumbe();
    z.vrstaRegistra = n().tabela;
    z.samoPreverjanje = s.cbSamoPregled;
    if (s.cbSamoPregled && (fTek->stevec(Novih) > 0 || fTek->stevec(Razlicnih) > 0))
        fKvs.p_razlikePreverjanja = true;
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
