// The puzzle simulation of one level: the level state record (kelvoGame), the
// five game slots and the current game, set-up and play states, movement,
// travel and arrival, the play update, completion and failure.
//
// Everything here is deterministic for a given sequence of inputs: the board
// moves in fixed steps whatever the frames' lengths, and the order of the
// update steps, the two move-test passes per step, the object index order and
// the order of the arrival steps decide what a move sequence does, so replays
// and stored solutions depend on them.
#pragma once

#include <cstdint>

#include "puzzle/rules/kelvoMap.h"
#include "puzzle/rules/kelvoMoveList.h"
#include "puzzle/rules/kelvoRules.h"
#include "util/vector.h"

struct rlContext;

#define KELVOGAME_MAX_OBJS 20
#define KELVOGAME_MAX_HERO_SLOTS 4
#define KELVOGAME_MAX_TAVRINS 2
#define KELVOGAME_NUM_SLOTS 5
#define KELVOGAME_PLAY_SLOT 4
#define KELVOGAME_PLAYED_CAPACITY 99
#define KELVOGAME_NUM_LAYOUT 14
#define KELVOGAME_NUM_LAYOUT_PHASES 12
#define KELVOGAME_DISPLAY_PANE 4
#define KELVOGAME_NUM_CELL_ANIMS 23

// Travel that never ends is cut short: an object that makes this many steps
// without coming to rest, or is sent through portals this many times in a row
// without arriving anywhere, is stopped (a hero fails the level as an endless
// loop); and when the board has been in motion this long without everything
// coming to rest (objects passing one another round through portals, pushers
// waiting on them), every object still on its way stops at its next cell. No
// level that ends its moves needs anywhere near as much.
#define KELVOGAME_MAX_TRAVEL_STEPS (2 * KELVO_MAP_MAX_WIDTH * KELVO_MAP_MAX_HEIGHT)
#define KELVOGAME_MAX_PORTAL_HOPS 8
#define KELVOGAME_MAX_TRAVEL_SECONDS 30.0f

// The board moves in steps of this many seconds whatever the frames' lengths
// (see kelvoGame::update), so the same moves give the same result at any frame
// rate. A frame of this length makes exactly one step.
#define KELVOGAME_STEP_SECONDS (1.0f / 60.0f)

// Directions of the player's input kept from its frame until a step takes it.
enum {
  KELVOGAME_INPUT_UP = 0x1,
  KELVOGAME_INPUT_DOWN = 0x2,
  KELVOGAME_INPUT_LEFT = 0x4,
  KELVOGAME_INPUT_RIGHT = 0x8,
};

enum {
  KELVOGAME_STATE_SETUP = 0,
  KELVOGAME_STATE_INTRO = 1,
  KELVOGAME_STATE_PLAYING = 2,
  KELVOGAME_STATE_FAILED = 3,
  KELVOGAME_STATE_COMPLETE = 4,
  KELVOGAME_STATE_LIGHTSHOW = 5,
  KELVOGAME_STATE_FINISHED = 6,
  KELVOGAME_STATE_TAVRIN = 7,
  KELVOGAME_STATE_START = 8,
};

enum {
  KELVOGAME_HINT_NONE = -1,
  KELVOGAME_HINT_SOLUTION = 0,
  KELVOGAME_HINT_RECORD = 1,
  KELVOGAME_HINT_JEWEL = 2,
  KELVOGAME_HINT_PORTAL = 3,
};

// Movable object flags.
enum {
  KELVOOBJFLAG_OUT = 0x1,
  KELVOOBJFLAG_GOLD = 0x2,
  KELVOOBJFLAG_GHOST_STOPPED = 0x4,
  KELVOOBJFLAG_MATCHED = 0x8,
  KELVOOBJFLAG_CONVEYED = 0x10,
};

// Why an object leaves play.
enum {
  KELVOGAME_CAUSE_ABSORBED = 0,
  KELVOGAME_CAUSE_KILLED = 1,
  KELVOGAME_CAUSE_CAUGHT = 2,
};

