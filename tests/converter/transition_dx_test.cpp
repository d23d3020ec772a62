// Transitions through image transforms: the strings' grammar and parameter
// types as the recording transform receives them, the priming of each
// force-update mode, malformed strings, the built-in transforms on real
// frames, new surfaces for new sizes, bottom-up frames, no DirectDraw, and
// the asynchronous hand-off, and pictures copied out into v210.
#include <random>

#include "converter/transition_string.h"
#include "device_stand_ins/ddraw/ddraw_testing.h"
#include "platform/loader/loader.h"
#include "support/v210_checks.h"
#include "transition_test_support.h"

namespace {

struct TransitionDx : TransitionTestBase {
  void SetUp() override {
    TransitionTestBase::SetUp();
    a = Solid(eZTCC_RGB32, 8, 4, 0xFF000000u);
    b = Solid(eZTCC_RGB32, 8, 4, 0xFFFFFFFFu);
  }
  ComPtr<IZTFrame> a, b;
};

std::u16string RecorderClassText() {
  OLECHAR text[kGuidTextLength + 1];
  StringFromGUID2(CLSID_RecordingTransform, text, kGuidTextLength + 1);
  return text;
}

using Items = std::vector<std::pair<std::u16string, std::u16string>>;

TEST_F(TransitionDx, StringsReachTheTransformAsTheGrammarSays) {
  RecorderRegistration recorder;
  const std::u16string clsidString = u"clsid=" + RecorderClassText() + u" a=1";
  struct Case {
    std::u16string transition;
    Items bag;   // name, "type:text", in the recorder's reading order
    Items puts;  // in the string's order, all as text
  } cases[] = {
      {u"Barn(orientation=vertical motion=out)",
       {{u"orientation", u"BSTR:vertical"}, {u"motion", u"BSTR:out"}},
       {{u"orientation", u"BSTR:vertical"}, {u"motion", u"BSTR:out"}}},
      {u"dxname=Wheel spokes=6",
       {{u"dxname", u"BSTR:Wheel"}, {u"spokes", u"I4:6"}},
       {{u"dxname", u"BSTR:Wheel"}, {u"spokes", u"BSTR:6"}}},
      {clsidString,
       {{u"clsid", u"BSTR:" + RecorderClassText()}, {u"a", u"I4:1"}},
       {{u"clsid", u"BSTR:" + RecorderClassText()}, {u"a", u"BSTR:1"}}},
      {u"ZtTest.Recorder(x=0.5)", {{u"x", u"R8:0.5"}}, {{u"x", u"BSTR:0.5"}}},
      {u"ZtTest.Recorder(a=0x1F b=10 c=010 d=0.25 e=-1 f=1e3)",
       {{u"a", u"I4:31"},
        {u"b", u"I4:10"},
        {u"c", u"I4:8"},
        {u"d", u"R8:0.25"},
        {u"e", u"BSTR:-1"},
        {u"f", u"BSTR:1e3"}},
       {{u"a", u"BSTR:0x1F"},
        {u"b", u"BSTR:10"},
        {u"c", u"BSTR:010"},
        {u"d", u"BSTR:0.25"},
        {u"e", u"BSTR:-1"},
        {u"f", u"BSTR:1e3"}}},
      {u"ZtTest.Recorder", {}, {}},
  };
  for (const Case& k : cases) {
    TransitionConverter c;
    Recorded().Clear();
    ComPtr<IZTFrame> out;
    ASSERT_EQ(c.Make(u"dx", a.Get(), b.Get(), 0.5, out.Put(), k.transition.c_str()), S_OK)
        << std::string(k.transition.begin(), k.transition.end());
    std::lock_guard<std::mutex> g(Recorded().lock);
    EXPECT_EQ(Recorded().created, 1);
    EXPECT_EQ(Recorded().setups, 1);
    EXPECT_EQ(Recorded().bag, k.bag) << std::string(k.transition.begin(), k.transition.end());
    EXPECT_EQ(Recorded().puts, k.puts) << std::string(k.transition.begin(), k.transition.end());
    // The recorder's output is the second frame, copied back through the surfaces.
    EXPECT_EQ(Bytes(out.Get()), Bytes(b.Get()));
  }
}

TEST_F(TransitionDx, EachModePrimesItsOwnWay) {
  RecorderRegistration recorder;
  struct Case {
    const char16_t* transition;
    std::vector<double> positions;
    std::vector<float> executed;
  } cases[] = {
      // Mode 2: 1.0 and 0.0 before every execution.
      {u"Barn(orientation=vertical motion=out)", {0.25, 0.5}, {1, 0, 0.25f, 1, 0, 0.5f}},
      // Mode 1: only before a repeated position.
      {u"Pixelate(p=1)", {0.25, 0.25, 0.5}, {0.25f, 1, 0, 0.25f, 0.5f}},
      // Mode 0 (Wheel), and a position outside 0..1 driven at its end... of the open range.
      {u"dxname=Wheel spokes=6", {0.5, 0.5}, {0.5f, 0.5f}},
      // force_update=0 switches the priming off even for Barn; force_update=2 on for any name.
      {u"Barn(force_update=0)", {0.5, 0.6}, {0.5f, 0.6f}},
      {u"ZtTest.Recorder(force_update=2)", {0.5}, {1, 0, 0.5f}},
  };
  for (const Case& k : cases) {
    TransitionConverter c;
    Recorded().Clear();
    for (double p : k.positions) {
      ComPtr<IZTFrame> out;
      ASSERT_EQ(c.Make(u"m", a.Get(), b.Get(), p, out.Put(), k.transition), S_OK);
    }
    std::lock_guard<std::mutex> g(Recorded().lock);
    EXPECT_EQ(Recorded().executed, k.executed) << std::string(k.transition, k.transition + 8);
  }
  // The force-update names, without regard to case.
  EXPECT_EQ(ForceUpdateModeOfName(u"ZIGZAG"), 2);
  EXPECT_EQ(ForceUpdateModeOfName(u"randombars"), 1);
  EXPECT_EQ(ForceUpdateModeOfName(u"wheel"), 0);
}

TEST_F(TransitionDx, MalformedStringsFailCleanlyAndTheLineGoesOn) {
  RecorderRegistration recorder;
  const std::u16string unregistered = u"{01234567-89AB-CDEF-0123-456789ABCDEF}";
  struct Case {
    std::u16string transition;
    HRESULT expected;
  } cases[] = {
      {u"(x=1)", E_INVALIDARG},               // empty name
      {u"dxname=", E_INVALIDARG},             // no value
      {u"a=1 b=2", E_INVALIDARG},             // neither "dxname" nor "clsid"
      {u"Barn(orientation='vertical", S_OK},  // unbalanced quote inside the parameters
      {u"'Barn(x=1)", E_INVALIDARG},          // the parenthesis quoted: a list without a name
      {u"Barn(orientation=vertical", S_OK},   // no closing parenthesis: the rest
      {u"Barn)x(", E_INVALIDARG},             // name "Barn)x"
      {u"NoSuchTransition", E_INVALIDARG},
      {u"ZtTest.Recorder (x=0.5)", E_INVALIDARG},  // the blank stays in the ProgID
      {u"{0123-not-a-guid}", E_INVALIDARG},
      {unregistered, REGDB_E_CLASSNOTREG},  // well formed, no such class
      {u"clsid=" + unregistered, REGDB_E_CLASSNOTREG},
  };
  TransitionConverter c;
  const std::vector<uint8_t> before = Bytes(b.Get());
  for (const Case& k : cases) {
    IZTFrame* out = nullptr;
    EXPECT_EQ(c.Make(u"bad", a.Get(), b.Get(), 0.5, &out, k.transition.c_str()), k.expected)
        << std::string(k.transition.begin(), k.transition.end());
    if (SUCCEEDED(k.expected)) {
      ASSERT_NE(out, nullptr);
      out->Release();
    } else {
      EXPECT_EQ(out, nullptr);
    }
    EXPECT_EQ(Bytes(b.Get()), before);
    // The next good string on that line, and another line, succeed.
    ComPtr<IZTFrame> good;
    EXPECT_EQ(c.Make(u"bad", a.Get(), b.Get(), 0.5, good.Put(), u"ZtTest.Recorder"), S_OK);
    EXPECT_EQ(c.Make(u"other", a.Get(), b.Get(), 0.5, good.Put(), u"dxname=Wheel"), S_OK);
  }
  // A frame whose format claims more picture than it has is refused, not over-read.
  ComPtr<IZTFrame> liar = Solid(eZTCC_RGB32, 8, 4, 0xFF000000u);
  K_AV_PROPS big = PropsOf(liar.Get());
  big.vidProps = VideoOf(eZTCC_RGB32, 64, 64);
  liar->ZTAVPropsSet(&big, nullptr);
  ComPtr<IZTFrame> refused;
  EXPECT_EQ(c.Make(u"bad", liar.Get(), Solid(eZTCC_RGB32, 64, 64, 0u).Get(), 0.5, refused.Put(), u"Slide"),
            E_INVALIDARG);
  // Null frames and the callback marker without a frame behind it.
  ComPtr<IZTFrame> out;
  EXPECT_EQ(c.Make(u"bad", nullptr, b.Get(), 0.5, out.Put(), u"fade"), E_POINTER);
  EXPECT_EQ(c.Make(u"bad", a.Get(), nullptr, 0.5, nullptr, u"fade"), E_POINTER);
  EXPECT_EQ(c.Make(u"bad", a.Get(), b.Get(), 0.5, out.Put(), u"fade", u"_ASYNC_CALL_"), S_OK);
}

TEST_F(TransitionDx, ParameterTexts) {
  struct Case {
    const char16_t* text;
    bool hex, digits, number;
  } cases[] = {
      {u"0x1F", true, false, false}, {u"0xx", true, false, false},   {u"10", false, true, true},
      {u"0.25", false, false, true}, {u"-1", false, false, false},   {u"1e3", false, false, false},
      {u"", false, false, false},    {u"0X1F", false, false, false},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(IsHexNumberText(k.text), k.hex);
    EXPECT_EQ(IsAllDigits(k.text), k.digits);
    EXPECT_EQ(IsNumberText(k.text), k.number);
  }
  EXPECT_FALSE(IsHexNumberText(nullptr) || IsAllDigits(nullptr) || IsNumberText(nullptr));
  const DxTransitionParams p = SplitDxTransitionString(u"N'(a)'(k='v w)' z=1) tail");
  EXPECT_EQ(p.name, u"N'(a)'");
  EXPECT_EQ(p.items, (Items{{u"k", u"v w)"}, {u"z", u"1"}}));
}

TEST_F(TransitionDx, BuiltInTransformsOnFrames) {
  TransitionConverter c;
  struct Case {
    const char16_t* transition;
    eZTCC fcc;
  } cases[] = {{u"Barn", eZTCC_RGB32}, {u"Slide", eZTCC_RGB32}, {u"Wheel", eZTCC_UYVY}, {u"Pixelate", eZTCC_UYVY}};
  for (const Case& k : cases) {
    ComPtr<IZTFrame> x = Solid(k.fcc, 32, 16, 0xFF000000u), y = Solid(k.fcc, 32, 16, 0xFFFFFFFFu);
    const std::vector<uint8_t> black = Bytes(x.Get()), white = Bytes(y.Get());
    for (double p : {0.001, 0.999}) {
      ComPtr<IZTFrame> out;
      ASSERT_EQ(c.Make(u"b", x.Get(), y.Get(), p, out.Put(), k.transition), S_OK);
      EXPECT_EQ(PropsOf(out.Get()).vidProps.fccType, k.fcc);
      // Nearly the first at the start and nearly the second at the end.
      const std::vector<uint8_t> px = Bytes(out.Get());
      size_t white_bytes = 0, differing = 0;
      for (size_t i = 0; i < px.size(); ++i) {
        if (black[i] == white[i]) continue;  // 4:2:2 chroma
        ++differing;
        white_bytes += px[i] == white[i];
      }
      if (p < 0.5) {
        EXPECT_LT(white_bytes, differing / 10) << std::string(k.transition, k.transition + 4);
      } else {
        EXPECT_GT(white_bytes, differing * 9 / 10) << std::string(k.transition, k.transition + 4);
      }
    }
    // Barn at 0.5: the middle half of the columns shows the second frame.
    if (k.transition[0] == u'B') {
      ComPtr<IZTFrame> out;
      ASSERT_EQ(c.Make(u"b", x.Get(), y.Get(), 0.5, out.Put(), k.transition), S_OK);
      const std::vector<uint8_t> px = Bytes(out.Get());
      for (int32_t col = 0; col < 32; ++col) EXPECT_EQ(px[col * 4], col >= 8 && col < 24 ? 255 : 0) << col;
    }
  }
  for (const auto& s : ddraw_test::Snapshot().surfaces) EXPECT_TRUE(s.guardsIntact);
}

TEST_F(TransitionDx, NewSizesGetNewSurfacesAndBottomUpFramesTheirHeight) {
  RecorderRegistration recorder;
  TransitionConverter c;
  ddraw_test::ResetCounters();
  ComPtr<IZTFrame> out;
  ASSERT_EQ(c.Make(u"s", a.Get(), b.Get(), 0.25, out.Put(), u"ZtTest.Recorder"), S_OK);
  ASSERT_EQ(c.Make(u"s", a.Get(), b.Get(), 0.5, out.Put(), u"ZtTest.Recorder"), S_OK);
  EXPECT_EQ(ddraw_test::Snapshot().surfacesCreated, 3);
  EXPECT_EQ(Recorded().created, 1);
  // A bottom-up frame (positive height) of another size: three new surfaces of its height, a new transform.
  K_VID_PROPS up = VideoOf(eZTCC_RGB32, 6, 3);
  up.nHeight = 3;
  std::vector<uint32_t> pixels(18, 0xFF000000u);
  for (int x = 0; x < 6; ++x) pixels[x] = 0xFFFFFFFFu;  // the bottom row, stored first
  ComPtr<IZTFrame> b2 = Make(up, nullptr, K_AUD_PROPS{}, 0, nullptr, pixels.data());
  ComPtr<IZTFrame> a2 = Make(up);
  ASSERT_EQ(c.Make(u"s", a2.Get(), b2.Get(), 0.75, out.Put(), u"ZtTest.Recorder"), S_OK);
  const ddraw_test::Record r = ddraw_test::Snapshot();
  EXPECT_EQ(r.surfacesCreated, 6);
  EXPECT_EQ(Recorded().created, 2);
  int at_height = 0;
  for (const auto& s : r.surfaces) at_height += s.height == 3 && s.width == 6;
  EXPECT_EQ(at_height, 3);
  EXPECT_EQ(r.locks, r.unlocks);
  // The picture comes back in its own orientation.
  EXPECT_EQ(PropsOf(out.Get()).vidProps.nHeight, 3);
  EXPECT_EQ(Bytes(out.Get()), Bytes(b2.Get()));
}

TEST_F(TransitionDx, WithoutDirectDrawEveryTransformFails) {
  for (bool hideModule : {true, false}) {
    TransitionConverter c;
    if (hideModule) {
      LoaderHideModule(u"DDRAW.DLL", true);
    } else {
      LoaderHideEntry("DirectDrawCreate", true);
    }
    ComPtr<IZTFrame> out;
    for (const char16_t* t : {u"Barn", u"dxname=Wheel", u"Pixelate(maxsquare=4)"})
      EXPECT_EQ(c.Make(u"nd", a.Get(), b.Get(), 0.5, out.Put(), t), E_ABORT);
    EXPECT_EQ(c.Make(u"nd", a.Get(), b.Get(), 0.5, out.Put(), u"fade"), S_OK);
    LoaderHideModule(u"DDRAW.DLL", false);
    LoaderHideEntry("DirectDrawCreate", false);
    EXPECT_EQ(c.Make(u"nd", a.Get(), b.Get(), 0.5, out.Put(), u"Barn"), S_OK);
  }
  // Faults of DirectDraw's calls reach the caller unchanged; the next frame tries again.
  TransitionConverter c;
  ddraw_test::Faults f;
  f.failCooperativeLevel = 1;
  ddraw_test::SetFaults(f);
  ComPtr<IZTFrame> out;
  EXPECT_EQ(c.Make(u"f", a.Get(), b.Get(), 0.5, out.Put(), u"Slide"), DDERR_GENERIC);
  f = {};
  f.failCreateSurface = 1;
  ddraw_test::SetFaults(f);
  EXPECT_EQ(c.Make(u"f", a.Get(), b.Get(), 0.5, out.Put(), u"Slide"), DDERR_OUTOFMEMORY);
  f = {};
  f.failLock = 1;
  ddraw_test::SetFaults(f);
  EXPECT_EQ(c.Make(u"f", a.Get(), b.Get(), 0.5, out.Put(), u"Slide"), DDERR_SURFACEBUSY);
  ddraw_test::SetFaults({});
  EXPECT_EQ(c.Make(u"f", a.Get(), b.Get(), 0.5, out.Put(), u"Slide"), S_OK);
}

// Every name of the table is a transform that draws on frames, with its
// parameters from the string: half way the picture is neither frame, and a
// parameter changes it.
TEST_F(TransitionDx, EveryTableNameDrawsOnFrames) {
  ComPtr<IZTFrame> black = Solid(eZTCC_RGB32, 24, 12, 0xFF000000u), white = Solid(eZTCC_RGB32, 24, 12, 0xFFFFFFFFu);
  struct Case {
    const char16_t* plain;
    const char16_t* withParams;  // null: the transform has no parameters
  } cases[] = {
      {u"barn", u"barn(orientation=horizontal motion=in)"},
      {u"blinds", u"blinds(bands=3 direction=left)"},
      {u"inset", nullptr},
      {u"gradientwipe", u"gradientwipe(gradientsize=0.5 wipestyle=1 motion=reverse)"},
      {u"radialwipe", u"radialwipe(wipestyle=radial)"},
      {u"slide", nullptr},
      {u"spiral", u"dxname=spiral gridsizex=4 gridsizey=3"},
      {u"stretch", u"stretch(stretchstyle=hide)"},
      {u"zigzag", u"zigzag(gridsizex=5 gridsizey=3)"},
      {u"pixelate", nullptr},
      {u"randombars", u"randombars(orientation=vertical)"},
      {u"strips", u"strips(motion=rightup)"},
  };
  const std::vector<uint8_t> allBlack = Bytes(black.Get()), allWhite = Bytes(white.Get());
  for (const Case& k : cases) {
    const std::string name(k.plain, k.plain + std::char_traits<char16_t>::length(k.plain));
    TransitionConverter c;
    ComPtr<IZTFrame> out;
    ASSERT_EQ(c.Make(u"each", black.Get(), white.Get(), 0.5, out.Put(), k.plain), S_OK) << name;
    const std::vector<uint8_t> plain = Bytes(out.Get());
    // Pixelate's squares of one colour are that colour.
    if (name != "pixelate") {
      EXPECT_NE(plain, allBlack) << name;
      EXPECT_NE(plain, allWhite) << name;
    }
    if (!k.withParams) continue;
    ComPtr<IZTFrame> other;
    ASSERT_EQ(c.Make(u"each", black.Get(), white.Get(), 0.5, other.Put(), k.withParams), S_OK) << name;
    EXPECT_NE(Bytes(other.Get()), plain) << name;
  }
}

// The first frame is fitted to the second's size only: of one size and two
// pixel formats, position 0 copies it in its own format, while the mixes
// and the in-place overlay, which convert a format themselves, give what a
// first frame already in the second's format gives. Of another size it is
// still fitted, format and all.
TEST_F(TransitionDx, FirstFrameIsFittedBySizeAlone) {
  // The transform surfaces come back into packed pictures only.
  const struct {
    eZTCC first, second;
    std::vector<const char16_t*> transitions;
  } pairs[] = {{eZTCC_RGB32, eZTCC_UYVY, {u"fade", u"Barn"}},
               {eZTCC_UYVY, eZTCC_NV12, {u"fade"}},
               {eZTCC_RGB24, eZTCC_I420, {u"fade"}}};
  for (const auto& pair : pairs) {
    ComPtr<IZTFrame> first = Solid(pair.first, 64, 16, 0xFF2080C0u), second = Solid(pair.second, 64, 16, 0xFFFFFFFFu);
    ASSERT_TRUE(first && second);
    K_AV_PROPS into{};
    into.vidProps = PropsOf(second.Get()).vidProps;
    ComPtr<IZTFrame> converted;
    ASSERT_EQ(first->ZTConvert(&into, converted.Put(), 0, nullptr, nullptr), S_OK);
    for (const char16_t* transition : pair.transitions) {
      SCOPED_TRACE(::testing::Message() << std::hex << pair.first << " to " << pair.second << " by "
                                        << (transition[0] == u'f' ? "fade" : "Barn"));
      TransitionConverter c;
      ComPtr<IZTFrame> out;
      ASSERT_EQ(c.Make(u"f", first.Get(), second.Get(), 0.0, out.Put(), transition), S_OK);
      EXPECT_EQ(PropsOf(out.Get()).vidProps.fccType, pair.first);
      EXPECT_EQ(Bytes(out.Get()), Bytes(first.Get()));
      for (double p : {0.25, 0.5, 1.0}) {
        ComPtr<IZTFrame> mixed, reference;
        ASSERT_EQ(c.Make(u"f", first.Get(), second.Get(), p, mixed.Put(), transition), S_OK) << p;
        ASSERT_EQ(c.Make(u"f", converted.Get(), second.Get(), p, reference.Put(), transition), S_OK) << p;
        EXPECT_EQ(PropsOf(mixed.Get()).vidProps.fccType, pair.second) << p;
        EXPECT_EQ(Bytes(mixed.Get()), Bytes(reference.Get())) << p;
      }
      ComPtr<IZTFrame> inPlace = Solid(pair.second, 64, 16, 0xFFFFFFFFu);
      ASSERT_EQ(c.Make(u"f", first.Get(), inPlace.Get(), 0.0, nullptr, transition), S_OK);
      EXPECT_EQ(PropsOf(inPlace.Get()).vidProps.fccType, pair.second);
      EXPECT_EQ(Bytes(inPlace.Get()), Bytes(converted.Get()));
      // Of another size: fitted to the second's record.
      ComPtr<IZTFrame> small = Solid(pair.first, 32, 8, 0xFF2080C0u);
      ASSERT_EQ(c.Make(u"f", small.Get(), second.Get(), 0.0, out.Put(), transition), S_OK);
      const K_VID_PROPS fitted = PropsOf(out.Get()).vidProps;
      EXPECT_EQ(fitted.fccType, pair.second);
      EXPECT_EQ(fitted.nWidth, 64);
      EXPECT_EQ(Bytes(out.Get()), Bytes(converted.Get()));
    }
  }
}

// Random pictures: v210 words of random 10-bit samples, RGB32 of random
// colours at full alpha.
std::vector<uint8_t> RandomPicture(eZTCC fcc, int32_t width, int32_t height, std::mt19937& rng) {
  const K_VID_PROPS v = VideoOf(fcc, width, height);
  std::vector<uint8_t> bytes(static_cast<size_t>(v.nRowBytes) * height);
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    uint32_t word = rng();
    word = fcc == eZTCC_v210 ? word & 0x3FFFFFFFu : word | 0xFF000000u;
    std::memcpy(&bytes[i], &word, 4);
  }
  return bytes;
}

