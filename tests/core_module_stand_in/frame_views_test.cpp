// Views, clones and made frames of the core module.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "frame_test_support.h"

namespace {

using Frames = FrameTestBase;

// One cut and the view it must give. For a refused cut only hr counts; the fields after it are
// fillers that the test does not read.
struct CutCase {
  const char* name;
  K_VID_PROPS video;
  int32_t field;
  // Without a value the cut gets a null rectangle, which means the whole picture.
  std::optional<RECT> rect;
  HRESULT hr;
  int32_t width, height, rowBytes;
  int64_t offset;  // from the parent's first byte; -1: a copy of its own
  eKInterlace interlace;
};

// Each case cuts a fresh parent and compares the view's record, its address relative to the parent
// and its memory. A packed format yields a view into the parent's own bytes with the parent's row
// step; a planar one yields a copy.
TEST_F(Frames, CutsClipAlignAndShare) {
  // The pixels of a row take 128 bytes, so a step of 192 leaves padding. A view that wrongly took
  // a compact step would show at once.
  const K_VID_PROPS uyvy = VideoOf(eZTCC_UYVY, 64, 32, 192);
  // An interlaced cut must start on an even line to keep the field order: top 3 becomes 2, and
  // rows 2 to 8 make a height of 7. Field 1 then takes rows 2, 4, 6 and 8, field 2 takes rows 3, 5
  // and 7, both with the doubled step of 384.
  const K_VID_PROPS interlaced = VideoOf(eZTCC_UYVY, 64, 32, 192, eKI_Field1First);
  // Here field 1 lies on the odd lines, so its view starts one row down, at byte 192.
  const K_VID_PROPS secondFirst = VideoOf(eZTCC_UYVY, 64, 32, 192, eKI_Field2First);
  // v210 packs 6 pixels into 16 bytes, so a left edge of 7 moves down to 6: 30 - 6 = 24 pixels,
  // starting 16 bytes into row 1.
  const K_VID_PROPS v210 = VideoOf(eZTCC_v210, 48, 8, 160);
  // RGB of positive height stores its last image row first. Image rows 1 and 2 of 8 lie at stored
  // rows 6 and 5, so the view begins at 5 x 80, plus 2 pixels of 4 bytes. The field case begins at
  // stored row 1, which is image row 6.
  const K_VID_PROPS bottomUp = VideoOf(eZTCC_RGB32, 16, 8, 80);
  K_VID_PROPS topDown = bottomUp;
  // A negative height marks rows stored from the top, and a view keeps that sign: its height is
  // -2.
  topDown.nHeight = -8;
  // Chroma is halved both ways in I420, so all four edges move out to even positions: columns 3 to
  // 9 become 2 to 10, rows 1 to 5 become 0 to 6.
  const K_VID_PROPS i420 = VideoOf(eZTCC_I420, 16, 8);
  // Rectangles are clipped to the picture before they are judged: {10, -5, 5000, 4096} leaves 54 x
  // 32 at byte 20, while one that lies outside, is inverted or has no width is refused. In UYVY a
  // left edge of 3 moves to 2, where its pixel pair starts, which widens 17 pixels to 18.
  const CutCase cases[] = {
      {"whole", uyvy, -1, std::nullopt, S_OK, 64, 32, 192, 0, eKI_Progressive},
      {"outside", uyvy, -1, RECT{100, 0, 120, 10}, E_INVALIDARG, 0, 0, 0, 0, eKI_Default},
      {"inverted", uyvy, -1, RECT{10, 10, 5, 20}, E_INVALIDARG, 0, 0, 0, 0, eKI_Default},
      {"empty", uyvy, 0, RECT{10, 10, 10, 20}, E_INVALIDARG, 0, 0, 0, 0, eKI_Default},
      {"field 3", uyvy, 3, std::nullopt, E_INVALIDARG, 0, 0, 0, 0, eKI_Default},
      {"field -2", uyvy, -2, std::nullopt, E_INVALIDARG, 0, 0, 0, 0, eKI_Default},
      {"clipped bar", uyvy, 0, RECT{10, -5, 5000, 4096}, S_OK, 54, 32, 192, 20, eKI_Progressive},
      {"odd left", uyvy, -1, RECT{3, 4, 20, 10}, S_OK, 18, 6, 192, 4 * 192 + 4, eKI_Progressive},
      {"v210 group", v210, -1, RECT{7, 1, 30, 3}, S_OK, 24, 2, 160, 160 + 16, eKI_Progressive},
      {"bottom-up RGB32", bottomUp, -1, RECT{2, 1, 6, 3}, S_OK, 4, 2, 80, 5 * 80 + 8, eKI_Progressive},
      {"top-down RGB32", topDown, -1, RECT{2, 1, 6, 3}, S_OK, 4, -2, 80, 80 + 8, eKI_Progressive},
      {"interlaced odd top", interlaced, -1, RECT{0, 3, 8, 9}, S_OK, 8, 7, 192, 2 * 192, eKI_Field1First},
      {"first field", interlaced, 1, RECT{0, 3, 8, 9}, S_OK, 8, 4, 384, 2 * 192, eKI_Progressive},
      {"second field", interlaced, 2, RECT{0, 3, 8, 9}, S_OK, 8, 3, 384, 3 * 192, eKI_Progressive},
      {"first field, second first", secondFirst, 1, std::nullopt, S_OK, 64, 16, 384, 192, eKI_Progressive},
      {"bottom-up field", VideoOf(eZTCC_RGB32, 16, 8, 80, eKI_Field1First), 1, std::nullopt, S_OK, 16, 4, 160, 80,
       eKI_Progressive},
      {"I420 copy", i420, -1, RECT{3, 1, 9, 5}, S_OK, 8, 6, 8, -1, eKI_Progressive},
  };
  LiveCountsCheck counts(service.Get());
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name);
    ComPtr<IZTFrame> parent = Make(c.video);
    int32_t parentBytes = 0;
    uint8_t* base = VideoOfFrame(parent.Get(), &parentBytes);
    ComPtr<IZTFrame> view;
    const RECT* rect = c.rect ? &*c.rect : nullptr;
    ASSERT_EQ(parent->ZTCut(c.field, rect, view.Put()), c.hr);
    if (FAILED(c.hr)) {
      // A refused cut must leave the output pointer empty.
      EXPECT_FALSE(view);
      continue;
    }
    const K_VID_PROPS v = PropsOf(view.Get()).vidProps;
    EXPECT_EQ(v.eVideoFormat, eKVF_Custom);
    EXPECT_EQ(v.fccType, c.video.fccType);
    EXPECT_EQ(v.nWidth, c.width);
    EXPECT_EQ(v.nHeight, c.height);
    EXPECT_EQ(v.nRowBytes, c.rowBytes);
    EXPECT_EQ(v.eInterlace, c.interlace);
    int32_t bytes = 0;
    uint8_t* address = VideoOfFrame(view.Get(), &bytes);
    // A view has a picture id of its own even where it covers the whole parent and shares its
    // bytes. A shared clone, by contrast, keeps the id.
    EXPECT_NE(VideoIdOf(view.Get()), VideoIdOf(parent.Get()));
    if (c.offset >= 0) {
      EXPECT_EQ(address - base, c.offset);
      // The byte count a view reports must end inside the parent's picture, or a caller that
      // trusts it would run past the block.
      EXPECT_LE(address + bytes, base + parentBytes);
      // A write through the view shows in the parent.
      address[0] ^= 0x5A;
      // The exclusive or with a nonzero value is sure to change the byte, so equality here proves
      // one memory and not merely equal content.
      EXPECT_EQ(base[c.offset], address[0]);
    } else {
      // A copy must not touch the parent's block at either end.
      EXPECT_TRUE(address + bytes <= base || address >= base + parentBytes);
      EXPECT_EQ(bytes, VideoImageBytes(&v));
    }
  }
}

