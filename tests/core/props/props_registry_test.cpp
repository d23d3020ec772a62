/*
 * Saves trees of properties to one registry key, loads them back, and checks both the tree and the
 * raw stored values. Tests start from the tree made by Defaults, change it or the key, and then
 * call the load or save function; Query looks at the key without going through either. The fourth
 * argument of the load makes it write the tree back afterwards, and the fifth selects the dotted
 * form, in which child nodes are flattened into value names. One test continues in a second
 * process, so nothing it checks there can come from memory.
 */
#include "core/props/props_registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/props/props_path.h"
#include "core/props/props_typed.h"
#include "support/temp_registry.h"

namespace {

using namespace XMLParse;

// The tests, Query and the child process share this key; what one of them writes the others look
// for here.
const OLECHAR kKey[] = u"Software\\Vantrell\\Zentrim\\ZTTest";

// found separates a missing attribute from one without text. The copy uses the stored BSTR length,
// so it would not stop at an embedded null character.
std::u16string Text(XMLNodeImpl* node, const OLECHAR* path) {
  BSTR text = nullptr;
  bool found = false;
  PropsGetText(node, &text, path, nullptr, &found);
  std::u16string s = found ? (text ? std::u16string(text, SysStringLen(text)) : u"") : u"<absent>";
  SysFreeString(text);
  return s;
}

// Empty data is how the tests recognise a value that could not be read.
struct Stored {
  DWORD type = 0;
  std::vector<BYTE> data;
};

// A null name reads the default value of the key. If the key cannot be opened, the untouched
// result is returned and there is no handle to close.
Stored Query(const OLECHAR* name) {
  Stored s;
  HKEY k = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey, 0, KEY_READ, &k) != ERROR_SUCCESS) return s;
  DWORD size = 0;
  // The first call passes no buffer and learns the size; the second fills a buffer of that size.
  if (RegQueryValueExW(k, name, nullptr, &s.type, nullptr, &size) == ERROR_SUCCESS) {
    s.data.resize(size);
    RegQueryValueExW(k, name, nullptr, &s.type, s.data.data(), &size);
  }
  RegCloseKey(k);
  return s;
}

// Data of another size gives 0, so callers that expect a nonzero number fail on a wrong or missing
// value. The type is not looked at here and has to be checked separately.
DWORD AsDword(const Stored& s) {
  DWORD v = 0;
  if (s.data.size() == 4) std::memcpy(&v, s.data.data(), 4);
  return v;
}

// Both processes start from these four attributes, so a value that differs after a load must have
// come from the registry. The last test counts them, so adding one here changes its total.
XMLNodePtr Defaults() {
  XMLNodePtr root;
  CreatePropsNode(&root, u"k-props", nullptr, nullptr);
  PropsSetInt(root, u"count", 1, false, false, -1);
  PropsSetBool(root, u"enabled", false, false, false, -1);
  PropsSetStringPtr(root, u"offset", u"0", false, false, -1);
  PropsSetStringPtr(root, u"untouched", u"default", false, false, -1);
  return root;
}

// Runs in a second process: loads the tree over its defaults, writes it
// back, and checks what the first process saved.
ZT_CHILD_BODY(PropsRegistryLoadOverDefaults) {
  XMLNodePtr root = Defaults();
  // Failure is returned rather than asserted, because the parent process judges this body by its
  // result.
  if (LoadPropsFromRegistry(root, HKEY_CURRENT_USER, kKey, true, false) != S_OK) return false;
  // The first three differ from the defaults and prove the load; "untouched" was never changed and
  // must still read as its default.
  const bool loaded = Text(root, u"count") == u"25" && Text(root, u"enabled") == u"true" &&
                      Text(root, u"offset") == u"-1" && Text(root, u"untouched") == u"default" &&
                      PropsGetInt(root, u"count", 0, nullptr) == 25;
  // Gives the parent something to find that it did not write itself.
  PropsSetStringPtr(root, u"from_child", u"7", false, false, -1);
  // The checks come first, so this save is not reached after a wrong load or for another action.
  return loaded && action == "load" && SavePropsToRegistry(root, HKEY_CURRENT_USER, kKey, nullptr) == S_OK;
}

class PropsRegistryTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so each one has its own TempRegistry.
  TempRegistry m_registry;
};

TEST_F(PropsRegistryTest, SavedInOneProcessLoadsInAnother) {
  XMLNodePtr root = Defaults();
  ASSERT_EQ(LoadPropsFromRegistry(root, HKEY_CURRENT_USER, kKey, true, false), S_OK);  // first run
  // Nothing has called the save function yet; the value is there because the load wrote the
  // defaults back.
  EXPECT_EQ(Query(u"count").type, REG_DWORD);
  // Set as text on purpose: the stored type follows from what the text looks like, so "25" still
  // becomes a REG_DWORD, while "true" and "-1" stay REG_SZ.
  PropsSetStringPtr(root, u"count", u"25", false, false, -1);
  PropsSetStringPtr(root, u"enabled", u"true", false, false, -1);
  PropsSetStringPtr(root, u"offset", u"-1", false, false, -1);
  ASSERT_EQ(SavePropsToRegistry(root, HKEY_CURRENT_USER, kKey, nullptr), S_OK);
  EXPECT_EQ(Query(u"count").type, REG_DWORD);
  EXPECT_EQ(AsDword(Query(u"count")), 25u);
  EXPECT_EQ(Query(u"enabled").type, REG_SZ);
  EXPECT_EQ(Query(u"offset").type, REG_SZ);

  ASSERT_TRUE(WaitChild(StartChild("PropsRegistryLoadOverDefaults", "load")));
  EXPECT_EQ(Query(u"from_child").type, REG_DWORD);
  EXPECT_EQ(AsDword(Query(u"from_child")), 7u);
}

TEST_F(PropsRegistryTest, StoredTypesReadBackAsTheirTexts) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr), ERROR_SUCCESS);
  const DWORD all = 0xFFFFFFFFu;
  const uint64_t sixteen = 16, big = 1ull << 40;
  const BYTE binary[] = {1, 2, 3, 4};
  // All 32 bits set reads back as "-1", so a stored REG_DWORD is taken as signed.
  RegSetValueExW(k, u"minus", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&all), 4);
  RegSetValueExW(k, u"q_small", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&sixteen), 8);
  RegSetValueExW(k, u"q_big", 0, REG_QWORD, reinterpret_cast<const BYTE*>(&big), 8);
  RegSetValueExW(k, u"blob", 0, REG_BINARY, binary, 4);
  // Sizes are in bytes and include the terminators: two letters, their two nulls and the closing
  // null are five units of 2 bytes, which makes 10.
  RegSetValueExW(k, u"multi", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(u"a\0b\0"), 10);
  RegSetValueExW(k, u"video::enabled", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"true"), 10);
  RegSetValueExW(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(u"root text"), 20);
  RegCloseKey(k);

  XMLNodePtr root = Defaults();
  // Writing back is switched on, so the same call settles both the texts in the tree and the
  // stored types checked further down.
  ASSERT_EQ(LoadPropsFromRegistry(root, HKEY_CURRENT_USER, kKey, true, false), S_OK);
  EXPECT_EQ(Text(root, u"minus"), u"-1");
  EXPECT_EQ(Text(root, u"q_small"), u"16");
  EXPECT_EQ(Text(root, u"q_big"), u"1099511627776");
  // Binary and multi-string values are passed over without ending the load or making an attribute.
  EXPECT_EQ(Text(root, u"blob"), u"<absent>");
  EXPECT_EQ(Text(root, u"multi"), u"<absent>");
  // A value name that contains "::" can be read through the same path in the tree.
  EXPECT_EQ(Text(root, u"video::enabled"), u"true");
  BSTR text = nullptr;
  EXPECT_FALSE(NodeGetText(root, &text, 0));  // the default value is never read back
  // Written back by the value-type rules; other types stay as they were.
  EXPECT_EQ(Query(u"minus").type, REG_SZ);
  // The type can change on the way back: 16 fits a REG_DWORD, but 1099511627776 (2 to the power
  // 40) does not and becomes text.
  EXPECT_EQ(Query(u"q_small").type, REG_DWORD);
  EXPECT_EQ(Query(u"q_big").type, REG_SZ);
  EXPECT_EQ(Query(u"blob").type, REG_BINARY);
  EXPECT_EQ(Query(u"multi").type, REG_MULTI_SZ);
  // The key held no "count" before, so this default was added by the write-back.
  EXPECT_EQ(Query(u"count").type, REG_DWORD);
  EXPECT_EQ(Query(u"enabled").type, REG_SZ);
}

