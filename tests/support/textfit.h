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

struct textFitLine {
  std::string text;
  vec4 bounds;
  // Each glyph's and icon's quad as the font draws it: a language font's
  // letters may reach past the line's box.
  std::vector<vec4> ink;
  // The character each quad draws (negative for an icon).
  std::vector<int> inkCodes;
};

struct textFitPrint {
  int page;  // the page whose drawing printed it
  std::string text;
  vec4 bounds;
  bool hasBox;
  vec4 box;
  float height;     // printed at
  float requested;  // asked for before fitting
  int missingGlyphs;
  std::vector<textFitLine> lines;  // as laid out, top first
  vec4 clip;                       // the scissor it is drawn through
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
  // own are the header's counters, titles and messages. Their box is the
  // header's band above its gold edge, less the buttons drawn in it.
  float headerLine = 0.0f;
  vec4 headerBand;
  std::vector<vec4> headerButtons;
  // Every button shown on the page, wherever it is drawn (the credits' back
  // button stands alone when the header is away).
  std::vector<vec4> buttons;
  // The smallest line height, in window pixels, a fitted text may shrink to
  // and still be read.
  float minPixelHeight = 12.0f;
};

// The prints of `page` that break a rule, one line each: cut by the screen's
// edge (for the scrolling credits, its sides), outside their box, shrunk below
// the readable size, with characters the font cannot draw, or wrapped inside
// the game's name; a header text also when it leaves the header's band or
// covers one of its buttons or another of its texts; a credits line also when
// what shows of it passes under a button, when the library names break where
// they fit one line, or when the thanks for playing are not the last line.
// Empty when all fit.
std::string textFitFailures(const std::vector<textFitPrint>& prints, int page, const textFitLimits& limits);
// The limits of the screen the game runs on now.
textFitLimits textFitCurrentLimits();

// The texts a player looks for on a page of the walk, in the current language:
// its buttons' labels, the chapter names, the result lines, the credits' blocks. Each must be
// printed with a box; the names of those that were not, one per line.
std::vector<std::string> textFitExpectedTexts(int page);
std::string textFitMissing(const std::vector<textFitPrint>& prints, int page, const std::vector<std::string>& texts);
// The texts the page's header shows once the page has been up for a while
// (the language page asks for a language, the pause page names the level);
// the names of those not printed in
// the header, one per line.
std::vector<std::string> textFitExpectedHeaderTexts(int page);
std::string textFitMissingInHeader(const std::vector<textFitPrint>& prints, int page,
                                   const std::vector<std::string>& texts, const textFitLimits& limits);

// Within one print, the places where a letter, digit or underscore of a line
// meets one of the line under it (an underscore or a descender resting on the
// next line's digits), one per line of the report. Empty when every line keeps
// clear of the next.
std::string textFitLinesMeet(const textFitPrint& print);

// On the chapter page, each card's name centred on the dark plate of its name
// strip, as the status icon is (the strip's box covers the strip's bottom, so
// its middle is not the plate's): the names that sit off it, one per line.
std::string textFitCardNamesOffPlate(const std::vector<textFitPrint>& prints);

// The header's message (the one it shows now) stands apart from the rest of
// the header, its buttons, key caps, counters and other texts, by at least
// `gapPixels` window pixels to its left and right, so that nothing beside it
// reads as part of it: the places where it comes closer, one per line.
std::string textFitCrowdedMessage(const std::vector<textFitPrint>& prints, int page, const textFitLimits& limits,
                                  float gapPixels);
// The gap the walk asks for: about a space of the smallest message.
const float TEXT_FIT_MESSAGE_GAP = 6.0f;

// Every award's toast as the header of `page` (the menu's, or the level's on
// the level and its complete page) would show it, led by the award's icon,
// beside what `prints` recorded there: the icons and texts that leave the
// header's band or cover its buttons, counters, key caps or other texts, one
// per line.
std::string textFitToastFailures(const std::vector<textFitPrint>& prints, int page, const textFitLimits& limits);

// Every message the level's header can show: the tutorial prompts (with each
// input device's wording), the hint offer, the solution's steps, the level's
// name and the prompts with key names.
std::vector<int> textFitLevelMessages();
// Makes the header show message `id` (a string id, or the level's name) at
// full strength from this frame on, however long the page asks for another.
void textFitShowMessage(int id);
// Of textFitLevelMessages, the one whose text in the current language is the
// longest on one line: the hardest for the header to fit.
int textFitLongestLevelMessage();

// Scrolls the credits (page 17, on the screen) until the end of their main
// block, with the longest lines, sits just above the screen's bottom edge.
void textFitShowCreditsEnd(e2eDriver& d, textFitRecorder& recorder);

// The walk: main menu (7), the credits (17) and back, settings (12), language page (28) and back, the
// quit popup over the main menu (the popup page), chapter select (29), chapter tray (30), a level played with the keyboard (1, after
// one move, so that undo and every key cap show),
// paused (2), completed (3) and the stage it solves (4). `onPage` is called once each page has settled, inside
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
