/*
 * Checks the registry calls both through their results and through the hive file they leave on
 * disk. Tests built on RegistryTest get a TempRegistry each, write with SetDword and SetText, read
 * back by path with Enumerate, and look at or replace the file itself with ReadFile and WriteFile.
 * WriteSample lays down a known store, and the damage, fault and pipe tests compare against its
 * bytes or its seven values under kKey. The tests for simultaneous writers use child processes and
 * threads, and count the distinct values that survive.
 */
#include "platform/registry/registry.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_registry.h"

namespace {

const char16_t* const kKey = u"Software\\Vantrell\\Zentrim\\Test";

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<BYTE> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(f), {});
}
// Replaces the content without going through the registry calls. The stream is flushed and closed
// when it goes out of scope, so the bytes are in the file before the next registry call reads it.
void WriteFile(const std::string& path, const std::vector<BYTE>& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

LSTATUS SetDword(HKEY k, const char16_t* name, DWORD v) {
  return RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
}
// The size is in bytes and counts the terminating zero: "abc" is stored as (3 + 1) * 2 = 8 bytes.
// A null name sets the key's default value, which enumerates under an empty name.
LSTATUS SetText(HKEY k, const char16_t* name, const std::u16string& text) {
  return RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                        DWORD((text.size() + 1) * sizeof(char16_t)));
}

// Every value of the key as name -> (type, bytes), in enumeration order.
std::vector<std::pair<std::u16string, RegistryValue>> Enumerate(const char16_t* keyPath) {
  // A key that cannot be opened gives an empty list, so callers can use this on a store that may
  // have lost the key.
  std::vector<std::pair<std::u16string, RegistryValue>> out;
  HKEY k = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &k) != ERROR_SUCCESS) return out;
  // Any status but success ends the list, so a name or value too big for these buffers would cut
  // it short instead of failing the test. The sizes are inputs and outputs, and are therefore set
  // afresh on each round.
  for (DWORD i = 0;; ++i) {
    WCHAR name[600];
    DWORD cch = 600, type = 0, cb = 4096;
    BYTE data[4096];
    if (RegEnumValueW(k, i, name, &cch, nullptr, &type, data, &cb) != ERROR_SUCCESS) break;
    RegistryValue v;
    v.name = name;
    v.type = type;
    v.data.assign(data, data + cb);
    out.emplace_back(v.name, v);
  }
  RegCloseKey(k);
  return out;
}

std::vector<std::u16string> Names(const char16_t* keyPath) {
  std::vector<std::u16string> names;
  for (auto& [name, v] : Enumerate(keyPath)) names.push_back(name);
  return names;
}

class RegistryTest : public ::testing::Test {
 protected:
  // The caller closes the handle. When the call fails the test is marked failed but goes on, and
  // the handle may be null.
  HKEY Create(const char16_t* path = kKey) {
    HKEY k = nullptr;
    DWORD disposition = 0;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                              nullptr, &k, &disposition),
              ERROR_SUCCESS);
    return k;
  }
  // GoogleTest builds a new fixture object for each test, so no test sees values another one
  // stored.
  TempRegistry m_registry;
};

TEST_F(RegistryTest, ValuesKeepTypeBytesAndCreationOrder) {
  HKEY k = Create();
  ASSERT_NE(k, nullptr);
  // The names are made in an order that is not alphabetical, which tells creation order from
  // sorting.
  ASSERT_EQ(SetText(k, u"Zeta", u"last letter"), ERROR_SUCCESS);
  ASSERT_EQ(SetDword(k, u"alpha", 25), ERROR_SUCCESS);
  const uint64_t q = 0x0123456789ABCDEFull;
  ASSERT_EQ(RegSetValueExW(k, u"Big", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&q), 8), ERROR_SUCCESS);
  const BYTE odd[3] = {1, 2, 3};
  ASSERT_EQ(RegSetValueExW(k, u"odd", 0, REG_SZ, odd, 3), ERROR_SUCCESS);  // odd-sized text is kept as it is
  ASSERT_EQ(SetText(k, nullptr, u"default"), ERROR_SUCCESS);
  // Rewriting in another case keeps the first spelling and the place.
  ASSERT_EQ(SetDword(k, u"ALPHA", 26), ERROR_SUCCESS);
  RegCloseKey(k);

  // The path is spelled in other cases than kKey and must still lead to the same key.
  const auto values = Enumerate(u"software\\VANTRELL\\zentrim\\test");
  ASSERT_EQ(values.size(), 5u);
  EXPECT_EQ(Names(kKey), (std::vector<std::u16string>{u"Zeta", u"alpha", u"Big", u"odd", u""}));
  EXPECT_EQ(values[1].second.type, REG_DWORD);
  DWORD alpha = 0;
  // The data is a plain byte vector, so the number is copied out rather than read through a cast
  // pointer.
  std::memcpy(&alpha, values[1].second.data.data(), 4);
  EXPECT_EQ(alpha, 26u);
  EXPECT_EQ(values[2].second.type, REG_QWORD);
  EXPECT_EQ(values[3].second.data, (std::vector<BYTE>{1, 2, 3}));
}

