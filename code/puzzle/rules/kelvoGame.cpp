/*
 * Holds the game records (the stage slots and the play game) and which one is current, and takes a
 * level through its life: setupLevel copies the level's map, turns movable tiles into objects,
 * places heroes and ghosts and scans the board's features, then startLevel opens play and tick
 * steps the state machine from start through intro or the keepsake reveal into play. setupLevel
 * must run before startLevel, and restartLevel runs both while keeping the jewel timer. A hook
 * installed when the program starts makes the map's layer look-through follow the current game's
 * active layer.
 */
#include "puzzle/rules/kelvoGame.h"

#include <cmath>
#include <cstring>

#include "base/debug.h"
#include "engine/engine.h"
#include "input/input.h"
#include "puzzle/rules/kelvoAwardIds_gen.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/rules/kelvoSoundIds_gen.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoSprites.h"
#include "puzzle/rules/kelvoTiles.h"
#include "puzzle/rules/kelvoUndo.h"

// Slots below KELVOGAME_PLAY_SLOT are stage games, and that slot itself is g_playGame. The current
// game starts as the play game.
kelvoGame g_stageGames[KELVOGAME_PLAY_SLOT];
kelvoGame g_playGame;
kelvoGame* g_currentGame = &g_playGame;
// One layout shared by every game; updateLayout writes it and startLevel reseeds its phases.
kelvoBoardCellLayout s_boardCellLayout;

// ===========================================================================
// Game slots and the current game
// ===========================================================================

// Map reads that look through to an upper layer use the current game's active
// layer, so the rules and the map agree on what a cell shows. Any other map
// (the level table's, a game not being ticked) uses the layer a game of that
// map would have.
static int gameActiveLayerSource(const kelvoMap* map) {
  // The current game's map uses that game's active layer. Any other map uses layer 1 when it has
  // two or more layers, the same choice setupLevel makes.
  if (g_currentGame && map == &g_currentGame->currentMap) return g_currentGame->activeLayer;
  return map->getNumLayers() >= 2 ? 1 : 0;
}

// Its constructor runs at static initialisation, so the hook is in place before any game is made
// current.
static struct gameHookInstaller {
  gameHookInstaller() { kelvoMapSetActiveLayerSource(gameActiveLayerSource); }
} s_gameHookInstaller;

kelvoGame* kelvoGetCurrentGame() { return g_currentGame; }

void kelvoSetCurrentGame(kelvoGame* game) {
  kelvoMapSetActiveLayerSource(gameActiveLayerSource);
  // The hook is installed again on every call; a null game leaves the previous current game in
  // place.
  if (game) g_currentGame = game;
}

kelvoGame* kelvoGetGame(int slot) {
  if (slot >= 0 && slot < KELVOGAME_PLAY_SLOT) return &g_stageGames[slot];
  if (slot == KELVOGAME_PLAY_SLOT) return &g_playGame;
  return nullptr;
}

// ===========================================================================
// The record
// ===========================================================================

kelvoGame::kelvoGame() {}

// Releases both move lists and the map's tiles held by this record.
kelvoGame::~kelvoGame() {
  playedMoves.release();
  replayMoves.release();
  currentMap.freeTiles();
}

kelvoMovableObj* kelvoGame::getHeroObj(int heroSlot) {
  // The slot and its object index are both range-checked, so a slot pointing past the objects
  // gives null.
  if (heroSlot < 0 || heroSlot >= numHeroSlots) return nullptr;
  int index = heroSlots[heroSlot].objIndex;
  if (index < 0 || index >= numMovableObjs) return nullptr;
  return &movableObjs[index];
}

int kelvoGame::getHeroSlotOf(const kelvoMovableObj* obj) const {
  int index = getObjIndex(obj);
  for (int i = 0; i < numHeroSlots; ++i) {
    if (heroSlots[i].objIndex == index) return i;
  }
  // -1 when the object belongs to no hero slot.
  return -1;
}

bool kelvoGame::isBeforePlay() const {
  return state == KELVOGAME_STATE_INTRO || state == KELVOGAME_STATE_TAVRIN || state == KELVOGAME_STATE_START;
}

vec4 kelvoGame::getBoardTint() const {
  // The secret flag wins over the tint flag.
  if (currentMap.getFlags() & KELVOMAP_FLAG_SECRET) return vec4(1.0f, 0.9f, 0.9f, 1.0f);
  if (currentMap.getFlags() & KELVOMAP_FLAG_TINT) return vec4(0.84f, 0.81f, 0.9f, 1.0f);
  return vec4(1.0f, 1.0f, 1.0f, 1.0f);
}

