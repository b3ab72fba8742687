/*
 * Implements the embedded back end on SQLite: an installation is a directory of NAME.db schema
 * files, all attached to one in-memory connection at login, with Oracle statement texts translated
 * by prevediOracle, cached per text, and Oracle-style errors and behaviour laid over the engine.
 * TVgrajenStavek runs one translated statement (query, DML, DDL, block, trigger switch, sequence
 * DDL, commit or rollback) and registers with the back end, which calls into every open statement
 * when a transaction ends or a savepoint is rolled back. Transactions begin at the first write
 * through prepared BEGIN, COMMIT, ROLLBACK and SAVEPOINT statements. Numbers from getSequence and
 * from sequences come from a separate counter database in the installation directory, committed
 * outside the session's transaction. The vgrajeno functions create a user's file with a salted
 * PBKDF2 hash, remove an installation's files and read failed-login counts.
 */
#include "vgrajeno.h"

#include "napaka.h"
#include "vgrajeno_funkcije.h"
#include "vgrajeno_slovar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <nettle/memops.h>
#include <nettle/pbkdf2.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <optional>

#include <cmath>

namespace {

// Iteration count written with each new user's hash; a login uses the count stored beside the
// hash, so changing this affects only users created afterwards.
constexpr int ponovitevGesla = 20000;

QByteArray utf8(const QString& s) {
    return s.toUtf8();
}

QString navedi(const QString& ime) {
    // Quotes an identifier, doubling inner quotes: a"b becomes "a""b".
    return u'"' + QString(ime).replace(u'"', QLatin1String("\"\"")) + u'"';
}

QString niz(const QString& s) {
    // Quotes a string literal, doubling inner apostrophes: it's becomes 'it''s'.
    return u'\'' + QString(s).replace(u'\'', QLatin1String("''")) + u'\'';
}

// Oracle-style message for an engine error, keeping the engine's words (they name the table,
// the column or the constraint that failed).
QString sporociloNapake(sqlite3* db) {
    // The engine's message is kept inside every mapped form, so the Oracle code says what kind of
    // failure it was while the engine's words name the object.
    const QString m = QString::fromUtf8(sqlite3_errmsg(db));
    switch (sqlite3_extended_errcode(db)) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        return QStringLiteral("ORA-00001: unique constraint violated (%1)").arg(m);
    case SQLITE_CONSTRAINT_NOTNULL:
        return QStringLiteral("ORA-01400: cannot insert NULL (%1)").arg(m);
    case SQLITE_CONSTRAINT_CHECK: {
        // the column checks the translation of CREATE TABLE adds, named by what they guard
        static const QLatin1String dolzina("CHECK constraint failed: KVS_12899_"),
            natancnost("CHECK constraint failed: KVS_01438_");
        if (m.startsWith(dolzina)) {
            // The check's name carries the column and the limit after the prefix, split at the
            // last underscore: a message ending in "KVS_12899_OPIS_40" gives column "OPIS" and
            // maximum "40", and a column name with underscores of its own stays whole.
            const QString d = m.mid(dolzina.size());
            const qsizetype loc = d.lastIndexOf(u'_');
            return QStringLiteral("ORA-12899: value too large for column \"%1\" (maximum: %2)")
                .arg(d.left(loc), d.mid(loc + 1));
        }
        if (m.startsWith(natancnost))
            return QStringLiteral("ORA-01438: value larger than specified precision allowed for "
                                  "this column (%1)")
                .arg(m.mid(natancnost.size()));
        return QStringLiteral("ORA-02290: check constraint violated (%1)").arg(m);
    }
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        return QStringLiteral("ORA-02291: integrity constraint violated (%1)").arg(m);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("ORA-00054: resource busy (%1)").arg(m);
    default:
        break;
    }
    // A message that already carries an ORA- or PLS- code passes through unchanged; the remaining
    // cases match the engine's wording by prefix or substring, and anything unmatched becomes
    // ORA-20000.
    if (m.startsWith(QLatin1String("ORA-")) || m.startsWith(QLatin1String("PLS-"))) return m;
    if (m.startsWith(QLatin1String("no such table")))
        return QStringLiteral("ORA-00942: table or view does not exist (%1)").arg(m);
    if (m.startsWith(QLatin1String("no such column")))
        return QStringLiteral("ORA-00904: invalid identifier (%1)").arg(m);
    if (m.startsWith(QLatin1String("no such function")))
        return QStringLiteral("ORA-00904: invalid identifier (%1)").arg(m);
    if (m.contains(QLatin1String("syntax error")))
        return QStringLiteral("ORA-00900: invalid SQL statement (%1)").arg(m);
    return QStringLiteral("ORA-20000: %1").arg(m);
}

QByteArray zgostitev(const QString& geslo, const QByteArray& sol, int ponovitev) {
    // Passwords compare without regard to case: command lines hand them over in upper case.
    const QByteArray kljuc = geslo.toUpper().toUtf8();
    // PBKDF2-HMAC-SHA256 over the upper-cased UTF-8 password with the given salt and count, giving
    // 32 bytes; the same inputs give the same bytes, which is how a login recreates the stored
    // hash.
    QByteArray izhod(32, '\0');
    pbkdf2_hmac_sha256(static_cast<size_t>(kljuc.size()),
                       reinterpret_cast<const uint8_t*>(kljuc.constData()),
                       static_cast<unsigned>(ponovitev), static_cast<size_t>(sol.size()),
                       reinterpret_cast<const uint8_t*>(sol.constData()),
                       static_cast<size_t>(izhod.size()), reinterpret_cast<uint8_t*>(izhod.data()));
    return izhod;
}

bool enako(const QByteArray& a, const QByteArray& b) {
    // Sizes are compared first; memeql_sec then examines every byte rather than stopping at the
    // first difference, and returns non-zero when all are equal.
    return a.size() == b.size() &&
           memeql_sec(a.constData(), b.constData(), static_cast<size_t>(a.size())) != 0;
}

// Schema files of an installation: NAME.db, any case of the extension.
QMap<QString, QString> datotekeShem(const QString& imenik) {
    QMap<QString, QString> r;
    const QDir d(imenik);
    for (const QFileInfo& f : d.entryInfoList(QDir::Files)) {
        // Only regular files with a "db" suffix in any case count; the key is the upper-cased
        // complete base name, so "scott.DB" maps to SCOTT, and files whose names differ only in
        // case share one key, the later entry replacing the earlier.
        if (f.suffix().compare(QLatin1String("db"), Qt::CaseInsensitive) != 0) continue;
        r.insert(f.completeBaseName().toUpper(), f.absoluteFilePath());
    }
    return r;
}

// The internal tables each schema file gets from ustvariUporabnika: the password row, the trigger
// registry read by the WHEN clauses of ustvariProzilec and by ALL_TRIGGERS, the sequence
// definitions, and the segment states ACTIVATELARGERB updates, seeded with one row. IF NOT EXISTS
// and OR IGNORE let the script run again on an existing file.
const char* notranjeTabele =
    "CREATE TABLE IF NOT EXISTS \"KVS$GESLO\"(sol TEXT NOT NULL, zgostitev TEXT NOT NULL, "
    "ponovitev INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS \"KVS$PROZILCI\"(ime TEXT PRIMARY KEY, tabela TEXT NOT NULL, "
    "dogodek TEXT NOT NULL,"
    " stanje TEXT NOT NULL DEFAULT 'ENABLED');"
    "CREATE TABLE IF NOT EXISTS \"KVS$SEKVENCE\"(ime TEXT PRIMARY KEY, vrednost INTEGER NOT NULL, "
    "korak INTEGER NOT NULL,"
    " zadnja INTEGER);"
    "CREATE TABLE IF NOT EXISTS \"KVS$SEGMENTI\"(ime TEXT PRIMARY KEY, stanje TEXT NOT NULL);"
    "INSERT OR IGNORE INTO \"KVS$SEGMENTI\" VALUES('LARGERB','OFFLINE');";

} // namespace

// ---------------------------------------------------------------------------------------------
// One statement on the embedded engine.

class TVgrajenLokator : public TLokator {
public:
    // Locator of one CLOB cell by table, column and rowid, as dml gives it to a returning
    // variable; each read or write runs its own one-off statement on the back end's connection,
    // with the table and column names spliced into the text as given.
    TVgrajenLokator(TVgrajenoZaledje* z, QString tabela, QString stolpec, qint64 vrstica)
        : fZ(z), fTabela(std::move(tabela)), fStolpec(std::move(stolpec)), fVrstica(vrstica) {}
    void pisi(const QString& besedilo) override {
        // ?1 carries the text and ?2 the rowid; beri's statement uses only ?2, and izvedi binds ?2
        // in both cases.
        izvedi(QStringLiteral("UPDATE %1 SET %2=?1 WHERE rowid=?2").arg(fTabela, fStolpec),
               &besedilo);
    }
    QString beri() override {
        return izvedi(QStringLiteral("SELECT %2 FROM %1 WHERE rowid=?2").arg(fTabela, fStolpec),
                      nullptr);
    }

private:
    QString izvedi(const QString& sql, const QString* besedilo) {
        // A locator kept past logoff finds no connection and reports the LOB as nonexistent.
        if (!fZ->povezano()) throw EBazaNapaka(QStringLiteral("ORA-22922: nonexistent LOB value"));
        sqlite3_stmt* st = nullptr;
        const QByteArray s = utf8(sql);
        if (sqlite3_prepare_v2(fZ->db(), s.constData(), static_cast<int>(s.size()), &st, nullptr) !=
            SQLITE_OK)
            fZ->napaka(sql);
        // The guard finalizes the statement on every exit, including the throws below.
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> varuh(st, sqlite3_finalize);
        QByteArray b;
        if (besedilo) {
            // A write opens the session's transaction first, so the CLOB becomes part of the
            // uncommitted work that commit or rollback settles; b outlives the step, as
            // SQLITE_STATIC requires.
            fZ->zacniTransakcijo();
            b = besedilo->toUtf8();
            sqlite3_bind_text(st, 1, b.constData(), static_cast<int>(b.size()), SQLITE_STATIC);
        }
        sqlite3_bind_int64(st, 2, fVrstica);
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) fZ->napaka(sql);
        // A write that changed nothing means no row has that rowid any more.
        if (besedilo && sqlite3_changes(fZ->db()) == 0)
            throw EBazaNapaka(QStringLiteral("ORA-22922: nonexistent LOB value"), sql);
        if (rc == SQLITE_ROW) {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            return p ? QString::fromUtf8(p, sqlite3_column_bytes(st, 0)) : QString();
        }
        return {};
    }
    TVgrajenoZaledje* fZ;
    QString fTabela, fStolpec;
    qint64 fVrstica;
};

