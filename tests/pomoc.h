#pragma once
// Small helpers shared by the tests: scratch directories, whole-file bytes, tables from lists.

#include "xbase.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

inline QByteArray beriDatoteko(const QString& pot) {
    QFile f(pot);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

inline void zapisiDatoteko(const QString& pot, const QByteArray& b) {
    QFile f(pot);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(b), b.size());
}

inline std::uint32_t le32(const QByteArray& b, int odmik) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(b.at(odmik + i));
    return v;
}

inline std::uint16_t le16(const QByteArray& b, int odmik) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b.at(odmik)) |
                                      (static_cast<std::uint8_t>(b.at(odmik + 1)) << 8));
}

// A scratch directory per test, with a fixed "today" so files compare byte by byte.
class DbfTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        TXBase::setDanasnjiDatum(QDate(2025, 3, 7));
        TXBase::setDatumskaOblika(QStringLiteral("dd.MM.yyyy"), QLatin1Char('.'));
    }
    void TearDown() override { TXBase::setDanasnjiDatum(QDate()); }

    QString pot(const QString& ime) const { return dir.filePath(ime); }

    // Creates a table from a field list and opens it in t.
    void ustvari(TXBase& t, const QString& ime, const QStringList& polja) {
        ASSERT_TRUE(t.DBFCreate(pot(ime), polja));
        t.setFilename(pot(ime));
        t.Open();
    }

    QTemporaryDir dir;
};

// Readable QString and QByteArray values in test failures.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray& b, std::ostream* os) { *os << b.toHex(' ').toStdString(); }
QT_END_NAMESPACE
