// Transitions by fade: the plain cross-fade in RGB and 4:2:2, the end
// positions, "video" and "audio" off, in-place mode, first frames of
// another size or format, fades through a picture, and the audio gains.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "core_module_stand_in/picture_files.h"
#include "platform/text/utf_convert.h"
#include "support/scratch_dir.h"

#include "transition_test_support.h"

namespace {

struct TransitionFade : TransitionTestBase {};

constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu, kRed = 0xFF0000FFu;

TEST_F(TransitionFade, CrossFadeIsTheMeanOfBothFrames) {
  TransitionConverter c;
  struct Case {
    eZTCC fcc;
    double pos;
    int lumaLow, lumaHigh;  // accepted values of every luma (RGB: every colour byte)
  } cases[] = {
      {eZTCC_RGB32, 0.5, 127, 128},
      {eZTCC_RGB32, 0.25, 63, 65},  // three quarters black
      {eZTCC_UYVY, 0.5, 125, 126},
      {eZTCC_UYVY, 0.25, 70, 72},  // 16 + 219 / 4
  };
  for (const Case& k : cases) {
    ComPtr<IZTFrame> a = Solid(k.fcc, 8, 4, kBlack), b = Solid(k.fcc, 8, 4, kWhite);
    ComPtr<IZTFrame> out;
    ASSERT_EQ(c.Make(u"line", a.Get(), b.Get(), k.pos, out.Put(), u"fade"), S_OK);
    const std::vector<uint8_t> px = Bytes(out.Get());
    ASSERT_EQ(px.size(), Bytes(b.Get()).size());
    for (size_t i = 0; i < px.size(); ++i) {
      if (k.fcc == eZTCC_UYVY && i % 2 == 0) {
        EXPECT_EQ(px[i], 128) << "chroma at " << i;
      } else if (k.fcc == eZTCC_RGB32 && i % 4 == 3) {
        continue;  // alpha
      } else {
        EXPECT_GE(px[i], k.lumaLow) << i << " at " << k.pos;
        EXPECT_LE(px[i], k.lumaHigh) << i << " at " << k.pos;
      }
    }
    // The caller's frames are untouched.
    EXPECT_EQ(Bytes(a.Get()), Bytes(Solid(k.fcc, 8, 4, kBlack).Get()));
  }
  // "FADE", the empty string and null are the same fade.
  ComPtr<IZTFrame> a = Solid(eZTCC_RGB32, 4, 2, kBlack), b = Solid(eZTCC_RGB32, 4, 2, kWhite);
  for (const char16_t* t : {u"FADE", u"", static_cast<const char16_t*>(nullptr)}) {
    ComPtr<IZTFrame> out;
    ASSERT_EQ(c.Make(u"line", a.Get(), b.Get(), 0.5, out.Put(), t), S_OK);
    EXPECT_NEAR(Bytes(out.Get())[0], 127.5, 0.5);
  }
}

// The sample fields of a picture's bytes, read as the format stores them:
// the three 10-bit fields of each v210 (little-endian) or r210 (big-endian)
// word, every byte otherwise.
std::vector<int> Fields(eZTCC fcc, const std::vector<uint8_t>& bytes) {
  std::vector<int> out;
  if (fcc == eZTCC_v210 || fcc == eZTCC_r210) {
    for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
      const uint32_t w = fcc == eZTCC_v210
                             ? bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 | uint32_t{bytes[i + 3]} << 24
                             : uint32_t{bytes[i]} << 24 | bytes[i + 1] << 16 | bytes[i + 2] << 8 | bytes[i + 3];
      for (int k = 0; k < 3; ++k) out.push_back(static_cast<int>(w >> (10 * k) & 0x3FF));
    }
  } else {
    out.assign(bytes.begin(), bytes.end());
  }
  return out;
}

