#include "online/storage.h"

#include <cerrno>
#include <cstdarg>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/debug.h"
#include "engine/engine.h"
#include "file/file.h"


static localStorageManager g_localStorageManager;

static struct {
  unsigned tempSerial;  // numbers this process's temporary files
} s_storage = {0};

// ---- storageRequest -----------------------------------------------------------

storageRequest::storageRequest()
    : id(0),
      data(nullptr),
      dataLength(0),
      maxLength(0),
      capacity(0),
      type(0),
      flags(0),
      state(STORAGE_STATE_IDLE),
      callback(nullptr),
      encode(nullptr),
      numRetries(0),
      timeInQueue(0.0f),
      error(0) {}

storageRequest::~storageRequest() { memFree(data); }

void storageRequest::setup(int inType, const char* inFilename, const char* inData, int inMaxLength, int inFlags,
                           int inDataLength) {
  state = STORAGE_STATE_IDLE;
  error = 0;
  type = inType;
  flags = inFlags;
  filename = inFilename ? inFilename : "";
  // The area holds maxLength bytes plus the terminator, so keep the sum an int.
  if (inMaxLength < 0) inMaxLength = 0;
  if (inMaxLength > INT_MAX - 1) inMaxLength = INT_MAX - 1;
  maxLength = inMaxLength;
  // A save never grows, so it needs room for its own bytes only.
  int length = 0;
  if (inData) length = inDataLength >= 0 ? std::min(inDataLength, maxLength) : (int)strnlen(inData, (size_t)maxLength);
  capacity = inData && inType == STORAGE_REQUEST_SAVE ? length : maxLength;
  memFree(data);
  data = (char*)memAlloc(MEM_CATEGORY_SERIAL, capacity + 1, filename.c_str());
  dataLength = 0;
  if (!data) {
    maxLength = 0;
    capacity = 0;
    return;
  }
  data[0] = 0;
  if (inData && inDataLength >= 0) {
    memcpy(data, inData, (size_t)length);
    data[length] = 0;
    dataLength = length;
  } else if (inData) {
    setData(inData);
  }
}

void storageRequest::clear() {
  id = 0;
  filename.clear();
  memFree(data);
  data = nullptr;
  dataLength = 0;
  maxLength = 0;
  capacity = 0;
  type = 0;
  flags = 0;
  state = STORAGE_STATE_IDLE;
  callback = nullptr;
  encode = nullptr;
  numRetries = 0;
  timeInQueue = 0.0f;
  error = 0;
}

void storageRequest::setData(const char* text) {
  if (!data || !text) return;
  size_t length = strnlen(text, (size_t)std::min(maxLength, capacity));
  memcpy(data, text, length);
  data[length] = 0;
  dataLength = (int)length;
}

void storageRequest::update() { timeInQueue += engineGetBaseDeltaSecs(); }

void storageRequest::incrementRetries() {
  numRetries++;
  timeInQueue = 0.0f;
}

// ---- storageQueue -------------------------------------------------------------

storageQueue::storageQueue() : numRequests(0), requests(nullptr), nextId(1) {}

storageQueue::~storageQueue() {
  clear();
  delete[] requests;
}

bool storageQueue::setup(int inNumRequests) {
  // Setting up twice must not leak the first pool.
  unSetup();
  if (inNumRequests > 0) {
    requests = new storageRequest[inNumRequests];
    numRequests = inNumRequests;
  }
  clear();
  return true;
}

void storageQueue::unSetup() {
  // The queue points into the pool, so it goes with it.
  clear();
  delete[] requests;
  requests = nullptr;
  numRequests = 0;
}

void storageQueue::tick() {
  storageRequest* head = getCurrentRequest();
  if (head && (head->state == STORAGE_STATE_DONE || head->state == STORAGE_STATE_FAILED)) {
    pending.pop_front();
    head = getCurrentRequest();
  }
  if (head && head->state == STORAGE_STATE_RUNNING) head->update();
  tryStartRequest();
}