// In-level messages (string ids).
enum {
  KELVOGAME_MSG_NONE = 0,
  KELVOGAME_MSG_ENDLESS_LOOP = 130,
  KELVOGAME_MSG_OFF_PATH = 131,
  KELVOGAME_MSG_KILLED = 132,
  KELVOGAME_MSG_CAUGHT = 307,
};

// featureBits and goalsMet.
enum {
  KELVOGAME_FEATURE_PICKUPS = 0x1,
  KELVOGAME_FEATURE_LANTERNS = 0x2,
  KELVOGAME_FEATURE_BEAM_BLUE = 0x4,
  KELVOGAME_FEATURE_BEAM_GOLD = 0x8,
  KELVOGAME_FEATURE_BEAM_RED = 0x10,
  KELVOGAME_FEATURE_JUBIX = 0x20,
};

// featureDetail: the pieces behind the feature bits.
enum {
  KELVOGAME_DETAIL_CRYSTAL = 0x1,
  KELVOGAME_DETAIL_GOLD_PIECE = 0x2,
  KELVOGAME_DETAIL_LANTERN_RED = 0x4,
  KELVOGAME_DETAIL_LANTERN_GOLD = 0x8,
  KELVOGAME_DETAIL_EMITTER_BLUE = 0x10,
  KELVOGAME_DETAIL_BLOCK_BLUE = 0x20,
  KELVOGAME_DETAIL_EMITTER_GOLD = 0x40,
  KELVOGAME_DETAIL_BLOCK_GOLD = 0x80,
  KELVOGAME_DETAIL_EMITTER_RED = 0x100,
  KELVOGAME_DETAIL_BLOCK_RED = 0x200,
  KELVOGAME_DETAIL_JUBIX = 0x400,
};

// Level flags of the map that the rules read.
enum {
  KELVOMAP_FLAG_CLOSING_CELLS = 0x2,
  KELVOMAP_FLAG_DARK = 0x40,
  KELVOMAP_FLAG_NO_DARK_PATCHES = 0x400,
  KELVOMAP_FLAG_SHOW_JEWEL = 0x4000,
  KELVOMAP_FLAG_TINT = 0x10000,
};

// Level ids, sounds and textures the rules name.
#define KELVOGAME_VOICE_LEVEL 262
#define KELVOGAME_TUTORIAL_KEEPSAKE 46
#define KELVOGAME_TUTORIAL_JEWEL_BLOCK 36
#define KELVOGAME_ACTION_SKIP 15
#define KELVOGAME_PAGE_LEVEL 1

struct kelvoHeroSlot {
  int objIndex;
  float flash;
  float dragAmount;
  float lean[4];
};

struct kelvoMovableObj {
  bool active;
  int flags;
  bool moving;
  bool moveTested;
  bool movedThisInput;
  int type;
  int layer;
  int pushedObj;
  int x, y;
  int destX, destY;
  int startX, startY;
  int startVisits;
  int dx, dy;
  int facing;
  float progress;
  float vanishTime;
  float angle;
  float scale;
  float speed;
  float portalTimer;
  float bumpTime, bumpStrength;
  float recoil;
  float absorbFlash;
  float blinkTimer;
  float lightLevel;
  float ghostBudget;
  float sparkleTimer, sparkleAngle;
  float matchFade;
  float lightReach[4];
  // Bounds of one travel (see KELVOGAME_MAX_TRAVEL_STEPS); reset at rest.
  int travelSteps;
  int portalHops;
  // The board as it stood at an earlier arrival of this travel (0 none); see
  // kelvoGame::travelRepeats.
  uint64_t travelMark;
  // The object this one waits for to leave its way (-1 none); see
  // kelvoGame::breakWaitRings.
  int waitingFor;
};

// The full-screen cell layout shared by every game.
struct kelvoBoardCellLayout {
  float cellWidth, cellHeight;
  float bigCellWidth, bigCellHeight;
  int unused0, unused1;
  float originX, originY;
  float phases[KELVOGAME_NUM_LAYOUT_PHASES];
};

