// The dictionary's columns as a virtual table of the session (kvs_stolpci): a query that names
// its owner and table reads that one table's columns (PRAGMA table_info), not the catalogue of
// every table; without them it reads them all.
#include "vgrajeno_slovar.h"

#include "narecje.h"

#include <sqlite3.h>

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The enumerators follow the column order declared in xConnect. xBestIndex and xColumn receive
// columns as positions, so adding or moving a column means changing both lists together.
enum Stolpec {
    Owner,
    TableName,
    ColumnName,
    DataType,
    DataLength,
    DataPrecision,
    DataScale,
    Nullable,
    ColumnId,
    DataDefault,
    CharLength
};

// One dictionary row, filled by stolpciTabele. A precision or scale of -1 stands for absent and is
// reported as NULL, and znakov stays 0 for any type that is not one of the character types.
struct TVrstica {
    std::string owner, tabela, ime, tip, privzeto;
    qint64 dolzina = 0, natancnost = -1, decimalke = -1, id = 0, znakov = 0;
    bool nullable = true;
};

// Deriving from sqlite3_vtab lets the pointer SQLite passes to every callback be cast back to this
// type. sheme points at the caller's function and is not deleted with the table.
struct TTabela : sqlite3_vtab {
    sqlite3* db = nullptr;
    const std::function<QStringList()>* sheme = nullptr;
};

// Holds every matching row, collected at once by xFilter. i is the position of the current row,
// and the scan has ended once i reaches the row count.
struct TKazalec : sqlite3_vtab_cursor {
    std::vector<TVrstica> vrstice;
    size_t i = 0;
};

// Wraps a name in double quotes and doubles any quote inside it, so a"b becomes "a""b" and cannot
// end the identifier early in the built SQL.
std::string navedi(const QString& s) {
    QString r = s;
    r.replace(u'"', QStringLiteral("\"\""));
    return ('"' + r + '"').toStdString();
}

// Lists the tables and views of one attached schema, leaving out KVS$ and sqlite names. If the
// statement cannot be prepared, the list is empty and that schema contributes no rows.
QStringList tabeleSheme(sqlite3* db, const QString& shema) {
    QStringList r;
    sqlite3_stmt* st = nullptr;
    const std::string sql = "SELECT name FROM " + navedi(shema) +
                            ".sqlite_master WHERE type IN ('table','view') AND name NOT LIKE "
                            "'KVS$%' AND name NOT LIKE 'sqlite%'";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            r << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    return r;
}

// a schema has few type texts: each is parsed once
const TOracleTip& tipStolpca(const char* tip) {
    // The cache is per thread and never shrinks. A null type text is stored under the empty key,
    // the same as a column declared without a type.
    thread_local QHash<QByteArray, TOracleTip> razclenjeni;
    const QByteArray k(tip ? tip : "");
    auto i = razclenjeni.constFind(k);
    if (i == razclenjeni.constEnd())
        i = razclenjeni.insert(k, razcleniOracleTip(QString::fromUtf8(k)));
    return i.value();
}

// `stolpec`: only the column of that name (as the dictionary writes it), when not empty
void stolpciTabele(sqlite3* db, const QString& shema, const QString& tabela,
                   std::vector<TVrstica>& v, const QByteArray& stolpec = QByteArray()) {
    // The internal names the catalogue query leaves out are refused here as well, ignoring case,
    // so a query naming such a table directly also gets no rows.
    if (tabela.startsWith(QLatin1String("KVS$"), Qt::CaseInsensitive) ||
        tabela.startsWith(QLatin1String("sqlite"), Qt::CaseInsensitive))
        return;
    sqlite3_stmt* st = nullptr;
    const std::string sql = "PRAGMA " + navedi(shema) + ".table_info(" + navedi(tabela) + ")";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return;
    }
    const std::string owner = shema.toUpper().toStdString(), ime = tabela.toUpper().toStdString();
    while (sqlite3_step(st) == SQLITE_ROW) {
        const auto* imeStolpca = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        // stolpec is compared with the upper-cased column name, so only an upper-case argument can
        // match.
        if (!stolpec.isEmpty() && stolpec != QByteArray(imeStolpca).toUpper()) continue;
        TVrstica r;
        r.owner = owner;
        r.tabela = ime;
        // table_info numbers columns from 0 while the dictionary counts from 1, so the third
        // column gets COLUMN_ID 3.
        r.id = sqlite3_column_int64(st, 0) + 1;
        r.ime = QByteArray(imeStolpca).toUpper().toStdString();
        const char* tip = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        const TOracleTip& t = tipStolpca(tip);
        r.tip = t.tip.toStdString();
        r.dolzina = t.dolzina;
        r.natancnost = t.natancnost;
        r.decimalke = t.decimalke;
        // CHAR_LENGTH repeats the length only for the four character types; every other type
        // reports 0.
        r.znakov = (t.tip == QLatin1String("VARCHAR2") || t.tip == QLatin1String("CHAR") ||
                    t.tip == QLatin1String("NCHAR") || t.tip == QLatin1String("NVARCHAR2"))
                       ? t.dolzina
                       : 0;
        // A column counts as nullable only when table_info shows neither NOT NULL (result column
        // 3) nor primary-key membership (result column 5). A primary-key column without NOT NULL
        // is therefore still reported as N.
        r.nullable = sqlite3_column_int(st, 3) == 0 && sqlite3_column_int(st, 5) == 0;
        const char* d = reinterpret_cast<const char*>(sqlite3_column_text(st, 4));
        // A missing default is kept as the empty text, which xColumn turns back into NULL.
        r.privzeto = d ? d : "";
        v.push_back(std::move(r));
    }
    sqlite3_finalize(st);
}

