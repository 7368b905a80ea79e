// Subtitles.
#include "ui/subtitle.h"

#include <algorithm>

#include "engine/engine.h"
#include "render/rl.h"
#include "ui/font.h"
#include "ui/ui.h"
#include "util/str_util.h"

// Holds a pointer to the caller's sequence, not a copy, so the sequence must outlive its playback.
subtitleState g_subtitle;

// Starting a sequence, even the same one again, puts its clock back to 0.
void subtitleStart(const subtitleSequence* sequence) {
  g_subtitle.sequence = sequence;
  g_subtitle.clock = 0;
}

void subtitleClear() { g_subtitle.sequence = nullptr; }
void subtitleInit() { subtitleClear(); }
void subtitleSetup() { subtitleClear(); }
// The clock runs whether or not a sequence plays; subtitleStart resets it.
void subtitleTick() { g_subtitle.clock += engineGetBaseDeltaSecs(); }
void subtitleUnSetup() {}
bool subtitleIsRunning() { return g_subtitle.sequence != nullptr; }

int subtitleGetCurrentLine(float* fade) {
  const subtitleSequence* sequence = g_subtitle.sequence;
  if (!sequence) return -1;
  // The count is clamped to 0 through SUBTITLE_MAX_LINES, so a bad count never reads past the
  // lines array.
  const int numLines = std::min(std::max((int)sequence->numLines, 0), SUBTITLE_MAX_LINES);
  float e = g_subtitle.clock;
  int line = 0;
  while (line < numLines) {
    const subtitleLine& l = sequence->lines[line];
    const float span = l.startDelay + l.duration;
    if (!(e > span)) break;
    e -= span;
    line++;
  }
  if (line >= numLines) {
    // Clearing the sequence here makes subtitleIsRunning false once the last line has passed.
    g_subtitle.sequence = nullptr;
    return -1;
  }
  const subtitleLine& l = sequence->lines[line];
  if (e < l.startDelay) return -1;
  const float t = e - l.startDelay;
  // The lower of the fade-in and the fade-out, so a line shorter than both fades
  // never jumps between them.
  const float in = t < SUBTITLE_FADE_SECS ? t / SUBTITLE_FADE_SECS : 1.0f;
  const float out = t > l.duration - SUBTITLE_FADE_SECS ? 1.0f - (t - (l.duration - SUBTITLE_FADE_SECS)) / SUBTITLE_FADE_SECS : 1.0f;
  if (fade) *fade = std::max(std::min(in, out), 0.0f);
  return line;
}

void subtitleDraw(int fontStyle, float x, float y, float wrapWidth, float height, int alignH, int alignV,
                  const vec4& colour, const vec4& shadowColour) {
  float fade = 0;
  const subtitleSequence* sequence = g_subtitle.sequence;
  const int line = subtitleGetCurrentLine(&fade);
  if (line < 0) return;
  rlSetBlendMode(2);
  CFont* font = uiGetFont(fontStyle);
  if (!font) return;
  const char* text = strGet(sequence->lines[line].stringId);
  fontSetHeight(font, height);
  float tw = 0, th = 0;
  fontMeasure(font, wrapWidth, text, &tw, &th);
  const float s = uiGetScale();
  // A dark strip spans the whole screen width, from the measured text's top to y, plus 2.5 scaled
  // units each way. It fades with the line.
  rlRenderUV(rlGetTexture(0), 0, y - th - 2.5f * s, uiGetScreenWidth(), y + 2.5f * s, 0.1f, 0.1f, 0.9f, 0.9f,
             vec4(0, 0, 0, 0.4f * fade));
  fontSetAlign(font, alignH, alignV);
  fontPrintWrappedShadowed(font, x, y, wrapWidth, text, colourWithAlpha(colour, fade),
                           colourWithAlpha(shadowColour, fade));
}
