/*
 * Builds each string as one malloc block and hands out a pointer four bytes into it, just past the
 * length prefix. Freeing and length queries step back by those four bytes, so they accept only
 * null or a pointer allocated here.
 */
#include "platform/com/bstr.h"

#include <cstdlib>
#include <cstring>

#include "platform/text/wide_string.h"

namespace {

// The length prefix is 32-bit: refuse anything it cannot describe.
constexpr size_t kMaxBytes = 0x7FFFFFF0u;

BSTR AllocBytes(const void* src, size_t bytes) {
  if (bytes > kMaxBytes) return nullptr;
  // Room for the prefix, the bytes and a two-unit zero (covers odd lengths).
  auto* block = static_cast<uint8_t*>(std::malloc(sizeof(uint32_t) + bytes + 2 * sizeof(OLECHAR)));
  if (!block) return nullptr;
  const uint32_t n = static_cast<uint32_t>(bytes);
  std::memcpy(block, &n, sizeof n);
  uint8_t* body = block + sizeof(uint32_t);
  if (src) {
    std::memcpy(body, src, bytes);
  } else {
    std::memset(body, 0, bytes);
  }
  // After 3 bytes, offsets 3 to 6 are cleared, so the aligned unit at offset 4 is a whole
  // terminator.
  std::memset(body + bytes, 0, 2 * sizeof(OLECHAR));
  return reinterpret_cast<BSTR>(body);
}

}  // namespace

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  return AllocBytes(text, WideLength(text) * sizeof(OLECHAR));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT len) { return AllocBytes(text, size_t(len) * sizeof(OLECHAR)); }

BSTR SysAllocStringByteLen(const char* text, UINT len) { return AllocBytes(text, len); }

void SysFreeString(BSTR s) {
  if (s) std::free(reinterpret_cast<uint8_t*>(s) - sizeof(uint32_t));
}

UINT SysStringByteLen(BSTR s) {
  if (!s) return 0;
  uint32_t n;
  std::memcpy(&n, reinterpret_cast<uint8_t*>(s) - sizeof(uint32_t), sizeof n);
  return n;
}

// An odd last byte is not counted: 5 bytes give 2 units.
UINT SysStringLen(BSTR s) { return SysStringByteLen(s) / sizeof(OLECHAR); }

BOOL SysReAllocStringLen(BSTR* s, const OLECHAR* text, UINT len) {
  if (!s) return FALSE;
  // Copying before freeing lets text point into the old string and keeps that string when
  // allocation fails.
  BSTR copy = SysAllocStringLen(text, len);
  if (!copy) return FALSE;
  SysFreeString(*s);
  *s = copy;
  return TRUE;
}

BOOL SysReAllocString(BSTR* s, const OLECHAR* text) {
  if (!s) return FALSE;
  // Null text stores a null BSTR and succeeds.
  if (!text) {
    SysFreeString(*s);
    *s = nullptr;
    return TRUE;
  }
  return SysReAllocStringLen(s, text, static_cast<UINT>(WideLength(text)));
}