// A translated statement on the embedded engine. Queries and DML are prepared once into fSt at
// construction; a block gets one child statement per step instead. A cursor reads either live from
// fSt or, once predpomni has run, from the rows cached in fPred, and every accessor below checks
// fPredpomnjeno to choose. Registration with the back end lets commit, rollback and savepoint
// rollback reach each open statement.
class TVgrajenStavek : public TStavekZaledja {
public:
    TVgrajenStavek(TVgrajenoZaledje* z, std::shared_ptr<TPrevod> p, QString izvirnik)
        : fZ(z), fP(std::move(p)), fIzvirnik(std::move(izvirnik)) {
        // Every step gets a slot in fKoraki and fSekvence, null where it has nothing, so both stay
        // indexed like fP->koraki; the children carry the block's whole text for their error
        // messages.
        if (fP->vrsta == TVrstaStavka::Blok) {
            for (const TKorak& k : fP->koraki) {
                fKoraki.push_back(k.izraz ? std::make_unique<TVgrajenStavek>(z, k.izraz, fIzvirnik)
                                          : nullptr);
                fSekvence.push_back(
                    k.vrsta == TKorak::Prirejanje && !k.sekvencaTabela.isEmpty()
                        ? std::make_optional(std::make_pair(k.sekvencaShema, k.sekvencaTabela))
                        : std::optional<std::pair<QString, QString>>());
            }
        } else if (!fP->sql.isEmpty() &&
                   (fP->vrsta == TVrstaStavka::Poizvedba || fP->vrsta == TVrstaStavka::Dml)) {
            // Preparing here makes a syntax error surface when the statement is prepared, not when
            // it first runs; DDL is run as text at execution.
            pripravi();
        }
        // only a statement that exists is known to the session (a failed preparation throws above)
        fZ->prijavi(this);
    }
    ~TVgrajenStavek() override {
        // Deregistering first keeps the back end from calling into a statement being destroyed;
        // fSt and fBrisi are finalized here, so statements still held after logoff are freed with
        // their dataset.
        fZ->odjavi(this);
        if (fSt) sqlite3_finalize(fSt);
        if (fBrisi) sqlite3_finalize(fBrisi);
    }

    void izvedi(TSpremenljivke& s) override {
        // Every execution first drops any earlier cursor and change count.
        zapri();
        fSpremenjenih = 0;
        switch (fP->vrsta) {
        case TVrstaStavka::Poizvedba:
            return odpri(s);
        case TVrstaStavka::Dml:
            return dml(s);
        case TVrstaStavka::Ddl:
            // DDL commits an open transaction before it runs, as Oracle's DDL does; the trigger
            // switch and the sequence statements do the same.
            fZ->potrdiZaDdl();
            if (!fP->sql.isEmpty()) fZ->izvediSurovo(fP->sql);
            return;
        case TVrstaStavka::Blok:
            return blok(s);
        case TVrstaStavka::ProzilecAlter:
            fZ->potrdiZaDdl();
            return fZ->preklopiProzilec(fP->shema, fP->ime, fP->vklopi);
        case TVrstaStavka::SekvencaNova:
        case TVrstaStavka::SekvencaBrisi:
            fZ->potrdiZaDdl();
            return fZ->sekvenca(*fP);
        case TVrstaStavka::Commit:
            // A COMMIT or ROLLBACK statement ends the back end's transaction directly.
            return fZ->commit();
        case TVrstaStavka::Rollback:
            return fZ->rollback();
        }
    }

    bool naVrstici() const override { return fNaVrstici; }

    void naslednja() override {
        // Past the last row naslednja does nothing; a FOR UPDATE dataset whose transaction ended
        // answers ORA-01002 even when rows remain.
        if (!fNaVrstici) return;
        if (fPotrjeno)
            throw EBazaNapaka(QStringLiteral("ORA-01002: fetch out of sequence"), fIzvirnik);
        if (fPredpomnjeno) {
            ++fVrsticaPred;
            // Cached rows are walked by index, and the cursor leaves them when the index reaches
            // their count.
            fNaVrstici = fVrsticaPred < fPred.size();
            return;
        }
        korak();
    }

    int stolpcev() const override { return fStolpcev; }
    QString imeStolpca(int i) const override { return fImena.value(i); }

    QVariant vrednost(int i) const override {
        // Out of range, or with no current row, the result is a null QVariant; cached rows return
        // what predpomni stored.
        if (!fNaVrstici || i < 0 || i >= fStolpcev) return {};
        if (fPredpomnjeno) return fPred[fVrsticaPred][static_cast<size_t>(i)];
        return celica(i);
    }

    int vrsta(int i) const override {
        if (!fNaVrstici || i < 0 || i >= fStolpcev) return 0;
        // Type ids follow celica's choices: 0 for null, LongLong, Double, QDateTime for
        // date-formed text, QString for other text; a BLOB falls to the default and gives
        // QByteArray's id.
        if (fPredpomnjeno) return fPred[fVrsticaPred][static_cast<size_t>(i)].typeId();
        switch (sqlite3_column_type(fSt, i)) {
        case SQLITE_NULL:
            return 0;
        case SQLITE_INTEGER:
            return QMetaType::LongLong;
        case SQLITE_FLOAT:
            return QMetaType::Double;
        case SQLITE_TEXT: {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(fSt, i));
            if (jeDatumskaCelica(i, p, sqlite3_column_bytes(fSt, i))) return QMetaType::QDateTime;
            return QMetaType::QString;
        }
        default:
            return celica(i).typeId();
        }
    }

    void besediloUtf8(int i, QByteArray& cilj) const override {
        if (!fNaVrstici || i < 0 || i >= fStolpcev) return;
        // Appends to cilj without clearing it. Cached rows (t stays 0, which is no engine type)
        // and live non-text cells go through besedilo, except live integers, whose digits are
        // written straight in, and live nulls, which append nothing.
        if (fPredpomnjeno || sqlite3_column_type(fSt, i) != SQLITE_TEXT) {
            const int t = fPredpomnjeno ? 0 : sqlite3_column_type(fSt, i);
            if (t == SQLITE_INTEGER) {
                char b[24];
                const auto k = std::to_chars(b, b + sizeof b, sqlite3_column_int64(fSt, i));
                cilj.append(b, k.ptr - b);
            } else if (t != SQLITE_NULL) {
                cilj += besedilo(i).toUtf8();
            }
            return;
        }
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(fSt, i));
        const int n = sqlite3_column_bytes(fSt, i);
        // Non-date text is appended as the engine's UTF-8 bytes, with no detour through QString.
        if (!jeDatumskaCelica(i, p, n)) {
            cilj.append(p, n);
            return;
        }
        // YYYY-MM-DD HH:MM:SS as DD.MM.YYYY, with the time unless it is midnight
        cilj.append(p + 8, 2).append('.').append(p + 5, 2).append('.').append(p, 4);
        // jeDatumskaCelica has confirmed the ISO form, so the fixed offsets hold: year at 0, month
        // at 5, day at 8, and the eight characters of the time at 11.
        if (std::string_view(p + 11, 8) != "00:00:00") cilj.append(' ').append(p + 11, 8);
    }

    // The client's text straight from the engine's value (as besediloVrednosti of vrednost).
    QString besedilo(int i) const override {
        // Live cells skip the QVariant: integers as plain digits, floats through besediloStevila,
        // BLOBs through celica, date-formed text through besediloIso, other text decoded from
        // UTF-8.
        if (!fNaVrstici || i < 0 || i >= fStolpcev) return {};
        if (fPredpomnjeno) return besediloVrednosti(fPred[fVrsticaPred][static_cast<size_t>(i)]);
        switch (sqlite3_column_type(fSt, i)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER: { // the digits as QString::number writes them, without the locale
            char b[24];
            const auto k = std::to_chars(b, b + sizeof b, sqlite3_column_int64(fSt, i));
            return QString::fromLatin1(b, k.ptr - b);
        }
        case SQLITE_FLOAT:
            return besediloStevila(sqlite3_column_double(fSt, i));
        case SQLITE_BLOB:
            return besediloVrednosti(celica(i));
        default:
            break;
        }
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(fSt, i));
        const int n = sqlite3_column_bytes(fSt, i);
        if (jeDatumskaCelica(i, p, n)) return besediloIso(QString::fromLatin1(p, n));
        return QString::fromUtf8(p, n);
    }

    void zapri() override {
        fNaVrstici = false;
        fPredpomnjeno = false;
        fPotrjeno = false;
        fPred.clear();
        // The engine statement is reset only if it was stepped since its last reset; the cached
        // rows and the ended-transaction mark go with the cursor.
        if (fSt && fOdprt) sqlite3_reset(fSt);
        fOdprt = false;
    }

    void izbrisiTrenutno() override {
        // Deletion needs a FOR UPDATE dataset: its translation adds a last rowid column and odpri
        // caches its rows, so fPred holds that rowid at index fStolpcev; a query with three
        // visible columns has four engine columns and its rowid at index 3.
        if (!fP->zaPosodobitev)
            throw EBazaNapaka(
                QStringLiteral("ORA-01446: cannot select ROWID from a dataset without FOR UPDATE"),
                fIzvirnik);
        if (!fNaVrstici || fPotrjeno)
            throw EBazaNapaka(QStringLiteral("ORA-01002: fetch out of sequence"), fIzvirnik);
        // The cached row itself stays in fPred; only the table's row is deleted, inside the
        // session's transaction.
        const qint64 vrstica = fPred[fVrsticaPred][static_cast<size_t>(fStolpcev)].toLongLong();
        if (!fBrisi) {
            // The delete statement is prepared on first use and kept until the dataset is
            // destroyed; tabelaVrstice is spliced into the text as the translation gave it.
            const QByteArray s =
                utf8(QStringLiteral("DELETE FROM %1 WHERE rowid=?1").arg(fP->tabelaVrstice));
            if (sqlite3_prepare_v2(fZ->db(), s.constData(), static_cast<int>(s.size()), &fBrisi,
                                   nullptr) != SQLITE_OK)
                fZ->napaka(fIzvirnik);
        }
        fZ->zacniTransakcijo();
        sqlite3_reset(fBrisi);
        sqlite3_bind_int64(fBrisi, 1, vrstica);
        if (sqlite3_step(fBrisi) != SQLITE_DONE) {
            // Reset before napaka throws, so the next delete starts from a fresh statement.
            sqlite3_reset(fBrisi);
            fZ->napaka(fIzvirnik);
        }
        sqlite3_reset(fBrisi);
    }

    qint64 spremenjenih() const override { return fSpremenjenih; }

    // The session's transaction ended (commit or rollback): a FOR UPDATE dataset's locks are
    // gone with it, and Oracle answers its next fetch with ORA-01002.
    void transakcijaKoncana() {
        // Only a FOR UPDATE dataset on a row is marked; other open datasets keep fetching after a
        // commit or rollback.
        if (fP->zaPosodobitev && fNaVrstici) fPotrjeno = true;
    }

    // Reads the rest of the rows, so that a rollback or a delete cannot pull them away.
    void predpomni() {
        // Caching starts at the current row, which becomes fPred[0], and takes the hidden rowid
        // column of a FOR UPDATE dataset too; afterwards the engine statement is reset, so a
        // rollback or a delete no longer changes what the cursor shows.
        if (!fNaVrstici || fPredpomnjeno) return;
        std::vector<std::vector<QVariant>> vrstice;
        const int vseh = fStolpcev + (fP->zaPosodobitev ? 1 : 0);
        while (fNaVrstici) {
            std::vector<QVariant> v(static_cast<size_t>(vseh));
            for (int i = 0; i < vseh; ++i)
                v[static_cast<size_t>(i)] = celica(i);
            vrstice.push_back(std::move(v));
            korak();
        }
        fPred = std::move(vrstice);
        fVrsticaPred = 0;
        fPredpomnjeno = true;
        fNaVrstici = !fPred.empty();
        if (fSt) sqlite3_reset(fSt);
        fOdprt = false;
    }

