// 10,000 textured sprites a frame through the sprite batch: once on the recording
// back end (the render layer's own CPU cost) and once through OpenGL (needs a
// display, e.g. xvfb-run; skipped without one).
#include <benchmark/benchmark.h>

#include <GL/glew.h>
#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "engine/engine.h"
#include "render/rl.h"
#include "render/rlgl.h"
#include "render/rlrecord.h"

namespace {

// Each sprite is 16 x 16 pixels, so positions are taken modulo WIDTH - 16 and HEIGHT - 16 to keep
// every sprite wholly inside the 1280 x 720 target.
const int SPRITES = 10000;
const int WIDTH = 1280, HEIGHT = 720;
const rlTextureDef BENCH_DEF = {0, "bench", "sprite", 0x40, 0};

// Registers texture id 0, fills a 16 x 16 RGBA pattern and uploads it through whichever back end
// is current, so it must run after rlUseBackend and rlSetup. The pixel array is static, so it
// outlives this call.
void setupTexture() {
  rlRegisterInstanceOfTextureID(0, &BENCH_DEF);
  rlTexture* slot = rlGetTexture(0);
  static uint8_t pixels[16 * 16 * 4];
  for (int i = 0; i < 16 * 16; i++) {
    pixels[i * 4 + 0] = (uint8_t)(i * 7);
    pixels[i * 4 + 1] = (uint8_t)(i * 3);
    pixels[i * 4 + 2] = 200;
    pixels[i * 4 + 3] = 255;
  }
  rlConvertTextureGL(slot, pixels, 16, 16, 4);
  rlGetBackend()->createTexture(slot);
  // The pointer is cleared and the loaded flag set here by hand, because the texture came straight
  // from createTexture and not from a file load.
  slot->pixels = nullptr;
  slot->internalFlags |= RL_TFINT_LOADED;
}

// One frame of SPRITES textured rectangles scattered by stepping 37 and 53 pixels per sprite; for
// example sprite 40 lands at x = 1480 % 1264 = 216, y = 2120 % 704 = 8.
void drawFrame() {
  rlBeginFrame();
  rlBeginRender();
  rlSetBlendMode(2);
  rlTexture* texture = rlGetTexture(0);
  const vec4 colour(1, 1, 1, 0.9f);
  for (int i = 0; i < SPRITES; i++) {
    const float x = (float)((i * 37) % (WIDTH - 16)), y = (float)((i * 53) % (HEIGHT - 16));
    rlRenderRectXY(texture, x, y, x + 16, y + 16, colour);
  }
  rlEndRender();
  rlEndFrame();
}

// The recorder keeps draws only and captures nothing, so the time measured is mostly the render
// layer's own batching; both settings are put back at the end for whatever runs next in the
// process.
void BM_SpritesRecorder(benchmark::State& state) {
  g_engine.flags = ENGINE_FLAGS_INITIAL;
  rlUseBackend(rlGetRecordBackend());
  rlRecordSetDrawsOnly(true);
  rlRecordSetCapture(false);
  rlInit();
  rlGetDefaultRenderTarget()->setPixelSize(WIDTH, HEIGHT);
  if (!rlSetup()) {
    state.SkipWithError("render set-up failed");
    return;
  }
  setupTexture();
  int drawCalls = 0;
  for (auto _ : state) {
    drawFrame();
    // Overwritten every frame, so the counter reports the last frame's draw calls; every frame
    // draws the same sprites.
    drawCalls = g_rl.numDrawCalls;
    // Clearing each frame keeps the recorded calls from piling up across iterations.
    rlRecordClear();
  }
  state.counters["draw_calls_per_frame"] = drawCalls;
  state.counters["frames_per_second"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
  rlUnloadTextures();
  rlUnSetup();
  rlUseBackend(nullptr);
  rlRecordSetDrawsOnly(false);
  rlRecordSetCapture(true);
}
BENCHMARK(BM_SpritesRecorder)->Unit(benchmark::kMillisecond);

// The shaders are read from the source tree through a scratch folder's assets/.
bool enterAssetFolder(std::string* previous) {
  char cwd[PATH_MAX];
  if (!getcwd(cwd, sizeof(cwd))) return false;
  *previous = cwd;
  char scratch[] = "/tmp/kelvo-render-bench-XXXXXX";
  // The old working folder is stored before chdir, so the caller can return to it even when a
  // later step fails.
  if (!mkdtemp(scratch) || chdir(scratch) != 0) return false;
  mkdir("assets", 0755);
  // The source file's folder plus /../data, linked as assets/data; for /src/bench/render_bench.cpp
  // that is /src/bench/../data.
  std::string source = __FILE__;
  source = source.substr(0, source.rfind('/')) + "/../data";
  return symlink(source.c_str(), "assets/data") == 0;
}

void BM_SpritesOpenGL(benchmark::State& state) {
  if (!getenv("DISPLAY")) {
    state.SkipWithError("no display (run under xvfb-run)");
    return;
  }
  std::string previous;
  if (!enterAssetFolder(&previous) || SDL_Init(SDL_INIT_VIDEO) != 0) {
    state.SkipWithError("no scratch folder or no video");
    return;
  }
  // Called before SDL_CreateWindow so the attributes it sets apply to the window's GL context.
  rlSetWindowAttributesGL();
  SDL_Window* window = SDL_CreateWindow("render bench", 0, 0, WIDTH, HEIGHT, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  g_engine.flags = ENGINE_FLAGS_INITIAL;
  rlUseBackend(rlGetGLBackend());
  rlInit();
  rlGetDefaultRenderTarget()->setPixelSize(WIDTH, HEIGHT);
  rlSetWindow(window);
  if (!window || !rlSetup()) {
    state.SkipWithError("no GL context");
  } else {
    setupTexture();
    int drawCalls = 0;
    for (auto _ : state) {
      drawFrame();
      drawCalls = g_rl.numDrawCalls;
      // glFinish after the swap makes each iteration wait until the GPU has drawn the frame, so
      // the real time (UseRealTime below) includes the driver's work.
      SDL_GL_SwapWindow(window);
      glFinish();
    }
    state.counters["draw_calls_per_frame"] = drawCalls;
    state.counters["frames_per_second"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    rlUnloadTextures();
    rlUnSetup();
  }
  // Runs on both the success and the failure path, undoing the back end, window, SDL, link and
  // folder change in the reverse order of setting them up.
  rlUseBackend(nullptr);
  if (window) SDL_DestroyWindow(window);
  SDL_Quit();
  unlink("assets/data");
  if (chdir(previous.c_str()) != 0) state.SkipWithError("could not go back to the working folder");
}
BENCHMARK(BM_SpritesOpenGL)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
