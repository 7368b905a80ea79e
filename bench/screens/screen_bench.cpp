// Frame cost of the game's real screens, the whole game run in process as the
// end-to-end driver runs it: the loading screen, the main menu, chapter select,
// the stage view with its four live panes, a level while a hero moves, the
// level complete page, and the page transitions between them (the move from
// the stage view into a level among them).
//
// Each back end and size is one session in a child process of its own, so
// the peak memory of one never shows in another:
//   rec  the recording back end: the game's own CPU cost, update plus building
//        every batch (nothing drawn)
//   gl   SDL and OpenGL on a private X server of the session's size (Xvfb; on
//        a machine without a GPU that is Mesa's llvmpipe): the whole frame,
//        swap included
// Each screen runs 10 s of game time (625 frames of the driver's fixed 16 ms);
// the reported time is the median frame, the counters give the 99th
// percentile, the worst frame, the main thread's CPU time (99th percentile
// and worst: frames of an unpaced run may wait for a worker), draw calls and
// vertices per frame, and for the loading screen, the main menu, the stage
// view and the level the peak resident set while the screen was up.
#include <benchmark/benchmark.h>

#include <GL/glew.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/debug.h"
#include "e2edriver.h"
#include "engine/engine.h"
#include "platform/platform.h"
#include "puzzle/app/kelvoLoading.h"
#include "puzzle/pages/kelvoPagesChapters.h"
#include "puzzle/pages/kelvoPagesMain.h"
#include "puzzle/pages/kelvoPagesStage.h"
#include "puzzle/pages/kelvoPagesTray.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoGameRun.h"
#include "puzzle/rules/kelvoPageIds.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoUndo.h"
#include "render/rl.h"
#include "render/rlrecord.h"
#include "render/rltexture.h"
#include "ui/ui.h"
#include "ui/uipopup.h"

namespace {

const int SCREEN_FRAMES = 625;  // 10 s at the driver's 16 ms
const int FIRST_STAGE = 88;
const int FIRST_CARD = KELVO_CHAPTER_CARD_BUTTON_BASE + 10;

const char* const SCREENS[] = {"loading",    "main_menu",      "chapter_select", "stage_view",
                               "level_move", "level_complete", "transitions"};

struct screenFigures {
  std::vector<double> frameMs;
  // The main thread's own CPU time in each frame: what the frame cost the game,
  // without the time it spent blocked (waiting for a decode worker, the X
  // server, the driver's threads).
  std::vector<double> cpuMs;
  double drawCalls = 0, vertices = 0;  // sums over the frames
  long peakRssKb = -1;
};

struct sessionFigures {
  bool ok = false;
  std::string error;
  double setUpMs = 0;
  std::map<std::string, screenFigures> screens;
};

// ---- memory ---------------------------------------------------------------------

long readStatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = strlen(field);
  while (std::getline(in, line)) {
    if (line.compare(0, n, field) == 0) return atol(line.c_str() + n + 1);
  }
  return -1;
}

// The kernel's peak resident set starts again from the current one.
void resetPeakRss() {
  FILE* fp = fopen("/proc/self/clear_refs", "w");
  if (!fp) return;
  fputs("5", fp);
  fclose(fp);
}

long peakRssKb() { return readStatusKb("VmHWM:"); }

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return (double)t.tv_sec * 1000.0 + (double)t.tv_nsec / 1.0e6;
}

// ---- one session ------------------------------------------------------------------

class session {
 public:
  explicit session(sessionFigures* out) : out_(out) {}

