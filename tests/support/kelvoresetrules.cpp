#include <algorithm>
#include <iterator>
#include <sstream>
#include <string>

#include "kelvoreset.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/rules/kelvoState.h"

namespace {

// The writable copies a test changes rows in. A table reads from its copy only
// between the first call of its override and the next reset.
struct contentTables {
  kelvoContentPack packs[KELVO_NUM_CONTENT_PACKS];
  kelvoTierInfo tiers[KELVO_NUM_TIERS];
  kelvoStageInfo stages[KELVO_NUM_STAGES];
  kelvoEditionInfo editions[KELVO_NUM_EDITIONS];
};

contentTables s_copies;

// Points the table at its copy, filled with the generated rows when the table
// still reads the generated ones, so that rows changed earlier in the same test
// stay changed.
template <typename Row, size_t N>
Row* writableTable(const Row*& table, const Row (&generated)[N], Row (&copy)[N]) {
  if (table != copy) {
    std::copy(std::begin(generated), std::end(generated), std::begin(copy));
    table = copy;
  }
  return copy;
}

}  // namespace

kelvoContentPack* kelvoTestContentPacks() {
  return writableTable(g_contentPacks, g_generatedContentPacks, s_copies.packs);
}
kelvoTierInfo* kelvoTestTiers() { return writableTable(g_tiers, g_generatedTiers, s_copies.tiers); }
kelvoStageInfo* kelvoTestStages() { return writableTable(g_stages, g_generatedStages, s_copies.stages); }
kelvoEditionInfo* kelvoTestEditions() { return writableTable(g_editions, g_generatedEditions, s_copies.editions); }

void kelvoTestResetRules() {
  g_contentPacks = g_generatedContentPacks;
  g_tiers = g_generatedTiers;
  g_stages = g_generatedStages;
  g_editions = g_generatedEditions;
  kelvoInitState();
  kelvoServicesReset();
}

void kelvoTestGiveEveryLevelABoard() {
  std::string record = "5 17 10 1 0";
  for (int cell = 0; cell < 17 * 10; ++cell) record += " 1";
  for (int id = 0; id < KELVO_NUM_LEVELS; ++id) {
    std::istringstream in(record);
    g_levelMaps[id].allocTiles();
    g_levelMaps[id].loadMapFromStream(in);
  }
}