TEST_F(TransitionFade, EveryFormatIsBlended) {
  TransitionConverter c;
  // 48 pixels: rows without padding in every format, whole v210 groups.
  for (eZTCC fcc : {eZTCC_UYVY, eZTCC_YUY2, eZTCC_YVYU, eZTCC_HDYC, eZTCC_RGB24, eZTCC_RGB32, eZTCC_ARGB32, eZTCC_v210,
                    eZTCC_r210, eZTCC_NV12, eZTCC_I420, eZTCC_YV12}) {
    ComPtr<IZTFrame> a = Solid(fcc, 48, 4, kBlack), b = Solid(fcc, 48, 4, kRed);
    ASSERT_TRUE(a && b);
    const std::vector<int> fa = Fields(fcc, Bytes(a.Get())), fb = Fields(fcc, Bytes(b.Get()));
    ASSERT_NE(fa, fb) << fcc;
    for (bool inPlace : {false, true}) {
      ComPtr<IZTFrame> second = inPlace ? Solid(fcc, 48, 4, kRed) : b;
      ComPtr<IZTFrame> out;
      ASSERT_EQ(c.Make(u"each", a.Get(), second.Get(), 0.5, inPlace ? nullptr : out.Put(), u"fade"), S_OK) << fcc;
      const std::vector<int> fo = Fields(fcc, Bytes(inPlace ? second.Get() : out.Get()));
      ASSERT_EQ(fo.size(), fa.size());
      int wrong = 0;
      // Half of each: (a + b) / 2, rounded half up.
      for (size_t i = 0; i < fo.size(); ++i) wrong += fo[i] != (fa[i] + fb[i] + 1) / 2;
      EXPECT_EQ(wrong, 0) << fcc << (inPlace ? " in place" : "");
    }
  }
}

TEST_F(TransitionFade, FramesOfOneSizeAndTwoFormatsAreBlendedInTheSecondsFormat) {
  TransitionConverter c;
  ComPtr<IZTFrame> a = Solid(eZTCC_UYVY, 16, 4, kBlack), b = Solid(eZTCC_NV12, 16, 4, kWhite);
  ComPtr<IZTFrame> out;
  ASSERT_EQ(c.Make(u"mixed", a.Get(), b.Get(), 0.5, out.Put(), u"fade"), S_OK);
  const std::vector<uint8_t> px = Bytes(out.Get());
  ASSERT_EQ(px.size(), 16u * 4 * 3 / 2);
  for (size_t i = 0; i < px.size(); ++i) {
    if (i < 64) {
      EXPECT_NEAR(px[i], (16 + 235) / 2.0, 1.0) << i;  // luma: half black, half white
    } else {
      EXPECT_EQ(px[i], 128) << i;
    }
  }
}

TEST_F(TransitionFade, APictureTheOverlayCannotBlendFailsTheCall) {
  // 8-bit palette pictures have no blend: the call fails, no frame goes out as it came.
  TransitionConverter c;
  ComPtr<IZTFrame> a = Solid(eZTCC_RGB8, 16, 4, kBlack), b = Solid(eZTCC_RGB8, 16, 4, kWhite);
  ASSERT_TRUE(a && b);
  ComPtr<IZTFrame> out;
  EXPECT_EQ(c.Make(u"pal", a.Get(), b.Get(), 0.5, out.Put(), u"fade"), E_NOTIMPL);
  EXPECT_FALSE(out);
  EXPECT_EQ(c.Make(u"pal", a.Get(), b.Get(), 0.5, nullptr, u"fade"), E_NOTIMPL);
}