float kelvoGame::getObjSpeed(int code) const {
  float speed = g_tileTypes.getSpeed(code);
  // Host option 3 slows every object to 75% of its tile speed.
  return g_kelvoState.hostOptions[3] ? speed * 0.75f : speed;
}

void kelvoGame::playSound(int sound, float volume) {
  if (demo) {
    // Stage panes are silent; a demo replay plays quietly.
    if (!replay) return;
    volume *= 0.2f;
    // Outside the pane display a demo replay also drops the two bulb-change sounds.
    if (displayMode != KELVOGAME_DISPLAY_PANE && (sound == KELVOSND_BULB_CHANGE1 || sound == KELVOSND_BULB_CHANGE2))
      return;
  }
  kelvoPlayGameSound(sound, volume);
}

static inline bool gameCellInGrid(int x, int y) {
  // Bounds of the fixed per-cell arrays, not of the current map, which may be smaller.
  return x >= 0 && y >= 0 && x < KELVO_MAP_MAX_WIDTH && y < KELVO_MAP_MAX_HEIGHT;
}

int kelvoGame::getCellAnimKind(int x, int y) const { return gameCellInGrid(x, y) ? cellAnimKind[y][x] : 0; }

float kelvoGame::getCellAnimTime(int x, int y) const { return gameCellInGrid(x, y) ? cellAnimTime[y][x] : 0.0f; }

void kelvoGame::setCellAnim(int x, int y, int kind, float time) {
  if (!gameCellInGrid(x, y)) return;
  cellAnimKind[y][x] = static_cast<uint8_t>(kind);
  cellAnimTime[y][x] = time;
}

void kelvoGame::setCellAnimKind(int x, int y, int kind) {
  if (gameCellInGrid(x, y)) cellAnimKind[y][x] = static_cast<uint8_t>(kind);
}

void kelvoGame::setMapTile(int x, int y, int layer, int code) {
  // Keeps the cell's animation kind in step with the code just written.
  currentMap.setTile(x, y, layer, code);
  setCellAnimKind(x, y, g_tileTypes.getAnimKind(code));
}

int kelvoGame::getTileAt(int x, int y, int* outLayer) const {
  return currentMap.getTileInLayers(x, y, false, outLayer);
}

// Returns the type of the first active object that is not out and occupies the cell, or else the
// tile there, with outIndex set only for an object. A tested mover in halfway mode counts at its
// destination from progress 0.5 and at its start cell before that. Otherwise it counts at its
// destination, and also at its start cell while progress < 1 unless the tile there is solid. An
// object wins over the tile only when the cell is empty or the tile's layer is at or above the
// object's. skipIndex lets a mover ignore itself.
int kelvoGame::findObjectAt(int x, int y, int skipIndex, int* outIndex, bool halfway) const {
  int tileLayer = 0;
  int tile = getTileAt(x, y, &tileLayer);
  bool solidTile = tile != 0 && g_tileTypes.hasFlag(tile, KELVOTILEFLAG_SOLID);
  for (int i = 0; i < numMovableObjs; ++i) {
    if (i == skipIndex) continue;
    const kelvoMovableObj& o = movableObjs[i];
    if (!o.active || (o.flags & KELVOOBJFLAG_OUT)) continue;
    bool atCell = o.x == x && o.y == y;
    bool atDest = o.destX == x && o.destY == y;
    bool occupies;
    if (o.moving && o.moveTested) {
      if (halfway) {
        occupies = o.progress >= 0.5f ? atDest : atCell;
      } else {
        occupies = atDest || (atCell && o.progress < 1.0f && !solidTile);
      }
    } else {
      occupies = atCell;
    }
    if (occupies && (tile == 0 || tileLayer >= o.layer)) {
      if (outIndex) *outIndex = i;
      return o.type;
    }
  }
  return tile;
}

int kelvoGame::getVariantFrame(int code, const float* table) const {
  // The table holds frame + 1 per variant, so an entry of 0 gives -1, meaning no frame.
  return static_cast<int>(table[g_tileTypes.getVariant(code)]) - 1;
}

vec2 kelvoGame::getCellCentre(int x, int y) const {
  // Screen position: boardLayout[0] and [1] are the cell size, [4] and [5] the board's offset.
  return vec2((x + 0.5f) * boardLayout[0] + boardLayout[4], (y + 0.5f) * boardLayout[1] + boardLayout[5]);
}

// ===========================================================================
// Set-up
// ===========================================================================

