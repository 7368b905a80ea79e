// The pointer record and touch gestures.
#pragma once

void touchReset();
void touchUpdate();
void touchTrackVelocity();
void touchDebugDraw();
