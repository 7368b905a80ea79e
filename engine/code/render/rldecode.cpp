#include "render/rldecode.h"

#include <stb_image.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "file/file.h"

namespace {

enum { JOB_WAITING = 0, JOB_RUNNING, JOB_DONE };

struct rlDecodeJob {
  int key = 0;
  std::string name;
  std::vector<uint8_t> bytes;
  bool readFirst = false;  // the bytes are the file `name`, read by whoever runs the job
  bool unread = false;     // ... and it could not be read
  int state = JOB_WAITING;
  bool ok = false;
  bool dropped = false;  // cancelled while a worker had it: the worker frees it
  rlDecodedImage image;
};

struct rlDecodeState {
  std::mutex lock;
  std::condition_variable work;  // a job waits, or stop
  std::condition_variable done;  // a job finished
  std::deque<rlDecodeJob*> waiting;
  std::map<int, rlDecodeJob*> jobs;  // every job not taken, by key
  std::vector<std::thread> workers;
  rlDecodeFn decode = nullptr;
  bool stopping = false;
  bool running = false;
};

rlDecodeState s_decode;

void rlDecodeRun(rlDecodeJob* job, rlDecodeFn decode) {
  if (job->readFirst && !fileReadAll(job->name.c_str(), &job->bytes)) {
    job->unread = true;
    job->ok = false;
    return;
  }
  job->ok = decode(job->bytes, &job->image);
  if (!job->ok) rlDecodedImageFree(&job->image);
  // The file's bytes are not needed once decoded.
  std::vector<uint8_t>().swap(job->bytes);
}

void rlDecodeFreeJob(rlDecodeJob* job) {
  rlDecodedImageFree(&job->image);
  delete job;
}

void rlDecodeWorker() {
  std::unique_lock<std::mutex> hold(s_decode.lock);
  for (;;) {
    s_decode.work.wait(hold, [] { return s_decode.stopping || !s_decode.waiting.empty(); });
    if (s_decode.stopping) return;
    rlDecodeJob* job = s_decode.waiting.front();
    s_decode.waiting.pop_front();
    job->state = JOB_RUNNING;
    rlDecodeFn decode = s_decode.decode;
    hold.unlock();
    rlDecodeRun(job, decode);
    hold.lock();
    job->state = JOB_DONE;
    if (job->dropped) rlDecodeFreeJob(job);
    s_decode.done.notify_all();
  }
}

}  // namespace

void rlDecodeAheadStart(int workers, rlDecodeFn decode) {
  if (s_decode.running) rlDecodeAheadStop();
  std::lock_guard<std::mutex> hold(s_decode.lock);
  s_decode.decode = decode ? decode : rlDecodeImageBytes;
  s_decode.stopping = false;
  s_decode.running = true;
  for (int i = 0; i < std::max(1, workers); ++i) s_decode.workers.emplace_back(rlDecodeWorker);
}

void rlDecodeAheadStop() {
  {
    std::lock_guard<std::mutex> hold(s_decode.lock);
    if (!s_decode.running) return;
    s_decode.stopping = true;
    s_decode.waiting.clear();
  }
  s_decode.work.notify_all();
  for (std::thread& worker : s_decode.workers) worker.join();
  s_decode.workers.clear();
  // Every worker is gone: whatever is left belongs to nobody else.
  std::lock_guard<std::mutex> hold(s_decode.lock);
  for (auto& entry : s_decode.jobs) rlDecodeFreeJob(entry.second);
  s_decode.jobs.clear();
  s_decode.running = false;
  s_decode.stopping = false;
}

bool rlDecodeAheadRunning() {
  std::lock_guard<std::mutex> hold(s_decode.lock);
  return s_decode.running;
}

int rlDecodeAheadDefaultWorkers() {
  const int cores = (int)std::thread::hardware_concurrency();
  return std::min(3, std::max(1, cores - 1));
}

bool rlDecodeAheadQueue(int key, const std::string& name, std::vector<uint8_t> bytes) {
  {
    std::lock_guard<std::mutex> hold(s_decode.lock);
    if (!s_decode.running || s_decode.stopping || s_decode.jobs.count(key)) return false;
    rlDecodeJob* job = new rlDecodeJob;
    job->key = key;
    job->name = name;
    job->bytes = std::move(bytes);
    s_decode.jobs[key] = job;
    s_decode.waiting.push_back(job);
  }
  s_decode.work.notify_one();
  return true;
}