extern kelvoBoardCellLayout s_boardCellLayout;

class kelvoGame {
 public:
  kelvoGame();
  ~kelvoGame();
  kelvoGame(const kelvoGame& source) = default;
  kelvoGame& operator=(const kelvoGame& source) = default;

  // ---- record, queries and cells -------------------------------------------
  kelvoMovableObj* getMovableObj(int index) { return &movableObjs[index]; }
  kelvoMovableObj* getHeroObj(int slot);
  int getHeroSlotOf(const kelvoMovableObj* obj) const;
  int getObjIndex(const kelvoMovableObj* obj) const { return static_cast<int>(obj - movableObjs); }
  bool isObjOut(const kelvoMovableObj* obj) const { return (obj->flags & KELVOOBJFLAG_OUT) != 0; }
  bool isBeforePlay() const;
  bool isComplete() const { return state == KELVOGAME_STATE_COMPLETE; }
  bool isWon() const { return state == KELVOGAME_STATE_COMPLETE || state == KELVOGAME_STATE_LIGHTSHOW; }
  bool isLivePlay() const { return !demo && displayMode != KELVOGAME_DISPLAY_PANE; }
  bool isSecretLevel() const { return (currentMap.getFlags() & KELVOMAP_FLAG_SECRET) != 0; }
  vec4 getBoardTint() const;
  float getObjSpeed(int code) const;
  void playSound(int sound, float volume = 1.0f);
  int getCellAnimKind(int x, int y) const;
  float getCellAnimTime(int x, int y) const;
  void setCellAnim(int x, int y, int kind, float time);
  void setCellAnimKind(int x, int y, int kind);
  void setMapTile(int x, int y, int layer, int code);
  // The tile at a cell: layer 0, else the active layer; the layer it came from.
  int getTileAt(int x, int y, int* outLayer = nullptr) const;
  int findObjectAt(int x, int y, int skipIndex, int* outIndex, bool halfway = false) const;
  int getVariantFrame(int code, const float* table) const;
  vec2 getCellCentre(int x, int y) const;
  vec2 getJewelScreenPos() const { return getCellCentre(jewelX, jewelY); }
  static float getBaseCellWidth() { return s_boardCellLayout.cellWidth; }
  static float getBaseCellHeight() { return s_boardCellLayout.cellHeight; }

  int getNumMoves() const { return numMoves; }
  void setDisplayMode(int mode) { displayMode = mode; }
  void setBoardAlpha(float alpha) { boardAlpha = alpha; }
  float getBoardAlpha() const { return boardAlpha; }
  void startJewelTimer() { jewelTimer = 3.5f; }
  float getHintOfferTimer() const { return hintOfferTimer; }
  float getJewelTimer() const { return jewelTimer; }
  float getMessageTimer() const { return messageTimer; }
  int getMessageId() const { return messageId; }
  int getTutorialStep() const { return tutorialStep; }
  void nextTutorialStep() { ++tutorialStep; }
  int getTutorialMark() const { return tutorialMark; }
  bool hasLeftSolution() const { return solutionStep == -1; }
  bool hasFailed() const { return state == KELVOGAME_STATE_FAILED; }
  int getLevelId() const { return levelId; }
  int getActiveLayer() const { return activeLayer; }
  const kelvoMoveList& getPlayedMoves() const { return playedMoves; }
  kelvoMap* getMap() { return &currentMap; }
  const kelvoMap* getMap() const { return &currentMap; }
  float getBoardScale() const { return boardScale; }
  int getState() const { return state; }
  int getSelectedHero() const { return selectedHero; }
  int getShownHero() const { return shownHero; }
  int getHeroesInPlay() const { return heroesInPlay; }
  int getNumHeroSlots() const { return numHeroSlots; }
  void setSelectedHero(int slot) { selectedHero = slot; }
  void selectShownHero() { selectedHero = shownHero; }
  bool isExitTransitionRunning() const { return exitTimer > 0.0f; }
  // What the pages read and set on a game: the level page's skip button, the
  // help and clue pages' rows, the hint purchase and the tier card's replay.
  bool getMasteredFlag() const { return mastered; }
  bool hasSolution() const {
    const kelvoMoveList* solution = currentMap.getSolution();
    return solution && solution->getNumMoves() > 0;
  }
  int getClueTextId() const { return currentMap.getClueStrId(); }
  int getFeatureBits() const { return featureBits; }
  // The goals the level names for the player, as featureBits bits (bit i:
  // the clue page's objective row i): what is to be collected, lit or
  // cleared.
  int getGoalBits() const;
  int getHelpTopicBits() const { return goalsMet; }
  int getFeatureFlags() const { return featureDetail; }
  int getHintMode() const { return hintMode; }
  void setHintMode(int mode) { hintMode = mode; }
  void clearHintMode() {
    hintMode = KELVOGAME_HINT_NONE;
    solutionStep = 0;
  }
  int getSlot() const { return slot; }
  // True when every move of the attempt is in the played list; a best run is
  // only worth storing as a replay when it is.
  bool isPlayedListComplete() const { return playedMoves.getNumMoves() == numMoves; }