void kelvoGame::setupLevel(bool restart, int level, int stageIndex, int slotIndex, int exitLevel) {
  // 1.
  if (level >= 0) {
    // A negative level keeps the previous level, stage and slot, which is how restartLevel sets up
    // the same level again.
    levelId = level;
    stage = stageIndex;
    slot = slotIndex;
  }
  exitTarget = exitLevel;
  // 2.
  g_undoStack.clear();
  // 3.
  const kelvoMap& source = g_levelMaps[levelId];
  // The map is copied even when the record never loaded; startLevel then refuses to start it.
  currentMap.copyFrom(source);
  if (!source.isLoaded()) engineLog("Level %d has no map record and cannot be played\n", levelId);
  // 4.
  resetLight();
  clearGhostPaths();
  resetMotes();
  // 5.
  replay = false;
  demo = false;
  sparkleClock = 0.0f;
  // 6.
  if (!restart) {
    // Only a fresh set-up allocates the played moves and clears replay and mastery; a restart
    // keeps them.
    playedMoves.allocate(KELVOGAME_PLAYED_CAPACITY);
    replayMoves.clear();
    mastered = false;
  }
  // 7.
  levelTime = 0.0f;
  state = KELVOGAME_STATE_SETUP;
  stateTimer = 0.0f;
  numMovableObjs = 0;
  viewZoom = 0.0f;
  numMoves = 0;
  // -1 marks that no move count has been logged at rest yet.
  movesLoggedAtRest = -1;
  featureBits = 0;
  goalsMet = 0;
  featureDetail = 0;
  pickupsCollected = 0;
  hintMark = 0;
  failed = false;
  messageTimer = -1000.0f;
  hintOfferTimer = 0.0f;
  messageId = KELVOGAME_MSG_NONE;
  tutorialStep = 0;
  tutorialMark = 0;
  idleTime = 0.0f;
  lanternCooldown = 0.0f;
  numHeroSlots = 0;
  heroesInPlay = 0;
  forcedMove = -1;
  forcedHero = -1;
  frameInput = 0;
  // Half a step in hand: frames that wobble around the step's length (a
  // millisecond clock at 60 Hz) still make one step each.
  stepClock = KELVOGAME_STEP_SECONDS * 0.5;
  // 8.
  bool keepsMode = hintMode == KELVOGAME_HINT_RECORD || hintMode == KELVOGAME_HINT_JEWEL ||
                   hintMode == KELVOGAME_HINT_PORTAL;
  // Tutorial prompts force the solution hint unless a record, jewel or portal hint is in use or a
  // story level is active. Otherwise a fresh set-up clears the hint and a restart keeps it.
  if (kelvoShowTutorialPrompts() && !keepsMode && !kelvoStoryLevelActive()) {
    hintMode = KELVOGAME_HINT_SOLUTION;
  } else if (!restart) {
    hintMode = KELVOGAME_HINT_NONE;
  }
  // 9.
  solutionStep = 0;
  replayStep = 0;
  // Layer 1 when the map has more than one layer, matching the layer hook's choice for other maps.
  activeLayer = currentMap.getNumLayers() > 1 ? 1 : 0;
  fadeIn = 1.0f;
  // 10.
  jewelState = 0;
  jewelX = -1;
  jewelY = -1;
  switchOn = false;
  switchTimer = 0.0f;
  switchGlow = 0.0f;
  pulse = 0.0f;
  drift = random01();
  beamBlocks = 0;
  litBeamBlocks = 0;
  for (int c = 0; c < 4; ++c) {
    beamBlocksByColour[c] = 0;
    litByColour[c] = 0;
  }
  beamLight = 0.0f;
  // 11.
  if (!restart) {
    // The keepsakes survive a restart, so ones already collected stay collected.
    numTavrins = 0;
    tavrinGlow = 1.0f;
  }
  // 12.
  exitTimer = 0.0f;
  exitFade = 0.0f;
  // Cleared here because scanMapFeatures sets hasConveyors again when it finds a conveyor tile.
  clearConveyors();
  // 13.
  ENGINE_ASSERT_MSG(this->currentMap.getNumLayers() <= MAX_MAP_LAYERS, "map layers");
  // 14.
  for (int layer = 0; layer < currentMap.getNumLayers(); ++layer) spawnLayerObjects(levelId, layer);

  // The sizes come from the table's map; the current map holds the same copy.
  const int w = source.getWidth(), h = source.getHeight(), layers = source.getNumLayers();
  // 15. Heroes walking out of red portals.
  bool warned = false;
  // Each red portal on layer 0 sends out a hero that is already moving. Its direction and facing
  // come from the ghost path tile on layer 1 if there is one; otherwise it keeps dx = dy = 0 and
  // facing 2. The warning is logged once per set-up, and only for maps without the secret flag.
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (source.getTile(x, y, 0) != KELVOOBJ_RED_PORTAL) continue;
      kelvoMovableObj* hero = addMovableObj(KELVOOBJ_HERO, x, y, 0);
      if (!hero) continue;
      int dx = 0, dy = 0, facing = hero->facing;
      if (getGhostDirection(source.getTile(x, y, 1), &dx, &dy, &facing)) {
        hero->dx = dx;
        hero->dy = dy;
        hero->facing = facing;
      }
      hero->moving = true;
      hero->moveTested = true;
      hero->portalTimer = 0.175f;
      if (!(source.getFlags() & KELVOMAP_FLAG_SECRET) && !warned) {
        engineLog("Warning: level is not a portal level but has a red portal for entry\n");
        warned = true;
      }
    }
  }
  // 16, 17. Heroes, then ghosts, layer by layer.
  const int spawnCodes[2] = {KELVOOBJ_HERO, KELVOOBJ_GHOST};
  // Heroes go in before ghosts, layer by layer and row by row, after the portal heroes, so the
  // hero slot numbers follow that order. Only layer-0 heroes take a slot.
  for (int code : spawnCodes) {
    for (int layer = 0; layer < layers; ++layer) {
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          if (source.getTile(x, y, layer) == code) addMovableObj(code, x, y, layer);
        }
      }
    }
  }
  // 18.
  memset(cellAnimKind, 0, sizeof(cellAnimKind));
  memset(cellAnimTime, 0, sizeof(cellAnimTime));
  // Animation kinds come from each cell's layer-0 tile in the table's map.
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      cellAnimKind[y][x] = static_cast<uint8_t>(g_tileTypes.getAnimKind(source.getTile(x, y, 0)));
      initCellAnim(x, y, true, restart);
    }
  }
  // 19 - 21. Without a rotator on the board the rotating spikes point up, not
  // wherever the previous level's rotators were left.
  rotatorDir = 0;
  rotatorAngle = 0.0f;
  // The scan may set a rotator direction, and the next two calls apply the switch and rotator
  // state that results.
  scanMapFeatures(restart);
  setSwitchState(switchOn, true);
  setRotatorDir(rotatorDir);
  // 22.
  selectedHero = -1;
  shownHero = -1;
  // The loops include the maximum indices, and within the map they fill h + 1 rows of w + 1 values
  // in [-1, 1); every other entry is 0.
  for (int y = 0; y <= KELVO_MAP_MAX_HEIGHT; ++y) {
    for (int x = 0; x <= KELVO_MAP_MAX_WIDTH; ++x) {
      cellJitter[y][x] = (y <= h && x <= w) ? random01() * 2.0f - 1.0f : 0.0f;
    }
  }
}

