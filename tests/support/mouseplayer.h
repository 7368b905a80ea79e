// A player's mouse on the real game executable (xgame on the private X
// server of xsession): the pointer moves in relative steps, as a mouse moves
// it, and the left button is pressed and released. The player clicks the
// pages' buttons and plays each level's stored solution by swiping on the
// heroes.
//
// Where the buttons and the heroes are is learnt first from the same road
// played headless in this process (e2eDriver, same window size, same save):
// the page clicked and the button's centre, and for each level the cell of the
// hero of every move. The real game is then driven along that road; what it
// logs ("Page N", and "Level L: N moves, the board at rest") says when each
// step has been taken.
//
// Uneven frames: a stutter stops the game's process for a random moment now
// and then (SIGSTOP, SIGCONT), so several steps of the mouse reach it in one
// long frame, as on a machine that is busy or swapping.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "util/vector.h"
#include "xgame.h"

// One move of a stored solution, as a swipe on the screen.
struct mouseSwipe {
  int hero = 0;
  int direction = 0;  // KELVO_MOVE_*
  float x = 0, y = 0;  // the hero's cell centre, in window pixels
  float cell = 0;      // the width of a cell on the screen
  // The hero's cell centre once the board rests after the move (the last
  // move's is not known: the level ends with it).
  float toX = 0, toY = 0;
};

// How a level's swipes are made.
enum mouseSwipeStyle {
  MOUSE_SWIPE_ON_HERO,      // pressed on the hero's cell, released after the drag
  MOUSE_SWIPE_FROM_BEHIND,  // pressed a cell behind the hero (away from the move)
  MOUSE_SWIPE_HELD,         // pressed on the hero, held until the board is at rest
  // Pressed on the hero and dragged for half a second (20 pixels every 0.1 s),
  // as a finger makes it, then released: in relative steps, or by absolute
  // places as a touch screen, a tablet, a remote desktop or a virtual
  // machine's tablet pointer reports them (where the hand is, whatever the
  // game did to the cursor meanwhile).
  MOUSE_SWIPE_HALF_SECOND,
  MOUSE_SWIPE_HALF_SECOND_ABSOLUTE,
  // Pressed at the back of the hero's cell and held until the board is at
  // rest, with the cursor watched: a quick flick in relative steps and one
  // by absolute places in turn (the last swipe as on the hero). The game
  // pulls the cursor along with the sliding hero: a mouse goes on from the
  // pull, so its cursor must come to rest on the hero; a pointer that
  // reports absolute places is pulled no more once its report after a pull
  // has shown what it is, so its cursor must stay where the hand left it.
  MOUSE_SWIPE_PULL_WATCHED,
};

// One step of a road: a click on a page's button, or a level played.
struct mouseRoadStep {
  int page = 0;
  float x = 0, y = 0;  // the button's centre (a click), in window pixels
  int level = -1;      // >= 0: a level played on the game page
  std::vector<mouseSwipe> swipes;
  mouseSwipeStyle style = MOUSE_SWIPE_ON_HERO;
};

struct mouseRoad {
  std::vector<mouseRoadStep> steps;
  int levels() const;
};

// The road from the main menu through `levels` levels, as the game leads a
// player who clicks Play, the current chapter and stage, and Continue after
// each level; played headless in a copy of the run folder `folder` (with its
// saves) at the given window size. Fails with the reason.
::testing::AssertionResult mouseLearnRoad(const std::string& folder, int width, int height, int levels,
                                          mouseRoad* road);

// The profile of the run folder made to stand at `stage` (its first pane),
// every stage before it solved at par, as playing them would leave it. Run
// headless on the folder; its saves are written back there.
::testing::AssertionResult mouseSeedProgress(const std::string& folder, int width, int height, int stage);

// What the game saved in the run folder for each level of the road (its move
// count) is the level's par (its stored solution's length).
::testing::AssertionResult mouseSavedAtPar(const std::string& folder, const mouseRoad& road);

// Stops and resumes a process at random moments while alive.
class mouseStutter {
 public:
  mouseStutter(pid_t pid, unsigned seed);
  ~mouseStutter();
  mouseStutter(const mouseStutter&) = delete;
  mouseStutter& operator=(const mouseStutter&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class mousePlayer {
 public:
  explicit mousePlayer(xgameRun& run) : run_(run) {}

  // The game's window is found (and the pointer's acceleration turned off, so
  // a step of n pixels moves the pointer n pixels).
  ::testing::AssertionResult begin();

  // The pointer moved to a point of the window in relative steps.
  void moveTo(float x, float y);
  // Relative steps along (dx, dy) in `steps` equal parts, `gapMs` apart.
  void drag(float dx, float dy, int steps, int gapMs);
  void press();
  void release();
  // A click on a point of the window, held a moment.
  void click(float x, float y);

  // Waits for "Page <page>" in the log after the current position.
  ::testing::AssertionResult waitPage(int page, double seconds);
  // Clicks the point until the log shows the next page (a page in its
  // transition takes no input).
  ::testing::AssertionResult clickUntilNextPage(float x, float y, double seconds);
  // Waits for the next "Level L: N moves, the board at rest" and gives N.
  ::testing::AssertionResult waitRest(int level, int* moves, double seconds);

  // A swipe: pressed, dragged 100 pixels in the move's direction (in four
  // quick steps, or as the style says), released; a held one is released only
  // once the board is at rest again (and gives the count it rested at).
  void swipe(const mouseSwipe& s, mouseSwipeStyle style);
  ::testing::AssertionResult swipeHeld(const mouseSwipe& s, int level, int* movesAtRest);
  // A swipe of MOUSE_SWIPE_PULL_WATCHED, relative or absolute; fails when
  // the cursor is not where the device leaves it once the board rests.
  ::testing::AssertionResult swipeWatchingThePull(const mouseSwipe& s, bool absolute, int level, int* movesAtRest);

  // Plays the level's swipes from the board at rest with no moves: after
  // each swipe the board rests at one move more, and the last one ends the
  // level (the level-complete page).
  ::testing::AssertionResult playLevel(const mouseRoadStep& step);
  // Drives the game along the road, from the main menu on.
  ::testing::AssertionResult playRoad(const mouseRoad& road);

  size_t at = 0;      // the log read so far
  int lastPage = -1;  // the last page the log showed
  xsessionWindow window;

 private:
  xgameRun& run_;
};

// KELVO_MOVE_* as a unit step on the screen.
void mouseMoveVector(int direction, float* dx, float* dy);

// Where the clue box of a stage's first level lies, read from a headless run
// in a window of the given size: the level, and the box (its rub surface) in
// window pixels. The level is -1 when the clue did not open.
struct mouseClueLayout {
  int level = -1;
  vec4 box;
};
mouseClueLayout mouseReadClueLayout(int width, int height, int stage);
