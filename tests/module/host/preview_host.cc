// A host of ZTMedia.so: it links only the platform layer, keeps its own
// registry with ZTCore.so registered, loads the module, registers it and
// creates ZTPreview through CoCreateInstance by CLSID and by both ProgIDs,
// alone and aggregated, pushes frames of the core module into it and reads
// the statistics back through IZTProps; and pulls a frame of the live
// source's test device.
#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <limits>
#include <string>
#include <thread>

#include "module/zentrim_lib.h"
#include "platform/com/class_table.h"
#include "platform/com/free_threaded_marshaler.h"
#include "platform/com/object_base.h"
#include "platform/com/prog_id.h"
#include "platform/loader/loader.h"
#include "platform/registry/registry.h"
#include "platform/text/utf_convert.h"
#include "support/temp_registry.h"

// In source_host.cc, which includes the host header alone.
HRESULT PullFrameAsAHost(IUnknown* live, const OLECHAR* format, K_AV_PROPS* props, const OLECHAR* rotate = nullptr);

namespace {

// Headless and deterministic: the module's window and sound back-ends are the null ones.
const bool kNullBackends = [] {
  ::setenv("ZT_WINDOW_BACKEND", "null", 1);
  ::setenv("ZT_AUDIO_BACKEND", "null", 1);
  return true;
}();

// Written out here: published identifiers a host copies from the type library.
constexpr CLSID kPreview = {0xF74E5945, 0xB73D, 0x403A, {0xA3, 0x5C, 0x0F, 0x0B, 0x25, 0xD8, 0x1A, 0x6B}};
const char16_t kPreviewClsidText[] = u"{F74E5945-B73D-403A-A35C-0F0B25D81A6B}";
const char16_t kLibidText[] = u"{2C14FA7B-094F-457B-9287-EA6077C255ED}";

using EntryGetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
using EntryNoArgs = HRESULT (*)();

struct Module {
  HMODULE handle = nullptr;
  EntryGetClassObject getClassObject = nullptr;
  EntryNoArgs canUnloadNow = nullptr, registerServer = nullptr, unregisterServer = nullptr;
};

Module Load(const char* file) {
  Module m;
  m.handle = LoadLibraryW(Utf8ToUtf16(std::string(ZT_MODULE_DIR "/") + file).c_str());
  if (!m.handle) return m;
  m.getClassObject = reinterpret_cast<EntryGetClassObject>(GetProcAddress(m.handle, "DllGetClassObject"));
  m.canUnloadNow = reinterpret_cast<EntryNoArgs>(GetProcAddress(m.handle, "DllCanUnloadNow"));
  m.registerServer = reinterpret_cast<EntryNoArgs>(GetProcAddress(m.handle, "DllRegisterServer"));
  m.unregisterServer = reinterpret_cast<EntryNoArgs>(GetProcAddress(m.handle, "DllUnregisterServer"));
  return m;
}

int ThreadCount() {
  int n = 0;
  if (DIR* d = ::opendir("/proc/self/task")) {
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') ++n;
    ::closedir(d);
  }
  return n;
}

std::u16string ClassesText(const std::u16string& path, const char16_t* name = nullptr) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, (u"Software\\Classes\\" + path).c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
    return u"<missing>";
  WCHAR text[1024] = {};
  DWORD cb = sizeof(text) - 2, type = 0;
  const LSTATUS r = RegQueryValueExW(k, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &cb);
  RegCloseKey(k);
  return r == ERROR_SUCCESS && type == REG_SZ ? std::u16string(text) : u"<no text>";
}

std::u16string PropText(IZTProps* props, const char16_t* name) {
  BSTR n = SysAllocString(name), v = nullptr;
  const HRESULT hr = props->PropsGet(n, &v);
  SysFreeString(n);
  std::u16string out = hr == S_OK && v ? std::u16string(v) : u"<none>";
  SysFreeString(v);
  return out;
}

void SetProp(IZTProps* props, const char16_t* name, const char16_t* value) {
  BSTR n = SysAllocString(name), v = SysAllocString(value);
  EXPECT_EQ(props->PropsSet(n, v), S_OK);
  SysFreeString(n);
  SysFreeString(v);
}

struct Outer final : IUnknown {
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown) {
      *ppv = this;
      ++count;
      return S_OK;
    }
    return inner->QueryInterface(riid, ppv);
  }
  ULONG AddRef() override { return ULONG(++count); }
  ULONG Release() override { return ULONG(--count); }
  LONG count = 1;
  IUnknown* inner = nullptr;
};

