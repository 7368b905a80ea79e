#include "mouseplayer.h"

#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <utility>
#include <vector>

#include "e2edriver.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesChapters.h"
#include "puzzle/pages/kelvoPagesComplete.h"
#include "puzzle/pages/kelvoPagesHelp.h"
#include "puzzle/pages/kelvoPagesStage.h"
#include "puzzle/pages/kelvoPagesTray.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoGameRun.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoState.h"
#include "fx/rubReveal.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "puzzle/view/kelvoStage.h"
#include "puzzle/view/kelvoViewServices.h"
#include "testsupport.h"
#include "ui/ui.h"
#include "ui/uipopup.h"
#include "xsession.h"

namespace {

using clock_type = std::chrono::steady_clock;

const int PLAY_BUTTON = 0;  // main menu
// A swipe: 100 pixels in four quick steps.
const float SWIPE_LENGTH = 100.0f;
const int SWIPE_STEPS = 4;
const int SWIPE_GAP_MS = 25;
// A hand lets go a moment after the drag, not in the same instant.
const int SWIPE_RELEASE_MS = 120;
// A finger's drag: the same 100 pixels over half a second.
const int SLOW_SWIPE_STEPS = 5;
const int SLOW_SWIPE_GAP_MS = 100;

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

e2eOptions driverOptions(const std::string& folder, int width, int height) {
  e2eOptions options;
  options.folder = folder;
  options.keepFolder = true;
  options.width = width;
  options.height = height;
  options.fullscreen = false;
  return options;
}

// The next chapter position the game plays: the first stage of the tier not yet complete.
int nextTrayPosition(int tier) {
  for (int i = 0; i < kelvoGetTierNumStages(tier); ++i)
    if (!kelvoIsStageComplete(kelvoGetTierStage(tier, i))) return i;
  return 0;
}

bool boardTakesMoves() {
  kelvoGame* game = e2eCurrentGame();
  return game && game->getState() == KELVOGAME_STATE_PLAYING && kelvoRunIsSettled(game) &&
         uiGetCurrentPage() == KELVO_PAGE_GAME && !uiPopupIsOpen() && uiGetOutgoingPage() == 0;
}

// The level on the game page, played by its stored moves (given to the game
// directly), with where each move's hero stood on the screen.
::testing::AssertionResult learnLevel(e2eDriver& d, mouseRoadStep* step) {
  kelvoGame* game = e2eCurrentGame();
  if (!game) return ::testing::AssertionFailure() << "no game on the game page";
  step->level = game->getLevelId();
  const std::vector<std::pair<int, int>> moves = e2eSolutionOf(step->level);
  if (moves.empty()) return ::testing::AssertionFailure() << "level " << step->level << " has no stored solution";
  for (size_t i = 0; i < moves.size(); ++i) {
    ::testing::AssertionResult ready = d.waitUntil(boardTakesMoves, 60.0f, "a board at rest");
    if (!ready) return ready << " before move " << i << " of level " << step->level;
    game = e2eCurrentGame();
    if (i > 0) {
      mouseSwipe& before = step->swipes.back();
      const kelvoMovableObj* moved = game->getHeroObj(before.hero);
      if (!moved) return ::testing::AssertionFailure() << "level " << step->level << " move " << i - 1 << ": no hero";
      const vec2 to = game->getCellCentre(moved->x, moved->y);
      before.toX = to.x;
      before.toY = to.y;
    }
    const kelvoMovableObj* hero = game->getHeroObj(moves[i].first);
    if (!hero) return ::testing::AssertionFailure() << "level " << step->level << " move " << i << ": no hero";
    mouseSwipe swipe;
    swipe.hero = moves[i].first;
    swipe.direction = moves[i].second;
    const vec2 centre = game->getCellCentre(hero->x, hero->y);
    swipe.x = centre.x;
    swipe.y = centre.y;
    swipe.cell = kelvoGame::getBaseCellWidth();
    step->swipes.push_back(swipe);
    const int before = game->getNumMoves();
    d.inFrame([&] { game->forceMove(swipe.hero, swipe.direction); });
    ::testing::AssertionResult moved = d.waitUntil(
        [&] {
          kelvoGame* g = e2eCurrentGame();
          return uiGetCurrentPage() != KELVO_PAGE_GAME || (g && g->getNumMoves() > before);
        },
        10.0f, "the move to count");
    if (!moved) return moved << " (level " << step->level << " move " << i << ")";
  }
  return d.waitPage(KELVO_PAGE_LEVELCOMPLETE, 60.0f);
}

::testing::AssertionResult learnClick(e2eDriver& d, int button, mouseRoad* road) {
  mouseRoadStep step;
  step.page = d.topPage();
  ::testing::AssertionResult found = d.buttonCentre(button, &step.x, &step.y);
  if (!found) return found << " (page " << step.page << ")";
  road->steps.push_back(step);
  return d.click(button);
}

}  // namespace

