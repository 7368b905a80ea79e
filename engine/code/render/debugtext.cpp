#include "render/debugtext.h"

void debugTextInit() {}
void debugTextTick() {}
void debugTextDraw() {}