// One registry and one loading for the whole program, as a host has.
class PreviewHost : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_registry = new TempRegistry();
    s_threadsBefore = ThreadCount();
    s_core = Load("ZTCore.so");
    s_media = Load("ZTMedia.so");
    s_threadsAfter = ThreadCount();
  }
  static void TearDownTestSuite() {
    delete s_registry;
    s_registry = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(s_core.registerServer && s_media.getClassObject && s_media.canUnloadNow && s_media.registerServer &&
                s_media.unregisterServer);
    ASSERT_EQ(s_core.registerServer(), S_OK);
    ASSERT_EQ(s_media.registerServer(), S_OK);
  }

  static ComPtr<IZTFrame> Frame(int32_t audioSamples) {
    ComPtr<IZTFactory> factory;
    EXPECT_EQ(CoCreateInstance(CLSID_ZTFactory, nullptr, CLSCTX_ALL, IID_IZTFactory, factory.PutVoid()), S_OK);
    if (!factory) return {};
    K_AV_PROPS props{};
    props.vidProps.fccType = eZTCC_UYVY;
    props.vidProps.nWidth = 64;
    props.vidProps.nHeight = 36;
    props.vidProps.nRowBytes = 128;
    props.vidProps.dblRate = 25.0;
    if (audioSamples) props.audProps = K_AUD_PROPS{2, 48000, 16, 0};
    std::vector<int16_t> audio(size_t(audioSamples) * 2, 100);
    ComPtr<IZTFrame> frame;
    EXPECT_EQ(factory->ZTFrameCreateFromMem(&props, 0, audioSamples, reinterpret_cast<intptr_t>(audio.data()),
                                            frame.Put(), nullptr),
              S_OK);
    return frame;
  }

  static TempRegistry* s_registry;
  static Module s_core, s_media;
  static int s_threadsBefore, s_threadsAfter;
};

TempRegistry* PreviewHost::s_registry = nullptr;
Module PreviewHost::s_core, PreviewHost::s_media;
int PreviewHost::s_threadsBefore = 0, PreviewHost::s_threadsAfter = 0;

TEST_F(PreviewHost, LoadingStartsNoThreadAndTheModuleMayUnload) {
  EXPECT_EQ(s_threadsAfter, s_threadsBefore);
  EXPECT_EQ(s_media.canUnloadNow(), S_OK);
}

TEST_F(PreviewHost, RegistrationNamesThePreview) {
  const std::u16string clsidKey = std::u16string(u"CLSID\\") + kPreviewClsidText;
  struct Case {
    std::u16string path;
    const char16_t* name;
    std::u16string text;
  } const cases[] = {
      {u"Zentrim.ZTPreview.1\\CLSID", nullptr, kPreviewClsidText},
      {u"Zentrim.ZTPreview\\CLSID", nullptr, kPreviewClsidText},
      {u"Zentrim.ZTPreview\\CurVer", nullptr, u"Zentrim.ZTPreview.1"},
      {clsidKey + u"\\ProgID", nullptr, u"Zentrim.ZTPreview.1"},
      {clsidKey + u"\\VersionIndependentProgID", nullptr, u"Zentrim.ZTPreview"},
      {clsidKey + u"\\InprocServer32", u"ThreadingModel", u"Free"},
      {clsidKey + u"\\TypeLib", nullptr, kLibidText},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassesText(c.path, c.name), c.text) << Utf16ToUtf8(c.path);
  EXPECT_NE(ClassesText(clsidKey + u"\\InprocServer32").find(u"ZTMedia.so"), std::u16string::npos);
  // The header's identifiers are the registered ones, the live source's too.
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(kZTLiveProgId, &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_ZTLive);
  ASSERT_EQ(CLSIDFromProgID(kZTPreviewVersionIndependentProgId, &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_ZTPreview);
}

TEST_F(PreviewHost, CreatedByClsidAndProgIdsAnswersItsInterfacesAndTakesFrames) {
  for (const char16_t* progId :
       {static_cast<const char16_t*>(nullptr), kZTPreviewProgId, kZTPreviewVersionIndependentProgId}) {
    CLSID clsid = kPreview;
    if (progId) {
      ASSERT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
    }
    EXPECT_EQ(clsid, CLSID_ZTPreview);
    ComPtr<IKPreview> preview;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IKPreview, preview.PutVoid()), S_OK);
    for (const IID* iid : {&IID_IKPreview, &IID_IZTReceiver, &IID_IZTProps, &IID_IKDeviceProps, &IID_IMarshal}) {
      ComPtr<IUnknown> face;
      EXPECT_EQ(preview->QueryInterface(*iid, face.PutVoid()), S_OK);
    }
    ComPtr<IUnknown> none;
    EXPECT_EQ(preview->QueryInterface(IID_IZTDevice, none.PutVoid()), E_NOINTERFACE);
    EXPECT_EQ(s_media.canUnloadNow(), S_FALSE);

    ComPtr<IZTProps> props;
    ASSERT_EQ(preview->QueryInterface(IID_IZTProps, props.PutVoid()), S_OK);
    SetProp(props.Get(), u"rate_control", u"false");
    ComPtr<IZTReceiver> receiver;
    ASSERT_EQ(preview->QueryInterface(IID_IZTReceiver, receiver.PutVoid()), S_OK);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(receiver->ReceiverFramePut(Frame(0).Get(), 0, nullptr), 0x00040258);
    EXPECT_EQ(PropText(props.Get(), u"stat::video_received"), u"3");
    EXPECT_EQ(PropText(props.Get(), u"stat::audio_master"), u"false");
    EXPECT_EQ(receiver->ReceiverFramePut(Frame(1920).Get(), 10'000'000, nullptr), S_OK);
    EXPECT_EQ(PropText(props.Get(), u"stat::audio_master"), u"true");
  }
  EXPECT_EQ(s_media.canUnloadNow(), S_OK);
}

