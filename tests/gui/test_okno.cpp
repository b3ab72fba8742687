// The window on the offscreen platform: menus, login dialog, message dialog, the general refresh
// page, the windowed automated run, the DBF viewer.
#include "../app/pomoc_app.h"
#include "dialogi.h"
#include "druzine.h"
#include "glavnookno.h"
#include "urejevalnik_okno.h"
#include "grupe_prenos.h"
#include "osvezevanje.h"
#include "priprava.h"
#include "sks.h"
#include "splosno.h"
#include "sporocilo.h"
#include "storitve.h"
#include "struktura.h"

#include <QApplication>
#include <QFileDialog>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

namespace {

// Answers the modal windows as an operator would: message boxes are read and closed, the login
// dialog gets what the test says.
class TOperater : public QObject {
public:
    // Texts of the message boxes and TSporocilo dialogs the timer closed, in the order they
    // appeared; tests check them with contains() and last().
    QStringList sporocila;
    // Called for the login dialog; while it is empty, the timer leaves that dialog open.
    std::function<void(TPrijavniDialog*)> prijava;
    // The timer polls the active modal widget every 20 ms. A modal exec() runs its own event loop,
    // so these ticks still fire and answer each box while the test waits inside a blocking call.
    TOperater() {
        fT.setInterval(20);
        connect(&fT, &QTimer::timeout, this, [this] {
            QWidget* w = QApplication::activeModalWidget();
            // A QMessageBox has its text recorded and is accepted at once.
            if (auto* m = qobject_cast<QMessageBox*>(w)) {
                sporocila << m->text();
                m->accept();
            } else if (auto* s = qobject_cast<TSporocilo*>(w)) {
                // A TSporocilo's text comes from its child label named "Message". Return is the
                // key the Sporocilo test maps to gumb::rDa, the default button.
                sporocila << s->findChild<QLabel*>(QStringLiteral("Message"))->text();
                QTest::keyClick(s, Qt::Key_Return);
            } else if (auto* d = qobject_cast<TPrijavniDialog*>(w)) {
                // outside this timer's slot: the operator's clicks may open nested modal boxes
                if (prijava && d->isVisible() && !fVDialogu) {
                    fVDialogu = true;
                    // With d as the context object, Qt drops the queued call if the dialog is
                    // destroyed before it runs.
                    QTimer::singleShot(0, d, [this, d] {
                        prijava(d);
                        // Cleared only after prijava returns. If the dialog is still visible then,
                        // for example after a wrong password, the next tick calls prijava again;
                        // this is how MenijiInPrijava counts two attempts.
                        fVDialogu = false;
                    });
                }
            }
        });
        // The timer runs for the TOperater's whole life, so one operator serves every modal window
        // a test opens.
        fT.start();
    }

private:
    QTimer fT;
    // True from the moment a login callback is queued until it has returned.
    bool fVDialogu = false;
};

class Okno : public KontekstTest {
protected:
    void SetUp() override {
        KontekstTest::SetUp();
        registrirajSplosno();
    }
    // waits until the condition holds (or a few seconds)
    static bool pocakaj(const std::function<bool()>& p) {
        // The wait is capped at 300 waits of 20 ms, about 6 s. qWait processes events, so the
        // window and any TOperater timer keep running during it.
        for (int i = 0; i < 300 && !p(); ++i)
            QTest::qWait(20);
        // The condition is checked once more, so one that turns true during the last wait still
        // counts; the caller can ASSERT on the result.
        return p();
    }
};

TEST_F(Okno, MenijiInPrijava) {
    TfmKVS okno({});
    TOperater op;
    int poskusov = 0;
    // The first attempt sends a wrong password and the second the right one; poskusov counts how
    // often the dialog was answered.
    op.prijava = [&](TPrijavniDialog* d) {
        ++poskusov;
        d->findChild<QLineEdit*>(QStringLiteral("edPassword"))
            ->setText(poskusov == 1 ? QStringLiteral("napacno") : QStringLiteral("Tajno1"));
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btConnect")), Qt::LeftButton);
    };
    // Before any login, both menus are disabled.
    EXPECT_FALSE(okno.meni(QStringLiteral("mmOsvezevanje"))->menuAction()->isEnabled());
    EXPECT_FALSE(okno.meni(QStringLiteral("mmPriprava"))->menuAction()->isEnabled());
    // After show() the login dialog comes up; the operator answers it, and the wait below ends
    // when the connection is open.
    okno.show();
    // ASSERT stops the test here if the connection never opened, because every later step needs
    // it.
    ASSERT_TRUE(pocakaj([&] { return okno.kvs().osOracle.odprta(); }));
    EXPECT_EQ(poskusov, 2); // the wrong password kept the dialog open
    // The wrong password's message was closed by the operator's timer and recorded.
    EXPECT_TRUE(op.sporocila.contains(QStringLiteral("NEDOVOLJEN DOSTOP")));
    EXPECT_TRUE(okno.meni(QStringLiteral("mmOsvezevanje"))->menuAction()->isEnabled());
    EXPECT_TRUE(okno.meni(QStringLiteral("mmPriprava"))->menuAction()->isEnabled());
    EXPECT_TRUE(okno.windowTitle().contains(QStringLiteral("DEMO")));

    // a menu of its own returns to the start page
    okno.pokaziStran(QStringLiteral("tabNastavi"));
    // Emitting aboutToShow simulates opening the menu without showing a popup. Opening a menu
    // moves the window back to its start page.
    emit okno.meni(QStringLiteral("mmOsvezevanje"))->aboutToShow();
    EXPECT_EQ(okno.trenutnaStran(), QStringLiteral("TabNull"));
    // An entry of the Priprava menu leaves the start page, so the next aboutToShow has something
    // to reset.
    okno.akcija(QStringLiteral("mmPriprSplosno"))->trigger();
    EXPECT_EQ(okno.trenutnaStran(), QStringLiteral("tabPrSplosne"));
    emit okno.meni(QStringLiteral("mmPriprava"))->aboutToShow();
    EXPECT_EQ(okno.trenutnaStran(), QStringLiteral("TabNull"));

    // a later login that fails leaves the menus disabled; "&Izhod" leaves the dialog
    op.prijava = [&](TPrijavniDialog* d) {
        d->findChild<QLineEdit*>(QStringLiteral("edPassword"))->setText(QStringLiteral("narobe"));
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btConnect")), Qt::LeftButton);
        QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("btExit")), Qt::LeftButton);
    };
    // The login action is modal, so trigger() returns only after "Izhod" has closed the dialog.
    okno.akcija(QStringLiteral("Prijava1"))->trigger();
    EXPECT_FALSE(okno.kvs().osOracle.odprta());
    EXPECT_FALSE(okno.meni(QStringLiteral("mmOsvezevanje"))->menuAction()->isEnabled());
    // Set before the window is destroyed at the end of the test, as in the other window tests.
    okno.zapiranje = true;
}

