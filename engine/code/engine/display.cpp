// The settings file, the video-mode lists, the chain from a mode to a screen size,
// a logical layout size and a render rotation, the window-mode switch, the device
// types, the fixed platform answers and the path helpers.
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <tinyxml.h>

#include "engine/engine.h"
#include "file/file.h"
#include "input/input.h"
#include "platform/platform.h"
#include "render/rl.h"
#include "util/lang.h"
#include "util/xml_util.h"

// Indexed by aspectRatioIndex. The settings file stores the pair, and loading maps it back to the
// matching row, or to 0 (16:9) when none matches.
const int ENGINE_ASPECT_RATIOS[ENGINE_NUM_ASPECT_RATIOS][2] = {{16, 9}, {16, 10}, {4, 3}};

// The settings file as last read or written (emptied before each).
static TiXmlDocument configDocument;

// =============================================================================
// Settings file
// =============================================================================

// Reads an integer attribute of the settings element. A missing attribute gives 0
// quietly; text that is not a whole number, or one outside [minValue, maxValue],
// gives 0 with a log line, so a damaged file can never produce an absurd window.
static int engineReadConfigInt(const TiXmlElement* settings, const char* name, long minValue, long maxValue) {
  const char* text = settings->Attribute(name);
  if (!text) return 0;
  // errno is cleared first, so an ERANGE seen below can only come from this strtol.
  errno = 0;
  char* end = nullptr;
  long value = strtol(text, &end, 10);
  while (end && (*end == ' ' || *end == '\t')) end++;
  // end == text catches text with no digits at all, such as "" or "wide".
  if (end == text || !end || *end != 0 || errno == ERANGE || value < minValue || value > maxValue) {
    engineLog("Settings file: %s=\"%.32s\" is not usable, ignored\n", name, text);
    return 0;
  }
  // The cast keeps the value because the caller's bounds lie within int.
  return (int)value;
}

// The frame cap is on unless the file says "false", the one text the game
// writes for it. The settings file's usual bool form takes any text without
// "true" for false, and would turn the cap off for a "1".
static bool engineReadConfigFrameCap(const TiXmlElement* settings) {
  const char* text = settings->Attribute("frameCap");
  // A missing attribute leaves the cap on.
  if (!text || strcmp(text, "true") == 0) return true;
  if (strcmp(text, "false") == 0) return false;
  engineLog("Settings file: frameCap=\"%.32s\" is not usable, ignored\n", text);
  return true;
}

