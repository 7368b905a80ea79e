/*
 * Runs four menu pages, each as an enter, tick and draw trio: the information menu (26), the
 * gallery (27), the cutscene list (55) and the web view (38). The information menu builds its rows
 * from INFO_ROWS, keeps only those rowShown allows, and pressInfoButton turns a press into a page
 * change, an opened link or a store visit. The gallery keeps its picture index and fade clock in
 * s_info: enter resets them and loads the pictures at once, tick advances them, and draw and the
 * arrow hook read them. Cutscene rows take id 2i+1 and their button 2i+2, so the tick recovers the
 * cutscene index from the pressed id.
 */
#include "puzzle/pages/kelvoPagesInfo.h"

#include <algorithm>
#include <cstring>

#include "audio/audio.h"
#include "engine/analytics.h"
#include "engine/engine.h"
#include "input/input.h"
#include "online/online.h"
#include "online/social.h"
#include "puzzle/app/kelvo.h"
#include "puzzle/app/kelvoFonts.h"
#include "puzzle/app/kelvoLoading.h"
#include "puzzle/app/kelvoSave.h"
#include "puzzle/app/kelvoSound.h"
#include "puzzle/app/kelvoStoreSettings.h"
#include "puzzle/app/kelvoTextures.h"
#include "puzzle/pages/kelvoPageKit.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesChapters.h"
#include "puzzle/pages/kelvoPagesStory.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/rules/kelvoSoundIds_gen.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoTextureIds_gen.h"
#include "puzzle/view/kelvoBackdrop.h"
#include "puzzle/view/kelvoCamera.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "render/rl.h"
#include "render/rltexture.h"
#include "ui/font.h"
#include "ui/subtitle.h"
#include "ui/ui.h"
#include "ui/uidraw.h"
#include "ui/uifocus.h"
#include "ui/uipopup.h"
#include "ui/uiscroll.h"
#include "util/str_util.h"

// Each entry pairs a picture's texture with its caption string, in the order the pages are turned;
// kelvo_galleryDraw indexes this table with s_info.galleryPicture.
const kelvoGalleryPicture kelvoGalleryPictures[KELVO_GALLERY_NUM_PICTURES] = {
    {122, 553}, {116, 554}, {121, 555}, {119, 558}, {117, 557}, {120, 556}, {118, 559}, {124, 561}, {123, 560},
};

// Starts zeroed; kelvo_galleryEnter resets the picture and fade clock on every visit, and
// kelvoLoadGalleryGroup sets the load fields.
static kelvoInfoState s_info = {0, 0.0f, 0, false};

