// Whole-file loads of a 1 MB entry from the data archive: inflate (or copy) plus descramble.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "file/archive.h"
#include "file/file.h"

namespace {

const int FILE_BENCH_SIZE = 1 << 20;

// Noise is stored as it is; text-like data is deflated.
std::string fileBenchData(bool compressible) {
  std::string data((size_t)FILE_BENCH_SIZE, '\0');
  uint32_t x = 1;
  for (char& c : data) {
    x = x * 214013u + 2531011u;
    c = compressible ? "level wall drop ice \n"[(x >> 16) % 21] : (char)(x >> 16);
  }
  return data;
}

char s_benchDir[] = "/tmp/kelvo-file-bench-XXXXXX";
std::string s_benchArchive;

void fileBenchCleanUp() {
  fileUnSetup();
  fileRemoveSearchPath(s_benchArchive.c_str());
  unlink(s_benchArchive.c_str());
  rmdir(s_benchDir);
}

void fileBenchMount() {
  static bool mounted = false;
  if (mounted) return;
  mounted = true;
  if (!mkdtemp(s_benchDir)) return;
  std::string bytes, error;
  archiveBuild({{"assets/bench/noise.bin", fileBenchData(false)}, {"assets/bench/text.txt", fileBenchData(true)}},
               &bytes, &error);
  s_benchArchive = std::string(s_benchDir) + "/bench.dat";
  const std::string& path = s_benchArchive;
  FILE* fp = fopen(path.c_str(), "wb");
  if (!fp) return;
  fwrite(bytes.data(), 1, bytes.size(), fp);
  fclose(fp);
  fileInit(nullptr);
  fileSetup();
  fileAddSearchPath(path.c_str());
  // The archive reader reopens the file by name for every entry, so it stays until exit.
  atexit(fileBenchCleanUp);
}

void BM_FileLoadFromArchive(benchmark::State& state) {
  fileBenchMount();
  const char* path = state.range(0) ? "assets/bench/text.txt" : "assets/bench/noise.bin";
  for (auto _ : state) {
    fileHandle* handle = fileLoad(path);
    if (!handle) {
      state.SkipWithError("archive entry not found");
      break;
    }
    benchmark::DoNotOptimize(fileGetData(handle));
    fileClose(handle);
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)FILE_BENCH_SIZE);
  state.SetLabel(state.range(0) ? "deflated" : "stored");
}
BENCHMARK(BM_FileLoadFromArchive)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
