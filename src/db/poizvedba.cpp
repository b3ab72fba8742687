/*
 * Implements a dataset and statement object bound to a session, and the typed reading of a single
 * field. A TPoizvedba keeps its SQL as lines, its bind variables and a prepared back-end
 * statement. odpri and izvedi both close the query, obtain the statement through pripravljen,
 * execute it with the variables and map column names to positions. eof, naslednja and polje then
 * read through that statement. The object registers itself in its session's fPoizvedbe set and
 * leaves it when destroyed or moved. Each step that reaches the server is reported to the
 * session's meter through krog.
 */
#include "poizvedba.h"

#include "napaka.h"

#include <cmath>

namespace {
// Every caller here passes an empty text, so the message names only the field.
[[noreturn]] void niStevilo(const QString& ime, const QString& t) {
    throw EBazaNapaka(QStringLiteral("ORA-01722: invalid number (%1: %2)").arg(ime, t));
}
} // namespace

QString TPolje::tekst() const {
    return besediloVrednosti(fV);
}

namespace {
// numbers as they are; any other value by its text
QVariant kotStevilo(const QVariant& v) {
    // Integers and doubles pass unchanged and keep their precision. Any other type, for example
    // the string "12", is converted from its text.
    const int t = v.typeId();
    return t == QMetaType::LongLong || t == QMetaType::Double ? v : QVariant(v.toString());
}
} // namespace

qint64 TPolje::celo() const {
    // Null reads as 0 instead of raising. A non-null value that celoIzVrednosti rejects raises
    // ORA-01722.
    if (fV.isNull()) return 0;
    qint64 r = 0;
    if (!celoIzVrednosti(kotStevilo(fV), fIme, r)) niStevilo(fIme, QString());
    return r;
}

double TPolje::realno() const {
    if (fV.isNull()) return 0;
    double r = 0;
    if (!realnoIzVrednosti(kotStevilo(fV), fIme, r)) niStevilo(fIme, QString());
    return r;
}

QDateTime TPolje::datum() const {
    if (fV.isNull()) return {};
    // A value already holding a date is returned as it is. Otherwise its text is parsed, and text
    // that yields no valid date raises ORA-01858.
    if (jeDatum(fV)) return kotDatum(fV);
    const QDateTime d = datumIzBesedila(fV.toString());
    if (!d.isValid())
        throw EBazaNapaka(
            QStringLiteral("ORA-01858: not a valid date (%1: %2)").arg(fIme, fV.toString()));
    return d;
}

TPoizvedba::TPoizvedba(TSeja* seja) {
    nastaviSejo(seja);
}

TPoizvedba::~TPoizvedba() {
    // The statement is released first, and then the session's set no longer points to this object.
    sprostiStavek();
    if (fSeja) fSeja->fPoizvedbe.erase(this);
}

void TPoizvedba::nastaviSejo(TSeja* seja) {
    // The prepared statement belongs to the old session's back end, so it is dropped before the
    // move. A null session leaves the object unattached.
    sprostiStavek();
    if (fSeja) fSeja->fPoizvedbe.erase(this);
    fSeja = seja;
    if (fSeja) fSeja->fPoizvedbe.insert(this);
}

void TPoizvedba::sprostiStavek() {
    fOdprta = false;
    fStavek.reset();
    fPripravljeno.clear();
    fStolpci.clear();
}

void TPoizvedba::deklariraj(const QString& ime, TTipSpremenljivke tip) {
    // An existing variable only changes type and keeps its value. A new variable is stored under
    // the upper-cased name.
    if (TSpremenljivka* s = fSprem.najdi(ime))
        s->tip = tip;
    else
        fSprem.dodaj(ime.toUpper(), tip);
}

void TPoizvedba::nastavi(const QString& ime, const QVariant& vrednost) {
    TSpremenljivka* s = fSprem.najdi(ime);
    // An undeclared name is declared as a string. zapis keeps the spelling as given, while the
    // lookup ignores case. The locator from an earlier RETURNING is dropped because the value no
    // longer comes from it.
    if (!s) s = &fSprem.dodaj(ime.toUpper(), TTipSpremenljivke::Niz);
    s->zapis = ime;
    s->vrednost = vrednost;
    s->lokator.reset();
}

void TPoizvedba::nastaviNull(const QString& ime) {
    nastavi(ime, QVariant());
}

