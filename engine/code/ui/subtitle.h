// Subtitles: a player for timed lines under the narrative voice-overs. One
// sequence plays at a time; starting another replaces it.
#pragma once

#include <cstdint>

#include "util/vector.h"

#define SUBTITLE_MAX_LINES 10
#define SUBTITLE_FADE_SECS 0.5f

struct subtitleLine {
  float startDelay;
  int32_t stringId;
  float duration;
};

struct subtitleSequence {
  int32_t numLines;
  subtitleLine lines[SUBTITLE_MAX_LINES];
};

struct subtitleState {
  const subtitleSequence* sequence;
  float clock;
};

extern subtitleState g_subtitle;

void subtitleStart(const subtitleSequence* sequence);
void subtitleClear();
void subtitleInit();
void subtitleSetup();
void subtitleTick();
void subtitleUnSetup();
bool subtitleIsRunning();
// The line shown at the clock and its fade, or -1 in a gap; ends the sequence
// (and answers -1) once every line is past.
int subtitleGetCurrentLine(float* fade);
void subtitleDraw(int fontStyle, float x, float y, float wrapWidth, float height, int alignH, int alignV,
                  const vec4& colour, const vec4& shadowColour);
