// Boards of other sizes than the shipped levels' (all 17 x 10), put into a
// stage's panes, and the cell rectangles of a board as its last draw laid it
// out: shared by the checks that whole boards fit the screen.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/vector.h"

class kelvoGame;

struct boardFitSize {
  int width, height;
};
// The boards put into panes 1, 2 and 3; pane 0 keeps its shipped level, a
// walled 17 x 10 board with a stored solution.
extern const boardFitSize BOARD_FIT_FIXTURES[3];
#define BOARD_FIT_SHIPPED_PANE 0

// A walled board of w x h cells with one hero and one drop, as a level record.
std::string boardFitWalledBoard(int w, int h);
// Loads the fixtures into the stage's last three levels and unlocks all four
// (the map library is read afresh at every start).
::testing::AssertionResult boardFitInstallFixtures(int stage);

// One rectangle per cell (one cell's size, no sprite overhang), row by row.
std::vector<vec4> boardFitCells(const kelvoGame* game);
// The cells on the board's edge: its border.
std::vector<vec4> boardFitBorderCells(const kelvoGame* game);
