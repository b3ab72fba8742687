#pragma once
// Page models: one struct per page of the main window, members named like its controls. The
// transfers read and write them; the window copies them into its widgets and back.

#include <QString>

#include <vector>

struct TabNull {};

// Settings page "Nastavitev".
struct TabNastavi {
    QString edOwner;
    bool cbReplikacija = false;
    QString edNPot, edNPotLog;
    bool cbNSamoPreverjanje = false;
    QString edNReplPot, edNReplPotLog;
    bool cbTrigers = false;
    bool btNShraniEnabled = true;
};

// Code-list preparation page "Priprava sistemskih skupnih šifrantov".
struct TabPripravaSKS {
    QString edFilterSKS = QStringLiteral("%");
    QString edGlav, edVred; // rows written: headers, values
    bool btPripravaSKSEnabled = true;
};

// Code-list refresh page "Osveževanje skupnih šifrantov".
struct TabOsveziSKS {
    QString edPotSKS;
    bool cbSKSsamoPreverjanje = false;
    bool cbBrez = false; // errors are not shown in dialogs
    // headers and values: read, inserted, updated, failed (empty means 0)
    QString edStGlSKS, edInsGlSKS, edUpdGlSKS, edErrGlSKS;
    QString edStVrSKS, edInsVrSKS, edUpdVrSKS, edErrVrSKS;
    bool btOsveziSKSEnabled = true;
};

// Print-form preparation page "Priprava izpisnih obrazcev".
struct TabPripravaObr {
    QString edFilterObr = QStringLiteral("%");
    bool cbUpdate = false; // kept; every row is written with POPRAVI "*" whatever it says
    QString ed900PrObr, ed901PrObr, ed902PrObr; // forms, fields, items written
    bool btPripraviObrEnabled = true;
};

// Print-form refresh page "Osveževanje obrazcev".
struct TabOsveziOBR {
    QString edPotOBR;
    bool cbOBRsamoPreverjanje = false;
    // forms, fields, items: read, inserted, updated, failed (empty means 0)
    QString edSt900, edIns900, edUp900, edErr900;
    QString edSt901, edIns901, edUp901, edErr901;
    QString edSt902, edIns902, edUp902, edErr902;
};

// Parameter preparation page "Priprava parametrov".
struct TabPripravaParametri {
    QString edFilterPar = QStringLiteral("%");  // "%" or a whole where-condition on ka007par
    QString edFIlter107 = QStringLiteral("%");  // "%" or a condition on pr107par columns
    bool cbSamoDef = false;                     // only the default values (depen107 '0000')
    QString ed007PrPar, ed107PrPar, ed207PrPar; // definitions, values, extensions written
    bool btPripravaParEnabled = true;
};

// Parameter refresh page "Osveževanje parametrov".
struct TabOsveziParametri {
    bool cbOsveziParametri = false; // check only; not preset from the settings
    QString edSt007, edIns007, edErr007;
    QString edSt107, edIns107, edErr107;
    QString edSt207, edIns207, edErr207;
    bool btOsveziParamEnabled = true;
};

// Analyses of medical data: preparation page "Priprava analiz medicinskih podatkov".
struct TabPrAnaMedHC {
    QString naslov = QStringLiteral("Priprava analiz medicinskih podatkov");
    QString edAHCFilter = QStringLiteral("%"); // "'POR','AND','BOD'    ali % za VSE"
    bool cbAHCUpdate = true;                   // "tudi update": the update mark "*"
    QString edAHC908, edAHCXML;                // rows written
    bool btAHCPripravaEnabled = true;
};

// Analyses of medical data: refresh page "Osveževanje analiz medicinskih podatkov".
struct TabOsveziAnaMedHC {
    QString naslov = QStringLiteral("Osveževanje analiz medicinskih podatkov");
    QString ed908Vseh, ed908Novih, ed908Popr, ed908Nap;
    QString edXMLVseh, edXMLNovih, edXMLPopr, edXMLNap;
    bool cbAHCTest = false; // "samo preveri"
    bool btAHCOsveziEnabled = true;
};