// The declared names are the columns queries see. aux is the client data that registrirajSlovar
// gave to sqlite3_create_module_v2.
int xConnect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** vt, char**) {
    const int rc = sqlite3_declare_vtab(
        db, "CREATE TABLE x(OWNER TEXT, TABLE_NAME TEXT, COLUMN_NAME TEXT, DATA_TYPE TEXT, "
            "DATA_LENGTH INTEGER, DATA_PRECISION INTEGER, DATA_SCALE INTEGER, NULLABLE TEXT, "
            "COLUMN_ID INTEGER, DATA_DEFAULT TEXT, CHAR_LENGTH INTEGER)");
    if (rc != SQLITE_OK) return rc;
    auto* t = new TTabela;
    // Only the sqlite3_vtab base is cleared, since SQLite expects its fields zeroed; the derived
    // members take their initializers from new.
    std::memset(static_cast<sqlite3_vtab*>(t), 0, sizeof(sqlite3_vtab));
    t->db = db;
    t->sheme = static_cast<const std::function<QStringList()>*>(aux);
    *vt = t;
    return SQLITE_OK;
}

int xDisconnect(sqlite3_vtab* vt) {
    delete static_cast<TTabela*>(vt);
    return SQLITE_OK;
}

// equality on the owner (bit 1), the table (bit 2) and the column (bit 4) is answered by the
// table itself, in that order of the arguments
int xBestIndex(sqlite3_vtab*, sqlite3_index_info* info) {
    int maska = 0;
    int indeks[3] = {-1, -1, -1};
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (!c.usable || c.op != SQLITE_INDEX_CONSTRAINT_EQ) continue;
        const int b = c.iColumn == Owner        ? 0
                      : c.iColumn == TableName  ? 1
                      : c.iColumn == ColumnName ? 2
                                                : -1;
        // Only the first usable equality on each column is taken. A second one on the same column
        // keeps omit at 0, so SQLite still checks it on every returned row.
        if (b < 0 || (maska & (1 << b))) continue;
        maska |= 1 << b;
        indeks[b] = i;
    }
    int arg = 0;
    for (int b = 0; b < 3; ++b)
        if (indeks[b] >= 0) {
            // Arguments are numbered in bit order (owner, table, column) whatever order the
            // constraints came in, and xFilter reads argv in that same order. omit spares SQLite
            // from rechecking them.
            info->aConstraintUsage[indeks[b]].argvIndex = ++arg;
            info->aConstraintUsage[indeks[b]].omit = 1;
        }
    info->idxNum = maska;
    // A known table is cheapest: table and column cost 1, table alone 10, owner alone 100000 and
    // nothing 1000000. The planner therefore prefers plans that feed table names into this table.
    info->estimatedCost = (maska & 2) ? ((maska & 4) ? 1 : 10) : (maska & 1) ? 100000 : 1000000;
    return SQLITE_OK;
}

int xOpen(sqlite3_vtab*, sqlite3_vtab_cursor** k) {
    auto* c = new TKazalec;
    // As in xConnect, SQLite's base fields start zeroed; the row vector starts empty.
    std::memset(static_cast<sqlite3_vtab_cursor*>(c), 0, sizeof(sqlite3_vtab_cursor));
    *k = c;
    return SQLITE_OK;
}

int xClose(sqlite3_vtab_cursor* k) {
    delete static_cast<TKazalec*>(k);
    return SQLITE_OK;
}

// A NULL argument reads as the empty text.
QString besedilo(sqlite3_value* v) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return QString::fromUtf8(t ? t : "");
}

