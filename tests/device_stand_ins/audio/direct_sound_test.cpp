/*
 * Drives the DirectSound implementation over the null audio endpoints and checks its return codes,
 * its call record and the samples that reach an endpoint. The fixture clears both layers, adds two
 * render endpoints and creates a window; MakeBuffer then goes from device through cooperative
 * level to buffer. Playback advances in real time, so the tests poll with WaitUntil before
 * comparing what Rendered returns with what Fill wrote. Faults are set through dst::SetFaults, and
 * dst::Reset clears them together with the call record.
 */
#include "device_stand_ins/audio/direct_sound.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "device_stand_ins/audio/direct_sound_testing.h"
#include "device_stand_ins/audio/null/null_audio.h"

namespace {

using namespace null_audio;
namespace dst = direct_sound_testing;

// Holds one COM reference and releases it on destruction. operator& hands out the raw slot without
// releasing what it holds, so only an empty Ref may be passed as an out parameter. Pass it by
// reference: a copy would release the same pointer twice.
template <class I>
struct Ref {
  I* p = nullptr;
  ~Ref() {
    if (p) p->Release();
  }
  I** operator&() { return &p; }
  I* operator->() const { return p; }
};

// Tests the condition before the deadline, so it runs at least once even with a zero timeout. The
// long default only costs time when a test fails.
template <class F>
bool WaitUntil(F f, int timeoutMs = 20000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!f()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Derives the dependent fields so that they agree: 2 channels at 16 bits give a block of 4 bytes,
// and at 48000 Hz 192000 bytes a second.
WAVEFORMATEX Pcm(int channels, int rate, int bits) {
  WAVEFORMATEX f{};
  f.wFormatTag = WAVE_FORMAT_PCM;
  f.nChannels = WORD(channels);
  f.nSamplesPerSec = DWORD(rate);
  f.wBitsPerSample = WORD(bits);
  f.nBlockAlign = WORD(channels * bits / 8);
  f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
  return f;
}

LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

class DirectSoundThreaded : public ::testing::Test {
 protected:
  // Tests that pass no device GUID expect their sound on {speakers}, the endpoint added first, so
  // the order of the two AddEndpoint calls matters.
  void SetUp() override {
    Reset();
    dst::Reset();
    EndpointConfig e;
    e.flow = eRender;
    e.id = u"{speakers}";
    e.name = u"Speakers";
    AddEndpoint(e);
    e.id = u"{phones}";
    e.name = u"Phones";
    AddEndpoint(e);
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = u"DirectSoundTestWindow";
    // The result is not checked because each test registers the same class name again; the
    // assertion on the window is what decides.
    RegisterClassExW(&wc);
    window = CreateWindowExW(0, u"DirectSoundTestWindow", u"", 0, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(window);
  }
  // The Refs local to a test body are already released here, so no buffer of theirs still uses the
  // window or the endpoints when these go.
  void TearDown() override {
    DestroyWindow(window);
    dst::Reset();
    Reset();
  }

  // A secondary buffer of the format and size on the default device.
  void MakeBuffer(Ref<IDirectSound8>& ds, Ref<IDirectSoundBuffer8>& buffer, const WAVEFORMATEX& format, DWORD bytes,
                  DWORD flags = 0x880C0) {
    ASSERT_EQ(DirectSoundCreate8(nullptr, &ds, nullptr), S_OK);
    ASSERT_EQ(ds->SetCooperativeLevel(window, DSSCL_PRIORITY), S_OK);
    // The description takes a non-const format pointer, hence the local copy.
    WAVEFORMATEX f = format;
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), flags, bytes, 0, &f, {}};
    // This first interface is released on return; the buffer lives on through the reference that
    // QueryInterface gives the caller.
    Ref<IDirectSoundBuffer> plain;
    ASSERT_EQ(ds->CreateSoundBuffer(&desc, &plain, nullptr), S_OK);
    ASSERT_EQ(plain->QueryInterface(IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&buffer)), S_OK);
  }

  // The samples must fill the buffer exactly. Locking all of it from offset 0 gives one unbroken
  // part, so the second part needs no copy.
  static void Fill(IDirectSoundBuffer* b, const std::vector<int16_t>& samples) {
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    ASSERT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, DSBLOCK_ENTIREBUFFER), S_OK);
    ASSERT_EQ(n1, samples.size() * 2);
    std::memcpy(p1, samples.data(), n1);
    ASSERT_EQ(b->Unlock(p1, n1, p2, n2), S_OK);
  }

  HWND window = nullptr;
};

