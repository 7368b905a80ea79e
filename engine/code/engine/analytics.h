// Analytics hooks.
#pragma once

void analyticsInit();
bool analyticsSetup();
void analyticsUnSetup();
