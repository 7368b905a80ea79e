// One reset for a fixture, instead of a list of module resets by hand: the
// game's modules as at a fresh start. Fixtures that change a content table row
// (a stage's price, a tier's flags) get the generated rows back from it too.
#pragma once

// The rules' side: the content tables as generated, the game state and its
// profiles, the services' record. For tests that link the rules alone.
void kelvoTestResetRules();
// The rules' side and the view's: the stage camera and its effects, the stage
// view and its game stack, the in-level header and the scenery backdrop. For
// tests that link the whole game.
void kelvoTestResetGame();
