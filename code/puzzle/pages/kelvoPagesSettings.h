// The settings menu (12), which leads to the game, display and audio options
// and to the language page (28),
// and the two profile pages: switching between the three player profiles (13)
// and clearing one of them (14). The profile pages are offered only where
// profile switching is, which this edition does not show.
#pragma once

struct uiButton;

// Buttons of page 12.
enum {
  KELVO_SETTINGS_BUTTON_GAME_OPTIONS = 1,
  KELVO_SETTINGS_BUTTON_AUDIO = 2,
  KELVO_SETTINGS_BUTTON_PROFILES = 3,
  KELVO_SETTINGS_BUTTON_DISPLAY = 8,
  // Opens the language page while the store settings let the player choose one.
  KELVO_SETTINGS_BUTTON_LANGUAGE = 9,
};

// Buttons of page 13: profile k switches with k + 1 and clears with k + 4.
#define KELVO_PROFILE_BUTTON_SWITCH(k) ((k) + 1)
#define KELVO_PROFILE_BUTTON_CLEAR(k) ((k) + 4)
// Button of page 14.
#define KELVO_CLEAR_PROFILE_BUTTON_CONFIRM 1

struct kelvoSettingsPagesState {
  int profileToClear;  // the profile page 14 asks about
};

extern kelvoSettingsPagesState g_kelvoSettingsPages;
extern int& g_profileToClear;

void kelvo_settingsEnter();
void kelvo_settingsTick(bool live);
// Also the draw of the option pages opened from the settings.
void kelvo_settingsDraw(bool live);

void kelvo_switchProfileEnter();
void kelvo_switchProfileTick(bool live);
void kelvo_switchProfileDraw(bool live);

void kelvo_clearProfileEnter();
void kelvo_clearProfileTick(bool live);
void kelvo_clearProfileDraw(bool live);

// The question text of page 14 for a profile.
const char* kelvoClearProfileQuestion(int profile);
// Foreground hook of the profile buttons (user value: the profile).
bool kelvoDrawProfileCounters(uiButton* button);
// Popup callback of the cloud notice before clearing: goes on to page 14.
bool kelvoConfirmClearProfile(uiButton* pressed);
