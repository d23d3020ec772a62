// Feeds arbitrary transition strings and property texts to TransitionMake
// on small frames: the first byte chooses the position, the output form and
// the frames' formats; the rest is UTF-8 text, split at the first newline
// into the transition string and the property text. Picture fades load
// through a double that makes a small picture, never a file.
#include <cstddef>
#include <cstdint>
#include <string>

#include "converter/converter_object.h"
#include "converter/transition_line.h"
#include "core/media/core_module_client.h"
#include "core/media/video_format.h"
#include "platform/com/bstr.h"
#include "platform/com/class_table.h"
#include "core_module_stand_in/core_module.h"
#include "platform/text/utf_convert.h"

namespace {

// The first letter of the name picks the outcome, so the fuzzed text can reach each one: a null or
// empty name or one starting with x is refused, y gives a UYVY picture, and anything else gives
// RGB32. The output is cleared first, so a refusal leaves null.
HRESULT LoadPicture(const OLECHAR* name, IZTFrame** out, const OLECHAR*) {
  *out = nullptr;
  if (!name || !name[0] || name[0] == u'x') return E_ACCESSDENIED;
  K_AV_PROPS props{};
  props.vidProps.eVideoFormat = eKVF_Custom;
  props.vidProps.fccType = name[0] == u'y' ? eZTCC_UYVY : eZTCC_RGB32;
  props.vidProps.nWidth = 6;
  props.vidProps.nHeight = 2;
  props.vidProps.nRowBytes = RowBytesOfFourCC(props.vidProps.fccType, 6);
  props.vidProps.dblRate = 25.0;
  return GetCoreFactory()->ZTFrameCreateFromMem(&props, 0, 0, 0, out, nullptr);
}

// Runs once per process. Class registration keeps its own reference to each factory, so the local
// one is released, and the dropped cookies mean the registrations last until exit.
IZTFactory* Setup() {
  for (const CLSID& c : {CLSID_ZTFactory, CLSID_KFrameService}) {
    IClassFactory* factory = nullptr;
    if (SUCCEEDED(CoreModuleGetClassObject(c, IID_IClassFactory, reinterpret_cast<void**>(&factory)))) {
      DWORD cookie = 0;
      CoRegisterClassObject(c, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
      factory->Release();
    }
  }
  SetTransitionPictureLoader(&LoadPicture);
  return GetCoreFactory();
}

// The sign of the height carries the row order: with h = 2, RGB32 gets 2 when bottomUp is set and
// -2 otherwise. UYVY gets 2 in both cases, so bottomUp has no effect on it.
ComPtr<IZTFrame> Frame(IZTFactory* factory, eZTCC fcc, int32_t w, int32_t h, bool bottomUp) {
  K_AV_PROPS props{};
  props.vidProps.eVideoFormat = eKVF_Custom;
  props.vidProps.fccType = fcc;
  props.vidProps.nWidth = w;
  props.vidProps.nHeight = bottomUp ? h : -h;
  if (fcc == eZTCC_UYVY) props.vidProps.nHeight = h;
  props.vidProps.nRowBytes = RowBytesOfFourCC(fcc, w);
  props.vidProps.dblRate = 25.0;
  props.audProps = K_AUD_PROPS{2, 48000, 16, 0};
  ComPtr<IZTFrame> f;
  factory->ZTFrameCreateFromMem(&props, 0, 32, 0, f.Put(), nullptr);
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static IZTFactory* factory = Setup();
  static IUnknown* converter = [] {
    IUnknown* c = nullptr;
    CreateConverterObject(&c);
    if (c) c->AddRef();
    return c;
  }();
  if (!factory || !converter || size < 1) return 0;
  ComPtr<IZTTransition> trans;
  converter->QueryInterface(IID_IZTTransition, trans.PutVoid());
  const uint8_t mode = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t split = text.find('\n');
  // Without a newline split is npos and substr takes the whole text. Passing c_str() ends each
  // part at its first zero byte.
  const std::u16string transition = Utf8ToUtf16(text.substr(0, split).c_str());
  const std::u16string props =
      split == std::string::npos ? std::u16string() : Utf8ToUtf16(text.substr(split + 1).c_str());
  // Includes both ends and values outside 0 to 1. Bit 4 of the mode also empties the line name
  // below, so the last four positions go with an empty name.
  const double positions[] = {0.5, 0.0, 1.0, 0.25, -1.0, 2.0, 0.999, 0.5};
  const double pos = positions[mode & 7];
  const bool inPlace = mode & 8;
  const eZTCC fcc = mode & 16 ? eZTCC_UYVY : eZTCC_RGB32;
  // The source can differ from the target in format, width and row order. Formats differ only as
  // UYVY into RGB32, since bit 16 switches both frames.
  ComPtr<IZTFrame> from = Frame(factory, mode & 32 ? eZTCC_UYVY : fcc, mode & 64 ? 8 : 4, 2, mode & 128);
  ComPtr<IZTFrame> to = Frame(factory, fcc, 4, 2, false);
  if (!from || !to) return 0;
  BSTR line = SysAllocString(mode & 4 ? u"" : u"fuzz");
  BSTR t = SysAllocString(transition.c_str());
  BSTR p = SysAllocString(props.c_str());
  ComPtr<IZTFrame> out;
  trans->TransitionMake(line, from.Get(), to.Get(), pos, inPlace ? nullptr : out.Put(), t, p);
  SysFreeString(line);
  SysFreeString(t);
  SysFreeString(p);
  return 0;
}
