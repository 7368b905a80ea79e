// The game folder's layers: rules <- view <- app <- pages. An include that goes
// up a layer must be listed in the exception table of code/puzzle/README.md,
// and every row of that table must still match an include.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "childproc.h"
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
// The README's section on the engine's layers, up to the next section; empty
// when there is none.
std::string engineSection(const std::string& readme) {
  const size_t start = readme.find("## The engine's layers");
  if (start == std::string::npos) return std::string();
  const size_t end = readme.find("\n## ", start + 1);
  return readme.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

engineLayers parseEngineLayers(const std::string& readme) {
  engineLayers layers;
  std::istringstream in(engineSection(readme));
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

// ==== link level =============================================================
// An include is not the only way up a layer: a lower layer may declare a
// function of a higher one itself and call it. So the game library's objects
// are read too (nm): every symbol an object of a lower layer leaves undefined
// and an object of a higher layer defines must be declared in a services
// header (rules/kelvoServices.h, view/kelvoViewServices.h) or listed in the
// README's table of calls up a layer.

namespace {

const char* const kServicesHeaders[] = {"rules/kelvoServices.h", "view/kelvoViewServices.h"};

// One symbol line of an object: its layer, whether the object defines it
// (false: uses it), its demangled name and the archive member it is in.
struct linkSymbol {
  int layer;
  bool defines;
  std::string name;
  std::string object;
};

// A use of a symbol that the lowest layer defining it is above the user's.
struct upwardUse {
  const linkSymbol* use;
  int definer;  // layer
};

// Every use of a symbol that some object of a higher layer defines and no
// object of the user's layer or below does.
std::vector<upwardUse> upwardUses(const std::vector<linkSymbol>& symbols) {
  std::map<std::string, int> definedIn;  // lowest layer that defines the name
  for (const linkSymbol& s : symbols) {
    if (!s.defines) continue;
    auto it = definedIn.find(s.name);
    if (it == definedIn.end() || s.layer < it->second) definedIn[s.name] = s.layer;
  }
  std::vector<upwardUse> uses;
  for (const linkSymbol& s : symbols) {
    if (s.defines) continue;
    auto it = definedIn.find(s.name);
    if (it != definedIn.end() && it->second > s.layer) uses.push_back({&s, it->second});
  }
  return uses;
}

// The trimmed cells of a table line ("| a | b |" gives a, b); none for other lines.
std::vector<std::string> tableCells(const std::string& line) {
  std::vector<std::string> cells;
  if (line.empty() || line[0] != '|') return cells;
  std::istringstream row(line.substr(1));
  std::string cell;
  while (std::getline(row, cell, '|')) {
    const size_t a = cell.find_first_not_of(' '), b = cell.find_last_not_of(' ');
    cells.push_back(a == std::string::npos ? std::string() : cell.substr(a, b - a + 1));
  }
  return cells;
}

// The name a table cell quotes when it is a symbol: "`name`" with no path in it.
std::string quotedSymbol(const std::string& cell) {
  if (cell.size() > 2 && cell.front() == '`' && cell.back() == '`' && cell.find('/') == std::string::npos)
    return cell.substr(1, cell.size() - 2);
  return std::string();
}

// The name a declaration gives the symbol: the demangled name up to its
// parameter list.
std::string symbolBaseName(const std::string& name) { return name.substr(0, name.find('(')); }

// The function names declared (outside comments) in a header's text.
std::set<std::string> declaredNames(const std::string& header) {
  std::set<std::string> names;
  std::istringstream in(header);
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find("//"));
    for (size_t i = 0; i < line.size();) {
      if (!(isalpha((unsigned char)line[i]) || line[i] == '_')) {
        ++i;
        continue;
      }
      size_t end = i;
      while (end < line.size() && (isalnum((unsigned char)line[end]) || line[end] == '_')) ++end;
      size_t next = line.find_first_not_of(" \t", end);
      if (next != std::string::npos && line[next] == '(') names.insert(line.substr(i, end - i));
      i = end;
    }
  }
  return names;
}

// The symbols of the README's table of calls up a layer: rows whose first cell
// is a quoted name (not a path) and whose second is a bare layer name, so that
// the include table's reader passes them by.
std::set<std::string> parseLinkExceptions(const std::string& readme) {
  std::set<std::string> names;
  std::istringstream in(readme);
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> cells = tableCells(line);
    if (cells.size() < 2 || layerRank(cells[1]) < 0) continue;
    const std::string name = quotedSymbol(cells[0]);
    if (!name.empty()) names.insert(name);
  }
  return names;
}

