/*
 * Gathers the families' registrations: registrirajDruzine calls each family's registration
 * function, one after another.
 */
#include "druzine.h"

#include "ana.h"
#include "obr.h"
#include "pal.h"
#include "par.h"
#include "sks.h"

void registrirajDruzine() {
    registrirajSKS();
    registrirajObrazce();
    registrirajParametre();
    registrirajAnalize();
    registrirajPalete();
}
