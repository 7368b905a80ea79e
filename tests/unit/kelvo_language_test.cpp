// The language of a first start: the game reads the user's language from the
// platform (injected here through the headless back end) and opens in it when
// it is offered, or on the language page when it is not. Each start runs in a
// child process with a directory of its own, so no save of an earlier start
// is found and no engine state carries over from one start to the next.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "engine/engine.h"
#include "file/file.h"
#include "platform/platform.h"
#include "puzzle/app/kelvo.h"
#include "puzzle/rules/kelvoState.h"
#include "testsupport.h"
#include "util/lang.h"
#include "util/str_util.h"

namespace {

struct firstStart {
  int language = -2;
  int firstPage = -2;
  int languagePage = -2;
};

firstStart g_seen;

bool startInit(void* user) {
  bool ok = kelvoAppInit(user);
  fileAddSearchPath(testBinaryPath("game/resources/vedevizaro.dat").c_str());
  return ok;
}

// Game initialisation runs inside the set-up: what it chose is recorded and
// the run ends there.
bool startSetup(void* user) {
  bool ok = kelvoAppSetup(user);
  g_seen.language = strGetLanguage();
  g_seen.firstPage = g_kelvoState.firstPage;
  g_seen.languagePage = g_kelvoState.languagePageAtStart ? 1 : 0;
  engineWantQuit(true);
  return ok;
}

void configureStart() {
  kelvoConfigureApp();
  engineInit_setCallback(ENGINE_CB_INIT, startInit);
  engineInit_setCallback(ENGINE_CB_SETUP, startSetup);
}

// Starts the game once in a child with the given system locale ("" for none).
bool runFirstStart(const char* locale, firstStart* out) {
  const std::string dir = testMakeTempDir(std::string("start_") + (locale[0] ? locale : "none"));
  std::string levels;
  bool haveLevels = testReadFile(testSourcePath("data/levels/levels_jubix.txt"), &levels);
  int fds[2];
  if (pipe(fds) != 0) return false;
  pid_t child = fork();
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    close(fds[0]);
    if (chdir(dir.c_str()) != 0) _exit(126);
    if (haveLevels) {
      mkdir("assets", 0755);
      testWriteFile("assets/levels_jubix.txt", levels);
    }
    platformHeadlessReset();
    enginePlatformUseBackend(platformGetHeadlessBackend());
    platformHeadlessSetUserLocale(locale);
    platformHeadlessSetFrameMs(16);
    platformHeadlessSetFrameLimit(50);
    engineRunMain(configureStart);
    ssize_t wrote = write(fds[1], &g_seen, sizeof g_seen);
    _exit(wrote == (ssize_t)sizeof g_seen ? 0 : 125);
  }
  close(fds[1]);
  if (child < 0) {
    close(fds[0]);
    return false;
  }
  ssize_t got = read(fds[0], out, sizeof *out);
  close(fds[0]);
  int status = 0;
  for (int i = 0; i < 600 && waitpid(child, &status, WNOHANG) == 0; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  if (kill(child, 0) == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  return got == (ssize_t)sizeof *out;
}

struct localeCase {
  const char* locale;
  const char* language;  // the language the game opens in
  bool languagePage;     // the first page is the language page
};

TEST(FirstStart, OpensInTheSystemLanguageOrOnTheLanguagePage) {
  struct stat st;
  ASSERT_EQ(stat(testBinaryPath("game/resources/vedevizaro.dat").c_str(), &st), 0) << "build the assets first";
  const localeCase cases[] = {
      {"de_DE", "german", false},
      {"ja_JP", "japanese", false},
      {"pt_BR", "portuguese", false},
      {"zh_CN", "chinese", false},
      // Traditional Chinese is told apart by its region.
      {"zh_TW", "taiwanese", false},
      // A language the game does not offer, and a system that names none.
      {"sv_SE", "english", true},
      {"", "english", true},
  };
  for (const localeCase& c : cases) {
    SCOPED_TRACE(c.locale);
    firstStart seen;
    ASSERT_TRUE(runFirstStart(c.locale, &seen));
    EXPECT_STREQ(langGetName(seen.language), c.language);
    EXPECT_EQ(seen.languagePage, c.languagePage ? 1 : 0);
    if (c.languagePage) EXPECT_EQ(seen.firstPage, KELVO_PAGE_LANGUAGE);
    else EXPECT_NE(seen.firstPage, KELVO_PAGE_LANGUAGE);
  }
}

}  // namespace
