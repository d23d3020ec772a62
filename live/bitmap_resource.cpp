/*
 * Turns a bitmap file held in memory or in a module resource into a checked info header and a
 * newly allocated copy of its pixels. LoadBitmapResource finds the bytes and passes them to
 * ParseBitmapFile, which reads the header field by field and has ValidateBitmapHeader check it
 * against the subtype table and work out the image size. The rest builds the module's own test
 * picture as a complete bitmap file and registers it once, so it is read back by the same path.
 * LoadBitmapResource does not register it, so code that wants that picture calls
 * RegisterLiveResources first.
 */
#include "live/bitmap_resource.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/base/hresult.h"
#include "platform/base/last_error.h"
#include "platform/com/task_memory.h"

namespace {

// bits is the size of a pixel in packed rows; planar sizes do not use it. Width and height must be
// multiples of hs and vs, which also divide the two smaller planes of a planar picture.
struct SubtypeRow {
  uint32_t fourcc;
  int32_t bits;
  int32_t hs;
  int32_t vs;
  bool planar;
};
// CheckSubtypeAlignment hands out positions in this table, so reordering rows changes its results.
// The length is repeated in RowOf's loop.
constexpr SubtypeRow kSubtypes[15] = {
    {0x32595559, 16, 2, 1, false}, {0x59565955, 16, 2, 1, false}, {0x32315659, 12, 2, 2, true},
    {0x55595659, 16, 2, 1, false}, {0x30323449, 12, 2, 2, true},  {0x32555949, 24, 1, 1, false},
    {0xE436EB7E, 32, 1, 1, false}, {0x773C9AC0, 32, 1, 1, false}, {0xE436EB7D, 24, 1, 1, false},
    {0xE436EB7B, 16, 1, 1, false}, {0xE436EB7C, 16, 1, 1, false}, {0x43594448, 16, 2, 1, false},
    {0x30313276, 20, 2, 1, false}, {0x30313272, 32, 1, 1, false}, {0x3231564E, 12, 2, 2, true}};

int32_t RowOf(uint32_t subtype) {
  for (int32_t i = 0; i < 15; ++i)
    if (kSubtypes[i].fourcc == subtype) return i;
  return -1;
}

// The top byte is made unsigned before the shift, because as an int a value of 0x80 or more would
// be shifted into the sign bit. Reading by bytes also needs no alignment.
uint32_t U32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t U16(const BYTE* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Compressions 0 and 3 are told apart by the bit count, and any other value is itself the subtype.
// 0 means there is none, as for an 8-bit picture with compression 0.
uint32_t SubtypeOf(const BITMAPINFOHEADER& h) {
  if (h.biCompression == 0 || h.biCompression == 3) {
    switch (h.biBitCount) {
      case 32:
        return 0xE436EB7E;
      case 24:
        return 0xE436EB7D;
      case 16:
        return 0xE436EB7B;
      default:
        return 0;
    }
  }
  return h.biCompression;
}

}  // namespace

int32_t CheckSubtypeAlignment(uint32_t subtype, int32_t width, int32_t height, int32_t rowStep) {
  const int32_t row = RowOf(subtype);
  if (row < 0) return -1;
  const SubtypeRow& r = kSubtypes[row];
  // Widened before negating, since the lowest 32-bit height has no positive 32-bit counterpart.
  const int64_t h = height < 0 ? -static_cast<int64_t>(height) : height;
  if (width % r.hs != 0 || h % r.vs != 0) return -1;
  // A rowStep of 0 skips this check. Otherwise it is compared directly with width, so both must be
  // in the same unit.
  if (rowStep != 0 && (rowStep < width || rowStep % r.hs != 0)) return -1;
  return row;
}

HRESULT GetSubtypeImageSize(uint32_t subtype, int32_t width, int32_t height, int64_t* size) {
  if (!size) return E_POINTER;
  const int32_t row = RowOf(subtype);
  if (row < 0) return E_INVALIDARG;
  const SubtypeRow& r = kSubtypes[row];
  const int64_t w = width;
  const int64_t h = height < 0 ? -static_cast<int64_t>(height) : height;
  int64_t rowBytes;
  if (r.planar) {
    rowBytes = w;
  } else {
    if (r.fourcc == 0x30313276) {
      // Rows come in whole groups of 48 pixels taking 128 bytes: width 1280 needs 27 groups, 3456
      // bytes.
      rowBytes = (w + 47) / 48 * 128;
    } else if (r.fourcc == 0x30313272) {
      // Whole groups of 64 pixels at 4 bytes each, so width 100 takes 2 groups, 512 bytes.
      rowBytes = (w + 63) / 64 * 256;
    } else {
      rowBytes = r.bits * w / 8;
    }
    // Packed rows are padded to 4 bytes: 33 pixels of 24 bits are 99 bytes and take 100. Planar
    // rows are left unpadded.
    rowBytes = (rowBytes + 3) / 4 * 4;
  }
  int64_t total = rowBytes * h;
  // Adds the two reduced planes: 4 x 2 pixels with hs = vs = 2 are 8 + 2 x 2 x 1 = 12 bytes.
  if (r.planar) total += 2 * (w / r.hs) * (h / r.vs);
  *size = total;
  return S_OK;
}

bool ValidateBitmapHeader(BITMAPINFOHEADER* h) {
  if (!h || h->biSize != 40) return false;
  const uint32_t subtype = SubtypeOf(*h);
  if (subtype == 0 || RowOf(subtype) < 0) return false;
  // A negative width names no picture; the height's sign only says the row order.
  if (h->biPlanes != 1 || h->biWidth <= 0 || h->biHeight == 0 || h->biClrUsed != 0 || h->biClrImportant != 0)
    return false;
  if (CheckSubtypeAlignment(subtype, h->biWidth, h->biHeight, 0) < 0) return false;
  int64_t size = 0;
  // The limit keeps the size within biSizeImage's 32 bits, so the cast below loses nothing.
  if (FAILED(GetSubtypeImageSize(subtype, h->biWidth, h->biHeight, &size)) || size > 0xFFFFFFFFll) return false;
  // The stored size is replaced by the computed one, and ParseBitmapFile relies on this for its
  // bounds check and its copy. The header is changed only after every check has passed.
  if (size != h->biSizeImage) h->biSizeImage = static_cast<uint32_t>(size);
  return true;
}

HRESULT ParseBitmapFile(const BYTE* data, size_t size, BITMAPINFOHEADER* header, BYTE** pixels) {
  if (!header) return E_INVALIDARG;
  if (!pixels) return E_POINTER;
  // Both outputs are cleared before the first check of the data, so the failures that follow leave
  // a zero header and a null pointer.
  std::memset(header, 0, sizeof *header);
  *pixels = nullptr;
  // 54 is the 14-byte file header plus the 40-byte info header, so the fixed reads below stay
  // inside the data.
  if (!data || size < 54) return E_FAIL;
  if (data[0] != 'B' || data[1] != 'M') return E_FAIL;
  const uint64_t fileSize = U32(data + 2);
  const uint64_t offset = U32(data + 10);
  if (offset < 54 || offset >= fileSize) return E_FAIL;
  const BYTE* p = data + 14;
  BITMAPINFOHEADER h{};
  h.biSize = U32(p);
  h.biWidth = static_cast<int32_t>(U32(p + 4));
  h.biHeight = static_cast<int32_t>(U32(p + 8));
  h.biPlanes = U16(p + 12);
  h.biBitCount = U16(p + 14);
  h.biCompression = U32(p + 16);
  h.biSizeImage = U32(p + 20);
  h.biXPelsPerMeter = static_cast<int32_t>(U32(p + 24));
  h.biYPelsPerMeter = static_cast<int32_t>(U32(p + 28));
  h.biClrUsed = U32(p + 32);
  h.biClrImportant = U32(p + 36);
  if (h.biSize != 40 || !ValidateBitmapHeader(&h)) return E_FAIL;
  // The sum is 64-bit and cannot wrap. The pixels must fit both the size the file states and the
  // bytes actually given.
  const uint64_t needed = offset + h.biSizeImage;
  if (fileSize < needed || size < needed) return E_FAIL;
  BYTE* copy = static_cast<BYTE*>(CoTaskMemAlloc(h.biSizeImage ? h.biSizeImage : 1));
  if (!copy) return E_OUTOFMEMORY;
  std::memcpy(copy, data + offset, h.biSizeImage);
  *header = h;
  *pixels = copy;
  return S_OK;
}

HRESULT LoadBitmapResource(HMODULE module, uint16_t id, const OLECHAR* type, BITMAPINFOHEADER* header, BYTE** pixels) {
  if (!header) return E_INVALIDARG;
  if (!pixels) return E_POINTER;
  std::memset(header, 0, sizeof *header);
  *pixels = nullptr;
  // Cleared so that an error left by an earlier call is not reported as this one's; if nothing
  // sets a new one, systemFailure returns E_FAIL.
  SetLastError(0);
  auto systemFailure = [] {
    const DWORD e = GetLastError();
    return e ? HRESULT_FROM_WIN32(e) : E_FAIL;
  };
  HRSRC resource = FindResourceW(module, MakeIntResource(id), type);
  if (!resource) return systemFailure();
  const DWORD size = SizeofResource(module, resource);
  HGLOBAL loaded = LoadResource(module, resource);
  if (!loaded) return systemFailure();
  const BYTE* data = static_cast<const BYTE*>(LockResource(loaded));
  if (!data) return systemFailure();
  if (size < 54) return E_FAIL;
  return ParseBitmapFile(data, size, header, pixels);
}

namespace {

constexpr size_t kRowBytes = (kNoSignalBitmapWidth * 3 + 3) / 4 * 4;
// 32 pixels of 3 bytes make rows of 96, so the file is 54 + 96 x 16 = 1590 bytes.
constexpr size_t kFileBytes = 54 + kRowBytes * kNoSignalBitmapHeight;

std::vector<BYTE> BuildNoSignalBitmap() {
  // Starting from zeros also sets the fields not written below, such as the compression and the
  // colour counts, to values ValidateBitmapHeader accepts.
  std::vector<BYTE> f(kFileBytes, 0);
  auto put32 = [&f](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) f[at + i] = static_cast<BYTE>(v >> (8 * i));
  };
  f[0] = 'B';
  f[1] = 'M';
  put32(2, static_cast<uint32_t>(kFileBytes));
  put32(10, 54);
  put32(14, 40);
  put32(18, kNoSignalBitmapWidth);
  put32(22, kNoSignalBitmapHeight);
  f[26] = 1;
  f[28] = 24;
  put32(34, static_cast<uint32_t>(kRowBytes * kNoSignalBitmapHeight));
  for (int32_t y = 0; y < kNoSignalBitmapHeight; ++y)
    for (int32_t x = 0; x < kNoSignalBitmapWidth; ++x) NoSignalBitmapPixel(x, y, &f[54 + y * kRowBytes + x * 3]);
  return f;
}

}  // namespace

// Blue rises with x to 248 and green with y to 240, so both fit a byte within the 32 x 16 picture.
// Red alternates in 4 x 4 squares: (0, 0) has 40 and (4, 0) has 200.
void NoSignalBitmapPixel(int32_t x, int32_t y, BYTE bgr[3]) {
  bgr[0] = static_cast<BYTE>(x * 8);
  bgr[1] = static_cast<BYTE>(y * 16);
  bgr[2] = static_cast<BYTE>(((x / 4 + y / 4) & 1) ? 200 : 40);
}

void RegisterLiveResources() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Static, so the pointer passed on stays valid after this function returns.
    static const std::vector<BYTE> bitmap = BuildNoSignalBitmap();
    RegisterModuleResource(u"CUSTOM", kNoSignalBitmapId, bitmap.data(), bitmap.size());
  });
}
