// The map of a map pack (page 9): one row per tier with the framed paintings
// of its stages and, for some tiers, a plaque with the tier's name and medal,
// scrolled by rows; and the same map entered after a finished stage (page 10),
// which scrolls to the stage's tier and moves on by itself.
#pragma once

#include "util/vector.h"

// Button ids of page 9 (page 10 has none).
enum {
  KELVO_LEVELSELECT_BUTTON_PROGRESS = 5,
  KELVO_LEVELSELECT_BUTTON_STORE = 6,
  KELVO_LEVELSELECT_FIRST_STAGE_BUTTON = 7,   // + stage
  KELVO_LEVELSELECT_FIRST_TIER_BUTTON = 103,  // + tier
};

// Seconds page 10 shows the map before it moves on.
#define KELVO_LEVELSELECT_NEXT_DELAY 1.5f

// The scroll geometry of the map for the camera preset's zoom: the height of
// one tier row on screen, the rows that fit under the header, and the rows
// the map may start at (minRow..maxRow, from the pack's camera range).
struct kelvoLevelSelectRows {
  float rowHeight;
  int visible;
  int minRow;
  int maxRow;
};
kelvoLevelSelectRows kelvoGetLevelSelectRows(int preset);

// Sets the map's scrolling from the profile's tierScrolledTo, held to the rows
// the map can show.
void kelvoSetupLevelSelectScroll();

void kelvo_levelSelectEnter();
void kelvo_levelSelectTick(bool live);
void kelvo_levelSelectNextEnter();
void kelvo_levelSelectNextTick(bool live);
// Also called with true by the pages that show the map under them.
void kelvo_levelSelectDraw(bool live);

// mode -1 both, 0 the painting only, 1 the frame only.
void kelvoDrawStagePainting(int mode, int atlas, int stage, float px0, float py0, float px1, float py1, float fx0,
                            float fy0, float fx1, float fy1, const vec4& colour, float alpha);
void kelvoDrawStagePaintingAt(int atlas, int stage, float cx, float cy, float w, float h, float alpha);
