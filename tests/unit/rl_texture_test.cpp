// Texture slots on the recording back end: the variant a device loads, requests
// and unloads with reference counts, group masks, decoding and 16-bit packing.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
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

void appendBytes(void* context, void* data, int size) {
  std::string* out = static_cast<std::string*>(context);
  out->append(static_cast<const char*>(data), (size_t)size);
}

// A PNG of one colour, in memory.
std::string makePng(int width, int height, int channels, const std::vector<uint8_t>& pixel) {
  std::vector<uint8_t> pixels;
  for (int i = 0; i < width * height; i++) pixels.insert(pixels.end(), pixel.begin(), pixel.begin() + channels);
  std::string out;
  stbi_write_png_to_func(appendBytes, &out, width, height, channels, pixels.data(), width * channels);
  return out;
}

void writeAsset(const std::string& folder, const std::string& file, const std::string& data) {
  mkdir("assets", 0755);
  mkdir(("assets/" + folder).c_str(), 0755);
  ASSERT_TRUE(testWriteFile("assets/" + folder + "/" + file, data));
}

class TextureSlots : public ::testing::Test {
 protected:
  void SetUp() override {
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
  }
};

// ---- which file a device loads --------------------------------------------------

TEST(TextureVariant, ChosenByFlagsAndDevice) {
  const char* NONE = nullptr;
  struct Case {
    int flags, loadFlags, device;
    const char* suffix;
  } cases[] = {
      // flags                     load  device                  file
      {0x0040, 0, ENGINE_DEVICE_PC, ""},
      {0x0040, 0, ENGINE_DEVICE_PHONE, ""},
      {0x0080, 0, ENGINE_DEVICE_PC, "_HD"},
      {0x0080, 0, ENGINE_DEVICE_PHONE, "_HD"},
      {0x0100, 0, ENGINE_DEVICE_PC, "_HD2"},
      {0x0100, 0, ENGINE_DEVICE_PHONE, "_HD2"},
      {0x00C0, 0, ENGINE_DEVICE_PC, "_HD"},
      {0x00C0, 0x40, ENGINE_DEVICE_PC, ""},
      {0x00C0, 0, ENGINE_DEVICE_PHONE, "_HD"},
      {0x0140, 0, ENGINE_DEVICE_PC, "_HD2"},
      {0x0140, 0, ENGINE_DEVICE_PHONE, ""},
      {0x0180, 0, ENGINE_DEVICE_PC, "_HD2"},
      {0x0180, 0, ENGINE_DEVICE_PHONE, "_HD"},
      {0x01C0, 0, ENGINE_DEVICE_PC, "_HD2"},
      {0x01C0, 0, ENGINE_DEVICE_TABLET, "_HD"},
      {0x01C0, 0x40, ENGINE_DEVICE_PC, ""},
      {0x8080, 0, ENGINE_DEVICE_PC, "_HD"},
      {0x8080, 0, ENGINE_DEVICE_PHONE, "_HD"},
      {0x80C0, 0, ENGINE_DEVICE_PC, "_HD"},
      {0x80C0, 0, ENGINE_DEVICE_PHONE, ""},
      {0x0000, 0, ENGINE_DEVICE_PC, ""},
      {0x0200, 0, ENGINE_DEVICE_PHONE, NONE},
      {0x0300, 0, ENGINE_DEVICE_PHONE, NONE},
      {0x0300, 0, ENGINE_DEVICE_PC, "_HD2"},
      {0x0240, 0, ENGINE_DEVICE_TV, NONE},
      {0x0240, 0, 0, ""},
      {0x0280, 0, 0, NONE},
      {0x0240, 0x40, ENGINE_DEVICE_TV, NONE},
      {0x0040, 0, ENGINE_DEVICE_TV, ""},
      {0x0080, 0, ENGINE_DEVICE_TV, "_HD"},
  };
  for (const Case& c : cases) {
    const rlTextureDef def = {0, "f", "n", c.flags, 0};
    const char* got = rlGetTextureVariantSuffix(&def, c.loadFlags, c.device, false);
    SCOPED_TRACE(testing::Message() << std::hex << "flags 0x" << c.flags << " load 0x" << c.loadFlags << std::dec
                                    << " device " << c.device);
    if (!c.suffix) {
      EXPECT_EQ(got, nullptr);
    } else {
      ASSERT_NE(got, nullptr);
      EXPECT_STREQ(got, c.suffix);
    }
  }
}

