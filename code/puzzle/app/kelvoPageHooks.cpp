// PLACEHOLDERS: what the stage view, its camera, the header and the unlock
// dialogs need from the pages, the store and the awards, until those modules
// are built. Each is a weak definition so that the real one, once it exists anywhere in the program, replaces it
// without touching this file; the answers are the quiet ones (nothing owned,
// no toast, nothing shown).
#include <cstddef>

#include "puzzle/view/kelvoStage.h"

#define KELVO_PLACEHOLDER __attribute__((weak))