// Palettes: preparation page (the init text) and refresh page (rows of four counters).
struct TabPrPalete {
    QString naslov = QStringLiteral("NASTAVITVE so v datoteki : xp_palet.str"); // the file it reads;
    QStringList mePalInit;
    bool btPrPalEnabled = true;
};
struct TabOsvPal {
    QString edPalVseh, edPalN, edPalPopr, edPalNap;
    QString ed116Vseh, ed116N, ed116Popr, ed116Nap;
    QString ed011Vseh, ed011N, ed011Popr, ed011Nap;
    bool btOsvPALEnabled = true;
};

// Groups and activities: preparation page (the settings memo) and refresh page (ten rows of four
// counters; an empty box means 0).
struct TabPrGrupe {
    QString naslov = QStringLiteral("NASTAVITVE so v datoteki : XG_GRUPE.STR");
    QStringList meGrupInit;
    bool cbPartentHCs = false; // "Nadrejeni HCji"
    bool btPrGrupeEnabled = true;
};
struct TabOsveziGrupe {
    QString edGrupeVseh, edGrupeNovih, edGrupePopr, edGrupeNap;
    QString edAktVseh, edAktNovih, edAktPopr, edAktNap;
    QString ed061Vseh, ed061Novih, ed061Popr, ed061Nap;
    QString ed055KVseh, ed055KNovih, ed055KPopr, ed055KNap;
    QString ed061SVseh, ed061SNovih, ed061SPopr, ed061SNap;
    QString ed065Vseh, ed065Novih, ed065Popr, ed065Nap;
    QString ed055SVseh, ed055SNovih, ed055SPopr, ed055SNap;
    QString ed062Vseh, ed062Novih, ed062Popr, ed062Nap;
    QString edLabVseh, edLabNovih, edLabPopr, edLabNap;
    QString edNhhVseh, edNhhNovih, edNhhPopr, edNhhNap;
    bool btOsveziGrupeEnabled = true;
};

// Groups 023: preparation page (the list of group codes) and refresh page (three rows of four
// counters).
struct TabPripr023 {
    QString naslov = QStringLiteral("NASTAVITVE so v datoteki : XG_023.STR");
    QStringList meGrupInit023;
};
struct TabOsvezi023 {
    QString ed023Vseh, ed023Novih, ed023Popr, ed023Nap;
    QString edPo011Vseh, edPo011Novih, edPo011Popr, edPo011Nap;
    QString edPo023Vseh, edPo023Novih, edPo023Popr, edPo023Nap;
    bool btOsvezi023Enabled = true;
};

// General preparation page "Priprava splošnih tabel" (also its master/detail form).
struct TabPrSplosne {
    QString naslov = QStringLiteral("Priprava splošnih tabel");
    QString edSplFile;       // the structure file
    QString edSplosnoFilter; // "WHERE ....    ORDER BY  ...."
    QString edStZapisov;     // records written
    QString gbSplosni;       // group caption: the table
    bool cbDetail = false;   // "Detail tabela"
    bool btPrSplosnoEnabled = false;
    bool btPrSplosnoShraniEnabled = false;
    bool btPrSplosnoShraniVisible = false;
    bool btPregledDBFVisible = false; // "Pregled DBF", shown after a preparation
};

// One entry of the refresh page's update-field list.
struct TPoljePosodobitve {
    QString ime;
    bool izbrano = true;
};

// General refresh page "Osveževanje splošnih tabel:".
struct TabOsSplosno {
    bool cbSamoPregled = false; // "Samo preverjanje"
    QString edOsvFile;
    QString lbTabela, lbKljuc, lbAuto;
    std::vector<TPoljePosodobitve> clbPolja; // "Polja, ki se posodabljajo pri popravkih"
    // counters: "Zapisov", "Novih", "Različnih", "Dodanih", "Popravljenih", "Napak"
    QString edOsvZapisov, edOsvNovih, edOsvRazlicnih, edOsvDodanih, edOsvPopravljenih, edOsvNapak;
    bool btOsSplosnoEnabled = false;
    bool btOsvPrekiniEnabled = false;
};