TEST(TextureVariant, LowMemoryDevicesFallBackToPlain) {
  const rlTextureDef def = {0, "f", "n", 0x08C0, 0};
  EXPECT_STREQ(rlGetTextureVariantSuffix(&def, 0, ENGINE_DEVICE_PC, true), "");
  EXPECT_STREQ(rlGetTextureVariantSuffix(&def, 0, ENGINE_DEVICE_PC, false), "_HD");
}

// ---- registration and requests ----------------------------------------------------

TEST_F(TextureSlots, ReferenceCountsKeepASharedSlotLoaded) {
  static const rlTextureDef def = {0, "tex", "shared", 0x40, 0};
  rlRegisterInstanceOfTextureID(7, &def);
  rlRegisterInstanceOfTextureID(7, &def);
  rlTexture* slot = rlGetTexture(7);
  EXPECT_EQ(slot->instanceCount, 2);
  slot->internalFlags |= RL_TFINT_LOADED;
  rlDeregisterInstanceOfTexture(slot);
  EXPECT_TRUE(rlTextureIsLoaded(slot));
  rlDeregisterInstanceOfTexture(slot);
  EXPECT_FALSE(rlTextureIsLoaded(slot));
  EXPECT_EQ(slot->textureDef, nullptr);
  EXPECT_EQ(rlFindFreeTextureID(), 0);
}

TEST_F(TextureSlots, ReserveSharesEqualDefinitions) {
  static const rlTextureDef pageA = {1, "font", "main_0", 0x1060, 0};
  static const rlTextureDef pageA2 = {1, "font", "main_0", 0x1060, 0};  // equal by content
  static const rlTextureDef pageB = {1, "font", "main_1", 0x1060, 0};
  const int a = rlReserveTextureID(&pageA);
  EXPECT_EQ(rlReserveTextureID(&pageA2), a);
  EXPECT_NE(rlReserveTextureID(&pageB), a);
  EXPECT_EQ(rlGetTexture(a)->instanceCount, 2);
}

TEST_F(TextureSlots, RegistrationErrorsStop) {
  static const rlTextureDef a = {0, "tex", "a", 0x40, 0};
  static const rlTextureDef b = {0, "tex", "b", 0x40, 0};
  EXPECT_DEATH(rlRegisterInstanceOfTextureID(600, &a), "Texture ID 600 is not within maximum \\(600\\)");
  EXPECT_DEATH(
      {
        rlRegisterInstanceOfTextureID(3, &a);
        rlRegisterInstanceOfTextureID(3, &b);
      },
      "Texture ID 3 already registered to a different def");
  EXPECT_EQ(rlGetTexture(600), nullptr);
  EXPECT_EQ(rlGetTexture(-1), nullptr);
  EXPECT_EQ(rlTextureWidth(600), 0);
}

TEST_F(TextureSlots, LoadAndUnloadRequestsCancelEachOther) {
  static const rlTextureDef def = {0, "tex", "a", 0x40, 0};
  rlRegisterInstanceOfTextureID(1, &def);
  rlTexture* slot = rlGetTexture(1);
  rlRequestTextureLoad(slot);
  EXPECT_TRUE(slot->internalFlags & RL_TFINT_LOAD_REQUESTED);
  rlRequestTextureUnload(slot);
  EXPECT_FALSE(slot->internalFlags & (RL_TFINT_LOAD_REQUESTED | RL_TFINT_UNLOAD_REQUESTED))
      << "an unload request on an unloaded slot only cancels the load";

  slot->internalFlags |= RL_TFINT_LOADED;
  rlRequestTextureLoad(slot);
  EXPECT_FALSE(slot->internalFlags & RL_TFINT_LOAD_REQUESTED) << "a loaded slot is not read again";
  rlRequestTextureUnload(slot);
  rlRequestTextureLoad(slot);
  rlHandleTextureUnloads();
  EXPECT_TRUE(rlTextureIsLoaded(slot)) << "the load request cancelled the pending unload";
  rlRequestTextureUnloadID(1);
  rlHandleTextureUnloads();
  EXPECT_FALSE(rlTextureIsLoaded(slot));
}

