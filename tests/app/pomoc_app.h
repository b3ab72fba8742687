#pragma once
// A run context on a real embedded installation, with scripted UI services and its own
// DURIDIR.INI (KVS_INI_DIR) and current directory.

#include "../db/pomoc_db.h"
#include "ini.h"
#include "kontekst.h"
#include "kript.h"
#include "prijava.h"

#include <QDir>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <deque>
#include <functional>

// Scripted answers, everything recorded.
class TUIStoritveTest : public TUIStoritve {
public:
    QStringList sporocila, okna, napake, strani;
    std::deque<int> odgovori; // for sporocilo; when empty, the default button
    int prijavnihDialogov = 0;
    std::function<void(TKVS&, TfmConnectOn&)> prijava; // what the operator does in the dialog
    int obdelav = 0;
    bool zaprto = false;
    std::function<void()> obObdelavi;

    std::function<void()> obSporocilu; // what happens while the dialog is up
    int sporocilo(const QString& b, int, int g, int) override {
        sporocila << b;
        if (obSporocilu) obSporocilu();
        if (odgovori.empty()) return gumb::privzetRezultat(g);
        const int r = odgovori.front();
        odgovori.pop_front();
        return r;
    }
    void sporociloOkno(const QString& b) override { okna << b; }
    void napakaOkno(const QString& b) override { napake << b; }
    void obdelajSporocila() override {
        ++obdelav;
        if (obObdelavi) obObdelavi();
    }
    void prijavniDialog(TKVS& kvs, TfmConnectOn& dlg) override {
        ++prijavnihDialogov;
        prijavaFormActivate(kvs, dlg);
        if (dlg.tiAutoEnabled) tiAutoTimer(kvs, dlg);
        if (!dlg.zaprt && prijava) prijava(kvs, dlg);
    }
    void pregledRezultata(const QString& d) override { okna << QStringLiteral("PREGLED:") + d; }
    void pregledDBF(const QString& d) override { okna << QStringLiteral("DBF:") + d; }
    // the file dialogs' answers in turn ("" cancels); when none are left, the proposed name
    std::deque<QString> datoteke;
    QString datoteka(const QString& p) {
        if (datoteke.empty()) return p;
        const QString r = datoteke.front();
        datoteke.pop_front();
        return r;
    }
    QString odpriDatoteko(const QString&, const QString&, const QString& p) override {
        return datoteka(p);
    }
    QString shraniDatoteko(const QString&, const QString&, const QString& p) override {
        return datoteka(p);
    }
    void zapriGlavnoOkno() override { zaprto = true; }
    void pokaziStran(const QString& s) override { strani << s; }
};

class KontekstTest : public NamestitevTest {
protected:
    void SetUp() override {
        NamestitevTest::SetUp();
        ASSERT_TRUE(fDelo.isValid());
        fStaraMapa = QDir::currentPath();
        QDir::setCurrent(fDelo.path());
        qputenv("KVS_INI_DIR", fDelo.path().toUtf8());
        QDir(fDelo.path()).mkpath(QStringLiteral("prenos"));
        QDir(fDelo.path()).mkpath(QStringLiteral("dnevnik"));
        ini(QStringLiteral("[KVS]\nCURR_USER=HOMA\nCURR_SERVER=DEMO\nCURR_SAVE_DIR=%1/prenos/"
                           "\nCURR_DIR_LOG=%1/dnevnik/\n"
                           "[BAZE]\nDEMO=embedded:%2\n")
                .arg(fDelo.path(), fImenik));
        kvs = std::make_unique<TKVS>(ui);
    }
    void TearDown() override {
        kvs.reset();
        QDir::setCurrent(fStaraMapa);
        qunsetenv("KVS_INI_DIR");
        TAliasi::globalni().pocisti();
    }
    void ini(const QString& vsebina) { datoteka(QStringLiteral("DURIDIR.INI"), vsebina); }
    void datoteka(const QString& ime, const QString& vsebina) {
        QFile f(QDir(fDelo.path()).filePath(ime));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QStringEncoder e("windows-1250"); // settings and command files are 8-bit text
        f.write(e.encode(vsebina));
    }
    QString iniBesedilo() const {
        QFile f(QDir(fDelo.path()).filePath(QStringLiteral("DURIDIR.INI")));
        f.open(QIODevice::ReadOnly);
        QStringDecoder d("windows-1250");
        return d.decode(f.readAll());
    }
    QString pot(const QString& ime) const { return QDir(fDelo.path()).filePath(ime); }
    // A run context logged in as the user on the installation, its schema the user's own, the
    // transfer directory prenos/ and the registry written.
    void prijaviKot(TKVS& k, const QString& uporabnik) {
        k.osOracle.zapri();
        k.osOracle.uporabnik = uporabnik;
        k.osOracle.geslo = QString::fromLatin1(geslo);
        k.osOracle.baza = QStringLiteral("DEMO");
        k.osOracle.odpri();
        k.currUser = uporabnik;
        k.currUserAsHoma = uporabnik;
        k.currSaveDir = pot(QStringLiteral("prenos/"));
        k.p_kvsShrani = true;
    }

    QTemporaryDir fDelo;
    QString fStaraMapa;
    TUIStoritveTest ui;
    std::unique_ptr<TKVS> kvs;
};