bool storageQueue::acceptsSave() { return true; }

bool storageQueue::readyToStartRequest() { return true; }

void storageQueue::startCurrentRequest() {
  engineLog("StartCurrentRequest - default behaviour (do nothing)\n");
  storageRequest* head = getCurrentRequest();
  if (head) setRequestComplete(head->id, false, nullptr);
}

void storageQueue::finishedRequest(int) {}

void storageQueue::startWaitingLoad(storageRequest*) {}

int storageQueue::requestLoad(const char* filename, int maxLength, int flags, storageRequestCallback callback) {
  engineLog("Storage request load %s\n", filename ? filename : "");
  storageRequest* request = newRequest();
  if (!request) return 0;
  request->setup(STORAGE_REQUEST_LOAD, filename, nullptr, maxLength, flags);
  request->callback = callback;
  request->state = STORAGE_STATE_QUEUED;
  int id = request->id;
  if (getCurrentRequest() == request) {
    tryStartRequest();
  } else {
    startWaitingLoad(request);
  }
  return id;
}

int storageQueue::requestSave(const char* filename, const char* data, int maxLength, int flags,
                              storageRequestCallback callback) {
  int length = data ? (int)strnlen(data, (size_t)std::max(0, maxLength)) : 0;
  return requestSave(filename, data, length, maxLength, flags, callback, nullptr);
}

int storageQueue::requestSave(const char* filename, const char* data, int dataLength, int maxLength, int flags,
                              storageRequestCallback callback, storageEncoder encode) {
  if (!acceptsSave()) {
    engineLog("Save request wasn't accepted\n");
    return 0;
  }
  engineLog("Storage request save %s\n", filename ? filename : "");
  storageRequest* request = newRequest();
  if (!request) return 0;
  request->setup(STORAGE_REQUEST_SAVE, filename, data ? data : "", maxLength, flags, data ? dataLength : 0);
  request->callback = callback;
  request->encode = encode;
  request->state = STORAGE_STATE_QUEUED;
  int id = request->id;

  // A newer save of a file replaces an older one that has not started, unless a
  // load of that file waits between them (the load must see the older save).
  storageRequest* lastSameFile = nullptr;
  for (storageRequest* queued : pending) {
    if (queued == request) break;
    if (queued->state == STORAGE_STATE_QUEUED && queued->filename == request->filename) lastSameFile = queued;
  }
  if (lastSameFile && lastSameFile->isSave()) removeRequest(lastSameFile->id);

  if (getCurrentRequest() == request) tryStartRequest();
  return id;
}

void storageQueue::setRequestComplete(int id, bool success, const char* data) {
  storageRequest* request = getRequest(id);
  if (!request) return;
  if (success) {
    if (data) request->setData(data);
    request->state = STORAGE_STATE_DONE;
    engineLog("StorageQueue: completed request\n");
  } else {
    engineLog("StorageQueue: failed request\n");
    if ((request->flags & STORAGE_FLAG_RETRY) && request->numRetries == 0) {
      request->incrementRetries();
      request->state = STORAGE_STATE_RUNNING;
      engineLog("StorageQueue: Incremented retries\n");
      // Only the head runs in turn; a load answered out of turn is retried as such.
      if (request == getCurrentRequest()) {
        startCurrentRequest();
      } else {
        startWaitingLoad(request);
      }
      return;
    }
    request->state = STORAGE_STATE_FAILED;
  }
  // Read before the callback: it may remove the request and clear its slot.
  int flags = request->flags;
  if (request->callback) request->callback(id);
  finishedRequest(id);
  if (flags & STORAGE_FLAG_AUTO_REMOVE) removeRequest(id);
}

void storageQueue::removeRequest(int id) {
  if (id == 0) return;
  for (auto it = pending.begin(); it != pending.end(); ++it) {
    if ((*it)->id == id) {
      pending.erase(it);
      break;
    }
  }
  storageRequest* request = getRequest(id);
  if (request) request->clear();
}

