// Placeholder replaced below
#include "pomoc_db.h"
