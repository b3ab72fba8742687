#include "vrstice.h"

#include "kontekst.h"
#include "nacrt.h"
#include "napaka.h"
#include "poizvedba.h"

#include <QDate>
#include <QHashFunctions>
#include <QTime>

#include <bit>
#include <cmath>
#include <cstring>

namespace {

qsizetype koncniPresledki(const QString& v) {
    qsizetype n = 0;
    while (n < v.size() && v[v.size() - 1 - n] == u' ')
        ++n;
    return n;
}

void dodajDelUtf8(QByteArray& b, const QByteArray& u) {
    const auto n = static_cast<std::uint32_t>(u.size());
    b.append(reinterpret_cast<const char*>(&n), sizeof n);
    b.append(u);
}

void dodajDel(QByteArray& b, const QString& v) {
    dodajDelUtf8(b, v.toUtf8());
}

// A DATE key's text as to_date(…,'DD.MM.YYYY HH24:MI:SS') reads it, in to_char's full form; empty
// when it is not one of the two forms the preparation writes (the database is asked then).
QString polniDatum(const QString& v) {
    const bool samDatum = v.size() == 10;
    if (!samDatum && v.size() != 19) return {};
    for (int i = 0; i < v.size(); ++i) {
        const QChar c = v[i];
        const bool locilo = i == 2 || i == 5 || i == 10 || i == 13 || i == 16;
        const char pricakovano = i == 10 ? ' ' : (i == 13 || i == 16) ? ':' : '.';
        if (locilo ? c != QLatin1Char(pricakovano) : !(c >= u'0' && c <= u'9')) return {};
    }
    const QDate d(v.mid(6, 4).toInt(), v.mid(3, 2).toInt(), v.left(2).toInt());
    if (!d.isValid()) return {};
    if (samDatum) return v + QStringLiteral(" 00:00:00");
    if (!QTime(v.mid(11, 2).toInt(), v.mid(14, 2).toInt(), v.mid(17, 2).toInt()).isValid())
        return {};
    return v;
}

} // namespace

TObstojeceVrstice::TObstojeceVrstice(TOpisBranja opis) : fN(std::move(opis)) {}

namespace {
TOpisBranja izNacrta(const TNacrt& n) {
    TOpisBranja o;
    o.tabela = n.tabela;
    o.vseVrstice = n.vseVrstice;
    o.kljuci = n.kljuci;
    return o;
}
} // namespace

TObstojeceVrstice::TObstojeceVrstice(const TNacrt& nacrt) : fN(izNacrta(nacrt)) {}

bool TObstojeceVrstice::kljucIzVezave(const std::vector<QString>& kljuc, QByteArray& b,
                                      std::vector<std::uint16_t>& presledki, bool& prazen) const {
    b.resize(0);
    presledki.assign(fN.kljuci.size(), 0);
    prazen = false;
    for (size_t j = 0; j < fN.kljuci.size(); ++j) {
        const TKljucNacrta& k = fN.kljuci[j];
        const QString& v = kljuc[j];
        if (v.isEmpty()) { // bound as null: equal to nothing
            prazen = true;
            return false;
        }
        if (k.datum) {
            const QString d = polniDatum(v);
            if (d.isEmpty()) return false;
            dodajDel(b, d);
        } else if (!k.niz) {
            // as the integer variable takes the text (a conversion error is the database's)
            qint64 r = 0;
            try {
                if (!celoIzVrednosti(QVariant(v), k.ime, r)) {
                    prazen = true;
                    return false;
                }
            } catch (const EBazaNapaka&) {
                return false;
            }
            dodajDel(b, QString::number(r));
        } else {
            const qsizetype p = koncniPresledki(v);
            if (p > 0xffff) return false;
            presledki[j] = static_cast<std::uint16_t>(p);
            dodajDel(b, v.left(v.size() - p));
        }
    }
    return true;
}

