// Checks of a played board written as short tokens, shared by the scenario tables:
//   pN=x,y      object N at x,y              oN=x,y   object N at x,y, active, in play
//   oN=out      object N out of play         oN=gone  object N no longer active
//   tX,Y=C      tile C at X,Y (through the layers)   lL:X,Y=C  tile C on layer L
//   heroes=N    heroes in play               pickups=N  pickups collected
#pragma once

#include <string>

class kelvoGame;

// Records a test failure for a token that does not hold. Returns false when the
// token is not one of the shared forms, so a caller can handle its own.
bool boardCheckToken(const kelvoGame& game, const std::string& token);

// Plays "SLOT:DIR ..." moves at a fixed step, each until the board settles;
// wrap in ASSERT_NO_FATAL_FAILURE.
void boardPlayScript(kelvoGame* game, const std::string& script, float dt);
// The end of a scenario: state name, move count and message.
void boardCheckEnd(const kelvoGame& game, const char* state, int moves, int message);
// A scenario's name as a test-parameter name (letters, digits and '_').
std::string boardParamName(const char* name);
