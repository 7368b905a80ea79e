// The real game on a private X server: it starts, runs its loading stages to the
// end while drawing, and ends with exit code 0 on SIGTERM.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "testsupport.h"

namespace {

namespace fs = std::filesystem;

pid_t startXvfb(std::string* display) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 2);
    std::string fd = std::to_string(fds[1]);
    execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten", "tcp",
          (char*)nullptr);
    _exit(127);
  }
  close(fds[1]);
  char buffer[32] = {0};
  ssize_t got = read(fds[0], buffer, sizeof(buffer) - 1);
  close(fds[0]);
  if (got <= 0) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  *display = ":" + std::to_string(atoi(buffer));
  return pid;
}

// Exit code, or 128 + signal; -1 when the process is still running after the wait.
int waitExit(pid_t pid, int seconds) {
  int status = 0;
  for (int i = 0; i < seconds * 10; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return -1;
}

TEST(GameStart, LoadsToTheEndAndStopsOnSigterm) {
  if (access("/usr/bin/Xvfb", X_OK) != 0) GTEST_SKIP() << "needs Xvfb";
  std::string display;
  pid_t xvfb = startXvfb(&display);
  ASSERT_GT(xvfb, 0) << "Xvfb would not start";

  // A private run directory: the executable and links to the generated resources.
  const std::string dir = fs::absolute(testMakeTempDir("game")).string();
  fs::copy_file(testBinaryPath("game/jubix-kelvo"), dir + "/jubix-kelvo");
  fs::create_directory_symlink(testBinaryPath("game/resources"), dir + "/resources");

  pid_t game = fork();
  if (game == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    setenv("DISPLAY", display.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    unsetenv("WAYLAND_DISPLAY");
    std::string exe = dir + "/jubix-kelvo";
    execl(exe.c_str(), exe.c_str(), (char*)nullptr);
    _exit(127);
  }
  std::string log;
  bool loaded = false;
  for (int i = 0; i < 600 && !loaded; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (waitpid(game, nullptr, WNOHANG) == game) break;
    testReadFile(dir + "/vedevIzaro.log", &log);
    loaded = log.find("Loading stage 6\n") != std::string::npos;
  }
  kill(game, SIGTERM);
  int code = waitExit(game, 20);
  if (code < 0) {
    kill(game, SIGKILL);
    waitpid(game, nullptr, 0);
  }
  kill(xvfb, SIGTERM);
  waitpid(xvfb, nullptr, 0);

  testReadFile(dir + "/vedevIzaro.log", &log);
  EXPECT_TRUE(loaded) << log.substr(0, 3000);
  EXPECT_EQ(code, 0);
  // The stages in their order, after the game was initialised.
  size_t at = log.find("Game initialised\n");
  ASSERT_NE(at, std::string::npos);
  for (int stage = 2; stage <= 6; ++stage) {
    std::string line = "Loading stage " + std::to_string(stage) + "\n";
    size_t found = log.find(line, at);
    ASSERT_NE(found, std::string::npos) << line;
    at = found;
  }
}

}  // namespace
