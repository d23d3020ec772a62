/*
 * Builds the input of a playback test and reads back its outcome. Tone16 makes samples that
 * FrameMaker wraps into frames for the player; Channel picks one channel out of the recorded sound
 * for the sine fit, and Stat64 reads counters kept under the owner's node. Sound is played on
 * another thread, so results that depend on it are polled for with WaitUntil.
 */
#pragma once
// Helpers of the playback tests: render endpoints on the null back-end,
// frames with audio from the linked-in core module, tones, and the sine fit
// of what an endpoint recorded.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/props/props_node.h"
#include "core/props/props_path.h"
#include "core/props/props_typed.h"
#include "device_stand_ins/audio/null/null_audio.h"
#include "support/core_module_fixture.h"
#include "support/props_test_nodes.h"
#include "support/sine_fit.h"

namespace play_test {

// The period counts units of 100 ns: the default 100000 is 10 ms, or 480 frames at 48 kHz.
inline null_audio::EndpointConfig RenderEndpoint(const std::u16string& id, const std::u16string& name,
                                                 REFERENCE_TIME period = 100000) {
  null_audio::EndpointConfig c;
  c.flow = eRender;
  c.id = id;
  c.name = name;
  c.mixFormat = null_audio::FloatFormat(2, 48000);
  c.minimumPeriod = period;
  c.defaultPeriod = period;
  return c;
}

template <class F>
bool WaitUntil(F f, int timeoutMs = 20000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The condition is tested before the deadline, so it runs at least once even with a time-out of
  // 0.
  while (!f()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Interleaved 16-bit samples of a sine, continuing from sample `first`.
inline std::vector<int16_t> Tone16(int channels, int rate, double hz, double amplitude, int64_t first, int count) {
  std::vector<int16_t> s(size_t(count) * channels);
  for (int i = 0; i < count; ++i) {
    // The phase comes from the absolute index first + i, so blocks made one after another join
    // without a jump.
    const double v = amplitude * std::sin(2.0 * M_PI * hz * double(first + i) / rate);
    for (int c = 0; c < channels; ++c) s[size_t(i) * channels + c] = int16_t(std::lround(v));
  }
  return s;
}

// One channel of an interleaved record, from frame `skip` on.
inline std::vector<double> Channel(const std::vector<float>& record, int channels, int channel, size_t skip,
                                   size_t count = SIZE_MAX) {
  std::vector<double> out;
  // Stops at the end of the record or at count, so the result may be shorter than asked.
  for (size_t f = skip; f * channels + channel < record.size() && out.size() < count; ++f)
    out.push_back(record[f * channels + channel]);
  return out;
}

class FrameMaker {
 public:
  ComPtr<IZTFrame> Audio(const K_AUD_PROPS& audio, int32_t samples, const void* data, int32_t flags = 0) {
    K_AV_PROPS props{};
    props.audProps = audio;
    ComPtr<IZTFrame> frame;
    // A failure here does not end the test, so the returned frame can be null.
    EXPECT_EQ(
        m_factory->ZTFrameCreateFromMem(&props, 0, samples, reinterpret_cast<int64_t>(data), frame.Put(), nullptr),
        S_OK);
    if (frame && flags) {
      K_TIME t{};
      frame->ZTTimeGet(&t);
      t.eFFlags = eKFrameFlags(flags);
      frame->ZTTimeSet(&t);
    }
    return frame;
  }

 private:
  // Must stay declared before m_factory, whose initializer queries it.
  ComPtr<IKFrameService> m_service = LinkedCoreService();
  ComPtr<IZTFactory> m_factory = QueryAs<IZTFactory>(m_service.Get());
};

// Gives def when the node or the value is absent, which tells a counter never written (-1) from
// one at 0.
inline int64_t Stat64(XMLParse::XMLNodeImpl* root, const char16_t* key, int64_t def = -1) {
  XMLParse::XMLNodePtr stat = XMLParse::FindChildByPath(root, u"stat", false);
  if (!stat) return def;
  bool found = false;
  BSTR text = nullptr;
  XMLParse::PropsGetText(stat, &text, key, nullptr, &found);
  int64_t v = def;
  if (found && text) v = std::stoll(std::string(text, text + SysStringLen(text)));
  SysFreeString(text);
  return v;
}

}  // namespace play_test