// The 8-bit UYVY a v210 picture holds (each sample's two low bits dropped),
// from the reference decoder.
std::vector<uint8_t> UyvyOfV210(const std::vector<uint8_t>& v210, int32_t width, int32_t height) {
  v210_reference::Planes planes;
  EXPECT_TRUE(v210_reference::Decode(v210.data(), RowBytesOfFourCC(eZTCC_v210, width), width, height, &planes));
  const int32_t step = RowBytesOfFourCC(eZTCC_UYVY, width);
  std::vector<uint8_t> uyvy(static_cast<size_t>(step) * height);
  for (int32_t r = 0; r < height; ++r)
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* px = &uyvy[static_cast<size_t>(r) * step + x * 2];
      px[1] = static_cast<uint8_t>(planes.Y(x, r) >> 2);
      px[0] = static_cast<uint8_t>((x % 2 ? planes.Cr(x / 2, r) : planes.Cb(x / 2, r)) >> 2);
    }
  return uyvy;
}

// Into a v210 frame the transformed picture arrives as it arrives in UYVY
// (the same transform on the same surfaces), packed as the reference
// encoder packs it: into a new frame, in place and on the asynchronous
// road, at widths that are and are not multiples of 6 and 48, odd ones
// too (whose last, unpaired pixel 4:2:2 does not convert). The UYVY second
// frame holds exactly the samples the v210 one gives its surface.
TEST_F(TransitionDx, TransformsIntoV210GiveTheTransformedPicture) {
  const char16_t* const transforms[] = {u"barn",   u"blinds",  u"inset",      u"gradientwipe", u"radialwipe", u"slide",
                                        u"spiral", u"stretch", u"randombars", u"zigzag",       u"strips",     u"wheel"};
  std::mt19937 rng(79);
  int checked = 0;
  for (const int32_t width : {2, 4, 6, 7, 8, 13, 14, 46, 47, 48, 50, 94, 100}) {
    const int32_t height = 5;
    const std::vector<uint8_t> second = RandomPicture(eZTCC_v210, width, height, rng);
    const std::vector<uint8_t> secondUyvy = UyvyOfV210(second, width, height);
    const int32_t v210Step = RowBytesOfFourCC(eZTCC_v210, width), uyvyStep = RowBytesOfFourCC(eZTCC_UYVY, width);
    for (const eZTCC firstFcc : {eZTCC_RGB32, eZTCC_v210}) {
      const std::vector<uint8_t> firstPixels = RandomPicture(firstFcc, width, height, rng);
      ComPtr<IZTFrame> first =
          Make(VideoOf(firstFcc, width, height), nullptr, K_AUD_PROPS{}, 0, nullptr, firstPixels.data());
      ComPtr<IZTFrame> toV210 =
          Make(VideoOf(eZTCC_v210, width, height), nullptr, K_AUD_PROPS{}, 0, nullptr, second.data());
      ComPtr<IZTFrame> toUyvy =
          Make(VideoOf(eZTCC_UYVY, width, height), nullptr, K_AUD_PROPS{}, 0, nullptr, secondUyvy.data());
      for (const char16_t* name : transforms) {
        const std::string label = std::string(name, name + std::char_traits<char16_t>::length(name)) + " width " +
                                  std::to_string(width) + (firstFcc == eZTCC_v210 ? " from v210" : " from RGB32");
        TransitionConverter c;
        for (const double p : {0.3, 0.7}) {
          ComPtr<IZTFrame> viaUyvy, made, async;
          ASSERT_EQ(c.Make(u"u", first.Get(), toUyvy.Get(), p, viaUyvy.Put(), name), S_OK) << label;
          ASSERT_EQ(c.Make(u"v", first.Get(), toV210.Get(), p, made.Put(), name), S_OK) << label;
          ASSERT_EQ(PropsOf(made.Get()).vidProps.fccType, eZTCC_v210) << label;
          const uint8_t* expected = VideoOfFrame(viaUyvy.Get());
          EXPECT_TRUE(v210_checks::PackedMatches(eZTCC_UYVY, expected, uyvyStep, VideoOfFrame(made.Get()), v210Step,
                                                 width, height))
              << label << " at " << p;
          EXPECT_TRUE(v210_checks::LastGroupRepeats(VideoOfFrame(made.Get()), v210Step, width, height)) << label;

          ComPtr<IZTFrame> inPlace =
              Make(VideoOf(eZTCC_v210, width, height), nullptr, K_AUD_PROPS{}, 0, nullptr, second.data());
          ASSERT_EQ(c.Make(u"i", first.Get(), inPlace.Get(), p, nullptr, name), S_OK) << label;
          EXPECT_TRUE(v210_checks::PackedMatches(eZTCC_UYVY, expected, uyvyStep, VideoOfFrame(inPlace.Get()), v210Step,
                                                 width, height))
              << label << " in place at " << p;

          ASSERT_EQ(c.Make(u"a", first.Get(), toV210.Get(), p, async.Put(), name, u"async=true"), S_OK) << label;
          ASSERT_EQ(async->ZTWaitAsync(), S_OK) << label;
          EXPECT_TRUE(v210_checks::PackedMatches(eZTCC_UYVY, expected, uyvyStep, VideoOfFrame(async.Get()), v210Step,
                                                 width, height))
              << label << " asynchronously at " << p;
          ++checked;
        }
      }
    }
  }
  EXPECT_EQ(checked, 13 * 2 * 12 * 2);
}