  // ---- set-up and play states ----------------------------------------------
  void setupLevel(bool restart, int level, int stageIndex, int slotIndex, int exitLevel);
  void startLevel(float delay);
  void restartLevel();
  void updateLayout();
  void tick(bool inputAllowed, bool demoArg, bool replayArg);
  kelvoMovableObj* addMovableObj(int code, int x, int y, int layerIndex);
  int addHeroSlot(int objIndex);
  void spawnLayerObjects(int level, int layerIndex);
  void scanMapFeatures(bool restart);
  // Sets the feature and detail bits of a piece a goal is made of.
  void noteFeaturePiece(int code);
  // The feature bit a piece of this code sets: the goal the win waits on while
  // it is on the board (drops, lanterns, sweets) or until it is lit (a beam
  // colour); 0 for a piece no goal is made of.
  static int getPieceFeature(int code);
  // Whether this level's jewel counts as the player's already, so that the
  // board shows it collected: the profile holds it and nothing asks for it
  // to be shown fresh.
  bool isJewelShownCollected() const;
  // A jewel once won is the player's for good: a state brought back from
  // before the pickup (an undo) shows it collected, as a restart does, so the
  // board and the header agree and it cannot be won a second time.
  void keepWonJewel();
  void tickIntro();
  void tickComplete();
  void tickTavrinReveal();
  // Gives the next update a direction for the hero of a slot, as the debug
  // solver forces its moves; the headless runner and the tools use it.
  void forceMove(int heroSlot, int direction);

  // ---- movement rules ------------------------------------------------------
  void applyInput(int heroSlot, bool up, bool down, bool left, bool right);
  void moveTest(kelvoMovableObj* obj);
  void moveTestAll();
  void breakWaitRings();
  void continuePush(kelvoMovableObj* obj);
  void startPush(kelvoMovableObj* pusher, kelvoMovableObj* pushed);
  void stopObj(kelvoMovableObj* obj);
  void restObj(kelvoMovableObj* obj);
  void reverseObj(kelvoMovableObj* obj);
  void heroStopped(kelvoMovableObj* obj);
  bool isDeadlyFor(int dx, int dy, int code) const;
  bool canStepTo(const kelvoMovableObj* obj, int direction) const;
  void updateGhostDirection(kelvoMovableObj* obj);
  int getGhostDirectionTile(int x, int y) const;
  void setRotatorDir(int dir);
  void turnRotatorsFrom(kelvoMovableObj* obj);

