/*
 * Implements TXBase, a dBASE table kept in a TPreslikanaDatoteka, plus an optional memo (DBT) file
 * read and written with pread and pwrite. Opening checks the 32-byte header and every field
 * descriptor, then reads record 1 into RecordBuffer. After that, records move between the file and
 * that buffer by record number, and field getters and setters work only on the buffer through the
 * current code page. Seek answers from an in-memory index over the search field, built on first
 * need and kept in step by WriteARecord and AppendBlank. Every error passes through DBFError,
 * which reports or throws depending on the code and on FDebugErr. One mutex guards the
 * process-wide settings.
 */
#include "xbase.h"

#include "pot.h"

#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Guards the hook, the date order, the date separator and the fixed date. Readers copy what they
// need under the lock and use the copies after it is released.
QMutex gNastavitveMutex;
// Receives every message while FDebugErr is set; when it is empty, messages go to qWarning
// instead.
std::function<void(const QString&)> gDebugHook;
// One of D, M or Y, as set by setDatumskaOblika, naming the part that comes first in a date.
// GetFieldDat and UpdFieldDat both read it.
QChar gDatumskiRed = QLatin1Char('D');
QChar gDatumskoLocilo = QLatin1Char('.');
// Default-constructed and so invalid: DBFSetDateAMJ then takes the system's current date.
QDate gDanes;

// Little-endian, as the header stores its numbers: 0x0141 becomes the bytes 0x41, 0x01.
void zapisi16(char* b, std::uint16_t v) {
    b[0] = static_cast<char>(v & 0xFF);
    b[1] = static_cast<char>(v >> 8);
}
void zapisi32(char* b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
// Each byte is cast to uint8_t before the shift, so a byte above 0x7F in a plain char is not
// sign-extended.
std::uint16_t beri16(const char* b) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[0]) |
                                      (static_cast<std::uint8_t>(b[1]) << 8));
}
std::uint32_t beri32(const char* b) {
    std::uint32_t v = 0;
    // Builds the value from the highest byte down: the bytes 01 02 03 04 give 0x04030201.
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(b[i]);
    return v;
}

// DBFError appends a number or a detail to every text that ends in "# ". The default text covers
// any code not listed here.
QString besediloNapake(int koda) {
    switch (koda) {
    case 0: return QStringLiteral("DBF FILE ALREADY OPEN ! ");
    case 1: return QStringLiteral("File Open : SetFileName not allowed ");
    case 2: return QStringLiteral("FillHeaderInfo  : SIZE   Read Field  # ");
    case 3: return QStringLiteral("ReadARecord     : OUT OF RANGE   Rec # ");
    case 4: return QStringLiteral("WriteARecord    : OUT OF RANGE   Rec # ");
    case 5: return QStringLiteral("GotoRecord      : OUT OF RANGE   Rec # ");
    case 6: return QStringLiteral("GetFieldName    : Bad FIELD number   # ");
    case 7: return QStringLiteral("GetFieldType    : Bad FIELD number   # ");
    case 8: return QStringLiteral("GetFieldSize    : Bad FIELD number   # ");
    case 9: return QStringLiteral("GetFieldDecimal : Bad FIELD number   # ");
    case 10: return QStringLiteral("Information for Debugging ! Field not found ");
    case 11: return QStringLiteral("UpdateMEMOData  : Bad FIELD number   # ");
    case 12: return QStringLiteral("GetFieldByNumber: Bad FIELD number   # ");
    case 13: return QStringLiteral("GetFieldByName  : FIELD NOT Found ");
    case 14: return QStringLiteral("UpdateFieldData : Bad FIELD number   # ");
    case 15: return QStringLiteral("PutFieldByNumber: Bad FIELD number   # ");
    case 16: return QStringLiteral("GetMEMOData     : READ FILE    field # ");
    case 17: return QStringLiteral("PutFieldByName  : FIELD NOT Found ");
    case 20: return QStringLiteral("DBF FILE CLOSED : New Close Impossible ! ");
    case 21: return QStringLiteral("DECIMAL POINT OUT OF GOOD POSITION  field # ");
    case 50: return QStringLiteral("DBase3 FILE NOT OPEN ");
    case 51: return QStringLiteral("FillHeaderInfo  : HEADER Read Fail   # ");
    case 52: return QStringLiteral("FillHeaderInfo  : BUFF   Read Field  # ");
    case 53: return QStringLiteral("ReadARecord     : READBUFFER  Record # ");
    case 54: return QStringLiteral("WriteARecord    : WRITE ERROR Record # ");
    case 55: return QStringLiteral("AppendBlank     : WRITE ERROR Record # ");
    // Checks of a header that does not describe the file it heads, and of the memo file.
    case 56: return QStringLiteral("FillHeaderInfo  : TOO MANY FIELDS    # ");
    case 57: return QStringLiteral("FillHeaderInfo  : BAD RECORD LENGTH  # ");
    case 58: return QStringLiteral("FillHeaderInfo  : BAD HEADER LENGTH  # ");
    case 59: return QStringLiteral("GetMEMOData     : BLOCK OUTSIDE DBT  # ");
    case 60: return QStringLiteral("DBF FILE NOT EXISTING ; OPEN impossible ");
    case 61: return QStringLiteral("OpenMemoFile    : DBT FILE NOT READABLE # ");
    case 62: return QStringLiteral("UpdateMEMOData  : NO DBT FILE  field # ");
    case 63: return QStringLiteral("UpdateMEMOData  : WRITE ERROR  block # ");
    case 64: return QStringLiteral("Close           : WRITE ERROR        # ");
    case 65: return QStringLiteral("Open            : CANNOT OPEN FILE   # ");
    case 66: return QStringLiteral("FillHeaderInfo  : BAD RECORD COUNT   # ");
    // Field descriptors whose names or sizes no table writer makes.
    case 67: return QStringLiteral("FillHeaderInfo  : BAD FIELD NAME     # ");
    case 68: return QStringLiteral("FillHeaderInfo  : FIELD NAME TWICE   # ");
    case 69: return QStringLiteral("FillHeaderInfo  : FIELD LENGTH 0     # ");
    case 70: return QStringLiteral("FillHeaderInfo  : NO FIELDS          # ");
    case 71: return QStringLiteral("FillHeaderInfo  : NO TERMINATOR      # ");
    case 99: return QStringLiteral("COMPILING PROBLEM : SIZE OF Structures  ");
    default: return QStringLiteral("UNKNOWN ERROR ??  # ");
    }
}

// The program's name lookups upper-case only ASCII letters.
QString velikeAscii(QString s) {
    // Only a–z move, by 32. Any other letter stays as it is: "šifra" becomes "šIFRA".
    for (QChar& c : s)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return s;
}

