// libFuzzer target: a DBF and its DBT from one input, opened and read through, then written to.
// Input layout: 2 bytes (little-endian) DBF length, the DBF bytes, the rest is the DBT.
// Anything but the table's own exception is a finding (ASan and UBSan are on).
#include "xbase.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

QString zapisi(const QString& pot, const char* p, std::size_t n) {
    QFile f(pot);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    f.write(p, static_cast<qint64>(n));
    return pot;
}

void beri(TXBase& t) {
    QStringList polja;
    t.DBFExtractStruct(&polja, true);
    int korakov = 0;
    for (t.GotoBOF(); !t.Eof() && korakov < 2000; t.GotoNext(), ++korakov) {
        for (int i = 1; i <= t.FieldCount(); ++i) {
            const QString v = t.GetFieldByNumber(i);
            if (t.GetFieldType(i) == xbfMemo)
                (void)t.GetMemoData(v.trimmed().toLongLong());
            (void)t.GetFieldNum(t.GetFieldName(i));
            (void)t.GetFieldDat(t.GetFieldName(i));
        }
        (void)t.Deleted();
    }
    if (t.FieldCount() > 0) {
        t.setSearchField(t.GetFieldName(1));
        (void)t.Seek(QStringLiteral("A"), true);
    }
}

void pisi(TXBase& t) {
    t.AppendBlank();
    for (int i = 1; i <= t.FieldCount(); ++i) {
        t.PutFieldByNumber(i, QStringLiteral("12.5Čž"));
        if (t.GetFieldType(i) == xbfMemo)
            t.UpdateMemoData(i, QStringLiteral("besedilo"));
    }
    t.setDeleted(true);
    t.Post();
    (void)t.DBFPack(0);
    t.GotoBOF();
    if (t.FieldCount() > 0) {
        t.setSearchField(t.GetFieldName(1));
        (void)t.Seek(QStringLiteral("12.5"), true);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static int argc = 1;
    static char ime[] = "fuzz_dbf";
    static char* argv[] = {ime, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir dir;
    if (size < 2)
        return 0;
    const std::size_t dolzina = std::min<std::size_t>(data[0] | (data[1] << 8), size - 2);
    const char* p = reinterpret_cast<const char*>(data) + 2;
    const QString dbf = zapisi(dir.filePath(QStringLiteral("F.DBF")), p, dolzina);
    zapisi(dir.filePath(QStringLiteral("F.DBT")), p + dolzina, size - 2 - dolzina);
    for (int korak = 0; korak < 2; ++korak) {
        TXBase t;
        t.setFilename(dbf);
        try {
            t.Open();
            beri(t);
            if (korak == 1)
                pisi(t);
            t.Close();
        } catch (const EXBaseException&) {
            // a clear table error is the expected answer to a broken file
        }
    }
    return 0;
}