bool storageQueue::requestExists(int id) { return getRequest(id) != nullptr; }

bool storageQueue::requestFinished(int id) {
  storageRequest* request = getRequest(id);
  return request && (request->state == STORAGE_STATE_FAILED || request->state == STORAGE_STATE_DONE);
}

bool storageQueue::requestHasSucceeded(int id) {
  storageRequest* request = getRequest(id);
  return request && request->state == STORAGE_STATE_DONE;
}

char* storageQueue::getDataPtr(int id) {
  storageRequest* request = getRequest(id);
  return request ? request->data : nullptr;
}

int storageQueue::getDataLength(int id) {
  storageRequest* request = getRequest(id);
  return request ? request->dataLength : 0;
}

storageRequest* storageQueue::getRequest(int id) {
  if (id == 0) return nullptr;
  for (int i = 0; i < numRequests; i++) {
    if (requests[i].id == id) return &requests[i];
  }
  return nullptr;
}

storageRequest* storageQueue::getCurrentRequest() { return pending.empty() ? nullptr : pending.front(); }

bool storageQueue::hasPendingSave() {
  storageRequest* head = getCurrentRequest();
  return head && head->isSave() && head->state != STORAGE_STATE_DONE;
}

bool storageQueue::hasPendingSaveOf(const char* filename) {
  for (storageRequest* request : pending) {
    if (request->isSave() && request->filename == filename &&
        (request->state == STORAGE_STATE_QUEUED || request->state == STORAGE_STATE_RUNNING)) {
      return true;
    }
  }
  return false;
}

storageRequest* storageQueue::newRequest() {
  for (int i = 0; i < numRequests; i++) {
    storageRequest* request = &requests[i];
    if (request->id != 0) continue;
    request->clear();
    request->id = nextId++;
    pending.push_back(request);
    return request;
  }
  engineLog("No free requests\n");
  return nullptr;
}

void storageQueue::tryStartRequest() {
  storageRequest* head = getCurrentRequest();
  if (head && head->state == STORAGE_STATE_QUEUED && readyToStartRequest()) {
    head->state = STORAGE_STATE_RUNNING;
    startCurrentRequest();
  }
}

void storageQueue::clear() { pending.clear(); }

// ---- localStorageManager ------------------------------------------------------

// Reads the whole file into the request; false, with the reason in the
// request's error, when it is missing, larger than the request's capacity,
// or cannot be read completely.
static bool localStorageLoad(storageRequest* request) {
  request->error = 0;
  std::string why;
  FILE* fp = fileOpenStream(request->filename.c_str(), "rb", &request->error, &why);
  if (!fp) {
    if (request->error != ENOENT) {
      engineLog("localStorageManager load %s failed (%s)\n", request->filename.c_str(), why.c_str());
    }
    return false;
  }
  int error = 0;
  long length = -1;
  if (fseek(fp, 0, SEEK_END) == 0) length = ftell(fp);
  if (length < 0) error = errno ? errno : EIO;
  if (!error) {
    engineLog("localStorageManager load %s, length %d\n", request->filename.c_str(),
              (int)(length > INT_MAX ? INT_MAX : length));
    if (!request->data) error = ENOMEM;
    else if (length > request->capacity) error = EFBIG;
  }
  if (error) {
    fclose(fp);
    request->error = error;
    engineLog("localStorageManager load %s failed (%s)\n", request->filename.c_str(), strerror(error));
    return false;
  }
  rewind(fp);
  errno = 0;
  size_t got = length > 0 ? fread(request->data, 1, (size_t)length, fp) : 0;
  // The extra read shows errors a zero length hides.
  bool readOk = got == (size_t)length && !ferror(fp) && !(fgetc(fp) == EOF && ferror(fp));
  error = errno ? errno : EIO;
  fclose(fp);
  if (!readOk) {
    // Never hand out a partly read file as if it were whole.
    engineLog("localStorageManager load %s: read %d of %d bytes (%s)\n", request->filename.c_str(), (int)got,
              (int)length, strerror(error));
    request->data[0] = 0;
    request->dataLength = 0;
    request->error = error;
    return false;
  }
  request->data[length] = 0;
  request->dataLength = (int)length;
  engineLog("localStorageManager load success\n");
  return true;
}

