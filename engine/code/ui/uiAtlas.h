// UV cells (left, top, right, bottom) of the interface sprite textures: button
// bodies, tabs, slider, toggles, icon boxes and sprite-button frames.
#pragma once

#include "util/vector.h"

#define UI_NUM_ATLAS_CELLS 44

extern const vec4 g_uiAtlasCells[UI_NUM_ATLAS_CELLS];
