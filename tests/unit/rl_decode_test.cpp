// Decoding ahead on worker threads: jobs start in the order queued, a job no
// worker has started is decoded by the taker itself, a take for another file
// drops the job, stopping joins the workers and frees what nobody took, and
// textures loaded from decoded-ahead pixels end up as the same upload as a
// plain load. No test waits on a clock: workers are held and released by a
// gate, and progress is awaited on condition variables.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <condition_variable>
#include <functional>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "engine/engine.h"
#include "render/rl.h"
#include "render/rldecode.h"
#include "render/rlrecord.h"
#include "testsupport.h"

namespace {

// A decoder for tests: the first byte is the job's name, a byte 0xFF fails the
// decode. It records which thread decoded what, in order, and a job whose
// second byte is 1 waits at the gate while the gate is shut.
struct gateDecoder {
  std::mutex lock;
  std::condition_variable changed;
  bool open = true;
  std::vector<int> started;
  std::vector<std::thread::id> threads;
  int finished = 0;
  int inside = 0;
};
gateDecoder s_gate;

bool gatedDecode(const std::vector<uint8_t>& bytes, rlDecodedImage* out) {
  std::unique_lock<std::mutex> hold(s_gate.lock);
  s_gate.started.push_back(bytes.empty() ? -1 : bytes[0]);
  s_gate.threads.push_back(std::this_thread::get_id());
  ++s_gate.inside;
  s_gate.changed.notify_all();
  const bool held = bytes.size() > 1 && bytes[1] == 1;
  s_gate.changed.wait(hold, [held] { return s_gate.open || !held; });
  --s_gate.inside;
  ++s_gate.finished;
  s_gate.changed.notify_all();
  if (bytes.empty() || bytes[0] == 0xFF) return false;
  out->pixels = static_cast<uint8_t*>(malloc(4));
  out->width = out->height = 1;
  out->channels = 4;
  out->pixels[0] = bytes[0];
  return true;
}

void setGate(bool open) {
  std::lock_guard<std::mutex> hold(s_gate.lock);
  s_gate.open = open;
  s_gate.changed.notify_all();
}

void waitFor(const std::function<bool()>& pred) {
  std::unique_lock<std::mutex> hold(s_gate.lock);
  s_gate.changed.wait(hold, pred);
}

std::vector<uint8_t> bytesOf(int name, bool held = true) {
  return std::vector<uint8_t>{(uint8_t)name, (uint8_t)(held ? 1 : 0), 2, 3};
}

class DecodeAhead : public ::testing::Test {
 protected:
  void SetUp() override {
    std::lock_guard<std::mutex> hold(s_gate.lock);
    s_gate.open = true;
    s_gate.started.clear();
    s_gate.threads.clear();
    s_gate.finished = s_gate.inside = 0;
  }
  void TearDown() override {
    setGate(true);
    rlDecodeAheadStop();
  }
  static int take(int key, const std::string& name, int* firstByte = nullptr) {
    rlDecodedImage image;
    const int result = rlDecodeAheadTake(key, name, &image);
    if (firstByte) *firstByte = image.pixels ? image.pixels[0] : -1;
    rlDecodedImageFree(&image);
    return result;
  }
};

TEST_F(DecodeAhead, JobsStartInTheOrderQueued) {
  setGate(false);
  rlDecodeAheadStart(1, gatedDecode);
  for (int key : {5, 3, 9, 1}) ASSERT_TRUE(rlDecodeAheadQueue(key, "f" + std::to_string(key), bytesOf(key)));
  EXPECT_FALSE(rlDecodeAheadQueue(3, "again", bytesOf(3))) << "a key is queued once";
  EXPECT_EQ(rlDecodeAheadCount(), 4);
  setGate(true);
  waitFor([] { return s_gate.finished == 4; });
  EXPECT_EQ(s_gate.started, (std::vector<int>{5, 3, 9, 1}));
  // Taken in another order, each gets its own pixels.
  for (int key : {1, 9, 5, 3}) {
    int first = -1;
    EXPECT_EQ(take(key, "f" + std::to_string(key), &first), RL_DECODE_OK) << key;
    EXPECT_EQ(first, key);
  }
  EXPECT_EQ(rlDecodeAheadCount(), 0);
}

TEST_F(DecodeAhead, ATakeDecodesAWaitingJobItselfAndWaitsForARunningOne) {
  setGate(false);
  rlDecodeAheadStart(1, gatedDecode);
  ASSERT_TRUE(rlDecodeAheadQueue(1, "busy", bytesOf(1)));
  waitFor([] { return s_gate.inside == 1; });  // the worker holds job 1 at the gate
  ASSERT_TRUE(rlDecodeAheadQueue(2, "next", bytesOf(2, false)));
  // Job 2 is not started (the only worker is held): the taker decodes it on its own thread.
  int first = -1;
  EXPECT_EQ(take(2, "next", &first), RL_DECODE_OK);
  EXPECT_EQ(first, 2);
  {
    std::lock_guard<std::mutex> hold(s_gate.lock);
    ASSERT_EQ(s_gate.started.size(), 2u);
    EXPECT_EQ(s_gate.started[1], 2);
    EXPECT_EQ(s_gate.threads[1], std::this_thread::get_id());
    EXPECT_NE(s_gate.threads[0], std::this_thread::get_id());
  }
  setGate(true);
  EXPECT_EQ(take(1, "busy", &first), RL_DECODE_OK);
  EXPECT_EQ(first, 1);
}

TEST_F(DecodeAhead, TakeResults) {
  rlDecodeAheadStart(2, gatedDecode);
  struct Case {
    const char* what;
    int key;
    bool queue;
    int name;  // first byte
    const char* queuedAs;
    const char* takenAs;
    int result;
  } cases[] = {
      {"decoded", 10, true, 7, "a.png", "a.png", RL_DECODE_OK},
      {"not an image", 11, true, 0xFF, "b.png", "b.png", RL_DECODE_FAILED},
      {"nothing queued", 12, false, 0, "", "c.png", RL_DECODE_NONE},
      {"queued for another file", 13, true, 7, "old.png", "new.png", RL_DECODE_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.queue) {
      ASSERT_TRUE(rlDecodeAheadQueue(c.key, c.queuedAs, bytesOf(c.name)));
    }
    EXPECT_EQ(take(c.key, c.takenAs), c.result);
    EXPECT_FALSE(rlDecodeAheadIsQueued(c.key)) << "a take always ends the job";
  }
}

TEST_F(DecodeAhead, StopDropsWaitingJobsFreesDoneOnesAndJoins) {
  setGate(false);
  rlDecodeAheadStart(2, gatedDecode);
  for (int key = 1; key <= 6; ++key) ASSERT_TRUE(rlDecodeAheadQueue(key, "f", bytesOf(key)));
  waitFor([] { return s_gate.inside == 2; });
  // One running job is cancelled: its worker frees it when it comes back.
  rlDecodeAheadCancel(1);
  rlDecodeAheadCancel(6);  // waiting: dropped at once
  EXPECT_EQ(rlDecodeAheadCount(), 4);
  setGate(true);
  rlDecodeAheadStop();
  EXPECT_FALSE(rlDecodeAheadRunning());
  EXPECT_EQ(rlDecodeAheadCount(), 0);
  EXPECT_FALSE(rlDecodeAheadQueue(7, "f", bytesOf(7))) << "nothing is queued once stopped";
  EXPECT_EQ(take(2, "f"), RL_DECODE_NONE);
  // Started again, it works as before.
  rlDecodeAheadStart(1, gatedDecode);
  ASSERT_TRUE(rlDecodeAheadQueue(8, "f", bytesOf(8)));
  EXPECT_EQ(take(8, "f"), RL_DECODE_OK);
}

// ---- with the image decoder and texture slots -------------------------------------

void appendBytes(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), (size_t)size);
}

