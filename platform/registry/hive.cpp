#include "platform/registry/hive.h"

#include <cstring>
#include <iterator>
#include <new>

#include "platform/text/case_fold.h"

namespace {

constexpr BYTE kMagic[8] = {'Z', 'T', 'R', 'E', 'G', 0, 1, 0};
enum : BYTE { kKeyRecord = 1, kValueRecord = 2, kEndRecord = 3 };

struct Crc32Table {
  uint32_t entries[256];
  Crc32Table() {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t crc = i;
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
      entries[i] = crc;
    }
  }
};

uint32_t Crc32(const BYTE* p, size_t n) {
  static const Crc32Table table;
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) crc = (crc >> 8) ^ table.entries[(crc ^ p[i]) & 0xFFu];
  return ~crc;
}

void PutU32(std::vector<BYTE>* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<BYTE>(v >> (8 * i)));
}
void PutText(std::vector<BYTE>* out, std::u16string_view s) {
  PutU32(out, static_cast<uint32_t>(s.size()));
  for (char16_t c : s) {
    out->push_back(static_cast<BYTE>(c));
    out->push_back(static_cast<BYTE>(c >> 8));
  }
}

void PutRecord(std::vector<BYTE>* out, const std::vector<BYTE>& payload) {
  PutU32(out, static_cast<uint32_t>(payload.size()));
  PutU32(out, Crc32(payload.data(), payload.size()));
  out->insert(out->end(), payload.begin(), payload.end());
}

// p: a buffer kept across records, so that writing a record allocates nothing.
void PutValues(std::vector<BYTE>* out, const RegistryKey& key, uint32_t* records, std::vector<BYTE>& p) {
  for (const RegistryValue& v : key.values) {
    p.assign(1, kValueRecord);
    PutU32(&p, v.type);
    PutText(&p, v.name);
    PutU32(&p, static_cast<uint32_t>(v.data.size()));
    p.insert(p.end(), v.data.begin(), v.data.end());
    PutRecord(out, p);
    ++*records;
  }
}

// Every key in depth-first order, each with its values. One path buffer
// grows and shrinks along the walk, so the work is that of the bytes written.
void PutTree(std::vector<BYTE>* out, const RegistryKey& root, uint32_t* records) {
  std::vector<BYTE> p;
  std::u16string path;
  // The root's own key record is implicit: its values come before any key record.
  PutValues(out, root, records, p);
  struct Level {
    const RegistryKey* key;
    size_t next;        // the subkey to write next
    size_t pathLength;  // the units of path that name this key
  };
  std::vector<Level> levels{{&root, 0, 0}};
  while (!levels.empty()) {
    Level& level = levels.back();
    if (level.next == level.key->subkeys.size()) {
      levels.pop_back();
      continue;
    }
    const RegistryKey& sub = *level.key->subkeys[level.next++];
    path.resize(level.pathLength);
    if (!path.empty()) path += u'\\';
    path += sub.name;
    if (!path.empty()) {
      p.assign(1, kKeyRecord);
      PutText(&p, path);
      PutRecord(out, p);
      ++*records;
    }
    PutValues(out, sub, records, p);
    levels.push_back({&sub, 0, path.size()});
  }
}

// Reads fields of one payload; every read checks the remaining length.
class PayloadReader {
 public:
  PayloadReader(const BYTE* p, size_t n) : m_p(p), m_n(n) {}
  bool U8(BYTE* v) {
    if (m_n < 1) return false;
    *v = *m_p++;
    --m_n;
    return true;
  }
  bool U32(uint32_t* v) {
    if (m_n < 4) return false;
    *v = uint32_t(m_p[0]) | uint32_t(m_p[1]) << 8 | uint32_t(m_p[2]) << 16 | uint32_t(m_p[3]) << 24;
    m_p += 4;
    m_n -= 4;
    return true;
  }
  bool Text(std::u16string* s) {
    uint32_t units = 0;
    if (!U32(&units) || units > m_n / 2) return false;
    s->resize(units);
    for (uint32_t i = 0; i < units; ++i) (*s)[i] = static_cast<char16_t>(m_p[2 * i] | m_p[2 * i + 1] << 8);
    m_p += size_t(units) * 2;
    m_n -= size_t(units) * 2;
    return true;
  }
  bool Bytes(std::vector<BYTE>* b) {
    uint32_t n = 0;
    if (!U32(&n) || n > m_n) return false;
    b->assign(m_p, m_p + n);
    m_p += n;
    m_n -= n;
    return true;
  }
  bool AtEnd() const { return m_n == 0; }