// Copies one layer of the level into the current map. A cell marked keep-cell, on this layer or on
// layer 0 under it, is skipped. A movable tile is cleared from the map and becomes an object,
// except heroes and ghosts, which setupLevel adds later in its own order.
void kelvoGame::spawnLayerObjects(int level, int layer) {
  const kelvoMap& source = g_levelMaps[level];
  for (int y = 0; y < source.getHeight(); ++y) {
    for (int x = 0; x < source.getWidth(); ++x) {
      int t = source.getTile(x, y, layer);
      int u = layer == 0 ? t : source.getTile(x, y, 0);
      if (g_tileTypes.hasFlag(t, KELVOTILEFLAG_KEEP_CELL) || g_tileTypes.hasFlag(u, KELVOTILEFLAG_KEEP_CELL)) continue;
      if (g_tileTypes.hasFlag(t, KELVOTILEFLAG_MOVABLE)) {
        currentMap.setTile(x, y, layer, 0);
        if (t != KELVOOBJ_HERO && t != KELVOOBJ_GHOST) addMovableObj(t, x, y, layer);
      } else {
        currentMap.setTile(x, y, layer, t);
      }
    }
  }
}

// Appends to the object list and returns null when it is full. An evhe faces at random between 0
// and 2 and everything else faces 2; blink timers start between 1.25 and 2.75 s. A layer-0 hero
// also takes a hero slot, and a non-hero records its feature bits.
kelvoMovableObj* kelvoGame::addMovableObj(int code, int x, int y, int layer) {
  if (numMovableObjs >= KELVOGAME_MAX_OBJS) {
    engineLog("Error: too many movable objects\n");
    return nullptr;
  }
  int index = numMovableObjs++;
  kelvoMovableObj& o = movableObjs[index];
  o = kelvoMovableObj();
  o.active = true;
  o.type = code;
  o.flags = 0;
  o.x = o.startX = o.destX = x;
  o.y = o.startY = o.destY = y;
  o.startVisits = 0;
  o.progress = 0.0f;
  o.dx = o.dy = 0;
  o.facing = code == KELVOOBJ_EVHE ? engineRandom() % 3 : 2;
  o.moving = o.moveTested = o.movedThisInput = false;
  o.angle = g_tileTypes.getAngle(code);
  int sprite = g_tileTypes.getSprite(code);
  o.scale = sprite >= 0 && sprite < KELVO_NUM_SPRITES ? kelvoSpriteDefs[sprite].scale : 1.0f;
  o.lightLevel = 0.0f;
  o.recoil = 0.0f;
  o.portalTimer = 0.0f;
  o.bumpTime = o.bumpStrength = 0.0f;
  o.blinkTimer = 1.25f + random01() * 1.5f;
  o.absorbFlash = 0.0f;
  o.ghostBudget = 0.0f;
  o.speed = getObjSpeed(code);
  o.pushedObj = -1;
  o.waitingFor = -1;
  o.layer = layer;
  o.sparkleTimer = random01();
  if (code == KELVOOBJ_HERO) {
    if (layer == 0) addHeroSlot(index);
  } else {
    noteFeaturePiece(code);
  }
  return &o;
}

