// Level maps: the record reader, the cell accessors, copying, and the library
// that fills the level table from one file per content pack.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "file/file.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/rules/kelvoTiles.h"
#include "testsupport.h"

namespace {

// A map record: header, solution, then the cells given row by row.
std::string record(int format, int w, int h, int layers, const std::vector<int>& moves,
                   const std::vector<int>& heroes, const std::vector<int>& cells) {
  std::ostringstream s;
  s << format << " " << w << " " << h << " " << layers << "\n" << moves.size() << "\n";
  for (int m : moves) s << m << " ";
  s << "\n";
  for (int h2 : heroes) s << h2 << " ";
  s << "\n";
  for (size_t i = 0; i < cells.size(); ++i) s << cells[i] << ((i + 1) % w ? " " : "\n");
  return s.str();
}

std::vector<int> filled(int count, int code) { return std::vector<int>(count, code); }

// A map whose cells can be read and written, reset as the library leaves it.
struct freshMap {
  kelvoMap map;
  freshMap() {
    map.allocTiles();
    map.reset();
  }
};

bool isReset(const kelvoMap& m) {
  if (m.getWidth() != 17 || m.getHeight() != 10 || m.getNumLayers() != 1 || m.isLoaded()) return false;
  if (m.getSolution() == nullptr || m.getSolution()->getNumMoves() != 0) return false;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 17; ++x)
      if (m.getTile(x, y, 0) != KELVOOBJ_BACKGROUND) return false;
  return true;
}

// A closed 5 x 4 frame of wrap pieces around a 3 x 2 floor.
std::vector<int> wrapFrame() {
  return {2, 10, 10, 10, 3,   //
          11, 0, 0, 0, 13,    //
          11, 0, 49, 0, 13,   //
          4, 12, 12, 12, 5};
}

}  // namespace

// ---------------------------------------------------------------------------
// The reader

TEST(MapReader, ReadsExactlyOneRecordAndTheNextStartsAfterIt) {
  std::vector<int> cells;
  for (int i = 0; i < 40; ++i) cells.push_back(i < 20 ? (i % 3 == 0 ? 23 : 0) : 40 + (i % 4));
  std::string text = record(5, 5, 4, 2, {1, 2, 3}, {0, 1, 0}, cells) + record(6, 3, 1, 1, {}, {}, {49, 0, 110});
  std::istringstream in(text);
  freshMap a, b;
  ASSERT_TRUE(a.map.loadMapFromStream(in));
  EXPECT_EQ(a.map.getWidth(), 5);
  EXPECT_EQ(a.map.getHeight(), 4);
  EXPECT_EQ(a.map.getNumLayers(), 2);
  EXPECT_TRUE(a.map.isLoaded());
  EXPECT_EQ(a.map.getPar(), 3);
  ASSERT_EQ(a.map.getSolution(), &a.map.ownSolution);
  EXPECT_EQ(a.map.getSolution()->getMove(2), 3);
  EXPECT_EQ(a.map.getSolution()->getHeroUsed(1), 1);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(a.map.getTile(i % 5, (i / 5) % 4, i / 20), cells[i]) << i;
  a.map.countCrystals();
  EXPECT_EQ(a.map.getNumCrystals(), 7);

  ASSERT_TRUE(b.map.loadMapFromStream(in));
  EXPECT_EQ(b.map.getWidth(), 3);
  EXPECT_EQ(b.map.getTile(2, 0, 0), KELVOOBJ_JEWEL);
  EXPECT_TRUE(b.map.hasJewel());
  EXPECT_FALSE(a.map.hasJewel());
}

TEST(MapReader, NoStoredSolutionKeepsThePar) {
  freshMap m;
  m.map.par = 7;
  std::istringstream in(record(5, 1, 1, 1, {}, {}, {0}));
  ASSERT_TRUE(m.map.loadMapFromStream(in));
  EXPECT_EQ(m.map.getPar(), 7);
  EXPECT_FALSE(m.map.getSolution()->hasMoves());
}