void engineLoadConfig() {
  // When the application manages the window, the settings file is neither read nor written;
  // engineSaveConfig returns early for the same reason.
  if (g_engine.appManagesWindow) return;
  TiXmlDocument& doc = configDocument;
  doc.Clear();
  // The defaults are set before anything is read, so every early return below keeps them:
  // windowed, no size, 16:9, frame cap on.
  g_engine.configFullscreen = false;
  g_engine.configWidth = g_engine.configHeight = 0;
  g_engine.aspectRatioIndex = 0;
  g_engine.configFrameCap = true;

  const char* name = engineGetConfigFileName();
  if (!xmlLoadFile(&doc, name, TIXML_DEFAULT_ENCODING, ENGINE_MAX_CONFIG_LENGTH)) {
    // No file, or an empty one: the defaults, quietly. One that holds something
    // and cannot be read (too large for a settings file) is told.
    struct stat st;
    if (stat(name, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
      engineLog("Settings file %s cannot be read (%s), using the defaults\n", name, fileGetLastError());
    }
    return;
  }
  if (doc.Error()) {
    engineLog("Settings file %s is not valid XML (%s), using the defaults\n", name, xmlErrorText(&doc).c_str());
    return;
  }
  // Only the first settings element is read.
  const TiXmlElement* settings = doc.FirstChildElement("settings");
  if (!settings) {
    engineLog("Settings file %s has no settings element, using the defaults\n", engineGetConfigFileName());
    return;
  }

  g_engine.configFullscreen = xmlGetBoolAttribute(settings, "fullscreen", false);
  g_engine.configFrameCap = engineReadConfigFrameCap(settings);
  // A lower bound of 0 lets width="0" through; the check below then treats it as no size.
  int width = engineReadConfigInt(settings, "width", 0, ENGINE_MAX_CONFIG_SIZE);
  int height = engineReadConfigInt(settings, "height", 0, ENGINE_MAX_CONFIG_SIZE);
  // Half a size is no size: both or neither.
  if (width > 0 && height > 0) {
    g_engine.configWidth = width;
    g_engine.configHeight = height;
  }

  // Any int is accepted because the pair matters only if it matches a table row. An unknown pair
  // such as 21:9 falls back to index 0.
  int ratioWidth = engineReadConfigInt(settings, "aspectRatioWidth", INT_MIN, INT_MAX);
  int ratioHeight = engineReadConfigInt(settings, "aspectRatioHeight", INT_MIN, INT_MAX);
  g_engine.aspectRatioIndex = 0;
  // The rows are distinct, so at most one matches and the loop needs no break.
  for (int i = 0; i < ENGINE_NUM_ASPECT_RATIOS; i++) {
    if (ENGINE_ASPECT_RATIOS[i][0] == ratioWidth && ENGINE_ASPECT_RATIOS[i][1] == ratioHeight) {
      g_engine.aspectRatioIndex = i;
    }
  }
}

bool engineSaveConfig() {
  if (g_engine.appManagesWindow) return true;
  TiXmlDocument& doc = configDocument;
  doc.Clear();
  // engineGetAspectRatio keeps the index within the table, so a stray value writes 16:9 instead of
  // reading past the rows.
  int ratio = engineGetAspectRatio();
  TiXmlElement settings("settings");
  settings.SetAttribute("fullscreen", engineIsFullscreen() ? "true" : "false");
  // The saved size is the screen size in use now, not configWidth/configHeight as loaded.
  settings.SetAttribute("width", g_engine.screenWidth);
  settings.SetAttribute("height", g_engine.screenHeight);
  settings.SetAttribute("aspectRatioWidth", ENGINE_ASPECT_RATIOS[ratio][0]);
  settings.SetAttribute("aspectRatioHeight", ENGINE_ASPECT_RATIOS[ratio][1]);
  // Only a cap turned off is written: the file keeps its usual shape otherwise.
  if (!g_engine.configFrameCap) settings.SetAttribute("frameCap", "false");
  doc.InsertEndChild(settings);

  // Written beside the real file and renamed over it once it is whole, so a full
  // disk or a stop half-way through keeps the settings the player had.
  // (TinyXML's own SaveFile does not notice a write that fails at the close.)
  TiXmlPrinter printer;
  doc.Accept(&printer);
  const char* name = engineGetConfigFileName();
  // For "config.txt" this is "config.txt.tmp", in the same directory.
  std::string temp = std::string(name) + ".tmp";
  std::string reason;
  if (!platformFileReplace(name, temp.c_str(), printer.CStr(), printer.Size(), &reason)) {
    engineLog("Could not write the settings file %s: %s\n", name, reason.c_str());
    return false;
  }
  return true;
}

// A relative name, so the file lives in the working directory.
const char* engineGetConfigFileName() { return "config.txt"; }

// =============================================================================
// Video modes
// =============================================================================

static std::vector<engineResolution>& engineModeList(bool fullscreen) {
  // Returns a reference into g_engine, so a refresh of the modes changes what callers holding it
  // see.
  return fullscreen ? g_engine.fullscreenModes : g_engine.windowedModes;
}

void engineRefreshVideoModes() { enginePlatformRefreshVideoModes(); }

int engineGetNumVideoModes(bool fullscreen) { return (int)engineModeList(fullscreen).size(); }

engineResolution engineGetVideoMode(bool fullscreen, int index) {
  const std::vector<engineResolution>& list = engineModeList(fullscreen);
  // An index outside the list gives a default engineResolution instead of reading past the list.
  if (index < 0 || index >= (int)list.size()) return engineResolution();
  return list[(size_t)index];
}

void engineSetVideoMode(bool fullscreen, int index) {
  const std::vector<engineResolution>& list = engineModeList(fullscreen);
  // A negative index selects the first mode. An index past the end, or an empty list, changes
  // nothing.
  if (index < 0) index = 0;
  if (index >= (int)list.size()) return;
  (fullscreen ? g_engine.currentFullscreenMode : g_engine.currentWindowedMode) = list[(size_t)index];
}

// Picks the mode that fits the desktop with the smallest shortfall in width plus height. On
// 1920x1080, 1600x900 (320+180 = 500) beats 1280x1024 (640+56 = 696). Ties keep the earlier mode,
// and 0 is returned when none fits.
int engineChooseBestVideoMode(bool fullscreen) {
  int desktopWidth = engineGetDesktopSizeX(fullscreen);
  int desktopHeight = engineGetDesktopSizeY(fullscreen);
  // An unknown desktop size gives the first mode.
  if (desktopWidth <= 0 || desktopHeight <= 0) return 0;
  const std::vector<engineResolution>& list = engineModeList(fullscreen);
  int best = 0;
  long bestDistance = LONG_MAX;
  for (size_t i = 0; i < list.size(); i++) {
    if (list[i].width > desktopWidth || list[i].height > desktopHeight) continue;
    long distance = (long)(desktopWidth - list[i].width) + (long)(desktopHeight - list[i].height);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = (int)i;
    }
  }
  return best;
}

