#include "preslikanadatoteka.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Growing past RLIMIT_FSIZE would otherwise kill the process; a failed write is enough.
const bool gSigxfszPrezrt = [] {
    std::signal(SIGXFSZ, SIG_IGN);
    return true;
}();

QString sistemska(int e) { return QString::fromLocal8Bit(std::strerror(e)); }
} // namespace

TPreslikanaDatoteka::~TPreslikanaDatoteka() { zapri(); }

TPreslikanaDatoteka::Rezultat TPreslikanaDatoteka::odpri(const QString& pot) {
    (void)gSigxfszPrezrt;
    zapri();
    const QByteArray p = pot.toLocal8Bit();
    fPisljiva = true;
    fFd = ::open(p.constData(), O_RDWR | O_CLOEXEC);
    if (fFd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        fPisljiva = false;
        fFd = ::open(p.constData(), O_RDONLY | O_CLOEXEC);
    }
    if (fFd < 0) {
        const int e = errno;
        fNapaka = sistemska(e);
        return e == ENOENT ? Rezultat::NiDatoteke : Rezultat::Napaka;
    }
    // Deny other writers: a second writer, in this process or another, is refused.
    if (fPisljiva && ::flock(fFd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        ::close(fFd);
        fFd = -1;
        fNapaka = e == EWOULDBLOCK ? QStringLiteral("the file is open for writing elsewhere")
                                   : sistemska(e);
        return e == EWOULDBLOCK ? Rezultat::Zaklenjena : Rezultat::Napaka;
    }
    struct stat st {};
    if (::fstat(fFd, &st) != 0 || !S_ISREG(st.st_mode)) {
        fNapaka = S_ISREG(st.st_mode) ? sistemska(errno) : QStringLiteral("not a regular file");
        ::close(fFd);
        fFd = -1;
        return Rezultat::Napaka;
    }
    fVelikost = fNaDisku = fIzvorna = static_cast<std::uint64_t>(st.st_size);
    fSkrajsana = false;
    // mapped at the first write; read through the window until then
    return Rezultat::Ok;
}

bool TPreslikanaDatoteka::preslikaj(std::uint64_t dolzina) {
    const int prot = PROT_READ | (fPisljiva ? PROT_WRITE : 0);
    void* m;
    if (fMapa)
        m = ::mremap(fMapa, fPreslikano, dolzina, MREMAP_MAYMOVE);
    else
        m = ::mmap(nullptr, dolzina, prot, MAP_SHARED, fFd, 0);
    if (m == MAP_FAILED) {
        fNapaka = sistemska(errno);
        return false;
    }
    fMapa = static_cast<char*>(m);
    fPreslikano = dolzina;
    fOkno = {}; // the mapping serves every read from now on
    fOknoDolzina = 0;
    return true;
}

void TPreslikanaDatoteka::opustiPred(std::uint64_t odmik) {
    constexpr std::uint64_t okno = 4u << 20;
    if (!fMapa)
        return;
    if (odmik < fOpusceno)
        fOpusceno = 0; // a new walk from the start
    if (odmik < fOpusceno + 2 * okno)
        return;
    static const auto stran = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    // the first page holds the header, rewritten by every append: it stays
    const std::uint64_t od = std::max(fOpusceno / stran * stran, stran);
    const std::uint64_t doo = std::min(odmik - okno, fPreslikano) / stran * stran;
    if (doo <= od)
        return;
    // shared file pages: the data stays in the page cache (written back when dirty)
    ::madvise(fMapa + od, doo - od, MADV_DONTNEED);
    fOpusceno = doo;
}

void TPreslikanaDatoteka::opustiVse() {
    if (!fMapa) {
        fOkno = {}; // a look-up's block, read again when needed
        fOknoDolzina = 0;
        return;
    }
    static const auto stran = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    if (fPreslikano > stran)
        ::madvise(fMapa + stran, (fPreslikano - stran) / stran * stran, MADV_DONTNEED);
    fOpusceno = 0;
}

bool TPreslikanaDatoteka::zapri() {
    if (fFd < 0)
        return true;
    bool ok = true;
    if (fMapa) {
        ok = ::munmap(fMapa, fPreslikano) == 0 && ok;
        fMapa = nullptr;
        fPreslikano = 0;
        fOpusceno = 0;
    }
    // The reserved tail goes; bytes that were there before we opened the file stay.
    const std::uint64_t cilj = std::max(fVelikost, fIzvorna);
    if (fPisljiva && fNaDisku > cilj)
        ok = ::ftruncate(fFd, static_cast<off_t>(cilj)) == 0 && ok;
    ok = ::close(fFd) == 0 && ok;
    fFd = -1;
    fOkno = {};
    fOknoOd = fOknoDolzina = 0;
    fVelikost = fNaDisku = fIzvorna = 0;
    return ok;
}

bool TPreslikanaDatoteka::beri(std::uint64_t odmik, void* kam, std::uint64_t n) const {
    const char* p = pogled(odmik, n);
    if (!p)
        return false;
    std::memcpy(kam, p, n);
    return true;
}

const char* TPreslikanaDatoteka::pogled(std::uint64_t odmik, std::uint64_t n) const {
    if (fFd < 0 || odmik > fVelikost || n > fVelikost - odmik)
        return nullptr;
    if (fMapa)
        return fMapa + odmik;
    return izOkna(odmik, n);
}

const char* TPreslikanaDatoteka::izOkna(std::uint64_t odmik, std::uint64_t n) const {
    if (odmik >= fOknoOd && odmik + n <= fOknoOd + fOknoDolzina)
        return fOkno.data() + (odmik - fOknoOd);
    // a walk (the read continues the window) reads ahead more and more, a jump one small block
    constexpr std::uint64_t blok = 4096, najvec = 1u << 20;
    const bool naprej = fOknoDolzina > 0 && odmik >= fOknoOd && odmik <= fOknoOd + fOknoDolzina;
    const std::uint64_t od = naprej ? odmik : odmik / blok * blok;
    std::uint64_t dolzina = naprej ? std::min<std::uint64_t>(std::max<std::uint64_t>(
                                                                 fOknoDolzina * 2, 64 * 1024),
                                                             najvec)
                                   : blok;
    dolzina = std::min(std::max(dolzina, odmik + n - od), fVelikost - od);
    if (fOkno.size() < dolzina)
        fOkno.resize(dolzina);
    std::uint64_t prebrano = 0;
    while (prebrano < dolzina) {
        const ssize_t r = ::pread(fFd, fOkno.data() + prebrano, dolzina - prebrano,
                                  static_cast<off_t>(od + prebrano));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        prebrano += static_cast<std::uint64_t>(r);
    }
    fOknoOd = od;
    fOknoDolzina = prebrano;
    if (prebrano < odmik + n - od) {
        // the file ends before the table does: another program cut it
        fSkrajsana = true;
        fNapaka = QStringLiteral("the file was cut while it was read");
        fOknoDolzina = 0;
        return nullptr;
    }
    return fOkno.data() + (odmik - od);
}

bool TPreslikanaDatoteka::zagotovi(std::uint64_t konec) {
    if (konec <= fNaDisku)
        return true;
    // Reserve ahead: an eighth of the file, at least 1 MiB, so appends stay memory copies.
    std::uint64_t cilj = std::max<std::uint64_t>(konec, fNaDisku + std::max<std::uint64_t>(
                                                                        1 << 20, fNaDisku / 8));
    auto rezerviraj = [this](std::uint64_t do_) {
        const int r = ::posix_fallocate(fFd, static_cast<off_t>(fNaDisku),
                                        static_cast<off_t>(do_ - fNaDisku));
        if (r != 0) {
            fNapaka = sistemska(r);
            // A refused reservation may still have grown the file part way.
            if (::ftruncate(fFd, static_cast<off_t>(fNaDisku)) != 0) {
                // Nothing more to do: the logical size still describes only whole records.
            }
            return false;
        }
        return true;
    };
    if (!rezerviraj(cilj)) {
        cilj = konec; // near a limit: take only what this write needs
        if (!rezerviraj(cilj))
            return false;
    }
    fNaDisku = cilj;
    return true;
}

bool TPreslikanaDatoteka::pisi(std::uint64_t odmik, const void* kaj, std::uint64_t n) {
    if (fFd < 0 || !fPisljiva) {
        fNapaka = QStringLiteral("the file is read-only");
        return false;
    }
    const std::uint64_t konec = odmik + n;
    if (konec < odmik)
        return false;
    if (!zagotovi(konec))
        return false;
    if (konec > fPreslikano && !preslikaj(fNaDisku))
        return false;
    std::memcpy(fMapa + odmik, kaj, n);
    fVelikost = std::max(fVelikost, konec);
    return true;
}

bool TPreslikanaDatoteka::skrajsaj(std::uint64_t nova) {
    if (fFd < 0 || !fPisljiva)
        return false;
    if (fMapa) {
        if (::munmap(fMapa, fPreslikano) != 0)
            return false;
        fMapa = nullptr;
        fPreslikano = 0;
    }
    if (::ftruncate(fFd, static_cast<off_t>(nova)) != 0) {
        fNapaka = sistemska(errno);
        return false;
    }
    fVelikost = fNaDisku = fIzvorna = nova;
    fOknoDolzina = 0;
    return nova == 0 || preslikaj(nova);
}