TEST_F(PreviewHost, AggregatedItAnswersThroughTheOuter) {
  Outer outer;
  void* p = reinterpret_cast<void*>(uintptr_t{1});
  EXPECT_EQ(CoCreateInstance(kPreview, &outer, CLSCTX_ALL, IID_IKPreview, &p), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(p, nullptr);
  ASSERT_EQ(CoCreateInstance(kPreview, &outer, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)), S_OK);
  {
    ComPtr<IZTReceiver> receiver;
    ASSERT_EQ(outer.inner->QueryInterface(IID_IZTReceiver, receiver.PutVoid()), S_OK);
    ComPtr<IUnknown> identity;
    receiver->QueryInterface(IID_IUnknown, identity.PutVoid());
    EXPECT_EQ(identity.Get(), static_cast<IUnknown*>(&outer));
    for (const IID* iid : {&IID_IKPreview, &IID_IZTProps, &IID_IKDeviceProps, &IID_IMarshal}) {
      ComPtr<IUnknown> face;
      EXPECT_EQ(receiver->QueryInterface(*iid, face.PutVoid()), S_OK);
    }
    EXPECT_EQ(receiver->ReceiverFramePut(Frame(0).Get(), 0, nullptr), 0x00040258);
    ComPtr<IZTProps> props;
    ASSERT_EQ(receiver->QueryInterface(IID_IZTProps, props.PutVoid()), S_OK);
    EXPECT_EQ(PropText(props.Get(), u"stat::video_received"), u"1");
  }
  EXPECT_EQ(outer.count, 1);
  EXPECT_EQ(s_media.canUnloadNow(), S_FALSE);
  EXPECT_EQ(outer.inner->Release(), 0u);
  EXPECT_EQ(s_media.canUnloadNow(), S_OK);
}

TEST_F(PreviewHost, CanUnloadNowWhilePreviewsAndLocksLive) {
  struct Held {
    const char* what;
    bool lockServer;
    bool aggregated;
  } const held[] = {{"preview alone", false, false}, {"aggregated", false, true}, {"LockServer", true, false}};
  for (const Held& h : held) {
    EXPECT_EQ(s_media.canUnloadNow(), S_OK) << h.what;
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(s_media.getClassObject(kPreview, IID_IClassFactory, factory.PutVoid()), S_OK);
    ComPtr<IUnknown> object;
    Outer outer;
    if (h.lockServer)
      ASSERT_EQ(factory->LockServer(TRUE), S_OK);
    else if (h.aggregated)
      ASSERT_EQ(factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)), S_OK);
    else
      ASSERT_EQ(factory->CreateInstance(nullptr, IID_IKPreview, object.PutVoid()), S_OK);
    factory.Reset();
    EXPECT_EQ(s_media.canUnloadNow(), S_FALSE) << h.what;
    if (h.lockServer) {
      ASSERT_EQ(s_media.getClassObject(kPreview, IID_IClassFactory, factory.PutVoid()), S_OK);
      factory->LockServer(FALSE);
      factory.Reset();
    } else if (h.aggregated) {
      outer.inner->Release();
    } else {
      object.Reset();
    }
    EXPECT_EQ(s_media.canUnloadNow(), S_OK) << h.what;
  }
}

