// Every program's command line as a DBA meets it: help, version, bad options, password sources,
// statements over several lines.
#include "../db/pomoc_db.h"
#include "kvs_verzija.h"

#include <QDir>
#include <QProcess>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Izid {
    int koda;
    QString izhod, napake;
};

// The child runs in an empty directory with its own home and settings directory, so that what
// it creates can be seen; KVS_GESLO only when given.
Izid zazeni(const QString& program, const QStringList& args, const QString& mapa,
            const QString& vhod = {}, const char* geslo = nullptr, bool zaslon = true) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("KVS_GESLO"));
    env.insert(QStringLiteral("HOME"), mapa);
    env.insert(QStringLiteral("KVS_INI_DIR"), mapa);
    if (geslo) env.insert(QStringLiteral("KVS_GESLO"), QString::fromLatin1(geslo));
    if (!zaslon)
        for (const char* v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QString::fromLatin1(v));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(mapa);
    p.start(program, args);
    p.write(vhod.toUtf8());
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

QString program(const char* pot) {
    return QString::fromLocal8Bit(pot);
}

TEST(UkaznaVrstica, PomocRazlicicaInNapacneMoznosti) {
    struct Program {
        const char* ime;
        QString pot;
        QStringList brezArgumenta; // a missing (or one too many) argument
    } programi[] = {
        {"kvs", program(KVS_PROGRAM), {"--batch", "@a", "b", "c", "d", "e", "f", "sedmi"}},
        {"kvs-sql", program(KVS_SQL_ORODJE), {"IMENIK"}},
        {"kvs-dbf", program(KVS_DBF_ORODJE), {"dump"}},
        {"kvs-namestitev", program(KVS_NAMESTITEV_ORODJE), {}},
        {"kvs-posnetki", program(KVS_POSNETKI_ORODJE), {"a", "b"}},
        {"kvs-dbf-vzorec", program(KVS_VZOREC_ORODJE), {}},
        {"kvs-priprava-analiz", program(KVS_PRIPRAVA_ANALIZ_ORODJE), {"DEMO", "HOMA"}},
        {"kvs-priprava-grup023", program(KVS_PRIPRAVA_GRUP023_ORODJE), {"DEMO", "HOMA"}},
    };
    for (const Program& p : programi) {
        QTemporaryDir d;
        const QString ime = QString::fromLatin1(p.ime);
        Izid r = zazeni(p.pot, {QStringLiteral("--help")}, d.path());
        EXPECT_EQ(r.koda, 0) << p.ime;
        EXPECT_TRUE(r.izhod.startsWith(QStringLiteral("Uporaba: ") + ime)) << r.izhod;
        EXPECT_TRUE(r.izhod.contains(QStringLiteral("--version"))) << p.ime;
        EXPECT_TRUE(r.izhod.contains(QStringLiteral("\nMožnosti:\n"))) << r.izhod;
        EXPECT_TRUE(r.napake.isEmpty()) << p.ime << r.napake;
        // --help wins over anything else on the line
        EXPECT_EQ(zazeni(p.pot, {QStringLiteral("--ni-take"), QStringLiteral("-h")}, d.path()).koda,
                  0)
            << p.ime;
        r = zazeni(p.pot, {QStringLiteral("--version")}, d.path());
        EXPECT_EQ(r.koda, 0) << p.ime;
        EXPECT_EQ(r.izhod, ime + u' ' + QStringLiteral(KVS_VERZIJA) + u'\n');
        r = zazeni(p.pot, {QStringLiteral("--ni-take")}, d.path());
        EXPECT_EQ(r.koda, 2) << p.ime;
        EXPECT_EQ(r.napake.count(u'\n'), 1) << p.ime << r.napake;
        EXPECT_TRUE(r.napake.startsWith(ime + QStringLiteral(": "))) << r.napake;
        EXPECT_TRUE(r.izhod.isEmpty()) << p.ime;
        r = zazeni(p.pot, p.brezArgumenta, d.path());
        EXPECT_EQ(r.koda, 2) << p.ime << r.napake;
        EXPECT_EQ(r.napake.count(u'\n'), 1) << p.ime << r.napake;
        // nothing was created: no window, no login, no files or directories
        EXPECT_TRUE(QDir(d.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            << p.ime;
    }
    // the window without a display is said, not an abort in the GUI library
    QTemporaryDir d;
    const Izid r = zazeni(program(KVS_PROGRAM), {}, d.path(), {}, nullptr, false);
    EXPECT_EQ(r.koda, 2);
    EXPECT_TRUE(r.napake.contains(QStringLiteral("DISPLAY"))) << r.napake;
}

class Gesla : public NamestitevTest {
protected:
    QString datoteka(const QString& ime, const QByteArray& vsebina, QFileDevice::Permissions p) {
        const QString pot = fMapa.filePath(ime);
        QFile f(pot);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(vsebina);
        f.close();
        f.setPermissions(p);
        return pot;
    }
    Izid sql(const QStringList& pred, const QString& vhod, const char* geslo = nullptr) {
        return zazeni(program(KVS_SQL_ORODJE), pred + QStringList{fImenik, QStringLiteral("HOMA")},
                      fMapa.path(), vhod, geslo);
    }
};

TEST_F(Gesla, IzDatotekeOkoljaInTerminala) {
    const auto lastnik = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const QString dobra = datoteka(QStringLiteral("geslo"), "Tajno1\n", lastnik);
    const QString ohlapna =
        datoteka(QStringLiteral("geslo2"), "Tajno1\n", lastnik | QFileDevice::ReadGroup);
    const QString vhod = QStringLiteral("select 'da' x from dual;\n");
    Izid r = sql({QStringLiteral("--datoteka-gesla"), dobra}, vhod);
    EXPECT_EQ(r.koda, 0) << r.napake;
    EXPECT_EQ(r.izhod, QStringLiteral("X\nda\n"));
    // a file others may read is refused as ssh refuses such a key, even with KVS_GESLO set
    r = sql({QStringLiteral("--datoteka-gesla"), ohlapna}, vhod, "Tajno1");
    EXPECT_EQ(r.koda, 1);
    EXPECT_TRUE(r.napake.contains(QStringLiteral("chmod 600"))) << r.napake;
    r = sql({QStringLiteral("--datoteka-gesla"), fMapa.filePath(QStringLiteral("ni"))}, vhod);
    EXPECT_EQ(r.koda, 1);
    EXPECT_EQ(sql({}, vhod, "Tajno1").koda, 0);
    // no source at all: said, and no login tried
    r = sql({}, vhod);
    EXPECT_EQ(r.koda, 1);
    EXPECT_TRUE(r.napake.contains(QStringLiteral("KVS_GESLO"))) << r.napake;

    // a terminal: the prompt, the password typed without echo, then the statements
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        unsetenv("KVS_GESLO");
        execl(KVS_SQL_ORODJE, "kvs-sql", fImenik.toLocal8Bit().constData(), "HOMA", nullptr);
        _exit(127);
    }
    QByteArray izhod;
    // what the child writes, until `dokler` comes (or `krogov` × 100 ms pass)
    auto beri = [&](const QByteArray& dokler, int krogov = 200) {
        for (int i = 0; i < krogov && !izhod.contains(dokler); ++i) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char b[512];
            const ssize_t n = read(master, b, sizeof b);
            if (n <= 0) { // the child closed its side: it is ending
                usleep(100000);
                break;
            }
            izhod.append(b, n);
        }
        return izhod.contains(dokler);
    };
    EXPECT_TRUE(beri("Geslo za HOMA@")) << izhod.constData();
    const char geslo[] = "Tajno1\n";
    ASSERT_EQ(write(master, geslo, sizeof geslo - 1), ssize_t(sizeof geslo - 1));
    const char stavek[] = "select 'pty' || 'ok' x from dual;\n\x04";
    ASSERT_EQ(write(master, stavek, sizeof stavek - 1), ssize_t(sizeof stavek - 1));
    EXPECT_TRUE(beri("ptyok")) << izhod.constData();
    int status = 0;
    pid_t konec = 0;
    for (int i = 0; i < 100 && konec == 0; ++i) {
        beri("\x01", 2); // 20 s at most
        konec = waitpid(pid, &status, WNOHANG);
    }
    if (konec == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        ADD_FAILURE() << "kvs-sql did not end: " << izhod.constData();
    }
    close(master);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << izhod.constData();
    EXPECT_FALSE(izhod.contains("Tajno1")) << izhod.constData(); // never echoed
}

