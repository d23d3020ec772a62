#pragma once
// Null endpoints for the capture tests, a waiting helper and a capture owner
// that keeps every packet it is handed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/capture_wasapi.h"
#include "device_stand_ins/audio/null/null_audio.h"

namespace capture_test {

inline null_audio::EndpointConfig Endpoint(EDataFlow flow, const std::u16string& id, const std::u16string& name,
                                           const WAVEFORMATEXTENSIBLE& mix, null_audio::SourceKind kind) {
  null_audio::EndpointConfig c;
  c.flow = flow;
  c.id = id;
  c.name = name;
  c.mixFormat = mix;
  c.minimumPeriod = 100000;  // 10 ms packets
  c.defaultPeriod = 100000;
  c.source.kind = kind;
  return c;
}

// Polls until the condition holds; false after the time-out (generous: the
// machine may be loaded).
template <class F>
bool WaitUntil(F f, int timeoutMs = 20000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!f()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// Stands in for the timecode capture: an owner whose stop closes the device.
class TestCaptureOwner : public KCaptureWASAPI<TestCaptureOwner> {
 public:
  // The thread calls back into members: it ends before they go.
  ~TestCaptureOwner() { Close(false); }
  void StopForReopen() {
    ++reopenStops;
    Close(false);
  }
  HRESULT StartCapture(const OLECHAR* name, const K_AUD_PROPS* requested = nullptr,
                       XMLParse::CoXMLNode* owner = nullptr) {
    return Start(name, requested, owner, &TestCaptureOwner::OnPacket, this);
  }

  struct Packet {
    bool silent;
    std::vector<uint8_t> bytes;
  };
  std::vector<Packet> Packets() {
    std::lock_guard<std::mutex> g(m);
    return packets;
  }
  uint64_t Bytes() {
    std::lock_guard<std::mutex> g(m);
    return bytes;
  }

  int reopenStops = 0;

 private:
  static bool OnPacket(void* ctx, const K_AUD_PROPS*, const BYTE* data, uint32_t n) {
    auto* self = static_cast<TestCaptureOwner*>(ctx);
    std::lock_guard<std::mutex> g(self->m);
    Packet p{data == nullptr, {}};
    if (data)
      p.bytes.assign(data, data + n);
    else
      p.bytes.assign(n, 0);
    self->packets.push_back(std::move(p));
    self->bytes += n;
    return true;
  }

  std::mutex m;
  std::vector<Packet> packets;
  uint64_t bytes = 0;
};

}  // namespace capture_test