bool TObstojeceVrstice::preberi(TKVS& kvs, qint64 vrsticDBF) {
    fAktivno = false;
    if (fN.kljuci.empty() || fN.vseVrstice.isEmpty()) return false;
    const qint64 n = vrsticZaBranjeVCeloti(kvs, fN.tabela, vrsticDBF);
    if (n < 0) return false;
    TPoizvedba q(&kvs.osOracle);
    q.sqlNastavi(fN.vseVrstice);
    q.odpri();
    const size_t nKljucev = fN.kljuci.size();
    const int nStolpcev = q.steviloPolj() - static_cast<int>(nKljucev);
    fIndeks.assign(std::max<size_t>(1024, std::bit_ceil(static_cast<size_t>(n) * 2)), 0);
    QByteArray kljuc, vmesni;
    std::vector<std::uint16_t> presledki(nKljucev);
    for (; !q.eof(); q.naslednja()) {
        kljuc.resize(0);
        std::fill(presledki.begin(), presledki.end(), 0);
        bool ujemljiv = true; // a key that can equal a bound value at all
        for (size_t j = 0; j < nKljucev && ujemljiv; ++j) {
            const TKljucNacrta& k = fN.kljuci[j];
            const int t = q.vrstaPolja(static_cast<int>(j));
            if (t == 0) {
                ujemljiv = false;
            } else if (k.datum || k.niz) {
                // a text bound to a column that is not text is compared by conversion: not here
                if (t != QMetaType::QString) {
                    opusti();
                    q.zapri();
                    return false;
                }
                vmesni.resize(0);
                q.dodajBesediloUtf8(static_cast<int>(j), vmesni);
                qsizetype n = 0;
                while (n < vmesni.size() && vmesni[vmesni.size() - 1 - n] == ' ')
                    ++n;
                if (n > 0xffff) {
                    ujemljiv = false; // never equal to a bound value: the query would say so
                    continue;
                }
                presledki[j] = static_cast<std::uint16_t>(n);
                vmesni.chop(n);
                dodajDelUtf8(kljuc, vmesni);
            } else if (t == QMetaType::LongLong) {
                vmesni.resize(0);
                q.dodajBesediloUtf8(static_cast<int>(j), vmesni);
                dodajDelUtf8(kljuc, vmesni);
            } else if (t == QMetaType::Double) {
                const double d = q.polje(static_cast<int>(j)).vrednost().toDouble();
                // a fraction never equals a bound integer
                if (d != std::floor(d) || std::abs(d) > 9.0e15)
                    ujemljiv = false;
                else
                    dodajDel(kljuc, QString::number(static_cast<qint64>(d)));
            } else { // text compared with an integer: by conversion, not here
                opusti();
                q.zapri();
                return false;
            }
        }
        if (!ujemljiv) continue;
        const std::size_t h = qHash(QByteArrayView(kljuc));
        if (const std::int64_t z = najdi(kljuc, h); z >= 0) {
            // the query would read the first; keep the first. Held again with other trailing
            // blanks: which of them a DBF key means, the database decides.
            if (fN.dvojniVprasaj ||
                std::memcmp(presledkiZapisa(static_cast<std::uint64_t>(z)), presledki.data(),
                            nKljucev * sizeof(std::uint16_t)) != 0)
                oznaci(static_cast<std::uint64_t>(z));
            continue;
        }
        zacniZapis(kljuc, presledki, 0);
        // each column's text straight into the record, its length before it
        for (int i = 0; i < nStolpcev; ++i) {
            const qsizetype mesto = fZapis.size();
            fZapis.append(4, '\0');
            q.dodajBesediloUtf8(static_cast<int>(nKljucev) + i, fZapis);
            const auto d = static_cast<std::uint32_t>(fZapis.size() - mesto - 4);
            std::memcpy(fZapis.data() + mesto, &d, sizeof d);
        }
        std::uint64_t odmik;
        if (!koncajZapis(odmik) || static_cast<qint64>(fVrstic) >= kvs.p_najvecVrsticVPomnilniku) {
            // grew past the budget while it was read: every row asks the database
            opusti();
            q.zapri();
            return false;
        }
        vstavi(h, odmik);
    }
    q.zapri();
    fAktivno = true;
    return true;
}

