#include "textfit.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "e2edriver.h"
#include "engine/engine.h"
#include "puzzle/app/kelvoAwards.h"
#include "puzzle/app/kelvoNews.h"
#include "puzzle/app/kelvoStoreSettings.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesChapters.h"
#include "puzzle/pages/kelvoPagesComplete.h"
#include "puzzle/pages/kelvoPagesCredits.h"
#include "puzzle/pages/kelvoPagesGame.h"
#include "puzzle/pages/kelvoPagesLanguage.h"
#include "puzzle/pages/kelvoPagesMain.h"
#include "puzzle/pages/kelvoPagesSettings.h"
#include "puzzle/pages/kelvoPagesTier.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/view/kelvoStage.h"
#include "ui/font.h"
#include "ui/ui.h"
#include "ui/uibutton.h"
#include "ui/uipopup.h"
#include "ui/uiscroll.h"
#include "util/lang.h"
#include "util/str_util.h"

namespace {

// Room for the rounding of sums of glyph advances, in logical units.
const float FIT_EPSILON = 0.5f;
// The credits' library names, under their heading, and the thanks for playing.
const int STRING_LIBRARIES = 51;
const int STRING_THANKS = 52;
const int WALK_TIER = 29;
const int WALK_STAGE = 88;

// The quads a line of text is drawn with, from its place as laid out: each
// glyph at the pen plus its offsets, each bound icon centred a quarter of the
// way from the line's top to below its baseline.
std::vector<vec4> inkOf(const CFont& font, const std::string& text, const vec4& line, std::vector<int>* codes) {
  std::vector<vec4> ink;
  const float s = font.glyphScale;
  float pen = line.x;
  const int len = (int)text.size();
  for (int pos = 0; pos < len;) {
    int next = pos + 1;
    const int code = font.GetTextChar(text.c_str(), pos, &next);
    pos = next > pos ? next : pos + 1;
    if (code >= 0) {
      const SCharDescr* glyph = font.GetChar(code);
      if (!glyph) glyph = &font.defaultChar;
      const float x0 = pen + glyph->xoffset * s, y0 = line.y + (font.yOffset + glyph->yoffset) * s;
      if (glyph->width > 0 && glyph->height > 0) {
        ink.push_back(vec4(x0, y0, x0 + glyph->width * s, y0 + glyph->height * s));
        codes->push_back(code);
      }
    } else if (-code - 1 < MAX_CONTROL_CODES && font.controlCodes[-code - 1].used) {
      const SControlCode& icon = font.controlCodes[-code - 1];
      const float w = font.iconScale * icon.width * font.lineHeight, h = font.iconScale * icon.height * font.lineHeight;
      const float cy = line.y + font.yOffset * s + s * (font.base + font.lineHeight) / 4.0f;
      ink.push_back(vec4(pen, cy - h * 0.5f, pen + w, cy + h * 0.5f));
      codes->push_back(code);
    }
    pen += font.GetCharWidth(code);
  }
  return ink;
}

void observe(const fontPrintRecord& record, void* user) {
  if (record.alpha < 0.02f || !record.text || !record.text[0]) return;
  auto* prints = static_cast<std::vector<textFitPrint>*>(user);
  std::vector<textFitLine> lines;
  for (int i = 0; i < record.numLines; ++i) {
    const fontPrintLine& l = record.lines[i];
    const std::string text(record.text + l.start, record.text + l.end);
    // The font is at the print's height while it reports it.
    std::vector<int> codes;
    std::vector<vec4> ink = record.font ? inkOf(*record.font, text, l.bounds, &codes) : std::vector<vec4>();
    lines.push_back({text, l.bounds, std::move(ink), std::move(codes)});
  }
  prints->push_back({uiThisPageID(), record.text, record.bounds, record.hasBox, record.box, record.height,
                     record.requestedHeight, record.missingGlyphs, std::move(lines), record.clip});
}

bool inside(const vec4& inner, const vec4& outer) {
  return inner.x >= outer.x - FIT_EPSILON && inner.y >= outer.y - FIT_EPSILON && inner.z <= outer.z + FIT_EPSILON &&
         inner.w <= outer.w + FIT_EPSILON;
}

// Pages whose buttons grow to their labels when the page is entered: after a
// switch they are entered again, as the language page's way back enters them.
bool laidOutOnEnter(int page) { return page == KELVO_PAGE_SETTINGMENU || page == KELVO_PAGE_LANGUAGE; }

bool overlaps(const vec4& a, const vec4& b) { return a.x < b.z && b.x < a.z && a.y < b.w && b.y < a.w; }

// Apart, or touching by no more than the rounding of the measures.
bool clear(const vec4& a, const vec4& b) {
  return !overlaps(vec4(a.x + FIT_EPSILON, a.y + FIT_EPSILON, a.z - FIT_EPSILON, a.w - FIT_EPSILON), b);
}

vec4 clipped(const vec4& r, const vec4& clip) {
  return vec4(std::max(r.x, clip.x), std::max(r.y, clip.y), std::min(r.z, clip.z), std::min(r.w, clip.w));
}

bool sameRect(const vec4& a, const vec4& b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

// Lines set under each other on a common left, right or centre line (the
// pearl and coin counts, moves over par) are one block: their measured line
// boxes may meet, as a paragraph's lines do, though their letters may not.
bool oneColumn(const vec4& a, const vec4& b) {
  const float tolerance = 0.1f;
  return std::fabs(a.x - b.x) < tolerance || std::fabs(a.z - b.z) < tolerance ||
         std::fabs((a.x + a.z) - (b.x + b.z)) < 2.0f * tolerance;
}

std::string rectText(const vec4& r) {
  char buffer[96];
  snprintf(buffer, sizeof(buffer), "(%.1f, %.1f, %.1f, %.1f)", r.x, r.y, r.z, r.w);
  return buffer;
}

// The credits' text blocks in the current language, in the order they scroll
// past: the counts under the packs' logos, the translator's credit, the credits,
// the maker's links and the thanks.
std::vector<std::string> creditsListTexts() {
  std::vector<std::string> texts;
  const bool first = kelvoIsContentPackAvailable(0), second = kelvoIsContentPackAvailable(1);
  if (first) texts.push_back(kelvoCreditsCountLine(0));
  if (second) texts.push_back(kelvoCreditsCountLine(1));
  if (kelvoTranslationCredited()) texts.push_back(kelvoCreditsTranslationText());
  texts.push_back(kelvoCreditsMainText(first || second, second));
  if (kelvoMakerLinksEnabled()) texts.push_back(kelvoCreditsLinksText());
  texts.push_back(kelvoCreditsClosingText());
  return texts;
}

}  // namespace

textFitRecorder::textFitRecorder() { fontSetPrintObserver(observe, &prints_); }
textFitRecorder::~textFitRecorder() { fontSetPrintObserver(nullptr, nullptr); }
void textFitRecorder::clear() { prints_.clear(); }

textFitLimits textFitCurrentLimits() {
  textFitLimits limits;
  limits.screenW = uiGetScreenWidth();
  limits.screenH = uiGetScreenHeight();
  limits.pixelsPerUnit = g_engine.logicalScaleY > 0.0f ? 1.0f / g_engine.logicalScaleY : 1.0f;
  limits.headerLine = g_kelvoHud.headerCurrent;
  limits.headerBand = kelvoHudBand();
  // The buttons drawn in the header: back, progress, pause, clue, undo, retry.
  const uiPage* page = uiGetMainPage();
  for (int i = 0; i < page->numButtons; ++i) {
    const uiButton* b = page->buttons[i];
    if (!b || (b->state & UIBUTTON_STATE_SHOWN) != UIBUTTON_STATE_SHOWN) continue;
    const vec4 r = uiButtonGetDrawRect(b);
    if (!(r.z > r.x && r.w > r.y)) continue;
    limits.buttons.push_back(r);
    if (overlaps(r, limits.headerBand)) limits.headerButtons.push_back(r);
  }
  return limits;
}

namespace {

bool seen(const textFitPrint& p, int page, const vec4& screen) {
  // A text wholly off the screen is not seen (the header slid away); one
  // partly on it is cut.
  return p.page == page && overlaps(p.bounds, screen);
}

bool inHeader(const textFitPrint& p, const textFitLimits& limits) {
  return limits.headerLine > 0.0f && p.bounds.y < limits.headerLine;
}

// Texts set under each other in one column (moves over par) may meet by their
// line boxes, not by their letters. The pairs of lines of `a` and `b` where a
// glyph of one covers a glyph of the other, one per line.
std::string inkFailures(const textFitPrint& a, const textFitPrint& b) {
  std::ostringstream out;
  for (size_t i = 0; i < a.lines.size(); ++i) {
    for (size_t j = 0; j < b.lines.size(); ++j) {
      const textFitLine &x = a.lines[i], &y = b.lines[j];
      for (const vec4& g : x.ink) {
        const auto met = std::find_if(y.ink.begin(), y.ink.end(), [&g](const vec4& h) { return !clear(g, h); });
        if (met == y.ink.end()) continue;
        out << "the letters of \"" << x.text << "\" at " << rectText(g) << " meet those of \"" << y.text << "\" at "
            << rectText(*met) << "\n";
        break;
      }
    }
  }
  return out.str();
}

// Paused, the header names the level after its label. Where the two do not
// fit one line, the quoted name goes whole onto a line of its own: a wrap
// inside it would read as two names. Only a name wider than the bar itself
// may break.
void levelNameFailures(const textFitPrint& p, int page, std::ostringstream& out) {
  if (page != KELVO_PAGE_PAUSEMENU || g_kelvoHud.messageId != KELVO_HUD_MESSAGE_LEVEL_NAME || p.lines.size() < 2)
    return;
  const int level = g_currentProfile ? g_currentProfile->currentLevel : -1;
  if (level < 0 || level >= KELVO_NUM_LEVELS) return;
  const std::string quoted = strFormat(strGet(1451), "s", strGet(g_mapLibrary.getNameStrId(level)));
  if (p.text.find(quoted) == std::string::npos) return;
  for (const textFitLine& line : p.lines) {
    const size_t first = line.text.find_first_not_of(' '), last = line.text.find_last_not_of(' ');
    if (first != std::string::npos && line.text.substr(first, last + 1 - first) == quoted) return;
  }
  CFont* font = uiGetFont(0);
  kelvoHudMessageLayout bar;
  if (!font || !kelvoHudLayoutMessage(p.text.c_str(), false, kelvoHudMenuMessageRoom(), &bar)) return;
  fontSetHeight(font, bar.size);
  if (fontTextWidth(font, quoted.c_str()) > bar.wrap) return;
  out << "the level's name " << quoted << " breaks across the lines of \"" << p.text << "\", though the bar ("
      << bar.wrap << " wide) holds it on one line\n";
}

// A header text has the band as its box: above the gold edge, inside the
// window, clear of the buttons drawn there and of the header's other texts
// (a key cap's name, or a label, by the box it was fitted to).
void headerFailures(const std::vector<textFitPrint>& prints, const textFitPrint& p, int page, const vec4& screen,
                    const textFitLimits& limits, std::ostringstream& out) {
  const std::string what = "header text \"" + p.text + "\" at " + rectText(p.bounds);
  if (!inside(p.bounds, limits.headerBand)) out << what << " leaves the header's band " << rectText(limits.headerBand) << "\n";
  // Its letters too: a descender or a tall character may reach past its
  // line's box, and none may touch the gold edge.
  for (const textFitLine& line : p.lines) {
    const auto past = std::find_if(line.ink.begin(), line.ink.end(),
                                   [&limits](const vec4& g) { return !inside(g, limits.headerBand); });
    if (past != line.ink.end())
      out << what << ": the letters of \"" << line.text << "\" reach " << rectText(*past) << ", past the header's band "
          << rectText(limits.headerBand) << "\n";
  }
  levelNameFailures(p, page, out);
  for (const vec4& button : limits.headerButtons) {
    if (!clear(p.bounds, button)) out << what << " covers the button at " << rectText(button) << "\n";
  }
  for (const textFitPrint& other : prints) {
    if (&other == &p || !seen(other, page, screen) || !inHeader(other, limits)) continue;
    const vec4& area = other.hasBox ? other.box : other.bounds;
    // Each pair once; a text drawn twice in one place is one text.
    if (!other.hasBox && (sameRect(other.bounds, p.bounds) || &other < &p)) continue;
    if (!other.hasBox && oneColumn(other.bounds, p.bounds)) {
      out << inkFailures(p, other);
      continue;
    }
    if (!clear(p.bounds, area)) out << what << " runs into \"" << other.text << "\" at " << rectText(area) << "\n";
  }
}

// What every text must keep, wherever it is: inside its box, every character
// drawn, and readable when it was made smaller.
void ownFailures(const textFitPrint& p, const textFitLimits& limits, const std::string& what, std::ostringstream& out) {
  if (p.hasBox && !inside(p.bounds, p.box)) out << what << " leaves its box " << rectText(p.box) << "\n";
  // Only a text that was made smaller has to stay readable here: the sizes
  // the pages ask for are their own.
  if (p.missingGlyphs > 0) out << what << " has " << p.missingGlyphs << " characters its font cannot draw\n";
  if (p.height < p.requested * 0.999f && p.height * limits.pixelsPerUnit < limits.minPixelHeight)
    out << what << " shrank to " << p.height * limits.pixelsPerUnit << " px (asked " << p.requested << ")\n";
}

// The game's name is one name: no wrap puts its two words on two lines.
void nameBreakFailures(const textFitPrint& p, std::ostringstream& out) {
  const std::string first = "Jubix", last = "Kelvo";
  for (size_t i = 0; i + 1 < p.lines.size(); ++i) {
    const std::string& line = p.lines[i].text;
    const size_t end = line.find_last_not_of(" \xc2\xa0");
    const bool endsFirst = end != std::string::npos && end + 1 >= first.size() &&
                           line.compare(end + 1 - first.size(), first.size(), first) == 0;
    const std::string& next = p.lines[i + 1].text;
    const size_t start = next.find_first_not_of(" \xc2\xa0");
    if (endsFirst && start != std::string::npos && next.compare(start, last.size(), last) == 0)
      out << "\"" << p.text << "\" breaks the game's name between \"" << line << "\" and \"" << next << "\"\n";
  }
}

// The credits' library names (the credit after its heading line) on one line
// wherever one line of the credits' column holds them.
void libraryNamesFailures(const textFitPrint& p, std::ostringstream& out) {
  const std::string credit = strGet(STRING_LIBRARIES);
  const size_t heading = credit.find('\n');
  if (heading == std::string::npos || p.text.find(credit) == std::string::npos || !p.hasBox) return;
  std::string names;
  for (char c : credit.substr(heading + 1))
    if (c != '\n') names += c;
  CFont* font = uiGetFont(0);
  if (!font) return;
  const float asked = fontHeight(font);
  fontSetHeight(font, p.height);
  const float width = fontTextWidth(font, names.c_str());
  fontSetHeight(font, asked);
  if (width > p.box.z - p.box.x) return;
  for (const textFitLine& line : p.lines)
    if (line.text.find(names) != std::string::npos) return;
  out << "the library names \"" << names << "\" (" << width << " wide) break where the column ("
      << p.box.z - p.box.x << " wide) holds them on one line\n";
}

// The thanks for playing close the credits: no line of text below them. Each
// drawing of the list prints its blocks in order, the thanks last, so the
// lines since the last thanks are those of the same drawing.
std::string creditsEndFailures(const std::vector<textFitPrint>& prints) {
  const std::vector<std::string> list = creditsListTexts();
  const std::string closing = kelvoCreditsClosingText(), thanks = strGet(STRING_THANKS);
  std::ostringstream out;
  std::vector<const textFitLine*> drawn;
  for (const textFitPrint& p : prints) {
    if (p.page != KELVO_PAGE_CREDITS || std::find(list.begin(), list.end(), p.text) == list.end()) continue;
    for (const textFitLine& line : p.lines) {
      const bool blank = line.text.find_first_not_of(" ") == std::string::npos || line.text == "^11";
      if (!blank) drawn.push_back(&line);
    }
    if (p.text != closing) continue;
    const textFitLine* lowest = nullptr;
    for (const textFitLine* line : drawn)
      if (!lowest || line->bounds.y > lowest->bounds.y) lowest = line;
    if (lowest && lowest->text != thanks)
      out << "the credits end with \"" << lowest->text << "\", not \"" << thanks << "\"\n";
    drawn.clear();
  }
  return out.str();
}

}  // namespace

std::string textFitFailures(const std::vector<textFitPrint>& prints, int page, const textFitLimits& limits) {
  std::ostringstream out;
  const vec4 screen(0, 0, limits.screenW, limits.screenH);
  // The credits scroll through the screen: their lines come in at the bottom
  // and leave at the top, under the header, and every one of them passes by.
  // So each is checked wherever it is now, against the screen's sides only.
  const std::vector<std::string> list = page == KELVO_PAGE_CREDITS ? creditsListTexts() : std::vector<std::string>();
  for (const textFitPrint& p : prints) {
    const std::string what = "\"" + p.text + "\" at " + rectText(p.bounds);
    if (p.page == page && std::find(list.begin(), list.end(), p.text) != list.end()) {
      if (p.bounds.x < -FIT_EPSILON || p.bounds.z > limits.screenW + FIT_EPSILON)
        out << what << " runs off the screen's side\n";
      ownFailures(p, limits, what, out);
      // What shows of each line, through the scissor, keeps clear of the
      // page's controls: none of its words passes under the back button.
      for (const textFitLine& line : p.lines) {
        const vec4 shown = clipped(line.bounds, p.clip);
        if (!(shown.z > shown.x && shown.w > shown.y)) continue;
        for (const vec4& control : limits.buttons) {
          if (!clear(shown, control))
            out << "the line \"" << line.text << "\" shows at " << rectText(shown) << " under the control at "
                << rectText(control) << "\n";
        }
      }
      libraryNamesFailures(p, out);
      nameBreakFailures(p, out);
      continue;
    }
    if (!seen(p, page, screen)) continue;
    if (!p.hasBox && inHeader(p, limits)) headerFailures(prints, p, page, screen, limits, out);
    if (!inside(p.bounds, screen)) out << what << " leaves the screen\n";
    ownFailures(p, limits, what, out);
    nameBreakFailures(p, out);
  }
  if (page == KELVO_PAGE_CREDITS) out << creditsEndFailures(prints);
  return out.str();
}

// The characters a file or key name is written in.
static bool nameCharacter(int code) {
  return (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') || (code >= '0' && code <= '9') || code == '_';
}

std::string textFitLinesMeet(const textFitPrint& print) {
  std::ostringstream out;
  for (size_t i = 0; i + 1 < print.lines.size(); ++i) {
    const textFitLine &above = print.lines[i], &below = print.lines[i + 1];
    for (size_t a = 0; a < above.ink.size(); ++a) {
      if (!nameCharacter(above.inkCodes[a])) continue;
      for (size_t b = 0; b < below.ink.size(); ++b) {
        if (!nameCharacter(below.inkCodes[b]) || clear(above.ink[a], below.ink[b])) continue;
        out << "'" << (char)above.inkCodes[a] << "' of line " << i + 1 << " \"" << above.text << "\" at "
            << rectText(above.ink[a]) << " meets '" << (char)below.inkCodes[b] << "' of line " << i + 2 << " \""
            << below.text << "\" at " << rectText(below.ink[b]) << "\n";
      }
    }
  }
  return out.str();
}

std::string textFitCardNamesOffPlate(const std::vector<textFitPrint>& prints) {
  std::ostringstream out;
  for (int row = 0; row < KELVO_NUM_CHAPTER_CARDS; ++row) {
    const uiButton* card = uiFindButton(KELVO_CHAPTER_CARD_BUTTON_BASE + row);
    if (!card || !uiButtonIsVisible(card)) continue;
    const vec4 r = uiButtonGetDrawRect(card);
    // The name strip is a quarter of the card's width high; its dark plate
    // runs from 20/128 to 96/128 of that, the box below covering the rest.
    const float strip = (r.z - r.x) / 4.0f;
    const float plateTop = r.y + strip * 20.0f / 128.0f, plateBottom = r.y + strip * 96.0f / 128.0f;
    for (const textFitPrint& p : prints) {
      if (p.page != KELVO_PAGE_CHAPTERSELECT || !p.hasBox || p.box.x < r.x || p.box.z > r.z || p.box.y < r.y ||
          p.box.w > r.y + strip)
        continue;
      const float offset = 0.5f * (p.box.y + p.box.w) - 0.5f * (plateTop + plateBottom);
      if (std::fabs(offset) > 0.03f * strip || p.box.y < plateTop || p.box.w > plateBottom)
        out << "card " << row << ": \"" << p.text << "\" in " << rectText(p.box) << " sits off its plate ("
            << plateTop << " .. " << plateBottom << ")\n";
    }
  }
  return out.str();
}

std::string textFitCrowdedMessage(const std::vector<textFitPrint>& prints, int page, const textFitLimits& limits,
                                  float gapPixels) {
  std::ostringstream out;
  const char* message = kelvoHudGetMessageText();
  if (!message || !message[0]) return "";
  const vec4 screen(0, 0, limits.screenW, limits.screenH);
  const float gap = gapPixels / limits.pixelsPerUnit;
  std::vector<vec4> others = limits.headerButtons;
  std::vector<const textFitPrint*> shown;
  for (const textFitPrint& p : prints) {
    if (!seen(p, page, screen) || !inHeader(p, limits)) continue;
    if (!p.hasBox && p.text == message) shown.push_back(&p);
    else others.push_back(p.hasBox ? p.box : p.bounds);
  }
  for (const textFitPrint* p : shown) {
    const vec4 apart(p->bounds.x - gap, p->bounds.y, p->bounds.z + gap, p->bounds.w);
    for (const vec4& other : others) {
      if (!clear(apart, other))
        out << "the message \"" << p->text << "\" at " << rectText(p->bounds) << " comes within " << gapPixels
            << " px of " << rectText(other) << "\n";
    }
  }
  return out.str();
}

std::string textFitToastFailures(const std::vector<textFitPrint>& prints, int page, const textFitLimits& limits) {
  std::ostringstream out;
  const vec4 screen(0, 0, limits.screenW, limits.screenH);
  // What the header shows besides its message: its buttons, the texts it
  // prints (counters, moves and par, key caps and labels by their boxes),
  // and the icons and jewel slots drawn beside them.
  std::vector<vec4> taken = limits.headerButtons;
  const char* message = kelvoHudGetMessageText();
  for (const textFitPrint& p : prints) {
    if (!seen(p, page, screen) || !inHeader(p, limits)) continue;
    if (p.hasBox) taken.push_back(p.box);
    else if (!message || p.text != message) taken.push_back(p.bounds);
  }
  // The level's pages draw the level's header, whose message keeps to the
  // room between its buttons' touch areas.
  const bool levelHeader = page == KELVO_PAGE_GAME || page == KELVO_PAGE_LEVELCOMPLETE;
  vec4 room = kelvoHudMenuMessageRoom();
  if (levelHeader) {
    kelvoHudLevelLayout level;
    kelvoHudLayoutLevelHeader(page != KELVO_PAGE_GAME, &level);
    room = kelvoHudLevelMessageRoom(level);
    for (int i = 0; i < level.jewelSlots; ++i) taken.push_back(level.jewel[i]);
  } else if (g_kelvoHud.counterFade > 0.0f) {
    kelvoHudCountersLayout counters;
    kelvoHudLayoutHeaderCounters(&counters);
    for (const vec4& r : {counters.pearlIcon, counters.tokenIcon}) taken.push_back(r);
  }
  for (int award = 0; award < KELVO_NUM_AWARDS; ++award) {
    const char* text = awardGetToastTextOf(award);
    kelvoHudMessageLayout m;
    if (!text || !kelvoHudLayoutMessage(text, true, room, &m)) continue;
    const std::string what = "award " + std::to_string(award) + " \"" + text + "\"";
    for (const vec4& r : {m.iconRect, m.box}) {
      const char* part = &r == &m.iconRect ? "icon" : "text";
      if (!inside(r, limits.headerBand)) out << what << ": its " << part << " leaves the header's band\n";
      for (const vec4& t : taken) {
        if (!clear(r, t)) out << what << ": its " << part << " covers " << rectText(t) << "\n";
      }
    }
  }
  return out.str();
}

std::vector<int> textFitLevelMessages() {
  // The first prompt has a wording for each input device.
  std::vector<int> ids = {KELVO_HUD_MESSAGE_LEVEL_NAME, 34, 121, 123, 130, 131, 132, 298, 307, 980, 1331,
                          975, 1330, 974, 976};
  for (const kelvoTutorialPrompt& p : g_tutorialPrompts) {
    for (int text : p.texts) {
      if (text != 0 && std::find(ids.begin(), ids.end(), text) == ids.end()) ids.push_back(text);
    }
  }
  return ids;
}

void textFitShowMessage(int id) {
  kelvoHudState& h = g_kelvoHud;
  h.messageId = id;
  h.messageElapsed = 0.0f;
  h.messageDuration = 1e6f;
  h.barFade = 1.0f;
}

int textFitLongestLevelMessage() {
  CFont* font = uiGetFont(0);
  int longest = KELVO_HUD_MESSAGE_LEVEL_NAME;
  float widest = -1.0f;
  const int shown = g_kelvoHud.messageId;
  for (int id : textFitLevelMessages()) {
    g_kelvoHud.messageId = id;
    const char* text = kelvoHudGetMessageText();
    const float w = font && text ? fontTextWidth(font, text) : 0.0f;
    if (w > widest) {
      widest = w;
      longest = id;
    }
  }
  g_kelvoHud.messageId = shown;
  return longest;
}

std::vector<std::string> textFitExpectedTexts(int page) {
  std::vector<std::string> texts;
  auto add = [&](std::initializer_list<int> ids) {
    for (int id : ids) texts.push_back(strGet(id));
  };
  switch (page) {
    case KELVO_PAGE_MAINMENU:
      // The line along the bottom (the translators' credit).
      if (const newsFeed* feed = kelvoGetNewsFeed(); feed && feed->numMessages > 0) {
        int message = g_kelvoState.newsFeedMessage;
        if (message < 0 || message >= feed->numMessages) message = 0;
        texts.push_back(strGet(feed->messageTextIds[message]));
      }
      break;
    case KELVO_PAGE_SETTINGMENU: add({KELVO_BACK_BUTTON_STRING, 704, 957, 705, 618}); break;
    case KELVO_PAGE_LANGUAGE:
      add({KELVO_BACK_BUTTON_STRING, 607, 608, 609, 610, 611, 612, 613, 614, 615, 616, 617});
      break;
    case KELVO_PAGE_CHAPTERSELECT:
      add({KELVO_BACK_BUTTON_STRING, kelvoGetTierInfo(29)->nameStrId, kelvoGetTierInfo(30)->nameStrId});
      break;
    case KELVO_PAGE_CHAPTERTRAY: add({KELVO_BACK_BUTTON_STRING}); break;
    case UI_POPUP_PAGE_ID: add({953, 1439}); break;
    case KELVO_PAGE_CREDITS: texts = creditsListTexts(); break;
    case KELVO_PAGE_PAUSEMENU: add({45, 46, 930, 47, 620}); break;
    case KELVO_PAGE_LEVELCOMPLETE: {
      const char* lines[3];
      const int n = kelvoLevelCompleteLines(lines);
      for (int i = 0; i < n; ++i) texts.push_back(lines[i]);
      break;
    }
    default: break;
  }
  return texts;
}

std::string textFitMissing(const std::vector<textFitPrint>& prints, int page, const std::vector<std::string>& texts) {
  std::string missing;
  for (const std::string& text : texts) {
    bool found = false;
    for (const textFitPrint& p : prints) found = found || (p.page == page && p.hasBox && p.text == text);
    if (!found) missing += "\"" + text + "\" is not printed in a box\n";
  }
  return missing;
}

std::vector<std::string> textFitExpectedHeaderTexts(int page) {
  if (page == KELVO_PAGE_LANGUAGE) return {strGet(592)};
  if (page == KELVO_PAGE_PAUSEMENU) {
    // The paused level's name.
    const int shown = g_kelvoHud.messageId;
    g_kelvoHud.messageId = KELVO_HUD_MESSAGE_LEVEL_NAME;
    const std::string name = kelvoHudGetMessageText();
    g_kelvoHud.messageId = shown;
    return {name};
  }
  return {};
}

std::string textFitMissingInHeader(const std::vector<textFitPrint>& prints, int page,
                                   const std::vector<std::string>& texts, const textFitLimits& limits) {
  std::string missing;
  for (const std::string& text : texts) {
    bool found = false;
    for (const textFitPrint& p : prints) {
      // On the screen: a header slid away above it shows nothing.
      found = found || (p.page == page && !p.hasBox && p.text == text && p.bounds.y >= 0.0f &&
                        p.bounds.y >= limits.headerBand.y && p.bounds.w <= limits.headerLine);
    }
    if (!found) missing += "\"" + text + "\" is not shown in the header\n";
  }
  return missing;
}

::testing::AssertionResult textFitWalk(e2eDriver& d, const std::function<void(int, const char*)>& onPage) {
  ::testing::AssertionResult ok = d.waitPage(KELVO_PAGE_MAINMENU, 10);
  if (!ok) return ok;
  d.stepSeconds(1.0f);
  onPage(KELVO_PAGE_MAINMENU, "page7_mainmenu");

  if (!(ok = d.click(KELVO_MAINMENU_INFO))) return ok;
  if (!(ok = d.waitPage(KELVO_PAGE_CREDITS, 5))) return ok;
  if (!(ok = d.waitUntil([] { return uiGetAfterTransition() >= 1.0f; }, 5, "the credits faded in"))) return ok;
  onPage(KELVO_PAGE_CREDITS, "page17_credits");
  if (!(ok = d.click(KELVO_BACK_BUTTON))) return ok;
  if (!(ok = d.waitPage(KELVO_PAGE_MAINMENU, 10))) return ok;

  if (!(ok = d.click(KELVO_MAINMENU_SETTINGS))) return ok;
  if (!(ok = d.waitPage(KELVO_PAGE_SETTINGMENU, 5))) return ok;
  d.stepSeconds(0.5f);
  onPage(KELVO_PAGE_SETTINGMENU, "page12_settings");

  if (!(ok = d.click(KELVO_SETTINGS_BUTTON_LANGUAGE))) return ok;
  if (!(ok = d.waitPage(KELVO_PAGE_LANGUAGE, 5))) return ok;
  // Long enough for the header's message to come.
  d.stepSeconds(2.0f);
  onPage(KELVO_PAGE_LANGUAGE, "page28_language");

  if (!(ok = d.click(KELVO_BACK_BUTTON))) return ok;
  if (!(ok = d.waitPage(KELVO_PAGE_SETTINGMENU, 5))) return ok;
  if (!(ok = d.click(KELVO_BACK_BUTTON))) return ok;
  if (!(ok = d.waitPage(KELVO_PAGE_MAINMENU, 10))) return ok;

  // Back on the main menu asks whether to quit.
  d.tapKey(E2E_KEY_ESCAPE);
  if (!(ok = d.waitPage(UI_POPUP_PAGE_ID, 3))) return ok;
  d.stepSeconds(0.5f);
  onPage(UI_POPUP_PAGE_ID, "popup_quit");
  if (!(ok = d.click(1))) return ok;
  if (!(ok = d.waitPage(KELVO_PAGE_MAINMENU, 5))) return ok;

  d.inFrame([] { g_currentProfile->currentTier = WALK_TIER; });
  if (!(ok = d.click(KELVO_MAINMENU_PLAY))) return ok;
  if (!(ok = d.waitPage(KELVO_PAGE_CHAPTERSELECT, 10))) return ok;
  d.stepSeconds(0.5f);
  onPage(KELVO_PAGE_CHAPTERSELECT, "page29_chapters");

  if (!(ok = d.click(KELVO_CHAPTER_CARD_BUTTON_BASE + kelvoChapterCardOfTier(WALK_TIER)))) return ok;
  if (!(ok = d.waitPage(KELVO_PAGE_CHAPTERTRAY, 10))) return ok;
  d.stepSeconds(0.5f);
  onPage(KELVO_PAGE_CHAPTERTRAY, "page30_tray");

  // A level whose stage the other panes already solved, so that it ends on page 4.
  d.inFrame([] { kelvoGoToStage(WALK_STAGE, 1.3f); });
  if (!(ok = d.waitPage(KELVO_PAGE_GAME, 10))) return ok;
  if (!(ok = d.waitUntil([] { return e2eCurrentGame()->getState() == KELVOGAME_STATE_PLAYING; }, 15, "play")))
    return ok;
  d.inFrame([] {
    for (int pane = 0; pane < 4; ++pane) {
      if (pane == g_currentProfile->currentPane) continue;
      const int level = g_stages[WALK_STAGE].levels[pane];
      g_currentProfile->levelsCompleted[level] = 2;
      g_currentProfile->levelScore[level] = g_mapLibrary.getPar(level);
    }
  });
  if (!(ok = d.waitUntil([] { return g_kelvoStage.levelTitleTimer == 0.0f; }, 10, "the banner's end"))) return ok;
  // A move by keyboard: the undo button shows, and every button its key cap.
  if (!(ok = d.playSolutionMoves(1))) return ok;
  d.stepSeconds(1.0f);
  onPage(KELVO_PAGE_GAME, "page1_level");
  d.inFrame([] { textFitShowMessage(KELVO_HUD_MESSAGE_NONE); });
  d.tapKey(E2E_KEY_U);
  if (!(ok = d.waitUntil([] { return e2eCurrentGame()->getNumMoves() == 0; }, 5, "the move undone"))) return ok;
  d.tapKey(E2E_KEY_ESCAPE);
  if (!(ok = d.waitPage(KELVO_PAGE_PAUSEMENU, 2))) return ok;
  // The level's message gives way to the page's own: the level's name.
  if (!(ok = d.waitUntil(
            [] { return g_kelvoHud.messageId == KELVO_HUD_MESSAGE_LEVEL_NAME && g_kelvoHud.barFade >= 1.0f; }, 5,
            "the level's name in the header")))
    return ok;
  onPage(KELVO_PAGE_PAUSEMENU, "page2_pause");
  if (!(ok = d.click(KELVO_PAUSE_BUTTON_RESUME))) return ok;
  if (!(ok = d.waitPage(KELVO_PAGE_GAME, 2))) return ok;

  if (!(ok = d.playSolution())) return ok;
  if (!(ok = d.waitPage(KELVO_PAGE_LEVELCOMPLETE, 30))) return ok;
  d.stepSeconds(3.2f);
  onPage(KELVO_PAGE_LEVELCOMPLETE, "page3_level_complete");

  if (!(ok = d.click(KELVO_COMPLETE_BUTTON_CONTINUE))) return ok;
  if (!(ok = d.waitPage(KELVO_PAGE_STAGECOMPLETE, 10))) return ok;
  d.stepSeconds(2.5f);
  onPage(KELVO_PAGE_STAGECOMPLETE, "page4_stage_complete");
  return ::testing::AssertionSuccess();
}

namespace {

// One frame drawn after `setUp`, its prints checked.
void checkFrame(e2eDriver& d, textFitRecorder& recorder, int page, const std::function<void()>& setUp,
                const std::string& what) {
  recorder.clear();
  d.inFrame(setUp);
  const textFitLimits limits = textFitCurrentLimits();
  EXPECT_EQ(textFitFailures(recorder.prints(), page, limits), "") << what;
  EXPECT_EQ(textFitCrowdedMessage(recorder.prints(), page, limits, TEXT_FIT_MESSAGE_GAP), "") << what;
}

// The messages the page's header shows at other times than the walk's: on
// the level every message of a level; paused, the name of every level; on the
// complete pages the prompt to go on, for the mouse and for the keyboard.
void checkHeaderMessages(e2eDriver& d, textFitRecorder& recorder, int page) {
  std::vector<int> messages;
  if (page == KELVO_PAGE_GAME) messages = textFitLevelMessages();
  if (page == KELVO_PAGE_LEVELCOMPLETE || page == KELVO_PAGE_STAGECOMPLETE) messages = {34, 1331};
  for (int id : messages) {
    checkFrame(d, recorder, page, [id] { textFitShowMessage(id); }, "message " + std::to_string(id));
  }
  if (page == KELVO_PAGE_PAUSEMENU) {
    const int current = g_currentProfile->currentLevel;
    for (int level = 0; level < KELVO_NUM_LEVELS; ++level) {
      if (!g_mapLibrary.isLoaded(level)) continue;
      checkFrame(d, recorder, page,
                 [level] {
                   g_currentProfile->currentLevel = level;
                   textFitShowMessage(KELVO_HUD_MESSAGE_LEVEL_NAME);
                 },
                 "the name of level " + std::to_string(level));
    }
    g_currentProfile->currentLevel = current;
  }
  if (!messages.empty() || page == KELVO_PAGE_PAUSEMENU) textFitShowMessage(KELVO_HUD_MESSAGE_NONE);
}

}  // namespace

void textFitCheckLanguage(int width, int height, bool fullscreen, int language) {
  e2eDriver d;
  e2eOptions options;
  options.width = width;
  options.height = height;
  options.fullscreen = fullscreen;
  ASSERT_TRUE(d.start(options));
  ASSERT_TRUE(d.waitLoaded());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 10));
  bool switched = false;
  d.inFrame([&] { switched = kelvoSwitchLanguage(language); });
  ASSERT_TRUE(switched);
  ASSERT_EQ(strGetLanguage(), language);

