// Page 32: a new chapter's box under dust. The player rubs the dust off (or,
// with keys or a pad, presses accept on the box), the box shakes, its tray
// slides out and the chapter's tray page takes over. The profile then counts
// the box as uncovered, and the save keeps it.
#pragma once

// Button 0 covers the box: the target of the accept action.
#define KELVO_REVEAL_BUTTON_BOX 0

enum {
  KELVO_REVEAL_WAITING = 0,  // for the page transition
  KELVO_REVEAL_RUBBING = 1,
  KELVO_REVEAL_UNCOVERED = 2,
  KELVO_REVEAL_OPENING = 3,  // the tray slides out
};

struct kelvoRevealState {
  int state;
  // Seconds in the current state.
  float timer;
};

// The reveal page's record, for its readers outside the page.
const kelvoRevealState& kelvoGetRevealState();

void kelvo_chapterRevealEnter();
void kelvo_chapterRevealTick(bool live);
void kelvoDrawChapterReveal(bool live);