std::string localStorageTempPath(const char* target) {
  // The process id keeps two copies of the game in one folder apart, the
  // serial keeps apart the saves of one process (a retry among them).
  char suffix[64];
  snprintf(suffix, sizeof(suffix), ".%ld-%u.tmp", (long)getpid(), s_storage.tempSerial);
  return std::string(target ? target : "") + suffix;
}

bool localStorageTempWriter(const char* name, long* pid) {
  static const char SUFFIX[] = ".tmp";
  const size_t length = name ? strlen(name) : 0;
  if (length < sizeof(SUFFIX) || strcmp(name + length - (sizeof(SUFFIX) - 1), SUFFIX) != 0) return false;
  const std::string stem(name, length - (sizeof(SUFFIX) - 1));
  const size_t dot = stem.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  const std::string tag = stem.substr(dot + 1);  // "<pid>-<number>"
  const size_t dash = tag.find('-');
  if (dash == 0 || dash == std::string::npos || dash + 1 == tag.size()) return false;
  for (size_t i = 0; i < tag.size(); ++i) {
    if (i != dash && (tag[i] < '0' || tag[i] > '9')) return false;
  }
  if (dash > 9) return false;  // beyond any process id
  const long value = strtol(tag.c_str(), nullptr, 10);
  if (value <= 0) return false;
  *pid = value;
  return true;
}

// When the process started, in seconds of the wall clock, and whether it has
// ended without being reaped (a zombie writes nothing more). False when the
// system does not say.
static bool localStorageProcessStart(long pid, double* started, bool* zombie) {
  char path[64];
  snprintf(path, sizeof(path), "/proc/%ld/stat", pid);
  FILE* fp = fopen(path, "r");
  if (!fp) return false;
  char line[1024];
  bool got = fgets(line, sizeof(line), fp) != nullptr;
  fclose(fp);
  // The name in parentheses may hold blanks and parentheses of its own.
  const char* fields = got ? strrchr(line, ')') : nullptr;
  if (!fields) return false;
  char state = 0;
  unsigned long long ticks = 0;
  // After the name: the state (field 3), then 18 fields up to the start time (field 22).
  if (sscanf(fields + 1, " %c %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %*s %llu", &state,
             &ticks) != 2) {
    return false;
  }
  fp = fopen("/proc/stat", "r");
  if (!fp) return false;
  long long boot = -1;
  while (fgets(line, sizeof(line), fp)) {
    if (sscanf(line, "btime %lld", &boot) == 1) break;
  }
  fclose(fp);
  const long hz = sysconf(_SC_CLK_TCK);
  if (boot < 0 || hz <= 0) return false;
  *started = (double)boot + (double)ticks / (double)hz;
  *zombie = state == 'Z' || state == 'X';
  return true;
}

// Whether the process named by a temporary file can still be writing it.
// Process ids come round again, so a process that started after the file was
// last written is not its writer.
static bool localStorageWriterRunning(long pid, const struct stat& file) {
  if (kill((pid_t)pid, 0) != 0 && errno == ESRCH) return false;
  double started = 0;
  bool zombie = false;
  if (!localStorageProcessStart(pid, &started, &zombie)) return true;  // unknown: leave the file be
  if (zombie) return false;
  // The boot time the system reports moves by up to a second with clock corrections.
  const double written = (double)file.st_mtim.tv_sec + file.st_mtim.tv_nsec * 1e-9;
  return started <= written + 2.0;
}

