#include "puzzle/pages/kelvoPagesCredits.h"

#include <algorithm>

#include "engine/engine.h"
#include "puzzle/app/kelvo.h"
#include "puzzle/app/kelvoFonts.h"
#include "puzzle/app/kelvoNews.h"
#include "puzzle/app/kelvoStoreSettings.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesLevelSelect.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoTextureIds_gen.h"
#include "puzzle/view/kelvoHeader.h"
#include "render/rl.h"
#include "render/rltexture.h"
#include "ui/font.h"
#include "ui/ui.h"
#include "ui/uibutton.h"
#include "ui/uiscroll.h"
#include "util/str_util.h"

static kelvoCreditsState s_credits;

namespace {

const uint32_t CREDITS_SCROLL_FLAGS = UI_SCROLL_HELD_DIRECTIONS | UI_SCROLL_WRAP | UI_SCROLL_GLIDE | UI_SCROLL_NO_ARROWS;
const int TEX_COMPANY_LOGO = KELVOTEX_LOGO_COMPANY;
const int STRING_PERFECT_LEVELS = 48;
const int STRING_THANKS = 52;
const int STRING_LIBRARIES = 51;
// The words the libraries' terms ask a build's documentation to carry (the
// JPEG library's and the font renderer's), in English in every language, as
// licence texts are.
const int STRING_LIBRARY_NOTICES = 1453;
const int PERFECT = 2;
const float TEXT_HEIGHT = 27.0f;
// The share of the screen's width the texts may take.
const float COLUMN_SHARE = 0.9f;
// The fonts' inline divider line between sections.
const char* const DIVIDER = "^11";
// Room between the header's controls and the list's top edge.
const float LIST_GAP = 6.0f;

// Content packs credited by logo, and the pack visuals row each shows.
const int PACK_FIRST = 0;
const int PACK_SECOND = 1;
const int PACK_STORY = 4;
const int PACK_SWEETS = 5;
const int VISUALS_STORY = 2;
const int VISUALS_SWEETS = 3;

void appendLine(std::string& out, int stringId) {
  out += strGet(stringId);
  out += '\n';
}

float screenW() { return uiGetScreenWidth(); }
float screenH() { return uiGetScreenHeight(); }

int logoTexture(int visualsRow) {
  const kelvoPackVisuals* v = kelvoGetPackVisuals(visualsRow);
  return v ? v->logoTexture : -1;
}

void drawLogo(int texture, float x0, float y0, float x1, float y1, float alpha) {
  if (texture < 0) return;
  rlSetBlendMode(KELVO_BLEND_ALPHA);
  rlRenderRectFull(rlGetTexture(texture), vec4(x0, y0, x1, y1), vec4(1, 1, 1, alpha));
}

// The column the texts are wrapped to: a name list or a long credit in a wordy
// language is wider than a narrow screen, and its lines break rather than run
// off either side. The text keeps its size, so it stays as readable as the rest.
float columnWidth() { return COLUMN_SHARE * screenW(); }

// Prints a block centred on x from y down, wrapped to the column, and returns
// its height: the list below moves down by every line a wrap adds.
float printBlock(CFont* font, float x, float y, const std::string& text, float alpha) {
  const float width = columnWidth();
  float w = 0.0f, h = 0.0f;
  fontMeasure(font, width, text.c_str(), &w, &h);
  const vec4 column(x - 0.5f * width, y, x + 0.5f * width, y + h);
  fontSetPrintBox(&column, TEXT_HEIGHT * uiGetScale());
  fontPrintWrappedShadowed(font, x, y, width, text.c_str(), vec4(1, 1, 1, alpha), vec4(0, 0, 0, alpha));
  fontSetPrintBox(nullptr, 0.0f);
  return h;
}

// Draws the list from y on and returns where it ends.
float drawList(float y, float alpha) {
  const float s = uiGetScale();
  const float H = screenH();
  const float u = g_engine.referenceHeight > 0.0f ? H / g_engine.referenceHeight : s;
  const float x = screenW() * 0.5f;
  CFont* font = uiGetFont(KELVO_FONT_STYLE_TEXT);
  if (!font) return y;
  fontSetHeight(font, TEXT_HEIGHT * s);
  fontSetAlign(font, 1, 4);

  const bool first = kelvoIsContentPackAvailable(PACK_FIRST);
  const bool second = kelvoIsContentPackAvailable(PACK_SECOND);
  if (first) {
    drawLogo(logoTexture(0), x - 90.0f * s, y, x + 90.0f * s, y + 90.0f * s, alpha);
    y += 110.0f * s;
    y += printBlock(font, x, y, kelvoCreditsCountLine(PACK_FIRST), alpha);
  }
  if (second) {
    if (first) y -= 35.0f * s;
    drawLogo(logoTexture(1), x - 100.0f * s, y, x + 100.0f * s, y + 200.0f * s, alpha);
    y += 170.0f * s;
    y += printBlock(font, x, y, kelvoCreditsCountLine(PACK_SECOND), alpha);
  }
  const float half = 112.5f * u;
  if (kelvoIsContentPackAvailable(PACK_SWEETS)) {
    drawLogo(logoTexture(VISUALS_SWEETS), x - half, y, x + half, y + half, alpha);
    y += 137.5f * u;
  }
  if (kelvoIsContentPackAvailable(PACK_STORY)) {
    drawLogo(logoTexture(VISUALS_STORY), x - half, y, x + half, y + half, alpha);
    y += 137.5f * u;
  }
  if (kelvoTranslationCredited()) y += printBlock(font, x, y, kelvoCreditsTranslationText(), alpha);
  y += printBlock(font, x, y, kelvoCreditsMainText(first || second, second), alpha);
  if (kelvoMakerLinksEnabled()) y += printBlock(font, x, y, kelvoCreditsLinksText(), alpha);
  y += printBlock(font, x, y, kelvoCreditsClosingText(), alpha);

  // The company logo is drawn only once it can be seen, but always counts.
  const float k = 0.9f * s;
  if (y < H) drawLogo(TEX_COMPANY_LOGO, x - 128.0f * k, y, x + 128.0f * k, y + 128.0f * k, alpha);
  y += 128.0f * k;
  return y + 50.0f * u;
}

// The list shows below the header and its back button: a line rolling up is
// cut off there rather than passing under the button, where its first words
// would be hidden.
float listTop() {
  float top = std::max(0.0f, g_kelvoHud.headerCurrent);
  if (const uiButton* back = uiFindButton(KELVO_BACK_BUTTON)) top = std::max(top, uiButtonGetDrawRect(back).w);
  return top + LIST_GAP * uiGetScale();
}

}  // namespace

