/*
 * Checks the listing of audio endpoints by mode, the names they are given and the matching
 * DirectSound nodes and GUIDs. The fixture registers null endpoints chosen for their awkward names
 * and states, and the tests compare the resulting names in order, since the order of the entries
 * is part of what is promised. Tests that need another set of endpoints call Reset first and add
 * their own. Enumeration adds to the map it is given, so what the map already holds affects the
 * numbering of new names.
 */
#include "audio/device_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/audio_format.h"
#include "core/props/props_typed.h"
#include "device_stand_ins/audio/direct_sound_enum.h"
#include "device_stand_ins/audio/null/null_audio.h"
#include "platform/com/task_memory.h"

namespace {

using namespace null_audio;

void Add(EDataFlow flow, const std::u16string& id, const std::u16string& name, DWORD state = DEVICE_STATE_ACTIVE,
         bool readable = true) {
  EndpointConfig c;
  c.flow = flow;
  c.id = id;
  c.name = name;
  c.state = state;
  c.nameReadable = readable;
  AddEndpoint(c);
}

std::vector<std::u16string> Names(const AudioDeviceMap& map) {
  std::vector<std::u16string> v;
  for (size_t i = 0; i < map.Count(); ++i) v.push_back(map.NameAt(i));
  return v;
}

class DeviceList : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    Add(eRender, u"r1", u"N");
    Add(eRender, u"r2", u"N");
    Add(eRender, u"r3", u"");
    // This endpoint is active but its name cannot be read, which sets the missing name apart from
    // the missing device.
    Add(eRender, u"r4", u"Hidden", DEVICE_STATE_ACTIVE, false);
    Add(eRender, u"r5", u"U", DEVICE_STATE_UNPLUGGED);
    Add(eRender, u"r6", u"D", DEVICE_STATE_DISABLED);
    Add(eCapture, u"c1", u"Mic");
    Add(eCapture, u"c2", u"Mic");
  }
  void TearDown() override { Reset(); }
};

TEST_F(DeviceList, Modes) {
  using V = std::vector<std::u16string>;
  const V mode1 = {u"Mic", u"Mic (2)"};
  // The number comes after the loopback marker, so it is the finished name that is made unique. An
  // endpoint with an unreadable name is still listed here, by the marker alone, whereas mode 0
  // leaves it out. The unplugged one is kept and the disabled one is not.
  const V mode2 = {u"PC Sounds (Loopback)", u"N (Loopback)",    u"N (Loopback) (2)",
                   u" (Loopback)",          u" (Loopback) (2)", u"U (Loopback)"};
  // The modes combine as bits: 3 is 1 + 2 and gives both lists, captures first, and 17 is 1 + 16,
  // the captures and just the default loopback. 5 is refused below.
  const struct {
    int32_t mode;
    V names;
  } cases[] = {
      {0, {u"Default Audio Device", u"N", u"N (2)", u"U"}},
      {1, mode1},
      {2, mode2},
      {16, {u"PC Sounds (Loopback)"}},
      {3,
       {u"Mic", u"Mic (2)", u"PC Sounds (Loopback)", u"N (Loopback)", u"N (Loopback) (2)", u" (Loopback)",
        u" (Loopback) (2)", u"U (Loopback)"}},
      {17, {u"Mic", u"Mic (2)", u"PC Sounds (Loopback)"}},
  };
  for (const auto& c : cases) {
    AudioDeviceMap map;
    EXPECT_EQ(EnumAudioOutputDevices(c.mode, map), S_OK) << c.mode;
    EXPECT_EQ(Names(map), c.names) << c.mode;
  }
  AudioDeviceMap map;
  EXPECT_EQ(EnumAudioOutputDevices(5, map), E_INVALIDARG);
  // The default entry and the first N are the same endpoint.
  EnumAudioOutputDevices(0, map);
  LPWSTR a = nullptr, b = nullptr;
  // GetId allocates the string for its caller, who must release it with CoTaskMemFree.
  map.Find(u"Default Audio Device")->GetId(&a);
  map.Find(u"N")->GetId(&b);
  EXPECT_EQ(std::u16string(a), std::u16string(b));
  CoTaskMemFree(a);
  CoTaskMemFree(b);
}

