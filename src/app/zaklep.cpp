/*
 * Implements the two run locks and the waiting around them. TZaklep::cilja and TZaklep::mape build
 * a lock object and hand its vzemi to cakaj. cakaj retries every 500 ms until the lock is taken,
 * and throws EZaklenjeno once the --cakaj time is up or an interrupt is requested. The
 * installation lock inserts a row keyed by the target name and deletes its own row in the
 * destructor. The directory lock creates a file exclusively and removes it in the destructor while
 * the file still names this process; zapuscen judges a holder gone only on this host.
 */
#include "zaklep.h"

#include "napaka.h"
#include "poizvedba.h"
#include "storitve.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The kernel's command name of a process; empty when the process is gone or its entry cannot be
// read.
QString imeProcesa(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromLocal8Bit(f.readAll()).trimmed();
}

QString opis(const TImetnikZaklepa& h) {
    return QStringLiteral("uporabnik %1 na gostitelju %2, proces %3, od %4 (%5 min)")
        .arg(h.uporabnik, h.gostitelj)
        .arg(h.proces)
        .arg(h.od.toString(QStringLiteral("dd.MM.yyyy HH:mm")))
        .arg(h.minut);
}

QString danes() {
    return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
}

// Taking a lock: a try, then waiting (the run's --cakaj) while a living holder keeps it.
// poskusi: true when taken; else h is the holder (null h.proces: none any more, try again).
template <class F>
void cakaj(TKVS& kvs, const QString& kaj, F poskusi) {
    // The deadline is set once: with p_cakajZaklep 0 the first refusal already reaches it, so only
    // one try is made before EZaklenjeno.
    const QDateTime konec = QDateTime::currentDateTime().addSecs(kvs.p_cakajZaklep);
    bool rekel = false;
    for (;;) {
        TImetnikZaklepa h;
        if (poskusi(h)) return;
        if (h.proces == 0) continue; // released meanwhile
        const QString m = kaj + QStringLiteral(" že zaseda drug tek: ") + opis(h) + u'.';
        if (QDateTime::currentDateTime() >= konec || prekinitev::zahtevana())
            throw EZaklenjeno(m + (kvs.p_cakajZaklep > 0
                                       ? QStringLiteral(" Čakanje je poteklo.")
                                       : QStringLiteral(" Počakajte (--cakaj SEKUND) ali ga "
                                                        "ustavite.")));
        // rekel keeps the waiting message to one per wait instead of one every 500 ms.
        if (!rekel) kvs.ui.sporociloOkno(m + QStringLiteral(" Čakam."));
        rekel = true;
        QThread::msleep(500);
    }
}

