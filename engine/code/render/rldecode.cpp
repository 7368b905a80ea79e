#include "render/rldecode.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "file/file.h"
#include "image/imagedecode.h"

namespace {

enum { JOB_WAITING = 0, JOB_RUNNING, JOB_DONE };

const int GL_UNSIGNED_BYTE_TYPE = 0x1401;
const int GL_PACKED_4444 = 0x8033;
const int GL_PACKED_5551 = 0x8034;
const int GL_PACKED_565 = 0x8363;

struct rlDecodeJob {
  int key = 0;
  std::string name;
  std::vector<uint8_t> bytes;
  int prepare = 0;
  int maxWidth = 0, maxHeight = 0;  // the largest picture taken; 0: no bound
  bool readFirst = false;  // the bytes are the file `name`, read by whoever runs the job
  bool unread = false;     // ... and it could not be read
  int state = JOB_WAITING;
  bool ok = false;
  bool dropped = false;  // cancelled while a worker had it: the worker frees it
  bool wanted = false;   // a taker waits for it: it goes ahead whatever is held
  size_t heldBytes = 0;  // counted in rlDecodeState::held while the job holds them
  rlDecodedImage image;
};

struct rlDecodeState {
  std::mutex lock;
  std::condition_variable work;  // a job or a release waits, or stop
  std::condition_variable done;  // a job finished
  std::condition_variable room;  // held bytes went down, a job became wanted or dropped, or stop
  std::deque<rlDecodeJob*> waiting;
  std::map<int, rlDecodeJob*> jobs;  // every job not taken, by key
  std::vector<uint8_t*> releases;    // pixels to free
  std::vector<std::thread> workers;
  rlDecodeFn decode = nullptr;
  size_t limit = RL_DECODE_AHEAD_BYTES;
  size_t held = 0;
  size_t peak = 0;
  int idle = 0;  // workers waiting for work
  bool stopping = false;
  bool running = false;
};

rlDecodeState s_decode;

bool isPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// Reads the file if the job says so; false when it cannot be read.
bool rlDecodeRead(rlDecodeJob* job) {
  if (!job->readFirst || fileReadAll(job->name.c_str(), &job->bytes)) return true;
  job->unread = true;
  job->ok = false;
  return false;
}

const char* rlDecodeJobPastBound(const rlDecodeJob* job) {
  return rlDecodeRefusedPastBound(job->bytes.data(), job->bytes.size(), job->maxWidth, job->maxHeight);
}

void rlDecodeRun(rlDecodeJob* job, rlDecodeFn decode) {
  if (const char* refused = rlDecodeJobPastBound(job)) {
    job->ok = false;
    job->image.failure = refused;
  } else {
    job->ok = decode(job->bytes, &job->image);
  }
  if (!job->ok) {
    const char* failure = job->image.failure;
    rlDecodedImageFree(&job->image);
    job->image.failure = failure;
  }
  // The file's bytes are not needed once decoded.
  std::vector<uint8_t>().swap(job->bytes);
  if (job->ok) rlPrepareImage(&job->image, job->prepare);
}

void rlDecodeFreeJob(rlDecodeJob* job) {
  rlDecodedImageFree(&job->image);
  delete job;
}

// Under the lock: the job no longer holds its bytes.
void rlDecodeUnhold(rlDecodeJob* job) {
  s_decode.held -= std::min(s_decode.held, job->heldBytes);
  job->heldBytes = 0;
  s_decode.room.notify_all();
}

void rlDecodeHold(rlDecodeJob* job, size_t bytes) {
  s_decode.held += bytes;
  job->heldBytes += bytes;
  s_decode.peak = std::max(s_decode.peak, s_decode.held);
}

// Under the lock: a job a taker needs waits in line for a worker.
bool rlDecodeWantedWaiting() {
  for (const rlDecodeJob* job : s_decode.waiting)
    if (job->wanted) return true;
  return false;
}

void rlDecodeFreeReleases(std::unique_lock<std::mutex>& hold) {
  while (!s_decode.releases.empty()) {
    std::vector<uint8_t*> batch;
    batch.swap(s_decode.releases);
    hold.unlock();
    for (uint8_t* pixels : batch) free(pixels);
    hold.lock();
  }
}

void rlDecodeWorker() {
  std::unique_lock<std::mutex> hold(s_decode.lock);
  for (;;) {
    ++s_decode.idle;
    s_decode.work.wait(hold, [] {
      return s_decode.stopping || !s_decode.waiting.empty() || !s_decode.releases.empty();
    });
    --s_decode.idle;
    if (s_decode.stopping) return;
    rlDecodeFreeReleases(hold);
    if (s_decode.waiting.empty()) continue;
    rlDecodeJob* job = s_decode.waiting.front();
    s_decode.waiting.pop_front();
    job->state = JOB_RUNNING;
    rlDecodeFn decode = s_decode.decode;
    hold.unlock();
    const bool read = rlDecodeRead(job);
    // A picture refused unread never holds what it claims.
    const size_t estimate =
        read && !rlDecodeJobPastBound(job) ? rlDecodeEstimate(job->bytes.data(), job->bytes.size(), job->prepare) : 0;
    hold.lock();
    if (read) {
      // The decode waits for room. It goes ahead anyway when nothing else is
      // held (one image bigger than the bound still loads), when it is needed,
      // or when a needed job waits behind it for this worker.
      s_decode.room.wait(hold, [job, estimate] {
        return s_decode.stopping || job->dropped || job->wanted || s_decode.held == 0 ||
               s_decode.held + estimate <= s_decode.limit || rlDecodeWantedWaiting();
      });
      if (s_decode.stopping) {
        // Stop frees whatever is still in the table; a dropped job is only ours.
        if (job->dropped) rlDecodeFreeJob(job);
        else job->state = JOB_DONE;
        return;
      }
      if (!job->dropped) {
        rlDecodeHold(job, estimate);
        hold.unlock();
        rlDecodeRun(job, decode);
        hold.lock();
        // The header's figure is replaced by what the image really takes.
        rlDecodeUnhold(job);
        if (job->ok) rlDecodeHold(job, rlImageBytes(&job->image));
      }
    }
    job->state = JOB_DONE;
    if (job->dropped) {
      rlDecodeUnhold(job);
      rlDecodeFreeJob(job);
    }
    s_decode.done.notify_all();
  }
}

rlDecodeJob* rlDecodeNewJob(int key, const std::string& name, int prepare) {
  if (!s_decode.running || s_decode.stopping || s_decode.jobs.count(key)) return nullptr;
  rlDecodeJob* job = new rlDecodeJob;
  job->key = key;
  job->name = name;
  job->prepare = prepare;
  s_decode.jobs[key] = job;
  s_decode.waiting.push_back(job);
  return job;
}

// ---- preparing pixels ---------------------------------------------------------------

int levelSize(int size, int level) { return std::max(1, size >> level); }

// One level from the one above it: each pixel the rounded average of the 2x2
// (or, along a side already 1 wide, 2x1) block it covers.
void rlBoxFilter(const uint8_t* src, int srcWidth, int srcHeight, int channels, uint8_t* dst) {
  const int width = std::max(1, srcWidth / 2), height = std::max(1, srcHeight / 2);
  const int dx = srcWidth > 1 ? 1 : 0, dy = srcHeight > 1 ? 1 : 0;
  const size_t stride = (size_t)srcWidth * channels;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row0 = src + (size_t)(y * 2) * stride;
    const uint8_t* row1 = row0 + dy * stride;
    uint8_t* out = dst + (size_t)y * width * channels;
    for (int x = 0; x < width; ++x) {
      const size_t a = (size_t)(x * 2) * channels, b = a + dx * channels;
      for (int c = 0; c < channels; ++c) {
        // Along a side 1 wide each pixel is added twice: the same rounded mean.
        const unsigned sum = row0[a + c] + row0[b + c] + row1[a + c] + row1[b + c];
        *out++ = (uint8_t)((sum + 2) / 4);
      }
    }
  }
}

