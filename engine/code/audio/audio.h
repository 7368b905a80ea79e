// Music, sound effects and voice.
#pragma once

void audioInit();
bool audioSetup();
void audioTick();
void audioUnSetup();
void audioSetBackground(bool background);