  // ---- play update, move recording and replay ------------------------------
  void update(bool inputAllowed);
  // The whole steps the frame's time dt makes up, with what was left of the
  // earlier frames; the rest is kept.
  int takeTimeSteps(float dt);
  // The frame's forced direction and player input (kept in frameInput).
  void takeFrameInput(bool inputAllowed);
  void logMovesAtRest(bool inputAllowed);
  // One step of the play update at the current time step; true when the level
  // was left for another (the rest of the frame's steps are not run).
  bool updateStep(bool inputAllowed);
  // A move given that no step has taken yet.
  bool hasPendingInput() const { return forcedMove >= 0 || frameInput != 0; }
  void recordMove(int objIndex, kelvoMovableObj* obj);
  bool canRecordMoves() const { return !replay && !demo; }
  void followSolution(int heroSlot, int direction);
  void endSolutionRecording();
  bool isFollowingSolution() const;
  bool isRecordingSolution() const { return hintMode == KELVOGAME_HINT_RECORD; }
  bool getReplayInput(int* outSlot, bool* up, bool* down, bool* left, bool* right);
  bool isAnyObjBusy() const;
  void setReplayFromPlayed(const kelvoMoveList& moves);
  kelvoMovableObj* selectHero();
  bool findNextHero(int* outSlot);
  bool findPrevHeroByPosition(int* outSlot);
  bool findNextHeroByPosition(int* outSlot);
  void tickHeroSlots(bool inputAllowed);
  void tickGlints();
  void tickCellAnims();
  void initCellAnim(int x, int y, bool initial, bool restart);
  void tickRotatorAngle();
  void tickSwitchTransition();
  static int dirFromDelta(int dx, int dy);

  // ---- completion, failure and end states ----------------------------------
  bool checkLevelComplete();
  void winLevel();
  void completeLevel();
  void tickLightShow();
  void celebrate(bool final);
  void failEndlessLoop();
  void failAllHeroesLost(int cause);
  void removeObject(kelvoMovableObj* obj, int cause);
  void killObject(kelvoMovableObj* obj, float x, float y);
  void killObjectHere(kelvoMovableObj* obj);
  void clearShownHero(kelvoMovableObj* obj);
  void startExitTransition();
  void endExitTransition();

  // ---- undo ----------------------------------------------------------------
  void playUndoEffects(const kelvoGame& before);

  // ---- travel, arrival and cell effects ------------------------------------
  void updateMovement();
  void teleport(kelvoMovableObj* obj, int code);
  bool findPortalExit(int code, int x, int y, int* outX, int* outY) const;
  void closeCellBehind(kelvoMovableObj* obj);
  void openGoldBlock(kelvoMovableObj* obj);
  void armBomb(kelvoMovableObj* obj);
  void smashIce(kelvoMovableObj* obj);
  void liftLayer(int x, int y, int skipIndex);
  void crackBlock(kelvoMovableObj* obj, int x, int y);
  void meetPairs(kelvoMovableObj* obj, kelvoMovableObj* other);
  void hitJewel(kelvoMovableObj* obj);
  void tickJewel();
  bool ghostCatch(kelvoMovableObj* ghost);
  void addGhostBudget(float amount);

