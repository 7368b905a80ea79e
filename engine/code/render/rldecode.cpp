#include "render/rldecode.h"

#include <png.h>

#include <algorithm>
#include <atomic>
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

// libjpeg's header needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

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
  // Set on the GL thread, read by every decoding thread.
  std::atomic<int> textureSideLimit{0};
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

bool pictureHeader(const uint8_t* bytes, size_t size, int* width, int* height, int* channels);

// The prepared size the file's header announces; 0 when it is no image the
// image decoder knows (a test's decoder), so that only the result counts. The
// decoders hold no more than that size, whatever the file's data unpacks to.
size_t rlDecodeEstimate(const rlDecodeJob* job) {
  int width = 0, height = 0, channels = 0;
  if (!pictureHeader(job->bytes.data(), job->bytes.size(), &width, &height, &channels)) return 0;
  // Refused unread: it never holds what it claims.
  if (!rlDecodePictureSizeAllowed(width, height) || rlDecodeJobPastBound(job)) return 0;
  return rlPreparedImageBytes(width, height, channels, job->prepare);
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
    const size_t estimate = read ? rlDecodeEstimate(job) : 0;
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
  if ((maxWidth <= 0 && maxHeight <= 0) || !rlDecodeClaimedSize(bytes, size, &width, &height)) return nullptr;
  // Past the decoder's own bounds it is refused unread all the same, in the
  // decoder's words.
  if (!rlDecodePictureSizeAllowed(width, height)) return nullptr;
  if ((maxWidth > 0 && width > maxWidth) || (maxHeight > 0 && height > maxHeight)) return PAST_BOUND;
  return nullptr;
}

// ---- the image decoder ------------------------------------------------------------
//
// PNG through libpng, JPEG through libjpeg-turbo: both made for files from
// anywhere. Each decodes its rows straight into the one buffer the header's
// size asks for, so that whatever the picture data unpacks to, a decode holds
// that buffer, the file and the decoder's own few rows and tables.

