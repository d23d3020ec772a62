// The test-pattern plug-in through the live source's loaders and read directly.
#include <gtest/gtest.h>
#include <ltc.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>

#include "core/props/node_interfaces.h"
#include "live/devices/test_pattern_frame.h"
#include "live/live_source.h"
#include "live/plugin_loader.h"
#include "platform/com/registry_classes.h"
#include "platform/text/utf_convert.h"
#include "support/scratch_dir.h"
#include "support/temp_registry.h"

namespace {

constexpr CLSID kPatterns = {0x604BE365, 0xB73E, 0x4FCF, {0x88, 0xEA, 0x45, 0xFE, 0x1A, 0x2A, 0x0A, 0x0F}};
constexpr CLSID kPropsClass = {0x604BE376, 0xB73E, 0x4FCF, {0x88, 0xEA, 0x45, 0xFE, 0x1A, 0x2A, 0x0A, 0x0F}};
// Not a class the plug-in folder search is asked for: the device list test registers it and names
// it in the registry.
constexpr CLSID kRegistered = {0x5A7E0C11, 0x6C1D, 0x4E57, {0x9D, 0x2B, 0x3F, 0x00, 0xD1, 0xCE, 0x00, 0x01}};

// Takes ownership of the string and frees it, so the caller must not use it afterwards. A null
// string becomes <null>, which keeps it apart from an empty one.
std::string Text(BSTR s) {
  std::string r = s ? Utf16ToUtf8(s) : std::string("<null>");
  SysFreeString(s);
  return r;
}

// The caller owns the result and must free it, by hand or through ScopedBstr.
BSTR B(const char16_t* s) { return SysAllocString(s); }

// Gives each test a fresh plug-in state. The module file name, the plug-in caches and the
// environment outlive a single test, so they are set before and undone after it. The temporary
// registry is a member, so it exists before SetUp runs and goes away after TearDown.
class PluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clears what an earlier test loaded, since a cached plug-in would be found without any search
    // of the folder.
    ClearPluginCachesForTests();
    UseFolder(ZT_MODULE_DIR);
    ::setenv("ZT_DEVICE_I_DIRECTSHOW", "1", 1);
  }
  void TearDown() override {
    ::unsetenv("ZT_DEVICE_I_DIRECTSHOW");
    SetModuleFileNameForTests(nullptr);
    ClearPluginCachesForTests();
  }
  // Plug-ins are looked for beside the module's own file, so changing its name moves the search.
  // Only the folder matters: the scratch folder used below holds no ZTMedia.so.
  static void UseFolder(const std::string& folder) {
    SetModuleFileNameForTests(Utf8ToUtf16(folder + "/ZTMedia.so").c_str());
  }
  static ComPtr<IZTDevice> CreateLive() {
    ComPtr<IZTDevice> dev;
    EXPECT_EQ(CreateZTLive(nullptr, IID_IZTDevice, dev.PutVoid()), S_OK);
    return dev;
  }
  // Lists the video devices in index order and marks a busy one with a star, so one comparison
  // covers names, order and busy state.
  static std::vector<std::string> Names(IZTDevice* dev) {
    int32_t n = 0;
    dev->DeviceGetCount(eZTDT_Video, &n);
    std::vector<std::string> out;
    for (int32_t i = 0; i < n; ++i) {
      BSTR name = nullptr;
      int32_t busy = 0;
      dev->DeviceGetByIndex(eZTDT_Video, i, &name, &busy);
      out.push_back(Text(name) + (busy ? "*" : ""));
    }
    return out;
  }
  TempRegistry registry;
};