int localStorageRemoveStaleTemps(const char* folder) {
  DIR* dir = folder ? opendir(folder) : nullptr;
  if (!dir) return 0;
  std::vector<std::string> stale;
  while (dirent* entry = readdir(dir)) {
    long pid = 0;
    if (!localStorageTempWriter(entry->d_name, &pid)) continue;
    std::string path = std::string(folder);
    if (!path.empty() && path.back() != '/') path += '/';
    path += entry->d_name;
    struct stat st;
    // Only files: a link or a folder of that name is not a save's.
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (!localStorageWriterRunning(pid, st)) stale.push_back(path);
  }
  closedir(dir);
  int removed = 0;
  for (const std::string& path : stale) {
    if (unlink(path.c_str()) == 0) {
      engineLog("Removed %s, left by a save that was interrupted\n", path.c_str());
      removed++;
    } else if (errno != ENOENT) {
      engineLog("Could not remove %s, left by a save that was interrupted (%s)\n", path.c_str(), strerror(errno));
    }
  }
  return removed;
}

// One save handed to the writer thread. The thread owns its copy of the bytes,
// so the request may be removed or reused while the file is being written.
struct localStorageJob {
  enum { WAITING, WRITING, WRITTEN };
  int id = 0;
  std::string filename;  // as the request names it, for the log and for loads
  std::string target;    // where it is written: made absolute when handed over
  std::string temp;
  std::string bytes;
  storageEncoder encode = nullptr;  // cleared once bytes are what is written
  int maxLength = 0;
  int state = WAITING;
  bool result = false;
  int error = 0;  // the errno that made the write fail
  std::vector<std::string> log;  // the writer's lines, logged by the tick
};

// Shared by the manager and its thread: a thread still ending keeps it alive.
struct localStorageWriter {
  std::mutex lock;
  std::condition_variable idle;     // a job was written, or the thread has stopped
  std::list<localStorageJob> jobs;  // hand-over order: written, being written, waiting
  bool running = false;             // a thread works on the jobs; it stops when none waits
};

static void localStorageNote(localStorageJob* job, const char* format, ...) __attribute__((format(printf, 2, 3)));

static void localStorageNote(localStorageJob* job, const char* format, ...) {
  char line[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(line, sizeof(line), format, args);
  va_end(args);
  job->log.push_back(line);
}

static std::string localStorageErrorText(int error) {
  char text[128];
  return strerror_r(error, text, sizeof(text));
}

// A rename is durable only once the folder that holds the name is on disk too.
static bool localStorageSyncFolder(localStorageJob* job) {
  const std::string& target = job->target;
  size_t slash = target.rfind('/');
  std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    job->error = errno;
    localStorageNote(job, "localStorageManager save %s: cannot open folder %s (%s)\n", job->filename.c_str(),
                     folder.c_str(), localStorageErrorText(job->error).c_str());
    return false;
  }
  bool ok = fsync(fd) == 0;
  // Some file systems cannot sync a folder at all; there is nothing more to do.
  if (!ok && (errno == EINVAL || errno == ENOTSUP)) ok = true;
  if (!ok) {
    job->error = errno;
    localStorageNote(job, "localStorageManager save %s: folder sync failed (%s)\n", job->filename.c_str(),
                     localStorageErrorText(job->error).c_str());
  }
  close(fd);
  return ok;
}