TEST(MapReader, RejectsBadRecordsAndLeavesTheMapReset) {
  const std::vector<int> one = {0};
  const struct {
    const char* name;
    std::string text;
    const char* reason;
  } cases[] = {
      {"format 4", record(4, 1, 1, 1, {}, {}, one), "mapFormat>=5"},
      {"empty input", "  \n", "mapFormat>=5"},
      {"four layers", record(5, 1, 1, 4, {}, {}, filled(4, 0)), "this->layers<=MAX_MAP_LAYERS"},
      {"no layers", record(5, 1, 1, 0, {}, {}, {}), "layers below 1"},
      {"width 20", record(5, 20, 1, 1, {}, {}, filled(20, 0)), "width outside 1-19"},
      {"width 0", record(5, 0, 1, 1, {}, {}, {}), "width outside 1-19"},
      {"height 13", record(5, 1, 13, 1, {}, {}, filled(13, 0)), "height outside 1-12"},
      {"negative solution", "5 1 1 1 -1 0", "solution length below 0"},
      {"move 4", record(5, 1, 1, 1, {4}, {0}, one), "solution move outside 0-3"},
      {"hero slot 4", record(5, 1, 1, 1, {0}, {4}, one), "solution hero slot outside 0-3"},
      {"cell 146", record(5, 2, 1, 1, {}, {}, {0, 146}), "not a tile code"},
      {"cell -1", record(5, 2, 1, 1, {}, {}, {0, -1}), "not a tile code"},
      {"ends inside the cells", "5 3 1 1 0 0 0", "cell missing"},
      {"ends inside the header", "5 3", "height missing"},
      {"non-numeric cell", "5 2 1 1 0 0 x", "cell is not a number"},
      {"fraction", "5 2 1 1 0 1.5 0", "cell is not a number"},
      {"huge value", "5 99999999999 1 1 0 0", "width is not a number"},
      {"five heroes", record(5, 5, 1, 1, {}, {}, filled(5, KELVOOBJ_HERO)), "5 heroes"},
      {"red portals count as heroes", record(5, 5, 1, 1, {}, {}, {49, 49, 49, 49, KELVOOBJ_RED_PORTAL}), "5 heroes"},
      {"21 objects", record(5, 7, 3, 1, {}, {}, filled(21, 68)), "21 movable objects"},
      {"wrap piece without partner", record(5, 4, 1, 1, {}, {}, {0, 49, 0, 13}), "no partner"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    freshMap m;
    m.map.setTile(0, 0, 0, 23);  // something the reset must clear
    logCapture log;
    std::istringstream in(c.text);
    const char* reason = nullptr;
    EXPECT_FALSE(m.map.loadMapFromStream(in, &reason));
    ASSERT_NE(reason, nullptr);
    EXPECT_NE(std::string(reason).find(c.reason), std::string::npos) << reason;
    EXPECT_TRUE(log.contains(c.reason)) << log.text();
    EXPECT_TRUE(isReset(m.map));
    EXPECT_EQ(m.map.getPar(), 0);
  }
}

TEST(MapReader, AcceptsLimitsAndObjectsThatStayTiles) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"largest map", record(5, 19, 12, 3, {}, {}, filled(19 * 12 * 3, 1))},
      {"four heroes", record(5, 4, 1, 1, {0, 1, 2, 3}, {0, 1, 2, 3}, filled(4, KELVOOBJ_HERO))},
      {"20 objects", record(5, 5, 4, 1, {}, {}, filled(20, 68))},
      // Blocks that keep their cell never become objects, nor does what lies under them.
      {"kept cells", record(5, 7, 3, 2, {}, {}, [] {
         std::vector<int> c = filled(21, KELVOOBJ_DOMA);
         std::vector<int> under = filled(21, 125);
         c.insert(c.end(), under.begin(), under.end());
         return c;
       }())},
      {"closed wrap frame", record(5, 5, 4, 1, {}, {}, wrapFrame())},
      // A frame inside the background: nothing can stand outside it.
      {"inset frame", record(5, 7, 6, 1, {}, {}, [] {
         std::vector<int> c = filled(42, KELVOOBJ_BACKGROUND);
         std::vector<int> f = wrapFrame();
         for (int y = 0; y < 4; ++y)
           for (int x = 0; x < 5; ++x) c[(y + 1) * 7 + x + 1] = f[y * 5 + x];
         return c;
       }())},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    freshMap m;
    std::istringstream in(c.text);
    const char* reason = nullptr;
    EXPECT_TRUE(m.map.loadMapFromStream(in, &reason)) << (reason ? reason : "");
  }
}