namespace {

// The game's social page and the maker's home page.
const char* const SOCIAL_PAGE_URL = "https://jubixkelvo.example.org/community";
const char* const MAKER_HOME_URL = "https://jubixkelvo.example.org/";

// Tested against the current pack's flags to offer the making-of row; the profile flag below is
// set when the social row is pressed.
const int PACK_FLAG_MAKING_OF = 0x1000;
const int PROFILE_FLAG_SOCIAL_VISITED = 0x10000;
const int STORE_LINK_RATE = 0;
const int STRING_RATE_NOTICE = 17;
const int STRING_MORE = 625;
const int STRING_RATE = 13;
const int STRING_VISIT = 686;
const int STRING_NO_VOICE = 1201;
const int STRING_OK = 655;

// Unscaled row height; every use multiplies it by uiGetScale.
const float ROW_HEIGHT = 55.0f;
const uint32_t POPUP_FLAGS_MESSAGE = 2;
const uint32_t GALLERY_ARROW_FLAGS = UIBUTTON_FLAG_NO_ACCEPT;
const int ACTION_LEFT = 4;   // engine action: forwarded to the game's left
const int ACTION_RIGHT = 5;  // and right

const int TEX_BOOK = KELVOTEX_BOOK_BACKGROUND;
const int TEX_PLAQUE = KELVOTEX_BONUS_PLAQUE;
const int TEX_ARROW = KELVOTEX_BONUS_ARROW;
const int TEX_ICON_CUTSCENE = KELVOTEX_ICON_CUTSCENE;
const int TEX_ICON_VOICE = KELVOTEX_ICON_VOICE;

const int SOUND_VO_CUTSCENE_2 = KELVOSND_KT_VO_INTROB;
const int SUBTITLES_CUTSCENE_2 = 2;
const int STAGE_CUTSCENE_2 = 54;
const int KEEPSAKE_PACK = 4;

// One row of the information menu: rowId is the label row's id, which the draw hooks look up;
// buttonId is the id its press reports; firstText and secondText are string ids, secondText
// NO_TEXT for a one-line row.
struct infoRow {
  int rowId;
  int buttonId;
  int buttonString;
  uiButtonHook draw;
  int firstText, secondText;
};

const int NO_TEXT = -1;

// Table order is the order of the rows on the page, and isLastRow scans it in the same order.
const infoRow INFO_ROWS[] = {
    {1, KELVO_INFO_BUTTON_CREDITS, STRING_MORE, kelvoDrawCreditsRow, 15, NO_TEXT},
    {3, KELVO_INFO_BUTTON_MAKING_OF, STRING_MORE, kelvoDrawMakingOfRow, 19, NO_TEXT},
    {19, KELVO_INFO_BUTTON_RATE, STRING_RATE, kelvoDrawRateRow, 687, 688},
    {9, KELVO_INFO_BUTTON_SOCIAL, STRING_VISIT, kelvoDrawFacebookRow, 681, 682},
    {11, KELVO_INFO_BUTTON_TWITTER, STRING_VISIT, kelvoDrawTwitterRow, 683, 684},
    {13, KELVO_INFO_BUTTON_MAKER, STRING_VISIT, kelvoDrawMakerSiteRow, 685, NO_TEXT},
    {21, KELVO_INFO_BUTTON_MUSIC, STRING_VISIT, kelvoDrawMusicRow, 911, 912},
};

struct cutsceneEntry {
  int icon;
  int text;
  int storyPage;  // -1: a voice-over
  int card;       // the chapter card that offers it, -1 none
};

// The index is the cutscene number: kelvoIsCutsceneAvailable treats 0, 2 and 12 apart, and the
// tick maps a pressed id back to it as (pressed - 2) / 2.
const cutsceneEntry CUTSCENES[KELVO_NUM_CUTSCENES] = {
    {TEX_ICON_CUTSCENE, 1199, KELVO_PAGE_STORYINTRO, -1},
    {TEX_ICON_VOICE, 852, -1, 0},
    {TEX_ICON_VOICE, 763, -1, -1},
    {TEX_ICON_VOICE, 853, -1, 1},
    {TEX_ICON_VOICE, 854, -1, 2},
    {TEX_ICON_VOICE, 855, -1, 4},
    {TEX_ICON_VOICE, 856, -1, 5},
    {TEX_ICON_CUTSCENE, 1200, KELVO_PAGE_STORYMIDPOINT, 6},
    {TEX_ICON_VOICE, 857, -1, 6},
    {TEX_ICON_VOICE, 858, -1, 7},
    {TEX_ICON_VOICE, 859, -1, 8},
    {TEX_ICON_VOICE, 860, -1, 9},
    {TEX_ICON_CUTSCENE, 945, KELVO_PAGE_STORYENDING, -1},
};

// Lets a row without a second line pass null to kelvoDrawRowText instead of a string.
const char* textOrNull(int id) { return id == NO_TEXT ? nullptr : strGet(id); }

// Ids not listed are hidden; the music row also needs a non-empty link, not only enabled maker
// links.
bool rowShown(int buttonId) {
  switch (buttonId) {
    case KELVO_INFO_BUTTON_CREDITS:
      return true;
    case KELVO_INFO_BUTTON_MAKING_OF:
      return (kelvoGetCurrentPackFlags() & PACK_FLAG_MAKING_OF) && !engineIsSquareScreen();
    case KELVO_INFO_BUTTON_RATE:
      return kelvoCanRate(STORE_LINK_RATE);
    case KELVO_INFO_BUTTON_SOCIAL:
    case KELVO_INFO_BUTTON_TWITTER:
    case KELVO_INFO_BUTTON_MAKER:
      return kelvoMakerLinksEnabled();
    case KELVO_INFO_BUTTON_MUSIC: {
      const char* link = kelvoGetMusicLink();
      return kelvoMakerLinksEnabled() && link && link[0];
    }
    default:
      return false;
  }
}

// Matches on row->id, so a hook only draws rows added with one of the table's rowIds; a null row
// gives null.
const infoRow* infoRowOf(const uiButton* row) {
  for (const infoRow& r : INFO_ROWS)
    if (row && r.rowId == row->id) return &r;
  return nullptr;
}

// The last row of the list draws no divider under it.
bool isLastRow(const uiButton* row) {
  // Rows that were not added give no button and are skipped, so the last row actually shown wins;
  // on the cutscene page its rows are scanned after the table, so any one found there overrides.
  const uiButton* last = nullptr;
  for (const infoRow& r : INFO_ROWS) {
    uiButton* b = uiFindButton(r.rowId);
    if (b) last = b;
  }
  if (uiThisPageID() == KELVO_PAGE_CUTSCENES) {
    for (int i = 0; i < KELVO_NUM_CUTSCENES; ++i)
      if (uiButton* b = uiFindButton(2 * i + 1)) last = b;
  }
  return row == last;
}

// -1 makes the row draw without an icon when the texture is not loaded.
int iconIfLoaded(int texture) { return kelvoLoadedTextureOrLog(texture) ? texture : -1; }

// A row not found in INFO_ROWS draws nothing and returns true; every other row gets a divider
// unless it is the last one.
bool drawInfoRow(uiButton* row, int icon) {
  const infoRow* r = infoRowOf(row);
  if (!r) return true;
  return kelvoDrawRowText(row, iconIfLoaded(icon), textOrNull(r->firstText), textOrNull(r->secondText),
                          !isLastRow(row), true);
}

// A panel that fills the page under the header, with the list scrolling in it.
void setUpListPanel(float bottomRaise) {
  // The rect's w is its bottom edge, so bottomRaise lifts the bottom; the cutscene page passes
  // 1.35 rows, the information menu 0.
  vec4 panel = kelvoGetPagePanelRect(false, true);
  panel.w -= bottomRaise;
  uiSetPanel(panel);
  const vec4 c = uiGetContentRect();
  uiSetScrollable(UI_SCROLL_VERTICAL, 0);
  uiSetScrollView(c.y, c.w);
}

void openLink(const char* url) {
  // The opener hands only http and https addresses to the browser.
  if (!url || !url[0] || !onlineOpenLink(url)) engineLog("Link not opened\n");
}

// An id not listed, such as a frame with no press, does nothing. The rate row marks the review as
// done and saves before checking kelvoCanRate, so the press counts even when no store link opens.
void pressInfoButton(int pressed) {
  switch (pressed) {
    case KELVO_INFO_BUTTON_CREDITS:
      kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
      analyticsLogEventParam("SCREEN_INFOMENU", "Credits", "");
      uiEnterPage(KELVO_PAGE_CREDITS, false);
      break;
    case KELVO_INFO_BUTTON_MAKING_OF:
      kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
      uiEnterPage(KELVO_PAGE_GALLERY, false);
      break;
    case KELVO_INFO_BUTTON_SOCIAL:
      kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
      if (g_currentProfile) g_currentProfile->profileFlags |= PROFILE_FLAG_SOCIAL_VISITED;
      openLink(SOCIAL_PAGE_URL);
      break;
    case KELVO_INFO_BUTTON_TWITTER:
      kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
      openLink(kelvoGetTwitterLink());
      break;
    case KELVO_INFO_BUTTON_MAKER:
      kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
      openLink(MAKER_HOME_URL);
      break;
    case KELVO_INFO_BUTTON_RATE:
      g_kelvoState.reviewDone = true;
      kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
      kelvoSaveState();
      if (kelvoCanRate(STORE_LINK_RATE)) {
        kelvoShowNoticeBanner(STRING_RATE_NOTICE, 1, true);
        if (!onlineOpenStoreLink(kelvoGetStoreLink(STORE_LINK_RATE))) engineLog("Link not opened\n");
        analyticsLogEventParam("SCREEN_INFOMENU", "Rate", "");
      }
      break;
    case KELVO_INFO_BUTTON_MUSIC:
      kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
      openLink(kelvoGetMusicLink());
      break;
    default:
      break;
  }
}

// Scans every texture definition; the gallery uses the count as its load step limit.
int countGroupTextures(int group) {
  int n = 0;
  for (int id = 0; id < KELVO_NUM_TEXTURE_DEFS; ++id)
    if (g_textureDefs[id].group == group) ++n;
  return n;
}

// A step past either end returns before any sound or change. Resetting the clock makes the new
// picture fade in again: at picture 0 with delta -1, next is -1 and nothing happens.
void turnGalleryPage(int delta, int button) {
  kelvoInfoState& s = s_info;
  const int next = s.galleryPicture + delta;
  if (next < 0 || next >= KELVO_GALLERY_NUM_PICTURES) return;
  kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
  s.galleryTime = 0.0f;
  s.galleryPicture = next;
  uiHighlightButton(uiFindButton(button));
}

// Arrows are squares of side 6.5% of the panel width, centred 19% in from each side and 40% down;
// with W = 1000 the side is 65 and the centres sit at x0 + 190 and x1 - 190.
void placeGalleryArrows(float x0, float y0, float x1, float W, float H) {
  const float side = 0.065f * W;
  const float y = y0 + 0.4f * H;
  if (uiButton* b = uiFindButton(KELVO_GALLERY_BUTTON_LEFT))
    uiButtonSetCentredScaled(b, vec2(x0 + 0.19f * W, y), vec2(side, side), uiGetButtonHitScale());
  if (uiButton* b = uiFindButton(KELVO_GALLERY_BUTTON_RIGHT))
    uiButtonSetCentredScaled(b, vec2(x1 - 0.19f * W, y), vec2(side, side), uiGetButtonHitScale());
}

// Falls back to the backdrop's reference height when the engine's is not positive; a 1536 high
// screen over 768 gives 2, so the caption font is 36 high.
float referenceRatio() {
  const float ref = g_engine.referenceHeight > 0.0f ? g_engine.referenceHeight : KELVO_BACKDROP_REF_H;
  return uiGetScreenHeight() / ref;
}

}  // namespace