// A target the picture cannot be copied into fails the transition and keeps its bytes.
TEST_F(TransitionDx, AnOutputWithoutARouteFailsAndKeepsItsPicture) {
  TransitionDxState dx;
  const K_VID_PROPS surface = VideoOf(eZTCC_ARGB32, 12, -4);
  const K_VID_PROPS unsupported = VideoOf(eZTCC_I420, 12, 4);
  std::vector<uint8_t> first(static_cast<size_t>(VideoImageBytes(&surface)), 0x20);
  std::vector<uint8_t> second(first.size(), 0xE0);
  std::vector<uint8_t> output(static_cast<size_t>(VideoImageBytes(&unsupported)), 0x5A);
  const std::vector<uint8_t> before = output;
  const HRESULT hr = dx.MakeVideoTransition(first.data(), &surface, second.data(), &surface, output.data(),
                                            &unsupported, 0.5, BstrText(u"Barn"));
  EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
  EXPECT_EQ(output, before);
  // The same transform into a picture it can reach still works.
  std::vector<uint8_t> argb(first.size(), 0);
  EXPECT_EQ(dx.MakeVideoTransition(first.data(), &surface, second.data(), &surface, argb.data(), &surface, 0.5,
                                   BstrText(u"Barn")),
            S_OK);
  EXPECT_NE(argb, std::vector<uint8_t>(first.size(), 0));
}

