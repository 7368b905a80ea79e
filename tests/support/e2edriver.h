// The whole game in the test's own process, driven frame by frame.
//
// A run gets a fresh folder of its own (the generated archive linked in as
// resources/, a written config.txt, optionally seeded save files and a store.xml
// that is served before the archive's), then the game is started exactly as the
// executable starts it (kelvoConfigureApp, engineSetup) on one of two back ends:
//   E2E_HEADLESS  the headless platform, recording renderer, no X needed
//   E2E_SDL_GL    the SDL back end and real OpenGL (run under Xvfb)
// Both run fixed 16 ms frames on a fake clock, so a script plays the same way on
// every machine. Sounds go to a recording audio device on both.
//
// Nothing here changes the product: the game reads no command line or
// environment for it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "testsupport.h"

class kelvoGame;

enum e2eBackendKind { E2E_HEADLESS = 0, E2E_SDL_GL = 1 };

// Keyboard keys in the input layer's (DirectInput) numbering.
enum {
  E2E_KEY_ESCAPE = 1,
  E2E_KEY_R = 19,
  E2E_KEY_U = 22,
  E2E_KEY_RETURN = 28,
  E2E_KEY_Z = 44,
  E2E_KEY_X = 45,
  E2E_KEY_C = 46,
  E2E_KEY_SPACE = 57,
  E2E_KEY_UP = 200,
  E2E_KEY_LEFT = 203,
  E2E_KEY_RIGHT = 205,
  E2E_KEY_DOWN = 208,
};

#define E2E_FRAME_MS 16
// The first stage of the pack and its chapter (tier): where a new player starts.
#define E2E_FIRST_STAGE 88
#define E2E_FIRST_TIER 29

struct e2eOptions {
  e2eBackendKind backend = E2E_HEADLESS;
  int width = 1280, height = 720;
  bool fullscreen = false;
  // Empty: a fresh folder named after the running test. With keepFolder the
  // folder is used as it is (a restart on the same files).
  std::string folder;
  bool keepFolder = false;
  // A GL run rasterizes onto the window only the frames whose picture is
  // taken (screenshot); the others run every draw call of the game but leave
  // the window as it was. Set for a test that looks at the window by other means.
  bool drawEveryFrame = false;
  // Served as data/store/store.xml in place of the archive's copy when set.
  std::string storeXml;
  // Files written into savegame/ before the start: {name, bytes}.
  std::vector<std::pair<std::string, std::string>> saveFiles;
  // Run on the run's folder (an absolute path) once it is set up, just before
  // the game starts: for a folder the game must find in some state of its own.
  std::function<void(const std::string& folder)> prepare;
  // The system language the game sees. A first start in a language the game
  // does not offer opens the language page, so runs name one.
  std::string locale = "en_US";
};

// One page change as hook 0 saw it.
struct e2ePageEvent {
  int page;
  int slot;   // the toolkit's active slot during the change
  int frame;  // driver frame count
};

// An RGB picture, top row first.
struct e2eImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;

  bool empty() const { return rgb.empty(); }
  // Every pixel within `tolerance` of the first one in each channel.
  bool isUniform(int tolerance = 6) const;
  // The mean colour of the box of half size `radius` around (x, y) in pixels.
  bool meanColour(int x, int y, int radius, float out[3]) const;
  // Same, at a point given as fractions of the picture's size.
  bool meanColourAt(float fx, float fy, int radius, float out[3]) const;
  // Number of distinct colours after a coarse quantisation (a picture with a
  // real scene has many).
  int coarseColourCount() const;
};

// (r, g, b) of `colour` all within `tolerance` of the expected ones.
::testing::AssertionResult e2eColourNear(const float colour[3], float r, float g, float b, float tolerance);

class e2eDriver {
 public:
  e2eDriver();
  ~e2eDriver();  // stops a run still going (with its tear-down save)

  // Sets up the folder and starts the game; fails with the reason.
  ::testing::AssertionResult start(const e2eOptions& options = e2eOptions());
  bool running() const;
  const std::string& folder() const;
  e2eBackendKind backend() const;

