#include "korak.h"
#include "pot.h"

#include "kontekst.h"
#include "napaka.h"
#include "nastavitve.h"
#include "poizvedba.h"
#include "storitve.h"
#include "tek.h"
#include "vrstice.h"
#include "xbase.h"

#include <QDate>
#include <QDir>
#include <QHash>
#include <QSaveFile>
#include <QStringEncoder>

#include <optional>

QDateTime casIzBesedila(const QString& besedilo) {
    // DD[.]MM[.]YYYY[ HH:MI:SS], read by hand: it runs twice for every compared row
    const QString t = besedilo.trimmed();
    const bool pike = t.size() >= 10 && t[2] == u'.' && t[5] == u'.';
    const int dolzinaDatuma = pike ? 10 : 8;
    if (t.size() != dolzinaDatuma && t.size() != dolzinaDatuma + 9) return {};
    auto stevilo = [&](int od, int n, bool& ok) {
        int v = 0;
        for (int i = od; i < od + n; ++i) {
            if (!t[i].isDigit()) ok = false;
            v = v * 10 + t[i].digitValue();
        }
        return v;
    };
    bool ok = true;
    const int dan = stevilo(0, 2, ok), mesec = stevilo(pike ? 3 : 2, 2, ok),
              leto = stevilo(pike ? 6 : 4, 4, ok);
    int ura = 0, minuta = 0, sekunda = 0;
    if (t.size() > dolzinaDatuma) {
        const int z = dolzinaDatuma;
        if (t[z] != u' ' || t[z + 3] != u':' || t[z + 6] != u':') return {};
        ura = stevilo(z + 1, 2, ok);
        minuta = stevilo(z + 4, 2, ok);
        sekunda = stevilo(z + 7, 2, ok);
    }
    const QDate d(leto, mesec, dan);
    const QTime c(ura, minuta, sekunda);
    if (!ok || !d.isValid() || !c.isValid()) return {};
    // compared only with one another: as UTC, so that no comparison asks the time zone (each
    // local time a conversion, and the C library's look at /etc/localtime)
    return QDateTime(d, c, Qt::UTC);
}

bool novejsi(const QString& datotekaCas, const QString& ciljCas) {
    const QDateTime d = casIzBesedila(datotekaCas);
    if (!d.isValid()) return false;
    const QDateTime c = casIzBesedila(ciljCas);
    return !c.isValid() || c < d;
}

bool razlicen(const QString& datotekaCas, const QString& ciljCas) {
    const QDateTime d = casIzBesedila(datotekaCas), c = casIzBesedila(ciljCas);
    if (d.isValid() != c.isValid()) return true;
    return d.isValid() ? d != c : datotekaCas.trimmed() != ciljCas.trimmed();
}

namespace {

qint64 prvaSifra(TPoizvedba& q, const QString& spremenljivka, const QString& koda) {
    q.nastavi(spremenljivka, koda);
    q.odpri();
    const qint64 r = q.eof() ? 0 : q.polje(0).celo();
    q.zapri();
    return r;
}

// The table's trigger off for the step and on again however it ends (the frame's switcher,
// recorded for a killed run): the installation's own trigger of its HOMA schema.
std::optional<TStrazaProzilcev> straza(TKVS& kvs, const TKorakTabele& k, bool samoPreverjanje) {
    if (!kvs.currTrigers || k.prozilec.isEmpty()) return std::nullopt;
    const QString lastnik =
        (kvs.currUserAsHoma.isEmpty() ? kvs.currUser : kvs.currUserAsHoma).toUpper();
    return std::optional<TStrazaProzilcev>(std::in_place, kvs, lastnik, k.tabela,
                                           QStringList{k.prozilec}, samoPreverjanje);
}

// The existing row of a step's file row: from the bulk read when it answers, else by the
// existence query. Both read the same columns after the key: the update's key, the target's
// time and user when the rule compares them.
class TObstojecaKoraka {
public:
    enum TIzid { Ni = TIskanjeVrstice::Ni, Najdena = TIskanjeVrstice::Najdena, Vec = TIskanjeVrstice::Vec };
    TObstojecaKoraka(TKVS& kvs, const TKorakTabele& k, qint64 vrsticDatoteke)
        : fK(k), fIskanje(kvs, opis(kvs, k), vrsticDatoteke) {
        fKljuc.resize(k.kljuc.size());
    }

