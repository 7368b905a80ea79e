// The real game executable in a 1280 x 720 window on a private X server,
// driven with a mouse only (mouseplayer: relative steps, press, release), at
// the game's own 60 frames a second and with uneven frames:
//  - the audio page: the music slider dragged and let go, then a click on
//    "Sound effects" and one on Back. The slider follows the pointer only
//    while the press that began on it is held, so the toggle and Back do what
//    they say and the music keeps the volume it was dragged to;
//  - the clue of the first level rubbed clean: the box is rubbed back and
//    forth with the button held until it shows its clue, which then counts
//    as seen.
// Where things are comes from a headless run of the same game at the same size.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2edriver.h"
#include "fx/rubReveal.h"
#include "mouseplayer.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesHelp.h"
#include "puzzle/pages/kelvoPagesMain.h"
#include "puzzle/pages/kelvoPagesOptions.h"
#include "puzzle/pages/kelvoPagesSettings.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/view/kelvoMenuDraw.h"
#include "testsupport.h"
#include "ui/ui.h"
#include "xgame.h"
#include "xsession.h"

// Last: Xlib's macros would clash with the headers above.
#include <X11/keysym.h>

namespace {

const int SCREEN_W = 1920, SCREEN_H = 1080;
const int WIN_W = 1280, WIN_H = 720;
const int FIRST_STAGE = 88;

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::string windowSettings() {
  return "<settings fullscreen=\"false\" width=\"" + std::to_string(WIN_W) + "\" height=\"" + std::to_string(WIN_H) +
         "\"/>";
}

class MousePages : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!xsessionAvailable()) GTEST_SKIP() << "needs Xvfb, libX11 and libXtst";
    ASSERT_TRUE(xsessionStart(SCREEN_W, SCREEN_H)) << "Xvfb would not start";
  }
  void TearDown() override {
    stutter.reset();
    run.stop();
    xsessionStop();
  }
  // The game started and its main menu shown; uneven frames from then on
  // when the case asks for them.
  void startGame(mousePlayer* mouse) {
    ASSERT_TRUE(run.start());
    ASSERT_TRUE(run.waitLog("Page 7\n", &mouse->at, 180)) << run.logNear(mouse->at);
    mouse->lastPage = 7;
    ASSERT_TRUE(mouse->begin());
    if (GetParam()) stutter.reset(new mouseStutter(run.pid(), 7));
  }
  xgameRun run;
  std::unique_ptr<mouseStutter> stutter;
};

// The screen, to see whether a small patch of it changed.
struct screenPicture {
  std::vector<unsigned char> rgb;
  int width = 0, height = 0;
  bool read() { return xsessionReadScreen(&rgb, &width, &height); }
  // The patch of 9 x 9 pixels around (x, y) differs between the two
  // pictures by more than `flicker` (a mean per channel).
  bool differsFrom(const screenPicture& other, float x, float y, double flicker = 24.0) const {
    if (rgb.empty() || other.rgb.size() != rgb.size()) return false;
    double sum = 0;
    int n = 0;
    for (int py = (int)y - 4; py <= (int)y + 4; ++py) {
      for (int px = (int)x - 4; px <= (int)x + 4; ++px) {
        if (px < 0 || py < 0 || px >= width || py >= height) continue;
        const size_t i = ((size_t)py * width + px) * 3;
        for (int c = 0; c < 3; ++c) sum += std::abs((int)rgb[i + c] - (int)other.rgb[i + c]);
        n += 3;
      }
    }
    return n > 0 && sum / n > flicker;
  }
};

std::string frameName(bool uneven) { return uneven ? "UnevenFrames" : "60Fps"; }
std::string caseName(const ::testing::TestParamInfo<bool>& info) { return frameName(info.param); }

// The same game headless in this process, at the window's size, on its main
// menu: where things are drawn.
bool startHeadless(e2eDriver* d) {
  e2eOptions options;
  options.width = WIN_W;
  options.height = WIN_H;
  return d->start(options) && d->waitLoaded() && d->waitPage(KELVO_PAGE_MAINMENU, 10);
}

// ---- the audio page ----------------------------------------------------------------------

struct audioLayout {
  bool ok = false;
  float settingsX = 0, settingsY = 0;  // main menu
  float audioX = 0, audioY = 0;        // settings page
  vec4 slider;                         // the music slider's hit rect
  vec4 track;                          // and where it is drawn
  float soundX = 0, soundY = 0;        // the "Sound effects" toggle
  float backX = 0, backY = 0;
};