// The target installation's lock: a row of the registry's schema.
class TZaklepCilja : public TZaklep {
public:
    // fJaz is taken at construction, so the row is written and later deleted under this process's
    // host and process number.
    TZaklepCilja(TKVS& kvs, QString cilj) : fKvs(kvs), fCilj(std::move(cilj)), fJaz(taProces()) {}
    ~TZaklepCilja() override {
        // Only a lock that was taken is released, and the delete matches host and process, so a
        // row another run has since taken over stays.
        if (!fVzeto) return;
        try {
            TPoizvedba q(&fKvs.osOracle);
            q.sqlNastavi(QStringLiteral("delete from zevo_util.kvs_zaklepi where cilj=:cilj and "
                                        "gostitelj=:gostitelj and proces=:proces"));
            veziMe(q);
            q.izvedi();
            fKvs.osOracle.commit();
        } catch (...) {
            // a lock left behind is taken over by the next run on this host
        }
    }
    // false: held (h its holder); throws a database error other than the key's
    bool vzemi(TImetnikZaklepa& h) {
        // The insert itself is the attempt: when a row for the target is already there, it comes
        // back as ORA-00001, the unique-constraint error.
        try {
            TPoizvedba q(&fKvs.osOracle);
            q.sqlNastavi(QStringLiteral("insert into zevo_util.kvs_zaklepi (cilj,uporabnik,"
                                        "gostitelj,proces,zacetek) values (:cilj,:uporabnik,"
                                        ":gostitelj,:proces,sysdate)"));
            veziMe(q);
            q.nastavi(QStringLiteral("uporabnik"), fJaz.uporabnik);
            q.izvedi();
            fKvs.osOracle.commit();
            fVzeto = true;
            return true;
        } catch (const EBazaNapaka& e) {
            // Any other database error goes to the caller, where TZaklep::cilja runs unguarded.
            if (!e.sporocilo().contains(QLatin1String("ORA-00001"))) throw;
        }
        // the failed insert's transaction ends at once: a waiting run holds nothing the holder
        // needs (the refresh commits whatever came before it anyway)
        fKvs.osOracle.commit();
        TPoizvedba q(&fKvs.osOracle);
        q.sqlNastavi(QStringLiteral("select uporabnik,gostitelj,proces,to_char(zacetek,"
                                    "'DD.MM.YYYY HH24:MI:SS') od,to_char(sysdate,'DD.MM.YYYY "
                                    "HH24:MI:SS') zdaj from zevo_util.kvs_zaklepi where "
                                    "cilj=:cilj"));
        q.nastavi(QStringLiteral("cilj"), fCilj);
        q.odpri();
        // No row means the holder released it between the insert and this select; proces stays 0,
        // so cakaj tries again at once.
        if (q.eof()) {
            q.zapri();
            fKvs.osOracle.commit();
            return false; // h.proces 0: released meanwhile
        }
        const QString f = QStringLiteral("dd.MM.yyyy HH:mm:ss");
        h.uporabnik = q.tekst(0);
        h.gostitelj = q.tekst(1);
        h.proces = q.tekst(2).toLongLong();
        h.od = QDateTime::fromString(q.tekst(3), f);
        // The age compares the database's sysdate with the row's zacetek, so neither host's clock
        // enters it: 09:00:00 to 09:47:30 gives 47.
        h.minut = h.od.secsTo(QDateTime::fromString(q.tekst(4), f)) / 60;
        q.zapri();
        fKvs.osOracle.commit();
        if (!zapuscen(h)) return false;
        // the holder is gone: its lock is taken over, and the journal says so
        TPoizvedba d(&fKvs.osOracle);
        // The delete names the old holder's host and process. If another waiting run took the row
        // over first, this deletes nothing and the next insert decides.
        d.sqlNastavi(QStringLiteral("delete from zevo_util.kvs_zaklepi where cilj=:cilj and "
                                    "gostitelj=:gostitelj and proces=:proces"));
        d.nastavi(QStringLiteral("cilj"), fCilj);
        d.nastavi(QStringLiteral("gostitelj"), h.gostitelj);
        d.nastavi(QStringLiteral("proces"), h.proces);
        d.izvedi();
        fKvs.osOracle.commit();
        dodajVDnevnik(fKvs,
                      {danes() + QStringLiteral("  Zaklep namestitve %1 končanega teka (%2) je "
                                                "prevzet.")
                                     .arg(fCilj, opis(h))},
                      false);
        h.proces = 0;
        return false;
    }

private:
    TKVS& fKvs;
    QString fCilj;
    TImetnikZaklepa fJaz;
    bool fVzeto = false;
    void veziMe(TPoizvedba& q) const {
        q.nastavi(QStringLiteral("cilj"), fCilj);
        q.nastavi(QStringLiteral("gostitelj"), fJaz.gostitelj);
        q.nastavi(QStringLiteral("proces"), fJaz.proces);
    }
};

// The transfer directory's lock: a file in it, made only when none is there.
class TZaklepMape : public TZaklep {
public:
    TZaklepMape(TKVS& kvs, const QString& mapa)
        : fKvs(kvs), fPot(QDir(mapa).filePath(QStringLiteral(".kvs_zaklep"))), fJaz(taProces()) {
    }
    ~TZaklepMape() override {
        // Only the process number is compared, and only while the file can still be read; after a
        // takeover the file names another run and stays.
        if (fVzeto && imetnik().proces == fJaz.proces) QFile::remove(fPot);
    }
    bool vzemi(TImetnikZaklepa& h) {
        const QByteArray pot = QFile::encodeName(fPot);
        // O_CREAT with O_EXCL fails with EEXIST when the file exists, so only one creator wins;
        // mode 0600 leaves the file readable by its owner only.
        const int fd = ::open(pot.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            // Four lines (user, host, process number, ISO start time) in the order imetnik reads
            // them back.
            const QByteArray b = (fJaz.uporabnik + u'\n' + fJaz.gostitelj + u'\n' +
                                  QString::number(fJaz.proces) + u'\n' +
                                  fJaz.od.toString(Qt::ISODate) + u'\n')
                                     .toUtf8();
            // A short write counts as a failure; the partial file is unlinked so that no later run
            // reads it as a holder.
            const bool ok = ::write(fd, b.constData(), static_cast<size_t>(b.size())) == b.size();
            ::close(fd);
            if (!ok) {
                ::unlink(pot.constData());
                throw EKVSNapaka(QStringLiteral("Zaklepa mape ni mogoče zapisati: ") + fPot);
            }
            fVzeto = true;
            return true;
        }
        // Any error other than an existing file, such as a missing directory or no permission,
        // ends the run with the system's message.
        if (errno != EEXIST)
            throw EKVSNapaka(QStringLiteral("Zaklepa mape ni mogoče narediti: ") + fPot +
                             QStringLiteral(" (") + QString::fromLocal8Bit(strerror(errno)) +
                             u')');
        h = imetnik();
        // imetnik turns a garbled holder into -1, so 0 here means the file could not be opened: it
        // was removed after the failed create.
        if (h.proces == 0) return false; // removed meanwhile, or unreadable: see below
        if (!zapuscen(h)) return false;
        // The stale file goes, and returning proces 0 lets cakaj create it anew at once.
        QFile::remove(fPot);
        dodajVDnevnik(fKvs,
                      {danes() + QStringLiteral("  Zaklep mape %1 končanega teka (%2) je prevzet.")
                                     .arg(QDir(fPot).absolutePath(), opis(h))},
                      false);
        h.proces = 0;
        return false;
    }

private:
    TKVS& fKvs;
    QString fPot;
    TImetnikZaklepa fJaz;
    bool fVzeto = false;
    TImetnikZaklepa imetnik() const {
        TImetnikZaklepa h;
        QFile f(fPot);
        if (!f.open(QIODevice::ReadOnly)) return h;
        // A file with too few lines, or with a third line that is not a number, parses to proces
        // 0; the next step turns that into a gone holder on this host.
        const QStringList v = QString::fromUtf8(f.readAll()).split(u'\n');
        h.uporabnik = v.value(0);
        h.gostitelj = v.value(1);
        h.proces = v.value(2).toLongLong();
        h.od = QDateTime::fromString(v.value(3), Qt::ISODate);
        // The file's start time comes from the holder's clock, so the age here is measured against
        // this host's clock.
        h.minut = h.od.secsTo(QDateTime::currentDateTime()) / 60;
        // a file cut short is no holder's: gone
        if (h.proces == 0) h.proces = -1, h.gostitelj = fJaz.gostitelj;
        return h;
    }
};

} // namespace

