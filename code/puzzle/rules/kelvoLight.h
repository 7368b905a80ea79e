// Dark levels and light: the light colours and the kinds of light values that
// the light pass stores in a game's light grid for the board view to draw.
#pragma once

#include "util/vector.h"

// Light colours: the index of the beam colour table.
enum {
  KELVOLIGHT_NONE = 0,
  KELVOLIGHT_GOLD = 1,
  KELVOLIGHT_BLUE = 2,
  KELVOLIGHT_RED = 3,
};

// Kinds of stored light values (-1 only marks a cell lit in a colour).
enum {
  KELVOLIGHT_KIND_MARK = -1,
  KELVOLIGHT_KIND_VERTICAL = 0,
  KELVOLIGHT_KIND_HORIZONTAL = 1,
  KELVOLIGHT_KIND_END_DOWN = 2,
  KELVOLIGHT_KIND_END_UP = 3,
  KELVOLIGHT_KIND_END_RIGHT = 4,
  KELVOLIGHT_KIND_END_LEFT = 5,
  KELVOLIGHT_KIND_FACE_DOWN = 6,
  KELVOLIGHT_KIND_FACE_UP = 7,
  KELVOLIGHT_KIND_FACE_RIGHT = 8,
  KELVOLIGHT_KIND_FACE_LEFT = 9,
  KELVOLIGHT_KIND_PORTAL_IN = 10,  // 10..13: portal glows
};

// Thresholds of a light target: held, lit, fully lit.
#define KELVOLIGHT_GLIMMER 0.45f
#define KELVOLIGHT_LIT 0.6f
#define KELVOLIGHT_FULL 0.8f

// Beams grow this many cells per second.
#define KELVOLIGHT_BEAM_GROWTH 8.0f

// The reach of a dark carrier's beams.
#define KELVOLIGHT_REACH_DARK -2.0f

// Cell animation kind that holds a beam emitter tile's lit level.
#define KELVOLIGHT_EMITTER_ANIM 20

extern const vec4 g_kelvoBeamColours[4];