// The live source created by ProgID and read through IZTSource from a file
// that includes the host header only.
TEST_F(PreviewHost, LiveSourceFramesThroughTheHostHeaderAlone) {
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(kZTLiveVersionIndependentProgId, &clsid), S_OK);
  ComPtr<IUnknown> live;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, live.PutVoid()), S_OK);
  K_AV_PROPS props{};
  ASSERT_EQ(PullFrameAsAHost(live.Get(), u"format=PAL", &props), S_OK);
  EXPECT_EQ(props.vidProps.nWidth, 720);
  EXPECT_EQ(props.vidProps.nHeight, 576);
  EXPECT_EQ(props.vidProps.fccType, eZTCC_UYVY);
}

// A new live source's settings that default to an empty text read back as
// that text, where a name it never declared gives S_FALSE and no text: on a
// host's first run (nothing kept in the registry yet) and on the next, which
// starts from what the first kept.
TEST_F(PreviewHost, LiveSourceEmptyTextDefaultsReadAsValues) {
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(kZTLiveVersionIndependentProgId, &clsid), S_OK);
  const LSTATUS cleared = RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\Vantrell\\Zentrim\\ZTLive");
  ASSERT_TRUE(cleared == ERROR_SUCCESS || cleared == ERROR_FILE_NOT_FOUND) << cleared;
  struct Case {
    const char16_t* name;
    HRESULT hr;
    const char16_t* text;  // null: no text handed out
  };
  const Case cases[] = {{u"ext_audio.insert_to_channels", S_OK, u""},
                        {u"ltc.audio_device", S_OK, u""},
                        {u"extra_devices.clsids", S_OK, u""},
                        {u"directshow.supported", S_OK, u"1"},
                        {u"no_such.setting", S_FALSE, nullptr}};
  for (const char* run : {"first run", "next run"}) {
    SCOPED_TRACE(run);
    ComPtr<IZTProps> props;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IZTProps, props.PutVoid()), S_OK);
    for (const Case& c : cases) {
      SCOPED_TRACE(Utf16ToUtf8(c.name));
      BSTR name = SysAllocString(c.name), value = nullptr;
      EXPECT_EQ(props->PropsGet(name, &value), c.hr);
      if (c.text) {
        EXPECT_TRUE(value && std::u16string(value) == c.text) << (value ? Utf16ToUtf8(value) : "<null>");
      } else {
        EXPECT_EQ(value, nullptr);
      }
      SysFreeString(value);
      SysFreeString(name);
    }
  }
}

// One nesting limit for an object's whole property tree: a set that would
// reach below it is refused with E_INVALIDARG and changes nothing, and the
// deepest set accepted leaves a tree that reads back whole as XML.
TEST_F(PreviewHost, PropertySetsStopAtTheTreesNestingLimit) {
  auto path = [](int tokens) {
    std::u16string p;
    for (int i = 0; i < tokens; ++i) p += i ? u"::n" : u"n";
    return p;
  };
  auto set = [](IZTProps* props, const std::u16string& name, const std::u16string& value) {
    BSTR n = SysAllocString(name.c_str()), v = SysAllocString(value.c_str());
    const HRESULT hr = props->PropsSet(n, v);
    SysFreeString(n);
    SysFreeString(v);
    return hr;
  };
  auto whole = [](IZTProps* props) {
    BSTR empty = SysAllocString(u""), v = nullptr;
    const HRESULT hr = props->PropsGet(empty, &v);
    std::u16string out = hr == S_OK && v ? std::u16string(v) : u"<failed>";
    SysFreeString(empty);
    SysFreeString(v);
    return out;
  };
  // The root is the first level: a path of 256 names sets an attribute of
  // a node 256 levels down, the deepest there may be.
  const std::u16string deepest = path(256), below = path(257);
  const struct {
    const char16_t* what;
    std::u16string name, value;
    HRESULT hr;
  } rows[] = {
      {u"deepest attribute", deepest, u"1", S_OK},
      {u"deepest in a list", u"", deepest + u"=1", S_OK},
      {u"one level below", below, u"1", E_INVALIDARG},
      {u"far below", path(100000), u"1", E_INVALIDARG},
      {u"below in a list", u"", u"kept=2 " + below + u"=1", E_INVALIDARG},
      {u"far below in a list", u"", u"kept=2 " + path(100000) + u"=1", E_INVALIDARG},
  };
  for (const char16_t* progId : {kZTPreviewProgId, kZTLiveVersionIndependentProgId}) {
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
    ComPtr<IZTProps> props;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IZTProps, props.PutVoid()), S_OK);
    const std::u16string before = whole(props.Get());
    ASSERT_NE(before, u"<failed>");
    for (const auto& row : rows) {
      SCOPED_TRACE(Utf16ToUtf8(std::u16string(progId) + u": " + row.what));
      EXPECT_EQ(set(props.Get(), row.name, row.value), row.hr);
      if (row.hr == S_OK) {
        EXPECT_EQ(PropText(props.Get(), deepest.c_str()), u"1");
        EXPECT_NE(whole(props.Get()), u"<failed>");
        BSTR n = SysAllocString(u"n");
        EXPECT_EQ(props->PropsRemove(n), S_OK);
        SysFreeString(n);
      }
      EXPECT_EQ(whole(props.Get()), before);
    }
  }
}

