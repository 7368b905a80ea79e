// The pages that help with a level in play: the hint list (15) with the
// solution, the jewel's place and the portal's place, the purchase page (16)
// that counts the price off the token counter and restarts the level with the
// hint shown, and the clue page (54) with the level's objectives and a clue
// box rubbed clean to read the clue. Pages 54 and 15 share a tab bar in packs
// that have clues, and both belong to the in-level overlay family, so back
// from either returns to the page that opened them.
#pragma once

struct uiButton;

// Hint kinds (the game's hint modes).
enum {
  KELVO_HINT_KIND_SOLUTION = 0,
  KELVO_HINT_KIND_JEWEL = 2,
  KELVO_HINT_KIND_PORTAL = 3,
};

// Buttons of page 15.
enum {
  KELVO_HELP_BUTTON_SOLUTION_BUY = 3,
  KELVO_HELP_BUTTON_SOLUTION_USE = 4,
  KELVO_HELP_BUTTON_COINS = 8,
  KELVO_HELP_BUTTON_JEWEL_BUY = 10,
  KELVO_HELP_BUTTON_JEWEL_USE = 11,
  KELVO_HELP_BUTTON_PORTAL_BUY = 13,
  KELVO_HELP_BUTTON_PORTAL_USE = 14,
  KELVO_HELP_BUTTON_STORE_ITEM = 16,
};

// Buttons of page 54.
enum {
  KELVO_CLUE_BUTTON_HINTS = 7,
  KELVO_CLUE_BUTTON_BOX = 9,
};

// Sounds of the hint pages.
enum {
  KELVO_SOUND_HINT_UP = 14,
  KELVO_SOUND_CLUE_REVEAL = 53,
  KELVO_SOUND_DUST_PRESS = 59,
  KELVO_SOUND_DUST_DRAG = 60,
  KELVO_SOUND_DUST_REVEAL_LITE = 62,
};

// The clue box is rub surface 1.
#define KELVO_CLUE_RUB_SURFACE 1
// Seconds into page 16 at which the counter drops and the purchase is made.
#define KELVO_BUY_HINT_SHOWN_AT 1.0f
#define KELVO_BUY_HINT_SPEND_AT 2.0f

struct kelvoHelpPagesState {
  int hintPurchaseType;  // the kind page 16 is buying
  // Each of these happens once per visit of page 16, whatever the price.
  bool purchaseCounted;
  bool purchaseDone;
};


// paintBack of the pages shown over a level: header, dimmed level.
void kelvo_overlayDraw(bool live);

void kelvo_helpEnter();
void kelvo_helpTick(bool live);

void kelvo_buyHintEnter();
void kelvo_buyHintTick(bool live);
void kelvo_buyHintDraw(bool live);

void kelvo_clueEnter();
void kelvo_clueTick(bool live);

// Uses an owned hint (the level restarts with it) or goes to page 16 to buy
// it; refuses with a pulse of the token counter when the tokens are short.
void kelvoUseHint(int kind);
void kelvoSetupHintTabs();
int kelvoCountClueObjectives();
bool kelvoIsClueLayoutCompact();
// The text of objective row i for the given feature flags (inline icons kept
// as their codes).
const char* kelvoClueObjectiveText(int objective, int featureFlags);

bool kelvoDrawHelpIntroRow(uiButton* row);
bool kelvoDrawSolutionRowUnlocked(uiButton* row);
bool kelvoDrawSolutionRowLocked(uiButton* row);
bool kelvoDrawJewelHintRow(uiButton* row);
bool kelvoDrawPortalHintRow(uiButton* row);
bool kelvoDrawClueHeaderRow(uiButton* row);
bool kelvoDrawClueObjectiveRow(uiButton* row);
bool kelvoDrawClueBox(uiButton* button);