    TIzid najdi(TXBase& t, const std::vector<qint64>& sifre) {
        for (size_t j = 0; j < fK.kljuc.size(); ++j) {
            const TKorakTabele::TKljuc& c = fK.kljuc[j];
            const qint64 n = c.polje ? 0 : sifre[static_cast<size_t>(c.iskanje)];
            // a number of 0 is no number: bound as null, it matches nothing
            fKljuc[j] = c.polje ? t.GetFieldByName(QLatin1String(c.polje))
                                : n ? QString::number(n) : QString();
        }
        return static_cast<TIzid>(fIskanje.najdi(fKljuc));
    }
    // the run wrote the row of the key last found: its next rows ask the database
    void zapisano() { fIskanje.zapisano(fKljuc); }
    QVariant kljucPopravka() const {
        if (fPopravek < 0 || stolpec(fPopravek).isEmpty()) return {};
        return stolpec(fPopravek).toLongLong();
    }
    // the rule on the found row; datum: the file's DATUMIPL field by its number
    bool posodobi(TXBase& t, int datum) const {
        if (fK.pravilo == TKorakTabele::Nikoli) return false;
        if (fK.pravilo == TKorakTabele::Vedno) return true;
        const QString datoteka = t.GetFieldByNumber(datum);
        const QString& cilj = stolpec(fCas);
        switch (fK.pravilo) {
        case TKorakTabele::Nikoli:
        case TKorakTabele::Vedno:
            break;
        case TKorakTabele::Novejsi:
            return novejsi(datoteka, cilj);
        case TKorakTabele::Razlicen:
            return razlicen(datoteka, cilj);
        case TKorakTabele::RazlicenAliUporabnik:
            return razlicen(datoteka, cilj) || t.GetFieldByName(QStringLiteral("USER_IPL")) !=
                                                   stolpec(fUporabnik);
        }
        return false;
    }

private:
    const TKorakTabele& fK;
    int fPopravek = -1, fCas = -1, fUporabnik = -1; // their places after the key
    TIskanjeVrstice fIskanje;
    std::vector<QString> fKljuc;
    const QString& stolpec(int i) const { return fIskanje.stolpci()[static_cast<size_t>(i)]; }

    // the key, then the update's key, the target's time and user when the rule compares them
    TOpisBranja opis(TKVS& kvs, const TKorakTabele& k) {
        TOpisBranja o = opisIskanja(kvs, k.tabela, {}, {});
        for (const TKorakTabele::TKljuc& c : k.kljuc) {
            TKljucNacrta kn;
            kn.ime = QLatin1String(c.stolpec);
            kn.niz = c.polje != nullptr;
            o.kljuci.push_back(kn);
        }
        const auto dodaj = [&](int& mesto, const QString& stolpec) {
            mesto = static_cast<int>(o.stolpci.size());
            o.stolpci << stolpec;
        };
        if (!k.kljucPopravka.isEmpty()) dodaj(fPopravek, k.kljucPopravka);
        if (k.pravilo != TKorakTabele::Nikoli && k.pravilo != TKorakTabele::Vedno)
            dodaj(fCas, QStringLiteral("to_char(datumipl,'DD.MM.YYYY HH24:MI:SS') datipl"));
        if (k.pravilo == TKorakTabele::RazlicenAliUporabnik)
            dodaj(fUporabnik, QStringLiteral("user_ipl"));
        o.vrstniRed = k.vrstniRed;
        // one of several rows for a key is the row's error where the step says so
        o.dvojniVprasaj = k.enaVrstica;
        return o;
    }
};

} // namespace

// A value that does not read as its number ends the run, the table named with field and value.
void TTekKorakov::vezi(const TKorakTabele& k, TPoizvedba& q, TXBase& t,
                            const std::vector<qint64>& sifre) {
    try {
        k.vezi(q, t, sifre, kvs);
    } catch (const EKVSNapaka& e) {
        throw EKVSNapaka(k.tabela + QStringLiteral(", ") + e.sporocilo());
    }
}

namespace {
std::vector<QString*> stevciKorakov(const std::vector<TKorakTabele>& koraki) {
    std::vector<QString*> r;
    for (const TKorakTabele& k : koraki)
        for (QString* p : {k.vrsta.vseh, k.vrsta.novih, k.vrsta.popr, k.vrsta.nap})
            r.push_back(p);
    return r;
}
enum { Vseh, Novih, Popr, Nap };
} // namespace

