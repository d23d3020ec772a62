#pragma once
// A transition line: what one named line keeps from frame to frame of a
// transition (the mode its string chose, the fade picture in the second
// frame's format, the image-transform state, the processor that fits the
// first frame to the second), and the making of one transition frame: a
// cross-fade, a fade through a picture or an image transform, with the
// audio cross-faded beside it.
#include <vector>

#include "audio/audio_line.h"
#include "convert/frame_processor.h"
#include "converter/transition_dx.h"
#include "core/media/core_module_interfaces.h"
#include "core/memory/auto_obj_base.h"
#include "core/props/props_node.h"
#include "platform/sync/critical_section.h"

class KTransition : public AutoObjBase<KTransition, IUnknown> {
 public:
  KTransition() = default;
  ~KTransition() override;

  // The body of TransitionMake for one line; owner is called back by the
  // core module when the video is made asynchronously.
  HRESULT MakeTransition(IZTFrame* first, IZTFrame* second, double position, IZTFrame** output, BSTR transition,
                         XMLParse::XMLNodeImpl* props, BSTR line, IUnknown* owner);
  // The callback half of the asynchronous mode.
  HRESULT TransitionAsyncCall(IZTFrame* first, IZTFrame* second, double position, IZTFrame* output, BSTR transition);
  void ResetState();

  // Sets up the transition text and its fade picture; dxMode and fade, when
  // given, receive the state it left, read under the same lock (the core
  // module's worker may set up the next call's meanwhile).
  bool SetupFadeTransition(BSTR transition, const K_AV_PROPS* secondProps, bool* dxMode = nullptr,
                           ComPtr<IZTFrame>* fade = nullptr);
  HRESULT ConvertFrameForTransition(IKFrameService* service, IZTFrame* a, IZTFrame* b, const K_AV_PROPS* target,
                                    IZTFrame** out);

  // Read back by tests.
  bool DxMode() const { return m_bDxMode; }
  bool HasFadePicture() const { return m_pFadePicture.Get() != nullptr; }
  TransitionDxState& DxState() { return m_dx; }

 private:
  HRESULT VideoMix(IZTFrame* fitted, IZTFrame* second, const K_AV_PROPS& fittedProps, const K_AV_PROPS& secondProps,
                   double p, bool toNewFrame, XMLParse::XMLNodeImpl* props, BSTR transition, BSTR line, IUnknown* owner,
                   bool dxMode, IZTFrame* fade, ComPtr<IZTFrame>* output);
  // The first frame's sound at the output's rate, as a frame to mix in: the
  // core module mixes sounds of one rate only. The first frame itself when
  // the rates agree or the sound cannot be converted.
  ComPtr<IZTFrame> SoundAtOutputRate(IZTFrame* first, IZTFrame* output);
  // The first frames' sound at the output's rate as one stream, n samples
  // of each channel into out (planar, float); false when it cannot be made.
  bool StreamFirstSound(const K_AUD_PROPS& from, int32_t rate, int64_t n, std::vector<std::vector<float>>& out);

  // The first frames' sound converted as one stream from call to call, so a
  // continuous sound stays continuous across the frames' boundaries. The
  // rate filter needs some samples beyond a frame's end that only the next
  // frame brings: the end of each output is made from a prediction of them,
  // and the stream's own samples for that stretch are skipped later.
  struct FirstSoundStream {
    K_AUD_PROPS from{};  // the sound it was set up for
    int32_t outRate = 0;
    RateStatesF32 states;                     // one per channel
    std::vector<std::vector<float>> recent;   // each channel's latest input, for the prediction
    std::vector<std::vector<float>> pending;  // converted samples not handed out yet
    int64_t predicted = 0;                    // samples handed out as predicted, still to skip
    void Reset() { *this = FirstSoundStream(); }
  };

  CriticalSection m_callLock;
  // The transition text, its fade picture and the transform state, set up
  // and used by the caller and by the core module's worker for an
  // asynchronous call. The caller never waits for the worker under it.
  CriticalSection m_setupLock;
  FrameProcessor m_processor;
  TransitionDxState m_dx;
  ComPtr<IZTFrame> m_pFadePicture;
  ComPtr<IZTFrame> m_pFadeConverted;
  BSTR m_bsTransition = nullptr;
  bool m_bDxMode = false;
  // Depth conversions of the first frame's sound and its stream at the
  // output's rate, used under the call lock.
  KAudioBuffer2 m_audio;
  FirstSoundStream m_first;
};

// Picture files of picture fades; tests and the fuzz target put a double in
// its place (null: the core module's loader again).
using TransitionPictureLoader = HRESULT (*)(const OLECHAR* fileName, IZTFrame** out, const OLECHAR* propsText);
void SetTransitionPictureLoader(TransitionPictureLoader loader);
HRESULT LoadTransitionPicture(const OLECHAR* fileName, IZTFrame** out, const OLECHAR* propsText);

// The gain in dB of a linear gain: clamped to [0, 1] (NaN as 0), 0 as -infinity.
double CrossFadeGainDb(double linear);