TEST_F(TextureSlots, GroupRequestsTestTheThreeMasks) {
  struct Case {
    int group, requireMask;
    bool requested;
  } cases[] = {
      {0, 0x0000, true},   // names no bit of any mask
      {1, 0x0000, false},  // another group
      {0, 0x0001, true},   // one of mask A, wanted
      {0, 0x0002, false},  // one of mask A, not wanted
      {0, 0x0003, true},   // any of mask A is enough
      {0, 0x0100, true},   // mask B, wanted
      {0, 0x0200, false},  // mask B, not wanted
      {0, 0x1000, true},   // all of mask C: wanted
      {0, 0x3000, false},  // all of mask C: 0x2000 missing
  };
  const int wanted = 0x0001 | 0x0100 | 0x1000;
  static rlTextureDef defs[9];
  for (int i = 0; i < 9; i++) {
    defs[i] = {cases[i].group, "tex", "t", 0x40, cases[i].requireMask};
    rlRegisterInstanceOfTextureID(i, &defs[i]);
  }
  rlGetTexture(0)->internalFlags |= RL_TFINT_LOADED;
  rlRequestTextureLoadsByGroup(0, wanted, 0x000F, 0x0F00, 0xF000);
  for (int i = 0; i < 9; i++) {
    const bool requested = (rlGetTexture(i)->internalFlags & RL_TFINT_LOAD_REQUESTED) != 0;
    EXPECT_EQ(requested, cases[i].requested && i != 0) << "row " << i;
  }
}

// ---- loading ----------------------------------------------------------------------

TEST_F(TextureSlots, LoadsTheVariantFileAndKeepsItsName) {
  writeAsset("tex", "hero_HD.png", makePng(4, 2, 4, {255, 0, 0, 255}));
  static const rlTextureDef def = {0, "tex", "hero", 0x00C4, 0};
  rlRegisterInstanceOfTextureID(5, &def);
  rlRequestTextureLoadID(5);
  EXPECT_FALSE(rlAreTexturesLoaded(0));
  EXPECT_TRUE(rlLoadNextTextureInGroup(0));
  EXPECT_TRUE(rlAreTexturesLoaded(0));
  rlTexture* slot = rlGetTexture(5);
  EXPECT_TRUE(rlTextureIsLoaded(slot));
  EXPECT_EQ(rlTextureWidth(5), 4);
  EXPECT_EQ(rlTextureHeight(5), 2);
  EXPECT_TRUE(rlTextureHasMipmaps(slot));
  EXPECT_EQ(slot->pixels, nullptr) << "no pixel copy outlives the upload";
  EXPECT_EQ(g_rl.boundTextureIds[0], 5) << "a new texture is bound on unit 0";
  EXPECT_EQ(slot->wrapMode, 0);
  EXPECT_EQ(slot->filterMode, 1);
  // The name is the slot's own, not a format buffer that gets reused.
  for (int i = 0; i < 20; i++) engineFormat("overwrite %d", i);
  EXPECT_STREQ(slot->fileName, "hero_HD");
  EXPECT_EQ(rlRecordCountKind(RL_REC_CREATE_TEXTURE), 1);
}