  // ---- tile behaviours (kelvoConveyors, kelvoSwitches, kelvoSweets, ... ) --
  // Sweets are matched (findMatches) when a sweets object comes to rest, after
  // ice is smashed and after a conveyor shift, never on a mere arrival: a
  // line a sliding object only passes through is not a match. A pushed chain
  // is matched (matchPushChain) when a sweets object arrives back on the cell
  // its push started from.
  void clearConveyors();
  void triggerConveyor(int code, int x, int y);
  void updateConveyors();
  void setSwitchState(bool on, bool immediate);
  bool lightLanternsNear(kelvoMovableObj* obj);
  void lightLanternsByHeroes();
  void randomiseLanternPhases();
  bool findMatches();
  void matchPushChain(kelvoMovableObj* obj);
  void tickMatch3();
  bool getGhostDirection(int code, int* outDx, int* outDy, int* outFacing) const;
  void startGhosts();
  void clearGhostPaths();
  void updateGhostPaths();
  void addTavrin(int cellX, int cellY);
  bool updateTavrinRub();
  void knockTavrins(kelvoMovableObj* hero);
  void readInput(bool inputAllowed, bool up, bool down, bool left, bool right, bool* outUp, bool* outDown,
                 bool* outLeft, bool* outRight);
  void publishHeroPositions();
  bool isDarkCell(int x, int y) const;
  bool isObjInDark(const kelvoMovableObj* obj) const;
  void resetLight();
  void updateLight();
  void spawnDarkEdge(int x, int y, int dx, int dy, float strength);
  void spawnShatter(int code, int x, int y, int biasX, int biasY, int count, float gravity);
  // The particle layer bits of this game's own board: its display mode's bit
  // and board space. The bit alone would not do: display mode 1's is the
  // screen layer's, whose bursts are drawn unscaled over the whole screen.
  int getBoardLayerBits() const;
  // The glow's burst id, so that a caller may time its fade otherwise; -1 when none started.
  int spawnSparkle(float x, float y, float radius, bool onEdge, float lifetime, const vec4& colour, float size);
  void flashBeamTargets(bool shatter);
  void breakBlock(kelvoMovableObj* mover, int x, int y);
  kelvoConveyorCell* getConveyorCell(int x, int y);
  vec2 getConveyorOffset(int x, int y) const;
  bool isConveyorFromEdge(int x, int y) const;
  bool countMatchRun(kelvoMovableObj* obj, int dx, int dy, int* count, bool mark);
  void collectTavrin(kelvoTavrinPickup* pickup);
  void renderTavrins(float alpha);
  void getTavrinRect(vec4* out, const kelvoTavrinPickup* pickup) const;
  void spawnTavrinDust(const vec2& position, float alpha);
  int getLightEmitterKind(const kelvoMovableObj* obj) const;
  static int getBeamColour(int code);
  // Null outside the board's grids.
  kelvoLightCell* getLightCell(int x, int y);
  kelvoLightCorner* getLightCorner(int x, int y);
  float getCellColourLight(int x, int y, int colour) const;
  float getCellLightMax(int x, int y) const;
  void clearLight(bool count);
  float traceBeam(int x0, int y0, int dx, int dy, int colour, float v, float reach, int source);
  void addBeamLight(int x, int y, int kind, int colour, float v, float d, int dx, int dy);
  void addCellLight(int x, int y, int kind, int colour, float v);
  bool updateBeamTargets(float dt);
  static float lightFalloff(float d, float r);
  // Sprite atlas lookups shared by the board view, the effects and the keepsakes.
  int getAtlasTexture(int atlas, bool lowDetail) const;
  int getSpriteUV(int sprite, int frame, float* uMin, float* vMin, float* uMax, float* vMax, bool lowDetail) const;
  bool hasTinyCells() const;

