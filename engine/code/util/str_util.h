// String tables: every text the game shows is a string id, the index of an entry
// that holds its text in each of the eleven languages, loaded once from
// "strings.xml". Also the small text helpers the interface uses.
#pragma once

#include <string>

#include "util/lang.h"

#define STR_NUM_COMMON 4
// Distinct bad ids reported in the log; later ones are answered quietly.
#define STR_MAX_REPORTED_IDS 16

// One array of g_stringTableNum text pointers per language; null until loaded.
extern const char** g_stringTable[LANGUAGE_NUM];
extern int g_stringTableNum;

void strInit();
// Loads the table from the file (archive first, then disk). False, with a log line
// naming the file and the problem (also in *why when given), when the file is
// missing, empty, does not parse or holds no entries; the previous table is then
// left as it was.
bool strLoadTable(const char* path, std::string* why = nullptr);
void strUnSetup();

// The text of an entry in the current language (languageOverride -1) or in the
// given language. Ids come partly from data files, so an id outside the table is
// logged once and gives "" rather than stopping the program.
const char* strGet(int strID, int languageOverride = LANGUAGE_NONE);
const char* strGetEnglish(int strID);
void strSetLanguage(int language);
int strGetLanguage();

// Slots 0 to 3 hold ids the application chooses at start-up: the on and off
// words (0, 1), a default (2) and the format of a label and its value (3).
void strSetCommon(int slot, int strID);
const char* strGetCommon(int slot);
// A label and its value ("Music: On") as the current language writes the pair:
// the format of common slot 3 when it takes two texts, else "%s: %s".
const char* strLabelValue(const char* label, const char* value);

// Installs a caller-owned array of texts as one language's table (for tables built
// in code); the array must outlive its use and is never freed here.
void strSetTable(int language, const char** table, int count);

// Logs every non-empty text, language by language, that the check refuses; true
// when all passed. A development aid.
typedef bool (*strTextCheckFn)(void* user, const char* text);
bool strCheckTexts(strTextCheckFn check, void* user);

// Logs every non-empty text that the font cannot draw; true when all can be drawn.
// A template so that this module needs no font: it is made where the font is known.
template <class Font>
bool strCheckFont(Font* font) {
  return strCheckTexts([](void* user, const char* text) { return ((Font*)user)->ValidateText(text); }, font);
}

// A copy of text with every occurrence of search replaced, left to right; an
// inserted replacement is never searched again. An empty search changes nothing.
std::string strSubstitute(const char* text, const char* search, const char* replacement);
// Capitals in place, ASCII letters only: multi-byte UTF-8 sequences stay intact.
void strToUpper(char* text);

// Texts from the table are data, so they are used as printf formats only through
// these. conversions lists the conversions the caller passes, in order, one letter
// each: 'd' an int, 'u' an unsigned, 'f' a double, 's' a text, 'c' a char.
// strCheckFormat is true when the format holds exactly those conversions ("%%"
// aside, with flags, width and precision as digits only).
bool strCheckFormat(const char* format, const char* conversions);
// Formats into the engine's rotating format buffers when the format matches;
// otherwise logs it and returns the format as plain text.
const char* strFormat(const char* format, const char* conversions, ...);
