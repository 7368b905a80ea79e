// kelvo-assets: writes the game's whole asset tree from the game's own tables.
//
//   kelvo-assets OUTDIR [--icon FILE.ico] [--contact-sheet FILE.png]
//
// Writes OUTDIR/assets/... (textures, fonts, audio, strings, store settings,
// shaders, level files) with paths exactly as the game asks for them; the
// caller packs that tree into the archive. Run it from the repository root:
// the authored data files are read from ./data. The same inputs always give
// byte-identical files.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "assets.h"
#include "engine/engine.h"

namespace fs = std::filesystem;

// Part of the tool is written alongside; until then these keep it linking.
__attribute__((weak)) bool assetsWriteFonts(const std::string& assetsDir) {
  (void)assetsDir;
  fprintf(stderr, "kelvo-assets: fonts are not built into this tool\n");
  return true;
}

__attribute__((weak)) bool assetsWriteAudio(const std::string& assetsDir) {
  (void)assetsDir;
  fprintf(stderr, "kelvo-assets: audio is not built into this tool\n");
  return true;
}

bool assetsMakeParentDirs(const std::string& path) {
  fs::path parent = fs::path(path).parent_path();
  if (parent.empty()) return true;
  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec) {
    fprintf(stderr, "kelvo-assets: cannot create %s: %s\n", parent.c_str(), ec.message().c_str());
    return false;
  }
  return true;
}

static bool mainCopy(const fs::path& from, const std::string& to, bool required) {
  std::error_code ec;
  if (!fs::exists(from, ec)) {
    if (required) fprintf(stderr, "kelvo-assets: missing %s\n", from.c_str());
    return !required;
  }
  if (!assetsMakeParentDirs(to)) return false;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    fprintf(stderr, "kelvo-assets: cannot copy %s: %s\n", from.c_str(), ec.message().c_str());
    return false;
  }
  return true;
}

// Every file in a folder with the given extension ("" for any), sorted by name.
static std::vector<fs::path> mainListFiles(const fs::path& dir, const char* ext) {
  std::vector<fs::path> out;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return out;
  for (const fs::directory_entry& e : fs::directory_iterator(dir, ec))
    if (e.is_regular_file() && (!*ext || e.path().extension() == ext)) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

static bool mainCopyData(const std::string& assetsDir) {
  bool ok = true;
  ok = mainCopy("data/strings/strings.xml", assetsDir + "/data/strings/strings.xml", true) && ok;
  ok = mainCopy("data/store/store.xml", assetsDir + "/data/store/store.xml", true) && ok;
  for (const fs::path& p : mainListFiles("data/shaders/opengl", ""))
    ok = mainCopy(p, assetsDir + "/data/shaders/opengl/" + p.filename().string(), true) && ok;
  for (const fs::path& p : mainListFiles("data/levels", ".txt"))
    ok = mainCopy(p, assetsDir + "/" + p.filename().string(), true) && ok;
  return ok;
}

static int mainUsage() {
  fprintf(stderr, "usage: kelvo-assets OUTDIR [--icon FILE.ico] [--contact-sheet FILE.png]\n");
  return 2;
}

int main(int argc, char** argv) {
  if (argc < 2 || argv[1][0] == '-') return mainUsage();
  const std::string outDir = argv[1];
  std::string iconPath, sheetPath;
  for (int i = 2; i < argc; i++) {
    if (strcmp(argv[i], "--icon") == 0 && i + 1 < argc) iconPath = argv[++i];
    else if (strcmp(argv[i], "--contact-sheet") == 0 && i + 1 < argc) sheetPath = argv[++i];
    else return mainUsage();
  }
  const auto start = std::chrono::steady_clock::now();
  const std::string assetsDir = outDir + "/assets";
  std::error_code ec;
  // Start from an empty tree so a file dropped from the tables never lingers.
  fs::remove_all(assetsDir, ec);
  fs::create_directories(assetsDir, ec);
  if (ec) {
    fprintf(stderr, "kelvo-assets: cannot create %s: %s\n", assetsDir.c_str(), ec.message().c_str());
    return 1;
  }

  unsigned cores = std::thread::hardware_concurrency();
  const int threads = cores == 0 ? 2 : (int)std::min(cores, 4u);

  // Sound encoding is the longest single job: it runs beside the textures.
  bool soundOk = false, fontOk = false;
  std::thread sounds([&]() { soundOk = assetsWriteAudio(assetsDir); });
  size_t texBytes = 0;
  std::vector<assetsImage> thumbs;
  bool ok = assetsWriteTextures(assetsDir, std::max(1, threads - 1), &texBytes, sheetPath.empty() ? nullptr : &thumbs);
  fontOk = assetsWriteFonts(assetsDir);
  sounds.join();
  ok = ok && soundOk && fontOk;
  ok = mainCopyData(assetsDir) && ok;
  if (!iconPath.empty()) ok = assetsWriteIcon(iconPath) && ok;
  if (!sheetPath.empty()) ok = assetsWriteContactSheet(sheetPath, assetsListTextures(), thumbs) && ok;

  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  printf("kelvo-assets: %zu texture files (%.1f MiB decoded); one run loads %.1f MiB of textures on a "
         "PC-class screen, %.1f MiB on a phone-class screen; %.1f s\n",
         assetsListTextures().size(), texBytes / 1048576.0, assetsDecodedBytes(ENGINE_DEVICE_PC) / 1048576.0,
         assetsDecodedBytes(ENGINE_DEVICE_PHONE) / 1048576.0, seconds);
  if (!ok) {
    fprintf(stderr, "kelvo-assets: failed\n");
    return 1;
  }
  return 0;
}
