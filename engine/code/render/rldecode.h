// Decoding ahead: image files are decoded on worker threads while the main
// thread keeps drawing, so that loading a texture on the main thread is only
// its upload. The main thread reads a file (the file layer is not thread-safe)
// and queues its bytes under a key, typically the texture slot; a worker
// decodes them; the load later takes the pixels by the same key.
//
// A worker may also read the file itself (fileReadAll is thread-safe).
//
// A job may also prepare the pixels for upload as its texture wants them (mip
// levels, 16-bit packing), so that the main thread only uploads.
//
// What decode-ahead holds (images decoded and not taken, plus the ones being
// decoded) is bounded in bytes: a worker starts decoding an image only when
// the most its decode and preparing hold (rlDecodeEstimate) fits under the
// bound, or when nothing else is held, or when a taker needs it (a take, or a
// poll of its key). Once decoded, it counts what it holds.
//
// Jobs start in the order they were queued, but for the ones a poll asks for.
// Taking a job that no worker has started yet decodes it on the calling thread
// at once rather than waiting for a worker; taking one in progress waits for
// it. Stopping drops whatever is still waiting, frees every decoded image
// nobody took and joins the workers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct rlDecodedImage {
  uint8_t* pixels = nullptr;  // malloc'ed; rlDecodedImageFree
  int width = 0, height = 0;
  int channels = 0;  // 3 or 4 from the pictures' decoder
  // Filled by rlPrepareImage. The levels lie one after another in `pixels`,
  // each half the size of the one before it, down to 1x1.
  int prepared = -1;    // the RL_PREPARE_* flags it was prepared with; -1 not yet
  int levels = 1;       // mip levels in `pixels`
  int glType = 0x1401;  // GL_UNSIGNED_BYTE, or the 16-bit packed type
  // Why decoding failed (a static text, imageFailureText); null when it did
  // not fail or did not say.
  const char* failure = nullptr;
};

// What a texture wants of its pixels before upload.
enum { RL_PREPARE_MIPMAPS = 0x1, RL_PREPARE_16BIT = 0x2, RL_PREPARE_5551 = 0x4 };
// Builds the mip chain (a 2x2 box filter; power-of-two images only) and packs
// every level to 16 bits (5:6:5 for RGB, 4:4:4:4 or 5:5:5:1 for RGBA) as
// `prepare` asks. False only when memory runs out: the image is then left as
// it was (8-bit, one level), which still uploads.
bool rlPrepareImage(rlDecodedImage* image, int prepare);
// Mip levels from width x height down to 1x1.
int rlMipLevelCount(int width, int height);
int rlImageBytesPerPixel(const rlDecodedImage* image);
// Where level `level` starts in `pixels`, and all levels' bytes.
size_t rlImageLevelOffset(const rlDecodedImage* image, int level);
size_t rlImageBytes(const rlDecodedImage* image);
// The bytes an image of this size and these decoded channels takes once prepared.
size_t rlPreparedImageBytes(int width, int height, int channels, int prepare);
// The most a decode of this file and its preparing as `prepare` asks hold,
// read from its header before anything is decoded: what the decoder says a
// decode holds (imageReadHeader), or the prepared image where that is more.
// 0 when it is no picture the decoder knows (a test's decoder's bytes), so
// that only the result counts, and for a picture the decoder refuses unread.
size_t rlDecodeEstimate(const uint8_t* bytes, size_t size, int prepare);

// Turns a file's bytes into pixels; runs on a worker thread, so it must touch
// no shared state. False when the bytes are no image.
typedef bool (*rlDecodeFn)(const std::vector<uint8_t>& bytes, rlDecodedImage* out);

// Starts `workers` threads (at least one). A null decoder is rlDecodeImageBytes.
void rlDecodeAheadStart(int workers, rlDecodeFn decode = nullptr);
void rlDecodeAheadStop();
bool rlDecodeAheadRunning();
// The number of workers the machine affords besides the main thread (1 to 3).
int rlDecodeAheadDefaultWorkers();

// The default bound of what decode-ahead holds.
const size_t RL_DECODE_AHEAD_BYTES = 24u << 20;
void rlDecodeAheadSetByteLimit(size_t bytes);
// Bytes held now (decoded or being decoded, not taken), and the most held
// since the last start.
size_t rlDecodeAheadHeldBytes();
size_t rlDecodeAheadPeakBytes();

// Queues the bytes of file `name` under `key`, to be decoded and prepared as
// `prepare` asks (RL_PREPARE_*). False when not running or when the key is
// queued already.
bool rlDecodeAheadQueue(int key, const std::string& name, std::vector<uint8_t> bytes, int prepare = 0);
// The same, the worker reading the file itself (fileReadAll). A file it cannot
// read is left to the taker: its take finds nothing (RL_DECODE_NONE). A
// picture with a side longer than maxWidth or maxHeight (a bound of 0 is none)
// is not decoded: its job fails as rlDecodeRefusedPastBound says.
bool rlDecodeAheadQueueFile(int key, const std::string& path, int prepare = 0, int maxWidth = 0, int maxHeight = 0);
// Why a picture is refused for the place it is loaded into, read from its
// header alone (a static text, as imageFailureText gives it): a side longer
// than maxWidth or maxHeight (0: no bound). Null when it fits, or when its
// header claims no size or a size past the decoder's bounds (the decoder then
// refuses it, as imageFailureText says).
const char* rlDecodeRefusedPastBound(const uint8_t* bytes, size_t size, int maxWidth, int maxHeight);
bool rlDecodeAheadIsQueued(int key);
// Queued and decoded: a take would not wait.
bool rlDecodeAheadIsDone(int key);
// Whether a take of `key` would not wait, without waiting: true when its job
// is done or nothing is queued for the key. A job not done yet is marked as
// needed: it is the next a worker starts, and it goes ahead of the byte bound.
bool rlDecodeAheadPoll(int key);
// Waits up to `ms` milliseconds for the job of `key` to be decoded; true when
// it is (or nothing is queued for the key, so a take would not wait either).
bool rlDecodeAheadWait(int key, int ms);
// Jobs queued and not taken yet.
int rlDecodeAheadCount();

enum { RL_DECODE_NONE = 0, RL_DECODE_OK = 1, RL_DECODE_FAILED = 2 };
// The job of `key` for file `name`, its pixels handed to the caller on
// RL_DECODE_OK (on RL_DECODE_FAILED only its `failure`). RL_DECODE_NONE when nothing is queued for the key, or the job
// was for another file (then it is dropped).
int rlDecodeAheadTake(int key, const std::string& name, rlDecodedImage* out);
// Drops the job of `key`; one in progress is freed when its worker finishes.
void rlDecodeAheadCancel(int key);
// Frees an image's pixels; on an idle worker when there is one, since
// unmapping a big buffer is not free either.
void rlDecodeAheadRelease(rlDecodedImage* image);

// Why a failed decode failed: the picture data is damaged when the decoder
// gave no reason.
const char* rlDecodeFailureOf(const rlDecodedImage* image);

// The pictures' decoder (image/imagedecode.h) into an image to prepare and upload.
bool rlDecodeImageBytes(const std::vector<uint8_t>& bytes, rlDecodedImage* out);
bool rlDecodeImageMemory(const uint8_t* bytes, int size, rlDecodedImage* out);
void rlDecodedImageFree(rlDecodedImage* image);
