// Notices that tell the player when progress is not being kept: a save that
// failed, saves whose content is damaged and were kept aside, saves that are
// there but could not be read at all (a folder or file the player may not
// read, a disk error), and saves of a newer version that this one leaves
// alone. Each kind is told once per run of
// the program, in a popup with one button, at the first calm moment on a menu
// page (never over the loading screens, a level in play, a story scene or a
// page transition, and never in place of another open overlay). A save that
// fails again after its popup is told on the header's message line, which
// does not stop play.
#pragma once

enum {
  KELVO_NOTICE_NEWER_SAVE,            // a newer version's save is kept; this version saves beside it
  KELVO_NOTICE_NEWER_SAVES_ONLY,      // both slots hold a newer version's saves: nothing can be saved
  KELVO_NOTICE_SAVES_UNREADABLE,      // nothing could be read; the damaged files were kept aside
  KELVO_NOTICE_SAVES_OUT_OF_REACH,    // saves there could not be read: a fresh start, nothing saved in this run
  KELVO_NOTICE_SAVE_OUT_OF_REACH,     // one save could not be read: play goes on from another, that one is left
  KELVO_NOTICE_SAVE_FAILED,           // a save did not reach the disk
  KELVO_NOTICE_NUM,
};

// String ids of the notices' texts.
#define KELVO_TEXT_SAVE_FAILED 1385  // "Progress cannot be saved: %s."
#define KELVO_TEXT_REASON_DISK_FULL 1386
#define KELVO_TEXT_REASON_READ_ONLY 1387
#define KELVO_TEXT_REASON_NOT_A_FOLDER 1388
#define KELVO_TEXT_REASON_NOT_WRITTEN 1389
#define KELVO_TEXT_SAVES_UNREADABLE 1390
#define KELVO_TEXT_NEWER_SAVE 1391
#define KELVO_TEXT_NEWER_SAVES_ONLY 1392
#define KELVO_TEXT_SAVES_UNREADABLE_LEFT 1393  // the damaged files could not be renamed
#define KELVO_TEXT_SAVES_OUT_OF_REACH 1437
#define KELVO_TEXT_SAVE_OUT_OF_REACH 1438
#define KELVO_TEXT_REASON_FOLDERS 1452  // folders take both save files' names (the two names follow)

// Asks for a notice of that kind; error (an errno value) says why a save
// failed, or why damaged saves could not be kept aside under other names. A
// kind already asked for in this run is not asked for again; a failed save
// after the popup told of one goes to the header's message line instead.
void kelvoSaveNoticeRaise(int kind, int error = 0);
// Every loaded frame: opens the next notice asked for once the moment is calm.
void kelvoSaveNoticeTick();
// Whether a notice of that kind was asked for and is still to be shown.
bool kelvoSaveNoticePending(int kind);
// The text a notice of that kind shows, in the current language.
const char* kelvoSaveNoticeText(int kind);
// The text id of the reason a save failed with that errno value.
int kelvoSaveNoticeReasonText(int error);
// Forgets every notice asked for or shown: the start of a new run.
void kelvoSaveNoticeReset();
