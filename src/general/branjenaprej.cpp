#include "branjenaprej.h"

#include "napaka.h"
#include "osvezevanje.h"
#include "poizvedba.h"
#include "priprava.h"
#include "seja.h"

#include <QHash>

#include <chrono>
#include <memory>

namespace {
// Rows the thread may be ahead of the refresh.
constexpr size_t velikostObroca = 1024;
// How far ahead of the refresh the thread goes on when the refresh has overtaken it: rows the
// refresh reads itself meanwhile, so that the thread is ahead for a while when it gets there
// (a step of a row or two and the refresh would overtake it again at every row).
constexpr std::uint32_t vodstvo = 32;
// A full ring waits until this many slots are free again: one wake-up for many rows.
constexpr size_t prostaMesta = velikostObroca / 8;
// How long the refresh waits for the first rows (the second session, the masters' indexes, the
// statements' first preparing); past that it reads on its own until answers come. It waits for
// a lead of rows, not one: a row read on its own so early would build the masters' indexes a
// second time.
constexpr auto cakanjeNaPrvo = std::chrono::milliseconds(2000);
// Rows whose reads share one view of the data on the second session.
constexpr int vrsticVPogledu = 64;
} // namespace

TBranjeNaprej::TBranjeNaprej(const TSeja& seja, TOpis opis)
    : fUporabnik(seja.uporabnik), fGeslo(seja.geslo), fBaza(seja.baza), fOpis(std::move(opis)),
      fObroc(velikostObroca) {
    // a second connection of the open login costs no second password check; a back end
    // without one logs in again, in the thread (its connections belong to the thread that
    // opened them)
    try {
        if (seja.zaledje()) fZaledje = seja.zaledje()->vzporedna();
    } catch (const EBazaNapaka&) {
    }
    fNit = std::thread([this] { delo(); });
}

TBranjeNaprej::~TBranjeNaprej() {
    {
        std::lock_guard l(fMutex);
        fUstavi = true;
    }
    fProstor.notify_all();
    fNit.join();
}

const QString* TBranjeNaprej::prevod(std::uint32_t zapis, int m, const QString& v) {
    const TVrstica* r = vrstica(zapis);
    if (!r) return nullptr;
    const TOdgovor& o = r->m[static_cast<size_t>(m)];
    const QString& vrednost =
        r->vrednosti[static_cast<size_t>(fOpis.mastri[static_cast<size_t>(m)].stolpec)];
    return o.najden && vrednost == v ? &o.prevod : nullptr;
}

const std::vector<QString>* TBranjeNaprej::vrednosti(std::uint32_t zapis) {
    const TVrstica* r = vrstica(zapis);
    return r ? &r->vrednosti : nullptr;
}

const TBranjeNaprej::TOdgovorObstoja* TBranjeNaprej::obstoj(std::uint32_t zapis,
                                                            const std::vector<QString>& kljuci) {
    const TVrstica* r = vrstica(zapis);
    return r && r->obstojZnan && r->kljuci == kljuci ? &r->obstoj : nullptr;
}

const TBranjeNaprej::TVrstica* TBranjeNaprej::vrstica(std::uint32_t zapis) {
    if (!fPrvi) { // (where the refresh is, the thread learns after this wait: it starts at row 1)
        fPrvi = true;
        std::unique_lock l(fMutex);
        fNaVoljo.wait_for(l, cakanjeNaPrvo, [this] {
            return fObjavljenih.load(std::memory_order_acquire) >= vodstvo || fKonec;
        });
    }
    fTrenutni.store(zapis, std::memory_order_relaxed);
    const std::uint64_t objavljenih = fObjavljenih.load(std::memory_order_acquire);
    std::uint64_t i = fVrnjenih.load(std::memory_order_relaxed);
    for (; i < objavljenih; ++i) {
        const TVrstica& r = fObroc[i % fObroc.size()];
        if (r.zapis >= zapis) break;
    }
    // the rows passed go back; a thread waiting for room is woken
    if (i != fVrnjenih.load(std::memory_order_relaxed)) {
        fVrnjenih.store(i, std::memory_order_seq_cst);
        if (objavljenih - i <= fObroc.size() - prostaMesta &&
            fCaka.load(std::memory_order_seq_cst)) {
            std::lock_guard l(fMutex);
            fProstor.notify_one();
        }
    }
    if (i < objavljenih && fObroc[i % fObroc.size()].zapis == zapis)
        return &fObroc[i % fObroc.size()];
    return nullptr; // not there yet (or the thread is gone): the refresh reads it itself
}

