// Frame pacing: the game never draws more frames than the display shows.
//
// The frame loop runs frames back to back and takes each frame's time step from
// the one before, whatever its length. Where the buffer swap waits for the
// display (vsync), that is all the pacing there is. Where it does not (a virtual
// X server, a driver or compositor with vsync off) the loop would draw as many
// frames as the machine allows, for nothing. So at the end of each frame, before
// the clock is read for the next time step, the frame that took less than one
// refresh interval waits out the rest: it sleeps most of it and spins the last
// half millisecond, because a sleep ends late by a varying amount.
//
// A refresh period starts where the last wait ended; a period that a wait ended
// is followed at once by the next, so sleeps that end late do not slow the rate.
//
// Nothing waits
//   - when the swap waited for the display itself: it lasted at least what was
//     left of the interval, and that was within the display's jitter;
//   - after a frame of the staged loading that uploaded a texture (or waited
//     for the next one's pixels), while the period lasts: loading goes on at
//     one texture per frame as fast as the machine goes, and the first frame
//     that loads nothing waits out the period (the fades measure their time
//     as before);
//   - when the settings file turns the cap off (benchmarks measure unpaced).
// While the window is minimised or hidden nothing is drawn and the frame waits
// for a window message instead, until the end of the period at the latest: the
// game goes on at the display's rate (its sound and time steps as with the focus
// lost) at almost no cost.
#pragma once

#include <cstdint>

// The part of the interval at the end of a wait that is spun rather than slept.
#define PLATFORM_PACE_SPIN_US 500

// At the end of every frame, before the clock is read for the time step.
void enginePlatformPaceFrame();
// The swap's start and end on the pacing clock (from enginePlatformSwapBuffers).
void enginePlatformNoteSwap(uint64_t startUs, uint64_t endUs);
// The frame uploaded a texture of the staged loading or waited for its pixels.
void enginePlatformMarkLoadingFrame();
// Forgets the period and the marks (engine pre-initialisation).
void enginePlatformResetPacing();
