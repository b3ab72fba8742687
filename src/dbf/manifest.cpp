/*
 * Reads, writes and checks the manifest of a transfer directory: a list of entries, each with a
 * file's name, size, DBF record count and SHA-256, plus where, who and when. dodaj builds an entry
 * from the file as it now is on disk. zapisi turns the entries into tab-separated lines under a
 * fixed header, and preberi parses them back. razlike measures the files again to report those
 * missing, shorter or changed. The free functions wrap the read-modify-write cycle around a
 * preparation: entries are dropped before files are rewritten and added back afterwards, so files
 * from an interrupted run stay unlisted.
 */
#include "manifest.h"
#include "pot.h"

#include "kodnastran.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <nettle/sha2.h>

#include <stdexcept>

namespace {

const QByteArray glava = "KVS_PRENOS 1";

QString pot(const QString& imenik, const QString& ime) {
    return QDir(imenik).filePath(ime);
}

// Builds the std::runtime_error that callers of this file catch; toStdString converts the text to
// UTF-8.
std::runtime_error napaka(const QString& besedilo) {
    return std::runtime_error(besedilo.toStdString());
}

// A DBF's record count from its header, -1 for other files (or a header too short to say).
qint64 zapisovDBF(const QString& p) {
    // Only the .DBF ending selects the file, not its contents. Bytes 4 to 7 are read
    // little-endian: bytes 10 00 00 00 give 16.
    if (!p.endsWith(QLatin1String(".DBF"), Qt::CaseInsensitive))
        return -1;
    QFile f(p);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray h = f.read(8);
    if (h.size() < 8)
        return -1;
    const auto b = [&](int i) { return static_cast<quint32>(static_cast<unsigned char>(h[i])); };
    return b(4) | b(5) << 8 | b(6) << 16 | b(7) << 24;
}

// The file's SHA-256 in lower-case hex, read in blocks; empty when it cannot be read.
QString sha256(const QString& p) {
    QFile f(p);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    sha256_ctx h;
    sha256_init(&h);
    // One 1 MiB buffer is reused for every block. A read error partway through returns empty, just
    // as a file that cannot be opened does.
    QByteArray blok(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = f.read(blok.data(), blok.size());
        if (n < 0)
            return {};
        if (n == 0)
            break;
        sha256_update(&h, static_cast<size_t>(n), reinterpret_cast<const uint8_t*>(blok.constData()));
    }
    QByteArray d(SHA256_DIGEST_SIZE, Qt::Uninitialized);
    sha256_digest(&h, SHA256_DIGEST_SIZE, reinterpret_cast<uint8_t*>(d.data()));
    return QString::fromLatin1(d.toHex());
}

// The files a set is made of: tables, their memo files and the long-text store.
bool jePrenosna(const QString& ime) {
    // DBF and DBT are matched by suffix in any case; the long-text store only by its full name.
    const QString s = QFileInfo(ime).suffix();
    return s.compare(QLatin1String("DBF"), Qt::CaseInsensitive) == 0 ||
           s.compare(QLatin1String("DBT"), Qt::CaseInsensitive) == 0 ||
           ime.compare(QLatin1String("ZEVOMEMO.txt"), Qt::CaseInsensitive) == 0;
}

} // namespace

// Tries the exact name first. Only when that is absent is the directory listed and compared
// without regard to case, and the name is returned as spelled on disk; among several case
// variants, the first one listed wins.
QString TManifestPrenosa::poisciVImeniku(const QString& imenik, const QString& ime) {
    const QString tocno = pot(imenik, ime);
    if (QFileInfo::exists(tocno))
        return tocno;
    const QStringList vsi = QDir(imenik).entryList(QDir::Files | QDir::Hidden);
    for (const QString& d : vsi)
        if (d.compare(ime, Qt::CaseInsensitive) == 0)
            return pot(imenik, d);
    return {};
}