// Statements as sqlplus reads them: over several lines, ";" outside a literal, "/" for blocks.
TEST_F(Gesla, StavkiCezVecVrstic) {
    const QString vhod = QStringLiteral("select 'a;b' x,\n"
                                        "       'c''d' y\n"
                                        "  from dual;\n"
                                        "\n"
                                        "-- a comment\n"
                                        "select 'prva\n"
                                        "druga' z from dual\n"
                                        "/\n"
                                        "begin\n"
                                        "  :n := homa.getSequence('KA900REP');\n"
                                        "end;\n"
                                        "/\n"
                                        "select 1 zadnji from dual");
    Izid r = sql({}, vhod, "Tajno1");
    EXPECT_EQ(r.koda, 0) << r.napake;
    EXPECT_EQ(r.izhod, QStringLiteral("X\tY\na;b\tc'd\nZ\nprva\\ndruga\nN\n6\nZADNJI\n1\n"));

    // windows-1250 input when asked; UTF-8 (with or without its mark) otherwise
    const QByteArray cp1250 = "select '\x8A\x9E' x from dual;\n"; // "Šž"
    const QString pot = datoteka(QStringLiteral("s.sql"), cp1250, QFileDevice::ReadOwner);
    r = zazeni(program(KVS_SQL_ORODJE),
               {QStringLiteral("--kodna-stran"), QStringLiteral("windows-1250"), fImenik,
                QStringLiteral("HOMA"), pot},
               fMapa.path(), {}, "Tajno1");
    EXPECT_EQ(r.izhod, QStringLiteral("X\nŠž\n")) << r.napake;
    r = sql({}, QStringLiteral("\uFEFFselect 'Šž' x from dual;\n"), "Tajno1");
    EXPECT_EQ(r.izhod, QStringLiteral("X\nŠž\n")) << r.napake;
    EXPECT_EQ(zazeni(program(KVS_SQL_ORODJE),
                     {QStringLiteral("--kodna-stran"), QStringLiteral("ni-take"), fImenik,
                      QStringLiteral("HOMA")},
                     fMapa.path(), {}, "Tajno1")
                  .koda,
              2);
}

} // namespace

namespace {
// The groups 023 preparation without its list of codes prepares nothing and says so (status 1).
TEST_F(Gesla, Grupe023BrezSeznama) {
    const Izid r = zazeni(program(KVS_PRIPRAVA_GRUP023_ORODJE),
                          {fImenik, QStringLiteral("HOMA"), fMapa.path()}, fMapa.path(), {},
                          "Tajno1");
    EXPECT_EQ(r.koda, 1) << r.napake.toStdString();
    EXPECT_TRUE(r.napake.contains(QStringLiteral("XG_023.STR"))) << r.napake.toStdString();
}
} // namespace
