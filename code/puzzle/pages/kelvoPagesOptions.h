// The option pages under the settings menu: game options (39), audio (40),
// display (50), controls (56), the controls list (57) and the controller
// layout picture (62), and the settings family's shared draw. Each change to a
// setting asks for a save; the display page keeps a pending choice that only
// its Apply button hands to the engine.
#pragma once

#include "puzzle/rules/kelvoSoundIds_gen.h"

// Button ids of the option pages.
enum {
  KELVO_GAMEOPT_TUTORIAL = 1,
  KELVO_GAMEOPT_SUBTITLES = 3,  // kept in step when present; this build's page has no such button
  KELVO_GAMEOPT_PADS = 4,
  KELVO_GAMEOPT_CONTROLLERS = 5,
  KELVO_GAMEOPT_RESET = 6,
  KELVO_AUDIOOPT_MUSIC = 1,
  KELVO_AUDIOOPT_MUSIC_VOLUME = 2,
  KELVO_AUDIOOPT_SOUND = 3,
  KELVO_AUDIOOPT_SOUND_VOLUME = 4,
  KELVO_AUDIOOPT_RESET = 7,
  KELVO_DISPLAYOPT_MODE_ROW = 1,
  KELVO_DISPLAYOPT_FULLSCREEN = 3,
  KELVO_DISPLAYOPT_RESOLUTION = 5,
  KELVO_DISPLAYOPT_ASPECT = 7,
  KELVO_DISPLAYOPT_APPLY = 9,
  KELVO_CONTROLOPT_REAR_TOUCHPAD = 3,
  KELVO_CONTROLOPT_KEYS = 4,
  KELVO_CONTROLOPT_RESET = 5,
  KELVO_CONTROLLER_PICTURE = 1,
};

// A volume sample plays at most this often while a slider is dragged.
#define KELVO_VOLUME_SAMPLE_INTERVAL 1.5f
#define KELVO_SOUND_VOLUME_SAMPLE KELVOSND_COLLECT_DROP
#define KELVO_SOUND_VOICE_SAMPLE KELVOSND_VOICE_VOLUME

// What the display page would set: window kind, an index into that kind's
// mode list (-1 while the list is empty) and an aspect-ratio index.
struct kelvoDisplayChoice {
  bool fullscreen;
  int mode;
  int aspect;
};

struct kelvoOptionsState {
  kelvoDisplayChoice pending;
  // Apply stays offered once a change was made, so that it does not jump away
  // under the pointer when the choice returns to the current one.
  bool applyOffered;
  float sampleTimer;  // seconds since the last volume sample
};

// The option pages' record, for their readers outside the pages.
const kelvoOptionsState& kelvoGetOptionsState();

// ---- display choice (no page needed) ------------------------------------------
// The mode of the kind's list closest to width x height (sum of the two size
// differences; the first of equals), -1 for an empty list.
int kelvoNearestVideoMode(bool fullscreen, int width, int height);
// The mode `step` places after (negative: before) `mode` in the kind's list,
// wrapping round at either end; the first for a mode not in the list, -1 for
// an empty list.
int kelvoStepVideoMode(bool fullscreen, int mode, int step);
// The engine's present state as a choice.
kelvoDisplayChoice kelvoCurrentDisplayChoice();
// The choice starting from the present state for the given kind.
kelvoDisplayChoice kelvoDisplayChoiceFor(bool fullscreen, int aspect);
// Whether applying the choice would change anything.
bool kelvoDisplayChoiceDiffers(const kelvoDisplayChoice& choice);
// Hands the choice to the engine. A choice the engine cannot take (a mode no
// longer listed, a window kind that did not come) puts the previous mode back;
// false then.
bool kelvoApplyDisplayChoice(const kelvoDisplayChoice& choice);
// The labels of the display page's buttons for the pending choice.
const char* kelvoFullscreenLabel(const kelvoDisplayChoice& choice);
const char* kelvoResolutionLabel(const kelvoDisplayChoice& choice);
const char* kelvoAspectLabel(const kelvoDisplayChoice& choice);

// Plays the volume sample of channel 0 (effects) or 1 (voice) unless one
// played less than the interval ago.
void kelvoPlayVolumeSample(int channel);

void kelvo_gameOptionsEnter();
void kelvo_gameOptionsTick(bool live);
void kelvo_audioOptionsEnter();
void kelvo_audioOptionsTick(bool live);
void kelvo_displayOptionsEnter();
void kelvo_displayOptionsTick(bool live);
void kelvo_controlOptionsEnter();
void kelvo_controlOptionsTick(bool live);
void kelvo_controlListEnter();
void kelvo_controlListTick(bool live);
void kelvo_controllerLayoutEnter();
void kelvo_controllerLayoutTick(bool live);
