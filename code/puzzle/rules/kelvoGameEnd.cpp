// Completion, failure and end states: the completion test, the light show,
// the completion step, failing, taking objects out of play and killing them,
// and the level-portal exit.
#include "engine/engine.h"
#include "input/input.h"
#include "input/touch.h"
#include "puzzle/rules/kelvoAwardIds_gen.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/rules/kelvoSoundIds_gen.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoTextureIds_gen.h"
#include "puzzle/rules/kelvoTiles.h"

static inline float endMaxf(float a, float b) { return a > b ? a : b; }

// ===========================================================================
// Completion
// ===========================================================================

bool kelvoGame::checkLevelComplete() {
  // A level already won answers true again without re-running the win, so callers that stop their
  // pass on true keep stopping.
  if (isWon()) return true;
  // While the level-portal exit is under way, the level cannot be completed.
  if (exitTimer > 0.0f) return false;
  // An empty board from a map that never loaded has no goals to meet.
  if (!currentMap.isLoaded()) return false;
  // Once the last hero is gone, whatever else finishes the goals (a ghost on
  // the last drop, sweets fading out) does not win the level.
  if (numHeroSlots > 0 && heroesInPlay <= 0) return false;
  // The goals met by clearing their pieces, by the pieces' own table (the one
  // that names a level's goals): drops and lanterns are fixed in the map (a lit
  // lantern turns into a piece of no goal), sweets move as objects.
  const int fixedGoals = KELVOGAME_FEATURE_PICKUPS | KELVOGAME_FEATURE_LANTERNS;
  const int movingGoals = KELVOGAME_FEATURE_JUBIX;
  // Holds one bit for each goal feature that still has a piece somewhere; fixed goals come from
  // every cell of every layer, moving goals from every active object.
  int left = 0;
  for (int layer = 0; layer < currentMap.getNumLayers(); ++layer) {
    for (int y = 0; y < currentMap.getHeight(); ++y) {
      for (int x = 0; x < currentMap.getWidth(); ++x)
        left |= getPieceFeature(currentMap.getTile(x, y, layer)) & fixedGoals;
    }
  }
  for (int i = 0; i < numMovableObjs; ++i) {
    if (movableObjs[i].active) left |= getPieceFeature(movableObjs[i].type) & movingGoals;
  }
  // Beams count as done before the first move, or once every beam block is lit. For example, 3
  // beam blocks with 2 lit means not done.
  const bool beamsDone = numMoves == 0 || beamBlocks == litBeamBlocks;
  const int clearedGoals = fixedGoals | movingGoals;
  // Rebuilds only the cleared-goal bits of goalsMet, keeping its other bits. A bit is set for each
  // goal the level has (featureBits) that no piece is left of. For example, with pickups and
  // sweets in the level, all drops taken and one sweet left, the pickups bit is set and the sweets
  // bit is cleared.
  goalsMet = (goalsMet & ~clearedGoals) | (featureBits & clearedGoals & ~left);
  if (left & fixedGoals) return false;
  if ((left & movingGoals) || !beamsDone) return false;
  // The solver is told before winLevel, which may start the light show or complete at once.
  kelvoSolverSolved();
  winLevel();
  return true;
}

void kelvoGame::winLevel() {
  // With no beam blocks there is nothing to light up, so the light show is skipped.
  if (beamBlocks == 0) {
    completeLevel();
    return;
  }
  // Passing false spares light carriers standing in the dark, so they keep shining through the
  // show; completeLevel later runs the final pass.
  celebrate(false);
  state = KELVOGAME_STATE_LIGHTSHOW;
  stateTimer = 0.0f;
  if (isLivePlay()) kelvoCameraShake(2.0f, 0.1f, 0.07f, 16.0f, 11.0f, vec2(1.0f, 0.0f));
  flashBeamTargets(false);
  playSound(KELVOSND_BEAM_EVENT1);
  playSound(KELVOSND_BEAM_EVENT2);
  playSound(KELVOSND_BEAM_EVENT3);
}

void kelvoGame::tickLightShow() {
  bool skip = false;
  if (isLivePlay()) {
    skip = inputIsNewActionPressed(KELVOGAME_ACTION_SKIP) ||
           (touchWasPressed() && !kelvoUiIsLevelPageButtonHighlighted());
  }
  // Completes after 1.3 seconds in this state, at once under the solver, or on a skip. A touch
  // counts as a skip only when the level page button is not highlighted.
  if (stateTimer > 1.3f || kelvoSolverIsRunning() || skip) completeLevel();
}