audioLayout readAudioLayout() {
  audioLayout out;
  e2eDriver d;
  if (!startHeadless(&d)) return out;
  if (!d.buttonCentre(KELVO_MAINMENU_SETTINGS, &out.settingsX, &out.settingsY) || !d.click(KELVO_MAINMENU_SETTINGS) ||
      !d.waitPage(KELVO_PAGE_SETTINGMENU, 10))
    return out;
  if (!d.buttonCentre(KELVO_SETTINGS_BUTTON_AUDIO, &out.audioX, &out.audioY) ||
      !d.click(KELVO_SETTINGS_BUTTON_AUDIO) || !d.waitPage(KELVO_PAGE_AUDIOOPTIONS, 10))
    return out;
  const uiButton* slider = uiFindButton(KELVO_AUDIOOPT_MUSIC_VOLUME);
  if (!slider) return out;
  out.slider = slider->drawHitRect;
  out.track = slider->drawRect;
  out.ok = d.buttonCentre(KELVO_AUDIOOPT_SOUND, &out.soundX, &out.soundY) &&
           d.buttonCentre(KELVO_BACK_BUTTON, &out.backX, &out.backY);
  d.stop();
  return out;
}

TEST_P(MousePages, TheAudioSliderFollowsOnlyItsOwnPress) {
  const audioLayout layout = readAudioLayout();
  ASSERT_TRUE(layout.ok);
  const vec4 r = layout.slider;
  ASSERT_GT(r.z - r.x, 50.0f);
  ASSERT_LT(layout.soundX, r.x) << "the toggle lies left of its slider";
  ASSERT_TRUE(run.prepare(std::string("audio_") + frameName(GetParam()), windowSettings()));
  mousePlayer mouse(run);
  startGame(&mouse);
  ASSERT_TRUE(mouse.clickUntilNextPage(layout.settingsX, layout.settingsY, 60));
  ASSERT_EQ(mouse.lastPage, KELVO_PAGE_SETTINGMENU);
  ASSERT_TRUE(mouse.clickUntilNextPage(layout.audioX, layout.audioY, 60));
  ASSERT_EQ(mouse.lastPage, KELVO_PAGE_AUDIOOPTIONS);
  // The page at rest, so that only the knob can change the picture below.
  ASSERT_TRUE(run.waitInput(KELVO_PAGE_AUDIOOPTIONS, &mouse.at, 120)) << run.logNear(mouse.at);

  // The music slider (at one half) pressed at a quarter of its track,
  // dragged to four fifths, let go: the knob is seen to leave the middle
  // for four fifths. A page still coming in takes no input, so the drag is
  // made again until the knob has moved.
  const float y = (r.y + r.w) * 0.5f, from = r.x + (r.z - r.x) * 0.25f, to = r.x + (r.z - r.x) * 0.8f;
  const vec4 t = layout.track;
  const float middle = (t.x + t.z) * 0.5f, knob = t.x + (t.z - t.x) * (to - r.x) / (r.z - r.x);
  bool moved = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (!moved && std::chrono::steady_clock::now() < end) {
    screenPicture before;
    mouse.moveTo(r.x - 40, y);
    before.read();
    mouse.moveTo(from, y);
    mouse.press();
    mouse.drag(to - from, 0, 8, 20);
    sleepMs(80);
    mouse.release();
    mouse.moveTo(r.x - 40, y);
    // The game draws the knob's new place within a few frames.
    for (int look = 0; look < 20 && !moved; ++look) {
      sleepMs(100);
      screenPicture after;
      after.read();
      moved = after.differsFrom(before, mouse.window.x + middle, mouse.window.y + y) &&
              after.differsFrom(before, mouse.window.x + knob, mouse.window.y + y);
    }
  }
  if (!moved) xsessionSaveScreenshot(run.dir() + "/slider.png");
  ASSERT_TRUE(moved) << "the slider's knob never moved (" << run.dir() << "/slider.png)";

  // "Sound effects", then Back: each does what it says.
  mouse.click(layout.soundX, layout.soundY);
  mouse.click(layout.backX, layout.backY);
  EXPECT_TRUE(mouse.waitPage(KELVO_PAGE_SETTINGMENU, 30)) << "Back did not lead back";
  stutter.reset();
  xsessionSaveScreenshot(run.dir() + "/after_back.png");
  EXPECT_EQ(run.stop(), 0);
  // Kept for review: reading the saves back starts the game on the folder again.
  testWriteFile(run.dir() + "/played.log", run.log());

  const int music = e2eReadSaved(run.dir(), [] { return (int)std::lround(g_kelvoState.musicVolume * 100.0f); });
  const int sound = e2eReadSaved(run.dir(), [] { return g_kelvoState.soundOn ? 1 : 0; });
  EXPECT_NEAR(music, 80, 3) << "the music volume is not where the slider was let go";
  EXPECT_EQ(sound, 0) << "the click on \"Sound effects\" did not turn them off";
}