TEST_F(PropsRegistryTest, RemovedAttributeStaysStored) {
  XMLNodePtr root = Defaults();
  LoadPropsFromRegistry(root, HKEY_CURRENT_USER, kKey, true, false);
  PropsSetStringPtr(root, u"untouched", u"changed", false, false, -1);
  // The new text was never saved, and a save writes what the tree holds without deleting other
  // values. The stored "default" from the first load therefore survives.
  PropsRemoveAttr(root, u"untouched");
  SavePropsToRegistry(root, HKEY_CURRENT_USER, kKey, nullptr);
  XMLNodePtr next;
  // Starts without the defaults, so the text found below can come from the registry alone.
  CreatePropsNode(&next, u"k-props", nullptr, nullptr);
  LoadPropsFromRegistry(next, HKEY_CURRENT_USER, kKey, false, false);
  EXPECT_EQ(Text(next, u"untouched"), u"default");
  EXPECT_EQ(SavePropsToRegistry(nullptr, HKEY_CURRENT_USER, kKey, nullptr), E_POINTER);
}

TEST_F(PropsRegistryTest, LongNameEndsTheLoading) {
  HKEY k = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr), ERROR_SUCCESS);
  const DWORD one = 1;
  // 519 characters is the longest name that is loaded; one more ends the enumeration.
  const std::u16string fits(519, u'a'), tooLong(520, u'b');
  RegSetValueExW(k, u"first", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
  RegSetValueExW(k, fits.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
  RegSetValueExW(k, tooLong.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
  RegSetValueExW(k, u"after", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
  RegCloseKey(k);
  XMLNodePtr root = Defaults();
  LoadPropsFromRegistry(root, HKEY_CURRENT_USER, kKey, false, false);
  EXPECT_EQ(Text(root, u"first"), u"1");
  EXPECT_EQ(Text(root, fits.c_str()), u"1");
  // "after" has a short name and is lost merely because it was stored behind the long one.
  EXPECT_EQ(Text(root, u"after"), u"<absent>");
}

TEST_F(PropsRegistryTest, DamagedStoreKeepsTheDefaultsAndLosesNothingLater) {
  XMLNodePtr first = Defaults();
  PropsSetStringPtr(first, u"other", u"kept", false, false, -1);
  ASSERT_EQ(SavePropsToRegistry(first, HKEY_CURRENT_USER, kKey, nullptr), S_OK);
  std::ifstream in(m_registry.HiveFile(), std::ios::binary);
  std::vector<char> good((std::istreambuf_iterator<char>(in)), {});
  // Closed before the same file is opened for writing below.
  in.close();
  const struct {
    const char* what;
    std::vector<char> bytes;
  } rows[] = {
      {"truncated", std::vector<char>(good.begin(), good.begin() + ptrdiff_t(good.size() / 2))},
      {"garbage", std::vector<char>(300, '\x5A')},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    {
      // The inner block closes the stream, so all bytes are in the file before the registry reads
      // it again.
      std::ofstream out(m_registry.HiveFile(), std::ios::binary | std::ios::trunc);
      out.write(row.bytes.data(), std::streamsize(row.bytes.size()));
    }
    // What can still be read, as the registry sees it before the load.
    std::vector<std::u16string> readable;
    for (const OLECHAR* name : {u"count", u"enabled", u"offset", u"untouched", u"other"}) {
      // Asked for rather than assumed, because how much survives depends on where the file was
      // cut.
      if (!Query(name).data.empty()) readable.push_back(name);
    }
    XMLNodePtr root = Defaults();
    // Differs from the stored 1, so a tree that kept its own value can be told from one that
    // loaded the old one.
    PropsSetStringPtr(root, u"count", u"3", false, false, -1);
    ASSERT_EQ(LoadPropsFromRegistry(root, HKEY_CURRENT_USER, kKey, true, false), S_OK);
    // The write-back may add values but must not drop one that was still readable before it.
    for (const auto& name : readable) EXPECT_FALSE(Query(name.c_str()).data.empty());
    if (std::find(readable.begin(), readable.end(), u"count") == readable.end()) {
      EXPECT_EQ(Text(root, u"count"), u"3");
    }
    EXPECT_EQ(Text(root, u"untouched"), u"default");
  }
  // A directory where the store should be: unreadable; the load keeps the defaults.
  std::filesystem::remove(m_registry.HiveFile());
  // A directory under the file's name cannot be read as a file, yet the load still reports S_OK.
  std::filesystem::create_directory(m_registry.HiveFile());
  XMLNodePtr root = Defaults();
  EXPECT_EQ(LoadPropsFromRegistry(root, HKEY_CURRENT_USER, kKey, true, false), S_OK);
  EXPECT_EQ(Text(root, u"count"), u"1");
}

TEST_F(PropsRegistryTest, DottedFormFlattensChildren) {
  XMLNodePtr root = Defaults();
  NodeSetText(root, u"root text");
  PropsSetStringPtr(root, u"audio::channels", u"2", true, false, -1);
  PropsSetNodeText(root, u"audio", u"sound", false);
  // The last argument is not null here, unlike in the other saves, and that is what makes the save
  // include the child nodes.
  ASSERT_EQ(SavePropsToRegistry(root, HKEY_CURRENT_USER, kKey, u""), S_OK);
  EXPECT_EQ(AsDword(Query(u"audio.channels")), 2u);
  // The text of a node is stored under the node's own name, next to its attributes such as
  // "audio.channels". The root's text goes to the default value of the key.
  EXPECT_EQ(Query(u"audio").type, REG_SZ);
  Stored def = Query(nullptr);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(def.data.data())), u"root text");

  XMLNodePtr back = Defaults();
  // The node is made before the load, so this test shows nothing about loading into a tree that
  // lacks it.
  FindChildByPath(back, u"audio", true);
  LoadPropsFromRegistry(back, HKEY_CURRENT_USER, kKey, false, true);
  EXPECT_EQ(Text(back, u"audio::channels"), u"2");
  BSTR text = nullptr;
  ASSERT_TRUE(NodeGetText(FindChildByPath(back, u"audio", false), &text, 0));
  EXPECT_EQ(std::u16string(text), u"sound");
  SysFreeString(text);
}

TEST_F(PropsRegistryTest, NamesWhoseHashesAgreeAreStoredApart) {
  XMLNodePtr root = Defaults();
  // The character U+0436 has the low byte 0x36, the code of "6"; "[" (0x5B) and "{" (0x7B) differ
  // just in the bit that separates ASCII upper and lower case. Each name is also its own value, so
  // a mix-up would show in the text.
  for (const OLECHAR* name : {u"b6", u"b\u0436", u"a[b", u"a{b"}) PropsSetStringPtr(root, name, name, false, false, -1);
  // This must update the existing "count" instead of adding a second attribute.
  PropsSetStringPtr(root, u"COUNT", u"3", false, false, -1);
  ASSERT_EQ(SavePropsToRegistry(root, HKEY_CURRENT_USER, kKey, nullptr), S_OK);
  EXPECT_EQ(AsDword(Query(u"count")), 3u);
  XMLNodePtr back = Defaults();
  ASSERT_EQ(LoadPropsFromRegistry(back, HKEY_CURRENT_USER, kKey, false, false), S_OK);
  for (const OLECHAR* name : {u"b6", u"b\u0436", u"a[b", u"a{b"}) EXPECT_EQ(Text(back, name), name);
  EXPECT_EQ(Text(back, u"Count"), u"3");
  // Four defaults plus the four names above; "COUNT" adds none.
  EXPECT_EQ(back->m_attrs.Count(), 8);
}

}  // namespace
