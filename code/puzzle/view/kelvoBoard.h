// The board view: how a level's board is laid out on screen and drawn, pass by
// pass, from the sprite atlases. The passes are kelvoGame operations (declared
// in kelvoGame.h, board renderer block); this header holds their constants and
// the read-only tables they draw from.
//
// Board metrics live in the game's `boardLayout` floats, in the order below, so
// that the rules (which read the cell size and the board origin) and the view
// agree on one record. The game's `boardRect` holds the screen rectangle the
// board was laid out in (x0, y0, x1, y1): the rules place droplet splashes as a
// fraction of it.
#pragma once

#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoTextureIds_gen.h"
#include "util/vector.h"

// ---- board metrics (indices into kelvoGame::boardLayout) ----------------------
enum {
  KELVOBOARD_CELL_W = 0,
  KELVOBOARD_CELL_H = 1,
  KELVOBOARD_SPRITE_W = 2,
  KELVOBOARD_SPRITE_H = 3,
  KELVOBOARD_X = 4,  // left and top of cell (0, 0)
  KELVOBOARD_Y = 5,
  KELVOBOARD_W = 6,
  KELVOBOARD_H = 7,
  KELVOBOARD_AREA_X = 8,  // the area around the board that the background fills
  KELVOBOARD_AREA_Y = 9,
  KELVOBOARD_AREA_W = 10,
  KELVOBOARD_AREA_H = 11,
  KELVOBOARD_AREA_SIZE_W = 12,
  KELVOBOARD_AREA_SIZE_H = 13,
};

// ---- cell-rectangle flags ------------------------------------------------------
enum {
  KELVOBOARD_RECT_CELL = 1,      // exactly one cell, not one sprite cell
  KELVOBOARD_RECT_CONVEYOR = 2,  // add the conveyor draw offset of the first cell
};

// ---- passes (also the blend mode) ---------------------------------------------
enum {
  KELVOBOARD_PASS_ALPHA = 2,
  KELVOBOARD_PASS_ADD = 3,
};

// ---- render modes of kelvoGame::render ------------------------------------------
enum {
  KELVOBOARD_MODE_FLOOR = 0,
  KELVOBOARD_MODE_BORDER = 1,
  KELVOBOARD_MODE_BOTH = 2,
};

// Vertex formats of the board's primitives.
#define KELVOBOARD_VF_ONE_TEX 0x45  // position, one texture set, colour
#define KELVOBOARD_VF_TWO_TEX 0x49  // position, two texture sets, colour

// A quads primitive holds at most this many vertices: the render layer joins
// quads with six indices each out of 4096. The passes split into several
// primitives of this size rather than write past it.
#define KELVOBOARD_MAX_PRIM_VERTICES 2728

// Sheets and textures the board draws from.
#define KELVOBOARD_SHEET_OBJECTS 0
#define KELVOBOARD_SHEET_PACK 1
#define KELVOBOARD_SHEET_SURROUND 8
#define KELVOBOARD_TEX_WHITE KELVOTEX_OPAQUE
#define KELVOBOARD_TEX_HINT_ARROW KELVOTEX_HINT_ARROW
#define KELVOBOARD_TEX_HINT_BOX KELVOTEX_HINT_BOX
#define KELVOBOARD_TEX_CIRCLE KELVOTEX_CIRCLE
#define KELVOBOARD_TEX_GLOW KELVOTEX_GLOW
#define KELVOBOARD_TEX_ART_TIME KELVOTEX_ART_TIME

// Secret levels always use these block frames.
#define KELVOBOARD_SECRET_FRAMES vec3(33.0f, 34.0f, 31.0f)

#define KELVOBOARD_NUM_MOTES 30
#define KELVOBOARD_NUM_EDGE_PHASES 16
#define KELVOBOARD_NUM_DRESSING_STYLES 6
#define KELVOBOARD_NUM_DRESSING_EDGES 32
#define KELVOBOARD_NUM_LOOKS 5

// Scene states the board layout and the prompts test.
#define KELVO_SCENE_LEVEL 3
#define KELVO_SCENE_LEVEL_ZOOMIN_SLOW 5

// ---- tables ---------------------------------------------------------------------

// What a looked object (hero, "evhe", ghost) is drawn with.
struct kelvoObjectLook {
  int sprite;
  int notShownSprite;  // -1 none
  int darkBodySprite;
  int darkGlowSprite;
  int fifthSprite;
};

struct kelvoMote {
  float x, y;
  float period;
  float timer;
};

struct kelvoDressingStyle {
  int sheet;
  vec4 colour;
  float swayAmplitude;  // times the sprite width
};

// Drawing values of a cell-animation kind.
struct kelvoCellAnimLook {
  float amplitude;
  float duration;
  bool overlay;  // the tile pass draws the cell additively too
};

extern const kelvoObjectLook g_objectLooks[KELVOBOARD_NUM_LOOKS];
extern const vec4 g_emitterColours[4];
extern const vec4 g_jubixColours[3];
extern kelvoMote g_motes[KELVOBOARD_NUM_MOTES];
extern const kelvoDressingStyle g_dressingStyles[KELVOBOARD_NUM_DRESSING_STYLES];
extern const int g_dressingEdges[KELVOBOARD_NUM_DRESSING_EDGES];
extern const float g_darkEdgePhases[KELVOBOARD_NUM_EDGE_PHASES];
extern const kelvoCellAnimLook g_cellAnimLooks[KELVOGAME_NUM_CELL_ANIMS];

// ---- helpers shared by the pass files ------------------------------------------

// Opens a quads primitive on a context for up to `quads` quads (at least one,
// at most what one primitive holds). 0 when it cannot open.
int kelvoBoardBeginQuads(rlContext* ctx, int quads, int vertexFormat);
// Makes room for one more quad: when the open primitive is full it is drawn
// and a new one opened with the same format and texture. False when no
// primitive is open.
bool kelvoBoardReserveQuad(rlContext* ctx);
// The surround tint of a stage (white outside stages 88..95).
vec4 kelvoBoardSurroundTint(int stage);
// How far, in cells, the board must move so that what the player sees of it
// (the box of its cells that are not background) sits in the middle of its
// map: levels are drawn on maps of the whole grid, a smaller board among
// background cells, often off to one side. (0, 0) for a board that fills its
// map or has no such cell.
vec2 kelvoBoardFrameShift(const kelvoMap* map);
// Draw values of an animation kind (zeros outside the table).
const kelvoCellAnimLook& kelvoBoardAnimLook(int kind);
