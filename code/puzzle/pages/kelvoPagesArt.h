// Pictures the rarely shown pages draw. Several of those pages belong to other
// editions and content packs whose textures this edition's run never loads:
// drawing such a texture would stop the renderer, so these helpers draw only
// loaded textures, and log each missing one once per run.
#pragma once

#include "util/vector.h"

#define KELVO_PAGES_ART_MAX_TEXTURES 600

struct kelvoPagesArtState {
  bool reported[KELVO_PAGES_ART_MAX_TEXTURES];
  int numReported;
};


// True when the texture can be drawn now; the first refusal of each texture
// is logged.
bool kelvoPageTextureReady(int texture);
void kelvoDrawPageTexture(int texture, const vec4& rect, const vec4& uv, const vec4& colour);
void kelvoDrawPageTextureCentred(int texture, float alpha, float x, float y, float w, float h);
// Textures refused so far (each counted once).
int kelvoPageTexturesRefused();
