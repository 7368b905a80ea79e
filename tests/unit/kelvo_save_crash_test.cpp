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
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "engine/debug.h"
#include "engine/engine.h"
#include "online/storage.h"
#include "puzzle/kelvoSave.h"
#include "puzzle/kelvoState.h"
#include "ui/ui.h"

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

// The game's start: a new state, then whatever the save folder holds.
int loadCounter(bool* read) {
  kelvoInitState();
  *read = kelvoLoadState();
  return g_kelvoState.timesHeroSwitchedViaKeys;
}

// Runs in the child, a copy of the game just after its start: saves a growing
// counter through the game's own save path and reports each save that
// completed.
int saveForever(int reportFd) {
  int counter = g_kelvoState.timesHeroSwitchedViaKeys;
  for (int i = 0; i < 100000; ++i) {
    setCounter(++counter);
    if (!kelvoSaveState()) return 2;
    if (write(reportFd, &counter, sizeof(counter)) != (ssize_t)sizeof(counter)) return 3;
  }
  return 0;
}

class KelvoSaveCrash : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::remove_all("savegame");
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
    stopChild();
    engineSetDebugOutput(nullptr);
    localStorageGetManager()->unSetup();
    g_engine.shortName = m_shortName;
  }

  // Starts a saving child that dies with this process.
  bool startChild() {
    int fds[2];
    if (pipe(fds) != 0) return false;
    pid_t parent = getpid();
    m_child = fork();
    if (m_child < 0) {
      close(fds[0]);
      close(fds[1]);
      return false;
    }
    if (m_child == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(4);
      close(fds[0]);
      _exit(saveForever(fds[1]));
    }
    close(fds[1]);
    m_reports = fds[0];
    return true;
  }

  // Waits until the deadline for reports; the time of the first one, or a
  // negative value when none came.
  double takeReports(std::chrono::steady_clock::time_point since, std::chrono::steady_clock::time_point deadline,
                     int* lastReported) {
    double first = -1.0;
    for (;;) {
      auto now = std::chrono::steady_clock::now();
      if (now >= deadline) return first;
      int ms = (int)std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
      pollfd p = {m_reports, POLLIN, 0};
      if (poll(&p, 1, ms) <= 0) continue;
      int counter;
      if (read(m_reports, &counter, sizeof(counter)) != (ssize_t)sizeof(counter)) return first;
      *lastReported = counter;
      if (first < 0) {
        first = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - since).count();
      }
    }
  }

  // Kills and reaps the child, then takes every report it sent before dying.
  // False when it had stopped by itself (a failed save).
  bool stopChild(int* lastReported = nullptr) {
    bool killed = true;
    if (m_child > 0) {
      kill(m_child, SIGKILL);
      int status = 0;
      waitpid(m_child, &status, 0);
      killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
      m_child = -1;
    }
    if (m_reports >= 0) {
      int counter;
      while (read(m_reports, &counter, sizeof(counter)) == (ssize_t)sizeof(counter)) {
        if (lastReported) *lastReported = counter;
      }
      close(m_reports);
      m_reports = -1;
    }
    return killed;
  }

  pid_t m_child = -1;
  int m_reports = -1;
  const char* m_shortName = nullptr;
};

TEST_F(KelvoSaveCrash, KilledWhileSavingLoadsTheLastCompletedSave) {
  const int kills = 200;
  std::mt19937 random(20261214u);
  auto started = std::chrono::steady_clock::now();

  // A few saves first, for a first idea of how long one takes here.
  const int warmUp = 3;
  for (int counter = 1; counter <= warmUp; ++counter) {
    setCounter(counter);
    ASSERT_TRUE(kelvoSaveState());
  }
  // Time from the start of a child to its first completed save, learnt as the
  // loop goes (a child's first save is slower than the parent's: its pages
  // are copied as it writes them). Kills are spread over half as much again,
  // so most fall inside the first save and some in the second.
  double firstSaveUs =
      2.0 * std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count() / warmUp;

  int lastReported = warmUp;  // the counter of the last save known to be complete
  int aheadOfReport = 0, noneCompleted = 0;
  for (int k = 0; k < kills; ++k) {
    // The child starts from the state the check below has just read, as the
    // game does after a start.
    auto childStart = std::chrono::steady_clock::now();
    ASSERT_TRUE(startChild());
    std::uniform_int_distribution<int> delay(0, (int)(1.5 * firstSaveUs) + 1);
    int delayUs = delay(random);
    int before = lastReported;
    double first = takeReports(childStart, childStart + std::chrono::microseconds(delayUs), &lastReported);
    if (first >= 0) {
      firstSaveUs = 0.8 * firstSaveUs + 0.2 * first;
    } else if (delayUs > firstSaveUs) {
      firstSaveUs *= 1.1;  // a save longer than thought
    }
    ASSERT_TRUE(stopChild(&lastReported)) << "the child stopped by itself (kill " << k << ")";
    if (lastReported == before) ++noneCompleted;

    bool read = false;
    int loaded = loadCounter(&read);
    ASSERT_TRUE(read) << "kill " << k;
    // The save being written when the kill came may have completed unreported.
    ASSERT_GE(loaded, lastReported) << "kill " << k;
    ASSERT_LE(loaded, lastReported + 1) << "kill " << k;
    ASSERT_EQ(g_kelvoState.profiles[1].hintTokens, tokensFor(loaded)) << "kill " << k;
    if (loaded > lastReported) ++aheadOfReport;
    lastReported = loaded;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  printf("kill loop: %d kills, %d saves completed (%d of them unreported when killed), %d kills before the first "
         "save completed, %.1f s, first save of a child %.1f ms\n",
         kills, lastReported, aheadOfReport, noneCompleted, seconds, firstSaveUs / 1000.0);
  RecordProperty("kills", kills);
  RecordProperty("saves", lastReported);

  // Nothing was ever found damaged: no copy was kept aside.
  for (const auto& entry : std::filesystem::directory_iterator("savegame")) {
    EXPECT_EQ(entry.path().filename().string().find(".bad"), std::string::npos) << entry.path();
  }
}

}  // namespace
