// Built only for its precompiled header, which every test file reuses.
#include <gtest/gtest.h>