TImetnikZaklepa taProces() {
    TImetnikZaklepa h;
    h.uporabnik = qEnvironmentVariable("USER");
    if (h.uporabnik.isEmpty()) h.uporabnik = QString::number(::getuid());
    h.gostitelj = QSysInfo::machineHostName();
    h.proces = ::getpid();
    h.od = QDateTime::currentDateTime();
    return h;
}

bool zapuscen(const TImetnikZaklepa& h) {
    if (h.gostitelj != QSysInfo::machineHostName()) return false; // not ours to judge
    if (h.proces <= 0) return true;
    // Signal 0 only checks for the process, and ESRCH means none exists. EPERM, a process of
    // another user, falls through to the name check.
    if (::kill(static_cast<pid_t>(h.proces), 0) != 0 && errno == ESRCH) return true;
    // the number taken by another program since
    const QString ime = imeProcesa(h.proces);
    // A reused number: the holder counts as gone when the process now has a command name other
    // than this program's. An unreadable name counts as living.
    return !ime.isEmpty() && ime != imeProcesa(::getpid());
}

std::unique_ptr<TZaklep> TZaklep::cilja(TKVS& kvs) {
    // The key is currUserAsHoma when set, else currUser, upper-cased to match the upper-cased cilj
    // that zaklepDrziTek queries.
    const QString cilj = (kvs.currUserAsHoma.isEmpty() ? kvs.currUser : kvs.currUserAsHoma).toUpper();
    auto z = std::make_unique<TZaklepCilja>(kvs, cilj);
    try {
        cakaj(kvs, QStringLiteral("Namestitev ") + cilj,
              [&](TImetnikZaklepa& h) { return z->vzemi(h); });
    } catch (const EBazaNapaka& e) {
        // no lock table (an installation older than the lock): the run goes on unguarded
        dodajVDnevnik(kvs,
                      {danes() + QStringLiteral("  Namestitev %1 nima tabele zaklepov "
                                                "ZEVO_UTIL.KVS_ZAKLEPI (%2): tek ni varovan pred "
                                                "sočasnim tekom.")
                                     .arg(cilj, e.sporocilo())},
                      false);
        return nullptr;
    }
    return z;
}

std::unique_ptr<TZaklep> TZaklep::mape(TKVS& kvs, const QString& mapa) {
    auto z = std::make_unique<TZaklepMape>(kvs, mapa);
    cakaj(kvs, QStringLiteral("Mapo prenosa ") + QDir(mapa).absolutePath(),
          [&](TImetnikZaklepa& h) { return z->vzemi(h); });
    return z;
}

bool zaklepDrziTek(TKVS& kvs, const QString& cilj) {
    try {
        TPoizvedba q(&kvs.osOracle);
        q.sqlNastavi(QStringLiteral("select gostitelj,proces from zevo_util.kvs_zaklepi where "
                                    "cilj=:cilj"));
        q.nastavi(QStringLiteral("cilj"), cilj.toUpper());
        q.odpri();
        if (q.eof()) return false;
        TImetnikZaklepa h;
        h.gostitelj = q.tekst(0);
        h.proces = q.tekst(1).toLongLong();
        q.zapri();
        kvs.osOracle.commit(); // the read holds nothing the holder needs
        return !zapuscen(h);
    } catch (const EBazaNapaka&) {
        return false; // no lock table: every record is a leftover, as before
    }
}
