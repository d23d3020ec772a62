// Keys at and beyond the registry's bounds (names of 255 units, 512 names
// deep): never made, never loaded from a stored file; and trees of any
// depth copied, released and written without recursion.
#include <gtest/gtest.h>
#include <pthread.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/registry/hive.h"
#include "platform/registry/registry.h"
#include "support/temp_registry.h"

namespace {

std::vector<BYTE> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(f), {});
}
void WriteFile(const std::string& path, const std::vector<BYTE>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// levels names, each `name`, joined by '\'.
std::u16string Deep(int levels, const std::u16string& name = u"a") {
  std::u16string path;
  for (int i = 0; i < levels; ++i) path += (i ? u"\\" : u"") + name;
  return path;
}

bool Exists(const std::u16string& path) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

LSTATUS Create(HKEY parent, const std::u16string& path, HKEY* out) {
  return RegCreateKeyExW(parent, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, out, nullptr);
}

// The stored form written from its description with zlib's CRC-32: the
// header, then per record its payload length, the payload's CRC and the
// payload; a key record is kind 1 and the key's full path, a value record
// kind 2, type, name and data; the end record kind 3 and the record count.
class ReferenceHive {
 public:
  ReferenceHive() : m_bytes{'Z', 'T', 'R', 'E', 'G', 0, 1, 0} {}
  void Key(const std::u16string& path) {
    std::vector<BYTE> p{1};
    Text(&p, path);
    Record(p);
  }
  void Value(const std::u16string& name, DWORD type, const std::vector<BYTE>& data) {
    std::vector<BYTE> p{2};
    U32(&p, type);
    Text(&p, name);
    U32(&p, static_cast<uint32_t>(data.size()));
    p.insert(p.end(), data.begin(), data.end());
    Record(p);
  }
  std::vector<BYTE> Finish() {
    std::vector<BYTE> p{3};
    U32(&p, m_records);
    Record(p);
    return m_bytes;
  }

 private:
  static void U32(std::vector<BYTE>* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<BYTE>(v >> (8 * i)));
  }
  static void Text(std::vector<BYTE>* out, const std::u16string& s) {
    U32(out, static_cast<uint32_t>(s.size()));
    for (char16_t c : s) {
      out->push_back(static_cast<BYTE>(c));
      out->push_back(static_cast<BYTE>(c >> 8));
    }
  }
  void Record(const std::vector<BYTE>& payload) {
    U32(&m_bytes, static_cast<uint32_t>(payload.size()));
    U32(&m_bytes, static_cast<uint32_t>(crc32(0, payload.data(), static_cast<uInt>(payload.size()))));
    m_bytes.insert(m_bytes.end(), payload.begin(), payload.end());
    if (payload[0] != 3) ++m_records;
  }
  std::vector<BYTE> m_bytes;
  uint32_t m_records = 0;
};

const std::vector<BYTE> kOne = {1, 0, 0, 0};

// Runs body on a thread of its own with a stack of that many bytes, far
// less than a recursion down the trees below needs; false when no such
// thread could be made.
bool OnSmallStack(size_t bytes, const std::function<void()>& body) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  const bool sized = pthread_attr_setstacksize(&attr, bytes) == 0;
  pthread_t thread;
  auto run = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  const bool started = sized && pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&body)) == 0;
  pthread_attr_destroy(&attr);
  if (started) pthread_join(thread, nullptr);
  return started;
}

}  // namespace