TEST_F(TransitionFade, EndPositionsCopyAFrameWithItsAudioAndTheSecondsTime) {
  TransitionConverter c;
  ComPtr<IZTFrame> a = Solid(eZTCC_RGB32, 16, 8, kBlack, 100, 1000, 10),
                   b = Solid(eZTCC_RGB32, 8, 4, kWhite, 100, -2000, 20);
  for (double pos : {0.0, -1.0, std::nan("")}) {
    ComPtr<IZTFrame> out;
    ASSERT_EQ(c.Make(u"l", a.Get(), b.Get(), pos, out.Put(), u"fade"), S_OK) << pos;
    // The first frame fitted to the second's size, its audio, the second's time.
    EXPECT_EQ(PropsOf(out.Get()).vidProps.nWidth, 8);
    EXPECT_EQ(Bytes(out.Get()), Bytes(Solid(eZTCC_RGB32, 8, 4, kBlack).Get()));
    EXPECT_EQ(AudioSamples(out.Get()), Samples(100, 1000));
    EXPECT_EQ(StartOf(out.Get()), 20);
    EXPECT_EQ(c.object->TransitionLines().Count(), 0) << "the line's state is dropped";
  }
  for (double pos : {1.0, 7.0}) {
    ComPtr<IZTFrame> out;
    ASSERT_EQ(c.Make(u"l", a.Get(), b.Get(), pos, out.Put(), u"fade"), S_OK);
    EXPECT_EQ(Bytes(out.Get()), Bytes(b.Get()));
    EXPECT_EQ(AudioSamples(out.Get()), Samples(100, -2000));
    EXPECT_EQ(StartOf(out.Get()), 20);
  }
  // "video" false at 0.5: the second's picture, the audio still mixed.
  ComPtr<IZTFrame> out;
  ASSERT_EQ(c.Make(u"l", a.Get(), b.Get(), 0.5, out.Put(), u"fade", u"video=false"), S_OK);
  EXPECT_EQ(Bytes(out.Get()), Bytes(b.Get()));
  EXPECT_EQ(AudioSamples(out.Get()), Samples(100, -500));
  // "audio" false: a cloned output carries no audio.
  ASSERT_EQ(c.Make(u"l", a.Get(), b.Get(), 0.5, out.Put(), u"fade", u"audio=false"), S_OK);
  EXPECT_TRUE(AudioSamples(out.Get()).empty());
  ASSERT_EQ(c.Make(u"l", a.Get(), b.Get(), 0.0, out.Put(), u"fade", u"audio=false"), S_OK);
  EXPECT_TRUE(AudioSamples(out.Get()).empty());
}

TEST_F(TransitionFade, InPlaceModeWritesTheSecondFrame) {
  TransitionConverter c;
  ComPtr<IZTFrame> a = Solid(eZTCC_RGB32, 8, 4, kBlack, 50, 300, 1), b = Solid(eZTCC_RGB32, 8, 4, kWhite, 50, -300, 2);
  const std::vector<uint8_t> white = Bytes(b.Get());
  ASSERT_EQ(c.Make(u"p", a.Get(), b.Get(), 1.0, nullptr, u"fade"), S_OK);
  EXPECT_EQ(Bytes(b.Get()), white);
  EXPECT_EQ(AudioSamples(b.Get()), Samples(50, -300));
  ASSERT_EQ(c.Make(u"p", a.Get(), b.Get(), 0.5, nullptr, u"fade"), S_OK);
  EXPECT_NEAR(Bytes(b.Get())[0], 127.5, 0.5);
  EXPECT_EQ(AudioSamples(b.Get()), Samples(50, 0));
  ASSERT_EQ(c.Make(u"p", a.Get(), b.Get(), 0.0, nullptr, u"fade"), S_OK);
  EXPECT_EQ(Bytes(b.Get()), Bytes(a.Get()));
  EXPECT_EQ(AudioSamples(b.Get()), Samples(50, 300));
}

TEST_F(TransitionFade, FirstFramesOfAnotherSizeOrFormatAreFitted) {
  TransitionConverter c;
  ComPtr<IZTFrame> big = Solid(eZTCC_RGB32, 32, 16, kBlack), yuv = Solid(eZTCC_UYVY, 8, 4, kBlack),
                   b = Solid(eZTCC_RGB32, 8, 4, kWhite);
  for (IZTFrame* a : {big.Get(), yuv.Get()}) {
    ComPtr<IZTFrame> out;
    ASSERT_EQ(c.Make(u"fit", a, b.Get(), 0.5, out.Put(), u"fade"), S_OK);
    EXPECT_EQ(PropsOf(out.Get()).vidProps.fccType, eZTCC_RGB32);
    const std::vector<uint8_t> px = Bytes(out.Get());
    ASSERT_EQ(px.size(), 8u * 4 * 4);
    for (size_t i = 0; i < px.size(); ++i) {
      if (i % 4 != 3) {
        EXPECT_NEAR(px[i], 127.5, 2.0) << i;
      }
    }
  }
}