// A slot: the record's offset + 1 above 24 bits of the key's hash (other bits than those that
// choose the slot), so that a look-up reads the slot and, on a likely match, the record alone.
namespace {
constexpr std::uint64_t slot(std::uint64_t odmik, std::size_t h) {
    return ((odmik + 1) << 24) | ((h >> 32) & 0xffffff);
}
} // namespace

std::int64_t TObstojeceVrstice::najdi(QByteArrayView kljuc, std::size_t h) const {
    if (fIndeks.empty()) return -1;
    const size_t maska = fIndeks.size() - 1;
    const std::uint64_t drobec = (h >> 32) & 0xffffff;
    for (size_t i = h & maska;; i = (i + 1) & maska) {
        const std::uint64_t r = fIndeks[i];
        if (r == 0) return -1;
        if ((r & 0xffffff) != drobec) continue;
        const std::uint64_t odmik = (r >> 24) - 1;
        const char* p = naslov(odmik) + glava;
        std::uint32_t dk;
        std::memcpy(&dk, p, sizeof dk);
        if (dk == static_cast<std::uint32_t>(kljuc.size()) &&
            std::memcmp(p + sizeof dk, kljuc.data(), dk) == 0)
            return static_cast<std::int64_t>(odmik);
    }
}

void TObstojeceVrstice::vstavi(std::size_t h, std::uint64_t odmik) {
    if ((fVrstic + 1) * 2 > fIndeks.size())
        povecajIndeks(std::max<size_t>(1024, fIndeks.size() * 2));
    ++fVrstic;
    const size_t maska = fIndeks.size() - 1;
    size_t i = h & maska;
    while (fIndeks[i] != 0)
        i = (i + 1) & maska;
    fIndeks[i] = slot(odmik, h);
}

void TObstojeceVrstice::povecajIndeks(std::size_t reze) {
    std::vector<std::uint64_t> nov(reze, 0);
    const size_t maska = nov.size() - 1;
    for (const std::uint64_t r : fIndeks) {
        if (r == 0) continue;
        const char* p = naslov((r >> 24) - 1) + glava;
        std::uint32_t dk;
        std::memcpy(&dk, p, sizeof dk);
        size_t i = qHash(QByteArrayView(p + sizeof dk, dk)) & maska;
        while (nov[i] != 0)
            i = (i + 1) & maska;
        nov[i] = r;
    }
    fIndeks.swap(nov);
}

// A record: its length after the first four bytes, the written mark, the key, its blanks, the
// columns. It is built in fZapis, then copied into the current block.
void TObstojeceVrstice::zacniZapis(const QByteArray& kljuc,
                                   const std::vector<std::uint16_t>& presledki,
                                   std::uint8_t staro) {
    fZapis.resize(0);
    const char g[5] = {0, 0, 0, 0, static_cast<char>(staro)};
    fZapis.append(g, sizeof g);
    const auto dk = static_cast<std::uint32_t>(kljuc.size());
    fZapis.append(reinterpret_cast<const char*>(&dk), sizeof dk);
    fZapis.append(kljuc);
    fZapis.append(reinterpret_cast<const char*>(presledki.data()),
                  static_cast<qsizetype>(presledki.size() * sizeof(std::uint16_t)));
}

// Blocks are filled, never moved: no copy of what is read, no doubling of a growing block.
bool TObstojeceVrstice::koncajZapis(std::uint64_t& odmik) {
    const auto d = static_cast<std::uint32_t>(fZapis.size() - 4);
    std::memcpy(fZapis.data(), &d, sizeof d);
    if (fBloki.empty() || fBloki.back().capacity() - fBloki.back().size() < fZapis.size()) {
        if (fBloki.size() >= 255) return false; // the offsets' room (and far past the budget)
        fBloki.emplace_back();
        fBloki.back().reserve(std::max<qsizetype>(velikostBloka, fZapis.size()));
    }
    QByteArray& blok = fBloki.back();
    odmik = (static_cast<std::uint64_t>(fBloki.size() - 1) << 32) |
            static_cast<std::uint64_t>(blok.size());
    blok.append(fZapis);
    return true;
}

