// Storage managers: a small pool of whole-file load and save requests behind a
// first-in, first-out queue, and the local manager that performs them on disk.
//
// A caller queues a request and keeps its id, and either polls it by id each
// frame or is called back when it has finished. The engine ticks every manager
// once per frame. The local manager answers a load inside the queuing call and
// hands a save to its writer thread: the save finishes in a later tick.
#pragma once

#include <list>
#include <memory>
#include <string>
#include <vector>

enum {
  STORAGE_REQUEST_LOAD = 1,
  STORAGE_REQUEST_SAVE = 2,
};

enum {
  STORAGE_FLAG_AUTO_REMOVE = 1,  // removed as soon as it has finished
  STORAGE_FLAG_RETRY = 2,        // a failed request is started once more
};

enum {
  STORAGE_STATE_IDLE = 0,
  STORAGE_STATE_QUEUED = 1,
  STORAGE_STATE_RUNNING = 2,
  STORAGE_STATE_FAILED = 3,
  STORAGE_STATE_DONE = 4,
};

// Called with the request's id when the request has finished, successfully or not.
typedef void (*storageRequestCallback)(int id);
// Turns a save's bytes into what is written (at most maxLength bytes), off the
// queuing thread where the manager allows; lines for the log go to log.
typedef void (*storageEncoder)(std::string* bytes, int maxLength, std::vector<std::string>* log);

// ---- storageRequest -----------------------------------------------------------
class storageRequest {
 public:
  int id;                // 0 marks a free pool slot
  std::string filename;  // the path to load or save
  char* data;            // maxLength + 1 bytes, always zero-terminated
  int dataLength;        // bytes of data in use
  int maxLength;         // the most data may hold, without its zero byte
  int capacity;          // bytes allocated for data without its zero byte: a save's own length
  int type;              // STORAGE_REQUEST_*
  int flags;             // STORAGE_FLAG_*
  int state;             // STORAGE_STATE_*
  storageRequestCallback callback;
  storageEncoder encode;  // null: data is written as it is
  int numRetries;
  float timeInQueue;     // seconds spent running, in base time steps
  // Why the request failed, as an errno value; 0 when it did not or nobody
  // knows. A load tells a file that is not there (ENOENT, ENOTDIR) and one
  // larger than the request can hold (EFBIG) from one that is there but
  // could not be read (any other value: permission, I/O, a folder of that
  // name), so that a caller never takes a file it could not read for one
  // whose content is wrong.
  int error;

  storageRequest();
  ~storageRequest();
  storageRequest(const storageRequest&) = delete;
  storageRequest& operator=(const storageRequest&) = delete;

  // dataLength -1: data is a zero-terminated text.
  void setup(int type, const char* filename, const char* data, int maxLength, int flags, int dataLength = -1);
  void clear();
  void setData(const char* text);
  void update();
  void incrementRetries();
  bool isLoad() const { return type == STORAGE_REQUEST_LOAD; }
  bool isSave() const { return type == STORAGE_REQUEST_SAVE; }

  int getId() const { return id; }
  void setId(int value) { id = value; }
  const std::string& getFilename() const { return filename; }
  char* getData() const { return data; }
  int getDataLength() const { return dataLength; }
  void setDataLength(int value) { dataLength = value; }
  int getMaxLength() const { return maxLength; }
  int getType() const { return type; }
  int getFlags() const { return flags; }
  void setFlags(int value) { flags = value; }
  int getState() const { return state; }
  void setState(int value) { state = value; }
  storageRequestCallback getCallback() const { return callback; }
  void setCallback(storageRequestCallback value) { callback = value; }
  int getNumRetries() const { return numRetries; }
  float getTimeInQueue() const { return timeInQueue; }
  void setTimeInQueue(float value) { timeInQueue = value; }
};

// ---- storageQueue -------------------------------------------------------------
class storageQueue {
 public:
  storageQueue();
  virtual ~storageQueue();
  storageQueue(const storageQueue&) = delete;
  storageQueue& operator=(const storageQueue&) = delete;

  virtual bool setup(int numRequests);
  virtual void unSetup();
  virtual void tick();
  virtual bool acceptsSave();
  virtual bool readyToStartRequest();
  // Performs the head request and reports through setRequestComplete. The base
  // manager has nothing behind it and fails the request.
  virtual void startCurrentRequest();
  virtual void finishedRequest(int id);
  // A load queued behind other requests. The base queue leaves it to its turn;
  // a manager that can answer it without disturbing the requests ahead does so.
  virtual void startWaitingLoad(storageRequest* request);

  // Each returns the new request's id, or 0 when the request was not taken.
  int requestLoad(const char* filename, int maxLength, int flags, storageRequestCallback callback);
  int requestSave(const char* filename, const char* data, int maxLength, int flags,
                  storageRequestCallback callback);
  // dataLength bytes of data, turned into what is written by encode when given.
  int requestSave(const char* filename, const char* data, int dataLength, int maxLength, int flags,
                  storageRequestCallback callback, storageEncoder encode);
  void setRequestComplete(int id, bool success, const char* data);
  void removeRequest(int id);

  bool requestExists(int id);
  bool requestFinished(int id);
  bool requestHasSucceeded(int id);
  char* getDataPtr(int id);
  int getDataLength(int id);
  storageRequest* getRequest(int id);
  storageRequest* getCurrentRequest();
  bool hasPendingSave();
  // A save of that file is queued or running.
  bool hasPendingSaveOf(const char* filename);
  int getNumRequests() const { return numRequests; }

 protected:
  storageRequest* newRequest();
  void tryStartRequest();
  void clear();

  std::list<storageRequest*> pending;  // head first
  int numRequests;
  storageRequest* requests;
  int nextId;  // never reset, so an id names one request for the whole run
};

// ---- localStorageManager ------------------------------------------------------
struct localStorageWriter;
struct localStorageJob;

// Saves are written by a thread of the manager's own (temporary file, sync,
// rename, folder sync), so the frame that saves only copies the bytes. Their
// outcome is reported by tick() on the queuing thread, in queue order, exactly
// as a save finished at once would be. A load sees the newest bytes of its
// file, even while they are still on their way to disk.
class localStorageManager : public storageQueue {
 public:
  localStorageManager();
  ~localStorageManager() override;
  void unSetup() override;  // finishes every pending request first
  void tick() override;
  void startCurrentRequest() override;
  void startWaitingLoad(storageRequest* request) override;
  virtual bool supportsSaveSlots();

  // Blocks until the writer has written everything handed to it; the outcomes
  // are still reported by the next tick.
  void waitForWriter();
  // Blocks until no request is queued or running, reporting every outcome
  // (and running whatever the callbacks queue) on the calling thread.
  void finishPending();

 private:
  bool collectWritten();
  bool loadNewest(storageRequest* request);
  bool hasUnfinishedWork();
  void handOver(localStorageJob&& job);
  std::shared_ptr<localStorageWriter> writer;
};

localStorageManager* localStorageGetManager();

// The temporary file the local manager's next save of target is written to
// before it is renamed over target: unique to this process and this save.
// Its name ends in ".<writer's process id>-<number>.tmp".
std::string localStorageTempPath(const char* target);
// The process that wrote a temporary file of the local manager, from its
// name; false for any other name.
bool localStorageTempWriter(const char* name, long* pid);
// Removes the temporary files in folder that saves left behind when their
// process was killed: those whose writer is no longer running. A running
// writer's file (another copy of the game saving now) stays. Returns the
// number removed.
int localStorageRemoveStaleTemps(const char* folder);
