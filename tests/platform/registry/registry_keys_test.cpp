// Subkey enumeration and key deletion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "support/temp_registry.h"

namespace {

// Creates the path, or opens it when it is already there, and hands back a handle the caller must
// close. The check is EXPECT rather than ASSERT because ASSERT can only be used in a function
// returning void. A narrower sam gives a handle for testing access rights.
HKEY Make(const char16_t* path, REGSAM sam = KEY_ALL_ACCESS) {
  HKEY k = nullptr;
  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, sam, nullptr, &k, nullptr), ERROR_SUCCESS);
  return k;
}

void MakeClosed(const char16_t* path) { RegCloseKey(Make(path)); }

bool Exists(const char16_t* path) {
  HKEY k = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  RegCloseKey(k);
  return true;
}

// Lists names by index until a call does not succeed. A key that cannot be opened gives the same
// empty list as a key without subkeys, so tests that must tell the two apart also ask Exists.
std::vector<std::u16string> Subkeys(const char16_t* path) {
  std::vector<std::u16string> out;
  HKEY k = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &k) != ERROR_SUCCESS) return out;
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    // Going in, cch is the room in characters with the terminating zero; coming out, it is the
    // length without it. It has to be set again on each round, or the next name would get only the
    // room of the last one.
    DWORD cch = 256;
    if (RegEnumKeyExW(k, i, name, &cch, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    EXPECT_EQ(std::u16string(name).size(), cch);
    out.emplace_back(name);
  }
  RegCloseKey(k);
  return out;
}

using Names = std::vector<std::u16string>;

}  // namespace

TEST(RegistryKeys, EnumerationListsSubkeysInCreationOrderWithTheSizeProtocol) {
  TempRegistry registry;
  // Creation order here differs from sorted order, so a store that sorted its subkeys would fail.
  // Making alpha\deep also makes alpha, and only alpha may be listed under T.
  MakeClosed(u"Software\\T\\Zeta");
  MakeClosed(u"Software\\T\\alpha\\deep");
  MakeClosed(u"Software\\T\\Mid");
  MakeClosed(u"Software\\T\\ZETA");  // the same key: case-insensitive
  EXPECT_EQ(Subkeys(u"Software\\T"), (Names{u"Zeta", u"alpha", u"Mid"}));
  EXPECT_EQ(Subkeys(u"Software\\T\\Mid"), Names{});

  HKEY k = Make(u"Software\\T", KEY_READ);
  WCHAR name[8];
  // The time and the class buffer start out nonzero so that the zeros checked below must have been
  // written by the call.
  FILETIME ft{1, 1};
  WCHAR cls[4] = {u'x', 0, 0, 0};
  DWORD cchClass = 4;
  DWORD cch = 5;  // "Zeta" and its terminating zero fit exactly
  EXPECT_EQ(RegEnumKeyExW(k, 0, name, &cch, nullptr, cls, &cchClass, &ft), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(name), u"Zeta");
  EXPECT_EQ(cls[0], 0);
  EXPECT_EQ(cchClass, 0u);
  EXPECT_EQ(ft.dwLowDateTime | ft.dwHighDateTime, 0u);
  cch = 5;  // "alpha" needs 6
  EXPECT_EQ(RegEnumKeyExW(k, 1, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  // Room is set again so that only the index can be at fault: subkeys 0 to 2 exist, and 3 is one
  // past the last.
  cch = 8;
  EXPECT_EQ(RegEnumKeyExW(k, 3, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(RegEnumKeyExW(k, 0, nullptr, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegEnumKeyExW(k, 0, name, nullptr, nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_PARAMETER);
  RegCloseKey(k);
  // Enumeration needs its access right.
  k = Make(u"Software\\T", KEY_QUERY_VALUE);
  cch = 8;
  EXPECT_EQ(RegEnumKeyExW(k, 0, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_ACCESS_DENIED);
  RegCloseKey(k);
  cch = 8;
  EXPECT_EQ(RegEnumKeyExW(reinterpret_cast<HKEY>(uintptr_t{0x99}), 0, name, &cch, nullptr, nullptr, nullptr, nullptr),
            ERROR_INVALID_HANDLE);
}

TEST(RegistryKeys, DeleteKeyRemovesOnlyAKeyWithoutSubkeys) {
  TempRegistry registry;
  MakeClosed(u"Software\\T\\A\\Leaf");
  MakeClosed(u"Software\\T\\B");
  HKEY t = Make(u"Software\\T");
  // The rows depend on their order: A is refused while Leaf exists, a\LEAF removes it, a second
  // try finds nothing, and only then can A go.
  struct Case {
    const char16_t* sub;
    LSTATUS result;
  } const cases[] = {
      {nullptr, LSTATUS(ERROR_INVALID_PARAMETER)}, {u"A", LSTATUS(ERROR_ACCESS_DENIED)},  // still has Leaf
      {u"Missing", LSTATUS(ERROR_FILE_NOT_FOUND)}, {u"a\\LEAF", LSTATUS(ERROR_SUCCESS)},
      {u"A\\Leaf", LSTATUS(ERROR_FILE_NOT_FOUND)}, {u"A", LSTATUS(ERROR_SUCCESS)},
  };
  for (const Case& c : cases) EXPECT_EQ(RegDeleteKeyW(t, c.sub), c.result) << (c.sub ? "named" : "null");
  EXPECT_EQ(Subkeys(u"Software\\T"), Names{u"B"});
  // An empty name is the key itself; a root is never deleted.
  HKEY b = Make(u"Software\\T\\B");
  EXPECT_EQ(RegDeleteKeyW(b, u""), ERROR_SUCCESS);
  RegCloseKey(b);
  EXPECT_FALSE(Exists(u"Software\\T\\B"));
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u""), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(Exists(u"Software\\T"));
  EXPECT_EQ(RegDeleteKeyW(reinterpret_cast<HKEY>(uintptr_t{0x99}), u"A"), ERROR_INVALID_HANDLE);
  RegCloseKey(t);
}

TEST(RegistryKeys, DeleteTreeRemovesEverythingBelowAndLeavesTheRest) {
  TempRegistry registry;
  MakeClosed(u"Software\\T\\A\\B\\C");
  MakeClosed(u"Software\\T\\A\\D");
  MakeClosed(u"Software\\Other\\Kept");
  HKEY a = Make(u"Software\\T\\A");
  // The value shows that clearing a key drops its values as well as its subkeys.
  const DWORD v = 7;
  ASSERT_EQ(RegSetValueExW(a, u"value", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v), ERROR_SUCCESS);
  // Null clears the key and keeps it.
  EXPECT_EQ(RegDeleteTreeW(a, nullptr), ERROR_SUCCESS);
  EXPECT_TRUE(Exists(u"Software\\T\\A"));
  EXPECT_EQ(Subkeys(u"Software\\T\\A"), Names{});
  DWORD cb = 0;
  // The handle still works after the clearing: the answer is a missing value, not an invalid
  // handle.
  EXPECT_EQ(RegQueryValueExW(a, u"value", nullptr, nullptr, nullptr, &cb), ERROR_FILE_NOT_FOUND);
  RegCloseKey(a);

  MakeClosed(u"Software\\T\\A\\B\\C");
  // Unlike null, a named subkey is removed itself along with all below it.
  EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, u"software\\t"), ERROR_SUCCESS);
  EXPECT_FALSE(Exists(u"Software\\T"));
  EXPECT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, u"Software\\T"), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(Exists(u"Software\\Other\\Kept"));
  EXPECT_EQ(Subkeys(u"Software"), Names{u"Other"});
}
