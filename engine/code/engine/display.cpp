// The settings file, the video-mode lists, the window-mode switch and the path
// helpers.
#include <sys/stat.h>

#include <cerrno>

#include "engine/engine.h"
#include "platform/platform.h"

const int ENGINE_ASPECT_RATIOS[3][2] = {{16, 9}, {16, 10}, {4, 3}};

void engineLoadConfig() {}
void engineSaveConfig() {}
const char* engineGetConfigFileName() { return "config.txt"; }
void engineRefreshVideoModes() {}
bool engineIsWindowed() { return true; }
bool engineIsFullscreenDesktop() { return true; }
bool engineCheckFullscreenToggle() { return false; }
void engineResizeWindow(bool) { engineExecuteCallback(engineGetCallback(ENGINE_CB_RESIZE), nullptr); }

const char* engineMakeAssetPath(const char* folder, const char* file) {
  return engineFormat("assets/%s/%s", folder, file);
}

const char* engineMakeAssetPathExt(const char* folder, const char* name, const char* extension) {
  return engineMakeAssetPath(folder, engineFormat("%s%s", name, extension));
}

const char* engineMakeSavePath(const char* name) { return name; }

bool engineCreateDirectory(const char* path) {
  if (mkdir(path, 0755) != 0 && errno != EEXIST) engineLog("Could not create directory %s\n", path);
  return true;
}
