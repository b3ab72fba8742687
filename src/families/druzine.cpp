#include "druzine.h"

#include "ana.h"
#include "obr.h"
#include "par.h"
#include "sks.h"

void registrirajDruzine() {
    registrirajSKS();
    registrirajObrazce();
    registrirajParametre();
    registrirajAnalize();
}
