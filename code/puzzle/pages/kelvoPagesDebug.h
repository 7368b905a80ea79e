// Developer tools for content checks. No input of the game reaches them: they
// are called by tests and by developer hooks only.
#pragma once

// Makes `level` current in the profile's current stage and restarts the
// current pane's game on it at once. With resetStage the stage's panes are
// set up again, the stage's paintings are loaded now, the level page is entered
// without a transition and the board shows at once. False (and logged) for a
// level outside the table or without a profile.
bool kelvoDebugPlayLevel(int level, bool resetStage);
