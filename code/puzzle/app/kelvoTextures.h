// The game's texture-definition table: every texture the game can draw, by id.
// The row index is the texture id; ids from KELVO_NUM_TEXTURE_DEFS up belong to
// the font pages.
#pragma once

#include "render/rltexture.h"

#define KELVO_NUM_TEXTURE_DEFS 570

// Content-mask bits tested against the wanted bits as three group masks: any of
// the pack bits, any of the platform bits, all of the feature bits.
#define KELVO_TEXMASK_ALL_RUNS 0x1
#define KELVO_TEXMASK_PACKS 0x40486
#define KELVO_TEXMASK_PLATFORMS 0xB860
#define KELVO_TEXMASK_FEATURES 0x4318
#define KELVO_TEXMASK_MAKING_OF 0x100
#define KELVO_TEXMASK_KOREAN 0x200
#define KELVO_TEXMASK_WARMUP_1 0x10000
#define KELVO_TEXMASK_WARMUP_2 0x20000

extern const rlTextureDef g_textureDefs[KELVO_NUM_TEXTURE_DEFS];