TEST_F(DirectSoundThreaded, CreationAndDevices) {
  Ref<IDirectSound8> a, b, c, d;
  EXPECT_EQ(DirectSoundCreate8(nullptr, nullptr, nullptr), DSERR_INVALIDPARAM);
  EXPECT_EQ(DirectSoundCreate8(&GUID_NULL, &a, nullptr), S_OK);
  const GUID phones = DirectSoundGuidFromEndpointId(u"{phones}");
  EXPECT_EQ(DirectSoundCreate8(&phones, &b, nullptr), S_OK);
  // A GUID made from an id that no endpoint has is well formed but matches nothing, which gives
  // DSERR_NODRIVER rather than a parameter error.
  const GUID other = DirectSoundGuidFromEndpointId(u"{elsewhere}");
  EXPECT_EQ(DirectSoundCreate8(&other, &c, nullptr), DSERR_NODRIVER);
  dst::Faults f;
  f.create = DSERR_ALLOCATED;
  dst::SetFaults(f);
  EXPECT_EQ(DirectSoundCreate8(nullptr, &d, nullptr), DSERR_ALLOCATED);
  dst::Reset();

  // The cooperative level wants a window.
  EXPECT_EQ(a->SetCooperativeLevel(reinterpret_cast<HWND>(uintptr_t(0x7777)), DSSCL_PRIORITY), DSERR_INVALIDPARAM);
  EXPECT_EQ(a->SetCooperativeLevel(window, DSSCL_PRIORITY), S_OK);

  // Buffer descriptions: primary without size or format, secondary PCM only.
  WAVEFORMATEX pcm = Pcm(2, 48000, 16);
  WAVEFORMATEX bad = pcm;
  bad.nBlockAlign = 3;
  // The size of 2 bytes is less than one 4-byte frame of this format. A missing format is a
  // parameter error, while one whose block size contradicts its channels and bits is a format
  // error.
  const struct {
    DWORD flags, bytes;
    WAVEFORMATEX* format;
    HRESULT expected;
  } cases[] = {
      {DSBCAPS_PRIMARYBUFFER, 0, nullptr, S_OK},
      {DSBCAPS_PRIMARYBUFFER, 100, nullptr, DSERR_INVALIDPARAM},
      {0x880C0, 19200, &pcm, S_OK},
      {0x880C0, 19200, nullptr, DSERR_INVALIDPARAM},
      {0x880C0, 2, &pcm, DSERR_INVALIDPARAM},
      {0x880C0, 19200, &bad, DSERR_BADFORMAT},
  };
  for (const auto& k : cases) {
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), k.flags, k.bytes, 0, k.format, {}};
    Ref<IDirectSoundBuffer> buffer;
    EXPECT_EQ(a->CreateSoundBuffer(&desc, &buffer, nullptr), k.expected) << k.flags << " " << k.bytes;
  }
  // The first flag set can be refused; the second one is then taken.
  f.refuseTruePosition = true;
  // The creation fault from above is still set in f, which has no effect here because no further
  // device is created.
  dst::SetFaults(f);
  DSBUFFERDESC desc{sizeof(DSBUFFERDESC), 0x880C0, 19200, 0, &pcm, {}};
  Ref<IDirectSoundBuffer> refused, second;
  EXPECT_EQ(a->CreateSoundBuffer(&desc, &refused, nullptr), DSERR_INVALIDPARAM);
  desc.dwFlags = 0x18080;
  ASSERT_EQ(a->CreateSoundBuffer(&desc, &second, nullptr), S_OK);
  // The second flag set gives volume control but no pan control. Volume is in hundredths of a
  // decibel, and both ends of the range, -10000 and 0, are accepted.
  EXPECT_EQ(second->SetPan(-2000), DSERR_CONTROLUNAVAIL);
  EXPECT_EQ(second->SetVolume(-10001), DSERR_INVALIDPARAM);
  EXPECT_EQ(second->SetVolume(1), DSERR_INVALIDPARAM);
  EXPECT_EQ(second->SetVolume(-10000), S_OK);
  EXPECT_EQ(second->SetVolume(0), S_OK);
  // The table above has made calls of the same name, so the two of interest are read from the end.
  // A refused call is recorded too.
  const auto calls = dst::Calls("CreateSoundBuffer");
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[calls.size() - 2].args[0], 0x880C0);
  EXPECT_EQ(calls.back().args[0], 0x18080);
}

