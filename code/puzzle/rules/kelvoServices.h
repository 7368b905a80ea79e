// Everything the puzzle rules ask of the layers above them: the game view,
// the application and the menu pages. The rules include nothing from those
// layers; this list is the whole of what they import, so a rule can be built,
// tested and run without a window, a sound card or a page.
//
// Two implementations exist:
//   the game:     app/kelvoServicesGame.cpp, plus the view and application
//                 modules that own a service under the same name (noted as
//                 "view:" or "app:" below)
//   headless:     rules/headless/kelvoServicesRecord.cpp, which only records
//                 what it was asked (kelvoServicesRecord.h), for the level
//                 tools and the rules tests
// A new service goes here with its one-line comment and into both.
#pragma once

#include "util/vector.h"

// Returns the services to their starting answers (the headless record is
// forgotten; the game has nothing to forget).
void kelvoServicesReset();

// ---- sound and music --------------------------------------------------------
// Plays a game sound on the effects channel at `volume` times its table volume.
void kelvoPlayGameSound(int sound, float volume);
// Fades the playing music out and the given track in.
void kelvoFadeToMusicTrack(int track, bool loop, float fadeOut, float delay, float fadeIn);
// app: prepares a voice-over line, stopping any other, and plays it.
void kelvoPlayVoiceOver(int id);
// app: loads a music track into its audio slot.
void kelvoLoadMusicTrack(int id);

// ---- particles (board pixels; layer bits pick the games that draw them) -----
// A game's own board takes kelvoGame::getBoardLayerBits; 0x2 alone is the
// screen layer, in screen units.
// A single sprite burst at a point.
void kelvoFxBurst(int texture, float x, float y, const vec4& colour, float size, int layerBits);
// A ring of particles expanding from a point.
void kelvoFxRing(int texture, float x, float y, const vec4& colour, float radius, int count, float startAngle,
                 int layerBits);
// Ends every particle burst at once.
void kelvoFxClearAll();

// ---- camera, header and lens effects ----------------------------------------
// view: a decaying camera shake (amplitudes in 0.02 screen widths).
void kelvoCameraShake(float duration, float amplitudeX, float amplitudeY, float frequencyX, float frequencyY,
                      vec2 direction);
// view: a camera zoom pulse (shape 0 sine, 1 cosine of the elapsed fraction).
void kelvoCameraPulse(float duration, float amplitude, int shape);
// view: the stage camera's clock, which the board's glow pulses with.
float kelvoGetStageCameraClock();
// view: the header target, set when a level-portal exit loads the next level.
void kelvoSetStageHeaderTarget(float target);
// view: recomputes the camera presets after the current pack changes.
void kelvoSetupCameraPresets();
// view: a splash of drops on the lens, positions as board-rectangle fractions.
void kelvoDropletsSplash(int ownerKey, float x, float y, float angleDegrees, float spread, int bodyTexture,
                         const vec4& bodyColour, const vec4& highlightColour, const vec4& shadowColour);
// view: clears the lens splashes.
void kelvoDropletsClearBursts();
// view: the in-level header height in logical units (0 while hidden).
float kelvoHudHeaderHeight();
// view: whether the header offers a hint now.
bool kelvoHudShouldOfferHint();
// view: starts a subtitle script of the narrative voice lines.
void kelvoStartSubtitles(int script);
// view: four members of kelvoGame (kelvoGame.h) belong to the board view, which
// owns the layout and the motes they read: getCellRect (a cell's screen
// rectangle), getTexelSize (a texture's texel at the board's mip level),
// resetMotes and tickMotes (the background motes).

// ---- interface --------------------------------------------------------------
// The interface scale the effects size themselves by.
float kelvoUiGetScale();
// The level page's header button: highlighted, and its screen rectangle.
bool kelvoUiIsLevelPageButtonHighlighted();
vec4 kelvoUiGetLevelPageButtonRect();

// ---- awards (app; each ignores awards outside the current pack) -------------
// Completes an award once.
void awardUnlock(int award);
// Adds one to an award's counter.
void awardIncrement(int award);
// Sets an award's counter and tests completion.
void awardSetCounterInt(int award, int value);
void awardSetCounterFloat(int award, float value);
// Raises an award's counter to the value when unset or lower.
void awardRaiseCounterInt(int award, int value);
// Recount the pearl, pack-completion and jewel awards.
void awardUpdatePearlCounters();
void awardUpdatePackAwards();
void awardUpdateJewelAwards();

// ---- store settings and news (app) ------------------------------------------
// Whether a store link, or a rating link, of that kind exists for this edition.
bool kelvoHasStoreLink(int target);
bool kelvoCanRate(int target);
// The store settings' switch of the second title's release.
bool kelvoIsSecondTitleReleased();
// Restarts the news ticker from its first item.
void newsFeedReset();

// ---- leaderboards (app) -----------------------------------------------------
// app: sends a score to a board while signed in, when the board can be used
// now; board -1 (none) is never sent.
void kelvoLeaderboardSubmitScore(int board, int score);
// app: the string id of a board's title, 0 outside the table.
int kelvoLeaderboardTitleTextId(int board);

// ---- pages ------------------------------------------------------------------
// Whether a story sequence is playing its level.
bool kelvoStoryLevelActive();
// Advances the story whose level was just completed.
void kelvoStoryAdvance();
// Moves the ending story's orb toward a screen point.
void kelvoStorySetOrbTarget(vec2 position);