TEST_F(Okno, PrijavaSCasovnikom) {
    // a stored password and p_autoConnect: the dialog connects by itself after 500 ms
    kvs->FormCreate({});
    // Stored password and auto-connect together make the dialog connect without any input.
    kvs->currPassword = QStringLiteral("Tajno1");
    kvs->p_autoConnect = true;
    TfmConnectOn model;
    TPrijavniDialog d(*kvs, model);
    QElapsedTimer t;
    t.start();
    // The show() call is queued, so it runs once exec()'s event loop has started.
    QTimer::singleShot(0, &d, [&d] { d.show(); });
    // No TOperater here: only the dialog's own auto-connect can end exec().
    d.exec();
    // 450 rather than 500 leaves a margin for timer imprecision.
    EXPECT_GE(t.elapsed(), 450);
    EXPECT_TRUE(model.lConnect);
    EXPECT_TRUE(kvs->osOracle.odprta());
    // The stored password is still masked in its field.
    EXPECT_EQ(d.findChild<QLineEdit*>(QStringLiteral("edPassword"))->echoMode(),
              QLineEdit::Password);
}

TEST(Sporocilo, TipkeInOkvir) {
    struct {
        std::function<void(TSporocilo&)> dejanje;
        int rezultat;
    } primeri[] = {
        {[](TSporocilo& s) { QTest::keyClick(&s, Qt::Key_Return); }, gumb::rDa},
        {[](TSporocilo& s) { QTest::keyClick(&s, Qt::Key_Escape); }, gumb::rNe},
        {[](TSporocilo& s) { s.close(); }, gumb::rPreklici},
        {[](TSporocilo& s) {
             QTest::mouseClick(s.findChild<QPushButton*>(QStringLiteral("No")), Qt::LeftButton);
         },
         gumb::rNe},
    };
    for (auto& p : primeri) {
        // A new dialog is made for each case, because every action closes the one it acts on.
        TSporocilo s(QStringLiteral("NADALJEVANJE?"), tsOpozorilo, gumb::Da | gumb::Ne, 0);
        s.show();
        p.dejanje(s);
        EXPECT_EQ(s.result(), p.rezultat);
    }
    // All four buttons are present, so their captions can be checked. They are found by the object
    // names Yes, Cancel and Help, while their captions carry Slovene text with & mnemonics.
    TSporocilo s(QStringLiteral("x"), tsInformacija,
                 gumb::Da | gumb::Ne | gumb::Preklici | gumb::Pomoc, 0);
    EXPECT_EQ(s.findChild<QPushButton*>(QStringLiteral("Yes"))->text(), QStringLiteral("&Da"));
    EXPECT_EQ(s.findChild<QPushButton*>(QStringLiteral("Cancel"))->text(),
              QStringLiteral("&Prekliči"));
    EXPECT_EQ(s.findChild<QPushButton*>(QStringLiteral("Help"))->text(), QStringLiteral("Po&moč"));
    EXPECT_TRUE(s.findChild<QPushButton*>(QStringLiteral("Yes"))->isDefault());
    EXPECT_NE(s.findChild<QLabel*>(QStringLiteral("Image")), nullptr);
}