 private:
  const BYTE* m_p;
  size_t m_n;
};

}  // namespace

bool RegistryNamesEqual(std::u16string_view a, std::u16string_view b) { return EqualNoCase(a, b); }

std::vector<std::u16string> SplitRegistryPath(const char16_t* path) {
  std::vector<std::u16string> parts;
  if (!path) return parts;
  std::u16string cur;
  for (const char16_t* p = path;; ++p) {
    if (*p == u'\\' || *p == 0) {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
      if (*p == 0) break;
    } else {
      cur.push_back(*p);
    }
  }
  return parts;
}

bool RegistryKeyPathFits(const std::vector<std::u16string>& path) {
  if (path.size() > kRegistryMaxKeyDepth) return false;
  for (const std::u16string& name : path) {
    if (name.size() > kRegistryMaxKeyName) return false;
  }
  return true;
}

bool RegistryNameLess::operator()(std::u16string_view a, std::u16string_view b) const {
  return CompareNoCase(a, b) < 0;
}

RegistryKey* RegistryKey::FindSubkey(std::u16string_view n) const {
  const auto it = m_subkeyIndex.find(n);
  return it == m_subkeyIndex.end() ? nullptr : it->second;
}

RegistryKey* RegistryKey::AddSubkey(std::u16string_view n) {
  auto key = std::make_unique<RegistryKey>();
  key->name = std::u16string(n);
  RegistryKey* added = key.get();
  subkeys.push_back(std::move(key));
  try {
    // The first of equal names stays the one found, as a search in order finds it.
    m_subkeyIndex.emplace(added->name, added);
  } catch (...) {
    subkeys.pop_back();
    throw;
  }
  return added;
}

void RegistryKey::RemoveSubkeyAt(size_t position) {
  if (position >= subkeys.size()) return;
  const auto it = m_subkeyIndex.find(subkeys[position]->name);
  if (it != m_subkeyIndex.end() && it->second == subkeys[position].get()) m_subkeyIndex.erase(it);
  subkeys.erase(subkeys.begin() + static_cast<ptrdiff_t>(position));
}

void RegistryKey::ClearValues() {
  values.clear();
  m_valueIndex.clear();
}

void RegistryKey::ClearSubkeys() {
  subkeys.clear();
  m_subkeyIndex.clear();
}

RegistryKey* RegistryKey::MakeSubkeyPath(const std::vector<std::u16string>& path, bool* created) {
  if (created) *created = false;
  RegistryKey* key = this;
  for (const std::u16string& part : path) {
    RegistryKey* sub = key->FindSubkey(part);
    if (!sub) {
      sub = key->AddSubkey(part);
      if (created) *created = true;
    }
    key = sub;
  }
  return key;
}

const RegistryValue* RegistryKey::FindValue(std::u16string_view n) const {
  const auto it = m_valueIndex.find(n);
  return it == m_valueIndex.end() ? nullptr : &values[it->second];
}

bool RegistryKey::SetValue(std::u16string_view n, DWORD type, const BYTE* data, size_t size) {
  RegistryValue* target = const_cast<RegistryValue*>(FindValue(n));
  if (target && target->type == type && target->data.size() == size &&
      (size == 0 || std::memcmp(target->data.data(), data, size) == 0))
    return false;
  if (!target) {
    values.emplace_back();
    values.back().name = std::u16string(n);
    try {
      m_valueIndex.emplace(values.back().name, values.size() - 1);
    } catch (...) {
      values.pop_back();
      throw;
    }
    target = &values.back();
  }
  target->type = type;
  target->data.assign(data, data + size);
  return true;
}

