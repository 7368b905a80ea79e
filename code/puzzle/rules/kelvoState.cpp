/*
 * Holds the single game-state record and the pointer to its current profile, and drives the mouse
 * drag that confines the cursor and pulls it along with a sliding hero. kelvoInitState clears the
 * transient fields, then makes each profile current in turn to reset it and switch its options on,
 * and leaves profile 0 current. The profile functions act only through g_currentProfile and do
 * nothing while it is null, so a profile must be made current before they are called. A drag is
 * started by begin or beginOnHero, moved by followHero, and released by tick once the mouse button
 * is up.
 */
#include "puzzle/rules/kelvoState.h"

#include "engine/engine.h"
#include "input/input.h"
#include "input/touch.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"

// Static storage starts zeroed, so every field kelvoInitState does not set begins at zero or
// false.
kelvoState g_kelvoState;
// Set only by kelvoSetCurrentProfile, and always to an element of g_kelvoState.profiles.
kelvoProfile* g_currentProfile = nullptr;

// ===========================================================================
// Mouse drag
// ===========================================================================

void kelvoMouseDrag::begin() {
  active = true;
  // With no slot, followHero ignores every hero until beginOnHero names one; the anchor starts at
  // the pointer, so tick holds the cursor where it already is.
  heroSlot = -1;
  anchor = *touchGetPosition();
  engineClipCursor(true);
}

void kelvoMouseDrag::beginOnHero(int slot, const vec2& heroPosition, const vec2& offset) {
  // begin runs first because it clears heroSlot; the slot is set afterwards.
  begin();
  heroSlot = slot;
  heroPos = heroPosition;
  grabOffset = offset;
}

void kelvoMouseDrag::end() {
  // Guarding on active lets tick call end every frame without unclipping the cursor again.
  if (!active) return;
  active = false;
  engineClipCursor(false);
}

void kelvoMouseDrag::followHero(int slot, const vec2& position) {
  if (!active || slot != heroSlot) return;
  vec2 delta = position - heroPos;
  // A move of less than one unit is ignored: a delta of (0.6, 0.6) gives 0.72, which is below 1.
  if (delta.x * delta.x + delta.y * delta.y < 1.0f) return;
  heroPos = position;
  // The cursor is pulled to half the original grab offset from the hero: an offset of (20, -10)
  // puts the anchor at (10, -5) from the hero.
  anchor = heroPos + grabOffset * 0.5f;
}

void kelvoMouseDrag::tick() {
  // Once the button is up the cursor is the player's again: a drag that ends
  // in this frame does not pull it any more.
  if (inputDoesSourceExist(INPUT_SOURCE_MOUSE) && !touchIsDragging()) end();
  // The cursor is moved only while the mouse was the last device used, so touch and pad play leave
  // it alone.
  if (active && inputGetLastDevice() == INPUT_DEVICE_MOUSE) touchMoveTo(&anchor);
}

// ===========================================================================
// State and profiles
// ===========================================================================

static void stateClearProfile(kelvoProfile* profile) {
  // The four options (tutorialOn, hintsOn, narrativeOn, subtitlesOn) are not touched here, which
  // is how a reset keeps them.
  profile->profileFlags = 0;
  profile->currentTier = 0;
  profile->currentStage = 0;
  profile->currentLevel = 0;
  profile->currentPane = 0;
  profile->tierScrolledTo = 0;
  profile->complete = false;
  profile->playTime = 0.0f;
  for (int i = 0; i < KELVO_NUM_LEVELS; ++i) {
    profile->levelPlayTime[i] = 0.0f;
    profile->levelRetries[i] = 0;
    profile->levelsCompleted[i] = 0;
    profile->levelScore[i] = 0;
    profile->levelDrops[i] = 0;
    profile->hintsUnlocked[i] = -1;
    profile->jewelCollected[i] = 0;
    profile->levelUnlocked[i] = 0;
    profile->showJewelUnlocked[i] = 0;
    profile->showPortalUnlocked[i] = 0;
    profile->clueRevealed[i] = 0;
    profile->replays[i].clear();
  }
  for (int p = 0; p < KELVO_NUM_CONTENT_PACKS; ++p) {
    profile->pearls[p] = 0;
    profile->overallDrops[p] = 0;
  }
  for (int& s : profile->sceneryUncovered) s = 0;
  // The additions counter starts at the same 10 tokens as the balance, with no subtractions, so
  // additions minus subtractions equals hintTokens.
  profile->hintTokens = KELVO_NEW_PROFILE_TOKENS;
  profile->hintTokensShown = KELVO_NEW_PROFILE_TOKENS;
  profile->hintTokensCount = true;
  profile->hintTokensAdditions = KELVO_NEW_PROFILE_TOKENS;
  profile->hintTokensSubtractions = 0;
  for (awardState& a : profile->awards) a = awardState();
  profile->altView = false;
  for (int& s : profile->stageUnlocked) s = 0;
  for (int& t : profile->tierUnlocked) t = 0;
  for (int& t : profile->tierRubbed) t = 0;
  for (int& t : profile->tierImproved) t = 0;
}

