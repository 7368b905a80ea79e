// The game's default key and pad bindings: 22 game actions, of which 0..7 are
// the engine's own and are forwarded onto game actions.
#pragma once

#define KELVO_NUM_ENGINE_ACTIONS 8

// Clears every action and binds the defaults; run at game initialisation and
// when the platform reports control scheme 5 or 6.
void kelvoBindDefaultKeys();