// The picture loader's double: names asked for, and a red 4x2 picture for names ending in ".png".
struct PictureLoads {
  static std::vector<std::u16string>& Names() {
    static std::vector<std::u16string> names;
    return names;
  }
  static HRESULT Load(const OLECHAR* name, IZTFrame** out, const OLECHAR*) {
    Names().emplace_back(name);
    *out = nullptr;
    const std::u16string n(name);
    if (n.size() < 4 || n.substr(n.size() - 4) != u".png") return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    K_AV_PROPS props{};
    props.vidProps = VideoOf(eZTCC_RGB32, 4, 2);
    return GetCoreFactory()->ZTFrameCreateFromMem(&props, 0, 0, 0, out, BstrText(u"solid_color=0xFF0000FF"));
  }
};

TEST_F(TransitionFade, FadeThroughAPicture) {
  SetTransitionPictureLoader(&PictureLoads::Load);
  TransitionConverter c;
  ComPtr<IZTFrame> a = Solid(eZTCC_RGB32, 8, 4, kBlack), b = Solid(eZTCC_RGB32, 8, 4, kWhite);
  const std::vector<uint8_t> red = Bytes(Solid(eZTCC_RGB32, 8, 4, kRed).Get());
  struct Case {
    const char16_t* transition;
    const char16_t* asked;
  } names[] = {
      {u"fade(pic.png)", u"pic.png"},   {u"Fade('my pic.png')", u"my pic.png"}, {u"fade(\"q.png\")", u"q.png"},
      {u"fade(a(1).png)", u"a(1).png"}, {u"fade(open.png", u"open.png"},        {u"fade(x.png) tail)", u"x.png) tail"},
  };
  for (const Case& k : names) {
    PictureLoads::Names().clear();
    ComPtr<IZTFrame> out;
    // The picture alone at 0.5, converted to the frames' size first.
    ASSERT_EQ(c.Make(u"pf", a.Get(), b.Get(), 0.5, out.Put(), k.transition), S_OK);
    ASSERT_EQ(PictureLoads::Names().size(), 1u) << std::string(k.transition, k.transition + 5);
    EXPECT_EQ(PictureLoads::Names()[0], k.asked);
  }
  // The same string again loads nothing again; the picture shows alone at 0.5, half at 0.25.
  PictureLoads::Names().clear();
  ComPtr<IZTFrame> out;
  ASSERT_EQ(c.Make(u"pf", a.Get(), b.Get(), 0.5, out.Put(), u"fade(pic.png)"), S_OK);
  EXPECT_EQ(Bytes(out.Get()), red);
  ASSERT_EQ(c.Make(u"pf", a.Get(), b.Get(), 0.25, out.Put(), u"fade(pic.png)"), S_OK);
  EXPECT_EQ(PictureLoads::Names().size(), 1u);
  std::vector<uint8_t> px = Bytes(out.Get());
  ASSERT_EQ(px.size(), red.size());
  for (size_t i = 0; i < px.size(); ++i) {
    if (i % 4 == 3) continue;
    EXPECT_NEAR(px[i], red[i] / 2.0, 1.0) << "black under half the picture at " << i;
  }
  // In place below the middle: the fitted first frame under the picture,
  // as with a new frame. Laid down unfitted, a smaller first frame would
  // cover only a corner and leave the second frame showing beside it.
  for (const auto& size : {std::pair{16, 8}, std::pair{4, 2}, std::pair{2, 4}}) {
    ComPtr<IZTFrame> other = Solid(eZTCC_RGB32, size.first, size.second, kBlack),
                     target = Solid(eZTCC_RGB32, 8, 4, kWhite);
    ASSERT_EQ(c.Make(u"pf", other.Get(), target.Get(), 0.25, nullptr, u"fade(pic.png)"), S_OK);
    EXPECT_EQ(Bytes(target.Get()), px) << size.first << "x" << size.second;
  }
  // A picture that does not load gives the plain fade.
  ASSERT_EQ(c.Make(u"pf", a.Get(), b.Get(), 0.5, out.Put(), u"fade(missing.bmp)"), S_OK);
  EXPECT_NEAR(Bytes(out.Get())[0], 127.5, 0.5);
  // A blank before the parenthesis names a transform.
  EXPECT_EQ(c.Make(u"pf", a.Get(), b.Get(), 0.5, out.Put(), u"fade (pic.png)"), E_INVALIDARG);
  SetTransitionPictureLoader(nullptr);
}

