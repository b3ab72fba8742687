/*
 * A back end over Qt SQL's QOCI and QODBC drivers. TQtZaledje owns one named QSqlDatabase
 * connection, keeps it inside a transaction and hands out TQtStavek statements prepared on it.
 * Each statement reads its text once with razcleniStavek to learn its bind names, a block's output
 * variables, and any RETURNING or FOR UPDATE target. On every execution it binds the caller's
 * variables, then reads the rows forward only. When a DML returns a LOB into a variable, the
 * clause is rewritten to return the rowid, and TQtLokator reads and writes that column by rowid.
 * registrirajQtZaledja makes both drivers available under the names oci and odbc.
 */
#include "qtzaledje.h"

#include "napaka.h"
#include "narecje.h"
#include "zetoni.h"

#include <cmath>

#include <QAtomicInt>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Each login takes the next number atomically, so connection names such as kvs-0 and kvs-1 never
// repeat within the process.
QAtomicInt stevecPovezav;

QString sporociloNapake(const QSqlError& e) {
    // the database's own words first; Qt's description when the driver gives none
    QString m = e.databaseText().trimmed();
    if (m.isEmpty()) m = e.text().trimmed();
    // The native code is prefixed only when the text does not already contain it; for example,
    // code 1 with text "failed" gives "1: failed".
    if (!e.nativeErrorCode().isEmpty() && !m.contains(e.nativeErrorCode()))
        m = e.nativeErrorCode() + QStringLiteral(": ") + m;
    return m;
}

// Reaches one LOB cell by table, column and rowid. Each call runs its own query on the same
// connection and inside its transaction.
class TQtLokator : public TLokator {
public:
    TQtLokator(QSqlDatabase db, QString tabela, QString stolpec, QVariant vrstica)
        : fDb(std::move(db)), fTabela(std::move(tabela)), fStolpec(std::move(stolpec)),
          fVrstica(std::move(vrstica)) {}
    // The driver hands out no locator: the document goes in whole as one bound value.
    void pisi(const QString& besedilo) override {
        QSqlQuery q(fDb);
        // Table and column are placed into the text with arg, while the value and the rowid are
        // bound. Zero affected rows means the rowid names no row, which raises ORA-22922.
        q.prepare(QStringLiteral("update %1 set %2 = :kvs_besedilo where rowid = :kvs_vrstica")
                      .arg(fTabela, fStolpec));
        q.bindValue(QStringLiteral(":kvs_besedilo"), besedilo);
        q.bindValue(QStringLiteral(":kvs_vrstica"), fVrstica);
        if (!q.exec()) throw EBazaNapaka(sporociloNapake(q.lastError()), q.lastQuery());
        if (q.numRowsAffected() == 0)
            throw EBazaNapaka(QStringLiteral("ORA-22922: nonexistent LOB value"));
    }
    QString beri() override {
        QSqlQuery q(fDb);
        q.prepare(
            QStringLiteral("select %2 from %1 where rowid = :kvs_vrstica").arg(fTabela, fStolpec));
        q.bindValue(QStringLiteral(":kvs_vrstica"), fVrstica);
        if (!q.exec()) throw EBazaNapaka(sporociloNapake(q.lastError()), q.lastQuery());
        // A rowid that finds no row reads as an empty string, not as an error.
        return q.next() ? q.value(0).toString() : QString();
    }

private:
    QSqlDatabase fDb;
    QString fTabela, fStolpec;
    QVariant fVrstica;
};

class TQtStavek : public TStavekZaledja {
public:
    TQtStavek(QSqlDatabase db, QString sql) : fDb(std::move(db)), fSql(std::move(sql)), fQ(fDb) {
        // Rows are read in a single pass through next, so the query never needs to go back.
        fQ.setForwardOnly(true);
        // what the text asks around it (output variables of a block, a for-update dataset's
        // table, a returning clause), read once from its tokens; the text goes as it is
        try {
            fModel = razcleniStavek(fSql);
        } catch (const EBazaNapaka&) {
            fModel = {}; // the database judges the text itself
        }
        fIzhodne = fModel.izhodne;
        // izvedi binds only these upper-cased names, so variables declared on the query but absent
        // from this text are skipped.
        for (const QString& ime : fModel.spremenljivke)
            fMesta.insert(ime);
        // bind names compare without regard to case, as on Oracle: the text carries them
        // upper-cased
        TZetoni zetoni = fModel.zetoni;
        // The tokens are cut at the RETURNING token and end in a single token carrying the new
        // clause. zlepiSql then joins them back into text.
        if (fModel.zetonVracanja > 0 && !fModel.spremenljivkeVracanja.isEmpty()) {
            // returning col into :var → returning rowid into :var: the locator writes by rowid
            zetoni.resize(fModel.zetonVracanja);
            zetoni.push_back(
                {TVrstaZetona::Ime, QStringLiteral("returning rowid into :KVS_VRSTICA")});
        }
        // With no tokens, because the tokenizer rejected the text, the original text is prepared.
        // fPripravljeno keeps the text that was actually prepared.
        const QString besedilo = zetoni.empty() ? fSql : zlepiSql(zetoni);
        if (!fQ.prepare(besedilo)) throw EBazaNapaka(sporociloNapake(fQ.lastError()), fSql);
        fPripravljeno = besedilo;
    }

