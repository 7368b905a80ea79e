// Named debug text lines drawn over the frame.
#pragma once

void debugTextInit();
void debugTextTick();
void debugTextDraw();