// ---- the clue -------------------------------------------------------------------------------

// The clue box as a player sees it. Covered, it is a light grey plate that
// says in white how to uncover it (rubbed spots show the dark plate below,
// still without the clue); uncovered, its clue is written on it in gold. So:
// gold writing, and no white writing left.
bool clueBoxUncovered(const xsessionWindow& window, const vec4& box) {
  std::vector<unsigned char> rgb;
  int width = 0, height = 0;
  if (!xsessionReadScreen(&rgb, &width, &height)) return false;
  const int x0 = std::max(0, window.x + (int)box.x), x1 = std::min(width, window.x + (int)box.z);
  const int y0 = std::max(0, window.y + (int)box.y), y1 = std::min(height, window.y + (int)box.w);
  int gold = 0, white = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const unsigned char* p = &rgb[((size_t)y * width + x) * 3];
      white += p[0] > 225 && p[1] > 225 && p[2] > 225;
      gold += p[0] > 200 && p[1] > 160 && p[1] < 225 && p[2] > 70 && p[2] < 160 && p[0] - p[2] > 80;
    }
  }
  return gold > 150 && white < 20;
}

TEST_P(MousePages, RubbingTheClueWithTheMouseUncoversIt) {
  const mouseClueLayout layout = mouseReadClueLayout(WIN_W, WIN_H, FIRST_STAGE);
  ASSERT_GE(layout.level, 0);
  const vec4 box = layout.box;
  ASSERT_GT(box.z - box.x, 100.0f);
  ASSERT_TRUE(run.prepare(std::string("clue_") + frameName(GetParam()), windowSettings()));
  mouseRoad road;
  ASSERT_TRUE(mouseLearnRoad(run.dir(), WIN_W, WIN_H, 1, &road));
  road.steps.pop_back();  // up to the level's start only
  mousePlayer mouse(run);
  startGame(&mouse);
  ASSERT_TRUE(mouse.playRoad(road));
  int moves = -1;
  ASSERT_TRUE(mouse.waitRest(layout.level, &moves, 120));
  xsessionFocus(mouse.window);
  xgameRun::key(XK_c);
  ASSERT_TRUE(mouse.waitPage(KELVO_PAGE_CLUE, 30));

  // "Rub the box to reveal the clue": pressed in it, then back and forth
  // across it, row after row, with the button held, in small steps as a
  // hand moves a mouse. How many strokes that takes depends on how many
  // frames the game draws meanwhile, so the screen says when to stop.
  const float left = box.x + 12, right = box.z - 12, top = box.y + 8, bottom = box.w - 8;
  mouse.moveTo(left, (top + bottom) * 0.5f);
  sleepMs(50);
  mouse.press();
  bool uncovered = false;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(180);
  for (int pass = 0; !uncovered && std::chrono::steady_clock::now() < end; ++pass) {
    const float y = top + (bottom - top) * (pass % 7) / 6.0f;
    const float x = pass % 2 == 0 ? right : left;
    int px = 0, py = 0;
    xsessionPointerPosition(&px, &py);
    const float dx = mouse.window.x + x - px, dy = mouse.window.y + y - py;
    const int steps = std::max(1, (int)(std::fabs(dx) / 14.0f));
    mouse.drag(dx, dy, steps, 12);
    if (pass % 2 == 1) uncovered = clueBoxUncovered(mouse.window, box);
  }
  mouse.release();
  stutter.reset();
  xsessionSaveScreenshot(run.dir() + "/rubbed.png");
  ASSERT_TRUE(uncovered) << "the box still looks covered (" << run.dir() << "/rubbed.png)";
  // The clue counts as seen once the last of its dust has faded: the box
  // then stays as it is from one look to the next.
  bool still = false;
  for (int look = 0; look < 300 && !still; ++look) {
    screenPicture a, b;
    a.read();
    sleepMs(300);
    b.read();
    still = !b.differsFrom(a, mouse.window.x + box.x + 20, mouse.window.y + (box.y + box.w) * 0.5f, 0.5) &&
            clueBoxUncovered(mouse.window, box);
  }
  EXPECT_TRUE(still) << "the uncovered box never came to rest";
  xgameRun::key(XK_Escape);
  EXPECT_TRUE(mouse.waitPage(KELVO_PAGE_GAME, 30));
  EXPECT_EQ(run.stop(), 0);
  testWriteFile(run.dir() + "/played.log", run.log());
  const int level = layout.level;
  EXPECT_EQ(e2eReadSaved(run.dir(), [level] { return g_currentProfile ? g_currentProfile->clueRevealed[level] : -1; }),
            1);
}

INSTANTIATE_TEST_SUITE_P(Frames, MousePages, ::testing::Bool(), caseName);

}  // namespace