  void noteBoundTextures() {
    for (const rlRecordedCall& call : rlRecordGetCalls()) {
      if (call.kind != RL_REC_DRAW) continue;
      for (int id : call.boundTextureIds)
        if (id >= 0 && id < RL_MAX_TEXTURES) drawn_[id] = true;
    }
  }
  // Under KELVO_BENCH_LOG: the textures loaded in the session, drawn or not, and
  // the bytes they hold as RGBA. With KELVO_TEXEL_MEASURE=<file> as well (the
  // recorder's texel measure; it costs time, so slow frame lines mean little
  // then) each line has the most screen pixels one texel covered, along the
  // texture's x and y; 0 without the measure.
  void logUndrawnTextures() {
    noteBoundTextures();
    std::map<std::string, rlTexelRatio> ratios;
    for (const rlTexelRatio& r : rlRecordTexelRatios()) ratios[r.name] = r;
    long long bytes = 0;
    for (int id = 0; id < RL_MAX_TEXTURES; ++id) {
      rlTexture* t = rlGetTexture(id);
      if (!rlTextureIsLoaded(t) || !t->fileName) continue;
      auto it = ratios.find(t->fileName);
      const float rx = it == ratios.end() ? 0.0f : it->second.maxX, ry = it == ratios.end() ? 0.0f : it->second.maxY;
      engineLog("bench: texture %d %s %dx%d %s, at most %.3f x %.3f screen pixels per texel\n", id, t->fileName,
                t->width, t->height, drawn_[id] ? "drawn" : "never drawn", rx, ry);
      bytes += 4LL * t->width * t->height;
    }
    engineLog("bench: textures loaded %.1f MB as RGBA\n", bytes / (1024.0 * 1024.0));
  }
  void frame(screenFigures* fig, const std::function<void()>& run) {
    if (headless_) {
      noteBoundTextures();
      rlRecordClear();
    }
    auto t0 = std::chrono::steady_clock::now();
    const double cpu0 = threadCpuMs();
    run();
    // The frame is over when its pixels are: llvmpipe may still be drawing
    // after the swap returned, and that time belongs to the frame.
    if (!headless_) glFinish();
    auto t1 = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
    fig->frameMs.push_back(ms);
    const double cpu = threadCpuMs() - cpu0;
    fig->cpuMs.push_back(cpu);
    // The targets: 1 ms of the game's own time, 33 ms of a whole frame.
    if (ms > (headless_ ? 1.0 : 33.0) && getenv("KELVO_BENCH_LOG"))
      engineLog("bench: slow frame %.1f ms (main thread CPU %.1f ms) at frame %d (loading stage %d, page %d)\n", ms,
                cpu, d_.frame(), g_kelvoState.loadingStage, uiGetCurrentPage());
    fig->drawCalls += g_rl.numDrawCalls;
    fig->vertices += g_rl.numVertices;
  }
  void step(screenFigures* fig) {
    frame(fig, [this] { d_.step(1); });
  }
  bool waitTimed(screenFigures* fig, const std::function<bool()>& pred, int maxFrames) {
    for (int i = 0; i < maxFrames && d_.running(); ++i) {
      if (pred()) return true;
      step(fig);
    }
    return pred();
  }
  static bool pageLive(int page) {
    bool shown = uiPopupIsOpen() ? uiPopupCurrentPage() == page : uiGetCurrentPage() == page;
    return shown && uiGetOutgoingPage() == 0;
  }
  bool waitPageTimed(screenFigures* fig, int page, int maxFrames = 1000) {
    return waitTimed(fig, [&] { return pageLive(page) && d_.topPageTakesInput(); }, maxFrames);
  }
  bool clickTimed(screenFigures* fig, int button) {
    float x = 0, y = 0;
    if (!d_.buttonCentre(button, &x, &y)) return false;
    frame(fig, [&] { d_.pointerDown(x, y); });
    frame(fig, [&] { d_.pointerUp(x, y); });
    return true;
  }
  void measure(const char* name, int frames = SCREEN_FRAMES, bool rss = false) {
    const char* dir = getenv("KELVO_BENCH_LOG");
    if (dir && *dir && !headless_) {
      e2eImage shot = d_.screenshot(name_ + "-" + name);
      engineLog("bench: %s screen %dx%d, picture %dx%d at %s\n", name, g_engine.screenWidth, g_engine.screenHeight,
                shot.width, shot.height, d_.shotPath(name_ + "-" + name).c_str());
    }
    screenFigures& fig = out_->screens[name];
    if (rss) resetPeakRss();
    for (int i = 0; i < frames && d_.running(); ++i) step(&fig);
    if (rss) fig.peakRssKb = peakRssKb();
  }
  // KELVO_BENCH_LOG=<folder> keeps each session's engine log there.
  void saveLog() {
    const char* dir = getenv("KELVO_BENCH_LOG");
    if (!dir || !*dir) return;
    std::ofstream(std::string(dir) + "/" + name_ + ".log") << d_.log();
  }
  bool fail(const std::string& why) {
    saveLog();
    out_->error = why + " (page " + std::to_string(uiGetCurrentPage()) + ")";
    for (char& c : out_->error) {
      if (c == '\n') c = ' ';
    }
    return false;
  }

