// Storage managers: the request pool and queue, local loads and saves on disk
// (including saves that must not damage the old file), and the idle cloud manager.
#include <gtest/gtest.h>

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "file/file.h"
#include "online/cloud.h"
#include "online/storage.h"
#include "savefolder.h"
#include "testsupport.h"
#include "util/serialise.h"

namespace {

std::vector<std::pair<int, int>> g_finished;  // (id, state) in callback order
storageQueue* g_callbackQueue = nullptr;

void recordFinished(int id) { g_finished.push_back({id, g_callbackQueue->getRequest(id)->state}); }
void removeInCallback(int id) { g_callbackQueue->removeRequest(id); }

// A queue whose requests stay running until the test completes them, so the
// queue's order and replacement rules can be watched step by step.
class manualQueue : public storageQueue {
 public:
  std::vector<int> started;
  void startCurrentRequest() override { started.push_back(getCurrentRequest()->id); }
};

int countOf(const std::string& text, const std::string& needle) {
  int n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) n++;
  return n;
}

// Names in a folder, "." and ".." left out.
std::vector<std::string> folderNames(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(d);
  return names;
}

// A forked child that dies with the test and is always reaped.
struct childProcess {
  pid_t pid = -1;
  template <typename F>
  bool start(F body) {
    pid_t parent = getpid();
    pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (getppid() != parent) _exit(3);
      _exit(body());
    }
    return true;
  }
  int code = -1;  // the exit code once reaped; -1 when it did not exit by itself
  // True once the child has ended and been reaped.
  bool reaped(bool block) {
    if (pid <= 0) return true;
    int status = 0;
    if (waitpid(pid, &status, block ? 0 : WNOHANG) != pid) return false;
    pid = -1;
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
  }
  int wait() {
    reaped(true);
    return code;
  }
  ~childProcess() {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
};

class Storage : public ::testing::Test {
 protected:
  void SetUp() override {
    memInit();
    g_finished.clear();
    dir = testMakeTempDir("storage");
    local.setup(4);
    manual.setup(4);
  }
  std::string path(const std::string& name) { return dir + "/" + name; }
  std::string dir;
  localStorageManager local;
  manualQueue manual;
};

// ---- local storage --------------------------------------------------------------

TEST_F(Storage, LoadOnAnIdleQueueHasFinishedWhenTheCallReturns) {
  ASSERT_TRUE(testWriteFile(path("a.sav"), "hello"));
  g_callbackQueue = &local;
  int id = local.requestLoad(path("a.sav").c_str(), 100, 0, recordFinished);
  ASSERT_NE(id, 0);
  EXPECT_TRUE(local.requestHasSucceeded(id));
  EXPECT_STREQ(local.getDataPtr(id), "hello");
  EXPECT_EQ(local.getDataLength(id), 5);
  ASSERT_EQ(g_finished.size(), 1u);
  EXPECT_EQ(g_finished[0], std::make_pair(id, (int)STORAGE_STATE_DONE));
  // Finished but not auto-removed: it stays at the head until a tick takes it off.
  EXPECT_EQ(local.getCurrentRequest(), local.getRequest(id));
  local.tick();
  EXPECT_EQ(local.getCurrentRequest(), nullptr);
  EXPECT_TRUE(local.requestExists(id));
  local.removeRequest(id);
  EXPECT_FALSE(local.requestExists(id));
  EXPECT_EQ(local.getDataPtr(id), nullptr);
}

TEST_F(Storage, FailedLoadIsRetriedOnceWithTheRetryFlag) {
  struct Case {
    int flags;
    int failures, retries;
  } cases[] = {{0, 1, 0}, {STORAGE_FLAG_RETRY, 2, 1}};
  g_callbackQueue = &local;
  for (const Case& c : cases) {
    g_finished.clear();
    logCapture log;
    int id = local.requestLoad(path("missing.sav").c_str(), 100, c.flags, recordFinished);
    ASSERT_NE(id, 0);
    EXPECT_EQ(countOf(log.text(), "StorageQueue: failed request\n"), c.failures);
    EXPECT_EQ(countOf(log.text(), "StorageQueue: Incremented retries\n"), c.retries);
    EXPECT_TRUE(local.requestFinished(id));
    EXPECT_FALSE(local.requestHasSucceeded(id));
    EXPECT_EQ(local.getRequest(id)->numRetries, c.retries);
    ASSERT_EQ(g_finished.size(), 1u);  // the callback runs once, after the retry
    EXPECT_EQ(g_finished[0].second, (int)STORAGE_STATE_FAILED);
    local.removeRequest(id);
  }
}

