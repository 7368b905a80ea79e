// Level maps: one level's record (description, size, stored solution, three
// layers of one-byte cells), the reader of its text record, and the map library
// that fills the 411 level records from one level file per content pack.
#pragma once

#include <cstdint>
#include <istream>
#include <streambuf>

#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoMoveList.h"

#define MAX_MAP_LAYERS 3
#define KELVO_MAP_MAX_WIDTH 19
#define KELVO_MAP_MAX_HEIGHT 12
#define KELVO_MAP_LAYER_SIZE (KELVO_MAP_MAX_WIDTH * KELVO_MAP_MAX_HEIGHT)
#define KELVO_MAP_TILE_BUFFER_SIZE (KELVO_MAP_LAYER_SIZE * MAX_MAP_LAYERS)
#define KELVO_MAP_RESET_WIDTH 17
#define KELVO_MAP_RESET_HEIGHT 10
#define KELVO_MAP_MIN_FORMAT 5
// A level in play holds at most this many movable objects (heroes and ghosts
// included); a map that would need more is refused when it is read.
#define KELVO_MAP_MAX_OBJECTS 20

// Level flags (kelvoMap::flags) that this module reads.
#define KELVOMAP_FLAG_SECRET 0x8000

// Where the cell reads that look through to an upper layer find the active
// layer. The game installs its own (the current game's active layer); until
// then a map uses layer 1 when it has two or more layers, as a game would.
typedef int (*kelvoActiveLayerFn)(const class kelvoMap* map);
void kelvoMapSetActiveLayerSource(kelvoActiveLayerFn fn);

class kelvoMap {
 public:
  kelvoMap();
  kelvoMap(int nameStrId, const char* name, int tutorialPrompt, int flags, int clueStrId, int scenery, int scenery2,
           int linkedLevel);
  kelvoMap(const kelvoMap& source);
  ~kelvoMap();
  kelvoMap& operator=(const kelvoMap& source);
  void copyFrom(const kelvoMap& source);

  void allocTiles();
  void freeTiles();
  void reset();

  // ---- cells ---------------------------------------------------------------
  int getTile(int x, int y, int layer) const;
  void setTile(int x, int y, int layer, int code);
  int getTileRaw(int x, int y, int layer) const { return tiles[x + KELVO_MAP_MAX_WIDTH * y + KELVO_MAP_LAYER_SIZE * layer]; }
  void setTileRaw(int x, int y, int layer, int code) {
    tiles[x + KELVO_MAP_MAX_WIDTH * y + KELVO_MAP_LAYER_SIZE * layer] = static_cast<uint8_t>(code);
  }
  int getTileInLayers(int x, int y, bool preferActive, int* outLayer) const;
  int getTileAt(int x, int y) const;
  // Steps a cell that lies on a wrap border to the cell just inside the
  // opposite border. A border piece with nothing on the far side leaves (x, y)
  // where it is rather than walking off the map.
  int findWrapExit(int& x, int& y, int dx, int dy) const;
  int countTiles(int code) const;
  void countCrystals();
  bool hasJewel() const;

  // ---- reading a record ----------------------------------------------------
  // Reads one map record. The whole record is checked before any cell is
  // written: on success the map holds exactly the record; on failure it is left
  // reset, the reason is logged and, when reason is given, stored there (valid
  // until the next read).
  bool loadMapFromStream(std::istream& stream, const char** reason = nullptr);

  // ---- getters -------------------------------------------------------------
  int getWidth() const { return width; }
  int getHeight() const { return height; }
  int getNumLayers() const { return layers; }
  const char* getName() const { return name; }
  int getNameStrId() const { return nameStrId; }
  int getTutorialPrompt() const { return tutorialPrompt; }
  int getFlags() const { return flags; }
  int getClueStrId() const { return clueStrId; }
  int getScenery(int i) const { return i == 0 ? scenery : scenery2; }
  int getPar() const { return par; }
  int getNumCrystals() const { return numCrystals; }
  int getLinkedLevel() const { return linkedLevel; }
  bool hasLinkedLevel() const { return linkedLevel != -1; }
  bool isSecret() const { return (flags & KELVOMAP_FLAG_SECRET) != 0; }
  kelvoMoveList* getSolution() const { return solution; }
  // False until a record has been read into the map since its last reset: such
  // a map is an empty board that must never be played.
  bool isLoaded() const { return loaded; }

  // ---- editing -------------------------------------------------------------
  bool setWidth(int w);
  bool setHeight(int h);
  void setNumLayers(int n);

  int width;
  int height;
  int layers;
  const char* name;
  int nameStrId;
  int tutorialPrompt;
  int flags;
  int clueStrId;
  int scenery;
  int scenery2;
  int par;
  int numCrystals;
  int linkedLevel;
  kelvoMoveList* solution;
  uint8_t* tiles;
  kelvoMoveList ownSolution;
  bool loaded;

 private:
  void copyDescription(const kelvoMap& source);
};

extern kelvoMap g_levelMaps[KELVO_NUM_LEVELS];

// A read-only stream buffer over a block of memory, so a level file loaded
// whole can be read with standard formatted extraction.
class memstreambuf : public std::streambuf {
 public:
  memstreambuf(const char* data, size_t size) {
    char* p = const_cast<char*>(data);
    setg(p, p, p + size);
  }
};

// ---- the map library --------------------------------------------------------

class kelvoMapLibrary {
 public:
  void allocAll();
  void freeAll();
  // Reads the level file of every pack whose content bit is set in
  // contentFlags (the game state's owned packs). A file that is missing, cut
  // short or holds a record the reader rejects is reported as a fault naming
  // the file and what is wrong (its levels from that record on keep the reset,
  // unplayable board, and the rest of that file is not read); false then.
  bool loadAll(int contentFlags);
  bool loadContentPacks(int contentFlags);

  kelvoMap* getMap(int id) const { return &g_levelMaps[id]; }
  int getFlags(int id) const { return g_levelMaps[id].getFlags(); }
  int getNameStrId(int id) const { return g_levelMaps[id].getNameStrId(); }
  const char* getName(int id) const { return g_levelMaps[id].getName(); }
  int getPar(int id) const { return g_levelMaps[id].getPar(); }
  int getLinkedLevel(int id) const { return g_levelMaps[id].getLinkedLevel(); }
  bool hasLinkedLevel(int id) const { return g_levelMaps[id].hasLinkedLevel(); }
  bool isSecret(int id) const { return g_levelMaps[id].isSecret(); }
  bool isLoaded(int id) const { return g_levelMaps[id].isLoaded(); }
};

extern kelvoMapLibrary g_mapLibrary;

// True when the pack has a level file and its bit is set in contentFlags.
bool kelvoMapPackHasLevels(int pack, int contentFlags);
// The asset path of a pack's level file ("assets/<file>.txt"), in the engine's
// rotating format buffers; null for a pack without one.
const char* kelvoMapPackFilePath(int pack);

const char* kelvoGetLevelName(int id);
const char* kelvoGetLevelInternalName(int id);
int kelvoMapTileBufferSize();
