#pragma once
// The fixed families' REFRESH and PREPARE keywords of the automated run.

void registrirajDruzine();
