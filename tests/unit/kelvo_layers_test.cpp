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

// The engine's folders: the order and the exception table of the top README's
// section on the engine's layers. An include that goes up must be listed there,
// every listed header must still match an include, and the engine never
// includes the game.
namespace {

struct engineLayers {
  std::vector<std::string> order;                          // lowest first
  std::set<std::pair<std::string, std::string>> excepted;  // (file, header)
};

// The README's section on the engine's layers: its first indented line is the
// order ("a  <-  b  <-  c"), and its table rows name a file, then in the second
// cell every header that file may include from above.
engineLayers parseEngineLayers(const std::string& readme) {
  engineLayers layers;
  const size_t start = readme.find("## The engine's layers");
  if (start == std::string::npos) return layers;
  const size_t end = readme.find("\n## ", start + 1);
  std::istringstream in(readme.substr(start, end == std::string::npos ? std::string::npos : end - start));
  std::string line;
  while (std::getline(in, line)) {
    if (layers.order.empty() && line.compare(0, 4, "    ") == 0) {
      std::istringstream words(line);
      std::string word;
      while (words >> word) {
        if (word != "<-") layers.order.push_back(word);
      }
      continue;
    }
    if (line.empty() || line[0] != '|') continue;
    size_t at = 0;
    const std::string from = nextQuoted(line, &at);
    const size_t toCell = line.find('|', 1);
    if (from.empty() || toCell == std::string::npos || toCell < at) continue;
    const size_t reasonCell = line.find('|', toCell + 1);
    at = toCell;
    for (std::string to = nextQuoted(line, &at); !to.empty() && (reasonCell == std::string::npos || at < reasonCell);
         to = nextQuoted(line, &at)) {
      layers.excepted.insert({from, to});
    }
  }
  return layers;
}

// The quoted path of an include line, empty for any other line.
std::string includedQuotedPath(const std::string& line) {
  size_t i = line.find_first_not_of(" \t");
  if (i == std::string::npos || line[i] != '#') return std::string();
  i = line.find_first_not_of(" \t", i + 1);
  if (i == std::string::npos || line.compare(i, 7, "include") != 0) return std::string();
  i = line.find_first_not_of(" \t", i + 7);
  if (i == std::string::npos || line[i] != '"') return std::string();
  const size_t end = line.find('"', i + 1);
  return end == std::string::npos ? std::string() : line.substr(i + 1, end - i - 1);
}

// Every fault of the engine tree at `root` (an engine/code tree) against the
// README text.
std::vector<std::string> checkEngineLayers(const fs::path& root, const std::string& readme) {
  std::vector<std::string> faults;
  const engineLayers layers = parseEngineLayers(readme);
  if (layers.order.empty()) return {"the README gives no order of the engine's layers"};
  auto rank = [&layers](const std::string& folder) {
    const auto it = std::find(layers.order.begin(), layers.order.end(), folder);
    return it == layers.order.end() ? -1 : (int)(it - layers.order.begin());
  };
  for (const std::string& folder : layers.order) {
    if (!fs::is_directory(root / folder)) faults.push_back(folder + ": in the order but not a folder");
  }
  std::set<std::pair<std::string, std::string>> used;
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string ext = entry.path().extension().string();
    if (ext == ".cpp" || ext == ".h" || ext == ".c") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) {
    const std::string from = fs::relative(file, root).generic_string();
    const int fromRank = rank(firstSegment(from));
    if (from.find('/') == std::string::npos || fromRank < 0) {
      faults.push_back(from + ": not inside a folder of the order");
      continue;
    }
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
      const std::string to = includedQuotedPath(line);
      if (to.find('/') == std::string::npos) continue;  // a header of the same folder, or a library's
      if (firstSegment(to) == "puzzle") {
        faults.push_back(from + ": includes the game's " + to);
        continue;
      }
      const int toRank = rank(firstSegment(to));
      if (toRank < 0) {
        faults.push_back(from + ": includes " + to + ", outside the engine's folders");
      } else if (toRank > fromRank) {
        if (layers.excepted.count({from, to})) {
          used.insert({from, to});
        } else {
          faults.push_back(from + " -> " + to + ": goes up a layer and is not in the README's exceptions");
        }
      }
    }
  }
  for (const auto& row : layers.excepted) {
    if (!used.count(row)) faults.push_back(row.first + " -> " + row.second + ": exception matches no include");
  }
  return faults;
}

