// kelvo-levels: inspects level map files.
//
//   kelvo-levels dump FILE   one line per map record of FILE, in order; exits 0
//                            only when every record was accepted
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "puzzle/kelvoMap.h"
#include "puzzle/kelvoTiles.h"

static int usage() {
  fprintf(stderr, "usage: kelvo-levels dump FILE\n");
  return 2;
}

// True when nothing but white space (or the zero byte that ends loaded data)
// is left.
static bool atEnd(std::istream& stream) {
  stream >> std::ws;
  int c = stream.peek();
  return c == std::char_traits<char>::eof() || c == 0;
}

static int dump(const char* path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    fprintf(stderr, "kelvo-levels: cannot open %s\n", path);
    return 1;
  }
  std::stringstream text;
  text << file.rdbuf();
  std::string data = text.str();
  memstreambuf buffer(data.data(), data.size());
  std::istream stream(&buffer);

  int index = 0;
  while (!atEnd(stream)) {
    const char* reason = nullptr;
    // A fresh record each time, so a record without a solution shows par 0
    // rather than the previous record's.
    kelvoMap map;
    map.allocTiles();
    map.reset();
    if (!map.loadMapFromStream(stream, &reason)) {
      printf("%d: rejected: %s\n", index, reason ? reason : "unknown");
      return 1;
    }
    map.countCrystals();
    printf("%d: size %dx%d layers %d par %d crystals %d heroes %d jewel %s\n", index, map.getWidth(),
           map.getHeight(), map.getNumLayers(), map.getPar(), map.getNumCrystals(), map.countTiles(KELVOOBJ_HERO),
           map.hasJewel() ? "yes" : "no");
    ++index;
  }
  printf("%d records\n", index);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "dump") == 0) return dump(argv[2]);
  return usage();
}
