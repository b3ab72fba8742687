/*
 * Opens and creates the run's DBF transfer tables; each failure is shown in the UI message box and
 * turned into a false result, so callers never see the exceptions the table raises.
 */
#include "tabele.h"

#include "kontekst.h"

// Closes first so the table never stays on an earlier file. A failed open still goes on to the
// search field step, and the field check runs only on an active table.
bool odpriDBF(TKVS& kvs, TXBase& tabela, const QString& ime, const QString& iskalnoPolje) {
    bool uspeh = true;
    tabela.Close();
    try {
        QString imenik = kvs.currSaveDir;
        // A separator is added only when missing: "/data/izvoz" and "a.dbf" give
        // "/data/izvoz/a.dbf"; an empty directory leaves the bare name.
        if (!imenik.isEmpty() && !imenik.endsWith(u'/') && !imenik.endsWith(u'\\')) imenik += u'/';
        tabela.setFilename(imenik + ime);
        tabela.Open();
    } catch (const std::exception&) {
        kvs.ui.sporociloOkno(QStringLiteral("NE MOREM ODPRETI tabele: ") + ime);
        uspeh = false;
    }
    if (!iskalnoPolje.isEmpty()) {
        try {
            tabela.setSearchField(iskalnoPolje);
            // a search field the table does not have cannot be indexed
            if (tabela.Active() && tabela.GetFieldNumberFromName(iskalnoPolje) <= 0)
                throw std::runtime_error("polje");
        } catch (const std::exception&) {
            kvs.ui.sporociloOkno(QStringLiteral("NE MOREM KREIRATI indeksa: ") + ime +
                                 QStringLiteral(" (") + iskalnoPolje + u')');
            uspeh = false;
        }
    }
    return uspeh;
}

bool kreirajDBF(TKVS& kvs, const QString& ime, const std::vector<tipDBFStruktura>& opisi,
                int stevilo) {
    try {
        kvs.taDBF.Close();
        kvs.taDBF.setFilename(ime);
        QStringList polja;
        // Each spec is name=type+length, e.g. NAZIV, C, 40 gives "NAZIV=C40"; decimalk is not
        // written, and a stevilo beyond the list's size is capped by it.
        for (int i = 0; i < stevilo && i < static_cast<int>(opisi.size()); ++i) {
            const tipDBFStruktura& o = opisi[static_cast<size_t>(i)];
            polja << o.polje + u'=' + o.tip + QString::number(o.dolzina);
        }
        // A table that could not be created is reported like any other failure, not as success.
        if (!kvs.taDBF.DBFCreate(ime, polja)) throw std::runtime_error("DBFCreate");
    } catch (const std::exception&) {
        kvs.ui.sporociloOkno(QStringLiteral("Neuspešno kreiranje tabele:") + ime);
        return false;
    }
    return true;
}
