// The chapter tray: the chapter's painted box whose tray slides out with the
// chapter's four stages. Page 30 is the tray reached from the chapter select,
// page 31 the same tray after a played stage, which moves on by itself.
#pragma once

#include "util/vector.h"

#define KELVO_TRAY_NUM_POSITIONS 4
// Button ids of the tray pages.
#define KELVO_TRAY_BUTTON_SUMMARY 3
#define KELVO_TRAY_BUTTON_TRAY 5
#define KELVO_TRAY_BUTTON_STAGE 6
#define KELVO_TRAY_BUTTON_STATUS 10
// Seconds page 31 shows the tray before it moves on.
#define KELVO_TRAY_NEXT_WAIT 1.5f
// Profile flag: a chapter box has been uncovered; stages then open through
// the stage title layer.
#define KELVO_PROFILE_BOX_REVEALED 0x20000

extern const vec4 KELVO_CHAPTER_ITEM_UV[KELVO_TRAY_NUM_POSITIONS];
extern const vec4 KELVO_CHAPTER_STATUS_UV[KELVO_TRAY_NUM_POSITIONS];
extern const vec4 KELVO_CHAPTER_JEWEL_UV[KELVO_TRAY_NUM_POSITIONS];
extern const vec4 KELVO_CHAPTER_SUMMARY_UV;

struct kelvoTrayState {
  // The last stage opened from a tray went through the stage title layer.
  bool stageTitleShown;
};

// The stage title of the tray shows again on the next stage entered.
void kelvoTrayForgetStageTitle();

// Where the tray is drawn this frame: its rest rect T, the camera-anchored
// rect A, the animated rect R and the eased fade e.
struct kelvoTrayGeometry {
  vec4 rest;
  vec4 anchored;
  vec4 rect;
  float eased;
};
void kelvoGetTrayGeometry(bool squareShrinks, kelvoTrayGeometry* out);
// The same with the rest rect and the camera-anchored rect moved sideways
// (the box shakes as its dust comes off).
void kelvoGetTrayGeometryShifted(bool squareShrinks, float restShift, float anchoredShift, kelvoTrayGeometry* out);

void kelvoDrawChapterTrayImage(int row, float x0, float y0, float x1, float y1, float alpha);

// ---- pages 30 and 31 ------------------------------------------------------------
void kelvo_chapterTrayEnter();
void kelvo_chapterTrayTick(bool live);
void kelvo_chapterTrayNextEnter();
void kelvo_chapterTrayNextTick(bool live);
void kelvoDrawChapterTray(bool live);
