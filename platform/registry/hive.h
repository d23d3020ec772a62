#pragma once
// The contents of one registry root in memory: a tree of keys, each with its
// values in creation order. Key and value names compare without regard to
// case and keep the spelling they were created with. Values keep their type
// and raw bytes whatever the type. Names are indexed, so look-ups and
// reading a stored hive cost O(log n) per name, however many a key holds.
// Copying, releasing and writing a tree walk it without recursion, so no
// depth of tree runs them out of stack.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"

struct RegistryValue {
  std::u16string name;  // empty: the key's default value
  DWORD type = 0;
  std::vector<BYTE> data;
};

// Orders names by their case-folded characters (names equal without regard
// to case are equivalent).
struct RegistryNameLess {
  using is_transparent = void;
  bool operator()(std::u16string_view a, std::u16string_view b) const;
};

// values and subkeys are read directly and changed only through the
// methods, which keep the name indexes beside them.
struct RegistryKey {
  RegistryKey() = default;
  RegistryKey(RegistryKey&&) = default;
  RegistryKey& operator=(RegistryKey&&) = default;
  ~RegistryKey();

  std::u16string name;
  std::vector<RegistryValue> values;
  std::vector<std::unique_ptr<RegistryKey>> subkeys;

  RegistryKey* FindSubkey(std::u16string_view name) const;
  RegistryKey* AddSubkey(std::u16string_view name);
  // Removes the subkey at that position with everything below it.
  void RemoveSubkeyAt(size_t position);
  void ClearValues();
  void ClearSubkeys();
  // The key at path below this one, adding the keys that are missing;
  // *created (when given) tells whether any was added.
  RegistryKey* MakeSubkeyPath(const std::vector<std::u16string>& path, bool* created = nullptr);
  const RegistryValue* FindValue(std::u16string_view name) const;
  // Replaces the data of a present value (keeping its place and spelling) or
  // appends a new one; false when the value held that type and data already.
  bool SetValue(std::u16string_view name, DWORD type, const BYTE* data, size_t size);
  bool DeleteValue(std::u16string_view name);
  RegistryKey Clone() const;

 private:
  // By name, the position in values; the subkey of that name.
  std::map<std::u16string, size_t, RegistryNameLess> m_valueIndex;
  std::map<std::u16string, RegistryKey*, RegistryNameLess> m_subkeyIndex;
};

bool RegistryNamesEqual(std::u16string_view a, std::u16string_view b);

// The registry's own bounds on keys: a name of at most this many UTF-16
// units, and at most this many names from a root down to a key.
inline constexpr size_t kRegistryMaxKeyName = 255;
inline constexpr size_t kRegistryMaxKeyDepth = 512;

// True when every name of the path below a root fits kRegistryMaxKeyName and
// the path has at most kRegistryMaxKeyDepth names.
bool RegistryKeyPathFits(const std::vector<std::u16string>& path);

// The components of a key path below a key: split at '\', empty components dropped.
std::vector<std::u16string> SplitRegistryPath(const char16_t* path);

// The file form of a hive. A header, then records, each a 32-bit payload
// length, a CRC-32 of the payload and the payload itself; an end record
// carries the record count. A key record names a key by its full path and
// the value records after it belong to that key.
std::vector<BYTE> SerializeHive(const RegistryKey& root);

// Reads as much of a stored hive as is intact: every record before the first
// damaged one. A key whose path does not fit the bounds above is left out
// with its values, and reading goes on after them. `damaged` is set when
// anything was unreadable (a bad header, a bad record, a key left out, a
// missing end record or bytes after it).
RegistryKey ParseHive(const BYTE* bytes, size_t size, bool* damaged);
