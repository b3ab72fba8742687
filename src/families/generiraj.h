#pragma once
// What the fixed families share at preparation: the transfer DBF made from the data dictionary,
// and the code-list filter.

#include <QString>
#include <QStringList>

#include <map>
#include <vector>

class TKVS;
class TPoizvedba;
struct tipDBFStruktura;

// The field list of a table's transfer DBF: POPRAVI, then one field per column in column_id
// order by the structure editor's type rule, then CODE_055 for PR908CXR. Raises EKVSNapaka,
// naming owner and table, when the dictionary shows no columns or the DBF cannot hold them all.
std::vector<tipDBFStruktura> poljaIzSlovarja(TKVS& kvs, const QString& lastnik,
                                             const QString& tabela);
// Creates currSaveDir + table (".DBF" added) with that field list, replacing an existing file;
// false after a message when it cannot (and then no file is left).
bool generirajDBF(TKVS& kvs, const QString& lastnik, const QString& tabela);

// Character fields whose values may be longer than a DBF field: 256 characters or more go to
// the long-text store under the table as written, the column and the row's natural key (the
// field holds the marker); a shorter value removes what an earlier preparation stored.
class TDolgaBesedila {
public:
    TDolgaBesedila(TKVS& kvs, QString tabela) : fKvs(kvs), fTabela(std::move(tabela)) {}
    QString zapisi(const QString& stolpec, const QString& v, const QStringList& kljuc);

private:
    TKVS& fKvs;
    QString fTabela;
    std::map<QString, bool> fImaVnose; // the store holds keys of the column
};

// A DBF text as the column's value: a marker read back from the store; when the store lacks the
// text, razlog says so (an error of the row).
QString beriDolgoBesedilo(TKVS& kvs, const QString& tabela, const QString& stolpec,
                          const QString& v, const QStringList& kljuc, QString& razlog);

class TNezapisljivi;
class TPoizvedba;
class TXBase;

// One row of a select into a transfer DBF: POPRAVI "*" and the listed fields as text, long texts
// through the store under the row's source key, characters the code page lacks reported.
void zapisiVrstico(TXBase& t, TPoizvedba& q, const QStringList& polja, TDolgaBesedila& dolga,
                   TNezapisljivi& nez, qint64 zapis, const QStringList& kljuc);

// A preparation's exit paths: its button enabled, taDBF, taDBF2 and taDBF3 closed.
struct TIzhodPriprave {
    TKVS& kvs;
    bool& gumb;
    ~TIzhodPriprave();
};

// A filter of comma-separated LIKE patterns for a column: "(col like :f1 or col like :f2 …)"
// with the trimmed patterns to bind, in order. An empty text selects nothing; every pattern is
// taken, however long the list.
struct TFilter {
    QString pogoj;
    QStringList vzorci;
    void nastavi(TPoizvedba& q) const; // binds f1, f2, …
};
TFilter filterVzorcev(const QString& besedilo, const QString& stolpec);
