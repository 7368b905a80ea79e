/*
 * Runs the main menu's rotating news line, keeping its position in the game state. newsFeedTick
 * moves the timer and message index, newsFeedGetFade turns the timer into an opacity, and
 * newsFeedRender draws the current message through newsFeedDrawMessage. kelvoGetNewsFeed picks the
 * current pack's feed, swapping in an empty feed when that feed only credits a translation the
 * current language does not have.
 */
#include "puzzle/app/kelvoNews.h"

#include "base/debug.h"
#include "engine/engine.h"
#include "puzzle/app/kelvoFonts.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoTextureIds_gen.h"
#include "render/rl.h"
#include "render/rltexture.h"
#include "ui/uidraw.h"
#include "util/str_util.h"

// The render layer's alpha-blend mode.
static const int KELVO_BLEND_ALPHA = 2;

// Each row shows a message for 4 s, fades over 0.5 s at each end, then waits 1 s. The last row
// also serves any pack index outside the table.
const newsFeed g_newsFeeds[KELVO_NUM_NEWS_FEEDS] = {
    {4.0f, 0.5f, 1.0f, 7, {541, 542, 543, 544, 545, 546, 547}},
    {4.0f, 0.5f, 1.0f, 6, {548, 542, 543, 544, 545, 549}},
    {4.0f, 0.5f, 1.0f, 1, {540}},
    {4.0f, 0.5f, 1.0f, 6, {548, 542, 543, 544, 545, 549}},
    {4.0f, 0.5f, 1.0f, 0, {}},
    {4.0f, 0.5f, 1.0f, 1, {KELVO_STRING_TRANSLATION_CREDIT}},
};

void newsFeedReset() {
  g_kelvoState.newsFeedMessage = 0;
  g_kelvoState.newsFeedTimer = 0.0f;
}

// With this table's values the timer passes 5 s (4 s shown plus a 1 s gap), then restarts at 0 and
// the index moves on. In a 7-message feed, the index goes from 6 back to 0.
void newsFeedTick(const newsFeed* feed) {
  if (!feed || feed->numMessages <= 0) return;
  ENGINE_ASSERT(feed->numMessages <= MAX_NEWS_FEED_MESSAGES);
  g_kelvoState.newsFeedTimer += engineGetBaseDeltaSecs();
  if (g_kelvoState.newsFeedTimer > feed->showTime + feed->gapTime) {
    g_kelvoState.newsFeedTimer = 0.0f;
    if (++g_kelvoState.newsFeedMessage >= feed->numMessages) g_kelvoState.newsFeedMessage = 0;
  }
}

float newsFeedGetFade(const newsFeed* feed) {
  if (!feed || feed->numMessages <= 0) return 0.0f;
  if (feed->numMessages == 1) return 1.0f;
  float t = g_kelvoState.newsFeedTimer;
  if (feed->fadeTime > t) return t / feed->fadeTime;
  if (t >= feed->showTime) return 0.0f;
  if (t > feed->showTime - feed->fadeTime) return (feed->showTime - t) / feed->fadeTime;
  return 1.0f;
}

void newsFeedRender(const newsFeed* feed, float alpha) {
  if (!feed || feed->numMessages <= 0) return;
  int message = g_kelvoState.newsFeedMessage;
  // The index outlives a change of pack; a shorter feed starts over.
  if (message < 0 || message >= feed->numMessages || message >= MAX_NEWS_FEED_MESSAGES) message = 0;
  newsFeedDrawMessage(strGet(feed->messageTextIds[message]), newsFeedGetFade(feed) * alpha);
}

// The text is wrapped at 67% of the screen width and placed 20*s from the left, with its bottom
// 9*s above the screen's bottom. A 40% black band reaches 6*s past each side and 2*s past top and
// bottom; on device type 1 it spans the whole wrap width. The print box is cleared after drawing.
void newsFeedDrawMessage(const char* text, float a) {
  CFont* font = uiGetFont(KELVO_FONT_STYLE_TEXT);
  if (!font || !text) return;
  float s = uiGetScale();
  font->SetAlign(0, 4);
  font->SetHeight(22.0f * s);
  font->SetColour(vec4(1.0f, 1.0f, 1.0f, a));
  font->EnableShadow(vec4(0.0f, 0.0f, 0.0f, a));
  float wrap = 0.67f * g_engine.logicalWidth;
  float w = 0.0f, h = 0.0f;
  font->GetTextBounds(wrap, text, &w, &h);
  float x = 20.0f * s;
  float y = g_engine.logicalHeight - 9.0f * s - h;
  float boxWidth = engineGetPlatformDeviceType() == 1 ? wrap : w;
  rlSetBlendMode(KELVO_BLEND_ALPHA);
  const vec4 band(x - 6.0f * s, y - 2.0f * s, x + boxWidth + 6.0f * s, y + h + 2.0f * s);
  rlRenderRectXY(rlGetTexture(KELVOTEX_OPAQUE), band.x, band.y, band.z, band.w, vec4(0.0f, 0.0f, 0.0f, 0.4f * a));
  fontSetPrintBox(&band, 22.0f * s);
  font->RenderBox(x, y, wrap, text, 0);
  fontSetPrintBox(nullptr, 0.0f);
  font->DisableShadow();
}

namespace {

// The language the texts are written in, which credits no translation.
const int LANGUAGE_WRITTEN_IN = 0;

// Where no translation is credited, a feed of the translators' credit alone
// would credit a translation that does not exist: it shows nothing.
const newsFeed NO_NEWS = {4.0f, 0.5f, 1.0f, 0, {}};

// An empty feed counts as false.
bool onlyTranslationCredit(const newsFeed& feed) {
  for (int i = 0; i < feed.numMessages; ++i) {
    if (feed.messageTextIds[i] != KELVO_STRING_TRANSLATION_CREDIT) return false;
  }
  return feed.numMessages > 0;
}

}  // namespace

bool kelvoTranslationCredited() { return strGetLanguage() != LANGUAGE_WRITTEN_IN; }

// A negative or too-large pack index falls back to the last feed.
const newsFeed* kelvoGetNewsFeed() {
  const int pack = kelvoGetCurrentContentPack();
  const newsFeed* feed =
      pack < 0 || pack >= KELVO_NUM_NEWS_FEEDS ? &g_newsFeeds[KELVO_NUM_NEWS_FEEDS - 1] : &g_newsFeeds[pack];
  if (!kelvoTranslationCredited() && onlyTranslationCredit(*feed)) return &NO_NEWS;
  return feed;
}