  // ---- board view (game view) ----------------------------------------------
  void resetMotes();
  void tickMotes();
  // ==== board renderer (kelvoBoard*.cpp; names and constants in kelvoBoard.h)
  void render(int backgroundTexture, int extraTexture, const vec3& blockFrames, const vec4& screenRect,
              const vec4& backgroundUV, float headerLine, bool clipToBoard, int mode);
  // geometry and quads
  void layoutBoard(const kelvoMap* map, bool fit, float x0, float y0, float x1, float y1);
  static float boardFitFactor(int columns, int rows);
  vec4 getCellRect(int x, int y, vec4* out, int flags) const;
  void getLerpedCellRect(float ax, float ay, float bx, float by, float t, float eLeft, float eTop, float eRight,
                         float eBottom, float* x0, float* y0, float* x1, float* y1, int flags) const;
  void lerpedCellRect(float ax, float ay, float bx, float by, float t, float e, vec4* out, int flags) const;
  void lerpedCellRectEdges(float ax, float ay, float bx, float by, float t, float eLeft, float eTop, float eRight,
                           float eBottom, vec4* out, int flags) const;
  void getTexelSize(int texture, float* u, float* v) const;
  int getSpriteUVRect(int sprite, int frame, vec4* out, bool lowDetail) const;
  void addSpriteQuad(rlContext* ctx, int sprite, int frame, int cellX, int cellY, float scale, float alpha,
                     bool rotate, float angle, int flags, float aTL = 1.0f, float aTR = 1.0f, float aBL = 1.0f,
                     float aBR = 1.0f);
  void addQuad(rlContext* ctx, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
               bool rotate, float angle, const vec4& tint, float alpha, float aTL, float aTR, float aBL, float aBR,
               float pivotX, float pivotY);
  // tiles and movable objects
  void renderTiles(int layer, float alpha, int pass);
  float getLanternLevel(int x, int y, int layer) const;
  void renderLanterns(int layer, float alpha);
  void renderPortals(int layer, float alpha);
  void renderJewel(int layer, float alpha);
  void renderMovableObj(kelvoMovableObj* obj, int layer, float clipX0, float clipY0, float clipX1, float clipY1,
                        float alpha, int pass);
  void renderLightHalo(const kelvoMovableObj* obj, const vec4& rect, float alpha, float size);
  void renderEmitterMotes(const kelvoMovableObj* obj, const vec4& rect, float alpha);
  void renderJubixMotes(const kelvoMovableObj* obj, const vec4& rect, float alpha);
  void renderMotes(const kelvoMovableObj* obj, const vec4& rect, float alpha, float sizeFactor, const vec4& colour);
  void renderGoldGlow(int cellX, int cellY, float timer, float angle, float radius);
  void renderJubixGlow(const kelvoMovableObj* obj);
  static void respawnMote(int index);
  // light, dark cells, dressing, ghost paths and prompts
  void renderLight(int layer, float alpha, bool glowPass);
  void renderDarkEdges(float alpha);
  void renderDressing(int pass, int style, float alpha);
  vec2 getDressingSway(int x, int y) const;
  void renderGhostPaths(float alpha);
  void renderHeroArrival();
  void renderHeroSwitchHint();
  void renderHints();
  static void getBorderTrim(int tile, float* left, float* top, float* right, float* bottom);
  static void trimRect(float left, float top, float right, float bottom, float* x0, float* y0, float* x1, float* y1);
  // floor
  void renderBackground(int texture, float u0, float v0, float u1, float v1, float alpha, bool overlay, bool dark,
                        const vec4& colour, int passes);
  void renderSurround(float alpha, int pass);
  int getSurroundStyle() const;
  void renderBlocks(const vec3& blockFrames);
  bool isBlockCell(int x, int y, bool fromEdge) const;
  void renderCracks(int layer, float alpha, const vec3& blockFrames);
  // Fade of the hero-switch prompt, grown while it shows.
  float heroSwitchPromptFade{};
  // ==== end of board renderer

