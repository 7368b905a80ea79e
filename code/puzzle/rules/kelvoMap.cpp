#include "puzzle/rules/kelvoMap.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/debug.h"
#include "engine/engine.h"
#include "file/file.h"
#include "puzzle/rules/kelvoTiles.h"
#include "util/str_util.h"

static struct {
  kelvoActiveLayerFn activeLayerSource;
  char lastError[160];  // reason of the last rejected record
} s_map = {nullptr, ""};

kelvoMapLibrary g_mapLibrary;

void kelvoMapSetActiveLayerSource(kelvoActiveLayerFn fn) { s_map.activeLayerSource = fn; }

static int mapDefaultActiveLayer(const kelvoMap* map) { return map->layers >= 2 ? 1 : 0; }

static int mapActiveLayer(const kelvoMap* map) {
  return s_map.activeLayerSource ? s_map.activeLayerSource(map) : mapDefaultActiveLayer(map);
}

// ===========================================================================
// Construction and copying
// ===========================================================================

kelvoMap::kelvoMap()
    : width(0), height(0), layers(0), name(nullptr), nameStrId(0), tutorialPrompt(0), flags(0), clueStrId(0),
      scenery(-1), scenery2(-1), par(0), numCrystals(0), linkedLevel(-1), solution(nullptr), tiles(nullptr),
      loaded(false) {}

kelvoMap::kelvoMap(int nameStrId, const char* name, int tutorialPrompt, int flags, int clueStrId, int scenery,
                   int scenery2, int linkedLevel)
    : width(0), height(0), layers(0), name(name), nameStrId(nameStrId), tutorialPrompt(tutorialPrompt), flags(flags),
      clueStrId(clueStrId), scenery(scenery), scenery2(scenery2), par(0), numCrystals(0), linkedLevel(linkedLevel),
      solution(nullptr), tiles(nullptr), loaded(false) {}

kelvoMap::kelvoMap(const kelvoMap& source) : kelvoMap() { *this = source; }

kelvoMap::~kelvoMap() { freeTiles(); }

void kelvoMap::copyDescription(const kelvoMap& source) {
  width = source.width;
  height = source.height;
  layers = source.layers;
  nameStrId = source.nameStrId;
  tutorialPrompt = source.tutorialPrompt;
  flags = source.flags;
  clueStrId = source.clueStrId;
  scenery = source.scenery;
  scenery2 = source.scenery2;
  par = source.par;
  numCrystals = source.numCrystals;
  linkedLevel = source.linkedLevel;
  // The copy shares the source's stored solution; it never owns it.
  solution = source.solution;
  loaded = source.loaded;
}

kelvoMap& kelvoMap::operator=(const kelvoMap& source) {
  if (&source == this) return *this;
  copyDescription(source);
  name = source.name;
  if (source.tiles) {
    if (!tiles) allocTiles();
    if (tiles) memcpy(tiles, source.tiles, KELVO_MAP_TILE_BUFFER_SIZE);
  } else {
    freeTiles();
  }
  return *this;
}

void kelvoMap::copyFrom(const kelvoMap& source) {
  if (&source == this) return;
  if (!tiles) allocTiles();
  reset();
  copyDescription(source);
  if (source.tiles && tiles) memcpy(tiles, source.tiles, KELVO_MAP_TILE_BUFFER_SIZE);
}

void kelvoMap::allocTiles() {
  if (tiles) return;
  tiles = static_cast<uint8_t*>(memAlloc(MEM_CATEGORY_MAP, KELVO_MAP_TILE_BUFFER_SIZE, "map cells"));
  ENGINE_ASSERT_MSG(tiles, "map cell buffer");
  memset(tiles, 0, KELVO_MAP_TILE_BUFFER_SIZE);
}

void kelvoMap::freeTiles() {
  if (tiles) {
    memFree(tiles);
    tiles = nullptr;
  }
  ownSolution.release();
}

void kelvoMap::reset() {
  width = KELVO_MAP_RESET_WIDTH;
  height = KELVO_MAP_RESET_HEIGHT;
  layers = 1;
  solution = &ownSolution;
  ownSolution.clear();
  loaded = false;
  // Through the bounded setter, so only layer 0's 17 x 10 area changes.
  for (int layer = 0; layer < MAX_MAP_LAYERS; ++layer) {
    for (int y = 0; y < KELVO_MAP_MAX_HEIGHT; ++y) {
      for (int x = 0; x < KELVO_MAP_MAX_WIDTH; ++x) setTile(x, y, layer, layer == 0 ? KELVOOBJ_BACKGROUND : 0);
    }
  }
}