private:
    void pripravi() {
        // ostanek receives the point where the engine stopped reading, just past the first
        // statement.
        const QByteArray s = utf8(fP->sql);
        const char* ostanek = nullptr;
        if (sqlite3_prepare_v2(fZ->db(), s.constData(), static_cast<int>(s.size()), &fSt,
                               &ostanek) != SQLITE_OK) {
            fSt = nullptr;
            fZ->napaka(fIzvirnik);
        }
        // one statement per text, as Oracle takes it: the engine would run the first and drop
        // the rest ("select …; delete …")
        // (the engine takes a closing ";" as part of the statement; Oracle refuses it)
        if (ostanek && ostanek > s.constData() &&
            QByteArray(s.constData(), ostanek - s.constData()).trimmed().endsWith(';')) {
            // A text whose prepared part ends in ";" is refused with ORA-00911, as Oracle refuses
            // "select 1 from dual;".
            sqlite3_finalize(fSt);
            fSt = nullptr;
            throw EBazaNapaka(QStringLiteral("ORA-00911: invalid character"), fIzvirnik);
        }
        // Anything but white space after the first statement means a second statement or stray
        // text: ORA-00911 when it starts with ";", ORA-00933 otherwise. fSt is finalized and
        // cleared before each of these throws.
        for (const char* c = ostanek; c && c < s.constData() + s.size(); ++c)
            if (!std::isspace(static_cast<unsigned char>(*c))) {
                sqlite3_finalize(fSt);
                fSt = nullptr;
                throw EBazaNapaka(*c == ';'
                                      ? QStringLiteral("ORA-00911: invalid character")
                                      : QStringLiteral("ORA-00933: SQL command not properly ended"),
                                  fIzvirnik);
            }
        const int n = sqlite3_column_count(fSt);
        // A FOR UPDATE translation selects one extra, last column (the rowid), which callers do
        // not see; fImena and fDatum still cover all n engine columns.
        fStolpcev = n - (fP->zaPosodobitev ? 1 : 0);
        for (int i = 0; i < n; ++i) {
            fImena << QString::fromUtf8(sqlite3_column_name(fSt, i)).toUpper();
            const char* d = sqlite3_column_decltype(fSt, i);
            const QByteArray dek = d ? QByteArray(d).toUpper() : QByteArray();
            // Declared DATE… or TIMESTAMP… columns get 1, expressions with no declared type 2,
            // other declared types 0; both 1 and 2 still need the ISO form in jeDatumskaCelica.
            fDatum.push_back(
                !d                                                                         ? 2
                : (dek == "DATE" || dek.startsWith("DATE") || dek.startsWith("TIMESTAMP")) ? 1
                                                                                           : 0);
        }
        // Binds are matched by name once; the names are upper case after translation.
        const int m = sqlite3_bind_parameter_count(fSt);
        for (int i = 1; i <= m; ++i) {
            const char* ime = sqlite3_bind_parameter_name(fSt, i);
            // The engine's name includes its prefix character, dropped by the +1; a nameless
            // positional parameter is stored as an empty name.
            fParametri << (ime ? QString::fromUtf8(ime + 1) : QString());
        }
    }

    void poveziParametre(TSpremenljivke& s) {
        // Clearing first leaves every parameter that poveziEno skips bound to NULL.
        sqlite3_clear_bindings(fSt);
        // which variable each parameter takes, found again only when variables came or went
        if (fSprem != &s || fGeneracijaSprem != s.generacija()) {
            fIndeksi.assign(static_cast<size_t>(fParametri.size()), -1);
            for (int i = 0; i < fParametri.size(); ++i) {
                const TSpremenljivka* v = s.najdi(fParametri[i]);
                // The position is a pointer difference into seznam(), valid only while the
                // variable list is unchanged, which is why the cache is rebuilt when the list
                // object or its generation changes; a parameter ID matching the third variable
                // stores 2.
                if (v) fIndeksi[static_cast<size_t>(i)] = static_cast<int>(v - &s.seznam()[0]);
            }
            fSprem = &s;
            fGeneracijaSprem = s.generacija();
        }
        fVezani.resize(static_cast<size_t>(fParametri.size()));
        for (int i = 0; i < fParametri.size(); ++i) {
            const int k = fIndeksi[static_cast<size_t>(i)];
            // A parameter with no variable of its name fails at execution, not at preparation,
            // with ORA-01008 naming it.
            if (k < 0)
                throw EBazaNapaka(
                    QStringLiteral("ORA-01008: not all variables bound (%1)").arg(fParametri[i]),
                    fIzvirnik);
            poveziEno(i + 1, s.naMestu(static_cast<size_t>(k)));
        }
    }

    void poveziEno(int k, const TSpremenljivka& v) {
        const QVariant& x = v.vrednost;
        // A null value binds nothing, and the cleared binding is NULL.
        if (x.isNull()) return; // bindings were cleared: null
        // UTF-8 into a buffer of this parameter that lives until the next execution: no copy by the
        // engine
        auto besedilo = [&](const QString& t) {
            // Each parameter keeps its own buffer in fVezani; the bytes must stay put until the
            // next execution because SQLITE_STATIC tells the engine not to copy them.
            QByteArray& b = fVezani[static_cast<size_t>(k - 1)];
            // ASCII (most values) is narrowed into the buffer kept from the last execution
            const auto* z = reinterpret_cast<const char16_t*>(t.constData());
            const qsizetype n = t.size();
            if (b.capacity() < n) b.reserve(std::max<qsizetype>(n, 64));
            b.resize(n);
            char* o = b.data();
            char16_t visoki = 0;
            for (qsizetype i = 0; i < n; ++i) {
                visoki |= z[i];
                o[i] = static_cast<char>(z[i]);
            }
            if (visoki >= 0x80) b = t.toUtf8();
            sqlite3_bind_text(fSt, k, b.constData(), static_cast<int>(b.size()), SQLITE_STATIC);
        };
        switch (v.tip) {
        case TTipSpremenljivke::Niz:
        case TTipSpremenljivke::Clob: {
            // A QString is used in place without a copy; other values go through
            // besediloVrednosti. Either way an empty text stays NULL.
            if (x.typeId() == QMetaType::QString) {
                const QString& t = *static_cast<const QString*>(x.constData());
                if (!t.isEmpty()) besedilo(t); // an empty string is null, as on Oracle
                return;
            }
            const QString t = besediloVrednosti(x);
            if (!t.isEmpty()) besedilo(t);
            return;
        }
        case TTipSpremenljivke::Celo:
        case TTipSpremenljivke::Realno:
            // When the conversion helper reports no value the parameter stays NULL; its error is
            // thrown again with this statement's text.
            try {
                if (v.tip == TTipSpremenljivke::Celo) {
                    qint64 i = 0;
                    if (celoIzVrednosti(x, v.ime, i)) sqlite3_bind_int64(fSt, k, i);
                } else {
                    double d = 0;
                    if (realnoIzVrednosti(x, v.ime, d)) sqlite3_bind_double(fSt, k, d);
                }
            } catch (const EBazaNapaka& e) {
                throw EBazaNapaka(e.sporocilo(), fIzvirnik);
            }
            return;
        case TTipSpremenljivke::Datum: {
            QDateTime d;
            // Dates are bound as ISO text, the form they are stored in: a TDatum's text as it is,
            // a QDateTime or a QDate at midnight through iso, other values parsed by
            // datumIzBesedila; blank text stays NULL and unparseable text is ORA-01858.
            if (x.typeId() == qMetaTypeId<TDatum>()) {
                besedilo(static_cast<const TDatum*>(x.constData())->iso);
                return;
            }
            if (x.typeId() == QMetaType::QDateTime)
                d = x.toDateTime();
            else if (x.typeId() == QMetaType::QDate)
                d = QDateTime(x.toDate(), QTime(0, 0));
            else {
                const QString t = x.toString();
                if (t.trimmed().isEmpty()) return;
                d = datumIzBesedila(t);
                if (!d.isValid())
                    throw EBazaNapaka(
                        QStringLiteral("ORA-01858: not a valid date (%1: %2)").arg(v.ime, t),
                        fIzvirnik);
            }
            besedilo(iso(d));
            return;
        }
        }
    }

    void odpri(TSpremenljivke& s) {
        // The first step runs here, so the first row (or the end) is known as soon as the query
        // opens; a FOR UPDATE dataset is then read through at once.
        poveziParametre(s);
        fOdprt = true;
        korak();
        // A dataset that may delete its rows reads them all first.
        if (fP->zaPosodobitev) predpomni();
    }

    void korak() {
        // On failure the message is taken before the reset, the cursor is marked closed, and the
        // Oracle-style text is thrown with the statement's own text.
        const int rc = sqlite3_step(fSt);
        if (rc == SQLITE_ROW) {
            fNaVrstici = true;
            return;
        }
        fNaVrstici = false;
        if (rc != SQLITE_DONE) {
            const QString m = sporociloNapake(fZ->db());
            sqlite3_reset(fSt);
            fOdprt = false;
            throw EBazaNapaka(m, fIzvirnik);
        }
    }

    QVariant celica(int i) const {
        // A cell as a QVariant, copied out of the engine's memory, which the next step or reset
        // reuses: integers as qint64, floats as double, BLOBs as QByteArray, date-formed text as
        // TDatum, other text as QString.
        switch (sqlite3_column_type(fSt, i)) {
        case SQLITE_NULL:
            return {};
        case SQLITE_INTEGER:
            return QVariant::fromValue<qint64>(sqlite3_column_int64(fSt, i));
        case SQLITE_FLOAT:
            return sqlite3_column_double(fSt, i);
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char*>(sqlite3_column_blob(fSt, i)),
                              sqlite3_column_bytes(fSt, i));
        default:
            break;
        }
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(fSt, i));
        const int n = sqlite3_column_bytes(fSt, i);
        if (jeDatumskaCelica(i, p, n))
            return QVariant::fromValue(TDatum{QString::fromLatin1(p, n)});
        return QString::fromUtf8(p, n);
    }

    // Dates are kept as YYYY-MM-DD HH:MM:SS; an expression without a declared type that yields
    // exactly that form is a date too (sysdate, to_date, max of a date column).
    bool jeDatumskaCelica(int i, const char* p, int n) const {
        // Columns beyond fDatum, as in statements never prepared, count as no date.
        const int datum = i < static_cast<int>(fDatum.size()) ? fDatum[static_cast<size_t>(i)] : 0;
        return datum && jeIsoOblika(std::string_view(p, static_cast<size_t>(n)));
    }

    void dml(TSpremenljivke& s) {
        // Binds, opens the transaction, then steps to completion; with returning variables each
        // returned row gives, in its first column, the rowid the locator will use.
        poveziParametre(s);
        fZ->zacniTransakcijo();
        std::vector<qint64> vrstice;
        int rc;
        while ((rc = sqlite3_step(fSt)) == SQLITE_ROW)
            if (!fP->spremenljivkeVracanja.isEmpty())
                vrstice.push_back(sqlite3_column_int64(fSt, 0));
        if (rc != SQLITE_DONE) {
            const QString m = sporociloNapake(fZ->db());
            sqlite3_reset(fSt);
            throw EBazaNapaka(m, fIzvirnik);
        }
        // The change count is read right after the last step, before the reset.
        fSpremenjenih = sqlite3_changes64(fZ->db());
        sqlite3_reset(fSt);
        for (int k = 0; k < fP->spremenljivkeVracanja.size(); ++k) {
            TSpremenljivka* v = s.najdi(fP->spremenljivkeVracanja[k]);
            if (!v)
                throw EBazaNapaka(QStringLiteral("ORA-01008: not all variables bound (%1)")
                                      .arg(fP->spremenljivkeVracanja[k]),
                                  fIzvirnik);
            // More than one returned row is ORA-01422; the rows were already written and stay in
            // the open transaction.
            if (vrstice.size() > 1)
                throw EBazaNapaka(
                    QStringLiteral(
                        "ORA-01422: exact fetch returns more than requested number of rows"),
                    fIzvirnik);
            // One row gives the variable a locator on that row and an empty-string value; no row
            // gives a null value and no locator.
            v->lokator = vrstice.empty() ? nullptr
                                         : std::make_shared<TVgrajenLokator>(fZ, fP->tabelaVracanja,
                                                                             fP->stolpciVracanja[k],
                                                                             vrstice[0]);
            v->vrednost = vrstice.empty() ? QVariant() : QVariant(QString());
        }
    }

    void blok(TSpremenljivke& s) {
        // Steps run in order on the same variables, so an assignment is seen by every later step;
        // each child is closed right after use.
        for (size_t i = 0; i < fP->koraki.size(); ++i) {
            const TKorak& k = fP->koraki[i];
            TVgrajenStavek* st = fKoraki[i].get();
            switch (k.vrsta) {
            case TKorak::Nic:
                break;
            case TKorak::Stavek:
                st->izvedi(s);
                st->zapri();
                break;
            case TKorak::Prirejanje: {
                TSpremenljivka* v = s.najdi(k.spremenljivka);
                if (!v)
                    throw EBazaNapaka(QStringLiteral("ORA-01008: not all variables bound (%1)")
                                          .arg(k.spremenljivka),
                                      fIzvirnik);
                QVariant r;
                // An assignment of getSequence over a literal schema and table asks the back end
                // directly, its errors thrown again with the block's text.
                if (const auto& q = fSekvence[i]) { // getSequence alone: no statement around it
                    try {
                        r = QVariant::fromValue<qint64>(fZ->naslednjaSekvenca(q->first, q->second));
                    } catch (const EBazaNapaka& e) {
                        throw EBazaNapaka(e.sporocilo(), fIzvirnik);
                    }
                } else {
                    st->izvedi(s);
                    // The first column of the first row; with no row vrednost gives null.
                    r = st->vrednost(0);
                    st->zapri();
                }
                // the value takes the variable's declared type
                if (!r.isNull()) {
                    switch (v->tip) {
                    case TTipSpremenljivke::Celo:
                        // Integers take doubles rounded half away from zero: 2.5 becomes 3, 2.4
                        // becomes 2; other values go through toLongLong. A null result stays null
                        // whatever the type.
                        r = QVariant::fromValue<qint64>(r.typeId() == QMetaType::Double
                                                            ? std::llround(r.toDouble())
                                                            : r.toLongLong());
                        break;
                    case TTipSpremenljivke::Realno:
                        r = r.toDouble();
                        break;
                    case TTipSpremenljivke::Datum:
                        r = kotDatum(r);
                        break;
                    default:
                        r = besediloVrednosti(r);
                        break;
                    }
                }
                v->vrednost = r;
                break;
            }
            case TKorak::Klic: {
                QVariantList argumenti;
                // The call's arguments are the columns of its argument expression's first row;
                // with no row each argument is null. A call without an expression passes none.
                if (st) {
                    st->izvedi(s);
                    for (int a = 0; a < st->stolpcev(); ++a)
                        argumenti << st->vrednost(a);
                    st->zapri();
                }
                fZ->izvediKlic(k.shema, k.postopek, argumenti);
                break;
            }
            }
        }
    }

    TVgrajenoZaledje* fZ;
    std::shared_ptr<TPrevod> fP;
    QString fIzvirnik;
    // Null for blocks, DDL and the other statements run without a prepared query.
    sqlite3_stmt* fSt = nullptr;
    sqlite3_stmt* fBrisi = nullptr;
    // Names for all engine columns, hidden rowid included; fParametri is in bind order, without
    // prefixes.
    QStringList fImena, fParametri;
    std::vector<int> fIndeksi; // parameter → position of its variable
    const TSpremenljivke* fSprem = nullptr;
    quint64 fGeneracijaSprem = 0;
    std::vector<QByteArray> fVezani; // the bound texts, alive until the next execution
    std::vector<int> fDatum; // 0 no, 1 declared DATE, 2 no declared type: by the value's form
    int fStolpcev = 0;
    // fOdprt: fSt was stepped since its last reset. fPredpomnjeno: the cursor reads fPred.
    bool fNaVrstici = false, fOdprt = false, fPredpomnjeno = false;
    bool fPotrjeno = false; // a FOR UPDATE dataset whose transaction ended
    // Rows read by predpomni, each ending in the hidden rowid for a FOR UPDATE dataset;
    // fVrsticaPred is the current one.
    std::vector<std::vector<QVariant>> fPred;
    size_t fVrsticaPred = 0;
    qint64 fSpremenjenih = 0;
    std::vector<std::unique_ptr<TVgrajenStavek>> fKoraki;
    // per step: an assignment of getSequence with two literal arguments (schema, table), which
    // the block answers itself as the engine's function would
    std::vector<std::optional<std::pair<QString, QString>>> fSekvence;
};

