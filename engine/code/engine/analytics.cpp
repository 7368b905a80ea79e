#include "engine/analytics.h"

void analyticsInit() {}
bool analyticsSetup() { return true; }
void analyticsUnSetup() {}