// ===========================================================================
// Cells
// ===========================================================================

static inline bool mapInside(const kelvoMap* map, int x, int y) {
  return x >= 0 && y >= 0 && x < map->width && y < map->height;
}

int kelvoMap::getTile(int x, int y, int layer) const {
  if (!tiles || !mapInside(this, x, y) || layer < 0 || layer >= layers) return 0;
  return getTileRaw(x, y, layer);
}

void kelvoMap::setTile(int x, int y, int layer, int code) {
  if (!tiles || !mapInside(this, x, y) || layer < 0 || layer >= layers) return;
  setTileRaw(x, y, layer, code);
}

static int mapTileInLayers(const kelvoMap* map, int x, int y, bool preferActive, int active, int* outLayer) {
  int layer = preferActive ? active : 0;
  int code = map->getTile(x, y, layer);
  if (code == 0 && active >= 1) {
    layer = preferActive ? 0 : active;
    code = map->getTile(x, y, layer);
  }
  if (outLayer) *outLayer = layer;
  return code;
}

int kelvoMap::getTileInLayers(int x, int y, bool preferActive, int* outLayer) const {
  return mapTileInLayers(this, x, y, preferActive, mapActiveLayer(this), outLayer);
}

int kelvoMap::getTileAt(int x, int y) const { return getTileInLayers(x, y, false, nullptr); }

static bool mapIsWrap(int code) { return g_tileTypes.hasFlag(code, KELVOTILEFLAG_WRAP); }

// The wrap walk for a given active layer. Returns false when no border piece
// lies behind the walk inside the map; (x, y) is then left unchanged.
static bool mapWrapWalk(const kelvoMap* map, int active, int& x, int& y, int dx, int dy) {
  int wx = x, wy = y;
  // A line of cells is never longer than the widest map, so a walk that needs
  // more steps than that has no partner.
  for (int steps = 0; steps <= KELVO_MAP_MAX_WIDTH + KELVO_MAP_MAX_HEIGHT; ++steps) {
    int bx = wx - dx, by = wy - dy;
    if (!mapInside(map, bx, by)) return false;
    if (mapIsWrap(mapTileInLayers(map, bx, by, false, active, nullptr))) {
      x = wx;
      y = wy;
      return true;
    }
    wx = bx;
    wy = by;
  }
  return false;
}

int kelvoMap::findWrapExit(int& x, int& y, int dx, int dy) const {
  int active = mapActiveLayer(this);
  int code = mapTileInLayers(this, x, y, false, active, nullptr);
  if (!mapIsWrap(code)) return code;
  mapWrapWalk(this, active, x, y, dx, dy);
  return mapTileInLayers(this, x, y, false, active, nullptr);
}

int kelvoMap::countTiles(int code) const {
  int count = 0;
  for (int layer = 0; layer < layers; ++layer) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        if (getTile(x, y, layer) == code) ++count;
      }
    }
  }
  return count;
}

void kelvoMap::countCrystals() { numCrystals = countTiles(KELVOOBJ_CRYSTAL); }

bool kelvoMap::hasJewel() const { return countTiles(KELVOOBJ_JEWEL) > 0 || countTiles(KELVOOBJ_JEWEL_2) > 0; }

bool kelvoMap::setWidth(int w) {
  if (w < 1 || w > KELVO_MAP_MAX_WIDTH - 1) return false;
  width = w;
  return true;
}

bool kelvoMap::setHeight(int h) {
  if (h < 1 || h > KELVO_MAP_MAX_HEIGHT - 1) return false;
  height = h;
  return true;
}

void kelvoMap::setNumLayers(int n) { layers = n < MAX_MAP_LAYERS ? n : MAX_MAP_LAYERS; }

// ===========================================================================
// Reading a record
// ===========================================================================

