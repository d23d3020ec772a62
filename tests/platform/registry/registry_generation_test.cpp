// A process's cached store against other processes' writes when the file's
// stamp cannot tell them apart, keys with many values, and a process with
// no file descriptor left.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/com/class_table.h"
#include "platform/registry/hive.h"
#include "platform/registry/registry.h"
#include "support/temp_registry.h"

namespace {

const char16_t* const kKey = u"Software\\Vantrell\\Zentrim\\Generation";

LSTATUS SetText(HKEY k, const std::u16string& name, const std::u16string& text) {
  return RegSetValueExW(k, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        DWORD((text.size() + 1) * sizeof(char16_t)));
}

HKEY CreateKey() {
  HKEY k = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &k, nullptr) !=
      ERROR_SUCCESS)
    return nullptr;
  return k;
}

// The text of the value, "<absent>" when it cannot be read.
std::u16string GetText(const std::u16string& name) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &k) != ERROR_SUCCESS) return u"<absent>";
  char16_t text[64] = {};
  DWORD cb = sizeof text - sizeof(char16_t);
  const LSTATUS r = RegQueryValueExW(k, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(text), &cb);
  RegCloseKey(k);
  return r == ERROR_SUCCESS ? std::u16string(text) : u"<absent>";
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Holds the stamp fixed for this process while it lives.
struct HeldStamp {
  HeldStamp() { RegistryTestHoldStamp(true); }
  ~HeldStamp() { RegistryTestHoldStamp(false); }
};

}  // namespace

// Runs in a second process: sets the value "name" of the key to "text" (action "name=text").
ZT_CHILD_BODY(RegistryGenerationSet) {
  const size_t eq = action.find('=');
  if (eq == std::string::npos) return false;
  HKEY k = CreateKey();
  if (!k) return false;
  const bool ok = SetText(k, Wide(action.substr(0, eq)), Wide(action.substr(eq + 1))) == ERROR_SUCCESS;
  RegCloseKey(k);
  return ok;
}

