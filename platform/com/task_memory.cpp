#include "platform/com/task_memory.h"

#include <cstdlib>

// A request of 0 bytes still gives a distinct block, as callers free every
// pointer they are handed.
void* CoTaskMemAlloc(size_t bytes) { return std::malloc(bytes ? bytes : 1); }

void CoTaskMemFree(void* p) { std::free(p); }