// The tests below use this fixture, whose velikost() returns 30 in place of the base value.
class OknoVecje : public Okno {
protected:
    int velikost() const override { return 30; }
};

TEST_F(OknoVecje, OsvezevanjeSStraniInPrekini) {
    // a source DBF of the code-list values (150 rows) prepared from HOMA, refreshed into HOMA2
    datoteka(
        QStringLiteral("prenos/KG000SS0.str"),
        QStringLiteral(
            "TABELA=HOMA.KG000SS0\r\nKLJUC=SIFRA000 VARCHAR2,KLJUC000 VARCHAR2\r\n"
            "AUTO=ID___000 begin:naslednji:=   homa.getSequence('KG000SS0');end;\r\nSTRUKTURA\r\n"
            "SIFRA000,,VARCHAR2,10,,,,\r\nKLJUC000,,VARCHAR2,20,,,,\r\nOPIS_000,U,VARCHAR2,2000,,,,"
            "\r\n"
            "STAT_000,U,CHAR,1,,,,\r\nID___000,,INTEGER,10,0,,,\r\n"));
    // The target table is emptied, so every refreshed row counts as an insert; the expected 100
    // inserted rows depend on this.
    izvedi(QStringLiteral("delete from homa2.kg000ss0"));
    seja->commit();
    TfmKVS okno({});
    TKVS& k = okno.kvs();
    prijaviKot(k, QStringLiteral("HOMA"));
    // pAutomatika suppresses the result window, as the groups tests note.
    k.pAutomatika = true;
    naloziStrukturoPriprave(k, pot(QStringLiteral("prenos/KG000SS0.str")));
    // The empty DBF must exist before the preparation button can fill it; ASSERT stops the test if
    // it could not be created.
    ASSERT_TRUE(ustvariDBFStrukture(k, pot(QStringLiteral("prenos/KG000SS0.DBF"))));
    // izModela copies the model's values into the page's widgets. It is needed again after each
    // direct change to k.
    okno.izModela();
    okno.findChild<QPushButton*>(QStringLiteral("btPrSplosno"))->click();
    EXPECT_EQ(okno.findChild<QLineEdit*>(QStringLiteral("edStZapisov"))->text(),
              QStringLiteral("150"));

    // The refresh runs as HOMA2 and reads the DBF that HOMA prepared.
    prijaviKot(k, QStringLiteral("HOMA2"));
    okno.akcija(QStringLiteral("mmOsvSplosne"))->trigger();
    EXPECT_EQ(okno.trenutnaStran(), QStringLiteral("tabOsSplosno"));
    k.tabOsSplosno.edOsvFile = pot(QStringLiteral("prenos/KG000SS0.str"));
    // The five columns listed under STRUKTURA in the .str file fill clbPolja, and TABELA, with the
    // owner swapped to the current login, fills lbTabela.
    preberiStrukturo(k);
    okno.izModela();
    EXPECT_EQ(okno.findChild<QLabel*>(QStringLiteral("lbTabela"))->text(),
              QStringLiteral("HOMA2.KG000SS0"));
    EXPECT_EQ(okno.findChild<QListWidget*>(QStringLiteral("clbPolja"))->count(), 5);
    // "Prekini" pressed while it runs: the window delivers it at row 100, the run stops there
    auto* prekini = okno.findChild<QPushButton*>(QStringLiteral("btOsvPrekini"));
    QString stevecMedTekom;
    // A zero-delay timer on okno runs at the first event round that the synchronous refresh
    // started by the click below processes. The counter then reads 100, and the click on "Prekini"
    // stops the run at that point.
    QTimer::singleShot(0, &okno, [&] {
        stevecMedTekom = okno.findChild<QLineEdit*>(QStringLiteral("edOsvZapisov"))->text();
        EXPECT_TRUE(prekini->isEnabled());
        prekini->click();
    });
    okno.findChild<QPushButton*>(QStringLiteral("btOsSplosno"))->click();
    EXPECT_EQ(stevecMedTekom,
              QStringLiteral("100")); // the counter in its widget while the run goes on
    EXPECT_EQ(okno.findChild<QLineEdit*>(QStringLiteral("edOsvZapisov"))->text(),
              QStringLiteral("100"));
    EXPECT_EQ(okno.findChild<QLineEdit*>(QStringLiteral("edOsvDodanih"))->text(),
              QStringLiteral("100"));
    // The 100 rows written before the stop remain in the table.
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa2.kg000ss0")), QStringLiteral("100"));
    // "Prekini" is disabled again once the run has ended.
    EXPECT_FALSE(prekini->isEnabled());
    okno.zapiranje = true;
}