// The parent has 128 luma bytes followed by two chroma planes of 8 x 4, 32 bytes each. The cut has
// 8 x 4 luma bytes and two planes of 4 x 2, so its planes start at 32 and 40.
TEST_F(Frames, PlanarCutCopiesTheRegion) {
  ComPtr<IZTFrame> parent = Make(VideoOf(eZTCC_I420, 16, 8));
  uint8_t* p = VideoOfFrame(parent.Get());
  // 7 is odd, so the 192 bytes all differ and a byte taken from a wrong place cannot pass.
  for (int i = 0; i < 16 * 8 + 2 * 8 * 4; ++i) p[i] = static_cast<uint8_t>(i * 7);
  RECT r{4, 2, 12, 6};
  ComPtr<IZTFrame> view;
  ASSERT_EQ(parent->ZTCut(-1, &r, view.Put()), S_OK);
  const uint8_t* q = VideoOfFrame(view.Get());
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(q[y * 8 + x], p[(2 + y) * 16 + 4 + x]);
  // The chroma origin is half the luma origin: column 4 and row 2 become column 2 and row 1. The
  // first chroma byte of the copy is therefore compared with byte 128 + 8 + 2 of the parent.
  for (int plane = 0; plane < 2; ++plane)
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x)
        EXPECT_EQ(q[32 + plane * 8 + y * 4 + x], p[128 + plane * 32 + (1 + y) * 8 + 2 + x]) << plane;
}

TEST_F(Frames, AViewOutlivesItsParent) {
  // Declared ahead of the frames because locals are destroyed in reverse order: the check ends
  // after the frames have been released.
  LiveCountsCheck counts(service.Get());
  ComPtr<IZTFrame> view;
  {
    ComPtr<IZTFrame> parent = Make(VideoOf(eZTCC_UYVY, 64, 16, 160), u"solid_color=white");
    ComPtr<IZTFrame> reference, full;
    ASSERT_EQ(parent->ZTClone(reference.Put(), eKFC_Reference, eZTCC_Default), S_OK);
    ASSERT_EQ(parent->ZTClone(full.Put(), eKFC_Full, eZTCC_Default), S_OK);
    RECT r{8, 4, 40, 12};
    // The view is cut from a reference clone, not from the parent itself, so the shared picture
    // has to survive the release of both.
    ASSERT_EQ(reference->ZTCut(0, &r, view.Put()), S_OK);
  }
  // Every row of the view is read and written after its parent and clones went.
  const K_VID_PROPS v = PropsOf(view.Get()).vidProps;
  uint8_t* p = VideoOfFrame(view.Get());
  for (int y = 0; y < v.nHeight; ++y) {
    uint8_t* row = p + y * v.nRowBytes;
    EXPECT_EQ(row[0], 128);
    EXPECT_EQ(row[1], 235);
    // Writes the view's 32 pixels, 64 bytes, and leaves the rest of the 160-byte step alone, since
    // that belongs to the parent's picture and padding.
    std::memset(row, 0x11, static_cast<size_t>(v.nWidth) * 2);
  }
}

// The table states for each clone kind whether it has a picture, whether that picture is the
// original's memory, and whether audio and data items come along. The loop checks each claim by
// address, by id and by a write.
TEST_F(Frames, CloneKindsShareOrCopy) {
  const struct {
    eKFrameClone kind;
    bool video, shared, audio, data;
  } cases[] = {
      {eKFC_Full, true, false, true, true},           {eKFC_Video, true, false, false, false},
      {eKFC_VideoRef, true, true, false, false},      {eKFC_VideoRef_Audio, true, true, true, false},
      {eKFC_Reference, true, true, true, true},       {eKFC_Props, false, false, false, false},
      {eKFC_ObjData_Audio, false, false, true, true}, {eKFC_Data_Audio, false, false, true, true},
  };
  LiveCountsCheck counts(service.Get());
  // Eight values in two channels make 4 samples.
  const int16_t samples[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  ComPtr<IZTFrame> frame = Make(VideoOf(eZTCC_UYVY, 8, 4, 32), u"solid_color=black", AudioOf(2, 16), 4, samples);
  BstrText id(u"C608");
  const uint8_t caption[3] = {1, 2, 3};
  ASSERT_EQ(frame->ZTDataSet(id, 3, reinterpret_cast<int64_t>(caption)), S_OK);
  K_TIME time{};
  time.rtStartTime = 400000;
  time.rtEndTime = 800000;
  ASSERT_EQ(frame->ZTTimeSet(&time), S_OK);
  uint8_t* original = VideoOfFrame(frame.Get());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    ComPtr<IZTFrame> clone;
    ASSERT_EQ(frame->ZTClone(clone.Put(), c.kind, eZTCC_Default), S_OK);
    int32_t bytes = 0;
    uint8_t* copy = VideoOfFrame(clone.Get(), &bytes);
    // A clone kind without video still answers S_OK and reports address 0, while its record keeps
    // the width, as checked below.
    EXPECT_EQ(copy != nullptr, c.video);
    EXPECT_EQ(copy == original, c.shared);
    EXPECT_EQ(VideoIdOf(clone.Get()) == VideoIdOf(frame.Get()), c.shared);
    if (copy) {
      // Byte 5 is a luma byte, 16 in the black picture. Written through the clone, it shows in the
      // original only when they share memory.
      copy[5] = 0x77;
      EXPECT_EQ(original[5] == 0x77, c.shared);
      // Puts black back after a shared write. Otherwise the next copied clone would find 0x77 in
      // the original already and fail the comparison.
      original[5] = 16;
    }
    int32_t n = 0;
    const K_AV_PROPS props = PropsOf(clone.Get(), &n);
    EXPECT_EQ(props.vidProps.nWidth, 8);
    EXPECT_EQ(n, c.audio ? 4 : 0);
    K_TIME t{};
    clone->ZTTimeGet(&t);
    // The frame's times go with each kind, also with those that carry neither picture nor audio.
    EXPECT_EQ(t.rtEndTime, 800000);
    ZT_FRAME_INFO info;
    ASSERT_EQ(clone->ZTAllGet(&info), S_OK);
    EXPECT_EQ(info.nDataCount, c.data ? 1 : 0);
  }
  // A full clone keeps its rows compact.
  ComPtr<IZTFrame> full;
  ASSERT_EQ(frame->ZTClone(full.Put(), eKFC_Full, eZTCC_Default), S_OK);
  // The source uses a step of 32 for 8 pixels; the copy needs 8 x 2 = 16.
  EXPECT_EQ(PropsOf(full.Get()).vidProps.nRowBytes, 16);
  ComPtr<IZTFrame> converted;
  // A clone does not convert: naming another format is refused, while naming the frame's own
  // format works like the default.
  EXPECT_EQ(frame->ZTClone(converted.Put(), eKFC_Full, eZTCC_YUY2), E_NOTIMPL);
  EXPECT_EQ(factory->ZTFrameClone(frame.Get(), converted.Put(), eKFC_Full, eZTCC_UYVY), S_OK);
}