  // ---- the record, in declared order ---------------------------------------
  int levelId{};
  int stage{};
  int slot{};
  float wallFrames[3]{};
  kelvoMap currentMap;
  int activeLayer{};
  float fadeIn{};
  int displayMode{};
  float viewZoom{};
  float boardAlpha{};
  bool inputEnabled{};
  int state{};
  float stateTimer{};
  float levelTime{};
  float idleTime{};
  int numMoves{};
  bool mastered{};
  int pickupsCollected{};
  int hintMark{};
  float hintOfferTimer{};
  bool failed{};
  float messageTimer{};
  int messageId{};
  int tutorialStep{};
  int tutorialMark{};
  int hintMode{};
  int solutionStep{};
  kelvoHeroSlot heroSlots[KELVOGAME_MAX_HERO_SLOTS]{};
  int numHeroSlots{};
  int heroesInPlay{};
  kelvoMovableObj movableObjs[KELVOGAME_MAX_OBJS]{};
  int selectedHero{};
  int shownHero{};
  int numMovableObjs{};
  int rotatorDir{};
  float rotatorAngle{};
  uint8_t cellAnimKind[KELVO_MAP_MAX_HEIGHT][KELVO_MAP_MAX_WIDTH]{};
  float cellAnimTime[KELVO_MAP_MAX_HEIGHT][KELVO_MAP_MAX_WIDTH]{};
  float cellPhase[KELVO_MAP_MAX_HEIGHT][KELVO_MAP_MAX_WIDTH]{};
  int jewelState{};
  int jewelCrackDir{};
  int jewelX{}, jewelY{};
  float jewelTimer{};
  float switchTimer{}, switchFade{}, switchGlow{};
  bool switchOn{};
  int exitTarget{};
  float exitTimer{};
  // Seconds the board has been in motion since everything last stood still,
  // and how long that may be (KELVOGAME_MAX_TRAVEL_SECONDS; the rules fuzzer
  // sets less, as no real level needs more than a few seconds).
  float travelTime{};
  float maxTravelSeconds = KELVOGAME_MAX_TRAVEL_SECONDS;
  float exitFade{};
  float lanternCooldown{};
  kelvoMoveList playedMoves;
  kelvoMoveList replayMoves;
  float firstMoveTime{};
  // The move count last written to the log with the board at rest (-1 none).
  int movesLoggedAtRest = -1;
  bool replay{};
  float replayClock{};
  int replayStep{};
  bool demo{};
  float boardLayout[KELVOGAME_NUM_LAYOUT]{};
  vec4 boardRect{};
  float boardScale{};
  float pulse{};
  float drift{};
  float cellJitter[KELVO_MAP_MAX_HEIGHT + 1][KELVO_MAP_MAX_WIDTH + 1]{};
  int beamBlocks{}, litBeamBlocks{};
  int beamBlocksByColour[4]{}, litByColour[4]{};
  float beamLight{};
  bool hasDarkPatches{};
  int featureBits{};
  int goalsMet{};
  int featureDetail{};
  float tavrinGlow{};
  int numTavrins{};
  float sparkleClock{};
  kelvoTavrinPickup tavrins[KELVOGAME_MAX_TAVRINS]{};
  kelvoLightCell lightGrid[KELVO_MAP_MAX_HEIGHT][KELVO_MAP_MAX_WIDTH]{};
  kelvoLightCorner lightCorners[KELVO_MAP_MAX_HEIGHT + 1][KELVO_MAP_MAX_WIDTH + 1]{};
  kelvoGhostPathCell ghostPaths[KELVO_MAP_MAX_HEIGHT][KELVO_MAP_MAX_WIDTH]{};
  kelvoConveyorCell conveyors[KELVO_MAP_MAX_HEIGHT][KELVO_MAP_MAX_WIDTH]{};
  bool hasConveyors{};
  // A direction forced on the next update (forceMove), -1 none, and its hero.
  int forcedMove = -1;
  int forcedHero = -1;
  // Seconds of the frames not yet made into steps, and the input of a frame
  // that no step has taken yet (KELVOGAME_INPUT_ bits).
  double stepClock{};
  int frameInput{};

 private:
  bool arrive(kelvoMovableObj* obj, int index);
  bool findConveyorLine(int x, int y, int dx, int dy, int* cellsX, int* cellsY, int* count) const;
  void shiftConveyorLine(int x, int y, int dx, int dy);
  void conveyObjects(int fromX, int fromY, int toX, int toY, int dx, int dy);
  bool travelBounded(kelvoMovableObj* obj);
  void endTravel(kelvoMovableObj* obj);
  uint64_t travelSignature(const kelvoMovableObj* obj) const;
  bool travelRepeats(kelvoMovableObj* obj);
};

// The five game slots: 0..3 the stage panes, 4 the level played full screen.
extern kelvoGame g_stageGames[KELVOGAME_PLAY_SLOT];
extern kelvoGame g_playGame;
extern kelvoGame* g_currentGame;

kelvoGame* kelvoGetCurrentGame();
void kelvoSetCurrentGame(kelvoGame* game);
kelvoGame* kelvoGetGame(int slot);
