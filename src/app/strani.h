#pragma once
// Page models: one struct per page of the main window, members named like its controls. The
// transfers read and write them; the window copies them into its widgets and back.

#include <QString>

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

// Code-list refresh page (the fields the settings and the automated run touch; the page's
// transfer adds the rest).
struct TabOsveziSKS {
    QString edPotSKS;
    bool cbSKSsamoPreverjanje = false;
};

// Print-form refresh page.
struct TabOsveziOBR {
    QString edPotOBR;
    bool cbOBRsamoPreverjanje = false;
};

// General refresh page.
struct TabOsSplosno {
    bool cbSamoPregled = false;
    QString edOsvFile;
};
