// The render layer on the recording back end, as the drawing tests use it:
// a window of a given pixel size, every call kept with its vertices, and a
// frame and a render begun; and texture slots that count as loaded without
// pixels, so that what draws them is drawn.
#pragma once

struct rlTextureDef;

// False when the render layer does not set up. Texture slots are made
// afterwards: the set-up clears them. The set-up alone leaves the frame to
// the caller, and the window at its default size unless one is given.
bool testRecordRenderSetup(int width, int height);
// The set-up, then a frame and a render begun with nothing recorded yet.
bool testRecordRenderStart(int width, int height);
void testRecordRenderStop();
void testFakeLoadedTexture(int id, const rlTextureDef* def, int width, int height);