// The code-list pages from their models: the preparation fills its counts, the refresh's
// counters move during the run and "Prekini" stops it at the window's next message round.
TEST_F(OknoVecje, SkupniSifrantiSStrani) {
    registrirajDruzine();
    // The target is emptied, so the refresh's inserted count equals its read count at the stop.
    izvedi(QStringLiteral("delete from homa2.kg000ss0"));
    seja->commit();
    TfmKVS okno({});
    TKVS& k = okno.kvs();
    prijaviKot(k, QStringLiteral("HOMA"));
    k.pAutomatika = true;
    okno.akcija(QStringLiteral("mmPripraviSKS"))->trigger();
    EXPECT_EQ(okno.trenutnaStran(), QStringLiteral("tabPripravaSKS"));
    EXPECT_EQ(okno.findChild<QLineEdit*>(QStringLiteral("edFilterSKS"))->text(),
              QStringLiteral("%"));
    okno.findChild<QPushButton*>(QStringLiteral("btPripravaSKS"))->click();
    // 126 values are prepared from HOMA under the default filter "%".
    EXPECT_EQ(okno.findChild<QLineEdit*>(QStringLiteral("edVred"))->text(), QStringLiteral("126"));
    EXPECT_TRUE(okno.findChild<QLineEdit*>(QStringLiteral("edGlav"))->isReadOnly());

    prijaviKot(k, QStringLiteral("HOMA2"));
    okno.akcija(QStringLiteral("mmOsveziSKS"))->trigger();
    EXPECT_EQ(okno.trenutnaStran(), QStringLiteral("tabOsveziSKS"));
    k.currSaveDir = pot(QStringLiteral("prenos/"));
    // The refresh reads its files from edPotSKS, which is pointed at the same directory as
    // currSaveDir.
    k.tabOsveziSKS.edPotSKS = k.currSaveDir;
    okno.izModela();
    // "Prekini" at the first message round that shows a values counter
    QString medTekom;
    QTimer t;
    t.setInterval(0);
    // The interval-0 timer fires at every event round. Rounds before the refresh shows a counter
    // return early; the first non-empty counter triggers one click, and stop() keeps it from
    // clicking again.
    QObject::connect(&t, &QTimer::timeout, &okno, [&] {
        medTekom = okno.findChild<QLineEdit*>(QStringLiteral("edStVrSKS"))->text();
        if (medTekom.isEmpty()) return;
        okno.findChild<QPushButton*>(QStringLiteral("btSKSPrekini"))->click();
        t.stop();
    });
    t.start();
    okno.findChild<QPushButton*>(QStringLiteral("btOsveziSKS"))->click();
    // The first counter the page showed was 100, so the stop happens there and exactly 100 rows
    // are inserted.
    EXPECT_EQ(medTekom, QStringLiteral("100"));
    EXPECT_EQ(okno.findChild<QLineEdit*>(QStringLiteral("edInsVrSKS"))->text(),
              QStringLiteral("100"));
    EXPECT_EQ(ena(QStringLiteral("select count(*) from homa2.kg000ss0")), QStringLiteral("100"));
    // After the stop, the refresh button is enabled for another run.
    EXPECT_TRUE(okno.findChild<QPushButton*>(QStringLiteral("btOsveziSKS"))->isEnabled());
    okno.zapiranje = true;
}

