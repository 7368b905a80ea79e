// The game folder's layers: rules <- view <- app <- pages. An include that goes
// up a layer must be listed in the exception table of code/puzzle/README.md,
// and every row of that table must still match an include.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "testsupport.h"

namespace fs = std::filesystem;

namespace {

const char* const kLayers[] = {"rules", "view", "app", "pages"};

// Rank of a layer name, -1 when it is not one.
int layerRank(const std::string& name) {
  for (int i = 0; i < 4; ++i) {
    if (name == kLayers[i]) return i;
  }
  return -1;
}

std::string firstSegment(const std::string& path) { return path.substr(0, path.find('/')); }

// The text between the first pair of backticks at or after `from`; empty when
// there is none. `from` moves past the closing backtick.
std::string nextQuoted(const std::string& line, size_t* from) {
  const size_t open = line.find('`', *from);
  if (open == std::string::npos) return std::string();
  const size_t close = line.find('`', open + 1);
  if (close == std::string::npos) return std::string();
  *from = close + 1;
  return line.substr(open + 1, close - open - 1);
}

// The (from, to) rows of the README's exception table: table lines whose first
// two cells are quoted paths.
std::set<std::pair<std::string, std::string>> parseExceptions(const std::string& readme) {
  std::set<std::pair<std::string, std::string>> rows;
  std::istringstream in(readme);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] != '|') continue;
    size_t at = 0;
    const std::string from = nextQuoted(line, &at);
    const size_t bar = line.find('|', 1);
    if (from.empty() || bar == std::string::npos || bar < at) continue;
    const std::string to = nextQuoted(line, &at);
    if (!to.empty()) rows.insert({from, to});
  }
  return rows;
}

// The path after "puzzle/" of an include line, empty for any other line.
std::string includedPuzzlePath(const std::string& line) {
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos || line[i] != '#') return std::string();
  i = line.find_first_not_of(" \t", i + 1);
  if (i == std::string::npos || line.compare(i, 7, "include") != 0) return std::string();
  i = line.find_first_not_of(" \t", i + 7);
  static const std::string prefix = "\"puzzle/";
  if (i == std::string::npos || line.compare(i, prefix.size(), prefix) != 0) return std::string();
  const size_t start = i + prefix.size(), end = line.find('"', start);
  return end == std::string::npos ? std::string() : line.substr(start, end - start);
}

// Every fault of the folder at `root` (a code/puzzle tree) against the README
// text: sources outside the layers, includes of the old flat paths, upward
// includes not excepted, and exceptions that match nothing.
std::vector<std::string> checkLayers(const fs::path& root, const std::string& readme) {
  std::vector<std::string> faults;
  const auto exceptions = parseExceptions(readme);
  std::set<std::pair<std::string, std::string>> used;
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string ext = entry.path().extension().string();
    if (ext == ".cpp" || ext == ".h") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    const std::string from = fs::relative(file, root).generic_string();
    const int fromRank = layerRank(firstSegment(from));
    if (from.find('/') == std::string::npos || fromRank < 0) {
      faults.push_back(from + ": not inside a layer folder");
      continue;
    }
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
      const std::string to = includedPuzzlePath(line);
      if (to.empty()) continue;
      const int toRank = layerRank(firstSegment(to));
      if (to.find('/') == std::string::npos || toRank < 0) {
        faults.push_back(from + ": includes puzzle/" + to + ", outside the layer folders");
      } else if (toRank > fromRank && fromRank != 3) {
        if (exceptions.count({from, to})) {
          used.insert({from, to});
        } else {
          faults.push_back(from + " -> " + to + ": goes up a layer and is not in the README's exceptions");
        }
      }
    }
  }
  for (const auto& row : exceptions) {
    if (!used.count(row)) faults.push_back(row.first + " -> " + row.second + ": exception matches no include");
  }
  return faults;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

TEST(KelvoLayers, GameFolderKeepsItsLayers) {
  const fs::path root = testSourcePath("code/puzzle");
  std::string readme;
  ASSERT_TRUE(testReadFile((root / "README.md").string(), &readme));
  const auto faults = checkLayers(root, readme);
  EXPECT_TRUE(faults.empty()) << joined(faults);
  for (const char* layer : kLayers) EXPECT_TRUE(fs::is_directory(root / layer)) << layer;
}

// A small tree: one file at `from` that includes `to`.
struct layerCase {
  const char* from;
  const char* include;
  bool excepted;  // the README lists the pair
  bool fault;
};

class KelvoLayersFixture : public ::testing::TestWithParam<layerCase> {};

TEST_P(KelvoLayersFixture, JudgesOneInclude) {
  const layerCase& c = GetParam();
  const fs::path root = testMakeTempDir("layers");
  for (const char* layer : kLayers) fs::create_directories(root / layer);
  fs::create_directories((root / c.from).parent_path());
  ASSERT_TRUE(testWriteFile((root / c.from).string(), std::string("#include \"puzzle/") + c.include + "\"\n"));
  std::string readme = "| from | to | reason |\n|---|---|---|\n";
  if (c.excepted) readme += std::string("| `") + c.from + "` | `" + c.include + "` | why |\n";
  const auto faults = checkLayers(root, readme);
  EXPECT_EQ(!faults.empty(), c.fault) << c.from << " -> " << c.include << "\n" << joined(faults);
}

INSTANTIATE_TEST_SUITE_P(
    Includes, KelvoLayersFixture,
    ::testing::Values(layerCase{"rules/a.cpp", "rules/b.h", false, false},
                      layerCase{"rules/a.cpp", "view/b.h", false, true},
                      layerCase{"rules/a.h", "app/b.h", false, true},
                      layerCase{"rules/headless/a.cpp", "pages/b.h", false, true},
                      layerCase{"view/a.cpp", "rules/b.h", false, false},
                      layerCase{"view/a.cpp", "app/b.h", false, true},
                      layerCase{"view/a.cpp", "app/b.h", true, false},
                      layerCase{"app/a.cpp", "pages/b.h", false, true},
                      layerCase{"pages/a.cpp", "app/b.h", false, false},
                      layerCase{"pages/a.cpp", "view/b.h", false, false},
                      layerCase{"app/a.cpp", "kelvoOld.h", false, true},
                      layerCase{"a.cpp", "rules/b.h", false, true},
                      // A row the tree no longer needs is stale.
                      layerCase{"view/a.cpp", "rules/b.h", true, true}));

}  // namespace
