#include "file/file.h"

void memInit() {}
void memDumpUsage() {}
bool fileInit(const char*) { return true; }
bool fileSetup() { return true; }
void fileUnSetup() {}
