/*
 * Passes once the resize header compiles and the test links.
 */
#include <gtest/gtest.h>
#include "primitives/resize/resize_with_shift.h"
TEST(ResizeSmoke, Builds) { SUCCEED(); }
