// Crash safety of the game's saves: a child process saves the game state over
// and over and is killed with SIGKILL at random moments; after every kill the
// state read back is the last save that completed, or the one being written
// when the kill came, never anything older, damaged or lost.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/debug.h"
#include "engine/engine.h"
#include "online/storage.h"
#include "puzzle/app/kelvoSave.h"
#include "puzzle/rules/kelvoState.h"
#include "ui/ui.h"
#include "util/serialise.h"

namespace {

const int NUM_PAGES = 64;
uiPageDef s_pages[NUM_PAGES];

void quietOutput(const char*) {}

// The saved counter sits in two places of the state, a root key and a
// profile's tokens, so a copy mixed from two saves is caught as well.
void setCounter(int counter) {
  g_kelvoState.timesHeroSwitchedViaKeys = counter;
  kelvoProfile& p = g_kelvoState.profiles[1];
  p.hintTokensAdditions = 3 * counter + 10;
  p.hintTokensSubtractions = 0;
  p.hintTokens = p.hintTokensAdditions;
}

int tokensFor(int counter) { return 3 * counter + 10; }

// The highest counter among the whole save files in the folder, read apart
// from the game's own reading; 0 when there is none.
int newestCounterOnDisk() {
  int newest = 0;
  for (int slot = 0; slot < 2; ++slot) {
    std::string path = kelvoGetStateFilePath(engineGetShortName(), KELVO_SAVE_EXTENSION, KELVO_SAVE_VERSION, slot);
    serialiseBuffer* b = g_serialiseBufferPool.createBuffer(KELVO_SAVE_FLAGS, KELVO_SAVE_CAPACITY);
    int counter = 0;
    if (b->loadFromFile(path.c_str()) && b->begin(SERIALISE_ACTION_LOAD)) {
      if (b->serialiseInt(&counter, "timesHeroSwitchedViaKeys")) newest = std::max(newest, counter);
      b->end();
    }
    g_serialiseBufferPool.freeBuffer(b);
  }
  return newest;
}

// The game's start: a new state, then whatever the save folder holds.
int loadCounter(bool* read) {
  kelvoInitState();
  *read = kelvoLoadState();
  return g_kelvoState.timesHeroSwitchedViaKeys;
}

// What a child sends after each save that completed: the counter saved and
// when (steady clock, shared by all processes of the machine).
struct saveReport {
  int counter;
  int64_t doneUs;
};

int64_t steadyMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Runs in the child, a copy of the game just after its start: saves a growing
// counter through the game's own save path and reports each save that
// completed.
int saveForever(int reportFd) {
  saveReport report = {g_kelvoState.timesHeroSwitchedViaKeys, 0};
  for (int i = 0; i < 100000; ++i) {
    setCounter(++report.counter);
    if (!kelvoSaveState() || !kelvoWaitForSave()) return 2;
    report.doneUs = steadyMicros();
    if (write(reportFd, &report, sizeof(report)) != (ssize_t)sizeof(report)) return 3;
  }
  return 0;
}

using steadyClock = std::chrono::steady_clock;

double microsSince(steadyClock::time_point since) {
  return std::chrono::duration<double, std::micro>(steadyClock::now() - since).count();
}

// One save folder with a child saving into it. Two lanes run side by side so
// that one child saves while the other lane is being checked.
struct crashLane {
  std::string dir;
  pid_t child = -1;
  int reports = -1;  // read end of the child's report pipe
  int lastReported = 0;
  int reportedAtStart = 0;
  steadyClock::time_point started, deadline;
  int64_t startedUs = 0;
  int delayUs = 0;
  bool reportSeen = false;
};

class KelvoSaveCrash : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    m_base = cwd;
    m_shortName = g_engine.shortName;
    g_engine.shortName = "vedevIzaro";
    localStorageGetManager()->setup(4);
    uiInit();
    uiSetup();
    uiRegisterPages(s_pages, NUM_PAGES);
    uiEnterPage(7, false);
    kelvoInitState();
    engineSetDebugOutput(quietOutput);
  }
  void TearDown() override {
    for (crashLane& lane : m_lanes) stopChild(&lane);
    if (chdir(m_base.c_str()) != 0) ADD_FAILURE() << "cannot return to " << m_base;
    engineSetDebugOutput(nullptr);
    localStorageGetManager()->unSetup();
    g_engine.shortName = m_shortName;
  }

  // Starts a saving child in the lane's folder; it dies with this process.
  // The child is a copy of this process, so it starts from the state read
  // last, which must be the lane's own.
  bool startChild(crashLane* lane) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_t parent = getpid();
    lane->child = fork();
    if (lane->child < 0) {
      close(fds[0]);
      close(fds[1]);
      return false;
    }
    if (lane->child == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(4);
      close(fds[0]);
      if (chdir(lane->dir.c_str()) != 0) _exit(5);
      _exit(saveForever(fds[1]));
    }
    close(fds[1]);
    lane->reports = fds[0];
    lane->started = steadyClock::now();
    lane->startedUs = steadyMicros();
    lane->reportedAtStart = lane->lastReported;
    lane->reportSeen = false;
    return true;
  }

  // Takes the reports that are waiting; the time from the child's start to
  // its first report is learnt from.
  void takeReports(crashLane* lane) {
    saveReport report;
    for (;;) {
      pollfd p = {lane->reports, POLLIN, 0};
      if (poll(&p, 1, 0) <= 0 || read(lane->reports, &report, sizeof(report)) != (ssize_t)sizeof(report)) return;
      lane->lastReported = report.counter;
      if (!lane->reportSeen) {
        lane->reportSeen = true;
        m_firstSaveUs = 0.8 * m_firstSaveUs + 0.2 * (double)(report.doneUs - lane->startedUs);
      }
    }
  }

  // Kills and reaps the lane's child, then takes every report it sent before
  // dying. False when it had stopped by itself (a failed save).
  bool stopChild(crashLane* lane) {
    bool killed = true;
    if (lane->child > 0) {
      kill(lane->child, SIGKILL);
      int status = 0;
      waitpid(lane->child, &status, 0);
      killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
      lane->child = -1;
    }
    if (lane->reports >= 0) {
      saveReport report;
      while (read(lane->reports, &report, sizeof(report)) == (ssize_t)sizeof(report)) {
        lane->lastReported = report.counter;
      }
      close(lane->reports);
      lane->reports = -1;
    }
    return killed;
  }

  // Kills are spread over one and a half first saves of a child, so most
  // fall inside its first save (serialising, writing, syncing, renaming the
  // save or the slot file) and some in the second or between the two.
  void setDeadline(crashLane* lane) {
    std::uniform_int_distribution<int> delay(0, (int)(1.5 * m_firstSaveUs) + 1);
    lane->delayUs = delay(m_random);
    lane->deadline = lane->started + std::chrono::microseconds(lane->delayUs);
  }

  // Sleeps until the earliest deadline, taking reports as they come.
  crashLane* waitForNextDeadline() {
    crashLane* next = nullptr;
    for (crashLane& lane : m_lanes) {
      if (lane.child > 0 && (!next || lane.deadline < next->deadline)) next = &lane;
    }
    if (!next) return nullptr;
    for (;;) {
      std::vector<pollfd> fds;
      for (crashLane& lane : m_lanes) {
        if (lane.reports >= 0) fds.push_back({lane.reports, POLLIN, 0});
      }
      auto now = steadyClock::now();
      if (now >= next->deadline) break;
      int ms = (int)std::chrono::duration_cast<std::chrono::milliseconds>(next->deadline - now).count();
      if (poll(fds.data(), fds.size(), ms) > 0) {
        for (crashLane& lane : m_lanes) {
          if (lane.reports >= 0) takeReports(&lane);
        }
      } else if (ms == 0) {
        // Under a millisecond to go.
        std::this_thread::sleep_until(next->deadline);
      }
    }
    takeReports(next);
    return next;
  }

  std::vector<crashLane> m_lanes;
  std::string m_base;
  double m_firstSaveUs = 0.0;
  std::mt19937 m_random{20261214u};
  const char* m_shortName = nullptr;
};