// Every symbol that goes up a layer and is neither declared in a services
// header nor excepted; and every exception that matches no such symbol.
std::vector<std::string> checkLinks(const std::vector<linkSymbol>& symbols, const std::set<std::string>& declared,
                                    const std::set<std::string>& exceptions) {
  std::vector<std::string> faults;
  std::set<std::string> reported, used;
  for (const upwardUse& up : upwardUses(symbols)) {
    const linkSymbol& s = *up.use;
    const std::string base = symbolBaseName(s.name);
    if (exceptions.count(base)) {
      used.insert(base);
    } else if (!declared.count(base) && reported.insert(s.name + kLayers[s.layer]).second) {
      faults.push_back(std::string(kLayers[s.layer]) + " uses " + s.name + " of " + kLayers[up.definer] +
                       ", which no services header declares");
    }
  }
  for (const std::string& e : exceptions) {
    if (!used.count(e)) faults.push_back(e + ": call up a layer matches no symbol");
  }
  return faults;
}

// The layer of each source file of the game tree, by its object's name
// ("kelvoCamera.cpp.o").
std::map<std::string, int> objectLayers(const fs::path& root) {
  std::map<std::string, int> layers;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".cpp") continue;
    const std::string from = fs::relative(entry.path(), root).generic_string();
    const int rank = layerRank(firstSegment(from));
    if (rank >= 0) layers[entry.path().filename().string() + ".o"] = rank;
  }
  return layers;
}

// The symbols of an archive's members, read with nm; false when nm cannot run.
bool readArchiveSymbols(const std::string& archive, const std::map<std::string, int>& layers,
                        std::vector<linkSymbol>* out, std::string* error) {
  const std::string listing = testMakeTempDir("layers-nm") + "/symbols.txt";
  childOptions options;
  options.outputFile = listing;
  const pid_t pid = childStart({"/usr/bin/nm", "-A", "-C", archive}, options);
  if (pid < 0) return *error = "cannot start nm", false;
  int status = childWait(pid, 120.0);
  if (status == -1) status = childStop(pid, 1.0);
  if (status != 0) return *error = "nm ended with " + std::to_string(status), false;
  std::string text;
  if (!testReadFile(listing, &text)) return *error = "no nm listing", false;
  // Lines: "<archive>:<member>:<16 address digits or blanks> <type> <name>".
  std::istringstream in(text);
  std::string line;
  const std::string prefix = archive + ":";
  while (std::getline(in, line)) {
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    const size_t colon = line.find(':', prefix.size());
    if (colon == std::string::npos || line.size() < colon + 20) continue;
    const std::string member = line.substr(prefix.size(), colon - prefix.size());
    const auto layer = layers.find(member);
    if (layer == layers.end()) continue;
    const char type = line[colon + 18];
    const std::string name = line.substr(colon + 20);
    // Strong global definitions only: inline functions and template code are
    // emitted weak in every object that uses them.
    if (type == 'U') out->push_back({layer->second, false, name, member});
    if (type == 'T' || type == 'D' || type == 'B' || type == 'R') out->push_back({layer->second, true, name, member});
  }
  return true;
}