bool RegistryKey::DeleteValue(std::u16string_view n) {
  const auto it = m_valueIndex.find(n);
  if (it == m_valueIndex.end()) return false;
  const size_t position = it->second;
  m_valueIndex.erase(it);
  values.erase(values.begin() + static_cast<ptrdiff_t>(position));
  for (auto& entry : m_valueIndex) {
    if (entry.second > position) --entry.second;
  }
  return true;
}

RegistryKey::~RegistryKey() {
  // The subtrees are taken apart one key at a time, each key let go once its
  // subkeys are moved out, so that no depth of tree recurses.
  if (subkeys.empty()) return;
  std::vector<std::unique_ptr<RegistryKey>> doomed = std::move(subkeys);
  while (!doomed.empty()) {
    std::unique_ptr<RegistryKey> key = std::move(doomed.back());
    doomed.pop_back();
    try {
      doomed.insert(doomed.end(), std::make_move_iterator(key->subkeys.begin()),
                    std::make_move_iterator(key->subkeys.end()));
      key->subkeys.clear();
    } catch (const std::bad_alloc&) {
      // Without room for the list the key goes with its subkeys in one piece.
    }
  }
}

RegistryKey RegistryKey::Clone() const {
  RegistryKey copy;
  std::vector<std::pair<const RegistryKey*, RegistryKey*>> pending{{this, &copy}};
  while (!pending.empty()) {
    const auto [from, to] = pending.back();
    pending.pop_back();
    to->name = from->name;
    to->values = from->values;
    to->m_valueIndex = from->m_valueIndex;
    to->subkeys.reserve(from->subkeys.size());
    for (const auto& sub : from->subkeys) {
      to->subkeys.push_back(std::make_unique<RegistryKey>());
      RegistryKey* made = to->subkeys.back().get();
      made->name = sub->name;
      to->m_subkeyIndex.emplace(made->name, made);
      pending.emplace_back(sub.get(), made);
    }
  }
  return copy;
}

std::vector<BYTE> SerializeHive(const RegistryKey& root) {
  std::vector<BYTE> out(kMagic, kMagic + sizeof kMagic);
  uint32_t records = 0;
  PutTree(&out, root, &records);
  std::vector<BYTE> end{kEndRecord};
  PutU32(&end, records);
  PutRecord(&out, end);
  return out;
}

RegistryKey ParseHive(const BYTE* bytes, size_t size, bool* damaged) {
  RegistryKey root;
  *damaged = true;
  if (size < sizeof kMagic || std::memcmp(bytes, kMagic, sizeof kMagic) != 0) return root;
  size_t pos = sizeof kMagic;
  RegistryKey* current = &root;  // null while the values of a key left out are passed over
  bool leftOut = false;
  uint32_t records = 0;
  while (size - pos >= 8) {
    PayloadReader head(bytes + pos, 8);
    uint32_t length = 0, crc = 0;
    head.U32(&length);
    head.U32(&crc);
    if (length == 0 || length > size - pos - 8) return root;
    const BYTE* payload = bytes + pos + 8;
    if (Crc32(payload, length) != crc) return root;
    PayloadReader r(payload, length);
    BYTE kind = 0;
    r.U8(&kind);
    if (kind == kKeyRecord) {
      std::u16string path;
      if (!r.Text(&path) || !r.AtEnd()) return root;
      const std::vector<std::u16string> parts = SplitRegistryPath(path.c_str());
      if (RegistryKeyPathFits(parts)) {
        current = root.MakeSubkeyPath(parts);
      } else {
        current = nullptr;
        leftOut = true;
      }
    } else if (kind == kValueRecord) {
      uint32_t type = 0;
      RegistryValue v;
      if (!r.U32(&type) || !r.Text(&v.name) || !r.Bytes(&v.data) || !r.AtEnd()) return root;
      if (current) current->SetValue(v.name, type, v.data.data(), v.data.size());
    } else if (kind == kEndRecord) {
      uint32_t count = 0;
      if (!r.U32(&count) || !r.AtEnd()) return root;
      *damaged = leftOut || count != records || pos + 8 + length != size;
      return root;
    } else {
      return root;
    }
    ++records;
    pos += 8 + size_t(length);
  }
  return root;
}
