/*
 * Keeps one text per string id and language: strLoadTable parses the XML into a single character
 * buffer plus one pointer array per language, and strGet indexes those arrays by id in the current
 * or an overriding language. The arrays and their shared count are the globals g_stringTable and
 * g_stringTableNum, while the buffer, ownership flags, language, common slots and list of logged
 * bad ids live in s_str. A new load or strUnSetup frees what the previous load allocated, but
 * never an array installed by strSetTable. Formats taken from the tables reach printf-style
 * formatting only after strCheckFormat accepts them.
 */
#include "util/str_util.h"

#include <cstdarg>
#include <cstring>

#include <tinyxml.h>

#include "base/debug.h"
#include "file/file.h"
#include "util/xml_util.h"

struct strState {
  char* buffer;  // every loaded text; byte 0 is the empty text missing texts point at
  int bufferSize;
  bool ownsTable[LANGUAGE_NUM];  // false for tables installed by strSetTable
  int language;
  // Ids set by strSetCommon; 0, the value after strInit, is read as unset by strLabelValue.
  int common[STR_NUM_COMMON];
  // Ids already logged by strReportBadId, so each bad id is logged once; each successful load
  // clears the list.
  int reportedIds[STR_MAX_REPORTED_IDS];
  int numReportedIds;
};

const char** g_stringTable[LANGUAGE_NUM];
int g_stringTableNum;
static strState s_str;

static const int STR_COMMON_LABEL_VALUE = 3;

// ---- life cycle ---------------------------------------------------------------

void strInit() {
  for (int lang = 0; lang < LANGUAGE_NUM; lang++) g_stringTable[lang] = nullptr;
  g_stringTableNum = 0;
  // Value-initialising zeroes every field, so the language is 0, no table is owned and every
  // common slot holds id 0.
  s_str = strState();
}

// Walks the entries once. Without a buffer it only measures; with one it copies
// the texts and fills the tables. Both walks advance the offset identically, so
// the buffer measured by the first is exactly the size the second needs.
static int strTablePass(const TiXmlElement* firstEntry, char* buffer, const char** tables[LANGUAGE_NUM],
                        int* numEntries) {
  // Byte 0 is kept for the empty text, so copied texts start at offset 1.
  int offset = 1;
  int entry = 0;
  if (buffer) buffer[0] = 0;
  for (const TiXmlElement* node = firstEntry; node; node = node->NextSiblingElement(), entry++) {
    for (int lang = 0; lang < LANGUAGE_NUM; lang++) {
      const TiXmlElement* element = node->FirstChildElement(langGetName(lang));
      const char* text = element ? element->GetText() : nullptr;
      // Entry 0 counts as missing whatever the file holds, so id 0 reads as the empty text in
      // every language.
      bool present = entry != 0 && text && text[0];
      if (!present) {
        // A missing first-language text points at the empty text at byte 0; a missing text in a
        // later language reuses that entry's first-language pointer, which is already set because
        // language 0 comes first in this loop.
        if (buffer) tables[lang][entry] = lang == 0 ? buffer : tables[0][entry];
        continue;
      }
      int length = (int)strlen(text);
      if (buffer) {
        char* dest = buffer + offset;
        if (strstr(text, "\\n")) {
          // The line breaks make the text shorter, so it fits in length + 1.
          std::string folded = strSubstitute(text, "\\n", "\n");
          memcpy(dest, folded.c_str(), folded.size() + 1);
        } else {
          memcpy(dest, text, (size_t)length + 1);
        }
        tables[lang][entry] = dest;
      }
      // Both passes reserve the unfolded length, so their offsets agree: the four characters a,
      // backslash, n, b reserve 5 bytes and fold to 3 plus the terminator.
      offset += length + 1;
    }
  }
  *numEntries = entry;
  return offset;
}

static void strFreeTables() {
  for (int lang = 0; lang < LANGUAGE_NUM; lang++) {
    if (s_str.ownsTable[lang]) memFree((void*)g_stringTable[lang]);
    g_stringTable[lang] = nullptr;
    s_str.ownsTable[lang] = false;
  }
  memFree(s_str.buffer);
  s_str.buffer = nullptr;
  s_str.bufferSize = 0;
  g_stringTableNum = 0;
}

// The reason a table was refused, logged and handed to the caller.
static bool strRefuseTable(std::string* why, const std::string& text) {
  engineLog("strLoadTable: %s\n", text.c_str());
  if (why) *why = text;
  return false;
}