// The print-form pages from their models: the counters of the three tables after a refresh.
TEST_F(OknoVecje, ObrazciSStrani) {
    registrirajDruzine();
    // The target's ka902rpr is emptied, so all 30 prepared rows come back as inserts.
    izvedi(QStringLiteral("delete from homa2.ka902rpr"));
    seja->commit();
    TfmKVS okno({});
    TKVS& k = okno.kvs();
    prijaviKot(k, QStringLiteral("HOMA"));
    k.pAutomatika = true;
    okno.akcija(QStringLiteral("mmPripraviObrazci"))->trigger();
    EXPECT_EQ(okno.trenutnaStran(), QStringLiteral("tabPripravaObr"));
    okno.findChild<QPushButton*>(QStringLiteral("btPripraviObr"))->click();
    EXPECT_EQ(okno.findChild<QLineEdit*>(QStringLiteral("ed902PrObr"))->text(),
              QStringLiteral("30"));
    prijaviKot(k, QStringLiteral("HOMA2"));
    okno.akcija(QStringLiteral("mmOsveziObr"))->trigger();
    EXPECT_EQ(okno.trenutnaStran(), QStringLiteral("tabOsveziOBR"));
    // The forms refresh is pointed at the save directory through the same edPotSKS field that the
    // code-list page uses.
    k.tabOsveziSKS.edPotSKS = k.currSaveDir;
    okno.findChild<QPushButton*>(QStringLiteral("btOsveziOBR"))->click();
    EXPECT_EQ(okno.findChild<QLineEdit*>(QStringLiteral("edSt900"))->text(), QStringLiteral("15"));
    EXPECT_EQ(okno.findChild<QLineEdit*>(QStringLiteral("edIns902"))->text(), QStringLiteral("30"));
    EXPECT_NE(okno.findChild<QPushButton*>(QStringLiteral("btPrekiniObr")), nullptr);
    // the parameters' pages too
    okno.akcija(QStringLiteral("mmPripraviParametri"))->trigger();
    EXPECT_EQ(okno.trenutnaStran(), QStringLiteral("tabPripravaParametri"));
    okno.akcija(QStringLiteral("mmOsveziParametri"))->trigger();
    EXPECT_EQ(okno.trenutnaStran(), QStringLiteral("tabOsveziParametri"));
    EXPECT_FALSE(okno.findChild<QCheckBox*>(QStringLiteral("cbOsveziParametri"))->isChecked());
    // and the analyses': prepared on HOMA, refreshed on HOMA2 from their pages
    izvedi(QStringLiteral("delete from homa2.pr908cxr where sifra908 > 1"));
    seja->commit();
    prijaviKot(k, QStringLiteral("HOMA"));
    okno.akcija(QStringLiteral("AnalizemedpodatkovPrip"))->trigger();
    EXPECT_EQ(okno.trenutnaStran(), QStringLiteral("tabPrAnaMedHC"));
    EXPECT_TRUE(okno.findChild<QCheckBox*>(QStringLiteral("cbAHCUpdate"))->isChecked());
    okno.findChild<QPushButton*>(QStringLiteral("btAHCPriprava"))->click();
    // The prepared count is kept so the refresh total can be compared with it.
    const QString pripravljenih = okno.findChild<QLineEdit*>(QStringLiteral("edAHC908"))->text();
    EXPECT_FALSE(pripravljenih.isEmpty());
    prijaviKot(k, QStringLiteral("HOMA2"));
    okno.akcija(QStringLiteral("mmAnalizemedpodatkovOsv"))->trigger();
    EXPECT_EQ(okno.trenutnaStran(), QStringLiteral("tabOsveziAnaMedHC"));
    k.tabOsveziSKS.edPotSKS = k.currSaveDir;
    okno.findChild<QPushButton*>(QStringLiteral("btAHCOsvezi"))->click();
    // The refresh reads every row the preparation wrote.
    EXPECT_EQ(okno.findChild<QLineEdit*>(QStringLiteral("ed908Vseh"))->text(), pripravljenih);
    EXPECT_EQ(okno.findChild<QLineEdit*>(QStringLiteral("ed908Popr"))->text(), QStringLiteral("1"));
    EXPECT_NE(okno.findChild<QPushButton*>(QStringLiteral("btAHCPrekini")), nullptr);
    okno.zapiranje = true;
}

