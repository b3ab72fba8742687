// The main window's pages, one builder each, on a few binders: a widget per page-model member,
// named like it, edits going back into the model and the model copied into the widgets.
#include "strani_okna.h"

#include "nastavitve.h"
#include "osvezevanje.h"
#include "priprava.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Help text for the first tab. It holds non-ASCII letters, so zgradiPomoc converts it with
// QString::fromUtf8, which relies on the source file being UTF-8.
const char* pomocKlic =
    "Klicni parametri\n\n"
    "kvs [--batch] @UKAZNA_DATOTEKA [IZVOR CILJ VKLJUČI [POT [DNEVNIK]]]\n"
    "kvs [--batch] UKAZ [BESEDA2 BESEDA3 BESEDA4 [POT [DNEVNIK]]]\n\n"
    "@datoteka: ukazi v vrsticah (CONNECT, LARGERB, REFRESH, REPLIKACIJA, SQL, PREPARE); # je "
    "komentar;\n"
    "vrstica /OZNAKA_UKAZ se izvede le, če VKLJUČI vsebuje OZNAKA (nikoli pri ALL).\n"
    "IZVOR in CILJ zamenjata XXXXXS in XXXXX… v vrsticah CONNECT (NULL: brez).\n"
    "POT zamenja imenik prenosa in dnevnika, DNEVNIK še imenik dnevnika.\n"
    "@MU_… izvede datoteko za vsako namestitev iz ZEVO_UTIL.ZEVO_INSTALATIONS (vrstni red "
    "userIndex).\n"
    "Prva vrstica CONNECT UPORABNIK GESLO BAZA prijavi brez operaterja; geslo 1–4 pomeni shranjeno "
    "ali fiksno geslo.\n"
    "--batch: brez okna; izhodni status 0 (konec brez napak), 1 (napaka: vrstica, tabela, stavek, "
    "neznan ukaz ali prekinitev s signalom), 2 (parametri, nastavitve ali prijava), 3 (samo "
    "preverjanje je našlo razlike).\n"
    "--samo-preverjanje: vsa osveževanja le preverjajo; --commit-vsakih N: potrditev na N vrstic; "
    "--tiho: brez povzetka tabel; --porocilo DATOTEKA.json: povzetek teka v JSON.\n"
    "Geslo (geslo - v CONNECT): --datoteka-gesla DATOTEKA (le za lastnika), KVS_GESLO ali vpis; "
    "kvs --shrani-geslo BAZA UPORABNIK ga shrani v DURIDIR.INI. kvs --help izpiše vse možnosti.";

// Help text for the second tab, the one zgradiPomoc selects when the page is built.
const char* pomocPriprava =
    "Priprava podatkov\n\n"
    "Splošne tabele: izberi strukturno datoteko (.str); njen imenik postane imenik prenosa. "
    "Filter (WHERE …  ORDER BY …) se doda poizvedbi. »Priprava« zapiše vrstice v DBF z imenom "
    "strukturne datoteke; "
    "dolga besedila gredo v ZEVOMEMO.txt. »Prekini« ustavi po tekoči vrstici. »Pregled DBF« odpre "
    "pregledovalnik.\n"
    "Pri replikaciji se doda pogoj datumipl >= čas zadnjega osveževanja tabele.\n"
    "Master/Detail: obkljukaj »Detail tabela« in izberi datoteko .mst (brez polja POPRAVI).\n"
    "Skupni šifranti: filter je seznam vzorcev LIKE za šifro šifranta, ločenih z vejico (% za "
    "vse). "
    "»PripravaSKS« zapiše glave v KA000HED.DBF in vrednosti v KG000SS0.DBF; besedila daljša od "
    "255 znakov gredo v ZEVOMEMO.txt.\n"
    "Obrazci: filter je % ali seznam številk obrazcev (40,41,42); »Priprava« zapiše obrazce, "
    "njihova polja in napise v KA900REP.DBF, KA901RAT.DBF in KA902RPR.DBF. »tudi update« ne "
    "spremeni ničesar: vsaka vrstica dobi * v POPRAVI.\n"
    "Parametri: Filter (007) je % ali cel pogoj WHERE nad ka007par, Filter(107) % ali pogoj nad "
    "pr107par; »Samo default« vzame le vrednosti z depen107 '0000'.\n"
    "Analize med.podatkov: filter je % ali seznam kod v narekovajih ('POR','AND'); »tudi "
    "update« da oznako *, s katero osveževanje prepiše znane definicije. Znak, ki ga kodna stran "
    "nima, gre v dokumentu kot sklic &#x…;.\n"
    "Grupe,aktivnosti: nastavitve v xg_grupe.str — ### začne blok, naslednja vrstica je koda "
    "grupe (STORITVE prenese še storitve aktivnosti), nato kode aktivnosti (prazno ali * pomeni "
    "vse) do vrstice POLJA. Nov nabor desetih datotek se postavi na mesto šele, ko je priprava "
    "končana.\n"
    "Grupe 023: ena koda grupe v vrstici (XG_023.STR); izberejo se le cele kode.";