TEST(KelvoLayers, GameLibraryCallsUpOnlyThroughServicesHeaders) {
  const fs::path root = testSourcePath("code/puzzle");
  std::string readme;
  ASSERT_TRUE(testReadFile((root / "README.md").string(), &readme));
  std::set<std::string> declared;
  for (const char* header : kServicesHeaders) {
    std::string text;
    ASSERT_TRUE(testReadFile((root / header).string(), &text)) << header;
    const auto names = declaredNames(text);
    declared.insert(names.begin(), names.end());
  }
  std::vector<linkSymbol> symbols;
  std::string error;
  ASSERT_TRUE(readArchiveSymbols(KELVO_GAME_LIBRARY, objectLayers(root), &symbols, &error)) << error;
  // Every layer has objects in the library, or the reading went wrong.
  for (int layer = 0; layer < 4; ++layer) {
    EXPECT_TRUE(std::any_of(symbols.begin(), symbols.end(), [layer](const linkSymbol& s) { return s.layer == layer; }))
        << kLayers[layer];
  }
  const auto faults = checkLinks(symbols, declared, parseLinkExceptions(readme));
  EXPECT_TRUE(faults.empty()) << joined(faults);
}

// The members of the rules' game record that the board view defines, by name,
// as the library's view objects define them.
std::set<std::string> viewMembersOfTheGameRecord(const std::vector<linkSymbol>& symbols) {
  std::set<std::string> members;
  for (const linkSymbol& s : symbols) {
    if (s.defines && s.layer == 1 && s.name.compare(0, 11, "kelvoGame::") == 0) members.insert(symbolBaseName(s.name));
  }
  return members;
}

// The numbers the README writes in digits just before `words`, in order. The
// README wraps its lines: its text is read with line breaks as spaces.
std::vector<int> readmeNumbersBefore(const std::string& readme, const std::string& words) {
  std::string text = readme;
  std::replace(text.begin(), text.end(), '\n', ' ');
  std::vector<int> numbers;
  for (size_t at = text.find(words); at != std::string::npos; at = text.find(words, at + 1)) {
    size_t end = at;
    while (end > 0 && text[end - 1] == ' ') --end;
    size_t begin = end;
    while (begin > 0 && isdigit((unsigned char)text[begin - 1])) --begin;
    if (begin < end) numbers.push_back(std::stoi(text.substr(begin, end - begin)));
  }
  return numbers;
}

// The README says how many members of the game record the board view defines:
// the number must be the one the library has.
TEST(KelvoLayers, ReadmeCountsTheGameRecordMembersTheViewDefines) {
  const fs::path root = testSourcePath("code/puzzle");
  std::string readme;
  ASSERT_TRUE(testReadFile((root / "README.md").string(), &readme));
  std::vector<linkSymbol> symbols;
  std::string error;
  ASSERT_TRUE(readArchiveSymbols(KELVO_GAME_LIBRARY, objectLayers(root), &symbols, &error)) << error;
  const std::set<std::string> members = viewMembersOfTheGameRecord(symbols);
  ASSERT_GT(members.size(), 4u);
  const std::vector<int> said = readmeNumbersBefore(readme, "of its members are defined by the board view");
  const std::vector<int> saidToo = readmeNumbersBefore(readme, "members of the rules' game record");
  ASSERT_EQ(said.size(), 1u) << "the exceptions give the number of members the board view defines";
  ASSERT_EQ(saidToo.size(), 1u) << "the view's paragraph gives the number of members it defines";
  EXPECT_EQ(said[0], (int)members.size());
  EXPECT_EQ(saidToo[0], (int)members.size());
}

// A small library: app defines one function and pages another; rules and view
// use them.
struct linkCase {
  const char* user;       // layer of the object that uses the symbol
  const char* symbol;     // demangled
  const char* definer;    // layer of the object that defines it
  const char* services;   // services header text
  const char* exception;  // symbol of an exception row, "" none
  bool fault;
};

class KelvoLinksFixture : public ::testing::TestWithParam<linkCase> {};

