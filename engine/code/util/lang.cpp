/*
 * Maps each language index to its names and script flags in a fixed table, and looks languages up
 * by name, three-letter code or the start of a system locale. Which languages are offered is a
 * separate flag array that starts all off and is changed only through the enable calls. Every
 * index-taking function checks the range first and returns "", false or LANGUAGE_NONE when the
 * index is outside it.
 */
#include "util/lang.h"

#include <cstring>

const langInfo g_langInfo[LANGUAGE_NUM] = {
    {"english", "eng", "en", true, false},    {"french", "fra", "fr", true, false},
    {"german", "deu", "de", true, false},     {"italian", "ita", "it", true, false},
    {"spanish", "spa", "es", true, false},    {"polish", "pol", "pl", true, false},
    {"portuguese", "por", "pt", true, false}, {"chinese", "chn", "zh", false, true},
    {"korean", "kor", "ko", false, true},
    // No two-letter code of its own: a Chinese locale always means the chinese row.
    {"taiwanese", "twn", "-", false, true},   {"japanese", "jpn", "ja", false, true},
};

// Static storage is zero-filled, so no language is enabled before the first call.
static bool s_langEnabled[LANGUAGE_NUM];

static bool langValid(int index) { return index >= 0 && index < LANGUAGE_NUM; }

const char* langGetName(int index) { return langValid(index) ? g_langInfo[index].name : ""; }

const char* langGetCode(int index) { return langValid(index) ? g_langInfo[index].code : ""; }

const char* langGetCodeISO(int index) { return langValid(index) ? g_langInfo[index].isoCode : ""; }

int langGetFromName(const char* name) {
  if (!name) return LANGUAGE_NONE;
  for (int i = 0; i < LANGUAGE_NUM; i++) {
    if (strcmp(g_langInfo[i].name, name) == 0) return i;
  }
  return LANGUAGE_NONE;
}

int langGetFromCode(const char* code) {
  if (!code) return LANGUAGE_NONE;
  for (int i = 0; i < LANGUAGE_NUM; i++) {
    if (strcmp(g_langInfo[i].code, code) == 0) return i;
  }
  return LANGUAGE_NONE;
}

int langGetFromLocale(const char* locale) {
  // Locales shorter than two characters are rejected before any comparison.
  if (!locale || !locale[0] || !locale[1]) return LANGUAGE_NONE;
  for (int i = 0; i < LANGUAGE_NUM; i++) {
    const char* iso = g_langInfo[i].isoCode;
    // Rows whose ISO code is not exactly two characters never match. The first match in table
    // order wins.
    if (strlen(iso) == 2 && strncmp(iso, locale, 2) == 0) return i;
  }
  return LANGUAGE_NONE;
}

bool langUsesLatinScript(int index) { return langValid(index) && g_langInfo[index].isEuropean; }

bool langIsAsian(int index) { return langValid(index) && g_langInfo[index].isAsian; }

void langSetNoneEnabled() {
  for (int i = 0; i < LANGUAGE_NUM; i++) s_langEnabled[i] = false;
}

void langSetEnabled(int index) {
  if (langValid(index)) s_langEnabled[index] = true;
}

// Out-of-range indices read as not enabled.
bool langIsEnabled(int index) { return langValid(index) && s_langEnabled[index]; }

int langNumEnabled() {
  int count = 0;
  for (int i = 0; i < LANGUAGE_NUM; i++) {
    if (s_langEnabled[i]) count++;
  }
  return count;
}