uint16_t pack16(const uint8_t* p, int channels, bool is5551) {
  const unsigned r = p[0], g = p[1], b = p[2];
  if (channels == 3) return (uint16_t)(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
  const unsigned a = p[3];
  return is5551 ? (uint16_t)(((r >> 3) << 11) | ((g >> 3) << 6) | ((b >> 3) << 1) | (a >> 7))
                : (uint16_t)(((r >> 4) << 12) | ((g >> 4) << 8) | ((b >> 4) << 4) | (a >> 4));
}

}  // namespace

// ---- the prepared form ------------------------------------------------------------

int rlMipLevelCount(int width, int height) {
  int levels = 1;
  while (width > 1 || height > 1) {
    width = std::max(1, width / 2);
    height = std::max(1, height / 2);
    ++levels;
  }
  return levels;
}

static int rlPreparedLevels(int width, int height, int prepare) {
  return (prepare & RL_PREPARE_MIPMAPS) && isPowerOfTwo(width) && isPowerOfTwo(height)
             ? rlMipLevelCount(width, height)
             : 1;
}

static bool rlPacks(int channels, int prepare) { return (prepare & RL_PREPARE_16BIT) && (channels == 3 || channels == 4); }

static size_t rlChainBytes(int width, int height, int levels, int bytesPerPixel) {
  size_t bytes = 0;
  for (int l = 0; l < levels; ++l) bytes += (size_t)levelSize(width, l) * levelSize(height, l) * bytesPerPixel;
  return bytes;
}

