// String tables and small string helpers.
#pragma once

void strInit();
void strUnSetup();
