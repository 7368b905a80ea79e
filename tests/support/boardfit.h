// Boards of other sizes than the shipped levels' (all 17 x 10), put into a
// stage's panes, and the cell rectangles of a board as its last draw laid it
// out: shared by the checks that whole boards fit the screen.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/vector.h"

class kelvoGame;
class e2eDriver;

// The screen shapes a whole board must fit: the 16:9 windows and the
// fullscreen 16:10 and 4:3 shapes.
struct boardFitShape {
  int width, height;
  bool fullscreen;
};
extern const boardFitShape BOARD_FIT_SHAPES[5];
std::string boardFitShapeName(const ::testing::TestParamInfo<boardFitShape>& info);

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

// Starts the game on the shape with the given back end (an e2eBackendKind),
// waits for the main menu and installs the fixtures into the stage.
::testing::AssertionResult boardFitStart(e2eDriver& d, const boardFitShape& shape, int backend, int stage);

// Marks the stage's other levels finished, so that finishing the shipped
// level solves the stage.
void boardFitFinishOtherPanes(int stage);

// One rectangle per cell (one cell's size, no sprite overhang), row by row.
std::vector<vec4> boardFitCells(const kelvoGame* game);
// The cells on the board's edge: its border.
std::vector<vec4> boardFitBorderCells(const kelvoGame* game);
// The box of a board's frame: the cells that are not background. A board
// smaller than its map lies in background, and its frame is the box's edge.
void boardFitFrame(const kelvoGame* game, int* x0, int* y0, int* x1, int* y1);
