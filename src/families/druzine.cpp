#include "druzine.h"

#include "obr.h"
#include "par.h"
#include "sks.h"

void registrirajDruzine() {
    registrirajSKS();
    registrirajObrazce();
    registrirajParametre();
}
