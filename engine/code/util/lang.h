// Languages: the eleven languages the string tables can hold, identified by index,
// and which of them this build offers to the player.
#pragma once

#define LANGUAGE_NUM  11
#define LANGUAGE_NONE (-1)

struct langInfo {
  const char* name;     // element name in the string table, value of the default-language setting
  const char* code;     // three letters
  const char* isoCode;  // two letters, matched against the start of a system locale
  bool isEuropean;      // Latin script
  bool isAsian;         // needs the wider layouts
};

extern const langInfo g_langInfo[LANGUAGE_NUM];

// "" for an index outside 0..LANGUAGE_NUM-1.
const char* langGetName(int index);
const char* langGetCode(int index);
const char* langGetCodeISO(int index);

// Exact, case-sensitive matches; -1 when none (or for a null text).
int langGetFromName(const char* name);
int langGetFromCode(const char* code);
// Matches the locale's first two characters ("en_GB" and "en" both give 0).
int langGetFromLocale(const char* locale);

// False outside 0..LANGUAGE_NUM-1.
bool langUsesLatinScript(int index);
bool langIsAsian(int index);

// The offered set: all off until the application turns languages on.
void langSetNoneEnabled();
void langSetEnabled(int index);
bool langIsEnabled(int index);
int langNumEnabled();
