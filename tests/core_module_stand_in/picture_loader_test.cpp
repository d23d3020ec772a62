// Picture files written by the test-side encoders load pixel-exact; damaged,
// oversized and special files are refused without leaks.
#include "core_module_stand_in/picture_loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "frame_test_support.h"
#include "picture_files.h"
#include "support/scratch_dir.h"

namespace {

// Every test here has the same shape: build a picture in memory, write it to the scratch
// directory, load it back through the service, then compare either the error code or the frame.
// TopDownBgra brings frames of either orientation and of three or four bytes a pixel to one
// layout, so expected pixels are written down only once.
class PictureLoader : public FrameTestBase {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so nothing is written under a
  // directory that could not be made.
  void SetUp() override { ASSERT_TRUE(m_dir.Made()); }

  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = m_dir / name;
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before its path is handed to the loader. Reusing a name replaces the earlier
    // content.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  // Sets *frame only when the load succeeds; after a failure the caller's pointer keeps what it
  // held. The local reference in made goes away on return, leaving *frame as the one to release.
  HRESULT Load(const std::string& path, ComPtr<IZTFrame>* frame) {
    BstrText name(Utf8ToUtf16(path).c_str());
    ComPtr<IUnknown> made;
    const HRESULT hr = service->FrameFromFile(name, made.Put(), nullptr);
    if (SUCCEEDED(hr)) *frame = QueryAs<IZTFrame>(made.Get());
    return hr;
  }

  // The picture as top-first rows of BGRA, from whatever orientation it is stored in.
  static std::vector<uint8_t> TopDownBgra(IZTFrame* frame) {
    const K_VID_PROPS v = PropsOf(frame).vidProps;
    const uint8_t* p = VideoOfFrame(frame);
    const int32_t h = v.nHeight < 0 ? -v.nHeight : v.nHeight;
    const int bpp = v.fccType == eZTCC_RGB24 ? 3 : 4;
    std::vector<uint8_t> out;
    for (int32_t y = 0; y < h; ++y) {
      // A positive height means the bottom row is stored first: with h = 3, output row 0 comes
      // from stored row 2. Stepping by nRowBytes rather than by width times bpp skips the row
      // padding.
      const uint8_t* row = p + static_cast<ptrdiff_t>(v.nHeight > 0 ? h - 1 - y : y) * v.nRowBytes;
      for (int32_t x = 0; x < v.nWidth; ++x) {
        out.insert(out.end(), row + x * bpp, row + x * bpp + 3);
        // Three-byte pixels have no alpha, so 255 is filled in and both layouts give four bytes a
        // pixel.
        out.push_back(bpp == 4 ? row[x * bpp + 3] : 255);
      }
    }
    return out;
  }