  bool run(e2eBackendKind backend, int width, int height, const std::string& folder) {
    headless_ = backend == E2E_HEADLESS;
    name_ = std::string(headless_ ? "rec-" : "gl-") + std::to_string(width) + "x" + std::to_string(height);
    if (headless_) {
      // The recorder keeps draws only, without their vertices: its own cost is not the game's.
      rlRecordSetDrawsOnly(true);
      rlRecordSetCapture(false);
    }
    e2eOptions options;
    options.backend = backend;
    options.width = width;
    options.height = height;
    options.folder = folder;
    resetPeakRss();
    auto t0 = std::chrono::steady_clock::now();
    if (!d_.start(options)) return fail("the game would not start");
    out_->setUpMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();

    // Loading: every frame from the splash to the main menu taking input.
    screenFigures& loading = out_->screens["loading"];
    if (!waitPageTimed(&loading, KELVO_PAGE_MAINMENU, 60 * 120)) return fail("no main menu");
    loading.peakRssKb = peakRssKb();

    d_.stepSeconds(1.5f);  // the menu's own fade
    measure("main_menu", SCREEN_FRAMES, true);

    screenFigures& moves = out_->screens["transitions"];
    if (!clickTimed(&moves, KELVO_MAINMENU_PLAY) || !waitPageTimed(&moves, KELVO_PAGE_CHAPTERSELECT))
      return fail("no chapter select");
    measure("chapter_select");

    if (!clickTimed(&moves, FIRST_CARD) || !waitPageTimed(&moves, KELVO_PAGE_CHAPTERTRAY)) return fail("no tray");
    // Play time on the stage: the tray opens the stage view rather than the intro.
    g_currentProfile->levelPlayTime[kelvoGetStageLevel(FIRST_STAGE, 0)] = 5.0f;
    if (!clickTimed(&moves, KELVO_TRAY_BUTTON_STAGE) || !waitPageTimed(&moves, KELVO_PAGE_STAGE))
      return fail("no stage view");
    measure("stage_view", SCREEN_FRAMES, true);

    if (!clickTimed(&moves, KELVO_STAGE_PAGE_FIRST_PANE_BUTTON) || !waitPageTimed(&moves, KELVO_PAGE_GAME))
      return fail("no level");
    if (!waitTimed(&moves, [] { kelvoGame* g = e2eCurrentGame(); return g && g->getState() == KELVOGAME_STATE_PLAYING; },
                   60 * 15))
      return fail("the level does not start");

    // A level mid-move: the solution's first move, undone once the board
    // settled, again and again.
    kelvoGame* game = e2eCurrentGame();
    std::vector<std::pair<int, int>> solution = e2eSolutionOf(game->getLevelId());
    if (solution.empty()) return fail("the level has no solution");
    static const int KEYS[] = {E2E_KEY_UP, E2E_KEY_RIGHT, E2E_KEY_DOWN, E2E_KEY_LEFT};
    {
      screenFigures& fig = out_->screens["level_move"];
      resetPeakRss();
      // forward: the move is asked for; it counts, the board settles, then the undo.
      int movesBefore = e2eCurrentGame()->getNumMoves();
      bool undoNext = false;
      for (int i = 0; i < SCREEN_FRAMES && d_.running(); ++i) {
        kelvoGame* g = e2eCurrentGame();
        bool settled = g && g->getState() == KELVOGAME_STATE_PLAYING && kelvoRunIsSettled(g) &&
                       uiGetCurrentPage() == KELVO_PAGE_GAME && !uiPopupIsOpen();
        if (settled && !undoNext && g->getNumMoves() == movesBefore && g->getShownHero() != solution[0].first) {
          frame(&fig, [&] { d_.tapKey(E2E_KEY_SPACE); });
        } else if (settled && !undoNext && g->getNumMoves() == movesBefore) {
          frame(&fig, [&] { d_.tapKey(KEYS[solution[0].second & 3]); });
          undoNext = true;
        } else if (settled && undoNext && g->getNumMoves() > movesBefore && g_undoStack.canUndo()) {
          frame(&fig, [&] { d_.tapKey(E2E_KEY_U); });
          undoNext = false;
        } else {
          step(&fig);
        }
      }
      fig.peakRssKb = peakRssKb();
    }
    // Back to the start of the level, then the whole solution.
    d_.waitUntil([] { return kelvoRunIsSettled(e2eCurrentGame()); }, 10.0f);
    if (e2eCurrentGame()->getNumMoves() > 0) {
      d_.waitUntil([] { return g_undoStack.canUndo(); }, 5.0f);
      d_.tapKey(E2E_KEY_U);
      d_.waitUntil([] { return kelvoRunIsSettled(e2eCurrentGame()) && e2eCurrentGame()->getNumMoves() == 0; }, 5.0f);
    }
    ::testing::AssertionResult solved = d_.playSolution();
    if (!solved) return fail(std::string("the solution does not solve the level: ") + solved.message());
    if (!waitPageTimed(&moves, KELVO_PAGE_LEVELCOMPLETE)) return fail("no level complete page");
    measure("level_complete");
    if (headless_ && getenv("KELVO_BENCH_LOG")) logUndrawnTextures();
    d_.stop();
    saveLog();
    return true;
  }

