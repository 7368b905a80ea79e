// Draw state on the main menu, read from the recording renderer: the header
// strip is drawn opaque, and whatever a page draws after it must not inherit
// that (a soft-edged picture drawn unblended shows its whole rectangle).
#include <gtest/gtest.h>

#include "e2edriver.h"
#include "puzzle/pages/kelvoPages.h"
#include "render/rlrecord.h"
#include "ui/ui.h"

TEST(MenuDrawing, TheLogoIsBlendedOverTheScenery) {
  e2eDriver d;
  ASSERT_TRUE(d.start(e2eOptions()));
  ASSERT_TRUE(d.waitPage(KELVO_PAGE_MAINMENU, 120.0f));
  d.stepSeconds(2.0f);
  rlRecordClear();
  d.step(1);
  // The edition's logo is texture 11.
  int logoDraws = 0;
  for (const rlRecordedCall& c : rlRecordGetCalls()) {
    if (c.numVertices <= 0 || c.boundTextureIds[0] != 11) continue;
    ++logoDraws;
    EXPECT_EQ(c.blendMode, 2) << "the logo is drawn without alpha blending";
  }
  EXPECT_EQ(logoDraws, 1);
}
