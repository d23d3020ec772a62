// The bytes ZTFrameCreateFromMem reads of a host's picture: exactly the
// size the host header gives for the record, no byte more. Each picture is
// placed at the very end of a mapping whose next page is inaccessible, so a
// read past it ends the test; the frame's picture must equal the bytes
// handed over. The sizes are computed here from the header's rule.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host_frames.h"
#include "module/zentrim_lib.h"

namespace {

using namespace host_test::unnamed_formats;

struct Format {
  eZTCC fcc;
  const char* name;
  int32_t bits;    // of a pixel (of the luma plane for the planar formats)
  bool rowRule;    // a record without nRowBytes takes the format's own row
  int32_t planes;  // 0 packed; 420, 422, 444
};

const Format kFormats[] = {
    {eZTCC_UYVY, "UYVY", 16, true, 0},     {eZTCC_YUY2, "YUY2", 16, true, 0},   {eZTCC_YVYU, "YVYU", 16, true, 0},
    {eZTCC_HDYC, "HDYC", 16, true, 0},     {eZTCC_v210, "v210", 20, true, 0},   {eZTCC_r210, "r210", 32, true, 0},
    {eZTCC_RGB8, "RGB8", 8, true, 0},      {eZTCC_RGB24, "RGB24", 24, true, 0}, {eZTCC_RGB32, "RGB32", 32, true, 0},
    {eZTCC_ARGB32, "ARGB32", 32, true, 0}, {kIYU2, "IYU2", 24, false, 0},       {kYVU9, "YVU9", 9, false, 0},
    {kRGB565, "RGB565", 16, false, 0},     {kRGB555, "RGB555", 16, false, 0},   {eZTCC_I420, "I420", 8, false, 420},
    {eZTCC_YV12, "YV12", 8, false, 420},   {eZTCC_NV12, "NV12", 8, false, 420}, {kY422, "Y422", 8, false, 422},
    {kY444, "Y444", 8, false, 444},
};

int64_t Abs(int64_t v) { return v < 0 ? -v : v; }

// The row of a record without nRowBytes: packed pixels rounded up to whole
// 4-byte words, v210 128 bytes per 48 pixels, r210 256 per 64. Formats
// without that rule: the bytes of the row's pixels.
int64_t OwnRow(const Format& f, int64_t w) {
  if (f.fcc == eZTCC_v210) return (w + 47) / 48 * 128;
  if (f.fcc == eZTCC_r210) return (w + 63) / 64 * 256;
  if (!f.rowRule) return (f.bits * w + 7) / 8;
  return (f.bits * w / 8 + 3) / 4 * 4;
}

// The header's rule: R x H, 4:2:0 R x (H + (H + 1) / 2), Y422 2 R x H, Y444 3 R x H.
int64_t ReadBytes(const Format& f, int64_t rowBytes, int64_t height) {
  const int64_t r = Abs(rowBytes), h = Abs(height);
  switch (f.planes) {
    case 420:
      return r * (h + (h + 1) / 2);
    case 422:
      return 2 * r * h;
    case 444:
      return 3 * r * h;
    default:
      return r * h;
  }
}

// A mapping whose last bytes are the picture, followed by a page no one may read.
class GuardedPicture {
 public:
  explicit GuardedPicture(size_t bytes) {
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    m_length = (bytes + page - 1) / page * page + page;
    void* at = ::mmap(nullptr, m_length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) return;
    m_base = static_cast<uint8_t*>(at);
    if (::mprotect(m_base + m_length - page, page, PROT_NONE) != 0) return;
    m_picture = m_base + m_length - page - bytes;
  }
  ~GuardedPicture() {
    if (m_base) ::munmap(m_base, m_length);
  }
  GuardedPicture(const GuardedPicture&) = delete;
  GuardedPicture& operator=(const GuardedPicture&) = delete;
  uint8_t* Picture() const { return m_picture; }

 private:
  uint8_t* m_base = nullptr;
  uint8_t* m_picture = nullptr;
  size_t m_length = 0;
};

// The core module alone makes the factory's frames.
class PictureBytesHost : public host_test::FactoryHost {
 protected:
  PictureBytesHost() : FactoryHost({"ZTCore.so"}) {}

  // The record's picture handed over from the end of a guarded mapping:
  // the frame holds exactly those bytes.
  void ExpectReadExactly(const K_AV_PROPS& record, int64_t bytes, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_GT(bytes, 0);
    GuardedPicture guarded(static_cast<size_t>(bytes));
    uint8_t* at = guarded.Picture();
    ASSERT_TRUE(at);
    for (int64_t i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(i * 13 + 5);
    K_AV_PROPS props = record;
    IZTFrame* frame = nullptr;
    ASSERT_EQ(m_factory->ZTFrameCreateFromMem(&props, reinterpret_cast<int64_t>(at), 0, 0, &frame, nullptr), S_OK);
    ASSERT_TRUE(frame);
    int32_t size = 0;
    int64_t address = 0;
    EXPECT_EQ(frame->ZTVideoGetBytes(&size, &address), S_OK);
    EXPECT_EQ(size, bytes);
    if (address && size == bytes) {
      EXPECT_EQ(std::memcmp(reinterpret_cast<const void*>(address), at, static_cast<size_t>(bytes)), 0);
    }
    frame->Release();
  }
};

TEST_F(PictureBytesHost, ZTFrameCreateFromMemReadsTheHeadersSizeOfEveryFormatAndNoMore) {
  const int32_t widths[] = {1, 2, 3, 7, 48, 65};
  const int32_t heights[] = {1, 2, 3, 7, 8, 481, -1, -3, -8};
  for (const Format& f : kFormats) {
    for (int32_t w : widths) {
      for (int32_t h : heights) {
        // Row steps: the format's own (none given, where it has one), and
        // given ones of the width's bytes, odd, padded and negative.
        std::vector<int32_t> steps;
        if (f.rowRule) steps.push_back(0);
        const int32_t dense = static_cast<int32_t>(OwnRow(f, w));
        for (int32_t s : {dense, dense + 1, dense + 6, 3 * dense + 64, -dense}) steps.push_back(s);
        for (int32_t step : steps) {
          K_AV_PROPS record = host_test::Record(f.fcc, w, h, eKI_Progressive);
          record.vidProps.nRowBytes = step;
          const int64_t row = step != 0 ? step : OwnRow(f, w);
          char what[96];
          std::snprintf(what, sizeof what, "%s %d x %d step %d", f.name, w, h, step);
          ExpectReadExactly(record, ReadBytes(f, row, h), what);
        }
      }
    }
  }
}

// A record of a standard format is completed before it is read: its size
// and its format's row.
TEST_F(PictureBytesHost, StandardFormatRecordsReadTheirCompletedSize) {
  const struct {
    eKVideoFormat format;
    eZTCC fcc;
    int64_t bytes;
  } cases[] = {
      {eKVF_PAL, eZTCC_UYVY, 1440 * 576},
      {eKVF_PAL, eZTCC_RGB24, 2160 * 576},
      {eKVF_HD1080_25p, eZTCC_HDYC, 3840 * 1080},
      {eKVF_HD1080_25p, eZTCC_v210, 5120 * 1080},
  };
  for (const auto& c : cases) {
    K_AV_PROPS record{};
    record.vidProps.eVideoFormat = c.format;
    record.vidProps.fccType = c.fcc;
    char what[64];
    std::snprintf(what, sizeof what, "format %d fcc 0x%08X", int(c.format), unsigned(c.fcc));
    ExpectReadExactly(record, c.bytes, what);
  }
}

}  // namespace