// Help text for the third tab, converted from UTF-8 the same way.
const char* pomocOsvezi =
    "Osveževanje\n\n"
    "Splošne tabele: izberi strukturno datoteko; DBF istega imena se prebere vrstico za vrstico. "
    "Vrstica se poišče po ključu: nova se doda (NOVO), spremenjena popravi (POPR) — le polja z "
    "oznako U, ki so v seznamu obkljukana, "
    "in le vrstice s »*« v POPRAVI. Tuji ključi se prevedejo prek glavnih tabel (njihovi DBF-ji "
    "morajo biti pripravljeni).\n"
    "»Samo preverjanje« ničesar ne zapiše, a izpiše števce in datoteko rezultati\\TABELA.rez.\n"
    "Vsak zapis se potrdi takoj; »Prekini« ustavi, kar je zapisano, ostane. Povzetek gre v "
    "dnevnik, tek v register ZEVO_KVS.\n"
    "Skupni šifranti: glave se poiščejo po šifri, vrednosti po šifri in ključu; nove se dodajo, "
    "spremenjena besedila popravijo. »samo pregled« ničesar ne zapiše; »brez sporočil« napak ne "
    "kaže v oknu (so v rezultati\\SKS.rez).\n"
    "Obrazci: obrazec se poišče po opisu, polje po zaporedni številki v obrazcu, napis po opisu "
    "v obrazcu; novi dobijo številke cilja. Napake se pokažejo v oknu (rezultati\\OBR.rez jih "
    "ne vsebuje).\n"
    "Parametri: nova definicija (razred in atribut) se doda z vsemi vrednostmi in prvo "
    "razširitvijo vsake, v eni transakciji; obstoječe definicije ostanejo, kot so. Prožilci "
    "BTKA007PAR, BTPR107PAR in BTPR207EXT so med tekom izklopljeni.\n"
    "Analize med.podatkov: definicija po CODE_908, enota po CODE_055, dokument skozi CLOB; nova "
    "definicija in njen dokument v eni transakciji; kar se ne da prenesti, je napaka v "
    "rezultati\\MEDANALIZE.rez.\n"
    "Grupe,Aktivnosti: deset tabel po kodah; nove se dodajo, obstoječe popravijo po pravilu "
    "tabele (novejši čas, drugačen čas, vedno za HC-je). Povezave naštetih grup, ki jih prenos "
    "nima več, se izbrišejo. Poročilo v napGrupe.txt, tek v register (GRUPE).\n"
    "Grupe 023: grupe po kodi, postavke in storitve po kodah; manjkajoča koda je napaka (okno "
    "NAPAKA : NE OBSTAJA …, brez nadzora vrstica poročila napGrupe023.txt).";

} // namespace