// ---------------------------------------------------------------------------
// Cells

TEST(MapCells, BoundedAccessorsStayInsideTheMap) {
  freshMap m;
  std::istringstream in(record(5, 3, 2, 2, {}, {}, {14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25}));
  ASSERT_TRUE(m.map.loadMapFromStream(in));
  const int outside[][3] = {{3, 0, 0}, {0, -1, 0}, {0, 2, 0}, {-1, 0, 0}, {0, 0, 2}, {0, 0, -1}};
  for (const auto& p : outside) {
    EXPECT_EQ(m.map.getTile(p[0], p[1], p[2]), 0);
    m.map.setTile(p[0], p[1], p[2], 99);
  }
  // The ignored writes landed nowhere inside the map either.
  EXPECT_EQ(m.map.countTiles(99), 0);
  m.map.setTile(2, 1, 1, 300);  // low 8 bits
  EXPECT_EQ(m.map.getTile(2, 1, 1), 300 & 0xff);
  EXPECT_EQ(m.map.getTileRaw(0, 1, 1), 23);
}

TEST(MapCells, LayeredReadsLookThroughEmptyFloor) {
  freshMap m;
  std::istringstream in(record(5, 2, 1, 3, {}, {}, {0, 24, 0, 0, 128, 128}));
  ASSERT_TRUE(m.map.loadMapFromStream(in));
  static int s_active;
  kelvoMapSetActiveLayerSource([](const kelvoMap*) { return s_active; });
  int layer = -1;
  s_active = 2;
  EXPECT_EQ(m.map.getTileInLayers(0, 0, false, &layer), 128);
  EXPECT_EQ(layer, 2);
  EXPECT_EQ(m.map.getTileAt(1, 0), 24);
  EXPECT_EQ(m.map.getTileInLayers(1, 0, true, &layer), 128);
  EXPECT_EQ(layer, 2);
  s_active = 0;
  EXPECT_EQ(m.map.getTileInLayers(0, 0, false, &layer), 0);
  EXPECT_EQ(layer, 0);
  kelvoMapSetActiveLayerSource(nullptr);
  // Without a game, a map with layers looks through to layer 1.
  EXPECT_EQ(m.map.getTileAt(0, 0), 0);
}

TEST(MapCells, WrapExitLeadsAcrossTheBoard) {
  freshMap m;
  std::istringstream in(record(5, 5, 4, 1, {}, {}, wrapFrame()));
  ASSERT_TRUE(m.map.loadMapFromStream(in));
  const struct {
    int x, y, dx, dy, outX, outY;
  } cases[] = {
      {4, 2, 1, 0, 1, 2},   // right border, moving right: first cell after the left border
      {0, 1, -1, 0, 3, 1},  // left border, moving left
      {2, 0, 0, -1, 2, 2},  // top border, moving up
      {3, 3, 0, 1, 3, 1},   // bottom border, moving down
      {2, 1, 1, 0, 2, 1},   // no border: unchanged
  };
  for (const auto& c : cases) {
    int x = c.x, y = c.y;
    int code = m.map.findWrapExit(x, y, c.dx, c.dy);
    EXPECT_EQ(x, c.outX) << c.x << "," << c.y;
    EXPECT_EQ(y, c.outY) << c.x << "," << c.y;
    EXPECT_EQ(code, m.map.getTileAt(x, y));
  }
}

TEST(MapCells, WrapWalkWithoutPartnerEndsWhereItStarted) {
  // Such a map never comes out of the reader; build it cell by cell.
  freshMap m;
  m.map.width = 4;
  m.map.height = 1;
  for (int x = 0; x < 4; ++x) m.map.setTile(x, 0, 0, 0);
  m.map.setTile(3, 0, 0, 13);
  int x = 3, y = 0;
  EXPECT_EQ(m.map.findWrapExit(x, y, 1, 0), 13);
  EXPECT_EQ(x, 3);
  x = 3;
  EXPECT_EQ(m.map.findWrapExit(x, y, 0, 0), 13);  // no direction at all
  EXPECT_EQ(x, 3);
}

