#pragma once

#include "indekspolja.h"
#include "kodnastran.h"
#include "preslikanadatoteka.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <QHash>
#include <unordered_map>
#include <vector>

// Field types by their letter in the descriptor; the numbers are the codes callers compare.
enum TFieldType { xbfUnknown = 0, xbfChar = 1, xbfDate = 2, xbfNumber = 3, xbfLogic = 4, xbfMemo = 5 };

// Raised by every table error with code 50 and above.
class EXBaseException : public std::runtime_error {
public:
    EXBaseException(int koda, const QString& sporocilo)
        : std::runtime_error(sporocilo.toStdString()), fKoda(koda), fSporocilo(sporocilo) {}
    int koda() const { return fKoda; }
    QString sporocilo() const { return fSporocilo; }

private:
    int fKoda;
    QString fSporocilo;
};

// The 32-byte file header, kept in memory and written back field by field (little-endian).
struct THeader {
    std::uint8_t VersionNumber = 0x03;
    std::uint8_t LastUpdated[3] = {0, 0, 0};
    std::uint32_t NumRecords = 0;
    std::uint16_t HeaderLen = 0;
    std::uint16_t RecordLen = 0;
    std::uint16_t Reserved = 0;
    std::uint8_t IncTrans = 0;
    std::uint8_t EncFlag = 0;
    std::uint8_t Reserved2[12] = {};
    std::uint8_t MdxFlag = 0;
    std::uint8_t LangDriver = 0;
    std::uint8_t Filler1 = 0;
    std::uint8_t Filler2 = 0;

    std::array<char, 32> vBajte() const;
    static THeader izBajtov(const char* b);
};

struct TDBTHeader {
    std::uint32_t NextBlock = 1;
    std::uint32_t BlockSize = 0;
    std::array<char, 504> Reserved{};
};

class TXBase;
using TXBChangeEvent = std::function<void(TXBase* Sender, bool& Allowed)>;
using TXBDeleteEvent = std::function<void(TXBase* Sender, bool& Allowed)>;
using TNotifyEvent = std::function<void(TXBase* Sender)>;

// One DBF table (dBASE III layout) with its optional DBT memo file, read and written one
// record at a time. Field and record numbers are 1-based. Text crosses this class's interface
// as QString and is stored in the table's 8-bit code page.
class TXBase : public QObject {
    Q_OBJECT
public:
    static constexpr int MaxPolj = 128;
    static constexpr int MaxDolzinaZapisa = 4800;
    static constexpr int VelikostBloka = 512;

    explicit TXBase(QObject* owner = nullptr);
    ~TXBase() override;

    // --- properties ---
    QString Filename() const { return FFileName; }
    void setFilename(const QString& ime);
    bool Active() const { return FActive; }
    void setActive(bool aktivna);
    bool AutoUpDate() const { return FAutoUpdate; }
    void setAutoUpDate(bool v) { FAutoUpdate = v; }
    bool DebugErr() const { return FDebugErr; }
    void setDebugErr(bool v) { FDebugErr = v; }
    bool Deleted() const;
    void setDeleted(bool v);
    std::uint32_t Recno() const { return FCurrentRecord; }
    std::uint32_t RecordCount() const { return Header.NumRecords; }
    int FieldCount() const { return NumFields; }
    bool Bof() const { return FCurrentRecord < 2; }
    bool Eof() const { return FCurrentRecord > Header.NumRecords; }
    bool LastRec() const { return FCurrentRecord == Header.NumRecords; }
    bool Modified() const { return FModified; }
    int RecordLength() const { return Header.RecordLen; }
    QString SearchField() const { return FSearchField; }
    void setSearchField(const QString& polje);
    TXBChangeEvent OnChanging() const { return FOnChanging; }
    void setOnChanging(TXBChangeEvent e) { FOnChanging = std::move(e); }
    TXBDeleteEvent OnDeleting() const { return FOnDeleting; }
    void setOnDeleting(TXBDeleteEvent e) { FOnDeleting = std::move(e); }
    TNotifyEvent OnAppended() const { return FOnAppended; }
    void setOnAppended(TNotifyEvent e) { FOnAppended = std::move(e); }

    // The code page of this table's text (the process default unless set).
    std::shared_ptr<const TKodnaStran> kodnaStran() const { return fKodnaStran; }
    void setKodnaStran(std::shared_ptr<const TKodnaStran> ks);

    // --- methods ---
    void Open() { setActive(true); }
    void Close() { setActive(false); }
    void GotoBOF();
    void GotoEOF();
    void GotoNext();
    void GotoPrev();
    void GotoRecord(std::int64_t Recnum);
    void RefreshRecord();

    int GetFieldNumberFromName(const QString& Text);
    QString GetFieldName(int FieldNo);
    TFieldType GetFieldType(int FieldNo);
    QChar GetFieldTypeChar(int FieldNo) const;
    int GetFieldSize(int FieldNo);
    int GetFieldDecimals(int FieldNo);

    QString GetFieldByNumber(int FieldNum);
    QString GetFieldByName(const QString& FieldName);
    QString FieldByName(const QString& FieldName) { return GetFieldByName(FieldName); }
    QString GetFieldStr(const QString& FieldName) { return GetFieldByName(FieldName); }
    int GetFieldInt(const QString& FieldName);
    double GetFieldNum(const QString& FieldName);
    QString GetFieldDat(const QString& FieldName);