// ---- lookups ------------------------------------------------------------------------

bool kelvoIsCutsceneAvailable(int i) {
  // Out-of-range indices are refused; unlock-all then opens every cutscene, 0 is always open, 2
  // follows a stage, 12 the keepsake pack, and the rest the chapter card named in CUTSCENES.
  if (i < 0 || i >= KELVO_NUM_CUTSCENES) return false;
  if (g_kelvoState.hostOptions[KELVO_HOST_OPTION_UNLOCK_ALL]) return true;
  if (i == 0) return true;
  if (i == 2) return kelvoIsStageUnlocked(STAGE_CUTSCENE_2, false);
  // A pack the run does not hold counts as finished when it has nothing to play.
  if (i == 12) return kelvoIsContentPackAvailable(KEEPSAKE_PACK) && kelvoIsPackFinished(KEEPSAKE_PACK);
  return kelvoIsChapterCardRevealed(CUTSCENES[i].card);
}

// A missing card or one without voice plays nothing, and then no subtitles start either.
void kelvoPlayChapterVoice(int card) {
  const kelvoChapterCard* c = kelvoGetChapterCard(card);
  if (!c || c->voiceSound == -1) return;
  kelvoPlayVoiceOver(c->voiceSound);
  kelvoStartSubtitles(c->subtitleScript);
}

