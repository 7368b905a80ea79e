// Decoding ahead on worker threads: jobs start in the order queued, a job no
// worker has started is decoded by the taker itself, a take for another file
// drops the job, stopping joins the workers and frees what nobody took, and
// textures loaded from decoded-ahead pixels end up as the same upload as a
// plain load. No test waits on a clock: workers are held and released by a
// gate, and progress is awaited on condition variables.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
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
#include <zlib.h>

#include "engine/engine.h"
#include "image/imagedecode.h"
#include "recordrender.h"
#include "render/rl.h"
#include "render/rldecode.h"
#include "render/rlrecord.h"
#include "allocationpeak.h"
#include "picturefiles.h"
#include "testsupport.h"
#include "zerospng.h"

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

// A PNG's signature and header chunk for a picture of this size, RGBA unless
// the colour type says otherwise (0 grey).
std::string pngStart(uint32_t width, uint32_t height, char colourType = 6) {
  std::string header;
  for (uint32_t value : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) header += (char)((value >> shift) & 0xff);
  header += std::string("\x08", 1) + colourType + std::string("\0\0\0", 3);
  return std::string("\x89PNG\r\n\x1a\n", 8) + pngChunkOf("IHDR", header);
}

// The start of a JPEG: its start marker, a JFIF header and the first bytes of
// a quantisation table.
std::string jpegStart() {
  return std::string("\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20) +
         std::string("\xff\xdb\x00\x43\x00", 5) + std::string(10, '\x10');
}

// The PNG with one bit of its first picture data chunk's checksum turned.
std::string withItsPictureDataChecksumWrong(std::string png) {
  const size_t type = png.find("IDAT");
  uint32_t length = 0;
  for (size_t i = type - 4; i < type; ++i) length = length << 8 | (uint8_t)png[i];
  png[type + 4 + length + 3] ^= 0x01;
  return png;
}

// Why a picture cannot be decoded is told in the game's own words, chosen by
// what the file is, never the decoder's, and nothing of the decode is held
// once it failed: decoded side by side on worker threads too, where the
// decoder names an unknown chunk in one buffer that every thread writes.
TEST_F(DecodeAhead, AFailedDecodeSaysWhyInTheGamesOwnWords) {
  const std::string png = makePng(32, 32, 4, 90);
  const std::string end = pngChunkOf("IEND", "");
  const char* const DAMAGED = "the picture data is damaged";
  const char* const CUT = "the file is cut short";
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"an empty file", "", "the file is empty"},
      {"a text", "this is not an image", "the file is neither a PNG nor a JPEG picture"},
      {"noise after the signature", png.substr(0, 8) + std::string(64, '\x85'), DAMAGED},
      {"a chunk named by a letter and zero bytes",
       pngStart(4, 4) + pngChunkOf(std::string("A\0\0\0", 4), "noise") + end, DAMAGED},
      {"a chunk of letters the decoder does not know", pngStart(4, 4) + pngChunkOf("QRST", "noise") + end, DAMAGED},
      {"picture data that is no zlib stream", pngStart(4, 4) + pngChunkOf("IDAT", std::string(16, '\x01')) + end,
       DAMAGED},
      {"picture data whose checksum is wrong", withItsPictureDataChecksumWrong(png), DAMAGED},
      {"a header chunk whose checksum is wrong", png.substr(0, 29) + (char)(png[29] ^ 1) + png.substr(30), DAMAGED},
      {"an end chunk whose checksum is wrong", png.substr(0, png.size() - 1) + (char)(png.back() ^ 1), DAMAGED},
      {"a PNG cut in half", png.substr(0, png.size() / 2), CUT},
      {"a PNG without its end chunk", png.substr(0, png.size() - end.size()), CUT},
      {"a PNG cut inside its end chunk", png.substr(0, png.size() - 5), CUT},
      {"a JPEG cut inside its header", jpegStart(), CUT},
      {"a header 32 million pixels wide", pngStart(1u << 25, 1) + end,
       "the picture is larger than the game can decode"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.end());
    rlDecodedImage image;
    long long left = 0;
    {
      allocationPeak peak;
      EXPECT_FALSE(rlDecodeImageBytes(bytes, &image));
      left = peak.held();
    }
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_STREQ(image.failure, c.reason);
    EXPECT_EQ(left, 0) << "bytes of a failed decode still held";
  }
  // Each a few times over, under chunk names of their own, on three workers.
  rlDecodeAheadStart(3);
  std::vector<std::string> reasons;
  int key = 0;
  for (int round = 0; round < 8; ++round) {
    for (const Case& c : cases) {
      std::string bytes = c.bytes;
      const size_t named = bytes.find(std::string("A\0\0\0", 4));
      if (named != std::string::npos) bytes[named] = (char)('A' + round);
      ASSERT_TRUE(rlDecodeAheadQueue(key++, c.name, std::vector<uint8_t>(bytes.begin(), bytes.end())));
      reasons.push_back(c.reason);
    }
  }
  key = 0;
  for (int round = 0; round < 8; ++round) {
    for (const Case& c : cases) {
      rlDecodedImage image;
      EXPECT_EQ(rlDecodeAheadTake(key, c.name, &image), RL_DECODE_FAILED) << c.name;
      EXPECT_STREQ(image.failure, reasons[(size_t)key].c_str()) << c.name;
      ++key;
    }
  }
}

