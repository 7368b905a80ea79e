#include "childproc.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace {

const int CHILD_MAX = 32;

struct childState {
  pid_t running[CHILD_MAX];
  int count;
  bool guardsInstalled;
};
childState s_child;

void forget(pid_t pid) {
  for (int i = 0; i < s_child.count; i++) {
    if (s_child.running[i] == pid) {
      s_child.running[i] = s_child.running[--s_child.count];
      return;
    }
  }
}

bool known(pid_t pid) {
  for (int i = 0; i < s_child.count; i++)
    if (s_child.running[i] == pid) return true;
  return false;
}

// Only async-signal-safe calls: this also runs inside a signal handler.
void killAllNow() {
  for (int i = 0; i < s_child.count; i++) {
    kill(-s_child.running[i], SIGKILL);  // its process group, when it made one
    kill(s_child.running[i], SIGKILL);
  }
  for (int i = 0; i < s_child.count; i++) waitpid(s_child.running[i], nullptr, 0);
  s_child.count = 0;
}

void onFatalSignal(int signal) {
  killAllNow();
  ::signal(signal, SIG_DFL);
  raise(signal);
}

void installGuards() {
  if (s_child.guardsInstalled) return;
  s_child.guardsInstalled = true;
  atexit(childKillAll);
  // A runner ending the test politely (a time-out, Ctrl-C) first; a hard kill
  // is left to the children's parent-death signal.
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction old;
    if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_DFL) ::signal(signal, onFatalSignal);
  }
}

void closeFrom(int first, int last) {
  if (first > last) return;
  if (syscall(SYS_close_range, (unsigned)first, (unsigned)last, 0u) == 0) return;
  for (int fd = first; fd <= last && fd < 4096; fd++) close(fd);
}

// Everything the child needs, built before the fork: between fork and exec
// only async-signal-safe calls are allowed (the test may run other threads).
std::vector<std::string> childEnvironment(const childOptions& options) {
  std::vector<std::string> env;
  for (char** e = environ; *e; e++) {
    const char* eq = strchr(*e, '=');
    std::string name = eq ? std::string(*e, eq - *e) : std::string(*e);
    bool drop = false;
    for (const std::string& gone : options.unsetEnv) drop = drop || gone == name;
    for (const auto& set : options.env) drop = drop || set.first == name;
    if (!drop) env.push_back(*e);
  }
  for (const auto& set : options.env) env.push_back(set.first + "=" + set.second);
  return env;
}

}  // namespace

pid_t childStart(const std::vector<std::string>& argv, const childOptions& options) {
  if (argv.empty() || s_child.count >= CHILD_MAX) return -1;
  installGuards();
  std::vector<std::string> envText = childEnvironment(options);
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : envText) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const char* output = options.outputFile.empty() ? "/dev/null" : options.outputFile.c_str();
  const char* workDir = options.workDir.empty() ? nullptr : options.workDir.c_str();
  const int keep = options.keepFd;
  const long uid = options.uid, gid = options.gid;

  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // The death signal is tied to the thread that forked: the tests fork from
    // their main thread. The parent may already be gone before it is set.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(125);
    setpgid(0, 0);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::signal(signal, SIG_DFL);
    int in = open("/dev/null", O_RDONLY);
    int out = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    if (keep > 2) {
      closeFrom(3, keep - 1);
      closeFrom(keep + 1, 0x7fffffff);
    } else {
      closeFrom(3, 0x7fffffff);
    }
    if (uid >= 0) {
      // Raw calls: the child has one thread, and no library state may be
      // touched after a fork. The death signal is cleared by the switch, so
      // it is set again.
      if (syscall(SYS_setgroups, 0, nullptr) != 0 || syscall(SYS_setresgid, gid, gid, gid) != 0 ||
          syscall(SYS_setresuid, uid, uid, uid) != 0) {
        _exit(124);
      }
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(125);
    }
    if (workDir && chdir(workDir) != 0) _exit(126);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  setpgid(pid, pid);  // whichever of the two runs first
  s_child.running[s_child.count++] = pid;
  return pid;
}

int childWait(pid_t pid, double seconds) {
  if (pid <= 0 || !known(pid)) return -1;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    // Looked at without reaping first: while the zombie holds its id, the
    // group id cannot pass to an unrelated process, so the group kill is safe.
    siginfo_t info;
    memset(&info, 0, sizeof(info));
    if (waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
      forget(pid);
      return -1;
    }
    if (info.si_pid == pid) {
      kill(-pid, SIGKILL);  // whatever it started in its own group goes with it
      int status = 0;
      waitpid(pid, &status, 0);
      forget(pid);
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (std::chrono::steady_clock::now() >= end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

int childStop(pid_t pid, double graceSeconds) {
  if (pid <= 0 || !known(pid)) return -1;
  kill(pid, SIGTERM);
  int code = childWait(pid, graceSeconds);
  if (code < 0 && known(pid)) childKill(pid);
  return code;
}

void childKill(pid_t pid) {
  if (pid <= 0 || !known(pid)) return;
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  forget(pid);
}

void childKillAll() { killAllNow(); }

int childCountRunning() { return s_child.count; }