TEST_F(TransitionFade, PictureFilesThroughTheCoreModule) {
  SetTransitionPictureLoader(nullptr);
  const ScratchDir dir("zt-fade-");
  ASSERT_TRUE(dir.Made());
  const std::string path = dir / "picture";
  // A 4x2 24-bit picture, blue, written without the loader's own code.
  std::vector<uint8_t> pixels;
  for (int i = 0; i < 8; ++i) pixels.insert(pixels.end(), {255, 0, 0});
  const std::vector<uint8_t> file = picture_files::Bmp(4, 2, 24, false, pixels);
  ASSERT_TRUE(std::ofstream(path, std::ios::binary)
                  .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size())));
  TransitionConverter c;
  ComPtr<IZTFrame> a = Solid(eZTCC_RGB32, 8, 4, kBlack), b = Solid(eZTCC_RGB32, 8, 4, kWhite);
  ComPtr<IZTFrame> out;
  const std::u16string quoted = u"fade('" + Utf8ToUtf16(path.c_str()) + u"')";
  ASSERT_EQ(c.Make(u"file", a.Get(), b.Get(), 0.5, out.Put(), quoted.c_str()), S_OK);
  const std::vector<uint8_t> px = Bytes(out.Get());
  ASSERT_EQ(px.size(), 8u * 4 * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    EXPECT_EQ(px[i], 255) << i;
    EXPECT_EQ(px[i + 1], 0) << i;
    EXPECT_EQ(px[i + 2], 0) << i;
  }
  std::remove(path.c_str());
  // What is not a regular file loads nothing: the plain fade.
  const std::u16string folder = u"fade(" + Utf8ToUtf16(dir.Path()) + u")";
  ASSERT_EQ(c.Make(u"file", a.Get(), b.Get(), 0.5, out.Put(), folder.c_str()), S_OK);
  EXPECT_NEAR(Bytes(out.Get())[0], 127.5, 0.5);
}

TEST_F(TransitionFade, AudioGainsStayFinite) {
  EXPECT_EQ(CrossFadeGainDb(1.0), 0.0);
  EXPECT_NEAR(CrossFadeGainDb(0.5), -6.0206, 1e-3);
  for (double silent : {0.0, -0.4, std::nan("")}) EXPECT_EQ(CrossFadeGainDb(silent), -INFINITY);
  EXPECT_EQ(CrossFadeGainDb(3.0), 0.0);
  TransitionConverter c;
  ComPtr<IZTFrame> a = Solid(eZTCC_RGB32, 4, 2, kBlack, 1000, 10000), b = Solid(eZTCC_RGB32, 4, 2, kWhite, 1000, -6000);
  struct Case {
    const char16_t* props;
    int16_t first, last;  // expected first and last samples (within 2)
  } cases[] = {
      {u"", 2000, 2000},
      {u"audio_pos=1", -6000, -6000},  // the first frame silent
      {u"audio_pos=0", 10000, 10000},
      {u"audio_pos=0.5 step=0.2", 2000, -1200},
      {u"audio_pos=0.9 step=0.5", -4400, -6000},  // a + s past 1: the end gain is silence
      {u"audio_pos=-3", 10000, 10000},
  };
  for (const Case& k : cases) {
    ComPtr<IZTFrame> out;
    ASSERT_EQ(c.Make(u"au", a.Get(), b.Get(), 0.5, out.Put(), u"fade", k.props), S_OK);
    const std::vector<int16_t> s = AudioSamples(out.Get());
    ASSERT_EQ(s.size(), 2000u);
    EXPECT_NEAR(s.front(), k.first, 2) << std::string(k.props, k.props + std::char_traits<char16_t>::length(k.props));
    EXPECT_NEAR(s.back(), k.last, 20);
  }
}

