/*
 * Brings the render layer up on the recording back end and takes it down again. Setup configures
 * the recorder, then selects and starts the back end and sizes the default target. Start then
 * begins a frame and a render and clears their record.
 */
#include "recordrender.h"

#include "render/rl.h"
#include "render/rlrecord.h"
#include "render/rltexture.h"

bool testRecordRenderSetup(int width, int height) {
  rlRecordSetContextResult(true, true);
  rlRecordSetInitResult(true);
  rlRecordSetCapture(true);
  rlRecordSetDrawsOnly(false);
  rlUseBackend(rlGetRecordBackend());
  rlInit();
  if (!rlSetup()) return false;
  if (width > 0 && height > 0) rlGetDefaultRenderTarget()->setPixelSize(width, height);
  return true;
}

bool testRecordRenderStart(int width, int height) {
  if (!testRecordRenderSetup(width, height)) return false;
  rlBeginFrame();
  rlBeginRender();
  rlRecordClear();
  return true;
}

void testRecordRenderStop() {
  rlUnSetup();
  rlUseBackend(nullptr);
}

void testFakeLoadedTexture(int id, const rlTextureDef* def, int width, int height) {
  rlRegisterInstanceOfTextureID(id, def);
  rlTexture* slot = rlGetTexture(id);
  // No pixels are loaded, so the flags and the size are set by hand.
  slot->internalFlags |= RL_TFINT_LOADED | RL_TFINT_GL_TEXTURE;
  slot->width = width;
  slot->height = height;
}