// ---------------------------------------------------------------------------
// Copies

TEST(MapCopy, CopiesShareTheStoredSolution) {
  freshMap source;
  std::istringstream in(record(5, 2, 1, 1, {1, 2}, {0, 0}, {49, 23}));
  ASSERT_TRUE(source.map.loadMapFromStream(in));

  kelvoMap copy;
  copy.allocTiles();
  copy.copyFrom(source.map);
  EXPECT_EQ(copy.getSolution(), &source.map.ownSolution);
  EXPECT_EQ(copy.getName(), nullptr);  // the name stays the record's own
  EXPECT_EQ(copy.getTile(1, 0, 0), 23);
  EXPECT_TRUE(copy.isLoaded());
  copy.ownSolution.release();
  EXPECT_EQ(source.map.getSolution()->getNumMoves(), 2);
  EXPECT_EQ(source.map.getSolution()->getMove(1), 2);

  kelvoMap assigned;
  assigned = source.map;
  ASSERT_NE(assigned.tiles, nullptr);
  EXPECT_NE(assigned.tiles, source.map.tiles);
  EXPECT_EQ(assigned.getTile(0, 0, 0), KELVOOBJ_HERO);
  EXPECT_EQ(assigned.getPar(), 2);

  kelvoMap empty;
  assigned = empty;  // a source without cells frees the target's
  EXPECT_EQ(assigned.tiles, nullptr);
}

// ---------------------------------------------------------------------------
// The library

namespace {

// Level ids in the order their records stand in each pack's file.
const int PACK5_ORDER[] = {381, 382, 383, 400, 384, 388, 389, 390, 386, 387, 394, 399, 395, 401, 396, 391,
                           397, 409, 403, 410, 404, 405, 402, 393, 407, 373, 380, 375, 385, 372, 408, 406};
const int RECORDS_PER_PACK[KELVO_NUM_CONTENT_PACKS] = {92, 92, 12, 0, 180, 32};

// Record k of a file carries par k + 1, so a level shows which record it got.
std::string markerFile(int records, int rejectAt = -1) {
  std::string text;
  for (int k = 0; k < records; ++k) {
    if (k == rejectAt) {
      text += "5 1 1 9 0 0\n";
      continue;
    }
    std::vector<int> moves(k + 1, k % 4), heroes(k + 1, 0);
    text += record(5, 1 + k % 19, 1, 1, moves, heroes, filled(1 + k % 19, k % 2 ? 23 : 0));
  }
  return text;
}

int recordOf(int level) { return g_mapLibrary.getPar(level) - 1; }

class MapLibrary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    memInit();
    fileInit(nullptr);
    fileSetup();
    mkdir("assets", 0755);
  }
  void SetUp() override {
    for (int pack = 0; pack < KELVO_NUM_CONTENT_PACKS; ++pack) {
      if (RECORDS_PER_PACK[pack] == 0) continue;
      std::string path = std::string("assets/") + g_contentPacks[pack].levelFile + ".txt";
      ASSERT_TRUE(testWriteFile(path, markerFile(RECORDS_PER_PACK[pack])));
    }
    g_mapLibrary.allocAll();
    for (int id = 0; id < KELVO_NUM_LEVELS; ++id) g_levelMaps[id].par = 0;
  }
  void TearDown() override { g_mapLibrary.freeAll(); }
};

}  // namespace