std::string makePng(int width, int height, int channels, uint8_t value) {
  std::vector<uint8_t> pixels((size_t)width * height * channels, value);
  std::string out;
  stbi_write_png_to_func(appendBytes, &out, width, height, channels, pixels.data(), width * channels);
  return out;
}

TEST_F(DecodeAhead, TheImageDecoderWidensGrey) {
  rlDecodeAheadStart(1);
  const std::string png = makePng(4, 2, 1, 77);
  ASSERT_TRUE(rlDecodeAheadQueue(0, "grey.png", std::vector<uint8_t>(png.begin(), png.end())));
  rlDecodedImage image;
  ASSERT_EQ(rlDecodeAheadTake(0, "grey.png", &image), RL_DECODE_OK);
  EXPECT_EQ(image.width, 4);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.channels, 4);
  EXPECT_EQ(image.pixels[0], 77);
  EXPECT_EQ(image.pixels[3], 255);
  rlDecodedImageFree(&image);
  EXPECT_EQ(image.pixels, nullptr);
}

class DecodeAheadSlots : public DecodeAhead {
 protected:
  void SetUp() override {
    DecodeAhead::SetUp();
    g_engine.flags = ENGINE_FLAGS_INITIAL;
    engineSetTargetDeviceType(ENGINE_DEVICE_PC);
    rlRecordSetContextResult(true, true);
    rlRecordSetInitResult(true);
    rlRecordSetCapture(true);
    rlRecordSetDrawsOnly(false);
    rlUseBackend(rlGetRecordBackend());
    rlInit();
    ASSERT_TRUE(rlSetup());
    rlRecordClear();
  }
  void TearDown() override {
    rlUnloadTextures();
    rlUnSetup();
    rlUseBackend(nullptr);
    DecodeAhead::TearDown();
  }
};

