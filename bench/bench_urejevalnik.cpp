// The structure editors on a large dictionary: an embedded installation whose main schema holds
// 2,000 more tables of 25 columns. Timed in one run: (1) from creating the general editor's
// model to the proposed structure text of one table (the user list, the table list of 2,031
// names, the column query, the proposals, "Pripravi"); (2) opening a 100-column .str (the
// reader's 100 column checks against dba_tab_columns). Beside a baseline on the sqlite3 API
// doing the same catalogue reads (sqlite_master, pragma_table_info, the same type parsing).
// Fastest of 20 runs each, wall and CPU time; and the first open after a schema change, which
// copies the changed table's columns again, and the first open of a session, which makes the
// session's copy of the dictionary's columns whole.
//
//   build/bench/bench_urejevalnik      (KVS_BENCH_DIR scratch)
#include "kontekst.h"
#include "merjenje.h"
#include "paketno.h"
#include "poizvedba.h"
#include "urejevalnik.h"
#include "vzorec.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <regex>

namespace {

using namespace merjenje;

// The file dialog answers with the file to open.
class TUI : public TUIStoritvePaketno {
public:
    QString datoteka;
    QString odpriDatoteko(const QString&, const QString&, const QString&) override {
        return datoteka;
    }
    void sporociloOkno(const QString&) override {}
};

TRezultat najboljsiOd(int krat, const std::function<void()>& f) {
    TRezultat best;
    for (int i = 0; i < krat; ++i) {
        TRezultat r;
        izmeri(r, false, f);
        if (best.sekund < 0 || r.sekund < best.sekund) best = r;
    }
    return best;
}

void izpisiMs(const char* ime, const TRezultat& r) {
    std::printf("%-52s %8.2f ms  CPU %6.2f ms\n", ime, r.sekund * 1e3,
                (r.uporabniski + r.sistemski) * 1e3);
}

// the type parsing the editor does on the dictionary's columns: "number(12,2)" → type,
// precision, scale; the grid's length
struct TStolpec {
    std::string ime, tip, dolzina;
};
std::vector<TStolpec> stolpciOsnove(sqlite3_stmt* info) {
    static const std::regex oblika(R"(^(\w+)(?:\((\d+)(?:,(\d+))?\))?$)");
    std::vector<TStolpec> r;
    while (sqlite3_step(info) == SQLITE_ROW) {
        const std::string ime = TBazaOsnove::besedilo(info, 1);
        std::string tip = TBazaOsnove::besedilo(info, 2);
        std::smatch m;
        std::string t = tip, d;
        if (std::regex_match(tip, m, oblika)) {
            t = m[1];
            const int p = m[2].matched ? std::stoi(m[2]) : 0;
            const int s = m[3].matched ? std::stoi(m[3]) : 0;
            d = std::to_string(p + (s > 0 ? 1 : 0));
        }
        for (char& c : t) c = char(std::toupper(static_cast<unsigned char>(c)));
        r.push_back({ime, t, d});
    }
    sqlite3_reset(info);
    return r;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    TMapa mapa("kvs-bench-urejevalnik");
    vzorec::TNastavitveNamestitve n;
    n.imenik = mapa.pot() + QStringLiteral("/baza");
    n.geslo = QString::fromLatin1(geslo);
    n.velikost = 10;
    n.slovar = 2000;
    vzorec::ustvariNamestitev(n);
    QDir().mkpath(mapa.pot() + QStringLiteral("/prenos"));
    TUI ui;
    TKVS kvs(ui);
    prijava(kvs, n.imenik, mapa.pot() + QStringLiteral("/prenos/"), QStringLiteral("HOMA"));
    kvs.currOwner = QStringLiteral("HOMA");
    {
        // a table of 100 columns and its .str, made by the editor
        QStringList s;
        for (int i = 1; i <= 100; ++i)
            s << QStringLiteral("K%1_900 varchar2(20)").arg(i, 3, 10, QLatin1Char('0'));
        TPoizvedba q(&kvs.osOracle);
        q.sqlNastavi(QStringLiteral("create table homa.zs0900w100 (%1)").arg(s.join(u',')));
        q.izvedi();
        kvs.osOracle.commit();
        TfmNastavi m;
        FormCreate(kvs, m);
        m.edTabela = QStringLiteral("ZS0900W100");
        edTabelaChange(kvs, m);
        btPripraviClick(kvs, m);
        QFile f(mapa.pot() + QStringLiteral("/prenos/ZS0900W100.str"));
        f.open(QIODevice::WriteOnly);
        f.write(m.mePregled.join(QStringLiteral("\r\n")).toLatin1());
    }
    ui.datoteka = mapa.pot() + QStringLiteral("/prenos/ZS0900W100.str");
    QString besedilo;
    const TRezultat predlog = najboljsiOd(20, [&] {
        TfmNastavi m;
        FormCreate(kvs, m);
        edTabelaEnter(kvs, m);
        m.edTabela = QStringLiteral("ZS1000T25");
        edTabelaChange(kvs, m);
        btPripraviClick(kvs, m);
        besedilo = m.mePregled.join(u'\n');
    });
    int stolpcev = 0;
    const TRezultat odpri = najboljsiOd(20, [&] {
        TfmNastavi m;
        spOpenFileClick(kvs, m);
        stolpcev = static_cast<int>(m.sgCol.size());
    });

    // the first open after a change of the schema: the session's dictionary copy is rebuilt
    TRezultat hladno;
    for (int i = 0; i < 5; ++i) {
        TPoizvedba q(&kvs.osOracle);
        q.sqlNastavi(QStringLiteral("create table homa.zz_hladno%1 (a number(10))").arg(i));
        q.izvedi();
        TRezultat r;
        izmeri(r, false, [&] {
            TfmNastavi m;
            spOpenFileClick(kvs, m);
        });
        if (hladno.sekund < 0 || r.sekund < hladno.sekund) hladno = r;
    }

    // the first open of a new session: its copy of the dictionary made whole
    TRezultat prva;
    for (int i = 0; i < 5; ++i) {
        TUI ui2;
        ui2.datoteka = ui.datoteka;
        TKVS k2(ui2);
        prijava(k2, n.imenik, mapa.pot() + QStringLiteral("/prenos/"), QStringLiteral("HOMA"));
        TRezultat r;
        izmeri(r, false, [&] {
            TfmNastavi m;
            spOpenFileClick(k2, m);
        });
        if (prva.sekund < 0 || r.sekund < prva.sekund) prva = r;
    }

    // the baseline: the same catalogue reads on the sqlite3 API
    TBazaOsnove db((n.imenik + QStringLiteral("/HOMA.db")).toStdString());
    std::string osnovaBesedilo;
    const TRezultat osnovaPredlog = najboljsiOd(20, [&] {
        std::vector<std::string> tabele;
        sqlite3_stmt* t = db.pripravi(
            "select name from sqlite_master where type='table' and name not like 'KVS$%' order "
            "by name");
        while (sqlite3_step(t) == SQLITE_ROW)
            tabele.push_back(TBazaOsnove::besedilo(t, 0));
        sqlite3_reset(t);
        sqlite3_stmt* info = db.pripravi("select * from pragma_table_info('zs1000t25')");
        const std::vector<TStolpec> s = stolpciOsnove(info);
        osnovaBesedilo = "TABELA=HOMA.ZS1000T25\nSTRUKTURA";
        for (const TStolpec& c : s)
            osnovaBesedilo += "\n" + c.ime + ",U," + c.tip + "," + c.dolzina + ",,,,";
    });
    const TRezultat osnovaOdpri = najboljsiOd(20, [&] {
        sqlite3_stmt* st = db.pripravi("select count(*) from pragma_table_info('zs0900w100') where "
                                       "upper(name)=upper(?1)");
        for (int i = 1; i <= 100; ++i) {
            char ime[16];
            std::snprintf(ime, sizeof ime, "K%03d_900", i);
            sqlite3_bind_text(st, 1, ime, -1, SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
    });

    std::printf("-- the general editor on a dictionary of 2,031 tables (fastest of 20)\n");
    izpisiMs("model to proposed text of ZS1000T25 (kvs)", predlog);
    izpisiMs("the same catalogue reads (sqlite3)", osnovaPredlog);
    razmerje("kvs / baseline", predlog, osnovaPredlog);
    izpisiMs("open a 100-column .str (kvs)", odpri);
    izpisiMs("100 column checks (sqlite3)", osnovaOdpri);
    razmerje("kvs / baseline", odpri, osnovaOdpri);
    izpisiMs("the first open after a schema change (kvs)", hladno);
    izpisiMs("the first open of a new session (kvs)", prva);
    std::printf("(%d columns opened; proposed text %lld characters)\n", stolpcev,
                static_cast<long long>(besedilo.size()));
    return 0;
}
