#include "live/live_source.h"

#include <gtest/gtest.h>

#include "fake_devices.h"
#include "platform/registry/registry.h"
#include "platform/text/utf_convert.h"
#include "support/temp_registry.h"

namespace {

constexpr CLSID kClass1 = {0x604BE365, 0xB73E, 0x4FCF, {0x88, 0xEA, 0x45, 0xFE, 0x1A, 0x2A, 0x0A, 0x0F}};
constexpr CLSID kClass2 = {0x604BE376, 0xB73E, 0x4FCF, {0x88, 0xEA, 0x45, 0xFE, 0x1A, 0x2A, 0x0A, 0x0F}};
constexpr CLSID kClass3 = {0x604BE36A, 0xB73E, 0x4FCF, {0x88, 0xEA, 0x45, 0xFE, 0x1A, 0x2A, 0x0A, 0x0F}};
constexpr CLSID kDirectShow = {0x03AC4D14, 0x7C4C, 0x410C, {0x84, 0x29, 0xFC, 0x58, 0xBD, 0xB5, 0x4F, 0xFE}};
constexpr CLSID kExtra = {0x11112222, 0x3333, 0x4444, {0x55, 0x55, 0x66, 0x66, 0x77, 0x77, 0x88, 0x88}};
constexpr const char16_t* kExtraText = u"{11112222-3333-4444-5555-666677778888}";
constexpr HRESULT kInvalidIndex = HRESULT_FROM_WIN32(ERROR_INVALID_INDEX);
constexpr HRESULT kEmpty = HRESULT_FROM_WIN32(ERROR_EMPTY);

struct Bstr {
  BSTR s = nullptr;
  Bstr() = default;
  explicit Bstr(const char16_t* t) : s(SysAllocString(t)) {}
  ~Bstr() { SysFreeString(s); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  operator BSTR() const { return s; }
  BSTR* Out() {
    SysFreeString(s);
    s = nullptr;
    return &s;
  }
  std::string Utf8() const { return s ? Utf16ToUtf8(s) : std::string("<null>"); }
};

// '9' a digit (with digitRuns: one or more), '_' a digit or a blank, 'A' an
// upper-case letter, 'a' a lower-case one, anything else itself.
bool Matches(const std::string& text, const char* shape, bool digitRuns) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  size_t i = 0;
  for (const char* p = shape; *p; ++p, ++i) {
    if (i >= text.size()) return false;
    const char c = text[i];
    const bool ok = *p == '9'   ? digit(c)
                    : *p == '_' ? (digit(c) || c == ' ')
                    : *p == 'A' ? (c >= 'A' && c <= 'Z')
                    : *p == 'a' ? (c >= 'a' && c <= 'z')
                                : c == *p;
    if (!ok) return false;
    if (*p == '9' && digitRuns)
      while (i + 1 < text.size() && digit(text[i + 1])) ++i;
  }
  return i == text.size();
}

void SaveLiveValue(const char16_t* name, const char16_t* value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Vantrell\\Zentrim\\ZTLive", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            0);
  const size_t bytes = (std::char_traits<char16_t>::length(value) + 1) * 2;
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), static_cast<DWORD>(bytes));
  RegCloseKey(key);
}

class LiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cls1.devices = {{u"Pattern A", 0}, {u"Pattern Busy", 1}, {u"Shared Name", 0}};
    cls2.devices = {{u"Shared Name", 0}, {u"Pattern B", 0}};
    cls3.failCreate = true;
    cls3.devices = {{u"Never Seen", 0}};
    directShow.devices = {{u"Tessaly Capture", 0}, {u"Webcam", 0}};
    extra.devices = {{u"Extra Device", 2}};
    regs.Add(kClass1, &cls1);
    regs.Add(kClass2, &cls2);
    regs.Add(kClass3, &cls3);
    regs.Add(kDirectShow, &directShow);
    regs.Add(kExtra, &extra);
  }
  ComPtr<IZTProps> Create() {
    ComPtr<IZTProps> p;
    EXPECT_EQ(CreateZTLive(nullptr, IID_IZTProps, p.PutVoid()), S_OK);
    return p;
  }
  static std::vector<std::string> Names(IZTProps* live) {
    ComPtr<IZTDevice> dev;
    live->QueryInterface(IID_IZTDevice, dev.PutVoid());
    int32_t n = 0;
    dev->DeviceGetCount(eZTDT_Video, &n);
    std::vector<std::string> out;
    for (int32_t i = 0; i < n; ++i) {
      Bstr name;
      int32_t busy = -1;
      EXPECT_EQ(dev->DeviceGetByIndex(eZTDT_Video, i, name.Out(), &busy), S_OK);
      out.push_back(name.Utf8() + (busy ? "*" : ""));
    }
    return out;
  }
  static std::string Get(IZTProps* p, const char16_t* name) {
    Bstr n(name), v;
    const HRESULT hr = p->PropsGet(n, v.Out());
    return hr == S_OK ? v.Utf8() : "hr=" + std::to_string(hr);
  }
  static HRESULT Set(IZTProps* p, const char16_t* name, const char16_t* value) {
    Bstr n(name), v(value);
    return p->PropsSet(n, value ? v.s : nullptr);
  }

  TempRegistry registry;
  FakeDeviceClass cls1, cls2, cls3, directShow, extra;
  FakeDeviceRegistrations regs;
};