 private:
  e2eDriver d_;
  sessionFigures* out_;
  bool headless_ = true;
  std::string name_;
  bool drawn_[RL_MAX_TEXTURES] = {};
};

// ---- sessions in child processes ---------------------------------------------------

std::string encode(const sessionFigures& s) {
  std::ostringstream o;
  o.precision(17);
  o << (s.ok ? 1 : 0) << ' ' << s.setUpMs << '\n' << s.error << '\n';
  for (const auto& kv : s.screens) {
    o << kv.first << ' ' << kv.second.drawCalls << ' ' << kv.second.vertices << ' ' << kv.second.peakRssKb << ' '
      << kv.second.frameMs.size();
    for (double ms : kv.second.frameMs) o << ' ' << ms;
    for (double ms : kv.second.cpuMs) o << ' ' << ms;
    o << '\n';
  }
  return o.str();
}

sessionFigures decode(const std::string& text) {
  sessionFigures s;
  std::istringstream in(text);
  int ok = 0;
  if (!(in >> ok >> s.setUpMs)) {
    s.error = "the session ended without figures";
    return s;
  }
  s.ok = ok != 0;
  in.ignore(1);
  std::getline(in, s.error);
  std::string name;
  while (in >> name) {
    screenFigures& fig = s.screens[name];
    size_t n = 0;
    in >> fig.drawCalls >> fig.vertices >> fig.peakRssKb >> n;
    fig.frameMs.resize(n);
    for (double& ms : fig.frameMs) in >> ms;
    fig.cpuMs.resize(n);
    for (double& ms : fig.cpuMs) in >> ms;
  }
  return s;
}

