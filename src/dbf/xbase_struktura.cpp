// Creating tables from a field list and the maintenance operations on an open table.
#include "xbase.h"

#include "pot.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace {

// A field parsed from one line of a field list, starting as a 10-character text field with no
// decimals.
struct OpisPolja {
    QByteArray ime;
    char tip = 'C';
    int dolzina = 10;
    int decimalk = 0;
};

// Gives privzeto for a blank string and neStevilo for text that is not a whole number; for the
// length "" gives 10 and "x" gives 8.
int stevilo(const QString& s, int privzeto, int neStevilo) {
    const QString t = s.trimmed();
    if (t.isEmpty())
        return privzeto;
    bool ok = false;
    const int v = t.toInt(&ok);
    return ok ? v : neStevilo;
}

// One line of a field list: NAME=Tlen,dec.
OpisPolja razcleniVrstico(const QString& vrstica, int indeks, const TKodnaStran& ks) {
    OpisPolja o;
    QString ime, opis;
    const qsizetype enacaj = vrstica.indexOf(QLatin1Char('='));
    // A line without '=' is all type and size, and its field is named FIELD plus the 0-based list
    // index, so "N5,2" as the fourth line becomes FIELD3.
    if (enacaj < 0) {
        ime = QStringLiteral("FIELD") + QString::number(indeks);
        opis = vrstica;
    } else {
        ime = vrstica.left(enacaj).trimmed().toUpper().left(10);
        opis = vrstica.mid(enacaj + 1);
    }
    // The name is cut to 10 again after encoding because the descriptor's name slot holds 10
    // bytes, and the 0x00 after them ends it.
    o.ime = ks.kodiraj(ime).left(10);
    opis = opis.left(255).trimmed();
    // Only C, N, D, L and M are taken as a type letter; any other text stays whole as the size,
    // under type C.
    const QChar prvi = opis.isEmpty() ? QChar() : opis.at(0).toUpper();
    if (prvi == QLatin1Char('C') || prvi == QLatin1Char('N') || prvi == QLatin1Char('D') ||
        prvi == QLatin1Char('L') || prvi == QLatin1Char('M')) {
        o.tip = static_cast<char>(prvi.unicode());
        opis = opis.mid(1);
    } else {
        o.tip = 'C';
    }
    const qsizetype vejica = opis.indexOf(QLatin1Char(','));
    const QString dolzina = vejica < 0 ? opis : opis.left(vejica);
    const QString decimalk = vejica < 0 ? QString() : opis.mid(vejica + 1);
    // The length must fit the descriptor's single size byte, hence 1 to 255; "N12,3" gives length
    // 12 with 3 decimals, "C" alone gives 10.
    o.dolzina = std::clamp(stevilo(dolzina, 10, 8), 1, 255);
    o.decimalk = std::max(0, stevilo(decimalk, 0, 0));
    switch (o.tip) {
    case 'D': o.dolzina = 8; o.decimalk = 0; break;
    case 'L': o.dolzina = 1; o.decimalk = 0; break;
    case 'M': o.dolzina = 10; o.decimalk = 0; break;
    case 'N':
        o.dolzina = std::min(o.dolzina, 18);
        // Numbers are capped at 18 digits, with at most length minus 2 decimals: N5,4 becomes
        // N5,3, and N2,1 gets no decimals.
        o.decimalk = o.dolzina < 3 ? 0 : std::min(o.decimalk, o.dolzina - 2);
        break;
    default: o.decimalk = 0; break;
    }
    return o;
}