TEST_F(Storage, LoadMustFitMaxLength) {
  ASSERT_TRUE(testWriteFile(path("ten.sav"), "0123456789"));
  struct Case {
    int maxLength;
    bool ok;
  } cases[] = {{10, true}, {9, false}, {11, true}};
  for (const Case& c : cases) {
    int id = local.requestLoad(path("ten.sav").c_str(), c.maxLength, 0, nullptr);
    EXPECT_EQ(local.requestHasSucceeded(id), c.ok) << c.maxLength;
    if (c.ok) {
      EXPECT_STREQ(local.getDataPtr(id), "0123456789");
    }
    local.removeRequest(id);
  }
}

TEST_F(Storage, LoadOfSomethingUnreadableFails) {
  int id = local.requestLoad(dir.c_str(), 100, 0, nullptr);  // a directory opens, but cannot be read
  EXPECT_TRUE(local.requestFinished(id));
  EXPECT_FALSE(local.requestHasSucceeded(id));
}

// A file that is not there, or that holds more than any save, is no save; one
// that is there but could not be read may hold the player's progress. The
// failed load says which, so that a caller never takes the one for the other.
TEST_F(Storage, FailedLoadSaysWhetherAFileWasThereButCouldNotBeRead) {
  testSharedTempDir shared("storage");
  ASSERT_FALSE(shared.path().empty());
  const auto path = [&shared](const std::string& name) { return shared.path() + "/" + name; };
  ASSERT_TRUE(testWriteFile(path("ten.sav"), "0123456789"));
  ASSERT_TRUE(testWriteFile(path("text.sav"), "<serialise a=\"1\" />"));
  ASSERT_TRUE(testWriteFile(path("locked.sav"), "0123456789"));
  ASSERT_EQ(chmod(path("locked.sav").c_str(), 0), 0);
  ASSERT_EQ(mkdir(path("folder.sav").c_str(), 0755), 0);
  // No one writes into it: opened as a file, it would hold the load for ever.
  ASSERT_EQ(mkfifo(path("pipe.sav").c_str(), 0644), 0);
  testHangGuard guard(120);
  ASSERT_EQ(mkdir(path("closed").c_str(), 0755), 0);
  ASSERT_TRUE(testWriteFile(path("closed/a.sav"), "0123456789"));
  ASSERT_EQ(chmod(path("closed").c_str(), 0), 0);
  testActAsUser user;
  if (!user.ready()) GTEST_SKIP() << user.why();
  struct Case {
    const char* name;
    int error;  // 0: read
  };
  const Case cases[] = {
      {"ten.sav", 0},
      {"missing.sav", ENOENT},
      {"missing/a.sav", ENOENT},
      {"ten.sav/a.sav", ENOTDIR},
      {"locked.sav", EACCES},
      {"closed/a.sav", EACCES},
      {"folder.sav", EISDIR},
      {"pipe.sav", ENXIO},
  };
  for (const Case& c : cases) {
    for (int retry : {0, (int)STORAGE_FLAG_RETRY}) {
      int id = local.requestLoad(path(c.name).c_str(), 100, retry, nullptr);
      ASSERT_NE(id, 0) << c.name;
      EXPECT_EQ(local.requestHasSucceeded(id), c.error == 0) << c.name;
      EXPECT_EQ(local.getRequest(id)->error, c.error) << c.name << ": " << strerror(local.getRequest(id)->error);
      local.removeRequest(id);
      local.tick();
    }
  }
  // Larger than the request can hold: there and read, but no save.
  int id = local.requestLoad(path("ten.sav").c_str(), 9, 0, nullptr);
  EXPECT_FALSE(local.requestHasSucceeded(id));
  EXPECT_EQ(local.getRequest(id)->error, EFBIG);
  local.removeRequest(id);

  // A buffer read from a file tells the same, and tells a text it cannot
  // take (read, so no error) from a file it could not read.
  localStorageGetManager()->setup(4);
  struct BufferCase {
    const char* name;
    bool loaded;
    int error;
  };
  const BufferCase bufferCases[] = {
      {"text.sav", true, 0},      {"ten.sav", false, 0},           {"missing.sav", false, ENOENT},
      {"locked.sav", false, EACCES}, {"folder.sav", false, EISDIR}, {"pipe.sav", false, ENXIO},
  };
  for (const BufferCase& c : bufferCases) {
    serialiseBuffer* buffer = g_serialiseBufferPool.createBuffer(SERIALISE_FLAG_KEYS, 1000);
    ASSERT_NE(buffer, nullptr);
    int error = -1;
    EXPECT_EQ(buffer->loadFromFile(path(c.name).c_str(), &error), c.loaded) << c.name;
    EXPECT_EQ(error, c.error) << c.name << ": " << strerror(error);
    g_serialiseBufferPool.freeBuffer(buffer);
  }
  localStorageGetManager()->unSetup();
}