TTekKorakov::TTekKorakov(TKVS& kvs, QStringList& memo, std::vector<TXBase*> tabele,
                         std::vector<TKorakTabele>& koraki, const QString& vrstaRegistra)
    : kvs(kvs), memo(memo), fTabele(std::move(tabele)), fKoraki(koraki) {
    kvs.pKonec = false;
    fTek = std::make_unique<TTek>(kvs, stevciKorakov(koraki), Nap);
    fTek->samoPreverjanje(kvs.currSamoPreverjanje);
    fTek->vrstaRegistra(vrstaRegistra);
    const QString lastnik = QStringLiteral("HOMA.");
    for (size_t i = 0; i < koraki.size(); ++i) {
        const int b = static_cast<int>(i) * 4;
        TTabelaTeka t;
        t.ime = lastnik + koraki[i].tabela;
        t.oznaka = QStringLiteral("  ") + t.ime + QStringLiteral("  INS:");
        t.prebranih = b + Vseh;
        t.novih = b + Novih;
        t.razlicnih = b + Popr;
        t.napak = b + Nap;
        t.praznaNic = true;
        fTek->dodajTabelo(t);
    }
    fTek->pocistiStevce();
    // a failed write is a line of the report, as the missing codes are
    fTek->obNapaki([this](const QString& opis, const QString& razlog) {
        this->memo << opis + u':' + razlog;
    });
}

TTekKorakov::~TTekKorakov() = default;

void TTekKorakov::izvedi() {
    for (size_t i = 0; i < fKoraki.size() && fTek->tece(); ++i)
        korak(fKoraki[i], static_cast<int>(i));
    fTek->osveziStevce();
}

