#include "druzine.h"

#include "obr.h"
#include "sks.h"

void registrirajDruzine() {
    registrirajSKS();
    registrirajObrazce();
}