TEST_F(PluginTest, DevicesAsAUserSeesThem) {
  // Must come before CreateLive, because the live source can create this class only through its
  // registration.
  RegisterInprocServer(kRegistered, Utf8ToUtf16(std::string(ZT_MODULE_DIR) + "/ZTDevice_I.so").c_str());
  ComPtr<IZTProps> props;
  {
    HKEY key = nullptr;
    RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Vantrell\\Zentrim\\ZTLive", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    &key, nullptr);
    // Holds one valid class identifier, one entry that is no identifier and an empty one after the
    // last comma. The bad entries must add no device and must not stop the list. The size passed
    // below is in bytes and includes the terminating zero.
    const char16_t value[] = u"{5A7E0C11-6C1D-4E57-9D2B-3F00D1CE0001};junk,";
    RegSetValueExW(key, u"extra_devices.clsids", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value);
    RegCloseKey(key);
  }
  ComPtr<IZTDevice> dev = CreateLive();
  EXPECT_EQ(Names(dev.Get()),
            (std::vector<std::string>{"ZT Pattern 1", "ZT Pattern 2*", "ZT Pattern Shared", "ZT Pattern Props",
                                      "ZT Registered Pattern", "ZT DirectShow Camera"}));
  // The records are not part of the device interface, so the test reaches them through the
  // concrete class.
  auto* live = static_cast<CCoZTLive*>(dev.Get());
  ASSERT_EQ(live->DeviceCount(), 6u);
  EXPECT_TRUE(live->DeviceRecordAt(2).clsid == kPatterns);  // the shared name keeps its first class
  EXPECT_EQ(live->DeviceRecordAt(2).indexInPlugin, 2);
  EXPECT_TRUE(live->DeviceRecordAt(3).clsid == kPropsClass);
  // The position in the list and the index inside the plug-in differ from here on: device 3 is
  // number 1 of its own class. The record has to keep both to select the right device.
  EXPECT_EQ(live->DeviceRecordAt(3).indexInPlugin, 1);
  EXPECT_NE(Utf16ToUtf8(live->DeviceRecordAt(0).modulePath).find("/ZTDevice_I.dll"), std::string::npos);
  EXPECT_FALSE(live->DeviceRecordAt(4).hasModule);  // created by class identifier
  UnregisterInprocServer(kRegistered);
}

