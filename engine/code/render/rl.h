// The render layer: contexts, primitives, the frame.
#pragma once

bool rlInit();
bool rlSetup();
void rlUnSetup();
void rlBeginFrame();
void rlBeginRender();
void rlEndRender();
void rlEndFrame();
void rlUnloadTextures();
