#include "input/input.h"

void inputInit() {}
bool inputSetup() { return true; }
void inputUpdate() {}
