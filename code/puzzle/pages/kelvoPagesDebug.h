// Developer tools for content checks. No input of the game reaches them: they
// are called by tests and by developer hooks only.
#pragma once

// Bound on the textures one synchronous group load takes in.
#define KELVO_DEBUG_MAX_SYNC_LOADS 600
// Texture group of the stage paintings and the played level's art.
#define KELVO_DEBUG_LEVEL_TEXTURE_GROUP 5

// Makes `level` current in the profile's current stage and restarts the
// current pane's game on it at once. With resetStage the stage's panes are
// set up again, the level art is loaded now, the level page is entered
// without a transition and the board shows at once. False (and logged) for a
// level outside the table or without a profile.
bool kelvoDebugPlayLevel(int level, bool resetStage);
