// A 25 fps test stream through the frame converter to 30 fps: each output
// names the input it shows through its 'SRMT' block; every fifth input is
// shown twice.
#include <cstdio>
#include <map>

#include "converter/converter_object.h"
#include "converter/line_output.h"
#include "core/media/core_module_client.h"
#include "core/media/video_format.h"
#include "platform/com/bstr.h"
#include "tools/demo/demo_sections.h"

namespace {

K_VID_PROPS StreamVideo(double rate) {
  K_VID_PROPS v{};
  v.eVideoFormat = eKVF_Custom;
  v.fccType = eZTCC_UYVY;
  v.nWidth = 48;
  v.nHeight = 22;
  v.nRowBytes = RowBytesOfFourCC(eZTCC_UYVY, 48);
  v.eInterlace = eKI_Progressive;
  v.dblRate = rate;
  return v;
}

}  // namespace

void ShowRateConversion() {
  std::printf("\nFrame-rate conversion, 25 fps to 30 fps (converter line \"demo\"):\n");
  IKFrameService* service = GetCoreServiceObject();
  IUnknown* raw = nullptr;
  IZTConverter* converter = nullptr;
  if (!service || FAILED(CreateConverterObject(&raw)) ||
      FAILED(raw->QueryInterface(IID_IZTConverter, reinterpret_cast<void**>(&converter)))) {
    std::printf("  the converter or the core module is not available\n");
    return;
  }
  const ScopedBstr line(SysAllocString(u"demo"));
  K_AV_PROPS target{};
  target.vidProps = StreamVideo(30.0);
  std::map<int64_t, int> inputByStart;
  int outputs = 0, lastShown = -1;
  auto print = [&](IZTFrame* out) {
    IKFrameInternal* f = nullptr;
    if (FAILED(out->QueryInterface(IID_IKFrameInternal, reinterpret_cast<void**>(&f)))) return;
    K_TIME t{}, source{};
    int32_t bytes = 0;
    f->TimeGet(&t);
    f->DataGet(kFourCC_SRMT, reinterpret_cast<BYTE*>(&source), sizeof(source), &bytes);
    f->Release();
    const int shown = inputByStart.count(source.rtStartTime) ? inputByStart[source.rtStartTime] : -1;
    std::printf("  output %2d  %7.2f-%7.2f ms  shows input %2d%s\n", outputs++, t.rtStartTime / 1e4, t.rtEndTime / 1e4,
                shown, shown == lastShown ? "  (again)" : "");
    lastShown = shown;
  };
  for (int i = 0; i < 12; ++i) {
    K_AV_PROPS props{};
    props.vidProps = StreamVideo(25.0);
    IKFrameInternal* frame = nullptr;
    if (FAILED(service->FrameCreateFromProps(&props, 0, 0, &frame, nullptr))) break;
    K_TIME t{};
    t.rtStartTime = i * 400000;
    t.rtEndTime = (i + 1) * 400000;
    t.eFFlags = i == 0 ? eKFF_Break : eKFF_None;
    frame->TimeSet(&t);
    inputByStart[t.rtStartTime] = i;
    IZTFrame* in = nullptr;
    frame->QueryInterface(IID_IZTFrame, reinterpret_cast<void**>(&in));
    frame->Release();
    int32_t rest = 0;
    IZTFrame* out = nullptr;
    K_AV_PROPS wanted = target;
    HRESULT hr = converter->ConverterFrameConvert(line.Get(), in, &wanted, &out, &rest, nullptr);
    in->Release();
    while (SUCCEEDED(hr)) {
      if (hr == S_OK && out) {
        print(out);
        out->Release();
        out = nullptr;
      }
      if (rest <= 0) break;
      hr = converter->ConverterFrameConvert(line.Get(), nullptr, &wanted, &out, &rest, nullptr);
    }
  }
  std::printf("  12 inputs of 40 ms gave %d outputs of 33.33 ms\n", outputs);
  converter->Release();
}
