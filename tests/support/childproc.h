// Processes a test starts (an X server, the game): none may outlive the test.
// A child is killed by the kernel when the test process dies in any way
// (PR_SET_PDEATHSIG), by childStopAll at normal exit (an atexit guard, also run
// from the fatal-signal handlers installed with the first child), and by the
// fixtures' tear-down. A child never holds the test's output pipes: its stdin
// is /dev/null and its stdout and stderr go to a file or to /dev/null, so a
// runner waiting for the test's output to close never waits on an orphan.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

struct childOptions {
  std::string workDir;                                    // empty: the test's own
  std::vector<std::pair<std::string, std::string>> env;  // set in the child
  std::vector<std::string> unsetEnv;                      // removed in the child
  std::string outputFile;                                 // stdout + stderr; empty: /dev/null
  int keepFd = -1;                                        // one inherited descriptor left open
  // Run as this user and group (numeric ids, no other groups); -1 keeps the
  // test's own. The child still dies with the test. A switch the system
  // refuses ends the child with 124.
  long uid = -1, gid = -1;
};

// Forks and executes argv[0] (a path) with the options; -1 when fork fails.
// An exec failure ends the child with 127.
pid_t childStart(const std::vector<std::string>& argv, const childOptions& options = childOptions());
// Exit code, or 128 + signal number; -1 when it still runs after the wait
// (it is left running) or is not our child.
int childWait(pid_t pid, double seconds);
// SIGTERM, then SIGKILL when it has not ended within the grace time; reaped
// either way. Returns what childWait would for the first ending.
int childStop(pid_t pid, double graceSeconds);
// SIGKILL and reap (nothing when already reaped).
void childKill(pid_t pid);
// Kills every child still running; safe to call more than once.
void childKillAll();
// Children started and not yet reaped.
int childCountRunning();
