/*
 * Registers the general preparation and refresh with the family registry, so an automated PREPARE
 * or REFRESH of any item reaches them.
 */
#include "splosno.h"

#include "kontekst.h"
#include "osvezevanje.h"
#include "priprava.h"

void registrirajSplosno() {
    druzine::registrirajSplosnoPripravo(pripraviSplosnoAvtomatsko);
    druzine::registrirajSplosnoOsvezevanje(osveziSplosnoAvtomatsko);
}
