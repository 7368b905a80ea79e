/*
 * Keeps up to five whole-game copies in a ring. savePending copies the current game into pending
 * when a move begins, push files that copy into the slot at head once the move has counted, and
 * undo steps head back, swaps that slot in as the current game and plays effects that compare the
 * restored game with the one it replaced. There is a single pending copy, so each push files
 * whatever savePending or the last undo left there.
 */
#include "puzzle/rules/kelvoUndo.h"

#include "fx/particle.h"
#include "puzzle/rules/kelvoProgress.h"
#include "puzzle/rules/kelvoQueries.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/rules/kelvoState.h"
#include "puzzle/rules/kelvoTextureIds_gen.h"
#include "puzzle/rules/kelvoTiles.h"

kelvoUndoStack g_undoStack;

kelvoUndoStack::kelvoUndoStack() : head(0), count(0) { clear(); }

kelvoUndoStack::~kelvoUndoStack() {}

void kelvoUndoStack::clear() {
  count = 0;
  head = 0;
}

void kelvoUndoStack::savePending() { pending = *kelvoGetCurrentGame(); }

void kelvoUndoStack::push() {
  snapshots[head] = pending;
  // count saturates at the depth: on the sixth push the oldest slot is overwritten and count stays
  // 5, so at most five undos can follow one another.
  count = count + 1 < KELVO_UNDO_DEPTH ? count + 1 : KELVO_UNDO_DEPTH;
  head = (head + 1) % KELVO_UNDO_DEPTH;
}

void kelvoUndoStack::undo() {
  if (count == 0) return;
  kelvoGame* game = kelvoGetCurrentGame();
  // Adding the depth before the modulo keeps the index non-negative, e.g. head 0 becomes (0 + 5 -
  // 1) % 5 = 4, the slot written last.
  head = (head + KELVO_UNDO_DEPTH - 1) % KELVO_UNDO_DEPTH;
  // pending now holds the game as it stood before the undo; playUndoEffects compares against it,
  // and a push without a new savePending would file this state.
  pending = *game;
  *game = snapshots[head];
  --count;
  // The profile is not part of the snapshot: a jewel picked up since stays won.
  game->keepWonJewel();
  game->playUndoEffects(pending);
}

bool kelvoUndoStack::canUndo() const {
  // Besides an empty ring, undo is refused while the exit transition runs.
  return isFeatureOn() && count >= 1 && !kelvoGetCurrentGame()->isExitTransitionRunning();
}

// ===========================================================================
// Undo effects
// ===========================================================================

void kelvoGame::playUndoEffects(const kelvoGame& before) {
  kelvoFxClearAll();
  kelvoDropletsClearBursts();
  if (kelvoLevelHasJewel(levelId, stage)) jewelTimer = 0.0f;
  for (int y = 0; y < currentMap.getHeight(); ++y) {
    for (int x = 0; x < currentMap.getWidth(); ++x) {
      // About one cell in three is skipped at random, so the sparkles never cover the whole board.
      if (engineRandom() % 3 == 0) continue;
      int t = getTileAt(x, y);
      // Cells with code 0, background cells and tiles with the WRAP flag get no sparkle.
      if (t == 0 || t == KELVOOBJ_BACKGROUND || g_tileTypes.hasFlag(t, KELVOTILEFLAG_WRAP)) continue;
      const int id = spawnSparkle(x + 0.5f, y + 0.5f, 0.5f, true, 0.5f + random01() * 0.5f,
                                  vec4(1.0f, 1.0f, 1.0f, random01()), 0.5f);
      // Each glow peaks at a moment of its own, whatever its lifetime, so the
      // board twinkles instead of swelling and fading as one.
      particleSetFade(id, 0.1f + random01() * 0.3f);
    }
  }
  const int layerBits = getBoardLayerBits();
  for (int i = 0; i < numMovableObjs; ++i) {
    kelvoMovableObj& o = movableObjs[i];
    if (!o.active || isObjOut(&o)) continue;
    o.recoil = 0.0f;
    // Objects that did not exist in the game before the undo only get the recoil reset.
    if (i >= before.numMovableObjs) continue;
    const kelvoMovableObj& p = before.movableObjs[i];
    // Smoke and a ring mark each object that was inactive or out before the undo, or that stood on
    // another cell.
    if (!p.active || (p.flags & KELVOOBJFLAG_OUT) || p.x != o.x || p.y != o.y) {
      // Effects are placed in base-cell pixels at the cell centre, not in the current board
      // layout.
      float px = (o.x + 0.5f) * getBaseCellWidth(), py = (o.y + 0.5f) * getBaseCellHeight();
      kelvoFxBurst(KELVOTEX_SMOKE, px, py, vec4(1.0f, 1.0f, 1.0f, 0.7f), 1.0f, layerBits);
      kelvoFxRing(KELVOTEX_GLOW, px, py, vec4(0.8f, 0.8f, 1.0f, 0.6f), getBaseCellWidth(), 50, 0.0f, layerBits);
    }
  }
  kelvoCameraPulse(0.4f, -0.1f, 0);
}
