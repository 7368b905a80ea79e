// Headless play of one game with a fixed time step. The level tools, the
// tests and the benchmark all drive the simulation through these, so what
// they show is what the game does.
#pragma once

#include <string>

#include "puzzle/rules/kelvoGame.h"

// The longest a single move may take before the runner gives up waiting for
// the board to settle (seconds of game time).
#define KELVO_RUN_MAX_MOVE_SECONDS 120.0f
// The longest the intro may take before play begins.
#define KELVO_RUN_MAX_INTRO_SECONDS 10.0f

// Reads one map record from text into the level table's map of `level`, as a
// level with the given level flags and no linked level. False (with the
// reason) when the record is rejected.
bool kelvoRunLoadRecord(int level, const char* text, int flags, const char** reason = nullptr);

// One frame: the game becomes current and is ticked under a time step of dt.
void kelvoRunFrame(kelvoGame* game, float dt, bool inputAllowed, bool demo, bool replay);

// True when nothing on the board is still on its way: no object travels or
// passes through a portal, no matched object is fading, no exit or light show
// runs, no given move waits for a step and play has begun.
bool kelvoRunIsSettled(const kelvoGame* game);

// Sets up level `level` of stage `stage` in the game (slot 4, full screen),
// starts it and runs the intro until play begins. False when the level cannot
// be played.
bool kelvoRunStartLevel(kelvoGame* game, int level, int stage, float dt);

// Gives one move to the hero of a slot and runs frames until the board has
// settled or maxSeconds passed. Returns the frames run.
int kelvoRunMove(kelvoGame* game, int heroSlot, int direction, float dt,
                 float maxSeconds = KELVO_RUN_MAX_MOVE_SECONDS);

// Runs frames (no input) until the board has settled or maxSeconds passed.
int kelvoRunUntilSettled(kelvoGame* game, float dt, bool replay, float maxSeconds);

// Reads a move written SLOT:DIR, DIR one of U, R, D, L (upper or lower case).
bool kelvoRunParseMove(const char* text, int* heroSlot, int* direction);

// The name of a play state ("playing", "complete", ...).
const char* kelvoRunStateName(int state);

// A text picture of the game: every layer of the board, the objects, the
// state, the move count and the message.
std::string kelvoRunDescribe(const kelvoGame* game);