// A picture that cannot be used is the caller's to handle, and the player's to
// hear of: the fault names the file and why, whether the pixels were decoded on
// the calling thread or ahead on a worker (the decoder keeps its reason per
// thread). The slot is marked, so that drawing it draws nothing.
TEST_F(TextureSlots, FailedLoadsAreReportedToTheCallerAndThePlayer) {
  logCapture log;
  writeAsset("bad", "notpng.png", "this is not an image");
  writeAsset("bad", "odd.png", makePng(3, 2, 4, {0, 0, 0, 255}));
  // Folders are written as in the game's table, with a doubled slash.
  static const rlTextureDef missing = {0, "gone//bad", "missing", 0x40, 0};
  static const rlTextureDef broken = {0, "bad", "notpng", 0x40, 0};
  static const rlTextureDef odd = {0, "bad", "odd", 0x40, 0};
  const char* const UNREADABLE =
      "A picture cannot be loaded: assets/bad/notpng.png is not a picture the game can read (the file is neither a "
      "PNG nor a JPEG picture). Reinstalling the game mends this.\n";
  struct Case {
    const rlTextureDef* def;
    bool decodedAhead;
    const char* line;
    const char* fault;
  } cases[] = {
      {&missing, false, "Failed to load assets/gone/bad/missing.png",
       "A picture cannot be loaded: assets/gone/bad/missing.png is missing. Reinstalling the game mends this.\n"},
      {&broken, false, "Picture decoding failed", UNREADABLE},
      {&broken, true, "Picture decoding failed", UNREADABLE},
      {&odd, false, "Error: Not power of 2! assets/bad/odd.png",
       "A picture cannot be loaded: assets/bad/odd.png is 3 x 2 pixels, and the sides of a picture must be powers "
       "of two. Reinstalling the game mends this.\n"},
  };
  int id = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line) + (c.decodedAhead ? ", decoded ahead" : ""));
    rlRegisterInstanceOfTextureID(id, c.def);
    if (c.decodedAhead) {
      rlDecodeAheadStart(1);
      ASSERT_TRUE(rlDecodeAheadQueueFile(id, "assets/bad/notpng.png"));
      ASSERT_TRUE(rlDecodeAheadWait(id, 60000));
      ASSERT_TRUE(rlDecodeAheadIsDone(id)) << "decoded on the worker";
    }
    log.clear();
    const int faults = engineGetFaultCount();
    EXPECT_FALSE(rlLoadTextureID(id, 0));
    rlDecodeAheadStop();
    EXPECT_FALSE(rlTextureIDIsLoaded(id));
    EXPECT_TRUE(rlGetTexture(id)->internalFlags & RL_TFINT_LOAD_FAILED);
    EXPECT_TRUE(log.contains(c.line)) << log.text();
    EXPECT_TRUE(log.contains(c.fault)) << log.text();
    EXPECT_EQ(engineGetFaultCount(), faults + 1);
    ++id;
  }
  EXPECT_EQ(rlRecordCountKind(RL_REC_CREATE_TEXTURE), 0);
  // A load that works clears the mark.
  writeAsset("bad", "odd.png", makePng(4, 2, 4, {0, 0, 0, 255}));
  EXPECT_TRUE(rlLoadTextureID(id - 1, 0));
  EXPECT_FALSE(rlGetTexture(id - 1)->internalFlags & RL_TFINT_LOAD_FAILED);
}

// The start of a real PNG (its signature and header), one chunk of the given
// type and data, and the end: a file whose body is noise looks so.
std::string pngWithChunk(const std::string& type, const std::string& data) {
  std::string out = makePng(4, 4, 4, {0, 0, 0, 255}).substr(0, 8 + 25);
  const uint32_t length = (uint32_t)data.size();
  for (int shift = 24; shift >= 0; shift -= 8) out += (char)((length >> shift) & 0xff);
  // The decoder does not check the CRCs.
  out += type + data + std::string(4, '\0');
  out += std::string(4, '\0') + "IEND" + std::string(4, '\0');
  return out;
}