int kelvoGame::addHeroSlot(int objIndex) {
  // Returns -1 when the slots are full; the hero object is kept anyway but has no slot and does
  // not count as in play.
  if (numHeroSlots >= KELVOGAME_MAX_HERO_SLOTS) return -1;
  int s = numHeroSlots++;
  heroSlots[s] = kelvoHeroSlot();
  heroSlots[s].objIndex = objIndex;
  ++heroesInPlay;
  return s;
}

// Scans every layer of the current map after the objects were taken out of it. When there are
// several rotators, the last one in scan order sets the direction. A jewel's state follows what
// covers it on layer 0: empty 1, block 2, gold block 3, ice 4, any other tile 5, and 12 when shown
// collected outside a block. The jewel tile is removed from the map when the level has no jewel or
// the jewel is shown collected.
void kelvoGame::scanMapFeatures(bool restart) {
  hasDarkPatches = false;
  const int flags = currentMap.getFlags();
  for (int layer = 0; layer < currentMap.getNumLayers(); ++layer) {
    for (int y = 0; y < currentMap.getHeight(); ++y) {
      for (int x = 0; x < currentMap.getWidth(); ++x) {
        int t = currentMap.getTile(x, y, layer);
        if (g_tileTypes.hasFlag(t, KELVOTILEFLAG_ROTATOR)) {
          static const float ANGLES[4] = {0.0f, 180.0f, 270.0f, 90.0f};
          rotatorDir = t - KELVOOBJ_ROTATOR_UP;
          rotatorAngle = ANGLES[rotatorDir];
        }
        if (g_tileTypes.hasFlag(t, KELVOTILEFLAG_CONVEYOR)) hasConveyors = true;
        if (t == KELVOOBJ_BEBE && !(flags & KELVOMAP_FLAG_NO_DARK_PATCHES)) hasDarkPatches = true;
        if (t == KELVOOBJ_JEWEL || t == KELVOOBJ_JEWEL_2) {
          if (kelvoLevelHasJewel(levelId, stage)) {
            jewelX = x;
            jewelY = y;
            int c = currentMap.getTile(x, y, 0);
            const bool shownCollected = isJewelShownCollected();
            if (!g_tileTypes.hasFlag(c, KELVOTILEFLAG_BLOCK)) {
              if (shownCollected) jewelState = 12;
              else if (c == KELVOOBJ_ICE) jewelState = 4;
              else if (c == KELVOOBJ_GOLD_BLOCK) jewelState = 3;
              else if (c != 0) jewelState = 5;
              else jewelState = 1;
            } else if (!shownCollected) {
              jewelState = 2;
            }
            // A jewel the player already has is neither drawn nor hit any more;
            // left in the map it would be an invisible wall.
            if (shownCollected) currentMap.setTile(x, y, layer, 0);
          } else {
            currentMap.setTile(x, y, layer, 0);
          }
        }
        if (layer == 1 &&
            (t == KELVOOBJ_CRYSTAL || t == KELVOOBJ_GOLD_PIECE || t == KELVOOBJ_RED_PORTAL || t == KELVOOBJ_CRACK) &&
            g_tileTypes.hasFlag(currentMap.getTile(x, y, 0), KELVOTILEFLAG_BLOCK)) {
          // Pickups, red portals and cracks on layer 1 above a layer-0 block get a fixed animation
          // kind of their own.
          setCellAnimKind(x, y, 12);
        }
        if (t == KELVOOBJ_SWITCH_ON) {
          switchOn = true;
          switchGlow = 0.0f;
        }
        // Only a fresh set-up adds keepsakes, and only at the top-left cell of a group: a cell
        // with a keepsake to its left or above is skipped, so a two-cell piece is added once.
        if (t == KELVOOBJ_TAVRIN && !restart && currentMap.getTile(x - 1, y, 0) != KELVOOBJ_TAVRIN &&
            currentMap.getTile(x, y - 1, 0) != KELVOOBJ_TAVRIN) {
          addTavrin(x, y);
        }
        noteFeaturePiece(t);
      }
    }
  }
}

