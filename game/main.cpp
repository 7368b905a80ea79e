// The game's entry point: run from the executable's own folder, so the game finds
// and writes its files beside itself, and hand the game's configuration to the engine.
#include <unistd.h>

#include <climits>
#include <string>

#include "engine/engine.h"
#include "platform/platform.h"
#include "puzzle/app/kelvo.h"

int main(int, char** argv) {
  enginePlatformPreferHugePages(argv);
  char exe[PATH_MAX];
  ssize_t len = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  if (len > 0) {
    std::string dir(exe, (size_t)len);
    dir.resize(dir.find_last_of('/') + 1);
    if (chdir(dir.c_str()) != 0) return 1;
  }
  enginePlatformUseBackend(platformGetSdlBackend());
  return engineRunMain(kelvoConfigureApp);
}