void kelvoGame::completeLevel() {
  // Under the solver the state is left unchanged, so tickLightShow's call does nothing there.
  if (kelvoSolverIsRunning()) return;
  state = KELVOGAME_STATE_COMPLETE;
  stateTimer = 0.0f;
  playSound(KELVOSND_LEVELCOMPLETE);
  playSound(KELVOSND_COLLECT_DROP);
  const bool live = isLivePlay();
  // Only a level the player finished counts: not a replay, and not a stage
  // pane, whose level is not the profile's current one.
  if (live && !replay) kelvoLevelCompleted(numMoves, pickupsCollected);
  if (live) {
    tutorialMark = 3;
    endSolutionRecording();
    const int seconds = static_cast<int>(levelTime);
    awardSetCounterInt(KELVOAWARD_K1_QUICK_THINKING, seconds);
    awardSetCounterInt(KELVOAWARD_K2_QUICK_RESPONSE, seconds);
    awardSetCounterInt(KELVOAWARD_KT_LIGHTSPEED, seconds);
    kelvoCameraPulse(0.6f, 0.03f, 0);
    // Each row pairs a profile level number with the award unlocked when that level is completed.
    static const int LEVEL_AWARDS[6][2] = {{99, KELVOAWARD_K2_NEVER_INVITED}, {106, KELVOAWARD_K2_HIGH_FIVE},
                                           {116, KELVOAWARD_K2_PARTY_TIME},   {152, KELVOAWARD_K2_CEST_LA_VIE},
                                           {178, KELVOAWARD_K2_TEAMWORK},     {180, KELVOAWARD_K2_POISONED}};
    if (g_currentProfile) {
      for (const auto& row : LEVEL_AWARDS) {
        if (g_currentProfile->currentLevel == row[0]) awardUnlock(row[1]);
      }
    }
  }
  flashBeamTargets(true);
  // The final pass takes out every hero, including those spared by the light show.
  celebrate(true);
}

// A light carrier standing in the dark keeps shining through the light show.
static bool endStaysLit(const kelvoGame* game, const kelvoMovableObj* obj) {
  return obj->layer == 0 && g_tileTypes.hasFlag(obj->type, KELVOTILEFLAG_CARRIES_LIGHT) && game->isObjInDark(obj);
}

// Fires up to five glow rings. Each ring goes on the next eligible hero found by a round-robin
// cursor over the hero slots, trying at most four slots per ring. It then deactivates the heroes,
// and rings and deactivates each active evhe and ghost. With final false, light carriers in the
// dark are skipped throughout.
void kelvoGame::celebrate(bool final) {
  const float scale = kelvoUiGetScale();
  const int layerBits = getBoardLayerBits();
  if (numHeroSlots >= 1) {
    int cursor = 0;
    for (int burst = 0; burst < 5; ++burst) {
      kelvoMovableObj* found = nullptr;
      for (int k = 0; k < 4 && !found; ++k) {
        kelvoMovableObj* hero = getHeroObj(cursor);
        // With 2 slots the cursor runs 0,1,0,1,0, so five rings alternate between the two heroes.
        cursor = (cursor + 1) % numHeroSlots;
        if (hero && hero->active && !isObjOut(hero) && (final || !endStaysLit(this, hero))) found = hero;
      }
      if (!found) continue;
      // c blends the ring colour from grey (c = 0) to a warm tint (c = 1).
      float c = random01();
      float radius = (40.0f + random01() * 80.0f) * scale;
      kelvoFxRing(KELVOTEX_GLOW, (found->x + 0.5f) * getBaseCellWidth(), (found->y + 0.5f) * getBaseCellHeight(),
                  vec4(0.5f + 0.5f * c, 0.5f + 0.2f * c, 0.5f, 1.0f), radius, 50, random01() * 90.0f, layerBits);
      kelvoStorySetOrbTarget(getCellCentre(found->x, found->y));
    }
  }
  for (int s = 0; s < numHeroSlots; ++s) {
    kelvoMovableObj* hero = getHeroObj(s);
    if (!hero || (!final && endStaysLit(this, hero))) continue;
    // Clearing the movement flags as well as active stops updateMovement from stepping these
    // heroes.
    hero->moving = false;
    hero->moveTested = false;
    hero->active = false;
  }
  for (int i = 0; i < numMovableObjs; ++i) {
    kelvoMovableObj& o = movableObjs[i];
    if (!o.active || isObjOut(&o)) continue;
    if (o.type != KELVOOBJ_EVHE && !g_tileTypes.hasFlag(o.type, KELVOTILEFLAG_GHOST)) continue;
    if (!final && endStaysLit(this, &o)) continue;
    kelvoFxRing(KELVOTEX_GLOW, (o.x + 0.5f) * getBaseCellWidth(), (o.y + 0.5f) * getBaseCellHeight(),
                vec4(1.0f, 1.0f, 1.0f, 1.0f), (30.0f + random01() * 40.0f) * scale, 50, 0.0f, layerBits);
    o.active = false;
  }
}

