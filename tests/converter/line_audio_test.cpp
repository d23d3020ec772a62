// A line's audio cut into frame spans: nothing lost, repeated or reordered.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "converter/line_audio.h"
#include "support/core_module_fixture.h"

namespace {

const K_AUD_PROPS kStereo16 = {2, 48000, 16, 0};

ComPtr<IKFrameInternal> Frame(IKFrameService* service, int64_t start, int64_t end, int32_t flags = 0) {
  ComPtr<IKFrameInternal> f;
  EXPECT_EQ(service->FramePlainCreate(0, 0, f.Put()), S_OK);
  K_TIME t{};
  t.rtStartTime = start;
  t.rtEndTime = end;
  t.eFFlags = static_cast<eKFrameFlags>(flags);
  f->TimeSet(&t);
  return f;
}

std::vector<int16_t> FrameAudio(IKFrameInternal* f) {
  int32_t bytes = 0;
  int64_t address = 0;
  f->AudioRefGet(&bytes, &address);
  std::vector<int16_t> v(static_cast<size_t>(bytes) / 2);
  if (bytes) std::memcpy(v.data(), reinterpret_cast<const void*>(address), static_cast<size_t>(bytes));
  return v;
}

TEST(LineAudio, RampIsCutWithoutLossAndShortSpansCarry) {
  ComPtr<IKFrameService> service = LinkedCoreService();
  ASSERT_TRUE(service.Get());
  ComPtr<KConverterRC_AV> line;
  ASSERT_EQ(CreateConverterLine(line.Put()), S_OK);
  ComPtr<IKFrameInternal> f0 = Frame(service.Get(), 0, 400000, eKFF_Break);
  EXPECT_EQ(ConvertLineAudio(*line.Get(), f0.Get(), false), S_FALSE);  // no format yet
  EXPECT_TRUE(FrameAudio(f0.Get()).empty());

  // A ramp that is never 0: 3 frames of 1920 samples, less 20 samples.
  const int32_t total = 3 * 1920 - 20;
  std::vector<int16_t> ramp(static_cast<size_t>(total) * 2);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(1 + i % 30000);
  ASSERT_GE(line->lineAudio.PutAudio(&kStereo16, ramp.data(), static_cast<int64_t>(ramp.size()) * 2, true, false), 0);
  EXPECT_EQ(LineAudioBytes(*line.Get()), total * 4);

  std::vector<int16_t> out;
  for (int32_t k = 0; k < 3; ++k) {
    ComPtr<IKFrameInternal> f = Frame(service.Get(), 400000 * k, 400000 * (k + 1), k == 0 ? eKFF_Break : 0);
    ASSERT_EQ(ConvertLineAudio(*line.Get(), f.Get(), false), S_OK) << k;
    K_AV_PROPS p{};
    f->AVPropsGet(&p);
    EXPECT_EQ(p.audProps.nSamplesPerSec, 48000);
    const std::vector<int16_t> a = FrameAudio(f.Get());
    out.insert(out.end(), a.begin(), a.end());
  }
  // The last frame was 20 samples short: it got what there was, the rest
  // carries on to the next frame.
  EXPECT_EQ(line->lineAudio.GetSampleCount(), 0);
  EXPECT_GT(line->spanCalc.m_dblCarry, 0.0);
  std::vector<int16_t> nonZero;
  for (int16_t s : out)
    if (s) nonZero.push_back(s);
  EXPECT_EQ(nonZero, ramp);

  // 100 samples short: the whole span is required for audio-only output.
  std::vector<int16_t> some(2 * (1920 - 100), 5);
  line->lineAudio.PutAudio(&kStereo16, some.data(), static_cast<int64_t>(some.size()) * 2, true, false);
  ComPtr<IKFrameInternal> g = Frame(service.Get(), 0, 400000, eKFF_Break);
  EXPECT_EQ(ConvertLineAudio(*line.Get(), g.Get(), true), static_cast<HRESULT>(0x80070718));
  EXPECT_TRUE(FrameAudio(g.Get()).empty());
  // Without that need, it gets the samples there are and a zeroed tail.
  ASSERT_EQ(ConvertLineAudio(*line.Get(), g.Get(), false), S_OK);
  const std::vector<int16_t> a = FrameAudio(g.Get());
  ASSERT_EQ(a.size(), 2u * 1920);
  EXPECT_EQ(a[2 * (1920 - 101)], 5);
  EXPECT_EQ(a[2 * (1920 - 100)], 0);
  EXPECT_EQ(ConvertLineAudio(*line.Get(), nullptr, false), E_POINTER);
}

}  // namespace
