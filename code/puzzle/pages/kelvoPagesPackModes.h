// The map packs' own pages around the main menu: the mode book of packs that
// can be played several ways (25) and the picture shown once a map pack is
// finished, before the credits (19).
#pragma once

// Button ids of the mode book are the mode records' own (1 tutorial, 2 play,
// 3 the other pack, 4 the edition link); 0 is back.
enum {
  KELVO_PACKMODE_TUTORIAL = 1,
  KELVO_PACKMODE_PLAY = 2,
  KELVO_PACKMODE_OTHER_PACK = 3,
  KELVO_PACKMODE_EDITION_LINK = 4,
  KELVO_ENDPICTURE_BUTTON_SCREEN = 0,
};

// Modes the book offers for a pack: its table count, at most 2 while cross
// promotion is off.
int kelvoPackModeCount(int pack);

void kelvo_packModesEnter();
void kelvo_packModesTick(bool live);
void kelvo_packModesDraw(bool live);
void kelvo_endPictureEnter();
void kelvo_endPictureTick(bool live);
void kelvo_endPictureDraw(bool live);