// Finds the mode that holds width x height with the least excess by the same measure. Asking for
// 1000x700 from 1024x768 (24+68 = 92) and 1280x720 (280+20 = 300) gives 1024x768. An empty list
// gives 0.
int engineGetResolutionIndex(bool fullscreen, int width, int height) {
  const std::vector<engineResolution>& list = engineModeList(fullscreen);
  int best = -1;
  long bestDistance = LONG_MAX;
  // Every mode fits the display: when none holds the size asked for (a
  // settings file from a larger display), the largest comes nearest to it.
  int largest = 0;
  long largestArea = -1;
  for (size_t i = 0; i < list.size(); i++) {
    // The area is taken before the fit test, so the largest mode is tracked even when no mode
    // fits.
    const long area = (long)list[i].width * list[i].height;
    if (area > largestArea) {
      largestArea = area;
      largest = (int)i;
    }
    if (list[i].width < width || list[i].height < height) continue;
    long distance = (long)(list[i].width - width) + (long)(list[i].height - height);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = (int)i;
    }
  }
  return best >= 0 ? best : largest;
}

int engineGetCurrentVideoModeIndex(bool fullscreen) {
  const engineResolution& mode = fullscreen ? g_engine.currentFullscreenMode : g_engine.currentWindowedMode;
  return engineGetResolutionIndex(fullscreen, mode.width, mode.height);
}

int engineGetDesktopSizeX(bool fullscreen) { return enginePlatformGetSystemSizeX(fullscreen); }
int engineGetDesktopSizeY(bool fullscreen) { return enginePlatformGetSystemSizeY(fullscreen); }

int engineGetAspectRatio() {
  // The index is only ever set from the table, but it is written to the settings
  // file by index, so never trust it blindly.
  int index = g_engine.aspectRatioIndex;
  return (index >= 0 && index < ENGINE_NUM_ASPECT_RATIOS) ? index : 0;
}

void engineSetAspectRatio(int index) {
  // Indices outside the table are ignored and leave the ratio as it was.
  if (index >= 0 && index < ENGINE_NUM_ASPECT_RATIOS) g_engine.aspectRatioIndex = index;
}

int engineGetAspectRatioWidth(int index) {
  return (index >= 0 && index < ENGINE_NUM_ASPECT_RATIOS) ? ENGINE_ASPECT_RATIOS[index][0] : 0;
}

int engineGetAspectRatioHeight(int index) {
  return (index >= 0 && index < ENGINE_NUM_ASPECT_RATIOS) ? ENGINE_ASPECT_RATIOS[index][1] : 0;
}

// =============================================================================
// Screen, logical size and rotation
// =============================================================================

void engineSetResolution(const engineResolution& mode) {
  // With a portrait preference, a landscape mode is turned on its side: 1280x720 becomes a
  // 720x1280 screen and logical size.
  if (engineShouldSwapResolution(mode)) {
    engineSetScreenResolution(mode.height, mode.width);
    engineSetLogicalSize(mode.heightF, mode.widthF, g_engine.preferredOrientation);
  } else {
    engineSetScreenResolution(mode.width, mode.height);
    engineSetLogicalSize(mode.widthF, mode.heightF, g_engine.preferredOrientation);
  }
}