TEST_F(DecodeAheadSlots, AGroupLoadsFromPixelsDecodedAheadInItsOwnOrder) {
  mkdir("assets", 0755);
  mkdir("assets/ahead", 0755);
  static const rlTextureDef defs[] = {
      {3, "ahead", "one", 0x0040, 0},
      {3, "ahead", "two", 0x0040, 0},
      {3, "ahead", "three", 0x0040 | 0x0400, 0},  // packed to 16 bits after the decode
      {4, "ahead", "other", 0x0040, 0},           // another group: not read ahead
  };
  const char* names[] = {"one", "two", "three", "other"};
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(testWriteFile(std::string("assets/ahead/") + names[i] + ".png", makePng(8 << i, 4, 4, (uint8_t)(i + 1))));
    rlRegisterInstanceOfTextureID(40 + i, &defs[i]);
    rlRequestTextureLoadID(40 + i);
  }
  rlDecodeAheadStart(2);
  EXPECT_EQ(rlDecodeAheadInGroup(3, 2), 2) << "no more than asked";
  EXPECT_TRUE(rlDecodeAheadIsQueued(40));
  EXPECT_TRUE(rlDecodeAheadIsQueued(41));
  EXPECT_FALSE(rlDecodeAheadIsQueued(42));
  EXPECT_TRUE(rlLoadNextTextureInGroup(3));
  EXPECT_FALSE(rlDecodeAheadIsQueued(40)) << "the load took its pixels";
  EXPECT_EQ(rlDecodeAheadInGroup(3, 4), 2) << "the next ones of the group, not another group's";
  EXPECT_FALSE(rlDecodeAheadIsQueued(43));
  while (!rlAreTexturesLoaded(3)) ASSERT_TRUE(rlLoadNextTextureInGroup(3));
  EXPECT_EQ(rlDecodeAheadCount(), 0);
  std::vector<int> created;
  for (const rlRecordedCall& call : rlRecordGetCalls()) {
    if (call.kind != RL_REC_CREATE_TEXTURE) continue;
    created.push_back(call.a[0]);
    EXPECT_EQ(call.a[1], 8 << (call.a[0] - 40)) << "width of " << call.a[0];
  }
  EXPECT_EQ(created, (std::vector<int>{40, 41, 42}));
  EXPECT_EQ(rlGetTexture(42)->glType, RL_GL_UNSIGNED_SHORT_4_4_4_4);
  for (int id = 40; id <= 42; ++id) EXPECT_EQ(rlGetTexture(id)->pixels, nullptr) << id;
}

TEST_F(DecodeAheadSlots, AnUnloadRequestDropsAQueuedDecode) {
  mkdir("assets", 0755);
  mkdir("assets/ahead", 0755);
  ASSERT_TRUE(testWriteFile("assets/ahead/gone.png", makePng(4, 4, 3, 9)));
  static const rlTextureDef def = {2, "ahead", "gone", 0x0040, 0};
  rlRegisterInstanceOfTextureID(50, &def);
  rlRequestTextureLoadID(50);
  rlDecodeAheadStart(1);
  EXPECT_EQ(rlDecodeAheadInGroup(2, 4), 1);
  rlRequestTextureUnloadID(50);
  EXPECT_FALSE(rlDecodeAheadIsQueued(50));
  EXPECT_TRUE(rlAreTexturesLoaded(2));
}

TEST_F(DecodeAheadSlots, NothingIsReadAheadWhileStopped) {
  static const rlTextureDef def = {2, "ahead", "gone", 0x0040, 0};
  rlRegisterInstanceOfTextureID(51, &def);
  rlRequestTextureLoadID(51);
  EXPECT_EQ(rlDecodeAheadInGroup(2, 4), 0);
}

}  // namespace