const char* TObstojeceVrstice::naslov(std::uint64_t odmik) const {
    return fBloki[odmik >> 32].constData() + (odmik & 0xffffffffu);
}

const char* TObstojeceVrstice::presledkiZapisa(std::uint64_t odmik) const {
    const char* p = naslov(odmik) + glava;
    std::uint32_t d;
    std::memcpy(&d, p, sizeof d);
    return p + sizeof d + d;
}

void TObstojeceVrstice::oznaci(std::uint64_t odmik) {
    fBloki[odmik >> 32].data()[(odmik & 0xffffffffu) + 4] = 1;
}

void TObstojeceVrstice::opusti() {
    fBloki = {};
    fIndeks = {};
    fVrstic = 0;
    fAktivno = false;
}

TObstojeceVrstice::TOdgovor TObstojeceVrstice::poisci(const std::vector<QString>& kljuc,
                                                      std::vector<QString>& stolpci) const {
    // the key's buffers keep their room from row to row
    QByteArray& b = fKljucIskanja;
    std::vector<std::uint16_t>& presledki = fPresledkiIskanja;
    bool prazen = false;
    if (!kljucIzVezave(kljuc, b, presledki, prazen))
        return prazen ? TOdgovor::Ni : TOdgovor::Vprasaj;
    // Texts are found without their trailing blanks: no comparison the database may use (exact,
    // or blank-padded for CHAR) finds a row the hash misses. A hit is certain only with the
    // same trailing blanks as well; otherwise the database decides.
    const std::int64_t z = najdi(b, qHash(QByteArrayView(b)));
    if (z < 0) return TOdgovor::Ni;
    const char* p = naslov(static_cast<std::uint64_t>(z));
    std::uint32_t d;
    std::memcpy(&d, p, sizeof d);
    const char* konec = p + 4 + d;
    if (p[4]) return TOdgovor::Vprasaj; // written by the run
    p += glava;
    std::memcpy(&d, p, sizeof d);
    p += sizeof d + d;
    // other trailing blanks: the row only when the DBF cannot carry them
    fPresledkiNajdene.resize(presledki.size());
    std::memcpy(fPresledkiNajdene.data(), p, presledki.size() * sizeof(std::uint16_t));
    for (size_t j = 0; j < presledki.size(); ++j)
        if (fPresledkiNajdene[j] != presledki[j] &&
            !(fN.kljuci[j].brezPresledkov && presledki[j] == 0))
            return TOdgovor::Vprasaj;
    p += presledki.size() * sizeof(std::uint16_t);
    stolpci.resize(0);
    while (p < konec) {
        std::memcpy(&d, p, sizeof d);
        p += sizeof d;
        stolpci.push_back(QString::fromUtf8(p, d));
        p += d;
    }
    return TOdgovor::Najdena;
}

void TObstojeceVrstice::zapisano(const std::vector<QString>& kljuc) {
    // the key's buffers keep their room from row to row
    QByteArray& b = fKljucIskanja;
    std::vector<std::uint16_t>& presledki = fPresledkiIskanja;
    bool prazen = false;
    if (!kljucIzVezave(kljuc, b, presledki, prazen)) return; // asked anyway
    const std::size_t h = qHash(QByteArrayView(b));
    const std::int64_t z = najdi(b, h);
    if (z >= 0) {
        oznaci(static_cast<std::uint64_t>(z));
        return;
    }
    // a new key: a record without columns, to be asked
    zacniZapis(b, presledki, 1);
    std::uint64_t odmik;
    if (!koncajZapis(odmik)) {
        opusti(); // no room to remember it: every row asks the database
        return;
    }
    vstavi(h, odmik);
}