TEST_F(TransitionDx, AsynchronousVideoComesBackThroughTheConverter) {
  TransitionConverter c;
  ComPtr<IZTFrame> sync, async;
  ASSERT_EQ(c.Make(u"as", a.Get(), b.Get(), 0.5, sync.Put(), u"Barn"), S_OK);
  ASSERT_EQ(c.Make(u"as", a.Get(), b.Get(), 0.5, async.Put(), u"Barn", u"async=true"), S_OK);
  EXPECT_EQ(async->ZTWaitAsync(), S_OK);
  EXPECT_EQ(Bytes(async.Get()), Bytes(sync.Get()));
  // In place too, and with an empty line name the work is done at once.
  ComPtr<IZTFrame> target = Solid(eZTCC_RGB32, 8, 4, 0xFFFFFFFFu);
  ASSERT_EQ(c.Make(u"as", a.Get(), target.Get(), 0.5, nullptr, u"Barn", u"async=true"), S_OK);
  EXPECT_EQ(target->ZTWaitAsync(), S_OK);
  EXPECT_EQ(Bytes(target.Get()), Bytes(sync.Get()));
  ComPtr<IZTFrame> unnamed;
  ASSERT_EQ(c.Make(u"", a.Get(), b.Get(), 0.5, unnamed.Put(), u"Barn", u"async=true"), S_OK);
  EXPECT_EQ(Bytes(unnamed.Get()), Bytes(sync.Get()));
  // The frame's asynchronous form answers only the marker, and only for a caller that asked.
  IZTFrame* holder = b.Get();
  EXPECT_EQ(a->ZTTransition(a.Get(), &holder, 0.5, nullptr, nullptr, nullptr), E_NOTIMPL);
  EXPECT_EQ(a->ZTTransition(a.Get(), &holder, 0.5, nullptr, BstrText(u"_async_call_"), nullptr), E_UNEXPECTED);
}

}  // namespace