// The groups' pages from the menus: the memo saved by "Shrani inicializacijo", the preparation,
// and the refresh's counters in their widgets.
TEST_F(Okno, GrupeSStrani) {
    TfmKVS okno({});
    TKVS& k = okno.kvs();
    // The operator closes any message box the group pages open.
    TOperater op;
    prijaviKot(k, QStringLiteral("HOMA"));
    okno.akcija(QStringLiteral("mmGrupeaktivnosti"))->trigger();
    EXPECT_EQ(okno.trenutnaStran(), QStringLiteral("tabPrGrupe"));
    okno.findChild<QPlainTextEdit*>(QStringLiteral("meGrupInit"))
        ->setPlainText(QStringLiteral("###\nG001 STORITVE\n###\nG002"));
    okno.findChild<QPushButton*>(QStringLiteral("btShrGrupeInit"))->click();
    // Each line of the memo is written with CRLF, the last one included.
    EXPECT_EQ(beriDatoteko(pot(QStringLiteral("prenos/xg_grupe.str"))),
              QByteArray("###\r\nG001 STORITVE\r\n###\r\nG002\r\n"));
    k.p_autoPrepare = true; // no closing message
    okno.findChild<QPushButton*>(QStringLiteral("btPrGrupe"))->click();
    // Removing group 2's rows from HOMA2 gives the refresh rows to insert; it counts six of them
    // as new.
    izvedi(QStringLiteral("delete from homa2.po061grp where sifra061=2"));
    seja->commit();
    prijaviKot(k, QStringLiteral("HOMA2"));
    okno.akcija(QStringLiteral("mmOsveziGrupe"))->trigger();
    EXPECT_EQ(okno.trenutnaStran(), QStringLiteral("tabOsveziGrupe"));
    k.pAutomatika = true; // no result window
    okno.findChild<QPushButton*>(QStringLiteral("btOsveziGrupe"))->click();
    EXPECT_EQ(okno.findChild<QLineEdit*>(QStringLiteral("edGrupeVseh"))->text(),
              QStringLiteral("2"));
    EXPECT_EQ(okno.findChild<QLineEdit*>(QStringLiteral("ed061Novih"))->text(),
              QStringLiteral("6"));
    EXPECT_TRUE(okno.findChild<QLineEdit*>(QStringLiteral("ed061Novih"))->isReadOnly());
    EXPECT_TRUE(okno.findChild<QPushButton*>(QStringLiteral("btOsveziGrupe"))->isEnabled());
    okno.zapiranje = true;
}

// The groups 023 pages from the menus: the list saved as XG_023.STR, the preparation, and the
// refresh's counters in their widgets.
TEST_F(Okno, Grupe023SStrani) {
    TfmKVS okno({});
    TKVS& k = okno.kvs();
    TOperater op;
    prijaviKot(k, QStringLiteral("HOMA"));
    okno.akcija(QStringLiteral("mmpriprGrupe0231"))->trigger();
    EXPECT_EQ(okno.trenutnaStran(), QStringLiteral("tabPripr023"));
    okno.findChild<QPlainTextEdit*>(QStringLiteral("meGrupInit023"))
        ->setPlainText(QStringLiteral("Z001\nZ002"));
    okno.findChild<QPushButton*>(QStringLiteral("btShrInit023"))->click();
    // The list is saved one code per line with CRLF endings, like the groups memo above.
    EXPECT_EQ(beriDatoteko(pot(QStringLiteral("prenos/XG_023.STR"))),
              QByteArray("Z001\r\nZ002\r\n"));
    k.p_autoPrepare = true; // no closing message
    okno.findChild<QPushButton*>(QStringLiteral("btPripravi023"))->click();
    prijaviKot(k, QStringLiteral("HOMA2"));
    okno.akcija(QStringLiteral("mmGrupe023"))->trigger();
    // This page's name starts with a capital T, unlike the other pages.
    EXPECT_EQ(okno.trenutnaStran(), QStringLiteral("TabOsvezi023"));
    k.pAutomatika = true; // no result window
    okno.findChild<QPushButton*>(QStringLiteral("btOsvezi023"))->click();
    // Two groups travel, with nine assignments between them.
    EXPECT_EQ(okno.findChild<QLineEdit*>(QStringLiteral("ed023Vseh"))->text(),
              QStringLiteral("2"));
    EXPECT_EQ(okno.findChild<QLineEdit*>(QStringLiteral("edPo011Vseh"))->text(),
              QStringLiteral("9"));
    okno.zapiranje = true;
}

