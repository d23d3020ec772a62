// The service object (IKFrameService, IZTFactory and the test interface),
// its class object and the registration of the module's classes.
#include <algorithm>
#include <cstring>

#include "core/media/video_format.h"
#include "core/props/node_interfaces.h"
#include "core/props/props_node.h"
#include "core/props/props_typed.h"
#include "core/text/colour_text.h"
#include "platform/base/hr_exception.h"
#include "platform/com/bstr.h"
#include "platform/com/class_table.h"
#include "platform/com/registry_classes.h"
#include "platform/com/static_class_factory.h"
#include "core_module_stand_in/core_module.h"
#include "core_module_stand_in/core_stats.h"
#include "core_module_stand_in/frame.h"
#include "core_module_stand_in/picture_loader.h"
#include "core_module_stand_in/picture_pool.h"
#include "platform/text/case_fold.h"

namespace zt_core_module {

// Null or empty text, a node that cannot be made and text the reader refuses all give false. The
// value is written only when the name was found, so a caller's default stays; a name found without
// a string gives an empty one.
bool PropsTextValue(const OLECHAR* text, std::u16string_view name, std::u16string* value) {
  if (!text || !text[0]) return false;
  // The system's own property-list reader, so quoting and separators mean what they mean elsewhere.
  XMLParse::XMLNodePtr node;
  XMLParse::CreatePropsNode(&node, u"props", nullptr, nullptr);
  ComPtr<IKNode> list;
  if (!node || FAILED(node->QueryInterface(IID_IKNode, list.PutVoid())) || FAILED(list->AttributesSetString(text, 1)))
    return false;
  bool found = false;
  ScopedBstr got;
  XMLParse::PropsGetText(node, got.Put(), std::u16string(name).c_str(), nullptr, &found);
  if (found) *value = got ? got.Get() : u"";
  return found;
}

namespace {

// 2147483616, the largest multiple of 32 an int32_t holds, so a size that passed this limit is
// cast to int32_t without loss.
constexpr int64_t kMaxPictureBytes = 0x7FFFFFE0;

// A frame of a format: the picture copied from video, else filled with the
// "solid_color=" of the property text, else black; audio copied or silent.
ComPtr<CoreFrame> FrameOfFormat(const K_AV_PROPS& given, int64_t video, int32_t audioSamples, int64_t audio,
                                const OLECHAR* propsText) {
  if (audioSamples < 0 || given.audProps.nChannels > kMaxAudioChannels) ThrowHr(E_INVALIDARG);
  K_AV_PROPS props = given;
  K_VID_PROPS& v = props.vidProps;
  ComPtr<CoreFrame> frame = CoreFrame::Make();
  // A disabled format, or a custom one with no fccType, makes a frame without a picture; its
  // record and audio are still set.
  const bool hasVideo = v.eVideoFormat != eKVF_Disabled && (v.eVideoFormat != eKVF_Custom || v.fccType != 0);
  if (hasVideo) {
    // A custom record is taken as the caller gave it, apart from row bytes, which are worked out
    // when 0. Both steps come before the checks and the size, which read the finished record.
    if (v.eVideoFormat != eKVF_Custom) CompleteVideoProps(&v, true);
    if (!v.nRowBytes) v.nRowBytes = RowBytesOfProps(&v);
    // The height may be negative, so it is bounded on both sides. LayoutOfProps uses the same
    // limit and would describe a larger picture as having no pixels.
    if (!IsVideoPropsValid(&v) || v.nWidth > kPictureMaxSide || v.nHeight > kPictureMaxSide ||
        v.nHeight < -kPictureMaxSide)
      ThrowHr(E_INVALIDARG);
    const int64_t bytes = VideoImageBytes(&v);
    if (bytes <= 0 || bytes > kMaxPictureBytes) ThrowHr(E_INVALIDARG);
    // The size was checked in 64 bits above, so the cast holds. A copied picture skips the zero
    // fill because the copy just below writes all of its bytes.
    frame->NewPicture(static_cast<int32_t>(bytes), video ? PictureFill::Written : PictureFill::Zero);
    if (video) {
      std::memcpy(frame->Video(), reinterpret_cast<const void*>(video), static_cast<size_t>(bytes));
    } else {
      // Layout() reads the frame's own record, so the record must be in place before FillPicture;
      // without it the fill would work from an empty description.
      frame->SetPropsRaw(props);
      std::u16string colourText;
      uint32_t colour = 0;
      if (PropsTextValue(propsText, u"solid_color", &colourText)) colour = ParseColour(colourText.c_str(), 0);
      FillPicture(frame->Layout(), colour);
    }
  }
  frame->SetPropsRaw(props);
  const K_AUD_PROPS& a = props.audProps;
  const int32_t width = PackedSampleBytes(a.nBitsPerSample);
  if (audioSamples > 0 && a.nChannels > 0 && width > 0) {
    // Each factor checked before the next multiplies it: the product of three 32-bit counts overflows 64 bits.
    const int64_t frameBytes = int64_t{a.nChannels} * width;
    // Dividing the limit avoids a product that could overflow. Two channels of 16 bits give 4
    // bytes a sample; with 1920 samples the bound is 2147483616 / 1920 = 1118481, so the block of
    // 7680 bytes passes.
    if (frameBytes > kMaxPictureBytes / audioSamples) ThrowHr(E_INVALIDARG);
    const int64_t bytes = frameBytes * audioSamples;
    CheckAllocation();
    std::vector<uint8_t> block(static_cast<size_t>(bytes), SilenceByte(a.nBitsPerSample));
    if (audio) std::memcpy(block.data(), reinterpret_cast<const void*>(audio), block.size());
    frame->SetAudioRaw(a, std::move(block));
  }
  return frame;
}

// A size of 0 is accepted and gives a frame without a picture, since NewPicture then installs
// none. The record keeps its defaults, so the bytes have no layout until the caller sets one.
ComPtr<CoreFrame> PlainFrame(int32_t videoBytes, PictureFill fill = PictureFill::Zero) {
  if (videoBytes < 0) ThrowHr(E_INVALIDARG);
  ComPtr<CoreFrame> frame = CoreFrame::Make();
  frame->NewPicture(videoBytes, fill);
  return frame;
}

// A frame of this module for any frame object: ours as it is (a full clone
// when forced), another through its getters, else E_NOINTERFACE.
ComPtr<CoreFrame> LocalFrame(IUnknown* object, bool alwaysClone) {
  if (!object) ThrowHr(E_POINTER);
  if (CoreFrame* mine = CoreFrame::From(object)) {
    if (alwaysClone) return mine->CloneFrame(eKFC_Full, eZTCC_Default);
    // The same object with one more reference, not a copy: writes through the result are seen in
    // the caller's frame.
    return ComPtr<CoreFrame>(mine);
  }
  ComPtr<IKFrameObject> other;
  if (FAILED(object->QueryInterface(IID_IKFrameObject, other.PutVoid())) || !other) ThrowHr(E_NOINTERFACE);
  K_AV_PROPS props{};
  K_TIME time{};
  int32_t audioBytes = 0, videoBytes = 0;
  int64_t audio = 0, video = 0;
  HRESULT hr = other->AVPropsGet(&props);
  if (SUCCEEDED(hr)) hr = other->TimeGet(&time);
  if (SUCCEEDED(hr)) hr = other->AudioRefGet(&audioBytes, &audio);
  if (SUCCEEDED(hr)) hr = other->VideoGetBytes(&videoBytes, &video);
  if (FAILED(hr)) ThrowHr(hr);
  // The other frame's numbers are checked before use, as a size without an address would make the
  // copies below read from null.
  if (audioBytes < 0 || videoBytes < 0 || (audioBytes && !audio) || (videoBytes && !video)) ThrowHr(E_UNEXPECTED);
  ComPtr<CoreFrame> frame = CoreFrame::Make();
  frame->NewPicture(videoBytes, PictureFill::Written);
  if (videoBytes) std::memcpy(frame->Video(), reinterpret_cast<const void*>(video), static_cast<size_t>(videoBytes));
  frame->SetPropsRaw(props);
  frame->SetTimeRaw(time);
  std::vector<uint8_t> block;
  if (audioBytes) {
    CheckAllocation();
    const auto* p = reinterpret_cast<const uint8_t*>(audio);
    block.assign(p, p + audioBytes);
  }
  frame->SetAudioRaw(props.audProps, std::move(block));
  return frame;
}

// Detach passes the ComPtr's reference on to the caller without a release, and the cast picks the
// interface named by the out pointer's type.
template <class I>
HRESULT HandOut(ComPtr<CoreFrame> frame, I** out) {
  *out = static_cast<I*>(frame.Detach());
  return S_OK;
}

// One class without fields behind both class ids. The methods that build frames here check the out
// pointer, set it to null and then work inside HResultBarrier, so an exception becomes an HRESULT
// and a failed call leaves no stale pointer. Counts, injected failures and the picture pool belong
// to the module copy, so all service objects in it share them.
class CoreService : public ComObjectRoot,
                    public IZTFactory,
                    public IKFrameService,
                    public IKCoreModuleTest,
                    public IKCoreAsyncCallers {
 public:
  using Interfaces = InterfaceMap<IZTFactory, IKFrameService, IKCoreModuleTest, IKCoreAsyncCallers>;

  // IZTFactory
  HRESULT ZTFrameMakeLocal(IUnknown* frame, IZTFrame** local, int32_t bAlwaysClone) override {
    if (!local) return E_POINTER;
    *local = nullptr;
    return HResultBarrier([&] { return HandOut(LocalFrame(frame, bAlwaysClone != 0), local); });
  }
  HRESULT ZTFrameClone(IZTFrame* frame, IZTFrame** clone, eKFrameClone kind, eZTCC fcc) override {
    if (!clone) return E_POINTER;
    *clone = nullptr;
    if (!frame) return E_INVALIDARG;
    return frame->ZTClone(clone, kind, fcc);
  }
  HRESULT ZTFrameCreateFromMem(K_AV_PROPS* props, int64_t video, int32_t audioSamples, int64_t audio, IZTFrame** frame,
                               BSTR propList) override {
    if (!frame) return E_POINTER;
    *frame = nullptr;
    if (!props) return E_INVALIDARG;
    return HResultBarrier([&] { return HandOut(FrameOfFormat(*props, video, audioSamples, audio, propList), frame); });
  }
  HRESULT ZTFrameCreatePlain(int32_t videoBytes, IZTFrame** frame) override {
    if (!frame) return E_POINTER;
    *frame = nullptr;
    return HResultBarrier([&] { return HandOut(PlainFrame(videoBytes), frame); });
  }

  // IKFrameService
  HRESULT FrameMakeLocal(IKFrameObject* object, IUnknown** local, uint8_t bAlwaysClone) override {
    if (!local) return E_POINTER;
    *local = nullptr;
    // The cast goes through IZTFrame because CoreFrame inherits IUnknown from several interfaces,
    // which makes a direct cast ambiguous; HandOut cannot be used here for the same reason.
    return HResultBarrier([&] {
      *local = static_cast<IZTFrame*>(LocalFrame(object, bAlwaysClone != 0).Detach());
      return S_OK;
    });
  }
  HRESULT FramePlainCreate(int32_t videoBytes, int32_t, IKFrameInternal** frame) override {
    if (!frame) return E_POINTER;
    *frame = nullptr;
    return HResultBarrier([&] { return HandOut(PlainFrame(videoBytes), frame); });
  }
  HRESULT FrameCreateFromProps(const K_AV_PROPS* props, int64_t video, int64_t audio, IKFrameInternal** frame,
                               BSTR propsText) override {
    if (!frame) return E_POINTER;
    *frame = nullptr;
    if (!props) return E_INVALIDARG;
    // This call carries no sample count, so 0 is passed: the frame gets the audio record but no
    // audio bytes, and the audio address is not read.
    return HResultBarrier([&] { return HandOut(FrameOfFormat(*props, video, 0, audio, propsText), frame); });
  }
  HRESULT FrameFromFile(BSTR fileName, IUnknown** frame, BSTR) override {
    if (!frame) return E_POINTER;
    *frame = nullptr;
    return HResultBarrier([&] {
      ComPtr<CoreFrame> made;
      const HRESULT hr = LoadPictureFile(fileName, &made);
      if (FAILED(hr)) return hr;
      *frame = static_cast<IZTFrame*>(made.Detach());
      return S_OK;
    });
  }
  HRESULT FrameCreate(int32_t videoBytes, int32_t, int32_t, IKFrameInternal** frame) override {
    if (!frame) return E_POINTER;
    *frame = nullptr;
    return HResultBarrier([&] { return HandOut(PlainFrame(videoBytes, PictureFill::Written), frame); });
  }
  HRESULT FrameClone(IKFrameObject* object, IUnknown** clone, eKFrameClone kind, eZTCC fcc) override {
    if (!clone) return E_POINTER;
    *clone = nullptr;
    if (!object) return E_INVALIDARG;
    return HResultBarrier([&] {
      CoreFrame* mine = CoreFrame::From(object);
      // The kind and fcc arguments count only for a frame of this module copy. Another module's
      // frame is copied through its getters, with its pixels as they are.
      ComPtr<CoreFrame> made = mine ? mine->CloneFrame(kind, fcc) : LocalFrame(object, true);
      *clone = static_cast<IZTFrame*>(made.Detach());
      return S_OK;
    });
  }

  // IKCoreModuleTest
  HRESULT LiveCounts(int64_t* frames, int64_t* buffers) override {
    if (frames) *frames = LiveFrames();
    if (buffers) *buffers = LiveBuffers();
    return S_OK;
  }
  HRESULT FailAllocations(int32_t n) override {
    FailNextAllocations(n);
    return S_OK;
  }
  HRESULT PooledPictures(int64_t* blocks, int64_t* bytes, int32_t trim) override {
    if (trim) TrimPicturePool();
    PooledPictureCounts(blocks, bytes);
    return S_OK;
  }

  // IKCoreAsyncCallers
  HRESULT AsyncCallerSwap(IUnknown* caller, IUnknown** previous) override { return SwapAsyncCaller(caller, previous); }
};

}  // namespace
}  // namespace zt_core_module