// ---- the texts ---------------------------------------------------------------------------

std::string kelvoCreditsCountLine(int pack) {
  int total = 0;
  const int perfect = kelvoCountPackLevelsWithBonus(pack, PERFECT, &total, false, false);
  std::string line = strGet(STRING_PERFECT_LEVELS);
  line += ' ';
  line += std::to_string(perfect);
  line += " / ";
  line += std::to_string(total);
  return line;
}

std::string kelvoCreditsTranslationText() {
  std::string out = "\n";
  out += strGet(KELVO_STRING_TRANSLATION_CREDIT);
  out += "\n\n";
  out += DIVIDER;
  out += "\n\n";
  return out;
}

std::string kelvoCreditsMainText(bool firstTitlesCredited, bool secondTitleCredited) {
  std::string out;
  // Design, art, and music, each a heading with its line.
  appendLine(out, 49);
  out += strGet(50);
  out += "\n\n";
  appendLine(out, 886);
  out += strGet(887);
  out += "\n\n";
  appendLine(out, 884);
  out += strGet(885);
  out += "\n\n";
  out += DIVIDER;
  out += "\n\n";
  appendLine(out, STRING_LIBRARIES);
  appendLine(out, STRING_LIBRARY_NOTICES);
  if (firstTitlesCredited) {
    appendLine(out, 82);
    appendLine(out, 83);
    appendLine(out, 84);
  }
  if (secondTitleCredited) {
    appendLine(out, 85);
    appendLine(out, 86);
    appendLine(out, 87);
  }
  out += '\n';
  out += DIVIDER;
  out += "\n\n";
  // Testing and fonts.
  appendLine(out, 987);
  appendLine(out, 988);
  appendLine(out, 989);
  out += '\n';
  appendLine(out, 1382);
  appendLine(out, 1383);
  appendLine(out, 1384);
  out += '\n';
  out += DIVIDER;
  out += "\n\n";
  return out;
}

std::string kelvoCreditsClosingText() {
  std::string out = strGet(STRING_THANKS);
  out += "\n\n";
  return out;
}

std::string kelvoCreditsLinksText() {
  std::string out;
  appendLine(out, 77);
  appendLine(out, 78);
  appendLine(out, 79);
  out += '\n';
  return out;
}

// ---- page 17 -------------------------------------------------------------------------------

void kelvo_creditsEnter() {
  uiSetScrollable(UI_SCROLL_VERTICAL, CREDITS_SCROLL_FLAGS);
  uiButton* back = kelvoAddBackButton();
  s_credits.height = 0.0f;
  uiMoveFocus(back);
  s_credits.fade = 1.0f;
}

void kelvo_creditsTick(bool live) {
  s_credits.fade = std::min(1.0f, s_credits.fade + engineGetBaseDeltaSecs());
  if (!live) return;
  kelvoHudTick(0, false, 3.0f, false);
  // Whichever road led here (the main menu, the pack's end), back is the main menu.
  if (!kelvoBackChosen()) return;
  uiEnterPageRestore(kelvoGetMainMenuPage());
  uiSetTransitionTime(1.0f);
}

void kelvo_creditsDraw(bool live) {
  const float H = screenH();
  const float top = H - uiGetScrollPos();
  if (live) {
    // After a map pack's last stage the map fades out under the credits.
    if (uiGetOutgoingPage() == KELVO_PAGE_STAGECOMPLETE) kelvo_levelSelectDraw(true);
    const float b = uiGetAfterTransition();
    if (b > 0.0f) {
      rlSetScissorCoords(0.0f, listTop(), screenW(), H);
      s_credits.height = drawList(top, b * s_credits.fade) - top;
      rlSetScissorCoords(0.0f, 0.0f, screenW(), H);
    }
    kelvoHudDrawHeader();
  }
  uiSetScrollRange(0.0f, H + s_credits.height);
}

const kelvoCreditsState& kelvoGetCreditsState() { return s_credits; }
