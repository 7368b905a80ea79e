// The game's pages: one row per page, giving its id and its traits, the things
// the layers below the pages ask about a page without knowing it. What a page
// does (its enter, tick and draw callbacks) is the pages' own table,
// kelvoPageDefs in pages/kelvoPages.cpp, in the same order. The ids and the
// traits sit with the rules, the lowest layer that reads them (the
// level-completed handler opens the result page, the header counters ask for
// a selection page); the view, the application and the pages read the same
// rows, so a new page is this row, its row of callbacks and its own file.
#pragma once

// How the stage camera moves when a page becomes current.
enum {
  KELVO_PAGE_CAMERA_STAY,         // stays where it is
  KELVO_PAGE_CAMERA_CUT,          // jumps to the preset at once
  KELVO_PAGE_CAMERA_MENU,         // a menu scene: eases to the preset, if any
  KELVO_PAGE_CAMERA_LEVEL,        // onto the current level's pane
  KELVO_PAGE_CAMERA_FIRST_START,  // a menu scene with the header while the
                                  // first start asks for a language, else stays
};

// The camera presets a page moves to (set up per pack by the view).
enum {
  KELVO_CAMERA_PRESET_NONE = -1,
  KELVO_CAMERA_PRESET_MENU = 0,
  KELVO_CAMERA_PRESET_END = 1,
  KELVO_CAMERA_PRESET_MAP = 2,
  KELVO_CAMERA_PRESET_MAP_AFTER_STAGE = 3,
  KELVO_CAMERA_PRESET_CREDITS = 4,
  KELVO_CAMERA_PRESET_CHAPTERS = 5,
};

// What a page does with the in-level header.
enum {
  KELVO_PAGE_HEADER_KEEP,  // leaves its target alone
  KELVO_PAGE_HEADER_HIDE,  // slides it away
  KELVO_PAGE_HEADER_SHOW,  // slides it in
};

// The page groups the view and the saves ask about.
enum {
  KELVO_PAGE_GROUP_NONE,
  KELVO_PAGE_GROUP_OPTIONS,   // the option pages
  KELVO_PAGE_GROUP_REWARDS,   // the award and reward tabs
  KELVO_PAGE_GROUP_GAMEPLAY,  // a level and the pages over it
};