  textFitRecorder recorder;
  std::vector<int> pages;
  ASSERT_TRUE(textFitWalk(d, [&](int page, const char* name) {
    SCOPED_TRACE(name);
    recorder.clear();
    d.step(1);
    const textFitLimits limits = textFitCurrentLimits();
    ASSERT_FLOAT_EQ(limits.screenW * limits.pixelsPerUnit, (float)width);
    EXPECT_EQ(textFitFailures(recorder.prints(), page, limits), "");
    EXPECT_EQ(textFitMissing(recorder.prints(), page, textFitExpectedTexts(page)), "");
    EXPECT_EQ(textFitMissingInHeader(recorder.prints(), page, textFitExpectedHeaderTexts(page), limits), "");
    EXPECT_EQ(textFitCrowdedMessage(recorder.prints(), page, limits, TEXT_FIT_MESSAGE_GAP), "");
    if (limits.headerLine > 0.0f) {
      EXPECT_EQ(textFitToastFailures(recorder.prints(), page, limits), "");
    }
    if (page == KELVO_PAGE_CHAPTERSELECT) {
      EXPECT_EQ(textFitCardNamesOffPlate(recorder.prints()), "");
    }
    checkHeaderMessages(d, recorder, page);
    pages.push_back(page);
  }));
  EXPECT_EQ(pages.size(), 11u);
  EXPECT_EQ(d.stop(), 0);
}

