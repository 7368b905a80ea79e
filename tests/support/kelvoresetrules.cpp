#include <cstring>

#include "kelvoreset.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/rules/kelvoState.h"

namespace {

// The tables as generated, copied before any test runs: the generated rows are
// constant-initialised, so they are in place before this copy is made.
struct contentTables {
  kelvoContentPack packs[KELVO_NUM_CONTENT_PACKS];
  kelvoTierInfo tiers[KELVO_NUM_TIERS];
  kelvoStageInfo stages[KELVO_NUM_STAGES];
  kelvoEditionInfo editions[KELVO_NUM_EDITIONS];
  contentTables() {
    memcpy(packs, g_contentPacks, sizeof(packs));
    memcpy(tiers, g_tiers, sizeof(tiers));
    memcpy(stages, g_stages, sizeof(stages));
    memcpy(editions, g_editions, sizeof(editions));
  }
};

const contentTables s_generated;

}  // namespace

void kelvoTestResetRules() {
  memcpy(g_contentPacks, s_generated.packs, sizeof(s_generated.packs));
  memcpy(g_tiers, s_generated.tiers, sizeof(s_generated.tiers));
  memcpy(g_stages, s_generated.stages, sizeof(s_generated.stages));
  memcpy(g_editions, s_generated.editions, sizeof(s_generated.editions));
  kelvoInitState();
  kelvoServicesReset();
}
