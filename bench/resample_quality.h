#pragma once
// Output quality of a mono sample-rate converter, measured with test tones:
// the passband ripple (spread of the gain over tones up to 0.8 x the lower
// Nyquist frequency) and the stop-band rejection (for a lowered rate, the
// level that tones between the two Nyquist frequencies leave in the output;
// for a raised rate, the level of everything but the tone itself, which is
// the images the filter lets through).
#include <functional>
#include <vector>

// Converts a whole mono signal; returns every output sample.
using MonoConverter = std::function<std::vector<float>(const std::vector<float>& in)>;

struct ResampleQuality {
  double passbandRippleDb = 0;  // max gain over min gain, in dB
  double stopBandDb = 0;        // worst level relative to the tone, in dB (more negative is better)
};

ResampleQuality MeasureResampleQuality(const MonoConverter& convert, int inRate, int outRate);
