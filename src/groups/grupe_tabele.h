#pragma once
// The groups refresh's table steps: each table's file, look-ups, statements, binds and update
// rule, run by one step (TOsvezevanjeGrup::korak).

#include "grupe_skupno.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TKVS;
class TPoizvedba;
class TXBase;

// A table's row of four counters on the page.
struct TVrstaGrup {
    QString *vseh, *novih, *popr, *nap;
    int v = 0, n = 0, p = 0, e = 0;
    void pokazi() const {
        *vseh = v ? QString::number(v) : QString();
        *novih = n ? QString::number(n) : QString();
        *popr = p ? QString::number(p) : QString();
        *nap = e ? QString::number(e) : QString();
    }
};

// A code of the file row looked up in its table (the number of the first row, 0: missing).
struct TIskanjeGrup {
    const char* polje;         // the file's field
    QString stavek;            // the look-up
    const char* spremenljivka; // its text variable
    const char* vrstica;       // the memo line's start for a missing code
    bool prazenJeNull = false; // an empty code is no code (null), not a missing one
};

struct TKorakGrup {
    enum Pravilo { Nikoli, Vedno, Novejsi, Razlicen, RazlicenAliUporabnik };
    size_t datoteka = 0;
    QString oznaka;   // the message name
    QString prozilec; // the trigger switched with "Izklopi trigerje", empty for none
    QString tabela;
    TVrstaGrup vrsta{};
    std::vector<TIskanjeGrup> iskanja;
    QString obstojeca;
    std::function<void(TPoizvedba&, TXBase&, const std::vector<qint64>&)> veziObstojeco;
    QString vstavi, popravi;
    QString kljucPopravka; // the update's key variable, read from the target row's column
    Pravilo pravilo = Novejsi;
    // the file row's values (and the numbers found) into the insert or the update
    std::function<void(TPoizvedba&, TXBase&, const std::vector<qint64>&, TKVS&)> vezi;
    const char* preskociPrazno = nullptr; // rows with this field empty are not counted at all
    bool enaVrstica = false; // several target rows for the key: an error, none changed
    QString oznakaPopravka;  // the update's message name when it differs
    // a row with missing codes (one line each, counted already); empty: the lines to the memo
    std::function<void(const QStringList& vrstice, TXBase&)> obManjkajocih;
};

// A row of the report: its label (with its blanks) and its four boxes.
struct TVrstaPorocila {
    const char* oznaka;
    const QString *vseh, *novih, *popr, *nap;
};
// The report of the groups' form: an empty line, the header, the rule, a line per row.
QString porociloGrup(const std::vector<TVrstaPorocila>& vrste);
// The report added to the memo and saved as the file (the extra lines after it), the journal
// line " REFRESH " + kind + " : ", and the closing window or message.
void zakljuciPorocilo(TKVS& kvs, QStringList& memo, const QString& porocilo,
                      const QString& datoteka, const QString& vrsta, const QStringList& dodatno);

// The ten steps in the run order (KA061GRP … KA062NHH), bound to the page's boxes.
std::vector<TKorakGrup> korakiGrup(TKVS& kvs);

class TOsvezevanjeGrup {
public:
    // the steps' files on the set's table objects (the groups' ten unless given)
    TOsvezevanjeGrup(TKVS& kvs, QStringList& memo);
    TOsvezevanjeGrup(TKVS& kvs, QStringList& memo, const TNaborGrup& nabor)
        : kvs(kvs), memo(memo), fTabele(nabor.tabele) {}
    void korak(TKorakGrup& k);
    QString status = QStringLiteral("N");
    bool nadaljuj = true;

private:
    void krog(const TVrstaGrup& s);
    void vezi(const TKorakGrup& k, TPoizvedba& q, TXBase& t, const std::vector<qint64>& sifre);
    TKVS& kvs;
    QStringList& memo;
    std::vector<TXBase*> fTabele;
    QElapsedTimer fUra;
};
