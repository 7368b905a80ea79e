// Hooks of the debug solver. The tile behaviours have their own sources
// (kelvoConveyors, kelvoSwitches, kelvoSweets, kelvoGhosts, kelvoKeepsakes,
// kelvoLight, kelvoEffects) and the game input is kelvoInput.cpp.
#include "puzzle/kelvoRules.h"

// ===========================================================================
// Debug solver hooks
// ===========================================================================

bool kelvoSolverIsRunning() { return false; }
int kelvoSolverGetMove() { return -1; }
void kelvoSolverNextStep() {}
void kelvoSolverMarkVisited(int x, int y) {
  (void)x;
  (void)y;
}
void kelvoSolverResetVisited() {}
void kelvoSolverStop() {}
void kelvoSolverSolved() {}
