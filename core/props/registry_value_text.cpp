/*
 * Chooses a registry type from the exact spelling of a text and turns stored bytes back into text.
 * Writing tries the strict decimal form, then the padded hexadecimal form, and falls back to a
 * string, so a near miss such as "007", "-5" or "0x1F" is kept character for character. Reading
 * goes by type and size, so hexadecimal text comes back in decimal: "0x0000000000000010" returns
 * as "16".
 */
#include "core/props/registry_value_text.h"

#include <cstring>

#include "platform/registry/registry.h"
#include "platform/text/wide_string.h"

namespace {

// Exactly the "%d" form of a value from 0 to 2^31 - 1: digits, no sign, no leading zero.
bool IsPlainNonNegativeInt(const OLECHAR* s, size_t n, uint32_t* value) {
  // Ten digits are enough for 2147483647, and the cap keeps the 64-bit sum from overflowing before
  // the range check. "0" passes; "00" and the empty text do not.
  if (n == 0 || n > 10 || (s[0] == u'0' && n > 1)) return false;
  uint64_t v = 0;
  for (size_t i = 0; i < n; ++i) {
    if (s[i] < u'0' || s[i] > u'9') return false;
    v = v * 10 + uint64_t(s[i] - u'0');
  }
  if (v > 0x7FFFFFFFu) return false;
  *value = static_cast<uint32_t>(v);
  return true;
}

// Exactly "0x" and 16 upper-case hexadecimal digits, below 2^63.
bool IsPaddedHex64(const OLECHAR* s, size_t n, uint64_t* value) {
  if (n != 18 || s[0] != u'0' || s[1] != u'x') return false;
  uint64_t v = 0;
  for (size_t i = 2; i < n; ++i) {
    const OLECHAR c = s[i];
    unsigned d;
    if (c >= u'0' && c <= u'9') {
      d = unsigned(c - u'0');
    } else if (c >= u'A' && c <= u'F') {
      d = unsigned(c - u'A' + 10);
    } else {
      return false;
    }
    v = v << 4 | d;
  }
  // With bit 63 clear, the signed read in RegistryValueToText gives the same non-negative number.
  if (v >> 63) return false;
  *value = v;
  return true;
}

std::u16string Decimal(int64_t v) {
  const std::string s = std::to_string(v);
  return std::u16string(s.begin(), s.end());
}

}  // namespace

RegistryValueData RegistryValueFromText(const OLECHAR* text) {
  const size_t n = WideLength(text);
  RegistryValueData out;
  uint32_t d = 0;
  uint64_t q = 0;
  if (IsPlainNonNegativeInt(text, n, &d)) {
    out.type = REG_DWORD;
    out.bytes.resize(4);
    std::memcpy(out.bytes.data(), &d, 4);
  } else if (IsPaddedHex64(text, n, &q)) {
    out.type = REG_QWORD;
    out.bytes.resize(8);
    std::memcpy(out.bytes.data(), &q, 8);
  } else {
    out.type = REG_SZ;
    // resize fills with zeros, so the unit that memcpy leaves alone is the terminator.
    out.bytes.resize((n + 1) * sizeof(OLECHAR));
    if (n) std::memcpy(out.bytes.data(), text, n * sizeof(OLECHAR));
  }
  return out;
}

bool RegistryValueToText(DWORD type, const BYTE* data, size_t size, std::u16string* text) {
  switch (type) {
    case REG_DWORD: {
      if (size != 4) return false;
      // The read is signed: four FF bytes give "-1".
      int32_t v;
      std::memcpy(&v, data, 4);
      *text = Decimal(v);
      return true;
    }
    case REG_QWORD: {
      if (size != 8) return false;
      int64_t v;
      std::memcpy(&v, data, 8);
      *text = Decimal(v);
      return true;
    }
    case REG_SZ:
    case REG_EXPAND_SZ: {
      if (size < 2 || size % 2 != 0 || data[size - 1] != 0 || data[size - 2] != 0) return false;
      // The text runs to its first zero unit.
      text->clear();
      for (size_t i = 0; i + 1 < size; i += 2) {
        // Units are built low byte first from single bytes, so data needs no alignment.
        const char16_t c = static_cast<char16_t>(data[i] | data[i + 1] << 8);
        if (!c) break;
        text->push_back(c);
      }
      return true;
    }
    default:
      return false;
  }
}