TEST_F(RegistryTest, StoringTheStoredValueLeavesTheFileAlone) {
  HKEY k = Create();
  ASSERT_EQ(SetDword(k, u"same", 7), ERROR_SUCCESS);
  // A save puts a new file in place of the old one while the old one still exists, so the inode
  // number changes. An equal number therefore shows that nothing was written, which a comparison
  // of content could not.
  struct stat before, after;
  ASSERT_EQ(::stat(m_registry.HiveFile().c_str(), &before), 0);
  ASSERT_EQ(SetDword(k, u"SAME", 7), ERROR_SUCCESS);
  ASSERT_EQ(::stat(m_registry.HiveFile().c_str(), &after), 0);
  EXPECT_EQ(before.st_ino, after.st_ino);
  // The counterpart: a changed value must replace the file, or the equal inode above would prove
  // nothing.
  ASSERT_EQ(SetDword(k, u"same", 8), ERROR_SUCCESS);
  ASSERT_EQ(::stat(m_registry.HiveFile().c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino);
  RegCloseKey(k);
}

TEST_F(RegistryTest, QueryFollowsTheSizeProtocol) {
  HKEY k = Create();
  ASSERT_EQ(SetText(k, u"name", u"abc"), ERROR_SUCCESS);
  DWORD type = 0, cb = 0;
  // Without a buffer the call only reports type and size: three letters and the zero are 4 units
  // of 2 bytes, so 8.
  EXPECT_EQ(RegQueryValueExW(k, u"NAME", nullptr, &type, nullptr, &cb), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(cb, 8u);
  BYTE small[4];
  cb = sizeof small;
  // A buffer of 4 bytes is too small, and cb must come back as the 8 that are needed, not the 4
  // passed in.
  EXPECT_EQ(RegQueryValueExW(k, u"name", nullptr, &type, small, &cb), ERROR_MORE_DATA);
  EXPECT_EQ(cb, 8u);
  char16_t text[4];
  cb = sizeof text;
  EXPECT_EQ(RegQueryValueExW(k, u"name", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &cb), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(text), u"abc");
  EXPECT_EQ(RegQueryValueExW(k, u"missing", nullptr, &type, nullptr, &cb), ERROR_FILE_NOT_FOUND);
  // A buffer without a size is refused, since the call could not know how much it may write.
  EXPECT_EQ(RegQueryValueExW(k, u"name", nullptr, &type, small, nullptr), ERROR_INVALID_PARAMETER);

  // The value's name has four letters and needs five places with its zero. Room for 4 fails, room
  // for 5 succeeds, and the count returned is 4, without the zero.
  WCHAR name[4];
  DWORD cch = 4;
  EXPECT_EQ(RegEnumValueW(k, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  WCHAR room[5];
  cch = 5;
  EXPECT_EQ(RegEnumValueW(k, 0, room, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(cch, 4u);
  EXPECT_EQ(RegEnumValueW(k, 1, room, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

  EXPECT_EQ(RegDeleteValueW(k, u"Name"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(k, u"Name"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(k);
}

TEST_F(RegistryTest, KeysHandlesAndAccess) {
  HKEY k = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  // A failed open leaves no handle behind.
  EXPECT_EQ(k, nullptr);
  HKEY created = Create();
  DWORD disposition = 0;
  HKEY again = nullptr;
  ASSERT_EQ(
      RegCreateKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\vantrell", 0, nullptr, 0, KEY_READ, nullptr, &again, &disposition),
      ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  // Opened for reading only: writes are refused.
  EXPECT_EQ(SetDword(again, u"x", 1), ERROR_ACCESS_DENIED);
  HKEY sub = nullptr;
  // The path is relative to the open handle, so the two parts together name kKey.
  ASSERT_EQ(RegOpenKeyExW(again, u"Zentrim\\Test", 0, KEY_READ, &sub), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(sub), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(again), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(created), ERROR_SUCCESS);
  // A closed handle must stay invalid for closing and for writing alike.
  EXPECT_EQ(RegCloseKey(created), ERROR_INVALID_HANDLE);
  EXPECT_EQ(SetDword(created, u"x", 1), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyExW(reinterpret_cast<HKEY>(uintptr_t{0x1234}), kKey, 0, KEY_READ, &k), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, nullptr), ERROR_INVALID_PARAMETER);
  // The two roots are separate stores.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
}

// Writes everything a first save would, and returns the file's bytes.
std::vector<BYTE> WriteSample(const std::string& file) {
  HKEY k = nullptr;
  RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE | KEY_READ, nullptr, &k, nullptr);
  // Stores v0 = 0, v1 = 10 and so on to v5 = 50; with the text that makes seven values under kKey.
  // Later tests rely on this count, on v0 being 0 and on v1 being 10.
  for (int i = 0; i < 6; ++i) SetDword(k, (u"v" + std::u16string(1, char16_t(u'0' + i))).c_str(), DWORD(i * 10));
  SetText(k, u"text", u"true");
  RegCloseKey(k);
  HKEY other = nullptr;
  // A second key gives the file content that does not belong to kKey.
  RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Other", 0, nullptr, 0, KEY_WRITE, nullptr, &other, nullptr);
  SetText(other, u"kept", u"elsewhere");
  RegCloseKey(other);
  return ReadFile(file);
}

TEST_F(RegistryTest, EveryTruncationReadsAnIntactPrefixAndLaterWritesKeepIt) {
  const std::vector<BYTE> good = WriteSample(m_registry.HiveFile());
  const auto all = Enumerate(kKey);
  ASSERT_EQ(all.size(), 7u);
  // Each round starts again from the good bytes, so cuts do not build on one another. Cut 0 leaves
  // an empty file, and the last cut lacks just one byte.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    SCOPED_TRACE(cut);
    WriteFile(m_registry.HiveFile(), std::vector<BYTE>(good.begin(), good.begin() + ptrdiff_t(cut)));
    const auto before = Enumerate(kKey);
    ASSERT_LE(before.size(), all.size());
    // How many values survive a cut is left open; those that do must be the first ones, in their
    // old order.
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(before[i].first, all[i].first);
    // A write keeps every value that could be read, and adds its own.
    HKEY k = nullptr;
    // Creates rather than opens, because a short cut can lose the key itself.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE | KEY_READ, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(SetDword(k, u"new", 1), ERROR_SUCCESS);
    RegCloseKey(k);
    const auto after = Enumerate(kKey);
    // The sample has no value called "new", so the count must grow by exactly one; a smaller count
    // would mean the write dropped something that was still readable.
    ASSERT_EQ(after.size(), before.size() + 1);
    for (size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(after[i].first, before[i].first);
      EXPECT_EQ(after[i].second.data, before[i].second.data);
    }
  }
}

TEST_F(RegistryTest, DamagedFilesReadWhatIsIntactAndAreKeptAside) {
  const std::vector<BYTE> good = WriteSample(m_registry.HiveFile());
  // Each row holds a full file content. The lambdas change a copy, so the good bytes stay intact
  // for the rows after them.
  const struct {
    const char* what;
    std::vector<BYTE> bytes;
  } rows[] = {
      {"garbage", std::vector<BYTE>(500, 0xA5)},
      {"empty", {}},
      {"flipped byte in the middle",
       [&] {
         auto b = good;
         b[b.size() / 2] ^= 0x40;
         return b;
       }()},
      {"huge record length",
       [&] {
         auto b = good;
         b[8] = b[9] = b[10] = b[11] = 0xFF;
         return b;
       }()},
      {"trailing bytes",
       [&] {
         auto b = good;
         b.push_back(7);
         return b;
       }()},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    WriteFile(m_registry.HiveFile(), row.bytes);
    // What can be read is taken before the write, as the base for the count after it.
    const auto before = Enumerate(kKey);
    HKEY k = Create();
    ASSERT_EQ(SetDword(k, u"after", 5), ERROR_SUCCESS);
    RegCloseKey(k);
    // The test for an empty list comes first because back() must not be called on one.
    EXPECT_EQ(Enumerate(kKey).size(), before.size() + (before.empty() || before.back().first != u"after" ? 1 : 0));
    // The copy must hold this row's bytes, so a copy left by an earlier row has to be replaced.
    EXPECT_EQ(ReadFile(m_registry.HiveFile() + ".damaged"), row.bytes);
  }
}

TEST_F(RegistryTest, UnreadableStoreReadsAsMissingAndRefusesWrites) {
  WriteSample(m_registry.HiveFile());
  const std::string file = m_registry.HiveFile();
  // A directory in place of the file cannot be read by anyone, root included.
  std::filesystem::rename(file, file + ".saved");
  std::filesystem::create_directory(file);
  HKEY k = nullptr;
  // Reading treats the store as absent, but writing is refused below: starting a new store in its
  // place would lose the values that merely cannot be read now.
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(SetDword(HKEY_CURRENT_USER, u"x", 1), ERROR_ACCESS_DENIED);
  // Removes a directory only when it is empty, and throws otherwise, so this also shows that
  // nothing was left inside it.
  std::filesystem::remove(file);
  std::filesystem::rename(file + ".saved", file);
  // Permission bits do not stop root from reading, so this part would not hold under that user.
  if (::geteuid() != 0) {
    const std::vector<BYTE> bytes = ReadFile(file);
    ::chmod(file.c_str(), 0);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(SetDword(HKEY_CURRENT_USER, u"x", 1), ERROR_ACCESS_DENIED);
    ::chmod(file.c_str(), 0600);
    EXPECT_EQ(ReadFile(file), bytes);
  }
  // With the file back in place, the seven sample values are readable again in the same process.
  EXPECT_EQ(Enumerate(kKey).size(), 7u);
}

TEST_F(RegistryTest, WriteStoppedBeforeTheRenameLeavesTheOldFileWhole) {
  const std::vector<BYTE> good = WriteSample(m_registry.HiveFile());
  HKEY k = Create();
  // The fault hits one write: the later SetDword succeeds without anything being reset.
  RegistryInjectFault(RegistryFault::StopBeforeRename);
  EXPECT_EQ(SetDword(k, u"v0", 99), ERROR_CANTWRITE);
  // The file must match byte for byte, since new content reaches it only through the rename.
  EXPECT_EQ(ReadFile(m_registry.HiveFile()), good);
  DWORD v = 0, cb = 4;
  // Reading through the calls must give the old 0 too, so the refused 99 may not linger in the
  // process's own copy of the store.
  ASSERT_EQ(RegQueryValueExW(k, u"v0", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &cb), ERROR_SUCCESS);
  EXPECT_EQ(v, 0u);
  // The leftover temporary file does not disturb the next write.
  EXPECT_TRUE(std::filesystem::exists(m_registry.HiveFile() + ".tmp"));
  EXPECT_EQ(SetDword(k, u"v0", 98), ERROR_SUCCESS);
  ASSERT_EQ(RegQueryValueExW(k, u"v0", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &cb), ERROR_SUCCESS);
  EXPECT_EQ(v, 98u);
  RegCloseKey(k);
}

TEST_F(RegistryTest, StoreFollowsTheEnvironment) {
  // The variable names the directory outright. Once it is unset, the path is built below
  // XDG_CONFIG_HOME. The variable is set back at the end so that the rest of the fixture's life
  // uses its own directory again.
  EXPECT_EQ(RegistryStoreDirectory(), m_registry.Dir());
  ::unsetenv(kRegistryDirVariable);
  ::setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
  EXPECT_EQ(RegistryStoreDirectory(), "/somewhere/config/zentrim/registry");
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv(kRegistryDirVariable, m_registry.Dir().c_str(), 1);
}

// Runs in a second process: writes `count` values named prefixA, prefixB, ...
ZT_CHILD_BODY(RegistryWriteValues) {
  // The action is "prefix:count". For example, "a:20" writes aA = 0 through aT = 19.
  const size_t colon = action.find(':');
  if (colon == std::string::npos) return false;
  const std::u16string prefix(action.begin(), action.begin() + ptrdiff_t(colon));
  const int count = std::stoi(action.substr(colon + 1));
  HKEY k = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &k, nullptr) !=
      ERROR_SUCCESS)
    return false;
  bool ok = true;
  // Stops at the first write that fails, and the child then reports failure to the waiting test.
  for (int i = 0; i < count && ok; ++i)
    ok = SetDword(k, (prefix + std::u16string(1, char16_t(u'A' + i))).c_str(), DWORD(i)) == ERROR_SUCCESS;
  RegCloseKey(k);
  return ok;
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
  // Both children are started before either is waited for, so that their writes can overlap.
  const pid_t a = StartChild("RegistryWriteValues", "a:20");
  const pid_t b = StartChild("RegistryWriteValues", "b:20");
  ASSERT_TRUE(WaitChild(a));
  ASSERT_TRUE(WaitChild(b));
  std::map<std::u16string, DWORD> seen;
  for (auto& [name, v] : Enumerate(kKey)) {
    DWORD d = 0;
    std::memcpy(&d, v.data.data(), 4);
    seen[name] = d;
  }
  // 2 * 20 distinct names. A process that saved over the other's changes from an old copy would
  // leave fewer. This comes before the lookups because operator[] adds a missing name with 0.
  ASSERT_EQ(seen.size(), 40u);
  // T is the twentieth letter, so its value is 19.
  EXPECT_EQ(seen[u"aT"], 19u);
  EXPECT_EQ(seen[u"bA"], 0u);
}

TEST(RegistryThreaded, ConcurrentWritersInOneProcess) {
  TempRegistry registry;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // t is captured by value, since the loop changes it while the threads run.
    threads.emplace_back([t] {
      HKEY k = nullptr;
      RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &k, nullptr);
      for (int i = 0; i < 10; ++i) {
        // The thread gives the letter and the round the digit, a0 to d9, so no two threads write
        // the same name and 4 * 10 values must remain.
        const char16_t name[] = {char16_t(u'a' + t), char16_t(u'0' + i), 0};
        SetDword(k, name, DWORD(i));
        DWORD v = 0, cb = 4;
        // The result is not checked; the call mixes reads with the other threads' writes.
        RegQueryValueExW(k, name, nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &cb);
      }
      RegCloseKey(k);
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(Enumerate(kKey).size(), 40u);
}

}  // namespace

// A pipe in place of the hive file (or of its lock file) that nobody writes.
// Each call must answer without waiting for a writer. Whether one waited is
// seen without a clock: while the call runs, this thread keeps trying to
// open the pipe for writing without waiting, which succeeds only while
// someone has it open for reading (and so releases a reader that waits).
TEST_F(RegistryTest, APipeInPlaceOfTheFilesIsAnsweredWithoutWaiting) {
  WriteSample(m_registry.HiveFile());
  const std::string hive = m_registry.HiveFile();
  using Call = std::function<LSTATUS()>;
  auto open = [] {
    HKEY k = nullptr;
    const LSTATUS r = RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &k);
    if (k) RegCloseKey(k);
    return r;
  };
  auto create = [] {
    HKEY k = nullptr;
    const LSTATUS r =
        RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\New", 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr);
    if (k) RegCloseKey(k);
    return r;
  };
  auto query = [] {
    HKEY k = nullptr;
    // The negative codes keep the lambda's own failures apart from registry statuses: -1 when the
    // key cannot be opened, -2 when v1 is read but is not the sample's 10.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &k) != ERROR_SUCCESS) return LSTATUS(-1);
    DWORD v = 0, cb = sizeof v;
    const LSTATUS r = RegQueryValueExW(k, u"v1", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &cb);
    RegCloseKey(k);
    return r == ERROR_SUCCESS && v != 10 ? LSTATUS(-2) : r;
  };
  auto set = [] { return SetDword(HKEY_CURRENT_USER, u"x", 1); };
  const struct {
    const char* what;
    std::string pipe;  // the file the pipe stands in for
    Call call;
    LSTATUS expected;
  } rows[] = {
      {"open, hive", hive, open, ERROR_FILE_NOT_FOUND},      {"create, hive", hive, create, ERROR_ACCESS_DENIED},
      {"set, hive", hive, set, ERROR_ACCESS_DENIED},         {"open, lock", hive + ".lock", open, ERROR_SUCCESS},
      {"query, lock", hive + ".lock", query, ERROR_SUCCESS},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string saved = row.pipe + ".saved";
    std::filesystem::rename(row.pipe, saved);
    ASSERT_EQ(::mkfifo(row.pipe.c_str(), 0600), 0);
    std::atomic<bool> done{false};
    LSTATUS result = 0;
    // The call runs in its own thread because it might block. The result needs no atomic of its
    // own, as it is read only after the join.
    std::thread caller([&] {
      result = row.call();
      done = true;
    });
    bool waited = false;
    while (!done) {
      // With O_NONBLOCK, opening a pipe for writing fails at once when nobody has it open for
      // reading. When it succeeds, the close that follows gives a waiting reader its end of file,
      // so the loop can finish and the test fails instead of hanging.
      const int fd = ::open(row.pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        waited = true;
        ::close(fd);
      } else {
        std::this_thread::yield();
      }
    }
    caller.join();
    EXPECT_FALSE(waited);
    EXPECT_EQ(result, row.expected);
    // The real file goes back before the next row, which needs the sample store whole.
    std::filesystem::remove(row.pipe);
    std::filesystem::rename(saved, row.pipe);
  }
  // No row may have changed the sample: writes were refused, and the lock rows only read.
  EXPECT_EQ(Enumerate(kKey).size(), 7u);
}