TEST_F(Storage, SaveWritesExactlyTheTextAndLeavesNoTemporaryFile) {
  int id = local.requestSave(path("s.sav").c_str(), "abcdef", 4, STORAGE_FLAG_AUTO_REMOVE, nullptr);
  ASSERT_NE(id, 0);
  local.finishPending();
  EXPECT_FALSE(local.requestExists(id));  // auto-removed once finished
  std::string data;
  ASSERT_TRUE(testReadFile(path("s.sav"), &data));
  EXPECT_EQ(data, "abcd");  // cut to maxLength
  EXPECT_EQ(folderNames(dir), std::vector<std::string>{"s.sav"});
}

TEST_F(Storage, FailedSaveReportsFailureAndKeepsTheOldFile) {
  ASSERT_TRUE(testWriteFile(path("old.sav"), "old contents"));
  ASSERT_TRUE(testWriteFile(path("plainfile"), "x"));
  // The temporary file opens fine, and its bytes find no room (ENOSPC).
  const std::string temp = localStorageTempPath(path("old.sav").c_str());
  ASSERT_TRUE(testFillDiskFor(path("old.sav"), 1));
  struct Case {
    std::string target;
    int error;  // what the request says went wrong
  } cases[] = {
      {path("old.sav"), ENOSPC},
      {path("plainfile") + "/child.sav", ENOTDIR},  // the parent is a file: nothing can be created
  };
  g_callbackQueue = &local;
  for (const Case& c : cases) {
    g_finished.clear();
    logCapture log;
    int id = local.requestSave(c.target.c_str(), "new contents", 100, 0, recordFinished);
    ASSERT_NE(id, 0);
    local.finishPending();
    EXPECT_TRUE(local.requestFinished(id)) << c.target;
    EXPECT_FALSE(local.requestHasSucceeded(id)) << c.target;
    EXPECT_FALSE(log.contains("localStorageManager save success")) << c.target;
    ASSERT_EQ(g_finished.size(), 1u);
    EXPECT_EQ(g_finished[0].second, (int)STORAGE_STATE_FAILED);
    EXPECT_EQ(local.getRequest(id)->error, c.error) << c.target;
    local.removeRequest(id);
  }
  std::string data;
  ASSERT_TRUE(testReadFile(path("old.sav"), &data));
  EXPECT_EQ(data, "old contents");
  // The failed save's own temporary file is gone.
  EXPECT_NE(access(temp.c_str(), F_OK), 0);
}

TEST_F(Storage, TemporaryNamesAreUniquePerProcessAndSave) {
  const std::string target = path("s.sav");
  const std::string first = localStorageTempPath(target.c_str());
  EXPECT_EQ(first.rfind(target + ".", 0), 0u) << first;  // beside the target, in its folder
  EXPECT_NE(first.find(std::to_string(getpid())), std::string::npos) << first;
  ASSERT_NE(local.requestSave(target.c_str(), "x", 10, STORAGE_FLAG_AUTO_REMOVE, nullptr), 0);
  const std::string second = localStorageTempPath(target.c_str());
  EXPECT_NE(second, first);

  // A copy of this process (same serial) still picks another name.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  childProcess child;
  ASSERT_TRUE(child.start([&]() {
    std::string name = localStorageTempPath(target.c_str());
    return write(fds[1], name.data(), name.size()) == (ssize_t)name.size() ? 0 : 1;
  }));
  close(fds[1]);
  std::string childName;
  char chunk[256];
  for (ssize_t n; (n = read(fds[0], chunk, sizeof(chunk))) > 0;) childName.append(chunk, (size_t)n);
  close(fds[0]);
  EXPECT_EQ(child.wait(), 0);
  EXPECT_FALSE(childName.empty());
  EXPECT_NE(childName, second);
}