// Writes the data beside the target and renames it over the target only once
// every byte is on disk, so a failed or interrupted save keeps the old file.
// Runs on the writer thread: it logs into the job only.
static bool localStorageWrite(localStorageJob* job) {
  const char* name = job->filename.c_str();
  std::string why;
  // Made anew: never written through a link or into a device in its place.
  FILE* fp = fileOpenStream(job->temp.c_str(), "wbx", &job->error, &why);
  localStorageNote(job, "localStorageManager save %s, length %d\n", name, (int)job->bytes.size());
  if (!fp) {
    localStorageNote(job, "localStorageManager save %s: cannot create %s (%s)\n", name, job->temp.c_str(),
                     why.c_str());
    return false;
  }
  bool ok = true;
  if (!job->bytes.empty()) ok = fwrite(job->bytes.data(), 1, job->bytes.size(), fp) == job->bytes.size();
  if (ok) ok = fflush(fp) == 0;
  if (ok) ok = fsync(fileno(fp)) == 0;
  int error = errno;
  if (fclose(fp) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && rename(job->temp.c_str(), job->target.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  if (!ok) {
    job->error = error;
    localStorageNote(job, "localStorageManager save %s failed (%s)\n", name, localStorageErrorText(error).c_str());
    remove(job->temp.c_str());
    return false;
  }
  if (!localStorageSyncFolder(job)) return false;
  localStorageNote(job, "localStorageManager save success\n");
  return true;
}

static void localStorageWriterRun(std::shared_ptr<localStorageWriter> writer) {
  std::unique_lock<std::mutex> hold(writer->lock);
  for (;;) {
    localStorageJob* job = nullptr;
    for (localStorageJob& each : writer->jobs) {
      if (each.state == localStorageJob::WAITING) {
        job = &each;
        break;
      }
    }
    if (!job) break;
    job->state = localStorageJob::WRITING;
    hold.unlock();
    // Nodes of the list stay where they are while the manager adds or takes
    // others, so the job is written without holding the lock. A load may read
    // the bytes meanwhile, so the encoded ones replace them under the lock.
    if (job->encode) {
      std::string encoded = job->bytes;
      std::vector<std::string> lines;
      job->encode(&encoded, job->maxLength, &lines);
      hold.lock();
      job->bytes.swap(encoded);
      job->encode = nullptr;
      job->log.insert(job->log.end(), lines.begin(), lines.end());
      hold.unlock();
    }
    bool result = localStorageWrite(job);
    hold.lock();
    job->result = result;
    job->state = localStorageJob::WRITTEN;
    writer->idle.notify_all();
  }
  // Stopping when idle leaves no thread behind for a fork or the exit to lose.
  writer->running = false;
  writer->idle.notify_all();
}

// A relative name is taken from the folder current when the save was asked for.
static std::string localStorageAbsolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char cwd[4096];
  if (!getcwd(cwd, sizeof(cwd))) return path;
  return std::string(cwd) + "/" + path;
}

// The writer's own copy of a save, with the temporary name it is written under.
static localStorageJob localStorageMakeJob(const storageRequest* request) {
  localStorageJob job;
  job.id = request->id;
  job.filename = request->filename;
  job.target = localStorageAbsolute(request->filename);
  job.temp = localStorageTempPath(job.target.c_str());
  s_storage.tempSerial++;
  job.bytes.assign(request->data ? request->data : "", (size_t)request->dataLength);
  job.encode = request->encode;
  job.maxLength = request->maxLength;
  return job;
}

localStorageManager::localStorageManager() : writer(std::make_shared<localStorageWriter>()) {}

localStorageManager::~localStorageManager() {
  // Outcomes can no longer be reported, but every save still reaches the disk:
  // those not yet started are handed over first, in queue order.
  for (storageRequest* request : pending) {
    if (!request->isSave() || request->state != STORAGE_STATE_QUEUED) continue;
    handOver(localStorageMakeJob(request));
  }
  waitForWriter();
}

void localStorageManager::unSetup() {
  finishPending();
  storageQueue::unSetup();
}

void localStorageManager::tick() {
  collectWritten();
  storageQueue::tick();
}

bool localStorageManager::collectWritten() {
  std::list<localStorageJob> written;
  {
    std::lock_guard<std::mutex> hold(writer->lock);
    auto end = writer->jobs.begin();
    while (end != writer->jobs.end() && end->state == localStorageJob::WRITTEN) ++end;
    written.splice(written.begin(), writer->jobs, writer->jobs.begin(), end);
  }
  for (localStorageJob& job : written) {
    for (const std::string& line : job.log) engineLog("%s", line.c_str());
    // A request removed meanwhile is gone from the queue: nothing to report to.
    storageRequest* request = getRequest(job.id);
    if (request) request->error = job.result ? 0 : job.error;
    setRequestComplete(job.id, job.result, nullptr);
  }
  return !written.empty();
}

void localStorageManager::waitForWriter() {
  std::unique_lock<std::mutex> hold(writer->lock);
  writer->idle.wait(hold, [this] { return !writer->running; });
}

bool localStorageManager::hasUnfinishedWork() {
  {
    std::lock_guard<std::mutex> hold(writer->lock);
    if (!writer->jobs.empty()) return true;
  }
  for (storageRequest* request : pending) {
    if (request->state == STORAGE_STATE_QUEUED || request->state == STORAGE_STATE_RUNNING) return true;
  }
  return false;
}

void localStorageManager::finishPending() {
  // Each round reports what was written and starts what comes next; the bound
  // only guards against a request that can never finish.
  for (int round = 0; round < 10000 && hasUnfinishedWork(); ++round) {
    waitForWriter();
    collectWritten();
    storageQueue::tick();
  }
}

// The newest bytes of the request's file: a save queued ahead of the load, or
// one with the writer that has not been reported yet, or else the disk.
bool localStorageManager::loadNewest(storageRequest* request) {
  const storageRequest* newest = nullptr;
  for (storageRequest* queued : pending) {
    if (queued == request) break;
    if (queued->isSave() && queued->filename == request->filename &&
        (queued->state == STORAGE_STATE_QUEUED || queued->state == STORAGE_STATE_RUNNING)) {
      newest = queued;
    }
  }
  std::string bytes;
  bool found = false;
  storageEncoder encode = nullptr;
  int encodeLength = 0;
  if (newest) {
    bytes.assign(newest->data ? newest->data : "", (size_t)newest->dataLength);
    encode = newest->encode;
    encodeLength = newest->maxLength;
    found = true;
  } else {
    std::lock_guard<std::mutex> hold(writer->lock);
    for (const localStorageJob& job : writer->jobs) {
      if (job.filename != request->filename) continue;
      bytes = job.bytes;
      encode = job.encode;
      encodeLength = job.maxLength;
      found = true;
    }
  }
  // Not encoded yet: the load gets what the writer will write.
  if (found && encode) {
    std::vector<std::string> unused;
    encode(&bytes, encodeLength, &unused);
  }
  if (!found) return localStorageLoad(request);
  engineLog("localStorageManager load %s, length %d (not yet on disk)\n", request->filename.c_str(),
            (int)bytes.size());
  if (!request->data || bytes.size() > (size_t)request->capacity) {
    request->error = request->data ? EFBIG : ENOMEM;
    return false;
  }
  request->error = 0;
  memcpy(request->data, bytes.data(), bytes.size());
  request->data[bytes.size()] = 0;
  request->dataLength = (int)bytes.size();
  engineLog("localStorageManager load success\n");
  return true;
}

void localStorageManager::startCurrentRequest() {
  storageRequest* head = getCurrentRequest();
  if (!head) return;
  if (!head->isSave()) {
    setRequestComplete(head->id, head->isLoad() && loadNewest(head), nullptr);
    return;
  }
  handOver(localStorageMakeJob(head));
}

void localStorageManager::handOver(localStorageJob&& job) {
  std::unique_lock<std::mutex> hold(writer->lock);
  writer->jobs.push_back(std::move(job));
  if (writer->running) return;
  try {
    std::thread(localStorageWriterRun, writer).detach();
    writer->running = true;
    return;
  } catch (const std::system_error&) {
  }
  // No thread to be had: the save is written here, and still reported by the tick.
  localStorageJob& last = writer->jobs.back();
  last.state = localStorageJob::WRITING;
  hold.unlock();
  bool result = localStorageWrite(&last);
  hold.lock();
  last.result = result;
  last.state = localStorageJob::WRITTEN;
}

void localStorageManager::startWaitingLoad(storageRequest* request) {
  request->state = STORAGE_STATE_RUNNING;
  setRequestComplete(request->id, loadNewest(request), nullptr);
}

bool localStorageManager::supportsSaveSlots() { return true; }

localStorageManager* localStorageGetManager() { return &g_localStorageManager; }