TEST(RegistryBounds, KeysBeyondTheBoundsAreNotMade) {
  TempRegistry registry;
  HKEY k = nullptr;
  ASSERT_EQ(Create(HKEY_CURRENT_USER, u"Software\\Kept", &k), ERROR_SUCCESS);
  RegCloseKey(k);
  const std::vector<BYTE> stored = ReadFile(registry.HiveFile());
  const struct {
    std::u16string path;
    LSTATUS expected;
  } rows[] = {
      {u"Software\\" + std::u16string(255, u'n'), ERROR_SUCCESS},
      {u"Software\\" + std::u16string(256, u'n'), ERROR_INVALID_PARAMETER},
      {u"Software\\" + std::u16string(256, u'n') + u"\\below", ERROR_INVALID_PARAMETER},
      {Deep(512), ERROR_SUCCESS},
      {Deep(513), ERROR_INVALID_PARAMETER},
      {Deep(100000), ERROR_INVALID_PARAMETER},
      // Empty names between separators are no level.
      {Deep(512) + u"\\\\\\", ERROR_SUCCESS},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path.size());
    k = reinterpret_cast<HKEY>(uintptr_t{1});
    EXPECT_EQ(Create(HKEY_CURRENT_USER, row.path, &k), row.expected);
    EXPECT_EQ(k != nullptr, row.expected == ERROR_SUCCESS);
    if (k) RegCloseKey(k);
    EXPECT_EQ(Exists(row.path), row.expected == ERROR_SUCCESS);
  }
  // Below an open key the levels count from the root.
  ASSERT_EQ(Create(HKEY_CURRENT_USER, Deep(511), &k), ERROR_SUCCESS);
  HKEY below = nullptr;
  EXPECT_EQ(Create(k, u"b\\c", &below), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(below, nullptr);
  EXPECT_EQ(Create(k, u"b", &below), ERROR_SUCCESS);
  RegCloseKey(below);
  RegCloseKey(k);
  EXPECT_TRUE(Exists(Deep(511) + u"\\b"));
  EXPECT_FALSE(Exists(Deep(511) + u"\\b\\c"));

  // A refused key leaves the stored file as it was.
  RegDeleteTreeW(HKEY_CURRENT_USER, u"a");
  RegDeleteTreeW(HKEY_CURRENT_USER, (u"Software\\" + std::u16string(255, u'n')).c_str());
  ASSERT_EQ(ReadFile(registry.HiveFile()), stored);
  EXPECT_EQ(Create(HKEY_CURRENT_USER, Deep(600), &k), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(ReadFile(registry.HiveFile()), stored);
}

TEST(RegistryBounds, AStoredKeyBeyondTheBoundsIsLeftOutAndTheRestLoads) {
  TempRegistry registry;
  // A file no writer of today makes: a chain of 520 keys, a key with a name
  // of 256 units, each with a value, among keys within the bounds.
  ReferenceHive file;
  file.Key(u"Software");
  file.Key(u"Software\\Before");
  file.Value(u"v", REG_DWORD, kOne);
  for (int level = 1; level <= 520; ++level) {
    file.Key(Deep(level));
    file.Value(u"at", REG_DWORD, {BYTE(level), BYTE(level >> 8), 0, 0});
  }
  file.Key(u"Software\\" + std::u16string(256, u'n'));
  file.Value(u"long", REG_DWORD, kOne);
  file.Key(u"Software\\After");
  file.Value(u"v", REG_DWORD, kOne);
  const std::vector<BYTE> bytes = file.Finish();

  bool damaged = false;
  const RegistryKey root = ParseHive(bytes.data(), bytes.size(), &damaged);
  EXPECT_TRUE(damaged);
  const RegistryKey* key = &root;
  int levels = 0;
  while (const RegistryKey* next = key->FindSubkey(u"a")) {
    key = next;
    ++levels;
    ASSERT_EQ(key->values.size(), 1u);
    EXPECT_EQ(key->values[0].data[0] | key->values[0].data[1] << 8, levels);
  }
  EXPECT_EQ(levels, 512);
  const RegistryKey* software = root.FindSubkey(u"Software");
  ASSERT_TRUE(software);
  ASSERT_EQ(software->subkeys.size(), 2u);
  EXPECT_EQ(software->subkeys[0]->name, u"Before");
  EXPECT_EQ(software->subkeys[1]->name, u"After");
  ASSERT_TRUE(software->subkeys[1]->FindValue(u"v"));
  EXPECT_EQ(software->subkeys[1]->FindValue(u"long"), nullptr);

  // Through the store: the same, and the first write keeps the file aside.
  WriteFile(registry.HiveFile(), bytes);
  EXPECT_TRUE(Exists(Deep(512)));
  EXPECT_FALSE(Exists(Deep(513)));
  EXPECT_FALSE(Exists(u"Software\\" + std::u16string(256, u'n')));
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\After", 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
  DWORD v = 0, cb = sizeof v;
  EXPECT_EQ(RegQueryValueExW(k, u"v", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &cb), ERROR_SUCCESS);
  EXPECT_EQ(v, 1u);
  v = 2;
  EXPECT_EQ(RegSetValueExW(k, u"w", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v), ERROR_SUCCESS);
  RegCloseKey(k);
  EXPECT_EQ(ReadFile(registry.HiveFile() + ".damaged"), bytes);
  EXPECT_TRUE(Exists(Deep(512)));
}

TEST(RegistryBounds, DeepTreesAreCopiedReleasedAndWrittenWithoutRecursion) {
  // Trees made in memory, past any bound, as only this layer itself can.
  bool ran = OnSmallStack(128 * 1024, [] {
    std::vector<std::u16string> path(20000, u"a");
    RegistryKey root;
    root.MakeSubkeyPath(path)->SetValue(u"leaf", REG_DWORD, kOne.data(), kOne.size());
    RegistryKey copy = root.Clone();
    root = RegistryKey();
    const RegistryKey* key = &copy;
    size_t levels = 0;
    while (!key->subkeys.empty()) {
      key = key->subkeys[0].get();
      ++levels;
    }
    EXPECT_EQ(levels, path.size());
    EXPECT_TRUE(key->FindValue(u"leaf"));
  });
  EXPECT_TRUE(ran);

  ran = OnSmallStack(64 * 1024, [] {
    RegistryKey root;
    root.SetValue(u"top", REG_DWORD, kOne.data(), kOne.size());
    ReferenceHive expected;
    expected.Value(u"top", REG_DWORD, kOne);
    RegistryKey* key = &root;
    for (int level = 1; level <= 2000; ++level) {
      key = key->AddSubkey(level % 2 ? u"a" : u"Bb");
      expected.Key(Deep(level / 2, u"a\\Bb") + (level % 2 ? std::u16string(level > 1 ? u"\\a" : u"a") : u""));
      if (level % 100 == 0) {
        key->SetValue(u"v", REG_DWORD, kOne.data(), kOne.size());
        expected.Value(u"v", REG_DWORD, kOne);
      }
    }
    root.AddSubkey(u"side");
    expected.Key(u"side");
    EXPECT_TRUE(SerializeHive(root) == expected.Finish());
  });
  EXPECT_TRUE(ran);
}
