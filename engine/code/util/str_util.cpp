#include "util/str_util.h"

void strInit() {}
void strUnSetup() {}