namespace {

const char* const RL_DECODE_EMPTY = "the file is empty";
const char* const RL_DECODE_NOT_A_PICTURE = "the file is neither a PNG nor a JPEG picture";
const char* const RL_DECODE_CUT_SHORT = "the file is cut short";
const char* const RL_DECODE_DAMAGED = "the picture data is damaged";
const char* const RL_DECODE_TOO_LARGE = "the picture is larger than the game can decode";
const char* const RL_DECODE_NO_MEMORY = "there was not enough memory to decode it";

const uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

uint32_t readBigEndian32(const uint8_t* p) {
  return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | (uint32_t)p[3];
}

int clampedSide(uint32_t side) { return side > (uint32_t)INT_MAX ? INT_MAX : (int)side; }

bool isPng(const uint8_t* bytes, size_t size) {
  return size >= sizeof(PNG_SIGNATURE) && std::memcmp(bytes, PNG_SIGNATURE, sizeof(PNG_SIGNATURE)) == 0;
}

bool isJpeg(const uint8_t* bytes, size_t size) {
  return size >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff;
}

bool isAsciiLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool isChunkName(const uint8_t* type) {
  for (int i = 0; i < 4; ++i)
    if (!isAsciiLetter(type[i])) return false;
  return true;
}

// How a walk over a PNG's chunks, each skipped by the length it gives,
// stopped: at the end chunk, with too few bytes left for the next chunk's
// length and name, or at a chunk that claims more bytes than the file holds
// after it.
enum pngStop { PNG_STOP_AT_END, PNG_STOP_RUNS_OUT, PNG_STOP_RUNS_PAST };
struct pngChunkWalk {
  pngStop stop = PNG_STOP_RUNS_OUT;
  bool pastIsNamed = false;  // the chunk that runs past is named by letters
  bool noiseBefore = false;  // a chunk named by no letters came before the stop
};

pngChunkWalk pngWalkChunks(const uint8_t* bytes, size_t size) {
  pngChunkWalk walk;
  for (size_t at = sizeof(PNG_SIGNATURE); size - at >= 8;) {
    const uint8_t* type = bytes + at + 4;
    const uint64_t end = (uint64_t)at + 12 + readBigEndian32(bytes + at);
    if (end > size) {
      walk.stop = PNG_STOP_RUNS_PAST;
      walk.pastIsNamed = isChunkName(type);
      return walk;
    }
    if (!isChunkName(type)) walk.noiseBefore = true;
    if (std::memcmp(type, "IEND", 4) == 0) {
      walk.stop = PNG_STOP_AT_END;
      return walk;
    }
    at = (size_t)end;
  }
  return walk;
}

// Whether a PNG's chunks stop before its end chunk does: the file was cut off.
// A chunk whose name is no four letters is noise, not a cut.
bool pngIsCutShort(const uint8_t* bytes, size_t size) {
  const pngChunkWalk walk = pngWalkChunks(bytes, size);
  if (walk.noiseBefore || walk.stop == PNG_STOP_AT_END) return false;
  return walk.stop == PNG_STOP_RUNS_OUT || walk.pastIsNamed;
}

// A JPEG ends with its end-of-image marker, which its coded data cannot hold.
bool jpegIsCutShort(const uint8_t* bytes, size_t size) {
  return size < 4 || bytes[size - 2] != 0xff || bytes[size - 1] != 0xd9;
}

// The size a picture's header claims, and the channels it decodes to (grey
// counted as the RGBA it is widened to, a palette as RGBA): a PNG's first
// chunk, a JPEG's frame header found by skipping the markers before it by
// their lengths. False when neither is there.
bool pictureHeader(const uint8_t* bytes, size_t size, int* width, int* height, int* channels) {
  if (isPng(bytes, size)) {
    if (size < 33 || std::memcmp(bytes + 12, "IHDR", 4) != 0) return false;
    *width = clampedSide(readBigEndian32(bytes + 16));
    *height = clampedSide(readBigEndian32(bytes + 20));
    *channels = bytes[25] == 2 ? 3 : 4;
    return true;
  }
  if (!isJpeg(bytes, size)) return false;
  for (size_t at = 2; size - at >= 4;) {
    if (bytes[at] != 0xff) return false;
    const uint8_t marker = bytes[at + 1];
    if (marker == 0xff) {  // a fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {  // markers without a length
      at += 2;
      continue;
    }
    if (marker == 0xd9 || marker == 0xda) return false;  // the end, or a scan, before any frame
    const size_t length = (size_t)bytes[at + 2] << 8 | bytes[at + 3];
    const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
    if (frame) {
      if (length < 8 || size - at < 10) return false;
      const uint8_t* f = bytes + at + 4;
      *height = f[1] << 8 | f[2];
      *width = f[3] << 8 | f[4];
      *channels = f[5] == 3 || f[5] == 4 ? 3 : 4;
      return true;
    }
    if (length < 2) return false;
    at += 2 + length;
    if (at > size) return false;
  }
  return false;
}

// ---- PNG

struct pngDecode {
  const uint8_t* bytes = nullptr;
  size_t size = 0;
  size_t at = 0;  // read so far
  png_structp png = nullptr;
  png_infop info = nullptr;
  const char* reason = nullptr;  // memory or size; null: the data is damaged
  uint8_t* pixels = nullptr;
  int width = 0, height = 0, channels = 0;
};

void pngReadBytes(png_structp png, png_bytep into, size_t count) {
  pngDecode* d = static_cast<pngDecode*>(png_get_io_ptr(png));
  if (count > d->size - d->at) png_error(png, "the file ends");
  std::memcpy(into, d->bytes + d->at, count);
  d->at += count;
}

// libpng's texts go nowhere (its own handler would print them): the player
// hears the game's reason. Back to the decode's set-up.
[[noreturn]] void pngFails(png_structp png, png_const_charp message) {
  pngDecode* d = static_cast<pngDecode*>(png_get_error_ptr(png));
  if (!d->reason && std::strstr(message, "memory")) d->reason = RL_DECODE_NO_MEMORY;
  png_longjmp(png, 1);
}

void pngWarns(png_structp, png_const_charp) {}

// The decode itself, its state in *d so that a jump back from libpng finds it.
bool pngDecodeRows(pngDecode* d) {
  d->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, d, pngFails, pngWarns);
  if (d->png) d->info = png_create_info_struct(d->png);
  if (!d->info) {
    png_destroy_read_struct(&d->png, nullptr, nullptr);
    d->reason = RL_DECODE_NO_MEMORY;
    return false;
  }
  if (setjmp(png_jmpbuf(d->png))) {
    png_destroy_read_struct(&d->png, &d->info, nullptr);
    free(d->pixels);
    d->pixels = nullptr;
    return false;
  }
  png_structp png = d->png;
  const int side = rlDecodeMaxPictureSide();
  png_set_user_limits(png, (png_uint_32)side, (png_uint_32)side);
  // Only the palette and its transparency are kept of the chunks besides the
  // header and the picture data (whose length libpng bounds by the header's
  // size): no chunk is set aside beyond what the file holds.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_set_chunk_malloc_max(png, d->size);
  // Picture data beyond the last row, or after the end of its stream, is
  // damage, not a detail to warn of: a few bytes can unpack to gigabytes.
  png_set_benign_errors(png, 0);
  // The chunks' checksums already check the picture data as stored; the
  // stream's own checksum of what it unpacks to adds an eighth to a decode
  // and nothing else.
  png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
  png_set_read_fn(png, d, pngReadBytes);
  png_read_info(png, d->info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0;
  png_get_IHDR(png, d->info, &width, &height, &depth, &colour, nullptr, nullptr, nullptr);
  if (!rlDecodePictureSizeAllowed(clampedSide(width), clampedSide(height))) {
    d->reason = RL_DECODE_TOO_LARGE;
    png_error(png, "too large");
  }
  // Eight bits a channel, and the channels the file has: a palette as RGB,
  // transparency as alpha, grey widened to RGBA (the GL formats of a slot
  // cover RGB and RGBA only).
  if (depth == 16) png_set_strip_16(png);
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  const bool transparency = png_get_valid(png, d->info, PNG_INFO_tRNS) != 0;
  if (transparency) png_set_tRNS_to_alpha(png);
  if (!(colour & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY && !transparency) png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, d->info);
  const int channels = png_get_channels(png, d->info);
  const size_t stride = (size_t)width * channels;
  if ((channels != 3 && channels != 4) || png_get_rowbytes(png, d->info) != stride) png_error(png, "unexpected rows");
  d->pixels = static_cast<uint8_t*>(malloc(stride * height));
  if (!d->pixels) {
    d->reason = RL_DECODE_NO_MEMORY;
    png_error(png, "no memory");
  }
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, d->pixels + y * stride, nullptr);
  // Through the end chunk: what follows the picture data is read too.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&d->png, &d->info, nullptr);
  d->width = (int)width;
  d->height = (int)height;
  d->channels = channels;
  return true;
}