namespace {

TEST(RegistryGeneration, AnotherProcesssWritesAreReadWhileTheStampHoldsStill) {
  TempRegistry registry;
  HKEY k = CreateKey();
  ASSERT_NE(k, nullptr);
  ASSERT_EQ(SetText(k, u"shared", u"parent-0"), ERROR_SUCCESS);
  RegCloseKey(k);
  const HeldStamp held;
  EXPECT_EQ(GetText(u"shared"), u"parent-0");
  for (int round = 1; round <= 5; ++round) {
    SCOPED_TRACE(round);
    // Same length each time: only the content tells the files apart.
    const std::string text = "child--" + std::to_string(round);
    ASSERT_TRUE(WaitChild(StartChild("RegistryGenerationSet", "shared=" + text)));
    EXPECT_EQ(GetText(u"shared"), Wide(text));
    // A write of this process after the other's keeps what the other wrote.
    ASSERT_TRUE(WaitChild(StartChild("RegistryGenerationSet", "other=child--" + std::to_string(round))));
    k = CreateKey();
    ASSERT_NE(k, nullptr);
    ASSERT_EQ(SetText(k, u"mine", u"parent-" + Wide(std::to_string(round))), ERROR_SUCCESS);
    RegCloseKey(k);
    EXPECT_EQ(GetText(u"other"), Wide("child--" + std::to_string(round)));
    EXPECT_EQ(GetText(u"shared"), Wide(text));
  }
}

// A store written before the generation count existed (no lock file) reads
// as it always did, and is written on from there.
TEST(RegistryGeneration, AStoreWithoutALockFileReadsAndWrites) {
  TempRegistry registry;
  HKEY k = CreateKey();
  ASSERT_NE(k, nullptr);
  ASSERT_EQ(SetText(k, u"kept", u"old"), ERROR_SUCCESS);
  RegCloseKey(k);
  ASSERT_EQ(::unlink((registry.HiveFile() + ".lock").c_str()), 0);
  ASSERT_TRUE(WaitChild(StartChild("RegistryGenerationSet", "kept=new")));
  EXPECT_EQ(GetText(u"kept"), u"new");
  k = CreateKey();
  ASSERT_EQ(SetText(k, u"added", u"yes"), ERROR_SUCCESS);
  RegCloseKey(k);
  EXPECT_EQ(GetText(u"kept"), u"new");
  EXPECT_EQ(GetText(u"added"), u"yes");
}

// Many values in one key keep their order and case-insensitive names
// through a store's round trip, deletions included.
TEST(RegistryGeneration, ManyValuesKeepOrderAndNamesThroughTheFile) {
  RegistryKey root;
  RegistryKey* key = root.MakeSubkeyPath({u"a", u"b"});
  constexpr int kValues = 3000;
  for (int i = 0; i < kValues; ++i) {
    const std::u16string name = u"Value" + Wide(std::to_string(i));
    const BYTE data[2] = {BYTE(i), BYTE(i >> 8)};
    ASSERT_TRUE(key->SetValue(name, REG_BINARY, data, 2));
  }
  ASSERT_TRUE(key->DeleteValue(u"VALUE10"));
  ASSERT_FALSE(key->DeleteValue(u"value10"));
  const BYTE changed[1] = {7};
  ASSERT_TRUE(key->SetValue(u"value11", REG_BINARY, changed, 1));
  const std::vector<BYTE> bytes = SerializeHive(root);
  bool damaged = true;
  const RegistryKey back = ParseHive(bytes.data(), bytes.size(), &damaged);
  EXPECT_FALSE(damaged);
  const RegistryKey* b = back.FindSubkey(u"A")->FindSubkey(u"B");
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(b->values.size(), size_t(kValues - 1));
  for (int i = 0; i < kValues; ++i) {
    const std::u16string name = u"vALUE" + Wide(std::to_string(i));
    const RegistryValue* v = b->FindValue(name);
    if (i == 10) {
      EXPECT_EQ(v, nullptr);
      continue;
    }
    ASSERT_NE(v, nullptr) << i;
    EXPECT_EQ(v->name, u"Value" + Wide(std::to_string(i)));  // the spelling it was made with
    EXPECT_EQ(&b->values[size_t(i < 10 ? i : i - 1)], v);    // creation order
  }
  EXPECT_EQ(b->FindValue(u"value11")->data, std::vector<BYTE>{7});
}

}  // namespace

// Runs in a second process: with every file descriptor taken, the store's
// calls and the class lookup name the cause.
ZT_CHILD_BODY(RegistryWithoutDescriptors) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  limit.rlim_cur = 64;
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  std::vector<int> taken;
  for (;;) {
    const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (fd < 0) break;
    taken.push_back(fd);
  }
  HKEY k = nullptr;
  const LSTATUS opened = RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &k);
  const LSTATUS created =
      RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Elsewhere", 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr);
  const CLSID unknown = {0x1F2E3D4C, 0x5B6A, 0x7988, {0x97, 0xA6, 0xB5, 0xC4, 0xD3, 0xE2, 0xF1, 0x00}};
  void* object = nullptr;
  const HRESULT made = CoCreateInstance(unknown, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object);
  for (int fd : taken) ::close(fd);
  std::fprintf(stderr, "open %d create %d make 0x%08X\n", int(opened), int(created), unsigned(made));
  return opened == LSTATUS(ERROR_TOO_MANY_OPEN_FILES) && created == LSTATUS(ERROR_TOO_MANY_OPEN_FILES) &&
         made == HRESULT_FROM_WIN32(ERROR_TOO_MANY_OPEN_FILES);
}

namespace {

TEST(RegistryGeneration, NoDescriptorsLeftIsReportedAsSuch) {
  TempRegistry registry;
  HKEY k = CreateKey();
  ASSERT_NE(k, nullptr);
  ASSERT_EQ(SetText(k, u"present", u"yes"), ERROR_SUCCESS);
  RegCloseKey(k);
  EXPECT_TRUE(WaitChild(StartChild("RegistryWithoutDescriptors", "")));
}

}  // namespace
