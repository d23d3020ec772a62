/*
 * Checks WritePngFile by reading its files back with libpng's simplified API and by looking at
 * what stays on disk. Decode turns a written file into tight, top-down BGRA that is compared pixel
 * by pixel with the source buffer. The tests cover S_OK with a decodable file, E_INVALIDARG or
 * E_FAIL with no file made, and E_FAIL with an older file kept. They also depend on the partial
 * file's name, the target path plus ".part".
 */
#include "tools/demo/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// ok stays false when either libpng step fails. alpha tells what the file holds; bgra has a fourth
// byte either way.
struct Decoded {
  bool ok = false;
  uint32_t width = 0, height = 0;
  bool alpha = false;
  std::vector<uint8_t> bgra;  // top-down, 4 bytes a pixel
};

// libpng's own reader, asked for BGRA whatever the file holds.
Decoded Decode(const std::string& path) {
  Decoded d;
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return d;
  // Read before the next line replaces format: PNG_FORMAT_BGRA has the alpha flag itself, so
  // afterwards this would be true for every file.
  d.alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = PNG_FORMAT_BGRA;
  d.width = image.width;
  d.height = image.height;
  // The size follows from the format just set: 13 x 7 gives 13 * 4 * 7 = 364 bytes.
  d.bgra.resize(PNG_IMAGE_SIZE(image));
  d.ok = png_image_finish_read(&image, nullptr, d.bgra.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return d;
}

class PngWriterTest : public ::testing::Test {
 protected:
  std::string File(const char* name) const { return dir / name; }
  ScratchDir dir{"zt-png-"};
};

// Random pixels with padded rows, written top-down and bottom-up, with and
// without alpha: the decoded file holds the same pixels in display order.
TEST_F(PngWriterTest, DecodedPixelsEqualTheWrittenOnes) {
  struct Case {
    int32_t width, height;
    bool bottomUp, alpha;
  } cases[] = {{1, 1, false, false}, {13, 7, false, true}, {128, 96, true, false}, {33, 5, true, true}};
  std::mt19937 rng(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " bottomUp " << c.bottomUp << " alpha "
                                    << c.alpha);
    // Twelve spare bytes a row, random like the pixels: at width 13 the stride is 64 for 52 bytes
    // of pixels, so a writer that took rows as tight would go wrong from the second row on.
    const ptrdiff_t stride = c.width * 4 + 12;
    std::vector<uint8_t> buffer(static_cast<size_t>(stride) * c.height);
    for (uint8_t& b : buffer) b = static_cast<uint8_t>(rng());
    // Bottom-up, the first row shown is the last in memory and the stride is negative: for 33 x 5
    // the stride is 144 and first lies 4 * 144 = 576 bytes in.
    const uint8_t* first = c.bottomUp ? buffer.data() + (c.height - 1) * stride : buffer.data();
    const std::string path = File("out.png");
    ASSERT_EQ(WritePngFile(path.c_str(), first, c.width, c.height, c.bottomUp ? -stride : stride, c.alpha), S_OK);
    const Decoded d = Decode(path);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, static_cast<uint32_t>(c.width));
    EXPECT_EQ(d.height, static_cast<uint32_t>(c.height));
    EXPECT_EQ(d.alpha, c.alpha);
    int bad = 0;
    for (int32_t y = 0; y < c.height && bad < 5; ++y)
      for (int32_t x = 0; x < c.width && bad < 5; ++x) {
        const uint8_t* want = first + (c.bottomUp ? -stride : stride) * y + x * 4;
        const uint8_t* got = &d.bgra[(static_cast<size_t>(y) * c.width + x) * 4];
        // Without alpha the source's fourth byte is still random and must not reach the file; the
        // reader fills in 255.
        const uint8_t alpha = c.alpha ? want[3] : 0xFF;
        if (std::memcmp(got, want, 3) != 0 || got[3] != alpha) ++bad, ADD_FAILURE() << "pixel " << x << "," << y;
      }
    EXPECT_FALSE(fs::exists(path + ".part"));
  }
}

TEST_F(PngWriterTest, BadArgumentsAndUnwritablePathsWriteNothing) {
  // Exactly 8 x 8 pixels at the smallest stride, 8 * 4 = 32; the strides 31 and -31 below are one
  // byte short of a row.
  const std::vector<uint8_t> pixels(64 * 4, 0x80);
  const std::string path = File("bad.png");
  struct Case {
    const char* path;
    const uint8_t* pixels;
    int32_t width, height;
    ptrdiff_t stride;
  } cases[] = {{nullptr, pixels.data(), 8, 8, 32},       {"", pixels.data(), 8, 8, 32},
               {path.c_str(), nullptr, 8, 8, 32},        {path.c_str(), pixels.data(), 0, 8, 32},
               {path.c_str(), pixels.data(), 8, -1, 32}, {path.c_str(), pixels.data(), 8, 8, 31},
               {path.c_str(), pixels.data(), 8, 8, -31}};
  for (const Case& c : cases)
    EXPECT_EQ(WritePngFile(c.path, c.pixels, c.width, c.height, c.stride, false), E_INVALIDARG);
  EXPECT_FALSE(fs::exists(path));

  // The arguments are good here and only the folder is missing, hence E_FAIL instead of
  // E_INVALIDARG.
  const std::string missing = File("no-such-dir/x.png");
  EXPECT_EQ(WritePngFile(missing.c_str(), pixels.data(), 8, 8, 32, false), E_FAIL);
  EXPECT_FALSE(fs::exists(missing));
}

TEST_F(PngWriterTest, AFailedWriteKeepsTheOlderFile) {
  const std::string path = File("keep.png");
  const std::vector<uint8_t> pixels(4 * 4 * 4, 0x40);
  ASSERT_EQ(WritePngFile(path.c_str(), pixels.data(), 4, 4, 16, false), S_OK);
  const auto size = fs::file_size(path);
  // A directory in the way of the partial file makes the write fail.
  fs::create_directory(path + ".part");
  EXPECT_EQ(WritePngFile(path.c_str(), pixels.data(), 4, 4, 16, true), E_FAIL);
  EXPECT_EQ(fs::file_size(path), size);
  EXPECT_TRUE(Decode(path).ok);
}

}  // namespace
