// The main menu's rotating news line: a short list of texts per content pack,
// each shown for a few seconds with a fade in and out, then a gap, in a loop. Its position lives in the game state (newsFeedTimer,
// newsFeedMessage).
#pragma once

#include "puzzle/rules/kelvoServices.h"  // the services this module gives the rules

#define MAX_NEWS_FEED_MESSAGES 10
#define KELVO_NUM_NEWS_FEEDS 6

struct newsFeed {
  float showTime;
  float fadeTime;
  float gapTime;
  int numMessages;
  int messageTextIds[MAX_NEWS_FEED_MESSAGES];
};

extern const newsFeed g_newsFeeds[KELVO_NUM_NEWS_FEEDS];

// The translators' credit: who wrote the texts of the language shown. The
// main menu's news line and the credits show it.
#define KELVO_STRING_TRANSLATION_CREDIT 1368
// Whether the language shown has a translators' credit to show: every language
// but English, in which the texts are written.
bool kelvoTranslationCredited();

void newsFeedTick(const newsFeed* feed);
// The fade of the current message (0..1), without drawing.
float newsFeedGetFade(const newsFeed* feed);
void newsFeedRender(const newsFeed* feed, float alpha);
void newsFeedDrawMessage(const char* text, float alpha);
// The feed of the current content pack, as the current language shows it.
const newsFeed* kelvoGetNewsFeed();