// The step count restarts on each call, so it reports only this load; the result is also kept in
// galleryLoaded.
bool kelvoLoadGalleryGroup(int limit) {
  kelvoInfoState& s = s_info;
  s.galleryLoadSteps = 0;
  // Each step loads one requested texture or gives up its request, so the
  // group's own size is enough; the limit holds even if a load never clears.
  while (!rlAreTexturesLoaded(KELVO_GALLERY_LOAD_GROUP) && s.galleryLoadSteps < limit) {
    rlLoadNextTextureInGroup(KELVO_GALLERY_LOAD_GROUP);
    ++s.galleryLoadSteps;
  }
  s.galleryLoaded = rlAreTexturesLoaded(KELVO_GALLERY_LOAD_GROUP);
  if (!s.galleryLoaded) engineLog("Gallery pictures not loaded after %d steps\n", s.galleryLoadSteps);
  return s.galleryLoaded;
}

// ---- row drawing ----------------------------------------------------------------------

bool kelvoDrawCreditsRow(uiButton* row) { return drawInfoRow(row, 295); }
// Each row hook passes only its icon texture; drawInfoRow takes the text from INFO_ROWS by the
// row's id.
bool kelvoDrawMakingOfRow(uiButton* row) { return drawInfoRow(row, 289); }
bool kelvoDrawRateRow(uiButton* row) { return drawInfoRow(row, 285); }
bool kelvoDrawFacebookRow(uiButton* row) { return drawInfoRow(row, 126); }
bool kelvoDrawTwitterRow(uiButton* row) { return drawInfoRow(row, 128); }
bool kelvoDrawMakerSiteRow(uiButton* row) { return drawInfoRow(row, 125); }
bool kelvoDrawMusicRow(uiButton* row) { return drawInfoRow(row, 293); }