TEST_F(Storage, TemporaryNamesNameTheirWriter) {
  struct Case {
    std::string name;
    long pid;  // 0: not a temporary file of a save
  };
  const Case cases[] = {
      {"vedevIzaro18_0.sav.4242-0.tmp", 4242},
      {"./savegame/vedevIzaro.slot.17-123.tmp", 17},
      {"a.b.c.9-9.tmp", 9},
      {"notes.tmp", 0},
      {"x.sav.tmp", 0},
      {"x.sav.-3.tmp", 0},
      {"x.sav.12-.tmp", 0},
      {"x.sav.12x-3.tmp", 0},
      {"x.sav.0-3.tmp", 0},
      {"x.sav.12-3.tmp.bad", 0},
      {"x.sav.12345678901-3.tmp", 0},
      {".12-3.tmp", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    long pid = 0;
    EXPECT_EQ(localStorageTempWriter(c.name.c_str(), &pid), c.pid != 0) << c.name;
    if (c.pid) {
      EXPECT_EQ(pid, c.pid) << c.name;
    }
  }
  // The names the manager gives carry this process.
  long pid = 0;
  EXPECT_TRUE(localStorageTempWriter(localStorageTempPath(path("s.sav").c_str()).c_str(), &pid));
  EXPECT_EQ(pid, (long)getpid());
}

TEST_F(Storage, TemporaryFilesAreRemovedOnlyOnceTheirWriterIsGone) {
  // Writers: one that ended, one that ended and was never reaped, and one
  // still running (a second copy of the game saving now).
  childProcess ended, zombie, running;
  ASSERT_TRUE(ended.start([] { return 0; }));
  const std::string endedPid = std::to_string(ended.pid);
  ended.wait();
  ASSERT_TRUE(zombie.start([] { return 0; }));
  ASSERT_TRUE(running.start([] {
    for (;;) pause();
    return 0;
  }));
  // The zombie has ended once its state says so: how long its exit takes
  // depends on how busy the machine is, so the wait is on the wall clock.
  bool zombieEnded = false;
  for (const testDeadline giveUp; !zombieEnded && !giveUp.passed();) {
    std::string stat;
    testReadFile("/proc/" + std::to_string(zombie.pid) + "/stat", &stat);
    zombieEnded = stat.find(") Z ") != std::string::npos;
    if (!zombieEnded) usleep(1000);
  }
  ASSERT_TRUE(zombieEnded) << "the second writer never ended";
  const std::string zombiePid = std::to_string(zombie.pid);
  const std::string runningPid = std::to_string(running.pid), self = std::to_string(getpid());
  enum { FILE, FOLDER, LINK };
  struct Case {
    std::string name;
    int kind;
    int ageSeconds;  // how long ago it was last written
    bool removed;
  };
  const Case cases[] = {
      {"a.sav." + endedPid + "-0.tmp", FILE, 0, true},
      {"a.sav." + zombiePid + "-1.tmp", FILE, 0, true},
      {"a.sav." + runningPid + "-2.tmp", FILE, 0, false},
      {"b.sav." + self + "-3.tmp", FILE, 0, false},
      // Written long before the running process started: its number has
      // come round to a process that is not the writer.
      {"a.sav." + runningPid + "-4.tmp", FILE, 3600, true},
      {"c.sav." + endedPid + "-5.tmp", FOLDER, 0, false},
      {"d.sav." + endedPid + "-6.tmp", LINK, 0, false},
      {"notes.tmp", FILE, 3600, false},
      {"e.sav." + endedPid + "-7.tmp.bad", FILE, 0, false},
  };
  for (const Case& c : cases) {
    const std::string p = path(c.name);
    bool made = c.kind == FILE     ? testWriteFile(p, "part of a save")
                : c.kind == FOLDER ? mkdir(p.c_str(), 0755) == 0
                                   : symlink("/dev/null", p.c_str()) == 0;
    ASSERT_TRUE(made) << c.name;
    if (c.ageSeconds) {
      struct timespec times[2];
      clock_gettime(CLOCK_REALTIME, &times[0]);
      times[0].tv_sec -= c.ageSeconds;
      times[1] = times[0];
      ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << c.name;
    }
  }
  ASSERT_TRUE(testWriteFile(path("a.sav"), "the save"));
  logCapture log;
  int expected = 0;
  for (const Case& c : cases) expected += c.removed;
  EXPECT_EQ(localStorageRemoveStaleTemps(dir.c_str()), expected);
  for (const Case& c : cases) {
    struct stat st;
    EXPECT_EQ(lstat(path(c.name).c_str(), &st) != 0, c.removed) << c.name;
    EXPECT_EQ(log.contains("Removed " + path(c.name)), c.removed) << c.name;
  }
  EXPECT_EQ(access(path("a.sav").c_str(), F_OK), 0);
  // A folder that is not there, or a file in its place, has nothing to remove.
  EXPECT_EQ(localStorageRemoveStaleTemps(path("missing").c_str()), 0);
  EXPECT_EQ(localStorageRemoveStaleTemps(path("a.sav").c_str()), 0);
}

TEST_F(Storage, TwoProcessesSavingOneFileNeverMixTheirData) {
  // Two copies of the game in one folder save the same file over and over;
  // every save succeeds and the file is always one whole copy.
  const std::string target = path("shared.sav");
  const int size = 128 * 1024, saves = 30;
  std::vector<childProcess> writers(2);
  for (int w = 0; w < 2; ++w) {
    ASSERT_TRUE(writers[w].start([&, w]() {
      localStorageManager own;
      own.setup(4);
      std::string text(size, w == 0 ? 'A' : 'B');
      int failed = 0;
      for (int i = 0; i < saves; ++i) {
        int id = own.requestSave(target.c_str(), text.c_str(), size, 0, nullptr);
        own.finishPending();
        if (!own.requestHasSucceeded(id)) failed++;
        own.removeRequest(id);
      }
      return failed == 0 ? 0 : 1;
    }));
  }
  int torn = 0, reads = 0;
  for (int round = 0; round < 100000 && !(writers[0].reaped(false) & writers[1].reaped(false)); ++round) {
    std::string data;
    if (!testReadFile(target, &data)) continue;
    ++reads;
    if ((int)data.size() != size || data.find_first_not_of(data[0]) != std::string::npos) ++torn;
    usleep(500);
  }
  EXPECT_EQ(writers[0].wait(), 0);
  EXPECT_EQ(writers[1].wait(), 0);
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  std::string data;
  ASSERT_TRUE(testReadFile(target, &data));
  EXPECT_EQ((int)data.size(), size);
  EXPECT_EQ(data.find_first_not_of(data[0]), std::string::npos);
  EXPECT_EQ(folderNames(dir), std::vector<std::string>{"shared.sav"});
}

TEST_F(Storage, CallbackMayRemoveAnAutoRemovedRequest) {
  ASSERT_TRUE(testWriteFile(path("a.sav"), "x"));
  g_callbackQueue = &local;
  int id = local.requestLoad(path("a.sav").c_str(), 10, STORAGE_FLAG_AUTO_REMOVE, removeInCallback);
  EXPECT_FALSE(local.requestExists(id));
  EXPECT_EQ(local.getCurrentRequest(), nullptr);
  int next = local.requestLoad(path("a.sav").c_str(), 10, 0, nullptr);
  EXPECT_TRUE(local.requestHasSucceeded(next));
}

// ---- the writer thread ------------------------------------------------------------

TEST_F(Storage, SaveIsReportedByTheTickAfterTheWriterHasWrittenIt) {
  g_callbackQueue = &local;
  logCapture log;
  int id = local.requestSave(path("s.sav").c_str(), "written", 100, 0, recordFinished);
  ASSERT_NE(id, 0);
  EXPECT_EQ(local.getRequest(id)->state, (int)STORAGE_STATE_RUNNING);
  EXPECT_TRUE(local.hasPendingSave());

  local.waitForWriter();
  std::string data;
  ASSERT_TRUE(testReadFile(path("s.sav"), &data));
  EXPECT_EQ(data, "written");
  // On disk, but not reported until the queuing thread ticks.
  EXPECT_FALSE(local.requestFinished(id));
  EXPECT_TRUE(g_finished.empty());
  EXPECT_FALSE(log.contains("localStorageManager save"));

  local.tick();
  EXPECT_TRUE(local.requestHasSucceeded(id));
  EXPECT_EQ(g_finished, (std::vector<std::pair<int, int>>{{id, STORAGE_STATE_DONE}}));
  const std::string text = log.text();
  size_t started = text.find("localStorageManager save " + path("s.sav") + ", length 7\n");
  size_t success = text.find("localStorageManager save success\n");
  size_t completed = text.find("StorageQueue: completed request\n");
  ASSERT_NE(started, std::string::npos) << text;
  EXPECT_LT(started, success);
  EXPECT_LT(success, completed);
  EXPECT_NE(completed, std::string::npos);
  local.tick();
  EXPECT_EQ(local.getCurrentRequest(), nullptr);
}

TEST_F(Storage, LoadRightAfterASaveSeesTheSavedBytes) {
  struct Case {
    const char* name;
    std::vector<const char*> saves;  // of one file, in order
    bool waitForWriter;              // written but not yet reported
    const char* other;               // a save of another file queued last, or null
  } cases[] = {
      {"one save", {"first"}, false, nullptr},
      {"one save on disk, not reported", {"first"}, true, nullptr},
      {"second save queued behind the first", {"first", "second"}, false, nullptr},
      {"three saves, the second replaced", {"first", "second", "third"}, false, nullptr},
      {"a save of another file behind it", {"first"}, false, "other"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(testWriteFile(path("x.sav"), "old"));
    for (const char* text : c.saves) {
      ASSERT_NE(local.requestSave(path("x.sav").c_str(), text, 100, STORAGE_FLAG_AUTO_REMOVE, nullptr), 0) << c.name;
    }
    if (c.other) {
      ASSERT_NE(local.requestSave(path("y.sav").c_str(), c.other, 100, STORAGE_FLAG_AUTO_REMOVE, nullptr), 0);
    }
    if (c.waitForWriter) local.waitForWriter();
    int load = local.requestLoad(path("x.sav").c_str(), 100, 0, nullptr);
    ASSERT_NE(load, 0) << c.name;
    EXPECT_TRUE(local.requestHasSucceeded(load)) << c.name;  // answered at once, queue or not
    EXPECT_STREQ(local.getDataPtr(load), c.saves.back()) << c.name;
    local.removeRequest(load);
    local.finishPending();
    std::string data;
    ASSERT_TRUE(testReadFile(path("x.sav"), &data));
    EXPECT_EQ(data, c.saves.back()) << c.name;  // the newest is also what stays on disk
  }
}

// Doubles every byte and says so.
void doubled(std::string* bytes, int maxLength, std::vector<std::string>* log) {
  std::string out;
  for (char c : *bytes) out += std::string(2, c);
  if ((int)out.size() <= maxLength) bytes->swap(out);
  log->push_back("doubled\n");
}

TEST_F(Storage, EncodedSaveIsWrittenAndLoadedInItsWrittenForm) {
  const char raw[] = {'a', '\0', 'b'};  // bytes, not a text
  for (bool waitFirst : {false, true}) {
    SCOPED_TRACE(waitFirst ? "encoded already" : "not encoded yet");
    logCapture log;
    int id = local.requestSave(path("e.sav").c_str(), raw, 3, 100, 0, nullptr, doubled);
    ASSERT_NE(id, 0);
    if (waitFirst) local.waitForWriter();
    int load = local.requestLoad(path("e.sav").c_str(), 100, 0, nullptr);
    ASSERT_TRUE(local.requestHasSucceeded(load));
    EXPECT_EQ(std::string(local.getDataPtr(load), (size_t)local.getDataLength(load)), std::string("aa\0\0bb", 6));
    local.removeRequest(load);
    local.finishPending();
    EXPECT_TRUE(local.requestHasSucceeded(id));
    std::string data;
    ASSERT_TRUE(testReadFile(path("e.sav"), &data));
    EXPECT_EQ(data, std::string("aa\0\0bb", 6));
    // The writer's lines reach the log, with the length written.
    const std::string text = log.text();
    EXPECT_LT(text.find("doubled\n"), text.find("localStorageManager save " + path("e.sav") + ", length 6\n"));
    local.removeRequest(id);
  }
}

TEST_F(Storage, TearDownWithASavePendingLeavesTheWholeFileOnDisk) {
  // Large enough that the writer is still busy when the tear-down begins.
  const std::string text(8 << 20, 'k');
  for (bool unSetup : {true, false}) {
    SCOPED_TRACE(unSetup ? "unSetup" : "destroyed");
    const std::string target = path(unSetup ? "a.sav" : "b.sav");
    g_finished.clear();
    {
      localStorageManager own;
      own.setup(4);
      g_callbackQueue = &own;
      ASSERT_NE(own.requestSave(target.c_str(), "older", 100, 0, recordFinished), 0);
      ASSERT_NE(own.requestSave(target.c_str(), text.c_str(), (int)text.size(), 0, recordFinished), 0);
      if (unSetup) {
        own.unSetup();
        // Both were reported before the pool went away.
        ASSERT_EQ(g_finished.size(), 2u);
        EXPECT_EQ(g_finished[1].second, (int)STORAGE_STATE_DONE);
      }
    }
    std::string data;
    ASSERT_TRUE(testReadFile(target, &data));
    EXPECT_EQ(data.size(), text.size());
    EXPECT_TRUE(data == text);
  }
  EXPECT_EQ(folderNames(dir), (std::vector<std::string>{"a.sav", "b.sav"}));
}

TEST_F(Storage, FailedWriteIsReportedAndRetriedByTheTick) {
  ASSERT_TRUE(testWriteFile(path("plainfile"), "x"));
  const std::string target = path("plainfile") + "/child.sav";  // the parent is a file: nothing can be created
  struct Case {
    int flags;
    int failures, retries;
  } cases[] = {{0, 1, 0}, {STORAGE_FLAG_RETRY, 2, 1}};
  g_callbackQueue = &local;
  for (const Case& c : cases) {
    g_finished.clear();
    logCapture log;
    int id = local.requestSave(target.c_str(), "data", 100, c.flags, recordFinished);
    ASSERT_NE(id, 0);
    local.waitForWriter();
    EXPECT_FALSE(local.requestFinished(id));  // the failure waits for the tick too
    local.finishPending();
    EXPECT_EQ(countOf(log.text(), "StorageQueue: failed request\n"), c.failures);
    EXPECT_EQ(countOf(log.text(), "StorageQueue: Incremented retries\n"), c.retries);
    EXPECT_EQ(countOf(log.text(), "localStorageManager save " + target + ": cannot create"), c.failures);
    EXPECT_FALSE(log.contains("localStorageManager save success"));
    EXPECT_TRUE(local.requestFinished(id));
    EXPECT_FALSE(local.requestHasSucceeded(id));
    EXPECT_EQ(local.getRequest(id)->numRetries, c.retries);
    EXPECT_EQ(g_finished, (std::vector<std::pair<int, int>>{{id, STORAGE_STATE_FAILED}}));
    local.removeRequest(id);
  }
  EXPECT_EQ(folderNames(dir), std::vector<std::string>{"plainfile"});
}

TEST_F(Storage, SaveAskedForInOneFolderIsWrittenThereAfterAChangeOfFolder) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
  const std::string other = std::string(cwd) + "/" + testMakeTempDir("storage_other");
  ASSERT_EQ(chdir(dir.c_str()), 0);
  int id = local.requestSave("rel.sav", "here", 100, 0, nullptr);
  ASSERT_EQ(chdir(other.c_str()), 0);
  local.finishPending();
  EXPECT_TRUE(local.requestHasSucceeded(id));
  ASSERT_EQ(chdir(cwd), 0);
  std::string data;
  EXPECT_TRUE(testReadFile(path("rel.sav"), &data));
  EXPECT_EQ(data, "here");
  EXPECT_TRUE(folderNames(other).empty());
}

// ---- the queue -------------------------------------------------------------------

TEST_F(Storage, PoolOfFourRefusesTheFifthAndIdsAreNeverReused) {
  logCapture log;
  std::vector<int> ids;
  for (int i = 0; i < 4; i++) ids.push_back(manual.requestLoad(path("f").c_str(), 10, 0, nullptr));
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_FALSE(log.contains("No free requests\n"));
  EXPECT_EQ(manual.requestLoad(path("f").c_str(), 10, 0, nullptr), 0);
  EXPECT_EQ(manual.requestSave(path("f").c_str(), "x", 10, 0, nullptr), 0);
  EXPECT_EQ(countOf(log.text(), "No free requests\n"), 2);
  manual.removeRequest(2);
  EXPECT_EQ(manual.requestLoad(path("f").c_str(), 10, 0, nullptr), 5);
  EXPECT_EQ(manual.getRequest(2), nullptr);
  EXPECT_EQ(manual.getRequest(0), nullptr);  // free slots carry id 0
}

TEST_F(Storage, RequestsRunOneAtATimeInQueueOrder) {
  g_callbackQueue = &manual;
  int a = manual.requestSave(path("a").c_str(), "1", 10, 0, recordFinished);
  int b = manual.requestLoad(path("b").c_str(), 10, 0, recordFinished);
  int c = manual.requestSave(path("c").c_str(), "3", 10, 0, recordFinished);
  EXPECT_EQ(manual.started, std::vector<int>{a});
  EXPECT_TRUE(manual.hasPendingSave());

  manual.tick();  // the head is still running: nothing moves
  EXPECT_EQ(manual.started, std::vector<int>{a});
  manual.setRequestComplete(a, true, nullptr);
  EXPECT_FALSE(manual.hasPendingSave());
  EXPECT_EQ(manual.started, std::vector<int>{a});  // b waits for the tick
  manual.tick();
  EXPECT_EQ(manual.started, (std::vector<int>{a, b}));
  manual.setRequestComplete(b, true, "loaded");
  EXPECT_STREQ(manual.getDataPtr(b), "loaded");
  manual.tick();
  EXPECT_EQ(manual.started, (std::vector<int>{a, b, c}));
  manual.setRequestComplete(c, false, nullptr);
  manual.tick();
  EXPECT_EQ(manual.getCurrentRequest(), nullptr);
  EXPECT_EQ(g_finished, (std::vector<std::pair<int, int>>{
                            {a, STORAGE_STATE_DONE}, {b, STORAGE_STATE_DONE}, {c, STORAGE_STATE_FAILED}}));
  manual.setRequestComplete(99, true, nullptr);  // unknown ids are ignored
}

TEST_F(Storage, NewerQueuedSaveReplacesAnOlderOneUnlessALoadIsBetween) {
  struct Case {
    const char* name;
    bool loadBetween;
    const char* secondFile;
    bool firstKept;
  } cases[] = {
      {"same file", false, "x.sav", false},
      {"load between", true, "x.sav", true},
      {"other file", false, "y.sav", true},
  };
  for (const Case& c : cases) {
    manualQueue queue;
    queue.setup(4);
    // A head that has finished but not been taken off the queue.
    int head = queue.requestLoad("x.sav", 10, 0, nullptr);
    queue.setRequestComplete(head, true, nullptr);
    int first = queue.requestSave("x.sav", "old", 10, 0, nullptr);
    int load = c.loadBetween ? queue.requestLoad("x.sav", 10, 0, nullptr) : 0;
    int second = queue.requestSave(c.secondFile, "new", 10, 0, nullptr);
    EXPECT_EQ(queue.requestExists(first), c.firstKept) << c.name;
    EXPECT_TRUE(queue.requestExists(second)) << c.name;
    if (load) {
      EXPECT_TRUE(queue.requestExists(load)) << c.name;
    }

    // The queue's order is what runs: the removed save never starts.
    std::vector<int> expected{head};
    if (c.firstKept) expected.push_back(first);
    if (load) expected.push_back(load);
    expected.push_back(second);
    for (int i = 0; i < 6; i++) {
      storageRequest* current = queue.getCurrentRequest();
      if (current && current->state == STORAGE_STATE_RUNNING) queue.setRequestComplete(current->id, true, nullptr);
      queue.tick();
    }
    EXPECT_EQ(queue.started, expected) << c.name;
  }
}

TEST_F(Storage, RunningSaveIsNeverReplaced) {
  int running = manual.requestSave("x.sav", "old", 10, 0, nullptr);
  int newer = manual.requestSave("x.sav", "new", 10, 0, nullptr);
  EXPECT_TRUE(manual.requestExists(running));
  EXPECT_TRUE(manual.requestExists(newer));
}

TEST_F(Storage, UnSetupDropsTheQueueWithThePool) {
  manual.requestLoad("x", 10, 0, nullptr);
  manual.unSetup();
  EXPECT_EQ(manual.getCurrentRequest(), nullptr);
  EXPECT_EQ(manual.requestLoad("x", 10, 0, nullptr), 0);
  manual.tick();
  manual.setup(2);
  EXPECT_NE(manual.requestLoad("x", 10, 0, nullptr), 0);
}

// ---- cloud --------------------------------------------------------------------------

class testCloud : public cloudManager {
 public:
  void setTimer(float seconds) { syncTimer = seconds; }
};

TEST(Cloud, DisabledManagerDoesNothingAndFailsRequests) {
  testCloud cloud;
  cloud.setup(4);
  EXPECT_FALSE(cloud.isEnabled());
  EXPECT_FALSE(cloud.shouldLoad());
  EXPECT_FALSE(cloud.hasRemoteChanges());
  EXPECT_TRUE(cloud.acceptsSave());
  cloud.tick();
  EXPECT_EQ(cloud.getSyncTimer(), 0.0f);

  logCapture log;
  int id = cloud.requestSave("cloud.sav", "data", 10, STORAGE_FLAG_RETRY, nullptr);
  ASSERT_NE(id, 0);
  EXPECT_EQ(countOf(log.text(), "StartCurrentRequest - default behaviour (do nothing)\n"), 2);
  EXPECT_TRUE(cloud.requestFinished(id));
  EXPECT_FALSE(cloud.requestHasSucceeded(id));
  cloud.tick();  // disabled: the finished head stays
  EXPECT_NE(cloud.getCurrentRequest(), nullptr);
}

TEST(Cloud, SyncIsDueOnlyPastThirtySeconds) {
  testCloud cloud;
  cloud.setup(4);
  struct Case {
    float timer;
    bool due;
  } cases[] = {{0.0f, false}, {30.0f, false}, {30.001f, true}};
  for (const Case& c : cases) {
    cloud.setTimer(c.timer);
    EXPECT_EQ(cloud.syncDue(), c.due) << c.timer;
  }
  cloud.timerRestart();
  EXPECT_FALSE(cloud.syncDue());
}

}  // namespace