  // ---- frames ----------------------------------------------------------------
  // Runs n frames of 16 ms (stops early when the game ended).
  void step(int frames = 1);
  void stepSeconds(float seconds);
  int frame() const;
  float simSeconds() const;
  // Runs frames until pred holds (checked before each frame) or maxSimSeconds passed.
  ::testing::AssertionResult waitUntil(const std::function<bool()>& pred, float maxSimSeconds = 30.0f,
                                       const char* what = "condition");
  // Until `page` is the current page (or the open overlay page), the page takes
  // input and no other page is leaving.
  ::testing::AssertionResult waitPage(int page, float maxSimSeconds = 30.0f);
  // Runs frames until pred holds, for work that other threads do in real time
  // (pictures decoding, saves writing): however many frames that takes, up to
  // a wall-clock bound far above what the slowest machine needs.
  ::testing::AssertionResult waitForBackground(const std::function<bool()>& pred, const char* what,
                                               double maxWallSeconds = TEST_BACKGROUND_WAIT_SECONDS);
  // Until the loading stages are done and the first page is live: the
  // stages wait for pictures decoded on worker threads.
  ::testing::AssertionResult waitLoaded(double maxWallSeconds = TEST_BACKGROUND_WAIT_SECONDS);
  // Starts the game and waits for the main menu to take input.
  ::testing::AssertionResult startOnMainMenu(const e2eOptions& options = e2eOptions());
  // Opens the first stage as the chapter tray does (its intro flies into the
  // first level on a first visit) and waits until that level takes moves.
  ::testing::AssertionResult playFirstLevel();

  // Runs fn inside the next frame's update, right after the game's own tick, as
  // a page's code would run (the toolkit's main slot active); then runs that frame.
  void inFrame(const std::function<void()>& fn);

  // ---- input -------------------------------------------------------------------
  // A key pressed and released between two frames; runs the one frame that reads it.
  void tapKey(int key);
  void keyDown(int key);  // held from the next frame on
  void keyUp(int key);
  // Presses and releases the pointer in the middle of the button's drawn hit
  // rectangle on the top page (the open popup or overlay page, else the current
  // page). Fails when the button is missing, hidden, disabled or not laid out.
  ::testing::AssertionResult click(int buttonId);
  ::testing::AssertionResult clickAt(float logicalX, float logicalY);
  // A press and release on a point of the screen that no button of the top page covers.
  ::testing::AssertionResult clickOutside();
  // Pointer primitives in logical units (each runs one frame).
  void pointerDown(float logicalX, float logicalY);
  void pointerMove(float logicalX, float logicalY);
  void pointerUp(float logicalX, float logicalY);
  // The centre of the button's drawn hit rectangle on the top page.
  ::testing::AssertionResult buttonCentre(int buttonId, float* x, float* y);

  // ---- play ------------------------------------------------------------------
  // Plays the current level's stored solution with the keyboard: each move once
  // the board settled; a move of another hero first selects it (next-hero key).
  // With lastMoveByPointer the last move is a pointer swipe from that hero
  // instead, released once the level is complete.
  ::testing::AssertionResult playSolution(bool lastMoveByPointer = false);
  // Plays the first `count` moves of the stored solution only.
  ::testing::AssertionResult playSolutionMoves(int count);
  // Plays moves of the hero shown now (KELVO_MOVE_* directions) with the
  // keyboard, each once the board settled.
  ::testing::AssertionResult playMoves(const std::vector<int>& directions);
  int solutionLength() const;  // of the current level, -1 without one

  // ---- observation -------------------------------------------------------------
  const std::vector<e2ePageEvent>& pageTrace() const;
  std::vector<int> pageTraceIds() const;
  void clearPageTrace();
  // Times sound `slot` was started since the start (or the last clear).
  int soundCount(int slot) const;
  void clearSoundCounts();
  // Whether the current top page takes input (as uiTakesInput would for it).
  bool topPageTakesInput() const;
  int topPage() const;
  std::string log() const;  // everything the engine logged during the run

  // ---- pictures (E2E_SDL_GL only) ---------------------------------------------------
  // Renders one more frame, reads its back buffer before the swap and writes
  // <build>/e2e-shots/<test>/<name>.png. Empty picture headless.
  e2eImage screenshot(const std::string& name);
  std::string shotPath(const std::string& name) const;

  // ---- end -------------------------------------------------------------------------
  // Closes the window as a user would: the tear-down saves. Returns the exit code.
  int stop();
  // Whether the game ended by itself (quit), and its exit code.
  bool exited() const;
  int exitCode() const;

 private:
  bool ended_ = false;
};

// A store.xml offering only the European languages: a system language such
// as Swedish is then not offered, and a first start opens the language page.
extern const char* const E2E_EUROPEAN_STORE_XML;

// The stored solution's moves of a level as (hero slot, direction) pairs.
std::vector<std::pair<int, int>> e2eSolutionOf(int level);
// The current game (the profile's current pane), or null.
kelvoGame* e2eCurrentGame();
// Marks every level of a stage but the current pane's won at par, each with
// its stored solution as the best run to replay, a move a second. Call it
// inside a frame.
void e2eWinOtherPanesWithReplays(int stage);
// What a run left in its folder: the game started headless on that folder as
// it is, `read` asked once the saves are loaded; -1 when it will not start.
int e2eReadSaved(const std::string& folder, const std::function<int()>& read);
// The lines of a run's log, from byte `from` on, that say something went wrong
// (a failed load, an assertion, a level that cannot be played), one per line.
std::string e2eErrorLinesSince(const std::string& log, size_t from);
