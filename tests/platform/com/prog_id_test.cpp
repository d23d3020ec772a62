// ProgIDs read from the classes keys of both roots.
#include "platform/com/prog_id.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/com/task_memory.h"
#include "platform/registry/registry.h"
#include "support/temp_registry.h"

namespace {

constexpr CLSID kUserClass = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};
constexpr CLSID kMachineClass = {0xAAAAAAAA, 0xBBBB, 0xCCCC, {0xDD, 0xDD, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}};
const char16_t kUserText[] = u"{11111111-2222-3333-4444-555555555555}";
// Lower-case hex digits, while the same class's key in SetUp is spelled in upper case; parsing has
// to accept these, and the key lookup has to ignore case.
const char16_t kMachineText[] = u"{aaaaaaaa-bbbb-cccc-dddd-eeeeeeeeeeee}";

// Creates the key where needed and writes its unnamed value. A failing ASSERT leaves only this
// function, so the caller carries on after it.
void SetDefault(HKEY root, const std::u16string& path, const std::u16string& text, DWORD type = REG_SZ) {
  HKEY k = nullptr;
  ASSERT_EQ(
      RegCreateKeyExW(root, (u"Software\\Classes\\" + path).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr),
      ERROR_SUCCESS);
  // The byte count includes the terminator, so even an empty text stores two bytes.
  ASSERT_EQ(RegSetValueExW(k, nullptr, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                           DWORD((text.size() + 1) * sizeof(char16_t))),
            ERROR_SUCCESS);
  RegCloseKey(k);
}

class ProgIdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDefault(HKEY_CURRENT_USER, u"Test.User.1\\CLSID", kUserText);
    SetDefault(HKEY_LOCAL_MACHINE, u"Test.Machine.1\\CLSID", kMachineText);
    // Both roots name this one: the user's wins.
    SetDefault(HKEY_CURRENT_USER, u"Test.Both\\CLSID", kUserText);
    SetDefault(HKEY_LOCAL_MACHINE, u"Test.Both\\CLSID", kMachineText);
    SetDefault(HKEY_CURRENT_USER, u"Test.Bad\\CLSID", u"{not a guid}");
    // With its terminator the text is 4 bytes, just the size of a DWORD, so it is the type that
    // gets this entry refused and not its length.
    SetDefault(HKEY_CURRENT_USER, u"Test.Number\\CLSID", u"x", REG_DWORD);
    // An empty user entry does not hide the machine's.
    SetDefault(HKEY_CURRENT_USER, u"Test.Empty\\CLSID", u"");
    SetDefault(HKEY_LOCAL_MACHINE, u"Test.Empty\\CLSID", kMachineText);
    // The opposite direction: the class key names the ProgID, again one class per root.
    SetDefault(HKEY_CURRENT_USER, std::u16string(u"CLSID\\") + kUserText + u"\\ProgID", u"Test.User.1");
    SetDefault(HKEY_LOCAL_MACHINE, u"CLSID\\{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}\\ProgID", u"Test.Machine.1");
  }
  // Constructed with the fixture, so it is in place before SetUp writes its first key.
  TempRegistry m_registry;
};

}  // namespace

TEST_F(ProgIdTest, ClsidFromProgIdReadsTheUserRootThenTheMachineRoot) {
  struct Case {
    const char16_t* progId;
    HRESULT result;
    CLSID clsid;
  } const cases[] = {
      {u"Test.User.1", S_OK, kUserClass},
      {u"test.user.1", S_OK, kUserClass},  // names are case-insensitive
      {u"Test.Machine.1", S_OK, kMachineClass},
      {u"Test.Both", S_OK, kUserClass},
      {u"Test.Empty", S_OK, kMachineClass},
      {u"Test.Missing", CO_E_CLASSSTRING, GUID_NULL},
      {u"Test.Bad", CO_E_CLASSSTRING, GUID_NULL},
      {u"Test.Number", CO_E_CLASSSTRING, GUID_NULL},
      {u"Test.User.1\\CLSID", CO_E_CLASSSTRING, GUID_NULL},  // no path into other keys
      {u"", E_INVALIDARG, GUID_NULL},
      {nullptr, E_INVALIDARG, GUID_NULL},
  };
  for (const Case& c : cases) {
    // Starts as a real class, so the failing cases show that the result is overwritten with
    // GUID_NULL and not left as it was.
    CLSID clsid = kMachineClass;
    EXPECT_EQ(CLSIDFromProgID(c.progId, &clsid), c.result);
    EXPECT_EQ(clsid, c.clsid);
  }
  EXPECT_EQ(CLSIDFromProgID(u"Test.User.1", nullptr), E_INVALIDARG);
}

TEST_F(ProgIdTest, ProgIdFromClsidHandsOutTaskMemory) {
  struct Case {
    CLSID clsid;
    HRESULT result;
    const char16_t* progId;
  } const cases[] = {
      {kUserClass, S_OK, u"Test.User.1"},
      {kMachineClass, S_OK, u"Test.Machine.1"},
      {GUID_NULL, REGDB_E_CLASSNOTREG, nullptr},
  };
  for (const Case& c : cases) {
    // A non-null start value shows that the failing case stores null.
    LPOLESTR text = reinterpret_cast<LPOLESTR>(uintptr_t{1});
    EXPECT_EQ(ProgIDFromCLSID(c.clsid, &text), c.result);
    if (c.progId) {
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(std::u16string(text), c.progId);
    } else {
      EXPECT_EQ(text, nullptr);
    }
    // The text belongs to the caller. The failing case comes here too, as CoTaskMemFree accepts
    // null.
    CoTaskMemFree(text);
  }
  EXPECT_EQ(ProgIDFromCLSID(kUserClass, nullptr), E_INVALIDARG);
}