    void izvedi(TSpremenljivke& s) override {
        // The previous result is finished, so the same prepared query can run again with new
        // values.
        zapri();
        for (const TSpremenljivka& v : s.seznam()) {
            const QString ime = u':' + v.ime;
            if (!fMesta.contains(v.ime)) continue;
            // A block's assigned variables are bound InOut so their new values can be read back
            // after exec. All other variables are bound In.
            const bool izhod = fIzhodne.contains(v.ime);
            fQ.bindValue(ime, vrednost(v), izhod ? QSql::InOut : QSql::In);
        }
        if (vracanje())
            fQ.bindValue(QStringLiteral(":KVS_VRSTICA"), QString(QChar(u' ')).repeated(64),
                         QSql::Out);
        if (!fQ.exec()) throw EBazaNapaka(sporociloNapake(fQ.lastError()), fSql);
        // A SELECT reports no changed rows. For other statements the driver's count is kept for
        // spremenjenih.
        fSpremenjenih = fQ.isSelect() ? 0 : fQ.numRowsAffected();
        for (const QString& ime : fIzhodne)
            if (TSpremenljivka* v = s.najdi(ime)) v->vrednost = fQ.boundValue(u':' + ime);
        if (vracanje()) {
            const QVariant vrstica = fQ.boundValue(QStringLiteral(":KVS_VRSTICA"));
            // Variables and returning columns pair up by position. Each variable gets a locator on
            // the DML's table and its k-th column, all sharing the one returned rowid, and its
            // value becomes an empty string.
            for (int k = 0; k < fModel.spremenljivkeVracanja.size(); ++k)
                if (TSpremenljivka* v = s.najdi(fModel.spremenljivkeVracanja[k])) {
                    v->lokator = std::make_shared<TQtLokator>(
                        fDb, fModel.tabelaVracanja, fModel.stolpciVracanja.value(k), vrstica);
                    v->vrednost = QString();
                }
        }
        if (fQ.isSelect()) {
            const QSqlRecord r = fQ.record();
            // Names are taken at execution because some drivers describe columns only then. The
            // first row is fetched at once, so naVrstici is already true for a non-empty result. A
            // false next that leaves an error set is a failed fetch, not the end of the rows.
            fImena.clear();
            for (int i = 0; i < r.count(); ++i)
                fImena << r.fieldName(i).toUpper();
            fNaVrstici = fQ.next();
            if (!fNaVrstici && fQ.lastError().isValid())
                throw EBazaNapaka(sporociloNapake(fQ.lastError()), fSql);
        }
    }

