/*
 * Two one-shot jobs that run across all profiles. The grant temporarily points g_currentProfile at
 * each profile in turn, because the award and token calls work on the current profile, and then
 * puts the pointer back. The debug fill writes levels, scores, jewels and replays straight into
 * each profile's arrays, using the tiers of the current content pack. The grant must run before
 * any other code reads g_currentProfile, since the pointer is only restored at the end.
 */
#include "puzzle/app/kelvoCompensate.h"

#include <algorithm>

#include "engine/engine.h"
#include "puzzle/app/kelvoAwards.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoTextureIds_gen.h"
#include "util/vector.h"
#include "ui/ui.h"
#include "ui/uipopup.h"
#include "util/str_util.h"

#define COMPENSATE_ICON KELVOTEX_ICON_COIN3

void kelvoCompensateAwards() {
  // Saved here so the loop can reassign it freely; it is restored after every profile and pack has
  // been visited.
  kelvoProfile* const current = g_currentProfile;
  int sum = 0;
  for (int p = 0; p < KELVO_NUM_PROFILES; ++p) {
    g_currentProfile = &g_kelvoState.profiles[p];
    for (int pack = 0; pack < KELVO_NUM_CONTENT_PACKS; ++pack) {
      if (!kelvoIsContentPackAvailable(pack)) continue;
      const int a = awardSumRewards(pack);
      // Tokens are added per pack, while sum keeps the total over every profile, which decides
      // whether the player is told at all.
      kelvoAddHintTokens(a);
      // Brings the shown count up to the new total so the display matches the granted tokens.
      g_currentProfile->hintTokensShown = g_currentProfile->hintTokens;
      sum += a;
    }
  }
  g_currentProfile = current;
  // A sum of 0 means no popup and no save.
  if (sum < 1) return;
  uiPopupStore(0, engineFormat("%s\n\n%s", strGet(923), strGet(924)), COMPENSATE_ICON, 1, 655, 0, 0, nullptr);
  kelvoRequestSave(false);
}

void kelvoCompensateAwardsOnce(bool stateRead) {
  // The flag is set even when no saved state was read, so a fresh state never gets the grant
  // later.
  if (stateRead && !g_kelvoState.achievementsCompensated) kelvoCompensateAwards();
  g_kelvoState.achievementsCompensated = true;
}

void kelvoDebugRandomProgress() {
  for (int p = 0; p < KELVO_NUM_PROFILES; ++p) {
    const kelvoContentPack* pack = kelvoGetCurrentContentPackInfo();
    // Returns for every profile, not just this one: the pack comes from the current profile, so it
    // is the same on each pass.
    if (!pack || pack->firstTier < 0) return;
    kelvoProfile& profile = g_kelvoState.profiles[p];
    for (int t = pack->firstTier; t <= pack->lastTier; ++t) {
      for (int k = 0; k < kelvoGetTierNumStages(t); ++k) {
        const int stage = kelvoGetTierStage(t, k);
        for (int l = 0; l < KELVO_LEVELS_PER_STAGE; ++l) {
          const int level = kelvoGetStageLevel(stage, l);
          if (level < 0 || level >= KELVO_NUM_LEVELS) continue;
          // The first tier is always perfect, and every later level has a random half chance.
          const bool perfect = t == pack->firstTier || (engineRandom() & 1);
          const int par = g_mapLibrary.getPar(level);
          profile.levelsCompleted[level] = perfect ? 2 : 1;
          // A perfect level scores exactly par, any other par + 2.
          profile.levelScore[level] = perfect ? par : par + 2;
          // Jewels only on the first three tiers of the pack (t - firstTier of 0, 1 or 2).
          profile.jewelCollected[level] = t - pack->firstTier < 3 ? 1 : 0;
          kelvoMoveList& replay = profile.replays[level];
          // The replay length is par, clamped to the list's capacity and kept at 0 or more.
          const int n = std::max(0, std::min(replay.getCapacity(), par));
          replay.allocate(n);
          for (int m = 0; m < n; ++m) replay.set(m, engineRandom() % 4, 0, 2.0f * m + 1.9f * random01());
          replay.setNumMoves(n);
        }
      }
    }
  }
}