// A decoder that fails without a word, as a decoder may.
bool decodeSilently(const std::vector<uint8_t>&, rlDecodedImage* out) {
  out->failure = nullptr;
  return false;
}

// Whatever the decoder says or does not say, the player is told a reason of the
// game's own that reads as one; never the decoder's words, empty brackets or
// the noise of the file.
TEST_F(TextureSlots, AnUndecodablePictureIsToldWithATrueReason) {
  struct Case {
    const char* name;
    std::string bytes;
    bool silentDecoder;  // decoded ahead by a decoder that gives no reason
    const char* reason;
  } cases[] = {
      {"a chunk named by a zero byte", pngWithChunk(std::string("\0ABC", 4), "noise"), false,
       "the picture data is damaged"},
      {"a chunk named by a letter and zero bytes", pngWithChunk(std::string("A\0\0\0", 4), "noise"), false,
       "the picture data is damaged"},
      {"a chunk named by bytes that are no letters", pngWithChunk("\x85\x01\xffj", "noise"), false,
       "the picture data is damaged"},
      {"a chunk of letters the decoder does not know", pngWithChunk("QRST", "noise"), false,
       "the picture data is damaged"},
      {"picture data that is no zlib stream", pngWithChunk("IDAT", std::string(16, '\x01')), false,
       "the picture data is damaged"},
      {"a PNG cut off inside its header", makePng(4, 4, 4, {0, 0, 0, 255}).substr(0, 20), false,
       "the file is cut short"},
      {"a decoder with nothing to say", makePng(4, 4, 4, {0, 0, 0, 255}), true, "the picture data is damaged"},
  };
  static const rlTextureDef def = {0, "bad", "noise", 0x40, 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeAsset("bad", "noise.png", c.bytes);
    rlRegisterInstanceOfTextureID(40, &def);
    if (c.silentDecoder) {
      rlDecodeAheadStart(1, decodeSilently);
      ASSERT_TRUE(rlDecodeAheadQueueFile(40, "assets/bad/noise.png"));
      ASSERT_TRUE(rlDecodeAheadWait(40, 60000));
    }
    logCapture log;
    EXPECT_FALSE(rlLoadTextureID(40, 0));
    rlDecodeAheadStop();
    EXPECT_TRUE(log.contains(std::string("A picture cannot be loaded: assets/bad/noise.png is not a picture the game "
                                         "can read (") + c.reason + "). Reinstalling the game mends this.\n"))
        << log.text();
  }
}

// A PNG whose header claims width x height over a few bytes of picture data:
// only a decode would find the data short.
std::string pngClaiming(uint32_t width, uint32_t height) {
  std::string out = makePng(4, 4, 4, {0, 0, 0, 255});
  for (int i = 0; i < 4; i++) {
    out[16 + i] = (char)((width >> (24 - 8 * i)) & 0xff);
    out[20 + i] = (char)((height >> (24 - 8 * i)) & 0xff);
  }
  return out;
}

int g_decodes = 0;
bool decodeCounted(const std::vector<uint8_t>& bytes, rlDecodedImage* out) {
  ++g_decodes;
  return rlDecodeImageBytes(bytes, out);
}