    void PutFieldByNumber(int FieldNo, const QString& Data);
    void PutFieldByName(const QString& FieldName, const QString& Data);
    void PutFieldByName(const QString& FieldName, int Data);
    void UpdFieldStr(const QString& FieldName, const QString& Data) {
        PutFieldByName(FieldName, Data);
    }
    void UpdFieldInt(const QString& FieldName, std::int64_t Data);
    void UpdFieldNum(const QString& FieldName, double Data);
    void UpdFieldNum2D(const QString& FieldName, double Data);
    void UpdFieldNum5D(const QString& FieldName, double Data);
    void UpdFieldDat(const QString& FieldName, const QString& Data);

    void Insert() { AppendBlank(); }
    void AppendBlank();
    void Post() { PostChanges(); }
    void PostChanges();

    QString GetMemoData(std::int64_t FieldNo);
    void UpdateMemoData(int FieldNo, const QString& Text);

    std::int64_t Seek(const QString& key, bool fromstart);
    int DBFReadRecordToBuffer(char* buffer, int n) const;
    // A table read at random (a master looked up by Seek): the file's pages leave the process's
    // memory, to be mapped again from the page cache as they are read.
    void OpustiStrani();

    // --- creation and maintenance ---
    bool DBFCreate(const QString& DBFName, const QStringList& DBFFields);
    bool DBFExtractStruct(QStringList* DBFFields, bool VFIX);
    bool DBFCopyStruct(const QString& DBFName);
    bool DBFZap(int CPTREC = 0);
    std::int64_t DBFPack(int BIDON = 0);
    bool DBFCopyFile(const QString& DBFName, int CPTREC, bool CopyDELETED);
    static QString StandardDBFName(const QString& Text);
    static QString PadLeft(const QString& Text, int CPT);
    static QString PadRight(const QString& Text, int CPT);
    static void DBFSetDateAMJ(std::uint8_t* ZAMJ3);

    // --- process-wide settings ---
    // Where a debugging message goes when DebugErr is set (the window shows a message box).
    static void setDebugHook(std::function<void(const QString&)> hook);
    // The locale's short date format and separator, used by GetFieldDat and UpdFieldDat.
    static void setDatumskaOblika(const QString& kratkaOblika, QChar locilo);
    // Fixes "today" for the header date (tests compare whole files byte by byte).
    static void setDanasnjiDatum(const QDate& datum);

    // The memo text's length limit when the DBT carries no end mark: the file's own size.
    std::uint64_t velikostDBT() const { return fVelikostDBT; }

private:
    struct Polje {
        QByteArray ime; // upper-cased, up to the first 0x00
        QString imeQ;   // the same, decoded: what callers usually pass
        bool imeBrezPresledka = true;
        char tip = ' ';
        int pozicija = 0; // 1-based position in RecordBuffer (the deleted flag is position 1)
        int dolzina = 0;
        int decimalk = 0;
    };

    void DBFError(int koda, std::int64_t stevilka, const QString& podrobnost = QString());
    bool FillHeaderInfo();
    bool OdpriMemo();
    void ReadARecord();
    void WriteARecord();
    bool CanChange();
    bool CanDelete();
    bool ZapisiGlavo();
    QString potMemo() const;
    void ZapriDatoteke();
    int poljePoImenu(const QString& ime, bool javi);
    QByteArray vrednost(int polje) const; // trailing spaces removed
    void postaviVrednost(int polje, QByteArray podatki);
    void postaviBesedilo(int polje, const QString& besedilo);
    void dekodirajImena();
    void zahtevajOdprto();
    std::uint64_t odmikZapisa(std::uint32_t zapis) const {
        return Header.HeaderLen + std::uint64_t(Header.RecordLen) * (zapis - 1);
    }
    // Seek's index of the search field: key → sorted record numbers.
    void zgradiIndeks();
    std::string_view kljucIz(const char* zapis) const;
    void zavrziIndeks();

    QString FFileName;
    std::uint32_t FCurrentRecord = 0;
    int NumFields = 0;
    bool FActive = false;
    bool FModified = false;
    bool FAutoUpdate = true;
    bool FDebugErr = false;
    THeader Header;
    TPreslikanaDatoteka DBFile;
    std::array<std::uint8_t, 32 * MaxPolj> FieldStruct{};
    std::array<char, MaxDolzinaZapisa> RecordBuffer{};
    TXBChangeEvent FOnChanging;
    TXBDeleteEvent FOnDeleting;
    TNotifyEvent FOnAppended;
    int MemoFile = -1; // descriptor of the open DBT file
    TDBTHeader DBTHeader;
    bool FDBFUpdated = false;
    QString FSearchField;

    std::shared_ptr<const TKodnaStran> fKodnaStran;
    std::vector<Polje> fPolja;
    QHash<QString, int> fImenaPolj; // names as callers spell them → field number
    std::uint64_t fVelikostDBT = 0;
    bool fMemoPisljiv = false;

    bool fMemoSpremenjen = false;

    bool fIndeksVeljaven = false;
    int fIndeksPolje = 0;
    std::uint32_t fIndeksDo = 0; // records the index covers (fewer when the file is short)
    TIndeksPolja fIndeks;
};

// The type code (TFieldType) of a field by name; 0 when the table has no such field.
int dajTipPolja(TXBase& tabela, const QString& imePolja);
