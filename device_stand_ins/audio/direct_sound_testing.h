#pragma once
// Faults injected into the DirectSound stand-in and what it was asked to
// do, for tests. What the buffers played is read back from their endpoint
// (null_audio::Rendered on the null back-end).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "device_stand_ins/audio/direct_sound.h"

namespace direct_sound_testing {

struct Faults {
  HRESULT create = S_OK;            // DirectSoundCreate8 fails with this
  bool refuseTruePosition = false;  // buffers asking DSBCAPS_TRUEPLAYPOSITION are refused (DSERR_INVALIDPARAM)
  int lockFailures = 0;             // the next n Lock calls fail
  HRESULT lockError = DSERR_BUFFERLOST;
  bool deviceLost = false;  // every buffer call answers DSERR_BUFFERLOST
};

struct Call {
  std::string name;           // "DirectSoundCreate8", "SetCooperativeLevel", "CreateSoundBuffer", "SetFormat", ...
  std::vector<int64_t> args;  // the call's numeric arguments in order
  HRESULT result;
};

// Of each name the last kCallsKept calls are kept, so a long run's
// records stay bounded; CallCount counts them all.
inline constexpr size_t kCallsKept = 1024;

// Forgets the faults and the calls.
void Reset();
void SetFaults(const Faults& faults);
// The kept calls of every name, in the order they were made.
std::vector<Call> Calls();
// The kept calls of one name, oldest first.
std::vector<Call> Calls(const std::string& name);
// The calls of one name since the last reset.
uint64_t CallCount(const std::string& name);
// Buffers whose feeder thread runs now.
int PlayingBuffers();

}  // namespace direct_sound_testing