// Writes a whole file under a temporary name and renames it into place.
bool zapisiCelo(const QString& pot, const QByteArray& vsebina) {
    // QSaveFile leaves any existing file as it was until commit, so a failed open, check or short
    // write changes nothing on disk.
    QSaveFile f(pot);
    if (!f.open(QIODevice::WriteOnly) || !samoLastnik(f))
        return false;
    if (f.write(vsebina) != vsebina.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

} // namespace

// Returns WORK.DBF for blank input and adds .DBF only when the name after the last slash or
// backslash has no point: "a.b/x" gives "a.b/x.DBF", while "x.txt" stays as it is.
QString TXBase::StandardDBFName(const QString& Text) {
    QString s = Text.trimmed();
    if (s.isEmpty())
        return QStringLiteral("WORK.DBF");
    // the extension's point is looked for in the file's name, not in the folders above it
    const qsizetype ime = std::max(s.lastIndexOf(QLatin1Char('/')), s.lastIndexOf(QLatin1Char('\\'))) + 1;
    if (s.indexOf(QLatin1Char('.'), ime) < 0)
        s += QStringLiteral(".DBF");
    return s;
}

// Longer text keeps its rightmost CPT characters, so "12345" with 3 gives "345"; shorter text is
// padded with spaces on the left, so "7" gives "  7".
QString TXBase::PadLeft(const QString& Text, int CPT) {
    if (Text.size() == CPT)
        return Text;
    if (Text.size() > CPT)
        return Text.right(std::max(CPT, 0));
    return QString(CPT - Text.size(), QLatin1Char(' ')) + Text;
}

// The mirror of PadLeft: longer text keeps its leftmost CPT characters and shorter text is padded
// with spaces on the right.
QString TXBase::PadRight(const QString& Text, int CPT) {
    if (Text.size() == CPT)
        return Text;
    if (Text.size() > CPT)
        return Text.left(std::max(CPT, 0));
    return Text + QString(CPT - Text.size(), QLatin1Char(' '));
}

// The header is 32 bytes, then 32 bytes per field descriptor, then a 0x0D terminator; lines past
// MaxPolj are ignored. Two fields C10 and N5 give HeaderLen 97 and RecordLen 16.
bool TXBase::DBFCreate(const QString& DBFName, const QStringList& DBFFields) {
    const int n = std::min<int>(DBFFields.size(), MaxPolj);
    const QString ime = najdiDatoteko(StandardDBFName(DBFName));
    QByteArray vsebina(32 + 32 * n + 1, '\0');
    int odmik = 0;
    bool memo = false;
    for (int i = 0; i < n; ++i) {
        const OpisPolja o = razcleniVrstico(DBFFields.at(i), i, *fKodnaStran);
        char* d = vsebina.data() + 32 * (i + 1);
        std::memcpy(d, o.ime.constData(), std::min<qsizetype>(o.ime.size(), 10));
        d[11] = o.tip;
        // Stores the field's offset after the deleted flag, little-endian, so the first field gets
        // 0.
        for (int k = 0; k < 4; ++k)
            d[12 + k] = static_cast<char>((odmik >> (8 * k)) & 0xFF);
        d[16] = static_cast<char>(o.dolzina);
        d[17] = static_cast<char>(o.decimalk);
        std::memset(d + 24, 0xFF, 7);
        odmik += o.dolzina;
        memo = memo || o.tip == 'M';
    }
    vsebina[32 + 32 * n] = '\x0D';
    THeader h;
    // A table with memo fields carries its DBT with it, so its texts can be written at once.
    h.VersionNumber = memo ? 0x83 : 0x03;
    DBFSetDateAMJ(h.LastUpdated);
    h.NumRecords = 0;
    h.HeaderLen = static_cast<std::uint16_t>(32 * n + 33);
    // The 1 is the deleted flag that opens every record.
    h.RecordLen = static_cast<std::uint16_t>(1 + odmik);
    const auto b = h.vBajte();
    std::memcpy(vsebina.data(), b.data(), b.size());
    if (!zapisiCelo(ime, vsebina))
        return false;
    if (memo) {
        // The DBT starts with one 512-byte header block whose first four bytes, little-endian,
        // hold NextBlock.
        QByteArray dbt(VelikostBloka, '\0');
        dbt[0] = 1; // NextBlock: block 0 is this header
        if (!zapisiCelo(potMemoZa(ime), dbt))
            return false;
    }
    return true;
}

// With VFIX the lines are fixed width, as in "NAME      =C010,000"; otherwise they read
// "NAME=C10,0". Either form parses back in DBFCreate, which DBFCopyStruct relies on.
bool TXBase::DBFExtractStruct(QStringList* DBFFields, bool VFIX) {
    if (!FActive || !DBFFields)
        return false;
    DBFFields->clear();
    for (int i = 1; i <= NumFields; ++i) {
        const Polje& p = fPolja[i - 1];
        const QString ime = fKodnaStran->dekodiraj(p.ime.left(10));
        const QChar tip = QLatin1Char(p.tip);
        if (VFIX) {
            auto tri = [](int v) {
                return QStringLiteral("%1").arg(v, 3, 10, QLatin1Char(' ')).replace(
                    QLatin1Char(' '), QLatin1Char('0'));
            };
            DBFFields->append(PadRight(ime, 10) + QLatin1Char('=') + tip + tri(p.dolzina) +
                              QLatin1Char(',') + tri(p.decimalk));
        } else {
            DBFFields->append(ime + QLatin1Char('=') + tip + QString::number(p.dolzina) +
                              QLatin1Char(',') + QString::number(p.decimalk));
        }
    }
    return true;
}

bool TXBase::DBFCopyStruct(const QString& DBFName) {
    QStringList polja;
    if (!DBFExtractStruct(&polja, false))
        return false;
    return DBFCreate(DBFName, polja);
}

// The file is cut right after the kept records: with HeaderLen 97, RecordLen 16 and CPTREC 3 it
// keeps 145 bytes. Zero or a negative CPTREC empties the table.
bool TXBase::DBFZap(int CPTREC) {
    zahtevajOdprto();
    if (!FActive)
        return false;
    // Keeping the first CPTREC records: the count then says how many stayed.
    const std::uint32_t ostane =
        CPTREC > 0 ? std::min<std::uint32_t>(static_cast<std::uint32_t>(CPTREC), Header.NumRecords)
                   : 0;
    const std::uint64_t dolzina = odmikZapisa(ostane + 1);
    Header.NumRecords = ostane;
    DBFSetDateAMJ(Header.LastUpdated);
    if (!ZapisiGlavo())
        DBFError(54, 0);
    FModified = false; // a pending edit is given up, as the emptied table no longer has it
    // The new count is written before closing, and the table is reopened after the truncate so it
    // is read again at its new length.
    Close();
    const QByteArray p = najdiDatoteko(FFileName).toLocal8Bit();
    if (::truncate(p.constData(), static_cast<off_t>(dolzina)) != 0)
        DBFError(54, 0);
    Open();
    FDBFUpdated = true;
    return true;
}

// Compacts in place: records marked '*' are skipped and each later record moves down over them.
// Nothing is written until the first skip. Returns the number of records looked at, which on a
// read or write error counts only those before the failing one.
std::int64_t TXBase::DBFPack(int) {
    zahtevajOdprto();
    if (!FActive)
        return 0;
    if (FAutoUpdate && FModified)
        PostChanges();
    // The cached Seek index holds record numbers, which packing changes.
    zavrziIndeks();
    const std::uint32_t n = Header.NumRecords;
    std::uint32_t ohranjeni = 0;
    std::uint32_t r = 1;
    bool preskocen = false;
    std::vector<char> zapis(Header.RecordLen);
    for (; r <= n; ++r) {
        if (!DBFile.beri(odmikZapisa(r), zapis.data(), zapis.size())) {
            DBFError(54, r);
            break;
        }
        if (zapis[0] == '*') {
            preskocen = true;
            continue;
        }
        ++ohranjeni;
        if (preskocen && !DBFile.pisi(odmikZapisa(ohranjeni), zapis.data(), zapis.size())) {
            DBFError(54, ohranjeni);
            break;
        }
    }
    Header.NumRecords = ohranjeni;
    DBFSetDateAMJ(Header.LastUpdated);
    if (!ZapisiGlavo())
        DBFError(54, 0);
    if (preskocen)
        FDBFUpdated = true;
    // Afterwards no record is current and the buffer is blank, so the next read has to position
    // first.
    FCurrentRecord = 0;
    std::memset(RecordBuffer.data(), ' ', Header.RecordLen);
    FModified = false;
    return r - 1;
}

// Copies the on-disk header bytes as they are, then the records. A CPTREC below 1 copies them all.
// Deleted records are skipped unless CopyDELETED is set and do not count toward CPTREC.
bool TXBase::DBFCopyFile(const QString& DBFName, int CPTREC, bool CopyDELETED) {
    zahtevajOdprto();
    if (!FActive)
        return false;
    if (FAutoUpdate && FModified)
        PostChanges();
    const QString ime = StandardDBFName(DBFName);
    QSaveFile f(ime);
    if (!f.open(QIODevice::WriteOnly) || !samoLastnik(f))
        return false;
    QByteArray glava(Header.HeaderLen, '\0');
    if (!DBFile.beri(0, glava.data(), glava.size()))
        return false;
    const std::uint32_t n = Header.NumRecords;
    const std::uint32_t meja = CPTREC < 1 ? n : static_cast<std::uint32_t>(CPTREC);
    bool ok = f.write(glava) == glava.size();
    std::uint32_t zapisanih = 0;
    for (std::uint32_t r = 1; ok && r <= n && zapisanih < meja; ++r) {
        const char* z = DBFile.pogled(odmikZapisa(r), Header.RecordLen);
        if (!z) {
            DBFError(53, r);
            return false;
        }
        if (z[0] == '*' && !CopyDELETED)
            continue;
        ok = f.write(z, Header.RecordLen) == Header.RecordLen;
        ++zapisanih;
    }
    // The header is written again at offset 0 with the number of records actually copied; its
    // other fields come from the in-memory header.
    THeader h = Header;
    h.NumRecords = zapisanih;
    const auto b = h.vBajte();
    ok = ok && f.seek(0) && f.write(b.data(), b.size()) == qint64(b.size());
    if (!ok) {
        f.cancelWriting();
        return false;
    }
    if (!f.commit())
        return false;
    // The copy's memo fields point into the same blocks, so the memo file goes with it.
    if (MemoFile >= 0) {
        QFile dbt(najdiDatoteko(potMemo()));
        if (!dbt.open(QIODevice::ReadOnly))
            return false;
        // Blocks written since opening are in the file; its header may not say so yet.
        QByteArray vse = dbt.readAll();
        for (int k = 0; k < 4 && vse.size() >= 4; ++k)
            vse[k] = static_cast<char>((DBTHeader.NextBlock >> (8 * k)) & 0xFF);
        return zapisiCelo(potMemoZa(ime), vse);
    }
    return true;
}