QLineEdit* TVezi::urejanje(QLineEdit* e, QString& polje, bool samoBranje) {
    // A read-only field gets no edit connection, so it only shows the model and never writes back
    // into it.
    e->setReadOnly(samoBranje);
    // textEdited fires only for user edits, not for setText, so the copy from the model below
    // never loops back into polje. The connection is tied to fLastnik, so it ends when that object
    // is destroyed.
    if (!samoBranje)
        QObject::connect(e, &QLineEdit::textEdited, fLastnik,
                         [&polje](const QString& t) { polje = t; });
    // The closure holds the widget pointer and a reference to polje, so both must still exist
    // whenever fIzModela runs. Comparing first skips setText when the text already matches, which
    // leaves the cursor and the selection alone.
    fIzModela.push_back([e, &polje] {
        if (e->text() != polje) e->setText(polje);
    });
    return e;
}

QCheckBox* TVezi::kljukica(QCheckBox* c, bool& polje) {
    // toggled also fires on setChecked, so the model-to-widget copy below writes the same value
    // back into polje, which is harmless. The comparison limits that to real differences.
    QObject::connect(c, &QCheckBox::toggled, fLastnik, [&polje](bool v) { polje = v; });
    fIzModela.push_back([c, &polje] {
        if (c->isChecked() != polje) c->setChecked(polje);
    });
    return c;
}

// The click runs f through a copy of fIzvedi taken when the button is made, so replacing fIzvedi
// later does not change buttons that already exist. f itself is copied into the connection as
// well.
QPushButton* TVezi::gumb(QWidget* p, const QString& napis, const QString& ime,
                         std::function<void()> f) {
    auto* b = new QPushButton(napis, p);
    b->setObjectName(ime);
    QObject::connect(b, &QPushButton::clicked, fLastnik, [izvedi = fIzvedi, f] { izvedi(f); });
    return b;
}

// settings page
QWidget* zgradiNastavitve(TVezi& v, TKVS& k) {
    // Every field here binds straight to a member of t through urejanje or kljukica; the Shrani
    // button is the only control that runs code.
    auto* w = new QWidget;
    auto* o = new QFormLayout(w);
    // Rows with a lone label act as section headings. Check boxes added without a caption span
    // both columns of the form.
    o->addRow(new QLabel(QStringLiteral("Nastavitve:")));
    TabNastavi& t = k.tabNastavi;
    o->addRow(QStringLiteral("Lastnik tabel:"),
              v.urejanje(v.imenovan(new QLineEdit(w), "edOwner"), t.edOwner));
    o->addRow(
        v.kljukica(v.imenovan(new QCheckBox(QStringLiteral("Replikacija"), w), "cbReplikacija"),
                   t.cbReplikacija));
    o->addRow(QStringLiteral("Pot za datoteke:"),
              v.urejanje(v.imenovan(new QLineEdit(w), "edNPot"), t.edNPot));
    o->addRow(QStringLiteral("Pot za Log datoteko"),
              v.urejanje(v.imenovan(new QLineEdit(w), "edNPotLog"), t.edNPotLog));
    o->addRow(v.kljukica(
        v.imenovan(new QCheckBox(QStringLiteral("Samo preverjanje:"), w), "cbNSamoPreverjanje"),
        t.cbNSamoPreverjanje));
    // Second section: the replication paths, parallel to the two paths above, with their own
    // members in t.
    o->addRow(new QLabel(QStringLiteral("Replikacija")));
    o->addRow(QStringLiteral("Pot za datoteke:"),
              v.urejanje(v.imenovan(new QLineEdit(w), "edNReplPot"), t.edNReplPot));
    o->addRow(QStringLiteral("Pot za Log datoteko:"),
              v.urejanje(v.imenovan(new QLineEdit(w), "edNReplPotLog"), t.edNReplPotLog));
    o->addRow(
        v.kljukica(v.imenovan(new QCheckBox(QStringLiteral("Izklopi trigerje"), w), "cbTrigers"),
                   t.cbTrigers));
    // Saving goes through gumb, so it runs via fIzvedi. k is captured by reference and must
    // outlive the page.
    o->addRow(v.gumb(w, QStringLiteral("Shrani"), QStringLiteral("btNShrani"),
                     [&k] { btNShraniClick(k); }));
    return w;
}

