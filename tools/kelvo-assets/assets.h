// kelvo-assets: shared declarations between the parts of the asset generator.
//
// Every writer takes the root of the tree the archive packs (".../assets")
// and writes its files below it, with paths exactly as the game asks for them.
// Each returns false after logging to stderr when a file cannot be written.
// Data files (strings, store settings, shaders, levels) are read relative to
// the working directory, which is the repository root.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Bitmap fonts: font/main_30.fnt, main_60.fnt, main_90.fnt and their page images.
bool assetsWriteFonts(const std::string& assetsDir);

// Every preloaded sound and every music track this edition plays, Ogg Vorbis.
bool assetsWriteAudio(const std::string& assetsDir);

// Writes an 8-bit RGBA image (straight alpha, rows top to bottom, w*4 bytes
// per row) as a PNG. Output is byte-identical for identical input. Creates
// missing parent folders.
bool assetsWritePng(const std::string& path, int w, int h, const unsigned char* rgba);

// Creates every missing folder on the way to path's parent.
bool assetsMakeParentDirs(const std::string& path);

// ---------------------------------------------------------------------------
// Textures (textures.cpp)

// One image, 8-bit RGBA with straight alpha, rows top to bottom.
struct assetsImage {
  int w = 0, h = 0;
  std::vector<uint8_t> rgba;
};

// One file the texture writer produces.
struct assetsTextureFile {
  int id;            // texture id
  std::string path;  // below the assets folder, e.g. "textures/ui/quit.png"
  int w, h;          // the file's size
  bool jpeg;
  // The size the picture is drawn at before it is reduced to w x h: a file
  // the game never shows at its full size is written at the size it is shown
  // at, from the same drawing, so it looks the same there.
  int drawW, drawH;
};

// The files of every texture row this edition can request, in every variant
// name either device class can ask for.
std::vector<assetsTextureFile> assetsListTextures();

// Decoded size in bytes of every texture one run of this edition loads on the
// given device class (engine device type), before any 16-bit packing.
size_t assetsDecodedBytes(int device);

// Draws and writes every texture of assetsListTextures(); threads > 1 draws
// them in parallel. Returns the decoded size of all files in bytes through
// memBytes and, when thumbs is given, a small copy of each file in list order.
bool assetsWriteTextures(const std::string& assetsDir, int threads, size_t* memBytes,
                         std::vector<assetsImage>* thumbs);

// img reduced by whole factors along x and y (box filter over alpha-weighted
// colour; fully transparent pixels then take their neighbours' colour).
assetsImage assetsReduce(const assetsImage& img, int factorX, int factorY, bool opaque);

// A copy of img that fits in maxW x maxH, aspect kept (box filter).
assetsImage assetsThumbnail(const assetsImage& img, int maxW, int maxH);

// Renders one texture file's picture (as the game would decode it).
bool assetsRenderTexture(const assetsTextureFile& file, assetsImage* out);

// Encodes an RGBA image as PNG bytes.
bool assetsEncodePng(int w, int h, const unsigned char* rgba, std::string* out);

// Writes the baseline JPEG of an image's colour channels.
bool assetsWriteJpeg(const std::string& path, const assetsImage& img);

// Sets the colour of every fully transparent pixel from its nearest visible
// neighbours, so that filtering never pulls a dark fringe into an edge.
void assetsBleedEdges(assetsImage* img);

// The window icon: a 256 x 256 PNG inside an ICO file.
bool assetsWriteIcon(const std::string& icoPath);

// One PNG showing every texture file with its id and name.
bool assetsWriteContactSheet(const std::string& pngPath, const std::vector<assetsTextureFile>& files,
                             const std::vector<assetsImage>& thumbs);

#define ASSETS_THUMB_W 176
#define ASSETS_THUMB_H 120