size_t rlPreparedImageBytes(int width, int height, int channels, int prepare) {
  if (width <= 0 || height <= 0) return 0;
  return rlChainBytes(width, height, rlPreparedLevels(width, height, prepare), rlPacks(channels, prepare) ? 2 : channels);
}

size_t rlDecodeEstimate(const uint8_t* bytes, size_t size, int prepare) {
  imageHeader header;
  if (!imageReadHeader(bytes, size, &header)) return 0;
  // Refused unread: it never holds what it claims.
  if (!imageSizeAllowed(header.width, header.height)) return 0;
  return std::max(header.held, rlPreparedImageBytes(header.width, header.height, header.channels, prepare));
}

int rlImageBytesPerPixel(const rlDecodedImage* image) {
  return image->glType == GL_UNSIGNED_BYTE_TYPE ? image->channels : 2;
}

size_t rlImageLevelOffset(const rlDecodedImage* image, int level) {
  return rlChainBytes(image->width, image->height, std::min(level, image->levels), rlImageBytesPerPixel(image));
}

size_t rlImageBytes(const rlDecodedImage* image) {
  if (!image->pixels) return 0;
  return rlImageLevelOffset(image, image->levels);
}

bool rlPrepareImage(rlDecodedImage* image, int prepare) {
  if (!image->pixels || image->prepared >= 0) return true;
  const int width = image->width, height = image->height, channels = image->channels;
  const int levels = rlPreparedLevels(width, height, prepare);
  // Everything happens in the image's own buffer, grown or shrunk in place
  // where the allocator can: a decode worker never holds two copies of a big
  // image at once.
  if (levels > 1) {
    uint8_t* chain = static_cast<uint8_t*>(realloc(image->pixels, rlChainBytes(width, height, levels, channels)));
    if (!chain) return false;
    image->pixels = chain;
    uint8_t* above = chain;
    for (int l = 1; l < levels; ++l) {
      uint8_t* level = above + (size_t)levelSize(width, l - 1) * levelSize(height, l - 1) * channels;
      rlBoxFilter(above, levelSize(width, l - 1), levelSize(height, l - 1), channels, level);
      above = level;
    }
  }
  if (rlPacks(channels, prepare)) {
    // Two bytes out for three or four in: writing pixel i never reaches a
    // pixel not read yet.
    const size_t count = rlChainBytes(width, height, levels, 1);
    const bool is5551 = (prepare & RL_PREPARE_5551) != 0;
    uint8_t* bytes = image->pixels;
    for (size_t i = 0; i < count; ++i) {
      const uint16_t packed = pack16(bytes + i * channels, channels, is5551);
      std::memcpy(bytes + i * 2, &packed, 2);
    }
    if (uint8_t* smaller = static_cast<uint8_t*>(realloc(bytes, count * 2))) image->pixels = smaller;
    image->glType = channels == 3 ? GL_PACKED_565 : (is5551 ? GL_PACKED_5551 : GL_PACKED_4444);
  }
  image->levels = levels;
  image->prepared = prepare;
  return true;
}

// ---- the workers ----------------------------------------------------------------

