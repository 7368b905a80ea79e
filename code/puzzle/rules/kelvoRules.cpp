// The rules' shared declarations (kelvoRules.h). The debug solver's hooks live
// in kelvoSolver.cpp. The tile behaviours have their own sources
// (kelvoConveyors, kelvoSwitches, kelvoSweets, kelvoGhosts, kelvoKeepsakes,
// kelvoLight, kelvoEffects) and the game input is kelvoInput.cpp.
#include "puzzle/rules/kelvoRules.h"
