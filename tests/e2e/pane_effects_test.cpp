// Where the board effects of a level land, in the whole game on the recording
// back end, at the screen shapes players use: as a level opens, its heroes
// gather out of motes that stay on the board and look nothing like the drops
// to collect; on the stage-complete page, the four panes replay their levels
// and each pane's exit effects (the flash and the sparkle ring) stay inside
// that pane, drawn at its scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "e2edriver.h"
#include "engine/engine.h"
#include "fx/particle.h"
#include "puzzle/pages/kelvoPages.h"
#include "puzzle/pages/kelvoPagesComplete.h"
#include "puzzle/pages/kelvoPagesStage.h"
#include "puzzle/rules/kelvoContent.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoMap.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoTextureIds_gen.h"
#include "puzzle/view/kelvoBoard.h"
#include "puzzle/view/kelvoHeader.h"
#include "puzzle/view/kelvoStage.h"
#include "render/rl.h"
#include "render/rlrecord.h"
#include "ui/ui.h"

namespace {

struct screenShape {
  int width, height;
};

std::string shapeName(const ::testing::TestParamInfo<screenShape>& info) {
  return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
}

// One quad of a recorded draw: the box its corners span on the screen and
// the part of it the scissor lets through (empty when none), in logical units.
struct drawnQuad {
  int texture;
  vec4 box, visible;
  float alpha;
};

vec4 intersect(const vec4& a, const vec4& b) {
  return vec4(std::max(a.x, b.x), std::max(a.y, b.y), std::min(a.z, b.z), std::min(a.w, b.w));
}
bool isEmpty(const vec4& r) { return r.z <= r.x || r.w <= r.y; }
bool inside(const vec4& r, const vec4& outer, float slack) {
  return r.x >= outer.x - slack && r.y >= outer.y - slack && r.z <= outer.z + slack && r.w <= outer.w + slack;
}
std::string str(const vec4& r) {
  std::ostringstream s;
  s << "(" << r.x << ", " << r.y << ", " << r.z << ", " << r.w << ")";
  return s.str();
}

// Records the draw calls of the next frame and returns its quads, with the
// scissor each was drawn under (the frame starts under the one left set).
std::vector<drawnQuad> recordFrame(e2eDriver& d) {
  vec4 scissor;
  d.inFrame([&] {
    scissor = g_rl.scissorRect;
    rlRecordClear();
  });
  const rlRenderTarget* target = rlGetDefaultRenderTarget();
  const float px = target->pixelsPerLogicalX, py = target->pixelsPerLogicalY;
  std::vector<drawnQuad> quads;
  for (const rlRecordedCall& c : rlRecordGetCalls()) {
    if (c.kind == RL_REC_SCISSOR) {
      scissor = vec4(c.f[0] / px, c.f[1] / py, c.f[2] / px, c.f[3] / py);
      continue;
    }
    if (c.kind != RL_REC_DRAW || c.vertices.empty() || c.numVertices < 3) continue;
    const int floats = c.a[0] / (int)sizeof(float);
    const bool colour = (c.vertexFormat & RL_VF_COLOUR) != 0;
    const int perShape = c.primitiveType == RL_PRIM_QUADS ? 4 : c.numVertices;
    for (int first = 0; first + perShape <= c.numVertices; first += perShape) {
      drawnQuad q{c.boundTextureIds[0], vec4(1e9f, 1e9f, -1e9f, -1e9f), vec4(), 0.0f};
      for (int v = first; v < first + perShape; ++v) {
        const float* p = &c.vertices[(size_t)v * floats];
        const vec3 at = c.modelView.transformPoint(vec3(p[0], p[1], 0.0f));
        q.box = vec4(std::min(q.box.x, at.x), std::min(q.box.y, at.y), std::max(q.box.z, at.x),
                     std::max(q.box.w, at.y));
        q.alpha = std::max(q.alpha, colour ? p[floats - 1] : 1.0f);
      }
      q.visible = intersect(q.box, scissor);
      quads.push_back(q);
    }
  }
  return quads;
}

// The rectangle of a game's cells on the screen, as last laid out.
vec4 boardCells(const kelvoGame* game) {
  const kelvoMap* map = game->getMap();
  vec4 first, last;
  game->getCellRect(0, 0, &first, KELVOBOARD_RECT_CELL);
  game->getCellRect(map->getWidth() - 1, map->getHeight() - 1, &last, KELVOBOARD_RECT_CELL);
  return vec4(first.x, first.y, last.z, last.w);
}

bool driftLeft() {
  for (const particleBurst& b : g_particleBursts)
    if (b.kind == PARTICLE_KIND_DRIFT) return true;
  return false;
}

class PaneEffects : public ::testing::TestWithParam<screenShape> {
 protected:
  void SetUp() override {
    e2eOptions options;
    options.width = GetParam().width;
    options.height = GetParam().height;
    ASSERT_TRUE(d.startOnMainMenu(options));
  }