// help page with its three tabs
QWidget* zgradiPomoc() {
    // The tab widget is created without a parent and owns its pages after addTab, so the caller
    // must take ownership of it.
    auto* tabi = new QTabWidget;
    const std::tuple<const char*, const char*, const char*> vsebina[] = {
        {"Klicni parametri", "meKlic", pomocKlic},
        {"Priprava podatkov", "mePriprava", pomocPriprava},
        {"Osveževanje", "meOsvezi", pomocOsvezi}};
    // Each tuple gives the tab's caption, the page's object name and its text. Captions and texts
    // are converted from UTF-8 because both contain non-ASCII letters.
    for (const auto& [naslov, ime, besedilo] : vsebina) {
        auto* m = new QPlainTextEdit(QString::fromUtf8(besedilo));
        m->setObjectName(QLatin1String(ime));
        m->setReadOnly(true);
        m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        tabi->addTab(m, QString::fromUtf8(naslov));
    }
    // Index 1 opens the help on the Priprava podatkov tab; index 0 would be Klicni parametri.
    tabi->setCurrentIndex(1);
    return tabi;
}

// general preparation
QWidget* zgradiPripravoSplosno(TVezi& v, TKVS& k) {
    auto* w = new QWidget;
    TabPrSplosne& t = k.tabPrSplosne;
    auto* o = new QVBoxLayout(w);
    // The heading text is not fixed here: the obModelu callback copies t.naslov into it, and the
    // group box title likewise comes from t.gbSplosni.
    auto* naslov = new QLabel(w);
    naslov->setObjectName(QStringLiteral("lbNaslovPriprave"));
    v.obModelu([naslov, &t] { naslov->setText(t.naslov); });
    o->addWidget(naslov);
    auto* gb = v.imenovan(new QGroupBox(w), "gbSplosni");
    v.obModelu([gb, &t] { gb->setTitle(t.gbSplosni); });
    auto* f = new QFormLayout(gb);
    auto* vrsta = new QHBoxLayout;
    // The path field is read-only, so it shows t.edSplFile but edits never reach the model. The
    // ... button beside it runs spGetStr.
    vrsta->addWidget(v.urejanje(v.imenovan(new QLineEdit(gb), "edSplFile"), t.edSplFile, true));
    vrsta->addWidget(
        v.gumb(gb, QStringLiteral("..."), QStringLiteral("spGetStr"), [&k] { spGetStr(k); }));
    f->addRow(QStringLiteral("Struktura:"), vrsta);
    f->addRow(QStringLiteral("WHERE ....    ORDER BY  ...."),
              v.urejanje(v.imenovan(new QLineEdit(gb), "edSplosnoFilter"), t.edSplosnoFilter));
    // The record count is read-only as well, so only the model fills it.
    f->addRow(QStringLiteral("Zapisov:"),
              v.urejanje(v.imenovan(new QLineEdit(gb), "edStZapisov"), t.edStZapisov, true));
    f->addRow(v.kljukica(v.imenovan(new QCheckBox(QStringLiteral("Detail tabela"), gb), "cbDetail"),
                         t.cbDetail));
    o->addWidget(gb);
    auto* gumbi = new QHBoxLayout;
    auto* btPr = v.gumb(w, QStringLiteral("Priprava"), QStringLiteral("btPrSplosno"),
                        [&k] { btPrSplosnoClick(k); });
    // Prekini is connected directly rather than through gumb, so its click calls
    // btPrekiniPripravoClick without passing through fIzvedi.
    auto* btPrekini = new QPushButton(QStringLiteral("Prekini"), w);
    btPrekini->setObjectName(QStringLiteral("btPrekini"));
    QObject::connect(btPrekini, &QPushButton::clicked, v.lastnik(),
                     [&k] { btPrekiniPripravoClick(k); });
    auto* btShrani = v.gumb(w, QStringLiteral("Shrani"), QStringLiteral("btPrSplosnoShrani"),
                            [&k] { btPrSplosnoShraniClick(k); });
    auto* btPregled = v.gumb(w, QStringLiteral("Pregled DBF"), QStringLiteral("btDBFPregled"),
                             [&k] { btPregledDBFClick(k); });
    for (QPushButton* b : {btPr, btPrekini, btShrani, btPregled})
        gumbi->addWidget(b);
    // = copies the three button pointers into the callback and t is held by reference. btPrekini
    // gets no model flag here, so nothing on this page disables it or hides it.
    v.obModelu([=, &t] {
        btPr->setEnabled(t.btPrSplosnoEnabled);
        btShrani->setEnabled(t.btPrSplosnoShraniEnabled);
        btShrani->setVisible(t.btPrSplosnoShraniVisible);
        btPregled->setVisible(t.btPregledDBFVisible);
    });
    o->addLayout(gumbi);
    o->addStretch();
    return w;
}

