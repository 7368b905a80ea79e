// The built game carries the real awards, store, leaderboards, pages and story:
// no weak stand-in of the game is left to answer "nothing owned, nothing
// shown" in their place. Reads the game's symbol table with nm.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "childproc.h"
#include "testsupport.h"

namespace {

const char* const NM = "/usr/bin/nm";

struct symbol {
  char type;
  std::string name;  // demangled
};

bool readSymbols(std::vector<symbol>* out, std::string* why) {
  const std::string game = testBinaryPath("game/jubix-kelvo");
  struct stat st;
  if (stat(game.c_str(), &st) != 0) {
    *why = "no game at " + game;
    return false;
  }
  childOptions options;
  options.outputFile = "symbols.txt";
  const pid_t nm = childStart({NM, "-C", "--defined-only", game}, options);
  if (nm < 0 || childWait(nm, 60.0) != 0) {
    if (nm > 0) childKill(nm);
    *why = "nm did not run";
    return false;
  }
  std::string text;
  if (!testReadFile("symbols.txt", &text)) {
    *why = "no nm output";
    return false;
  }
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // "<address> <type> <name>"
    const size_t a = line.find(' ');
    if (a == std::string::npos || a + 3 > line.size()) continue;
    out->push_back({line[a + 1], line.substr(a + 3)});
  }
  return !out->empty();
}

bool startsWithAny(const std::string& name, std::initializer_list<const char*> prefixes) {
  for (const char* p : prefixes)
    if (name.compare(0, strlen(p), p) == 0) return true;
  return false;
}

// A free function: no class or namespace before its argument list. Members
// defined in class bodies are weak in every build and are not stand-ins.
bool isFreeFunction(const std::string& name) {
  const size_t paren = name.find('(');
  return paren != std::string::npos && name.substr(0, paren).find("::") == std::string::npos;
}

bool isWeak(char type) { return type == 'W' || type == 'w' || type == 'V' || type == 'v'; }

TEST(GamePlaceholders, NoWeakGameOrAwardFunctions) {
  if (access(NM, X_OK) != 0) GTEST_FAIL() << "needs " << NM << " (binutils)";
  std::vector<symbol> symbols;
  std::string why;
  ASSERT_TRUE(readSymbols(&symbols, &why)) << why;

  std::vector<std::string> weak;
  for (const symbol& s : symbols) {
    if (isWeak(s.type) && isFreeFunction(s.name) && startsWithAny(s.name, {"award", "kelvo"}))
      weak.push_back(s.name);
  }
  EXPECT_TRUE(weak.empty()) << ::testing::PrintToString(weak);

  // What the header, the unlock dialogs, the camera and the stage view ask of
  // these modules is there, defined for good.
  for (const char* wanted : {"awardGetToastAward()", "awardGetToastText()", "awardGetToastIconUV(vec4&)",
                             "kelvoStoreIsOwned(int)", "kelvoStoreCanPurchase(int)", "kelvoStoreCanBuyCoins()",
                             "kelvoStoreHasOffers()", "kelvoStoreDrawCoinPrice(uiButton*)",
                             "kelvoLeaderboardShowMode(int)", "kelvoRequestLeaderboardPage(int)",
                             "kelvo_storeEnter()", "kelvo_rewardsEnter()", "kelvo_leaderboardEnter()",
                             "kelvoStoryLevelShown()", "kelvoStoryIsPlaying()", "kelvoStoryLevelActive()",
                             "kelvoGetRayPhases()", "kelvoGoToStage(int, float)", "kelvoOpenTierCard(int, bool)",
                             "kelvoOpenStageTitle(int, float, bool)"}) {
    bool strong = false;
    for (const symbol& s : symbols)
      if (s.name == wanted && (s.type == 'T' || s.type == 't')) strong = true;
    EXPECT_TRUE(strong) << wanted;
  }
}

}  // namespace