TEST_F(LiveTest, DefaultsAndSavedValues) {
  SaveLiveValue(u"scaling_quality", u"best");
  SaveLiveValue(u"extra_devices.clsids", (std::u16string(kExtraText) + u"; notaguid,").c_str());
  ComPtr<IZTProps> live = Create();
  struct Case {
    const char16_t* key;
    const char* value;
  } cases[] = {{u"input.buffers", "0"},        {u"no_signal.max_wait_msec", "160"}, {u"scaling_quality", "best"},
               {u"directshow.supported", "1"}, {u"device_sharing", "true"},         {u"no_signal.enabled", "true"},
               {u"ltc.enabled", "false"},      {u"no_signal.picture", ""}};
  for (const Case& c : cases) EXPECT_EQ(Get(live.Get(), c.key), c.value) << Utf16ToUtf8(c.key);
  // The saved class list took effect in this creation: discovery runs after the registry load.
  const auto names = Names(live.Get());
  EXPECT_EQ(names, (std::vector<std::string>{"Pattern A", "Pattern Busy*", "Shared Name", "Pattern B", "Extra Device*",
                                             "Webcam"}));
}

TEST_F(LiveTest, InterfacesAndAggregation) {
  ComPtr<IZTProps> live = Create();
  void* p = nullptr;
  EXPECT_EQ(live->QueryInterface(IID_IConnectionPointContainer, &p), E_NOINTERFACE);
  ComPtr<IUnknown> marshal;
  EXPECT_EQ(live->QueryInterface(IID_IMarshal, marshal.PutVoid()), S_OK);
  for (const IID* iid : {&IID_IKDeviceProps, &IID_IKDeviceFormat, &IID_IZTFormat, &IID_IZTDevice}) {
    ComPtr<IUnknown> face;
    EXPECT_EQ(live->QueryInterface(*iid, face.PutVoid()), S_OK);
  }
  ComPtr<IUnknown> a, b;
  live->QueryInterface(IID_IUnknown, a.PutVoid());
  ComPtr<IZTDevice> dev;
  live->QueryInterface(IID_IZTDevice, dev.PutVoid());
  dev->QueryInterface(IID_IUnknown, b.PutVoid());
  EXPECT_EQ(a.Get(), b.Get());

  // Aggregated: the inner unknown answers the map, identity and counts go to the outer.
  struct Outer final : IUnknown {
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
      if (riid == IID_IUnknown) {
        *ppv = this;
        ++count;
        return S_OK;
      }
      return inner->QueryInterface(riid, ppv);
    }
    ULONG AddRef() override { return static_cast<ULONG>(++count); }
    ULONG Release() override { return static_cast<ULONG>(--count); }
    LONG count = 1;
    IUnknown* inner = nullptr;
  } outer;
  ASSERT_EQ(CreateZTLive(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)), S_OK);
  EXPECT_EQ(CreateZTLive(&outer, IID_IZTProps, &p), CLASS_E_NOAGGREGATION);
  {
    ComPtr<IZTProps> inner;
    ASSERT_EQ(outer.inner->QueryInterface(IID_IZTProps, inner.PutVoid()), S_OK);
    EXPECT_EQ(outer.count, 2);
    ComPtr<IUnknown> id;
    inner->QueryInterface(IID_IUnknown, id.PutVoid());
    EXPECT_EQ(id.Get(), static_cast<IUnknown*>(&outer));
    ComPtr<IUnknown> m;
    EXPECT_EQ(inner->QueryInterface(IID_IMarshal, m.PutVoid()), S_OK);
    EXPECT_EQ(Get(inner.Get(), u"scaling_quality"), "auto");
  }
  EXPECT_EQ(outer.count, 1);
  EXPECT_EQ(outer.inner->Release(), 0u);

  InjectFreeThreadedMarshalerFailure(E_OUTOFMEMORY);
  EXPECT_EQ(CreateZTLive(nullptr, IID_IZTProps, &p), E_OUTOFMEMORY);
  InjectFreeThreadedMarshalerFailure(S_OK);
  EXPECT_EQ(CreateZTLive(nullptr, IID_IZTProps, nullptr), E_POINTER);
}