// Sounds of two rates: the first frame's sound, brought to the second's
// rate, is cross-faded in along the gain ramp. Channel 0 carries sines,
// channel 1 constant levels; the first sound runs on from frame to frame
// of the line, and every sample away from a frame's first and last 64 is
// the mix of the two known sounds within 2% of full scale. The output
// keeps the second frame's rate and length; position 0 gives the first
// frame's sound and 1 the second's.
TEST_F(TransitionFade, SoundsOfTwoRatesAreCrossFaded) {
  struct Rates {
    int32_t first, second;
  } const pairs[] = {{44100, 48000}, {48000, 44100}, {32000, 96000}};
  constexpr double kPi = 3.14159265358979323846;
  constexpr int kFrames = 6, kEdge = 64;
  constexpr double kTolerance = 0.02 * 32768;
  // Channel 0 a sine (frequency, amplitude), channel 1 a level.
  auto sound = [&](double hz, double amplitude, int16_t level, int32_t rate, int32_t start, int32_t count) {
    std::vector<int16_t> v(static_cast<size_t>(count) * 2);
    for (int32_t i = 0; i < count; ++i) {
      v[2 * i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * kPi * hz * (start + i) / rate)));
      v[2 * i + 1] = level;
    }
    return v;
  };
  for (const Rates& r : pairs) {
    const std::string label = std::to_string(r.first) + " into " + std::to_string(r.second);
    const int32_t n1 = r.first / 25, n2 = r.second / 25;
    TransitionConverter c;
    const double step = 0.15;
    for (int k = 0; k < kFrames; ++k) {
      const double p = 0.1 + step * k;
      const std::vector<int16_t> s1 = sound(440, 16000, 8000, r.first, k * n1, n1);
      const std::vector<int16_t> s2 = sound(1000, 12000, -4000, r.second, k * n2, n2);
      ComPtr<IZTFrame> a = Make(VideoOf(eZTCC_RGB32, 4, 2), nullptr, AudioOf(2, 16, r.first), n1, s1.data());
      ComPtr<IZTFrame> b = Make(VideoOf(eZTCC_RGB32, 4, 2), nullptr, AudioOf(2, 16, r.second), n2, s2.data());
      const bool inPlace = k % 2 == 1;
      ComPtr<IZTFrame> made;
      ASSERT_EQ(c.Make(u"sound", a.Get(), b.Get(), p, inPlace ? nullptr : made.Put(), u"fade", u"step=0.15"), S_OK);
      IZTFrame* out = inPlace ? b.Get() : made.Get();
      int32_t samples = 0;
      EXPECT_EQ(PropsOf(out, &samples).audProps.nSamplesPerSec, r.second) << label;
      ASSERT_EQ(samples, n2) << label;
      const std::vector<int16_t> got = AudioSamples(out);
      ASSERT_EQ(got.size(), static_cast<size_t>(n2) * 2) << label;
      double worst = 0;
      int32_t worstAt = -1;
      for (int32_t i = kEdge; i < n2 - kEdge; ++i) {
        // The first sound's weight falls from 1 - p to 1 - p - step across the frame.
        const double w = std::max(0.0, (1.0 - p) - step * i / n2);
        const double t = static_cast<double>(k * n2 + i) / r.second;
        const double first[] = {16000 * std::sin(2 * kPi * 440 * t), 8000.0};
        for (int ch = 0; ch < 2; ++ch) {
          const double expected = s2[2 * i + ch] * (1.0 - w) + first[ch] * w;
          const double error = std::fabs(got[2 * i + ch] - expected);
          if (error > worst) worst = error, worstAt = i * 2 + ch;
        }
      }
      EXPECT_LE(worst, kTolerance) << label << " frame " << k << " at " << worstAt / 2 << " channel " << worstAt % 2;
    }
    // The ends: the first frame's sound in its own rate, or the second's.
    const std::vector<int16_t> s1 = sound(440, 16000, 8000, r.first, 0, n1);
    const std::vector<int16_t> s2 = sound(1000, 12000, -4000, r.second, 0, n2);
    ComPtr<IZTFrame> a = Make(VideoOf(eZTCC_RGB32, 4, 2), nullptr, AudioOf(2, 16, r.first), n1, s1.data());
    ComPtr<IZTFrame> b = Make(VideoOf(eZTCC_RGB32, 4, 2), nullptr, AudioOf(2, 16, r.second), n2, s2.data());
    for (const double p : {0.0, 1.0}) {
      ComPtr<IZTFrame> out;
      ASSERT_EQ(c.Make(u"ends", a.Get(), b.Get(), p, out.Put(), u"fade"), S_OK);
      EXPECT_EQ(PropsOf(out.Get()).audProps.nSamplesPerSec, p == 0.0 ? r.first : r.second) << label;
      EXPECT_EQ(AudioSamples(out.Get()), p == 0.0 ? s1 : s2) << label;
    }
  }
}

