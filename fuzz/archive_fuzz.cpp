// Arbitrary bytes as the game's data archive (a ZIP of scrambled entries),
// mounted and read the way the game reads it: the file is put on the search
// path through the file layer (PhysicsFS), every entry it lists is read back
// whole with fileLoad, and the archive is taken off the path again. The same
// bytes also go through the project's own archive reader (packing tool, checks).
#include <physfs.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/debug.h"
#include "file/archive.h"
#include "file/file.h"
#include "fuzz_support.h"

using fuzzSupport::check;

static void quiet(const char*) {}

static const int MAX_ENTRIES = 64;

// A damaged header may claim gigabytes. Neither reader may allocate what it
// claims before the packed bytes could produce it (deflate at best 1,032 to 1,
// a few megabytes for any input here), so a large allocation is a fault:
// libFuzzer stops on one this size, unless a flag given asks otherwise.
static char s_mallocLimit[] = "-malloc_limit_mb=256";

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static std::vector<char*> args;
  args.assign(*argv, *argv + *argc);
  // Ahead of the given flags: a later flag overrides an earlier one.
  args.insert(args.begin() + (args.empty() ? 0 : 1), s_mallocLimit);
  args.push_back(nullptr);
  *argc = (int)args.size() - 1;
  *argv = args.data();
  return 0;
}

static void readTree(const std::string& folder, int depth, int* budget) {
  if (depth > 8) return;
  char** names = PHYSFS_enumerateFiles(folder.c_str());
  if (!names) return;
  for (char** name = names; *name && *budget > 0; ++name) {
    --*budget;
    const std::string path = folder.empty() ? *name : folder + "/" + *name;
    PHYSFS_Stat st;
    if (!PHYSFS_stat(path.c_str(), &st)) continue;
    if (st.filetype == PHYSFS_FILETYPE_DIRECTORY) {
      readTree(path, depth + 1, budget);
    } else if (st.filetype == PHYSFS_FILETYPE_REGULAR) {
      check(fileExists(path.c_str()));
      if (fileHandle* handle = fileLoad(path.c_str())) {
        check(fileGetDataSize(handle) == handle->fileLength + 1);
        check(fileGetData(handle)[handle->fileLength] == 0);
        fileClose(handle);
      }
    }
  }
  PHYSFS_freeList(names);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string archivePath;
  if (archivePath.empty()) {
    engineSetDebugOutput(quiet);
    memInit();
    check(fileInit(nullptr));
    fileSetup();
    archivePath = fuzzSupport::tempDir() + "/data.zip";
  }
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  std::vector<archiveEntry> entries;
  std::string error;
  if (archiveParse(bytes, &entries, &error)) {
    // Entries the builder accepts (it refuses names that are not safe
    // relative paths) must come back from what it builds exactly as they are.
    std::string rebuilt;
    if (archiveBuild(entries, &rebuilt, &error)) {
      std::vector<archiveEntry> again;
      check(archiveParse(rebuilt, &again, &error));
      check(again.size() == entries.size());
      for (size_t i = 0; i < again.size(); ++i) {
        check(again[i].name == entries[i].name && again[i].data == entries[i].data);
      }
    }
  }

  if (!fuzzSupport::writeFile(archivePath, data, size)) return 0;
  if (fileAddSearchPath(archivePath.c_str())) {
    int budget = MAX_ENTRIES;
    readTree("", 0, &budget);
    check(fileRemoveSearchPath(archivePath.c_str()));
  }
  return 0;
}
