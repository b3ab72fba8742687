#pragma once
// What the fixed families' tests share: the families registered, a run context that logs in as
// a user of the installation with the transfer directory as every page's path, each login a run
// of its own (the long-text store read afresh).

#include "../app/pomoc_app.h"
#include "druzine.h"

class DruzinaTest : public KontekstTest {
protected:
    int velikost() const override { return 30; }
    void SetUp() override {
        KontekstTest::SetUp();
        registrirajDruzine();
        kvs->FormCreate({});
    }
    void prijavi(const QString& uporabnik) {
        prijaviKot(*kvs, uporabnik);
        kvs->tabOsveziSKS.edPotSKS = kvs->currSaveDir;
        kvs->FFileStringList.reset();
    }
};