// userValue holds the cutscene index set by kelvo_cutscenesEnter; rows with a bad index draw
// nothing, and no row has a second line.
bool kelvoDrawCutsceneRow(uiButton* row) {
  if (!row) return true;
  const int i = row->userValue;
  if (i < 0 || i >= KELVO_NUM_CUTSCENES) return true;
  const cutsceneEntry& e = CUTSCENES[i];
  return kelvoDrawRowText(row, iconIfLoaded(e.icon), strGet(e.text), nullptr, !isLastRow(row), true);
}

// Returns false on every path. The left arrow hides on the first picture and the right one on the
// last; the left arrow's u runs from 1 to 0, so one texture serves both, and focus adds a
// quarter-strength additive pass.
bool kelvoDrawGalleryArrow(uiButton* button) {
  if (!button) return false;
  const bool left = button->userValue == 0;
  const int picture = s_info.galleryPicture;
  if (left && picture == 0) return false;
  if (!left && picture == KELVO_GALLERY_NUM_PICTURES - 1) return false;
  rlTexture* t = kelvoLoadedTextureOrLog(TEX_ARROW);
  if (!t) return false;
  const float A = uiGetAlpha();
  const vec4 r = button->drawRect;
  const vec4 uv = left ? vec4(1.0f, 0.0f, 0.0f, 1.0f) : vec4(0.0f, 0.0f, 1.0f, 1.0f);
  rlSetBlendMode(KELVO_BLEND_ALPHA);
  rlRenderRect(t, r, uv, vec4(1.0f, 1.0f, 1.0f, A));
  if (button->state & UIBUTTON_STATE_FOCUSED) {
    rlSetBlendMode(KELVO_BLEND_ADD);
    rlRenderRect(t, r, uv, vec4(1.0f, 1.0f, 1.0f, 0.25f * A));
    rlSetBlendMode(KELVO_BLEND_ALPHA);
  }
  return false;
}

// ---- page 26: information menu ----------------------------------------------------------

void kelvo_infoEnter() {
  kelvoAddBackButton();
  setUpListPanel(0.0f);
  const float s = uiGetScale();
  // Rows scroll: their places are measured from the top of the scroll view.
  float y = 0.0f;
  for (const infoRow& r : INFO_ROWS) {
    if (!rowShown(r.buttonId)) continue;
    // The loop sets y to this row's bottom edge, so the next row starts under it.
    uiButton* row = kelvoAddLabelRowWithButton(r.rowId, y, ROW_HEIGHT * s, true, r.buttonId, r.buttonString, false);
    uiButtonSetCallback(row, 0, r.draw);
    // Two-line rows are fitted to their text and can grow taller than ROW_HEIGHT, which is why y
    // comes from the row's rect and not from a fixed step.
    if (r.secondText != NO_TEXT) kelvoFitRowToText(row, true, strGet(r.firstText), strGet(r.secondText), true);
    const vec4 rect = uiButtonGetRect(row);
    y = rect.w;
  }
  // The last row's bottom is the full scroll height.
  uiSetScrollContent(y);
  uiApplyScroll();
}