// The structure editors open modally from their menu entries: a table chosen fills the grid,
// a click toggles a cell, "Pripravi" shows the text page, "Izhod" closes.
TEST_F(Okno, UrejevalnikaStruktur) {
    TfmKVS okno({});
    TKVS& k = okno.kvs();
    prijaviKot(k, QStringLiteral("HOMA"));
    k.currOwner = QStringLiteral("HOMA");
    QStringList videno;
    // Each menu entry opens a modal editor, so the checks are queued 50 ms ahead on okno before
    // trigger(). trigger() returns only after "Izhod2" closes the editor.
    for (const char* meni : {"mmKrStrukture", "mmKreiranjeMasterDetailstrukture"}) {
        QTimer::singleShot(50, &okno, [&] {
            auto* d = qobject_cast<TUrejevalnikOkno*>(QApplication::activeModalWidget());
            // If no editor is modal, nothing is recorded, and the final comparison fails.
            if (!d) return;
            videno << d->windowTitle();
            auto* user = d->findChild<QComboBox*>(QStringLiteral("edUser"));
            user->setEditText(QStringLiteral("homa"));
            // setEditText does not emit editingFinished, so the signal is sent by hand to make the
            // editor act on the owner.
            emit user->lineEdit()->editingFinished();
            auto* tabela = d->findChild<QComboBox*>(QStringLiteral("edTabela"));
            tabela->lineEdit()->setFocus();
            QApplication::processEvents();
            emit tabela->textActivated(QStringLiteral("KR031ORG"));
            auto* mreza = d->findChild<QTableWidget*>(QStringLiteral("sgCol"));
            videno << QString::number(mreza->rowCount());
            // Cell (2,0) is read before and after the click; the expected "+> " shows a click
            // turning '+' into a blank.
            const QString prej = mreza->item(2, 0)->text();
            emit mreza->cellClicked(2, 0);
            videno << prej + u'>' + mreza->item(2, 0)->text();
            // Enter in the grid opens no file dialog (no button takes it as its click)
            bool dialog = false;
            // If Enter did open a file dialog, this 200 ms timer records it and rejects it so the
            // test cannot hang. The 300 ms wait below gives the timer time to run.
            QTimer::singleShot(200, d, [&] {
                if (auto* f = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                    dialog = true;
                    f->reject();
                }
            });
            QTest::keyClick(mreza, Qt::Key_Return);
            QTest::qWait(300);
            if (dialog) videno << QStringLiteral("datotečni dialog");
            d->findChild<QPushButton*>(QStringLiteral("btPripravi"))->click();
            // Only the first line of the prepared text is kept; it names the owner and table
            // chosen above.
            videno << d->findChild<QPlainTextEdit*>(QStringLiteral("mePregled"))
                          ->toPlainText()
                          .section(u'\n', 0, 0);
            d->findChild<QPushButton*>(QStringLiteral("btIzhod2"))->click();
        });
        okno.akcija(QLatin1String(meni))->trigger();
    }
    // Both editors show the same table, with four grid rows and the same toggle.
    EXPECT_EQ(videno, (QStringList{"Nastavi strukturo prenosa", "4", "+> ",
                                   "TABELA=HOMA.KR031ORG",
                                   "Nastavi strukturo prenosa za Master/Detail", "4", "+> ",
                                   "TABELA=HOMA.KR031ORG"}));
    okno.zapiranje = true;
}

