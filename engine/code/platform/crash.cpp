// The crash handler. At a fatal signal the log must be complete: every engineLog
// line is already flushed, so the handler only appends a last line through a fresh
// descriptor (plain write(), safe inside a signal handler, and no stdio lock that
// the crashing code might hold), closes it, puts back the handler that was there
// before (the sanitizers' or the default) and raises the signal again.
#include <signal.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdio>
#include <cstring>

#include "engine/engine.h"
#include "file/file.h"
#include "platform/platform.h"

#define CRASH_NUM_SIGNALS 6
#define CRASH_STACK_SIZE 65536

struct platformCrashState {
  bool installed;
  char logName[512];
  struct sigaction previous[CRASH_NUM_SIGNALS];
  stack_t previousStack;
  bool stackSet;
};

static platformCrashState s_crash;
static const int s_crashSignals[CRASH_NUM_SIGNALS] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP};
static const char* const s_crashNames[CRASH_NUM_SIGNALS] = {"SIGSEGV", "SIGBUS", "SIGFPE",
                                                            "SIGILL",  "SIGABRT", "SIGTRAP"};
// Room to run the handler when the crash was a stack overflow.
static char s_crashStack[CRASH_STACK_SIZE];

static void crashWrite(int fd, const char* text) {
  size_t left = strlen(text);
  while (left > 0) {
    ssize_t done = write(fd, text, left);
    if (done <= 0) return;
    text += done;
    left -= (size_t)done;
  }
}

static void crashHandler(int signal) {
  int slot = 0;
  while (slot < CRASH_NUM_SIGNALS && s_crashSignals[slot] != signal) slot++;
  // Opened as every file is: a pipe in the log's place must not hold the crash,
  // and a link put there is not written through.
  int fd = fileOpenDescriptor(s_crash.logName, O_WRONLY | O_APPEND);
  if (fd >= 0) {
    crashWrite(fd, "Fatal signal ");
    crashWrite(fd, slot < CRASH_NUM_SIGNALS ? s_crashNames[slot] : "?");
    crashWrite(fd, ", the program stops\n");
    fsync(fd);
    close(fd);
  }
  if (slot < CRASH_NUM_SIGNALS) {
    sigaction(signal, &s_crash.previous[slot], nullptr);
  } else {
    ::signal(signal, SIG_DFL);
  }
  raise(signal);
}

bool enginePlatformSetupCrashReport() {
  if (s_crash.installed) return true;
  snprintf(s_crash.logName, sizeof(s_crash.logName), "%s.log", engineGetShortName());

  stack_t stack;
  stack.ss_sp = s_crashStack;
  stack.ss_size = sizeof(s_crashStack);
  stack.ss_flags = 0;
  s_crash.stackSet = sigaltstack(&stack, &s_crash.previousStack) == 0;

  struct sigaction action;
  memset(&action, 0, sizeof(action));
  action.sa_handler = crashHandler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_ONSTACK | SA_NODEFER;
  for (int i = 0; i < CRASH_NUM_SIGNALS; i++) sigaction(s_crashSignals[i], &action, &s_crash.previous[i]);
  s_crash.installed = true;
  return true;
}

void enginePlatformUnSetupCrashReport() {
  if (!s_crash.installed) return;
  for (int i = 0; i < CRASH_NUM_SIGNALS; i++) sigaction(s_crashSignals[i], &s_crash.previous[i], nullptr);
  if (s_crash.stackSet) sigaltstack(&s_crash.previousStack, nullptr);
  s_crash.installed = false;
}
