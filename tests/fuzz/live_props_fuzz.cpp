// Feeds arbitrary text to an object's property interface (PropsSet with and
// without a name, then the reads, enumeration and removal over what was
// stored), to the input-override keys of the live source, and to the
// test-pattern device's property-string reader. The first byte chooses the
// mode; the rest is UTF-8 text, split at the first '\n' into name and value.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/props/props_text.h"
#include "live/devices/device_switches.h"
#include "live/props_object.h"
#include "live/video_format_props.h"
#include "platform/text/utf_convert.h"

namespace {

HRESULT NoHook(const OLECHAR*, BSTR) { return S_OK; }

void Exercise(PropsObjectStore& store, const std::u16string& name, const std::u16string& value, uint8_t mode) {
  BSTR n = SysAllocString(name.c_str());
  BSTR v = SysAllocString(value.c_str());
  store.Set((mode & 1) ? nullptr : n, v, NoHook);
  store.Set(n, v, NoHook);
  BSTR out = nullptr;
  store.Get(n, &out);
  SysFreeString(out);
  out = nullptr;
  store.Get(nullptr, &out);
  SysFreeString(out);
  int32_t count = 0;
  if (SUCCEEDED(store.GetCount((mode & 2) ? n : nullptr, &count))) {
    for (int32_t i = -1; i <= count && i < 64; ++i) {
      BSTR pn = nullptr, pv = nullptr;
      LONG node = 0;
      store.GetByIndex((mode & 2) ? n : nullptr, i, &pn, &pv, &node);
      SysFreeString(pn);
      SysFreeString(pv);
    }
  }
  int32_t options = 0;
  store.OptionGetCount(n, &options);
  BSTR help = nullptr;
  int32_t index = 0;
  store.OptionGet(n, &index, &help);
  SysFreeString(help);
  if (mode & 4) store.Remove(n);
  SysFreeString(n);
  SysFreeString(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const size_t cut = text.find('\n');
  const std::u16string name = Utf8ToUtf16(text.substr(0, cut == std::string::npos ? 0 : cut));
  const std::u16string value = Utf8ToUtf16(cut == std::string::npos ? text : text.substr(cut + 1));

  PropsObjectStore store;
  Exercise(store, name, value, mode);

  XMLParse::XMLNodePtr node;
  XMLParse::CreatePropsNode(&node, u"props", nullptr, nullptr);
  XMLParse::ParsePropsString(node, value.c_str(), nullptr, false, 1, (mode & 8) != 0);
  K_VID_PROPS video{};
  ApplyVideoFormatProps(node, &video);

  ParseSwitches(value.c_str());
  return 0;
}
