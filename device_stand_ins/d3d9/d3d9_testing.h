#pragma once
// Test hooks of the software Direct3D 9: the memory presenter (what each
// Present showed), the device's recorded settings, and faults.
#include <map>
#include <vector>

#include "device_stand_ins/d3d9/d3d9.h"
#include "platform/window/window_image.h"

namespace d3d9_test {

struct Presented {
  HWND window = nullptr;
  uint64_t index = 0;  // 1 for the first Present of the process
  WindowImage image;   // the back buffer, X bytes 0
};

// The last picture presented into the window (null: into any window).
bool LastPresented(HWND window, Presented* out);
// Presents since the last reset into the window (null: all).
uint64_t PresentCount(HWND window);
// The last 4096 Presents since the last reset, oldest first; the last 4
// keep their images, older ones only their sizes.
std::vector<Presented> PresentLog();
void ResetPresents();

// When Present waits for the display's refresh before it puts the picture:
// by the back-end (60 Hz under X11, not at all on the memory display),
// always at 60 Hz (a memory display that refreshes like a screen), never.
enum class DisplayTick { ByBackend, Always60Hz, Never };
void SetDisplayTick(DisplayTick tick);

// Linear filtering runs SSSE3 kernels where the processor has them (allowed
// by default) and SSE2 ones otherwise; both give the same bytes.
void AllowSsse3Filtering(bool allowed);

// What CreateDevice was asked, and the states the last device holds.
struct DeviceRecord {
  std::vector<DWORD> creationFlagsTried;
  std::vector<HRESULT> creationResults;
  HWND window = nullptr;
  D3DPRESENT_PARAMETERS params{};
  std::map<DWORD, DWORD> renderStates;
  std::map<DWORD, DWORD> samplerStates;       // sampler 0
  std::map<DWORD, DWORD> textureStageStates;  // stage 0
  int resets = 0;
  int clears = 0;
  int draws = 0;
};
DeviceRecord LastDevice();

// Faults, process-wide; counts are of the calls still to fail.
struct Faults {
  bool createReturnsNull = false;  // Direct3DCreate9 gives no object
  int failDisplayMode = 0;
  int refuseHardwareVertexProcessing = 0;  // CreateDevice with 0x40 set
  int failCreateDevice = 0;                // any CreateDevice
  bool noYuvConversion = false;            // an adapter that cannot convert YUV surfaces
  int lostChecks = 0;                      // TestCooperativeLevel reports the device lost
  bool notReset = false;                   // ...then not reset until Reset succeeds
  int failReset = 0;
  int failSurface = 0;
  int failTexture = 0;
  int failVertexBuffer = 0;
  int failGetSurfaceLevel = 0;
  int failStretchRect = 0;
  int stillDrawingLocks = 0;  // LockRect with D3DLOCK_DONOTWAIT finds the device drawing
  int failLock = 0;
  int presentDelayMs = 0;  // a slow Present
};
void SetFaults(const Faults& faults);
Faults GetFaults();

}  // namespace d3d9_test
