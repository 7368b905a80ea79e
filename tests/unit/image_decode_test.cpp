// The pictures' decoder on pictures written here: every kind of PNG a file
// may hold decodes to the pixels it stores, JPEGs in CMYK and grey to their
// colours, and a decode that fails holds nothing of what it took, whether it
// fails on the data or because memory runs out. The expected pixels are
// worked out from the samples written, never from a decoder.
#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// libjpeg's header needs size_t and FILE declared first.
#include <jpeglib.h>

#include "allocationpeak.h"
#include "picturefiles.h"
#include "image/imagedecode.h"

// libjpeg-turbo takes each of its small blocks, its memory manager first,
// through this function; defined here, it stands in for the library's own
// (which is plain malloc) in this test program, so that a test can make one
// allocation fail.
namespace {
int s_smallGranted = -1;  // small blocks still granted before every later one is refused; -1 all
int s_smallRefused = 0;
}  // namespace

extern "C" void* jpeg_get_small(j_common_ptr, size_t size) {
  if (s_smallGranted == 0) {
    ++s_smallRefused;
    return nullptr;
  }
  if (s_smallGranted > 0) --s_smallGranted;
  return malloc(size);
}

namespace {

// ---- PNG --------------------------------------------------------------------------

// A sample at this depth as 8 bits: low depths widened to the whole range
// (a 1-bit 1 is 255), 16 bits cut to their high byte.
uint8_t eightBits(uint16_t sample, int depth) {
  if (depth == 16) return (uint8_t)(sample >> 8);
  return (uint8_t)(sample * 255 / ((1 << depth) - 1));
}

// What the picture decodes to, worked out from its samples: RGB, or RGBA
// where it has alpha or transparency; grey is always RGBA.
std::vector<uint8_t> expectedPixels(const pngPicture& p, int* channels) {
  const int samples = pngSamplesOf(p.colour);
  const bool alpha = p.colour == PNG_COLOR_TYPE_GRAY || (p.colour & PNG_COLOR_MASK_ALPHA) || p.transparent ||
                     !p.paletteAlpha.empty();
  *channels = alpha ? 4 : 3;
  std::vector<uint8_t> out;
  for (int i = 0; i < p.width * p.height; ++i) {
    const uint16_t* s = &p.samples[(size_t)i * samples];
    uint8_t rgba[4] = {0, 0, 0, 255};
    switch (p.colour) {
      case PNG_COLOR_TYPE_PALETTE: {
        const png_color& c = p.palette[s[0]];
        rgba[0] = c.red;
        rgba[1] = c.green;
        rgba[2] = c.blue;
        if (s[0] < p.paletteAlpha.size()) rgba[3] = p.paletteAlpha[s[0]];
        break;
      }
      case PNG_COLOR_TYPE_GRAY:
      case PNG_COLOR_TYPE_GRAY_ALPHA:
        rgba[0] = rgba[1] = rgba[2] = eightBits(s[0], p.depth);
        if (p.colour == PNG_COLOR_TYPE_GRAY_ALPHA) rgba[3] = eightBits(s[1], p.depth);
        if (p.transparent && s[0] == p.clear.gray) rgba[3] = 0;
        break;
      default:
        for (int c = 0; c < 3; ++c) rgba[c] = eightBits(s[c], p.depth);
        if (p.colour == PNG_COLOR_TYPE_RGB_ALPHA) rgba[3] = eightBits(s[3], p.depth);
        if (p.transparent && s[0] == p.clear.red && s[1] == p.clear.green && s[2] == p.clear.blue) rgba[3] = 0;
        break;
    }
    out.insert(out.end(), rgba, rgba + *channels);
  }
  return out;
}

// A picture of scrambled samples over the whole range of the depth, with a
// transparent colour (or palette entries with alpha) where asked: pixel 0 is
// the transparent colour itself, pixel 1 differs from it in one bit of one
// sample (the lowest, so that at 16 bits it differs below the high byte).
pngPicture makePicture(int colour, int depth, bool transparency, bool adam7, int width, int height) {
  pngPicture p;
  p.width = width;
  p.height = height;
  p.colour = colour;
  p.depth = depth;
  p.adam7 = adam7;
  const int samples = pngSamplesOf(colour);
  const uint32_t values = 1u << depth;
  uint32_t seed = (uint32_t)(colour * 131 + depth * 17 + width * 7 + height);
  for (int i = 0; i < width * height * samples; ++i) {
    seed = seed * 1103515245u + 12345u;
    p.samples.push_back((uint16_t)((seed >> 8) % values));
  }
  if (colour == PNG_COLOR_TYPE_PALETTE) {
    for (uint32_t i = 0; i < values; ++i)
      p.palette.push_back(png_color{(png_byte)(i * 37 + 5), (png_byte)(255 - i * 11), (png_byte)(i * 101 + 60)});
    if (transparency)
      for (uint32_t i = 0; i < std::min(values, 3u); ++i) p.paletteAlpha.push_back((uint8_t)(i * 97));
  } else if (transparency) {
    p.transparent = true;
    std::vector<uint16_t> clear(p.samples.begin(), p.samples.begin() + samples);
    if (colour == PNG_COLOR_TYPE_GRAY) {
      p.clear.gray = clear[0];
    } else {
      p.clear.red = clear[0];
      p.clear.green = clear[1];
      p.clear.blue = clear[2];
    }
    if (width * height > 1) {
      std::copy(clear.begin(), clear.end(), p.samples.begin() + samples);
      p.samples[(size_t)samples * 2 - 1] ^= 1;
    }
  }
  return p;
}

struct pngKind {
  int colour;
  std::vector<int> depths;
  bool transparency;  // the kind may carry a tRNS chunk
};

// Each colour type at each depth it allows, with and without transparency
// where it takes one, plain and Adam7, at sizes whose rows end inside a byte
// and that leave Adam7 passes empty, decodes to the pixels it holds.
TEST(ImageDecode, EveryKindOfPngDecodesToThePixelsItHolds) {
  const pngKind kinds[] = {
      {PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}, true},  {PNG_COLOR_TYPE_RGB, {8, 16}, true},
      {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}, true},   {PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}, false},
      {PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}, false},
  };
  const int sizes[][2] = {{13, 11}, {1, 1}, {3, 6}};
  int decoded = 0;
  for (const pngKind& kind : kinds) {
    for (int depth : kind.depths) {
      for (int transparency = 0; transparency <= (kind.transparency ? 1 : 0); ++transparency) {
        for (bool adam7 : {false, true}) {
          for (const auto& size : sizes) {
            const pngPicture picture = makePicture(kind.colour, depth, transparency, adam7, size[0], size[1]);
            SCOPED_TRACE("colour type " + std::to_string(kind.colour) + ", " + std::to_string(depth) + " bits" +
                         (transparency ? ", tRNS" : "") + (adam7 ? ", Adam7" : "") + ", " +
                         std::to_string(size[0]) + " x " + std::to_string(size[1]));
            const std::string file = writePng(picture);
            int channels = 0;
            const std::vector<uint8_t> expected = expectedPixels(picture, &channels);
            imagePicture image;
            ASSERT_TRUE(imageDecode(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &image))
                << image.failure;
            EXPECT_EQ(image.width, picture.width);
            EXPECT_EQ(image.height, picture.height);
            ASSERT_EQ(image.channels, channels);
            EXPECT_EQ(std::vector<uint8_t>(image.pixels, image.pixels + expected.size()), expected);
            imagePictureFree(&image);
            ++decoded;
          }
        }
      }
    }
  }
  EXPECT_EQ(decoded, (15 + 11) * 2 * 3);
}