TEST(KelvoLayers, EngineFoldersKeepTheirOrder) {
  std::string readme;
  ASSERT_TRUE(testReadFile(testSourcePath("README.md"), &readme));
  const fs::path root = testSourcePath("engine/code");
  const auto faults = checkEngineLayers(root, readme);
  EXPECT_TRUE(faults.empty()) << joined(faults);
  // Every engine folder has its place in the order.
  const engineLayers layers = parseEngineLayers(readme);
  for (const auto& entry : fs::directory_iterator(root)) {
    if (!entry.is_directory()) continue;
    const std::string folder = entry.path().filename().string();
    EXPECT_NE(std::find(layers.order.begin(), layers.order.end(), folder), layers.order.end()) << folder;
  }
}

// Nearly every file includes engine/engine.h; the XML library's header stays
// out of what that brings in, so those files do not compile it.
TEST(KelvoLayers, EngineHeaderLeavesTheXmlHeaderOut) {
  const fs::path root = testSourcePath("engine/code");
  std::vector<std::string> pending = {"engine/engine.h"};
  std::set<std::string> seen;
  while (!pending.empty()) {
    const std::string header = pending.back();
    pending.pop_back();
    if (!seen.insert(header).second) continue;
    std::string text;
    ASSERT_TRUE(testReadFile((root / header).string(), &text)) << header;
    EXPECT_EQ(text.find("#include <tinyxml.h>"), std::string::npos) << header;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      const std::string to = includedQuotedPath(line);
      if (!to.empty() && fs::exists(root / to)) pending.push_back(to);
    }
  }
  EXPECT_GT(seen.size(), 1u);  // engine.h and base/debug.h at least
}

// A small engine tree of three folders, low to high, and one file that
// includes one header.
struct engineLayerCase {
  const char* from;
  const char* include;
  const char* excepted;  // the README's second cell for `from`; null: no row
  bool fault;
};

class EngineLayersFixture : public ::testing::TestWithParam<engineLayerCase> {};

TEST_P(EngineLayersFixture, JudgesOneInclude) {
  const engineLayerCase& c = GetParam();
  const fs::path root = testMakeTempDir("enginelayers");
  for (const char* folder : {"base", "core", "ui"}) fs::create_directories(root / folder);
  fs::create_directories((root / c.from).parent_path());
  ASSERT_TRUE(testWriteFile((root / c.from).string(), std::string("#include \"") + c.include + "\"\n"));
  std::string readme =
      "# Top\n\n## Layout\n\n    ui  <-  base\n\n## The engine's layers\n\nText.\n\n"
      "    base  <-  core  <-  ui\n\n| from | to | reason |\n|---|---|---|\n";
  if (c.excepted) readme += std::string("| `") + c.from + "` | " + c.excepted + " | why, with `core/x.h` |\n";
  readme += "\n## Later\n\n| `ui/a.cpp` | `core/b.h` | another section's table |\n";
  const auto faults = checkEngineLayers(root, readme);
  EXPECT_EQ(!faults.empty(), c.fault) << c.from << " -> " << c.include << "\n" << joined(faults);
}

INSTANTIATE_TEST_SUITE_P(
    Includes, EngineLayersFixture,
    ::testing::Values(engineLayerCase{"core/a.cpp", "base/b.h", nullptr, false},
                      engineLayerCase{"ui/a.cpp", "core/b.h", nullptr, false},
                      engineLayerCase{"core/a.cpp", "core/b.h", nullptr, false},
                      engineLayerCase{"core/a.cpp", "b.h", nullptr, false},
                      engineLayerCase{"base/a.h", "ui/b.h", nullptr, true},
                      engineLayerCase{"core/a.cpp", "ui/b.h", nullptr, true},
                      // Listed, alone or among others.
                      engineLayerCase{"core/a.cpp", "ui/b.h", "`ui/b.h`", false},
                      engineLayerCase{"base/a.cpp", "ui/b.h", "`core/c.h`, `ui/b.h`", true},
                      // A header quoted only in the reason is not listed.
                      engineLayerCase{"base/a.cpp", "core/x.h", "none", true},
                      engineLayerCase{"core/a.cpp", "ui/x.h", "`ui/b.h`", true},
                      engineLayerCase{"ui/a.cpp", "puzzle/rules/b.h", nullptr, true},
                      engineLayerCase{"ui/a.cpp", "game/b.h", nullptr, true},
                      engineLayerCase{"a.cpp", "base/b.h", nullptr, true},
                      engineLayerCase{"other/a.cpp", "base/b.h", nullptr, true}));

}  // namespace
