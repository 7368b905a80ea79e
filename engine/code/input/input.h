// Keyboard, pad and action bindings.
#pragma once

void inputInit();
bool inputSetup();
void inputUpdate();
