// Whether every text a page draws stays inside its box, the way a player reads
// it: each print is taken from the font layer's observer with the box its caller
// named (a button's label box, a card's name strip, a panel's line) and checked
// in logical screen units. A walk through the menu pages and a level's pages in
// the whole game calls back on each page once it has settled.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "util/vector.h"

class e2eDriver;

struct textFitPrint {
  int page;  // the page whose drawing printed it
  std::string text;
  vec4 bounds;
  bool hasBox;
  vec4 box;
  float height;     // printed at
  float requested;  // asked for before fitting
  int missingGlyphs;
};

// Collects every visible print while it lives.
class textFitRecorder {
 public:
  textFitRecorder();
  ~textFitRecorder();
  void clear();
  const std::vector<textFitPrint>& prints() const { return prints_; }

 private:
  std::vector<textFitPrint> prints_;
};

struct textFitLimits {
  float screenW, screenH;  // logical units
  float pixelsPerUnit;     // window pixels per logical unit (vertically)
  // Where the header ends now: texts printed above it without a box of their
  // own are the header's counters and messages, which the header fits.
  float headerLine = 0.0f;
  // The smallest line height, in window pixels, a fitted text may shrink to
  // and still be read.
  float minPixelHeight = 12.0f;
};

// The prints of `page` that break a rule, one line each: cut by the screen's
// edge, outside their box, shrunk below the readable size, or with characters
// the font cannot draw. Empty when all fit.
std::string textFitFailures(const std::vector<textFitPrint>& prints, int page, const textFitLimits& limits);
// The limits of the screen the game runs on now.
textFitLimits textFitCurrentLimits();

// The texts a player looks for on a page of the walk, in the current language:
// its buttons' labels, the chapter names, the result lines. Each must be
// printed with a box; the names of those that were not, one per line.
std::vector<std::string> textFitExpectedTexts(int page);
std::string textFitMissing(const std::vector<textFitPrint>& prints, int page, const std::vector<std::string>& texts);

// The walk: main menu (7), settings (12), language page (28) and back, chapter
// select (29), chapter tray (30), a level paused (2), completed (3) and the
// stage it solves (4). `onPage` is called once each page has settled, inside
// no frame; a failed step fails the walk.
::testing::AssertionResult textFitWalk(e2eDriver& d, const std::function<void(int page, const char* name)>& onPage);

// One headless run of a screen shape in one language: the game started
// (fullscreen or in a window of that size), switched to the language, and the
// walk with every page's texts checked.
void textFitCheckLanguage(int width, int height, bool fullscreen, int language);

// One OpenGL run of a screen shape: the walk, with each page taken in each of
// `languages` in turn (switched as the language page switches it), each
// picture written under e2e-shots/<test>/<language>_<page>.png and its texts
// checked. Skips when the private X server came up at another size.
void textFitShootShape(int width, int height, const std::vector<int>& languages);
