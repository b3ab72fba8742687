#pragma once
// The main window's pages: one builder per page, each returning its widget.

#include "kontekst.h"

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <utility>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QWidget;

// Binders between widgets and page-model members: an edit goes into the model, and every copy
// from the model (izModela) brings the model into the widget. It lives only while the pages are
// built: what the widgets keep is copied out of it.
class QPlainTextEdit;

class TVezi {
public:
    using TIzvedi = std::function<bool(const std::function<void()>&)>;
    TVezi(QObject* lastnik, std::vector<std::function<void()>>& izModela, TIzvedi izvedi)
        : fLastnik(lastnik), fIzModela(izModela), fIzvedi(std::move(izvedi)) {}

    QLineEdit* urejanje(QLineEdit* e, QString& polje, bool samoBranje = false);
    QCheckBox* kljukica(QCheckBox* c, bool& polje);
    // A button whose handler runs as every handler of the window does (errors in the error box).
    QPushButton* gumb(QWidget* p, const QString& napis, const QString& ime,
                      std::function<void()> f);
    template <class W> W* imenovan(W* w, const char* ime) {
        w->setObjectName(QLatin1String(ime));
        return w;
    }
    void obModelu(std::function<void()> f) { fIzModela.push_back(std::move(f)); }
    // A read-only counter box (silver).
    QLineEdit* stevec(QWidget* p, const char* ime, QString& polje);
    // A group box with a table's counters (read, new, [updated,] failed), labelled as given.
    QGroupBox* stevci(QWidget* p, const QString& naslov,
                      const std::vector<std::pair<const char*, QString*>>& stevci,
                      const std::vector<const char*>& napisi);
    // A settings memo filling its page: the lines of the model, no wrapping.
    QPlainTextEdit* memo(QWidget* p, const char* ime, QStringList& vrstice);
    // "Prekini", connected straight to its handler so that it works during a run.
    QPushButton* prekini(QWidget* p, const char* ime, std::function<void()> f);
    QObject* lastnik() const { return fLastnik; }

private:
    QObject* fLastnik;
    std::vector<std::function<void()>>& fIzModela;
    TIzvedi fIzvedi;
};

QWidget* zgradiNastavitve(TVezi& v, TKVS& k);
QWidget* zgradiPomoc();
QWidget* zgradiPripravoSplosno(TVezi& v, TKVS& k);
QWidget* zgradiOsvezevanjeSplosno(TVezi& v, TKVS& k);
QWidget* zgradiDruzino();
QWidget* zgradiPripravoSKS(TVezi& v, TKVS& k);
QWidget* zgradiOsvezevanjeSKS(TVezi& v, TKVS& k);
QWidget* zgradiPripravoObr(TVezi& v, TKVS& k);
QWidget* zgradiOsvezevanjeObr(TVezi& v, TKVS& k);
QWidget* zgradiPripravoParametrov(TVezi& v, TKVS& k);
QWidget* zgradiOsvezevanjeParametrov(TVezi& v, TKVS& k);
QWidget* zgradiPripravoAnaliz(TVezi& v, TKVS& k);
QWidget* zgradiOsvezevanjeAnaliz(TVezi& v, TKVS& k);
QWidget* zgradiPripravoPalet(TVezi& v, TKVS& k);
QWidget* zgradiOsvezevanjePalet(TVezi& v, TKVS& k);
QWidget* zgradiPripravoGrup(TVezi& v, TKVS& k);
QWidget* zgradiOsvezevanjeGrup(TVezi& v, TKVS& k);
QWidget* zgradiPripravo023(TVezi& v, TKVS& k);
QWidget* zgradiOsvezevanje023(TVezi& v, TKVS& k);