void rlDecodeAheadStart(int workers, rlDecodeFn decode) {
  if (s_decode.running) rlDecodeAheadStop();
  std::lock_guard<std::mutex> hold(s_decode.lock);
  s_decode.decode = decode ? decode : rlDecodeImageBytes;
  s_decode.stopping = false;
  s_decode.running = true;
  s_decode.held = s_decode.peak = 0;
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
  s_decode.room.notify_all();
  for (std::thread& worker : s_decode.workers) worker.join();
  s_decode.workers.clear();
  // Every worker is gone: whatever is left belongs to nobody else.
  std::lock_guard<std::mutex> hold(s_decode.lock);
  for (auto& entry : s_decode.jobs) rlDecodeFreeJob(entry.second);
  s_decode.jobs.clear();
  for (uint8_t* pixels : s_decode.releases) free(pixels);
  s_decode.releases.clear();
  s_decode.held = 0;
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

void rlDecodeAheadSetByteLimit(size_t bytes) {
  std::lock_guard<std::mutex> hold(s_decode.lock);
  s_decode.limit = bytes;
  s_decode.room.notify_all();
}

size_t rlDecodeAheadHeldBytes() {
  std::lock_guard<std::mutex> hold(s_decode.lock);
  return s_decode.held;
}

size_t rlDecodeAheadPeakBytes() {
  std::lock_guard<std::mutex> hold(s_decode.lock);
  return s_decode.peak;
}

bool rlDecodeAheadQueue(int key, const std::string& name, std::vector<uint8_t> bytes, int prepare) {
  {
    std::lock_guard<std::mutex> hold(s_decode.lock);
    rlDecodeJob* job = rlDecodeNewJob(key, name, prepare);
    if (!job) return false;
    job->bytes = std::move(bytes);
  }
  s_decode.work.notify_one();
  return true;
}

bool rlDecodeAheadQueueFile(int key, const std::string& path, int prepare, int maxWidth, int maxHeight) {
  {
    std::lock_guard<std::mutex> hold(s_decode.lock);
    rlDecodeJob* job = rlDecodeNewJob(key, path, prepare);
    if (!job) return false;
    job->readFirst = true;
    job->maxWidth = maxWidth;
    job->maxHeight = maxHeight;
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

bool rlDecodeAheadPoll(int key) {
  std::lock_guard<std::mutex> hold(s_decode.lock);
  auto it = s_decode.jobs.find(key);
  if (it == s_decode.jobs.end()) return true;
  rlDecodeJob* job = it->second;
  if (job->state == JOB_DONE) return true;
  job->wanted = true;
  if (job->state == JOB_WAITING) {
    // Next in line for a worker.
    s_decode.waiting.erase(std::find(s_decode.waiting.begin(), s_decode.waiting.end(), job));
    s_decode.waiting.push_front(job);
  }
  s_decode.room.notify_all();
  return false;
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
    if (job->name == name && rlDecodeRead(job)) rlDecodeRun(job, decode);
    hold.lock();
  } else {
    // A job held back for room goes ahead now that it is needed.
    job->wanted = true;
    s_decode.room.notify_all();
    s_decode.done.wait(hold, [job] { return job->state == JOB_DONE; });
  }
  rlDecodeUnhold(job);
  hold.unlock();
  int result = RL_DECODE_NONE;
  if (job->name == name && !job->unread) {
    result = job->ok ? RL_DECODE_OK : RL_DECODE_FAILED;
    if (job->ok) {
      *out = job->image;
      job->image = rlDecodedImage();
    } else {
      out->failure = job->image.failure;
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
    s_decode.room.notify_all();
    return;
  }
  if (job->state == JOB_WAITING)
    s_decode.waiting.erase(std::find(s_decode.waiting.begin(), s_decode.waiting.end(), job));
  rlDecodeUnhold(job);
  rlDecodeFreeJob(job);
}

void rlDecodeAheadRelease(rlDecodedImage* image) {
  if (!image->pixels) return;
  {
    std::lock_guard<std::mutex> hold(s_decode.lock);
    // Only a worker with nothing to do frees it: one busy decoding would keep
    // the memory for as long.
    if (s_decode.running && !s_decode.stopping && s_decode.idle > (int)s_decode.releases.size()) {
      s_decode.releases.push_back(image->pixels);
      *image = rlDecodedImage();
    }
  }
  if (!image->pixels) {
    s_decode.work.notify_one();
    return;
  }
  rlDecodedImageFree(image);
}

// A picture that fits the decoder's bounds can still be far larger than the
// place it goes to needs; the header says so before anything is decoded.
const char* rlDecodeRefusedPastBound(const uint8_t* bytes, size_t size, int maxWidth, int maxHeight) {
  static const char* const PAST_BOUND = "the picture is far larger than the game draws it";
  int width = 0, height = 0;
  if ((maxWidth <= 0 && maxHeight <= 0) || !imageClaimedSize(bytes, size, &width, &height)) return nullptr;
  // Past the decoder's own bounds it is refused unread all the same, in the
  // decoder's words.
  if (!imageSizeAllowed(width, height)) return nullptr;
  if ((maxWidth > 0 && width > maxWidth) || (maxHeight > 0 && height > maxHeight)) return PAST_BOUND;
  return nullptr;
}

// ---- the pictures' decoder ----------------------------------------------------------

const char* rlDecodeFailureOf(const rlDecodedImage* image) {
  return image->failure ? image->failure : IMAGE_FAILURE_DAMAGED;
}

bool rlDecodeImageMemory(const uint8_t* bytes, int size, rlDecodedImage* out) {
  imagePicture picture;
  const bool ok = imageDecode(bytes, size > 0 ? (size_t)size : 0, &picture);
  out->pixels = picture.pixels;
  out->width = picture.width;
  out->height = picture.height;
  out->channels = picture.channels;
  out->failure = picture.failure;
  return ok;
}

bool rlDecodeImageBytes(const std::vector<uint8_t>& bytes, rlDecodedImage* out) {
  return rlDecodeImageMemory(bytes.data(), (int)bytes.size(), out);
}

void rlDecodedImageFree(rlDecodedImage* image) {
  // The decoder's buffers and the prepared chains are all malloc'ed.
  free(image->pixels);
  *image = rlDecodedImage();
}
