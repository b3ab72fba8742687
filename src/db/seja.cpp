/*
 * Resolves a login alias to a back-end kind and target, keeps a registry of back-end factories by
 * kind, and forwards the session's connection and transaction calls to the back end one of them
 * makes. odpri closes any earlier connection, resolves baza through the global alias table, builds
 * the back end for the resolved kind and takes ownership of it only after its login succeeds.
 * zapri makes every dataset give up its statement before logging off. Each transaction call first
 * checks the connection and counts a round trip, which may sleep. The generation counter rises on
 * every open and close.
 */
#include "seja.h"

#include "napaka.h"
#include "poizvedba.h"
#include "vgrajeno.h"

#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <thread>

namespace {
// A function-local static created on first use, so the embedded kind is there before any other
// kind registers; kinds are kept lower case.
std::map<QString, TSeja::TTovarna>& tovarne() {
    static std::map<QString, TSeja::TTovarna> t{
        {QStringLiteral("embedded"), [] { return std::make_unique<TVgrajenoZaledje>(); }}};
    return t;
}
} // namespace

void TAliasi::nastavi(const QString& alias, const QString& vrednost) {
    const QString a = alias.trimmed();
    if (a.isEmpty()) return;
    const qsizetype d = vrednost.indexOf(u':');
    TCiljAliasa c;
    // a value without a kind is an embedded installation's directory
    if (d > 1) {
        // Only a colon at index 2 or later splits off a kind: "oci:PROD" has d = 3 and gives kind
        // "oci", target "PROD", while "C:/baze" has d = 1 and, like a value with no colon (d =
        // -1), becomes an embedded directory as a whole.
        c.vrsta = vrednost.left(d).trimmed().toLower();
        c.cilj = vrednost.mid(d + 1).trimmed();
    } else {
        c.vrsta = QStringLiteral("embedded");
        c.cilj = vrednost.trimmed();
    }
    // The key is upper case, so lookups ignore case, and a later line for the same alias replaces
    // the earlier one.
    fAliasi[a.toUpper()] = c;
}

void TAliasi::nastaviOdkrite(const QStringList& oci, const QStringList& odbc) {
    fOdkriti.clear();
    // ODBC names go in first and OCI names second, so a name found in both lists resolves to
    // "oci"; the target keeps the name's own spelling.
    for (const QString& a : odbc)
        fOdkriti[a.trimmed().toUpper()] = {QStringLiteral("odbc"), a.trimmed()};
    for (const QString& a : oci)
        fOdkriti[a.trimmed().toUpper()] = {QStringLiteral("oci"), a.trimmed()};
}

TCiljAliasa TAliasi::razresi(const QString& alias) const {
    // Lookup order: configured aliases, then discovered ones, then an existing directory named by
    // the alias itself; otherwise the empty kind, which odpri reports as ORA-12154.
    const auto i = fAliasi.find(alias.trimmed().toUpper());
    if (i != fAliasi.end()) return i->second;
    const auto o = fOdkriti.find(alias.trimmed().toUpper());
    if (o != fOdkriti.end()) return o->second;
    if (!alias.trimmed().isEmpty() && QFileInfo(alias.trimmed()).isDir())
        return {QStringLiteral("embedded"), alias.trimmed()};
    return {};
}

QStringList TAliasi::imena() const {
    QStringList r;
    // Configured aliases are listed by their upper-case keys, discovered ones by their own
    // spelling; a name in both maps appears twice, which zdruzi can remove.
    for (const auto& [k, v] : fAliasi)
        r << k;
    for (const auto& [k, v] : fOdkriti)
        r << v.cilj;
    return r;
}

QStringList TAliasi::zdruzi(const QStringList& a) {
    QStringList r;
    std::set<QString> videno;
    for (const QString& x : a) {
        const QString t = x.trimmed();
        // The first spelling of a name wins: for "b", "A", " a" the trimmed "a" matches "A" in
        // upper case and is dropped.
        if (t.isEmpty() || !videno.insert(t.toUpper()).second) continue;
        r << t;
    }
    std::sort(r.begin(), r.end(), [](const QString& x, const QString& y) {
        const int c = x.compare(y, Qt::CaseInsensitive);
        // Case-insensitive order with an exact comparison as tie-breaker, so names equal but for
        // case still sort the same way on every call.
        return c != 0 ? c < 0 : x < y;
    });
    return r;
}

