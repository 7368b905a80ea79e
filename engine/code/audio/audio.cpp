#include "audio/audio.h"

void audioInit() {}
bool audioSetup() { return true; }
void audioTick() {}
void audioUnSetup() {}
void audioSetBackground(bool) {}
