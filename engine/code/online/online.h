// The online services layer.
#pragma once

void onlineInit();
bool onlineSetup();
void onlineTick();
void onlineUnSetup();