// A compacted row is as long as the format's row rule makes it, which may
// pass the bytes of the pixels the picture's last row must hold (v210 rows
// go by 128 bytes, r210 rows by 256): a clone reads no byte past the
// picture, and what the picture lacks is zero.
TEST_F(Frames, CompactClonesReadNothingPastThePicture) {
  // Each combination builds a picture that ends right after its last pixel, clones it and compares
  // the copy byte by byte with the fill pattern.
  LiveCountsCheck counts(service.Get());
  const eZTCC formats[] = {eZTCC_r210, eZTCC_v210, eZTCC_YUY2,  eZTCC_UYVY,  eZTCC_YVYU,
                           eZTCC_HDYC, eZTCC_RGB8, eZTCC_RGB24, eZTCC_RGB32, eZTCC_ARGB32};
  for (eZTCC fcc : formats) {
    for (int32_t width = 1; width <= 200; ++width) {
      // With 0 the rows are compact already; with 4 each row must be moved closer to the one
      // before.
      for (int32_t extra : {0, 4}) {
        const int32_t compact = RowBytesOfFourCC(fcc, width);
        const int32_t step = compact + extra;
        // The fewest bytes that hold the pixels of three rows.
        const int32_t pixels = fcc == eZTCC_v210 ? (width + 5) / 6 * 16 : (width * BitsPerPixelOfFourCC(fcc) + 7) / 8;
        // The first two rows take a full step and the last one just its pixels. For v210 of width
        // 7 and step 132 that is 2 x 132 + 32 = 296 bytes, while the clone has 3 x 128 = 384.
        const int32_t rows = 3, bytes = (rows - 1) * step + pixels;
        SCOPED_TRACE(::testing::Message() << std::hex << fcc << std::dec << " width " << width << " step " << step);
        ComPtr<IZTFrame> frame;
        ASSERT_EQ(factory->ZTFrameCreatePlain(bytes, frame.Put()), S_OK);
        K_AV_PROPS props{};
        props.vidProps = VideoOf(fcc, width, rows, step);
        // The plain frame has bytes but no picture record yet. This setter stores the record as
        // given, without adding fields from an earlier one.
        ASSERT_EQ(QueryAs<IKFrameInternal>(frame.Get())->AVPropsSet(&props), S_OK);
        uint8_t* source = VideoOfFrame(frame.Get());
        for (int32_t i = 0; i < bytes; ++i) source[i] = static_cast<uint8_t>(i * 7 + 1);

        ComPtr<IZTFrame> clone;
        ASSERT_EQ(frame->ZTClone(clone.Put(), eKFC_Video, eZTCC_Default), S_OK);
        int32_t cloneBytes = 0;
        const uint8_t* copy = VideoOfFrame(clone.Get(), &cloneBytes);
        ASSERT_EQ(cloneBytes, rows * compact);
        EXPECT_EQ(PropsOf(clone.Get()).vidProps.nRowBytes, compact);
        // Mismatches are counted, so a bad combination reports once and not for each byte.
        int32_t wrong = 0;
        for (int32_t y = 0; y < rows; ++y)
          for (int32_t x = 0; x < compact; ++x) {
            const int64_t at = int64_t{y} * step + x;
            // The position is taken in the source's step. In the example above, the last clone row
            // has bytes 0 to 31 from the source and zeros from 32 on.
            const uint8_t expected = at < bytes ? static_cast<uint8_t>(at * 7 + 1) : 0;
            wrong += copy[y * compact + x] != expected;
          }
        EXPECT_EQ(wrong, 0);
      }
    }
  }
}

// A height of 1 or -1 in a standard format's record stands for that
// format's height: a copy of such a picture holds every row of it (it once
// held the first row alone, and the copy then failed the record's check).
TEST_F(Frames, ACopyOfAOneRowStandardRecordKeepsEveryRow) {
  // Each record gives one row and names a format; rows is the height that format stands for. The
  // negative heights check that the sign plays no part in the row count.
  const struct {
    eZTCC fcc;
    int32_t width, height, step;
    eKVideoFormat format;
    int32_t rows;
  } cases[] = {
      {eZTCC_UYVY, 4, 1, 16, eKVF_NTSC, 486}, {eZTCC_RGB24, 3, -1, 12, eKVF_PAL, 576},
      {eZTCC_v210, 6, 1, 128, eKVF_PAL, 576}, {eZTCC_I420, 4, 1, 4, eKVF_NTSC, 486},
      {eZTCC_NV12, 2, -1, 2, eKVF_PAL, 576},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.fcc << std::dec << " height " << c.height);
    // The same picture with its height written out, such as 4 x 486 for the first case. It gives
    // the size to allocate and, later, the size to expect.
    K_VID_PROPS whole = VideoOf(c.fcc, c.width, c.height * c.rows, c.step);
    const int32_t bytes = static_cast<int32_t>(VideoImageBytes(&whole));
    ComPtr<IZTFrame> frame;
    ASSERT_EQ(factory->ZTFrameCreatePlain(bytes, frame.Put()), S_OK);
    K_AV_PROPS props{};
    props.vidProps = VideoOf(c.fcc, c.width, c.height, c.step);
    // VideoOf marks its records as custom, so the standard format has to be set afterwards for the
    // height of 1 to stand for more.
    props.vidProps.eVideoFormat = c.format;
    ASSERT_EQ(QueryAs<IKFrameInternal>(frame.Get())->AVPropsSet(&props), S_OK);
    EXPECT_EQ(VideoImageBytes(&props.vidProps), bytes);
    uint8_t* source = VideoOfFrame(frame.Get());
    for (int32_t i = 0; i < bytes; ++i) source[i] = static_cast<uint8_t>(i * 7 + 1);
    for (eKFrameClone kind : {eKFC_Full, eKFC_Video}) {
      ComPtr<IZTFrame> clone;
      ASSERT_EQ(frame->ZTClone(clone.Put(), kind, eZTCC_Default), S_OK);
      int32_t cloneBytes = 0;
      const uint8_t* copy = VideoOfFrame(clone.Get(), &cloneBytes);
      K_VID_PROPS made = PropsOf(clone.Get()).vidProps;
      // The full height is put into the clone's record so that the size check covers all rows,
      // whichever height the record itself reports.
      made.nHeight = whole.nHeight;
      ASSERT_GE(cloneBytes, VideoImageBytes(&made));
      // The last row of the first plane, where the copy and the picture agree
      // row for row (a compacted copy moves its rows closer).
      const int64_t step = std::abs(made.nRowBytes), last = int64_t{c.rows - 1};
      // Each side is addressed by its own step: a clone with shorter rows has its last row at an
      // earlier byte than the source.
      EXPECT_EQ(std::memcmp(copy + last * step, source + last * c.step, static_cast<size_t>(step)), 0);
    }
  }
}