// ===========================================================================
// Failure
// ===========================================================================

void kelvoGame::failEndlessLoop() {
  state = KELVOGAME_STATE_FAILED;
  failed = true;
  // Brings the message forward to show at once, without replacing a message already set.
  messageTimer = endMaxf(messageTimer, 0.0f);
  if (messageId == KELVOGAME_MSG_NONE) messageId = KELVOGAME_MSG_ENDLESS_LOOP;
  if (kelvoSolverIsRunning()) kelvoSolverStop();
}

void kelvoGame::failAllHeroesLost(int cause) {
  state = KELVOGAME_STATE_FAILED;
  failed = true;
  // Unlike the endless-loop failure, this always replaces the message, picked by the cause.
  messageTimer = endMaxf(messageTimer, -1.0f);
  messageId = cause == KELVOGAME_CAUSE_CAUGHT ? KELVOGAME_MSG_CAUGHT : KELVOGAME_MSG_KILLED;
  if (kelvoSolverIsRunning()) kelvoSolverStop();
}

void kelvoGame::clearShownHero(kelvoMovableObj* obj) {
  (void)obj;
  shownHero = -1;
  selectedHero = -1;
}

// The object is flagged out rather than deactivated, and its vanish time restarts at zero. A hero
// that had a slot lowers heroesInPlay, and reaching zero fails the level with the given cause.
void kelvoGame::removeObject(kelvoMovableObj* obj, int cause) {
  if (obj->type == KELVOOBJ_HERO) {
    const int heroSlot = getHeroSlotOf(obj);
    if (heroSlot >= 0 && heroSlot == shownHero) clearShownHero(obj);
    // A hero without a slot (still frozen in a block) was never counted.
    if (heroSlot >= 0 && !isObjOut(obj)) {
      // The isObjOut test above keeps a second removal of the same hero from counting twice.
      --heroesInPlay;
      if (heroesInPlay <= 0) failAllHeroesLost(cause);
    }
  }
  obj->flags |= KELVOOBJFLAG_OUT;
  obj->vanishTime = 0.0f;
}