TEST_F(Okno, SamodejniTekZapreOknoNapakaGaPustiOdprtega) {
    datoteka(QStringLiteral("dobro.txt"),
             QStringLiteral("CONNECT HOMA Tajno1 DEMO\nSQL \"update homa.kr031org set "
                            "desc_031='okno' where sifra031=3\"\nSQL \"commit\"\n"));
    {
        // The argument starting with @ names the script to run; the run's later arguments are
        // passed as they stand.
        TfmKVS okno({QStringLiteral("@dobro.txt"), QStringLiteral("NULL"), QStringLiteral("NULL"),
                     QStringLiteral("ALL")});
        TOperater op;
        okno.show();
        // A script that runs without error closes the window by itself.
        EXPECT_TRUE(pocakaj([&] { return !okno.isVisible(); }));
        EXPECT_EQ(ena(QStringLiteral("select desc_031 from homa.kr031org where sifra031=3")),
                  QStringLiteral("okno"));
    }
    datoteka(QStringLiteral("slabo.txt"),
             QStringLiteral("CONNECT HOMA Tajno1 DEMO\nREFRESH NI_STRUKTURE\n"));
    TfmKVS okno({QStringLiteral("@slabo.txt")});
    TOperater op;
    okno.show();
    // The error is reported in a box that TOperater records.
    EXPECT_TRUE(pocakaj([&] { return !op.sporocila.isEmpty(); }));
    // The extra 100 ms lets a close that would follow the message show up before visibility is
    // checked.
    QTest::qWait(100);
    EXPECT_TRUE(okno.isVisible());
    EXPECT_TRUE(op.sporocila.last().contains(QStringLiteral("NI_STRUKTURE")))
        << op.sporocila.join(u'|').toStdString();
    okno.zapiranje = true;
}

TEST_F(Okno, PregledovalnikDBF) {
    TXBase t;
    // SIFRA and OPIS are character fields of width 10 and 20; TEKST is a memo field.
    ASSERT_TRUE(t.DBFCreate(
        pot(QStringLiteral("prenos/T.DBF")),
        {QStringLiteral("SIFRA=C10"), QStringLiteral("OPIS=C20"), QStringLiteral("TEKST=M")}));
    t.setFilename(pot(QStringLiteral("prenos/T.DBF")));
    t.Open();
    for (int i = 1; i <= 3; ++i) {
        t.AppendBlank();
        t.PutFieldByName(QStringLiteral("SIFRA"), QStringLiteral("S%1").arg(i));
        // The non-ASCII letters check that the viewer shows them unchanged.
        t.PutFieldByName(QStringLiteral("OPIS"), QStringLiteral("čšž %1").arg(i));
        t.Post();
    }
    TfmDBF d(t);
    d.show();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Pregled in popravljanje DBF-tabel"));
    EXPECT_EQ(d.model->rowCount(), 3);
    EXPECT_EQ(d.model->columnCount(), 3);
    EXPECT_EQ(d.model->headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("OPIS"));
    EXPECT_EQ(d.model->data(d.model->index(1, 1), Qt::DisplayRole).toString(),
              QStringLiteral("čšž 2"));
    // setData writes through to the file, as the reopened table below confirms.
    EXPECT_TRUE(
        d.model->setData(d.model->index(2, 1), QStringLiteral("popravljeno"), Qt::EditRole));
    EXPECT_TRUE(
        d.model->setData(d.model->index(0, 2), QStringLiteral("memo besedilo"), Qt::EditRole));
    // "dbnZadnji" moves the grid to its last row, index 2 of three.
    QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("dbnZadnji")), Qt::LeftButton);
    EXPECT_EQ(d.dbgDBF->currentIndex().row(), 2);
    // The table is closed before a second TXBase reads the file, so the edits are read from disk.
    t.Close();
    TXBase b;
    b.setFilename(pot(QStringLiteral("prenos/T.DBF")));
    b.Open();
    // Records are numbered from 1: model row 2 is record 3, and row 0 is record 1.
    b.GotoRecord(3);
    EXPECT_EQ(b.GetFieldByName(QStringLiteral("OPIS")), QStringLiteral("popravljeno"));
    b.GotoRecord(1);
    // Field 3 is TEKST, the third in the creation list. It holds the memo reference that
    // GetMemoData resolves to the text.
    EXPECT_EQ(b.GetMemoData(b.GetFieldByNumber(3).toLongLong()), QStringLiteral("memo besedilo"));
}

} // namespace

int main(int argc, char** argv) {
    // The platform is set before QApplication is constructed, because the platform plugin is
    // chosen during construction.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