void engineSetScreenResolution(int width, int height) {
  rlRenderTarget* target = rlGetDefaultRenderTarget();
  if (target) {
    target->setPixelSize(width, height);
    target->setBufferSize(width, height);
  }
  g_engine.screenWidth = width;
  g_engine.screenHeight = height;
  g_engine.landscapeWidth = width > height ? width : height;
  g_engine.landscapeHeight = width > height ? height : width;
  engineLog("Setting screen resolution %d %d\n", width, height);
  // A landscape width under 1280 counts as a phone whatever the orientation: 1024x768 and 768x1024
  // both give ENGINE_DEVICE_PHONE.
  g_engine.targetDeviceType = g_engine.landscapeWidth < 1280 ? ENGINE_DEVICE_PHONE : ENGINE_DEVICE_PC;
  // The logical size is reset to the pixel size each time, so a caller that wants another logical
  // size, as engineSetResolution does, must set it afterwards.
  engineSetLogicalSize((float)width, (float)height, g_engine.preferredOrientation);
}

void engineSetLogicalSize(float width, float height, int orientation) {
  // Before a screen size is known the scales would divide by zero, so nothing changes.
  if (g_engine.screenWidth <= 0 || g_engine.screenHeight <= 0) return;
  // 0 stands for no preferred orientation and is treated as landscape.
  if (orientation == 0) orientation = ENGINE_ORIENTATION_LANDSCAPE;
  g_engine.orientation = orientation;
  engineLog("Setting logical Size %f %f\n", width, height);

  g_engine.logicalWidth = width;
  g_engine.logicalHeight = height;
  // The scale maps pixels to logical units: a logical width of 480 on a 960-pixel screen gives
  // 0.5.
  g_engine.logicalScaleX = width / (float)g_engine.screenWidth;
  g_engine.logicalScaleY = height / (float)g_engine.screenHeight;
  g_engine.renderRotation = 0;
  g_engine.renderRotationType = 0;
  rlRenderTarget* target = rlGetDefaultRenderTarget();
  if (target) target->setLogicalSize(width, height, 0);

  bool landscape = orientation == ENGINE_ORIENTATION_LANDSCAPE || orientation == ENGINE_ORIENTATION_LANDSCAPE_FLIPPED;
  // When the logical shape contradicts the orientation, width and height swap, and each scale
  // pairs a logical axis with the screen axis it now lies along. A 720x1280 size in landscape
  // becomes 1280x720, rotated 270 degrees (type 3). The flipped-landscape and portrait cases
  // rotate 90 degrees (type 1).
  if ((landscape && height > width) || (orientation == ENGINE_ORIENTATION_PORTRAIT && width > height)) {
    g_engine.logicalWidth = height;
    g_engine.logicalHeight = width;
    g_engine.logicalScaleX = height / (float)g_engine.screenHeight;
    g_engine.logicalScaleY = width / (float)g_engine.screenWidth;
    if (orientation == ENGINE_ORIENTATION_LANDSCAPE) {
      g_engine.renderRotation = 270;
      g_engine.renderRotationType = 3;
    } else {
      g_engine.renderRotation = 90;
      g_engine.renderRotationType = 1;
    }
    if (target) target->setLogicalSize(height, width, g_engine.renderRotationType);
    engineLog("Orientation doesn't fit width/height ratios. Setting render rotation to %f\n",
              (double)g_engine.renderRotation);
  } else if (orientation == ENGINE_ORIENTATION_LANDSCAPE_FLIPPED) {
    g_engine.renderRotation = 180;
    g_engine.renderRotationType = 2;
    if (target) target->setLogicalSize(width, height, 2);
  }

  // The inverse of the logical scale, converting logical units back to pixels.
  g_engine.pixelScaleX = 1.0f / g_engine.logicalScaleX;
  g_engine.pixelScaleY = 1.0f / g_engine.logicalScaleY;
  // The reference size follows the final logical shape: 480x320 for landscape or square, 320x480
  // for portrait.
  if (g_engine.logicalWidth >= g_engine.logicalHeight) {
    g_engine.referenceWidth = 480;
    g_engine.referenceHeight = 320;
  } else {
    g_engine.referenceWidth = 320;
    g_engine.referenceHeight = 480;
  }
}

bool engineShouldSwapResolution(const engineResolution& mode) {
  // Only a portrait preference with a wider-than-tall mode swaps; a square mode never does.
  return mode.height < mode.width && g_engine.preferredOrientation == ENGINE_ORIENTATION_PORTRAIT;
}

int engineGetRenderRotationType() { return g_engine.renderRotationType; }