// general refresh
QWidget* zgradiOsvezevanjeSplosno(TVezi& v, TKVS& k) {
    auto* w = new QWidget;
    TabOsSplosno& t = k.tabOsSplosno;
    auto* o = new QVBoxLayout(w);
    o->addWidget(new QLabel(QStringLiteral("Osveževanje splošnih tabel:")));
    auto* f = new QFormLayout;
    auto* vrsta = new QHBoxLayout;
    vrsta->addWidget(v.urejanje(v.imenovan(new QLineEdit(w), "edOsvFile"), t.edOsvFile, true));
    vrsta->addWidget(
        v.gumb(w, QStringLiteral("..."), QStringLiteral("sbOsvGetStr"), [&k] { sbOsvGetStr(k); }));
    f->addRow(QStringLiteral("Struktura:"), vrsta);
    // The three labels only display the model: each gets an obModelu callback that copies its
    // string in, and there is no edit path back.
    for (const auto& [napis, ime, polje] :
         {std::tuple{"Tabela:", "lbTabela", &t.lbTabela},
          std::tuple{"Ključ:", "lbKljuc", &t.lbKljuc}, std::tuple{"Avto:", "lbAuto", &t.lbAuto}}) {
        auto* l = new QLabel(w);
        l->setObjectName(QLatin1String(ime));
        // polje is copied into p because the lambda must capture a plain variable; a structured
        // binding cannot be captured before C++20.
        QString* p = polje;
        v.obModelu([l, p] { l->setText(*p); });
        f->addRow(QString::fromUtf8(napis), l);
    }
    o->addLayout(f);
    auto* seznam = new QListWidget(w);
    seznam->setObjectName(QStringLiteral("clbPolja"));
    QObject::connect(
        seznam, &QListWidget::itemChanged, v.lastnik(), [&t, seznam](QListWidgetItem* i) {
            // Maps the changed item back to its row in t.clbPolja. The bounds check drops rows
            // that have no model entry, so a list longer than the model cannot index past its end.
            const int r = seznam->row(i);
            if (r >= 0 && r < static_cast<int>(t.clbPolja.size()))
                t.clbPolja[static_cast<size_t>(r)].izbrano = i->checkState() == Qt::Checked;
        });
    v.obModelu([seznam, &t] {
        // setText and setCheckState below emit itemChanged. The blocker keeps those signals from
        // running the handler above and rewriting t.clbPolja while the model is being copied in.
        const QSignalBlocker b(seznam);
        // The list is rebuilt only when the item count differs from the model; with equal counts
        // the items are reused and relabelled. For example, with 3 items and 5 fields the list is
        // cleared and 5 items are created, then the loop sets text and check state for rows 0 to
        // 4.
        if (seznam->count() != static_cast<int>(t.clbPolja.size())) {
            seznam->clear();
            for (const auto& p : t.clbPolja) {
                auto* i = new QListWidgetItem(p.ime, seznam);
                i->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            }
        }
        // After the rebuild the count equals t.clbPolja.size(), so each index i is inside the
        // model vector.
        for (int i = 0; i < seznam->count(); ++i) {
            seznam->item(i)->setText(t.clbPolja[static_cast<size_t>(i)].ime);
            seznam->item(i)->setCheckState(
                t.clbPolja[static_cast<size_t>(i)].izbrano ? Qt::Checked : Qt::Unchecked);
        }
    });
    o->addWidget(new QLabel(QStringLiteral("Polja, ki se posodabljajo pri popravkih")));
    o->addWidget(seznam);
    auto* stevci = new QHBoxLayout;
    // Six counter columns, each a caption over a read-only field. The fields are bound one way,
    // from the model.
    for (const auto& [napis, ime, polje] :
         {std::tuple{"Zapisov", "edOsvZapisov", &t.edOsvZapisov},
          std::tuple{"Novih", "edOsvNovih", &t.edOsvNovih},
          std::tuple{"Različnih", "edOsvRazlicnih", &t.edOsvRazlicnih},
          std::tuple{"Dodanih", "edOsvDodanih", &t.edOsvDodanih},
          std::tuple{"Popravljenih", "edOsvPopravljenih", &t.edOsvPopravljenih},
          std::tuple{"Napak", "edOsvNapak", &t.edOsvNapak}}) {
        auto* stolpec = new QVBoxLayout;
        stolpec->addWidget(new QLabel(QString::fromUtf8(napis)));
        auto* e = v.urejanje(v.imenovan(new QLineEdit(w), ime), *polje, true);
        e->setStyleSheet(QStringLiteral("background: silver"));
        stolpec->addWidget(e);
        stevci->addLayout(stolpec);
    }
    o->addLayout(stevci);
    auto* gumbi = new QHBoxLayout;
    // The box writes t.cbSamoPregled through kljukica, and the model is copied back into it like
    // every other box.
    gumbi->addWidget(v.kljukica(
        v.imenovan(new QCheckBox(QStringLiteral("Samo preverjanje"), w), "cbSamoPregled"),
        t.cbSamoPregled));
    auto* btOsv = v.gumb(w, QStringLiteral("Osveži"), QStringLiteral("btOsSplosno"),
                         [&k] { btOsSplosnoClick(k); });
    // Prekini bypasses gumb here too, so its click reaches btOsvPrekiniClick directly, without
    // fIzvedi.
    auto* btPrek = new QPushButton(QStringLiteral("Prekini"), w);
    btPrek->setObjectName(QStringLiteral("btOsvPrekini"));
    QObject::connect(btPrek, &QPushButton::clicked, v.lastnik(), [&k] { btOsvPrekiniClick(k); });
    gumbi->addWidget(btOsv);
    gumbi->addWidget(btPrek);
    // The two model flags decide separately whether each button can be clicked. The callback
    // copies both pointers and holds t by reference.
    v.obModelu([=, &t] {
        btOsv->setEnabled(t.btOsSplosnoEnabled);
        btPrek->setEnabled(t.btOsvPrekiniEnabled);
    });
    o->addLayout(gumbi);
    return w;
}

// the fixed families' pages come with their transfers
QWidget* zgradiDruzino() {
    auto* l = new QLabel(QStringLiteral("Ta prenos še ni na voljo v tej različici."));
    l->setAlignment(Qt::AlignCenter);
    return l;
}