// A PNG whose header claims this size, with a few rows' worth of picture
// data: a decoder that believes the header sizes its buffers by the claim
// before it finds the data short.
std::string pngClaiming(uint32_t width, uint32_t height, char colourType = 6) {
  const std::string rows(256, '\0');
  std::string packed(compressBound(rows.size()), '\0');
  uLongf packedSize = packed.size();
  compress(reinterpret_cast<Bytef*>(&packed[0]), &packedSize, reinterpret_cast<const Bytef*>(rows.data()),
           rows.size());
  packed.resize(packedSize);
  return pngStart(width, height, colourType) + pngChunkOf("IDAT", packed) + pngChunkOf("IEND", "");
}

class DecodeBounds : public DecodeAhead {
 protected:
  void TearDown() override {
    imageSetSideLimit(0);
    DecodeAhead::TearDown();
  }
};

// A chunk's length field claiming `length` bytes, and the few the file has.
std::string pngChunkClaiming(const std::string& type, uint32_t length) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) out += (char)((length >> shift) & 0xff);
  return out + type + std::string(16, '\x11');
}

// What a picture claims (its size in its header, a chunk's length) is checked
// before it is decoded, since the decoder sizes its buffers by the claims:
// against what the file holds, the named bounds and the GL's largest texture.
// A picture refused unread is too large or cut short; one within the bounds
// reaches the decoder (whose data here runs short: damaged); a grey one is
// counted as the RGBA it is widened to.
TEST_F(DecodeBounds, APictureIsRefusedByWhatItClaimsBeforeItIsDecoded) {
  const char* const TOO_LARGE = "the picture is larger than the game can decode";
  const char* const DAMAGED = "the picture data is damaged";
  const int side = IMAGE_MAX_SIDE;
  // The widest and the tallest RGBA picture within the byte bound.
  const uint32_t boundRows = (uint32_t)(IMAGE_MAX_BYTES / 4 / 4096);
  struct Case {
    const char* name;
    std::string bytes;
    int glSide;  // the GL's largest texture; 0 none
    const char* reason;
    bool unread;  // refused before it is decoded
  } cases[] = {
      {"16384 x 16384", pngClaiming(16384, 16384), 0, TOO_LARGE, true},
      {"16384 x 16384 where the GL holds it", pngClaiming(16384, 16384), 16384, TOO_LARGE, true},
      {"100000 x 1", pngClaiming(100000, 1), 0, TOO_LARGE, true},
      {"1 x 100000", pngClaiming(1, 100000), 0, TOO_LARGE, true},
      {"a side one over the bound", pngClaiming((uint32_t)side + 1, 1), 0, TOO_LARGE, true},
      {"a side at the bound", pngClaiming((uint32_t)side, 1), 0, DAMAGED, false},
      {"at the byte bound", pngClaiming(4096, boundRows), 0, DAMAGED, false},
      {"a row over the byte bound", pngClaiming(4096, boundRows + 1), 0, TOO_LARGE, true},
      {"grey at the byte bound", pngClaiming(4096, boundRows, 0), 0, DAMAGED, false},
      {"grey a row over the byte bound once widened", pngClaiming(4096, boundRows + 1, 0), 0, TOO_LARGE, true},
      {"sides within the bound, bytes not", pngClaiming((uint32_t)side, (uint32_t)side), 0, TOO_LARGE, true},
      {"wider than the GL's largest texture", pngClaiming(4096, 1), 2048, TOO_LARGE, true},
      {"as wide as the GL's largest texture", pngClaiming(2048, 1), 2048, DAMAGED, false},
      {"a GL that holds more than the bound", pngClaiming((uint32_t)side + 1, 1), 65536, TOO_LARGE, true},
      {"picture data claiming a gigabyte", pngStart(8, 4) + pngChunkClaiming("IDAT", 1u << 30), 0,
       "the file is cut short", true},
      {"a chunk named by no letters claiming a gigabyte", pngStart(8, 4) + pngChunkClaiming("12\x85\x85", 1u << 30), 0,
       DAMAGED, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    imageSetSideLimit(c.glSide);
    EXPECT_STREQ(imageRefusedUnread(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()),
                 c.unread ? c.reason : nullptr);
    rlDecodedImage image;
    EXPECT_FALSE(rlDecodeImageBytes(std::vector<uint8_t>(c.bytes.begin(), c.bytes.end()), &image));
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_STREQ(image.failure, c.reason);
  }
  imageSetSideLimit(0);
  // A grey picture and a grey one with alpha within the bounds are widened to RGBA.
  for (int channels : {1, 2}) {
    SCOPED_TRACE(channels);
    const std::string png = makePng(64, 32, channels, 77);
    rlDecodedImage image;
    ASSERT_TRUE(rlDecodeImageBytes(std::vector<uint8_t>(png.begin(), png.end()), &image));
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 32);
    EXPECT_EQ(image.channels, 4);
    const uint8_t* last = image.pixels + (64 * 32 - 1) * 4;
    EXPECT_EQ(std::vector<int>(last, last + 4), (std::vector<int>{77, 77, 77, channels == 2 ? 77 : 255}));
    rlDecodedImageFree(&image);
  }
}