TEST_F(KelvoSaveCrash, KilledWhileSavingLoadsTheLastCompletedSave) {
  const int kills = 200, numLanes = 2;
  auto started = steadyClock::now();
  m_lanes.resize(numLanes);

  // Each lane begins with a few saves of its own, which also give a first
  // idea of how long one takes on this machine now.
  const int warmUp = 3;
  for (int i = 0; i < numLanes; ++i) {
    crashLane& lane = m_lanes[i];
    lane.dir = m_base + "/lane" + std::to_string(i);
    std::filesystem::remove_all(lane.dir);
    std::filesystem::create_directories(lane.dir);
    ASSERT_EQ(chdir(lane.dir.c_str()), 0);
    kelvoInitState();
    auto before = steadyClock::now();
    for (int counter = 1; counter <= warmUp; ++counter) {
      setCounter(counter);
      ASSERT_TRUE(kelvoSaveState() && kelvoWaitForSave());
    }
    // A child's first save is slower than this process's: its pages are
    // copied as it writes them.
    if (i == 0) m_firstSaveUs = 2.0 * microsSince(before) / warmUp;
    lane.lastReported = warmUp;
    ASSERT_EQ(chdir(m_base.c_str()), 0);
    ASSERT_TRUE(startChild(&lane));
    setDeadline(&lane);
  }

  int startedChildren = numLanes, done = 0, aheadOfReport = 0, noneCompleted = 0;
  while (done < kills) {
    crashLane* lane = waitForNextDeadline();
    ASSERT_NE(lane, nullptr);
    const int k = done;
    ASSERT_TRUE(stopChild(lane)) << "the child stopped by itself (kill " << k << ")";
    if (lane->lastReported == lane->reportedAtStart) {
      ++noneCompleted;
      // No save completed in a time meant to hold one: saves take longer now.
      if (lane->delayUs > m_firstSaveUs) m_firstSaveUs *= 1.1;
    }
    ++done;

    // The game starts again in that folder.
    ASSERT_EQ(chdir(lane->dir.c_str()), 0);
    const int newest = newestCounterOnDisk();
    bool read = false;
    int loaded = loadCounter(&read);
    ASSERT_EQ(chdir(m_base.c_str()), 0);
    // Whatever the slot file says, the newest whole copy is the one read.
    ASSERT_EQ(loaded, newest) << "kill " << k;
    ASSERT_TRUE(read) << "kill " << k;
    // The save being written when the kill came may have completed unreported.
    ASSERT_GE(loaded, lane->lastReported) << "kill " << k;
    ASSERT_LE(loaded, lane->lastReported + 1) << "kill " << k;
    ASSERT_EQ(g_kelvoState.profiles[1].hintTokens, tokensFor(loaded)) << "kill " << k;
    if (loaded > lane->lastReported) ++aheadOfReport;
    lane->lastReported = loaded;

    if (startedChildren < kills) {
      ASSERT_TRUE(startChild(lane));
      setDeadline(lane);
      ++startedChildren;
    }
  }
  int saves = 0;
  for (const crashLane& lane : m_lanes) saves += lane.lastReported - warmUp;
  double seconds = microsSince(started) / 1e6;
  printf("kill loop: %d kills, %d saves completed by children (%d of them unreported when killed), %d kills before "
         "a child's first save completed, %.1f s, first save of a child %.1f ms\n",
         kills, saves, aheadOfReport, noneCompleted, seconds, m_firstSaveUs / 1000.0);
  RecordProperty("kills", kills);
  RecordProperty("saves", saves);

  // Nothing was ever found damaged: no copy was kept aside. Nor is anything
  // left of the saves the kills cut short: each start after a kill removed
  // their temporary files (this process's own writes have all landed).
  localStorageGetManager()->finishPending();
  for (const crashLane& lane : m_lanes) {
    for (const auto& entry : std::filesystem::directory_iterator(lane.dir + "/savegame")) {
      EXPECT_EQ(entry.path().filename().string().find(".bad"), std::string::npos) << entry.path();
      EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }
  }
}

}  // namespace
