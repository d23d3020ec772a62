#pragma once
// Output quality of a mono sample-rate converter, measured with test tones:
// the passband ripple (spread of the gain over tones up to 0.8 x the lower
// Nyquist frequency) and the stop-band rejection (for a lowered rate, the
// level that tones from 1.05 x the new Nyquist frequency up to the old one
// leave in the output; for a raised rate, the level of everything but the
// tone itself, which is the images the filter lets through). The alias edge
// is the same measure just beside the Nyquist frequency, where converters
// differ most: a tone at 1.02 x the new Nyquist frequency when lowering, the
// image of a tone at 0.98 x the old one when raising.
#include <functional>
#include <vector>

// Converts a whole mono signal; returns every output sample.
using MonoConverter = std::function<std::vector<float>(const std::vector<float>& in)>;

struct ResampleQuality {
  double passbandRippleDb = 0;  // max gain over min gain, in dB
  double stopBandDb = 0;        // worst level relative to the tone, in dB (more negative is better)
  double aliasEdgeDb = 0;       // likewise, beside the Nyquist frequency
};

ResampleQuality MeasureResampleQuality(const MonoConverter& convert, int inRate, int outRate);