// On the decoding threads a refused picture holds nothing while it is
// refused: what it claims never counts against the bound of what is held.
TEST_F(DecodeBounds, APictureRefusedAheadHoldsNothing) {
  rlDecodeAheadStart(2);
  const std::string huge = pngClaiming(16384, 16384);
  for (int key = 0; key < 4; ++key)
    ASSERT_TRUE(rlDecodeAheadQueue(key, "huge.png", std::vector<uint8_t>(huge.begin(), huge.end())));
  // Each refused by a worker, not by the taker.
  for (int key = 0; key < 4; ++key) ASSERT_TRUE(rlDecodeAheadWait(key, 600000)) << key;
  for (int key = 0; key < 4; ++key) {
    rlDecodedImage image;
    EXPECT_EQ(rlDecodeAheadTake(key, "huge.png", &image), RL_DECODE_FAILED);
    EXPECT_STREQ(image.failure, "the picture is larger than the game can decode");
  }
  EXPECT_EQ(rlDecodeAheadPeakBytes(), 0u);
}

// An 8 x 8 JPEG with, ahead of its own tables, a Huffman table (class 1,
// slot 3: one the picture never uses) that declares 255 codes of every
// length, 4,080 values where a table holds 256.
std::string jpegWithAnOverfullTable() {
  std::string jpeg;
  EXPECT_TRUE(testReadFile(testSourcePath("fuzz/corpus/picture/rgb-8x8.jpg"), &jpeg));
  if (jpeg.size() < 2) return jpeg;
  std::string table = "\x13" + std::string(16, '\xff');
  for (int i = 0; i < 16 * 255; ++i) table += (char)(i & 0xff);
  const size_t length = table.size() + 2;
  const std::string segment = std::string("\xff\xc4", 2) + (char)(length >> 8) + (char)(length & 0xff) + table;
  return jpeg.substr(0, 2) + segment + jpeg.substr(2);
}

// A PNG of this size whose picture data is the stream of its rows (black, as
// pngOverZeros makes them) followed by `after`, in one chunk.
std::string pngWithDataAfterItsStream(uint32_t width, uint32_t height, const std::string& after) {
  const std::string png = pngOverZeros(width, height, (uint64_t)height * (width * 4 + 1));
  const std::string end = pngChunkOf("IEND", "");
  const size_t data = png.find("IDAT") + 4;
  const size_t length = png.size() - end.size() - 4 - data;  // the chunk's data, without its checksum
  return pngStart(width, height) + pngChunkOf("IDAT", png.substr(data, length) + after) + end;
}

// The same PNG with a chunk of its own before its end chunk.
std::string pngWithChunkBeforeItsEnd(const std::string& png, const std::string& type, const std::string& data) {
  const std::string end = pngChunkOf("IEND", "");
  return png.substr(0, png.size() - end.size()) + pngChunkOf(type, data) + end;
}

