// A line's output copy of its picture: whatever row step the output states,
// the handed-out frame carries the picture's bytes (rows and row padding) as
// the source laid them out, and a picture the core module is still writing
// is read only once it is complete.
#include <future>
#include <thread>
#include <vector>

#include "converter_frames.h"
#include "core_module_stand_in/frame.h"

namespace {

using namespace converter_test;

K_VID_PROPS Format(eZTCC fcc, int32_t w, int32_t h, int32_t extra) {
  K_VID_PROPS v = Yuy2(w, h, 25);
  v.fccType = fcc;
  const bool planar = fcc == eZTCC_I420 || fcc == eZTCC_YV12 || fcc == eZTCC_NV12;
  v.nRowBytes = (planar ? w : RowBytesOfFourCC(fcc, w)) + extra;
  return v;
}

std::vector<uint8_t> Bytes(IUnknown* frame) {
  int32_t n = 0;
  const uint8_t* p = Picture(frame, &n);
  return p ? std::vector<uint8_t>(p, p + n) : std::vector<uint8_t>();
}

void Pattern(uint8_t* p, int32_t n, int salt) {
  for (int32_t b = 0; b < n; ++b) p[b] = static_cast<uint8_t>((b * 7 + salt * 13 + 3) % 251);
}

// A line whose last output is frame, stating the frame's own format.
ComPtr<KConverterRC_AV> LineWithLast(IZTFrame* frame, const K_VID_PROPS& v) {
  ComPtr<KConverterRC_AV> line;
  EXPECT_EQ(CreateConverterLine(line.Put()), S_OK);
  if (!line) return line;
  line->lastOutput.pFrame = QueryAs<IKFrameInternal>(frame);
  line->lastOutput.vidProps = v;
  line->lastOutput.tmOutput = Time(400000, 800000);
  return line;
}

struct Shape {
  eZTCC fcc;
  int32_t maxWidth;
};

// Every width up to a few pixel groups of each format, rows compact or padded.
TEST(LineOutput, VideoCopyKeepsTheSourceBytesAtEveryRowStep) {
  Service();
  const Shape shapes[] = {{eZTCC_YUY2, 9},  {eZTCC_UYVY, 9},   {eZTCC_v210, 13}, {eZTCC_RGB24, 6},
                          {eZTCC_RGB32, 5}, {eZTCC_ARGB32, 3}, {eZTCC_I420, 7},  {eZTCC_NV12, 7}};
  for (const Shape& s : shapes) {
    for (int32_t w = 1; w <= s.maxWidth; ++w) {
      for (int32_t h : {1, 3, 4}) {
        for (int32_t extra : {0, 1, 4, 32}) {
          for (bool given : {false, true}) {
            SCOPED_TRACE(testing::Message() << "fcc " << s.fcc << " " << w << "x" << h << " +" << extra
                                            << (given ? " given picture" : " repeat"));
            const K_VID_PROPS v = Format(s.fcc, w, h, extra);
            ComPtr<IZTFrame> src = VideoFrame(v, Time(0, 400000), 0);
            ASSERT_TRUE(src.Get());
            int32_t n = 0;
            uint8_t* pic = Picture(src.Get(), &n);
            ASSERT_TRUE(pic);
            ASSERT_GE(n, VideoImageBytes(&v));
            Pattern(pic, n, w + h + extra);
            const std::vector<uint8_t> before = Bytes(src.Get());

            ComPtr<KConverterRC_AV> line = LineWithLast(src.Get(), v);
            ASSERT_TRUE(line.Get());
            ComPtr<IKFrameInternal> out;
            ComPtr<IKFrameInternal> picture = QueryAs<IKFrameInternal>(src.Get());
            ASSERT_EQ(EmitLineOutput(*line.Get(), given ? picture.Get() : nullptr, out.Put(), false), S_OK);
            ASSERT_TRUE(out.Get());
            ASSERT_NE(Picture(out.Get()), pic) << "a video copy has a picture of its own";
            EXPECT_EQ(FrameProps(out.Get()).vidProps.nRowBytes, v.nRowBytes);
            const std::vector<uint8_t> got = Bytes(out.Get());
            const size_t image = static_cast<size_t>(VideoImageBytes(&v));
            ASSERT_GE(got.size(), image);
            if (extra != 0) {
              // Padded rows: the whole picture as laid out, padding included.
              EXPECT_EQ(got, before);
            } else {
              EXPECT_TRUE(std::equal(got.begin(), got.begin() + static_cast<ptrdiff_t>(image), before.begin()));
            }
            // The source is untouched.
            EXPECT_EQ(Bytes(src.Get()), before);
          }
        }
      }
    }
  }
}

// A repeat that is to share the picture still shares it at its own step.
TEST(LineOutput, SharedRepeatAtTheStatedStepCopiesNothing) {
  Service();
  const K_VID_PROPS v = Format(eZTCC_YUY2, 6, 4, 8);
  ComPtr<IZTFrame> src = VideoFrame(v, Time(0, 400000), 0x5A);
  ASSERT_TRUE(src.Get());
  ComPtr<KConverterRC_AV> line = LineWithLast(src.Get(), v);
  ASSERT_TRUE(line.Get());
  ComPtr<IKFrameInternal> out;
  ASSERT_EQ(EmitLineOutput(*line.Get(), nullptr, out.Put(), true), S_OK);
  EXPECT_EQ(Picture(out.Get()), Picture(src.Get()));
}

// The core module's worker writes the last output's picture while a repeat
// copies it: the copy holds the finished picture. The worker is held by a
// gate the test opens from another thread than the copying one, so nothing
// but the copy's wait orders the read after the write.
TEST(LineOutputThreaded, CopyOfAPictureStillBeingWrittenWaitsForIt) {
  Service();
  for (int32_t extra : {0, 4, 20}) {
    SCOPED_TRACE(testing::Message() << "row padding " << extra);
    const K_VID_PROPS v = Format(eZTCC_YUY2, 6, 4, extra);
    ComPtr<IZTFrame> src = VideoFrame(v, Time(0, 400000), 0x11);
    ASSERT_TRUE(src.Get());
    int32_t n = 0;
    uint8_t* pic = Picture(src.Get(), &n);
    ASSERT_TRUE(pic);
    std::vector<uint8_t> finished(static_cast<size_t>(n));
    Pattern(finished.data(), n, extra);

    zt_core_module::CoreFrame* core = zt_core_module::CoreFrame::From(src.Get());
    ASSERT_TRUE(core);
    std::promise<void> open;
    std::shared_future<void> gate = open.get_future().share();
    // Opened once, on every way out of the test too, and the work waited for.
    struct Opener {
      std::promise<void>* p;
      IZTFrame* frame;
      bool done = false;
      void Open() {
        if (!done) p->set_value();
        done = true;
      }
      ~Opener() {
        Open();
        frame->ZTWaitAsync();
      }
    } opener{&open, src.Get()};
    ASSERT_EQ(core->PostPictureWork([gate, pic, finished] {
      gate.wait();
      std::memcpy(pic, finished.data(), finished.size());
      return S_OK;
    }),
              S_OK);

    ComPtr<KConverterRC_AV> line = LineWithLast(src.Get(), v);
    ASSERT_TRUE(line.Get());
    ComPtr<IKFrameInternal> out;
    HRESULT hr = E_FAIL;
    std::thread copier([&] { hr = EmitLineOutput(*line.Get(), nullptr, out.Put(), false); });
    opener.Open();
    copier.join();
    ASSERT_EQ(hr, S_OK);
    ASSERT_TRUE(out.Get());
    EXPECT_EQ(src->ZTWaitAsync(), S_OK);
    const std::vector<uint8_t> got = Bytes(out.Get());
    const size_t image = static_cast<size_t>(VideoImageBytes(&v));
    ASSERT_GE(got.size(), image);
    if (extra != 0)
      EXPECT_EQ(got, finished);
    else
      EXPECT_TRUE(std::equal(got.begin(), got.begin() + static_cast<ptrdiff_t>(image), finished.begin()));
  }
}

}  // namespace
