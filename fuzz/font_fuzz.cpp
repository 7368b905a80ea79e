// Arbitrary bytes as a bitmap font description (".fnt" text) loaded the way the
// game loads its fonts: through the file layer into CFont::Load. A file that is
// refused must leave the font as it was; one that is taken must give glyphs
// that every measuring and layout path can use (pages are registered, never
// drawn: no display is needed).
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/debug.h"
#include "engine/engine.h"
#include "file/file.h"
#include "fuzz_support.h"
#include "ui/font.h"

using fuzzSupport::check;

static void quiet(const char*) {}

// Byte text, UTF-8 (valid and broken), inline icons, line breaks and long words.
static const char* const SAMPLES[] = {
    "Jubix Kelvo",
    "A line\nand another, with a word that is far too long to fit on any line at all",
    "^01 icon ^99 and ^1 broken ^",
    "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xc3 \xe2\x82 \xff\xfe",
    "",
    " \n \n ",
};

static void exercise(CFont& font) {
  check(font.lineHeight > 0.0f && font.scaleW > 0.0f && font.scaleH > 0.0f);
  check(font.numPages >= 0 && font.numPages <= MAX_FONT_TEXTURE_PAGES);
  for (int encoding : {FONT_ENCODING_BYTE, FONT_ENCODING_UTF8}) {
    font.SetTextEncoding(encoding);
    for (const char* text : SAMPLES) {
      float w = 0.0f, h = 0.0f;
      for (float width : {0.0f, 1.0f, 40.0f, 1000.0f}) fontMeasure(&font, width, text, &w, &h);
      (void)fontTextWidth(&font, text);
      (void)font.GetTextLength(text);
      (void)font.ValidateText(text);
      char replaced[128];
      (void)font.ReplaceMissingChars(text, '?', replaced, sizeof(replaced));
      (void)font.PruneToWidth(text, 30.0f);
      float maxWidth = 0.0f, height = 0.0f;
      font.WriteBox(0.0f, 0.0f, 50.0f, text, -1, 0, FONT_FLAG_MEASURE_ONLY, &maxWidth, &height);
    }
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzSupport::inTempDir here;
  static bool ready = false;
  if (!ready) {
    engineSetDebugOutput(quiet);
    fuzzSupport::makeParents("assets/fonts/x");
    memInit();
    fileSetup();
    ready = true;
  }
  if (!fuzzSupport::writeFile("assets/fonts/fuzz.fnt", data, size)) return 0;
  // What the reader makes of any bytes is safe to lay text out with, whether
  // a load takes the file or not.
  CFont read;
  CFontLoaderTextFormat loader(&read, "fonts", "fuzz.fnt");
  loader.LoadFromMemory(reinterpret_cast<const char*>(data), (int)size);
  if (read.lineHeight > 0.0f && read.scaleW > 0.0f && read.scaleH > 0.0f) exercise(read);
  // An install with every page picture the file names (a load checks they are there).
  for (int i = 0; i < read.numPages && i < MAX_FONT_TEXTURE_PAGES; i++) {
    if (!read.pages[i].name.empty())
      fuzzSupport::writeFile("assets/fonts/" + read.pages[i].name + ".png", reinterpret_cast<const uint8_t*>("x"), 1);
  }
  CFont font;
  std::string why;
  const int result = font.Load("fonts", "fuzz.fnt", &why);
  // Taken: usable. Refused: said why, and the font is as it was, with no line height.
  check((result == 0) == why.empty());
  if (result == 0) {
    exercise(font);
    // A load that fails over a taken font leaves it usable.
    check(font.Load("fonts", "missing.fnt") < 0);
    exercise(font);
  } else {
    check(font.lineHeight == 0.0f && font.numPages == 0 && font.charMap.empty());
  }
  return 0;
}