// A live source turning its PAL frames: the turned frame is 576 x 720,
// still interlaced at 25 frames a second, 3:4. Once every object of the
// module has gone (and with it what the turns kept), a new source turns
// its frames as the first did.
TEST_F(PreviewHost, LiveSourceTurnsFramesAgainAfterTheLastObjectWent) {
  CLSID clsid{};
  ASSERT_EQ(CLSIDFromProgID(kZTLiveVersionIndependentProgId, &clsid), S_OK);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first source" : "after the last object went");
    ASSERT_EQ(s_media.canUnloadNow(), S_OK);
    ComPtr<IUnknown> live;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, live.PutVoid()), S_OK);
    for (const char16_t* side : {u"left", u"right"}) {
      K_AV_PROPS props{};
      ASSERT_EQ(PullFrameAsAHost(live.Get(), u"format=PAL", &props, side), S_OK);
      EXPECT_EQ(props.vidProps.nWidth, 576);
      EXPECT_EQ(props.vidProps.nHeight, 720);
      EXPECT_EQ(props.vidProps.fccType, eZTCC_UYVY);
      EXPECT_EQ(props.vidProps.eInterlace, eKI_Field1First);
      EXPECT_EQ(props.vidProps.dblRate, 25.0);
      EXPECT_EQ(props.vidProps.nAspectX, 3);
      EXPECT_EQ(props.vidProps.nAspectY, 4);
    }
    live.Reset();
    EXPECT_EQ(s_media.canUnloadNow(), S_OK);
  }
}

TEST_F(PreviewHost, UnregisteringRemovesThePreviewAndSucceedsTwice) {
  ASSERT_EQ(s_media.unregisterServer(), S_OK);
  EXPECT_EQ(ClassesText(u"Zentrim.ZTPreview.1\\CLSID"), u"<missing>");
  EXPECT_EQ(ClassesText(std::u16string(u"CLSID\\") + kPreviewClsidText + u"\\InprocServer32"), u"<missing>");
  ComPtr<IUnknown> none;
  EXPECT_EQ(CoCreateInstance(kPreview, nullptr, CLSCTX_ALL, IID_IUnknown, none.PutVoid()), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(s_media.unregisterServer(), S_OK);
  // The core module's own registration is another module's: untouched.
  EXPECT_NE(ClassesText(u"CLSID\\{4F365177-473F-4AD5-A5C2-428FE0C8E03E}\\InprocServer32"), u"<missing>");
}

}  // namespace

namespace {

// A preview that shows the frames put into it, unpaced.
struct ShowingPreview {
  void Make() {
    ASSERT_EQ(CoCreateInstance(CLSID_ZTPreview, nullptr, CLSCTX_ALL, IID_IKPreview, preview.PutVoid()), S_OK);
    ASSERT_EQ(preview->QueryInterface(IID_IZTProps, settings.PutVoid()), S_OK);
    SetProp(settings.Get(), u"rate_control", u"false");
    ASSERT_EQ(preview->PreviewEnable(nullptr, 0, 1), S_OK);
    ASSERT_EQ(preview->QueryInterface(IID_IZTReceiver, receiver.PutVoid()), S_OK);
  }
  ComPtr<IKPreview> preview;
  ComPtr<IZTProps> settings;
  ComPtr<IZTReceiver> receiver;
};

}  // namespace

