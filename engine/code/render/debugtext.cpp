/*
 * Keeps a fixed table of debug text lines in g_debugText, each slot holding a used flag, a text
 * buffer and a name. debugTextAlloc hands out the lowest free slot with its text and name emptied,
 * and debugTextRelease only clears the used flag. The setters check the index, and debugTextFind
 * returns the lowest used slot whose name matches, so with duplicate names the earlier slot wins.
 */
#include "render/debugtext.h"

#include <cstring>

debugTextState g_debugText;

void debugTextInit() { debugTextClearAll(); }

void debugTextClearAll() {
  for (debugTextLine& line : g_debugText.lines) {
    line.used = false;
    line.text[0] = 0;
    line.name.clear();
  }
}

int debugTextAlloc() {
  for (int i = 0; i < DEBUGTEXT_MAX_LINES; i++) {
    if (!g_debugText.lines[i].used) {
      g_debugText.lines[i].used = true;
      g_debugText.lines[i].text[0] = 0;
      g_debugText.lines[i].name.clear();
      return i;
    }
  }
  return -1;
}

bool debugTextIndexValid(int index) { return index >= 0 && index < DEBUGTEXT_MAX_LINES; }

void debugTextRelease(int index) {
  if (debugTextIndexValid(index)) g_debugText.lines[index].used = false;
}

void debugTextSetText(int index, const char* text) {
  if (!debugTextIndexValid(index) || !text) return;
  // Text longer than DEBUGTEXT_MAX_LENGTH is cut, and the terminator goes at that index, so the
  // buffer must hold DEBUGTEXT_MAX_LENGTH + 1 chars.
  strncpy(g_debugText.lines[index].text, text, DEBUGTEXT_MAX_LENGTH);
  g_debugText.lines[index].text[DEBUGTEXT_MAX_LENGTH] = 0;
}

void debugTextSetName(int index, const char* name) {
  if (debugTextIndexValid(index) && name) g_debugText.lines[index].name = name;
}

int debugTextFind(const char* name) {
  for (int i = 0; i < DEBUGTEXT_MAX_LINES; i++)
    if (g_debugText.lines[i].used && g_debugText.lines[i].name == name) return i;
  return -1;
}

void debugTextFlash() {}
void debugTextTick() {}
void debugTextDraw() {}
