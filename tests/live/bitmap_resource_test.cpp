/*
 * Checks the parser that turns the bytes of a bitmap file into an info header and a block of
 * pixels, the size arithmetic for pixel formats, and the lookup of bitmaps among registered module
 * resources. Test files are built in memory, so a refusal can be tied to one header field. On
 * success the caller owns the pixels and frees them with CoTaskMemFree. A resource has to be
 * registered before it is loaded.
 */
#include "live/bitmap_resource.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/base/hresult.h"
#include "platform/com/task_memory.h"

namespace {

// A bitmap file written field by field: 14-byte file header, 40-byte info header, pixels.
std::vector<BYTE> BitmapFile(int32_t w, int32_t h, uint16_t bits, uint32_t compression, uint32_t sizeImage,
                             uint32_t clrUsed, size_t pixelBytes) {
  // 54 is the 14-byte and 40-byte headers together. The 0x5A filler lets a test recognise the
  // first pixel byte.
  std::vector<BYTE> f(54 + pixelBytes, 0x5A);
  // Writes the low byte first, whatever the host's byte order: 640 in 4 bytes becomes 80 02 00 00
  // in hex.
  auto put = [&f](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) f[at + i] = static_cast<BYTE>(v >> (8 * i));
  };
  f[0] = 'B';
  f[1] = 'M';
  put(2, static_cast<uint32_t>(f.size()), 4);
  put(6, 0, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(w), 4);
  put(22, static_cast<uint32_t>(h), 4);
  put(26, 1, 2);
  put(28, bits, 2);
  put(30, compression, 4);
  put(34, sizeImage, 4);
  put(38, 0, 4);
  put(42, 0, 4);
  put(46, clrUsed, 4);
  put(50, 0, 4);
  return f;
}

TEST(BitmapResource, ChecksOfTheFile) {
  BITMAPINFOHEADER h{};
  BYTE* pixels = nullptr;
  auto ok = BitmapFile(640, 480, 24, 0, 0, 0, 921600);
  ASSERT_EQ(ParseBitmapFile(ok.data(), ok.size(), &h, &pixels), S_OK);
  EXPECT_EQ(h.biSizeImage, 921600u);  // a stored size of 0 is replaced
  EXPECT_EQ(pixels[0], 0x5A);
  CoTaskMemFree(pixels);

  // The first four files carry enough pixel bytes, such as 1024 = 16 * 16 * 4, so the header alone
  // causes their refusal. The last is one byte short of the 54 header bytes.
  struct Case {
    const char* what;
    std::vector<BYTE> file;
  } refused[] = {
      {"32-bit with a palette", BitmapFile(16, 16, 32, 0, 0, 256, 1024)},
      {"8-bit", BitmapFile(16, 16, 8, 0, 0, 0, 256)},
      {"I420 of odd width", BitmapFile(641, 480, 12, 0x30323449, 0, 0, 641 * 480 * 2)},
      {"negative width", BitmapFile(-16, 16, 24, 0, 0, 0, 768)},
      {"pixels missing", BitmapFile(640, 480, 24, 0, 0, 0, 1000)},
      {"too short", std::vector<BYTE>(53, 'B')},
  };
  for (Case& c : refused) {
    EXPECT_EQ(ParseBitmapFile(c.file.data(), c.file.size(), &h, &pixels), E_FAIL) << c.what;
    // The pointer still held the freed block before the first refusal, so null here shows that the
    // parser clears it.
    EXPECT_EQ(pixels, nullptr);
  }
  EXPECT_EQ(ParseBitmapFile(ok.data(), ok.size(), nullptr, &pixels), E_INVALIDARG);
  EXPECT_EQ(ParseBitmapFile(ok.data(), ok.size(), &h, nullptr), E_POINTER);
}

TEST(BitmapResource, SubtypeSizes) {
  // Rows are padded: 3 pixels of 3 bytes make 9, rounded up to 12, and two rows give 24. A
  // negative height counts by its absolute value.
  struct Case {
    uint32_t subtype;
    int32_t w, h;
    int64_t size;
  } cases[] = {{0xE436EB7D, 640, 480, 921600},
               {0xE436EB7D, 3, 2, 24},
               {0x59565955, 720, 576, 829440},
               {0x30323449, 640, 480, 460800},
               {0x30313276, 1920, 1080, 5529600},
               {0x30313272, 65, 1, 512},
               {0x3231564E, 4, -4, 24}};
  for (const Case& c : cases) {
    int64_t size = 0;
    ASSERT_EQ(GetSubtypeImageSize(c.subtype, c.w, c.h, &size), S_OK);
    EXPECT_EQ(size, c.size) << std::hex << c.subtype;
  }
  int64_t size = 0;
  EXPECT_EQ(GetSubtypeImageSize(0x12345678, 1, 1, &size), E_INVALIDARG);
  EXPECT_EQ(GetSubtypeImageSize(0xE436EB7D, 1, 1, nullptr), E_POINTER);
  // 1440 is one row of the 720 x 576 entry above: 829440 / 576.
  EXPECT_EQ(CheckSubtypeAlignment(0x59565955, 720, 576, 719), -1);
  EXPECT_EQ(CheckSubtypeAlignment(0x59565955, 720, 576, 1440), 1);
}

TEST(BitmapResource, TheModulesOwnBitmap) {
  RegisterLiveResources();
  BITMAPINFOHEADER h{};
  BYTE* pixels = nullptr;
  ASSERT_EQ(LoadBitmapResource(nullptr, kNoSignalBitmapId, u"CUSTOM", &h, &pixels), S_OK);
  EXPECT_EQ(h.biWidth, kNoSignalBitmapWidth);
  EXPECT_EQ(h.biHeight, kNoSignalBitmapHeight);
  EXPECT_EQ(h.biBitCount, 24);
  // Integer division rounds the row up to a multiple of 4 bytes.
  const int32_t rowBytes = (kNoSignalBitmapWidth * 3 + 3) / 4 * 4;
  for (int32_t y : {0, 7, kNoSignalBitmapHeight - 1}) {
    for (int32_t x : {0, 5, kNoSignalBitmapWidth - 1}) {
      BYTE expected[3];
      NoSignalBitmapPixel(x, y, expected);
      EXPECT_EQ(pixels[y * rowBytes + x * 3 + 2], expected[2]);
    }
  }
  CoTaskMemFree(pixels);
  // An unknown id and an unknown type are told apart by their error codes.
  EXPECT_EQ(LoadBitmapResource(nullptr, 999, u"CUSTOM", &h, &pixels), HRESULT_FROM_WIN32(1814));
  EXPECT_EQ(LoadBitmapResource(nullptr, kNoSignalBitmapId, u"OTHER", &h, &pixels),
            HRESULT_FROM_WIN32(ERROR_RESOURCE_TYPE_NOT_FOUND));
  // Has the right signature but ends inside the headers, so the lookup succeeds and the parser
  // refuses.
  static const BYTE tiny[20] = {'B', 'M'};
  RegisterModuleResource(u"CUSTOM", 7, tiny, sizeof tiny);
  EXPECT_EQ(LoadBitmapResource(nullptr, 7, u"CUSTOM", &h, &pixels), E_FAIL);
  UnregisterModuleResource(u"CUSTOM", 7);
}

}  // namespace