TEST_P(KelvoLinksFixture, JudgesOneCall) {
  const linkCase& c = GetParam();
  const std::vector<linkSymbol> symbols = {{layerRank(c.definer), true, c.symbol, "definer.cpp.o"},
                                           {layerRank(c.user), false, c.symbol, "user.cpp.o"},
                                           {layerRank(c.user), true, "userOwn()", "user.cpp.o"}};
  std::set<std::string> exceptions;
  if (*c.exception) exceptions.insert(c.exception);
  const auto faults = checkLinks(symbols, declaredNames(c.services), exceptions);
  EXPECT_EQ(!faults.empty(), c.fault) << c.user << " -> " << c.symbol << "\n" << joined(faults);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, KelvoLinksFixture,
    ::testing::Values(
        linkCase{"view", "kelvoStoreHasOffers()", "app", "", "", true},
        linkCase{"view", "kelvoStoreHasOffers()", "app", "bool kelvoStoreHasOffers();\n", "", false},
        // A name only in a comment is not a declaration.
        linkCase{"view", "kelvoStoreHasOffers()", "app", "// kelvoStoreHasOffers() lights a button\n", "", true},
        linkCase{"rules", "kelvoCameraShake(float)", "view", "void kelvoCameraShake(float duration,\n", "", false},
        linkCase{"app", "kelvoPageDefs", "pages", "", "", true},
        linkCase{"app", "kelvoPageDefs", "pages", "", "kelvoPageDefs", false},
        linkCase{"rules", "kelvoGame::tickMotes()", "view", "void tickMotes();\n", "", true},
        linkCase{"rules", "kelvoGame::tickMotes()", "view", "", "kelvoGame::tickMotes", false},
        // Down a layer or within one needs no seam.
        linkCase{"pages", "kelvoStoreHasOffers()", "app", "", "", false},
        linkCase{"view", "kelvoSetupCameraPresets()", "view", "", "", false},
        // A row the library no longer needs is stale.
        linkCase{"pages", "kelvoStoreHasOffers()", "app", "", "kelvoStoreHasOffers", true}));

TEST(KelvoLayers, LinkExceptionRowsAreAQuotedNameAndABareLayer) {
  const std::string readme =
      "| `view/a.cpp` | `app/b.h` | an include row |\n"
      "| `kelvoGame::tickMotes` | view | the board view owns the motes |\n"
      "| `rules/a.h` | view | a path is no symbol |\n"
      "| `notALayer` | engine | no |\n"
      "| symbol | defined in | reason |\n";
  EXPECT_EQ(parseLinkExceptions(readme), (std::set<std::string>{"kelvoGame::tickMotes"}));
}

}  // namespace

// The engine at link level. Its objects are read the same way (nm), each by
// the folder of its source. A lower folder's object may use a higher folder's
// symbol only through an include the engine's exception table lists: the
// symbol is declared in that header, or in a header of a folder above the
// user's that the listed header brings in. A declaration anywhere else (the
// user's own file, or a lower header) hides a call up from the include check,
// so such a use must be a row of the README's table of calls up a layer: the
// symbol, then the folder that defines it.

namespace {

// What a set of headers declares: functions and variables by name, and the
// classes, structs and namespaces whose members a qualified name may be.
struct headerDecls {
  std::set<std::string> names;
  std::set<std::string> scopes;
};

bool isIdentChar(char c) { return isalnum((unsigned char)c) || c == '_'; }

// The identifier ending at or before `end` (trailing blanks skipped).
std::string identifierBefore(const std::string& line, size_t end) {
  while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
  size_t start = end;
  while (start > 0 && isIdentChar(line[start - 1])) --start;
  return line.substr(start, end - start);
}

void addHeaderDecls(const std::string& text, headerDecls* decls) {
  const auto functions = declaredNames(text);
  decls->names.insert(functions.begin(), functions.end());
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find("//"));
    std::istringstream words(line);
    std::string first, second;
    words >> first >> second;
    if (first == "extern") {
      const size_t cut = line.find_first_of("[;=");
      if (cut != std::string::npos && line.find('(') == std::string::npos) {
        const std::string name = identifierBefore(line, cut);
        if (!name.empty()) decls->names.insert(name);
      }
    }
    if (first == "class" || first == "struct" || first == "namespace") {
      size_t end = 0;
      while (end < second.size() && isIdentChar(second[end])) ++end;
      if (end > 0) decls->scopes.insert(second.substr(0, end));
    }
  }
}