TEST_F(LiveTest, BadPropertyTextsLeaveTheTreeAlone) {
  ComPtr<IZTProps> live = Create();
  const std::string before = Get(live.Get(), u"");
  EXPECT_NE(before.find("<k-props"), std::string::npos);
  EXPECT_EQ(Set(live.Get(), u"", nullptr), E_INVALIDARG);
  EXPECT_EQ(Get(live.Get(), u""), before);
  Bstr none;
  Bstr missing(u"no::such::thing");
  BSTR untouched = reinterpret_cast<BSTR>(0x1);
  EXPECT_EQ(live->PropsGet(missing, &untouched), S_FALSE);
  EXPECT_EQ(untouched, reinterpret_cast<BSTR>(0x1));
  EXPECT_EQ(live->PropsGet(missing, nullptr), E_POINTER);
  EXPECT_EQ(live->PropsRemove(missing), E_INVALIDARG);
  EXPECT_EQ(live->PropsRemove(none), E_INVALIDARG);
  int32_t count = 0;
  EXPECT_EQ(live->PropsGetCount(missing, &count), E_INVALIDARG);
  EXPECT_EQ(live->PropsGetCount(none, nullptr), E_POINTER);
  EXPECT_EQ(live->PropsGetByIndex(none, -1, nullptr, nullptr, nullptr), kInvalidIndex);
  EXPECT_EQ(live->PropsInfoGet(none, eKIT_Help, nullptr), E_INVALIDARG);
  int32_t option = 5;
  EXPECT_EQ(live->PropsOptionGet(missing, &option, nullptr, nullptr), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(option, -1);
  EXPECT_EQ(live->PropsOptionGetByIndex(Bstr(u"input.buffers"), 0, nullptr, nullptr), kInvalidIndex);
  EXPECT_EQ(Get(live.Get(), u""), before);
  // Texts the readers refuse fail and change nothing (the XML reader itself
  // takes an unclosed element as closed at the end).
  for (const char16_t* bad : {u"<<<=>>>", u"= = =", u"<k-props a='1'></other>"}) {
    ComPtr<IZTProps> fresh = Create();
    const HRESULT hr = Set(fresh.Get(), u"", bad);
    if (FAILED(hr)) {
      EXPECT_EQ(Get(fresh.Get(), u""), before) << Utf16ToUtf8(bad);
    }
  }
  for (const char16_t* path : {u"a::::b", u"::a", u"a::"}) EXPECT_EQ(Set(live.Get(), path, u"1"), E_INVALIDARG);
  EXPECT_EQ(Get(live.Get(), u""), before);
}

TEST_F(LiveTest, PropertyPathsAndSpecialNames) {
  ComPtr<IZTProps> live = Create();
  // An attribute becomes a node when a path continues it.
  EXPECT_EQ(Set(live.Get(), u"group", u"text of group"), S_OK);
  EXPECT_EQ(Set(live.Get(), u"group::inner", u"5"), S_OK);
  EXPECT_EQ(Get(live.Get(), u"group"), "text of group");
  EXPECT_EQ(Get(live.Get(), u"group::inner"), "5");
  // A value with '=' on an existing node is stored literally as its text.
  EXPECT_EQ(Set(live.Get(), u"group", u"a=1 b=2"), S_OK);
  EXPECT_EQ(Get(live.Get(), u"group"), "a=1 b=2");
  EXPECT_EQ(Get(live.Get(), u"group::inner"), "5");
  // Module information wins over a property of the same name.
  EXPECT_EQ(Set(live.Get(), u"dll-version", u"mine"), S_OK);
  EXPECT_TRUE(Matches(Get(live.Get(), u"DLL-VERSION"), "9.9.9.9", true));
  EXPECT_TRUE(Matches(Get(live.Get(), u"dll-date"), "Aaa _9 9999 99:99:99", false));
  EXPECT_FALSE(Get(live.Get(), u"dll-path").empty());

  // Enumeration: index == count is out of range; the last valid index is a child node.
  Bstr root;
  int32_t count = 0;
  ASSERT_EQ(live->PropsGetCount(root, &count), S_OK);
  EXPECT_GE(count, 17);
  EXPECT_EQ(live->PropsGetByIndex(root, count, nullptr, nullptr, nullptr), kInvalidIndex);
  Bstr name, value;
  LONG isNode = 0;
  EXPECT_EQ(live->PropsGetByIndex(root, count - 1, name.Out(), value.Out(), &isNode), S_OK);
  EXPECT_EQ(isNode, 1);
  EXPECT_EQ(name.Utf8(), "group");
  // The list built for one node is rebuilt for another.
  Bstr group(u"group");
  EXPECT_EQ(live->PropsGetByIndex(group, 0, name.Out(), value.Out(), &isNode), S_OK);
  EXPECT_EQ(name.Utf8(), "inner");
  EXPECT_EQ(isNode, 0);

  EXPECT_EQ(live->PropsRemove(Bstr(u"_ALL_PROPS_")), S_OK);
  EXPECT_EQ(Get(live.Get(), u"input.buffers"), "hr=1");
  EXPECT_EQ(Get(live.Get(), u"group::inner"), "5");
  EXPECT_EQ(live->PropsRemove(Bstr(u"_all_nodes_")), S_OK);
  EXPECT_EQ(Get(live.Get(), u"group"), "hr=1");
  EXPECT_EQ(Set(live.Get(), u"", u""), S_OK);
  EXPECT_EQ(Set(live.Get(), u"", u"x=1 y=2"), S_OK);
  EXPECT_EQ(Get(live.Get(), u"y"), "2");
}

TEST_F(LiveTest, DirectShowSupportedAgainstVendorWords) {
  struct Case {
    const char16_t* value;
    std::vector<std::string> tail;
  } cases[] = {{u"0", {}}, {u"1", {"Webcam"}}, {u"2", {"Tessaly Capture", "Webcam"}}};
  for (const Case& c : cases) {
    SaveLiveValue(u"directshow.supported", c.value);
    ComPtr<IZTProps> live = Create();
    auto names = Names(live.Get());
    std::vector<std::string> tail(names.begin() + 4, names.end());
    EXPECT_EQ(tail, c.tail) << Utf16ToUtf8(c.value);
  }
}

TEST_F(LiveTest, DeviceChoiceOpenAndClose) {
  SaveLiveValue(u"device_sharing", u"false");
  cls1.answersProps = true;
  ComPtr<IZTProps> live = Create();
  ComPtr<IZTDevice> dev;
  live->QueryInterface(IID_IZTDevice, dev.PutVoid());
  int32_t index = 7;
  Bstr name;
  EXPECT_EQ(dev->DeviceGet(eZTDT_Video, &index, name.Out()), kEmpty);
  EXPECT_EQ(dev->DeviceSet(eZTDT_Video, -1, nullptr), S_FALSE);
  EXPECT_EQ(dev->DeviceOpen(nullptr, nullptr), kEmpty);
  EXPECT_EQ(dev->DeviceSet(eZTDT_Video, 99, nullptr), kInvalidIndex);
  EXPECT_EQ(dev->DeviceShowProps(eZTDT_Video, nullptr, 0), kEmpty);
  EXPECT_EQ(dev->DeviceSet(eZTDT_Audio, 0, nullptr), E_NOINTERFACE);

  EXPECT_EQ(dev->DeviceSet(eZTDT_Video, 0, Bstr(u"format=PAL")), S_OK);
  EXPECT_EQ(cls1.alive, 1);
  EXPECT_EQ(cls1.lastParam, u"format=PAL");
  EXPECT_EQ(cls1.readersAdded, 1);
  EXPECT_EQ(dev->DeviceGet(eZTDT_Video, &index, name.Out()), S_OK);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(name.Utf8(), "Pattern A");
  // The same index again passes the properties and does not reopen.
  EXPECT_EQ(dev->DeviceSet(eZTDT_Video, 0, Bstr(u"a=1 b=two")), S_FALSE);
  EXPECT_EQ(cls1.created, 2);  // discovery's object and the open one
  ASSERT_EQ(cls1.propsSet.size(), 2u);
  EXPECT_EQ(cls1.propsSet[1], (std::pair<std::u16string, std::u16string>{u"b", u"two"}));
  // Property calls reach the device while it is open; the own store is untouched.
  EXPECT_EQ(Set(live.Get(), u"input.buffers", u"3"), S_OK);
  EXPECT_EQ(Get(live.Get(), u"input.buffers"), "from-device");

  // Naming the chosen device does not reopen it; a missing name fails and keeps it.
  EXPECT_EQ(dev->DeviceOpen(Bstr(u"video::name='Pattern A'"), nullptr), S_OK);
  EXPECT_EQ(cls1.created, 2);
  EXPECT_EQ(cls1.deviceOpens, 1);
  EXPECT_EQ(dev->DeviceOpen(Bstr(u"video::name='Nothing'"), nullptr), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(dev->DeviceGet(eZTDT_Video, &index, name.Out()), S_OK);
  // Another name switches devices: the first one is released first.
  EXPECT_EQ(dev->DeviceOpen(Bstr(u"video::name='Pattern B'"), nullptr), S_OK);
  EXPECT_EQ(cls1.alive, 0);
  EXPECT_EQ(cls1.readersRemoved, 1);
  EXPECT_EQ(cls1.detached, 1);
  EXPECT_EQ(cls2.alive, 1);
  EXPECT_EQ(Get(live.Get(), u"input.buffers"), "0");

  EXPECT_EQ(dev->DeviceClose(), S_OK);
  EXPECT_EQ(cls2.alive, 0);
  EXPECT_EQ(dev->DeviceGet(eZTDT_Video, &index, name.Out()), kEmpty);

  // A device that refuses its DeviceSet is not left half open.
  cls2.deviceSetResult = E_ACCESSDENIED;
  EXPECT_EQ(dev->DeviceSet(eZTDT_Video, 3, nullptr), E_ACCESSDENIED);
  EXPECT_EQ(cls2.alive, 0);
  EXPECT_EQ(dev->DeviceGet(eZTDT_Video, &index, name.Out()), kEmpty);

  // Releasing the last reference with a device open closes it first.
  cls2.deviceSetResult = S_OK;
  EXPECT_EQ(dev->DeviceSet(eZTDT_Video, 3, nullptr), S_OK);
  dev.Reset();
  live.Reset();
  EXPECT_EQ(cls2.alive, 0);
  EXPECT_EQ(cls2.detached, 3);
}

// The test binary has no KServer beside it: the sharing route fails as a
// missing executable does, and no object is made in this process.
TEST_F(LiveTest, SharingRouteFailsWithoutTheServerExecutable) {
  ComPtr<IZTProps> live = Create();
  ComPtr<IZTDevice> dev;
  live->QueryInterface(IID_IZTDevice, dev.PutVoid());
  EXPECT_EQ(dev->DeviceSet(eZTDT_Video, 0, nullptr), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(cls1.created, 1);  // only discovery's object
}

TEST_F(LiveTest, ExternalAudioList) {
  ComPtr<IZTProps> live = Create();
  ComPtr<IZTDevice> dev;
  live->QueryInterface(IID_IZTDevice, dev.PutVoid());
  int32_t n = 0;
  ASSERT_EQ(dev->DeviceGetCount(eZTDT_ExtAudio, &n), S_OK);
  EXPECT_GE(n, 1);
  for (int32_t i : {0, -5}) {
    Bstr name;
    EXPECT_EQ(dev->DeviceGetByIndex(eZTDT_ExtAudio, i, name.Out(), nullptr), S_OK);
    EXPECT_EQ(name.Utf8(), "<No External Audio>");
  }
  EXPECT_EQ(dev->DeviceGetByIndex(eZTDT_ExtAudio, n, nullptr, nullptr), kInvalidIndex);
  EXPECT_EQ(dev->DeviceSet(eZTDT_ExtAudio, 0, nullptr), S_OK);
  EXPECT_EQ(dev->DeviceSet(eZTDT_ExtAudio, n, nullptr), kInvalidIndex);
}

}  // namespace
