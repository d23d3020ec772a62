#pragma once
// In-place replacement inside a caller's text buffer.
#include <cstdint>

#include "platform/base/types.h"

// Replaces every occurrence of find in the first `length` units of buffer
// (-1: the whole text), searched without regard to case, left to right and
// not overlapping, by replace; the text after those units follows the
// result. The buffer must have room for the grown text and its terminating
// zero. An empty or null find replaces nothing. Returns buffer.
OLECHAR* ReplaceInString(OLECHAR* buffer, const OLECHAR* find, const OLECHAR* replace, int32_t length);
