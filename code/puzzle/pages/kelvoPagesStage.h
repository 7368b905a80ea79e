// The stage page (11): the four live panes of the stage view, one button per
// pane, and the way back to the tray or the map.
#pragma once

// Button ids: 0 back, 1..4 the panes.
#define KELVO_STAGE_PAGE_FIRST_PANE_BUTTON 1
// Seconds into the page's transition at which the panes start playing.
#define KELVO_STAGE_PANES_START 0.5f
#define KELVO_STAGE_LOCKED_PANE_ALPHA 0.45f

void kelvo_stageEnter();
void kelvo_stageTick(bool live);
void kelvo_stageDraw(bool live);