// A frame relabelled as a one-row picture of a standard format keeps that
// format's height (a height of 1 stands for it): the picture the preview
// converts it into for the window is made for every row it writes (under
// ASan, a write past it is a fault).
TEST_F(PreviewHost, AOneRowStandardRecordIsShownWithinThePictureMadeForIt) {
  ComPtr<IZTFactory> factory;
  ASSERT_EQ(CoCreateInstance(CLSID_ZTFactory, nullptr, CLSCTX_ALL, IID_IZTFactory, factory.PutVoid()), S_OK);
  const struct {
    eZTCC fcc;
    int32_t height;
  } relabels[] = {{eZTCC_I420, 1}, {eZTCC_YV12, -1}, {eZTCC_NV12, 1}, {eZTCC_v210, 1}, {eZTCC_RGB24, -1}};
  for (const auto& r : relabels) {
    SCOPED_TRACE(::testing::Message() << std::hex << r.fcc << std::dec << " height " << r.height);
    K_AV_PROPS props{};
    props.vidProps.eVideoFormat = eKVF_NTSC;
    props.vidProps.fccType = eZTCC_UYVY;
    props.vidProps.nWidth = 720;
    props.vidProps.nHeight = 486;
    props.vidProps.nRowBytes = 1440;
    props.vidProps.dblRate = 29.97;
    ComPtr<IZTFrame> frame;
    ASSERT_EQ(factory->ZTFrameCreateFromMem(&props, 0, 0, 0, frame.Put(), nullptr), S_OK);
    K_AV_PROPS relabel{};
    relabel.vidProps.fccType = r.fcc;
    relabel.vidProps.nWidth = 2;
    relabel.vidProps.nHeight = r.height;
    // 4:2:0 rows of the width's bytes, so the picture holds the planes.
    if (r.fcc == eZTCC_I420 || r.fcc == eZTCC_YV12 || r.fcc == eZTCC_NV12) relabel.vidProps.nRowBytes = 2;
    ASSERT_EQ(frame->ZTAVPropsSet(&relabel, nullptr), S_OK);
    // A preview of its own: the first frame finds the queue empty and is
    // converted in the call.
    ShowingPreview shown;
    ASSERT_NO_FATAL_FAILURE(shown.Make());
    ComPtr<IZTProps>& settings = shown.settings;
    ComPtr<IZTReceiver>& receiver = shown.receiver;
    EXPECT_EQ(receiver->ReceiverFramePut(frame.Get(), 0, nullptr), 0x00040258);
    EXPECT_EQ(PropText(settings.Get(), u"stat::video_received"), u"1");
  }
}

// A record of a video format no completion knows keeps a negative row step
// as the host gave it: the preview shows no such frame (its upload once
// read its rows upward from the picture's first byte, outside it, under
// ASan a fault) and shows the next frame.
TEST_F(PreviewHost, AFrameOfAnUnknownFormatWithANegativeRowStepIsNotShown) {
  ComPtr<IZTFactory> factory;
  ASSERT_EQ(CoCreateInstance(CLSID_ZTFactory, nullptr, CLSCTX_ALL, IID_IZTFactory, factory.PutVoid()), S_OK);
  K_AV_PROPS props{};
  props.vidProps.eVideoFormat = static_cast<eKVideoFormat>(0x7FFF);
  props.vidProps.fccType = eZTCC_HDYC;
  props.vidProps.nWidth = 3;
  props.vidProps.nHeight = 7;
  props.vidProps.nRowBytes = -1080;
  props.vidProps.eInterlace = eKI_Inverse;
  props.vidProps.dblRate = 25.0;
  ComPtr<IZTFrame> upward;
  ASSERT_EQ(factory->ZTFrameCreateFromMem(&props, 0, 0, 0, upward.Put(), nullptr), S_OK);

  ShowingPreview shown;
  ASSERT_NO_FATAL_FAILURE(shown.Make());
  ComPtr<IZTProps>& settings = shown.settings;
  ComPtr<IZTReceiver>& receiver = shown.receiver;
  EXPECT_EQ(receiver->ReceiverFramePut(upward.Get(), 0, nullptr), 0x00040258);
  EXPECT_EQ(receiver->ReceiverFramePut(Frame(0).Get(), 10'000'000, nullptr), 0x00040258);
  // The frames are shown in the order they came: once one is, the first
  // has been uploaded or refused.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (PropText(settings.Get(), u"stat::video_rendered") == u"0" && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(PropText(settings.Get(), u"stat::video_rendered"), u"1");
}