// A definition that gives its picture's size takes a picture up to twice as
// wide and as high, and no larger: a picture past that is damage, refused by
// name from its header before anything of its size is decoded or held, whether
// it loads now or is decoded ahead while its group loads. Without a size, only
// the decoder's own bounds hold, and past those the decoder's reason stands.
TEST_F(TextureSlots, APictureFarLargerThanItsSlotIsRefusedUnreadByName) {
  static const rlTextureDef sized = {0, "big", "poster", 0x40, 0, 64, 32};
  static const rlTextureDef unsized = {0, "big", "poster", 0x40, 0};
  const char* const PAST_SLOT = "the picture is far larger than the game draws it";
  struct Case {
    const char* name;
    const rlTextureDef* def;
    std::string bytes;
    const char* reason;  // null: it loads
  } cases[] = {
      {"the size the game has", &sized, makePng(64, 32, 4, {1, 2, 3, 255}), nullptr},
      {"one step sharper", &sized, makePng(128, 64, 4, {1, 2, 3, 255}), nullptr},
      {"smaller", &sized, makePng(8, 8, 3, {1, 2, 3}), nullptr},
      {"too wide", &sized, makePng(256, 64, 4, {1, 2, 3, 255}), PAST_SLOT},
      {"too high", &sized, makePng(128, 128, 4, {1, 2, 3, 255}), PAST_SLOT},
      {"4096 x 4096 claimed by a few bytes", &sized, pngClaiming(4096, 4096), PAST_SLOT},
      {"16384 x 16384 claimed", &sized, pngClaiming(16384, 16384), "the picture is larger than the game can decode"},
      {"too wide for a slot that gives no size", &unsized, makePng(256, 64, 4, {1, 2, 3, 255}), nullptr},
  };
  for (const Case& c : cases) {
    for (bool ahead : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (ahead ? ", decoded ahead" : ""));
      writeAsset("big", "poster.png", c.bytes);
      rlRegisterInstanceOfTextureID(60, c.def);
      rlRequestTextureLoadID(60);
      g_decodes = 0;
      if (ahead) {
        // As the game loads a group: its files are decoded on a worker first.
        rlDecodeAheadStart(1, decodeCounted);
        ASSERT_EQ(rlDecodeAheadInGroup(0, 4), 1);
        ASSERT_TRUE(rlDecodeAheadWait(60, 60000));
        ASSERT_TRUE(rlDecodeAheadIsDone(60)) << "read on the worker";
      }
      logCapture log;
      rlRecordClear();
      const int faults = engineGetFaultCount();
      const bool loads = !c.reason;
      EXPECT_EQ(rlLoadNextTextureInGroup(0), loads);
      const size_t peak = rlDecodeAheadPeakBytes();
      rlDecodeAheadStop();
      EXPECT_EQ(rlTextureIDIsLoaded(60), loads);
      EXPECT_EQ(rlRecordCountKind(RL_REC_CREATE_TEXTURE), loads ? 1 : 0);
      EXPECT_EQ(engineGetFaultCount(), faults + (loads ? 0 : 1));
      if (!loads) {
        EXPECT_TRUE(log.contains(std::string("A picture cannot be loaded: assets/big/poster.png is not a picture the "
                                             "game can read (") +
                                 c.reason + "). Reinstalling the game mends this.\n"))
            << log.text();
      }
      if (ahead && c.reason == PAST_SLOT) {
        EXPECT_EQ(g_decodes, 0) << "handed to the decoder";
        EXPECT_EQ(peak, 0u) << "a refused picture holds nothing of what it claims";
      }
      rlUnloadTextureID(60);
      rlDeregisterInstanceOfTexture(rlGetTexture(60));
    }
  }
}

TEST_F(TextureSlots, FlagsThatLoadNoFile) {
  static const rlTextureDef never = {0, "tex", "never", 0x0050, 0};
  static const rlTextureDef noVariant = {0, "tex", "phoneonly", 0x0240, 0};
  rlRegisterInstanceOfTextureID(30, &never);
  rlRegisterInstanceOfTextureID(31, &noVariant);
  rlRequestTextureLoadID(30);
  EXPECT_TRUE(rlLoadNextTextureInGroup(0));
  EXPECT_FALSE(rlTextureIDIsLoaded(30));
  EXPECT_TRUE(rlAreTexturesLoaded(0)) << "a never-load slot does not hold its group up";
  engineSetTargetDeviceType(ENGINE_DEVICE_TV);
  EXPECT_TRUE(rlLoadTextureID(31, 0));
  EXPECT_TRUE(rlTextureIDIsLoaded(31));
  EXPECT_FALSE(rlGetTexture(31)->internalFlags & RL_TFINT_GL_TEXTURE);
  EXPECT_EQ(rlRecordCountKind(RL_REC_CREATE_TEXTURE), 0);
}