TEST_F(Frames, SolidColoursByTheBt601Equations) {
  // Red: Y = 0.257 x 255 + 16, Cb = -0.148 x 255 + 128, Cr = 0.439 x 255 + 128, rounded.
  ComPtr<IZTFrame> red = Make(VideoOf(eZTCC_UYVY, 4, 2), u"solid_color=red");
  // UYVY holds Cb, Y, Cr, Y for two pixels, so the loop goes by 4 over the 16 bytes of 4 x 2. The
  // equations give 90.26, 81.5 and 239.9, hence 90, 82 and 240.
  const uint8_t* p = VideoOfFrame(red.Get());
  for (int i = 0; i < 16; i += 4) {
    EXPECT_EQ(p[i], 90);
    EXPECT_EQ(p[i + 1], 82);
    EXPECT_EQ(p[i + 2], 240);
    EXPECT_EQ(p[i + 3], 82);
  }
  ComPtr<IZTFrame> black = Make(VideoOf(eZTCC_YUY2, 4, 2));
  p = VideoOfFrame(black.Get());
  // Without a colour text the picture is black, and YUY2 puts luma first: 16, then 128.
  EXPECT_EQ(p[0], 16);
  EXPECT_EQ(p[1], 128);
  ComPtr<IZTFrame> green = Make(VideoOf(eZTCC_RGB24, 3, 2), u"solid_color='#00FF00'");
  p = VideoOfFrame(green.Get());
  EXPECT_EQ(p[0], 0);
  EXPECT_EQ(p[1], 255);
  EXPECT_EQ(p[2], 0);
  EXPECT_EQ(p[12], 0);  // next row after 4-byte padding
  EXPECT_EQ(p[13], 255);
  // Pixels given are copied.
  const uint8_t pixels[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  ComPtr<IZTFrame> given = Make(VideoOf(eZTCC_UYVY, 4, 2), nullptr, K_AUD_PROPS{}, 0, nullptr, pixels);
  EXPECT_EQ(std::memcmp(VideoOfFrame(given.Get()), pixels, 16), 0);
}

// With the last argument 0, a frame of this module comes back as the same object; with 1 the
// result must have a picture of its own.
TEST_F(Frames, MakeLocalKeepsOrCopies) {
  LiveCountsCheck counts(service.Get());
  ComPtr<IZTFrame> frame = Make(VideoOf(eZTCC_RGB32, 4, 4));
  ComPtr<IZTFrame> same;
  ASSERT_EQ(factory->ZTFrameMakeLocal(frame.Get(), same.Put(), 0), S_OK);
  EXPECT_EQ(same.Get(), frame.Get());
  ComPtr<IZTFrame> copy;
  ASSERT_EQ(factory->ZTFrameMakeLocal(frame.Get(), copy.Put(), 1), S_OK);
  EXPECT_NE(VideoOfFrame(copy.Get()), VideoOfFrame(frame.Get()));
  ComPtr<IUnknown> viaService;
  // The temporary from QueryAs lives until the end of the full expression, so the raw pointer
  // stays valid for the call.
  ASSERT_EQ(service->FrameMakeLocal(QueryAs<IKFrameObject>(frame.Get()).Get(), viaService.Put(), 0), S_OK);
  EXPECT_TRUE(QueryAs<IKFrameInternal>(viaService.Get()));
  ComPtr<IUnknown> none;
  // The service is a live object but no frame, which gives another error than a null pointer does.
  EXPECT_EQ(factory->ZTFrameMakeLocal(service.Get(), copy.Put(), 0), E_NOINTERFACE);
  EXPECT_EQ(factory->ZTFrameMakeLocal(nullptr, copy.Put(), 0), E_POINTER);
}

TEST_F(Frames, ServiceFramesAndDataItems) {
  LiveCountsCheck counts(service.Get());
  ComPtr<IKFrameInternal> frame;
  ASSERT_EQ(service->FrameCreate(1000, 0, 0, frame.Put()), S_OK);
  int32_t bytes = 0;
  int64_t video = 0;
  ASSERT_EQ(frame->FrameInfoGet(nullptr, nullptr, nullptr, nullptr, &bytes, &video), S_OK);
  EXPECT_EQ(bytes, 1000);
  // The picture must start on a 32-byte boundary.
  EXPECT_EQ(video % 32, 0);
  // A FrameCreate picture is its writer's to fill (only what lies past it is
  // cleared); a plain frame's picture reads zero.
  ComPtr<IKFrameInternal> plain;
  ASSERT_EQ(service->FramePlainCreate(1000, 0, plain.Put()), S_OK);
  ASSERT_EQ(plain->VideoGetBytes(&bytes, &video), S_OK);
  ASSERT_EQ(bytes, 1000);
  const uint8_t* p = reinterpret_cast<const uint8_t*>(video);
  for (int i = 0; i < bytes; ++i) ASSERT_EQ(p[i], 0);
  ComPtr<IKFrameInternal> empty;
  ASSERT_EQ(service->FramePlainCreate(0, 0, empty.Put()), S_OK);
  ASSERT_EQ(empty->VideoGetBytes(&bytes, &video), S_OK);
  // A frame of 0 bytes is allowed and has no picture address; a negative size is refused below.
  EXPECT_EQ(video, 0);
  ComPtr<IKFrameInternal> refused;
  EXPECT_EQ(service->FrameCreate(-1, 0, 0, refused.Put()), E_INVALIDARG);

  // Audio references: a copy, and a zeroed block for address 0.
  const int16_t samples[4] = {100, -100, 200, -200};
  ASSERT_EQ(frame->AudioRefSet(8, reinterpret_cast<int64_t>(samples)), S_OK);
  int32_t audioBytes = 0;
  int64_t audio = 0;
  ASSERT_EQ(frame->AudioRefGet(&audioBytes, &audio), S_OK);
  EXPECT_EQ(audioBytes, 8);
  // The frame hands out its own block, so the caller's array need not outlive the call.
  EXPECT_NE(audio, reinterpret_cast<int64_t>(samples));
  EXPECT_EQ(std::memcmp(reinterpret_cast<void*>(audio), samples, 8), 0);
  ASSERT_EQ(empty->AudioRefSet(6, 0), S_OK);
  ASSERT_EQ(empty->AudioRefGet(&audioBytes, &audio), S_OK);
  EXPECT_EQ(audioBytes, 6);

  // Data items by four-character code, copied in and out.
  const uint32_t code = 'S' | 'R' << 8 | 'M' << 16 | 'T' << 24;
  const BYTE item[5] = {9, 8, 7, 6, 5};
  ASSERT_EQ(frame->DataSet(code, item, 5), S_OK);
  BYTE out[8] = {};
  int32_t size = 0;
  // A null buffer asks for the size alone and succeeds.
  EXPECT_EQ(frame->DataGet(code, nullptr, 0, &size), S_OK);
  EXPECT_EQ(size, 5);
  // Four bytes cannot hold the item of five: the call fails instead of cutting the item short.
  EXPECT_EQ(frame->DataGet(code, out, 4, &size), HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(frame->DataGet(code, out, 8, &size), S_OK);
  EXPECT_EQ(std::memcmp(out, item, 5), 0);
  EXPECT_EQ(frame->DataGet(code + 1, out, 8, &size), HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
  uint32_t id = 0;
  EXPECT_EQ(frame->DataItemGet(0, &id, &size, nullptr), S_OK);
  EXPECT_EQ(id, code);
  // S_FALSE marks the end of the items. It counts as a success for SUCCEEDED, so a loop over items
  // has to compare with S_OK.
  EXPECT_EQ(frame->DataItemGet(1, &id, &size, nullptr), S_FALSE);
  ASSERT_EQ(empty->DataCopyFrom(frame.Get()), S_OK);
  EXPECT_EQ(empty->DataGet(code, out, 8, &size), S_OK);
  // A null address with size 0 removes the item, after which index 0 is already the end. A null
  // address with a size above 0 is an error.
  EXPECT_EQ(frame->DataSet(code, nullptr, 0), S_OK);
  EXPECT_EQ(frame->DataItemGet(0, &id, &size, nullptr), S_FALSE);
  EXPECT_EQ(frame->DataSet(code, nullptr, 3), E_POINTER);
  ComPtr<IZTFrame> z = QueryAs<IZTFrame>(frame.Get());
  BstrText nvsg(u"NVSG"), bad(u"TOOLONG");
  EXPECT_EQ(z->ZTDataSet(nvsg, 0, -1), S_OK);
  // The name must be four characters long, as it becomes the item's code.
  EXPECT_EQ(z->ZTDataSet(bad, 0, -1), E_INVALIDARG);
  EXPECT_EQ(z->ZTWaitAsync(), S_OK);
  IZTFrame* none = nullptr;
  EXPECT_EQ(z->ZTTransition(nullptr, &none, 0.0, nullptr, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(z->ZTFrameSlot3(), E_NOTIMPL);
}

// Each operation runs with the injection set to 1, 2 and 3, must answer E_OUTOFMEMORY each time,
// and must succeed once it is switched off.
TEST_F(Frames, InjectedAllocationFailuresLeakNothing) {
  ComPtr<IKCoreModuleTest> test = QueryAs<IKCoreModuleTest>(service.Get());
  ASSERT_TRUE(test);
  LiveCountsCheck counts(service.Get());
  ComPtr<IZTFrame> frame = Make(VideoOf(eZTCC_UYVY, 16, 4), nullptr, AudioOf(2, 16), 10);
  const uint8_t item[4] = {1, 2, 3, 4};
  BstrText id(u"C608");
  ASSERT_EQ(frame->ZTDataSet(id, 4, reinterpret_cast<int64_t>(item)), S_OK);
  // The output frames live inside the lambdas, so a successful run releases its result before the
  // next one starts.
  const std::function<HRESULT()> operations[] = {
      [&] {
        ComPtr<IZTFrame> f;
        return factory->ZTFrameCreatePlain(100, f.Put());
      },
      [&] {
        K_AV_PROPS props{};
        props.vidProps = VideoOf(eZTCC_UYVY, 8, 8);
        ComPtr<IZTFrame> f;
        return factory->ZTFrameCreateFromMem(&props, 0, 0, 0, f.Put(), nullptr);
      },
      [&] {
        ComPtr<IZTFrame> f;
        return frame->ZTClone(f.Put(), eKFC_Full, eZTCC_Default);
      },
      [&] {
        ComPtr<IZTFrame> f;
        return frame->ZTCut(-1, nullptr, f.Put());
      },
      [&] {
        const K_AUD_PROPS a = AudioOf(2, 16);
        return frame->ZTAudioSet(&a, 64, 0);
      },
      [&] { return frame->ZTDataSet(id, 4, reinterpret_cast<int64_t>(item)); },
  };
  for (size_t i = 0; i < std::size(operations); ++i) {
    SCOPED_TRACE(i);
    for (int32_t n = 1; n <= 3; ++n) {
      test->FailAllocations(n);
      // A check that returned early here would skip the reset below and leave the injection on for
      // later code.
      EXPECT_EQ(operations[i](), E_OUTOFMEMORY);
      test->FailAllocations(0);
    }
    EXPECT_EQ(operations[i](), S_OK);
  }
  // The frame kept what it had.
  int32_t n = 0;
  PropsOf(frame.Get(), &n);
  // The 16 comes from the successful audio run: 64 bytes / (2 channels x 2 bytes). The frame began
  // with 10 samples.
  EXPECT_EQ(n, 16);
}

}  // namespace

namespace {

// A frame object of another module: only its getters are known.
class ForeignObject : public ComObjectRoot, public IKFrameObject {
 public:
  using Interfaces = InterfaceMap<IKFrameObject>;
  K_AV_PROPS props{};
  K_TIME time{};
  // The sizes fit the records the test sets: 8 bytes are 2 stereo samples of 16 bits, and 64 bytes
  // are 8 x 4 UYVY pixels.
  std::vector<uint8_t> audio = std::vector<uint8_t>(8, 3), video = std::vector<uint8_t>(64, 9);
  HRESULT AVPropsGet(K_AV_PROPS* p) override { return *p = props, S_OK; }
  HRESULT AVPropsSet(const K_AV_PROPS*) override { return E_NOTIMPL; }
  HRESULT TimeGet(K_TIME* t) override { return *t = time, S_OK; }
  HRESULT TimeSet(const K_TIME*) override { return E_NOTIMPL; }
  // The address points into this object's own vector, so it is good only while the object lives. A
  // local frame must therefore copy what it reads.
  HRESULT AudioRefGet(int32_t* bytes, int64_t* address) override {
    *bytes = static_cast<int32_t>(audio.size());
    *address = reinterpret_cast<int64_t>(audio.data());
    return S_OK;
  }
  HRESULT VideoGetBytes(int32_t* bytes, int64_t* address) override {
    *bytes = static_cast<int32_t>(video.size());
    *address = reinterpret_cast<int64_t>(video.data());
    return S_OK;
  }
  // Reports the end at any index: this object has no data items.
  HRESULT DataItemGet(int32_t, uint32_t*, int32_t*, int64_t*) override { return S_FALSE; }
  HRESULT DataGet(uint32_t, BYTE*, int32_t, int32_t*) override { return E_NOTIMPL; }
  HRESULT DataSet(uint32_t, const BYTE*, int32_t) override { return E_NOTIMPL; }
  // Cloning and cutting are refused, so the module has to build its copies from the getters alone.
  HRESULT Clone(eKFrameClone, eZTCC, IKFrameInternal**) override { return E_NOTIMPL; }
  HRESULT Cut(int32_t, const RECT*, IKFrameInternal**) override { return E_NOTIMPL; }
};

TEST_F(Frames, ForeignFrameObjectsAreCopiedThroughTheirGetters) {
  LiveCountsCheck counts(service.Get());
  ComObject<ForeignObject>* foreign = nullptr;
  ASSERT_EQ(ComObject<ForeignObject>::CreateInstance(&foreign), S_OK);
  // Holds the reference that keeps the object alive; the raw pointer serves to set its fields.
  ComPtr<IKFrameObject> hold(foreign);
  foreign->props.vidProps = VideoOf(eZTCC_UYVY, 8, 4);
  foreign->props.audProps = AudioOf(2, 16);
  foreign->time.rtStartTime = 1234;
  ComPtr<IUnknown> local;
  // The same argument 0 that returns a frame of this module unchanged must still make a new frame
  // here, because the object comes from elsewhere.
  ASSERT_EQ(service->FrameMakeLocal(hold.Get(), local.Put(), 0), S_OK);
  ComPtr<IZTFrame> frame = QueryAs<IZTFrame>(local.Get());
  ASSERT_TRUE(frame);
  int32_t samples = 0;
  EXPECT_EQ(PropsOf(frame.Get(), &samples).vidProps.nWidth, 8);
  EXPECT_EQ(samples, 2);
  int32_t bytes = 0;
  uint8_t* video = VideoOfFrame(frame.Get(), &bytes);
  EXPECT_EQ(bytes, 64);
  EXPECT_NE(video, foreign->video.data());
  EXPECT_EQ(video[63], 9);
  K_TIME t{};
  frame->ZTTimeGet(&t);
  EXPECT_EQ(t.rtStartTime, 1234);
  ComPtr<IUnknown> clone;
  // Works although the object's own Clone refuses, so the service cannot have passed the call on.
  ASSERT_EQ(service->FrameClone(hold.Get(), clone.Put(), eKFC_Full, eZTCC_Default), S_OK);
  EXPECT_TRUE(QueryAs<IKFrameInternal>(clone.Get()));
}

// Contrasts the two setters on one change record that names only the interlace mode: ZTAVPropsSet
// merges it into the stored record, AVPropsSet stores it whole, zeros included.
TEST_F(Frames, RelabelKeepsZeroFieldsAndSetReplaces) {
  ComPtr<IZTFrame> frame = Make(VideoOf(eZTCC_UYVY, 8, 4), nullptr, AudioOf(2, 16), 4);
  K_AV_PROPS change{};
  change.vidProps.eInterlace = eKI_DeinterlaceF1;
  ASSERT_EQ(frame->ZTAVPropsSet(&change, nullptr), S_OK);
  K_AV_PROPS p = PropsOf(frame.Get());
  EXPECT_EQ(p.vidProps.eInterlace, eKI_DeinterlaceF1);
  EXPECT_EQ(p.vidProps.nWidth, 8);
  EXPECT_EQ(p.vidProps.fccType, eZTCC_UYVY);
  EXPECT_EQ(p.audProps.nChannels, 2);
  EXPECT_EQ(p.vidProps.dblRate, 25.0);
  ComPtr<IKFrameInternal> internal = QueryAs<IKFrameInternal>(frame.Get());
  ASSERT_EQ(internal->AVPropsSet(&change), S_OK);
  p = PropsOf(frame.Get());
  EXPECT_EQ(p.vidProps.nWidth, 0);
  EXPECT_EQ(p.audProps.nChannels, 0);
  // A frame of a format from the service: black picture of the format's size.
  K_AV_PROPS format{};
  format.vidProps = VideoPropsFromFormat(eKVF_PAL, eZTCC_UYVY);
  ComPtr<IKFrameInternal> pal;
  ASSERT_EQ(service->FrameCreateFromProps(&format, 0, 0, pal.Put(), nullptr), S_OK);
  int32_t bytes = 0;
  int64_t video = 0;
  ASSERT_EQ(pal->VideoGetBytes(&bytes, &video), S_OK);
  EXPECT_EQ(bytes, VideoImageBytes(&format.vidProps));
  // The last byte of a UYVY picture is luma, which is 16 in black.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(video)[bytes - 1], 16);
  EXPECT_EQ(service->FrameCreateFromProps(nullptr, 0, 0, pal.Put(), nullptr), E_INVALIDARG);
}

// A relabel is judged on the record it leaves, row bytes 0 read as the
// format's own, and refused only when it is what makes that record
// invalid. A frame converted into a target given without row bytes stores
// 0 there; relabelling its sound or its rate once met E_INVALIDARG.
TEST_F(Frames, RelabelIsRefusedOnlyForWhatItSets) {
  ComPtr<IZTFrame> source = Make(VideoOf(eZTCC_UYVY, 64, 16));
  ASSERT_TRUE(source);
  K_AV_PROPS target{};
  target.vidProps = VideoOf(eZTCC_YUY2, 32, 8);
  // VideoOf has filled in the row bytes, so they are cleared again to get a target without them.
  target.vidProps.nRowBytes = 0;
  ComPtr<IZTFrame> converted;
  ASSERT_EQ(source->ZTConvert(&target, converted.Put(), 0, nullptr, nullptr), S_OK);
  ASSERT_TRUE(converted);
  ComPtr<IKFrameInternal> internal = QueryAs<IKFrameInternal>(converted.Get());
  ASSERT_TRUE(internal);
  // Records no relabel made valid: one without row bytes of a pixel format
  // that has a row, and one of a pixel format that has none.
  K_AV_PROPS noRow{}, noFormat{};
  internal->AVPropsGet(&noRow);
  // Guards the starting point: if conversion stored a real step, the cases below would no longer
  // test a record without one.
  ASSERT_EQ(noRow.vidProps.nRowBytes, 0);
  noFormat = noRow;
  noFormat.vidProps.fccType = static_cast<eZTCC>(0x12345678);
  for (const K_AV_PROPS& stored : {noRow, noFormat}) {
    SCOPED_TRACE(::testing::Message() << std::hex << stored.vidProps.fccType);
    // AVPropsSet takes the record without judging it, which is how an invalid one gets into the
    // frame.
    ASSERT_EQ(internal->AVPropsSet(&stored), S_OK);
    const K_VID_PROPS before = PropsOf(converted.Get()).vidProps;
    K_AV_PROPS sound{};
    sound.audProps = AudioOf(2, 16);
    EXPECT_EQ(converted->ZTAVPropsSet(&sound, nullptr), S_OK);
    K_AV_PROPS after = PropsOf(converted.Get());
    // The whole video record is compared, so a sound relabel that quietly filled in the row bytes
    // would fail.
    EXPECT_EQ(std::memcmp(&after.vidProps, &before, sizeof(before)), 0);
    EXPECT_EQ(after.audProps.nChannels, 2);
    EXPECT_EQ(after.audProps.nBitsPerSample, 16);
    K_AV_PROPS rate{};
    rate.vidProps.dblRate = 50.0;
    EXPECT_EQ(converted->ZTAVPropsSet(&rate, nullptr), S_OK);
    after = PropsOf(converted.Get());
    EXPECT_EQ(after.vidProps.dblRate, 50.0);
    // With the old rate put back, equality shows that the rate was the only field changed.
    after.vidProps.dblRate = before.dblRate;
    EXPECT_EQ(std::memcmp(&after.vidProps, &before, sizeof(before)), 0);
  }
  // What a relabel sets that leaves no valid record is still refused whole.
  ASSERT_EQ(internal->AVPropsSet(&noRow), S_OK);
  const K_AV_PROPS before = PropsOf(converted.Get());
  K_AV_PROPS bad[3] = {};
  bad[0].vidProps.nWidth = -2;
  bad[1].vidProps.fccType = static_cast<eZTCC>(0x12345678);
  bad[2].vidProps.fccType = static_cast<eZTCC>(0x12345678);
  // Valid sound next to a bad pixel format: the refusal must drop the sound as well.
  bad[2].audProps = AudioOf(2, 16);
  for (const K_AV_PROPS& change : bad) {
    EXPECT_EQ(converted->ZTAVPropsSet(&change, nullptr), E_INVALIDARG);
    const K_AV_PROPS after = PropsOf(converted.Get());
    EXPECT_EQ(std::memcmp(&after, &before, sizeof(after)), 0);
  }
}

}  // namespace

namespace {

// Records no picture or audio needs, as a host may hand them in: made from
// memory they are refused by the records' own checks; given to a frame by
// ZTAVPropsSet (which keeps the fields left 0), a video record the validity
// test refuses, or more channels than a frame holds, is refused with
// E_INVALIDARG and changes nothing, and every other one leaves each
// operation on the frame answering without an overflow (the sanitizer build
// stops at the first).
TEST_F(Frames, AbsurdRecordsAreRefusedOrSizedWithoutOverflow) {
  // INT32_MIN has no positive counterpart in 32 bits, so taking its absolute value as an int
  // overflows. With -INT32_MAX that step fits, and the overflow threatens only in later sums and
  // products.
  constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX;
  // Made from memory: each is refused.
  struct Made {
    K_VID_PROPS video;
    K_AUD_PROPS audio;
    int32_t samples;
  } made[] = {
      {VideoOf(eZTCC_UYVY, 8, 4), AudioOf(2, kMax), 4},     {VideoOf(eZTCC_UYVY, 8, 4), AudioOf(2, kMin), 4},
      {VideoOf(eZTCC_UYVY, 8, 4), AudioOf(kMax, 16), kMax}, {VideoOf(eZTCC_UYVY, 8, kMin, 16), K_AUD_PROPS{}, 0},
      {VideoOf(eZTCC_NV12, 8, -kMax, 8), K_AUD_PROPS{}, 0}, {VideoOf(eZTCC_RGB24, kMax, 4, kMax), K_AUD_PROPS{}, 0},
      {VideoOf(eZTCC_UYVY, 8, 4, kMin), K_AUD_PROPS{}, 0},  {VideoOf(eZTCC_v210, kMax, 2, 128), K_AUD_PROPS{}, 0},
  };
  for (const Made& m : made) {
    K_AV_PROPS props{};
    props.vidProps = m.video;
    props.audProps = m.audio;
    ComPtr<IZTFrame> frame;
    EXPECT_EQ(factory->ZTFrameCreateFromMem(&props, 0, m.samples, 0, frame.Put(), nullptr), E_INVALIDARG)
        << m.video.nWidth << " x " << m.video.nHeight << ", " << m.audio.nBitsPerSample << " bits";
    EXPECT_FALSE(frame);
  }

  // Relabels of a frame with a picture and audio.
  auto relabel = [](eZTCC fcc, int32_t width, int32_t height, int32_t rowBytes) {
    // Fields left 0 keep the frame's value: NV12 with a height of -INT32_MAX is judged at the
    // frame's own width of 64 and its own step.
    K_AV_PROPS p{};
    p.vidProps.fccType = fcc;
    p.vidProps.nWidth = width;
    p.vidProps.nHeight = height;
    p.vidProps.nRowBytes = rowBytes;
    return p;
  };
  auto audio = [](int32_t channels, int32_t bits) {
    K_AV_PROPS p{};
    p.audProps = AudioOf(channels, bits);
    return p;
  };
  const K_AV_PROPS relabels[] = {
      relabel(eZTCC_Default, 0, kMin, 0),
      relabel(eZTCC_NV12, 0, -kMax, 0),
      relabel(eZTCC_NV12, 0, kMax, 0),
      relabel(eZTCC_I420, kMax, kMin, kMax),
      relabel(eZTCC_YV12, 0, kMin, kMin),
      relabel(eZTCC_RGB24, 0, kMin, 0),
      relabel(eZTCC_RGB32, kMax, -kMax, kMax),
      relabel(eZTCC_UYVY, 0, 0, kMin),
      relabel(eZTCC_UYVY, 0, 0, kMax),
      relabel(eZTCC_v210, kMax, kMax, 0),
      relabel(eZTCC_r210, kMax, kMin, 0),
      relabel(eZTCC_RGB8, kMax, kMax, kMax),
      relabel(eZTCC_Default, kMin, 0, 0),
      relabel(eZTCC_Default, -1, 0, 0),
      audio(0, kMax),
      audio(0, kMin),
      audio(kMax, 0),
      audio(kMax, kMax),
      audio(kMin, kMin),
  };
  const K_AV_PROPS smallTarget = [] {
    K_AV_PROPS t{};
    t.vidProps = VideoOf(eZTCC_UYVY, 16, 4);
    return t;
  }();
  for (const K_AV_PROPS& change : relabels) {
    SCOPED_TRACE(::testing::Message() << std::hex << change.vidProps.fccType << std::dec << " "
                                      << change.vidProps.nWidth << " x " << change.vidProps.nHeight << " step "
                                      << change.vidProps.nRowBytes << ", audio " << change.audProps.nChannels << " x "
                                      << change.audProps.nBitsPerSample);
    std::vector<int16_t> samples(64 * 2, 100);
    // Both frames are made anew for each change, since an accepted record stays in the frame.
    ComPtr<IZTFrame> frame = Make(VideoOf(eZTCC_UYVY, 64, 16), nullptr, AudioOf(2, 16), 64, samples.data());
    ComPtr<IZTFrame> other = Make(VideoOf(eZTCC_UYVY, 64, 16), nullptr, AudioOf(2, 16), 64, samples.data());
    ASSERT_TRUE(frame && other);
    const K_AV_PROPS before = PropsOf(frame.Get());
    // Repeats the merge by hand for the four video fields these changes use, so that the expected
    // answer follows from the validity test on the merged record.
    K_VID_PROPS merged = before.vidProps;
    if (change.vidProps.fccType) merged.fccType = change.vidProps.fccType;
    if (change.vidProps.nWidth) merged.nWidth = change.vidProps.nWidth;
    if (change.vidProps.nHeight) merged.nHeight = change.vidProps.nHeight;
    if (change.vidProps.nRowBytes) merged.nRowBytes = change.vidProps.nRowBytes;
    const HRESULT hr = frame->ZTAVPropsSet(&change, nullptr);
    // More channels than a frame holds (128) are refused too.
    if (!IsVideoPropsValid(&merged) || change.audProps.nChannels > 128) {
      EXPECT_EQ(hr, E_INVALIDARG);
      const K_AV_PROPS after = PropsOf(frame.Get());
      EXPECT_EQ(std::memcmp(&after, &before, sizeof(after)), 0);
    } else {
      // A negative channel count ends up here: it is not above 128 and leaves the video record
      // valid, so the operations below have to cope with it.
      EXPECT_EQ(hr, S_OK);
    }
    // Whatever each answers, it answers.
    int32_t count = 0;
    PropsOf(frame.Get(), &count);
    ZT_FRAME_INFO info{};
    frame->ZTAllGet(&info);
    // From here on most results are ignored on purpose: an error is as good as a success, as long
    // as the call returns without an overflow.
    for (eKFrameClone kind : {eKFC_Props, eKFC_Video, eKFC_VideoRef, eKFC_Audio, eKFC_Full}) {
      ComPtr<IZTFrame> clone;
      frame->ZTClone(clone.Put(), kind, eZTCC_Default);
    }
    for (int32_t field : {-1, 1, 2}) {
      ComPtr<IZTFrame> view;
      frame->ZTCut(field, nullptr, view.Put());
      // The second rectangle is 4294967295 wide, more than 32 bits with a sign can hold, so it
      // must be clipped before its sides are subtracted.
      for (const RECT& rect : {RECT{2, 2, 10, 6}, RECT{kMin, kMin, kMax, kMax}, RECT{kMax - 1, kMax - 1, kMax, kMax}}) {
        frame->ZTCut(field, &rect, view.Put());
        if (view) {
          ComPtr<IZTFrame> clone;
          view->ZTClone(clone.Put(), eKFC_Full, eZTCC_Default);
        }
      }
    }
    ComPtr<IZTFrame> converted;
    frame->ZTConvert(&smallTarget, converted.Put(), 0, nullptr, nullptr);
    // The record as a target of a conversion (every side or step given is absurd): refused, nothing made.
    K_AV_PROPS absurdTarget = change;
    // Changes without a format get one, so that a refusal is due to the size or the step.
    if (!absurdTarget.vidProps.fccType) absurdTarget.vidProps.fccType = eZTCC_UYVY;
    if (change.vidProps.nWidth || change.vidProps.nHeight || change.vidProps.nRowBytes) {
      EXPECT_TRUE(FAILED(other->ZTConvert(&absurdTarget, converted.Put(), 0, nullptr, nullptr)));
      // The pointer may still hold the frame of the conversion above; the refused call has to
      // leave it empty.
      EXPECT_FALSE(converted);
    }
    // Overlays go both ways, so the changed record serves once as target and once as source. The
    // later pair adds positions at the integer limits, where adding a width would overflow.
    frame->ZTOverlay(other.Get(), nullptr, 4, 2, 0.5, nullptr, nullptr);
    other->ZTOverlay(frame.Get(), nullptr, 4, 2, 0.5, nullptr, nullptr);
    frame->ZTOverlay(other.Get(), nullptr, kMax, kMin, 0.5, nullptr, nullptr);
    other->ZTOverlay(frame.Get(), nullptr, kMin, kMax, 0.5, nullptr, nullptr);
    BstrText text(u"AB");
    frame->ZTPrint(text, 1.0, nullptr, eZTTF_TopLeft, nullptr);
    // The coordinates are far outside the integer range, and converting such a double to an int is
    // undefined, so they have to be limited first.
    for (const ZT_RECT& area :
         {ZT_RECT{1e300, -1e300, 1e300, 1e300, eZTRT_Absolute}, ZT_RECT{-1e18, 1e18, -1e18, 1e18, eZTRT_Relative}}) {
      frame->ZTPrint(text, 64.0, &area, eZTTF_Center, nullptr);
    }
    int32_t bytes = 0;
    int64_t address = 0;
    frame->ZTAudioChannelGetBytes(0, 1, &bytes, &address);
    frame->ZTAudioChannelsUpdate();
    frame->ZTAudioGain(nullptr, -6.0, -6.0);
    frame->ZTAudioMix(other.Get(), -6.0, -6.0, 1, nullptr);
    other->ZTAudioMix(frame.Get(), -6.0, -6.0, 1, nullptr);
    frame->ZTAudioCopyTo(nullptr, other.Get());
    other->ZTAudioCopyTo(nullptr, frame.Get());
    ComPtr<IZTFrame> local;
    // The argument 1 forces a copy, so the picture is sized from the changed record once more.
    factory->ZTFrameMakeLocal(frame.Get(), local.Put(), 1);
  }
}

}  // namespace
