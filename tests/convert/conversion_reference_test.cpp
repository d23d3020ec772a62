// The frame-level conversions at broadcast sizes give the bytes of a
// reference run: how the work is spread over threads, staged and copied
// must not change a single output byte. The digests were taken from the
// conversions run plane after plane on the calling thread.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <vector>

#include "convert/conversion_workspace.h"
#include "core/media/video_format.h"
#include "frame_geometry_support.h"

namespace {

using namespace convert_test;

// Each byte is XORed into the state before the multiply, so the result depends on a byte's
// position as well as its value. The hash relies on unsigned overflow wrapping. The start value
// and the multiplier are part of the digests in kCases; changing either invalidates the whole
// table.
uint64_t Fnv1a(const uint8_t* data, size_t size) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
  return h;
}

std::string Hex(uint64_t v) {
  // The prefix, sixteen digits and the terminator take 19 of the 24 bytes. The fixed width prints
  // a failed comparison in the same form as the table entries.
  char text[24];
  std::snprintf(text, sizeof(text), "0x%016" PRIx64, v);
  return text;
}

K_VID_PROPS Standard(eKVideoFormat format, eZTCC fcc) { return VideoPropsFromFormat(format, fcc); }

std::vector<uint8_t> Source(const K_VID_PROPS& p, uint32_t seed) {
  std::vector<uint8_t> b(static_cast<size_t>(VideoImageBytes(&p)));
  FillRandom(p, b.data(), seed);
  return b;
}

enum class Entry { ByFactor, PictureEx, Geometry };

struct Case {
  const char* name;
  Entry entry;
  eKVideoFormat sourceFormat;
  eZTCC sourceFcc;
  eKVideoFormat targetFormat;
  eZTCC targetFcc;
  int32_t quality;
  uint64_t digest;
};

// The geometry rows carry the same digests as the by-factor rows with the same formats, though at
// another quality: 576i UYVY at 2 and 6, 720p RGB32 at 2 and 4. A change that moves one digest but
// not its partner has split the two entries.
const Case kCases[] = {
    {"by factor 1080i UYVY -> 720p I420", Entry::ByFactor, eKVF_HD1080_50i, eZTCC_UYVY, eKVF_HD720_50p, eZTCC_I420, 2,
     0xc10089884fa87218ull},
    {"by factor 1080i UYVY -> 576i UYVY", Entry::ByFactor, eKVF_HD1080_50i, eZTCC_UYVY, eKVF_PAL, eZTCC_UYVY, 6,
     0x5d102daca6b24786ull},
    {"by factor 1080i UYVY -> 720p RGB32", Entry::ByFactor, eKVF_HD1080_50i, eZTCC_UYVY, eKVF_HD720_50p, eZTCC_RGB32, 4,
     0xacdae952c1b67a2eull},
    {"by factor 1080p YUY2 -> 720p NV12", Entry::ByFactor, eKVF_HD1080_25p, eZTCC_YUY2, eKVF_HD720_50p, eZTCC_NV12, 4,
     0x5a047756db166ecdull},
    {"placed 1080i UYVY -> 576i UYVY", Entry::PictureEx, eKVF_HD1080_50i, eZTCC_UYVY, eKVF_PAL, eZTCC_UYVY, 6,
     0x263e6968682101a7ull},
    {"geometry 1080i UYVY -> 576i UYVY", Entry::Geometry, eKVF_HD1080_50i, eZTCC_UYVY, eKVF_PAL, eZTCC_UYVY, 2,
     0x5d102daca6b24786ull},
    {"geometry 1080i UYVY -> 720p RGB32", Entry::Geometry, eKVF_HD1080_50i, eZTCC_UYVY, eKVF_HD720_50p, eZTCC_RGB32, 2,
     0xacdae952c1b67a2eull},
};

TEST(ConversionReference, BroadcastSizesGiveTheReferenceBytes) {
  ComPtr<IKFrameService> service = LinkedCoreService();
  ASSERT_TRUE(service);
  ConversionWorkspace workspace;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const K_VID_PROPS s = Standard(c.sourceFormat, c.sourceFcc), t = Standard(c.targetFormat, c.targetFcc);
    // The seed is part of the reference: other source bytes would give other digests.
    const std::vector<uint8_t> source = Source(s, 45);
    uint64_t digest = 0;
    // Twice: a second run on the same workspace reuses its threads and blocks.
    for (int run = 0; run < 2; ++run) {
      if (c.entry == Entry::Geometry) {
        // The processor is made anew in each run and is not given the workspace above, so here the
        // second run repeats the first with a new object.
        FrameProcessor processor;
        ComPtr<IKFrameInternal> in =
            MakeFrame(service.Get(), s, [&](uint8_t* p) { std::copy(source.begin(), source.end(), p); });
        ComPtr<IKFrameInternal> out;
        ASSERT_EQ(processor.FrameGeometryProcess(service.Get(), in.Get(), nullptr, &t, c.quality, out.Put(), nullptr),
                  S_OK);
        ASSERT_TRUE(out);
        digest = Fnv1a(FramePicture(out.Get()), static_cast<size_t>(VideoImageBytes(&t)));
      } else {
        // The fixed fill keeps the digest repeatable even for bytes the conversion leaves alone:
        // they count as 0x77 in both runs.
        std::vector<uint8_t> target(static_cast<size_t>(VideoImageBytes(&t)), 0x77);
        const HRESULT hr =
            c.entry == Entry::ByFactor
                ? workspace.ConvertByFactor(source.data(), target.data(), nullptr, nullptr, &s, &t, c.quality)
                : workspace.ConvertPictureEx(source.data(), target.data(), nullptr, nullptr, &s, &t, c.quality);
        ASSERT_EQ(hr, S_OK);
        digest = Fnv1a(target.data(), target.size());
      }
      EXPECT_EQ(Hex(digest), Hex(c.digest)) << "run " << run;
    }
  }
}

}  // namespace