void kelvo_infoTick(bool live) {
  if (!live) return;
  kelvoHudTick(0, false, 3.0f, false);
  if (!uiTakesInput()) return;
  if (kelvoBackChosen()) {
    uiEnterPageRestore(kelvoGetMainMenuPage());
    uiSetTransitionTime(0.25f);
    return;
  }
  // Handed the pressed id on every frame; ids not listed there do nothing.
  pressInfoButton(uiGetPressedID());
}

void kelvo_infoDraw(bool live) {
  if (!live) return;
  kelvoHudDrawHeader();
}

// ---- page 27: gallery ---------------------------------------------------------------------

void kelvo_galleryEnter() {
  kelvoInfoState& s = s_info;
  kelvoAddBackButton();
  // Every visit opens on the first picture with the fade starting from zero.
  s.galleryPicture = 0;
  s.galleryTime = 0.0f;
  // userValue 0 marks the left arrow and 1 the right; kelvoDrawGalleryArrow reads it to choose the
  // hidden end and the flip.
  for (int i = 0; i < 2; ++i) {
    uiButton* b = uiAddButtonCustom(KELVO_GALLERY_BUTTON_LEFT + i, GALLERY_ARROW_FLAGS);
    uiButtonSetCallback(b, 0, kelvoDrawGalleryArrow);
    uiButtonSetUserValue(b, i);
  }
  float x0, y0, x1, y1;
  kelvoGetWidePanelRect(&x0, &y0, &x1, &y1);
  placeGalleryArrows(x0, y0, x1, x1 - x0, y1 - y0);
  // The pictures load before the page shows: this frame is a slow one.
  engineLimitFrameDelta();
  // Story textures and stage paintings are deselected, bonus images selected and pending unloads
  // handled before the gallery group loads.
  kelvoSelectStoryTextures(-1);
  kelvoSelectStagePaintings(-1);
  kelvoSetBonusImagesLoaded(true);
  rlHandleTextureUnloads();
  // One step more than the group's size, so a full load always fits under the limit.
  kelvoLoadGalleryGroup(countGroupTextures(KELVO_GALLERY_LOAD_GROUP) + 1);
}

void kelvo_galleryTick(bool live) {
  if (!live) return;
  kelvoInfoState& s = s_info;
  kelvoHudTick(0, false, 3.0f, false);
  // The fade clock advances before the input check, so the fade still runs while the page takes no
  // input.
  s.galleryTime += engineGetBaseDeltaSecs();
  if (!uiTakesInput()) return;
  if (kelvoBackChosen()) {
    uiEnterPageRestore(KELVO_PAGE_INFOMENU);
    return;
  }
  const int pressed = uiGetPressedID();
  // The left case is tested first, so a left and a right in the same frame turn left only.
  if (pressed == KELVO_GALLERY_BUTTON_LEFT || inputIsNewActionPressed(ACTION_LEFT, 0.0f))
    turnGalleryPage(-1, KELVO_GALLERY_BUTTON_LEFT);
  else if (pressed == KELVO_GALLERY_BUTTON_RIGHT || inputIsNewActionPressed(ACTION_RIGHT, 0.0f))
    turnGalleryPage(1, KELVO_GALLERY_BUTTON_RIGHT);
}