// The pieces a level's goals are made of, with the feature and detail bits
// each sets: the fixed ones found in the map, the movable ones as objects.
static const struct {
  int code;
  int feature;
  int detail;
} FEATURE_PIECES[] = {
    {KELVOOBJ_CRYSTAL, KELVOGAME_FEATURE_PICKUPS, KELVOGAME_DETAIL_CRYSTAL},
    {KELVOOBJ_GOLD_PIECE, KELVOGAME_FEATURE_PICKUPS, KELVOGAME_DETAIL_GOLD_PIECE},
    {KELVOOBJ_LANTERN_GOLD, KELVOGAME_FEATURE_LANTERNS, KELVOGAME_DETAIL_LANTERN_GOLD},
    {KELVOOBJ_LANTERN_RED, KELVOGAME_FEATURE_LANTERNS, KELVOGAME_DETAIL_LANTERN_RED},
    {KELVOOBJ_BEAM_EMITTER_BLUE, KELVOGAME_FEATURE_BEAM_BLUE, KELVOGAME_DETAIL_EMITTER_BLUE},
    {KELVOOBJ_BEAM_EMITTER_GOLD, KELVOGAME_FEATURE_BEAM_GOLD, KELVOGAME_DETAIL_EMITTER_GOLD},
    {KELVOOBJ_BEAM_EMITTER_RED, KELVOGAME_FEATURE_BEAM_RED, KELVOGAME_DETAIL_EMITTER_RED},
    {KELVOOBJ_BEAM_BLOCK_BLUE, KELVOGAME_FEATURE_BEAM_BLUE, KELVOGAME_DETAIL_BLOCK_BLUE},
    {KELVOOBJ_BEAM_BLOCK_GOLD, KELVOGAME_FEATURE_BEAM_GOLD, KELVOGAME_DETAIL_BLOCK_GOLD},
    {KELVOOBJ_BEAM_BLOCK_RED, KELVOGAME_FEATURE_BEAM_RED, KELVOGAME_DETAIL_BLOCK_RED},
};

// The row of a piece, sweets (each a tile type of its own) as one row.
static bool findFeaturePiece(int code, int* feature, int* detail) {
  // The table is searched first; any code with the jubix flag then falls into the single sweets
  // row.
  for (const auto& piece : FEATURE_PIECES) {
    if (piece.code != code) continue;
    *feature = piece.feature;
    *detail = piece.detail;
    return true;
  }
  if (!g_tileTypes.hasFlag(code, KELVOTILEFLAG_JUBIX)) return false;
  *feature = KELVOGAME_FEATURE_JUBIX;
  *detail = KELVOGAME_DETAIL_JUBIX;
  return true;
}

void kelvoGame::noteFeaturePiece(int code) {
  int feature = 0, detail = 0;
  if (!findFeaturePiece(code, &feature, &detail)) return;
  featureBits |= feature;
  featureDetail |= detail;
}

int kelvoGame::getPieceFeature(int code) {
  int feature = 0, detail = 0;
  return findFeaturePiece(code, &feature, &detail) ? feature : 0;
}

int kelvoGame::getGoalBits() const {
  // Every piece that sets a feature bit is one the completion test waits on:
  // drops and lanterns, sweets, and each colour's light targets, the fixed
  // emitters as much as the beam blocks.
  return featureBits;
}

// Collected in the profile, host option 2 off, and the map not flagged to show the jewel.
bool kelvoGame::isJewelShownCollected() const {
  return kelvoIsJewelCollected(levelId) && !g_kelvoState.hostOptions[2] &&
         !(currentMap.getFlags() & KELVOMAP_FLAG_SHOW_JEWEL);
}

