#include "fx/particle.h"

bool particleSetup() { return true; }
void particleTick() {}
void particleUnSetup() {}