sessionFigures runSession(e2eBackendKind backend, int width, int height) {
  char dir[] = "/tmp/kelvo-screen-bench-XXXXXX";
  sessionFigures result;
  if (!mkdtemp(dir)) {
    result.error = "no temporary folder";
    return result;
  }
  int fds[2];
  if (pipe(fds) != 0) {
    result.error = "no pipe";
    return result;
  }
  fflush(nullptr);
  pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    sessionFigures figures;
    session s(&figures);
    figures.ok = s.run(backend, width, height, std::string(dir) + "/run");
    std::string text = encode(figures);
    for (size_t done = 0; done < text.size();) {
      ssize_t n = write(fds[1], text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += (size_t)n;
    }
    close(fds[1]);
    _exit(0);
  }
  close(fds[1]);
  std::string text;
  char buffer[65536];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof(buffer))) > 0;) text.append(buffer, (size_t)n);
  close(fds[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return decode(text);
}

struct sessionKey {
  int backend, width;
  bool operator<(const sessionKey& o) const { return backend != o.backend ? backend < o.backend : width < o.width; }
};

const sessionFigures& sessionFor(e2eBackendKind backend, int width, int height) {
  static std::map<sessionKey, sessionFigures> done;
  sessionKey key{(int)backend, width};
  auto it = done.find(key);
  if (it == done.end()) it = done.emplace(key, runSession(backend, width, height)).first;
  return it->second;
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = (size_t)std::min<double>(v.size() - 1, std::ceil(p * (double)v.size()) - 1);
  return v[i];
}

void BM_Screen(benchmark::State& state, e2eBackendKind backend, int width, int height, std::string screen) {
  if (backend == E2E_SDL_GL && access("/usr/bin/Xvfb", X_OK) != 0) {
    state.SkipWithError("needs /usr/bin/Xvfb");
    return;
  }
  const sessionFigures& s = sessionFor(backend, width, height);
  auto it = s.screens.find(screen);
  if (it == s.screens.end() || it->second.frameMs.empty()) {
    state.SkipWithError(s.error.empty() ? "screen not reached" : s.error.c_str());
    return;
  }
  const screenFigures& fig = it->second;
  const double median = percentile(fig.frameMs, 0.5);
  for (auto _ : state) state.SetIterationTime(median / 1000.0);
  const double frames = (double)fig.frameMs.size();
  state.counters["p99_ms"] = percentile(fig.frameMs, 0.99);
  state.counters["max_ms"] = percentile(fig.frameMs, 1.0);
  state.counters["cpu_p99_ms"] = percentile(fig.cpuMs, 0.99);
  state.counters["cpu_max_ms"] = percentile(fig.cpuMs, 1.0);
  state.counters["over33"] = (double)std::count_if(fig.frameMs.begin(), fig.frameMs.end(), [](double ms) { return ms > 33.0; });
  state.counters["frames"] = frames;
  state.counters["draws"] = fig.drawCalls / frames;
  state.counters["verts"] = fig.vertices / frames;
  if (fig.peakRssKb >= 0) state.counters["peakRSS_MB"] = fig.peakRssKb / 1024.0;
  if (screen == "loading") state.counters["setup_ms"] = s.setUpMs;
  if (!s.ok) state.SetLabel("session cut short: " + s.error);
}

struct screenSize {
  int width, height;
};

int registerAll() {
  const screenSize sizes[] = {{1280, 720}, {1920, 1080}};
  for (int backend : {E2E_HEADLESS, E2E_SDL_GL}) {
    for (const screenSize& size : sizes) {
      for (const char* screen : SCREENS) {
        std::string name = std::string("BM_Screen/") + (backend == E2E_HEADLESS ? "rec/" : "gl/") +
                           std::to_string(size.width) + "x" + std::to_string(size.height) + "/" + screen;
        benchmark::RegisterBenchmark(name.c_str(), BM_Screen, (e2eBackendKind)backend, size.width, size.height,
                                     std::string(screen))
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
      }
    }
  }
  return 0;
}

const int s_registered = registerAll();

}  // namespace

// Started as the game starts: the process asks for huge pages before anything else.
int main(int argc, char** argv) {
  enginePlatformPreferHugePages(argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