bool engineIsSquareScreen() {
  const rlRenderTarget* target = rlGetActiveRenderTarget();
  // The active render target's logical size is used when there is one, otherwise g_engine's.
  float width = target ? target->getLogicalWidth() : g_engine.logicalWidth;
  float height = target ? target->getLogicalHeight() : g_engine.logicalHeight;
  if (height <= 0) return false;
  float ratio = width / height;
  // Within 10 percent of square: 1024x1000 (1.024) counts, 1280x1024 (1.25) does not.
  return ratio > 0.9f && ratio < 1.1f;
}

// =============================================================================
// Window kind
// =============================================================================

bool engineIsWindowed() { return enginePlatformIsWindowed(); }

bool engineCheckFullscreenToggle() {
  // Either Alt key counts. The toggle fires only on a new Return press while Alt is held.
  bool alt = inputIsKeyPressed(INPUT_KEY_LEFT_ALT) || inputIsKeyPressed(INPUT_KEY_RIGHT_ALT);
  if (!alt || !inputIsNewKeyPressed(INPUT_KEY_RETURN)) return false;
  // The game must not also see this Return as an accept.
  inputClearKeyPress(INPUT_KEY_RETURN);
  engineLog("Alt-Enter detected within input\n");
  // Flips the window kind: a windowed program goes fullscreen and a fullscreen one goes windowed.
  engineSwitchToFullscreen(engineIsWindowed());
  return true;
}

void engineSwitchToFullscreen(bool fullscreen) {
  if (g_engine.appManagesWindow) {
    engineLog("Resize not supported for manually managed windows (e.g. editor)\n");
    return;
  }
  // The new size may move the device type across the 1280 boundary, and listeners are told only
  // when it does.
  int previousTarget = g_engine.targetDeviceType;
  // The resolution is set before the window is resized, so the resize callback sees the new sizes.
  engineSetResolution(fullscreen ? g_engine.currentFullscreenMode : g_engine.currentWindowedMode);
  engineResizeWindow(fullscreen);
  if (g_engine.targetDeviceType != previousTarget) engineHandleEvent(ENGINE_EVENT_DEVICE_CHANGED, 0);
}

bool engineApplyVideoMode(bool fullscreen, int index, int aspectRatio) {
  const int n = engineGetNumVideoModes(fullscreen);
  // Only the top is checked here: a negative index means re-applying the remembered mode of that
  // kind.
  if (index >= n) {
    engineLog("Display mode %d is not listed (%d modes): keeping the present mode\n", index, n);
    return false;
  }
  const engineResolution wanted = index >= 0 ? engineGetVideoMode(fullscreen, index)
                                  : fullscreen ? g_engine.currentFullscreenMode
                                               : g_engine.currentWindowedMode;
  if (wanted.width <= 0 || wanted.height <= 0) {
    engineLog("No display mode to apply\n");
    return false;
  }
  // The prior state is kept so that a failed switch can restore both remembered modes, the aspect
  // ratio and the window kind.
  const bool wasFullscreen = engineIsFullscreen();
  const engineResolution previousFullscreen = g_engine.currentFullscreenMode;
  const engineResolution previousWindowed = g_engine.currentWindowedMode;
  const int previousAspect = engineGetAspectRatio();
  if (index >= 0) engineSetVideoMode(fullscreen, index);
  // The aspect ratio changes only for a fullscreen request.
  if (fullscreen) engineSetAspectRatio(aspectRatio);
  engineSwitchToFullscreen(fullscreen);
  // Success means the window is now of the kind asked for and has a positive screen size.
  if (engineIsFullscreen() == fullscreen && engineGetScreenSizeX() > 0 && engineGetScreenSizeY() > 0) return true;

  engineLog("The display mode %d x %d (%s) could not be set: going back\n", wanted.width, wanted.height,
            fullscreen ? "fullscreen" : "windowed");
  g_engine.currentFullscreenMode = previousFullscreen;
  g_engine.currentWindowedMode = previousWindowed;
  engineSetAspectRatio(previousAspect);
  // Switching back runs the same path for the previous window kind, with the restored modes.
  engineSwitchToFullscreen(wasFullscreen);
  return false;
}

void engineResizeWindow(bool fullscreen) {
  if (g_engine.appManagesWindow) {
    engineLog("Resize not supported for manually managed windows (e.g. editor)\n");
  } else {
    enginePlatformResizeWindow(fullscreen);
  }
  // The resize callback runs even for an application-managed window, so listeners can lay out
  // again either way.
  engineExecuteCallback(engineGetCallback(ENGINE_CB_RESIZE), nullptr);
}