// ---- JPEG

// A progressive JPEG may bring any number of scans, each a pass over the
// whole picture: more than any encoder writes is damage.
const int JPEG_MAX_SCANS = 500;

struct jpegDecode {
  jpeg_error_mgr errors;
  jpeg_progress_mgr progress;
  jpeg_decompress_struct cinfo;
  std::jmp_buf jump;
  bool created = false;
  const char* reason = nullptr;  // memory or size; null: the data is damaged
  uint8_t* pixels = nullptr;
  int width = 0, height = 0, channels = 0;
};

jpegDecode* jpegOf(j_common_ptr cinfo) { return static_cast<jpegDecode*>(cinfo->client_data); }

// In place of libjpeg's exit; its texts go nowhere, the player hears the game's reason.
[[noreturn]] void jpegFails(j_common_ptr cinfo) {
  jpegDecode* d = jpegOf(cinfo);
  if (!d->reason) {
    const int code = cinfo->err->msg_code;
    if (code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE) d->reason = RL_DECODE_NO_MEMORY;
    else if (code == JERR_IMAGE_TOO_BIG || code == JERR_WIDTH_OVERFLOW) d->reason = RL_DECODE_TOO_LARGE;
  }
  std::longjmp(d->jump, 1);
}

// libjpeg warns of data it had to make up or skip (a file cut short, a bad
// code, bytes between its parts) and decodes on: for the game that is damage.
void jpegMessage(j_common_ptr cinfo, int level) {
  if (level < 0) jpegFails(cinfo);
}