int mouseRoad::levels() const {
  int n = 0;
  for (const mouseRoadStep& s : steps) n += s.level >= 0 ? 1 : 0;
  return n;
}

void mouseMoveVector(int direction, float* dx, float* dy) {
  static const float DX[] = {0, 1, 0, -1}, DY[] = {-1, 0, 1, 0};
  *dx = DX[direction & 3];
  *dy = DY[direction & 3];
}

// ---- learning the road headless ----------------------------------------------------------

::testing::AssertionResult mouseSeedProgress(const std::string& folder, int width, int height, int stage) {
  // The headless run writes a config and a log of its own into the folder:
  // the real game's are put back afterwards.
  std::string config;
  testReadFile(folder + "/config.txt", &config);
  struct restore {
    std::string folder, config;
    ~restore() {
      testWriteFile(folder + "/config.txt", config);
      std::error_code error;
      std::filesystem::remove(folder + "/vedevIzaro.log", error);
    }
  } putBack{folder, config};
  e2eDriver d;
  ::testing::AssertionResult started = d.start(driverOptions(folder, width, height));
  if (!started) return started;
  if (!d.waitLoaded() || !d.waitPage(KELVO_PAGE_MAINMENU)) return ::testing::AssertionFailure() << "no main menu";
  const int tier = kelvoGetStageTier(stage);
  d.inFrame([&] {
    kelvoProfile* p = g_currentProfile;
    for (int t = 0; t <= tier; ++t) {
      for (int i = 0; i < kelvoGetTierNumStages(t); ++i) {
        const int s = kelvoGetTierStage(t, i);
        if (t < tier || (t == tier && s < stage)) {
          p->stageUnlocked[s] = 1;
          for (int slot = 0; slot < 4; ++slot) {
            const int level = kelvoGetStageLevel(s, slot);
            p->levelUnlocked[level] = 1;
            p->levelsCompleted[level] = 2;
            p->levelScore[level] = g_mapLibrary.getPar(level);
            if (const kelvoMoveList* solution = g_levelMaps[level].getSolution()) p->replays[level].copyFrom(*solution);
          }
        }
      }
    }
    p->tierUnlocked[tier] = 1;
    // The chapter's box was uncovered when the player first came to it.
    p->tierRubbed[tier] = 1;
    p->stageUnlocked[stage] = 1;
    kelvoSetCurrentStage(stage);
    p->currentPane = 0;
    p->currentLevel = kelvoGetStageLevel(stage, 0);
  });
  d.stop();
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult mouseLearnRoad(const std::string& folder, int width, int height, int levels,
                                          mouseRoad* road) {
  road->steps.clear();
  // A fresh folder of its own with the same saves: the run folder stays as it is.
  e2eOptions options;
  options.width = width;
  options.height = height;
  options.fullscreen = false;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder + "/savegame", error)) {
    std::string bytes;
    if (!testReadFile(entry.path().string(), &bytes))
      return ::testing::AssertionFailure() << "cannot read " << entry.path();
    options.saveFiles.push_back({entry.path().filename().string(), bytes});
  }
  e2eDriver d;
  ::testing::AssertionResult started = d.start(options);
  if (!started) return started;
  if (!d.waitLoaded() || !d.waitPage(KELVO_PAGE_MAINMENU)) return ::testing::AssertionFailure() << "no main menu";
  for (int guard = 0; guard < 200 && road->levels() < levels; ++guard) {
    ::testing::AssertionResult settled = d.waitUntil(
        [&] { return uiGetOutgoingPage() == 0 && d.topPageTakesInput(); }, 60.0f, "a page taking input");
    if (!settled) return settled << " after page " << d.topPage();
    const kelvoProfile& p = *g_currentProfile;
    ::testing::AssertionResult done = ::testing::AssertionSuccess();
    switch (d.topPage()) {
      case KELVO_PAGE_MAINMENU: done = learnClick(d, PLAY_BUTTON, road); break;
      case KELVO_PAGE_CHAPTERSELECT:
        done = learnClick(d, KELVO_CHAPTER_CARD_BUTTON_BASE + kelvoChapterCardOfTier(p.currentTier), road);
        break;
      case KELVO_PAGE_CHAPTERTRAY:
        done = learnClick(d, KELVO_TRAY_BUTTON_STAGE + nextTrayPosition(p.currentTier), road);
        break;
      case KELVO_PAGE_STAGE: done = learnClick(d, KELVO_STAGE_PAGE_FIRST_PANE_BUTTON + (p.currentPane & 3), road); break;
      case KELVO_PAGE_GAME: {
        mouseRoadStep step;
        step.page = KELVO_PAGE_GAME;
        done = learnLevel(d, &step);
        road->steps.push_back(step);
        break;
      }
      case KELVO_PAGE_LEVELCOMPLETE:
      case KELVO_PAGE_STAGECOMPLETE: done = learnClick(d, KELVO_COMPLETE_BUTTON_CONTINUE, road); break;
      case KELVO_PAGE_CHAPTERTRAYNEXT: d.step(10); break;
      default: return ::testing::AssertionFailure() << "page " << d.topPage() << " is not on the road";
    }
    if (!done) return done;
  }
  d.stop();
  if (road->levels() < levels) return ::testing::AssertionFailure() << "the road ended after " << road->levels();
  return ::testing::AssertionSuccess();
}

