// The static puzzle tables: tile types and the content hierarchy. The expected
// values here are a second, independent transcription of the design tables, so
// a slip in the generator shows up as a disagreement.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kelvoreset.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/rules/kelvoTiles.h"

namespace {

// "29-32, 44, 45" -> {29, 30, 31, 32, 44, 45}
std::set<int> codeList(const std::string& text) {
  // Each comma-separated part is tried as a range first, so "29-32" inserts 29, 30, 31 and 32. A
  // plain " 44" matches only the first %d of the range pattern, so that sscanf returns 1 rather
  // than 2 and the part falls through to the single-number branch. A part that parses as neither
  // is skipped, and a reversed range such as "5-3" inserts nothing.
  std::set<int> out;
  std::stringstream ss(text);
  std::string part;
  while (std::getline(ss, part, ',')) {
    int a = 0, b = 0;
    if (sscanf(part.c_str(), " %d-%d", &a, &b) == 2) {
      for (int c = a; c <= b; ++c) out.insert(c);
    } else if (sscanf(part.c_str(), " %d", &a) == 1) {
      out.insert(a);
    }
  }
  return out;
}

// Scans every tile code from 0 to KELVO_NUM_TILE_TYPES - 1 and keeps the codes whose row answers
// hasFlag for the mask. The result can be compared as a whole set against a codeList
// transcription.
std::set<int> codesWithFlag(uint32_t mask) {
  std::set<int> out;
  for (int code = 0; code < KELVO_NUM_TILE_TYPES; ++code) {
    if (g_tileTypes.hasFlag(code, mask)) out.insert(code);
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------
// Tile types

TEST(TileTypes, TokensAreFourLowerCaseCharactersAndUnique) {
  // Each code's token must have four characters, each a lower-case letter or a digit, and no two
  // codes may share a token. kelvoFindTileCode must map the token back to the same code, so lookup
  // and table order agree.
  std::set<std::string> seen;
  for (int code = 0; code < KELVO_NUM_TILE_TYPES; ++code) {
    std::string token = g_tileTypes.getRow(code).getCode();
    // ASSERT rather than EXPECT: a token of the wrong length stops the test before the character
    // loop walks it.
    ASSERT_EQ(token.size(), 4u) << code;
    for (char c : token) EXPECT_TRUE(islower(static_cast<unsigned char>(c)) || isdigit(static_cast<unsigned char>(c))) << token;
    EXPECT_TRUE(seen.insert(token).second) << "duplicate " << token;
    EXPECT_EQ(kelvoFindTileCode(token.c_str()), code);
  }
  EXPECT_EQ(kelvoFindTileCode("nope"), -1);
  EXPECT_EQ(kelvoFindTileCode("spwn"), KELVOOBJ_HERO);
  // Overlay pieces: "dr" + X + Y for the code 78 + X + 8 * Y.
  EXPECT_EQ(kelvoFindTileCode("dr73"), 78 + 7 + 8 * 3);
  // 86 is 78 + 0 + 8 * 1, the first piece of the second overlay row; "dr73" above gives 78 + 7 +
  // 24 = 109, the last overlay code.
  EXPECT_EQ(kelvoFindTileCode("dr01"), 86);
}

TEST(TileTypes, EveryFlagIsCarriedByExactlyItsCodes) {
  const struct {
    uint32_t mask;
    const char* codes;
  } cases[] = {
      {KELVOTILEFLAG_MOVABLE, "29-32, 44, 45, 49, 68-72, 76, 77, 117, 125-127, 139-141"},
      {KELVOTILEFLAG_WRAP, "2-13"},
      {KELVOTILEFLAG_SOLID, "14-33, 39, 49, 59-62, 65, 67, 72-75, 110, 112-115, 118-121, 135"},
      {KELVOTILEFLAG_GHOST, "117"},
      {KELVOTILEFLAG_DEADLY, "29-32"},
      {KELVOTILEFLAG_ROTATOR, "34-37"},
      {KELVOTILEFLAG_HINT, "50-55"},
      {KELVOTILEFLAG_TUTORIAL, "56-58"},
      {KELVOTILEFLAG_BOUNCE, "59-62"},
      {KELVOTILEFLAG_GHOST_DIRECTION, "40-43, 46"},
      {KELVOTILEFLAG_PAIR, "44, 45"},
      {KELVOTILEFLAG_BLOCK, "14-22"},
      {KELVOTILEFLAG_PORTAL, "47, 48, 137"},
      {KELVOTILEFLAG_COLLECTABLE, "23, 65"},
      {KELVOTILEFLAG_PUSHABLE, "44, 45, 68-71, 76, 77, 125-127, 139-141"},
      {KELVOTILEFLAG_GHOST_PASSABLE, "23, 49, 65, 72"},
      {KELVOTILEFLAG_OVERLAY, "78-109"},
      {KELVOTILEFLAG_GLOW_PASS, "2-9, 112-114, 121"},
      {KELVOTILEFLAG_LANTERN, "112-114"},
      {KELVOTILEFLAG_BUMP, "23, 65"},
      {KELVOTILEFLAG_BUMP_ACTIVE, "73, 74, 118-121"},
      {KELVOTILEFLAG_BEAM_EMITTER, "122-124"},
      {KELVOTILEFLAG_BEAM_BLOCK, "125-127"},
      {KELVOTILEFLAG_BEAM_STOP, "24-28, 33, 44, 45, 68-71, 73, 74, 117, 125-127, 139-141"},
      {KELVOTILEFLAG_BEAM_OPAQUE, "14-22, 39, 49, 67, 72, 75-77, 110-115, 118-121, 135"},
      {KELVOTILEFLAG_CARRIES_LIGHT, "49, 72, 117"},
      {KELVOTILEFLAG_KEEP_CELL, "76, 77"},
      {KELVOTILEFLAG_SWITCH, "120, 121"},
      {KELVOTILEFLAG_JUBIX, "139-141"},
      {KELVOTILEFLAG_CONVEYOR, "142-145"},
  };
  // The comparison is on exact sets, so a code that gains or loses a flag fails the test as surely
  // as a wrong range would. The failing mask is printed in hex.
  for (const auto& c : cases) EXPECT_EQ(codesWithFlag(c.mask), codeList(c.codes)) << std::hex << c.mask;
  // The two flags the table only counts.
  EXPECT_EQ(codesWithFlag(KELVOTILEFLAG_DRAWN).size(), 78u);
  EXPECT_EQ(codesWithFlag(KELVOTILEFLAG_BLASTABLE).size(), 49u);
}

TEST(TileTypes, RowsCarrySeveralBehaviours) {
  // The hero row must carry five separate flags and a speed together; a row is not limited to one
  // behaviour.
  const kelvoTileType& hero = g_tileTypes.getRow(KELVOOBJ_HERO);
  for (uint32_t f : {KELVOTILEFLAG_MOVABLE, KELVOTILEFLAG_SOLID, KELVOTILEFLAG_GHOST_PASSABLE,
                     KELVOTILEFLAG_BEAM_OPAQUE, KELVOTILEFLAG_CARRIES_LIGHT})
    EXPECT_TRUE(hero.hasFlag(f)) << std::hex << f;
  EXPECT_FLOAT_EQ(hero.getSpeed(), 15.0f);
  EXPECT_TRUE(g_tileTypes.hasFlag(KELVOOBJ_CRYSTAL, KELVOTILEFLAG_SOLID | KELVOTILEFLAG_COLLECTABLE));
  EXPECT_TRUE(g_tileTypes.hasFlag(KELVOOBJ_CRYSTAL, KELVOTILEFLAG_GHOST_PASSABLE));
  EXPECT_FLOAT_EQ(g_tileTypes.getRow(KELVOOBJ_CRYSTAL).getAnimFloat(), 0.3f);
  EXPECT_EQ(g_tileTypes.getAnimKind(KELVOOBJ_CRYSTAL), 6);
}

TEST(TileTypes, SpritesAnglesAndVariants) {
  // Wall block families share sprites 14-16 and differ in variant only.
  for (int family = 0; family < 3; ++family) {
    for (int i = 0; i < 3; ++i) {
      // Three families of three codes each: for example family 2 with i = 1 is code 21, which must
      // draw sprite 15 with variant 2.
      int code = 14 + family * 3 + i;
      EXPECT_EQ(g_tileTypes.getSprite(code), 14 + i) << code;
      EXPECT_EQ(g_tileTypes.getVariant(code), family) << code;
    }
  }
  // Sampled rows pin the first, second and third sprite and the angle of single codes, among them
  // two angled rows (180 and 270) and two codes, 142 and 145, that share a sprite but differ in
  // angle.
  const struct {
    int code, sprite, sprite2, sprite3;
    float angle;
  } rows[] = {
      {2, 2, -1, -1, 0},      {44, 24, 166, -1, 0},   {45, 25, 167, -1, 0},  {73, 45, 46, -1, 0},
      {112, 64, 70, 65, 0},   {114, 68, 72, 69, 0},   {43, 79, -1, -1, 0},   {55, 37, -1, -1, 0},
      {26, 19, -1, -1, 180},  {31, -1, -1, -1, 270},  {142, 172, -1, -1, 270}, {145, 172, -1, -1, 0},
      {141, 171, -1, -1, 0},  {134, 57, -1, -1, 0},
  };
  for (const auto& r : rows) {
    const kelvoTileType& t = g_tileTypes.getRow(r.code);
    EXPECT_EQ(t.getSprite(), r.sprite) << r.code;
    EXPECT_EQ(t.getSprite2(), r.sprite2) << r.code;
    EXPECT_EQ(t.getSprite3(), r.sprite3) << r.code;
    EXPECT_FLOAT_EQ(t.getAngle(), r.angle) << r.code;
  }
  // 109 is the last code of the overlay range 78-109 checked above.
  EXPECT_EQ(g_tileTypes.getVariant(109), 31);
  EXPECT_EQ(g_tileTypes.getAnimKind(119), 18);
}

// ---------------------------------------------------------------------------
// Content hierarchy

namespace {

// Every (stage, slot) that holds each level.
std::map<int, std::vector<std::pair<int, int>>> levelSlots() {
  // Stages are scanned in ascending order and slots within each stage in order, so each list is
  // ordered by stage. A level held by no stage never becomes a key.
  std::map<int, std::vector<std::pair<int, int>>> out;
  for (int s = 0; s < KELVO_NUM_STAGES; ++s)
    for (int slot = 0; slot < KELVO_LEVELS_PER_STAGE; ++slot) out[g_stages[s].levels[slot]].push_back({s, slot});
  return out;
}

}  // namespace

TEST(ContentTables, SecretLevelsAreExactlyTheLinkedOnes) {
  // parents counts, for each level, how many maps link to it. A linked level must have exactly one
  // linker, and the set of linked levels must equal the set of secret ones.
  std::map<int, int> parents;
  std::set<int> secret;
  for (int id = 0; id < KELVO_NUM_LEVELS; ++id) {
    const kelvoMap& m = g_levelMaps[id];
    if (m.isSecret()) secret.insert(id);
    if (m.hasLinkedLevel()) {
      ASSERT_GE(m.getLinkedLevel(), 0);
      ASSERT_LT(m.getLinkedLevel(), KELVO_NUM_LEVELS);
      ++parents[m.getLinkedLevel()];
    }
  }
  EXPECT_EQ(secret.size(), 24u);
  std::set<int> linked;
  for (const auto& p : parents) {
    linked.insert(p.first);
    EXPECT_EQ(p.second, 1) << "level " << p.first << " has more than one parent";
  }
  EXPECT_EQ(linked, secret);
  // No secret level stands in a stage: it is reached only through its parent.
  auto slots = levelSlots();
  // count() is used rather than operator[], so the check does not insert empty entries into slots.
  for (int id : secret) EXPECT_EQ(slots.count(id), 0u) << id;
}

TEST(ContentTables, UnusedLevelsAndRepeatedSlots) {
  // A level is unused when no stage slot holds it and no map links to it; the expected list is a
  // fixed transcription.
  auto slots = levelSlots();
  std::set<int> linked;
  for (int id = 0; id < KELVO_NUM_LEVELS; ++id)
    if (g_levelMaps[id].hasLinkedLevel()) linked.insert(g_levelMaps[id].getLinkedLevel());
  std::set<int> unused;
  for (int id = 0; id < KELVO_NUM_LEVELS; ++id)
    if (!slots.count(id) && !linked.count(id)) unused.insert(id);
  EXPECT_EQ(unused, codeList("89, 96, 107, 244, 268, 296, 334, 345, 371, 374, 376-379, 392, 398"));

  // Levels 183-186 each sit in two stages. Because levelSlots scans stages in ascending order, the
  // first entry must be stage 44 and the second stage 45. The ASSERT on size guards the indexing,
  // because operator[] would otherwise create an empty list.
  for (int id = 183; id <= 186; ++id) {
    ASSERT_EQ(slots[id].size(), 2u) << id;
    EXPECT_EQ(slots[id][0].first, 44);
    EXPECT_EQ(slots[id][1].first, 45);
  }
  // Stages 49, 50 and 51 each fill their first four slots with one repeated level.
  const std::pair<int, int> scenes[] = {{49, 357}, {50, 321}, {51, 341}};
  for (const auto& s : scenes) {
    for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(g_stages[s.first].levels[slot], s.second);
  }
  for (const auto& e : slots) {
    // Only the levels checked above may appear more than once; every other placed level appears in
    // exactly one slot.
    bool repeatedByDesign = (e.first >= 183 && e.first <= 186) || e.first == 357 || e.first == 321 || e.first == 341;
    if (!repeatedByDesign) {
      EXPECT_EQ(e.second.size(), 1u) << "level " << e.first;
    }
  }
}

TEST(ContentTables, TiersStagesAndPacksAgree) {
  std::set<int> stagesSeen;
  // A tier lists its stages in its first numStages entries, from 1 to 4 of them, and marks the
  // rest with -1. No stage may belong to two tiers, and the size check after the loop makes every
  // stage belong to some tier.
  for (int t = 0; t < KELVO_NUM_TIERS; ++t) {
    const kelvoTierInfo* tier = kelvoGetTierInfo(t);
    ASSERT_GE(tier->numStages, 1);
    ASSERT_LE(tier->numStages, 4);
    EXPECT_EQ(tier->titleStrId, tier->nameStrId);
    for (int i = 0; i < 4; ++i) {
      if (i < tier->numStages) {
        ASSERT_GE(tier->stages[i], 0);
        ASSERT_LT(tier->stages[i], KELVO_NUM_STAGES);
        EXPECT_TRUE(stagesSeen.insert(tier->stages[i]).second) << "stage in two tiers";
      } else {
        EXPECT_EQ(tier->stages[i], -1);
      }
    }
    // The tier's pack names it among its tiers.
    const kelvoContentPack& p = g_contentPacks[tier->contentPack];
    // A tier belongs to its pack if it lies in the pack's first-to-last range or equals the pack's
    // bonus, tutorial or extra tier.
    bool named = (t >= p.firstTier && t <= p.lastTier) || t == p.bonusTier || t == p.tutorialTier ||
                 t == p.extraTier;
    EXPECT_TRUE(named) << "tier " << t;
  }
  EXPECT_EQ(stagesSeen.size(), static_cast<size_t>(KELVO_NUM_STAGES));

  // Pack 5, this edition's, names no leaderboard anywhere.
  const kelvoContentPack& kj = g_contentPacks[5];
  EXPECT_STREQ(kj.levelFile, "levels_jubix");
  EXPECT_EQ(kj.contentBit, 0x80);
  EXPECT_EQ(kj.pearlsBoard, -1);
  EXPECT_EQ(kj.perfectBoard, -1);
  EXPECT_EQ(kj.jewelsBoard, -1);
  EXPECT_EQ(kelvoGetTierInfo(29)->leaderboard, -1);
  EXPECT_EQ(kelvoGetTierInfo(30)->leaderboard, -1);
  EXPECT_STREQ(g_contentPacks[3].levelFile, "");
  // Bit 0 of the edition flags is clear for edition 5 and set for edition 0.
  EXPECT_EQ(g_editions[5].flags & 1, 0);
  EXPECT_EQ(g_editions[0].flags & 1, 1);
  EXPECT_FLOAT_EQ(g_editions[1].logoWidth, 334.4f);
}

// Spot checks of single fields across the level, stage, tier and pack tables, catching a slipped
// column in the generated rows.
TEST(ContentTables, SampledRows) {
  EXPECT_STREQ(g_levelMaps[0].getName(), "link");
  EXPECT_EQ(g_levelMaps[0].getNameStrId(), 316);
  EXPECT_STREQ(g_levelMaps[410].getName(), "jubix_30");
  EXPECT_EQ(g_levelMaps[410].getFlags(), 0x2080);
  EXPECT_EQ(g_levelMaps[410].getClueStrId(), 1419);
  // A row with two keepsakes, a link and a prompt.
  EXPECT_EQ(g_levelMaps[193].getScenery(0), 12);
  EXPECT_EQ(g_levelMaps[193].getScenery(1), 13);
  EXPECT_EQ(g_levelMaps[215].getScenery(0), 17);
  EXPECT_EQ(g_levelMaps[215].getScenery(1), -1);
  EXPECT_EQ(g_levelMaps[215].getLinkedLevel(), 195);
  EXPECT_EQ(g_levelMaps[240].getScenery(0), 0);
  EXPECT_EQ(g_levelMaps[240].getTutorialPrompt(), 46);
  EXPECT_EQ(g_levelMaps[183].getFlags(), 0x800);
  EXPECT_EQ(g_levelMaps[50].getFlags(), 0);
  EXPECT_EQ(g_levelMaps[50].getScenery(0), -1);

  EXPECT_EQ(g_stages[87].flags, 0x2d0);
  EXPECT_FLOAT_EQ(g_stages[87].wallFrames[2], 33.0f);
  EXPECT_EQ(g_stages[87].levels[3], 283);
  EXPECT_FLOAT_EQ(g_stages[22].highlight, 0.4f);
  EXPECT_FLOAT_EQ(kelvoGetTierInfo(5)->messageDelay, 0.85f);
  EXPECT_EQ(kelvoGetTierInfo(28)->unlockPrice, 50);
  EXPECT_FLOAT_EQ(g_contentPacks[1].cameraMax, 16.5f);
}

// A fixture that changes rows works on a copy: the game sees the change, the
// generated rows never do, a second change keeps the first, and the reset gives
// the game the generated rows back.
TEST(ContentTables, TestCopiesLeaveTheGeneratedRowsAlone) {
  // Resetting first makes the copies start from the generated rows, whatever earlier tests
  // changed.
  kelvoTestResetRules();
  // Snapshots of the generated values taken before any edit, to prove afterwards that the edits
  // never reached them.
  const int price = g_generatedStages[90].price;
  const int flags = g_generatedTiers[29].flags;
  const int contentBit = g_generatedContentPacks[5].contentBit;
  const int editionFlags = g_generatedEditions[5].flags;

  // The edits go through the kelvoTest accessors, yet g_stages, kelvoGetTierInfo, g_contentPacks
  // and g_editions must all show them. The game-facing names therefore read the copy.
  kelvoTestStages()[90].price = price + 7;
  kelvoTestStages()[91].price = 40;
  kelvoTestTiers()[29].flags ^= 0x100;
  kelvoTestContentPacks()[5].contentBit = 0;
  kelvoTestEditions()[5].flags ^= 1;
  EXPECT_EQ(g_stages[90].price, price + 7) << "a second change to the table kept the first";
  EXPECT_EQ(g_stages[91].price, 40);
  EXPECT_EQ(kelvoGetTierInfo(29)->flags, flags ^ 0x100);
  EXPECT_EQ(g_contentPacks[5].contentBit, 0);
  EXPECT_EQ(g_editions[5].flags, editionFlags ^ 1);
  // A row no edit touched still equals the generated row, so the copy is whole and not partly
  // filled.
  EXPECT_EQ(g_stages[0].price, g_generatedStages[0].price) << "the copy starts as the generated rows";

  EXPECT_EQ(g_generatedStages[90].price, price);
  EXPECT_EQ(g_generatedTiers[29].flags, flags);
  EXPECT_EQ(g_generatedContentPacks[5].contentBit, contentBit);
  EXPECT_EQ(g_generatedEditions[5].flags, editionFlags);

  // After the reset, every game-facing table must compare equal to its generated counterpart
  // again.
  kelvoTestResetRules();
  EXPECT_EQ(g_stages, g_generatedStages);
  EXPECT_EQ(g_tiers, g_generatedTiers);
  EXPECT_EQ(g_contentPacks, g_generatedContentPacks);
  EXPECT_EQ(g_editions, g_generatedEditions);
  // Row 91 was set to 40 before the reset. Seeing the generated price here shows that the accessor
  // hands out a fresh copy.
  EXPECT_EQ(kelvoTestStages()[91].price, g_generatedStages[91].price) << "a new copy after the reset";
  // This last reset leaves the generated rows in force for the tests that run after this one.
  kelvoTestResetRules();
}
