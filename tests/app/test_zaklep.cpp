// One run at a time per target installation and per transfer directory, with real processes:
// a second refresh of the same installation does not start (status 2, the holder named) or
// waits with --cakaj; a lock whose process is gone is taken over; one held on another host is
// reported; a preparation locks its directory the same way.
#include "pomoc_app.h"

#include <QProcess>
#include <QSysInfo>
#include <QThread>

namespace {

// Each test runs the program as separate processes. SetUp first runs a PREPARE that must exit 0,
// so the transfer folder exists; it then writes the REFRESH script the tests start.
class Zaklep : public KontekstTest {
protected:
    void SetUp() override {
        KontekstTest::SetUp();
        datoteka(QStringLiteral("priprava.txt"),
                 QStringLiteral("CONNECT HOMA Tajno1 DEMO\nPREPARE SKS\n"));
        ASSERT_EQ(tek({QStringLiteral("@priprava.txt")}).koda, 0);
        datoteka(QStringLiteral("osvezi.txt"),
                 QStringLiteral("CONNECT HOMA Tajno1 DEMO\nREFRESH SKS\n"));
    }
    struct Izid {
        int koda;
        QString napake;
    };
    // zacni starts the program in batch mode, with the ini folder and working folder set to the
    // test folder, and returns without waiting. The optional delay per round slows a refresh so
    // another process can meet its lock.
    std::unique_ptr<QProcess> zacni(const QStringList& parametri, const char* zakasnitev = nullptr) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KVS_INI_DIR"), fDelo.path());
        if (zakasnitev)
            env.insert(QStringLiteral("KVS_ZAKASNITEV_KROGA_MS"), QLatin1String(zakasnitev));
        p->setProcessEnvironment(env);
        p->setWorkingDirectory(fDelo.path());
        p->start(QStringLiteral(KVS_PROGRAM), QStringList{QStringLiteral("--batch")} + parametri);
        return p;
    }
    // konec waits up to 120 s and returns the exit code with everything written to standard error.
    static Izid konec(QProcess& p) {
        EXPECT_TRUE(p.waitForFinished(120000));
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardError())};
    }
    Izid tek(const QStringList& parametri) { return konec(*zacni(parametri)); }
    QString zaklepi() { return ena(QStringLiteral("select count(*) from zevo_util.kvs_zaklepi")); }
    // zaklep inserts a lock row on target HOMA for the given host and process. It commits so the
    // program's own session sees the row.
    void zaklep(const QString& gostitelj, qint64 proces) {
        izvedi(QStringLiteral("insert into zevo_util.kvs_zaklepi (cilj,uporabnik,gostitelj,proces,"
                              "zacetek) values ('HOMA','nekdo','%1',%2,sysdate)")
                   .arg(gostitelj)
                   .arg(proces));
        seja->commit();
    }
    // a process number that is surely gone: one that has ended
    static qint64 koncanProces() {
        QProcess p;
        p.start(QStringLiteral("true"), {});
        p.waitForFinished();
        return p.processId() ? p.processId() : 999999;
    }
    QString dnevnik() {
        // The journal is decoded as windows-1250, the encoding it is written in.
        QStringDecoder d("windows-1250");
        return d.decode(beriDatoteko(pot(QStringLiteral("dnevnik/ZEVO_SYS.LOG"))));
    }
};

TEST_F(Zaklep, DrugiTekSeNeZacneAliPocaka) {
    // every value changed: a slow refresh, two round trips a row
    izvedi(QStringLiteral("update homa.kg000ss0 set opis_000=opis_000||'x'"));
    seja->commit();
    auto prvi = zacni({QStringLiteral("@osvezi.txt")}, "15");
    // The loop polls up to 400 × 50 ms = 20 s for the first run's lock row to appear.
    for (int i = 0; i < 400 && zaklepi() != QLatin1String("1"); ++i)
        QThread::msleep(50);
    ASSERT_EQ(zaklepi(), QStringLiteral("1"));
    const Izid drugi = tek({QStringLiteral("@osvezi.txt")});
    EXPECT_EQ(drugi.koda, 2) << drugi.napake;
    EXPECT_TRUE(drugi.napake.contains(QStringLiteral("Namestitev HOMA že zaseda drug tek")))
        << drugi.napake;
    EXPECT_TRUE(drugi.napake.contains(QStringLiteral("proces %1").arg(prvi->processId())))
        << drugi.napake;
    // the third waits for the first and then finds every row equal
    auto tretji = zacni({QStringLiteral("--cakaj"), QStringLiteral("120"), QStringLiteral("@osvezi.txt")});
    const Izid a = konec(*prvi), c = konec(*tretji);
    EXPECT_EQ(a.koda, 0) << a.napake;
    EXPECT_EQ(c.koda, 0) << c.napake;
    EXPECT_TRUE(c.napake.contains(QStringLiteral("Čakam"))) << c.napake;
    EXPECT_EQ(ena(QStringLiteral("select count(*) from (select sifra000,kljuc000 from "
                                 "homa.kg000ss0 group by sifra000,kljuc000 having count(*)>1)")),
              QStringLiteral("0"));
    EXPECT_EQ(zaklepi(), QStringLiteral("0"));
}

TEST_F(Zaklep, ZapuscenPrevzetTujSporocen) {
    // A lock from this host held by a process that has ended is taken over. The run succeeds, the
    // journal records the takeover and the row is removed at the end.
    zaklep(QSysInfo::machineHostName(), koncanProces());
    Izid r = tek({QStringLiteral("@osvezi.txt")});
    EXPECT_EQ(r.koda, 0) << r.napake;
    EXPECT_TRUE(dnevnik().contains(QStringLiteral("Zaklep namestitve HOMA končanega teka")))
        << dnevnik();
    EXPECT_EQ(zaklepi(), QStringLiteral("0"));

    // A lock from another host cannot be checked, so the run exits 2, naming the host and the
    // process.
    zaklep(QStringLiteral("drug-streznik"), 4242);
    r = tek({QStringLiteral("@osvezi.txt")});
    EXPECT_EQ(r.koda, 2) << r.napake;
    EXPECT_TRUE(r.napake.contains(QStringLiteral("gostitelju drug-streznik, proces 4242")))
        << r.napake;
    EXPECT_EQ(zaklepi(), QStringLiteral("1")); // not ours to remove
}

TEST_F(Zaklep, MapaPriprave) {
    // The folder lock file holds four lines: user, host, process and start time. Another host's
    // lock blocks the PREPARE with status 2. This host's ended process is taken over, and the file
    // is gone after the run.
    const auto zaklepMape = [&](const QString& gostitelj, qint64 proces) {
        QFile f(pot(QStringLiteral("prenos/.kvs_zaklep")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((QStringLiteral("nekdo\n%1\n%2\n2026-12-01T10:00:00\n").arg(gostitelj).arg(proces))
                    .toUtf8());
    };
    zaklepMape(QStringLiteral("drug-streznik"), 4242);
    Izid r = tek({QStringLiteral("@priprava.txt")});
    EXPECT_EQ(r.koda, 2) << r.napake;
    EXPECT_TRUE(r.napake.contains(QStringLiteral("Mapo prenosa"))) << r.napake;

    zaklepMape(QSysInfo::machineHostName(), koncanProces());
    r = tek({QStringLiteral("@priprava.txt")});
    EXPECT_EQ(r.koda, 0) << r.napake;
    EXPECT_FALSE(QFile::exists(pot(QStringLiteral("prenos/.kvs_zaklep"))));
    EXPECT_TRUE(dnevnik().contains(QStringLiteral("Zaklep mape"))) << dnevnik();
}

} // namespace
