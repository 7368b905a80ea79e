// Two one-shot operations over all three profiles: the grant, once per saved
// state, of the rewards of awards completed before awards paid tokens; and a
// developer fill of progress for trying the progress pages without playing.
#pragma once

// Grants every profile the rewards of its completed awards, tells the player
// and requests a save; nothing (no popup, no save) when there is nothing to give.
void kelvoCompensateAwards();
// Runs the grant when a saved state was read that has not had it, then marks
// the state as compensated either way.
void kelvoCompensateAwardsOnce(bool stateRead);
// Finished levels, scores, jewels and replays for every profile over the
// current profile's content pack. Reached only from tests: the host event that
// would ask for it does nothing in every build.
void kelvoDebugRandomProgress();