// A continuous tone as the first frames, faded at "audio_pos=0.5" into
// silent frames of another rate: the output is half the tone at the
// output's rate, sample for sample, at the frames' boundaries as well as
// inside them (the stream's own first samples aside). Every pair of 32,
// 44.1, 48 and 96 kHz, both ways.
TEST_F(TransitionFade, AFadedToneAcrossTwoRatesIsSeamlessAtTheFramesBoundaries) {
  constexpr double kPi = 3.14159265358979323846;
  constexpr double kHz = 997, kAmplitude = 16000;
  constexpr int kFrames = 8, kStart = 64;
  constexpr double kTolerance = 0.013 * 32768;
  const int32_t rates[] = {32000, 44100, 48000, 96000};
  for (const int32_t r1 : rates) {
    for (const int32_t r2 : rates) {
      if (r1 == r2) continue;
      const std::string label = std::to_string(r1) + " into " + std::to_string(r2);
      const int32_t n1 = r1 / 25, n2 = r2 / 25;
      TransitionConverter c;
      double worst = 0;
      int64_t worstAt = -1;
      for (int k = 0; k < kFrames; ++k) {
        std::vector<int16_t> tone(static_cast<size_t>(n1) * 2);
        for (int32_t i = 0; i < n1; ++i)
          tone[2 * i] = tone[2 * i + 1] =
              static_cast<int16_t>(std::lround(kAmplitude * std::sin(2 * kPi * kHz * (k * n1 + i) / r1)));
        const std::vector<int16_t> silence(static_cast<size_t>(n2) * 2, 0);
        ComPtr<IZTFrame> a = Make(VideoOf(eZTCC_RGB32, 4, 2), nullptr, AudioOf(2, 16, r1), n1, tone.data());
        ComPtr<IZTFrame> b = Make(VideoOf(eZTCC_RGB32, 4, 2), nullptr, AudioOf(2, 16, r2), n2, silence.data());
        ComPtr<IZTFrame> out;
        ASSERT_EQ(c.Make(u"tone", a.Get(), b.Get(), 0.1 + 0.1 * k, out.Put(), u"fade", u"audio_pos=0.5"), S_OK);
        const std::vector<int16_t> got = AudioSamples(out.Get());
        ASSERT_EQ(got.size(), static_cast<size_t>(n2) * 2) << label;
        for (int32_t i = k == 0 ? kStart : 0; i < n2; ++i) {
          const double want = 0.5 * kAmplitude * std::sin(2 * kPi * kHz * (k * n2 + i) / r2);
          for (int ch = 0; ch < 2; ++ch) {
            const double error = std::fabs(got[2 * i + ch] - want);
            if (error > worst) worst = error, worstAt = int64_t(k) * n2 + i;
          }
        }
      }
      EXPECT_LE(worst, kTolerance) << label << ": " << worst / 32768 << " of full scale at sample " << worstAt % n2
                                   << " of frame " << worstAt / n2;
    }
  }
}

}  // namespace