// Columns after the id and its number:
//   camera, preset, head    what the camera and the header do on entry
//   a  ambient: the drifting menu particles show
//   l  level play: a selection menu under which the stage view plays level art,
//      where the header shows its counters
//   f  the platform shows its page flag
//   s  a submenu a level can open: opened from a level, the camera stays on the
//      level whatever the row says
//   q  quiet: a save notice waits until the page is left
//   group                   the page group
// clang-format off
#define KELVO_PAGE_ROWS(X) \
  /* id               nr  camera       preset    head  a  l  f  s  q  group */  \
  X(NONE,             0,  STAY,        NONE,     KEEP, 0, 0, 0, 0, 1, NONE)     \
  X(GAME,             1,  LEVEL,       NONE,     KEEP, 0, 0, 1, 0, 0, GAMEPLAY) \
  X(PAUSEMENU,        2,  LEVEL,       NONE,     KEEP, 0, 0, 0, 0, 0, GAMEPLAY) \
  X(LEVELCOMPLETE,    3,  LEVEL,       NONE,     KEEP, 0, 0, 1, 0, 0, GAMEPLAY) \
  X(STAGECOMPLETE,    4,  STAY,        NONE,     KEEP, 0, 0, 1, 0, 0, NONE)     \
  X(UNUSED5,          5,  STAY,        NONE,     KEEP, 0, 0, 0, 0, 0, NONE)     \
  X(FADE,             6,  CUT,         MENU,     HIDE, 0, 0, 0, 0, 1, NONE)     \
  X(MAINMENU,         7,  MENU,        MENU,     HIDE, 1, 1, 0, 0, 0, NONE)     \
  X(MAINMENU2,        8,  MENU,        MENU,     HIDE, 1, 1, 0, 0, 0, NONE)     \
  X(LEVELSELECT,      9,  MENU,        NONE,     SHOW, 1, 1, 0, 0, 0, NONE)     \
  X(LEVELSELECTNEXT,  10, MENU,        NONE,     SHOW, 1, 0, 1, 0, 0, NONE)     \
  X(STAGE,            11, STAY,        NONE,     SHOW, 0, 0, 0, 0, 0, NONE)     \
  X(SETTINGMENU,      12, STAY,        NONE,     KEEP, 0, 0, 0, 1, 0, OPTIONS)  \
  X(SWITCHPROFILE,    13, STAY,        NONE,     KEEP, 0, 0, 0, 1, 0, OPTIONS)  \
  X(CLEARPROFILE,     14, STAY,        NONE,     KEEP, 0, 0, 0, 1, 0, NONE)     \
  X(HELPMENU,         15, LEVEL,       NONE,     KEEP, 0, 0, 0, 0, 0, GAMEPLAY) \
  X(BUYHINT,          16, LEVEL,       NONE,     KEEP, 0, 0, 1, 0, 0, NONE)     \
  X(CREDITS,          17, MENU,        CREDITS,  HIDE, 0, 0, 0, 0, 0, NONE)     \
  X(AWARDS,           18, MENU,        MENU,     HIDE, 0, 0, 0, 1, 0, REWARDS)  \
  X(ENDPICTURE,       19, MENU,        END,      HIDE, 0, 0, 1, 0, 1, NONE)     \
  X(EMPTY,            20, STAY,        NONE,     KEEP, 0, 0, 0, 0, 0, NONE)     \
  X(LINKPROMPT,       21, LEVEL,       NONE,     KEEP, 0, 0, 1, 0, 0, NONE)     \
  X(SOCIALPROMPT,     22, LEVEL,       NONE,     KEEP, 0, 0, 1, 0, 0, NONE)     \
  X(RATE,             23, LEVEL,       NONE,     KEEP, 0, 0, 1, 0, 0, NONE)     \
  X(UNUSED24,         24, STAY,        NONE,     KEEP, 0, 0, 0, 0, 0, NONE)     \
  X(PACKMODES,        25, STAY,        NONE,     KEEP, 0, 0, 0, 0, 0, NONE)     \
  X(INFOMENU,         26, MENU,        MENU,     HIDE, 0, 0, 0, 0, 0, NONE)     \
  X(GALLERY,          27, STAY,        NONE,     KEEP, 0, 0, 0, 0, 0, NONE)     \
  X(LANGUAGE,         28, FIRST_START, NONE,     SHOW, 0, 0, 0, 1, 1, NONE)     \
  X(CHAPTERSELECT,    29, MENU,        CHAPTERS, SHOW, 1, 1, 0, 0, 0, NONE)     \
  X(CHAPTERTRAY,      30, MENU,        MAP,      SHOW, 1, 1, 0, 0, 0, NONE)     \
  X(CHAPTERTRAYNEXT,  31, MENU,        MAP,      SHOW, 1, 0, 0, 0, 0, NONE)     \
  X(CHAPTERREVEAL,    32, MENU,        MAP,      SHOW, 1, 0, 0, 0, 0, NONE)     \
  X(REWARDS,          33, MENU,        MENU,     HIDE, 0, 0, 0, 1, 0, REWARDS)  \
  X(REWARDSBLANK,     34, MENU,        MENU,     HIDE, 0, 0, 0, 1, 0, NONE)     \
  X(REWARDSTAB,       35, MENU,        MENU,     HIDE, 0, 0, 0, 1, 0, REWARDS)  \
  X(STORE,            36, MENU,        MENU,     HIDE, 0, 0, 0, 1, 0, NONE)     \
  X(LEADERBOARDSHARE, 37, STAY,        NONE,     KEEP, 0, 0, 0, 0, 0, NONE)     \
  X(WEBVIEW,          38, STAY,        NONE,     KEEP, 0, 0, 0, 0, 0, NONE)     \
  X(GAMEOPTIONS,      39, STAY,        NONE,     KEEP, 0, 0, 0, 1, 0, OPTIONS)  \
  X(AUDIOOPTIONS,     40, STAY,        NONE,     KEEP, 0, 0, 0, 1, 0, OPTIONS)  \
  X(STAGETITLE,       41, STAY,        NONE,     KEEP, 0, 0, 0, 0, 0, NONE)     \
  X(LEADERBOARD1,     42, STAY,        NONE,     KEEP, 0, 0, 0, 0, 0, NONE)     \
  X(LEADERBOARD2,     43, STAY,        NONE,     KEEP, 0, 0, 0, 0, 0, NONE)     \
  X(LEADERBOARD3,     44, STAY,        NONE,     KEEP, 0, 0, 0, 0, 0, NONE)     \
  X(CHAPTERSELECT2,   45, MENU,        CHAPTERS, SHOW, 0, 1, 0, 0, 0, NONE)     \
  X(EMPTYOVERLAY,     46, LEVEL,       NONE,     KEEP, 0, 0, 0, 0, 0, NONE)     \
  X(EDITIONLINK,      47, STAY,        NONE,     KEEP, 0, 0, 0, 0, 0, NONE)     \
  X(LEADERBOARDVIEW,  48, STAY,        NONE,     KEEP, 0, 0, 0, 0, 0, NONE)     \
  X(LEADERBOARDVIEW2, 49, STAY,        NONE,     KEEP, 0, 0, 0, 0, 0, NONE)     \
  X(DISPLAYOPTIONS,   50, STAY,        NONE,     KEEP, 0, 0, 0, 1, 0, OPTIONS)  \
  X(STORYINTRO,       51, CUT,         MENU,     HIDE, 0, 0, 0, 0, 1, NONE)     \
  X(STORYMIDPOINT,    52, STAY,        NONE,     HIDE, 0, 0, 0, 0, 1, NONE)     \
  X(STORYENDING,      53, STAY,        NONE,     HIDE, 0, 0, 0, 0, 1, NONE)     \
  X(CLUE,             54, LEVEL,       NONE,     KEEP, 0, 0, 0, 0, 0, GAMEPLAY) \
  X(CUTSCENES,        55, STAY,        NONE,     KEEP, 0, 0, 0, 0, 0, NONE)     \
  X(CONTROLOPTIONS,   56, STAY,        NONE,     KEEP, 0, 0, 0, 1, 0, OPTIONS)  \
  X(CONTROLLIST,      57, STAY,        NONE,     KEEP, 0, 0, 0, 1, 0, OPTIONS)  \
  X(REWARDSTAB2,      58, MENU,        MENU,     HIDE, 0, 0, 0, 1, 0, NONE)     \
  X(UNUSED59,         59, STAY,        NONE,     KEEP, 0, 0, 0, 0, 0, NONE)     \
  X(COINSTORE,        60, MENU,        MENU,     HIDE, 0, 0, 0, 1, 0, NONE)     \
  X(OTHEREDITIONS,    61, STAY,        NONE,     KEEP, 0, 0, 0, 0, 0, NONE)     \
  X(OPTIONSSUB,       62, STAY,        NONE,     KEEP, 0, 0, 0, 1, 0, NONE)     \
  X(ADVERT,           63, LEVEL,       NONE,     KEEP, 0, 0, 0, 0, 0, NONE)     \
// clang-format on

#define KELVO_PAGE_ID(id, nr, camera, preset, header, a, l, f, s, q, group) KELVO_PAGE_##id = nr,
#define KELVO_PAGE_ONE(id, nr, camera, preset, header, a, l, f, s, q, group) +1
enum {
  KELVO_PAGE_ROWS(KELVO_PAGE_ID)
  KELVO_PAGE_NUM = 0 KELVO_PAGE_ROWS(KELVO_PAGE_ONE),
};
#undef KELVO_PAGE_ID
#undef KELVO_PAGE_ONE

struct kelvoPageTraits {
  const char* name;  // the id without its prefix, for logs and tests
  signed char camera;
  signed char preset;
  signed char header;
  signed char group;
  bool ambient;
  bool levelPlay;
  bool platformFlag;
  bool submenu;
  bool quiet;
};

// The traits of a page; a page outside the table has blank traits and the name
// "?".
const kelvoPageTraits& kelvoGetPageTraits(int page);
// The page's name, "?" outside the table.
const char* kelvoGetPageName(int page);