void jpegSilent(j_common_ptr) {}

void jpegCountsScans(j_common_ptr cinfo) {
  if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > JPEG_MAX_SCANS)
    std::longjmp(jpegOf(cinfo)->jump, 1);
}

// Stored Adobe-style (inverted), as libjpeg hands CMYK and YCCK back: each
// of red, green and blue is its channel's value times black's.
void jpegCmykToRgb(uint8_t* pixels, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* cmyk = pixels + i * 4;
    uint8_t rgb[3];
    for (int c = 0; c < 3; ++c) {
      const unsigned t = (unsigned)cmyk[c] * cmyk[3] + 128;
      rgb[c] = (uint8_t)((t + (t >> 8)) >> 8);
    }
    std::memcpy(pixels + i * 3, rgb, 3);
  }
}

bool jpegDecodeRows(jpegDecode* d, const uint8_t* bytes, size_t size) {
  j_decompress_ptr cinfo = &d->cinfo;
  cinfo->err = jpeg_std_error(&d->errors);
  d->errors.error_exit = jpegFails;
  d->errors.emit_message = jpegMessage;
  d->errors.output_message = jpegSilent;
  if (setjmp(d->jump)) {
    if (d->created) jpeg_destroy_decompress(&d->cinfo);
    free(d->pixels);
    d->pixels = nullptr;
    return false;
  }
  jpeg_create_decompress(cinfo);
  d->created = true;
  cinfo->client_data = d;
  d->progress.progress_monitor = jpegCountsScans;
  cinfo->progress = &d->progress;
  jpeg_mem_src(cinfo, bytes, (unsigned long)size);
  jpeg_read_header(cinfo, TRUE);
  const int width = (int)cinfo->image_width, height = (int)cinfo->image_height;
  if (!rlDecodePictureSizeAllowed(width, height)) {
    d->reason = RL_DECODE_TOO_LARGE;
    std::longjmp(d->jump, 1);
  }
  // A progressive picture keeps every coefficient of its frame until its last
  // scan: two bytes a sample, four components at most, twice its RGBA size.
  cinfo->mem->max_memory_to_use = (long)((size_t)width * height * 8 + (1u << 20));
  const J_COLOR_SPACE space = cinfo->jpeg_color_space;
  const bool cmyk = space == JCS_CMYK || space == JCS_YCCK;
  cinfo->out_color_space = space == JCS_GRAYSCALE ? JCS_EXT_RGBA : cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(cinfo);
  const int channels = cinfo->output_components;
  if ((int)cinfo->output_width != width || (int)cinfo->output_height != height || (channels != 3 && channels != 4))
    std::longjmp(d->jump, 1);
  const size_t stride = (size_t)width * channels;
  d->pixels = static_cast<uint8_t*>(malloc(stride * height));
  if (!d->pixels) {
    d->reason = RL_DECODE_NO_MEMORY;
    std::longjmp(d->jump, 1);
  }
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = d->pixels + (size_t)cinfo->output_scanline * stride;
    jpeg_read_scanlines(cinfo, &row, 1);
  }
  jpeg_finish_decompress(cinfo);
  jpeg_destroy_decompress(cinfo);
  d->created = false;
  d->width = width;
  d->height = height;
  d->channels = channels;
  if (cmyk) {
    jpegCmykToRgb(d->pixels, (size_t)width * height);
    if (uint8_t* smaller = static_cast<uint8_t*>(realloc(d->pixels, (size_t)width * height * 3))) d->pixels = smaller;
    d->channels = 3;
  }
  return true;
}

}  // namespace