void TPoizvedba::izbrisiSpremenljivko(const QString& ime) {
    fSprem.odstrani(ime.toUpper());
}

void TPoizvedba::izbrisiSpremenljivke() {
    fSprem.pocisti();
}

int TPoizvedba::indeksSpremenljivke(const QString& ime) const {
    const TSpremenljivka* s = fSprem.najdi(ime);
    // The index is the pointer distance from the list's first element; for example, the third
    // declared variable gives 2.
    return s ? static_cast<int>(s - &fSprem.seznam()[0]) : -1;
}

void TPoizvedba::nastavi(int indeks, QVariant vrednost) {
    // An index outside the declared list raises the same not-declared error as a missing name,
    // quoting the number.
    if (indeks < 0 || static_cast<size_t>(indeks) >= fSprem.seznam().size())
        throw EBazaNapaka(QStringLiteral("Variable %1 is not declared").arg(indeks), sqlBesedilo());
    TSpremenljivka& s = fSprem.naMestu(static_cast<size_t>(indeks));
    s.vrednost = std::move(vrednost);
    s.lokator.reset();
}

bool TPoizvedba::imaSpremenljivko(const QString& ime) const {
    return fSprem.najdi(ime) != nullptr; // found without regard to case
}

QVariant TPoizvedba::spremenljivka(const QString& ime) const {
    const TSpremenljivka* s = fSprem.najdi(ime);
    if (!s)
        throw EBazaNapaka(QStringLiteral("Variable %1 is not declared").arg(ime.toUpper()),
                          sqlBesedilo());
    return s->vrednost;
}

TLokator& TPoizvedba::lokator(const QString& ime) {
    TSpremenljivka* s = fSprem.najdi(ime);
    if (!s)
        throw EBazaNapaka(QStringLiteral("Variable %1 is not declared").arg(ime.toUpper()),
                          sqlBesedilo());
    // A locator exists only after a RETURNING … INTO this variable has run. Setting the variable
    // afterwards discards it.
    if (!s->lokator)
        throw EBazaNapaka(
            QStringLiteral("ORA-22275: invalid LOB locator specified (%1)").arg(s->ime),
            sqlBesedilo());
    if (fSeja) fSeja->krog(TSeja::TKrog::Izvedba); // the text's write through the locator
    return *s->lokator;
}

TStavekZaledja& TPoizvedba::pripravljen() {
    if (!fSeja || !fSeja->odprta())
        throw EBazaNapaka(QStringLiteral("ORA-03114: not connected to ORACLE"), sqlBesedilo());
    // Prepared once; re-executed while the lines stay the same.
    if (!fStavek || fGeneracija != fSeja->generacija() || fSql != fPripravljeno) {
        fStavek.reset();
        fStolpci.clear();
        fSeja->krog(TSeja::TKrog::Priprava);
        fStavek = fSeja->zaledje()->pripravi(sqlBesedilo());
        fPripravljeno = fSql;
        fGeneracija = fSeja->generacija();
        for (int i = 0; i < fStavek->stolpcev(); ++i)
            fStolpci.insert(fStavek->imeStolpca(i), i);
    }
    return *fStavek;
}

void TPoizvedba::odpri() {
    // The open cursor is closed first, so reopening restarts the rows from the beginning.
    zapri();
    TStavekZaledja& s = pripravljen();
    fSeja->krog(TSeja::TKrog::Izvedba); // with the first block of rows
    // The counter restarts, so naslednja reports one read round trip after every vrsticNaBlok rows
    // of this execution.
    fPrebranih = 0;
    s.izvedi(fSprem);
    fOdprta = true;
    poznajStolpce(s);
}

// Some drivers describe a result's columns only once it has run.
void TPoizvedba::poznajStolpce(TStavekZaledja& s) {
    // When the count already matches, the map built at preparation is kept. Otherwise it is
    // rebuilt from the executed statement's names.
    if (fStolpci.size() == s.stolpcev()) return;
    fStolpci.clear();
    for (int i = 0; i < s.stolpcev(); ++i)
        fStolpci.insert(s.imeStolpca(i), i);
}

bool TPoizvedba::eof() const {
    // A closed dataset, or one without a statement, counts as ended, so a loop over an unopened
    // query stops at once.
    return !fOdprta || !fStavek || !fStavek->naVrstici();
}

