// The DirectDraw stand-in: the object, the cooperative level, system-memory
// ARGB surfaces with padded rows, locking, faults, and its loader entry.
#include "device_stand_ins/ddraw/ddraw.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/com/object_base.h"
#include "device_stand_ins/ddraw/ddraw_testing.h"
#include "platform/loader/loader.h"
#include "platform/window/window.h"

namespace {

// A description CreateSurface accepts for a plain size; tests that want a refusal spoil one field
// of it.
DDSURFACEDESC Desc(DWORD width, DWORD height) {
  DDSURFACEDESC d{};
  d.dwSize = sizeof(d);
  d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  d.dwWidth = width;
  d.dwHeight = height;
  d.ddsCaps.dwCaps = DDSCAPS_SYSTEMMEMORY;
  return d;
}

// An object ready to create surfaces. Failures here are only recorded, and a failed creation gives
// back an empty pointer, so callers assert the result before using it.
ComPtr<IDirectDraw> Ready() {
  ComPtr<IDirectDraw> dd;
  EXPECT_EQ(DirectDrawCreate(nullptr, dd.Put(), nullptr), DD_OK);
  if (dd) {
    EXPECT_EQ(dd->SetCooperativeLevel(GetDesktopWindow(), DDSCL_NORMAL), DD_OK);
  }
  return dd;
}

TEST(DirectDraw, CreationAndCooperativeLevel) {
  ddraw_test::ResetCounters();
  // Counts are compared with this starting value, not with zero, so objects alive elsewhere do not
  // matter.
  const int before = ddraw_test::Snapshot().liveObjects;
  EXPECT_EQ(DirectDrawCreate(nullptr, nullptr, nullptr), DDERR_INVALIDPARAMS);
  ComPtr<IDirectDraw> dd;
  // The contents do not matter: what is refused is a device GUID that is not null.
  GUID device{1, 2, 3, {4}};
  EXPECT_EQ(DirectDrawCreate(&device, dd.Put(), nullptr), DDERR_INVALIDPARAMS);
  // The GUID's address serves merely as an outer pointer that is not null. It is no COM object, so
  // the refusal has to come without a call through it.
  EXPECT_EQ(DirectDrawCreate(nullptr, dd.Put(), reinterpret_cast<IUnknown*>(&device)), CLASS_E_NOAGGREGATION);
  EXPECT_FALSE(dd);
  ASSERT_EQ(DirectDrawCreate(nullptr, dd.Put(), nullptr), DD_OK);
  EXPECT_EQ(ddraw_test::Snapshot().liveObjects, before + 1);
  // No surface before the level is set; only the normal level exists here.
  DDSURFACEDESC d = Desc(8, 8);
  ComPtr<IDirectDrawSurface> s;
  // The same description succeeds below once the level is set, so this failure comes from the
  // missing level alone.
  EXPECT_EQ(dd->CreateSurface(&d, s.Put(), nullptr), DDERR_NOCOOPERATIVELEVELSET);
  EXPECT_EQ(dd->SetCooperativeLevel(nullptr, 0x11), DDERR_INVALIDPARAMS);
  EXPECT_EQ(dd->SetCooperativeLevel(GetDesktopWindow(), DDSCL_NORMAL), DD_OK);
  const ddraw_test::Record r = ddraw_test::Snapshot();
  EXPECT_EQ(r.cooperativeWindow, GetDesktopWindow());
  EXPECT_EQ(r.cooperativeFlags, DDSCL_NORMAL);
  EXPECT_EQ(dd->CreateSurface(&d, s.Put(), nullptr), DD_OK);
  // The object is released before its surface. The live count is read after both are gone and must
  // be back where it began.
  dd.Reset();
  s.Reset();
  EXPECT_EQ(ddraw_test::Snapshot().liveObjects, before);
  // The desktop handle is fixed and no window of this process.
  EXPECT_EQ(GetDesktopWindow(), GetDesktopWindow());
  EXPECT_NE(GetDesktopWindow(), nullptr);
}

TEST(DirectDraw, SurfacesHavePaddedRowsAndLockOnce) {
  ComPtr<IDirectDraw> dd = Ready();
  ASSERT_TRUE(dd);
  const int before = ddraw_test::Snapshot().liveSurfaces;
  // Seven pixels take 28 bytes, which is no multiple of 16, so a pitch that is one has to leave
  // padding: 32 bytes at the least.
  DDSURFACEDESC d = Desc(7, 3);
  ComPtr<IDirectDrawSurface> s;
  ASSERT_EQ(dd->CreateSurface(&d, s.Put(), nullptr), DD_OK);
  DDSURFACEDESC locked{};
  locked.dwSize = sizeof(locked);
  ASSERT_EQ(s->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DD_OK);
  EXPECT_EQ(locked.dwWidth, 7u);
  EXPECT_EQ(locked.dwHeight, 3u);
  EXPECT_GT(locked.lPitch, 7 * 4);
  EXPECT_EQ(locked.lPitch % 16, 0);
  EXPECT_EQ(locked.ddpfPixelFormat.dwRGBBitCount, 32u);
  EXPECT_EQ(locked.ddpfPixelFormat.dwRGBAlphaBitMask, 0xFF000000u);
  EXPECT_TRUE(locked.ddpfPixelFormat.dwFlags & DDPF_ALPHAPREMULT);
  ASSERT_NE(locked.lpSurface, nullptr);
  // Pixels start zeroed; the padding is a guard the hooks check.
  auto* row = static_cast<uint8_t*>(locked.lpSurface) + locked.lPitch;
  EXPECT_EQ(row[0], 0);
  // Fills the second row to its last pixel, exactly 28 bytes, which must leave the guard whole.
  std::memset(row, 0xFF, 7 * 4);
  // The surface made last is at the back of the snapshot's list. Each Snapshot call is made
  // afresh, after the write it judges.
  EXPECT_TRUE(ddraw_test::Snapshot().surfaces.back().guardsIntact);
  EXPECT_TRUE(ddraw_test::Snapshot().surfaces.back().locked);
  DDSURFACEDESC again{};
  again.dwSize = sizeof(again);
  // A second lock is refused while the first is held, and the first stays good: the row is still
  // written through it below.
  EXPECT_EQ(s->Lock(nullptr, &again, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
  row[7 * 4] = 0;  // one byte past the last pixel
  // Writing a zero is noticed, so the guard byte at this place is not zero itself.
  EXPECT_FALSE(ddraw_test::Snapshot().surfaces.back().guardsIntact);
  // A damaged guard is reported by the snapshot alone; Unlock still succeeds, and a second Unlock
  // finds nothing locked.
  EXPECT_EQ(s->Unlock(nullptr), DD_OK);
  EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);
  EXPECT_EQ(ddraw_test::Snapshot().liveSurfaces, before + 1);
  s.Reset();
  EXPECT_EQ(ddraw_test::Snapshot().liveSurfaces, before);
}

TEST(DirectDraw, BadDescriptionsAreRefused) {
  ComPtr<IDirectDraw> dd = Ready();
  ASSERT_TRUE(dd);
  struct Case {
    const char* what;
    // Applied to a fresh, valid 4 x 4 description, so each case fails for its one change. The
    // lambdas capture nothing and therefore convert to plain function pointers.
    void (*change)(DDSURFACEDESC&);
    HRESULT expected;
  } cases[] = {
      {"size field", [](DDSURFACEDESC& d) { d.dwSize = 108; }, DDERR_INVALIDPARAMS},
      {"no width flag", [](DDSURFACEDESC& d) { d.dwFlags &= ~DDSD_WIDTH; }, DDERR_INVALIDPARAMS},
      {"zero height", [](DDSURFACEDESC& d) { d.dwHeight = 0; }, DDERR_INVALIDPARAMS},
      {"too wide", [](DDSURFACEDESC& d) { d.dwWidth = 16385; }, DDERR_INVALIDPARAMS},
      {"video memory", [](DDSURFACEDESC& d) { d.ddsCaps.dwCaps = 0x4000; }, DDERR_INVALIDCAPS},
      {"16-bit format",
       [](DDSURFACEDESC& d) {
         // The flag declares the pixel format field valid; the 16 bits are set together with it.
         d.dwFlags |= DDSD_PIXELFORMAT;
         d.ddpfPixelFormat.dwRGBBitCount = 16;
       },
       DDERR_INVALIDPIXELFORMAT},
  };
  for (const Case& c : cases) {
    DDSURFACEDESC d = Desc(4, 4);
    c.change(d);
    ComPtr<IDirectDrawSurface> s;
    EXPECT_EQ(dd->CreateSurface(&d, s.Put(), nullptr), c.expected) << c.what;
    EXPECT_FALSE(s) << c.what;
  }
  EXPECT_EQ(dd->CreateSurface(nullptr, nullptr, nullptr), DDERR_INVALIDPARAMS);
  DDSURFACEDESC d = Desc(4, 4);
  ComPtr<IDirectDrawSurface> s;
  ASSERT_EQ(dd->CreateSurface(&d, s.Put(), nullptr), DD_OK);
  // Even a rectangle that lies inside the surface is refused: a lock takes the whole surface, with
  // a null rectangle.
  RECT part{0, 0, 1, 1};
  DDSURFACEDESC locked{};
  locked.dwSize = sizeof(locked);
  EXPECT_EQ(s->Lock(&part, &locked, DDLOCK_WAIT, nullptr), DDERR_INVALIDPARAMS);
  EXPECT_EQ(s->Lock(nullptr, nullptr, DDLOCK_WAIT, nullptr), DDERR_INVALIDPARAMS);
}

TEST(DirectDraw, InjectedFaults) {
  ddraw_test::Faults f;
  // A fault is a count of calls to fail. With 1 the first call fails and uses it up, so the same
  // call made again succeeds.
  f.failCreate = 1;
  ddraw_test::SetFaults(f);
  ComPtr<IDirectDraw> dd;
  EXPECT_EQ(DirectDrawCreate(nullptr, dd.Put(), nullptr), DDERR_GENERIC);
  ASSERT_EQ(DirectDrawCreate(nullptr, dd.Put(), nullptr), DD_OK);
  f = {};
  // Three faults are armed together but counted apart: each waits for its own method, whatever the
  // others do in between.
  f.failCooperativeLevel = 1;
  f.failCreateSurface = 1;
  f.failLock = 1;
  ddraw_test::SetFaults(f);
  EXPECT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DDERR_GENERIC);
  // Success with a null window shows that the failure before came from the fault and not from the
  // arguments.
  EXPECT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
  DDSURFACEDESC d = Desc(2, 2);
  ComPtr<IDirectDrawSurface> s;
  EXPECT_EQ(dd->CreateSurface(&d, s.Put(), nullptr), DDERR_OUTOFMEMORY);
  ASSERT_EQ(dd->CreateSurface(&d, s.Put(), nullptr), DD_OK);
  DDSURFACEDESC locked{};
  locked.dwSize = sizeof(locked);
  // The injected failure has the same code as a real double lock, yet leaves the surface unlocked,
  // as the next call shows.
  EXPECT_EQ(s->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
  EXPECT_EQ(s->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DD_OK);
  f = {};
  f.failUnlock = 1;
  ddraw_test::SetFaults(f);
  EXPECT_EQ(s->Unlock(nullptr), DDERR_GENERIC);
  // A failed Unlock does not release the lock, so the caller has to try again; the second call
  // succeeds.
  EXPECT_TRUE(ddraw_test::Snapshot().surfaces.back().locked);
  EXPECT_EQ(s->Unlock(nullptr), DD_OK);
  // The count has run down to zero, so no fault is left over for a later test.
  EXPECT_EQ(ddraw_test::GetFaults().failUnlock, 0);
}

TEST(DirectDraw, LoaderEntryAndItsHooks) {
  // The module has to be registered before LoadLibraryW can find it by name.
  RegisterDirectDrawModule();
  HMODULE m = LoadLibraryW(u"ddraw.dll");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(GetProcAddress(m, "DirectDrawCreate")), reinterpret_cast<void*>(&DirectDrawCreate));
  // Hiding is loader state that outlives this test, so each hide is paired with a call that undoes
  // it.
  LoaderHideEntry("DirectDrawCreate", true);
  EXPECT_EQ(GetProcAddress(m, "DirectDrawCreate"), nullptr);
  LoaderHideEntry("DirectDrawCreate", false);
  FreeLibrary(m);
  // The library is freed first, so the failing load below is a new request and not one more
  // reference to a module still held.
  LoaderHideModule(u"DDRAW.DLL", true);
  EXPECT_EQ(LoadLibraryW(u"DDRAW.DLL"), nullptr);
  LoaderHideModule(u"DDRAW.DLL", false);
}

}  // namespace