namespace {

// One record as read from the file, before anything is stored.
struct mapRecord {
  int format = 0;
  int width = 0;
  int height = 0;
  int layers = 0;
  std::vector<int> moves;
  std::vector<int> heroes;
  uint8_t cells[KELVO_MAP_TILE_BUFFER_SIZE] = {};
};

enum readResult { READ_OK, READ_END, READ_NOT_A_NUMBER };

readResult readInt(std::istream& stream, int* value) {
  stream >> std::ws;
  int c = stream.peek();
  // The file layer ends the data with a zero byte: that is the end too.
  if (c == std::char_traits<char>::eof() || c == 0) return READ_END;
  if (!(stream >> *value)) return READ_NOT_A_NUMBER;
  return READ_OK;
}

bool reject(const char* reason) {
  snprintf(s_map.lastError, sizeof(s_map.lastError), "%s", reason);
  return false;
}

bool rejectRead(readResult r, const char* what) {
  char text[sizeof(s_map.lastError)];
  snprintf(text, sizeof(text), "%s %s", what, r == READ_END ? "missing: the record ends early" : "is not a number");
  return reject(text);
}

// The same test the reader makes of a cell, on a record that is not a map yet.
struct recordView {
  const mapRecord& r;
  int active;
  int at(int x, int y, int layer) const {
    if (x < 0 || y < 0 || x >= r.width || y >= r.height || layer < 0 || layer >= r.layers) return 0;
    return r.cells[x + KELVO_MAP_MAX_WIDTH * y + KELVO_MAP_LAYER_SIZE * layer];
  }
};

// Counts the objects a game makes of the record at set-up: layer objects,
// a hero for every red portal on layer 0, then every hero and ghost start.
bool checkObjects(const mapRecord& r) {
  recordView v{r, 0};
  int objects = 0, heroes = 0;
  for (int layer = 0; layer < r.layers; ++layer) {
    for (int y = 0; y < r.height; ++y) {
      for (int x = 0; x < r.width; ++x) {
        int t = v.at(x, y, layer);
        int u = layer == 0 ? t : v.at(x, y, 0);
        if (t == KELVOOBJ_HERO) {
          ++objects;
          ++heroes;
        } else if (t == KELVOOBJ_GHOST) {
          ++objects;
        } else if (g_tileTypes.hasFlag(t, KELVOTILEFLAG_MOVABLE) &&
                   !g_tileTypes.hasFlag(t, KELVOTILEFLAG_KEEP_CELL) && !g_tileTypes.hasFlag(u, KELVOTILEFLAG_KEEP_CELL)) {
          ++objects;
        }
        if (layer == 0 && t == KELVOOBJ_RED_PORTAL) {
          ++objects;
          ++heroes;
        }
      }
    }
  }
  char text[sizeof(s_map.lastError)];
  if (objects > KELVO_MAP_MAX_OBJECTS) {
    snprintf(text, sizeof(text), "%d movable objects, more than %d", objects, KELVO_MAP_MAX_OBJECTS);
    return reject(text);
  }
  if (heroes > KELVO_MAX_HERO_SLOTS) {
    snprintf(text, sizeof(text), "%d heroes, more than %d", heroes, KELVO_MAX_HERO_SLOTS);
    return reject(text);
  }
  return true;
}

// Every wrap border piece that a mover can enter must have a partner behind
// it, or the walk to the opposite border would never end. A mover comes from
// the neighbouring cell (across the map's edge, which wraps too); it never
// stands on a border piece or on the background outside the playfield.
bool checkWrapPartners(const mapRecord& r) {
  kelvoMap scratch;
  scratch.width = r.width;
  scratch.height = r.height;
  scratch.layers = r.layers;
  scratch.tiles = const_cast<uint8_t*>(r.cells);
  int active = r.layers >= 2 ? 1 : 0;
  static const int DIRS[4][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
  bool ok = true;
  for (int y = 0; y < r.height && ok; ++y) {
    for (int x = 0; x < r.width && ok; ++x) {
      if (!mapIsWrap(mapTileInLayers(&scratch, x, y, false, active, nullptr))) continue;
      for (const auto& d : DIRS) {
        int sx = (x - d[0] + r.width) % r.width;
        int sy = (y - d[1] + r.height) % r.height;
        int from = mapTileInLayers(&scratch, sx, sy, false, active, nullptr);
        if (mapIsWrap(from) || from == KELVOOBJ_BACKGROUND) continue;
        int wx = x, wy = y;
        if (!mapWrapWalk(&scratch, active, wx, wy, d[0], d[1])) {
          char text[sizeof(s_map.lastError)];
          snprintf(text, sizeof(text), "wrap border piece at %d,%d has no partner across the map", x, y);
          ok = reject(text);
          break;
        }
      }
    }
  }
  scratch.tiles = nullptr;  // borrowed
  return ok;
}

bool readRecord(std::istream& stream, mapRecord& r) {
  readResult res = readInt(stream, &r.format);
  if (res == READ_END) return reject("mapFormat>=5");
  if (res != READ_OK) return rejectRead(res, "mapFormat");
  if ((res = readInt(stream, &r.width)) != READ_OK) return rejectRead(res, "width");
  if ((res = readInt(stream, &r.height)) != READ_OK) return rejectRead(res, "height");
  if ((res = readInt(stream, &r.layers)) != READ_OK) return rejectRead(res, "layers");
  if (r.format < KELVO_MAP_MIN_FORMAT) return reject("mapFormat>=5");
  if (r.layers > MAX_MAP_LAYERS) return reject("this->layers<=MAX_MAP_LAYERS");
  if (r.layers < 1) return reject("layers below 1");
  if (r.width < 1 || r.width > KELVO_MAP_MAX_WIDTH) return reject("width outside 1-19");
  if (r.height < 1 || r.height > KELVO_MAP_MAX_HEIGHT) return reject("height outside 1-12");

  int n = 0;
  if ((res = readInt(stream, &n)) != READ_OK) return rejectRead(res, "solution length");
  if (n < 0) return reject("solution length below 0");
  for (int i = 0; i < n; ++i) {
    int move;
    if ((res = readInt(stream, &move)) != READ_OK) return rejectRead(res, "solution move");
    if (move < 0 || move >= KELVO_NUM_MOVE_DIRECTIONS) return reject("solution move outside 0-3");
    r.moves.push_back(move);
  }
  for (int i = 0; i < n; ++i) {
    int hero;
    if ((res = readInt(stream, &hero)) != READ_OK) return rejectRead(res, "solution hero slot");
    if (hero < 0 || hero >= KELVO_MAX_HERO_SLOTS) return reject("solution hero slot outside 0-3");
    r.heroes.push_back(hero);
  }

  for (int layer = 0; layer < r.layers; ++layer) {
    for (int y = 0; y < r.height; ++y) {
      for (int x = 0; x < r.width; ++x) {
        int code;
        if ((res = readInt(stream, &code)) != READ_OK) return rejectRead(res, "cell");
        if (!kelvoIsTileCode(code)) {
          char text[sizeof(s_map.lastError)];
          snprintf(text, sizeof(text), "cell %d,%d of layer %d holds %d, not a tile code", x, y, layer, code);
          return reject(text);
        }
        r.cells[x + KELVO_MAP_MAX_WIDTH * y + KELVO_MAP_LAYER_SIZE * layer] = static_cast<uint8_t>(code);
      }
    }
  }
  return checkObjects(r) && checkWrapPartners(r);
}

}  // namespace

bool kelvoMap::loadMapFromStream(std::istream& stream, const char** reason) {
  mapRecord record;
  bool ok = readRecord(stream, record);
  if (!tiles) ok = reject("map has no cell buffer");
  if (reason) *reason = ok ? nullptr : s_map.lastError;
  reset();
  if (!ok) {
    engineLog("Map record rejected: %s\n", s_map.lastError);
    return false;
  }

  width = record.width;
  height = record.height;
  layers = record.layers;
  int n = static_cast<int>(record.moves.size());
  if (ownSolution.getCapacity() < n) ownSolution.allocate(n);
  ownSolution.clear();
  for (int i = 0; i < n; ++i) ownSolution.set(i, record.moves[i], record.heroes[i], 0.0f);
  ownSolution.setNumMoves(n);
  // With no stored solution the par stays as it was (0 in the level table).
  if (solution && solution->hasMoves()) par = n;
  memcpy(tiles, record.cells, KELVO_MAP_TILE_BUFFER_SIZE);
  loaded = true;
  return true;
}

// ===========================================================================
// Map library
// ===========================================================================

void kelvoMapLibrary::allocAll() {
  for (int id = 0; id < KELVO_NUM_LEVELS; ++id) g_levelMaps[id].allocTiles();
}

void kelvoMapLibrary::freeAll() {
  for (int id = 0; id < KELVO_NUM_LEVELS; ++id) g_levelMaps[id].freeTiles();
}

bool kelvoMapLibrary::loadAll(int contentFlags) {
  engineLog("Loading maps\n");
  const bool read = loadContentPacks(contentFlags);
  engineLog("Finished loading maps\n");
  for (int id = 0; id < KELVO_NUM_LEVELS; ++id) g_levelMaps[id].countCrystals();
  return read;
}

bool kelvoMapPackHasLevels(int pack, int contentFlags) {
  if (pack < 0 || pack >= KELVO_NUM_CONTENT_PACKS) return false;
  const kelvoContentPack& p = g_contentPacks[pack];
  return (contentFlags & p.contentBit) != 0 && p.levelFile && p.levelFile[0] != '\0';
}

const char* kelvoMapPackFilePath(int pack) {
  if (pack < 0 || pack >= KELVO_NUM_CONTENT_PACKS) return nullptr;
  const char* file = g_contentPacks[pack].levelFile;
  if (!file || !file[0]) return nullptr;
  return engineMakeAssetPath("", engineFormat("%s.txt", file));
}

// The levels whose records a pack's file holds, in the order it holds them:
// its main tiers stage by stage, then its tutorial, bonus and extra tiers; a
// level with a linked (secret) level is followed by it.
static void mapPackRecordLevels(int pack, std::vector<int>* levels) {
  const kelvoContentPack& p = g_contentPacks[pack];
  auto addTier = [levels](int tier) {
    const kelvoTierInfo* info = kelvoGetTierInfo(tier);
    for (int s = 0; s < info->numStages; ++s) {
      const kelvoStageInfo& stage = g_stages[info->stages[s]];
      for (int slot = 0; slot < KELVO_LEVELS_PER_STAGE; ++slot) {
        const int level = stage.levels[slot];
        levels->push_back(level);
        if (g_levelMaps[level].hasLinkedLevel()) levels->push_back(g_levelMaps[level].getLinkedLevel());
      }
    }
  };
  for (int tier = p.firstTier; tier >= 0 && tier <= p.lastTier; ++tier) addTier(tier);
  for (int tier : {p.tutorialTier, p.bonusTier, p.extraTier}) {
    if (tier != -1) addTier(tier);
  }
}

// A level file the game cannot use leaves levels without a board: the player
// hears which file and what is wrong with it.
static void mapReportFileFault(const std::string& why) {
  engineReportFault("The game's levels cannot be loaded: %s. Reinstalling the game mends this.", why.c_str());
}

// Reads one pack's file into its levels; false (and the player told) when a
// level is left without its record.
static bool mapReadPackFile(int pack) {
  char path[256];
  snprintf(path, sizeof(path), "%s", kelvoMapPackFilePath(pack));
  // Messages name the file as the archive lists it.
  const std::string name = fileArchiveEntryName(path);
  const int faults = engineGetFaultCount();
  fileHandle* handle = fileLoad(name.c_str());
  if (!handle) {
    engineLog("Failed to load %s\n", path);
    // A damaged archive entry the file layer has reported already.
    if (engineGetFaultCount() == faults) mapReportFileFault(fileGetLastError());
    return false;
  }
  std::vector<int> levels;
  mapPackRecordLevels(pack, &levels);
  memstreambuf buffer(fileGetData(handle), static_cast<size_t>(fileGetDataSize(handle)));
  std::istream stream(&buffer);
  const int count = static_cast<int>(levels.size());
  bool ok = true;
  for (int i = 0; ok && i < count; ++i) {
    // The file layer ends the data with a zero byte: that is the end too.
    stream >> std::ws;
    const int next = stream.peek();
    if (next == std::char_traits<char>::eof() || next == 0) {
      mapReportFileFault(engineFormat("%s ends after %d of its %d level records", name.c_str(), i, count));
      ok = false;
      break;
    }
    const char* reason = nullptr;
    if (!g_levelMaps[levels[i]].loadMapFromStream(stream, &reason)) {
      engineLog("Stopped reading %s at a rejected map record\n", path);
      mapReportFileFault(
          engineFormat("record %d of the %d in %s cannot be read (%s)", i + 1, count, name.c_str(), reason));
      ok = false;
    }
  }
  fileClose(handle);
  return ok;
}

bool kelvoMapLibrary::loadContentPacks(int contentFlags) {
  for (int id = 0; id < KELVO_NUM_LEVELS; ++id) g_levelMaps[id].reset();
  bool allRead = true;
  for (int pack = 0; pack < KELVO_NUM_CONTENT_PACKS; ++pack) {
    if (kelvoMapPackHasLevels(pack, contentFlags) && !mapReadPackFile(pack)) allRead = false;
  }
  return allRead;
}

const char* kelvoGetLevelName(int id) { return strGet(g_levelMaps[id].getNameStrId()); }

const char* kelvoGetLevelInternalName(int id) { return g_levelMaps[id].getName(); }

int kelvoMapTileBufferSize() { return KELVO_MAP_TILE_BUFFER_SIZE; }
