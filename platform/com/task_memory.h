#pragma once
// The task allocator: memory one side allocates and the other frees (formats
// and identifiers handed out by the audio endpoints).
#include <cstddef>

void* CoTaskMemAlloc(size_t bytes);
// A null pointer is ignored.
void CoTaskMemFree(void* p);
