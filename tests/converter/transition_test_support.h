#pragma once
// Helpers of the transition tests: the linked-in core module as the
// process's core module, frames of one colour with audio, a converter, and
// a recording transform that logs what the transitions hand it.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "converter/converter_object.h"
#include "core/media/core_module_client.h"
#include "platform/com/object_base.h"
#include "platform/com/prog_id.h"
#include "core_module_stand_in/frame_test_support.h"
#include "device_stand_ins/dxtrans/builtin_transforms.h"
#include "device_stand_ins/dxtrans/dxtrans.h"

// Makes the linked-in module copy the one GetCoreServiceObject finds (once per process).
inline IKFrameService* UseLinkedCoreModule() {
  static IKFrameService* service = [] {
    for (const CLSID& c : {CLSID_ZTFactory, CLSID_KFrameService}) {
      ComPtr<IClassFactory> factory;
      if (SUCCEEDED(CoreModuleGetClassObject(c, IID_IClassFactory, factory.PutVoid()))) {
        DWORD cookie = 0;
        CoRegisterClassObject(c, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
      }
    }
    return GetCoreServiceObject();
  }();
  return service;
}

struct TransitionConverter {
  TransitionConverter() {
    IUnknown* raw = nullptr;
    EXPECT_EQ(CreateConverterObject(&raw), S_OK);
    unk = raw;
    unk->QueryInterface(IID_IZTTransition, trans.PutVoid());
    object = static_cast<CCoZTConverter*>(trans.Get());
  }
  HRESULT Make(const char16_t* line, IZTFrame* from, IZTFrame* to, double pos, IZTFrame** out,
               const char16_t* transition, const char16_t* props = nullptr) {
    BstrText l(line), t(transition), p(props);
    return trans->TransitionMake(l, from, to, pos, out, t, p);
  }
  ComPtr<IUnknown> unk;
  ComPtr<IZTTransition> trans;
  CCoZTConverter* object = nullptr;
};

// 16-bit stereo at 48 kHz, every sample the same value.
inline std::vector<int16_t> Samples(int32_t count, int16_t value) {
  return std::vector<int16_t>(static_cast<size_t>(count) * 2, value);
}

struct TransitionTestBase : FrameTestBase {
  void SetUp() override {
    ASSERT_TRUE(UseLinkedCoreModule()) << "no core module";
    service = ComPtr<IKFrameService>(GetCoreServiceObject());
    factory = QueryAs<IZTFactory>(service.Get());
  }
  // A frame of one colour (0xAABBGGRR; YUV formats from its studio-range
  // components), with audio when samples are given, and a time.
  ComPtr<IZTFrame> Solid(eZTCC fcc, int32_t w, int32_t h, uint32_t colour, int32_t samples = 0, int16_t value = 0,
                         int64_t start = 0) {
    std::u16string text = u"solid_color=0x";
    const char* hex = "0123456789ABCDEF";
    for (int i = 7; i >= 0; --i) text += static_cast<char16_t>(hex[(colour >> (4 * i)) & 0xF]);
    std::vector<int16_t> audio = Samples(samples, value);
    ComPtr<IZTFrame> f = Make(VideoOf(fcc, w, h), text.c_str(), samples ? AudioOf(2, 16) : K_AUD_PROPS{}, samples,
                              samples ? audio.data() : nullptr);
    K_TIME t{};
    t.rtStartTime = start;
    t.rtEndTime = start + 400000;
    if (f) f->ZTTimeSet(&t);
    return f;
  }
  static std::vector<uint8_t> Bytes(IZTFrame* f) {
    int32_t n = 0;
    uint8_t* p = VideoOfFrame(f, &n);
    const K_AV_PROPS props = PropsOf(f);
    const int64_t size = VideoImageBytes(&props.vidProps);
    return std::vector<uint8_t>(p, p + std::min<int64_t>(n, size));
  }
  static std::vector<int16_t> AudioSamples(IZTFrame* f) {
    ZT_FRAME_INFO info{};
    f->ZTAllGet(&info);
    const auto* p = reinterpret_cast<const int16_t*>(info.lpAudio);
    return std::vector<int16_t>(p, p + info.cbAudio / 2);
  }
  static int64_t StartOf(IZTFrame* f) {
    K_TIME t{};
    f->ZTTimeGet(&t);
    return t.rtStartTime;
  }
};

// The recording transform: logs the bag's values of the names it knows,
// name lookups and puts, progress values and executions; its output is
// the second input.
struct RecorderLog {
  std::mutex lock;
  int created = 0;
  int setups = 0;
  std::vector<std::pair<std::u16string, std::u16string>> bag;  // name, "vt:text"
  std::vector<std::pair<std::u16string, std::u16string>> puts;
  std::vector<float> progress;
  std::vector<float> executed;  // the progress of each execution
  void Clear() {
    std::lock_guard<std::mutex> g(lock);
    created = setups = 0;
    bag.clear();
    puts.clear();
    progress.clear();
    executed.clear();
  }
};
RecorderLog& Recorded();

inline constexpr CLSID CLSID_RecordingTransform = {
    0x5D1F2A3B, 0x4C5D, 0x4E6F, {0x80, 0x91, 0xA2, 0xB3, 0xC4, 0xD5, 0xE6, 0xF7}};
inline constexpr const char16_t* kRecorderProgId = u"ZtTest.Recorder";

// Registers the recorder under its ProgID and, while it lives, under the
// built-in names Barn, Wheel and Pixelate (restored when it goes).
class RecorderRegistration {
 public:
  RecorderRegistration();
  ~RecorderRegistration();
  RecorderRegistration(const RecorderRegistration&) = delete;
  RecorderRegistration& operator=(const RecorderRegistration&) = delete;

 private:
  DWORD m_cookie = 0;
};