// Takes a size reported from outside as the screen size without resizing the window.
void engineResized(int width, int height) {
  engineSetScreenResolution(width, height);
  engineExecuteCallback(engineGetCallback(ENGINE_CB_RESIZE), nullptr);
}

// =============================================================================
// Device types
// =============================================================================

int engineGetTargetDeviceType() { return g_engine.targetDeviceType; }
void engineSetTargetDeviceType(int type) { g_engine.targetDeviceType = type; }
int engineGetPlatformDeviceType() { return g_engine.platformDeviceType; }
void engineSetPlatformDeviceType(int type) { g_engine.platformDeviceType = type; }

bool engineIsPcOrTv() {
  // Uses the platform's device type, not the size-based target type set in
  // engineSetScreenResolution.
  return g_engine.platformDeviceType == ENGINE_DEVICE_PC || g_engine.platformDeviceType == ENGINE_DEVICE_TV;
}

const char* engineGetDeviceTypeName(int type) {
  switch (type) {
    case ENGINE_DEVICE_PHONE: return "phone";
    case ENGINE_DEVICE_TABLET: return "tablet";
    case ENGINE_DEVICE_PC: return "pc";
    case ENGINE_DEVICE_TV: return "tv";
    // Unknown types give an empty name.
    default: return "";
  }
}

// =============================================================================
// Paths and small services
// =============================================================================

const char* engineMakeAssetPath(const char* folder, const char* file) {
  return enginePlatformMakeAssetPath(folder, file);
}

const char* engineMakeAssetPathExt(const char* folder, const char* name, const char* extension) {
  // The joined name lives in one of engineFormat's eight rotating buffers, so it is handed
  // straight to the path call.
  return engineMakeAssetPath(folder, engineFormat("%s%s", name, extension));
}

// Save files are named as given, so they sit in the working directory.
const char* engineMakeSavePath(const char* name) { return name; }
bool engineCreateDirectory(const char* path) { return enginePlatformCreateDirectory(path); }
void engineShowCursor(bool show) { enginePlatformShowCursor(show); }
void engineClipCursor(bool clip) { enginePlatformClipCursor(clip); }
void engineSetCursorPosition(int x, int y) { enginePlatformSetCursorPosition(x, y); }
void engineShowMessageBox(const char* caption, const char* text) { enginePlatformShowMessageBox(caption, text); }

void engineShowMessageBoxOkCancel(const char* caption, const char* text) {
  enginePlatformShowMessageAsk(caption, text);
}

// =============================================================================
// Platform queries with fixed answers here
// =============================================================================

bool engineIsFullscreenDesktop() { return true; }
bool engineIsLowMemoryDevice() { return false; }
bool engineCanAdvance() { return true; }
bool engineCanDrawSystemText() { return false; }
void engineFontDrawSystemText(float, float, const char*, float, const vec4&) {}
bool engineShouldSwapButtons() { return false; }
// The locale names Traditional Chinese by its region (Taiwan, Hong Kong, Macau)
// or by its script tag ("zh-Hant", "zh_Hant_TW").
static bool displayIsTraditionalChinese(const char* locale) {
  // Only locales that start with "zh" are examined.
  if (strncmp(locale, "zh", 2) != 0) return false;
  static const char* const TAGS[] = {"TW", "HK", "MO", "Hant"};
  for (const char* tag : TAGS) {
    // The search starts after "zh", so at[-1] always lies within the string. A tag counts only
    // right after '_' or '-': "zh_TW", "zh-HK" and "zh-Hant" match, "zh_CN" does not.
    const char* at = strstr(locale + 2, tag);
    if (at && (at[-1] == '_' || at[-1] == '-')) return true;
  }
  return false;
}

int engineGetUserLanguage() {
  const char* locale = enginePlatformGetUserLocale();
  int language = langGetFromLocale(locale);
  // The locale's first two letters cannot tell the two Chinese tables apart.
  if (language == langGetFromName("chinese") && displayIsTraditionalChinese(locale))
    language = langGetFromName("taiwanese");
  return language;
}

bool engineReadUrl(const char*, std::string* result) {
  // No URL reading here: result is emptied and false is returned.
  if (result) result->clear();
  return false;
}

void engineSyncPageFlag(bool) {}
const char* engineGetProductName() { return ""; }
const char* engineGetProductVersion() { return ""; }
bool engineIsScoreSubmitBlocked() { return false; }
int engineGetSystemVariant() { return g_engine.systemVariant; }