void kelvoGame::keepWonJewel() {
  // 1 to 8: a jewel still to win, on a cell, under a tile or in its block.
  if (jewelState < 1 || jewelState > 8 || !kelvoLevelHasJewel(levelId, stage) || !isJewelShownCollected()) return;
  // The jewel tiles are cleared from every layer at the jewel's cell.
  for (int layer = 0; layer < currentMap.getNumLayers(); ++layer) {
    const int t = currentMap.getTile(jewelX, jewelY, layer);
    if (t == KELVOOBJ_JEWEL || t == KELVOOBJ_JEWEL_2) currentMap.setTile(jewelX, jewelY, layer, 0);
  }
  // States 2 and 6 to 8 are the jewel in its block, which returns to state 0 with its cell
  // animation reset to the tile's; any other state becomes 12, the state set-up gives a collected
  // jewel.
  const bool inBlock = jewelState == 2 || jewelState >= 6;
  if (inBlock) {
    // As set-up leaves it for a jewel already won: a plain wall block, its
    // cracks gone with the jewel they were opening.
    jewelState = 0;
    setCellAnimKind(jewelX, jewelY, g_tileTypes.getAnimKind(currentMap.getTile(jewelX, jewelY, 0)));
  } else {
    jewelState = 12;
  }
}

// ===========================================================================
// Starting and restarting
// ===========================================================================

void kelvoGame::startLevel(float delay) {
  kelvoResetInput();
  // A level whose map never loaded is an empty board that would be won on its
  // first frame; it stays in set-up and is never played, whichever road led
  // here. A caller waiting for its end finds it in set-up.
  if (!currentMap.isLoaded()) {
    engineLog("Level %d has no map record: it is not started\n", levelId);
    state = KELVOGAME_STATE_SETUP;
    return;
  }
  // Under the solver the level goes straight to playing and skips the start and intro.
  state = kelvoSolverIsRunning() ? KELVOGAME_STATE_PLAYING : KELVOGAME_STATE_START;
  // The start state does not reset the timer, so delay seconds are added to the intro's 2.45 s.
  stateTimer = -delay;
  levelTime = 0.0f;
  jewelTimer = 0.0f;
  playedMoves.clear();
  firstMoveTime = 0.0f;
  // Starts somewhere in (-2, 0], so demo replays do not all begin on the same beat.
  replayClock = -(random01() * 2.0f);
  replayStep = 0;
  if (!kelvoSolverIsRunning()) {
    for (float& phase : s_boardCellLayout.phases) phase = random01();
    kelvoDropletsClearBursts();
  }
  // The award counters restart with each attempt; the chemist counter starts at 1 and the others
  // at 0.
  awardSetCounterInt(KELVOAWARD_KT_TRAVELLER, 0);
  awardSetCounterInt(KELVOAWARD_KT_ELECTRICIAN, 0);
  awardSetCounterInt(KELVOAWARD_KT_PUNCHLINE, 0);
  awardSetCounterInt(KELVOAWARD_KT_CHEMIST, 1);
}

void kelvoGame::restartLevel() {
  // Kept across the set-up, which would otherwise leave the timer as startLevel sets it.
  float keepJewelTimer = jewelTimer;
  setupLevel(true, -1, stage, slot, exitTarget);
  startLevel(0.0f);
  jewelTimer = keepJewelTimer;
  if (kelvoSolverIsRunning()) {
    kelvoSolverResetVisited();
  } else if (state != KELVOGAME_STATE_SETUP) {
    // The intro sees 1.2 s already passed, so after a restart it lasts about 1.25 s instead of
    // 2.45 s.
    stateTimer = 1.2f;
  }
  if (kelvoHudShouldOfferHint()) hintOfferTimer = 5.0f;
}

void kelvoGame::updateLayout() {
  float w = g_engine.logicalWidth;
  float h;
  if (displayMode == KELVOGAME_DISPLAY_PANE) {
    h = w * 0.5625f;
  } else {
    float header = g_kelvoState.hostOptions[4] ? 120.0f : kelvoHudHeaderHeight();
    h = g_engine.logicalHeight - header;
  }
  // The cell size is the smaller of width/18 and height/10, both floored. A 1280-wide pane is 720
  // tall, so cell = min(71, 72) = 71, the big cell is floor(79.165) = 79, and the origin is ((1280
  // - 1207) / 2, 5) = (36.5, 5).
  float cell = fminf(floorf(w / 18.0f), floorf(h / 10.0f));
  s_boardCellLayout.cellWidth = cell;
  s_boardCellLayout.cellHeight = cell;
  s_boardCellLayout.bigCellWidth = floorf(cell * 1.115f);
  s_boardCellLayout.bigCellHeight = s_boardCellLayout.bigCellWidth;
  s_boardCellLayout.unused0 = 0;
  s_boardCellLayout.unused1 = 1;
  s_boardCellLayout.originX = (w - 17.0f * cell) * 0.5f;
  s_boardCellLayout.originY = (h - 10.0f * cell) * 0.5f + (w * 0.5625f - h) * 0.5f;
}

