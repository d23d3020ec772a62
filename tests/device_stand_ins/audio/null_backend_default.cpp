// These tests describe their devices on the null audio back-end: a sound
// card on the machine must not take its place (unless the variable says so).
#include <cstdlib>

namespace {

const bool kNullBackend = [] { return ::setenv("ZT_AUDIO_BACKEND", "null", 0) == 0; }();

}  // namespace
