// The public resize-with-shift entries: worked examples, edge passes, and
// out-of-range arguments that must leave the destination untouched.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "primitives/resize/resize_with_shift.h"

namespace {

using Entry = ResizeWithShiftFn*;

// bytes is the size of a pixel and also the channel count given to the buffer size query.
struct EntryCase {
  const char* name;
  Entry entry;
  int32_t bytes;
};

const EntryCase kEntries[] = {
    {"ResizeWithShift32", ResizeWithShift32, 4},
    {"ResizeWithShift24", ResizeWithShift24, 3},
    {"ResizeWithShift8", ResizeWithShift8, 1},
};

// Rows are packed without padding and stored top down, so the step follows from the width.
struct Picture {
  int32_t width, height, bytes;
  std::vector<uint8_t> data;
  Picture(int32_t w, int32_t h, int32_t b, uint8_t fill) : width(w), height(h), bytes(b), data(w * h * b, fill) {}
  int32_t Step() const { return width * bytes; }
  // The pointer is not range-checked, so x and y must lie inside the picture.
  uint8_t* At(int32_t x, int32_t y) { return data.data() + y * Step() + x * bytes; }
};

// Uses EXPECT because the fatal ASSERT macros work only in functions returning void. If the query
// fails, the size stays 0 and the buffer is empty.
std::vector<uint8_t> Buffer(ImageRect roi, ImageRect rect, int32_t channels, int32_t interpolation) {
  int32_t size = 0;
  EXPECT_EQ(GetResizeWithShiftBufferSize(roi, rect, channels, interpolation, &size), StatusOk);
  return std::vector<uint8_t>(size);
}

constexpr int32_t kBlend = static_cast<int32_t>(EdgeBlendFlag);
constexpr int32_t kFade = static_cast<int32_t>(EdgeFadeFlag);

}  // namespace

// A 4-column source doubled across: centres at -0.25, 0.25, ..., 3.25.
TEST(ResizeWithShiftEntry, LinearAndNearestDoublingOfFourColumns) {
  const uint8_t columns[4] = {0, 64, 128, 192};
  struct Row {
    int32_t interpolation;
    uint8_t expected[8];
  };
  // Linear at 0.25 gives 64 * 0.25 = 16 and at 0.75 gives 48. The centres at -0.25 and 3.25 lie
  // beyond the outer columns and take 0 and 192 by repeating the edge. Nearest simply doubles each
  // column.
  const Row rows[] = {
      {InterpolationLinear, {0, 16, 48, 80, 112, 144, 176, 192}},
      {InterpolationNearest, {0, 0, 64, 64, 128, 128, 192, 192}},
  };
  for (const EntryCase& e : kEntries)
    for (const Row& row : rows) {
      Picture src(4, 4, e.bytes, 0);
      // All bytes of a pixel get the same value, so one expected row serves the three pixel sizes.
      for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) std::memset(src.At(x, y), columns[x], e.bytes);
      // The fill value 9 appears in neither expected row, so a pixel that was skipped fails the
      // comparison.
      Picture dst(8, 4, e.bytes, 9);
      std::vector<uint8_t> buffer = Buffer({0, 0, 4, 4}, {0, 0, 8, 4}, e.bytes, row.interpolation);
      ASSERT_EQ(e.entry(src.data.data(), {4, 4}, src.Step(), {0, 0, 4, 4}, dst.data.data(), dst.Step(), {0, 0, 8, 4},
                        2.0, 1.0, 0.0, 0.0, row.interpolation, buffer.data()),
                StatusOk);
      for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 8; ++x)
          for (int32_t b = 0; b < e.bytes; ++b)
            ASSERT_EQ(dst.At(x, y)[b], row.expected[x]) << e.name << " " << x << "," << y;
    }
}

// A uniform picture pasted at a fractional place: the inner rectangle holds
// the picture, the frame its covered share over the background (blend) or
// over black (fade).
TEST(ResizeWithShiftEntry, EdgePassesFrameTheInnerRectangle) {
  for (const EntryCase& e : kEntries)
    for (bool blend : {true, false}) {
      Picture src(8, 8, e.bytes, 100);
      Picture dst(40, 40, e.bytes, 200);
      const int32_t interpolation = InterpolationCatmullRom | (blend ? kBlend : kFade);
      std::vector<uint8_t> buffer = Buffer({0, 0, 8, 8}, {0, 0, 40, 40}, e.bytes, interpolation);
      ASSERT_EQ(e.entry(src.data.data(), {8, 8}, src.Step(), {0, 0, 8, 8}, dst.data.data(), dst.Step(), {0, 0, 40, 40},
                        1.0, 1.0, 10.25, 5.5, interpolation, buffer.data()),
                StatusOk);
      auto mixed = [&](double coverage) {
        // A corner covered by 0.75 * 0.5 = 0.375 gives 200 - 37.5 = 162.5 when blended and 37.5
        // when faded. Adding slightly more than one half before truncation rounds these ties up,
        // to 163 and 38.
        return static_cast<int>(blend ? (100 - 200) * coverage + 200 + 0.5000001 : 100 * coverage + 0.5000001);
      };
      for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 40; ++x) {
          // The picture spans 10.25 to 18.25 across: column 10 is covered by 0.75, column 18 by
          // 0.25, and 11 to 17 fully. Down it spans 5.5 to 13.5, which half covers rows 5 and 13.
          double cx = x == 10 ? 0.75 : x == 18 ? 0.25 : (x > 10 && x < 18) ? 1 : 0;
          double cy = (y == 5 || y == 13) ? 0.5 : (y > 5 && y < 13) ? 1 : 0;
          // Uncovered pixels keep the background 200 even when fading. The shares are exact binary
          // fractions, so comparing their product with 0 and 1 is reliable.
          int expected = cx * cy == 1 ? 100 : cx * cy == 0 ? 200 : mixed(cx * cy);
          for (int32_t b = 0; b < e.bytes; ++b)
            ASSERT_EQ(dst.At(x, y)[b], expected) << e.name << (blend ? " blend " : " fade ") << x << "," << y;
        }
    }
}

