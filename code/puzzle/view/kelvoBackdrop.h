// The painted panorama behind every menu and the stage window, drawn in
// pieces that scroll with the stage camera; the story edition's scenery and
// its end-scene reveal; the story timing constants the story pages share.
#pragma once

#include "util/vector.h"

#define KELVO_BACKDROP_PIECES 5
#define KELVO_BACKDROP_REF_W 480.0f
#define KELVO_BACKDROP_REF_H 320.0f
#define KELVO_STORY_END_TIME 19.0f  // 14 + 5
#define KELVO_STORY_TIME_1 36.0f  // 14 + 14 + 5 + 3
#define KELVO_STORY_TIME_2 43.0f  // 36 + 1 + 3 + 3
#define KELVO_STORY_LAYER_OFFSET -2.1f
// The second scenery row lies this many reference heights below the first.
#define KELVO_BACKDROP_ROW1_Y_OFFSET 1.05f

#define KELVO_TEX_FRONTEND_FLOOR 92
#define KELVO_TEX_MIDSCENE 94
#define KELVO_TEX_TIME_GLOW_MASK 161

// First pack-visual texture index of each piece set.
#define KELVO_BACKDROP_SET_A 15
#define KELVO_BACKDROP_SET_C 20
#define KELVO_BACKDROP_SET_B 25

extern const vec4 KELVO_BACKDROP_FILL_COLOUR;
extern const vec4 KELVO_BACKDROP_FLOOR_COLOUR;
extern const vec3 KELVO_STORY_CAMERA_POINTS[3];
// Piece offsets (units of 480 world units) and width scales.
extern const float KELVO_BACKDROP_PIECE_X[KELVO_BACKDROP_PIECES];
extern const float KELVO_BACKDROP_PIECE_WIDTH[KELVO_BACKDROP_PIECES];

struct kelvoBackdropPiece {
  int texture;  // -1 draws nothing
  vec4 colour;
  float widthScale;
  float heightScale;
  float xOffset;  // units of 480 world units
  float yOffset;  // units of 320 world units
  bool fillAbove;
  bool fillBelow;
  const vec4* clip;
  int mask;  // -1 none
};

struct kelvoSceneryLayerSet {
  int row;  // pack visuals row 0..3
  bool far;
  bool near;
  float yOffset;
  bool fillAbove;
  bool fillBelow;
  vec4 colour;
  bool alternative;  // set B instead of A
  const vec4* clip;
  int mask;
};

struct kelvoBackdropState {
  float fade;
  bool storyPlaying;  // a story sequence plays (set by the story pages)
};

extern kelvoBackdropState g_kelvoBackdrop;
extern float g_storyClock;  // seconds in the current story scene state
extern vec2 g_orbPosition;  // centre of the end-scene reveal, world units

void kelvoBackdropReset();
void kelvoBackdropTick();
void kelvoDrawBackdrop();
float kelvoGetBackdropFade();

// Where a piece lands on the screen and which part of its texture shows, before
// any clipping. False when no part of the texture is on screen.
bool kelvoBackdropPieceRect(const kelvoBackdropPiece& piece, vec4* rect, vec4* uv);
void kelvoDrawBackdropPiece(const kelvoBackdropPiece& piece);
void kelvoDrawSceneryLayers(const kelvoSceneryLayerSet& set);
void kelvoDrawStoryLayers(int row, bool far, bool near, float yOffset, const vec4& colour, const vec4* clip);
void kelvoDrawFullscreenPicture(int texture, float zoom);
void kelvoScaleRectAboutCentre(const vec4& rect, vec4* out, float factor);
bool kelvoStoryHidesBackdrop();
float kelvoMidsceneZoom();
float kelvoStoryEndGlowFade();
// The end-scene reveal's strength at a story clock time (0 hidden).
float kelvoEndSceneRevealAmount(float clock);
// The visuals rows the backdrop draws for the owned content, in drawing order;
// returns how many.
int kelvoBackdropRows(int contentFlags, bool classicMenu, int rows[3], bool* floorStrips);