// ---- uneven frames --------------------------------------------------------------------------

mouseStutter::mouseStutter(pid_t pid, unsigned seed) {
  thread_ = std::thread([this, pid, seed] {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> run(5, 60), stall(20, 160);
    while (!stop_) {
      sleepMs(run(random));
      if (stop_) break;
      kill(pid, SIGSTOP);
      sleepMs(stall(random));
      kill(pid, SIGCONT);
    }
    kill(pid, SIGCONT);
  });
}

mouseStutter::~mouseStutter() {
  stop_ = true;
  thread_.join();
}

// ---- the mouse --------------------------------------------------------------------------------

::testing::AssertionResult mousePlayer::begin() {
  window = run_.window();
  if (!window.viewable) return ::testing::AssertionFailure() << "the game's window is not shown";
  xsessionSetPointerAcceleration(1, 1, 0);
  return ::testing::AssertionSuccess();
}

void mousePlayer::moveTo(float x, float y) {
  const int tx = window.x + (int)std::lround(x), ty = window.y + (int)std::lround(y);
  for (int i = 0; i < 100; ++i) {
    int px = 0, py = 0;
    if (!xsessionPointerPosition(&px, &py)) return;
    int dx = tx - px, dy = ty - py;
    if (dx == 0 && dy == 0) return;
    const int most = 40;
    dx = std::max(-most, std::min(most, dx));
    dy = std::max(-most, std::min(most, dy));
    xsessionFakeRelativeMotion(dx, dy);
    xsessionSync();
    sleepMs(4);
  }
}

void mousePlayer::drag(float dx, float dy, int steps, int gapMs) {
  int doneX = 0, doneY = 0;
  for (int i = 1; i <= steps; ++i) {
    const int toX = (int)std::lround(dx * i / steps), toY = (int)std::lround(dy * i / steps);
    xsessionFakeRelativeMotion(toX - doneX, toY - doneY);
    xsessionSync();
    doneX = toX;
    doneY = toY;
    sleepMs(gapMs);
  }
}

void mousePlayer::press() {
  xsessionFakeButton(1, true);
  xsessionSync();
}

void mousePlayer::release() {
  xsessionFakeButton(1, false);
  xsessionSync();
}

void mousePlayer::click(float x, float y) {
  moveTo(x, y);
  sleepMs(50);
  press();
  sleepMs(80);
  release();
}

