// One reset for a fixture, instead of a list of module resets by hand: the
// game's modules as at a fresh start. Fixtures that change a content table row
// (a stage's price, a tier's flags) get the generated rows back from it too.
#pragma once

#include "puzzle/rules/kelvoContent.h"

// The rules' side: the content tables as generated, the game state and its
// profiles, the services' record. For tests that link the rules alone.
void kelvoTestResetRules();
// A fixture that changes a content table row changes it in the table these
// return: the first call after a reset points the game's table at a writable
// copy of the generated rows; kelvoTestResetRules() points it back.
kelvoContentPack* kelvoTestContentPacks();
kelvoTierInfo* kelvoTestTiers();
kelvoStageInfo* kelvoTestStages();
kelvoEditionInfo* kelvoTestEditions();
// The rules' side and the view's: the stage camera and its effects, the stage
// view and its game stack, the in-level header and the scenery backdrop. For
// tests that link the whole game.
void kelvoTestResetGame();
// Every level's map (cells allocated) read from a record of the reset board,
// 17 x 10 of background: a level the stage flows may enter, as every level of
// a pack the game has read.
void kelvoTestGiveEveryLevelABoard();