// What a picture's data unpacks to is no claim the decoder takes on trust: a
// PNG's data holds its rows and no more, however much more it unpacks to, its
// stream ends with them and no data follows, and a JPEG's Huffman table holds
// no more codes than a table has room for. Each is damaged, refused at the
// first byte past its last row (pages of the file past that are unreadable
// here, and a read of them stops the test), and its decode holds no more than
// its picture (as RGBA), its file and a few rows and tables of the decoder's
// own, whatever its data would unpack to, and nothing once refused; nothing
// is read or written outside its buffers.
TEST_F(DecodeBounds, PictureDataBeyondWhatItsHeaderClaimsIsDamage) {
  const size_t DECODER_OWN = 256u << 10;
  const uint32_t ROW = 64 * 4 + 1;  // a row of a 64 x 64 RGBA picture, its filter byte first
  const size_t UNREAD = 64u << 10;  // what a decoder may read past the rows it needs, and past the end chunk
  const std::string rowsOnly = pngOverZeros(64, 64, (uint64_t)ROW * 64);
  const std::string manyGiB = pngOverZeros(1, 1, 8ull << 30);
  struct Case {
    const char* name;
    std::string bytes;
    int width, height;
    bool whole;  // the picture it holds, decoded
    // Bytes of the file the decode must never come to: 0 none.
    size_t unreadFrom = 0, unreadTo = 0;
  } cases[] = {
      {"1 x 1 over 64 MiB of zeros", pngOverZeros(1, 1, 64u << 20), 1, 1, false},
      {"1 x 1 over 64 MiB of zeros in chunks of 4 KiB", pngOverZeros(1, 1, 64u << 20, 4096), 1, 1, false},
      {"1 x 1 over 8 GiB of zeros", manyGiB, 1, 1, false, UNREAD, manyGiB.size() - UNREAD},
      {"64 x 64 and 16,384 rows more", pngOverZeros(64, 64, (uint64_t)ROW * (64 + 16384)), 64, 64, false},
      {"64 x 64 and one byte more", pngOverZeros(64, 64, (uint64_t)ROW * 64 + 1), 64, 64, false},
      {"64 x 64 and one byte less", pngOverZeros(64, 64, (uint64_t)ROW * 64 - 1), 64, 64, false},
      {"64 x 64 and its rows only", rowsOnly, 64, 64, true},
      {"64 x 64, the end of its stream in a chunk of its own",
       pngOverZeros(64, 64, (uint64_t)ROW * 64, zerosDeflated((uint64_t)ROW * 64).size() - 4), 64, 64, true},
      {"64 x 64, and bytes after its stream's end", pngWithDataAfterItsStream(64, 64, "more"), 64, 64, false},
      {"64 x 64, and a picture data chunk after its stream's end", pngWithChunkBeforeItsEnd(rowsOnly, "IDAT", "more"),
       64, 64, false},
      {"64 x 64, and a picture data chunk after a chunk after its picture data",
       pngWithChunkBeforeItsEnd(pngWithChunkBeforeItsEnd(rowsOnly, "tEXt", std::string("a\0b", 3)), "IDAT", "more"), 64,
       64, false},
      {"a JPEG whose Huffman table declares 16 x 255 codes", jpegWithAnOverfullTable(), 8, 8, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    guardedBytes bytes(c.bytes);
    if (c.unreadTo) bytes.forbid(c.unreadFrom, c.unreadTo);
    rlDecodedImage image;
    bool decoded = false, measured = false;
    size_t most = 0;
    long long left = 0;
    {
      allocationPeak peak;
      decoded = rlDecodeImageMemory(reinterpret_cast<const uint8_t*>(bytes.data()), (int)bytes.size(), &image);
      measured = peak.measured();
      most = peak.bytes();
      if (!decoded) left = peak.held();
    }
    if (c.whole) {
      ASSERT_TRUE(decoded);
      EXPECT_EQ(image.width, c.width);
      EXPECT_EQ(image.height, c.height);
      EXPECT_EQ(image.channels, 4);
      EXPECT_EQ(image.pixels[(size_t)c.width * c.height * 4 - 1], 0);
    } else {
      EXPECT_FALSE(decoded);
      EXPECT_EQ(image.pixels, nullptr);
      EXPECT_STREQ(image.failure, "the picture data is damaged");
    }
    if (measured) {
      EXPECT_LE(most, (size_t)c.width * c.height * 4 + bytes.size() + DECODER_OWN);
      EXPECT_EQ(left, 0) << "bytes of a refused decode still held";
    }
    rlDecodedImageFree(&image);
  }
}

// What decode-ahead counts for a picture while it decodes, before it knows
// (rlDecodeEstimate), is the most its decode and preparing hold: what the
// header says the decode holds (the channels as decoded, a CMYK JPEG's four,
// a progressive JPEG's coefficients besides), or its prepared form where that
// is larger. Nothing for what is no picture, or is refused unread.
TEST(DecodeEstimate, CountsTheMostADecodeAndItsPreparingHold) {
  pngPicture rgb;
  rgb.width = 64;
  rgb.height = 32;
  rgb.colour = PNG_COLOR_TYPE_RGB;
  rgb.samples.assign(64 * 32 * 3, 0);
  rgb.transparent = true;  // black
  const std::string transparentRgb = writePng(rgb);
  const std::vector<uint8_t> blank(64 * 32 * 4, 0);
  const std::string cmyk = writeJpeg(64, 32, JCS_CMYK, 4, blank);
  const std::string progressive = writeJpeg(64, 32, JCS_RGB, 3, blank, true);
  const int MIPS = RL_PREPARE_MIPMAPS, PACKED = RL_PREPARE_16BIT;
  // 64 x 32 and its levels down to 1 x 1: 2048 + 512 + 128 + 32 + 8 + 2 + 1 pixels.
  const size_t CHAIN = 2731;
  // Luma blocks of 8 x 8 and the chromas' of 16 x 16, each 128 bytes.
  const size_t COEFFICIENTS = (8 * 4 + 2 * 4 * 2) * 128;
  struct Case {
    const char* name;
    std::string file;
    int prepare;
    size_t estimate;
  } cases[] = {
      {"an RGB PNG with a transparent colour", transparentRgb, 0, 2048 * 4},
      {"... mipmapped", transparentRgb, MIPS, CHAIN * 4},
      {"... packed", transparentRgb, PACKED, 2048 * 4},
      {"... mipmapped and packed", transparentRgb, MIPS | PACKED, 2048 * 4},
      {"a CMYK JPEG", cmyk, 0, 2048 * 4},
      {"... mipmapped, as RGB", cmyk, MIPS, CHAIN * 3},
      {"a progressive JPEG", progressive, 0, 2048 * 3 + COEFFICIENTS},
      {"... mipmapped", progressive, MIPS, 2048 * 3 + COEFFICIENTS},
      {"no picture", "this is no picture", 0, 0},
      {"a picture refused unread", pngClaiming(16384, 16384), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rlDecodeEstimate(reinterpret_cast<const uint8_t*>(c.file.data()), c.file.size(), c.prepare), c.estimate);
  }
}

class DecodeAheadSlots : public DecodeAhead {
 protected:
  void SetUp() override {
    DecodeAhead::SetUp();
    g_engine.flags = ENGINE_FLAGS_INITIAL;
    engineSetTargetDeviceType(ENGINE_DEVICE_PC);
    ASSERT_TRUE(testRecordRenderSetup(0, 0));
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

TEST_F(DecodeAheadSlots, MipmappedAndPackedTexturesGetTheirWholeChainAheadOrNot) {
  mkdir("assets", 0755);
  mkdir("assets/chain", 0755);
  ASSERT_TRUE(testWriteFile("assets/chain/mip.png", makePng(8, 4, 4, 60)));
  static const rlTextureDef plain = {6, "chain", "mip", 0x0044, 0};
  static const rlTextureDef packed = {6, "chain", "mip", 0x0444, 0};
  struct Case {
    const char* what;
    const rlTextureDef* def;
    bool ahead;
    int glType;
  } cases[] = {
      {"8-bit, decoded ahead", &plain, true, RL_GL_UNSIGNED_BYTE},
      {"8-bit, decoded by the load", &plain, false, RL_GL_UNSIGNED_BYTE},
      {"4444, decoded ahead", &packed, true, RL_GL_UNSIGNED_SHORT_4_4_4_4},
      {"4444, decoded by the load", &packed, false, RL_GL_UNSIGNED_SHORT_4_4_4_4},
  };
  int id = 60;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rlRegisterInstanceOfTextureID(id, c.def);
    rlRequestTextureLoadID(id);
    if (c.ahead) {
      rlDecodeAheadStart(1);
      ASSERT_EQ(rlDecodeAheadInGroup(6, 1), 1);
    }
    rlRecordClear();
    ASSERT_TRUE(rlLoadNextTextureInGroup(6));
    rlDecodeAheadStop();
    const rlTexture* slot = rlGetTexture(id);
    EXPECT_TRUE(rlTextureIsLoaded(slot));
    EXPECT_EQ(slot->mipLevels, 4) << "8x4, 4x2, 2x1, 1x1";
    EXPECT_EQ(slot->glType, c.glType);
    EXPECT_TRUE(rlTextureHasMipmaps(slot));
    EXPECT_EQ(slot->pixels, nullptr);
    ASSERT_EQ(rlRecordCountKind(RL_REC_CREATE_TEXTURE), 1);
    rlDeregisterInstanceOfTexture(rlGetTexture(id));
    ++id;
  }
}

TEST_F(DecodeAheadSlots, AGroupLoadsInTheBackgroundOneUploadPerFrame) {
  mkdir("assets", 0755);
  mkdir("assets/later", 0755);
  static const rlTextureDef defs[] = {
      {7, "later", "a", 0x0040, 0}, {7, "later", "b", 0x0044, 0}, {7, "later", "c", 0x0040, 0}, {7, "later", "d", 0x0040, 0}};
  const char* names[] = {"a", "b", "c", "d"};
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(testWriteFile(std::string("assets/later/") + names[i] + ".png", makePng(16, 8, 4, (uint8_t)(i + 1))));
    rlRegisterInstanceOfTextureID(70 + i, &defs[i]);
    rlRequestTextureLoadID(70 + i);
  }
  rlLoadGroupInBackground(7);
  EXPECT_TRUE(rlDecodeAheadRunning()) << "started for the group";
  EXPECT_FALSE(rlTextureIDIsLoaded(70)) << "nothing is uploaded by the request itself";
  // Dropped while waiting: the rest still loads.
  rlRequestTextureUnloadID(72);
  EXPECT_FALSE(rlDecodeAheadIsQueued(72));
  int frames = 0;
  while (rlBackgroundLoadPending()) {
    const int before = rlRecordCountKind(RL_REC_CREATE_TEXTURE);
    rlBeginFrame();
    ASSERT_LE(rlRecordCountKind(RL_REC_CREATE_TEXTURE) - before, 1) << "one upload per frame";
    ++frames;
  }
  EXPECT_GE(frames, 3);
  for (int id : {70, 71, 73}) EXPECT_TRUE(rlTextureIDIsLoaded(id)) << id;
  EXPECT_FALSE(rlTextureIDIsLoaded(72));
  EXPECT_EQ(rlGetTexture(71)->mipLevels, 5);
  EXPECT_FALSE(rlDecodeAheadRunning()) << "the workers it started go with it";
  EXPECT_EQ(rlRecordCountKind(RL_REC_CREATE_TEXTURE), 3);
}

// ---- preparing pixels for upload ------------------------------------------------------

rlDecodedImage imageOf(int width, int height, int channels, const std::vector<uint8_t>& pixels) {
  rlDecodedImage image;
  image.pixels = static_cast<uint8_t*>(malloc(pixels.size()));
  std::copy(pixels.begin(), pixels.end(), image.pixels);
  image.width = width;
  image.height = height;
  image.channels = channels;
  return image;
}

TEST(PrepareImage, MipChainsGoDownToOnePixel) {
  struct Case {
    int width, height, channels;
    int levels;
  } cases[] = {
      {4, 4, 4, 3}, {8, 2, 4, 4}, {2, 8, 3, 4}, {16, 1, 4, 5}, {1, 4, 3, 3}, {1, 1, 4, 1},
      {6, 4, 4, 1},  // not a power of two: no chain
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    rlDecodedImage image =
        imageOf(c.width, c.height, c.channels, std::vector<uint8_t>((size_t)c.width * c.height * c.channels, 9));
    ASSERT_TRUE(rlPrepareImage(&image, RL_PREPARE_MIPMAPS));
    EXPECT_EQ(image.levels, c.levels);
    EXPECT_EQ(image.glType, RL_GL_UNSIGNED_BYTE);
    size_t offset = 0;
    for (int level = 0, w = c.width, h = c.height; level < c.levels; ++level) {
      EXPECT_EQ(rlImageLevelOffset(&image, level), offset) << "level " << level;
      offset += (size_t)w * h * c.channels;
      w = std::max(1, w / 2);
      h = std::max(1, h / 2);
    }
    EXPECT_EQ(rlImageBytes(&image), offset);
    EXPECT_EQ(rlPreparedImageBytes(c.width, c.height, c.channels, RL_PREPARE_MIPMAPS), offset);
    EXPECT_EQ(std::count(image.pixels, image.pixels + offset, 9), (long)offset) << "an even image stays even";
    rlDecodedImageFree(&image);
  }
}

TEST(PrepareImage, EachLevelIsTheRoundedMeanOfTheBlockAbove) {
  // 4x2 RGBA: two 2x2 blocks make the 2x1 level, its two pixels the 1x1 one.
  rlDecodedImage image = imageOf(4, 2, 4,
                                 {0, 0, 0, 0, 10, 20, 30, 40, 100, 100, 100, 100, 200, 200, 200, 200,  //
                                  1, 2, 3, 4, 11, 22, 33, 44, 100, 100, 100, 100, 201, 201, 201, 201});
  ASSERT_TRUE(rlPrepareImage(&image, RL_PREPARE_MIPMAPS));
  ASSERT_EQ(image.levels, 3);
  const uint8_t* second = image.pixels + rlImageLevelOffset(&image, 1);
  const uint8_t* last = image.pixels + rlImageLevelOffset(&image, 2);
  // (0+10+1+11)/4 = 5.5 -> 6, (0+20+2+22)/4 = 11, (0+30+3+33)/4 = 16.5 -> 17, 88/4 = 22;
  // (100+200+100+201)/4 = 150.25 -> 150.
  EXPECT_EQ(std::vector<uint8_t>(second, second + 8), (std::vector<uint8_t>{6, 11, 17, 22, 150, 150, 150, 150}));
  // (6+150)/2 = 78, (11+150)/2 = 80.5 -> 81, (17+150)/2 = 83.5 -> 84, (22+150)/2 = 86.
  EXPECT_EQ(std::vector<uint8_t>(last, last + 4), (std::vector<uint8_t>{78, 81, 84, 86}));
  rlDecodedImageFree(&image);
}

TEST(PrepareImage, PackedFormatsPackEveryLevel) {
  struct Case {
    const char* what;
    int channels, prepare, glType;
    uint16_t top, mean;
  } cases[] = {
      {"4444", 4, RL_PREPARE_MIPMAPS | RL_PREPARE_16BIT, RL_GL_UNSIGNED_SHORT_4_4_4_4, 0xF00F, 0x800F},
      {"5551", 4, RL_PREPARE_MIPMAPS | RL_PREPARE_16BIT | RL_PREPARE_5551, RL_GL_UNSIGNED_SHORT_5_5_5_1, 0xF801,
       0x8001},
      {"565", 3, RL_PREPARE_MIPMAPS | RL_PREPARE_16BIT, RL_GL_UNSIGNED_SHORT_5_6_5, 0xF800, 0x8000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Red on top, black below: the 1x1 level is half red (128), alpha stays whole.
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 4; ++i) {
      const uint8_t red = i < 2 ? 255 : 0;
      pixels.insert(pixels.end(), {red, 0, 0});
      if (c.channels == 4) pixels.push_back(255);
    }
    rlDecodedImage image = imageOf(2, 2, c.channels, pixels);
    ASSERT_TRUE(rlPrepareImage(&image, c.prepare));
    EXPECT_EQ(image.glType, c.glType);
    ASSERT_EQ(image.levels, 2);
    ASSERT_EQ(rlImageBytes(&image), 5u * 2);
    const uint16_t* packed = reinterpret_cast<const uint16_t*>(image.pixels);
    EXPECT_EQ(packed[0], c.top);
    EXPECT_EQ(packed[2], 0x0000 | (c.channels == 4 ? (c.glType == RL_GL_UNSIGNED_SHORT_5_5_5_1 ? 1 : 0xF) : 0));
    EXPECT_EQ(packed[4], c.mean) << std::hex << packed[4];
    rlDecodedImageFree(&image);
  }
}

// ---- the byte bound ----------------------------------------------------------------

std::vector<uint8_t> pngBytes(int width, int height, uint8_t value) {
  const std::string png = makePng(width, height, 4, value);
  return std::vector<uint8_t>(png.begin(), png.end());
}

// Until the decoding threads have done what pred asks, or a wall-clock bound
// far above the slowest machine passed: false then, so that a stuck decoder
// fails the test instead of hanging it.
bool spinUntil(const std::function<bool()>& pred) {
  for (const testDeadline giveUp; !pred();) {
    if (giveUp.passed()) return false;
    std::this_thread::yield();
  }
  return true;
}

class DecodeAheadBound : public DecodeAhead {
 protected:
  void TearDown() override {
    DecodeAhead::TearDown();
    rlDecodeAheadSetByteLimit(RL_DECODE_AHEAD_BYTES);
  }
};

TEST_F(DecodeAheadBound, WhatIsHeldStaysUnderTheBoundAndEverythingStillLoads) {
  const size_t each = rlPreparedImageBytes(16, 16, 4, RL_PREPARE_MIPMAPS);
  rlDecodeAheadSetByteLimit(3 * each);
  rlDecodeAheadStart(1);
  for (int key = 0; key < 8; ++key)
    ASSERT_TRUE(rlDecodeAheadQueue(key, "p", pngBytes(16, 16, (uint8_t)key), RL_PREPARE_MIPMAPS));
  ASSERT_TRUE(spinUntil([] { return rlDecodeAheadIsDone(2); }));
  // Three fill the bound: the fourth cannot start before one is taken.
  EXPECT_EQ(rlDecodeAheadHeldBytes(), 3 * each);
  EXPECT_FALSE(rlDecodeAheadIsDone(3));
  for (int key = 0; key < 8; ++key) {
    rlDecodedImage image;
    ASSERT_EQ(rlDecodeAheadTake(key, "p", &image), RL_DECODE_OK) << key;
    EXPECT_EQ(image.pixels[0], key);
    EXPECT_EQ(image.levels, 5);
    rlDecodedImageFree(&image);
  }
  EXPECT_LE(rlDecodeAheadPeakBytes(), 3 * each);
  EXPECT_EQ(rlDecodeAheadHeldBytes(), 0u);
}

TEST_F(DecodeAheadBound, ImagesOverTheBoundStillLoadAndAPollGoesFirst) {
  rlDecodeAheadSetByteLimit(1);
  rlDecodeAheadStart(1);
  for (int key = 0; key < 3; ++key) ASSERT_TRUE(rlDecodeAheadQueue(key, "p", pngBytes(8, 8, (uint8_t)key)));
  // Nothing else held: the first goes ahead though it is over the bound.
  ASSERT_TRUE(spinUntil([] { return rlDecodeAheadIsDone(0); }));
  EXPECT_FALSE(rlDecodeAheadIsDone(2));
  // The worker holds job 1 back for room; polling job 2 makes it go.
  ASSERT_TRUE(spinUntil([] { return rlDecodeAheadPoll(2); }));
  for (int key : {2, 0, 1}) {
    rlDecodedImage image;
    EXPECT_EQ(rlDecodeAheadTake(key, "p", &image), RL_DECODE_OK) << key;
    EXPECT_EQ(image.pixels ? image.pixels[0] : -1, key);
    rlDecodedImageFree(&image);
  }
}

// Whatever state jobs are in when decoding stops (done, held back for room,
// waiting, released pixels not freed yet), nothing is left behind: the test
// build runs under LeakSanitizer.
TEST_F(DecodeAheadBound, StopLosesNothingAndLeaksNothing) {
  rlDecodeAheadSetByteLimit(1);
  rlDecodeAheadStart(2);
  for (int key = 0; key < 6; ++key)
    ASSERT_TRUE(rlDecodeAheadQueue(key, "p", pngBytes(32, 32, (uint8_t)key), RL_PREPARE_MIPMAPS));
  rlDecodedImage image;
  ASSERT_EQ(rlDecodeAheadTake(0, "p", &image), RL_DECODE_OK);
  rlDecodeAheadRelease(&image);
  EXPECT_EQ(image.pixels, nullptr) << "handed to a worker to free";
  ASSERT_TRUE(spinUntil([] { return rlDecodeAheadIsDone(1) || rlDecodeAheadIsDone(2); }));
  rlDecodeAheadCancel(3);
  rlDecodeAheadStop();
  EXPECT_EQ(rlDecodeAheadCount(), 0);
  EXPECT_EQ(rlDecodeAheadHeldBytes(), 0u);
  // Stopped, a release frees at once.
  rlDecodedImage late = imageOf(1, 1, 4, {1, 2, 3, 4});
  rlDecodeAheadRelease(&late);
  EXPECT_EQ(late.pixels, nullptr);
}

}  // namespace