// ---- JPEG -------------------------------------------------------------------------

// A 16 x 16 picture of four flat 8 x 8 squares, one colour each.
std::vector<uint8_t> fourSquares(const std::vector<std::vector<uint8_t>>& colours) {
  std::vector<uint8_t> samples;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const std::vector<uint8_t>& c = colours[(y / 8) * 2 + x / 8];
      samples.insert(samples.end(), c.begin(), c.end());
    }
  return samples;
}

// CMYK is stored inverted, as Adobe's programs write it and libjpeg hands it
// back: red is cyan's stored value times black's, over 255.
TEST(ImageDecode, CmykAndGreyJpegsDecodeToTheirColours) {
  const std::vector<std::vector<uint8_t>> cmyk = {
      {200, 100, 30, 220}, {255, 255, 255, 255}, {10, 240, 128, 160}, {90, 60, 250, 40}};
  const std::vector<std::vector<uint8_t>> grey = {{10}, {100}, {200}, {250}};
  struct Case {
    const char* name;
    std::string file;
    int channels;
    std::vector<std::vector<uint8_t>> expected;  // of each square
  } cases[] = {
      {"CMYK", writeJpeg(16, 16, JCS_CMYK, 4, fourSquares(cmyk)), 3, {}},
      {"grey", writeJpeg(16, 16, JCS_GRAYSCALE, 1, fourSquares(grey)), 4, {}},
  };
  for (const std::vector<uint8_t>& c : cmyk) {
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 3; ++i) rgb.push_back((uint8_t)((c[i] * c[3] + 127) / 255));
    cases[0].expected.push_back(rgb);
  }
  for (const std::vector<uint8_t>& g : grey) cases[1].expected.push_back({g[0], g[0], g[0], 255});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    imagePicture image;
    ASSERT_TRUE(imageDecode(reinterpret_cast<const uint8_t*>(c.file.data()), c.file.size(), &image)) << image.failure;
    ASSERT_EQ(image.width, 16);
    ASSERT_EQ(image.height, 16);
    ASSERT_EQ(image.channels, c.channels);
    int far = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        const uint8_t* pixel = image.pixels + ((size_t)y * 16 + x) * c.channels;
        const std::vector<uint8_t>& want = c.expected[(size_t)((y / 8) * 2 + x / 8)];
        for (int i = 0; i < c.channels; ++i)
          if (std::abs((int)pixel[i] - (int)want[(size_t)i]) > 2 && far++ < 8)
            ADD_FAILURE() << "pixel " << x << ", " << y << " channel " << i << ": " << (int)pixel[i] << " for "
                          << (int)want[(size_t)i];
      }
    EXPECT_EQ(far, 0) << "channels more than 2 levels off";
    imagePictureFree(&image);
  }
}

