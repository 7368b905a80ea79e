#include "online/storage.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "engine/debug.h"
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
      type(0),
      flags(0),
      state(STORAGE_STATE_IDLE),
      callback(nullptr),
      numRetries(0),
      timeInQueue(0.0f) {}

storageRequest::~storageRequest() { memFree(data); }

void storageRequest::setup(int inType, const char* inFilename, const char* inData, int inMaxLength, int inFlags) {
  state = STORAGE_STATE_IDLE;
  type = inType;
  flags = inFlags;
  filename = inFilename ? inFilename : "";
  // The area holds maxLength bytes plus the terminator, so keep the sum an int.
  if (inMaxLength < 0) inMaxLength = 0;
  if (inMaxLength > INT_MAX - 1) inMaxLength = INT_MAX - 1;
  maxLength = inMaxLength;
  memFree(data);
  data = (char*)memAlloc(MEM_CATEGORY_SERIAL, maxLength + 1, filename.c_str());
  dataLength = 0;
  if (!data) {
    maxLength = 0;
    return;
  }
  data[0] = 0;
  if (inData) setData(inData);
}

void storageRequest::clear() {
  id = 0;
  filename.clear();
  memFree(data);
  data = nullptr;
  dataLength = 0;
  maxLength = 0;
  type = 0;
  flags = 0;
  state = STORAGE_STATE_IDLE;
  callback = nullptr;
  numRetries = 0;
  timeInQueue = 0.0f;
}

void storageRequest::setData(const char* text) {
  if (!data || !text) return;
  size_t length = strnlen(text, (size_t)maxLength);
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

int storageQueue::requestLoad(const char* filename, int maxLength, int flags, storageRequestCallback callback) {
  engineLog("Storage request load %s\n", filename ? filename : "");
  storageRequest* request = newRequest();
  if (!request) return 0;
  request->setup(STORAGE_REQUEST_LOAD, filename, nullptr, maxLength, flags);
  request->callback = callback;
  request->state = STORAGE_STATE_QUEUED;
  int id = request->id;
  if (getCurrentRequest() == request) tryStartRequest();
  return id;
}

int storageQueue::requestSave(const char* filename, const char* data, int maxLength, int flags,
                              storageRequestCallback callback) {
  if (!acceptsSave()) {
    engineLog("Save request wasn't accepted\n");
    return 0;
  }
  engineLog("Storage request save %s\n", filename ? filename : "");
  storageRequest* request = newRequest();
  if (!request) return 0;
  request->setup(STORAGE_REQUEST_SAVE, filename, data, maxLength, flags);
  request->callback = callback;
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
      startCurrentRequest();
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

// Reads the whole file into the request; false when it is missing, larger than
// the request's capacity, or cannot be read completely.
static bool localStorageLoad(storageRequest* request) {
  FILE* fp = fopen(request->filename.c_str(), "rb");
  if (!fp) return false;
  long length = -1;
  if (fseek(fp, 0, SEEK_END) == 0) length = ftell(fp);
  engineLog("localStorageManager load %s, length %d\n", request->filename.c_str(),
            (int)(length > INT_MAX ? INT_MAX : length));
  if (length < 0 || !request->data || length > request->maxLength) {
    fclose(fp);
    return false;
  }
  rewind(fp);
  size_t got = length > 0 ? fread(request->data, 1, (size_t)length, fp) : 0;
  // The extra read shows errors a zero length hides (a directory opens as one).
  bool readOk = got == (size_t)length && !ferror(fp) && !(fgetc(fp) == EOF && ferror(fp));
  fclose(fp);
  if (!readOk) {
    // Never hand out a partly read file as if it were whole.
    engineLog("localStorageManager load %s: read %d of %d bytes\n", request->filename.c_str(), (int)got,
              (int)length);
    request->data[0] = 0;
    request->dataLength = 0;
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

// A rename is durable only once the folder that holds the name is on disk too.
static bool localStorageSyncFolder(const std::string& target) {
  size_t slash = target.rfind('/');
  std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    engineLog("localStorageManager save %s: cannot open folder %s (%s)\n", target.c_str(), folder.c_str(),
              strerror(errno));
    return false;
  }
  bool ok = fsync(fd) == 0;
  // Some file systems cannot sync a folder at all; there is nothing more to do.
  if (!ok && (errno == EINVAL || errno == ENOTSUP)) ok = true;
  if (!ok) {
    engineLog("localStorageManager save %s: folder sync failed (%s)\n", target.c_str(), strerror(errno));
  }
  close(fd);
  return ok;
}

// Writes the data beside the target and renames it over the target only once
// every byte is on disk, so a failed or interrupted save keeps the old file.
static bool localStorageSave(storageRequest* request) {
  const std::string& target = request->filename;
  std::string temp = localStorageTempPath(target.c_str());
  s_storage.tempSerial++;
  FILE* fp = fopen(temp.c_str(), "wb");
  engineLog("localStorageManager save %s, length %d\n", target.c_str(), request->dataLength);
  if (!fp) {
    engineLog("localStorageManager save %s: cannot create %s (%s)\n", target.c_str(), temp.c_str(),
              strerror(errno));
    return false;
  }
  bool ok = true;
  if (request->dataLength > 0) {
    ok = request->data && fwrite(request->data, 1, (size_t)request->dataLength, fp) == (size_t)request->dataLength;
  }
  if (ok) ok = fflush(fp) == 0;
  if (ok) ok = fsync(fileno(fp)) == 0;
  if (fclose(fp) != 0) ok = false;
  if (ok) ok = rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    engineLog("localStorageManager save %s failed (%s)\n", target.c_str(), strerror(errno));
    remove(temp.c_str());
    return false;
  }
  if (!localStorageSyncFolder(target)) return false;
  engineLog("localStorageManager save success\n");
  return true;
}

void localStorageManager::startCurrentRequest() {
  storageRequest* head = getCurrentRequest();
  if (!head) return;
  bool result = false;
  if (head->isLoad()) {
    result = localStorageLoad(head);
  } else if (head->isSave()) {
    result = localStorageSave(head);
  }
  setRequestComplete(head->id, result, nullptr);
}

bool localStorageManager::supportsSaveSlots() { return true; }

localStorageManager* localStorageGetManager() { return &g_localStorageManager; }
