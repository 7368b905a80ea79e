// Named debug text lines drawn over the frame, top left, and a one-frame flash.
// Subsystems take a line, give it a text and release it when done.
#pragma once

#include <string>

#define DEBUGTEXT_MAX_LINES 10
#define DEBUGTEXT_MAX_LENGTH 255

struct debugTextLine {
  bool used;
  char text[DEBUGTEXT_MAX_LENGTH + 1];
  std::string name;
};

struct debugTextState {
  debugTextLine lines[DEBUGTEXT_MAX_LINES];
};

extern debugTextState g_debugText;

void debugTextInit();
void debugTextClearAll();
// The first free line, now used with an empty text and name; -1 when all are used.
int debugTextAlloc();
void debugTextRelease(int index);
void debugTextSetText(int index, const char* text);
// Names a used line so that others can find it.
void debugTextSetName(int index, const char* name);
int debugTextFind(const char* name);
void debugTextFlash();
void debugTextTick();
void debugTextDraw();
bool debugTextIndexValid(int index);