    bool naVrstici() const override { return fNaVrstici; }
    void naslednja() override {
        if (!fNaVrstici) return;
        fNaVrstici = fQ.next();
        if (!fNaVrstici && fQ.lastError().isValid())
            throw EBazaNapaka(sporociloNapake(fQ.lastError()), fSql);
    }
    int stolpcev() const override {
        // Names from the last execution take precedence. Before any execution, the prepared
        // query's record answers.
        if (!fImena.isEmpty()) return static_cast<int>(fImena.size());
        return fQ.record().count();
    }
    QString imeStolpca(int i) const override {
        if (i < fImena.size()) return fImena[i];
        return fQ.record().fieldName(i).toUpper();
    }
    QVariant vrednost(int i) const override {
        if (!fNaVrstici) return {};
        const QVariant v = fQ.value(i);
        // A null of any driver type becomes a QVariant with no type.
        return v.isNull() ? QVariant() : v;
    }
    void zapri() override {
        fNaVrstici = false;
        // finish releases the result set but keeps the prepared text for the next izvedi.
        fQ.finish();
    }
    void izbrisiTrenutno() override {
        // Deleting requires a FOR UPDATE text with a known table and a ROWID column among the
        // result's names. The row is removed by a separate query on the same connection, which
        // leaves fQ's position unchanged.
        if (!fModel.zaPosodobitev || fModel.tabelaVrstice.isEmpty())
            throw EBazaNapaka(
                QStringLiteral("ORA-01446: cannot select ROWID from a dataset without FOR UPDATE"),
                fSql);
        const int r = fImena.indexOf(QStringLiteral("ROWID"));
        if (!fNaVrstici || r < 0)
            throw EBazaNapaka(
                QStringLiteral("ORA-01002: fetch out of sequence (no ROWID in the dataset)"), fSql);
        QSqlQuery d(fDb);
        d.prepare(
            QStringLiteral("delete from %1 where rowid = :kvs_vrstica").arg(fModel.tabelaVrstice));
        d.bindValue(QStringLiteral(":kvs_vrstica"), fQ.value(r));
        if (!d.exec()) throw EBazaNapaka(sporociloNapake(d.lastError()), d.lastQuery());
    }
    qint64 spremenjenih() const override { return fSpremenjenih; }

private:
    // Values as Oracle takes them: an empty string is null; numbers and dates typed.
    static QVariant vrednost(const TSpremenljivka& v) {
        const QVariant& x = v.vrednost;
        // A null binds as a null of the variable's own type; for example, a Celo variable sends a
        // null integer, not a null string.
        if (x.isNull()) return QVariant(metaTip(v.tip));
        switch (v.tip) {
        case TTipSpremenljivke::Niz:
        case TTipSpremenljivke::Clob: {
            const QString t = besediloVrednosti(x);
            // Oracle treats an empty string as null, so empty text binds as a null string.
            return t.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(t);
        }
        case TTipSpremenljivke::Celo: {
            qint64 i = 0;
            // A value that does not convert binds as a typed null instead of raising; the same
            // holds for Realno below.
            if (!celoIzVrednosti(x, v.ime, i)) return QVariant(QMetaType::fromType<qlonglong>());
            return QVariant::fromValue<qlonglong>(i);
        }
        case TTipSpremenljivke::Realno: {
            double d = 0;
            if (!realnoIzVrednosti(x, v.ime, d)) return QVariant(QMetaType::fromType<double>());
            return d;
        }
        case TTipSpremenljivke::Datum: {
            const QDateTime d = kotDatum(x);
            // An invalid date from blank text is null. Any other unparsable text raises ORA-01858
            // with the variable's name.
            if (!d.isValid()) {
                if (x.toString().trimmed().isEmpty())
                    return QVariant(QMetaType::fromType<QDateTime>());
                throw EBazaNapaka(QStringLiteral("ORA-01858: not a valid date (%1: %2)")
                                      .arg(v.ime, x.toString()));
            }
            return d;
        }
        }
        // Reached for any type the switch does not return for; the value goes unchanged.
        return x;
    }
    static QMetaType metaTip(TTipSpremenljivke t) {
        switch (t) {
        case TTipSpremenljivke::Celo:
            return QMetaType::fromType<qlonglong>();
        case TTipSpremenljivke::Realno:
            return QMetaType::fromType<double>();
        case TTipSpremenljivke::Datum:
            return QMetaType::fromType<QDateTime>();
        default:
            return QMetaType::fromType<QString>();
        }
    }

    QSqlDatabase fDb;
    QString fSql, fPripravljeno;
    QSqlQuery fQ;
    TModelStavka fModel;
    // The rewrite in the constructor and the rowid binding in izvedi both test this condition, so
    // they always agree.
    bool vracanje() const {
        return fModel.zetonVracanja > 0 && !fModel.spremenljivkeVracanja.isEmpty();
    }
    QStringList fIzhodne, fImena;
    QSet<QString> fMesta; // the bind names the text uses
    bool fNaVrstici = false;
    qint64 fSpremenjenih = 0;
};

} // namespace

TQtZaledje::TQtZaledje(QString gonilnik) : fGonilnik(std::move(gonilnik)) {}

TQtZaledje::~TQtZaledje() {
    odjava();
}

