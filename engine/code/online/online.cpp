#include "online/online.h"

void onlineInit() {}
bool onlineSetup() { return true; }
void onlineTick() {}
void onlineUnSetup() {}