bool strLoadTable(const char* path, std::string* why) {
  if (!path) path = "";
  TiXmlDocument doc;
  if (!xmlLoadFile(&doc, path)) return strRefuseTable(why, fileGetLastError());
  if (doc.Error()) {
    return strRefuseTable(why, engineFormat("%s is not valid XML (%s)", path, xmlErrorText(&doc).c_str()));
  }
  const TiXmlElement* table = doc.FirstChildElement("stringtable");
  const TiXmlElement* firstEntry = table ? table->FirstChildElement("stringentry") : nullptr;
  if (!firstEntry) return strRefuseTable(why, std::string(path) + " holds no stringtable with a stringentry");

  int numEntries = 0;
  // Measuring pass: gives the buffer size in bytes and the entry count for the pointer arrays.
  int size = strTablePass(firstEntry, nullptr, nullptr, &numEntries);
  engineLog("Strings buffer size = %d numEntries = %d\n", size, numEntries);

  char* buffer = (char*)memAlloc(MEM_CATEGORY_STRINGS, size, path);
  const char** tables[LANGUAGE_NUM] = {};
  bool allocated = buffer != nullptr;
  for (int lang = 0; lang < LANGUAGE_NUM && allocated; lang++) {
    tables[lang] = (const char**)memAlloc(MEM_CATEGORY_STRINGS, numEntries * (int)sizeof(const char*), path);
    allocated = tables[lang] != nullptr;
  }
  // On any failed allocation, everything allocated so far is released and the current table is
  // left untouched.
  if (!allocated) {
    memFree(buffer);
    for (int lang = 0; lang < LANGUAGE_NUM; lang++) memFree((void*)tables[lang]);
    return strRefuseTable(why, std::string("no memory to read ") + path);
  }
  strTablePass(firstEntry, buffer, tables, &numEntries);

  // The old table is freed only after the new one is fully built, so every failure above leaves it
  // in use.
  strFreeTables();
  for (int lang = 0; lang < LANGUAGE_NUM; lang++) {
    g_stringTable[lang] = tables[lang];
    s_str.ownsTable[lang] = true;
  }
  g_stringTableNum = numEntries;
  s_str.buffer = buffer;
  s_str.bufferSize = size;
  // A new table can make old bad ids valid or new ones bad, so reporting starts again.
  s_str.numReportedIds = 0;
  return true;
}

void strUnSetup() { strFreeTables(); }

// ---- lookups ------------------------------------------------------------------

static void strReportBadId(int strID, int language) {
  for (int i = 0; i < s_str.numReportedIds; i++) {
    if (s_str.reportedIds[i] == strID) return;
  }
  // Once the list is full, further bad ids return without being logged.
  if (s_str.numReportedIds >= STR_MAX_REPORTED_IDS) return;
  s_str.reportedIds[s_str.numReportedIds++] = strID;
  engineLog("strGet: no text %d in language %d (table has %d entries)\n", strID, language, g_stringTableNum);
}

const char* strGet(int strID, int languageOverride) {
  ENGINE_ASSERT(languageOverride >= LANGUAGE_NONE && languageOverride < LANGUAGE_NUM);
  int language = languageOverride == LANGUAGE_NONE ? s_str.language : languageOverride;
  const char** table = g_stringTable[language];
  // Covers an id outside the shared count and a language whose table was never loaded or
  // installed.
  if (strID < 0 || strID >= g_stringTableNum || !table) {
    strReportBadId(strID, language);
    return "";
  }
  const char* text = table[strID];
  // A null entry, possible in an array installed by strSetTable, reads as the empty text.
  return text ? text : "";
}

const char* strGetEnglish(int strID) { return strGet(strID, 0); }

void strSetLanguage(int language) {
  // The language indexes the tables, so anything outside them is a caller's bug.
  ENGINE_ASSERT(language > LANGUAGE_NONE && language < LANGUAGE_NUM);
  s_str.language = language;
}

int strGetLanguage() { return s_str.language; }

void strSetCommon(int slot, int strID) {
  ENGINE_ASSERT(slot >= 0 && slot < STR_NUM_COMMON);
  s_str.common[slot] = strID;
}

const char* strGetCommon(int slot) {
  ENGINE_ASSERT(slot >= 0 && slot < STR_NUM_COMMON);
  return strGet(s_str.common[slot], LANGUAGE_NONE);
}

const char* strLabelValue(const char* label, const char* value) {
  // With slot 3 still 0 the format is empty, which fails the check below because it lacks the two
  // wanted conversions, so "%s: %s" is used.
  const char* format = s_str.common[STR_COMMON_LABEL_VALUE] ? strGetCommon(STR_COMMON_LABEL_VALUE) : "";
  if (!strCheckFormat(format, "ss")) format = "%s: %s";
  return strFormat(format, "ss", label ? label : "", value ? value : "");
}