void TTekKorakov::korak(TKorakTabele& k, int i) {
    TTek& tek = *fTek;
    TXBase& t = *fTabele[k.datoteka];
    const int b = i * 4;
    auto pripravi = [&](const QString& besedilo) {
        auto q = std::make_unique<TPoizvedba>(&kvs.osOracle);
        q->sqlNastavi(zamenjave(kvs, besedilo));
        return q;
    };
    std::vector<std::unique_ptr<TPoizvedba>> iskanja;
    for (const TIskanje& o : k.iskanja)
        iskanja.push_back(pripravi(o.stavek));
    // the numbers found, kept for the step (hits only: a code missing now may come later)
    std::vector<QHash<QString, qint64>> najdene(k.iskanja.size());
    TObstojecaKoraka obst(kvs, k, t.RecordCount());
    auto strazaProzilca = straza(kvs, k, tek.samoPreverjanje()); // before the insert is prepared
    if (k.oznaka == QLatin1String("AKTIVNOSTI") && !kvs.osOracle.odprta())
        kvs.ui.sporociloOkno(QStringLiteral("NOT CONNECTED"));
    auto ins = k.vstavi.isEmpty() ? nullptr : pripravi(k.vstavi);
    auto upd = k.popravi.isEmpty() ? nullptr : pripravi(k.popravi);
    std::vector<qint64> sifre(k.iskanja.size());
    // the fields read on every row, found once
    std::vector<int> poljaIskanj;
    for (const TIskanje& o : k.iskanja)
        poljaIskanj.push_back(t.GetFieldNumberFromName(QLatin1String(o.polje)));
    const int datum = t.GetFieldNumberFromName(QStringLiteral("DATUMIPL"));
    const TPravilaNapake pravila;
    // a row that cannot be written for a reason of its own: counted and in the report
    const auto napakaVrstice = [&](const QStringList& vrstice) {
        tek.oznaciNapako();
        ++tek.stevec(b + Nap);
        tek.osveziStevce(); // the error box at once: the hook may show a message
        if (k.obManjkajocih)
            k.obManjkajocih(vrstice, t);
        else
            memo << vrstice;
    };
    tek.zacniTabelo(i, t.RecordCount());
    bool konec = true;
    for (t.GotoBOF(); !t.Eof(); t.GotoNext()) {
        if (k.preskociPrazno && t.GetFieldByName(k.preskociPrazno).isEmpty()) continue;
        if (!tek.vrstica(b + Vseh)) {
            konec = false;
            break;
        }
        QStringList manjka;
        for (size_t j = 0; j < k.iskanja.size(); ++j) {
            const TIskanje& o = k.iskanja[j];
            const QString koda = t.GetFieldByNumber(poljaIskanj[j]);
            if (o.prazenJeNull && koda.isEmpty()) {
                sifre[j] = 0;
                continue;
            }
            const auto z = najdene[j].constFind(koda);
            sifre[j] = z != najdene[j].constEnd()
                           ? z.value()
                           : prvaSifra(*iskanja[j], QLatin1String(o.spremenljivka), koda);
            if (sifre[j] != 0) najdene[j].insert(koda, sifre[j]);
            if (sifre[j] == 0) manjka << QLatin1String(o.vrstica) + koda;
        }
        if (!manjka.isEmpty()) {
            napakaVrstice(manjka);
            continue;
        }
        const TObstojecaKoraka::TIzid izid = obst.najdi(t, sifre);
        TVrsticaProtokola v;
        v.tabela = i;
        v.pravila = &pravila;
        if (izid == TObstojecaKoraka::Ni) {
            v.vrsta = TVrstaVrstice::Nova;
            v.stavek = ins.get();
            v.opis = [&k] { return k.oznaka; };
            v.vezi = [&](TPoizvedba& q) {
                vezi(k, q, t, sifre);
                return true;
            };
            v.zapisano = [&obst] { obst.zapisano(); };
            if (!ins) v.vrsta = TVrstaVrstice::Preskocena; // a table the step never inserts into
            tek.obdelaj(v);
            continue;
        }
        if (izid == TObstojecaKoraka::Vec) {
            // several target rows for one: none is overwritten with the file's one
            napakaVrstice({k.oznaka + QStringLiteral(": več laboratorijskih vrstic za HC ") +
                           t.GetFieldByName(QStringLiteral("CODE_055"))});
            continue;
        }
        if (!upd || !obst.posodobi(t, datum)) {
            tek.vrstaVrstice(TVrstaVrstice::Enaka); // nothing bound: most rows of a refresh
            continue;
        }
        v.vrsta = TVrstaVrstice::Spremenjena;
        v.stavek = upd.get();
        v.opis = [&k] { return k.oznakaPopravka.isEmpty() ? k.oznaka : k.oznakaPopravka; };
        v.vezi = [&, kljuc = obst.kljucPopravka()](TPoizvedba& q) {
            vezi(k, q, t, sifre);
            q.deklariraj(k.kljucPopravka, TTipSpremenljivke::Celo);
            q.nastavi(k.kljucPopravka, kljuc);
            return true;
        };
        v.zapisano = [&obst] { obst.zapisano(); };
        tek.obdelaj(v);
    }
    if (konec) tek.koncajTabelo(i);
    tek.osveziStevce();
    t.Close();
    if (strazaProzilca) strazaProzilca->vklopi();
}

QString potPorocila(TKVS& kvs, const QString& ime) {
    const QDir mapa(QDir(lokalnaPot(kvs.currSaveDir)).filePath(QStringLiteral("rezultati")));
    if (!mapa.exists()) QDir().mkpath(mapa.path());
    return mapa.filePath(ime);
}

void zakljuciPorocilo(TKVS& kvs, TTek& tek, QStringList& memo, const QString& porocilo,
                      const QString& datoteka, const QString& vrsta, const QStringList& dodatno,
                      const QString& konec) {
    const bool sporocila = !memo.isEmpty();
    memo << porocilo;
    const QString pot = potPorocila(kvs, datoteka);
    {
        QStringList vrstice = memo;
        vrstice << dodatno;
        QSaveFile f(pot);
        QStringEncoder e("windows-1250");
        const QByteArray b =
            e.encode(vrstice.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        if (!f.open(QIODevice::WriteOnly) || !samoLastnik(f) || f.write(b) != b.size() || !f.commit()) {
            kvs.ui.sporociloOkno(QStringLiteral("Napaka pri pisanju v LOG datoteko"));
            tek.oznaciNapako();
        }
    }
    TTek::TZakljucek z;
    z.brezSporocil = true;
    z.dnevnik = {QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")) +
                 QStringLiteral(" REFRESH ") + vrsta + QStringLiteral(" : ") + porocilo};
    tek.zakljuci(z);
    if (kvs.pAutomatika) return;
    if (sporocila)
        pokaziRezultat(kvs, pot);
    else if (!kvs.p_autoPrepare)
        kvs.ui.sporociloOkno(konec);
}

