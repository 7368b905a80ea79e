#include "puzzle/app/kelvoSaveNotice.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "engine/engine.h"
#include "puzzle/app/kelvoLoading.h"
#include "puzzle/app/kelvoSave.h"
#include "puzzle/rules/kelvoPageIds.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoTextureIds_gen.h"
#include "puzzle/view/kelvoCamera.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/view/kelvoStage.h"
#include "ui/ui.h"
#include "ui/uipopup.h"
#include "util/str_util.h"

#define NOTICE_TEXT_OK 655
// How long the header's message line tells of a save that failed again.
#define NOTICE_LINE_SECONDS 6.0f
#define NOTICE_ICON_SAVE KELVOTEX_ICON_SAVE  // icon_save

// Pages a notice never opens over: nothing shown yet, the fade from the
// loading screen, the language page of a first start (the player has not
// chosen the language the notice would be in), the end picture and the story
// scenes, which play out by themselves.

static struct {
  bool raised[KELVO_NOTICE_NUM];  // asked for in this run (shown or not)
  bool pending[KELVO_NOTICE_NUM];
  int error[KELVO_NOTICE_NUM];  // what went wrong, as an errno value (0 nothing known)
} s_notice;

void kelvoSaveNoticeRaise(int kind, int error) {
  if (kind < 0 || kind >= KELVO_NOTICE_NUM) return;
  if (s_notice.raised[kind]) {
    // One popup a run is enough to explain; every later failed save is still
    // told, on the header's message line, so that play goes on and no
    // progress is lost without a word.
    if (kind == KELVO_NOTICE_SAVE_FAILED && !s_notice.pending[kind]) {
      s_notice.error[kind] = error;
      const char* text = kelvoSaveNoticeText(kind);
      engineLog("Notice line: %s\n", text);
      kelvoHudSetCustomText(text, NOTICE_LINE_SECONDS);
    }
    return;
  }
  s_notice.raised[kind] = true;
  s_notice.pending[kind] = true;
  s_notice.error[kind] = error;
}

bool kelvoSaveNoticePending(int kind) { return kind >= 0 && kind < KELVO_NOTICE_NUM && s_notice.pending[kind]; }

void kelvoSaveNoticeReset() { s_notice = {}; }

int kelvoSaveNoticeReasonText(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return KELVO_TEXT_REASON_DISK_FULL;
    case EROFS:
    case EACCES:
    case EPERM:
      return KELVO_TEXT_REASON_READ_ONLY;
    case ENOTDIR:
      return KELVO_TEXT_REASON_NOT_A_FOLDER;
    case EISDIR:
      return KELVO_TEXT_REASON_FOLDERS;
    default:
      return KELVO_TEXT_REASON_NOT_WRITTEN;
  }
}

// A save file's name as the player sees it in the savegame folder.
static std::string noticeSaveFileName(int slot) {
  const char* path = kelvoGetStateFilePath(engineGetShortName(), KELVO_SAVE_EXTENSION, KELVO_SAVE_VERSION, slot);
  const char* name = strrchr(path, '/');
  return name ? name + 1 : path;
}

// Why a save failed, in words the player can act on: where folders stand in
// the save files' places, their names, so that one can be moved away.
static const char* noticeReason(int error) {
  const int reason = kelvoSaveNoticeReasonText(error);
  if (reason != KELVO_TEXT_REASON_FOLDERS) return strGet(reason);
  const std::string first = noticeSaveFileName(0), second = noticeSaveFileName(1);
  return strFormat(strGet(reason), "ss", first.c_str(), second.c_str());
}

const char* kelvoSaveNoticeText(int kind) {
  switch (kind) {
    case KELVO_NOTICE_NEWER_SAVE:
      return strGet(KELVO_TEXT_NEWER_SAVE);
    case KELVO_NOTICE_NEWER_SAVES_ONLY:
      return strGet(KELVO_TEXT_NEWER_SAVES_ONLY);
    case KELVO_NOTICE_SAVES_UNREADABLE:
      return strGet(s_notice.error[kind] ? KELVO_TEXT_SAVES_UNREADABLE_LEFT : KELVO_TEXT_SAVES_UNREADABLE);
    case KELVO_NOTICE_SAVES_OUT_OF_REACH:
      return strGet(KELVO_TEXT_SAVES_OUT_OF_REACH);
    case KELVO_NOTICE_SAVE_OUT_OF_REACH:
      return strGet(KELVO_TEXT_SAVE_OUT_OF_REACH);
    case KELVO_NOTICE_SAVE_FAILED:
      return strFormat(strGet(KELVO_TEXT_SAVE_FAILED), "s", noticeReason(s_notice.error[kind]));
    default:
      return "";
  }
}

// A menu page at rest: shown whole, taking input, with nothing over it.
static bool noticeMomentIsCalm() {
  if (g_kelvoState.loadingStage != KELVO_LOADING_DONE) return false;
  if (uiPopupIsOpen() || !uiTakesInput() || uiGetTransitionFade() < 1.0f) return false;
  if (kelvoIsGameplayPage() || kelvoStoryLevelShown()) return false;
  return !kelvoGetPageTraits(uiGetCurrentPage()).quiet;
}

void kelvoSaveNoticeTick() {
  int kind = 0;
  while (kind < KELVO_NOTICE_NUM && !s_notice.pending[kind]) kind++;
  if (kind == KELVO_NOTICE_NUM || !noticeMomentIsCalm()) return;
  s_notice.pending[kind] = false;
  // Built now, so that it is in the language the player reads at this moment.
  const char* text = kelvoSaveNoticeText(kind);
  engineLog("Notice: %s\n", text);
  uiPopup(0, text, NOTICE_ICON_SAVE, 1, NOTICE_TEXT_OK, 0, 0, nullptr);
}