// Whether the headers declare a symbol (demangled): its name, and for a member
// its class; a class's tables ("vtable for x") by the class.
bool declares(const headerDecls& decls, const std::string& symbol) {
  std::string base = symbolBaseName(symbol);
  for (const char* table : {"vtable for ", "typeinfo for ", "typeinfo name for "}) {
    const std::string prefix = table;
    if (base.compare(0, prefix.size(), prefix) == 0) return decls.scopes.count(base.substr(prefix.size())) > 0;
  }
  const size_t colons = base.rfind("::");
  if (colons == std::string::npos) return decls.names.count(base) > 0;
  const std::string scope = base.substr(0, colons);
  const size_t outer = scope.rfind("::");
  return decls.scopes.count(outer == std::string::npos ? scope : scope.substr(outer + 2)) > 0 &&
         decls.names.count(base.substr(colons + 2)) > 0;
}

// The folder rank of each engine source by its object's name ("rl.cpp.o"),
// and the source's path under the tree.
struct engineObject {
  int rank;
  std::string path;
};

std::map<std::string, engineObject> engineObjects(const fs::path& root, const std::vector<std::string>& order,
                                                  std::vector<std::string>* faults) {
  std::map<std::string, engineObject> objects;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".c")) continue;
    const std::string path = fs::relative(entry.path(), root).generic_string();
    const auto it = std::find(order.begin(), order.end(), firstSegment(path));
    if (it == order.end()) continue;  // the include check reports it
    const std::string member = entry.path().filename().string() + ".o";
    const auto added = objects.insert({member, {(int)(it - order.begin()), path}});
    if (!added.second) faults->push_back(path + " and " + added.first->second.path + " make one object name");
  }
  return objects;
}

// For each object, what the headers its listed upward includes bring in
// declare: the listed header and, through its includes, every header of a
// folder above the object's.
std::map<std::string, headerDecls> engineLinkCover(const fs::path& root, const engineLayers& layers,
                                                   const std::map<std::string, engineObject>& objects) {
  std::map<std::string, headerDecls> cover;
  for (const auto& [member, object] : objects) {
    std::vector<std::string> pending;
    for (const auto& row : layers.excepted) {
      if (row.first == object.path) pending.push_back(row.second);
    }
    std::set<std::string> seen;
    while (!pending.empty()) {
      const std::string header = pending.back();
      pending.pop_back();
      const auto folder = std::find(layers.order.begin(), layers.order.end(), firstSegment(header));
      if (folder == layers.order.end() || (int)(folder - layers.order.begin()) <= object.rank) continue;
      std::string text;
      if (!seen.insert(header).second || !testReadFile((root / header).string(), &text)) continue;
      addHeaderDecls(text, &cover[member]);
      std::istringstream in(text);
      std::string line;
      while (std::getline(in, line)) {
        const std::string to = includedQuotedPath(line);
        if (!to.empty()) pending.push_back(to);
      }
    }
  }
  return cover;
}

// The rows of the engine section's table of calls up a layer: a quoted symbol
// name, then the bare name of the folder that defines it.
std::map<std::string, std::string> parseEngineCalls(const std::string& readme, const std::vector<std::string>& order) {
  std::map<std::string, std::string> calls;
  std::istringstream in(engineSection(readme));
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> cells = tableCells(line);
    if (cells.size() < 2 || std::find(order.begin(), order.end(), cells[1]) == order.end()) continue;
    const std::string name = quotedSymbol(cells[0]);
    if (!name.empty()) calls[name] = cells[1];
  }
  return calls;
}