bool TManifestPrenosa::preberi(const QString& imenik) {
    // Entries are cleared first, so a missing manifest leaves the object empty and a parse error
    // leaves it partly filled.
    fVnosi.clear();
    const QString p = poisciVImeniku(imenik, imeDatoteke());
    if (p.isEmpty())
        return false;
    QFile f(p);
    if (!f.open(QIODevice::ReadOnly))
        throw napaka(QStringLiteral("%1: %2").arg(p, f.errorString()));
    const auto ks = TKodnaStran::privzeta();
    const QList<QByteArray> vrstice = f.readAll().split('\n');
    if (vrstice.isEmpty() || vrstice[0].trimmed() != glava)
        throw napaka(QStringLiteral("%1: ni seznam prenosa").arg(p));
    for (int i = 1; i < vrstice.size(); ++i) {
        QByteArray v = vrstice[i];
        // Splitting on \n and removing a trailing \r accepts either line ending. Empty lines,
        // including the one after the final line end, are skipped.
        if (v.endsWith('\r'))
            v.chop(1);
        if (v.isEmpty())
            continue;
        const QStringList d = ks->dekodiraj(v).split(u'\t');
        bool okV = false, okZ = false;
        TVnosManifesta e;
        if (d.size() == 8 && d[0] == QLatin1String("DATOTEKA")) {
            e.ime = d[1];
            e.velikost = d[2].toLongLong(&okV);
            e.zapisov = d[3].toLongLong(&okZ);
            e.sha256 = d[4];
            e.izvor = d[5];
            e.uporabnik = d[6];
            e.cas = d[7];
        }
        if (!okV || !okZ || e.ime.isEmpty() || e.sha256.size() != 64)
            throw napaka(QStringLiteral("%1: napačna vrstica %2").arg(p).arg(i + 1));
        fVnosi.push_back(e);
    }
    return true;
}

void TManifestPrenosa::zapisi(const QString& imenik) const {
    const QString p = pot(imenik, imeDatoteke());
    const auto ks = TKodnaStran::privzeta();
    // Each line is encoded through the default code page, so characters it cannot hold are written
    // as '?'.
    QByteArray b = glava + "\r\n";
    for (const TVnosManifesta& e : fVnosi)
        b += ks->kodiraj(QStringList{QStringLiteral("DATOTEKA"), e.ime,
                                     QString::number(e.velikost), QString::number(e.zapisov),
                                     e.sha256, e.izvor, e.uporabnik, e.cas}
                             .join(u'\t')) +
             "\r\n";
    QSaveFile f(p);
    // The file is limited to its owner before anything is written, and commit moves it into place,
    // so a failure at any step leaves the old manifest as it was.
    if (!f.open(QIODevice::WriteOnly) || !samoLastnik(f) || f.write(b) != b.size() || !f.commit())
        throw napaka(QStringLiteral("Napaka pri pisanju v: %1 (%2)").arg(p, f.errorString()));
}