void kelvoGame::killObject(kelvoMovableObj* obj, float x, float y) {
  // Sound, awards and particles are skipped under the solver; the removal below always happens.
  if (!kelvoSolverIsRunning()) {
    playSound(KELVOSND_SPIKED);
    const bool hero = obj->type == KELVOOBJ_HERO;
    if (isLivePlay()) {
      kelvoCameraShake(0.5f, 1.0f, 0.2f, 3.0f, 1.5f, vec2(static_cast<float>(obj->dx), static_cast<float>(obj->dy)));
      if (hero) {
        static const int COUNTERS[5] = {23, 24, 25, 57, 58};
        // Each listed award counter goes up once per hero death.
        for (int award : COUNTERS) awardIncrement(award);
        // Counts only deaths on the level's first move or before any move.
        if (numMoves <= 1) {
          awardUnlock(KELVOAWARD_K1_SUICIDAL);
          awardUnlock(KELVOAWARD_KT_BYEBYE);
        }
      }
    }
    vec4 colours[3];
    int texture = 140;
    float spread = 2.967f;
    // Evhe and ghosts splash red with a wider spread, gold carriers splash gold, and anything else
    // splashes pale blue.
    if (obj->type == KELVOOBJ_EVHE || g_tileTypes.hasFlag(obj->type, KELVOTILEFLAG_GHOST)) {
      colours[0] = vec4(1.0f, 0.4f, 0.4f, 1.0f);
      colours[1] = vec4(1.0f, 0.7f, 0.7f, 1.0f);
      colours[2] = vec4(0.3f, 0.3f, 0.3f, 1.0f);
      texture = 141;
      spread = 6.981f;
    } else if (obj->flags & KELVOOBJFLAG_GOLD) {
      colours[0] = vec4(1.0f, 0.8f, 0.3f, 1.0f);
      colours[1] = vec4(1.0f, 0.8f, 0.6f, 1.0f);
      colours[2] = vec4(0.3f, 0.3f, 0.3f, 1.0f);
      texture = 141;
    } else {
      colours[0] = vec4(1.0f, 1.0f, 1.0f, 1.0f);
      colours[1] = vec4(0.7f, 0.7f, 1.0f, 1.0f);
      colours[2] = vec4(0.85f, 1.0f, 1.0f, 1.0f);
    }
    // Maps the cell centre to screen pixels using boardLayout's scale (indices 0, 1) and offset
    // (4, 5), then to a fraction of boardRect. For example, a rect from 100 to 500 and px 300
    // gives fx 0.5. A zero-size rect falls back to the centre.
    const float px = (x + 0.5f) * boardLayout[0] + boardLayout[4];
    const float py = (y + 0.5f) * boardLayout[1] + boardLayout[5];
    const float w = boardRect.z - boardRect.x, h = boardRect.w - boardRect.y;
    const float fx = w != 0.0f ? (px - boardRect.x) / w : 0.5f;
    const float fy = h != 0.0f ? (py - boardRect.y) / h : 0.5f;
    static const float ANGLES[4] = {0.0f, 90.0f, 180.0f, 270.0f};
    // Masking with 3 keeps the angle index in 0 to 3.
    kelvoDropletsSplash(slot, fx, fy, ANGLES[obj->facing & 3], spread, texture, colours[0], colours[1], colours[2]);
    kelvoFxBurst(KELVOTEX_SMOKE, (x + 0.5f) * getBaseCellWidth(), (y + 0.5f) * getBaseCellHeight(),
                 colourWithAlpha(vec4(colours[0].x, colours[0].y, colours[0].z, 1.0f), 0.3f), 1.0f,
                 getBoardLayerBits());
  }
  removeObject(obj, KELVOGAME_CAUSE_KILLED);
}

void kelvoGame::killObjectHere(kelvoMovableObj* obj) {
  killObject(obj, static_cast<float>(obj->x), static_cast<float>(obj->y));
}

// ===========================================================================
// Level-portal exit
// ===========================================================================

void kelvoGame::startExitTransition() {
  // A call while the exit is already running is ignored, so the timer is not restarted.
  if (exitTimer > 0.0f) return;
  exitTimer = 1.5f;
  playSound(KELVOSND_LEVEL_PORTAL);
  if (g_currentProfile) g_currentProfile->profileFlags |= 0x100000;
  if (isLivePlay()) awardUnlock(KELVOAWARD_KT_WATCHMAKER);
}

void kelvoGame::endExitTransition() {
  exitTimer = 0.0f;
  // An explicit exit target loads that level in the profile's current stage (or the game's stage
  // without a profile) with the stage's music. Otherwise the map's linked level loads with this
  // level as its parent.
  if (exitTarget != -1) {
    int target = exitTarget;
    int stageIndex = g_currentProfile ? g_currentProfile->currentStage : stage;
    if (g_currentProfile) g_currentProfile->currentLevel = target;
    setupLevel(false, target, stageIndex, slot, -1);
    if (stage >= 0 && stage < KELVO_NUM_STAGES) {
      kelvoFadeToMusicTrack(g_stages[stage].musicTrack, true, 2.5f, 2.0f, 6.0f);
    }
  } else if (currentMap.hasLinkedLevel()) {
    int parent = levelId;
    int linked = currentMap.getLinkedLevel();
    if (g_currentProfile) g_currentProfile->currentLevel = linked;
    setupLevel(false, linked, stage, slot, parent);
    kelvoLoadMusicTrack(12);
    kelvoFadeToMusicTrack(12, true, 2.5f, 2.0f, 6.0f);
  }
  kelvoSetStageHeaderTarget(4.0f);
  // The board and exit fade are set fully visible after startLevel.
  startLevel(0.0f);
  boardAlpha = 1.0f;
  exitFade = 1.0f;
}