// Every upward use that no listed include covers and no call row names, every
// call row whose folder is not the definer's, and every call row no uncovered
// use needs.
std::vector<std::string> checkEngineLinks(const std::vector<linkSymbol>& symbols,
                                          const std::vector<std::string>& order,
                                          const std::map<std::string, headerDecls>& cover,
                                          const std::map<std::string, std::string>& calls) {
  std::vector<std::string> faults;
  std::set<std::string> reported, used;
  for (const upwardUse& up : upwardUses(symbols)) {
    const linkSymbol& s = *up.use;
    const auto decls = cover.find(s.object);
    if (decls != cover.end() && declares(decls->second, s.name)) continue;
    const std::string base = symbolBaseName(s.name);
    const auto call = calls.find(base);
    if (call != calls.end()) {
      used.insert(base);
      if (call->second != order[up.definer] && reported.insert(base).second)
        faults.push_back(base + ": listed as a call up to " + call->second + ", but " + order[up.definer] +
                         " defines it");
    } else if (reported.insert(s.object + " " + s.name).second) {
      faults.push_back(order[s.layer] + "/" + s.object + " uses " + s.name + " of " + order[up.definer] +
                       " through no listed include, and the README lists no such call up a layer");
    }
  }
  for (const auto& call : calls) {
    if (!used.count(call.first)) faults.push_back(call.first + ": call up a layer matches no uncovered use");
  }
  return faults;
}

TEST(KelvoLayers, EngineLibraryCallsUpOnlyAsDocumented) {
  std::string readme;
  ASSERT_TRUE(testReadFile(testSourcePath("README.md"), &readme));
  const fs::path root = testSourcePath("engine/code");
  const engineLayers layers = parseEngineLayers(readme);
  ASSERT_FALSE(layers.order.empty());
  std::vector<std::string> faults;
  const auto objects = engineObjects(root, layers.order, &faults);
  std::map<std::string, int> ranks;
  for (const auto& [member, object] : objects) ranks[member] = object.rank;
  std::vector<linkSymbol> symbols;
  std::string error;
  ASSERT_TRUE(readArchiveSymbols(KELVO_ENGINE_LIBRARY, ranks, &symbols, &error)) << error;
  // Every object of the tree is in the library, or the names went wrong.
  std::set<std::string> read;
  for (const linkSymbol& s : symbols) read.insert(s.object);
  for (const auto& [member, object] : objects) EXPECT_TRUE(read.count(member)) << object.path;
  const auto more =
      checkEngineLinks(symbols, layers.order, engineLinkCover(root, layers, objects), parseEngineCalls(readme, layers.order));
  faults.insert(faults.end(), more.begin(), more.end());
  EXPECT_TRUE(faults.empty()) << joined(faults);
}

// A small engine tree of three folders: core/a.cpp includes ui/b.h under a
// listed exception, base/e.cpp includes nothing from above, ui/f.cpp is on
// top. Each case is one object using one symbol another folder defines.
struct engineLinkCase {
  const char* user;     // source path of the using object
  const char* symbol;   // demangled
  const char* definer;  // folder
  const char* call;     // folder cell of a call row for the symbol; "" no row
  bool fault;
};

class EngineLinksFixture : public ::testing::TestWithParam<engineLinkCase> {};

