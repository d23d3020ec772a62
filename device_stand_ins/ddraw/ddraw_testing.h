#pragma once
// Test hooks of the DirectDraw stand-in: live objects and surfaces, locks,
// the last cooperative level, and calls made to fail.
#include <vector>

#include "device_stand_ins/ddraw/ddraw.h"

namespace ddraw_test {

struct SurfaceInfo {
  DWORD width = 0;
  DWORD height = 0;
  LONG pitch = 0;
  bool locked = false;
  bool guardsIntact = true;  // the bytes past each row's pixels are as made
};

struct Record {
  int liveObjects = 0;  // DirectDraw objects
  int liveSurfaces = 0;
  int surfacesCreated = 0;  // since the last reset
  int locks = 0;            // successful Locks since the last reset
  int unlocks = 0;
  HWND cooperativeWindow = nullptr;  // of the last successful SetCooperativeLevel
  DWORD cooperativeFlags = 0;
  std::vector<SurfaceInfo> surfaces;  // the live ones, oldest first
};
Record Snapshot();
// Zeroes the counters (not the live counts).
void ResetCounters();

// Counts of calls still to fail, process-wide.
struct Faults {
  int failCreate = 0;            // DirectDrawCreate: DDERR_GENERIC
  int failCooperativeLevel = 0;  // DDERR_GENERIC
  int failCreateSurface = 0;     // DDERR_OUTOFMEMORY
  int failLock = 0;              // DDERR_SURFACEBUSY
  int failUnlock = 0;            // DDERR_GENERIC, the surface left locked
};
void SetFaults(const Faults& faults);
Faults GetFaults();

}  // namespace ddraw_test
