// kelvo-pack: makes the game's data archive from a folder of assets, lists it,
// and unpacks it again (descrambled) to check what the game will read.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "file/archive.h"

static int packUsage() {
  fprintf(stderr,
          "usage:\n"
          "  kelvo-pack FOLDER ARCHIVE            pack FOLDER/assets into ARCHIVE\n"
          "  kelvo-pack --list ARCHIVE            list the files in ARCHIVE\n"
          "  kelvo-pack --extract ARCHIVE FOLDER  unpack ARCHIVE, descrambled, into FOLDER\n");
  return 2;
}

static int packFailed(const std::string& error) {
  fprintf(stderr, "kelvo-pack: %s\n", error.c_str());
  return 1;
}

int main(int argc, char** argv) {
  std::string error;
  if (argc == 3 && strcmp(argv[1], "--list") == 0) {
    std::vector<archiveEntry> entries;
    if (!archiveReadFile(argv[2], &entries, &error)) return packFailed(error);
    for (const archiveEntry& entry : entries) printf("%10zu  %s\n", entry.data.size(), archiveShowName(entry.name).c_str());
    return 0;
  }
  if (argc == 4 && strcmp(argv[1], "--extract") == 0) {
    if (!archiveExtract(argv[2], argv[3], &error)) return packFailed(error);
    return 0;
  }
  if (argc == 3 && argv[1][0] != '-') {
    if (!archivePackFolder(argv[1], argv[2], &error)) return packFailed(error);
    return 0;
  }
  return packUsage();
}
