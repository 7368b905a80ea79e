/*
 * Drives a kelvoGame without a player: it loads a level from text, runs fixed-length frames and
 * steps until nothing is left to resolve. kelvoRunFrame is the one step that every runner here
 * goes through. kelvoRunIsSettled is the stop test used by kelvoRunUntilSettled and kelvoRunMove,
 * and each of those is capped at a frame count taken from seconds divided by dt. The file also
 * parses "slot:direction" move text and writes the map and its objects out as text.
 */
#include "puzzle/rules/kelvoGameRun.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <istream>

#include "engine/engine.h"
#include "puzzle/rules/kelvoTiles.h"

bool kelvoRunLoadRecord(int level, const char* text, int flags, const char** reason) {
  // An out-of-range level or null text fails before the stored map is touched; later failures come
  // from the map's own loader after it has been reset.
  if (level < 0 || level >= KELVO_NUM_LEVELS || !text) return false;
  kelvoMap& map = g_levelMaps[level];
  map.allocTiles();
  map.reset();
  memstreambuf buffer(text, strlen(text));
  std::istream stream(&buffer);
  if (!map.loadMapFromStream(stream, reason)) return false;
  map.flags = flags;
  map.linkedLevel = -1;
  map.countCrystals();
  return true;
}

void kelvoRunFrame(kelvoGame* game, float dt, bool inputAllowed, bool demo, bool replay) {
  // The current game is set before ticking so the rules act on this game, and dt is pushed around
  // the tick so that engineGetDeltaSecs inside the rules returns it.
  kelvoSetCurrentGame(game);
  enginePushDeltaSecs(dt);
  game->tick(inputAllowed, demo, replay);
  enginePopDeltaSecs();
}

bool kelvoRunIsSettled(const kelvoGame* game) {
  const int state = game->state;
  if (state == KELVOGAME_STATE_START || state == KELVOGAME_STATE_INTRO || state == KELVOGAME_STATE_TAVRIN ||
      state == KELVOGAME_STATE_LIGHTSHOW) {
    return false;
  }
  // A running exit timer means the level is still finishing, so the game is not settled yet.
  if (game->exitTimer > 0.0f) return false;
  // A move given in a frame too short for a step is taken by a later one.
  if (game->hasPendingInput()) return false;
  // A conveyor that was used shifts its line on the next update.
  if (game->hasConveyors) {
    for (const auto& row : game->conveyors) {
      for (const kelvoConveyorCell& cell : row) {
        if (cell.triggered) return false;
      }
    }
  }
  // Inactive or out objects are ignored, and a portal hop or a match still pending blocks
  // settling. A moving object whose step is zero counts as still.
  for (int i = 0; i < game->numMovableObjs; ++i) {
    const kelvoMovableObj& o = game->movableObjs[i];
    if (!o.active || (o.flags & KELVOOBJFLAG_OUT)) continue;
    if (o.portalTimer > 0.0f || (o.flags & KELVOOBJFLAG_MATCHED)) return false;
    if (!o.moving || (o.dx == 0 && o.dy == 0)) continue;
    // A ghost only goes as far as heroes go: without budget it waits.
    if (g_tileTypes.hasFlag(o.type, KELVOTILEFLAG_GHOST) && o.ghostBudget <= 0.0f) continue;
    return false;
  }
  return true;
}

bool kelvoRunStartLevel(kelvoGame* game, int level, int stage, float dt) {
  kelvoSetCurrentGame(game);
  game->setupLevel(false, level, stage, KELVOGAME_PLAY_SLOT, -1);
  game->startLevel(0.0f);
  // Still being in setup after startLevel means the level did not start, so no frames are run.
  if (game->state == KELVOGAME_STATE_SETUP) return false;
  // The cap is truncated seconds over dt plus one, so there is always at least one frame; for
  // example 2 seconds at dt 0.5 gives 4 + 1 = 5 frames.
  const int maxFrames = static_cast<int>(KELVO_RUN_MAX_INTRO_SECONDS / dt) + 1;
  for (int frame = 0; frame < maxFrames && game->isBeforePlay(); ++frame) kelvoRunFrame(game, dt, true, false, false);
  return !game->isBeforePlay();
}

int kelvoRunUntilSettled(kelvoGame* game, float dt, bool replay, float maxSeconds) {
  const int maxFrames = static_cast<int>(maxSeconds / dt) + 1;
  int frames = 0;
  while (frames < maxFrames && !kelvoRunIsSettled(game)) {
    // In replay, live input is refused and the replay flag is passed on to the tick.
    kelvoRunFrame(game, dt, !replay, false, replay);
    ++frames;
  }
  return frames;
}

int kelvoRunMove(kelvoGame* game, int heroSlot, int direction, float dt, float maxSeconds) {
  game->forceMove(heroSlot, direction);
  kelvoRunFrame(game, dt, true, false, false);
  // The count includes the frame that took the forced move.
  return 1 + kelvoRunUntilSettled(game, dt, false, maxSeconds);
}

bool kelvoRunParseMove(const char* text, int* heroSlot, int* direction) {
  // Exactly three characters are accepted, a digit, a colon and a letter of either case; "1:l"
  // gives slot 1 and direction 3, the index of L in "URDL".
  if (!text || !isdigit(static_cast<unsigned char>(text[0])) || text[1] != ':' || !text[2] || text[3]) return false;
  static const char DIRS[] = "URDL";
  int slot = text[0] - '0';
  char d = static_cast<char>(toupper(static_cast<unsigned char>(text[2])));
  for (int i = 0; i < 4; ++i) {
    if (DIRS[i] == d && slot < KELVOGAME_MAX_HERO_SLOTS) {
      *heroSlot = slot;
      *direction = i;
      return true;
    }
  }
  return false;
}

const char* kelvoRunStateName(int state) {
  static const char* NAMES[] = {"setup", "intro", "playing", "failed", "complete",
                                "lightshow", "finished", "keepsake", "start"};
  // Names are looked up by state value, which relies on states 0 through KELVOGAME_STATE_START
  // following the order of this array.
  return state >= 0 && state <= KELVOGAME_STATE_START ? NAMES[state] : "unknown";
}

std::string kelvoRunDescribe(const kelvoGame* game) {
  std::string out;
  char line[160];
  const kelvoMap* map = game->getMap();
  for (int layer = 0; layer < map->getNumLayers(); ++layer) {
    snprintf(line, sizeof(line), "layer %d\n", layer);
    out += line;
    for (int y = 0; y < map->getHeight(); ++y) {
      for (int x = 0; x < map->getWidth(); ++x) {
        // Each tile code is padded to four columns so the rows line up.
        snprintf(line, sizeof(line), "%4d", map->getTile(x, y, layer));
        out += line;
      }
      out += "\n";
    }
  }
  for (int i = 0; i < game->numMovableObjs; ++i) {
    const kelvoMovableObj& o = game->movableObjs[i];
    snprintf(line, sizeof(line), "object %d %s at %d,%d layer %d%s%s%s%s\n", i, g_tileTypes.getRow(o.type).getCode(),
             o.x, o.y, o.layer, o.active ? "" : " inactive", (o.flags & KELVOOBJFLAG_OUT) ? " out" : "",
             (o.flags & KELVOOBJFLAG_GOLD) ? " gold" : "", o.moving ? " moving" : "");
    out += line;
  }
  snprintf(line, sizeof(line), "state %s moves %d message %d heroes %d jewel %d\n", kelvoRunStateName(game->state),
           game->numMoves, game->messageId, game->heroesInPlay, game->jewelState);
  out += line;
  return out;
}