void TPoizvedba::naslednja() {
    if (!fOdprta || !fStavek) return;
    fStavek->naslednja();
    // This matches the prefetch size the Qt back end sets for QOCI, so each counted block stands
    // for one fetch.
    if (++fPrebranih % TKrogi::vrsticNaBlok == 0 && fSeja) fSeja->krog(TSeja::TKrog::Branje);
}

void TPoizvedba::zapri() {
    // The flag is cleared in every case, so zapri may be called more than once.
    if (fOdprta && fStavek) fStavek->zapri();
    fOdprta = false;
}

TPolje TPoizvedba::polje(const QString& ime) const {
    // The exact name is tried first, then the upper-cased one. The returned field carries the
    // stored key, not the name asked for.
    auto i = fStolpci.constFind(ime);
    if (i == fStolpci.constEnd()) i = fStolpci.constFind(ime.toUpper());
    if (!fOdprta || i == fStolpci.constEnd())
        throw EBazaNapaka(QStringLiteral("Field '%1' not found").arg(ime.toUpper()), sqlBesedilo());
    return TPolje(i.key(), fStavek->vrednost(i.value()));
}

bool TPoizvedba::imaPolje(const QString& ime) const {
    // The name is upper-cased before the lookup.
    return fStolpci.contains(ime.toUpper());
}

int TPoizvedba::indeksPolja(const QString& ime) const {
    return fStolpci.value(ime.toUpper(), -1);
}

TPolje TPoizvedba::polje(int indeks) const {
    // A closed dataset raises the same not-found error as an index outside the statement's column
    // count.
    if (!fOdprta || !fStavek || indeks < 0 || indeks >= fStavek->stolpcev())
        throw EBazaNapaka(QStringLiteral("Field %1 not found").arg(indeks), sqlBesedilo());
    return TPolje(fStavek->imeStolpca(indeks), fStavek->vrednost(indeks));
}

QString TPoizvedba::tekst(int indeks) const {
    if (!fOdprta || !fStavek || indeks < 0 || indeks >= fStavek->stolpcev())
        throw EBazaNapaka(QStringLiteral("Field %1 not found").arg(indeks), sqlBesedilo());
    return fStavek->besedilo(indeks);
}

int TPoizvedba::vrstaPolja(int indeks) const {
    if (!fOdprta || !fStavek || indeks < 0 || indeks >= fStavek->stolpcev())
        throw EBazaNapaka(QStringLiteral("Field %1 not found").arg(indeks), sqlBesedilo());
    return fStavek->vrsta(indeks);
}

void TPoizvedba::dodajBesediloUtf8(int indeks, QByteArray& cilj) const {
    if (!fOdprta || !fStavek || indeks < 0 || indeks >= fStavek->stolpcev())
        throw EBazaNapaka(QStringLiteral("Field %1 not found").arg(indeks), sqlBesedilo());
    fStavek->besediloUtf8(indeks, cilj);
}

int TPoizvedba::steviloPolj() const {
    // The count comes from the prepared statement, even before the dataset is opened.
    return fStavek ? fStavek->stolpcev() : 0;
}

QString TPoizvedba::imePolja(int i) const {
    return fStavek ? fStavek->imeStolpca(i) : QString();
}

void TPoizvedba::izbrisiVrstico() {
    // This needs an open dataset. The back end then decides whether the current row can be
    // deleted.
    if (!fOdprta || !fStavek)
        throw EBazaNapaka(QStringLiteral("ORA-01002: fetch out of sequence"), sqlBesedilo());
    fStavek->izbrisiTrenutno();
}

void TPoizvedba::izvedi() {
    // Follows the same path as odpri; only whether the result stays open differs.
    zapri();
    TStavekZaledja& s = pripravljen();
    fSeja->krog(TSeja::TKrog::Izvedba);
    fPrebranih = 0;
    s.izvedi(fSprem);
    // a SELECT run as a statement stays readable, as a dataset would be
    fOdprta = s.stolpcev() > 0;
    if (fOdprta) poznajStolpce(s);
}

qint64 TPoizvedba::spremenjenih() const {
    // Rows changed by the last execution; 0 before any statement has been prepared.
    return fStavek ? fStavek->spremenjenih() : 0;
}