// A 1024 x 512 PNG of zeros of this colour type (8 bits), with a tRNS chunk
// where asked.
std::string blankPng(int colour, bool transparency) {
  pngPicture picture = makePicture(colour, 8, transparency, false, 1, 1);
  picture.width = 1024;
  picture.height = 512;
  picture.samples.assign((size_t)picture.width * picture.height * pngSamplesOf(colour), 0);
  return writePng(picture);
}

std::string blankJpeg(J_COLOR_SPACE space, int components, bool progressive = false) {
  return writeJpeg(1024, 512, space, components, std::vector<uint8_t>((size_t)1024 * 512 * components, 0),
                   progressive);
}

// What a picture's header says of its decode, before it is decoded, is what
// the decode holds at its most: its pixels in the channels they decode to
// (RGBA for grey, for transparency and alpha; a CMYK JPEG in its four before
// they are made RGB), and a JPEG of several scans its coefficients besides,
// two bytes a sample of each component as stored. Each figure is held
// against what the decode takes, give or take the decoders' own rows and
// tables.
TEST(ImageDecode, AHeaderSaysWhatItsDecodeHolds) {
  const size_t PIXELS = 1024 * 512;
  const size_t DECODERS_OWN = 256u << 10;
  // Luma at every sample, the two chromas at one in four (libjpeg's
  // default for colour).
  const size_t COEFFICIENTS_420 = PIXELS * 2 + 2 * (PIXELS / 4 * 2);
  struct Case {
    const char* name;
    std::string file;
    int channels;
    size_t held;
    // Of what it holds, a buffer that shrinks as the decode ends: the test
    // build's allocator copies it there, where the game's shrinks it in place.
    size_t copied = 0;
  } cases[] = {
      {"an RGB PNG", blankPng(PNG_COLOR_TYPE_RGB, false), 3, PIXELS * 3},
      {"an RGB PNG with a transparent colour", blankPng(PNG_COLOR_TYPE_RGB, true), 4, PIXELS * 4},
      {"a palette PNG", blankPng(PNG_COLOR_TYPE_PALETTE, false), 3, PIXELS * 3},
      {"a palette PNG with transparency", blankPng(PNG_COLOR_TYPE_PALETTE, true), 4, PIXELS * 4},
      {"a grey PNG", blankPng(PNG_COLOR_TYPE_GRAY, false), 4, PIXELS * 4},
      {"a grey and alpha PNG", blankPng(PNG_COLOR_TYPE_GRAY_ALPHA, false), 4, PIXELS * 4},
      {"an RGBA PNG", blankPng(PNG_COLOR_TYPE_RGB_ALPHA, false), 4, PIXELS * 4},
      {"a JPEG", blankJpeg(JCS_RGB, 3), 3, PIXELS * 3},
      {"a grey JPEG", blankJpeg(JCS_GRAYSCALE, 1), 4, PIXELS * 4},
      {"a CMYK JPEG", blankJpeg(JCS_CMYK, 4), 3, PIXELS * 4, PIXELS * 3},
      {"a progressive JPEG", blankJpeg(JCS_RGB, 3, true), 3, PIXELS * 3 + COEFFICIENTS_420},
      {"a progressive grey JPEG", blankJpeg(JCS_GRAYSCALE, 1, true), 4, PIXELS * 4 + PIXELS * 2},
      {"a progressive CMYK JPEG", blankJpeg(JCS_CMYK, 4, true), 3, PIXELS * 4 + PIXELS * 4 * 2, PIXELS * 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(c.file.data());
    imageHeader header;
    ASSERT_TRUE(imageReadHeader(bytes, c.file.size(), &header));
    EXPECT_EQ(header.width, 1024);
    EXPECT_EQ(header.height, 512);
    EXPECT_EQ(header.channels, c.channels);
    EXPECT_EQ(header.held, c.held);
    imagePicture image;
    bool decoded = false, measured = false;
    size_t most = 0;
    {
      allocationPeak peak;
      decoded = imageDecode(bytes, c.file.size(), &image);
      measured = peak.measured();
      most = peak.bytes();
    }
    ASSERT_TRUE(decoded) << image.failure;
    EXPECT_EQ(image.channels, c.channels);
    if (measured) {
      EXPECT_LE(most, c.held + c.copied + DECODERS_OWN) << "held more than its header says";
      EXPECT_GE(most + DECODERS_OWN, c.held) << "held less than its header says";
    }
    imagePictureFree(&image);
  }
}

// A 64 x 64 JPEG of noise: its scan data is most of the file.
std::string noisyJpeg() {
  std::vector<uint8_t> samples;
  uint32_t seed = 7;
  for (int i = 0; i < 64 * 64 * 3; ++i) {
    seed = seed * 1103515245u + 12345u;
    samples.push_back((uint8_t)(seed >> 16));
  }
  return writeJpeg(64, 64, JCS_RGB, 3, samples);
}

// The JPEG cut halfway through its scan data, and the same cut with its end
// marker put back.
std::string jpegCutInItsScan(bool ended) {
  const std::string jpeg = noisyJpeg();
  const size_t scan = jpeg.find("\xff\xda");
  const std::string cut = jpeg.substr(0, scan + (jpeg.size() - scan) / 2);
  return ended ? cut + "\xff\xd9" : cut;
}

// A PNG whose picture data is the stream cut halfway through: the file whole,
// its rows not.
std::string pngWithItsStreamCut() {
  const pngPicture picture = makePicture(PNG_COLOR_TYPE_RGB, 8, false, false, 32, 32);
  const std::string png = writePng(picture);
  const size_t data = png.find("IDAT");
  const uint32_t length = (uint32_t)(uint8_t)png[data - 4] << 24 | (uint32_t)(uint8_t)png[data - 3] << 16 |
                          (uint32_t)(uint8_t)png[data - 2] << 8 | (uint32_t)(uint8_t)png[data - 1];
  const std::string stream = png.substr(data + 4, length / 2);
  std::string chunk;
  for (int shift = 24; shift >= 0; shift -= 8) chunk += (char)((stream.size() >> shift) & 0xff);
  chunk += "IDAT" + stream;
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.data() + 4), (uInt)(chunk.size() - 4));
  for (int shift = 24; shift >= 0; shift -= 8) chunk += (char)((crc >> shift) & 0xff);
  return png.substr(0, data - 4) + chunk + png.substr(data + 4 + length + 4);
}