// A long run's calls are kept only in part: the last ones of each name,
// so the rare calls stay readable beside thousands of writes.
TEST_F(DirectSoundThreaded, CallRecordKeepsTheLastCallsOfEachName) {
  dst::Faults f;
  f.create = DSERR_NODRIVER;  // a machine without a card
  dst::SetFaults(f);
  Ref<IDirectSound8> none;
  EXPECT_EQ(DirectSoundCreate8(nullptr, &none, nullptr), DSERR_NODRIVER);
  // Only the faults are cleared: dst::Reset would also drop the failed creation that is checked
  // below.
  dst::SetFaults({});
  Ref<IDirectSound8> ds;
  Ref<IDirectSoundBuffer8> buffer;
  MakeBuffer(ds, buffer, Pcm(2, 48000, 16), 19200);
  // More than three times the limit, so old entries must have been dropped. The modulo keeps each
  // volume within -9999 to 0.
  const int64_t volumes = int64_t(dst::kCallsKept) * 3 + 5;
  for (int64_t i = 0; i < volumes; ++i) ASSERT_EQ(buffer->SetVolume(LONG(-(i % 10000))), S_OK);
  EXPECT_EQ(dst::CallCount("SetVolume"), uint64_t(volumes));
  const auto kept = dst::Calls("SetVolume");
  ASSERT_EQ(kept.size(), dst::kCallsKept);
  // Entry k is call number volumes - kept + k. If 100 of 305 calls were kept, entry 0 would be
  // call 205 with volume -205, and the last one call 304.
  for (size_t k = 0; k < kept.size(); ++k)
    ASSERT_EQ(kept[k].args.at(0), -((volumes - int64_t(kept.size()) + int64_t(k)) % 10000)) << k;
  EXPECT_EQ(dst::CallCount("DirectSoundCreate8"), 2u);
  ASSERT_EQ(dst::Calls("DirectSoundCreate8").size(), 2u);
  EXPECT_EQ(dst::Calls("DirectSoundCreate8")[0].result, DSERR_NODRIVER);
  // In the order they were made.
  const auto all = dst::Calls();
  ASSERT_EQ(all.size(), 2 + 1 + 1 + dst::kCallsKept);  // creations, level, buffer, volumes
  EXPECT_EQ(all[0].name, "DirectSoundCreate8");
  EXPECT_EQ(all[2].name, "SetCooperativeLevel");
  EXPECT_EQ(all[3].name, "CreateSoundBuffer");
  EXPECT_EQ(all.back().name, "SetVolume");
  dst::Reset();
  EXPECT_EQ(dst::CallCount("SetVolume"), 0u);
  EXPECT_TRUE(dst::Calls().empty());
}
TEST_F(DirectSoundThreaded, LocksAcrossTheWrap) {
  Ref<IDirectSound8> ds;
  Ref<IDirectSoundBuffer8> b;
  MakeBuffer(ds, b, Pcm(1, 48000, 16), 1000);
  void* p1 = nullptr;
  void* p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  // 300 bytes from offset 900 of a 1000-byte ring split into 100 up to the end and 200 from the
  // start.
  ASSERT_EQ(b->Lock(900, 300, &p1, &n1, &p2, &n2, 0), S_OK);
  EXPECT_EQ(n1, 100u);
  EXPECT_EQ(n2, 200u);
  void* q1 = nullptr;
  DWORD m1 = 0;
  EXPECT_EQ(b->Lock(0, 10, &q1, &m1, nullptr, nullptr, 0), DSERR_INVALIDCALL);  // one lock at a time
  EXPECT_EQ(b->Unlock(p1, n1, p2, n2), S_OK);
  // The offset must lie below the buffer size, and the length may equal it but not exceed it.
  EXPECT_EQ(b->Lock(1000, 10, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  EXPECT_EQ(b->Lock(0, 1001, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM);
  dst::Faults f;
  // The fault is used up by one Lock; the next succeeds without a restore.
  f.lockFailures = 1;
  dst::SetFaults(f);
  EXPECT_EQ(b->Lock(0, 10, &p1, &n1, &p2, &n2, 0), DSERR_BUFFERLOST);
  EXPECT_EQ(b->Lock(0, 10, &p1, &n1, &p2, &n2, 0), S_OK);
  EXPECT_EQ(b->Unlock(p1, n1, nullptr, 0), S_OK);
}

TEST_F(DirectSoundThreaded, PlaysTheRingIntoTheEndpoint) {
  // One second of 16-bit stereo: left a ramp, right its negative.
  Ref<IDirectSound8> ds;
  Ref<IDirectSoundBuffer8> b;
  MakeBuffer(ds, b, Pcm(2, 48000, 16), 48000 * 4);
  std::vector<int16_t> s(48000 * 2);
  // The ramp runs from 1 to 20000 and has no zero, so inserted silence shows as a mismatch, and
  // swapped channels show by their sign.
  for (int i = 0; i < 48000; ++i) {
    s[size_t(i) * 2] = int16_t(i % 20000 + 1);
    s[size_t(i) * 2 + 1] = int16_t(-(i % 20000 + 1));
  }
  Fill(b.p, s);
  // Unequal non-zero start values prove that the call writes both cursors.
  DWORD play = 1, write = 2;
  ASSERT_EQ(b->GetCurrentPosition(&play, &write), S_OK);
  EXPECT_EQ(play, 0u);
  EXPECT_EQ(write, 0u);                             // stopped: equal
  EXPECT_EQ(b->Play(0, 0, 0), DSERR_INVALIDPARAM);  // looping only
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), S_OK);
  int ch = 0;
  ASSERT_TRUE(WaitUntil([&] { return Rendered(u"{speakers}", &ch).size() >= 4800 * 2; }));
  ASSERT_EQ(b->GetCurrentPosition(&play, &write), S_OK);
  EXPECT_GE(write, play);
  EXPECT_LE(write - play, 384u * 4);  // 8 ms queued
  ASSERT_EQ(b->Stop(), S_OK);
  ASSERT_EQ(b->GetCurrentPosition(&play, &write), S_OK);
  EXPECT_EQ(play, write);
  const std::vector<float> rec = Rendered(u"{speakers}", &ch);
  ASSERT_EQ(ch, 2);
  ASSERT_GE(rec.size(), 9600u);
  // Byte for byte at 0 dB and centre pan.
  for (size_t i = 0; i < rec.size() && i < s.size(); ++i) ASSERT_EQ(int(std::lround(rec[i] * 32768.0f)), s[i]) << i;
  // The stopped cursor is where the endpoint had played up to.
  EXPECT_NEAR(double(play), double(rec.size() * 2 % (48000 * 4)), 16.0);

  // Volume -20 dB and pan -2000: left 0.1, right 0.01.
  const size_t before = rec.size();
  ASSERT_EQ(b->SetVolume(-2000), S_OK);
  ASSERT_EQ(b->SetPan(-2000), S_OK);
  EXPECT_EQ(b->SetPan(10001), DSERR_INVALIDPARAM);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), S_OK);
  ASSERT_TRUE(WaitUntil([&] { return Rendered(u"{speakers}", &ch).size() >= before + 4800 * 2; }));
  ASSERT_EQ(b->Stop(), S_OK);
  const std::vector<float> after = Rendered(u"{speakers}", &ch);
  double l = 0, r = 0, ls = 0, rs = 0;
  // Playback resumes where it stopped, so recorded float i still belongs to ring sample i modulo
  // 96000. Dividing the sums of magnitudes gives each channel's gain.
  for (size_t i = before; i + 1 < after.size(); i += 2) {
    l += std::fabs(after[i]);
    r += std::fabs(after[i + 1]);
    const size_t k = (i % s.size());
    ls += std::fabs(s[k]) / 32768.0;
    rs += std::fabs(s[k + 1]) / 32768.0;
  }
  EXPECT_NEAR(l / ls, 0.1, 0.002);
  EXPECT_NEAR(r / rs, 0.01, 0.0005);
}

TEST_F(DirectSoundThreaded, DeviceLoss) {
  Ref<IDirectSound8> ds;
  Ref<IDirectSoundBuffer8> b;
  MakeBuffer(ds, b, Pcm(2, 48000, 16), 19200);
  ASSERT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), S_OK);
  ASSERT_TRUE(WaitUntil([&] { return dst::PlayingBuffers() == 1; }));
  LoseEndpoint(u"{speakers}", 0);
  DWORD play = 0, write = 0;
  // The loss reaches the buffer a little later, so it is polled for. Afterwards Play is refused,
  // but Stop still succeeds.
  EXPECT_TRUE(WaitUntil([&] { return b->GetCurrentPosition(&play, &write) == DSERR_BUFFERLOST; }));
  EXPECT_TRUE(WaitUntil([&] { return dst::PlayingBuffers() == 0; }));  // the feeder ended
  EXPECT_EQ(b->Play(0, 0, DSBPLAY_LOOPING), DSERR_BUFFERLOST);
  EXPECT_EQ(b->Stop(), S_OK);
}

}  // namespace