TEST_F(MapLibrary, EditionPackAloneIsReadInStageOrder) {
  logCapture log;
  g_mapLibrary.loadAll(0x80);
  EXPECT_TRUE(log.contains("Loading maps\n"));
  EXPECT_TRUE(log.contains("Finished loading maps\n"));
  EXPECT_FALSE(log.contains("Failed"));
  for (int k = 0; k < 32; ++k) {
    int id = PACK5_ORDER[k];
    EXPECT_EQ(recordOf(id), k) << "level " << id;
    EXPECT_TRUE(g_mapLibrary.isLoaded(id));
    EXPECT_EQ(g_mapLibrary.getMap(id)->getWidth(), 1 + k % 19);
    EXPECT_EQ(g_mapLibrary.getMap(id)->getNumCrystals(), k % 2 ? 1 + k % 19 : 0);
  }
  // Everything else keeps the reset board and cannot be played.
  int loaded = 0;
  for (int id = 0; id < KELVO_NUM_LEVELS; ++id) {
    if (!g_mapLibrary.isLoaded(id)) {
      EXPECT_TRUE(isReset(g_levelMaps[id])) << id;
      EXPECT_EQ(g_mapLibrary.getPar(id), 0);
    } else {
      ++loaded;
    }
  }
  EXPECT_EQ(loaded, 32);
}

TEST_F(MapLibrary, EveryPackInItsOrder) {
  g_mapLibrary.loadAll(0x1 | 0x2 | 0x8 | 0x20 | 0x40 | 0x80);
  // Pack 0: main tiers from stage 0, then the tutorial tier, then the bonus tier.
  EXPECT_EQ(recordOf(61), 0);
  EXPECT_EQ(recordOf(11), 1);
  EXPECT_EQ(recordOf(84), 83);
  EXPECT_EQ(recordOf(170), 88);
  EXPECT_EQ(recordOf(168), 91);
  // The shared tutorial levels keep pack 1's records, read later.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(recordOf(183 + i), 84 + i);
  EXPECT_EQ(recordOf(128), 0);
  EXPECT_EQ(recordOf(3), 83);
  EXPECT_EQ(recordOf(82), 91);
  // Pack 2.
  EXPECT_EQ(recordOf(205), 0);
  EXPECT_EQ(recordOf(202), 11);
  // Pack 4: a secret level straight after its parent, the next slot after it.
  EXPECT_EQ(recordOf(237), 10);
  EXPECT_EQ(recordOf(368), 11);
  EXPECT_EQ(recordOf(239), 12);
  EXPECT_EQ(recordOf(301), 13);
  EXPECT_EQ(recordOf(224), 14);
  EXPECT_EQ(recordOf(320), 15);
  EXPECT_EQ(recordOf(283), 167);
  // The story scenes repeat one level in all four slots: the last record wins.
  EXPECT_EQ(recordOf(357), 171);
  EXPECT_EQ(recordOf(321), 175);
  EXPECT_EQ(recordOf(341), 179);
  EXPECT_EQ(recordOf(406), 31);
  const int unused[] = {89, 96, 107, 244, 268, 296, 334, 345, 371, 374, 376, 377, 378, 379, 392, 398};
  for (int id : unused) EXPECT_TRUE(isReset(g_levelMaps[id])) << id;
}

TEST_F(MapLibrary, MissingFileAndRejectedRecordStopOnlyTheirPack) {
  ASSERT_EQ(remove("assets/levels_k2_trial.txt"), 0);
  ASSERT_TRUE(testWriteFile("assets/levels_k1.txt", markerFile(92, 5)));
  logCapture log;
  g_mapLibrary.loadAll(0x1 | 0x2 | 0x8 | 0x80);
  EXPECT_TRUE(log.contains("Failed to load assets/levels_k2_trial.txt\n")) << log.text();
  EXPECT_TRUE(log.contains("this->layers<=MAX_MAP_LAYERS"));
  EXPECT_FALSE(g_mapLibrary.isLoaded(205));
  // Pack 0: stage 1 slot 0 is record 4; slot 1 (level 12) was rejected, and
  // nothing after it was read.
  EXPECT_EQ(recordOf(62), 4);
  EXPECT_FALSE(g_mapLibrary.isLoaded(12));
  EXPECT_TRUE(isReset(g_levelMaps[12]));
  EXPECT_FALSE(g_mapLibrary.isLoaded(63));
  EXPECT_FALSE(g_mapLibrary.isLoaded(170));
  // Packs after it load as usual.
  EXPECT_EQ(recordOf(128), 0);
  EXPECT_EQ(recordOf(381), 0);
}