// ---------------------------------------------------------------------------------------------

namespace {
// The engine's memory statistics are never read; without them its allocations take no global
// lock. This has to be set before the engine starts, hence at load time.
[[maybe_unused]] const int gBrezStatistike = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
} // namespace

TVgrajenoZaledje::TVgrajenoZaledje() = default;

TVgrajenoZaledje::~TVgrajenoZaledje() {
    // Logging off on destruction rolls back whatever was not committed.
    odjava();
}

void TVgrajenoZaledje::napaka(const QString& sql) const {
    // Always throws, with the mapped message of the connection's last error.
    throw EBazaNapaka(sporociloNapake(fDb), sql);
}

void TVgrajenoZaledje::izvediInterno(const char* sql) {
    char* m = nullptr;
    // The engine's text is wrapped in ORA-20000 without mapping.
    if (sqlite3_exec(fDb, sql, nullptr, nullptr, &m) != SQLITE_OK) {
        const QString s = QString::fromUtf8(m ? m : "");
        sqlite3_free(m);
        throw EBazaNapaka(QStringLiteral("ORA-20000: %1").arg(s), QString::fromUtf8(sql));
    }
}

void TVgrajenoZaledje::izvediSurovo(const QString& sql) {
    // sqlite3_exec runs every statement in the text in turn; on failure the connection's error is
    // mapped by napaka.
    if (!fDb) throw EBazaNapaka(QStringLiteral("ORA-03114: not connected to ORACLE"), sql);
    char* m = nullptr;
    const QByteArray s = utf8(sql);
    if (sqlite3_exec(fDb, s.constData(), nullptr, nullptr, &m) != SQLITE_OK) {
        sqlite3_free(m);
        napaka(sql);
    }
}

void TVgrajenoZaledje::prijava(const QString& uporabnik, const QString& geslo,
                               const QString& imenik) {
    // The login passes the password; odpriShemo skips the password check when given a null
    // pointer.
    odpriShemo(uporabnik, &geslo, imenik);
}