TEST_P(EngineLinksFixture, JudgesOneCall) {
  const engineLinkCase& c = GetParam();
  const fs::path root = testMakeTempDir("enginelinks");
  for (const char* folder : {"base", "core", "ui"}) fs::create_directories(root / folder);
  const std::pair<const char*, const char*> files[] = {
      {"core/a.cpp", "#include \"ui/b.h\"\n"},
      {"base/e.cpp", "void uiDraw(int x);\n"},
      {"ui/f.cpp", "#include \"core/d.h\"\n"},
      {"ui/b.h",
       "#include \"ui/c.h\"\n#include \"core/d.h\"\nstruct uiBox {\n  void draw();\n};\n"
       "extern int g_ui;\nvoid uiDraw(int x);\n// uiNote() is told of here only\n"},
      {"ui/c.h", "void uiDeep();\n"},
      {"core/d.h", "void uiLow();\nvoid coreRun();\n"}};
  for (const auto& [path, text] : files) ASSERT_TRUE(testWriteFile((root / path).string(), text));
  std::string readme = "## The engine's layers\n\n    base  <-  core  <-  ui\n\n| from | to | reason |\n|---|---|---|\n"
                       "| `core/a.cpp` | `ui/b.h` | why |\n\n| symbol | defined in | reason |\n|---|---|---|\n";
  if (*c.call) readme += std::string("| `") + symbolBaseName(c.symbol) + "` | " + c.call + " | why, in `ui/b.h` |\n";
  readme += "\n## Later\n\n| `uiLow` | ui | another section's table |\n";
  const engineLayers layers = parseEngineLayers(readme);
  ASSERT_TRUE(checkEngineLayers(root, readme).empty()) << joined(checkEngineLayers(root, readme));
  std::vector<std::string> faults;
  const auto objects = engineObjects(root, layers.order, &faults);
  const std::string user = fs::path(c.user).filename().string() + ".o";
  const int definer = (int)(std::find(layers.order.begin(), layers.order.end(), c.definer) - layers.order.begin());
  const std::vector<linkSymbol> symbols = {{definer, true, c.symbol, "definer.cpp.o"},
                                           {objects.at(user).rank, false, c.symbol, user}};
  const auto more = checkEngineLinks(symbols, layers.order, engineLinkCover(root, layers, objects),
                                     parseEngineCalls(readme, layers.order));
  faults.insert(faults.end(), more.begin(), more.end());
  EXPECT_EQ(!faults.empty(), c.fault) << c.user << " -> " << c.symbol << "\n" << joined(faults);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, EngineLinksFixture,
    ::testing::Values(
        // Through the listed header, or a higher header it brings in.
        engineLinkCase{"core/a.cpp", "uiDraw(int)", "ui", "", false},
        engineLinkCase{"core/a.cpp", "uiDeep()", "ui", "", false},
        engineLinkCase{"core/a.cpp", "g_ui", "ui", "", false},
        engineLinkCase{"core/a.cpp", "uiBox::draw()", "ui", "", false},
        engineLinkCase{"core/a.cpp", "otherBox::draw()", "ui", "", true},
        engineLinkCase{"core/a.cpp", "vtable for uiBox", "ui", "", false},
        // A name only in a comment is not a declaration.
        engineLinkCase{"core/a.cpp", "uiNote()", "ui", "", true},
        // A lower header's own declaration of a higher function hides the call.
        engineLinkCase{"core/a.cpp", "uiLow()", "ui", "", true},
        engineLinkCase{"core/a.cpp", "uiLow()", "ui", "ui", false},
        engineLinkCase{"core/a.cpp", "uiLow()", "ui", "core", true},
        // A hand declaration in a file with no listed include.
        engineLinkCase{"base/e.cpp", "uiDraw(int)", "ui", "", true},
        engineLinkCase{"base/e.cpp", "uiDraw(int)", "ui", "ui", false},
        engineLinkCase{"base/e.cpp", "coreRun()", "core", "", true},
        // Down a folder or within one needs nothing.
        engineLinkCase{"ui/f.cpp", "coreRun()", "core", "", false},
        engineLinkCase{"core/a.cpp", "coreRun()", "core", "", false},
        // A row no use needs is stale.
        engineLinkCase{"core/a.cpp", "uiDraw(int)", "ui", "ui", true},
        engineLinkCase{"ui/f.cpp", "coreRun()", "core", "core", true}));

}  // namespace
