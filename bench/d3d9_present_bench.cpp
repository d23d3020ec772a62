// The preview's road through the software Direct3D 9: a 1920 x 1080 UYVY
// picture uploaded into a video surface, converted by StretchRect into the
// texture, and drawn (linear filtering) and presented into a 1280 x 720
// window of the null display; beside the draw, pixman's bilinear composite
// of the same picture into the same rectangle.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <vector>

#include "bench/library_comparison.h"
#include "bench/pseudo_random_bytes.h"
#include "device_stand_ins/d3d9/d3d9.h"
#include "primitives/dispatch/processor_tier.h"
#include "platform/window/window_testing.h"

namespace {

constexpr UINT kWidth = 1920, kHeight = 1080;

LRESULT Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

struct Road {
  Road() : picture(static_cast<size_t>(kWidth) * kHeight * 2) {
    FillPseudoRandomBytes(picture, 52918u);
    ResetWindowBackend("null", nullptr);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = u"Bench window";
    RegisterClassExW(&wc);
    window =
        CreateWindowExW(0, u"Bench window", nullptr, WS_VISIBLE, 0, 0, 1280, 720, nullptr, nullptr, nullptr, nullptr);
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.SwapEffect = D3DSWAPEFFECT_COPY;
    p.Windowed = TRUE;
    d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, 0x46, &p, &device);
    device->CreateOffscreenPlainSurface(kWidth, kHeight, D3DFMT_UYVY, D3DPOOL_DEFAULT, &surface, nullptr);
    device->CreateTexture(kWidth, kHeight, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &texture,
                          nullptr);
    texture->GetSurfaceLevel(0, &level);
    device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
  }
  std::vector<uint8_t> picture;
  HWND window = nullptr;
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  IDirect3DSurface9* surface = nullptr;
  IDirect3DTexture9* texture = nullptr;
  IDirect3DSurface9* level = nullptr;
};

Road& R() {
  static Road road;
  return road;
}

void BM_D3D9UploadUyvy1080(benchmark::State& state) {
  Road& r = R();
  for (auto _ : state) {
    D3DLOCKED_RECT locked{};
    r.surface->LockRect(&locked, nullptr, D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK | D3DLOCK_NO_DIRTY_UPDATE);
    for (UINT y = 0; y < kHeight; ++y)
      std::memcpy(static_cast<uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(y) * locked.Pitch,
                  r.picture.data() + static_cast<size_t>(y) * kWidth * 2, kWidth * 2);
    r.surface->UnlockRect();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 2);
}
BENCHMARK(BM_D3D9UploadUyvy1080);

void BM_D3D9StretchRectUyvy1080(benchmark::State& state) {
  Road& r = R();
  for (auto _ : state) r.device->StretchRect(r.surface, nullptr, r.level, nullptr, D3DTEXF_NONE);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight);
}
BENCHMARK(BM_D3D9StretchRectUyvy1080);

void BM_D3D9DrawAndPresent720(benchmark::State& state) {
  Road& r = R();
  const float v[20] = {-1, -0.75f, 0, 0, 1, 1, -0.75f, 0, 1, 1, 1, 0.75f, 0, 1, 0, -1, 0.75f, 0, 0, 0};
  for (auto _ : state) {
    r.device->BeginScene();
    r.device->SetTexture(0, r.texture);
    r.device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, 20);
    r.device->EndScene();
    r.device->Present(nullptr, nullptr, nullptr, nullptr);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1280 * 720);
}
BENCHMARK(BM_D3D9DrawAndPresent720);

// The two halves of the above: the draw alone into a back buffer nobody
// else holds, and the present alone of an unchanged back buffer.
void BM_D3D9Draw720(benchmark::State& state) {
  Road& r = R();
  const float v[20] = {-1, -0.75f, 0, 0, 1, 1, -0.75f, 0, 1, 1, 1, 0.75f, 0, 1, 0, -1, 0.75f, 0, 0, 0};
  for (auto _ : state) {
    r.device->BeginScene();
    r.device->SetTexture(0, r.texture);
    r.device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, 20);
    r.device->EndScene();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1280 * 540);
}
BENCHMARK(BM_D3D9Draw720);

void BM_D3D9Present720(benchmark::State& state) {
  Road& r = R();
  for (auto _ : state) r.device->Present(nullptr, nullptr, nullptr, nullptr);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1280 * 720);
}
BENCHMARK(BM_D3D9Present720);

// What the preview's render pass asks of the device for each picture shown:
// StretchRect converts the UYVY surface into the texture, then the quad
// is drawn from it over the whole 1280 x 720 back buffer (draw 0: the
// StretchRect alone), at the tier this processor gets (the conversion
// dispatches on it).
void BM_D3D9StretchAndDraw720(benchmark::State& state) {
  Road& r = R();
  InitPrimitivesOnce();
  const int32_t before = CurrentProcessorTier();
  {
    // A picture in the surface, as an upload leaves it.
    D3DLOCKED_RECT locked{};
    r.surface->LockRect(&locked, nullptr, D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK | D3DLOCK_NO_DIRTY_UPDATE);
    for (UINT y = 0; y < kHeight; ++y)
      std::memcpy(static_cast<uint8_t*>(locked.pBits) + static_cast<ptrdiff_t>(y) * locked.Pitch,
                  r.picture.data() + static_cast<size_t>(y) * kWidth * 2, kWidth * 2);
    r.surface->UnlockRect();
  }
  const float v[20] = {-1, -1, 0, 0, 1, 1, -1, 0, 1, 1, 1, 1, 0, 1, 0, -1, 1, 0, 0, 0};
  for (auto _ : state) {
    r.device->StretchRect(r.surface, nullptr, r.level, nullptr, D3DTEXF_NONE);
    if (state.range(0) == 0) continue;
    r.device->BeginScene();
    r.device->SetTexture(0, r.texture);
    r.device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, 20);
    r.device->EndScene();
  }
  ProcessorTier.store(before, std::memory_order_relaxed);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1280 * 720);
}
BENCHMARK(BM_D3D9StretchAndDraw720)->Arg(0)->Arg(1)->ArgNames({"draw"});

// The same job for pixman: the 1920 x 1080 picture scaled into the 1280 x
// 540 band of a 1280 x 720 picture, bilinear, edges padded.
void BM_PixmanBilinearComposite720(benchmark::State& state) {
  std::vector<uint32_t> source(static_cast<size_t>(kWidth) * kHeight), target(static_cast<size_t>(1280) * 720);
  std::vector<uint8_t> bytes(source.size() * 4);
  FillPseudoRandomBytes(bytes, 52919u);
  std::memcpy(source.data(), bytes.data(), bytes.size());
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, source.data(), kWidth * 4);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_x8r8g8b8, 1280, 720, target.data(), 1280 * 4);
  pixman_transform_t scale;
  pixman_transform_init_scale(&scale, pixman_double_to_fixed(1920.0 / 1280.0), pixman_double_to_fixed(1080.0 / 540.0));
  pixman_image_set_transform(src, &scale);
  pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
  pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, src, nullptr, dst, 0, 0, 0, 0, 0, 90, 1280, 540);
    benchmark::DoNotOptimize(target.data());
  }
  pixman_image_unref(src);
  pixman_image_unref(dst);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1280 * 720);
}
BENCHMARK(BM_PixmanBilinearComposite720);

const bool kRegistered = [] {
  RegisterComparison("BM_D3D9DrawAndPresent720", "BM_PixmanBilinearComposite720");
  return true;
}();

}  // namespace