void kelvo_galleryDraw(bool live) {
  const kelvoInfoState& s = s_info;
  const float A = uiGetAlpha();
  // Fade reaches full strength at half a second: at galleryTime 0.25 it is 0.5 of the page alpha.
  const float P = std::min(2.0f * s.galleryTime, 1.0f) * A;
  float x0, y0, x1, y1;
  kelvoGetWidePanelRect(&x0, &y0, &x1, &y1);
  const float W = x1 - x0, H = y1 - y0, cx = (x0 + x1) * 0.5f;
  rlSetBlendMode(KELVO_BLEND_ALPHA);
  if (rlTexture* book = kelvoLoadedTextureOrLog(TEX_BOOK)) {
    // The two halves use u from 0 to 0.9 and from 0.9 to 0, so the right half is the left one
    // mirrored.
    rlRenderRect(book, vec4(x0, y0, cx, y1), vec4(0.0f, 0.0f, 0.9f, 1.0f), vec4(1.0f, 1.0f, 1.0f, A));
    rlRenderRect(book, vec4(cx, y0, x1, y1), vec4(0.9f, 0.0f, 0.0f, 1.0f), vec4(1.0f, 1.0f, 1.0f, A));
  }
  // The index is clamped, so a value outside the table still draws a valid picture.
  const int index = std::max(0, std::min(KELVO_GALLERY_NUM_PICTURES - 1, s.galleryPicture));
  const kelvoGalleryPicture& picture = kelvoGalleryPictures[index];
  const float py = y0 + 0.4f * H;
  if (rlTexture* t = kelvoLoadedTextureOrLog(picture.texture)) {
    // The picture is 0.6W wide and 0.3W tall, centred on the same 40% line as the arrows.
    rlRenderRect(t, vec4(cx - 0.3f * W, py - 0.15f * W, cx + 0.3f * W, py + 0.15f * W), vec4(0, 0, 1, 1),
                 vec4(1.0f, 1.0f, 1.0f, P));
  }
  const float screenH = uiGetScreenHeight();
  const bool phone = engineGetPlatformDeviceType() == ENGINE_DEVICE_PHONE;
  // The plaque sits lower on phones, at 92.5% of the screen height against 87.5%.
  const float plaqueY = (phone ? 0.925f : 0.875f) * screenH;
  const float pw = 0.75f * W, ph = 0.1275f * W;
  if (rlTexture* plaque = kelvoLoadedTextureOrLog(TEX_PLAQUE)) {
    rlRenderRectFull(plaque, vec4(cx - pw * 0.5f, plaqueY - ph * 0.5f, cx + pw * 0.5f, plaqueY + ph * 0.5f),
                     vec4(1.0f, 1.0f, 1.0f, A));
  }
  if (CFont* font = uiGetFont(KELVO_FONT_STYLE_TEXT)) {
    const float r = referenceRatio();
    fontSetHeight(font, 18.0f * r);
    fontSetAlign(font, 1, 1);
    fontSetColour(font, vec4(0.5f, 0.35f, 0.2f, P));
    // The caption is centred, wrapped to 85% of the plaque width and raised one reference pixel;
    // it fades in with the picture.
    fontPrintWrapped(font, cx, plaqueY - 1.0f * r, 0.85f * pw, strGet(picture.caption));
  }
  // Arrows are placed again on each live frame, so they follow any change of the panel rect.
  if (live) placeGalleryArrows(x0, y0, x1, W, H);
  kelvoHudDrawHeader();
}

// ---- page 55: cutscenes ----------------------------------------------------------------------

void kelvo_cutscenesEnter() {
  kelvoAddBackButton();
  const float s = uiGetScale();
  // The list panel stops 1.35 rows above the usual bottom.
  setUpListPanel(1.35f * ROW_HEIGHT * s);
  float y = 0.0f;
  for (int i = 0; i < KELVO_NUM_CUTSCENES; ++i) {
    if (!kelvoIsCutsceneAvailable(i)) continue;
    // Ids are tied to the cutscene index, not the row's place: cutscene 3 gets row 7 and button 8,
    // and 8 maps back to (8 - 2) / 2 = 3 even when earlier cutscenes are hidden.
    uiButton* row = kelvoAddLabelRowWithButton(2 * i + 1, y, ROW_HEIGHT * s, true, 2 * i + 2, STRING_MORE, false);
    uiButtonSetCallback(row, 0, kelvoDrawCutsceneRow);
    uiButtonSetUserValue(row, i);
    // Cutscene rows are not fitted to text, so each takes exactly one row height.
    y += ROW_HEIGHT * s;
  }
  uiSetScrollContent(y);
  uiApplyScroll();
}

