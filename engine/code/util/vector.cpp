#include "util/vector.h"

void initSinTable() {}