void kelvoResetProfile() {
  kelvoProfile* profile = g_currentProfile;
  if (!profile) return;
  stateClearProfile(profile);
  // A new profile starts on the first tier of the default pack, on that tier's first stage, or on
  // stage 0 when the tier has no stages.
  const kelvoContentPack* pack = kelvoGetContentPackInfo(kelvoGetDefaultContentPack());
  profile->currentTier = pack->firstTier;
  const kelvoTierInfo* tier = kelvoGetTierInfo(pack->firstTier);
  profile->currentStage = tier->numStages > 0 ? tier->stages[0] : 0;
  profile->tierScrolledTo = tier->listPosition;
}

void kelvoSetProfileDefaults() {
  if (!g_currentProfile) return;
  g_currentProfile->tutorialOn = true;
  g_currentProfile->hintsOn = true;
  g_currentProfile->narrativeOn = true;
  g_currentProfile->subtitlesOn = true;
}

void kelvoSetDefaultVolumes() {
  kelvoState& s = g_kelvoState;
  s.musicOn = s.soundOn = s.voiceOn = true;
  s.musicVolume = s.soundVolume = s.voiceVolume = KELVO_DEFAULT_VOLUME;
}

void kelvoSetDefaultControls() { g_kelvoState.enableRearTouchpad = false; }

void kelvoSetCurrentProfile(int index) {
  // An index of -1 or 3 selects profile 0.
  if (index < 0 || index >= KELVO_NUM_PROFILES) index = 0;
  g_kelvoState.currentProfile = index;
  g_currentProfile = &g_kelvoState.profiles[index];
}

void kelvoInitState() {
  kelvoState& s = g_kelvoState;
  s.saveVersion = KELVO_SAVE_VERSION;
  s.contentFlags = 0;
  // This runs after contentFlags is cleared, so the bits it sets are the only owned content.
  kelvoEnableEditionPack();
  kelvoSetDefaultVolumes();
  kelvoSetDefaultControls();
  s.padsDisabled = false;
  s.submenuFromGame = false;
  s.levelResetTimer = 0.0f;
  s.profileBadgeTimer = 5.0f;
  s.profileBadgeStarted = false;
  s.mainMenuTimer = 3.0f;
  s.noticeState = 0;
  s.paintingsStage = -1;
  for (bool& owned : s.purchases) owned = false;
  s.cloudRequestId = 0;
  s.cloudPreferred = true;
  s.cloudSynced = false;
  s.newerVersionSeen = false;
  s.cloudRetryTimer = 0.0f;
  s.cloudWritten = false;
  s.achievementsCompensated = false;
  s.scoresSubmitted = false;
  s.controllerDialogShown = false;
  s.disableZelvioAdvert = false;
  s.skipZelvioAdvertNextTime = false;
  s.timesZelvioAdvertDisplayed = 0;
  s.currentLevelTime = 0.0f;
  s.reviewDone = false;
  for (uint8_t& option : s.hostOptions) option = 0;
  s.disableCrossPromotion = false;
  s.makingOf = false;
  s.packSwitchPulseTimer = 0.0f;
  s.timesHeroSwitchedViaKeys = 0;
  s.saveRequested = false;
  s.saveNow = false;
  // The value-initialised drag has heroSlot 0, which is a real slot, so it is set back to -1.
  s.mouseDrag = kelvoMouseDrag();
  s.mouseDrag.heroSlot = -1;
  s.resultPearlsBefore = 0;
  s.resultNextStageWasLocked = false;
  s.resultPreviousScore = 0;
  s.resultTokensAwarded = 0;
  s.stageJustCompleted = false;
  s.tierStateChanged = false;
  s.packJustFinished = false;
  for (int i = 0; i < KELVO_NUM_PROFILES; ++i) {
    // Each profile is made current because reset and defaults only act on g_currentProfile.
    kelvoSetCurrentProfile(i);
    kelvoResetProfile();
    kelvoSetProfileDefaults();
  }
  kelvoSetCurrentProfile(0);
  kelvoClearNewUnlock();
  // Set last, after every profile and the current index are in place.
  s.initialised = true;
}

void kelvoRequestSave(bool saveNow) {
  g_kelvoState.saveRequested = true;
  // saveNow is only set here, never cleared, so a later ordinary request cannot cancel a pending
  // immediate one.
  if (saveNow) g_kelvoState.saveNow = true;
}

int kelvoGetEdition() { return KELVO_EDITION; }

// Indexed by KELVO_EDITION (5), so g_editions needs at least six entries.
const kelvoEditionInfo* kelvoGetEditionInfo() { return &g_editions[KELVO_EDITION]; }