bool rlDecodeAheadQueueFile(int key, const std::string& path) {
  {
    std::lock_guard<std::mutex> hold(s_decode.lock);
    if (!s_decode.running || s_decode.stopping || s_decode.jobs.count(key)) return false;
    rlDecodeJob* job = new rlDecodeJob;
    job->key = key;
    job->name = path;
    job->readFirst = true;
    s_decode.jobs[key] = job;
    s_decode.waiting.push_back(job);
  }
  s_decode.work.notify_one();
  return true;
}

bool rlDecodeAheadIsQueued(int key) {
  std::lock_guard<std::mutex> hold(s_decode.lock);
  return s_decode.jobs.count(key) != 0;
}

bool rlDecodeAheadIsDone(int key) {
  std::lock_guard<std::mutex> hold(s_decode.lock);
  auto it = s_decode.jobs.find(key);
  return it != s_decode.jobs.end() && it->second->state == JOB_DONE;
}

bool rlDecodeAheadWait(int key, int ms) {
  std::unique_lock<std::mutex> hold(s_decode.lock);
  auto ready = [key] {
    auto it = s_decode.jobs.find(key);
    return it == s_decode.jobs.end() || it->second->state == JOB_DONE;
  };
  return s_decode.done.wait_for(hold, std::chrono::milliseconds(std::max(0, ms)), ready);
}

int rlDecodeAheadCount() {
  std::lock_guard<std::mutex> hold(s_decode.lock);
  return (int)s_decode.jobs.size();
}

int rlDecodeAheadTake(int key, const std::string& name, rlDecodedImage* out) {
  std::unique_lock<std::mutex> hold(s_decode.lock);
  auto it = s_decode.jobs.find(key);
  if (it == s_decode.jobs.end()) return RL_DECODE_NONE;
  rlDecodeJob* job = it->second;
  s_decode.jobs.erase(it);
  if (job->state == JOB_WAITING) {
    // No worker has it: decoding it here is quicker than waiting in line.
    s_decode.waiting.erase(std::find(s_decode.waiting.begin(), s_decode.waiting.end(), job));
    rlDecodeFn decode = s_decode.decode;
    hold.unlock();
    if (job->name == name) rlDecodeRun(job, decode);
    hold.lock();
  } else {
    s_decode.done.wait(hold, [job] { return job->state == JOB_DONE; });
  }
  hold.unlock();
  int result = RL_DECODE_NONE;
  if (job->name == name && !job->unread) {
    result = job->ok ? RL_DECODE_OK : RL_DECODE_FAILED;
    if (job->ok) {
      *out = job->image;
      job->image = rlDecodedImage();
    }
  }
  rlDecodeFreeJob(job);
  return result;
}

void rlDecodeAheadCancel(int key) {
  std::lock_guard<std::mutex> hold(s_decode.lock);
  auto it = s_decode.jobs.find(key);
  if (it == s_decode.jobs.end()) return;
  rlDecodeJob* job = it->second;
  s_decode.jobs.erase(it);
  if (job->state == JOB_RUNNING) {
    job->dropped = true;
    return;
  }
  if (job->state == JOB_WAITING)
    s_decode.waiting.erase(std::find(s_decode.waiting.begin(), s_decode.waiting.end(), job));
  rlDecodeFreeJob(job);
}

// ---- the image decoder ------------------------------------------------------------

bool rlDecodeImageMemory(const uint8_t* bytes, int size, rlDecodedImage* out) {
  int width = 0, height = 0, channels = 0;
  uint8_t* data = size > 0 ? stbi_load_from_memory(bytes, size, &width, &height, &channels, 0) : nullptr;
  if (!data) return false;
  if (channels < 3) {
    // The GL formats of a slot only cover RGB and RGBA.
    uint8_t* wide = static_cast<uint8_t*>(malloc((size_t)width * height * 4));
    if (!wide) {
      stbi_image_free(data);
      return false;
    }
    for (int i = 0; i < width * height; i++) {
      const uint8_t g = data[i * channels];
      wide[i * 4 + 0] = wide[i * 4 + 1] = wide[i * 4 + 2] = g;
      wide[i * 4 + 3] = channels == 2 ? data[i * channels + 1] : 255;
    }
    stbi_image_free(data);
    data = wide;
    channels = 4;
  }
  out->pixels = data;
  out->width = width;
  out->height = height;
  out->channels = channels;
  return true;
}

bool rlDecodeImageBytes(const std::vector<uint8_t>& bytes, rlDecodedImage* out) {
  return rlDecodeImageMemory(bytes.data(), (int)bytes.size(), out);
}

void rlDecodedImageFree(rlDecodedImage* image) {
  // stbi's allocator is malloc, and the widened copy is malloc'ed too.
  free(image->pixels);
  *image = rlDecodedImage();
}
