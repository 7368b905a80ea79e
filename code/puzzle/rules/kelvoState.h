// The game-state record and the three player profiles: all persistent and
// most transient state of the game, in one global record. Saved members are
// named by their save keys (kelvoSave.h writes and reads them). The fonts, the
// stage camera and the header keep their own records beside this one.
#pragma once

#include <cstdint>

#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoMoveList.h"
#include "util/vector.h"

#define KELVO_NUM_PROFILES 3
#define KELVO_NUM_HOST_OPTIONS 10
#define KELVO_NUM_AWARDS 105
#define KELVO_NUM_SCENERY 22
// The edition this program is: the Jubix edition, whose own pack is pack 5.
#define KELVO_EDITION 5
#define KELVO_EDITION_PACK 5
#define KELVO_EDITION_CONTENT_BIT 0x80
// Every content bit this edition can own; a save claims no more than these.
#define KELVO_EDITION_CONTENT_MASK KELVO_EDITION_CONTENT_BIT
#define KELVO_NEW_PROFILE_TOKENS 10
#define KELVO_NUM_STORE_ITEMS 17
#define KELVO_NUM_STORE_EDITIONS 6
#define KELVO_NUM_STORE_LINK_SLOTS 4
#define KELVO_STORE_TEXT_LENGTH 512
#define KELVO_DEFAULT_VOLUME 0.5f
// The version saves are written with; a stored state of a higher version is
// never read.
#define KELVO_SAVE_VERSION 18

// Host option bytes (kelvoState::hostOptions).
enum {
  KELVO_HOST_OPTION_UNLOCK_ALL = 1,
  KELVO_HOST_OPTION_FRESH_KEEPSAKES = 2,
  KELVO_HOST_OPTION_SLOW_OBJECTS = 3,
  KELVO_HOST_OPTION_FIXED_HEADER = 4,
  // One byte for the presentation run: every stage opens with its intro and
  // the voice-overs play every time.
  KELVO_HOST_OPTION_FORCE_STAGE_INTRO = 5,
  KELVO_HOST_OPTION_VOICE_EVERY_TIME = 5,
};

// One award's progress in a profile.
struct awardState {
  bool unlocked;  // earned in this run (not saved)
  bool complete;
  int counterInt;
  float counterFloat;
  float displayTime;
  bool counterSet;
  float submitTimer;
};

// The mouse drag of a hero: while a mouse swipe moves a hero the cursor is
// confined to the window and pulled along with the sliding hero.
struct kelvoMouseDrag {
  bool active;
  vec2 anchor;  // where the cursor is pulled to
  int heroSlot;  // -1 none
  vec2 heroPos;  // the hero's last screen position
  vec2 grabOffset;  // pointer minus hero position when the drag began

  void begin();
  void beginOnHero(int slot, const vec2& heroPosition, const vec2& offset);
  void end();
  void followHero(int slot, const vec2& position);
  bool isActive() const { return active; }
  void tick();
};

struct kelvoProfile {
  int profileFlags;
  int currentTier;
  int currentStage;
  int currentLevel;  // -1 none
  int currentPane;  // stage pane 0..3 that plays the level
  int tierScrolledTo;
  bool complete;  // the final stage of a pack has been finished
  float playTime;
  float levelPlayTime[KELVO_NUM_LEVELS];
  int levelRetries[KELVO_NUM_LEVELS];
  int levelsCompleted[KELVO_NUM_LEVELS];  // 0 not finished, 1 finished, 2 perfect
  int levelScore[KELVO_NUM_LEVELS];  // fewest moves, 0 none
  int levelDrops[KELVO_NUM_LEVELS];  // kept and saved only
  int hintsUnlocked[KELVO_NUM_LEVELS];  // highest hint bought, -1 none
  int jewelCollected[KELVO_NUM_LEVELS];
  int hintTokens;
  int hintTokensShown;
  bool hintTokensCount;
  int hintTokensAdditions;
  int hintTokensSubtractions;
  int pearls[KELVO_NUM_CONTENT_PACKS];  // derived from the results after reading
  int overallDrops[KELVO_NUM_CONTENT_PACKS];
  bool tutorialOn, hintsOn, narrativeOn, subtitlesOn;
  awardState awards[KELVO_NUM_AWARDS];
  bool altView;
  int stageUnlocked[KELVO_NUM_STAGES];
  int levelUnlocked[KELVO_NUM_LEVELS];
  int tierUnlocked[KELVO_NUM_TIERS];
  int showJewelUnlocked[KELVO_NUM_LEVELS];
  int showPortalUnlocked[KELVO_NUM_LEVELS];
  int clueRevealed[KELVO_NUM_LEVELS];
  int sceneryUncovered[KELVO_NUM_SCENERY];
  int tierRubbed[KELVO_NUM_TIERS];
  int tierImproved[KELVO_NUM_TIERS];
  kelvoMoveList replays[KELVO_NUM_LEVELS];
};

