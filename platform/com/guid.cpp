/*
 * Converts GUIDs to and from their braced registry text. Both directions go through a 16-byte
 * array in text order, which keeps the result independent of how the machine stores Data1 to
 * Data3. Writing and parsing walk the same 36 positions and share one dash test.
 */
#include "platform/com/guid.h"

#include "platform/text/integer_parse.h"

namespace {

constexpr char16_t kHex[] = u"0123456789ABCDEF";

// Byte order of the text form: Data1 (4 bytes), Data2, Data3, then Data4.
void GuidTextBytes(REFGUID g, uint8_t out[16]) {
  out[0] = uint8_t(g.Data1 >> 24);
  out[1] = uint8_t(g.Data1 >> 16);
  out[2] = uint8_t(g.Data1 >> 8);
  out[3] = uint8_t(g.Data1);
  out[4] = uint8_t(g.Data2 >> 8);
  out[5] = uint8_t(g.Data2);
  out[6] = uint8_t(g.Data3 >> 8);
  out[7] = uint8_t(g.Data3);
  std::memcpy(out + 8, g.Data4, 8);
}

// Positions of the dashes in the 36-character body.
bool IsDashPosition(int i) { return i == 8 || i == 13 || i == 18 || i == 23; }

}  // namespace

GUID GuidFromTextBytes(const uint8_t bytes[16]) {
  GUID g;
  // Widened before shifting, so a first byte of 0x80 or more does not run into the sign bit of an
  // int.
  g.Data1 = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
  g.Data2 = uint16_t((bytes[4] << 8) | bytes[5]);
  g.Data3 = uint16_t((bytes[6] << 8) | bytes[7]);
  std::memcpy(g.Data4, bytes + 8, 8);
  return g;
}

int StringFromGUID2(REFGUID guid, OLECHAR* text, int cch) {
  // The buffer needs room for 39 characters; a smaller one is left untouched.
  if (!text || cch < kGuidTextLength + 1) return 0;
  uint8_t bytes[16];
  GuidTextBytes(guid, bytes);
  int o = 0, b = 0;
  text[o++] = u'{';
  for (int i = 0; i < 36; ++i) {
    if (IsDashPosition(i)) {
      text[o++] = u'-';
      continue;
    }
    // b counts digits without dashes, two to a byte: for 0x1F an even b writes '1' and the next
    // writes 'F'.
    const uint8_t v = bytes[b / 2];
    text[o++] = kHex[(b % 2 == 0) ? (v >> 4) : (v & 15)];
    ++b;
  }
  text[o++] = u'}';
  text[o++] = 0;
  return o;
}

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid) {
  if (!clsid) return E_INVALIDARG;
  if (!text) return CO_E_CLASSSTRING;
  if (text[0] != u'{') return CO_E_CLASSSTRING;
  uint8_t bytes[16] = {};
  int b = 0;
  for (int i = 0; i < 36; ++i) {
    const char16_t c = text[1 + i];
    if (IsDashPosition(i)) {
      if (c != u'-') return CO_E_CLASSSTRING;
      continue;
    }
    const int v = HexDigitValue(c);
    if (v < 0) return CO_E_CLASSSTRING;
    // The high digit comes first: '1' then 'F' takes the byte from 0 through 0x01 to 0x1F.
    bytes[b / 2] = uint8_t((bytes[b / 2] << 4) | v);
    ++b;
  }
  // Index 38 is read only once index 37 holds the brace, so a shorter string is not overrun. Until
  // this passes, *clsid is unchanged.
  if (text[37] != u'}' || text[38] != 0) return CO_E_CLASSSTRING;
  *clsid = GuidFromTextBytes(bytes);
  return S_OK;
}
