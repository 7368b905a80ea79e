// Decoding ahead: image files are decoded on worker threads while the main
// thread keeps drawing, so that loading a texture on the main thread is only
// its upload. The main thread reads a file (the file layer is not thread-safe)
// and queues its bytes under a key, typically the texture slot; a worker
// decodes them; the load later takes the pixels by the same key.
//
// A worker may also read the file itself (fileReadAll is thread-safe).
//
// Jobs start in the order they were queued. Taking a job that no worker has
// started yet decodes it on the calling thread at once rather than waiting for
// a worker; taking one in progress waits for it. Stopping drops whatever is
// still waiting, frees every decoded image nobody took and joins the workers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct rlDecodedImage {
  uint8_t* pixels = nullptr;  // malloc'ed; rlDecodedImageFree
  int width = 0, height = 0;
  int channels = 0;  // 3 or 4 from the image decoder
};

// Turns a file's bytes into pixels; runs on a worker thread, so it must touch
// no shared state. False when the bytes are no image.
typedef bool (*rlDecodeFn)(const std::vector<uint8_t>& bytes, rlDecodedImage* out);

// Starts `workers` threads (at least one). A null decoder is rlDecodeImageBytes.
void rlDecodeAheadStart(int workers, rlDecodeFn decode = nullptr);
void rlDecodeAheadStop();
bool rlDecodeAheadRunning();
// The number of workers the machine affords besides the main thread (1 to 3).
int rlDecodeAheadDefaultWorkers();

// Queues the bytes of file `name` under `key`. False when not running or when
// the key is queued already.
bool rlDecodeAheadQueue(int key, const std::string& name, std::vector<uint8_t> bytes);
// The same, the worker reading the file itself (fileReadAll). A file it cannot
// read is left to the taker: its take finds nothing (RL_DECODE_NONE).
bool rlDecodeAheadQueueFile(int key, const std::string& path);
bool rlDecodeAheadIsQueued(int key);
// Queued and decoded: a take would not wait.
bool rlDecodeAheadIsDone(int key);
// Waits up to `ms` milliseconds for the job of `key` to be decoded; true when
// it is (or nothing is queued for the key, so a take would not wait either).
bool rlDecodeAheadWait(int key, int ms);
// Jobs queued and not taken yet.
int rlDecodeAheadCount();

enum { RL_DECODE_NONE = 0, RL_DECODE_OK = 1, RL_DECODE_FAILED = 2 };
// The job of `key` for file `name`, its pixels handed to the caller on
// RL_DECODE_OK. RL_DECODE_NONE when nothing is queued for the key, or the job
// was for another file (then it is dropped).
int rlDecodeAheadTake(int key, const std::string& name, rlDecodedImage* out);
// Drops the job of `key`; one in progress is freed when its worker finishes.
void rlDecodeAheadCancel(int key);

// The image decoder: PNG or JPEG, grey and grey-alpha widened to RGBA.
bool rlDecodeImageBytes(const std::vector<uint8_t>& bytes, rlDecodedImage* out);
bool rlDecodeImageMemory(const uint8_t* bytes, int size, rlDecodedImage* out);
void rlDecodedImageFree(rlDecodedImage* image);