TEST_F(TextureSlots, UnloadForgetsTheBindingSoAReloadBindsAgain) {
  writeAsset("tex", "again.png", makePng(2, 2, 3, {1, 2, 3}));
  static const rlTextureDef def = {0, "tex", "again", 0x40, 0};
  rlRegisterInstanceOfTextureID(9, &def);
  ASSERT_TRUE(rlLoadTextureID(9, 0));
  rlSetTexture(1, rlGetTexture(9));
  rlUnloadTextureID(9);
  EXPECT_EQ(g_rl.boundTextureIds[1], -1);
  ASSERT_TRUE(rlLoadTextureID(9, 0));
  rlRecordClear();
  rlSetTexture(1, rlGetTexture(9));
  EXPECT_EQ(rlRecordCountKind(RL_REC_BIND), 1);
}

TEST_F(TextureSlots, GreyImagesBecomeRgba) {
  static const rlTextureDef def = {0, "tex", "grey", 0x40, 0};
  rlRegisterInstanceOfTextureID(2, &def);
  const std::string png = makePng(2, 2, 1, {128});
  ASSERT_TRUE(rlLoadTextureFromMemory(rlGetTexture(2), (const uint8_t*)png.data(), (int)png.size(), "grey"));
  EXPECT_EQ(rlGetTexture(2)->glFormat, RL_GL_RGBA);
}

// ---- 16-bit packing ---------------------------------------------------------------

TEST(TexturePacking, SixteenBitLayouts) {
  struct Case {
    int flags, channels;
    std::vector<uint8_t> pixel;
    uint16_t packed;
    int glType;
  } cases[] = {
      {0x0400, 4, {255, 255, 255, 255}, 0xFFFF, RL_GL_UNSIGNED_SHORT_4_4_4_4},
      {0x0400, 4, {255, 0, 0, 255}, 0xF00F, RL_GL_UNSIGNED_SHORT_4_4_4_4},
      {0x0400, 4, {0x12, 0x34, 0x56, 0x78}, 0x1357, RL_GL_UNSIGNED_SHORT_4_4_4_4},
      {0x4400, 4, {255, 0, 0, 255}, 0xF801, RL_GL_UNSIGNED_SHORT_5_5_5_1},
      {0x4400, 4, {0, 255, 0, 127}, 0x07C0, RL_GL_UNSIGNED_SHORT_5_5_5_1},
      {0x0400, 3, {255, 0, 0}, 0xF800, RL_GL_UNSIGNED_SHORT_5_6_5},
      {0x0400, 3, {0, 255, 0}, 0x07E0, RL_GL_UNSIGNED_SHORT_5_6_5},
      {0x0400, 3, {0, 0, 255}, 0x001F, RL_GL_UNSIGNED_SHORT_5_6_5},
  };
  for (const Case& c : cases) {
    const rlTextureDef def = {0, "f", "n", c.flags, 0};
    rlTexture slot{};
    slot.textureDef = &def;
    std::vector<uint8_t> data(c.pixel);
    rlConvertTextureGL(&slot, data.data(), 1, 1, c.channels);
    EXPECT_EQ(slot.glType, c.glType);
    EXPECT_EQ(*reinterpret_cast<const uint16_t*>(slot.pixels), c.packed) << std::hex << c.packed;
    rlFreeTexturePixels(&slot, data.data());
  }
  // Without the flag the decoded bytes are used as they are.
  const rlTextureDef plain = {0, "f", "n", 0x40, 0};
  rlTexture slot{};
  slot.textureDef = &plain;
  uint8_t rgb[3] = {1, 2, 3};
  rlConvertTextureGL(&slot, rgb, 1, 1, 3);
  EXPECT_EQ(slot.pixels, rgb);
  EXPECT_EQ(slot.glFormat, RL_GL_RGB);
  EXPECT_EQ(slot.glType, RL_GL_UNSIGNED_BYTE);
}

}  // namespace