struct kelvoState {
  int saveVersion;  // of the state last read or written
  int contentFlags;  // owned content pack bits
  int currentPack;  // the edition's own pack
  bool initialised;
  bool checkForUpdates;
  int loadingStage, loadingSubState;
  float loadingFade;
  kelvoProfile profiles[KELVO_NUM_PROFILES];
  int currentProfile;
  bool musicOn, soundOn, voiceOn;
  float musicVolume, soundVolume, voiceVolume;
  bool enableRearTouchpad;
  bool padsDisabled;  // not saved
  float currentLevelTime;
  bool reviewDone;
  uint8_t hostOptions[KELVO_NUM_HOST_OPTIONS];
  bool disableCrossPromotion;
  bool makingOf;
  float packSwitchPulseTimer;
  float newsFeedTimer;
  int newsFeedMessage;
  bool submenuFromGame;  // a menu was opened from a level
  bool languagePageAtStart;
  float levelResetTimer;
  int firstPage;  // page opened when loading ends
  float profileBadgeTimer;
  // The badge's seconds run from the first main menu on, not from the end of
  // loading: a first start that waits on the language page would otherwise
  // spend them there, and the menu would never name the player.
  bool profileBadgeStarted;
  float mainMenuTimer;
  int noticeState;
  int timesHeroSwitchedViaKeys;
  bool reloadPending;
  int reloadCountdown;
  bool saveRequested, saveNow;
  float appClock, cameraClock;
  float altViewFade;
  float ambientTimer;
  // Clock of the tier card and the stage title layers (not saved).
  float cardTime;
  // Switches and texts of the store settings file.
  bool adverts, allowRating, storeLinks, makerLinks;
  char storeLinkTable[KELVO_NUM_STORE_EDITIONS][KELVO_NUM_STORE_LINK_SLOTS][KELVO_STORE_TEXT_LENGTH];
  char twitterLink[KELVO_STORE_TEXT_LENGTH], musicLink[KELVO_STORE_TEXT_LENGTH];
  char onlineService[KELVO_STORE_TEXT_LENGTH];
  bool kelvo1_released, kelvo2_released, purchasingEnabled;
  int defaultLanguage;
  bool allowLanguageSelectEuropean, allowLanguageSelectAsian;
  bool allowLanguageSelect;  // either of the two above
  bool stageViewVisible;
  kelvoMouseDrag mouseDrag;
  bool purchases[KELVO_NUM_STORE_ITEMS];  // owned store items
  int paintingsStage;  // -1 none
  // Cloud copies; never enabled in this build.
  int cloudRequestId;
  bool cloudPreferred;
  bool cloudSynced;
  bool newerVersionSeen;  // blocks cloud loads and writes
  float cloudRetryTimer;
  bool cloudWritten;
  // Slots whose save was written by a newer version (bit s for slot s), found
  // at start: they are never written over for the rest of the run, also after
  // starting over from the menu; only the zeroed record of a new process
  // starts without them.
  int newerLocalSaves;
  // Slots whose save was there but could not be read at start (permission,
  // I/O), bit s for slot s, and both when nothing could be read: they are
  // never written over in this run, so that the saves are still there once
  // the player can reach them again. Kept as newerLocalSaves is.
  int unreadLocalSaves;
  bool achievementsCompensated;
  bool scoresSubmitted;
  bool controllerDialogShown;
  bool disableZelvioAdvert, skipZelvioAdvertNextTime;
  int timesZelvioAdvertDisplayed;
  int languageAtInit;
  // Results of the newest level completion, for the pages that show them.
  // The progression writes them and the completion pages read them: they are
  // one record of the game state under the progression's names, not page
  // globals of their own (g_levelPearlsBefore, g_levelPreviousScore,
  // g_levelTokensEarned, g_stageJustSolved, g_tierStateChanged and
  // g_packJustFinished are these fields).
  int resultPearlsBefore;
  bool resultNextStageWasLocked;
  int resultPreviousScore;
  int resultTokensAwarded;
  bool stageJustCompleted;
  bool tierStateChanged;
  bool packJustFinished;
};

extern kelvoState g_kelvoState;
// The current profile; null until the game state is initialised.
extern kelvoProfile* g_currentProfile;

// The state's share of game initialisation: transient fields and results
// cleared, no packs owned but the edition's own, the three profiles new with
// their options on, profile 0 current.
void kelvoInitState();
// Resets the current profile to a new one; its four options keep their values.
void kelvoResetProfile();
void kelvoSetProfileDefaults();
// Audio switches on, every volume at its default.
void kelvoSetDefaultVolumes();
void kelvoSetDefaultControls();
// Makes a profile current. The index may come from a save, so anything outside
// 0..2 selects profile 0.
void kelvoSetCurrentProfile(int index);
// Asks for the state to be saved: at the next calm frame, or at once with
// saveNow. Several requests before the write lead to one save.
void kelvoRequestSave(bool saveNow);

int kelvoGetEdition();
const kelvoEditionInfo* kelvoGetEditionInfo();
