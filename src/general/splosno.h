#pragma once

// Registers the general preparation and refresh with the automated run: PREPARE and REFRESH of
// any item no family claims.
void registrirajSplosno();
