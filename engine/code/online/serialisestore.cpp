// The storage half of the serialisation buffer: which storage queue a buffer is
// saved through (the local files or the cloud) and loading one from a file. It
// sits with the storage queues so that the buffer itself needs no service above
// the utilities.
#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "base/debug.h"
#include "online/cloud.h"
#include "online/storage.h"
#include "util/serialise.h"

// A request may finish inside the call that queues it, and an auto-removed one
// is gone by the time that call returns: its outcome is caught here on the way
// out. Callers that want the outcome of a later finish are called from here.
static struct {
  storageQueue* queue;  // where the latest save went
  int lastFinishedId;
  bool lastSucceeded;
  void (*queuing)(int);  // the caller's callback while its request is being queued
  std::vector<std::pair<int, void (*)(int)>> waiting;  // request id, caller's callback
} s_serialise;

static void serialiseSaveFinished(int id) {
  void (*finished)(int) = nullptr;
  for (size_t i = 0; i < s_serialise.waiting.size(); ++i) {
    if (s_serialise.waiting[i].first != id) continue;
    finished = s_serialise.waiting[i].second;
    s_serialise.waiting.erase(s_serialise.waiting.begin() + (long)i);
    break;
  }
  // Not listed yet: it finished inside the call that queued it.
  if (!finished && s_serialise.queuing) {
    finished = s_serialise.queuing;
    s_serialise.queuing = nullptr;
  }
  if (s_serialise.queue && s_serialise.queue->getRequest(id)) {
    s_serialise.lastFinishedId = id;
    s_serialise.lastSucceeded = s_serialise.queue->requestHasSucceeded(id);
  }
  if (finished) finished(id);
}

bool serialiseBuffer::saveThrough(bool cloud, const char* path, void (*finished)(int id)) {
  if (saveFailed_) {
    engineLog("Serialise - last save failed; %s left as it was\n", path);
    return false;
  }
  // The local writer compresses on its own thread; the text up to the zeros
  // after it is all it needs.
  storageQueue* queue = cloud ? (storageQueue*)cloudGetManager() : (storageQueue*)localStorageGetManager();
  std::string text;
  storageEncoder encode = storedText(!cloud, &text) ? serialiseEncodeStored : nullptr;
  s_serialise.queue = queue;
  s_serialise.lastFinishedId = 0;
  s_serialise.queuing = finished;
  int id = queue->requestSave(path, text.data(), (int)text.size(), maxBufferLength_,
                              STORAGE_FLAG_AUTO_REMOVE | STORAGE_FLAG_RETRY, serialiseSaveFinished, encode);
  // Still set: the request has not finished, and the callback waits for its id.
  if (s_serialise.queuing && id != 0) {
    // A save replaced by this newer one, or dropped with its queue, never finishes.
    auto gone = [queue](const std::pair<int, void (*)(int)>& entry) { return !queue->requestExists(entry.first); };
    auto& waiting = s_serialise.waiting;
    waiting.erase(std::remove_if(waiting.begin(), waiting.end(), gone), waiting.end());
    waiting.push_back({id, finished});
  }
  s_serialise.queuing = nullptr;
  if (id == 0) return false;
  // Not finished yet: queued behind another request, reported later by the queue.
  if (s_serialise.lastFinishedId != id) return true;
  return s_serialise.lastSucceeded;
}

bool serialiseBuffer::saveToFile(const char* path, void (*finished)(int id)) {
  return saveThrough(false, path, finished);
}

bool serialiseBuffer::saveToCloud(const char* path) { return saveThrough(true, path, nullptr); }

bool serialiseBuffer::loadFromFile(const char* path, int* readError) {
  storageQueue* queue = localStorageGetManager();
  int id = queue->requestLoad(path, maxBufferLength_, STORAGE_FLAG_RETRY, nullptr);
  if (id == 0) {
    // No request to be had: the file was not read, whatever it holds.
    if (readError) *readError = EAGAIN;
    return false;
  }
  int error = 0;
  bool ok = false;
  if (queue->requestHasSucceeded(id)) {
    ok = loadFromString(queue->getDataPtr(id));
  } else if (!queue->requestFinished(id)) {
    engineLog("Serialise - load of %s did not finish at once\n", path);
    error = EAGAIN;
  } else {
    error = queue->getRequest(id)->error;
    if (error == 0) error = EIO;
  }
  queue->removeRequest(id);
  if (readError) *readError = error;
  return ok;
}
