/*
 * Draws page pictures only when their texture is loaded. One reported flag per texture id makes
 * each refusal log a line and add to the count only once; kelvoPageTexturesRefused returns that
 * count.
 */
#include "puzzle/pages/kelvoPagesArt.h"

#include "engine/engine.h"
#include "puzzle/view/kelvoHeader.h"
#include "render/rl.h"
#include "render/rltexture.h"
#include "ui/ui.h"

static kelvoPagesArtState s_kelvoPagesArt;

bool kelvoPageTextureReady(int texture) {
  // Ids outside either the local flag table or the renderer's texture range are refused without
  // logging, since neither array may be indexed with them.
  if (texture < 0 || texture >= KELVO_PAGES_ART_MAX_TEXTURES || texture >= RL_MAX_TEXTURES) return false;
  rlTexture* t = rlGetTexture(texture);
  if (t && rlTextureIsLoaded(t)) return true;
  if (!s_kelvoPagesArt.reported[texture]) {
    s_kelvoPagesArt.reported[texture] = true;
    ++s_kelvoPagesArt.numReported;
    // A texture with no def or no name is logged with an empty name.
    const char* name = t && t->textureDef && t->textureDef->name ? t->textureDef->name : "";
    engineLog("Page %d: texture %d %s is not part of this edition; not drawn\n", uiThisPageID(), texture, name);
  }
  return false;
}

void kelvoDrawPageTexture(int texture, const vec4& rect, const vec4& uv, const vec4& colour) {
  if (!kelvoPageTextureReady(texture)) return;
  rlSetBlendMode(KELVO_BLEND_ALPHA);
  rlRenderRect(rlGetTexture(texture), rect, uv, colour);
}

void kelvoDrawPageTextureCentred(int texture, float alpha, float x, float y, float w, float h) {
  kelvoDrawPageTexture(texture, vec4(x - 0.5f * w, y - 0.5f * h, x + 0.5f * w, y + 0.5f * h), vec4(0, 0, 1, 1),
                       vec4(1, 1, 1, alpha));
}

int kelvoPageTexturesRefused() { return s_kelvoPagesArt.numReported; }