TEST(ResizeWithShiftEntry, RejectedCallsWriteNothing) {
  struct Row {
    const char* what;
    ImageSize srcSize;
    ImageRect roi;
    ImageRect rect;
    double xFactor, xShift;
    int32_t interpolation;
    bool nullBuffer;
    PrimitiveStatus expected;
  };
  // Each row breaks a different argument. In the last one the picture spans -8.5 to -0.5, wholly
  // left of the rectangle; the region row starts at source row 8, the first one past the image.
  const Row rows[] = {
      {"null buffer", {8, 8}, {0, 0, 8, 8}, {0, 0, 16, 16}, 1, 0, 2, true, StatusNullPointer},
      {"source height 0", {8, 0}, {0, 0, 8, 8}, {0, 0, 16, 16}, 1, 0, 2, false, StatusBadSize},
      {"rectangle x negative", {8, 8}, {0, 0, 8, 8}, {-1, 0, 16, 16}, 1, 0, 2, false, StatusBadSize},
      {"factor 0", {8, 8}, {0, 0, 8, 8}, {0, 0, 16, 16}, 0, 0, 2, false, StatusBadResizeFactor},
      {"mode 3", {8, 8}, {0, 0, 8, 8}, {0, 0, 16, 16}, 1, 0, 3, false, StatusBadInterpolation},
      {"both flags", {8, 8}, {0, 0, 8, 8}, {0, 0, 16, 16}, 1, 0.5, 2 | kBlend | kFade, false, StatusBadInterpolation},
      {"region beyond the source", {8, 8}, {0, 8, 8, 8}, {0, 0, 16, 16}, 1, 0, 2, false, StatusRoiOutsideSource},
      {"mapped outside the rectangle",
       {8, 8},
       {0, 0, 8, 8},
       {0, 0, 16, 16},
       1,
       -8.5,
       16 | kBlend,
       false,
       StatusEmptyDestination},
  };
  for (const EntryCase& e : kEntries)
    for (const Row& row : rows) {
      Picture src(8, 8, e.bytes, 100);
      Picture dst(16, 16, e.bytes, 0x77);
      // A fixed size is used because the size query would itself refuse several of these
      // arguments.
      std::vector<uint8_t> buffer(64 * 1024, 0x33);
      // The whole destination is compared with this copy, so a write before the refusal shows up
      // wherever it lands.
      const std::vector<uint8_t> before = dst.data;
      EXPECT_EQ(e.entry(src.data.data(), row.srcSize, src.Step(), row.roi, dst.data.data(), dst.Step(), row.rect,
                        row.xFactor, 0.5, row.xShift, 0.0, row.interpolation, row.nullBuffer ? nullptr : buffer.data()),
                row.expected)
          << e.name << ": " << row.what;
      EXPECT_EQ(dst.data, before) << e.name << ": " << row.what;
    }
}

// Every slot of the tables runs a variant with the reference results; until
// the tier builds exist every slot holds the tier-0 one.
TEST(ResizeWithShiftEntry, EveryDispatchSlotGivesTheReferenceResult) {
  const PrimitiveDispatchTable<ResizeWithShiftFn>* tables[] = {&ResizeWithShift32Table, &ResizeWithShift24Table,
                                                               &ResizeWithShift8Table};
  const int32_t bytes[] = {4, 3, 1};
  for (int t = 0; t < 3; ++t) {
    Picture src(6, 6, bytes[t], 0);
    // 37 is odd and the largest picture has 144 bytes, so all source bytes differ and a swapped
    // sample or channel changes the result.
    for (size_t i = 0; i < src.data.size(); ++i) src.data[i] = static_cast<uint8_t>(i * 37);
    std::vector<uint8_t> reference;
    // Slots are called directly and not through the dispatcher, so the machine running the test
    // must be able to execute all of them.
    for (int32_t tier = 0; tier < kProcessorTierCount; ++tier) {
      int32_t size = 0;
      // Size query and resize come from the same tier, as a variant may rely on the buffer layout
      // its own query assumes.
      ASSERT_EQ(GetResizeWithShiftBufferSizeTable.slots[tier]({0, 0, 6, 6}, {0, 0, 13, 11}, bytes[t],
                                                              InterpolationLanczos3, &size),
                StatusOk);
      std::vector<uint8_t> buffer(size);
      // A fresh zeroed destination per tier keeps one tier's output from hiding pixels that
      // another fails to write.
      Picture dst(13, 11, bytes[t], 0);
      // Six source pixels are just enough to keep Lanczos from falling back to a cubic.
      ASSERT_EQ(tables[t]->slots[tier](src.data.data(), {6, 6}, src.Step(), {0, 0, 6, 6}, dst.data.data(), dst.Step(),
                                       {0, 0, 13, 11}, 2.1, 1.7, 0.3, 0.2, InterpolationLanczos3, buffer.data()),
                StatusOk)
          << tables[t]->name << " tier " << tier;
      // Tier 0 runs first and becomes the reference, so its own comparison is trivially true;
      // later tiers must match it byte for byte.
      if (tier == 0) reference = dst.data;
      EXPECT_EQ(dst.data, reference) << tables[t]->name << " tier " << tier;
    }
  }
}
