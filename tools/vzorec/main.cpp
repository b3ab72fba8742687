// Writes a small code-list table with a memo field: something real for kvs-dbf to show.
#include "ukaznavrstica.h"
#include "pot.h"
#include "xbase.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[]) {
    zasebnaMaska(); // what the program writes is owner-only
    QCoreApplication app(argc, argv);
    TUkaznaVrstica u(QStringLiteral("kvs-dbf-vzorec"),
                     QStringLiteral("kvs-dbf-vzorec DATOTEKA.DBF"),
                     QStringLiteral("Majhna tabela šifranta z memo poljem, za ogled s kvs-dbf."));
    u.p().addPositionalArgument(QStringLiteral("DATOTEKA.DBF"), QStringLiteral("nova tabela"));
    // The input needs exactly one positional, the new table's file name.
    if (const int rc = u.razcleni(app.arguments().mid(1), 1, 1); rc >= 0) return rc;
    const QString ime = u.argumenti().value(0);
    // The text fields are UTF-8 literals, converted with fromUtf8 when written.
    struct Vrstica {
        const char* sifra;
        const char* opis;
        double cena;
        const char* datum;
        const char* aktiven;
        const char* opomba;
    };
    // The second row has an empty note, so it gets no memo data. The third row's note holds a
    // CRLF, which tests a multi-line memo.
    const Vrstica vrstice[] = {
        {"001", "Splošni pregled", 18.5, "1.2.2025", "T", "Prvi obisk pri zdravniku."},
        {"002", "Kontrolni pregled", 12.0, "15.3.2025", "T", ""},
        {"003", "Čiščenje zobnega kamna", 35.25, "30.4.2025", "F",
         "Šifra velja za odrasle.\r\nZa otroke glej 013."},
        {"004", "Posvet – ožji specialist", 42.8, "9.9.2025", "T", "Ž, š, č in ć ostanejo."},
    };
    try {
        TXBase t;
        // The field specs use dBase types: C10 is character, N10,2 is numeric with two decimals, D
        // is date, L is logical and M is memo. If creation fails, nothing is written and the exit
        // status is 1.
        if (!t.DBFCreate(ime, {QStringLiteral("SIFRA=C10"), QStringLiteral("OPIS=C40"),
                               QStringLiteral("CENA=N10,2"), QStringLiteral("VELJA_OD=D"),
                               QStringLiteral("AKTIVEN=L"), QStringLiteral("OPOMBA=M")})) {
            QTextStream(stderr) << "Ne morem ustvariti " << ime << '\n';
            return 1;
        }
        // The file is created closed and has to be opened by name before rows can be added.
        t.setFilename(ime);
        t.Open();
        for (const Vrstica& v : vrstice) {
            // Each row is appended blank, filled field by field, then written by Post.
            t.AppendBlank();
            t.PutFieldByName(QStringLiteral("SIFRA"), QString::fromUtf8(v.sifra));
            t.PutFieldByName(QStringLiteral("OPIS"), QString::fromUtf8(v.opis));
            t.UpdFieldNum(QStringLiteral("CENA"), v.cena);
            // Dates are passed as d.m.yyyy text, exactly as they appear in the rows.
            t.UpdFieldDat(QStringLiteral("VELJA_OD"), QString::fromUtf8(v.datum));
            t.PutFieldByName(QStringLiteral("AKTIVEN"), QString::fromUtf8(v.aktiven));
            // The memo is written through the field's number, and only when the note is non-empty.
            if (*v.opomba)
                t.UpdateMemoData(t.GetFieldNumberFromName(QStringLiteral("OPOMBA")),
                                 QString::fromUtf8(v.opomba));
            t.Post();
        }
        t.Close();
    } catch (const EXBaseException& e) {
        QTextStream(stderr) << e.sporocilo() << '\n';
        return 1;
    }
    return 0;
}