// May be called again for a new scan on the same cursor, so earlier rows are dropped first. Each
// bit present in maska takes the next argv value, in the order xBestIndex numbered them.
int xFilter(sqlite3_vtab_cursor* k, int maska, const char*, int, sqlite3_value** argv) {
    auto* c = static_cast<TKazalec*>(k);
    auto* t = static_cast<TTabela*>(k->pVtab);
    c->vrstice.clear();
    c->i = 0;
    int a = 0;
    const QString owner = (maska & 1) ? besedilo(argv[a++]) : QString();
    const QString tabela = (maska & 2) ? besedilo(argv[a++]) : QString();
    const QString stolpec = (maska & 4) ? besedilo(argv[a++]) : QString();
    if ((maska & 4) && stolpec.isEmpty()) return SQLITE_OK; // no column has an empty name
    for (const QString& s : (*t->sheme)()) {
        // The owner is matched case-sensitively against the names the sheme function returns.
        if ((maska & 1) && s.compare(owner, Qt::CaseSensitive) != 0) continue;
        // With a table name, only that table is read through table_info and the catalogue query is
        // skipped. Otherwise every table of the schema is listed first.
        const QStringList tabele = (maska & 2) ? QStringList{tabela} : tabeleSheme(t->db, s);
        for (const QString& ime : tabele)
            stolpciTabele(t->db, s, ime, c->vrstice, stolpec.toUtf8());
    }
    // a given column's name compares as the dictionary writes it (upper case)
    if (maska & 4)
        std::erase_if(c->vrstice,
                      [&](const TVrstica& r) { return r.ime != stolpec.toStdString(); });
    // a given table's name compares as the dictionary writes it (upper case)
    if (maska & 2)
        std::erase_if(c->vrstice,
                      [&](const TVrstica& r) { return r.tabela != tabela.toStdString(); });
    return SQLITE_OK;
}

int xNext(sqlite3_vtab_cursor* k) {
    ++static_cast<TKazalec*>(k)->i;
    return SQLITE_OK;
}

int xEof(sqlite3_vtab_cursor* k) {
    auto* c = static_cast<TKazalec*>(k);
    return c->i >= c->vrstice.size();
}

void tekst(sqlite3_context* x, const std::string& s) {
    // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because callers pass
    // temporaries such as the "Y" or "N" string built in xColumn.
    sqlite3_result_text(x, s.c_str(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

// Called only while xEof is false, so i indexes an existing row. A -1 precision or scale and an
// empty default become NULL.
int xColumn(sqlite3_vtab_cursor* k, sqlite3_context* x, int n) {
    const TVrstica& r = static_cast<TKazalec*>(k)->vrstice[static_cast<TKazalec*>(k)->i];
    switch (n) {
    case Owner:
        tekst(x, r.owner);
        break;
    case TableName:
        tekst(x, r.tabela);
        break;
    case ColumnName:
        tekst(x, r.ime);
        break;
    case DataType:
        tekst(x, r.tip);
        break;
    case DataLength:
        sqlite3_result_int64(x, r.dolzina);
        break;
    case DataPrecision:
        r.natancnost < 0 ? sqlite3_result_null(x) : sqlite3_result_int64(x, r.natancnost);
        break;
    case DataScale:
        r.decimalke < 0 ? sqlite3_result_null(x) : sqlite3_result_int64(x, r.decimalke);
        break;
    case Nullable:
        tekst(x, r.nullable ? "Y" : "N");
        break;
    case ColumnId:
        sqlite3_result_int64(x, r.id);
        break;
    case DataDefault:
        r.privzeto.empty() ? sqlite3_result_null(x) : tekst(x, r.privzeto);
        break;
    case CharLength:
        sqlite3_result_int64(x, r.znakov);
        break;
    }
    return SQLITE_OK;
}

// The row id is the row's position in the collected list, so the same row can get another id under
// another filter.
int xRowid(sqlite3_vtab_cursor* k, sqlite3_int64* id) {
    *id = static_cast<sqlite3_int64>(static_cast<TKazalec*>(k)->i);
    return SQLITE_OK;
}

// With xCreate null the module is eponymous only: queries name kvs_stolpci directly and CREATE
// VIRTUAL TABLE cannot use it.
const sqlite3_module modul = {0,       nullptr, xConnect, xBestIndex, xDisconnect, nullptr,
                              xOpen,   xClose,  xFilter,  xNext,      xEof,        xColumn,
                              xRowid,  nullptr, nullptr,  nullptr,    nullptr,     nullptr,
                              nullptr, nullptr, nullptr,  nullptr,    nullptr,     nullptr};

} // namespace

void registrirajSlovar(sqlite3* db, const std::function<QStringList()>* sheme) {
    // The const_cast only satisfies the void* parameter. The function object is only read, and the
    // null destructor leaves its lifetime to the caller.
    sqlite3_create_module_v2(db, "kvs_stolpci", &modul,
                             const_cast<std::function<QStringList()>*>(sheme), nullptr);
}
