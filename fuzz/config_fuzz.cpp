// Arbitrary bytes as the settings file "config.txt", read at start by the
// engine's settings reader: whatever the file holds, the window settings that
// come out must be the defaults or a sane size and a known aspect ratio.
#include <cstddef>
#include <cstdint>

#include "base/debug.h"
#include "engine/engine.h"
#include "file/file.h"
#include "fuzz_support.h"

using fuzzSupport::check;

static void quiet(const char*) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzSupport::inTempDir here;
  static bool ready = false;
  if (!ready) {
    engineSetDebugOutput(quiet);
    memInit();
    fileSetup();
    g_engine.appManagesWindow = false;
    ready = true;
  }
  if (!fuzzSupport::writeFile(engineGetConfigFileName(), data, size)) return 0;
  g_engine.configWidth = g_engine.configHeight = -1;
  g_engine.aspectRatioIndex = -1;
  engineLoadConfig();
  const int w = g_engine.configWidth, h = g_engine.configHeight;
  check((w == 0 && h == 0) || (w > 0 && h > 0 && w <= ENGINE_MAX_CONFIG_SIZE && h <= ENGINE_MAX_CONFIG_SIZE));
  check(g_engine.aspectRatioIndex >= 0 && g_engine.aspectRatioIndex < ENGINE_NUM_ASPECT_RATIOS);
  return 0;
}