void TBranjeNaprej::delo() {
    try {
        TSeja seja;
        seja.uporabnik = fUporabnik;
        seja.geslo = fGeslo;
        seja.baza = fBaza;
        if (fZaledje)
            seja.odpri(std::move(fZaledje));
        else
            seja.odpri();
        const std::vector<TMaster>& mastri = fOpis.mastri;
        const TObstoj& obstoj = fOpis.obstoj;
        TXBase vir;
        vir.setSamoZaBranje(true);
        vir.setFilename(fOpis.datoteka);
        vir.Open();
        vir.setKodnaStran(fOpis.kodnaStran);
        struct TIskanje {
            std::unique_ptr<TXBase> tabela = std::make_unique<TXBase>();
            std::unique_ptr<TPoizvedba> poizvedba;
            QHash<QString, QString> znani; // as the refresh's own cache: ids do not change
            int zadetkov = 0;
            bool predpomni = true;
        };
        std::vector<TIskanje> iskanja(mastri.size());
        // the existence query, as the refresh runs it
        std::unique_ptr<TPoizvedba> obs;
        std::vector<int> obsKljuc, obsStolpec;
        if (!obstoj.poizvedba.isEmpty()) {
            obs = std::make_unique<TPoizvedba>(&seja);
            obs->sqlNastavi(obstoj.poizvedba);
            for (const TKljuc& k : obstoj.kljuci)
                obs->deklariraj(k.ime, k.celo ? TTipSpremenljivke::Celo : TTipSpremenljivke::Niz);
            for (const TKljuc& k : obstoj.kljuci)
                obsKljuc.push_back(obs->indeksSpremenljivke(k.ime));
        }
        for (size_t i = 0; i < mastri.size(); ++i) {
            TIskanje& x = iskanja[i];
            x.tabela->setSamoZaBranje(true);
            x.tabela->setFilename(mastri[i].datoteka);
            x.tabela->Open();
            x.tabela->setKodnaStran(mastri[i].kodnaStran);
            x.tabela->setSearchField(mastri[i].iskalnoPolje);
            x.poizvedba = std::make_unique<TPoizvedba>(&seja);
            x.poizvedba->sqlNastavi(mastri[i].poizvedba);
            x.poizvedba->deklariraj(QStringLiteral("KODA"), TTipSpremenljivke::Niz);
        }
        auto prevedi = [&](size_t i, const QString& v, TOdgovor& o) {
            TIskanje& x = iskanja[i];
            if (x.predpomni) {
                const auto znan = x.znani.constFind(v);
                if (znan != x.znani.constEnd()) {
                    ++x.zadetkov;
                    o.prevod = znan.value();
                    o.najden = true;
                    return;
                }
            }
            if (x.tabela->Seek(v, true) <= 0) return;
            const TMaster& m = mastri[i];
            x.poizvedba->nastavi(0, m.poljeKljuca > 0 ? x.tabela->GetFieldByNumber(m.poljeKljuca)
                                                      : x.tabela->GetFieldByName(m.kljuc));
            x.poizvedba->odpri();
            o.prevod = x.poizvedba->eof() ? QString() : x.poizvedba->tekst(0);
            x.poizvedba->zapri();
            o.najden = !o.prevod.isEmpty();
            if (!o.najden || !x.predpomni) return;
            if (x.znani.size() >= 1024 && x.zadetkov == 0) {
                x.predpomni = false;
                x.znani = {};
            } else if (x.znani.size() < 65536) {
                x.znani.insert(v, o.prevod);
            }
        };
        const std::uint32_t n = vir.RecordCount();
        std::uint64_t i = 0; // the next slot
        int vPogledu = 0;
        for (std::uint32_t zapis = 1; zapis <= n && !fUstavi.load(std::memory_order_relaxed);) {
            // overtaken by the refresh: on from a little ahead of it
            const std::uint32_t tam = fTrenutni.load(std::memory_order_relaxed);
            if (zapis <= tam) {
                zapis = tam + vodstvo;
                if (zapis > n) break;
            }
            // room in the ring: the slot the refresh has given back
            if (i - fVrnjenih.load(std::memory_order_acquire) >= fObroc.size()) {
                if (vPogledu) {
                    seja.koncajBranja(); // no view held while waiting
                    vPogledu = 0;
                }
                std::unique_lock l(fMutex);
                fCaka.store(true, std::memory_order_seq_cst);
                fProstor.wait(l, [&] {
                    return fUstavi.load() || i - fVrnjenih.load(std::memory_order_seq_cst) <=
                                                 fObroc.size() - prostaMesta;
                });
                fCaka.store(false, std::memory_order_relaxed);
                if (fUstavi.load()) break;
                continue; // the refresh has moved on meanwhile: look where it is
            }
            vir.GotoRecord(zapis);
            // rows' look-ups share one view: one round of locks for many rows, not for each
            if (vPogledu++ == 0) seja.zacniBranja();
            TVrstica& r = fObroc[i % fObroc.size()];
            r.zapis = zapis;
            r.vrednosti.resize(fOpis.stolpci.size());
            for (size_t s = 0; s < fOpis.stolpci.size(); ++s) {
                const TPolje& p = fOpis.stolpci[s];
                r.vrednosti[s] = p.st > 0 ? beriVrednost(vir, p.st, p.vrsta) : QString();
            }
            bool prevedeno = true;
            for (size_t m = 0; m < mastri.size(); ++m) {
                TOdgovor& o = r.m[m];
                const QString& v = r.vrednosti[static_cast<size_t>(mastri[m].stolpec)];
                o.prevod.clear();
                o.najden = false;
                if (!v.trimmed().isEmpty()) {
                    prevedi(m, v, o);
                    prevedeno = prevedeno && o.najden;
                }
            }
            r.obstojZnan = false;
            r.kljuci.clear();
            r.obstoj = {};
            // a row whose masters are not all found is not looked for (the refresh skips it)
            if (obs && prevedeno) {
                for (const TKljuc& k : obstoj.kljuci)
                    r.kljuci.push_back(
                        k.master >= 0 ? r.m[static_cast<size_t>(k.master)].prevod
                                      : kljucIzBesedila(r.vrednosti[static_cast<size_t>(k.stolpec)],
                                                        k.dopolniDo));
                for (size_t j = 0; j < r.kljuci.size(); ++j)
                    obs->nastavi(obsKljuc[j], r.kljuci[j]);
                obs->odpri();
                r.obstoj.najden = !obs->eof();
                if (r.obstoj.najden) {
                    if (obsStolpec.empty())
                        for (const QString& c : obstoj.stolpci)
                            obsStolpec.push_back(obs->indeksPolja(c));
                    for (qsizetype c = 0; c < obstoj.stolpci.size(); ++c) {
                        const int oi = obsStolpec[static_cast<size_t>(c)];
                        r.obstoj.stolpci
                            << (oi >= 0 ? obs->tekst(oi) : obs->polje(obstoj.stolpci[c]).tekst());
                    }
                }
                obs->zapri();
                r.obstojZnan = true;
            }
            fObjavljenih.store(++i, std::memory_order_release);
            if (i == vodstvo) {
                std::lock_guard l(fMutex);
                fNaVoljo.notify_one();
            }
            ++zapis;
            if (vPogledu == vrsticVPogledu) {
                seja.koncajBranja();
                vPogledu = 0;
            }
        }
    } catch (...) {
        // a failure of its own (a second login refused, a look-up's error): the refresh
        // translates the rows itself and meets the error there, as it would without this thread
    }
    {
        std::lock_guard l(fMutex);
        fKonec = true;
    }
    fNaVoljo.notify_one();
}
