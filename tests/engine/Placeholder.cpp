/*
 * Holds a single test that succeeds without calling the engine.
 */
#include <gtest/gtest.h>
TEST(EnginePlaceholder, Builds) { SUCCEED(); }
