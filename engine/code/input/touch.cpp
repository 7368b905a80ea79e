#include "input/touch.h"

void touchReset() {}
void touchUpdate() {}
void touchTrackVelocity() {}
void touchDebugDraw() {}