  ScratchDir m_dir{"zt_pictures_"};
};

// Repeatable bytes that differ from neighbour to neighbour, so a shifted row or swapped channel
// shows up. With seed 1, byte 0 is 11, byte 1 is 48 and byte 8 is 296 + 11 + 1 = 308, kept as 52.
// The i >> 3 term stops the sequence from repeating every 256 bytes.
std::vector<uint8_t> Pattern(size_t n, int seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>((i * 37 + seed * 11 + (i >> 3)) & 0xFF);
  return v;
}

TEST_F(PictureLoader, BmpKeepsItsOrientation) {
  // Declared ahead of the frames so that it is destroyed after they have been released; keep it
  // first.
  LiveCountsCheck counts(service.Get());
  for (int bits : {24, 32})
    for (bool topDown : {false, true}) {
      SCOPED_TRACE(testing::Message() << bits << (topDown ? " top-down" : " bottom-up"));
      // An odd width forces padding: five 24-bit pixels take 15 bytes in a row of 16, while five
      // 32-bit pixels fill 20 exactly.
      const int32_t w = 5, h = 3;
      const std::vector<uint8_t> pixels = Pattern(static_cast<size_t>(w * h * bits / 8), bits);
      ComPtr<IZTFrame> frame;
      ASSERT_EQ(Load(Write("p.bmp", picture_files::Bmp(w, h, bits, topDown, pixels)), &frame), S_OK);
      const K_VID_PROPS v = PropsOf(frame.Get()).vidProps;
      EXPECT_EQ(v.fccType, bits == 24 ? eZTCC_RGB24 : eZTCC_RGB32);
      EXPECT_EQ(v.nWidth, w);
      EXPECT_EQ(v.nHeight, topDown ? -h : h);
      EXPECT_EQ(v.nRowBytes, bits == 24 ? 16 : 20);
      const std::vector<uint8_t> got = TopDownBgra(frame.Get());
      // got has four bytes a pixel and pixels has bits / 8, hence the two strides. The fourth byte
      // is compared for 32-bit files only.
      for (int i = 0; i < w * h; ++i)
        for (int c = 0; c < bits / 8; ++c) ASSERT_EQ(got[i * 4 + c], pixels[i * bits / 8 + c]) << i;
    }
}

TEST_F(PictureLoader, PngOfEveryKindAsTopDownBgra) {
  LiveCountsCheck counts(service.Get());
  const uint32_t w = 4, h = 3;
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
    std::vector<uint8_t> bgra;  // expected, top row first
    bool alpha;
  };
  std::vector<Case> cases;
  {
    std::vector<std::vector<uint8_t>> rows;
    std::vector<uint8_t> want;
    for (uint32_t y = 0; y < h; ++y) {
      rows.push_back({});
      for (uint32_t x = 0; x < w; ++x) {
        // The largest value is 2 * 70 + 3 * 20 = 200, so nothing wraps and all twelve pixels
        // differ.
        const uint8_t g = static_cast<uint8_t>(y * 70 + x * 20);
        rows.back().push_back(g);
        want.insert(want.end(), {g, g, g, 255});
      }
    }
    cases.push_back({"gray", picture_files::Png(w, h, 8, 0, rows), want, false});
  }
  {
    const std::vector<uint8_t> palette = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
    // Three alphas for four palette entries: PNG treats entries past the end of tRNS as opaque, so
    // index 3 expects 255.
    const std::vector<uint8_t> alpha = {255, 128, 0};
    std::vector<std::vector<uint8_t>> rows;
    std::vector<uint8_t> want;
    for (uint32_t y = 0; y < h; ++y) {
      rows.push_back({});
      for (uint32_t x = 0; x < w; ++x) {
        const uint8_t i = static_cast<uint8_t>((x + y) % 4);
        rows.back().push_back(i);
        const uint8_t a = i < 3 ? alpha[i] : 255;
        want.insert(want.end(), {palette[i * 3 + 2], palette[i * 3 + 1], palette[i * 3], a});
      }
    }
    // Fully transparent pixels carry no colour in the simplified reader's output; compare alpha only there.
    cases.push_back({"palette", picture_files::Png(w, h, 8, 3, rows, palette, alpha), want, true});
  }
  for (int kind : {2, 6}) {
    const int channels = kind == 2 ? 3 : 4;
    const std::vector<uint8_t> samples = Pattern(w * h * channels, kind);
    std::vector<std::vector<uint8_t>> rows;
    std::vector<uint8_t> want;
    for (uint32_t y = 0; y < h; ++y) {
      rows.push_back(
          std::vector<uint8_t>(samples.begin() + y * w * channels, samples.begin() + (y + 1) * w * channels));
      for (uint32_t x = 0; x < w; ++x) {
        const uint8_t* s = &samples[(y * w + x) * channels];
        // Opaque alpha keeps the colour exact (no premultiplication questions).
        want.insert(want.end(), {s[2], s[1], s[0], 255});
      }
    }
    // Only the rows are changed; want was already built with alpha 255.
    if (kind == 6)
      for (auto& row : rows)
        for (uint32_t x = 0; x < w; ++x) row[x * 4 + 3] = 255;
    // The last argument is the filter type: kind == 6 converts to 1, so only the RGBA picture is
    // stored as differences from the pixel to its left.
    cases.push_back({kind == 2 ? "rgb" : "rgba (sub filter)",
                     picture_files::Png(w, h, 8, kind, rows, {}, {}, kind == 6), want, kind == 6});
  }
  {
    const std::vector<uint8_t> samples = Pattern(w * h * 3, 16);
    std::vector<std::vector<uint8_t>> rows;
    std::vector<uint8_t> want;
    for (uint32_t y = 0; y < h; ++y) {
      rows.push_back({});
      for (uint32_t x = 0; x < w; ++x) {
        const uint8_t* s = &samples[(y * w + x) * 3];
        // v x 257 is exactly v in eight bits, whatever the rounding.
        for (int c = 0; c < 3; ++c) rows.back().insert(rows.back().end(), {s[c], s[c]});
        want.insert(want.end(), {s[2], s[1], s[0], 255});
      }
    }
    cases.push_back({"rgb 16-bit", picture_files::Png(w, h, 16, 2, rows), want, false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<IZTFrame> frame;
    ASSERT_EQ(Load(Write("p.png", c.file), &frame), S_OK);
    const K_VID_PROPS v = PropsOf(frame.Get()).vidProps;
    // The format follows the kind of file, not its pixel values: the RGBA case is opaque
    // throughout and still expects ARGB32.
    EXPECT_EQ(v.fccType, c.alpha ? eZTCC_ARGB32 : eZTCC_RGB32);
    EXPECT_EQ(v.nWidth, static_cast<int32_t>(w));
    EXPECT_EQ(v.nHeight, -static_cast<int32_t>(h));
    const std::vector<uint8_t> got = TopDownBgra(frame.Get());
    ASSERT_EQ(got.size(), c.bgra.size());
    for (size_t i = 0; i < got.size(); i += 4) {
      EXPECT_EQ(got[i + 3], c.bgra[i + 3]) << i / 4;
      if (c.bgra[i + 3] == 0) continue;
      // Half-transparent pixels, palette index 1 with alpha 128, are checked for alpha alone.
      if (c.bgra[i + 3] == 255) {
        EXPECT_EQ(got[i], c.bgra[i]) << i / 4;
        EXPECT_EQ(got[i + 1], c.bgra[i + 1]) << i / 4;
        EXPECT_EQ(got[i + 2], c.bgra[i + 2]) << i / 4;
      }
    }
  }
}

TEST_F(PictureLoader, BadFilesAreRefused) {
  LiveCountsCheck counts(service.Get());
  const std::vector<uint8_t> bmp = picture_files::Bmp(4, 4, 24, false, Pattern(48, 1));
  const std::vector<uint8_t> png = picture_files::Png(4, 2, 8, 2, {Pattern(12, 2), Pattern(12, 3)});
  std::vector<uint8_t> bmpWide = picture_files::Bmp(1, 1, 24, false, Pattern(3, 1));
  bmpWide[18] = 0x21, bmpWide[19] = 0x40;  // width 16417
  // Unlike a file that merely claims its size, this one holds all 20000 samples, so missing data
  // is not why it is refused.
  std::vector<uint8_t> pngWide = picture_files::Png(20000, 1, 8, 0, {std::vector<uint8_t>(20000, 7)});
  // Claims 16384 x 16384 in a few bytes of data.
  std::vector<uint8_t> pngClaims = picture_files::Png(16384, 16384, 8, 0, {std::vector<uint8_t>(16, 7)});
  std::vector<uint8_t> corrupt = png;
  // The file ends with 12 bytes of IEND and the 4-byte CRC of IDAT; before them come the four
  // Adler-32 bytes closing the zlib stream. Byte size - 20 is the first of those.
  corrupt[corrupt.size() - 20] ^= 0xFF;  // inside the compressed data: its check fails
  std::vector<uint8_t> badBits = bmp;
  // Offset 28 is the low byte of the bit count, so 24 becomes 8.
  badBits[28] = 8;
  const HRESULT bad = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
  } files[] = {
      {"truncated bmp", std::vector<uint8_t>(bmp.begin(), bmp.end() - 10)},
      {"truncated bmp header", std::vector<uint8_t>(bmp.begin(), bmp.begin() + 30)},
      {"truncated png", std::vector<uint8_t>(png.begin(), png.begin() + static_cast<ptrdiff_t>(png.size() / 2))},
      {"corrupt png", corrupt},
      {"oversized bmp", bmpWide},
      {"oversized png", pngWide},
      {"png claiming more than it holds", pngClaims},
      {"8-bit bmp", badBits},
      {"text", {'h', 'e', 'l', 'l', 'o'}},
      {"empty", {}},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    ComPtr<IZTFrame> frame;
    EXPECT_EQ(Load(Write("bad", f.bytes), &frame), bad);
  }
  // Refused before the picture is allocated: an injected failure is never reached.
  ComPtr<IKCoreModuleTest> test = QueryAs<IKCoreModuleTest>(service.Get());
  // With a failure armed, getting the bad-data code instead of E_OUTOFMEMORY shows that the size
  // check comes first.
  test->FailAllocations(1);
  ComPtr<zt_core_module::CoreFrame> direct;
  EXPECT_EQ(zt_core_module::LoadPictureBytes(pngClaims.data(), pngClaims.size(), &direct), bad);
  test->FailAllocations(0);
  ComPtr<IZTFrame> frame;
  EXPECT_EQ(Load(m_dir / "missing.png", &frame), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(Load(m_dir.Path(), &frame), E_ACCESSDENIED);
  const std::string fifo = m_dir / "fifo.png";
  // Mode 0600 lets the owner read it, so the refusal must come from the file type. A plain
  // blocking open for reading would hang here, as the FIFO has no writer.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(Load(fifo, &frame), E_ACCESSDENIED);
  ComPtr<IUnknown> made;
  EXPECT_EQ(service->FrameFromFile(nullptr, made.Put(), nullptr), E_INVALIDARG);
  // An allocation failure on the way is reported and leaks nothing.
  const std::string good = Write("good.png", png);
  // Each n must meet an allocation during the load. A loader that makes fewer than three counted
  // allocations would return S_OK for the last n and need a smaller bound here.
  for (int n = 1; n <= 3; ++n) {
    test->FailAllocations(n);
    EXPECT_EQ(Load(good, &frame), E_OUTOFMEMORY);
    test->FailAllocations(0);
  }
  EXPECT_EQ(Load(good, &frame), S_OK);
}

TEST_F(PictureLoader, DecodedSizeStaysWithinTheFilesBudget) {
  using zt_core_module::PictureWithinBudget;
  const uint64_t free = zt_core_module::kPictureFreeBytes, ratio = zt_core_module::kPictureBytesPerFileByte;
  // Up to the free size, a one-byte file is enough. One byte above it, the file size times the
  // ratio must cover the decoded size: the rounded-down quotient falls short and one more byte
  // suffices. The last row sits exactly on the limit, which counts as within.
  const struct {
    uint64_t decoded, file;
    bool within;
  } cases[] = {
      {free, 1, true},
      {free + 1, (free + 1) / ratio, false},
      {free + 1, (free + 1) / ratio + 1, true},
      {uint64_t{1} << 30, 32697, false},
      {uint64_t{1} << 30, (uint64_t{1} << 30) / ratio, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PictureWithinBudget(c.decoded, c.file), c.within) << c.decoded << " " << c.file;
  }

  // A flat 1-bit picture of 16384 x 16384: about 32 KB of file for a 1 GiB
  // frame. Refused before the picture is allocated.
  const std::vector<std::vector<uint8_t>> rows(16384, std::vector<uint8_t>(2048, 0));
  // One row is 16384 / 8 = 2048 bytes, and four bytes a pixel decode to 16384 * 16384 * 4 = 1 GiB.
  const std::vector<uint8_t> flat = picture_files::Png(16384, 16384, 1, 0, rows);
  // Guards the premise: if zlib packed the rows less tightly, the refusal below would no longer
  // test the ratio as intended.
  ASSERT_LT(flat.size(), size_t{64} << 10);
  LiveCountsCheck counts(service.Get());
  ComPtr<IKCoreModuleTest> test = QueryAs<IKCoreModuleTest>(service.Get());
  ComPtr<IZTFrame> frame;
  EXPECT_EQ(Load(Write("flat.png", flat), &frame), HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
  // An injected failure is never reached: nothing was allocated for it.
  test->FailAllocations(1);
  ComPtr<zt_core_module::CoreFrame> direct;
  EXPECT_EQ(zt_core_module::LoadPictureBytes(flat.data(), flat.size(), &direct),
            HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
  test->FailAllocations(0);
  // A flat picture within the free budget still loads.
  const std::vector<std::vector<uint8_t>> small(1024, std::vector<uint8_t>(128, 0xFF));
  ASSERT_EQ(Load(Write("small.png", picture_files::Png(1024, 1024, 1, 0, small)), &frame), S_OK);
  EXPECT_EQ(PropsOf(frame.Get()).vidProps.nWidth, 1024);
  // A set bit in 1-bit gray is full white, so it must expand to 0xFF and not stay 1.
  EXPECT_EQ(VideoOfFrame(frame.Get())[0], 0xFF);
  frame.Reset();
}

}  // namespace