void TQtZaledje::prijava(const QString& uporabnik, const QString& geslo, const QString& cilj) {
    // The previous connection is released first, so a second login replaces the first one.
    odjava();
    if (!QSqlDatabase::isDriverAvailable(fGonilnik))
        throw EBazaNapaka(
            QStringLiteral("ORA-12560: the %1 driver is not installed (Qt SQL plug-in %2)")
                .arg(fGonilnik, fGonilnik == QLatin1String("QOCI") ? QStringLiteral("qsqloci")
                                                                   : QStringLiteral("qsqlodbc")));
    fIme = QStringLiteral("kvs-%1").arg(stevecPovezav.fetchAndAddRelaxed(1));
    QSqlDatabase db = QSqlDatabase::addDatabase(fGonilnik, fIme);
    db.setDatabaseName(cilj);
    db.setUserName(uporabnik);
    db.setPassword(geslo);
    // rows come in blocks of the round-trip meter's size (a bulk read is a few round trips)
    if (fGonilnik == QLatin1String("QOCI"))
        db.setConnectOptions(QStringLiteral("OCI_ATTR_PREFETCH_ROWS=%1").arg(TKrogi::vrsticNaBlok));
    // The local handle is dropped before removeDatabase because Qt expects no live copy of a
    // connection when removing it. fIme is cleared so povezano reports false. If the driver gives
    // no message, ORA-01017 is raised instead.
    if (!db.open()) {
        const QString m = sporociloNapake(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(fIme);
        fIme.clear();
        throw EBazaNapaka(
            m.isEmpty() ? QStringLiteral("ORA-01017: invalid username/password; logon denied") : m);
    }
    // The user name is stored upper-cased, and a transaction opens right after login.
    fUporabnik = uporabnik.toUpper();
    zacni();
}

void TQtZaledje::zacni() {
    // Oracle's behaviour: nothing is committed until commit (the drivers commit each statement
    // otherwise)
    QSqlDatabase db = QSqlDatabase::database(fIme, false);
    // Without transaction support, the connection keeps the driver's default commit mode.
    if (db.driver()->hasFeature(QSqlDriver::Transactions)) db.transaction();
}

void TQtZaledje::odjava() {
    if (fIme.isEmpty()) return;
    {
        QSqlDatabase db = QSqlDatabase::database(fIme, false);
        if (db.isOpen()) {
            db.rollback();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(fIme);
    fIme.clear();
}

bool TQtZaledje::povezano() const {
    // The lookup passes false so it does not open the connection; asking never reconnects.
    return !fIme.isEmpty() && QSqlDatabase::database(fIme, false).isOpen();
}

std::unique_ptr<TStavekZaledja> TQtZaledje::pripravi(const QString& sql) {
    if (!povezano()) throw EBazaNapaka(QStringLiteral("ORA-03114: not connected to ORACLE"), sql);
    // Every statement gets its own handle on the same named connection, so all of them share one
    // transaction.
    return std::make_unique<TQtStavek>(QSqlDatabase::database(fIme, false), sql);
}

void TQtZaledje::commit() {
    QSqlDatabase db = QSqlDatabase::database(fIme, false);
    if (!db.isOpen()) throw EBazaNapaka(QStringLiteral("ORA-03114: not connected to ORACLE"));
    // A false return counts as failure only when the driver also sets an error. After success a
    // new transaction begins, so later work again waits for commit.
    if (!db.commit() && db.lastError().isValid())
        throw EBazaNapaka(sporociloNapake(db.lastError()), QStringLiteral("COMMIT"));
    zacni();
}

void TQtZaledje::rollback() {
    QSqlDatabase db = QSqlDatabase::database(fIme, false);
    if (!db.isOpen()) throw EBazaNapaka(QStringLiteral("ORA-03114: not connected to ORACLE"));
    if (!db.rollback() && db.lastError().isValid())
        throw EBazaNapaka(sporociloNapake(db.lastError()), QStringLiteral("ROLLBACK"));
    zacni();
}

// Runs fixed text without preparing or binding it.
void TQtZaledje::izvediNeposredno(const QString& sql) {
    QSqlDatabase db = QSqlDatabase::database(fIme, false);
    if (!db.isOpen()) throw EBazaNapaka(QStringLiteral("ORA-03114: not connected to ORACLE"));
    QSqlQuery q(db);
    if (!q.exec(sql)) throw EBazaNapaka(sporociloNapake(q.lastError()), sql);
}

void TQtZaledje::tocka() {
    // There is a single savepoint name, so each tocka moves the mark, and nazajNaTocko undoes work
    // back to the most recent one.
    izvediNeposredno(QStringLiteral("SAVEPOINT KVS_VRSTICA"));
}

void TQtZaledje::nazajNaTocko() {
    izvediNeposredno(QStringLiteral("ROLLBACK TO SAVEPOINT KVS_VRSTICA"));
}

void registrirajQtZaledja() {
    // Each registration stores a factory, and every call of it creates a new back end with its own
    // connection.
    TSeja::registrirajZaledje(QStringLiteral("oci"),
                              [] { return std::make_unique<TQtZaledje>(QStringLiteral("QOCI")); });
    TSeja::registrirajZaledje(QStringLiteral("odbc"),
                              [] { return std::make_unique<TQtZaledje>(QStringLiteral("QODBC")); });
}
