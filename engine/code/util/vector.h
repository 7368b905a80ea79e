// Vector, rectangle and scalar maths.
#pragma once

void initSinTable();