  // Runs frames until `done` holds, checking each frame's picture of the
  // opening level: nothing is drawn with the hero's drop (the collectable's
  // shape and colour), and every mote lies on a board.
  void checkOpening(const char* what, const std::function<bool()>& done) {
    int frames = 0, motes = 0;
    while (!done() && frames < 60 * 20) {
      const std::vector<drawnQuad> quads = recordFrame(d);
      ++frames;
      const float header = g_kelvoHud.headerCurrent;
      for (const drawnQuad& q : quads) {
        if (isEmpty(q.visible) || q.alpha <= 0.0f) continue;
        EXPECT_NE(q.texture, KELVOTEX_HERO_DROP_DOWN) << what << ": a drop drawn at " << str(q.visible);
        EXPECT_NE(q.texture, KELVOTEX_HERO_DROP_DOWN_GREY) << what << ": a drop drawn at " << str(q.visible);
        if (q.texture != KELVOTEX_GLOW || q.visible.w <= header) continue;
        bool onBoard = false;
        for (int pane = 0; pane < 4; ++pane)
          onBoard = onBoard || inside(q.visible, boardCells(kelvoGetGame(pane)), 1.0f);
        EXPECT_TRUE(onBoard) << what << ": a glow off the board at " << str(q.visible);
        ++motes;
      }
      if (HasFailure()) return;
    }
    EXPECT_TRUE(done()) << what;
    EXPECT_GT(motes, 0) << what << ": the heroes gather out of motes";
  }

  e2eDriver d;
};

TEST_P(PaneEffects, OpeningLevelsDrawNoDropsAndStageExitsStayInTheirPanes) {
  const int stage = E2E_FIRST_STAGE;
  // A first visit flies into the first level with the stage's intro. The
  // main menu's drifting motes are cleared: every glow drawn from here is
  // the level's.
  d.inFrame([] {
    particleClearAll();
    g_currentProfile->currentTier = E2E_FIRST_TIER;
    kelvoGoToStage(E2E_FIRST_STAGE, 1.3f);
  });
  checkOpening("the stage's first level", [] {
    return uiGetCurrentPage() == KELVO_PAGE_GAME && e2eCurrentGame()->getState() == KELVOGAME_STATE_PLAYING;
  });
  if (HasFailure()) return;

  // A level opened from the stage page.
  d.inFrame([] { kelvoLeaveLevelPage(); });
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_STAGE, 10));
  ASSERT_TRUE(d.waitUntil([] { return !driftLeft(); }, 10, "the menu's motes to go"));
  ASSERT_TRUE(d.click(KELVO_STAGE_PAGE_FIRST_PANE_BUTTON));
  checkOpening("a level opened from the stage", [] {
    return uiGetCurrentPage() == KELVO_PAGE_GAME && e2eCurrentGame()->getState() == KELVOGAME_STATE_PLAYING;
  });
  if (HasFailure()) return;

  // The other panes were finished before, with best runs to replay; this
  // level solves the stage.
  d.inFrame([stage] { e2eWinOtherPanesWithReplays(stage); });
  ASSERT_TRUE(d.playSolution());
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_LEVELCOMPLETE, 30));
  ASSERT_TRUE(d.click(KELVO_COMPLETE_BUTTON_CONTINUE));
  ASSERT_TRUE(d.waitUntil([] { return uiGetCurrentPage() == KELVO_PAGE_STAGECOMPLETE; }, 10, "page 4"));

  // Every frame until the replays are over and their effects faded: each
  // glow, flash or ring drawn below the header lies inside one pane.
  bool ended[4] = {};
  float allEndedAt = -1.0f;
  int effects = 0;
  for (int frame = 0; frame < 60 * 60 && (allEndedAt < 0.0f || d.simSeconds() < allEndedAt + 2.0f); ++frame) {
    const std::vector<drawnQuad> quads = recordFrame(d);
    const float header = g_kelvoHud.headerCurrent;
    for (const drawnQuad& q : quads) {
      if (isEmpty(q.visible) || q.alpha <= 0.0f || q.visible.w <= header) continue;
      if (q.texture != KELVOTEX_GLOW && q.texture != KELVOTEX_CIRCLE && q.texture != KELVOTEX_SMOKE) continue;
      bool inPane = false;
      for (int pane = 0; pane < 4; ++pane) inPane = inPane || inside(q.visible, kelvoGetGame(pane)->boardRect, 1.0f);
      EXPECT_TRUE(inPane) << "an effect drawn outside the panes at " << str(q.visible) << " (texture " << q.texture
                          << ", page time " << g_pageTimer << ")";
      ++effects;
    }
    if (HasFailure()) return;
    bool all = true;
    for (int pane = 0; pane < 4; ++pane) {
      ended[pane] = ended[pane] || kelvoGetGame(pane)->isWon();
      all = all && ended[pane];
    }
    if (all && allEndedAt < 0.0f) allEndedAt = d.simSeconds();
  }
  EXPECT_TRUE(ended[1]) << "the replay of pane 1, whose effects share the screen layer's bit";
  EXPECT_GT(effects, 0) << "the replays end with their effects";
  EXPECT_EQ(d.stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Shapes, PaneEffects,
                         ::testing::Values(screenShape{1024, 768}, screenShape{1280, 720}, screenShape{1920, 1080}),
                         shapeName);

}  // namespace
