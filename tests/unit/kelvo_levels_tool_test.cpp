// The level tool, kelvo-levels, run as a level designer runs it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <memory>
#include <sstream>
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

// The records of a level file, each as its numbers in one line: a header
// (format, width, height, layers), the move count, the moves and hero slots,
// then the cells.
std::vector<std::string> splitRecords(const std::string& data) {
  std::istringstream in(data);
  std::vector<std::string> records;
  long format, width, height, layers, moves;
  while (in >> format >> width >> height >> layers >> moves) {
    std::string record = std::to_string(format) + " " + std::to_string(width) + " " + std::to_string(height) +
                         " " + std::to_string(layers) + " " + std::to_string(moves);
    const long rest = 2 * moves + width * height * layers;
    long value = 0;
    for (long i = 0; i < rest && in >> value; ++i) record += " " + std::to_string(value);
    records.push_back(record);
  }
  return records;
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

// `check` fails a level whose spikes only ever serve as walls, and one whose
// jewel changes its shortest solution (a replay starts without the jewel once
// the player has it). Each fault stands in its record's place in the
// edition's file, as the design it was found in. The edition's own spike
// line passes, though two of its three spikes alone as walls change nothing:
// the way along the line is as deadly with either of them gone, so the
// spikes go to the wall together.
TEST_F(LevelsTool, CheckFailsSpikesThatAreOnlyWallsAndJewelsInTheWay) {
  std::string data;
  ASSERT_TRUE(testReadFile(file, &data));
  const std::vector<std::string> records = splitRecords(data);
  ASSERT_EQ(static_cast<int>(records.size()), numLevels);
  const struct {
    const char* fixture;  // under tests/data/levels; none: the edition's own record
    int record;
    int code;
    std::string shows;
  } cases[] = {
      {"spike_only_a_wall.txt", 13, 1, "level 13: with a wall for its spike at 7,6 it still solves in 9 moves"},
      {"jewel_in_the_way.txt", 20, 1, "level 20: once the jewel is had it solves in 10 moves, under its par of 11"},
      {nullptr, 13, 0, "records 13 to 13 checked, 0 rules broken"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture ? c.fixture : "edition record " + std::to_string(c.record));
    std::vector<std::string> edited = records;
    if (c.fixture) {
      std::string fixture;
      ASSERT_TRUE(testReadFile(testSourcePath(std::string("tests/data/levels/") + c.fixture), &fixture));
      const std::vector<std::string> one = splitRecords(fixture);
      ASSERT_EQ(one.size(), 1u);
      edited[c.record] = one[0];
    }
    std::string text;
    for (const std::string& record : edited) text += record + "\n";
    ASSERT_TRUE(testWriteFile("levels_tool_fixture.txt", text));
    const std::string range = std::to_string(c.record) + " " + std::to_string(c.record);
    const ToolRun run = runLevelsTool("check levels_tool_fixture.txt " + range);
    EXPECT_EQ(run.code, c.code) << run.out;
    EXPECT_NE(run.out.find(c.shows), std::string::npos) << run.out;
  }
}

}  // namespace
