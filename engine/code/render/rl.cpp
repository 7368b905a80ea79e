#include "render/rl.h"

bool rlInit() { return true; }
bool rlSetup() { return true; }
void rlUnSetup() {}
void rlBeginFrame() {}
void rlBeginRender() {}
void rlEndRender() {}
void rlEndFrame() {}
void rlUnloadTextures() {}