TOpisBranja opisIskanja(const TKVS& kvs, const QString& tabela,
                        std::initializer_list<TKljucIskanja> kljuci, const QStringList& stolpci,
                        const QString& pogoj, const QString& vrstniRed) {
    TOpisBranja o;
    o.tabela = kvs.currUserAsHoma + u'.' + tabela;
    for (const TKljucIskanja& k : kljuci) {
        TKljucNacrta kn;
        kn.ime = QLatin1String(k.ime);
        kn.niz = k.niz;
        o.kljuci.push_back(kn);
        o.izrazi.push_back(k.izraz ? QLatin1String(k.izraz) : QString());
    }
    o.stolpci = stolpci;
    o.pogoj = pogoj;
    o.vrstniRed = vrstniRed;
    return o;
}

TIskanjeVrstice::TIskanjeVrstice(TKVS& kvs, TOpisBranja opis, qint64 vrsticDBF)
    : fKljuci(opis.kljuci), fDvojni(opis.dvojniVprasaj) {
    QStringList izbor, pogoji;
    if (!opis.pogoj.isEmpty()) pogoji << opis.pogoj;
    for (size_t j = 0; j < opis.kljuci.size(); ++j) {
        const QString& ime = opis.kljuci[j].ime;
        const QString izraz = j < opis.izrazi.size() && !opis.izrazi[j].isEmpty()
                                  ? opis.izrazi[j]
                                  : ime;
        izbor << izraz;
        pogoji << izraz + QStringLiteral("=:") + ime;
    }
    izbor << opis.stolpci;
    const QString od = QStringLiteral("select ") + izbor.join(u',') + QStringLiteral(" from ") +
                       opis.tabela;
    const QString red =
        opis.vrstniRed.isEmpty() ? QString() : QStringLiteral(" order by ") + opis.vrstniRed;
    fQ = std::make_unique<TPoizvedba>(&kvs.osOracle);
    fQ->sqlNastavi(od + QStringLiteral(" where ") + pogoji.join(QStringLiteral(" and ")) + red);
    for (const TKljucNacrta& k : fKljuci)
        fQ->deklariraj(k.ime, k.niz ? TTipSpremenljivke::Niz : TTipSpremenljivke::Celo);
    opis.vseVrstice =
        od + (opis.pogoj.isEmpty() ? QString() : QStringLiteral(" where ") + opis.pogoj) + red;
    fVse.emplace(std::move(opis));
    fVse->preberi(kvs, vrsticDBF);
}

TIskanjeVrstice::~TIskanjeVrstice() = default;

TIskanjeVrstice::TIzid TIskanjeVrstice::najdi(const std::vector<QString>& kljuc) {
    using TOdgovor = TObstojeceVrstice::TOdgovor;
    const TOdgovor o = fVse->aktivno() ? fVse->poisci(kljuc, fStolpci) : TOdgovor::Vprasaj;
    if (o == TOdgovor::Ni) return Ni;
    if (o == TOdgovor::Najdena) return Najdena;
    for (size_t j = 0; j < fKljuci.size(); ++j) {
        const int i = static_cast<int>(j);
        // empty: null, equal to nothing; a number's text converted as the variable takes it
        fQ->nastavi(i, kljuc[j].isEmpty() ? QVariant() : QVariant(kljuc[j]));
    }
    fQ->odpri();
    if (fQ->eof()) {
        fQ->zapri();
        return Ni;
    }
    const int k = static_cast<int>(fKljuci.size());
    fStolpci.resize(static_cast<size_t>(fQ->steviloPolj() - k));
    for (size_t i = 0; i < fStolpci.size(); ++i)
        fStolpci[i] = fQ->tekst(k + static_cast<int>(i));
    fQ->naslednja();
    const bool vec = !fQ->eof();
    fQ->zapri();
    return vec && fDvojni ? Vec : Najdena;
}

void TIskanjeVrstice::zapisano(const std::vector<QString>& kljuc) {
    if (fVse->aktivno()) fVse->zapisano(kljuc);
}