const char* rlDecodeFailureText(const uint8_t* bytes, size_t size, const char* decoderReason) {
  if (!bytes || size == 0) return RL_DECODE_EMPTY;
  const bool png = isPng(bytes, size);
  if (!png && !isJpeg(bytes, size)) return RL_DECODE_NOT_A_PICTURE;
  if (png ? pngIsCutShort(bytes, size) : jpegIsCutShort(bytes, size)) return RL_DECODE_CUT_SHORT;
  if (decoderReason == RL_DECODE_NO_MEMORY || decoderReason == RL_DECODE_TOO_LARGE) return decoderReason;
  return RL_DECODE_DAMAGED;
}

const char* rlDecodeFailureOf(const rlDecodedImage* image) {
  return image->failure ? image->failure : RL_DECODE_DAMAGED;
}

void rlDecodeSetTextureSideLimit(int side) { s_decode.textureSideLimit = std::max(0, side); }

int rlDecodeMaxPictureSide() {
  const int gl = s_decode.textureSideLimit;
  return gl > 0 ? std::min(gl, RL_MAX_PICTURE_SIDE) : RL_MAX_PICTURE_SIDE;
}

bool rlDecodePictureSizeAllowed(int width, int height) {
  const int side = rlDecodeMaxPictureSide();
  if (width <= 0 || height <= 0 || width > side || height > side) return false;
  return (uint64_t)width * (uint64_t)height * 4 <= RL_MAX_PICTURE_BYTES;
}

bool rlDecodeClaimedSize(const uint8_t* bytes, size_t size, int* width, int* height) {
  int channels = 0;
  return bytes && pictureHeader(bytes, size, width, height, &channels);
}

const char* rlDecodeRefusedUnread(const uint8_t* bytes, size_t size) {
  if (!bytes || size == 0 || size > INT_MAX) return nullptr;
  // A chunk that claims more than the file holds is cut short (or noise);
  // a picture whose header claims more than the bounds is refused before a
  // buffer of that size is asked for. A header that claims no size at all is
  // left to the decoder, which finds it damaged.
  if (isPng(bytes, size)) {
    const pngChunkWalk walk = pngWalkChunks(bytes, size);
    if (walk.stop == PNG_STOP_RUNS_PAST) return walk.pastIsNamed ? RL_DECODE_CUT_SHORT : RL_DECODE_DAMAGED;
  }
  int width = 0, height = 0, channels = 0;
  if (pictureHeader(bytes, size, &width, &height, &channels) && width > 0 && height > 0 &&
      !rlDecodePictureSizeAllowed(width, height))
    return RL_DECODE_TOO_LARGE;
  return nullptr;
}

bool rlDecodeImageMemory(const uint8_t* bytes, int size, rlDecodedImage* out) {
  const size_t length = size > 0 ? (size_t)size : 0;
  if (const char* refused = rlDecodeRefusedUnread(bytes, length)) {
    out->failure = refused;
    return false;
  }
  bool ok = false;
  const char* reason = nullptr;
  uint8_t* pixels = nullptr;
  int width = 0, height = 0, channels = 0;
  if (length > 0 && isPng(bytes, length)) {
    pngDecode d;
    d.bytes = bytes;
    d.size = length;
    ok = pngDecodeRows(&d);
    reason = d.reason;
    pixels = d.pixels;
    width = d.width;
    height = d.height;
    channels = d.channels;
  } else if (length > 0 && isJpeg(bytes, length)) {
    jpegDecode d;
    ok = jpegDecodeRows(&d, bytes, length);
    reason = d.reason;
    pixels = d.pixels;
    width = d.width;
    height = d.height;
    channels = d.channels;
  }
  if (!ok) {
    out->failure = rlDecodeFailureText(bytes, length, reason);
    return false;
  }
  out->pixels = pixels;
  out->width = width;
  out->height = height;
  out->channels = channels;
  return true;
}

bool rlDecodeImageBytes(const std::vector<uint8_t>& bytes, rlDecodedImage* out) {
  return rlDecodeImageMemory(bytes.data(), (int)bytes.size(), out);
}

void rlDecodedImageFree(rlDecodedImage* image) {
  // The decoders' buffers and the prepared chains are all malloc'ed.
  free(image->pixels);
  *image = rlDecodedImage();
}
