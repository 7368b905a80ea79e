// The game's side of the services the puzzle rules import (see
// rules/kelvoServices.h): sounds and music through the audio module, bursts
// and rings through the particle module, the interface scale from the header.
// The camera, header, droplet, award, store-setting and news services are
// defined by their own modules under the names the rules call.
#include <cmath>

#include "audio/audio.h"
#include "fx/particle.h"
#include "puzzle/app/kelvoAudioTables.h"
#include "puzzle/rules/kelvoGame.h"
#include "puzzle/rules/kelvoServices.h"
#include "puzzle/view/kelvoHeader.h"

// Each game module keeps its own state; nothing is held here between calls.
void kelvoServicesReset() {}

// ---- sound and music --------------------------------------------------------

void kelvoPlayGameSound(int sound, float volume) {
  if (sound < 0 || sound >= KELVO_NUM_SOUNDS) return;
  // The audio module multiplies by the row's table volume, read at load time.
  audioPlaySoundVolume(sound, AUDIO_CHANNEL_EFFECTS, false, volume);
}

void kelvoFadeToMusicTrack(int track, bool loop, float fadeOut, float delay, float fadeIn) {
  if (track < 0 || track >= KELVO_NUM_MUSIC_TRACKS) return;
  audioFadeToMusic(track, loop, fadeOut, delay, fadeIn);
}

// ---- particles --------------------------------------------------------------

#define SERVICES_BURST_TIME 0.6f
#define SERVICES_RING_TIME 0.8f
#define SERVICES_DEG_TO_RAD 0.017453292f

// Board bursts live in board space and age with the game's time step; a burst
// on the screen layer is placed in screen units. The screen layer's bit is
// also the board bit of the game of display mode 1 (a stage pane), whose
// bursts come marked as board ones: only an unmarked burst is the screen's.
static uint32_t servicesBurstFlags(int layerBits) {
  const uint32_t bits = static_cast<uint32_t>(layerBits);
  const bool screen = (bits & PARTICLE_FLAG_SCREEN_LAYER) && !(bits & PARTICLE_FLAG_BOARD);
  return screen ? bits : (bits | PARTICLE_FLAG_BOARD);
}

void kelvoFxBurst(int texture, float x, float y, const vec4& colour, float size, int layerBits) {
  const uint32_t flags = servicesBurstFlags(layerBits);
  // On the board the size counts cells; on the screen layer it is in units.
  const float unit = (flags & PARTICLE_FLAG_BOARD) ? kelvoGame::getBaseCellWidth() * size : size;
  const vec2 at(x, y);
  const int id =
      particleNewSpriteRotating(texture, &at, SERVICES_BURST_TIME, unit * 0.5f, unit * 1.5f, &colour, flags, 0.0f, 0.0f);
  particleSetFade(id, SERVICES_BURST_TIME * 0.33f);
}

void kelvoFxRing(int texture, float x, float y, const vec4& colour, float radius, int count, float startAngle,
                 int layerBits) {
  const uint32_t flags = servicesBurstFlags(layerBits);
  const float cell = kelvoGame::getBaseCellWidth();
  const vec2 at(x, y);
  const int id = particleNewRing(texture, count, &at, SERVICES_RING_TIME, cell * 0.4f, cell * 0.1f,
                                 radius / SERVICES_RING_TIME, 0.0f, &colour, flags);
  particleBurst* b = particleGetBurst(id);
  if (!b || startAngle == 0.0f) return;
  // The ring emitter always starts straight up; turn the whole ring instead.
  const float s = std::sin(startAngle * SERVICES_DEG_TO_RAD), c = std::cos(startAngle * SERVICES_DEG_TO_RAD);
  for (int i = 0; i < b->count; ++i) {
    particle& p = b->particles[i];
    const vec2 v = p.velocity;
    p.velocity = vec2(v.x * c - v.y * s, v.x * s + v.y * c);
    p.position = at + p.velocity * 0.1f;
  }
}

void kelvoFxClearAll() { particleClearAll(); }

// ---- interface --------------------------------------------------------------

float kelvoUiGetScale() { return kelvoHudScale(); }

// The level page's restart button (kelvoUiIsLevelPageButtonHighlighted and
// kelvoUiGetLevelPageButtonRect) answers with that page, pages/kelvoPagesGame.cpp.

