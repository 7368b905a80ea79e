/*
 * Keeps a fixed table of text lines in g_debugText that callers take by index with debugTextAlloc,
 * fill with debugTextSetText and debugTextSetName, look up by name and hand back with
 * debugTextRelease. Each setter does nothing for an index that is out of range or not in use. Each
 * debugTextDraw prints the used lines down the left edge and, if debugTextFlash was called since
 * the last draw, covers the target once with a translucent orange rectangle.
 */
#include "ui/debugtext.h"

#include <cstring>

#include "engine/engine.h"
#include "render/rl.h"
#include "ui/font.h"
#include "ui/ui.h"

debugTextState g_debugText;
// Set by debugTextFlash and cleared by the next debugTextDraw, so one flash lasts a single draw.
static bool s_debugTextFlash;

static const float DEBUGTEXT_MARGIN = 20.0f;
static const float DEBUGTEXT_GAP = 3.0f;

void debugTextInit() { debugTextClearAll(); }

void debugTextClearAll() {
  for (debugTextLine& line : g_debugText.lines) line.used = false;
}

bool debugTextIndexValid(int index) { return index >= 0 && index < DEBUGTEXT_MAX_LINES; }

// Null for an index out of range or a released line; every per-line setter goes through it, so a
// stale index does nothing.
static debugTextLine* debugTextUsedLine(int index) {
  if (!debugTextIndexValid(index) || !g_debugText.lines[index].used) return nullptr;
  return &g_debugText.lines[index];
}

int debugTextAlloc() {
  for (int i = 0; i < DEBUGTEXT_MAX_LINES; i++) {
    debugTextLine& line = g_debugText.lines[i];
    if (line.used) continue;
    line.used = true;
    line.text[0] = '\0';
    line.name.clear();
    return i;
  }
  return -1;
}

void debugTextRelease(int index) {
  debugTextLine* line = debugTextUsedLine(index);
  if (line) line->used = false;
}

void debugTextSetText(int index, const char* text) {
  debugTextLine* line = debugTextUsedLine(index);
  if (!line) return;
  // strncpy leaves no terminator when the text is DEBUGTEXT_MAX_LENGTH bytes or longer, so the
  // last byte is zeroed after it; longer texts are cut to 255 characters.
  std::strncpy(line->text, text ? text : "", DEBUGTEXT_MAX_LENGTH);
  line->text[DEBUGTEXT_MAX_LENGTH] = '\0';
}

void debugTextSetName(int index, const char* name) {
  debugTextLine* line = debugTextUsedLine(index);
  if (line) line->name = name ? name : "";
}

// The lowest used index with that name wins when several lines share it.
int debugTextFind(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < DEBUGTEXT_MAX_LINES; i++)
    if (g_debugText.lines[i].used && g_debugText.lines[i].name == name) return i;
  return -1;
}

void debugTextFlash() { s_debugTextFlash = true; }

void debugTextTick() {}

// Lines stack in table order, not in order of allocation, each one font height plus the gap below
// the one before; with no active target the scissor and flash cover a zero-size area.
void debugTextDraw() {
  const rlRenderTarget* target = rlGetActiveRenderTarget();
  const float width = target ? target->getLogicalWidth() : 0.0f;
  const float height = target ? target->getLogicalHeight() : 0.0f;
  CFont* font = uiGetFont(0);
  if (fontIsLoaded(font)) {
    const float size = engineGetPlatformDeviceType() == ENGINE_DEVICE_PHONE ? 24.0f : 27.0f;
    fontSetHeight(font, size);
    rlSetBlendMode(2);
    fontSetAlign(font, 0, 4);
    rlSetScissorCoords(0.0f, 0.0f, width, height);
    float y = DEBUGTEXT_MARGIN;
    for (const debugTextLine& line : g_debugText.lines) {
      if (!line.used) continue;
      fontPrintShadowed(font, DEBUGTEXT_MARGIN, y, line.text, vec4(1, 1, 1, 1), vec4(0, 0, 0, 1));
      y += size + DEBUGTEXT_GAP;
    }
  }
  if (s_debugTextFlash) {
    rlSetScissorCoords(0.0f, 0.0f, width, height);
    rlSetBlendMode(2);
    rlRenderRectXY(nullptr, 0.0f, 0.0f, width, height, vec4(1.0f, 0.7f, 0.0f, 0.5f));
    s_debugTextFlash = false;
  }
}