TAliasi& TAliasi::globalni() {
    static TAliasi a;
    return a;
}

void TSeja::registrirajZaledje(const QString& vrsta, TTovarna tovarna) {
    // Lower-casing matches the lower-case kinds nastavi stores; registering a kind again replaces
    // its factory.
    tovarne()[vrsta.toLower()] = std::move(tovarna);
}

TSeja::TSeja() {
    bool ok = false;
    // The variable is read in milliseconds and kept in microseconds: "2.5" becomes 2500. A value
    // that does not parse or is not positive leaves the delay at zero.
    const double ms = qEnvironmentVariable("KVS_ZAKASNITEV_KROGA_MS").toDouble(&ok);
    if (ok && ms > 0) fZakasnitev = static_cast<qint64>(ms * 1000);
}

void TSeja::krog(TKrog vrsta) {
    // Indexed by the enum's value, so this array must list the counters in TKrog's order.
    quint64* const stevci[] = {&fKrogi.priprav, &fKrogi.izvedb, &fKrogi.branj, &fKrogi.commitov,
                               &fKrogi.rollbackov}; // in TKrog's order
    ++*stevci[static_cast<int>(vrsta)];
    if (fZakasnitev > 0) std::this_thread::sleep_for(std::chrono::microseconds(fZakasnitev));
}

TSeja::~TSeja() {
    zapri();
    // Datasets that outlive the session are left with a null session pointer.
    for (TPoizvedba* p : fPoizvedbe)
        p->fSeja = nullptr;
}

void TSeja::odpri() {
    zapri();
    const TCiljAliasa c = TAliasi::globalni().razresi(baza);
    if (c.vrsta.isEmpty())
        throw EBazaNapaka(
            QStringLiteral("ORA-12154: TNS:could not resolve the connect identifier specified (%1)")
                .arg(baza));
    const auto t = tovarne().find(c.vrsta);
    if (t == tovarne().end())
        throw EBazaNapaka(QStringLiteral("ORA-12154: no database driver for \"%1\" (alias %2)")
                              .arg(c.vrsta, baza));
    // The new back end replaces fZaledje only after prijava returns; a failed login throws with
    // the session still closed by the zapri above.
    auto z = t->second();
    z->prijava(uporabnik, geslo, c.cilj);
    fZaledje = std::move(z);
    ++fGeneracija;
}

void TSeja::zapri() {
    // Each dataset gives up its statement before the back end logs off and is destroyed.
    for (TPoizvedba* p : fPoizvedbe)
        p->sprostiStavek();
    if (fZaledje) fZaledje->odjava();
    fZaledje.reset();
    ++fGeneracija;
}

bool TSeja::odprta() const {
    return fZaledje && fZaledje->povezano();
}

void TSeja::commit() {
    if (!odprta()) throw EBazaNapaka(QStringLiteral("ORA-03114: not connected to ORACLE"));
    krog(TKrog::Commit);
    fZaledje->commit();
}

void TSeja::tocka() {
    if (!odprta()) throw EBazaNapaka(QStringLiteral("ORA-03114: not connected to ORACLE"));
    krog(TKrog::Izvedba);
    fZaledje->tocka();
}

void TSeja::nazajNaTocko() {
    if (!odprta()) throw EBazaNapaka(QStringLiteral("ORA-03114: not connected to ORACLE"));
    krog(TKrog::Rollback);
    fZaledje->nazajNaTocko();
}

void TSeja::rollback() {
    if (!odprta()) throw EBazaNapaka(QStringLiteral("ORA-03114: not connected to ORACLE"));
    krog(TKrog::Rollback);
    fZaledje->rollback();
}
