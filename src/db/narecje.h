#pragma once

#include "zetoni.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// What kind of work a statement text asks for, once translated.
enum class TVrstaStavka {
    Poizvedba,
    Dml,
    Ddl,
    Blok,
    ProzilecAlter,
    SekvencaNova,
    SekvencaBrisi,
    Commit,
    Rollback
};

struct TPrevod;

// One step of an anonymous block: an assignment to a bind variable, a call of one of the
// installation's procedures, an SQL statement, or NULL.
struct TKorak {
    enum Vrsta { Prirejanje, Klic, Stavek, Nic } vrsta = Nic;
    QString spremenljivka;   // upper case, without the colon
    QString shema, postopek; // for calls: schema and routine (upper case)
    // an assignment of getSequence('TABLE') alone: its schema and table, answered without a
    // statement around it
    QString sekvencaShema, sekvencaTabela;
    std::shared_ptr<TPrevod>
        izraz; // SELECT of the expression or of the arguments; or the statement
};

// A statement in the embedded engine's SQL, with what the engine must do around it.
struct TPrevod {
    TVrstaStavka vrsta = TVrstaStavka::Poizvedba;
    QString sql;
    // select … for update: the table whose row the dataset can delete, found by a hidden rowid
    bool zaPosodobitev = false;
    QString tabelaVrstice;
    // insert/update … returning col into :var
    QString tabelaVracanja;
    QStringList stolpciVracanja, spremenljivkeVracanja;
    // ALTER TRIGGER, CREATE/DROP SEQUENCE
    QString shema, ime;
    bool vklopi = false;
    qint64 zacetek = 1, korak = 1;
    std::vector<TKorak> koraki;
};

// What a statement text is, read once from its tokens: what a back end must do around it. The
// Oracle back ends send the text unchanged and take from here the output binds, the returning
// clause (for the CLOB locator) and the table a FOR UPDATE dataset deletes from; the embedded
// back end renders its SQL from the translation below.
struct TModelStavka {
    TVrstaStavka vrsta = TVrstaStavka::Poizvedba;
    TZetoni zetoni;            // the text's tokens, bind names upper-cased
    QStringList spremenljivke; // bind names (upper case, each once, in order)
    QStringList izhodne;       // a block's assigned variables (:x := …)
    size_t zetonVracanja = 0;  // index of a top-level RETURNING (0: none)
    QString tabelaVracanja;    // the DML's table
    QStringList stolpciVracanja, spremenljivkeVracanja;
    bool zaPosodobitev = false; // select … for update
    QString tabelaVrstice;      // the table whose ROWID the dataset selects
};
// Raises EBazaNapaka for a text the tokenizer cannot split (an unterminated literal).
TModelStavka razcleniStavek(const QString& besedilo);

// Translates the system's Oracle dialect into the embedded engine's SQL, token by token.
// `uporabnik` is the session's own schema, used where a name carries none.
std::shared_ptr<TPrevod> prevediOracle(const QString& besedilo, const QString& uporabnik);

// Upper-cased parts of the Oracle data type a column was declared with.
struct TOracleTip {
    QString tip;
    qint64 dolzina = 0;
    qint64 natancnost = -1; // -1: null
    qint64 decimalke = -1;
};
TOracleTip razcleniOracleTip(const QString& deklaracija);