// A dBASE field name: a letter, then letters, digits and _, at most ten (upper-cased already).
bool jeImePolja(const QByteArray& ime) {
    // Any byte outside A–Z, 0–9 and _ fails the name. So does an empty name or one longer than ten
    // bytes.
    if (ime.isEmpty() || ime.size() > 10 || ime[0] < 'A' || ime[0] > 'Z')
        return false;
    for (char c : ime)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

// Cuts only trailing ' ' bytes, so a field of all spaces gives length 0 and NUL bytes stay.
qsizetype brezKoncnihPresledkov(const char* p, qsizetype n) {
    while (n > 0 && p[n - 1] == ' ')
        --n;
    return n;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Header bytes

std::array<char, 32> THeader::vBajte() const {
    // The inverse of izBajtov. b{} zero-fills the array, and every byte is then set from a field.
    std::array<char, 32> b{};
    b[0] = static_cast<char>(VersionNumber);
    for (int i = 0; i < 3; ++i)
        b[1 + i] = static_cast<char>(LastUpdated[i]);
    zapisi32(&b[4], NumRecords);
    zapisi16(&b[8], HeaderLen);
    zapisi16(&b[10], RecordLen);
    zapisi16(&b[12], Reserved);
    b[14] = static_cast<char>(IncTrans);
    b[15] = static_cast<char>(EncFlag);
    std::memcpy(&b[16], Reserved2, 12);
    b[28] = static_cast<char>(MdxFlag);
    b[29] = static_cast<char>(LangDriver);
    b[30] = static_cast<char>(Filler1);
    b[31] = static_cast<char>(Filler2);
    return b;
}

// b must point to at least 32 bytes; FillHeaderInfo takes them from pogled(0, 32).
THeader THeader::izBajtov(const char* b) {
    THeader h;
    h.VersionNumber = static_cast<std::uint8_t>(b[0]);
    for (int i = 0; i < 3; ++i)
        h.LastUpdated[i] = static_cast<std::uint8_t>(b[1 + i]);
    h.NumRecords = beri32(&b[4]);
    h.HeaderLen = beri16(&b[8]);
    h.RecordLen = beri16(&b[10]);
    h.Reserved = beri16(&b[12]);
    h.IncTrans = static_cast<std::uint8_t>(b[14]);
    h.EncFlag = static_cast<std::uint8_t>(b[15]);
    std::memcpy(h.Reserved2, &b[16], 12);
    h.MdxFlag = static_cast<std::uint8_t>(b[28]);
    h.LangDriver = static_cast<std::uint8_t>(b[29]);
    h.Filler1 = static_cast<std::uint8_t>(b[30]);
    h.Filler2 = static_cast<std::uint8_t>(b[31]);
    return h;
}

// ---------------------------------------------------------------------------------------------
// Process-wide settings

void TXBase::setDebugHook(std::function<void(const QString&)> hook) {
    // The hook is swapped under the lock; a message sent at the same moment uses the copy it took
    // in DBFError.
    QMutexLocker l(&gNastavitveMutex);
    gDebugHook = std::move(hook);
}

void TXBase::setDatumskaOblika(const QString& kratkaOblika, QChar locilo) {
    QMutexLocker l(&gNastavitveMutex);
    // Only the first letter of the short format counts, upper-cased: "dd.MM.yyyy" gives D and
    // "yyyy-MM-dd" gives Y. An empty or unknown format gives D.
    const QChar red = kratkaOblika.isEmpty() ? QLatin1Char('D') : kratkaOblika.at(0).toUpper();
    gDatumskiRed = (red == QLatin1Char('D') || red == QLatin1Char('M') || red == QLatin1Char('Y'))
                       ? red
                       : QLatin1Char('D');
    // Any separator other than '/', '-' or '.' becomes '/', although the separator starts out as
    // '.'.
    gDatumskoLocilo = (locilo == QLatin1Char('/') || locilo == QLatin1Char('-') ||
                       locilo == QLatin1Char('.'))
                          ? locilo
                          : QLatin1Char('/');
}

// Sets the date that closing stamps into LastUpdated; an invalid date brings back the system date.
void TXBase::setDanasnjiDatum(const QDate& datum) {
    QMutexLocker l(&gNastavitveMutex);
    gDanes = datum;
}

// ZAMJ3 must hold three bytes: the year modulo 100, then month, then day. A year ending in 07 is
// stored as 7.
void TXBase::DBFSetDateAMJ(std::uint8_t* ZAMJ3) {
    QDate d;
    {
        QMutexLocker l(&gNastavitveMutex);
        d = gDanes.isValid() ? gDanes : QDate::currentDate();
    }
    ZAMJ3[0] = static_cast<std::uint8_t>(d.year() % 100);
    ZAMJ3[1] = static_cast<std::uint8_t>(d.month());
    ZAMJ3[2] = static_cast<std::uint8_t>(d.day());
}

// ---------------------------------------------------------------------------------------------
// Life

TXBase::TXBase(QObject* owner)
    : QObject(owner), fKodnaStran(TKodnaStran::privzeta()), fIndeks([this](std::uint32_t r) {
          // The index's key source reads record r's search-field value straight from the file. A
          // null view, for a record past the file's end, gives an empty key.
          const char* z = DBFile.pogled(odmikZapisa(r), Header.RecordLen);
          return z ? kljucIz(z) : std::string_view();
      }) {
    // The buffer starts blank, so field reads before any open see spaces.
    RecordBuffer.fill(' ');
}

TXBase::~TXBase() {
    // Close may throw; the error is dropped because a destructor must not throw.
    if (FActive) {
        try {
            Close();
        } catch (const EXBaseException&) {
            // Nothing is left to tell at destruction; the streams are released by Close.
        }
    }
}

// A null page keeps the current one, but names are still decoded again. The name cache and the
// index are dropped because both hold encoded text.
void TXBase::setKodnaStran(std::shared_ptr<const TKodnaStran> ks) {
    if (ks)
        fKodnaStran = std::move(ks);
    dekodirajImena();
    fImenaPolj.clear();
    zavrziIndeks();
}

void TXBase::DBFError(int koda, std::int64_t stevilka, const QString& podrobnost) {
    // Codes below 50 without debug mode end here, before any message is built.
    if (koda < 50 && !FDebugErr)
        return; // silent: not worth building the message
    QString besedilo = besediloNapake(koda);
    // Code 3 with number 12 gives "ReadARecord     : OUT OF RANGE   Rec # 12". A non-empty detail,
    // such as a system message, replaces the number.
    if (besedilo.endsWith(QLatin1String("# ")))
        besedilo += podrobnost.isEmpty() ? QString::number(stevilka) : podrobnost;
    const QString sporocilo = QStringLiteral("ERROR:") + QString::number(koda) +
                              QStringLiteral(" *\r") + besedilo + QStringLiteral("\r on File ") +
                              FFileName;
    // In debug mode every code, 50 and up included, is only reported and the call returns, so
    // callers must check state after DBFError. Outside debug mode, codes 50 and up throw.
    if (FDebugErr) {
        std::function<void(const QString&)> hook;
        {
            QMutexLocker l(&gNastavitveMutex);
            // The hook is copied so that it runs outside the lock: a hook that calls setDebugHook
            // does not block on the mutex.
            hook = gDebugHook;
        }
        if (hook)
            hook(sporocilo);
        else
            qWarning("%s", qPrintable(sporocilo));
        return;
    }
    if (koda < 50)
        return;
    throw EXBaseException(koda, sporocilo);
}

// Outside debug mode this throws code 50; in debug mode it only reports, which is why its callers
// check FActive again.
void TXBase::zahtevajOdprto() {
    if (!FActive)
        DBFError(50, 0);
}

void TXBase::setFilename(const QString& ime) {
    if (FActive) {
        // The name cannot change while a table is open: code 1 is reported and the name stays.
        DBFError(1, 0);
        return;
    }
    FFileName = StandardDBFName(ime);
}

// ---------------------------------------------------------------------------------------------
// Opening and closing

void TXBase::setActive(bool aktivna) {
    // Closing a table that is not open reports code 20 and does nothing else.
    if (!aktivna) {
        if (!FActive) {
            DBFError(20, 0);
            return;
        }
        // Whatever fails while closing, the files are released and the first error is raised.
        int napaka = 0;
        std::int64_t stevilka = 0;
        try {
            if (FAutoUpdate)
                PostChanges();
        } catch (const EXBaseException& e) {
            napaka = e.koda();
            // A failed post is reported with the current record's number.
            stevilka = FCurrentRecord;
        }
        // The header is rewritten only after some record was written, and only in a writable file.
        // LastUpdated is stamped first.
        if (FDBFUpdated && DBFile.pisljiva()) {
            DBFSetDateAMJ(Header.LastUpdated);
            if (!ZapisiGlavo() && !napaka)
                napaka = 64;
        }
        // The memo header block is written back: NextBlock at offset 0, BlockSize at 4, then the
        // reserved bytes, and zeros for the rest of the block.
        if (MemoFile >= 0 && fMemoSpremenjen && fMemoPisljiv) {
            std::array<char, VelikostBloka> b{};
            zapisi32(&b[0], DBTHeader.NextBlock);
            zapisi32(&b[4], DBTHeader.BlockSize);
            std::memcpy(&b[8], DBTHeader.Reserved.data(), DBTHeader.Reserved.size());
            if (::pwrite(MemoFile, b.data(), b.size(), 0) != static_cast<ssize_t>(b.size()) &&
                !napaka)
                napaka = 64;
        }
        // zapri also trims the reserved tail; a failed trim or close counts as code 64.
        if (!DBFile.zapri() && !napaka)
            napaka = 64;
        // DBFile.zapri returns at once when the descriptor is already -1, so calling it again here
        // has no further effect.
        ZapriDatoteke();
        // The error is raised only after everything is released, so a throw still leaves the
        // object closed.
        if (napaka)
            DBFError(napaka, stevilka);
        return;
    }

    if (FActive) {
        DBFError(0, 0);
        return;
    }
    // Separators of either kind are accepted, and a name that differs only in letter case is
    // found.
    const QString pot = najdiDatoteko(FFileName);
    // A missing file is code 60. odpri's NiDatoteke gives the same code for a file that goes away
    // in between.
    if (!QFileInfo::exists(pot)) {
        DBFError(60, 0);
        return;
    }
    switch (DBFile.odpri(pot)) {
    case TPreslikanaDatoteka::Rezultat::Ok:
        break;
    case TPreslikanaDatoteka::Rezultat::NiDatoteke:
        DBFError(60, 0);
        return;
    default:
        DBFError(65, 0, DBFile.napaka());
        return;
    }
    // FActive is set before the header checks so ZapriDatoteke can undo it on any failure. A
    // previous table's name cache and index are dropped.
    FActive = true;
    FDBFUpdated = false;
    FModified = false;
    fImenaPolj.clear();
    zavrziIndeks();
    try {
        // Versions 0x83 and 0x84 also need the memo file. A failed check that did not throw (debug
        // mode) still closes everything.
        if (!FillHeaderInfo() || ((Header.VersionNumber == 0x83 || Header.VersionNumber == 0x84) &&
                                  !OdpriMemo())) {
            ZapriDatoteke();
            return;
        }
        // On an empty table, record 1 is NumRecords + 1: ReadARecord blanks the buffer and the
        // cursor stands at end of file.
        FCurrentRecord = 1;
        ReadARecord();
    } catch (...) {
        ZapriDatoteke();
        throw;
    }
}

// Used both by a normal close and by an open that failed part way; resets every piece of per-table
// state.
void TXBase::ZapriDatoteke() {
    DBFile.zapri();
    if (MemoFile >= 0)
        ::close(MemoFile);
    MemoFile = -1;
    fMemoSpremenjen = false;
    FActive = false;
    FModified = false;
    NumFields = 0;
    fPolja.clear();
    fImenaPolj.clear();
    zavrziIndeks();
}

bool TXBase::FillHeaderInfo() {
    // FieldStruct holds the raw descriptors; it is zeroed so no bytes of a previous table remain.
    FieldStruct.fill(0);
    fPolja.clear();
    NumFields = 0;
    const char* glava = DBFile.pogled(0, 32);
    if (!glava) {
        DBFError(51, 32);
        return false;
    }
    Header = THeader::izBajtov(glava);
    // HeaderLen must be at least the 32 header bytes and no larger than the file.
    if (Header.HeaderLen < 32 || Header.HeaderLen > DBFile.velikost()) {
        DBFError(58, Header.HeaderLen);
        return false;
    }
    // UINT32_MAX is refused: the end-of-file position NumRecords + 1 must still fit the 32-bit
    // record number.
    if (Header.NumRecords == UINT32_MAX) {
        DBFError(66, Header.NumRecords);
        return false;
    }
    // HeaderLen 97 (header, two descriptors, terminator) gives n = 2. The terminator byte's own
    // partial slot is not counted.
    int n = (Header.HeaderLen - 32) / 32;
    bool zakljucena = false;
    // Slot i starts at byte 32·i. A slot whose view is null is passed over here; its read fails
    // later with code 52.
    for (int i = 1; i <= n; ++i) {
        const char* d = DBFile.pogled(32 * std::uint64_t(i), 32);
        if (d && d[0] == '\x0D') {
            // Writers that leave room after the descriptors (a back-link area) end the list
            // with the terminator before HeaderLen says; what follows is not a field.
            n = i - 1;
            zakljucena = true;
            break;
        }
    }
    // the descriptors' terminator must fit inside the header
    if (!zakljucena && 32 * (n + 1) >= Header.HeaderLen) {
        DBFError(71, Header.HeaderLen);
        return false;
    }
    if (n > MaxPolj) {
        DBFError(56, n);
        return false;
    }
    if (n == 0) {
        DBFError(70, 0);
        return false;
    }
    // Positions are 1-based, and byte 1 of a record is the deletion flag, so the first field
    // starts at 2.
    int pozicija = 2;
    for (int i = 1; i <= n; ++i) {
        std::uint8_t* d = &FieldStruct[32 * (i - 1)];
        if (!DBFile.beri(32 * std::uint64_t(i), d, 32)) {
            DBFError(2, i); // cannot happen once HeaderLen fits the file; kept for the record
            DBFError(52, i);
            return false;
        }
        Polje p;
        // Name bytes are upper-cased (ASCII only) inside FieldStruct too, not only in p.ime.
        for (int k = 0; k < 11; ++k)
            if (d[k] >= 'a' && d[k] <= 'z')
                d[k] = static_cast<std::uint8_t>(d[k] - 32);
        int dolzinaImena = 0;
        // The name ends at the first NUL or after 11 bytes; an 11-byte name then fails
        // jeImePolja's limit of ten.
        while (dolzinaImena < 11 && d[dolzinaImena] != 0)
            ++dolzinaImena;
        p.ime = QByteArray(reinterpret_cast<const char*>(d), dolzinaImena);
        p.tip = static_cast<char>(d[11]);
        p.dolzina = d[16];
        p.decimalk = d[17];
        // a name goes into statements and file names: a dBASE name, NUL-ended, or nothing
        const QString imeZaNapako = QString::fromLatin1(p.ime.toPercentEncoding(" _"));
        if (!jeImePolja(p.ime)) {
            fPolja.clear();
            DBFError(67, i, imeZaNapako);
            return false;
        }
        // Each name is compared with every earlier one; n is at most MaxPolj here.
        for (const Polje& prej : fPolja)
            if (prej.ime == p.ime) {
                fPolja.clear();
                DBFError(68, i, imeZaNapako);
                return false;
            }
        if (p.dolzina == 0) {
            fPolja.clear();
            DBFError(69, i, imeZaNapako);
            return false;
        }
        p.pozicija = pozicija;
        // The computed position replaces descriptor bytes 12–15, little-endian, whatever they held
        // on disk.
        zapisi32(reinterpret_cast<char*>(&d[12]), static_cast<std::uint32_t>(pozicija));
        pozicija += p.dolzina;
        fPolja.push_back(p);
    }
    // The fields must fit the record and the record the buffer.
    if (Header.RecordLen < 1 || Header.RecordLen > MaxDolzinaZapisa ||
        pozicija - 1 > Header.RecordLen) {
        fPolja.clear();
        DBFError(57, Header.RecordLen);
        return false;
    }
    // NumFields is set only on success, so a failed header leaves zero fields.
    NumFields = n;
    dekodirajImena();
    return true;
}

// imeQ feeds the direct comparison in poljePoImenu, and imeBrezPresledka decides whether a name
// may take it.
void TXBase::dekodirajImena() {
    for (Polje& p : fPolja) {
        p.imeQ = fKodnaStran->dekodiraj(p.ime);
        p.imeBrezPresledka = !p.ime.contains(' ');
    }
}

QString TXBase::potMemo() const { return potMemoZa(FFileName); }

// The memo file is opened writable only when the table is. EACCES or EROFS falls back to
// read-only, which makes UpdateMemoData fail with code 62.
bool TXBase::OdpriMemo() {
    const QString pot = najdiDatoteko(potMemo());
    const QByteArray p = pot.toLocal8Bit();
    fMemoPisljiv = DBFile.pisljiva();
    MemoFile = ::open(p.constData(), (fMemoPisljiv ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (MemoFile < 0 && fMemoPisljiv && (errno == EACCES || errno == EROFS)) {
        fMemoPisljiv = false;
        MemoFile = ::open(p.constData(), O_RDONLY | O_CLOEXEC);
    }
    std::array<char, VelikostBloka> b{};
    struct stat st {};
    // The whole first block must be read; a DBT shorter than one block fails with code 61.
    if (MemoFile < 0 || ::fstat(MemoFile, &st) != 0 ||
        ::pread(MemoFile, b.data(), b.size(), 0) != static_cast<ssize_t>(b.size())) {
        DBFError(61, 0, pot);
        return false;
    }
    // The size sets the highest block GetMemoData may read and where UpdateMemoData may append.
    fVelikostDBT = static_cast<std::uint64_t>(st.st_size);
    DBTHeader.NextBlock = beri32(&b[0]);
    DBTHeader.BlockSize = beri32(&b[4]);
    std::memcpy(DBTHeader.Reserved.data(), &b[8], DBTHeader.Reserved.size());
    fMemoSpremenjen = false;
    return true;
}

// Goes through the mapping like any record write, growing the file if needed.
bool TXBase::ZapisiGlavo() {
    const auto b = Header.vBajte();
    return DBFile.pisi(0, b.data(), b.size());
}

// ---------------------------------------------------------------------------------------------
// Records

void TXBase::ReadARecord() {
    // Records 1…NumRecords are read. 0 and NumRecords + 1 are the positions before and after the
    // table and give a blank buffer. Any other number reports code 3 and moves to NumRecords + 1.
    const std::uint64_t n = Header.NumRecords;
    if (FCurrentRecord >= 1 && FCurrentRecord <= n) {
        // A read that fails because the file is shorter than its header says gives a blank buffer
        // and code 53.
        if (!DBFile.beri(odmikZapisa(FCurrentRecord), RecordBuffer.data(), Header.RecordLen)) {
            std::memset(RecordBuffer.data(), ' ', Header.RecordLen);
            FModified = false;
            DBFError(53, FCurrentRecord);
        }
    } else {
        // At least one byte is blanked, so the flag byte is a space even while RecordLen is still
        // 0.
        std::memset(RecordBuffer.data(), ' ', std::max<int>(Header.RecordLen, 1));
        if (FCurrentRecord != 0 && FCurrentRecord != n + 1) {
            DBFError(3, FCurrentRecord);
            FCurrentRecord = static_cast<std::uint32_t>(n + 1);
        }
    }
    FModified = false;
}

void TXBase::WriteARecord() {
    // Only existing records are written; NumRecords + 1 must first be made by AppendBlank.
    if (FCurrentRecord >= 1 && FCurrentRecord <= Header.NumRecords) {
        const std::uint64_t odmik = odmikZapisa(FCurrentRecord);
        // The index follows the search field's value from what is on disk to the buffer's.
        std::string stari;
        std::string_view novi;
        bool premik = false;
        // Only records the index covers (up to fIndeksDo) are tracked. The old key is taken from
        // disk before it is overwritten.
        if (fIndeksVeljaven && FCurrentRecord <= fIndeksDo) {
            const char* naDisku = DBFile.pogled(odmik, Header.RecordLen);
            // A copy, since the view may be replaced by the next read; novi points into
            // RecordBuffer and stays valid.
            stari = naDisku ? std::string(kljucIz(naDisku)) : std::string();
            novi = kljucIz(RecordBuffer.data());
            premik = stari != novi;
            // The old key is removed before the write and put back if the write fails, so the
            // index matches the disk either way.
            if (premik)
                fIndeks.odstrani(FCurrentRecord, stari);
        }
        // Cleared before the write, so after a failed write the edit is no longer pending, though
        // the buffer still holds it.
        FModified = false;
        if (!DBFile.pisi(odmik, RecordBuffer.data(), Header.RecordLen)) {
            if (premik)
                fIndeks.dodaj(FCurrentRecord, stari);
            DBFError(54, FCurrentRecord);
            return;
        }
        FDBFUpdated = true;
        if (premik)
            fIndeks.dodaj(FCurrentRecord, novi);
    } else {
        DBFError(4, FCurrentRecord);
    }
    FModified = false;
}

void TXBase::PostChanges() {
    // Writes only when an edit is pending; WriteARecord reports code 4 when the cursor is not on
    // an existing record.
    if (FModified)
        WriteARecord();
}

bool TXBase::CanChange() {
    bool allowed = true;
    // The handler may set allowed to false to refuse the move; without a handler every move is
    // allowed.
    if (FOnChanging)
        FOnChanging(this, allowed);
    return allowed;
}

bool TXBase::CanDelete() {
    bool allowed = true;
    if (FOnDeleting)
        FOnDeleting(this, allowed);
    return allowed;
}

void TXBase::GotoRecord(std::int64_t Recnum) {
    zahtevajOdprto();
    if (!FActive)
        return;
    // A pending edit is posted before the handler is asked, so a refused move still saves it and
    // leaves the cursor where it was.
    if (FAutoUpdate && FModified)
        PostChanges();
    if (!CanChange())
        return;
    // Numbers outside 0 … NumRecords + 1 land at end of file, silently.
    const std::int64_t n = Header.NumRecords;
    // With 5 records, 7 or −1 lands on 6 and reports code 3 after the read; 0 and 6 are taken
    // quietly.
    const bool izven = Recnum < 0 || Recnum > n + 1;
    FCurrentRecord = static_cast<std::uint32_t>(izven ? n + 1 : Recnum);
    ReadARecord();
    if (izven)
        DBFError(3, Recnum);
}

void TXBase::GotoBOF() { GotoRecord(1); }
// Goes to the last record, not past it; on an empty table that is record 0.
void TXBase::GotoEOF() { GotoRecord(Header.NumRecords); }
void TXBase::GotoNext() {
    GotoRecord(std::int64_t(FCurrentRecord) + 1);
    // After each forward step, the mapped pages well behind the current record leave memory, so a
    // GotoNext walk does not grow the process.
    if (FActive)
        DBFile.opustiPred(odmikZapisa(FCurrentRecord));
}
void TXBase::GotoPrev() { GotoRecord(std::int64_t(FCurrentRecord) - 1); }

void TXBase::RefreshRecord() {
    zahtevajOdprto();
    if (FActive)
        ReadARecord();
}

void TXBase::AppendBlank() {
    zahtevajOdprto();
    if (!FActive)
        return;
    // A pending edit of the record we leave is kept, as on any other move.
    if (FAutoUpdate && FModified)
        PostChanges();
    const std::uint32_t prej = Header.NumRecords;
    const std::uint32_t prejTekoci = FCurrentRecord;
    // A file shorter than its header says would get a gap of zeros before the new record.
    if (DBFile.velikost() < odmikZapisa(prej + 1) || prej + 1 == UINT32_MAX) {
        DBFError(55, prej);
        return;
    }
    // The count goes up first because odmikZapisa takes the new record's number. The record is
    // written before the header that counts it.
    Header.NumRecords = prej + 1;
    FCurrentRecord = Header.NumRecords;
    std::memset(RecordBuffer.data(), ' ', Header.RecordLen);
    FModified = true;
    // pisi grows the file in reserved chunks, so most appends are memory copies.
    bool ok = DBFile.pisi(odmikZapisa(FCurrentRecord), RecordBuffer.data(), Header.RecordLen);
    ok = ok && ZapisiGlavo();
    if (!ok) {
        // The header on disk keeps the old count, so it describes only whole records.
        Header.NumRecords = prej;
        FCurrentRecord = prejTekoci;
        FModified = false;
        if (FCurrentRecord > Header.NumRecords + 1)
            FCurrentRecord = Header.NumRecords + 1;
        std::memset(RecordBuffer.data(), ' ', Header.RecordLen);
        // The header is written again with the old count. Its result is not checked, since code 55
        // follows anyway.
        DBFile.pisi(0, Header.vBajte().data(), 32);
        DBFError(55, prej);
        return;
    }
    FModified = false;
    FDBFUpdated = true;
    // The index is extended only when it covered every earlier record. Otherwise fIndeksDo stays,
    // and Seek treats the rest as not indexed.
    if (fIndeksVeljaven && fIndeksDo == prej) {
        fIndeks.dodaj(FCurrentRecord, kljucIz(RecordBuffer.data()));
        fIndeksDo = FCurrentRecord;
    }
    DBFile.opustiPred(odmikZapisa(FCurrentRecord));
    if (FOnAppended)
        FOnAppended(this);
}

// A '*' in the first byte marks a deleted record; a closed table reads as not deleted.
bool TXBase::Deleted() const { return FActive && RecordBuffer[0] == '*'; }

// FOnDeleting may refuse the change. Only the buffer changes; the disk follows when the edit is
// posted.
void TXBase::setDeleted(bool v) {
    if (!FActive || !CanDelete())
        return;
    RecordBuffer[0] = v ? '*' : ' ';
    FModified = true;
}

int TXBase::DBFReadRecordToBuffer(char* buffer, int n) const {
    // Copies at most n, RecordLen and MaxDolzinaZapisa bytes. A negative n copies nothing; a null
    // buffer returns 0.
    const int k = std::max(0, std::min({n, int(Header.RecordLen), MaxDolzinaZapisa}));
    if (buffer && k > 0)
        std::memcpy(buffer, RecordBuffer.data(), k);
    return buffer ? k : 0;
}

// ---------------------------------------------------------------------------------------------
// Fields

int TXBase::poljePoImenu(const QString& ime, bool javi) {
    // Names are mostly spelled as stored; such a name needs none of the rules below, and
    // comparing it directly is cheaper than hashing it.
    for (int i = 0; i < NumFields; ++i) {
        const Polje& p = fPolja[i];
        // A byte-wise UTF-16 comparison with the decoded stored name, for names whose stored form
        // has no space.
        if (p.imeQ.size() == ime.size() && p.imeBrezPresledka &&
            std::memcmp(p.imeQ.constData(), ime.constData(), ime.size() * sizeof(QChar)) == 0)
            return i + 1;
    }
    // Keyed by the name exactly as given, misses (0) included. It is filled only while the table
    // is open and emptied on open, close and code page change.
    const auto it = fImenaPolj.constFind(ime);
    int najdeno = 0;
    if (it != fImenaPolj.constEnd()) {
        najdeno = it.value();
    } else {
        QString iskano = ime;
        // A name whose first character has a code above 96 is ASCII upper-cased; any other name is
        // looked up as given.
        if (!iskano.isEmpty() && iskano.at(0).unicode() > 96)
            iskano = velikeAscii(iskano);
        // Cut at the first space after the first character: "KUPEC  X" looks for "KUPEC".
        const qsizetype presledek = iskano.indexOf(QLatin1Char(' '), 1);
        if (presledek > 0)
            iskano.truncate(presledek);
        const QByteArray b = fKodnaStran->kodiraj(iskano);
        // A name the code page cannot write matches no field, even where its encoded bytes would
        // match.
        if (fKodnaStran->zapisljivo(iskano))
            for (int i = 0; i < NumFields; ++i)
                if (fPolja[i].ime == b) {
                    najdeno = i + 1;
                    break;
                }
        if (FActive)
            fImenaPolj.insert(ime, najdeno);
    }
    // Code 10 is below 50, so it is only ever reported, and only in debug mode.
    if (najdeno == 0 && javi && FDebugErr)
        DBFError(10, 0);
    return najdeno;
}

int TXBase::GetFieldNumberFromName(const QString& Text) { return poljePoImenu(Text, true); }

QString TXBase::GetFieldName(int FieldNo) {
    if (FieldNo < 1 || FieldNo > NumFields) {
        DBFError(6, FieldNo);
        return QString();
    }
    // Decoded from the stored bytes on each call.
    return fKodnaStran->dekodiraj(fPolja[FieldNo - 1].ime);
}

TFieldType TXBase::GetFieldType(int FieldNo) {
    if (FieldNo < 1 || FieldNo > NumFields) {
        DBFError(7, FieldNo);
        return xbfUnknown;
    }
    switch (fPolja[FieldNo - 1].tip) {
    case 'C': return xbfChar;
    case 'D': return xbfDate;
    case 'N': return xbfNumber;
    case 'L': return xbfLogic;
    case 'M': return xbfMemo;
    default: return xbfUnknown;
    }
}

QChar TXBase::GetFieldTypeChar(int FieldNo) const {
    // Gives a blank instead of an error for a number out of range.
    if (FieldNo < 1 || FieldNo > NumFields)
        return QLatin1Char(' ');
    return QLatin1Char(fPolja[FieldNo - 1].tip);
}

int TXBase::GetFieldSize(int FieldNo) {
    if (FieldNo < 1 || FieldNo > NumFields) {
        DBFError(8, FieldNo);
        return 0;
    }
    return fPolja[FieldNo - 1].dolzina;
}

int TXBase::GetFieldDecimals(int FieldNo) {
    if (FieldNo < 1 || FieldNo > NumFields) {
        DBFError(9, FieldNo);
        return 0;
    }
    return fPolja[FieldNo - 1].decimalk;
}

QByteArray TXBase::vrednost(int polje) const {
    // No range check: callers pass 1…NumFields. The raw bytes come back without trailing spaces.
    const Polje& p = fPolja[polje - 1];
    const char* z = RecordBuffer.data() + p.pozicija - 1;
    return QByteArray(z, brezKoncnihPresledkov(z, p.dolzina));
}

QString TXBase::GetFieldByNumber(int FieldNum) {
    if (FieldNum < 1 || FieldNum > NumFields) {
        DBFError(12, FieldNum);
        return QString();
    }
    const Polje& p = fPolja[FieldNum - 1];
    const char* z = RecordBuffer.data() + p.pozicija - 1;
    // Decoded from the buffer's bytes, trailing spaces cut first.
    return fKodnaStran->dekodiraj(z, brezKoncnihPresledkov(z, p.dolzina));
}

QString TXBase::GetFieldByName(const QString& FieldName) {
    const int n = poljePoImenu(FieldName, true);
    if (n == 0) {
        DBFError(13, 0);
        return QString();
    }
    return GetFieldByNumber(n);
}

int TXBase::GetFieldInt(const QString& FieldName) {
    const int n = poljePoImenu(FieldName, true);
    if (n == 0) {
        DBFError(13, 0);
        return 0;
    }
    bool ok = false;
    // Spaces around the value are trimmed; "  12" gives 12, while "1.5" or text gives 0.
    const int v = vrednost(n).trimmed().toInt(&ok);
    return ok ? v : 0;
}

double TXBase::GetFieldNum(const QString& FieldName) {
    const int n = poljePoImenu(FieldName, true);
    if (n == 0) {
        DBFError(13, 0);
        return 0;
    }
    bool ok = false;
    const double v = vrednost(n).trimmed().toDouble(&ok);
    // A value that is not a number, or is infinite or NaN, gives 0.
    return ok && std::isfinite(v) ? v : 0;
}

QString TXBase::GetFieldDat(const QString& FieldName) {
    const QString s = GetFieldByName(FieldName);
    if (s.trimmed().isEmpty())
        return QString();
    QChar red, loc;
    {
        QMutexLocker l(&gNastavitveMutex);
        red = gDatumskiRed;
        loc = gDatumskoLocilo;
    }
    // The stored form is YYYYMMDD. With order M and separator '/', the result is MM/DD/YYYY.
    const QString leto = s.mid(0, 4), mesec = s.mid(4, 2), dan = s.mid(6, 2);
    if (red == QLatin1Char('M'))
        return mesec + loc + dan + loc + leto;
    if (red == QLatin1Char('Y'))
        return leto + loc + mesec + loc + dan;
    return dan + loc + mesec + loc + leto;
}

void TXBase::postaviVrednost(int FieldNo, QByteArray podatki) {
    const Polje& p = fPolja[FieldNo - 1];
    const int w = p.dolzina;
    if (podatki.size() != w) {
        // N and M are right-aligned and keep their last bytes; other types are left-aligned and
        // cut. Width 5: "1234567" gives "34567", and "12" gives "   12".
        if (p.tip == 'N' || p.tip == 'M') {
            if (podatki.size() > w)
                podatki = podatki.right(w);
            else
                podatki.prepend(QByteArray(w - podatki.size(), ' '));
        } else {
            if (podatki.size() > w)
                podatki.truncate(w);
            else
                podatki.append(QByteArray(w - podatki.size(), ' '));
        }
    }
    // Width 8 with 2 decimals needs '.' at index 5, as in "   12.50". The value is written anyway;
    // code 21 is only reported, in debug mode.
    if (p.tip == 'N' && p.decimalk > 0 && (w - p.decimalk < 1 || podatki.at(w - p.decimalk - 1) != '.'))
        DBFError(21, FieldNo);
    std::memcpy(RecordBuffer.data() + p.pozicija - 1, podatki.constData(), w);
    FModified = true;
}

// The usual case, a single-byte code page, encodes straight into the record buffer.
void TXBase::postaviBesedilo(int FieldNo, const QString& besedilo) {
    // A multi-byte code page goes through kodiraj and postaviVrednost, which measure the width in
    // bytes, not characters.
    if (!fKodnaStran->enobajtna()) {
        postaviVrednost(FieldNo, fKodnaStran->kodiraj(besedilo));
        return;
    }
    const Polje& p = fPolja[FieldNo - 1];
    const qsizetype w = p.dolzina;
    const qsizetype n = besedilo.size();
    char* cilj = RecordBuffer.data() + p.pozicija - 1;
    if (p.tip == 'N' || p.tip == 'M') {
        if (n >= w) {
            // A single-byte page gives one byte per character, so the width is counted in
            // characters here; an N or M text that is too long keeps its last w.
            fKodnaStran->kodirajV(besedilo.constData() + (n - w), w, cilj);
        } else {
            std::memset(cilj, ' ', w - n);
            fKodnaStran->kodirajV(besedilo.constData(), n, cilj + (w - n));
        }
    } else {
        const qsizetype k = std::min(n, w);
        fKodnaStran->kodirajV(besedilo.constData(), k, cilj);
        std::memset(cilj + k, ' ', w - k);
    }
    if (p.tip == 'N' && p.decimalk > 0 && (w - p.decimalk < 1 || cilj[w - p.decimalk - 1] != '.'))
        DBFError(21, FieldNo);
    FModified = true;
}

void TXBase::PutFieldByNumber(int FieldNo, const QString& Data) {
    if (FieldNo < 1 || FieldNo > NumFields) {
        DBFError(14, FieldNo);
        return;
    }
    postaviBesedilo(FieldNo, Data);
}

void TXBase::PutFieldByName(const QString& FieldName, const QString& Data) {
    const int n = poljePoImenu(FieldName, true);
    if (n == 0) {
        DBFError(17, 0);
        return;
    }
    postaviBesedilo(n, Data);
}

void TXBase::PutFieldByName(const QString& FieldName, int Data) {
    PutFieldByName(FieldName, QString::number(Data));
}

void TXBase::UpdFieldInt(const QString& FieldName, std::int64_t Data) {
    // Keeps the first 16 characters of the number's text.
    PutFieldByName(FieldName, QString::number(Data).left(16));
}

namespace {
// Fixed-point text: at most 18 significant digits; beyond that the exponent form.
QString stalnaVejica(double v, int decimalk) {
    // A value that is not finite gives an empty text: UpdFieldNum then writes blanks, and the 2D
    // and 5D forms write zeros.
    if (!std::isfinite(v))
        return QString();
    // From 1e18 on, the E form with 17 digits after the point.
    if (std::fabs(v) >= 1e18)
        return QString::number(v, 'E', 17);
    return QString::number(v, 'f', std::clamp(decimalk, 0, 18));
}
} // namespace

void TXBase::UpdFieldNum(const QString& FieldName, double Data) {
    const int n = poljePoImenu(FieldName, false);
    // A name that matches no field formats with 2 decimals; PutFieldByName then reports code 17.
    const int decimalk = n ? fPolja[n - 1].decimalk : 2;
    // Only the first 23 characters go on, then postaviBesedilo aligns and cuts them to the field.
    PutFieldByName(FieldName, stalnaVejica(Data, decimalk).left(23));
}

void TXBase::UpdFieldNum2D(const QString& FieldName, double Data) {
    const QString s = stalnaVejica(Data, 2);
    PutFieldByName(FieldName, s.isEmpty() ? QStringLiteral("0.00") : s);
}

void TXBase::UpdFieldNum5D(const QString& FieldName, double Data) {
    const QString s = stalnaVejica(Data, 5);
    PutFieldByName(FieldName, s.isEmpty() ? QStringLiteral("0.00000") : s);
}

void TXBase::UpdFieldDat(const QString& FieldName, const QString& Data) {
    QString s = Data;
    // Every character before the first ASCII digit becomes '0', so it cannot open an extra group:
    // "x5.3.7" reads as "05.3.7".
    for (QChar& c : s) {
        if (c.isDigit() && c.unicode() < 128)
            break;
        c = QLatin1Char('0');
    }
    std::int64_t skupine[3] = {0, 0, 0};
    int skupina = 1;
    // Each non-digit starts the next group: "5..3" gives groups 5, 0 and 3. Groups after the third
    // are dropped, and each is capped at 1000000.
    for (QChar c : s) {
        if (c.unicode() >= '0' && c.unicode() <= '9') {
            if (skupina <= 3)
                skupine[skupina - 1] =
                    std::min<std::int64_t>(skupine[skupina - 1] * 10 + (c.unicode() - '0'), 1000000);
        } else {
            ++skupina;
        }
    }
    QChar red;
    {
        QMutexLocker l(&gNastavitveMutex);
        red = gDatumskiRed;
    }
    // Order D reads day, month, year.
    std::int64_t dan = skupine[0], mesec = skupine[1], leto = skupine[2];
    if (red == QLatin1Char('M')) {
        mesec = skupine[0];
        dan = skupine[1];
    } else if (red == QLatin1Char('Y')) {
        leto = skupine[0];
        mesec = skupine[1];
        dan = skupine[2];
    }
    // Parts are clamped, not checked against each other. With order D, "45/13/12345" writes day
    // 31, month 12, year 9999, and day 31 in month 2 is kept.
    dan = std::clamp<std::int64_t>(dan, 1, 31);
    mesec = std::clamp<std::int64_t>(mesec, 1, 12);
    leto = std::clamp<std::int64_t>(leto, 0, 9999);
    // Written as YYYYMMDD with zero padding; year 7 becomes 0007.
    PutFieldByName(FieldName, QStringLiteral("%1%2%3")
                                  .arg(leto, 4, 10, QLatin1Char('0'))
                                  .arg(mesec, 2, 10, QLatin1Char('0'))
                                  .arg(dan, 2, 10, QLatin1Char('0')));
}

// ---------------------------------------------------------------------------------------------
// Memo texts

QString TXBase::GetMemoData(std::int64_t FieldNo) {
    // The argument is a memo block number, the value a memo field holds, not a field number.
    const std::int64_t blok = FieldNo;
    if (MemoFile < 0) {
        DBFError(16, blok);
        return QString();
    }
    // Block 0 is the memo file's header: a blank memo field points there and holds no text.
    if (blok <= 0)
        return QString();
    // The block must start inside the DBT: the number of blocks is the file size divided by the
    // block size, rounded up.
    if (std::uint64_t(blok) >= (fVelikostDBT + VelikostBloka - 1) / VelikostBloka) {
        DBFError(59, blok);
        return QString();
    }
    const std::uint64_t zacetek = std::uint64_t(blok) * VelikostBloka;
    // Reading may go on to the end of the file.
    const std::uint64_t najvec = fVelikostDBT - zacetek; // without an end mark: to end of file
    QByteArray t;
    std::uint64_t prebrano = 0;
    qsizetype konec = -1;
    while (prebrano < najvec) {
        // Chunks are 4096, 4096, 8192, 16384…, so each read doubles what has been read so far.
        const std::uint64_t kos = std::min<std::uint64_t>(najvec - prebrano,
                                                          std::max<std::uint64_t>(4096, prebrano));
        const qsizetype staro = t.size();
        t.resize(staro + static_cast<qsizetype>(kos));
        const ssize_t r = ::pread(MemoFile, t.data() + staro, kos, zacetek + prebrano);
        if (r <= 0) {
            t.resize(staro);
            if (r < 0) {
                DBFError(16, blok);
                return QString();
            }
            break;
        }
        t.resize(staro + r);
        prebrano += static_cast<std::uint64_t>(r);
        // The search starts one byte before the new chunk, so an end mark split across two reads
        // is still found.
        konec = t.indexOf("\x1A\x1A", std::max<qsizetype>(0, staro - 1));
        if (konec >= 0)
            break;
    }
    if (konec >= 0)
        t.truncate(konec);
    // A soft line break is 0x8D before a line feed; 0x8D alone is a letter in windows-1250.
    for (qsizetype i = 0; i + 1 < t.size(); ++i)
        if (t[i] == '\x8D' && t[i + 1] == '\x0A')
            t[i] = '\x0D';
    // Decoded with the table's code page.
    return fKodnaStran->dekodiraj(t);
}

void TXBase::UpdateMemoData(int FieldNo, const QString& Text) {
    if (FieldNo < 1 || FieldNo > NumFields) {
        DBFError(11, FieldNo);
        return;
    }
    // A read-only memo file or a table without one reports code 62.
    if (MemoFile < 0 || !fMemoPisljiv) {
        DBFError(62, FieldNo);
        return;
    }
    // The header's NextBlock reaches the disk only on closing; after a crash it may point
    // into texts already written, so the file's own end has the last word.
    const std::uint64_t koncniBlok = (fVelikostDBT + VelikostBloka - 1) / VelikostBloka;
    std::uint64_t n = DBTHeader.NextBlock;
    // NextBlock is kept only when it equals the file's end block or the one after. Otherwise the
    // file's end is used, and never block 0.
    if (n < koncniBlok || n < 1 || n > koncniBlok + 1)
        n = std::max<std::uint64_t>(koncniBlok, 1);
    // The text, then two 0x1A bytes, padded with NULs to whole blocks.
    QByteArray b = fKodnaStran->kodiraj(Text);
    b.append("\x1A\x1A", 2);
    const std::uint64_t blokov = (std::uint64_t(b.size()) + VelikostBloka - 1) / VelikostBloka;
    b.append(QByteArray(static_cast<qsizetype>(blokov * VelikostBloka) - b.size(), '\0'));
    // The next free block must still fit the 32-bit NextBlock.
    if (n + blokov > UINT32_MAX ||
        ::pwrite(MemoFile, b.constData(), b.size(), n * VelikostBloka) != b.size()) {
        // A partial text past the old end is harmless: nothing points to it.
        DBFError(63, static_cast<std::int64_t>(n));
        return;
    }
    fVelikostDBT = std::max(fVelikostDBT, (n + blokov) * VelikostBloka);
    DBTHeader.NextBlock = static_cast<std::uint32_t>(n + blokov);
    fMemoSpremenjen = true;
    // The field receives the block number as text, right-aligned as for any M field.
    PutFieldByNumber(FieldNo, QString::number(n));
}

// ---------------------------------------------------------------------------------------------
// Seek and its index

std::string_view TXBase::kljucIz(const char* zapis) const {
    // Without a search field every key is empty.
    if (fIndeksPolje == 0)
        return std::string_view();
    const Polje& p = fPolja[fIndeksPolje - 1];
    const char* z = zapis + p.pozicija - 1;
    // A view into the given record's bytes, trailing spaces cut; it lasts only as long as those
    // bytes.
    return std::string_view(z, static_cast<size_t>(brezKoncnihPresledkov(z, p.dolzina)));
}

void TXBase::zavrziIndeks() {
    fIndeksVeljaven = false;
    fIndeks.pocisti();
    fIndeksDo = 0;
}

void TXBase::zgradiIndeks() {
    // The search field's number is looked up again, since FSearchField may name a different field
    // or none.
    zavrziIndeks();
    fIndeksPolje = poljePoImenu(FSearchField, false);
    const std::uint32_t n = Header.NumRecords;
    // room for the records the file can hold, not for what its header claims (a lying header
    // would have the index ask for gigabytes)
    const std::uint64_t prostor =
        Header.RecordLen > 0 && DBFile.velikost() > Header.HeaderLen
            ? (DBFile.velikost() - Header.HeaderLen) / Header.RecordLen
            : 0;
    // Room for the smaller of the header's count and what the file can hold.
    fIndeks.rezerviraj(static_cast<std::size_t>(std::min<std::uint64_t>(n, prostor)));
    std::uint32_t r = 1;
    std::string kljuc; // a copy: the index reads other records, and a read view lasts one read
    for (; r <= n; ++r) {
        const char* z = DBFile.pogled(odmikZapisa(r), Header.RecordLen);
        if (!z)
            break; // the file ends early: a scan would fail on this record
        kljuc.assign(kljucIz(z));
        fIndeks.dodaj(r, kljuc);
        DBFile.opustiPred(odmikZapisa(r)); // the walk need not keep the table resident
    }
    // The last record indexed; below NumRecords when the file ends early.
    fIndeksDo = r - 1;
    fIndeksVeljaven = true;
}

void TXBase::setSearchField(const QString& polje) {
    // A new search field makes the old index useless, so it is dropped.
    FSearchField = polje;
    zavrziIndeks();
}

std::int64_t TXBase::Seek(const QString& key, bool fromstart) {
    zahtevajOdprto();
    if (!FActive)
        return -1;
    const int polje = poljePoImenu(FSearchField, false);
    const QByteArray kljuc = fKodnaStran->kodiraj(key);
    // A key the code page cannot write never matches.
    const bool mogoc = fKodnaStran->zapisljivo(key);
    // From the first record with an index that holds it as it stands (no edit pending, nobody
    // to ask about moving): the index answers alone, the first record included.
    if (fromstart && !FModified && !FOnChanging && fIndeksVeljaven && fIndeksPolje == polje &&
        fIndeksDo >= Header.NumRecords) {
        const std::uint32_t r =
            mogoc ? fIndeks.najdi(std::string_view(kljuc.constData(), kljuc.size()), 1) : 0;
        // Not found goes to the end-of-file position.
        GotoRecord(r != 0 ? std::int64_t(r) : std::int64_t(Header.NumRecords) + 1);
        return r != 0 ? std::int64_t(r) : -1;
    }
    // Otherwise the search starts at the current record, after a move to record 1 when fromstart
    // is set.
    if (fromstart)
        GotoBOF();
    // The record under the cursor is compared as it stands in the buffer, unposted edits too.
    if (!Eof()) {
        // Without a search field, the record's value counts as empty.
        const QByteArray v = polje ? vrednost(polje) : QByteArray();
        if (mogoc && v == kljuc)
            return FCurrentRecord;
    }
    // The edit is posted before the index is asked, so WriteARecord updates the index with it.
    if (FAutoUpdate && FModified)
        PostChanges();
    // Built again when it was dropped or belongs to another field.
    if (!fIndeksVeljaven || fIndeksPolje != polje)
        zgradiIndeks();
    // The search goes on from the record after the current one.
    const std::uint32_t od = FCurrentRecord + 1;
    if (mogoc) {
        const std::uint32_t r = fIndeks.najdi(std::string_view(kljuc.constData(), kljuc.size()), od);
        if (r != 0) {
            GotoRecord(r);
            return r;
        }
    }
    // Not found: a scan would have stopped on the first record the file does not hold.
    if (fIndeksDo < Header.NumRecords)
        GotoRecord(std::max<std::int64_t>(od, std::int64_t(fIndeksDo) + 1));
    // Ends at the end-of-file position, returning −1.
    GotoRecord(std::int64_t(Header.NumRecords) + 1);
    return -1;
}

void TXBase::OpustiStrani() {
    // For a table read at random: all mapped pages but the header's leave memory.
    if (FActive)
        DBFile.opustiVse();
}

int dajTipPolja(TXBase& tabela, const QString& imePolja) {
    const int n = tabela.GetFieldNumberFromName(imePolja);
    // 0 for a name that matches no field; otherwise the TFieldType value as an int.
    return n == 0 ? 0 : static_cast<int>(tabela.GetFieldType(n));
}
