// Whether a level's clue stays on the clue page's plate (page 54, uncovered), the
// way a player reads it: the clue's print is taken from the font layer's
// observer with the plate the page names for it, and checked as every other
// text of the text-fit walk is.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "textfit.h"

class e2eDriver;

// The levels of this edition whose clue page shows a clue (a secret level's
// page has no clue box), in level order.
std::vector<int> clueFitEditionLevels();

// Plays `level` from its stage and opens its clue page uncovered, faded in.
::testing::AssertionResult clueFitOpenPage(e2eDriver& d, int level);

// With a clue page open: `level` set up in the current pane under it and the
// page laid out again for it (its objective rows above the plate decide the
// plate's size), one frame drawn, and the prints of the level's clue it
// recorded (empty when it was not printed).
std::vector<textFitPrint> clueFitShowLevel(e2eDriver& d, textFitRecorder& recorder, int level);

// The ways the prints of a clue fail the plate, one per line: printed without
// a plate, out of it, cut by the screen, shrunk past reading. Empty when the
// clue fits.
std::string clueFitFailures(const std::vector<textFitPrint>& prints);
