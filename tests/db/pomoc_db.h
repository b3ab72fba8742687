#pragma once
// A real embedded installation per test: ZEVO_UTIL and two installations (HOMA/RARERI and
// HOMA2/RARERI2) with sample data of size 10.

#include "napaka.h"
#include "poizvedba.h"
#include "pomoc.h"
#include "seja.h"
#include "vzorec.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

inline std::ostream& operator<<(std::ostream& os, const QString& s) {
    return os << s.toStdString();
}

class NamestitevTest : public ::testing::Test {
protected:
    static constexpr const char* geslo = "Tajno1";

    void SetUp() override {
        ASSERT_TRUE(fMapa.isValid());
        vzorec::TNastavitveNamestitve n;
        n.imenik = fMapa.path() + QStringLiteral("/baza");
        n.geslo = QString::fromLatin1(geslo);
        n.namestitev = 2;
        n.velikost = velikost();
        n.starejse = starejse();
        vzorec::ustvariNamestitev(n);
        fImenik = n.imenik;
        seja = odpri(QStringLiteral("HOMA"));
    }

    virtual int velikost() const { return 10; }
    // HOMA2 an older, partly different copy of HOMA (the sample's variant), not the same
    virtual bool starejse() const { return false; }

    std::unique_ptr<TSeja> odpri(const QString& uporabnik) {
        auto s = std::make_unique<TSeja>();
        s->uporabnik = uporabnik;
        s->geslo = QString::fromLatin1(geslo);
        s->baza = fImenik;
        s->odpri();
        return s;
    }

    // First column of the first row, as text ("" when there is no row).
    QString ena(const QString& sql, TSeja* s = nullptr) {
        TPoizvedba q(s ? s : seja.get());
        q.sqlNastavi(sql);
        q.odpri();
        return q.eof() ? QString() : q.polje(q.imePolja(0)).tekst();
    }

    int vrstic(const QString& sql, TSeja* s = nullptr) {
        TPoizvedba q(s ? s : seja.get());
        q.sqlNastavi(sql);
        q.odpri();
        int n = 0;
        for (; !q.eof(); q.naslednja())
            ++n;
        return n;
    }

    void izvedi(const QString& sql, TSeja* s = nullptr) {
        TPoizvedba q(s ? s : seja.get());
        q.sqlNastavi(sql);
        q.izvedi();
    }

    QTemporaryDir fMapa;
    QString fImenik;
    std::unique_ptr<TSeja> seja;
};