TEST_F(DeviceList, NoRenderEndpoint) {
  Reset();
  Add(eCapture, u"c1", u"Mic");
  AudioDeviceMap map;
  // S_FALSE reports an empty result as a success code, so a SUCCEEDED test alone would not notice
  // it.
  EXPECT_EQ(EnumAudioOutputDevices(16, map), S_FALSE);
  EXPECT_EQ(map.Count(), 0u);
  XMLParse::XMLNodePtr node;
  XMLParse::CreatePropsNode(&node, u"audio", nullptr, nullptr);
  EXPECT_EQ(EnumDirectSoundDevices(node), S_FALSE);
  // Without a render endpoint even the primary driver's node is left out.
  EXPECT_EQ(XMLParse::NodeCountChildren(node), 0);
}

TEST_F(DeviceList, LongDuplicateNamesAndTheNumberingBound) {
  Reset();
  const std::u16string longName(400, u'x');
  for (int i = 0; i < 3; ++i) Add(eRender, u"r" + std::u16string(1, char16_t(u'0' + i)), longName);
  AudioDeviceMap map;
  ASSERT_EQ(EnumAudioOutputDevices(0, map), S_OK);
  ASSERT_EQ(map.Count(), 4u);
  // Entry 0 is the default device, 1 the plain name and 2 the one numbered 2. The suffix must
  // survive whole behind 400 characters.
  EXPECT_EQ(map.NameAt(3), longName + u" (3)");

  // Every numbered candidate taken: the endpoint is left out.
  AudioDeviceMap full;
  IMMDevice* any = map.DeviceAt(0);
  full.Add(u"N", any);
  // Numbering starts at 2, so the loop takes the candidates from "N (2)" up to kMaxNumberedNames +
  // 1. Only the names matter here, and one device can serve for all entries.
  for (int k = 2; k < 2 + kMaxNumberedNames; ++k) {
    std::u16string n = u"N (";
    for (char c : std::to_string(k)) n.push_back(char16_t(c));
    full.Add(n + u")", any);
  }
  Reset();
  Add(eRender, u"r1", u"N");
  SetDefault(eRender, u"");
  const size_t before = full.Count();
  EXPECT_EQ(EnumAudioOutputDevices(0, full), S_OK);
  EXPECT_EQ(full.Count(), before);
}

TEST_F(DeviceList, FriendlyNames) {
  BSTR name = nullptr, plain = nullptr;
  ASSERT_EQ(EndpointFriendlyName(&name, 2, nullptr, &plain), S_OK);
  EXPECT_EQ(std::u16string(name), u"N (Loopback)");
  EXPECT_EQ(std::u16string(plain), u"N");
  // Both strings are BSTRs owned by the caller, so each needs its own SysFreeString.
  SysFreeString(name);
  SysFreeString(plain);
  ASSERT_EQ(EndpointFriendlyName(&name, 1, nullptr, nullptr), S_OK);
  EXPECT_EQ(std::u16string(name), u"Mic");
  SysFreeString(name);
  EXPECT_EQ(EndpointFriendlyName(nullptr, 0, nullptr, nullptr), E_POINTER);
}

TEST_F(DeviceList, DirectSoundNodesAndRendererGuids) {
  XMLParse::XMLNodePtr node;
  XMLParse::CreatePropsNode(&node, u"audio", nullptr, nullptr);
  ASSERT_EQ(EnumDirectSoundDevices(node), S_OK);
  // The primary driver, then the four active render endpoints.
  ASSERT_EQ(XMLParse::NodeCountChildren(node), 5);
  XMLParse::XMLNodePtr first = XMLParse::NodeGetChildByIndex(node, 0);
  // Starting from true makes sure that it is the lookup that reports the missing guid.
  bool found = true;
  XMLParse::PropsGetTextRef(first, u"guid", nullptr, &found);
  EXPECT_FALSE(found);
  EXPECT_EQ(std::u16string(XMLParse::PropsGetTextRef(first, u"name")), u"Primary Sound Driver");
  // The search ignores case, and of the two endpoints named N the first one wins.
  EXPECT_EQ(FindAudioRendererGuid(u"n"), DirectSoundGuidFromEndpointId(u"r1"));
  // The primary driver has no GUID of its own, so its result equals that of an unknown name; a
  // caller cannot tell the two apart.
  EXPECT_EQ(FindAudioRendererGuid(u"Primary Sound Driver"), GUID_NULL);
  EXPECT_EQ(FindAudioRendererGuid(u"nothing"), GUID_NULL);
  EXPECT_EQ(FindAudioRendererGuid(nullptr), GUID_NULL);
  EXPECT_EQ(EnumDirectSoundDevices(nullptr), E_POINTER);
}

}  // namespace
