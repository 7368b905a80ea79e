// The pages around the main menu: the fade from the loading screen into the
// first page (6) and the main menu itself (7, and 8 as a second id of it).
#pragma once

#define KELVO_NUM_PACK_MODE_ROWS 6
#define KELVO_PACK_MODE_INTS 13

// Per content pack: count, then four modes of {button id, string id, texture id}.
extern const int kelvoPackModes[KELVO_NUM_PACK_MODE_ROWS][KELVO_PACK_MODE_INTS];

// Main menu button ids.
enum {
  KELVO_MAINMENU_PLAY = 0,
  KELVO_MAINMENU_SETTINGS = 1,
  KELVO_MAINMENU_INFO = 2,
  KELVO_MAINMENU_REWARDS = 3,
  KELVO_MAINMENU_OTHER_TITLE = 7,
  KELVO_MAINMENU_SCENERY = 15,
  KELVO_MAINMENU_QUIT = 18,
};

extern float g_waitFade;
extern int g_menuTaps;
// The neon logo's flicker as last heard, and the seconds to its next buzz.
extern bool g_menuFlickerOn;
extern float g_menuFlickerTimer;

void kelvo_fadeEnter();
void kelvo_fadeTick(bool live);
void kelvo_fadeDraw(bool live);
void kelvo_mainMenuEnter();
void kelvo_mainMenuTick(bool live);
void kelvo_mainMenuDraw(bool live);