TEST_F(PluginTest, PatternSearchAndCaseInsensitiveCache) {
  ScratchDir scratch("zt_plugins_");
  ASSERT_TRUE(scratch.Made());
  const std::string dir = scratch.Path();
  // The suffix makes an exact name match impossible, so the request for ZTDevice_I.dll can succeed
  // only through the pattern search.
  std::filesystem::copy_file(std::string(ZT_MODULE_DIR) + "/ZTDevice_I.so", dir + "/ZTDevice_I-x.so");
  std::filesystem::create_directory(dir + "/ZTDevice_I-dir.so");  // folders never match
  UseFolder(dir);
  IZTDevice* d = nullptr;
  std::u16string path;
  ASSERT_EQ(LoadPluginObject(0, u"ZTDevice_I.dll", kPatterns, IID_IZTDevice, reinterpret_cast<void**>(&d), &path),
            S_OK);
  d->Release();
  EXPECT_EQ(Utf16ToUtf8(path), dir + "/ZTDevice_I-x.so");
  // Another letter case hits the cache, even after the file has gone.
  scratch.Remove();
  std::u16string again;
  ASSERT_EQ(LoadPluginObject(0, u"ztdevice_i.DLL", kPatterns, IID_IZTDevice, reinterpret_cast<void**>(&d), &again),
            S_OK);
  d->Release();
  EXPECT_EQ(again, path);
  // A name that was never loaded has no cache entry to fall back on, so it ends with file not
  // found.
  EXPECT_EQ(LoadPluginObject(0, u"ZTNothing.dll", kPatterns, IID_IZTDevice, reinterpret_cast<void**>(&d), nullptr),
            HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

// Relative names are joined to the folder of the module, /opt/zt/lib, and each leading ../ removes
// one folder, so ../x/ZT.dll becomes /opt/zt/x/ZT.dll. Four steps up from three folders cannot be
// resolved and leave the name as it was, as do absolute paths and names with a host.
TEST(ResolveModulePath, Table) {
  struct Case {
    const char16_t* name;
    const char* expected;
  } cases[] = {{u"ZTDevice_I.dll", "/opt/zt/lib/ZTDevice_I.dll"},
               {u"/abs/ZT.dll", "/abs/ZT.dll"},
               {u"../x/ZT.dll", "/opt/zt/x/ZT.dll"},
               {u"../../../../ZT.dll", "../../../../ZT.dll"},
               {u"file://host/ZT.dll", "file://host/ZT.dll"},
               {u"sub/ZT.dll", "/opt/zt/lib/sub/ZT.dll"}};
  for (const Case& c : cases)
    EXPECT_EQ(Utf16ToUtf8(ResolveModulePath(c.name, u"/opt/zt/lib/ZTMedia.so")), c.expected) << c.expected;
}

TEST_F(PluginTest, LiveSourceOpensAndClosesThePlugin) {
  ComPtr<IZTDevice> dev = CreateLive();
  ComPtr<IZTProps> props;
  dev->QueryInterface(IID_IZTProps, props.PutVoid());
  // Device sharing is turned off before a device is chosen, so the plug-in runs inside this
  // process.
  BSTR n = B(u"device_sharing"), v = B(u"false");
  EXPECT_EQ(props->PropsSet(n, v), S_OK);
  SysFreeString(n);
  SysFreeString(v);
  BSTR params = B(u"format=PAL");
  EXPECT_EQ(dev->DeviceSet(eZTDT_Video, 3, params), S_OK);  // the props class
  SysFreeString(params);
  BSTR config = B(u"video::name='ZT Pattern Props'");
  // Opens by name the device that was selected by index above.
  EXPECT_EQ(dev->DeviceOpen(config, nullptr), S_OK);
  SysFreeString(config);
  // Property calls now reach the device: its read-back of waits is there.
  BSTR waits = B(u"waits");
  BSTR value = nullptr;
  EXPECT_EQ(props->PropsGet(waits, &value), S_OK);
  SysFreeString(waits);
  // Empty and not <null>: the property exists, but no frame has been read yet, so no wait is
  // recorded.
  EXPECT_EQ(Text(value), "");
  EXPECT_EQ(dev->DeviceClose(), S_OK);
  EXPECT_EQ(dev->DeviceSet(eZTDT_Video, 0, nullptr), S_OK);
  // The same index again: a class without IZTProps gets the properties through IKAttributes.
  BSTR again = B(u"late_msec=7 audio=tone");
  // Choosing the index that is already current answers S_FALSE, yet the new parameters still have
  // to arrive, which the late_msec check below proves.
  EXPECT_EQ(dev->DeviceSet(eZTDT_Video, 0, again), S_FALSE);
  SysFreeString(again);
  ComPtr<IKAttributes> attributes;
  ASSERT_EQ(static_cast<CCoZTLive*>(dev.Get())->QueryDeviceInterface(IID_IKAttributes, attributes.PutVoid()), S_OK);
  BSTR late = nullptr;
  EXPECT_EQ(attributes->AttributesGet(u"late_msec", &late), S_OK);
  EXPECT_EQ(Text(late), "7");
  // Input-type format calls reach the device; the others stay the live source's own.
  ComPtr<IZTFormat> formats;
  ASSERT_EQ(dev->QueryInterface(IID_IZTFormat, formats.PutVoid()), S_OK);
  int32_t count = 0;
  // The two counts come from different lists: 6 formats from the device and 88 from the live
  // source itself.
  EXPECT_EQ(formats->FormatVideoGetCount(eKFT_Input, &count), S_OK);
  EXPECT_EQ(count, 6);
  EXPECT_EQ(formats->FormatVideoGetCount(eKFT_Convert, &count), S_OK);
  EXPECT_EQ(count, 88);
  K_VID_PROPS hd{};
  hd.nWidth = 1280;
  hd.nHeight = 720;
  hd.dblRate = 50;
  // Only size and rate are filled in. The device has to find its matching format, and the name
  // read back shows which one it took.
  EXPECT_EQ(formats->FormatVideoSet(eKFT_Input, &hd), S_OK);
  BSTR formatName = nullptr;
  EXPECT_EQ(formats->FormatVideoGet(eKFT_Input, nullptr, nullptr, &formatName), S_OK);
  EXPECT_EQ(Text(formatName), "HD720-50p");
  // The last release with a device open closes it cleanly.
}

struct Reader {
  IKLiveDevice* device = nullptr;
  int64_t id = 0;
};

TEST_F(PluginTest, FramesReadDirectly) {
  IKLiveDevice* device = nullptr;
  ASSERT_EQ(
      LoadPluginObject(1, u"ZTDevice_I.dll", kPropsClass, IID_IKLiveDevice, reinterpret_cast<void**>(&device), nullptr),
      S_OK);
  IZTDevice* control = nullptr;
  ASSERT_EQ(device->QueryInterface(IID_IZTDevice, reinterpret_cast<void**>(&control)), S_OK);
  // The device's clock is the test's: it moves a frame at a time.
  {
    // With a manual clock a frame falls due only when the test moves time on, so the order of
    // time-outs and frames does not depend on the machine's speed.
    const ScopedBstr params(B(u"format=HD720-50p clock=manual"));
    ASSERT_EQ(control->DeviceSet(eZTDT_Video, 0, params.Get()), S_OK);
  }
  IZTProps* clock = nullptr;
  ASSERT_EQ(device->QueryInterface(IID_IZTProps, reinterpret_cast<void**>(&clock)), S_OK);
  auto advanceFrame = [clock] {
    // 20000 microseconds is one frame at 50 per second, the same step as the 200'000 units of 100
    // ns between start times below.
    BSTR name = B(u"advance_usec"), value = B(u"20000");
    clock->PropsSet(name, value);
    SysFreeString(name);
    SysFreeString(value);
  };
  int64_t a = 0, b = 0;
  ASSERT_EQ(device->ReaderAdd(&a), S_OK);
  ASSERT_EQ(device->ReaderAdd(&b), S_OK);
  // Before the device is opened a wait of 0 ends by the device's default, not never.
  // The time-out code shows a limited wait ran out (one without limit would
  // not return); no clock is read, so a loaded machine cannot change it.
  IUnknown* frame = nullptr;
  EXPECT_EQ(device->ReaderFrameGet(&a, &frame, 0, nullptr), HRESULT_FROM_WIN32(ERROR_TIMEOUT));
  ASSERT_EQ(control->DeviceOpen(nullptr, nullptr), S_OK);

  constexpr int kFrames = 25;
  int64_t lastA = -1, lastB = -1;
  for (int i = 0; i < kFrames; ++i) {
    if (i == 1) {
      // Not before its time: the clock has not reached frame 1 yet.
      EXPECT_EQ(device->ReaderFrameGet(&a, &frame, 100'000, nullptr), HRESULT_FROM_WIN32(ERROR_TIMEOUT));
    }
    // Frame 0 is due as soon as the device is open, so the clock moves only before later frames.
    // One step serves both readers, which must each get the same frame.
    if (i > 0) advanceFrame();
    for (int64_t* reader : {&a, &b}) {
      ASSERT_EQ(device->ReaderFrameGet(reader, &frame, 10'000'000, nullptr), S_OK);
      IKFrameObject* object = nullptr;
      ASSERT_EQ(frame->QueryInterface(IID_IKFrameObject, reinterpret_cast<void**>(&object)), S_OK);
      K_AV_PROPS props{};
      K_TIME time{};
      object->AVPropsGet(&props);
      object->TimeGet(&time);
      int32_t bytes = 0;
      int64_t address = 0;
      object->VideoGetBytes(&bytes, &address);
      ASSERT_EQ(props.vidProps.nWidth, 1280);
      // Reads the number drawn into the picture itself. The address belongs to the frame, so this
      // has to happen before the releases below.
      const uint32_t code =
          ReadBlockCode(reinterpret_cast<const BYTE*>(static_cast<intptr_t>(address)), 1280, props.vidProps.nRowBytes);
      // The block code is the frame's number, as its time says.
      EXPECT_EQ(time.rtStartTime, static_cast<int64_t>(code) * 200'000LL);
      // Each reader gets every frame, in order.
      int64_t& last = reader == &a ? lastA : lastB;
      EXPECT_EQ(static_cast<int64_t>(code), last + 1);
      last = code;
      object->Release();
      frame->Release();
    }
  }
  clock->Release();

  // A forgotten reader is reported once; the live source adds it again.
  IZTProps* props = nullptr;
  ASSERT_EQ(device->QueryInterface(IID_IZTProps, reinterpret_cast<void**>(&props)), S_OK);
  BSTR name = B(u"forget_reader_once"), one = B(u"1");
  props->PropsSet(name, one);
  // The lost reader's id is also set back to 0, so the caller can see that it has to register
  // again.
  EXPECT_EQ(device->ReaderFrameGet(&a, &frame, 1'000'000, nullptr), HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
  EXPECT_EQ(a, 0);
  SysFreeString(name);
  SysFreeString(one);
  BSTR waits = B(u"waits");
  BSTR value = nullptr;
  props->PropsGet(waits, &value);
  // Checks only the start of the list: the wait of 0 made before opening, which is recorded
  // although it timed out, then the first wait of the loop.
  EXPECT_EQ(Text(value).rfind("0,10000000,", 0), 0u);
  SysFreeString(waits);
  props->Release();
  control->DeviceClose();
  control->Release();
  device->Release();
}

}  // namespace

namespace {

// Passes the plug-in's sound through libltc and compares the decoded timecodes with those attached
// to the frames, so sound and frame times must agree.
TEST_F(PluginTest, LtcAudioDecodesToTheFramesTimecodes) {
  IKLiveDevice* device = nullptr;
  ASSERT_EQ(
      LoadPluginObject(1, u"ZTDevice_I.dll", kPropsClass, IID_IKLiveDevice, reinterpret_cast<void**>(&device), nullptr),
      S_OK);
  IZTDevice* control = nullptr;
  ASSERT_EQ(device->QueryInterface(IID_IZTDevice, reinterpret_cast<void**>(&control)), S_OK);
  {
    const ScopedBstr params(B(u"format=PAL audio=ltc ltc_start=01:02:03:20"));
    ASSERT_EQ(control->DeviceSet(eZTDT_Video, 0, params.Get()), S_OK);
  }
  ASSERT_EQ(control->DeviceOpen(nullptr, nullptr), S_OK);
  int64_t reader = 0;
  ASSERT_EQ(device->ReaderAdd(&reader), S_OK);

  // PAL at 48000 samples a second has 48000 / 25 = 1920 samples per frame.
  LTCDecoder* decoder = ltc_decoder_create(1920, 32);
  std::vector<K_TIMECODE> sent;
  ltc_off_t position = 0;
  for (int i = 0; i < 12; ++i) {
    IUnknown* frame = nullptr;
    ASSERT_EQ(device->ReaderFrameGet(&reader, &frame, 10'000'000, nullptr), S_OK);
    IKFrameObject* object = nullptr;
    frame->QueryInterface(IID_IKFrameObject, reinterpret_cast<void**>(&object));
    K_AV_PROPS props{};
    K_TIME time{};
    object->AVPropsGet(&props);
    object->TimeGet(&time);
    EXPECT_EQ(props.audProps.nChannels, 2);
    EXPECT_EQ(props.audProps.nSamplesPerSec, 48000);
    int32_t bytes = 0;
    int64_t address = 0;
    object->AudioRefGet(&bytes, &address);
    // Two channels of 2 bytes make 4 bytes per sample position.
    ASSERT_EQ(bytes, 1920 * 4);
    const auto* samples = reinterpret_cast<const int16_t*>(static_cast<intptr_t>(address));
    std::vector<short> left(1920);
    // Samples are interleaved, so every second one is the left channel, the only one decoded.
    for (int s = 0; s < 1920; ++s) left[static_cast<size_t>(s)] = samples[s * 2];
    // The position runs on across frames, because a timecode word may cross from one buffer into
    // the next.
    ltc_decoder_write_s16(decoder, left.data(), left.size(), position);
    position += 1920;
    sent.push_back(time.tcFrame);
    object->Release();
    frame->Release();
  }
  EXPECT_EQ(sent[0].nHours, 1);
  EXPECT_EQ(sent[0].nFrames, 20);
  EXPECT_EQ(sent[5].nSeconds, 4);  // 20 + 5 frames at 25: the next second
  EXPECT_EQ(sent[5].nFrames, 0);
  LTCFrameExt decoded{};
  int found = 0;
  // Kept across decoded frames and never moved back, so a timecode that was not sent or comes out
  // of order runs the search to the end and fails.
  size_t next = 0;
  while (ltc_decoder_read(decoder, &decoded)) {
    SMPTETimecode st{};
    ltc_frame_to_time(&st, &decoded.ltc, 0);
    // Each decoded timecode is one that was sent, in order.
    while (next < sent.size() && !(sent[next].nHours == st.hours && sent[next].nMinutes == st.mins &&
                                   sent[next].nSeconds == st.secs && sent[next].nFrames == st.frame))
      ++next;
    ASSERT_LT(next, sent.size()) << int(st.hours) << ":" << int(st.mins) << ":" << int(st.secs) << ":" << int(st.frame);
    ++found;
  }
  // Fewer than the 12 sent are accepted, since the decoder must first lock on to the signal and
  // the last word may be incomplete.
  EXPECT_GE(found, 9);
  ltc_decoder_free(decoder);
  control->DeviceClose();
  control->Release();
  device->Release();
}

}  // namespace

namespace {

// Returns -1 for something that is not a frame object, a value no expected width matches. It
// releases only the reference it asked for, and the caller still owns the frame.
int32_t FrameWidth(IUnknown* frame) {
  IKFrameObject* object = nullptr;
  if (frame->QueryInterface(IID_IKFrameObject, reinterpret_cast<void**>(&object)) != S_OK) return -1;
  K_AV_PROPS props{};
  object->AVPropsGet(&props);
  object->Release();
  return props.vidProps.nWidth;
}

// The queue-only form and a mid-stream format change, read directly.
TEST_F(PluginTest, QueueOnlyDeviceAndFormatChange) {
  IZTDevice* control = nullptr;
  ASSERT_EQ(
      LoadPluginObject(1, u"ZTDevice_I.dll", kPatterns, IID_IZTDevice, reinterpret_cast<void**>(&control), nullptr),
      S_OK);
  {
    // The switch comes after three frames, so frames 0 to 2 are 720 wide and the next two 1280.
    const ScopedBstr params(B(u"queue_only=1 change_after=3 change_to=HD720-50p format=PAL"));
    ASSERT_EQ(control->DeviceSet(eZTDT_Video, 0, params.Get()), S_OK);
  }
  ASSERT_EQ(control->DeviceOpen(nullptr, nullptr), S_OK);
  IKLiveDevice* live = nullptr;
  // The full device interface has to be absent, or a caller that looks for it first would never
  // use the queue.
  EXPECT_EQ(control->QueryInterface(IID_IKLiveDevice, reinterpret_cast<void**>(&live)), E_NOINTERFACE);
  IKLiveDeviceQueue* queue = nullptr;
  ASSERT_EQ(control->QueryInterface(IID_IKLiveDeviceQueue, reinterpret_cast<void**>(&queue)), S_OK);

  EXPECT_EQ(queue->QueueFrameGet(nullptr, 10'000'000, nullptr, 0), E_POINTER);
  // An id of 0 means not registered yet. There is no separate add call in this form.
  int64_t reader = 0;
  std::vector<int32_t> widths;
  for (int i = 0; i < 5; ++i) {
    IUnknown* frame = nullptr;
    ASSERT_EQ(queue->QueueFrameGet(&reader, 10'000'000, &frame, 0), S_OK);
    ASSERT_NE(frame, nullptr);
    EXPECT_NE(reader, 0);  // the first read registered the reader
    widths.push_back(FrameWidth(frame));
    frame->Release();
  }
  EXPECT_EQ(widths, (std::vector<int32_t>{720, 720, 720, 1280, 1280}));

  // Removing ends with no frame and forgets the reader.
  IUnknown* frame = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(queue->QueueFrameGet(&reader, 0, &frame, -1), S_OK);
  EXPECT_EQ(frame, nullptr);
  EXPECT_EQ(reader, 0);
  queue->Release();
  control->DeviceClose();
  control->Release();
}

}  // namespace