void kelvo_cutscenesTick(bool live) {
  if (!live) return;
  kelvoHudTick(0, false, 3.0f, false);
  if (kelvoGetSceneState() == KELVO_SCENE_STORY_MID_LEFT) {
    // The white flash after a replayed midpoint: the clock runs twice as fast
    // here as on its own (this tick and the backdrop's).
    g_storyClock += engineGetBaseDeltaSecs();
    // At 1 second the flash ends; until then the tick returns early, so no press is handled during
    // it.
    if (g_storyClock >= 1.0f) kelvoSetSceneState(KELVO_SCENE_NONE);
    return;
  }
  if (!uiTakesInput()) return;
  const int pressed = uiGetPressedID();
  // Sounds and subtitles stop first, so a voice-over playing here does not carry over into the
  // information menu.
  if (pressed == KELVO_BACK_BUTTON || uiBackPressed()) {
    audioStopAllSounds();
    subtitleClear();
    kelvoPlayMenuSound(KELVO_SOUND_MENU_BACK);
    uiEnterWithoutTransition(KELVO_PAGE_INFOMENU, true);
    uiSetTransitionTime(0.25f);
    return;
  }
  // Only even ids from 2 up are cutscene buttons; odd ids are the rows themselves, and back was
  // handled above.
  if (pressed < 2 || (pressed % 2) != 0) return;
  const int i = (pressed - 2) / 2;
  if (i < 0 || i >= KELVO_NUM_CUTSCENES) return;
  // Anything still playing stops before the new cutscene starts, so one voice-over plays at a
  // time.
  audioStopAllSounds();
  subtitleClear();
  kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
  const cutsceneEntry& e = CUTSCENES[i];
  const bool subtitles = g_currentProfile && g_currentProfile->subtitlesOn;
  // Cutscenes with a story page open it marked as coming from here; voice-overs play only when
  // voice or subtitles are on, and otherwise a message says so.
  if (e.storyPage != -1) {
    g_kelvoStory.fromCutscenes = true;
    uiEnterPage(e.storyPage, false);
  } else if (g_kelvoState.voiceOn || subtitles) {
    // Cutscene 2 has no chapter card, so it plays its own voice-over and subtitle script.
    if (i == 2) {
      kelvoPlayVoiceOver(SOUND_VO_CUTSCENE_2);
      kelvoStartSubtitles(SUBTITLES_CUTSCENE_2);
    } else {
      kelvoPlayChapterVoice(e.card);
    }
  } else {
    uiPopup(POPUP_FLAGS_MESSAGE, strGet(STRING_NO_VOICE), TEX_ICON_VOICE, 1, STRING_OK, 0, 0, nullptr);
  }
}

void kelvo_cutscenesDraw(bool live) {
  if (!live) return;
  kelvoHudDrawHeader();
  if (kelvoGetSceneState() == KELVO_SCENE_STORY_MID_LEFT) {
    // Additive white over the whole screen that fades as the clock runs: at 0.4 the alpha is 0.6,
    // and at 1 or more nothing is drawn.
    const float a = 1.0f - g_storyClock;
    if (a > 0.0f) {
      rlSetBlendMode(KELVO_BLEND_ADD);
      rlRenderRectFull(rlGetTexture(KELVOTEX_OPAQUE), vec4(0.0f, 0.0f, uiGetScreenWidth(), uiGetScreenHeight()),
                       vec4(1.0f, 1.0f, 1.0f, std::min(1.0f, a)));
      rlSetBlendMode(KELVO_BLEND_ALPHA);
    }
  }
}

// ---- page 38: web view ------------------------------------------------------------------------

void kelvo_webViewEnter() {
  kelvoAddBackButton();
  uiSetPanel(kelvoGetPagePanelRect(false, true));
  const vec4 c = uiGetContentRect();
  // The content rect is held as corners; the view gets its origin and its width and height as c.z
  // - c.x and c.w - c.y.
  if (webView* view = webViewGet()) view->open(vec4(c.x, c.y, c.z - c.x, c.w - c.y), kelvoGetWebViewUrl());
}

void kelvo_webViewTick(bool live) {
  if (!live || !uiTakesInput()) return;
  if (uiGetPressedID() != KELVO_BACK_BUTTON && !uiBackPressed()) return;
  kelvoPlayMenuSound(KELVO_SOUND_MENU_FORWARD);
  if (webView* view = webViewGet()) view->close();
  // The address is cleared on leaving; kelvo_webViewEnter reads it again on the next visit.
  kelvoSetWebViewUrl("");
  uiEnterPageRestore(KELVO_PAGE_INFOMENU);
}

// Read-only access to the gallery state for other files.
const kelvoInfoState& kelvoGetInfoState() { return s_info; }