void textFitShowCreditsEnd(e2eDriver& d, textFitRecorder& recorder) {
  recorder.clear();
  d.step(1);
  const std::vector<std::string> list = creditsListTexts();
  // The credits' main block comes before the maker's links, when they show,
  // and the thanks that close the list.
  const std::string& main = list[list.size() - (kelvoMakerLinksEnabled() ? 3 : 2)];
  for (const textFitPrint& p : recorder.prints()) {
    if (p.page != KELVO_PAGE_CREDITS || p.text != main) continue;
    // The divider and the spacing that close the block go below the edge.
    const float below = p.bounds.w - (uiGetScreenHeight() + 75.0f * uiGetScale());
    d.inFrame([below] { uiSetScrollPos(uiGetScrollPos() + below); });
    return;
  }
  ADD_FAILURE() << "the credits' main block is not printed";
}

void textFitShootShape(int width, int height, const std::vector<int>& languages) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "needs Xvfb";
  e2eDriver d;
  e2eOptions options;
  options.backend = E2E_SDL_GL;
  options.width = width;
  options.height = height;
  ASSERT_TRUE(d.start(options));
  ASSERT_TRUE(d.waitLoaded());

  textFitRecorder recorder;
  int shots = 0;
  bool otherSize = false;
  ASSERT_TRUE(textFitWalk(d, [&](int page, const char* name) {
    for (int language : languages) {
      SCOPED_TRACE(std::string(name) + " in " + langGetName(language));
      bool switched = false;
      d.inFrame([&] { switched = kelvoSwitchLanguage(language); });
      ASSERT_TRUE(switched);
      if (laidOutOnEnter(page)) {
        d.inFrame([&] { uiEnterWithoutTransition(page, true); });
        d.step(2);
      }
      // A popup sizes its buttons to their labels as it opens.
      if (page == UI_POPUP_PAGE_ID) {
        d.inFrame([] { kelvoShowQuitPopup(); });
        d.stepSeconds(0.5f);
      }
      // The level with its longest message.
      if (page == KELVO_PAGE_GAME) d.inFrame([] { textFitShowMessage(textFitLongestLevelMessage()); });
      if (page == KELVO_PAGE_CREDITS) textFitShowCreditsEnd(d, recorder);
      recorder.clear();
      e2eImage shot = d.screenshot(std::string(langGetName(language)) + "_" + name);
      ASSERT_FALSE(shot.empty());
      // The private X server now and then comes up at another test's size when
      // several start at once; such a picture says nothing about this shape.
      if (shot.width != width || shot.height != height) {
        otherSize = true;
        return;
      }
      EXPECT_FALSE(shot.isUniform());
      const textFitLimits limits = textFitCurrentLimits();
      EXPECT_EQ(textFitFailures(recorder.prints(), page, limits), "");
      EXPECT_EQ(textFitMissing(recorder.prints(), page, textFitExpectedTexts(page)), "");
      EXPECT_EQ(textFitMissingInHeader(recorder.prints(), page, textFitExpectedHeaderTexts(page), limits), "");
      EXPECT_EQ(textFitCrowdedMessage(recorder.prints(), page, limits, TEXT_FIT_MESSAGE_GAP), "");
      if (limits.headerLine > 0.0f) {
      EXPECT_EQ(textFitToastFailures(recorder.prints(), page, limits), "");
    }
      ++shots;
    }
  }));
  if (otherSize) GTEST_SKIP() << "the run came up at another size than " << width << "x" << height;
  EXPECT_EQ(shots, 11 * (int)languages.size());
  EXPECT_EQ(d.stop(), 0);
}
