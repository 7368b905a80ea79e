// The level in play (page 1) and its pause menu (page 2).
//
// Page 1 ticks the current pane's game, counts play time and offers the four
// header buttons (restart, pause, clue or skip, undo), which also answer to
// their keys and pad buttons; it shows the level's name for the first seconds.
// Page 2 lies over the dimmed level: resume, settings, help, rewards, change
// level, and the rating and store entries where they apply.
#pragma once

struct uiButton;

// Header buttons of page 1.
enum {
  KELVO_GAME_BUTTON_RESTART = 0,
  KELVO_GAME_BUTTON_PAUSE = 1,
  KELVO_GAME_BUTTON_CLUE = 8,
  KELVO_GAME_BUTTON_UNDO = 9,
};

// Buttons of page 2.
enum {
  KELVO_PAUSE_BUTTON_RESUME = 0,
  KELVO_PAUSE_BUTTON_SETTINGS = 1,
  KELVO_PAUSE_BUTTON_HELP = 2,
  KELVO_PAUSE_BUTTON_CHANGE_LEVEL = 3,
  KELVO_PAUSE_BUTTON_REWARDS = 4,
  KELVO_PAUSE_BUTTON_RATE = 5,
  KELVO_PAUSE_BUTTON_REMOVE_ADS = 6,
  KELVO_PAUSE_BUTTON_STORE = 8,
};

// Game actions these pages read.
enum {
  KELVO_ACTION_ACCEPT = 15,
  KELVO_ACTION_RESTART = 17,
  KELVO_ACTION_CLUE = 18,
  KELVO_ACTION_UNDO = 20,
  KELVO_ACTION_PAUSE = 21,
};

// Seconds the level's name stays up, and its fade in and out.
#define KELVO_LEVEL_TITLE_SECONDS 4.0f

void kelvo_gameEnter();
void kelvo_gameTick(bool live);
void kelvo_gameDraw(bool live);

void kelvo_pauseEnter();
void kelvo_pauseTick(bool live);
void kelvo_pauseDraw(bool live);

// Foreground hooks of the header buttons (the key or pad glyph of their action).
bool kelvoDrawRestartGlyph(uiButton* button);
bool kelvoDrawPauseGlyph(uiButton* button);
bool kelvoDrawClueGlyph(uiButton* button);
bool kelvoDrawUndoGlyph(uiButton* button);

// The level-name banner's alpha at a level-title timer value: fades in over the
// first second, holds, fades out over the last; 0 outside (0, 4].
float kelvoLevelTitleAlpha(float timer);