void kelvoGame::forceMove(int heroSlot, int direction) {
  // Recorded until the update consumes it; setupLevel sets both to -1 for none.
  forcedHero = heroSlot;
  forcedMove = direction;
}

// ===========================================================================
// Play states
// ===========================================================================

void kelvoGame::tick(bool inputAllowed, bool demoArg, bool replayArg) {
  // The timer advances before the switch; replay and demo are refreshed on every tick, so
  // playSound follows the caller's current mode.
  stateTimer += engineGetDeltaSecs();
  replay = replayArg;
  demo = demoArg;
  switch (state) {
    case KELVOGAME_STATE_START: {
      // Start lasts a single tick. A keepsake tutorial level goes to the reveal unless the
      // keepsake was seen before (and host option 2 is off), it is a replay or demo, the profile
      // has tutorials off, or that input source is absent; a skipped reveal marks the tutorial as
      // past its first step.
      state = KELVOGAME_STATE_INTRO;
      if (currentMap.getTutorialPrompt() == KELVOGAME_TUTORIAL_KEEPSAKE) {
        bool seen = numTavrins > 0 && tavrins[0].collected;
        if (g_currentProfile) {
          seen = seen || g_currentProfile->levelsCompleted[levelId] != 0 || g_currentProfile->levelRetries[levelId] != 0;
        }
        bool skip = (seen && !g_kelvoState.hostOptions[2]) || replay || demo ||
                    (g_currentProfile && !g_currentProfile->tutorialOn) || !inputDoesSourceExist(5);
        if (skip) {
          tutorialStep = 1;
          tutorialMark = 1;
        } else {
          state = KELVOGAME_STATE_TAVRIN;
        }
      }
      return;
    }
    case KELVOGAME_STATE_INTRO:
      tickIntro();
      update(false);
      break;
    case KELVOGAME_STATE_PLAYING:
    case KELVOGAME_STATE_FAILED:
      update(inputAllowed);
      break;
    case KELVOGAME_STATE_COMPLETE:
      tickComplete();
      update(false);
      break;
    case KELVOGAME_STATE_LIGHTSHOW:
      tickLightShow();
      update(false);
      break;
    case KELVOGAME_STATE_TAVRIN:
      tickTavrinReveal();
      update(false);
      break;
    // Set-up and any other state do nothing, so a level that was never started stays where it is.
    default:
      break;
  }
}

void kelvoGame::tickIntro() {
  // When the intro ends, and only if no hero is shown yet and some are in play, the selected hero
  // becomes the one the solution's first move uses, when that slot exists, or else hero 0.
  if (stateTimer <= 2.45f) return;
  state = KELVOGAME_STATE_PLAYING;
  stateTimer = 0.0f;
  idleTime = 0.0f;
  if (shownHero < 0 && heroesInPlay > 0) {
    selectedHero = 0;
    const kelvoMoveList* solution = currentMap.getSolution();
    if (solution && solution->getNumMoves() > 0 && solution->getCapacity() > 0) {
      int first = solution->getHeroUsed(0);
      if (first >= 0 && first < numHeroSlots) selectedHero = first;
    }
    selectHero();
    if (featureBits & KELVOGAME_FEATURE_LANTERNS) lightLanternsByHeroes();
  }
  // The voice-over plays only in live play on the voice level, and only on a first attempt unless
  // host option 5 is set.
  if (isLivePlay() && levelId == KELVOGAME_VOICE_LEVEL && g_currentProfile &&
      (g_currentProfile->levelRetries[KELVOGAME_VOICE_LEVEL] == 0 || g_kelvoState.hostOptions[5])) {
    kelvoPlayVoiceOver(26);
    kelvoStartSubtitles(2);
  }
}

void kelvoGame::tickComplete() {}

void kelvoGame::tickTavrinReveal() {
  for (int i = 0; i < numTavrins; ++i) {
    tavrins[i].sparkleTimer += engineGetBaseDeltaSecs();
    // Skipping knocks every keepsake at once (the null argument). Once any keepsake is collected
    // the intro resumes from -0.5 s, so it runs for another 2.95 s.
    if (inputIsNewActionPressed(KELVOGAME_ACTION_SKIP)) knockTavrins(nullptr);
    if (tavrins[i].collected) {
      state = KELVOGAME_STATE_INTRO;
      stateTimer = -0.5f;
      tutorialMark = 1;
    }
  }
}
