// The level tool, kelvo-levels, run as a level designer runs it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "puzzle/rules/kelvoSolver.h"
#include "testsupport.h"

namespace {

struct ToolRun {
  int code;
  std::string out;
};

ToolRun runLevelsTool(const std::string& args) {
  const std::string cmd =
      "'" + testBinaryPath("tools/kelvo-levels") + "' " + args + " >levels_tool_out.txt 2>levels_tool_err.txt";
  const int status = system(cmd.c_str());
  ToolRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ""};
  testReadFile("levels_tool_out.txt", &run.out);
  return run;
}

std::string lastLine(const std::string& text) {
  const size_t end = text.find_last_not_of('\n');
  if (end == std::string::npos) return "";
  const size_t start = text.rfind('\n', end);
  return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

class LevelsTool : public ::testing::Test {
 protected:
  void SetUp() override {
    struct stat st;
    if (stat(testBinaryPath("tools/kelvo-levels").c_str(), &st) != 0) GTEST_SKIP() << "kelvo-levels not built";
    file = testSourcePath("data/levels/levels_jubix.txt");
    std::string data;
    ASSERT_TRUE(testReadFile(file, &data));
    numLevels = kelvoParEditionLevels(levels, stages, 64);
    int rejected = -1;
    const char* reason = nullptr;
    ASSERT_EQ(kelvoParLoadEditionFile(data, &rejected, &reason), numLevels) << (reason ? reason : "");
  }
  std::string file;
  int levels[64]{}, stages[64]{};
  int numLevels = 0;
};

// `play` starts a record as the game starts that level and plays each move as
// a player would, so a stored solution ends complete with its own count. In a
// level with light targets the light needs a moment after the last move to
// reach its target, as in the game and in `verify`; the first record stands
// for the levels without.
TEST_F(LevelsTool, PlayFinishesStoredSolutionsAsTheGameDoes) {
  std::vector<int> records{0};
  auto game = std::make_unique<kelvoGame>();
  for (int i = 1; i < numLevels; ++i) {
    ASSERT_TRUE(kelvoParStartLevel(game.get(), levels[i], stages[i], KELVO_PAR_DT_60)) << i;
    if (game->beamBlocks > 0) records.push_back(i);
  }
  ASSERT_GE(records.size(), 2u) << "the set has no level with light targets";
  for (int i : records) {
    SCOPED_TRACE("record " + std::to_string(i));
    std::string moves;
    const std::vector<kelvoParMove> stored = kelvoParStoredSolution(levels[i]);
    ASSERT_FALSE(stored.empty());
    for (const kelvoParMove& m : stored) moves += " " + std::to_string(m.heroSlot) + ":" + "URDL"[m.direction & 3];
    const ToolRun run = runLevelsTool("play '" + file + "' " + std::to_string(i) + moves);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(lastLine(run.out), "result: complete moves " + std::to_string(stored.size()));
  }
}

// `check` runs in shares so a long design check can be spread over cores: a
// range of records has its levels' rules checked and nothing else, and a
// range past the file's end fails rather than passing on records it never saw.
TEST_F(LevelsTool, CheckRunsARangeOfRecords) {
  const std::string past = std::to_string(numLevels);
  const struct {
    std::string args;
    int code;
    std::string shows;
  } cases[] = {
      {"0 0", 0, "records 0 to 0 checked, 0 rules broken"},
      {past + " " + past, 1, "record " + past + " asked for, the file has " + past},
      {past + " end", 1, "record " + past + " asked for, the file has " + past},
      {"2 1", 2, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun run = runLevelsTool("check '" + file + "' " + c.args);
    EXPECT_EQ(run.code, c.code);
    EXPECT_NE(run.out.find(c.shows), std::string::npos) << run.out;
    // A share looks at its own records alone.
    EXPECT_EQ(run.out.find("1: level"), std::string::npos) << run.out;
  }
}

}  // namespace
