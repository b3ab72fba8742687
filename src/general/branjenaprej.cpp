#include "branjenaprej.h"

#include "napaka.h"
#include "poizvedba.h"
#include "priprava.h"
#include "seja.h"

#include <QHash>

#include <chrono>
#include <memory>

namespace {
// Rows per piece handed over, and pieces the thread may be ahead: small enough that the refresh
// soon has answers, large enough that handing over costs nothing per row.
constexpr size_t vrsticKosa = 64;
constexpr size_t najvecKosov = 32;
// How long the refresh waits for a piece: the first (the second login, the masters' indexes),
// then any other. A thread that keeps it waiting longer is left behind: the refresh reads on
// its own from then on, and takes answers only when the thread is ahead again.
constexpr auto cakanjeNaPrvi = std::chrono::milliseconds(2000);
constexpr auto cakanje = std::chrono::milliseconds(500);
} // namespace

TBranjeNaprej::TBranjeNaprej(const TSeja& seja, TOpis opis)
    : fUporabnik(seja.uporabnik), fGeslo(seja.geslo), fBaza(seja.baza), fOpis(std::move(opis)) {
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
    return o.najden && o.vrednost == v ? &o.prevod : nullptr;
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
    fTrenutni.store(zapis, std::memory_order_relaxed);
    for (;;) {
        while (fPoz < fKos.size() && fKos[fPoz].zapis < zapis)
            ++fPoz;
        if (fPoz < fKos.size()) return fKos[fPoz].zapis == zapis ? &fKos[fPoz] : nullptr;
        // The thread does the same reads the refresh would: waiting for its piece costs no more
        // than reading alone, and a refresh that writes little (most rows equal) would otherwise
        // keep overtaking it and read everything twice.
        std::unique_lock l(fMutex);
        if (fVrsta.empty() && !fKonec && fCakaj) {
            const auto rok = fPrvi ? cakanje : cakanjeNaPrvi;
            fPrvi = true;
            fCakaj = fNaVoljo.wait_for(l, rok, [this] { return !fVrsta.empty() || fKonec; });
        }
        if (fVrsta.empty()) return nullptr; // the thread is behind (or gone): on our own
        // the used piece goes back: its values are freed, and it is filled again, over there
        fVrnjeni.push_back(std::move(fKos));
        fKos = std::move(fVrsta.front());
        fVrsta.pop_front();
        fPoz = 0;
        l.unlock();
        fProstor.notify_one();
    }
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
        TKos kos;
        kos.reserve(vrsticKosa);
        for (std::uint32_t zapis = 1; zapis <= n;) {
            // behind the refresh: on from the record it is at (it may still be asking for it)
            const std::uint32_t tam = fTrenutni.load(std::memory_order_relaxed);
            if (zapis < tam) zapis = tam;
            vir.GotoRecord(zapis);
            // a piece's look-ups share one view: one round of locks for the piece, not for each
            if (kos.empty()) seja.zacniBranja();
            TVrstica r;
            r.zapis = zapis;
            r.vrednosti.reserve(fOpis.stolpci.size());
            for (const TPolje& p : fOpis.stolpci)
                r.vrednosti.push_back(p.st > 0 ? beriVrednost(vir, p.st, p.vrsta) : QString());
            bool prevedeno = true;
            for (size_t i = 0; i < mastri.size(); ++i) {
                TOdgovor& o = r.m[i];
                o.vrednost = r.vrednosti[static_cast<size_t>(mastri[i].stolpec)];
                if (!o.vrednost.trimmed().isEmpty()) {
                    prevedi(i, o.vrednost, o);
                    prevedeno = prevedeno && o.najden;
                }
            }
            // a row whose masters are not all found is not looked for (the refresh skips it)
            if (obs && prevedeno) {
                for (const TKljuc& k : obstoj.kljuci) {
                    QString v;
                    if (k.master >= 0) {
                        v = r.m[static_cast<size_t>(k.master)].prevod;
                    } else {
                        v = r.vrednosti[static_cast<size_t>(k.stolpec)];
                        if (k.dopolniDo >= 0) {
                            if (k.dopolniDo > 0 && v.size() > k.dopolniDo) v.truncate(k.dopolniDo);
                            if (v.size() < k.dopolniDo)
                                v += QString(std::min<qsizetype>(k.dopolniDo - v.size(), 17), u' ');
                        } else {
                            while (v.endsWith(u' '))
                                v.chop(1);
                        }
                    }
                    r.kljuci.push_back(std::move(v));
                }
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
            kos.push_back(std::move(r));
            ++zapis;
            if (kos.size() == vrsticKosa || zapis > n) {
                seja.koncajBranja();
                std::unique_lock l(fMutex);
                fProstor.wait(l, [this] { return fUstavi || fVrsta.size() < najvecKosov; });
                if (fUstavi) break;
                fVrsta.push_back(std::move(kos));
                kos = {};
                if (!fVrnjeni.empty()) {
                    kos = std::move(fVrnjeni.front());
                    fVrnjeni.pop_front();
                }
                l.unlock();
                fNaVoljo.notify_one();
                kos.clear();
                kos.reserve(vrsticKosa);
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
