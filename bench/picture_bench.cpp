// Every picture of the game's data archive decoded as a texture's file is
// (rlDecodeImageMemory), one after another on one thread: the decoder's share
// of what the start and the stages load. The PNGs and the JPEGs apart.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "file/archive.h"
#include "render/rldecode.h"

namespace {

bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The archive of the optimised game, read once: its pictures of each kind.
const std::vector<archiveEntry>& archivePictures(bool jpeg) {
  static std::vector<archiveEntry> kinds[2];
  static bool read = false;
  if (!read) {
    read = true;
    std::vector<archiveEntry> entries;
    std::string error;
    if (archiveReadFile(KELVO_GAME_DIR "/resources/vedevizaro.dat", &entries, &error)) {
      for (archiveEntry& entry : entries) {
        if (endsWith(entry.name, ".png")) kinds[0].push_back(std::move(entry));
        else if (endsWith(entry.name, ".jpg")) kinds[1].push_back(std::move(entry));
      }
    }
  }
  return kinds[jpeg ? 1 : 0];
}

void BM_DecodeArchivePictures(benchmark::State& state) {
  const bool jpeg = state.range(0) != 0;
  const std::vector<archiveEntry>& pictures = archivePictures(jpeg);
  if (pictures.empty()) {
    state.SkipWithError("no pictures: build the game first (its archive, resources/vedevizaro.dat)");
    return;
  }
  int64_t fileBytes = 0, pixels = 0;
  for (auto _ : state) {
    for (const archiveEntry& picture : pictures) {
      rlDecodedImage image;
      if (!rlDecodeImageMemory(reinterpret_cast<const uint8_t*>(picture.data.data()), (int)picture.data.size(),
                               &image)) {
        state.SkipWithError(("does not decode: " + picture.name).c_str());
        return;
      }
      benchmark::DoNotOptimize(image.pixels);
      fileBytes += (int64_t)picture.data.size();
      pixels += (int64_t)image.width * image.height;
      rlDecodedImageFree(&image);
    }
  }
  state.SetBytesProcessed(fileBytes);
  state.counters["pictures"] = (double)pictures.size();
  state.counters["pixels_per_second"] = benchmark::Counter((double)pixels, benchmark::Counter::kIsRate);
  state.SetLabel(jpeg ? "JPEG" : "PNG");
}
BENCHMARK(BM_DecodeArchivePictures)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