// A decode that fails after it took the buffer for its pixels, or any other
// memory, gives it all back: nothing of it is held once it said why. A JPEG
// whose scan data stops short is refused, not filled out with grey.
TEST(ImageDecode, AFailedDecodeHoldsNothingOfIt) {
  struct Case {
    const char* name;
    std::string file;
    const char* failure;
  } cases[] = {
      {"a JPEG cut inside its scan data", jpegCutInItsScan(false), "the file is cut short"},
      {"a JPEG cut inside its scan data, its end marker put back", jpegCutInItsScan(true),
       "the picture data is damaged"},
      {"a PNG whose picture data stops halfway", pngWithItsStreamCut(), "the picture data is damaged"},
      {"a PNG cut after its signature", "\x89PNG\r\n\x1a\n", "the file is cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    imagePicture image;
    bool decoded = false;
    long long left = 0;
    {
      allocationPeak peak;
      decoded = imageDecode(reinterpret_cast<const uint8_t*>(c.file.data()), c.file.size(), &image);
      left = peak.held();
    }
    EXPECT_FALSE(decoded);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_STREQ(image.failure, c.failure);
    EXPECT_EQ(left, 0) << "bytes still held";
    imagePictureFree(&image);
  }
}

// libjpeg's first block is its memory manager, taken while the decoder's
// state is being set up: refused, the decode says memory ran out, as it does
// when memory runs out later.
TEST(ImageDecode, AJpegDecodeWithoutMemorySaysSo) {
  const std::string jpeg = noisyJpeg();
  for (int granted : {0, 1, 2, 3}) {
    SCOPED_TRACE(std::to_string(granted) + " blocks granted, none after them");
    s_smallRefused = 0;
    s_smallGranted = granted;
    imagePicture image;
    bool decoded = false;
    long long left = 0;
    {
      allocationPeak peak;
      decoded = imageDecode(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size(), &image);
      left = peak.held();
    }
    s_smallGranted = -1;
    ASSERT_GE(s_smallRefused, 1) << "libjpeg took its blocks some other way";
    EXPECT_FALSE(decoded);
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_STREQ(image.failure, "there was not enough memory to decode it");
    EXPECT_EQ(left, 0) << "bytes still held";
  }
  // Granted, the same file decodes.
  imagePicture image;
  ASSERT_TRUE(imageDecode(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size(), &image));
  imagePictureFree(&image);
}

}  // namespace
