// Records and hooks of the tile behaviours that sit beside the core of the
// puzzle: conveyors, switches and lanterns, sweets matching, ghost paths,
// keepsakes, dark levels and light, effect spawners, the game input and the
// debug solver. The level state (kelvoGame) embeds the records below; the
// behaviours themselves are kelvoGame operations declared in kelvoGame.h and
// defined in one source per family (kelvoConveyors, kelvoSwitches,
// kelvoSweets, kelvoGhosts, kelvoKeepsakes, kelvoLight, kelvoEffects).
#pragma once

#include <cstdint>

#include "util/vector.h"

#define KELVO_LIGHT_COLOURS 4
#define KELVO_LIGHT_KINDS 14
#define KELVO_TAVRIN_MAX_POINTS 30

// One board cell of light (dark levels).
struct kelvoLightCell {
  float phase;
  int32_t colourBits;
  int32_t kindBits;
  float value[KELVO_LIGHT_COLOURS][KELVO_LIGHT_KINDS];
};

// Light at one cell corner: [colour][0 horizontal beams, 1 vertical beams].
struct kelvoLightCorner {
  int32_t colourBits;
  float value[KELVO_LIGHT_COLOURS][2];
};

// One cell of the predicted ghost paths: a piece and its angle per class
// (0 plain ghosts, 1 ghosts carrying gold).
struct kelvoGhostPathCell {
  int piece[2];
  float angle[2];
};

// One cell of the conveyor grid.
struct kelvoConveyorCell {
  bool triggered;
  int dx, dy;
  int unused;
  float timer;
};

// One keepsake of a level: a picture under a dusty box.
struct kelvoTavrinPickup {
  int id;
  int sprite;
  int boxSprite;
  bool flipX;
  bool flipY;
  int cellX, cellY;
  bool collected;
  float timer;
  float alpha;
  float holdTimer;
  int numPoints;
  float sparkleTimer;
  vec2 points[KELVO_TAVRIN_MAX_POINTS];
};

// ---- game input hooks -------------------------------------------------------
void kelvoResetInput();
void kelvoInputMoveStarted();
void kelvoAnchorPointer();

// ---- debug solver hooks -----------------------------------------------------
// The solver is a development tool; outside it these have no effect.
bool kelvoSolverIsRunning();
int kelvoSolverGetMove();
void kelvoSolverNextStep();
void kelvoSolverMarkVisited(int x, int y);
void kelvoSolverResetVisited();
void kelvoSolverStop();
void kelvoSolverSolved();
