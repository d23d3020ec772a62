#pragma once
// LTC timecode from an audio input: the capture hands the first channel of
// every packet, as 8-bit samples, to libltc's decoder; the frame road waits
// for one decoded timecode per frame. Above 45 frames a second the LTC runs
// at half the rate and each decoded timecode serves a pair of frames: the
// first flagged eKTCF_Progressive_Even_Frame, the second _Odd_Frame.
#include <ltc.h>

#include <vector>

#include "audio/capture_wasapi.h"
#include "core/media/core_module_interfaces.h"
#include "core/media/media_records.h"
#include "core/props/props_node.h"
#include "core/memory/auto_obj_base.h"
#include "platform/sync/critical_section.h"

inline constexpr HRESULT VFW_E_NO_AUDIO_HARDWARE = MakeHr(0x80040256u);

class KCaptureLTC : public KCaptureWASAPI<KCaptureLTC>, public AutoObjBase<KCaptureLTC> {
 public:
  // A new capture with one reference; E_POINTER for a null pointer.
  static HRESULT Create(KCaptureLTC** out);
  ~KCaptureLTC() override;

  // Starts capturing the endpoint of that name (null or empty: the default
  // capture endpoint). VFW_E_NO_AUDIO_HARDWARE when no endpoint can be named.
  HRESULT StartLtcCapture(const OLECHAR* name);
  // S_OK with *timecode read; S_FALSE when none was waiting and maxWait is 0;
  // HRESULT_FROM_WIN32(ERROR_TIMEOUT) when the wait ran out. maxWait is in
  // 100-ns units, below 0 without limit; a wait without limit while nothing
  // is captured (closed, or never started) answers S_FALSE at once, since no
  // timecode can come. *value (may be null) is set to 0.
  HRESULT WaitLtcTimecode(double rate, K_TIMECODE* timecode, int64_t maxWait, int64_t* value);
  // Stops the capture, wakes a waiter, drops the decoder and the held rate.
  // The flag changes nothing.
  void Close(bool flag);

  // The capture base's hook before it switches endpoints.
  void StopForReopen() { Close(false); }

  // The decoder's audio samples per video frame (-1 without a decoder), and
  // the rate it was set up for.
  int32_t DecoderSamplesPerFrame();
  double DecoderFrameRate();

 private:
  KCaptureLTC();
  static bool PacketCallback(void* context, const K_AUD_PROPS* format, const BYTE* data, uint32_t bytes);
  bool LtcPacketCallback(const K_AUD_PROPS* format, const BYTE* data, uint32_t bytes);
  // Writes the packet's first channel to the decoder (set up for `rate`);
  // the number of decoded frames waiting.
  int32_t DecodeLtcPacket(double rate, const K_AUD_PROPS* format, const BYTE* data, uint32_t bytes);
  void LtcDecoderReset();
  // S_OK with a timecode, S_FALSE without one.
  HRESULT ReadLtcTimecode(K_TIMECODE* timecode);

  CriticalSection m_captureLock;
  struct DecoderHolder {
    CriticalSection lock;
    LTCDecoder* decoder = nullptr;
    double frameRate = 0.0;
    int32_t samplesPerFrame = -1;
    int64_t streamPosition = 0;
    std::vector<uint8_t> samples;  // the 8-bit samples of the last packet
    // Above 45 frames a second one LTC frame times two video frames: the
    // second's timecode, waiting after the first was read.
    bool pairPending = false;
    K_TIMECODE pairSecond{};
  } m_holder;
  double m_heldRate = 0.0;        // the rate the waiter last asked for; 0 when none
  bool m_bCapturing = false;      // started and not closed since, under the capture lock
  HANDLE m_hTimecode = nullptr;   // manual reset
  HANDLE m_hWaitTimer = nullptr;  // manual reset
};

// The eKTimecodeFlags bits of an integer frame rate, also OR-ed into *flags
// when flags is given.
int32_t LtcFlagsFromRate(int32_t rate, bool dropFrame, int32_t* flags);

// The first channel of interleaved audio as libltc's 8-bit samples
// (unsigned, centred on 128). Every integer size from 8 to 32 bits and
// 32-bit float; other formats give no samples. E_OUTOFMEMORY when the block
// cannot be sized.
HRESULT ConvertLtcSamples(const K_AUD_PROPS* format, const BYTE* data, uint32_t bytes, std::vector<uint8_t>& out);

// The live source's LTC capture reference, shared by concurrent frame
// productions and the device's closing.
class LtcCaptureSlot {
 public:
  LtcCaptureSlot() = default;
  LtcCaptureSlot(const LtcCaptureSlot&) = delete;
  LtcCaptureSlot& operator=(const LtcCaptureSlot&) = delete;
  ~LtcCaptureSlot() { Close(); }

  // The capture with a reference for the caller, or null.
  KCaptureLTC* Get();
  // Closes the capture (a waiter wakes up) and drops the reference.
  void Close();

 private:
  friend void StampLtcTimecode(LtcCaptureSlot& slot, XMLParse::XMLNodeImpl* root, IZTFrame* frame, double rate,
                               int64_t duration);
  CriticalSection m_lock;
  KCaptureLTC* m_capture = nullptr;
};

// The frame production's LTC step. With "ltc.enabled" true: the capture is
// created and started on "ltc.audio_device" when there is none (a failed
// start sets "ltc.enabled" false and keeps none); when it is open and the
// frame's rate is not 0, the frame's timecode becomes the next decoded one,
// waited for 0.5 s with "ltc.sync" true, else half the frame duration
// (100-ns units). With "ltc.enabled" false the capture is dropped.
void StampLtcTimecode(LtcCaptureSlot& slot, XMLParse::XMLNodeImpl* root, IZTFrame* frame, double rate,
                      int64_t duration);