::testing::AssertionResult mousePlayer::waitPage(int page, double seconds) {
  if (lastPage == page) return ::testing::AssertionSuccess();
  if (!run_.waitLog("Page " + std::to_string(page) + "\n", &at, seconds))
    return ::testing::AssertionFailure() << "no page " << page << "\n" << run_.logNear(at);
  lastPage = page;
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult mousePlayer::clickUntilNextPage(float x, float y, double seconds) {
  const auto end = clock_type::now() + std::chrono::duration<double>(seconds);
  while (clock_type::now() < end) {
    click(x, y);
    if (run_.waitLog("Page ", &at, 5.0)) {
      lastPage = atoi(run_.log().c_str() + at);
      return ::testing::AssertionSuccess();
    }
    if (!run_.running()) break;
  }
  return ::testing::AssertionFailure() << "a click at " << x << "," << y << " led to no page\n" << run_.logNear(at);
}

::testing::AssertionResult mousePlayer::waitRest(int level, int* moves, double seconds) {
  const std::string head = "Level " + std::to_string(level) + ": ";
  const std::string tail = " moves, the board at rest\n";
  const auto end = clock_type::now() + std::chrono::duration<double>(seconds);
  while (clock_type::now() < end) {
    const std::string text = run_.log();
    const size_t found = text.find(head, at);
    if (found != std::string::npos) {
      const size_t stop = text.find(tail, found);
      if (stop != std::string::npos) {
        *moves = atoi(text.c_str() + found + head.size());
        at = stop + tail.size();
        return ::testing::AssertionSuccess();
      }
    }
    if (!run_.running()) break;
    sleepMs(30);
  }
  return ::testing::AssertionFailure() << "level " << level << " never came to rest\n" << run_.logNear(at);
}

void mousePlayer::swipe(const mouseSwipe& s, mouseSwipeStyle style) {
  float dx = 0, dy = 0;
  mouseMoveVector(s.direction, &dx, &dy);
  if (style == MOUSE_SWIPE_HALF_SECOND_ABSOLUTE) {
    // Each report is a place on the screen: the hand's, from the press on.
    const int x = window.x + (int)std::lround(s.x), y = window.y + (int)std::lround(s.y);
    xsessionFakeMotion(x, y);
    xsessionSync();
    sleepMs(30);
    press();
    for (int i = 1; i <= SLOW_SWIPE_STEPS; ++i) {
      const float along = SWIPE_LENGTH * i / SLOW_SWIPE_STEPS;
      xsessionFakeMotion(x + (int)std::lround(dx * along), y + (int)std::lround(dy * along));
      xsessionSync();
      sleepMs(SLOW_SWIPE_GAP_MS);
    }
    release();
    return;
  }
  const float back = style == MOUSE_SWIPE_FROM_BEHIND ? s.cell : 0.0f;
  moveTo(s.x - dx * back, s.y - dy * back);
  sleepMs(30);
  press();
  if (style == MOUSE_SWIPE_HALF_SECOND) {
    drag(dx * SWIPE_LENGTH, dy * SWIPE_LENGTH, SLOW_SWIPE_STEPS, SLOW_SWIPE_GAP_MS);
    release();
    return;
  }
  drag(dx * SWIPE_LENGTH, dy * SWIPE_LENGTH, SWIPE_STEPS, SWIPE_GAP_MS);
  sleepMs(SWIPE_RELEASE_MS);
  release();
}

::testing::AssertionResult mousePlayer::swipeHeld(const mouseSwipe& s, int level, int* movesAtRest) {
  float dx = 0, dy = 0;
  mouseMoveVector(s.direction, &dx, &dy);
  moveTo(s.x, s.y);
  sleepMs(30);
  press();
  drag(dx * SWIPE_LENGTH, dy * SWIPE_LENGTH, SWIPE_STEPS, SWIPE_GAP_MS);
  ::testing::AssertionResult rest = waitRest(level, movesAtRest, 60.0);
  release();
  return rest;
}

::testing::AssertionResult mousePlayer::swipeWatchingThePull(const mouseSwipe& s, bool absolute, int level,
                                                            int* movesAtRest) {
  float dx = 0, dy = 0;
  mouseMoveVector(s.direction, &dx, &dy);
  const int step = (int)std::lround(SWIPE_LENGTH / SWIPE_STEPS);
  // The hand's place on the screen, `along` pixels past the hero's centre.
  const auto place = [&](float along, int* x, int* y) {
    *x = window.x + (int)std::lround(s.x + dx * along);
    *y = window.y + (int)std::lround(s.y + dy * along);
  };
  // The game takes a drag up as the hero's only while it is within a cell of
  // the hero, and on a busy machine it can read a quick flick late: the hand
  // presses at the back of the hero's cell, so that the whole flick stays
  // within the cell, and goes no further before the game shows that it took
  // the drag up (it pulls the cursor). It comes to the press along the swipe:
  // a sideways way there, read with the press, would turn the swipe and cost
  // it its first steps.
  float along = 1.0f - s.cell;
  int handX = 0, handY = 0;
  place(along - s.cell, &handX, &handY);
  if (absolute) {
    xsessionFakeMotion(handX, handY);
  } else {
    moveTo(s.x + dx * (along - s.cell), s.y + dy * (along - s.cell));
  }
  for (float way = along - s.cell; way < along;) {
    way = std::min(way + step, along);
    place(way, &handX, &handY);
    if (absolute) {
      xsessionFakeMotion(handX, handY);
    } else {
      moveTo(s.x + dx * way, s.y + dy * way);
    }
    xsessionSync();
    sleepMs(SWIPE_GAP_MS);
  }
  press();
  // The game shows a pull by moving the pointer from where the hand put it.
  // The hand reports at once after the first pull it sees: that report shows
  // the game what the device is. It goes on at its pace to the end of its
  // flick, and until a second report has followed the pull: should a pull
  // that the game made before it read the first land after it, the second
  // puts the cursor back where the hand is.
  bool pulled = false;
  int steps = 0, reportsAfterPull = 0;
  while (steps < SWIPE_STEPS || reportsAfterPull < 2) {
    const float next = along + step;
    if (!pulled && next >= s.cell) {
      const auto end = clock_type::now() + std::chrono::seconds(30);
      int px = 0, py = 0;
      while (!pulled && clock_type::now() < end && xsessionPointerPosition(&px, &py)) {
        pulled = px != handX || py != handY;
        if (!pulled) sleepMs(1);
      }
      if (!pulled) {
        release();
        return ::testing::AssertionFailure() << "the game did not pull the cursor along with the hero";
      }
    }
    if (pulled) ++reportsAfterPull;
    int px = 0, py = 0;
    if (absolute) {
      place(next, &handX, &handY);
      xsessionFakeMotion(handX, handY);
    } else {
      const int mx = (int)std::lround(dx * (next - along)), my = (int)std::lround(dy * (next - along));
      xsessionPointerPosition(&px, &py);
      handX = px + mx;
      handY = py + my;
      xsessionFakeRelativeMotion(mx, my);
    }
    xsessionSync();
    along = next;
    ++steps;
    const auto gap = clock_type::now() + std::chrono::milliseconds(SWIPE_GAP_MS);
    while (clock_type::now() < gap) {
      if (!pulled && xsessionPointerPosition(&px, &py) && (px != handX || py != handY)) {
        pulled = true;
        break;
      }
      sleepMs(1);
    }
  }
  ::testing::AssertionResult rest = waitRest(level, movesAtRest, 60.0);
  if (!rest) {
    release();
    return rest;
  }
  // The pull to the hero's last place comes in the frame that logged the
  // board at rest, after the log line: a mouse's cursor is waited for. A hand
  // found out is pulled no more, so its cursor is where it was.
  const int heroX = window.x + (int)std::lround(s.toX), heroY = window.y + (int)std::lround(s.toY);
  int px = 0, py = 0;
  xsessionPointerPosition(&px, &py);
  if (!absolute) {
    const auto end = clock_type::now() + std::chrono::seconds(30);
    while (std::hypot(px - heroX, py - heroY) >= s.cell && clock_type::now() < end) {
      sleepMs(5);
      xsessionPointerPosition(&px, &py);
    }
  }
  release();
  // Where the hand's own motion leads must be far from the hero, or the two
  // devices would leave the cursor alike.
  int ownX = 0, ownY = 0;
  place(along, &ownX, &ownY);
  if (std::hypot(ownX - heroX, ownY - heroY) < 2 * s.cell)
    return ::testing::AssertionFailure() << "the hero's move is too short to tell whether the pull held";
  const bool onHero = std::hypot(px - heroX, py - heroY) < s.cell;
  if (absolute ? px == handX && py == handY : onHero) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << (absolute ? "absolute" : "relative") << " swipe: the cursor rests at " << px
                                       << "," << py << ", the hero at " << heroX << "," << heroY
                                       << ", the hand left it at " << handX << "," << handY;
}

::testing::AssertionResult mousePlayer::playLevel(const mouseRoadStep& step) {
  int moves = -1;
  ::testing::AssertionResult ready = waitRest(step.level, &moves, 120.0);
  if (!ready) return ready;
  if (moves != 0) return ::testing::AssertionFailure() << "level " << step.level << " began at " << moves << " moves";
  for (size_t i = 0; i < step.swipes.size(); ++i) {
    const mouseSwipe& s = step.swipes[i];
    // A move after the board came to rest is one more move of the swipe before.
    if (run_.log().find("Level " + std::to_string(step.level) + ": ", at) != std::string::npos)
      return ::testing::AssertionFailure() << "level " << step.level << ": swipe " << i - 1
                                           << " moved again after the board had come to rest\n"
                                           << run_.logNear(at);
    const bool last = i + 1 == step.swipes.size();
    if (step.style == MOUSE_SWIPE_PULL_WATCHED && !last) {
      ::testing::AssertionResult watched = swipeWatchingThePull(s, i % 2 == 1, step.level, &moves);
      if (!watched) return watched << " (swipe " << i << " of level " << step.level << ")";
    } else if (step.style == MOUSE_SWIPE_HELD && !last) {
      ::testing::AssertionResult rest = swipeHeld(s, step.level, &moves);
      if (!rest) return rest << "(held swipe " << i << ")";
    } else {
      swipe(s, step.style);
      if (last) break;
      ::testing::AssertionResult rest = waitRest(step.level, &moves, 60.0);
      if (!rest) return rest << "(after swipe " << i << ")";
    }
    if (moves != (int)i + 1)
      return ::testing::AssertionFailure() << "level " << step.level << ": swipe " << i << " left the board at "
                                           << moves << " moves instead of " << i + 1;
  }
  return waitPage(KELVO_PAGE_LEVELCOMPLETE, 60.0);
}

::testing::AssertionResult mousePlayer::playRoad(const mouseRoad& road) {
  for (const mouseRoadStep& step : road.steps) {
    ::testing::AssertionResult done = ::testing::AssertionSuccess();
    if (step.level >= 0) {
      done = playLevel(step);
    } else {
      done = waitPage(step.page, 60.0);
      if (done) done = clickUntilNextPage(step.x, step.y, 60.0);
    }
    if (!done) {
      // What the screen showed when the road stopped, for the failure's review.
      const std::string shot = run_.dir() + "/stopped.png";
      xsessionSaveScreenshot(shot);
      return done << "\n(the screen: " << shot << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult mouseSavedAtPar(const std::string& folder, const mouseRoad& road) {
  std::vector<std::pair<int, int>> scores, pars;
  e2eReadSaved(folder, [&] {
    for (const mouseRoadStep& step : road.steps)
      if (step.level >= 0) scores.push_back({step.level, g_currentProfile ? g_currentProfile->levelScore[step.level] : -1});
    return 0;
  });
  for (const mouseRoadStep& step : road.steps)
    if (step.level >= 0) pars.push_back({step.level, (int)step.swipes.size()});
  if (scores == pars) return ::testing::AssertionSuccess();
  ::testing::AssertionResult out = ::testing::AssertionFailure();
  out << "(level, moves saved) against (level, par):";
  for (size_t i = 0; i < pars.size(); ++i)
    out << " (" << pars[i].first << ", " << (i < scores.size() ? scores[i].second : -1) << "/" << pars[i].second << ")";
  return out;
}

mouseClueLayout mouseReadClueLayout(int width, int height, int stage) {
  mouseClueLayout out;
  e2eDriver d;
  e2eOptions options;
  options.width = width;
  options.height = height;
  if (!d.start(options) || !d.waitLoaded() || !d.waitPage(KELVO_PAGE_MAINMENU, 10)) return out;
  d.inFrame([stage] {
    g_currentProfile->currentTier = 29;
    kelvoGoToStage(stage, 1.3f);
  });
  if (d.waitPage(KELVO_PAGE_GAME, 10) &&
      d.waitUntil([] { return e2eCurrentGame() && e2eCurrentGame()->getState() == KELVOGAME_STATE_PLAYING; }, 15)) {
    d.tapKey(E2E_KEY_C);
    if (d.waitPage(KELVO_PAGE_CLUE, 5)) {
      out.level = g_currentProfile->currentLevel;
      out.box = kelvoGetRubSurface(KELVO_CLUE_RUB_SURFACE)->getRect();
    }
  }
  d.stop();
  return out;
}
