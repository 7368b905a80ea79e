// Switches and lanterns: one switch state shared by every switch block of a
// level, and lanterns that heroes and ghosts recolour while it is on.
#include "engine/engine.h"
#include "puzzle/rules/kelvoAwardIds_gen.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/rules/kelvoSoundIds_gen.h"
#include "puzzle/rules/kelvoTiles.h"

// Lantern tile codes that lightLanternsNear writes into layer 0: gold for a gold hero, blue for
// any other hero, red for a ghost.
enum {
  SWITCH_LANTERN_GOLD = 112,
  SWITCH_LANTERN_BLUE = 113,
  SWITCH_LANTERN_RED = 114,
};

// Cell animation kinds of lanterns and switch blocks.
enum {
  // Animation kinds passed to setCellAnimKind for switch blocks and lanterns.
  SWITCH_ANIM_BLOCK_OFF = 0,
  SWITCH_ANIM_LANTERN_CHANGED = 8,
  SWITCH_ANIM_LANTERN_OFF = 9,
  SWITCH_ANIM_LANTERN_ON = 10,
  SWITCH_ANIM_LANTERN_FLICKER = 11,
  SWITCH_ANIM_BLOCK_ON = 19,
};

static inline bool switchIsLantern(int code) { return g_tileTypes.hasFlag(code, KELVOTILEFLAG_LANTERN); }

void kelvoGame::setSwitchState(bool on, bool immediate) {
  // An immediate call plays no sound, gives no award and relights no lanterns. A gradual call acts
  // only on a real change of state, and it relights lanterns only when the switch turns on. The
  // restyling loop below runs in every case.
  bool turnedOn = false;
  // 1, 2.
  if (immediate) {
    switchOn = on;
    switchTimer = 0.0f;
    if (on) {
      // Fade and glow jump straight to full when the switch is set on at once.
      switchFade = 1.0f;
      switchGlow = 1.0f;
    }
    randomiseLanternPhases();
  } else if (on != switchOn) {
    switchOn = on;
    switchTimer = 1.0f;
    if (!on) {
      playSound(KELVOSND_BATTERY_OFF);
    } else {
      randomiseLanternPhases();
      if (isLivePlay()) awardIncrement(KELVOAWARD_KT_ELECTRICIAN);
      playSound(KELVOSND_BATTERY_ON);
      turnedOn = true;
    }
  }
  // 3. Restyle the blocks and lanterns.
  for (int layer = 0; layer < currentMap.getNumLayers(); ++layer) {
    for (int y = 0; y < currentMap.getHeight(); ++y) {
      for (int x = 0; x < currentMap.getWidth(); ++x) {
        const int t = currentMap.getTile(x, y, layer);
        // Block tiles are swapped in whichever layer holds them, so tiles on every layer match
        // switchOn afterwards.
        if (t == KELVOOBJ_SWITCH_ON && !switchOn) {
          currentMap.setTile(x, y, layer, KELVOOBJ_SWITCH_OFF);
          setCellAnimKind(x, y, SWITCH_ANIM_BLOCK_OFF);
        } else if (t == KELVOOBJ_SWITCH_OFF && switchOn) {
          currentMap.setTile(x, y, layer, KELVOOBJ_SWITCH_ON);
          setCellAnimKind(x, y, SWITCH_ANIM_BLOCK_ON);
          cellPhase[y][x] = 0.0f;
        } else if (switchIsLantern(t)) {
          if (!switchOn) {
            setCellAnimKind(x, y, SWITCH_ANIM_LANTERN_OFF);
            cellPhase[y][x] = 1.0f + random01();
          } else {
            // When the switch is turned on gradually, about one lantern in ten starts with a
            // flicker.
            const bool flicker = !immediate && engineRandom() % 10 == 0;
            setCellAnimKind(x, y, flicker ? SWITCH_ANIM_LANTERN_FLICKER : SWITCH_ANIM_LANTERN_ON);
          }
          initCellAnim(x, y, false, false);
        }
      }
    }
  }
  // 4.
  if (turnedOn) lightLanternsByHeroes();
}

bool kelvoGame::lightLanternsNear(kelvoMovableObj* obj) {
  // Lanterns change only while the switch is on and the level is being played or has failed.
  if (!switchOn || (state != KELVOGAME_STATE_PLAYING && state != KELVOGAME_STATE_FAILED)) return false;
  const bool hero = obj->type == KELVOOBJ_HERO;
  const bool ghost = obj->type == KELVOOBJ_GHOST;
  const bool gold = (obj->flags & KELVOOBJFLAG_GOLD) != 0;
  // A ghost is checked both at its cell and at its destination, and a hero only at its cell.
  const int passes = ghost ? 2 : 1;
  static const int AROUND[4][2] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}};
  for (int pass = 0; pass < passes; ++pass) {
    const int cx = pass == 0 ? obj->x : obj->destX;
    const int cy = pass == 0 ? obj->y : obj->destY;
    bool changed = false;
    for (const auto& step : AROUND) {
      int nx = cx + step[0], ny = cy + step[1];
      // Neighbours are found across wrap borders.
      currentMap.findWrapExit(nx, ny, step[0], step[1]);
      const int code = currentMap.getTileAt(nx, ny);
      if (!switchIsLantern(code)) continue;
      int colour = -1;
      // Only a lantern of a different colour is changed; a plain hero beside a blue lantern
      // changes nothing.
      if (hero && !gold && code != SWITCH_LANTERN_BLUE) colour = SWITCH_LANTERN_BLUE;
      else if (hero && gold && code != SWITCH_LANTERN_GOLD) colour = SWITCH_LANTERN_GOLD;
      else if (ghost && code != SWITCH_LANTERN_RED) colour = SWITCH_LANTERN_RED;
      if (colour < 0) continue;
      currentMap.setTile(nx, ny, 0, colour);
      // Layer 1 at the lantern's cell is cleared along with the recolouring.
      currentMap.setTile(nx, ny, 1, 0);
      setCellAnimKind(nx, ny, SWITCH_ANIM_LANTERN_CHANGED);
      initCellAnim(nx, ny, false, false);
      if (isLivePlay()) awardIncrement(KELVOAWARD_KT_PUNCHLINE);
      changed = true;
    }
    // Several lanterns changing within a few frames make one sound and one
    // completion test.
    if (changed && lanternCooldown <= 0.0f) {
      const bool complete = checkLevelComplete();
      // One of two sounds is picked at random.
      playSound((engineRandom() & 1) ? 49 : 48);
      lanternCooldown = 0.05f;
      return complete;
    }
  }
  return false;
}

void kelvoGame::lightLanternsByHeroes() {
  for (int s = 0; s < numHeroSlots; ++s) {
    kelvoMovableObj* hero = getHeroObj(s);
    // Heroes that are inactive or out are skipped.
    if (hero && hero->active && !isObjOut(hero)) lightLanternsNear(hero);
  }
}

// Only layer 0 is scanned, so lanterns and switch blocks on other layers keep their phases.
void kelvoGame::randomiseLanternPhases() {
  for (int y = 0; y < currentMap.getHeight(); ++y) {
    for (int x = 0; x < currentMap.getWidth(); ++x) {
      const int t = currentMap.getTile(x, y, 0);
      if (switchIsLantern(t) || t == KELVOOBJ_SWITCH_OFF || t == KELVOOBJ_SWITCH_ON) cellPhase[y][x] = random01();
    }
  }
}