const TVnosManifesta* TManifestPrenosa::najdi(const QString& ime) const {
    for (const TVnosManifesta& e : fVnosi)
        if (e.ime.compare(ime, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

void TManifestPrenosa::odstrani(const QString& ime) {
    // Removes every entry whose name matches in any case, so duplicates go together.
    std::erase_if(fVnosi, [&](const TVnosManifesta& e) {
        return e.ime.compare(ime, Qt::CaseInsensitive) == 0;
    });
}

void TManifestPrenosa::dodaj(const QString& imenik, const QString& ime, const QString& izvor,
                             const QString& uporabnik) {
    // The old entry goes first, so a file that has since disappeared ends up with no entry at all.
    odstrani(ime);
    const QString p = poisciVImeniku(imenik, ime);
    if (p.isEmpty())
        return; // not written after all (a table without a memo file)
    TVnosManifesta e;
    // The name is taken from disk, so its case can differ from the requested one.
    e.ime = QFileInfo(p).fileName();
    e.velikost = QFileInfo(p).size();
    e.zapisov = zapisovDBF(p);
    e.sha256 = sha256(p);
    if (e.sha256.isEmpty())
        throw napaka(QStringLiteral("Ne morem prebrati: %1").arg(p));
    e.izvor = izvor;
    e.uporabnik = uporabnik;
    // Local time, stored as text; preberi reads it back unchanged.
    e.cas = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // tabs and line ends would split the line
    for (QString* s : {&e.izvor, &e.uporabnik})
        for (QChar& c : *s)
            if (c == u'\t' || c == u'\r' || c == u'\n')
                c = u' ';
    fVnosi.push_back(e);
}

QStringList TManifestPrenosa::razlike(const QString& imenik, const QStringList& imena) const {
    QStringList r;
    for (const QString& ime : imena) {
        const TVnosManifesta* e = najdi(ime);
        const QString p = poisciVImeniku(imenik, ime);
        // A file that is present but has no entry was written by a preparation that did not
        // finish. A file that is absent and has no entry is not reported.
        if (!e) {
            if (!p.isEmpty())
                r << QStringLiteral("%1: ni v %2 (priprava se ni končala?)").arg(ime, imeDatoteke());
            continue;
        }
        if (p.isEmpty()) {
            r << QStringLiteral("%1: manjka").arg(ime);
            continue;
        }
        const qint64 velikost = QFileInfo(p).size();
        if (velikost < e->velikost)
            r << QStringLiteral("%1: krajša (%2 bajtov, pripravljena %3)")
                     .arg(ime)
                     .arg(velikost)
                     .arg(e->velikost);
        else if (velikost != e->velikost || zapisovDBF(p) != e->zapisov || sha256(p) != e->sha256)
            r << QStringLiteral("%1: spremenjena po pripravi").arg(ime);
    }
    return r;
}

QStringList TManifestPrenosa::razlikeVse(const QString& imenik) const {
    QStringList imena;
    for (const TVnosManifesta& e : fVnosi)
        imena << e.ime;
    // Adds files that look like transfer files but have no entry, in name order, so stray files
    // are reported too.
    for (const QString& d : QDir(imenik).entryList(QDir::Files, QDir::Name))
        if (jePrenosna(d) && !najdi(d))
            imena << d;
    return razlike(imenik, imena);
}

namespace {
// A damaged manifest is written anew: its other files then count as unlisted (refused).
void preberiAliZacni(TManifestPrenosa& m, const QString& imenik) {
    // A missing manifest returns false and leaves m already empty; only open and parse errors
    // reach the catch.
    try {
        m.preberi(imenik);
    } catch (const std::runtime_error&) {
        m = TManifestPrenosa();
    }
}
} // namespace

// Runs before any named file is touched, and writes a manifest even when none existed.
void manifestZacni(const QString& imenik, const QStringList& imena) {
    TManifestPrenosa m;
    preberiAliZacni(m, imenik);
    for (const QString& i : imena)
        m.odstrani(i);
    m.zapisi(imenik);
}

std::vector<TVnosManifesta> manifestKoncaj(const QString& imenik, const QStringList& imena,
                                           const QString& izvor, const QString& uporabnik) {
    TManifestPrenosa m;
    preberiAliZacni(m, imenik);
    std::vector<TVnosManifesta> zapisani;
    for (const QString& i : imena) {
        m.dodaj(imenik, i, izvor, uporabnik);
        // dodaj skips files that do not exist, so najdi is asked again to collect only the entries
        // actually made.
        if (const TVnosManifesta* v = m.najdi(i))
            zapisani.push_back(*v);
    }
    m.zapisi(imenik);
    return zapisani;
}

bool manifestPopravek(const QString& potDBF, const QString& uporabnik) {
    const QFileInfo f(potDBF);
    const QString imenik = f.absolutePath();
    TManifestPrenosa m;
    // This reads the manifest directly, so a damaged one raises std::runtime_error here instead of
    // being started anew.
    if (!m.preberi(imenik)) return false;
    const TVnosManifesta* v = m.najdi(f.fileName());
    if (!v) return false;
    const QString izvor = v->izvor;
    const QString kdo = uporabnik + QStringLiteral(" (popravljeno v pregledu DBF)");
    m.dodaj(imenik, f.fileName(), izvor, kdo);
    const QString memo = QFileInfo(potMemoZa(potDBF)).fileName();
    // The memo entry is renewed only if it already exists; potMemoZa gives the DBT name from the
    // table's path.
    if (m.najdi(memo)) m.dodaj(imenik, memo, izvor, kdo);
    m.zapisi(imenik);
    return true;
}