void TVgrajenoZaledje::odpriShemo(const QString& uporabnikVhod, const QString* geslo,
                                  const QString& imenik) {
    // Logging off first lets the same object log in again from a fresh state.
    odjava();
    const QString uporabnik = uporabnikVhod.trimmed().toUpper();
    const QMap<QString, QString> datoteke = datotekeShem(imenik);
    const QString zavrnjeno = QStringLiteral("ORA-01017: invalid username/password; logon denied");
    if (imenik.isEmpty() || !QFileInfo(imenik).isDir())
        throw EBazaNapaka(
            QStringLiteral("ORA-12154: TNS:could not resolve the connect identifier specified "
                           "(vgrajena namestitev: imenika %1 ni)")
                .arg(imenik.isEmpty() ? QStringLiteral("''") : imenik));
    // A user without a schema file is refused with the same message as a wrong password.
    if (!datoteke.contains(uporabnik)) throw EBazaNapaka(zavrnjeno);

    // A session is used by one thread at a time: the engine need not lock around each call.
    if (sqlite3_open_v2(":memory:", &fDb,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // The engine can hand back a handle even when opening fails, so it is closed here too.
        sqlite3_close(fDb);
        fDb = nullptr;
        throw EBazaNapaka(QStringLiteral("ORA-12560: cannot open the installation"));
    }
    try {
        // Asks for 125 attached databases; the engine caps this at its compiled maximum, so the
        // limit is read back below with -1.
        sqlite3_limit(fDb, SQLITE_LIMIT_ATTACHED, 125);
        // Waits up to 10 seconds on locks held by other sessions before a call fails with
        // SQLITE_BUSY, reported as ORA-00054.
        sqlite3_busy_timeout(fDb, 10000);
        sqlite3_extended_result_codes(fDb, 1);
        // The main database is in memory and every schema is attached under its own name: the
        // user's own schema first, then the others in key order, so user B with files A, B, C
        // gives B, A, C.
        QStringList vrstni{uporabnik};
        for (auto i = datoteke.cbegin(); i != datoteke.cend(); ++i)
            if (i.key() != uporabnik) vrstni << i.key();
        if (vrstni.size() > sqlite3_limit(fDb, SQLITE_LIMIT_ATTACHED, -1))
            throw EBazaNapaka(QStringLiteral("ORA-20000: the installation has more schema users "
                                             "(%1) than the engine can attach (%2)")
                                  .arg(vrstni.size())
                                  .arg(sqlite3_limit(fDb, SQLITE_LIMIT_ATTACHED, -1)));
        for (const QString& s : vrstni) {
            izvediSurovo(
                QStringLiteral("ATTACH DATABASE %1 AS %2").arg(niz(datoteke.value(s)), navedi(s)));
            // Each schema file runs in WAL mode with synchronous NORMAL and a cache of 16384 KiB
            // (a negative cache_size counts KiB).
            izvediSurovo(QStringLiteral("PRAGMA %1.journal_mode=WAL; PRAGMA %1.synchronous=NORMAL; "
                                        "PRAGMA %1.cache_size=-16384")
                             .arg(navedi(s)));
        }
        // fSheme is set before the password check; on any failure odjava clears it again.
        fSheme = vrstni;
        // the password, checked in the user's own file
        if (geslo) {
            sqlite3_stmt* st = nullptr;
            // The hash row comes from the user's own file; a file without the table, or without a
            // row, is refused like a wrong password.
            const QByteArray q =
                utf8(QStringLiteral("SELECT sol, zgostitev, ponovitev FROM %1.\"KVS$GESLO\"")
                         .arg(navedi(uporabnik)));
            if (sqlite3_prepare_v2(fDb, q.constData(), -1, &st, nullptr) != SQLITE_OK)
                throw EBazaNapaka(zavrnjeno);
            std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> varuh(st, sqlite3_finalize);
            if (sqlite3_step(st) != SQLITE_ROW) throw EBazaNapaka(zavrnjeno);
            // Salt and hash are stored as hex text, as ustvariUporabnika writes them.
            const QByteArray sol =
                QByteArray::fromHex(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            const QByteArray shranjena =
                QByteArray::fromHex(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            const int ponovitev = sqlite3_column_int(st, 2);
            // The read statement is finalized before zabeleziPrijavo writes to the same file.
            varuh.reset();
            if (!enako(zgostitev(*geslo, sol, ponovitev), shranjena)) {
                // three wrong passwords in a row are allowed; each further one waits longer
                const int n = zabeleziPrijavo(uporabnik, false);
                // The delay follows the failure count: none up to 3, 500 ms at 4, doubling up to
                // 16000 ms from 9 on.
                if (const int ms = vgrajeno::zakasnitevPrijave(n); ms > 0) QThread::msleep(ms);
                throw EBazaNapaka(zavrnjeno);
            }
            // A good password resets the count.
            zabeleziPrijavo(uporabnik, true);
        }
    } catch (...) {
        // Any failure closes the connection and its statements again and passes the error on.
        odjava();
        throw;
    }
    // Login state is set only once every check has passed.
    fUporabnik = uporabnik;
    fImenik = imenik;
    fInitParam.clear();
    registrirajFunkcije(fDb, this);
    // The callback returns fSheme as it stands at each call; registrirajSlovar is handed its
    // address.
    fShemeSlovarja = [this] { return fSheme; };
    registrirajSlovar(fDb, &fShemeSlovarja);
    ustvariPoglede();
    auto pripraviEnega = [&](const char* s, sqlite3_stmt** st) {
        if (sqlite3_prepare_v2(fDb, s, -1, st, nullptr) != SQLITE_OK)
            napaka(QString::fromLatin1(s));
    };
    // Deferred: the write lock is taken by the first write, on the schema files written only.
    pripraviEnega("BEGIN", &fBegin);
    // Transaction control is prepared once per session, so each begin, commit or savepoint is only
    // a step.
    pripraviEnega("COMMIT", &fCommit);
    pripraviEnega("ROLLBACK", &fRollback);
    pripraviEnega("SAVEPOINT KVS_VRSTICA", &fPostaviTocko);
    pripraviEnega("RELEASE KVS_VRSTICA", &fSprostiTocko);
    pripraviEnega("ROLLBACK TO KVS_VRSTICA", &fNazajNaTocko);
}

int TVgrajenoZaledje::zabeleziPrijavo(const QString& uporabnik, bool uspela) {
    // A one-row failure counter in the user's own file; at login no transaction is open, so each
    // write here commits at once.
    const QString t = QStringLiteral("%1.\"KVS$PRIJAVE\"").arg(navedi(uporabnik));
    auto stevilo = [&]() {
        sqlite3_stmt* st = nullptr;
        int n = 0;
        if (sqlite3_prepare_v2(fDb, utf8(QStringLiteral("SELECT neuspelih FROM ") + t).constData(),
                               -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        return n;
    };
    try {
        if (uspela) {
            // A success writes only when the count is above zero, so a clean login leaves the file
            // unchanged.
            if (stevilo() > 0) izvediSurovo(QStringLiteral("UPDATE %1 SET neuspelih=0").arg(t));
            return 0;
        }
        // The table and its single row are made on the first failure, then the count rises by one.
        izvediSurovo(QStringLiteral("CREATE TABLE IF NOT EXISTS %1(neuspelih INTEGER NOT NULL); "
                                    "INSERT INTO %1 SELECT 0 WHERE NOT EXISTS (SELECT 1 FROM %1); "
                                    "UPDATE %1 SET neuspelih=neuspelih+1")
                         .arg(t));
    } catch (const EBazaNapaka&) {
        // a read-only installation still answers; it only cannot count
    }
    // The count is read back afterwards; without the table it is 0.
    return stevilo();
}

// The data dictionary, read from the engine's own catalogue with the Oracle types the tables
// were declared with.
void TVgrajenoZaledje::ustvariPoglede() {
    // Each view is a UNION ALL of one SELECT per attached schema, with the schema name as a
    // literal OWNER; internal KVS$ tables and the engine's own are left out. USER_ID numbers
    // schemas in fSheme's order, so the logged-in user is 1.
    QStringList stolpci, tabele, uporabniki, prozilci;
    int id = 0;
    for (const QString& s : fSheme) {
        const QString n = navedi(s), o = niz(s);
        stolpci
            << QStringLiteral(
                   "SELECT %2 AS OWNER, upper(m.name) AS TABLE_NAME, upper(p.name) AS COLUMN_NAME,"
                   " kvs_tip(p.type,1) AS DATA_TYPE, kvs_tip(p.type,2) AS DATA_LENGTH,"
                   " kvs_tip(p.type,3) AS DATA_PRECISION, kvs_tip(p.type,4) AS DATA_SCALE,"
                   " CASE WHEN p.\"notnull\"<>0 OR p.pk<>0 THEN 'N' ELSE 'Y' END AS NULLABLE,"
                   " p.cid+1 AS COLUMN_ID, p.dflt_value AS DATA_DEFAULT, kvs_tip(p.type,5) AS "
                   "CHAR_LENGTH"
                   " FROM %1.sqlite_master m, pragma_table_info(m.name,%2) p"
                   " WHERE m.type IN ('table','view') AND m.name NOT LIKE 'KVS$%%' AND m.name NOT "
                   "LIKE 'sqlite%%'")
                   .arg(n, o);
        tabele << QStringLiteral(
                      "SELECT %2 AS OWNER, upper(name) AS TABLE_NAME, NULL AS TABLESPACE_NAME FROM "
                      "%1.sqlite_master"
                      " WHERE type='table' AND name NOT LIKE 'KVS$%%' AND name NOT LIKE 'sqlite%%'")
                      .arg(n, o);
        uporabniki << QStringLiteral("SELECT %1 AS USERNAME, %2 AS USER_ID").arg(o).arg(++id);
        prozilci
            << QStringLiteral(
                   "SELECT %2 AS OWNER, ime AS TRIGGER_NAME, dogodek AS TRIGGER_TYPE,"
                   " dogodek AS TRIGGERING_EVENT, %2 AS TABLE_OWNER, upper(tabela) AS TABLE_NAME,"
                   " stanje AS STATUS FROM %1.\"KVS$PROZILCI\"")
                   .arg(n, o);
    }
    // Joins the per-schema parts with UNION ALL into one TEMP view, which lives only as long as
    // this connection.
    auto pogled = [&](const char* ime, const QStringList& deli) {
        izvediSurovo(QStringLiteral("CREATE TEMP VIEW %1 AS %2")
                         .arg(QLatin1String(ime), deli.join(QLatin1String(" UNION ALL "))));
    };
    // DUAL gives the single row that Oracle's "from dual" expects.
    izvediSurovo(QStringLiteral("CREATE TEMP VIEW DUAL AS SELECT 'X' AS DUMMY"));
    // the columns: a virtual table that reads one table's columns when the query names it
    izvediSurovo(QStringLiteral("CREATE TEMP VIEW ALL_TAB_COLUMNS AS SELECT * FROM kvs_stolpci;"
                                "CREATE TEMP VIEW DBA_TAB_COLUMNS AS SELECT * FROM kvs_stolpci"));
    pogled("ALL_TABLES", tabele);
    pogled("DBA_TABLES", tabele);
    pogled("ALL_USERS", uporabniki);
    pogled("DBA_USERS", uporabniki);
    pogled("ALL_TRIGGERS", prozilci);
    pogled("DBA_TRIGGERS", prozilci);
    // The USER_ views filter the wider views by the logged-in user; USER_TRIGGERS reads
    // DBA_TRIGGERS, whose content equals ALL_TRIGGERS.
    izvediSurovo(
        QStringLiteral(
            "CREATE TEMP VIEW USER_TAB_COLUMNS AS SELECT * FROM ALL_TAB_COLUMNS WHERE OWNER=%1;"
            "CREATE TEMP VIEW USER_TABLES AS SELECT * FROM ALL_TABLES WHERE OWNER=%1;"
            "CREATE TEMP VIEW USER_TRIGGERS AS SELECT * FROM DBA_TRIGGERS WHERE OWNER=%1")
            .arg(niz(fUporabnik)));
}

void TVgrajenoZaledje::odjava() {
    if (!fDb) return;
    // Iterates over a copy of fOdprti, so the set may change during the calls; open cursors are
    // reset before any handle is finalized.
    for (TVgrajenStavek* s : std::set<TVgrajenStavek*>(fOdprti))
        s->zapri();
    fTocka = false;
    for (sqlite3_stmt** s :
         {&fBegin, &fCommit, &fRollback, &fPostaviTocko, &fSprostiTocko, &fNazajNaTocko}) {
        sqlite3_finalize(*s);
        *s = nullptr;
    }
    // The cached getSequence statements, the per-session number blocks, CURRVAL values and the
    // counter connection all go with this connection; the next session starts new blocks from the
    // counter.
    for (auto& [k, st] : fNajvecji)
        sqlite3_finalize(st);
    fNajvecji.clear();
    fZadnjaSekvenca = {};
    fObmocja.clear();
    fTrenutne.clear();
    sqlite3_finalize(fStevec);
    fStevec = nullptr;
    sqlite3_finalize(fStevecSekvence);
    fStevecSekvence = nullptr;
    sqlite3_close(fStevciDb);
    fStevciDb = nullptr;
    // Oracle rolls back what was not committed when a session ends.
    if (!sqlite3_get_autocommit(fDb)) sqlite3_exec(fDb, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(fDb); // statements still held by datasets are finalized when those go
    fDb = nullptr;
    // Translations are dropped because prevediOracle is given the user name.
    fPrevodi.clear();
    fSheme.clear();
    fUporabnik.clear();
}

std::shared_ptr<TPrevod> TVgrajenoZaledje::prevedi(const QString& sql) {
    // Cached by exact text and shared, so statements keep their translation when the cache is
    // emptied; past 4096 entries the whole cache is dropped before the new entry goes in.
    auto i = fPrevodi.constFind(sql);
    if (i != fPrevodi.constEnd()) return i.value();
    auto p = prevediOracle(sql, fUporabnik);
    if (fPrevodi.size() > 4096) fPrevodi.clear();
    fPrevodi.insert(sql, p);
    return p;
}

std::unique_ptr<TStavekZaledja> TVgrajenoZaledje::pripravi(const QString& sql) {
    if (!fDb) throw EBazaNapaka(QStringLiteral("ORA-03114: not connected to ORACLE"), sql);
    return std::make_unique<TVgrajenStavek>(this, prevedi(sql), sql);
}

void TVgrajenoZaledje::zacniTransakcijo() {
    // Autocommit mode means no transaction is open; BEGIN is deferred, so the write lock comes
    // with the first write.
    if (!sqlite3_get_autocommit(fDb)) return;
    sqlite3_reset(fBegin);
    if (sqlite3_step(fBegin) != SQLITE_DONE) {
        sqlite3_reset(fBegin);
        napaka(QStringLiteral("BEGIN"));
    }
    sqlite3_reset(fBegin);
}

void TVgrajenoZaledje::potrdiZaDdl() {
    // Commits an open transaction before DDL; without a connection nothing happens.
    if (fDb && !sqlite3_get_autocommit(fDb)) commit();
}

void TVgrajenoZaledje::commit() {
    if (!fDb) throw EBazaNapaka(QStringLiteral("ORA-03114: not connected to ORACLE"));
    // The savepoint ends with the transaction. Every open statement hears of the commit before the
    // engine is asked whether one is open, so a FOR UPDATE dataset is marked even by a commit with
    // nothing to commit.
    fTocka = false;
    for (TVgrajenStavek* s : std::set<TVgrajenStavek*>(fOdprti))
        s->transakcijaKoncana();
    if (sqlite3_get_autocommit(fDb)) return;
    sqlite3_reset(fCommit);
    if (sqlite3_step(fCommit) != SQLITE_DONE) {
        sqlite3_reset(fCommit);
        napaka(QStringLiteral("COMMIT"));
    }
    sqlite3_reset(fCommit);
}

void TVgrajenoZaledje::rollback() {
    if (!fDb) throw EBazaNapaka(QStringLiteral("ORA-03114: not connected to ORACLE"));
    fTocka = false;
    for (TVgrajenStavek* s : std::set<TVgrajenStavek*>(fOdprti))
        s->transakcijaKoncana();
    // With no transaction open there is nothing to undo; otherwise open datasets are read through
    // into fPred before the ROLLBACK, so rows fetched before it stay readable.
    if (sqlite3_get_autocommit(fDb)) return;
    // Open datasets keep their rows, as Oracle's fetched rows outlive a rollback.
    for (TVgrajenStavek* s : std::set<TVgrajenStavek*>(fOdprti))
        s->predpomni();
    sqlite3_reset(fRollback);
    if (sqlite3_step(fRollback) != SQLITE_DONE) {
        sqlite3_reset(fRollback);
        napaka(QStringLiteral("ROLLBACK"));
    }
    sqlite3_reset(fRollback);
}

// A savepoint inside the open transaction; before the first write it opens one, as the write
// itself would.
void TVgrajenoZaledje::tocka() {
    if (!fDb) throw EBazaNapaka(QStringLiteral("ORA-03114: not connected to ORACLE"));
    // Before the first write this opens the transaction, so the savepoint is nested in a BEGIN
    // transaction and releasing it never commits.
    zacniTransakcijo();
    // as on Oracle, a savepoint of the same name replaces the earlier one (the engine would
    // stack them)
    if (fTocka) korakInterno(fSprostiTocko, "RELEASE KVS_VRSTICA");
    // fTocka records that the savepoint exists; commit and rollback clear it.
    korakInterno(fPostaviTocko, "SAVEPOINT KVS_VRSTICA");
    fTocka = true;
}

void TVgrajenoZaledje::korakInterno(sqlite3_stmt* st, const char* sql) {
    // Reset before and after the step, so the statement does not stay open between calls.
    sqlite3_reset(st);
    if (sqlite3_step(st) != SQLITE_DONE) {
        sqlite3_reset(st);
        napaka(QString::fromLatin1(sql));
    }
    sqlite3_reset(st);
}

void TVgrajenoZaledje::nazajNaTocko() {
    if (!fDb) throw EBazaNapaka(QStringLiteral("ORA-03114: not connected to ORACLE"));
    // Without an open transaction or a savepoint this is ORA-01086. Open datasets are read through
    // first, as for a rollback; the engine keeps the savepoint after ROLLBACK TO, so fTocka stays
    // set and it can be used again.
    if (sqlite3_get_autocommit(fDb) || !fTocka)
        throw EBazaNapaka(QStringLiteral("ORA-01086: savepoint 'KVS_VRSTICA' never established"));
    for (TVgrajenStavek* s : std::set<TVgrajenStavek*>(fOdprti))
        s->predpomni();
    korakInterno(fNazajNaTocko, "ROLLBACK TO KVS_VRSTICA");
}

void TVgrajenoZaledje::izvediKlic(const QString& shema, const QString& postopek,
                                  const QVariantList& a) {
    // Two procedures are known, matched by exact upper-case name; any other name, or an unknown
    // schema, is PLS-00201.
    if (!jeShema(shema))
        throw EBazaNapaka(
            QStringLiteral("PLS-00201: identifier '%1.%2' must be declared").arg(shema, postopek));
    if (postopek == QLatin1String("PCKLOGPARAM.INITPARAM")) {
        if (a.size() != 1)
            throw EBazaNapaka(QStringLiteral(
                "PLS-00306: wrong number or types of arguments in call to 'INITPARAM'"));
        // Stores the argument's text for the session; odpriShemo clears it at login.
        fInitParam = besediloVrednosti(a[0]);
        return;
    }
    if (postopek == QLatin1String("ACTIVATELARGERB")) {
        if (a.size() != 2)
            throw EBazaNapaka(QStringLiteral(
                "PLS-00306: wrong number or types of arguments in call to 'ACTIVATELARGERB'"));
        // Both arguments compare in upper case, so "online" is accepted as ONLINE.
        const QString ime = besediloVrednosti(a[0]).toUpper(),
                      stanje = besediloVrednosti(a[1]).toUpper();
        if (stanje != QLatin1String("ONLINE") && stanje != QLatin1String("OFFLINE"))
            throw EBazaNapaka(
                QStringLiteral("ORA-20001: invalid state of rollback segment: %1").arg(stanje));
        zacniTransakcijo();
        izvediSurovo(QStringLiteral("UPDATE %1.\"KVS$SEGMENTI\" SET stanje=%2 WHERE ime=%3")
                         .arg(navedi(shema), niz(stanje), niz(ime)));
        // A name with no row in the segment table is ORA-01534; the transaction opened above stays
        // open.
        if (sqlite3_changes(fDb) == 0)
            throw EBazaNapaka(
                QStringLiteral("ORA-01534: rollback segment '%1' doesn't exist").arg(ime));
        commit(); // ALTER ROLLBACK SEGMENT inside the procedure commits
        return;
    }
    throw EBazaNapaka(
        QStringLiteral("PLS-00201: identifier '%1.%2' must be declared").arg(shema, postopek));
}

void TVgrajenoZaledje::preklopiProzilec(const QString& shema, const QString& ime, bool vklopi) {
    // The trigger's state lives in its registry row, which the WHEN clause of each engine trigger
    // made by ustvariProzilec reads; switching changes that row only.
    if (!jeShema(shema))
        throw EBazaNapaka(
            QStringLiteral("ORA-04080: trigger '%1.%2' does not exist").arg(shema, ime));
    izvediSurovo(QStringLiteral("UPDATE %1.\"KVS$PROZILCI\" SET stanje=%2 WHERE ime=%3")
                     .arg(navedi(shema),
                          niz(vklopi ? QStringLiteral("ENABLED") : QStringLiteral("DISABLED")),
                          niz(ime)));
    if (sqlite3_changes(fDb) == 0)
        throw EBazaNapaka(QStringLiteral("ORA-04080: trigger '%1' does not exist").arg(ime));
}

void TVgrajenoZaledje::sekvenca(const TPrevod& p) {
    if (!jeShema(p.shema))
        throw EBazaNapaka(QStringLiteral("ORA-01918: user '%1' does not exist").arg(p.shema));
    // a sequence made or dropped starts its numbers anew
    {
        sqlite3_stmt* st = nullptr;
        // Making and dropping a sequence both delete its counter row and its CURRVAL first, so a
        // sequence made again starts from its start value. Only opening the counter file can throw
        // here; a failed delete is passed over.
        const QByteArray k = utf8(QStringLiteral("SEQ:") + p.shema + u'.' + p.ime);
        if (sqlite3_prepare_v2(stevci(), "DELETE FROM stevci WHERE kljuc=?1", -1, &st, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_text(st, 1, k.constData(), -1, SQLITE_STATIC);
            sqlite3_step(st);
        }
        sqlite3_finalize(st);
        fTrenutne.erase(QStringLiteral("SEQ:") + p.shema + u'.' + p.ime);
    }
    if (p.vrsta == TVrstaStavka::SekvencaBrisi) {
        // Dropping a name with no row is ORA-02289.
        izvediSurovo(QStringLiteral("DELETE FROM %1.\"KVS$SEKVENCE\" WHERE ime=%2")
                         .arg(navedi(p.shema), niz(p.ime)));
        if (sqlite3_changes(fDb) == 0)
            throw EBazaNapaka(QStringLiteral("ORA-02289: sequence does not exist"));
        return;
    }
    sqlite3_stmt* st = nullptr;
    const QByteArray s = utf8(
        QStringLiteral("INSERT INTO %1.\"KVS$SEKVENCE\"(ime, vrednost, korak) VALUES(?1, ?2, ?3)")
            .arg(navedi(p.shema)));
    if (sqlite3_prepare_v2(fDb, s.constData(), -1, &st, nullptr) != SQLITE_OK)
        napaka(QString::fromUtf8(s));
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> varuh(st, sqlite3_finalize);
    const QByteArray ime = utf8(p.ime);
    sqlite3_bind_text(st, 1, ime.constData(), -1, SQLITE_STATIC);
    sqlite3_bind_int64(st, 2, p.zacetek);
    // A step of 0 is stored as 1.
    sqlite3_bind_int64(st, 3, p.korak == 0 ? 1 : p.korak);
    if (sqlite3_step(st) != SQLITE_DONE) {
        // A name already defined violates the table's primary key, reported as ORA-00955.
        if (sqlite3_extended_errcode(fDb) == SQLITE_CONSTRAINT_PRIMARYKEY)
            throw EBazaNapaka(
                QStringLiteral("ORA-00955: name is already used by an existing object"));
        napaka(QString::fromUtf8(s));
    }
}

// getSequence(table): one number above both the last one handed out and the table's highest
// key, so it never collides with rows inserted by other means (MAX + 1 structures).
qint64 TVgrajenoZaledje::naslednjaSekvenca(const QString& shema, const QString& tabela) {
    // the same table asked again (every insert of a refresh): its statement without the look-ups
    if (fZadnjaSekvenca.najvecji && shema == fZadnjaSekvenca.shema &&
        tabela == fZadnjaSekvenca.tabela)
        return naslednjaSekvencaIz(fZadnjaSekvenca.najvecji, fZadnjaSekvenca.kljuc);
    if (!jeShema(shema))
        throw EBazaNapaka(
            QStringLiteral("ORA-00904: \"%1\".\"GETSEQUENCE\": invalid identifier").arg(shema));
    const QString kljucTabele = shema + u'.' + tabela;
    // The reference creates the map entry; while it is null the look-up below runs, so a failed
    // look-up is tried again on the next call.
    sqlite3_stmt*& najvecji = fNajvecji[kljucTabele];
    if (!najvecji) {
        // the key column: the table's primary key, else its first column
        QString kljuc;
        sqlite3_stmt* st = nullptr;
        // Highest key position first, then column order: a key over (A, B) picks B, a table with
        // no key picks its first column; no row means the table does not exist in that schema.
        if (sqlite3_prepare_v2(
                fDb, "SELECT name, pk FROM pragma_table_info(?1, ?2) ORDER BY pk DESC, cid LIMIT 1",
                -1, &st, nullptr) != SQLITE_OK)
            napaka(QStringLiteral("getSequence"));
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> varuh(st, sqlite3_finalize);
        const QByteArray t = utf8(tabela), s = utf8(shema);
        sqlite3_bind_text(st, 1, t.constData(), -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, s.constData(), -1, SQLITE_STATIC);
        if (sqlite3_step(st) != SQLITE_ROW) {
            fNajvecji.erase(kljucTabele);
            throw EBazaNapaka(QStringLiteral("ORA-20002: getSequence: table %1.%2 does not exist")
                                  .arg(shema, tabela));
        }
        kljuc = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        // The max statement is prepared once per table and kept until logoff, with all three names
        // quoted.
        const QByteArray q = utf8(QStringLiteral("SELECT max(%3) FROM %1.%2")
                                      .arg(navedi(shema), navedi(tabela), navedi(kljuc)));
        if (sqlite3_prepare_v2(fDb, q.constData(), -1, &najvecji, nullptr) != SQLITE_OK) {
            fNajvecji.erase(kljucTabele);
            napaka(QString::fromUtf8(q));
        }
    }
    // Remembered so the next call for the same table skips the map and the schema check.
    fZadnjaSekvenca = {shema, tabela, kljucTabele, najvecji};
    return naslednjaSekvencaIz(najvecji, kljucTabele);
}

qint64 TVgrajenoZaledje::naslednjaSekvencaIz(sqlite3_stmt* najvecji, const QString& kljucTabele) {
    qint64 vrh = 0;
    // The table's current top key; an empty table, whose max is NULL, gives 0.
    if (sqlite3_step(najvecji) == SQLITE_ROW) vrh = sqlite3_column_int64(najvecji, 0);
    sqlite3_reset(najvecji);
    // numbers come in blocks of 20 from the installation's counter, as an Oracle sequence's
    // cache hands them out: distinct across sessions, with gaps where a block was not used up
    constexpr qint64 blok = 20;
    TObmocje& o = fObmocja[kljucTabele];
    // Rows inserted by other means push the next number past the table's top.
    if (vrh >= o.naslednja) o.naslednja = vrh + 1;
    // A used-up block takes the next 20 from the counter: with vrh 57 and a new counter row,
    // zadnji becomes 57 + 20 = 77, so konec is 77 and 58 to 77 are handed out one by one; had
    // another session left the counter at 100, this session would get 101 to 120.
    if (o.naslednja > o.konec) {
        o.konec = skupnaStevilka(kljucTabele, vrh, blok);
        o.naslednja = o.konec - blok + 1;
    }
    return o.naslednja++;
}

sqlite3* TVgrajenoZaledje::stevci() {
    // The counter connection opens on first use and stays until logoff; it is separate from the
    // session's connection, so its writes commit on their own.
    if (fStevciDb) return fStevciDb;
    const QString pot = QDir(fImenik).filePath(QStringLiteral("KVS$STEVCI.sqlite"));
    // Creating the file with mode 0600 before the engine opens it makes a new counter file
    // owner-only; an existing file keeps its mode.
    if (const int fd = ::open(utf8(pot).constData(), O_CREAT | O_RDWR | O_CLOEXEC, 0600); fd >= 0)
        ::close(fd);
    sqlite3* db = nullptr;
    // synchronous=OFF lets counter writes return without waiting for the disk.
    const char* ustvari =
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF; "
        "CREATE TABLE IF NOT EXISTS stevci(kljuc TEXT PRIMARY KEY, zadnji INTEGER NOT NULL)";
    // Two upserts: the getSequence one stores top + count on first use and later max(stored, top)
    // + count; the sequence one stores the start on first use and later adds the step, so start 10
    // step 5 gives 10, 15, 20.
    sqlite3_stmt *st = nullptr, *sek = nullptr;
    if (sqlite3_open_v2(utf8(pot).constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK ||
        sqlite3_busy_timeout(db, 10000) != SQLITE_OK ||
        sqlite3_exec(db, ustvari, nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db,
                           "INSERT INTO stevci(kljuc, zadnji) VALUES(?1, ?2 + ?3) "
                           "ON CONFLICT(kljuc) DO UPDATE SET zadnji = max(zadnji, ?2) + ?3 "
                           "RETURNING zadnji",
                           -1, &st, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db,
                           "INSERT INTO stevci(kljuc, zadnji) VALUES(?1, ?2) "
                           "ON CONFLICT(kljuc) DO UPDATE SET zadnji = zadnji + ?3 "
                           "RETURNING zadnji",
                           -1, &sek, nullptr) != SQLITE_OK) {
        // On any failure the message is taken, every handle freed, and ORA-20000 names the counter
        // file.
        const QString m = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
        sqlite3_finalize(sek);
        sqlite3_close(db);
        throw EBazaNapaka(
            QStringLiteral("ORA-20000: the installation's numbers (%1): %2").arg(pot, m));
    }
    fStevciDb = db;
    fStevec = st;
    fStevecSekvence = sek;
    return db;
}

// One row of an upsert … RETURNING on the counters: the statement ends (and commits) before the
// number is used.
qint64 TVgrajenoZaledje::korakStevca(sqlite3_stmt* st) {
    // The returned row is read, then the statement is stepped until it finishes, which completes
    // the upsert before the reset.
    const int rc = sqlite3_step(st);
    const qint64 n = rc == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
    while (rc == SQLITE_ROW && sqlite3_step(st) == SQLITE_ROW) {
    }
    sqlite3_reset(st);
    // Anything but a returned row is an error.
    if (rc != SQLITE_ROW)
        throw EBazaNapaka(QStringLiteral("ORA-20000: the installation's numbers: %1")
                              .arg(QString::fromUtf8(sqlite3_errmsg(fStevciDb))));
    return n;
}

qint64 TVgrajenoZaledje::skupnaStevilka(const QString& kljuc, qint64 vrh, qint64 koliko) {
    // stevci() makes sure the prepared statements exist.
    stevci();
    const QByteArray k = utf8(kljuc);
    sqlite3_bind_text(fStevec, 1, k.constData(), -1, SQLITE_STATIC);
    sqlite3_bind_int64(fStevec, 2, vrh);
    sqlite3_bind_int64(fStevec, 3, koliko);
    return korakStevca(fStevec);
}

qint64 TVgrajenoZaledje::naslednjiNextval(const QString& shema, const QString& ime,
                                          bool samoTrenutna) {
    // The definition is read from its schema on every call, so a missing sequence is ORA-02289 for
    // NEXTVAL and CURRVAL alike.
    if (!jeShema(shema)) throw EBazaNapaka(QStringLiteral("ORA-02289: sequence does not exist"));
    // the definition (start and step) is the schema's
    sqlite3_stmt* st = nullptr;
    const QByteArray q =
        utf8(QStringLiteral("SELECT vrednost, korak FROM %1.\"KVS$SEKVENCE\" WHERE ime=%2")
                 .arg(navedi(shema), niz(ime)));
    if (sqlite3_prepare_v2(fDb, q.constData(), -1, &st, nullptr) != SQLITE_OK)
        napaka(QString::fromUtf8(q));
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> varuh(st, sqlite3_finalize);
    if (sqlite3_step(st) != SQLITE_ROW)
        throw EBazaNapaka(QStringLiteral("ORA-02289: sequence does not exist"));
    const qint64 zacetek = sqlite3_column_int64(st, 0), korak = sqlite3_column_int64(st, 1);
    const QString kljuc = QStringLiteral("SEQ:") + shema + u'.' + ime;
    // CURRVAL is the last NEXTVAL this session got, kept in fTrenutne; a session that has not
    // asked yet gets ORA-08002.
    if (samoTrenutna) {
        const auto t = fTrenutne.find(kljuc);
        if (t == fTrenutne.end())
            throw EBazaNapaka(
                QStringLiteral("ORA-08002: sequence %1.CURRVAL is not yet defined in this session")
                    .arg(ime));
        return t->second;
    }
    // the number is the installation's, outside this session's transaction, as on Oracle
    stevci();
    const QByteArray k = utf8(kljuc);
    sqlite3_bind_text(fStevecSekvence, 1, k.constData(), -1, SQLITE_STATIC);
    sqlite3_bind_int64(fStevecSekvence, 2, zacetek);
    sqlite3_bind_int64(fStevecSekvence, 3, korak == 0 ? 1 : korak);
    const qint64 n = korakStevca(fStevecSekvence);
    // Kept as this session's CURRVAL.
    fTrenutne[kljuc] = n;
    return n;
}

// ---------------------------------------------------------------------------------------------

namespace vgrajeno {

void ustvariUporabnika(const QString& imenik, const QString& uporabnikVhod, const QString& geslo) {
    const QString uporabnik = uporabnikVhod.trimmed().toUpper();
    // Names are an upper-case letter followed by up to 29 letters, digits, _, $ or #, so at most
    // 30 characters: "scott" is accepted as SCOTT, "1ABC" is refused.
    static const QRegularExpression veljavno(QStringLiteral("^[A-Z][A-Z0-9_$#]{0,29}$"));
    if (!veljavno.match(uporabnik).hasMatch())
        throw EBazaNapaka(
            QStringLiteral("ORA-01935: missing user or role name: %1").arg(uporabnikVhod));
    // Permissions are set only on a directory this call created.
    const bool nov = !QFileInfo::exists(imenik);
    if (!QDir().mkpath(imenik))
        throw EBazaNapaka(QStringLiteral("ORA-20000: cannot create the directory %1").arg(imenik));
    // the schema files hold the data and the password hashes: their owner's only
    if (nov)
        QFile::setPermissions(imenik, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
    const QString pot = QDir(imenik).filePath(uporabnik + QStringLiteral(".db"));
    // The schema file is created owner-only before the engine opens it; an existing file keeps its
    // mode and its data.
    if (const int fd = ::open(utf8(pot).constData(), O_CREAT | O_RDWR | O_CLOEXEC, 0600); fd >= 0)
        ::close(fd);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(utf8(pot).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw EBazaNapaka(QStringLiteral("ORA-20000: cannot create %1").arg(pot));
    }
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> varuh(db, sqlite3_close);
    QByteArray sol(16, '\0');
    // 16 random bytes of salt from the system generator, stored as hex with the hash and the
    // iteration count.
    QRandomGenerator::system()->generate(sol.begin(), sol.end());
    // One script in one transaction: internal tables made if missing, any old password row deleted
    // and the new one inserted, so running it for an existing user changes the password and keeps
    // the data.
    const QString sql =
        QStringLiteral("PRAGMA journal_mode=WAL; BEGIN; %1 DELETE FROM \"KVS$GESLO\";"
                       " INSERT INTO \"KVS$GESLO\" VALUES(%2, %3, %4); COMMIT;")
            .arg(QString::fromLatin1(notranjeTabele), niz(QString::fromLatin1(sol.toHex())),
                 niz(QString::fromLatin1(zgostitev(geslo, sol, ponovitevGesla).toHex())))
            .arg(ponovitevGesla);
    char* m = nullptr;
    if (sqlite3_exec(db, utf8(sql).constData(), nullptr, nullptr, &m) != SQLITE_OK) {
        const QString s = QString::fromUtf8(m ? m : "");
        sqlite3_free(m);
        // varuh closes the file on this throw too.
        throw EBazaNapaka(QStringLiteral("ORA-20000: %1").arg(s));
    }
}

void odstraniNamestitev(const QString& imenik) {
    // Removes each schema file, the counter file and their WAL, shared-memory and journal files;
    // files that do not exist are passed over, and the directory stays.
    QStringList datoteke = datotekeShem(imenik).values();
    datoteke << QDir(imenik).filePath(QStringLiteral("KVS$STEVCI.sqlite"));
    for (const QString& pot : datoteke)
        for (const char* konec : {"", "-wal", "-shm", "-journal"})
            QFile::remove(pot + QLatin1String(konec));
}

int najvecShem() {
    sqlite3* db = nullptr;
    int n = 0;
    // The same request as at login, so this reports how many schemas a login can attach; 0 if no
    // connection opens.
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, 125);
        n = sqlite3_limit(db, SQLITE_LIMIT_ATTACHED, -1);
    }
    sqlite3_close(db);
    return n;
}

int zakasnitevPrijave(int neuspelih) {
    if (neuspelih <= 3) return 0;
    // No delay for up to 3 failures; from 4 on 500 ms doubled per further failure, capped at 32
    // times: 4 gives 500, 6 gives 2000, 9 and more give 16000.
    return 500 << std::min(neuspelih - 4, 5);
}

int neuspelihPrijav(const QString& imenik, const QString& uporabnik) {
    // Reads the failure count without writing; no file, no table or no row gives 0.
    const QString pot = datotekeShem(imenik).value(uporabnik.toUpper());
    if (pot.isEmpty()) return 0;
    sqlite3* db = nullptr;
    int n = 0;
    if (sqlite3_open_v2(utf8(pot).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT neuspelih FROM \"KVS$PRIJAVE\"", -1, &st, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return n;
}

QStringList uporabniki(const QString& imenik) {
    // Upper-case schema names in sorted order.
    QStringList r = datotekeShem(imenik).keys();
    r.sort();
    return r;
}

void ustvariProzilec(TVgrajenoZaledje& z, const QString& shemaVhod, const QString& imeVhod,
                     const QString& tabela, const QString& dogodek, const QString& telo) {
    const QString shema = shemaVhod.toUpper(), ime = imeVhod.toUpper();
    // "AFTER INSERT OR UPDATE": the engine wants one trigger per event; all of them answer to
    // the one name that ALTER TRIGGER switches.
    QStringList deli = dogodek.simplified().toUpper().split(u' ');
    // "AFTER INSERT OR UPDATE" gives the time "AFTER" and the events INSERT and UPDATE, made as
    // triggers NAME and NAME$2; all answer to the registry row under NAME.
    const QString cas = deli.value(0);
    const QStringList dogodki = deli.mid(1).join(u' ').split(QStringLiteral(" OR "));
    // Any open transaction is committed first, as DDL does.
    z.potrdiZaDdl();
    // INSERT OR REPLACE makes a re-created trigger ENABLED again; the event text is stored
    // simplified and in upper case.
    z.izvediSurovo(
        QStringLiteral("INSERT OR REPLACE INTO %1.\"KVS$PROZILCI\"(ime, tabela, dogodek, stanje)"
                       " VALUES(%2, %3, %4, 'ENABLED')")
            .arg(navedi(shema), niz(ime), niz(tabela.toUpper()),
                 niz(dogodek.simplified().toUpper())));
    for (int i = 0; i < dogodki.size(); ++i) {
        const QString imeSprozilca =
            i == 0 ? ime : ime + QStringLiteral("$") + QString::number(i + 1);
        // The WHEN clause reads the registry on every row, so ALTER TRIGGER takes effect without
        // touching the engine triggers; the body is spliced in as given and the table name is
        // upper-cased.
        z.izvediSurovo(
            QStringLiteral("CREATE TRIGGER %1.%2 %3 %4 ON %5 FOR EACH ROW"
                           " WHEN (SELECT stanje FROM \"KVS$PROZILCI\" WHERE ime=%6)='ENABLED'"
                           " BEGIN %7; END")
                .arg(navedi(shema), navedi(imeSprozilca), cas, dogodki[i], navedi(tabela.toUpper()),
                     niz(ime), telo));
    }
}

} // namespace vgrajeno