void strSetTable(int language, const char** table, int count) {
  ENGINE_ASSERT(language > LANGUAGE_NONE && language < LANGUAGE_NUM);
  // Only the pointer array is freed; its texts stay in s_str.buffer until the next load or
  // strUnSetup.
  if (s_str.ownsTable[language]) memFree((void*)g_stringTable[language]);
  g_stringTable[language] = table;
  s_str.ownsTable[language] = false;
  // The count is shared by every language, so it also bounds lookups in tables loaded from file; a
  // negative count becomes 0.
  g_stringTableNum = count < 0 ? 0 : count;
}

bool strCheckTexts(strTextCheckFn check, void* user) {
  bool allPassed = true;
  for (int lang = 0; lang < LANGUAGE_NUM; lang++) {
    engineLog("Checking %s\n", langGetName(lang));
    const char** table = g_stringTable[lang];
    if (!table) continue;
    for (int id = 0; id < g_stringTableNum; id++) {
      const char* text = table[id];
      // Null and empty texts are skipped rather than passed to the check.
      if (!text || !text[0] || check(user, text)) continue;
      engineLog("Invalid string found at index %d\n", id);
      allPassed = false;
    }
  }
  return allPassed;
}

// ---- text helpers -------------------------------------------------------------

std::string strSubstitute(const char* text, const char* search, const char* replacement) {
  if (!text) return std::string();
  if (!search || !search[0]) return std::string(text);
  if (!replacement) replacement = "";
  size_t searchLength = strlen(search);
  std::string result;
  const char* p = text;
  // Each search resumes after the previous hit, so matches never overlap and inserted text is not
  // rescanned: "aaa" with "aa" replaced by "b" gives "ba".
  for (const char* hit = strstr(p, search); hit; hit = strstr(p, search)) {
    result.append(p, (size_t)(hit - p));
    result.append(replacement);
    p = hit + searchLength;
  }
  result.append(p);
  return result;
}

void strToUpper(char* text) {
  if (!text) return;
  for (char* p = text; *p; p++) {
    // Only ASCII letters change; bytes of multi-byte sequences lie outside 'a' to 'z' and stay as
    // they are.
    if (*p >= 'a' && *p <= 'z') *p = (char)(*p - 'a' + 'A');
  }
}

// ---- formats from data --------------------------------------------------------

static bool strConversionMatches(char conversion, char expected) {
  switch (expected) {
    case 'd': return conversion == 'd' || conversion == 'i';
    // Hex and octal conversions also read an unsigned, so they are accepted for 'u'.
    case 'u': return conversion == 'u' || conversion == 'x' || conversion == 'X' || conversion == 'o';
    case 'f':
      return conversion == 'f' || conversion == 'F' || conversion == 'e' || conversion == 'E' ||
             conversion == 'g' || conversion == 'G';
    case 's': return conversion == 's';
    case 'c': return conversion == 'c';
    default: return false;
  }
}

bool strCheckFormat(const char* format, const char* conversions) {
  if (!format) return false;
  if (!conversions) conversions = "";
  const char* want = conversions;
  for (const char* p = format; *p; p++) {
    if (*p != '%') continue;
    // A '%' at the very end leaves p on the terminator, which matches no conversion, so the check
    // fails rather than reading past the text.
    p++;
    if (*p == '%') continue;
    while (*p && strchr("-+ #0", *p)) p++;
    while (*p >= '0' && *p <= '9') p++;
    if (*p == '.') {
      p++;
      while (*p >= '0' && *p <= '9') p++;
    }
    // Length modifiers, '*' widths, positions and %n would all read or write
    // something other than what the caller passes.
    if (!*want || !strConversionMatches(*p, *want)) return false;
    want++;
  }
  // Every listed conversion must be used: "%d" checked against "dd" fails here.
  return *want == 0;
}

const char* strFormat(const char* format, const char* conversions, ...) {
  if (!format) return "";
  if (!strCheckFormat(format, conversions)) {
    engineLog("strFormat: text \"%s\" does not take the values %s; shown as it is\n", format,
              conversions ? conversions : "");
    // Passing the format as a "%s" argument shows its text as it is, with no % sign interpreted.
    return engineFormat("%s", format);
  }
  va_list args;
  va_start(args, conversions);
  const char* result = engineFormatV(format, args);
  va_end(args);
  return result;
}
