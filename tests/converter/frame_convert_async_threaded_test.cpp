// The frame converter's asynchronous road from several caller threads: each
// thread feeds lines of its own on one converter object, "async" calls whose
// pictures the core module's worker writes back through the converter's
// given-frame form, between synchronous calls on other lines of the same
// object. Every output, the asynchronous ones once waited for, equals the
// synchronous conversion of the same inputs on a converter of its own.
// Run under ThreadSanitizer in CI.
#include <string>
#include <thread>
#include <vector>

#include "converter_frames.h"

namespace {

using namespace converter_test;

// Top-down RGB32.
K_VID_PROPS Rgb32(int32_t w, int32_t h, double rate) {
  K_VID_PROPS v = Yuy2(w, h, rate);
  v.fccType = eZTCC_RGB32;
  v.nHeight = -h;
  v.nRowBytes = RowBytesOfFourCC(eZTCC_RGB32, w);
  return v;
}

struct LineCase {
  K_VID_PROPS in;
  K_VID_PROPS target;
  const char16_t* props;  // besides "async"
};

// Up, down, into RGB, a quarter turn, and fields of an interlaced source
// each shown as a frame of their own (two outputs an input, one drained).
const LineCase kLines[] = {
    {Yuy2(16, 8, 25), Yuy2(32, 16, 25), nullptr},
    {Yuy2(16, 8, 25), Yuy2(8, 4, 25), nullptr},
    {Yuy2(16, 8, 25), Rgb32(16, 8, 25), nullptr},
    {Yuy2(16, 8, 25), Yuy2(8, 16, 25), u"rotate=right"},
    {Yuy2(16, 8, 25, eKI_Field1First), Yuy2(16, 8, 50), nullptr},
};
constexpr int kThreads = 3, kInputs = 12;

struct Output {
  ComPtr<IZTFrame> frame;
  size_t index;  // among the line's outputs
};

// Input i of thread t on line k: a picture of its own.
ComPtr<IZTFrame> Input(int t, size_t k, int i) {
  const K_VID_PROPS& v = kLines[k].in;
  ComPtr<IZTFrame> f = VideoFrame(v, Time(i * 400000LL, (i + 1) * 400000LL, i == 0 ? eKFF_Break : 0), 0);
  int32_t bytes = 0;
  uint8_t* pic = Picture(f.Get(), &bytes);
  for (int32_t b = 0; b < bytes; ++b) pic[b] = static_cast<uint8_t>(16 + (b * 7 + i * 29 + t * 53 + k * 11) % 220);
  return f;
}

std::u16string Props(size_t k, bool async) {
  std::u16string p = kLines[k].props ? kLines[k].props : u"";
  if (async) p += p.empty() ? u"async=true" : u" async=true";
  return p;
}

// One input and the outputs it brings, in order: the call's, then the drained ones.
HRESULT Feed(Converter& c, const std::u16string& line, size_t k, IZTFrame* in, bool async,
             std::vector<ComPtr<IZTFrame>>* outs) {
  const K_AV_PROPS target = Target(kLines[k].target);
  const std::u16string props = Props(k, async);
  Converter::Result r = c.Convert(line.c_str(), in, &target, props.empty() ? nullptr : props.c_str());
  for (int guard = 0; guard < 8; ++guard) {
    if (r.hr != S_OK) return r.hr;
    if (r.out) outs->push_back(r.out);
    if (r.rest <= 0) return S_OK;
    r = c.Convert(line.c_str(), nullptr, &target, props.empty() ? nullptr : props.c_str());
  }
  return E_FAIL;
}

struct Shot {
  std::vector<uint8_t> picture;
  int64_t start;
};

Shot Take(IZTFrame* f, size_t k) {
  const int64_t size = VideoImageBytes(&kLines[k].target);
  int32_t bytes = 0;
  const uint8_t* pic = Picture(f, &bytes);
  Shot s{{}, FrameTime(f).rtStartTime};
  if (pic && bytes >= size) s.picture.assign(pic, pic + size);
  return s;
}

bool Same(const Shot& a, const Shot& b) { return !a.picture.empty() && a.picture == b.picture && a.start == b.start; }

std::u16string LineName(const char* kind, int t, size_t k) {
  const std::string n = std::string(kind) + " " + std::to_string(t) + " " + std::to_string(k);
  return std::u16string(n.begin(), n.end());
}

TEST(FrameConvertAsyncThreaded, WorkerPicturesEqualTheSynchronousOnesOnEveryLine) {
  // reference[t][k]: the synchronous outputs of thread t's inputs on line k.
  std::vector<std::vector<std::vector<Shot>>> reference(kThreads, std::vector<std::vector<Shot>>(std::size(kLines)));
  {
    Converter c;
    for (int t = 0; t < kThreads; ++t)
      for (size_t k = 0; k < std::size(kLines); ++k)
        for (int i = 0; i < kInputs; ++i) {
          std::vector<ComPtr<IZTFrame>> outs;
          ASSERT_EQ(Feed(c, LineName("ref", t, k), k, Input(t, k, i).Get(), false, &outs), S_OK) << t << " " << k;
          for (const auto& o : outs) reference[t][k].push_back(Take(o.Get(), k));
        }
    for (size_t k = 0; k < std::size(kLines); ++k)
      ASSERT_EQ(reference[0][k].size(), static_cast<size_t>(k == 4 ? 2 * kInputs : kInputs)) << k;
  }

  Converter shared;
  std::vector<std::vector<std::string>> faults(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::vector<std::string>& fault = faults[t];
      auto check = [&](const char* road, size_t k, size_t index, IZTFrame* f) {
        const std::vector<Shot>& want = reference[t][k];
        if (index >= want.size() || !Same(Take(f, k), want[index]))
          fault.push_back(std::string(road) + " line " + std::to_string(k) + " output " + std::to_string(index));
      };
      std::vector<std::vector<Output>> pending(std::size(kLines));
      std::vector<size_t> asyncCount(std::size(kLines), 0), syncCount(std::size(kLines), 0);
      auto waitAll = [&] {
        for (size_t k = 0; k < std::size(kLines); ++k) {
          for (Output& o : pending[k]) {
            const HRESULT hr = o.frame->ZTWaitAsync();
            if (hr != S_OK) fault.push_back("wait " + std::to_string(hr));
            check("asynchronous", k, o.index, o.frame.Get());
          }
          pending[k].clear();
        }
      };
      for (int i = 0; i < kInputs; ++i) {
        for (size_t k = 0; k < std::size(kLines); ++k) {
          ComPtr<IZTFrame> in = Input(t, k, i);
          std::vector<ComPtr<IZTFrame>> outs;
          if (Feed(shared, LineName("async", t, k), k, in.Get(), true, &outs) != S_OK) fault.push_back("async call");
          for (const auto& o : outs) pending[k].push_back({o, asyncCount[k]++});
          outs.clear();
          // The caller goes on while the worker writes: a synchronous line of the same object.
          if (Feed(shared, LineName("sync", t, k), k, in.Get(), false, &outs) != S_OK) fault.push_back("sync call");
          for (const auto& o : outs) check("synchronous", k, syncCount[k]++, o.Get());
        }
        // Some outputs are waited for while later ones are still queued.
        if (i % 4 == 3) waitAll();
      }
      waitAll();
      for (size_t k = 0; k < std::size(kLines); ++k)
        if (asyncCount[k] != reference[t][k].size() || syncCount[k] != reference[t][k].size())
          fault.push_back("line " + std::to_string(k) + " output count");
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_TRUE(faults[t].empty()) << "thread " << t << ": " << faults[t].size() << " faults, first "
                                   << (faults[t].empty() ? "" : faults[t][0]);
  }
}

}  // namespace
