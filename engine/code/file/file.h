// Memory tracking and the file layer (loose files and the packed archive).
#pragma once

void memInit();
void memDumpUsage();
bool fileInit(const char* argv0);
bool fileSetup();
void fileUnSetup();
