// Two seconds of the test-pattern device through the live source, as a
// host pulls them: each frame's counter (the block code in its picture),
// its timecode, and the no-signal mark of the frames made while the device
// pauses.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "live/devices/test_pattern_frame.h"
#include "live/live_source.h"
#include "live/plugin_loader.h"
#include "core_module_stand_in/frame.h"
#include "platform/registry/hive_store.h"
#include "platform/text/utf_convert.h"
#include "tools/demo/demo_sections.h"

namespace {

// PropsSet takes BSTRs, so both literals are copied into strings that are freed when this function
// returns.
void SetProp(IZTProps* props, const char16_t* name, const char16_t* value) {
  const ScopedBstr n(SysAllocString(name)), v(SysAllocString(value));
  props->PropsSet(n.Get(), v.Get());
}

}  // namespace

void ShowLiveSource() {
  std::printf(
      "\nThe live source pulling two seconds of \"ZT Pattern 1\", a test-pattern device (PAL, 25 frames a\n"
      "second; the device pauses after 20 frames and the live source fills the gap with frames marked\n"
      "\"no video signal\"). Counter: the number drawn in each picture; timecode: hours:minutes:seconds:frames\n");
  // The plug-ins are looked for beside the module: here, the build's module folder.
  SetModuleFileNameForTests(Utf8ToUtf16(ZT_MODULE_DIR "/ZTMedia.so").c_str());
  IZTDevice* device = nullptr;
  IZTSource* source = nullptr;
  IZTProps* props = nullptr;
  // The three pointers are interfaces of one object, each holding its own reference. The chain
  // stops at the first failure, so device is queried only once it exists.
  if (FAILED(CreateZTLive(nullptr, IID_IZTDevice, reinterpret_cast<void**>(&device))) ||
      FAILED(device->QueryInterface(IID_IZTSource, reinterpret_cast<void**>(&source))) ||
      FAILED(device->QueryInterface(IID_IZTProps, reinterpret_cast<void**>(&props)))) {
    std::printf("  the live source could not be created\n");
    if (device) device->Release();
    return;
  }
  SetProp(props, u"device_sharing", u"false");
  HRESULT hr;
  {
    // At 25 frames a second, 20 frames last 800 ms. With the 700 ms pause the device comes back
    // about 1.5 s in, so the two-second loop sees it run, stop and resume.
    const ScopedBstr params(SysAllocString(u"format=PAL ltc_start=10:00:00:00 stop_after=20 resume_after_msec=700"));
    hr = device->DeviceSet(eZTDT_Video, 0, params.Get());
  }
  // The device is opened only when its selection and parameters were accepted; hr keeps the first
  // failure for the message.
  if (SUCCEEDED(hr)) hr = device->DeviceOpen(nullptr, nullptr);
  if (FAILED(hr)) {
    std::printf("  the test-pattern device could not be opened (0x%08X)\n", static_cast<unsigned>(hr));
  } else {
    const auto start = std::chrono::steady_clock::now();
    int frames = 0, noSignal = 0;
    // The time is checked between pulls only, so a pull begun just before the two seconds are over
    // is still waited for and counted.
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) {
      IZTFrame* frame = nullptr;
      hr = source->SourceFrameGet(10'000'000, &frame, nullptr);
      // A success code without a frame ends the loop as well, since everything below uses frame.
      if (FAILED(hr) || !frame) {
        std::printf("  no frame (0x%08X)\n", static_cast<unsigned>(hr));
        break;
      }
      ZT_FRAME_INFO info{};
      frame->ZTAllGet(&info);
      const K_TIMECODE& tc = info.mTime.tcFrame;
      // Stays 0 for a frame without a picture or in a format other than UYVY, as the block code is
      // then not read.
      uint32_t counter = 0;
      if (info.lpVideo && info.avProps.vidProps.fccType == eZTCC_UYVY)
        counter = ReadBlockCode(reinterpret_cast<const BYTE*>(static_cast<intptr_t>(info.lpVideo)),
                                info.avProps.vidProps.nWidth, info.avProps.vidProps.nRowBytes);
      IKFrameObject* object = nullptr;
      int32_t bytes = 0;
      // With no buffer and size 0 the call only asks whether the frame carries data under "NVSG".
      // The comparison is with S_OK itself, so another success code such as S_FALSE counts as
      // unmarked.
      const bool mark = SUCCEEDED(frame->QueryInterface(IID_IKFrameObject, reinterpret_cast<void**>(&object))) &&
                        object->DataGet(zt_core_module::FourCCFromText(u"NVSG"), nullptr, 0, &bytes) == S_OK;
      // The query above added a reference of its own; it is given back here, apart from the
      // frame's below.
      if (object) object->Release();
      const double at = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      if (mark) {
        std::printf("  %7.1f ms  no signal    timecode %02d:%02d:%02d:%02d  (marked \"no video signal\")\n", at,
                    tc.nHours, tc.nMinutes, tc.nSeconds, tc.nFrames);
        ++noSignal;
      } else {
        std::printf("  %7.1f ms  counter %4u  timecode %02d:%02d:%02d:%02d\n", at, counter, tc.nHours, tc.nMinutes,
                    tc.nSeconds, tc.nFrames);
      }
      ++frames;
      // info.lpVideo and the mark belong to this frame, so it is released only after both have
      // been read and printed.
      frame->Release();
    }
    std::printf("  %d frames, %d of them made by the live source while the device sent nothing\n", frames, noSignal);
  }
  // Reached after a failed open as well as after the loop, so each of the three references is
  // given back on both paths.
  props->Release();
  source->Release();
  device->Release();
  // Takes back the module name set at the start, once the last reference held here is gone.
  SetModuleFileNameForTests(nullptr);
}