TEST_F(MapLibrary, FileThatEndsEarlyAndExtraRecords) {
  ASSERT_TRUE(testWriteFile("assets/levels_jubix.txt", markerFile(10)));
  g_mapLibrary.loadAll(0x80);
  EXPECT_EQ(recordOf(PACK5_ORDER[9]), 9);
  EXPECT_FALSE(g_mapLibrary.isLoaded(PACK5_ORDER[10]));

  ASSERT_TRUE(testWriteFile("assets/levels_jubix.txt", markerFile(40)));
  logCapture log;
  g_mapLibrary.loadAll(0x80);
  EXPECT_EQ(recordOf(PACK5_ORDER[31]), 31);
  EXPECT_FALSE(log.contains("rejected"));
}

// A level file damaged on the disk or cut off in a download: the player is
// told which file and what is wrong, and the levels from the bad record on keep
// the reset board, which is never played.
TEST_F(MapLibrary, ADamagedLevelFileIsReportedWithTheReason) {
  const std::string garbage = markerFile(4) + "garbage\n" + markerFile(32).substr(markerFile(4).size());
  struct damage {
    const char* name;
    std::string text;
    bool present;        // false: no file at all
    int recordsRead;     // of the edition's 32
    const char* reason;  // "" when the file is whole
  } cases[] = {
      {"whole", markerFile(32), true, 32, ""},
      {"cut at a record's end", markerFile(10), true, 10,
       "assets/levels_jubix.txt ends after 10 of its 32 level records"},
      {"cut inside a record", markerFile(10) + "5 3 1 1 0 23", true, 10,
       "record 11 of the 32 in assets/levels_jubix.txt cannot be read (cell missing: the record ends early)"},
      {"a garbage record", garbage, true, 4,
       "record 5 of the 32 in assets/levels_jubix.txt cannot be read (mapFormat is not a number)"},
      {"a record the reader rejects", markerFile(32, 7), true, 7,
       "record 8 of the 32 in assets/levels_jubix.txt cannot be read (this->layers<=MAX_MAP_LAYERS)"},
      {"empty", "", true, 0, "assets/levels_jubix.txt is empty"},
      {"missing", "", false, 0, "assets/levels_jubix.txt is missing"},
  };
  for (const damage& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.present) {
      ASSERT_TRUE(testWriteFile("assets/levels_jubix.txt", c.text));
    } else {
      ASSERT_EQ(remove("assets/levels_jubix.txt"), 0);
    }
    logCapture log;
    const int faults = engineGetFaultCount();
    EXPECT_EQ(g_mapLibrary.loadAll(0x80), !*c.reason);
    if (*c.reason) {
      EXPECT_EQ(engineGetFaultCount(), faults + 1);
      EXPECT_TRUE(log.contains(std::string("The game's levels cannot be loaded: ") + c.reason +
                               ". Reinstalling the game mends this.\n"))
          << log.text();
    } else {
      EXPECT_EQ(engineGetFaultCount(), faults);
    }
    for (int k = 0; k < 32; ++k) {
      EXPECT_EQ(g_mapLibrary.isLoaded(PACK5_ORDER[k]), k < c.recordsRead) << k;
      if (k >= c.recordsRead) {
        EXPECT_TRUE(isReset(g_levelMaps[PACK5_ORDER[k]])) << k;
      }
    }
  }
}

TEST(MapLibraryNames, PathsAndNames) {
  EXPECT_STREQ(kelvoMapPackFilePath(5), "assets/levels_jubix.txt");
  EXPECT_EQ(kelvoMapPackFilePath(3), nullptr);
  EXPECT_FALSE(kelvoMapPackHasLevels(3, 0xff));
  EXPECT_FALSE(kelvoMapPackHasLevels(4, 0x80));
  EXPECT_TRUE(kelvoMapPackHasLevels(4, 0x40));
  EXPECT_STREQ(kelvoGetLevelInternalName(381), "jubix_1");
  EXPECT_EQ(kelvoMapTileBufferSize(), 684);
  EXPECT_TRUE(g_mapLibrary.isSecret(231));
  EXPECT_EQ(g_mapLibrary.getLinkedLevel(209), 231);
}
