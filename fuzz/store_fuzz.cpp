// Arbitrary bytes as the store settings file "store.xml", read at start by the
// store settings reader from the asset folder: every link, flag and text that
// comes out must be bounded and safe to hand on (links are web addresses or
// nothing usable, texts end within their fields).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/debug.h"
#include "engine/engine.h"
#include "file/file.h"
#include "fuzz_support.h"
#include "puzzle/app/kelvoStoreSettings.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/rules/kelvoState.h"
#include "util/lang.h"

using fuzzSupport::check;

static void quiet(const char*) {}

static void checkText(const char* text) {
  check(text != nullptr);
  check(memchr(text, 0, KELVO_STORE_TEXT_LENGTH) != nullptr);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzSupport::inTempDir here;
  static bool ready = false;
  if (!ready) {
    engineSetDebugOutput(quiet);
    fuzzSupport::makeParents("assets/data/store/store.xml");
    memInit();
    fileSetup();
    kelvoServicesReset();
    kelvoInitState();
    ready = true;
  }
  if (!fuzzSupport::writeFile("assets/data/store/store.xml", data, size)) return 0;
  kelvoClearStoreSettings();
  kelvoLoadStoreSettings();
  const kelvoState& s = g_kelvoState;
  for (int edition = -1; edition <= KELVO_NUM_STORE_EDITIONS; ++edition) {
    for (int slot = -1; slot <= KELVO_NUM_STORE_LINK_SLOTS; ++slot) {
      const char* link = kelvoGetStoreLinkOf(edition, slot);
      checkText(link);
      if (kelvoHasStoreLinkOf(edition, slot)) check(kelvoIsWebLink(link));
      (void)kelvoCanRateEdition(edition, slot);
    }
  }
  checkText(kelvoGetTwitterLink());
  checkText(kelvoGetMusicLink());
  checkText(s.onlineService);
  (void)kelvoShowOtherGamesButton();
  (void)kelvoShowProfileSwitch();
  (void)kelvoIsSecondTitleReleased();
  (void)kelvoMakerLinksEnabled();
  check(s.defaultLanguage >= 0 && s.defaultLanguage < LANGUAGE_NUM);
  return 0;
}
