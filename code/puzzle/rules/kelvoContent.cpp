#include "puzzle/rules/kelvoContent.h"

// The rows are generated into kelvoTables_gen.cpp.

const kelvoTierInfo* kelvoGetTierInfo(int tier) { return &g_tiers[tier]; }