HRESULT CoreModuleGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // Both ids lead to the same CoreService, so which one was asked for makes no difference below.
  if (clsid != CLSID_ZTFactory && clsid != CLSID_KFrameService) return CLASS_E_CLASSNOTAVAILABLE;
  // A class object per request, counted in the module lock while it lives.
  ComObject<ClassFactory>* object = nullptr;
  const HRESULT hr =
      ComObject<ClassFactory>::CreateInstance(&object, &CreatePlainComInstance<zt_core_module::CoreService>,
                                              ClassFactory::Aggregation::Refused, ClassFactory::ServerLock::Counted);
  if (FAILED(hr)) return hr;
  // Keeps the object alive during the query, which adds the caller's own reference. If riid is not
  // answered, releasing hold on return lets the object go.
  ComPtr<IUnknown> hold(object->GetUnknown());
  return hold->QueryInterface(riid, ppv);
}

HRESULT CoreModuleRegister(const OLECHAR* serverPath) {
  if (!serverPath || !serverPath[0]) return E_INVALIDARG;
  for (const CLSID& clsid : {CLSID_ZTFactory, CLSID_KFrameService}) {
    const LSTATUS r = RegisterInprocServer(clsid, serverPath);
    // A registry status is a plain Win32 code, so it is wrapped: access denied, 5, is returned as
    // 0x80070005.
    if (r != ERROR_SUCCESS) return HRESULT_FROM_WIN32(static_cast<DWORD>(r));
  }
  return S_OK;
}

HRESULT CoreModuleUnregister() {
  for (const CLSID& clsid : {CLSID_ZTFactory, CLSID_KFrameService}) {
    const LSTATUS r = UnregisterInprocServer(clsid);
    if (r != ERROR_SUCCESS) return HRESULT_FROM_WIN32(static_cast<DWORD>(r));
  }
  return S_OK;
}
