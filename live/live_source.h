#pragma once
// CCoZTLive, the live source: property store, device list of the plug-in
// modules, the chosen device object, the format lists and the external
// audio inserter. Free-threaded and aggregatable.
#include <functional>
#include <string>
#include <vector>

#include "audio/audio_inserter.h"
#include "converter/converter_object.h"
#include "live/device_interfaces.h"
#include "live/device_reading.h"
#include "live/events.h"
#include "live/input_queue.h"
#include "live/ltc_capture.h"
#include "live/live_formats.h"
#include "live/live_ids.h"
#include "live/no_signal.h"
#include "live/props_impl.h"
#include "live/source_interfaces.h"
#include "platform/com/aggregation.h"
#include "platform/com/free_threaded_marshaler.h"

// An entry of the device list.
struct DeviceRecord {
  std::u16string modulePath;  // empty with hasModule false: created by class identifier
  bool hasModule = false;
  CLSID clsid{};
  int32_t indexInPlugin = 0;
  int32_t busy = 0;
};

class CCoZTLive : public ComObjectRoot,
                  public IKPropsImpl<CCoZTLive>,
                  public IKFormatImpl<CCoZTLive>,
                  public IZTDevice,
                  public IZTSource,
                  public IZTSourceVB6 {
 public:
  using Interfaces =
      InterfaceMap<IKDeviceProps, IKDeviceFormat, IZTProps, IZTFormat, IZTSource, IZTDevice, IZTSourceVB6>;

  CCoZTLive();
  ~CCoZTLive();
  HRESULT FinalConstruct();
  void FinalRelease();

  // IZTDevice
  HRESULT DeviceGetCount(eZTDeviceType _eDevType, int32_t* _pnCount) override;
  HRESULT DeviceGetByIndex(eZTDeviceType _eDevType, int32_t _nIndex, BSTR* _pbsName, int32_t* _pbBusy) override;
  HRESULT DeviceSet(eZTDeviceType _eDevType, int32_t _nIndex, BSTR _bsParam) override;
  HRESULT DeviceGet(eZTDeviceType _eDevType, int32_t* _pnIndex, BSTR* _pbsName) override;
  HRESULT DeviceShowProps(eZTDeviceType _eDevType, BSTR _bsPropsType, LONG _lWndHandle) override;
  HRESULT DeviceOpen(BSTR _bsDeviceConfig, BSTR _bsPropsList) override;
  HRESULT DeviceClose() override;
  HRESULT DeviceGetInternal(eZTDeviceType _eDevType, IUnknown** _ppObject) override;

  // IZTSource
  HRESULT SourceAVPropsGet(K_AV_PROPS* _pAVProps) override;
  HRESULT SourceFrameGet(int64_t _rtMaxWait, IZTFrame** _ppFrame, BSTR _bsHints) override;
  HRESULT SourceFrameConvertedGet(K_AV_PROPS* _pAVPropsOut, int64_t _rtMaxWait, IZTFrame** _ppFrame,
                                  BSTR _bsHints) override;
  HRESULT SourceFrameGetByTime(double _dblTimeSec, int64_t _rtMaxWait, IZTFrame** _ppFrame, BSTR _bsHints) override;
  HRESULT SourceFrameGetByNumber(int32_t _nFrameNo, int64_t _rtMaxWait, IZTFrame** _ppFrame, BSTR _bsHints) override;
  HRESULT SourceFrameConvertedGetByTime(K_AV_PROPS* _pAVPropsOut, double _dblTimeSec, int64_t _rtMaxWait,
                                        IZTFrame** _ppFrame, BSTR _bsHints) override;
  HRESULT SourceFrameConvertedGetByNumber(K_AV_PROPS* _pAVPropsOut, int32_t _nFrameNo, int64_t _rtMaxWait,
                                          IZTFrame** _ppFrame, BSTR _bsHints) override;
  // IZTSourceVB6
  HRESULT SourceFrameConvertedGetByTimeVB6(K_AV_PROPS* _pAVPropsOut, double _dblTimeSec, int32_t _nMaxWaitMsec,
                                           IZTFrame** _ppFrame, BSTR _bsHints) override;

  // The internal converter (outer: aggregated, else plain).
  HRESULT CreateSourceConverter(IZTConverter** out, IUnknown* outer);

  // The frame road, from the getters down to the device.
  HRESULT GetSourceFrame(double t, int32_t n, const K_AV_PROPS* requested, int64_t maxWait, IZTFrame** out, BSTR hints);
  HRESULT TakeInputFrame(double t, int32_t n, int64_t maxWait, IZTFrame** out, BSTR hints);
  // deviceHold: the caller's read side of the device lock, given back
  // before a threaded wait for the input thread.
  HRESULT PopInputFrame(int64_t maxWait, IZTFrame** out, BSTR hints, bool threaded, RWLockGuard* deviceHold = nullptr);
  HRESULT WaitForQueuedFrame(int64_t maxWait, uint64_t firstTry);
  void EndInputTry(HRESULT failure);
  HRESULT ProduceInputFrame(int64_t maxWait, IZTFrame** out, BSTR hints);
  HRESULT ConvertSourceFrame(K_AV_PROPS* requested, IZTFrame* frame, IZTFrame** out, XMLParse::XMLNodeImpl* hints);
  // converted: the frame came from the converter, with "async_id" when async.
  // doneBefore: the geometry operations the source applied before the conversion.
  HRESULT ApplyAudioChannelsAndGain(IZTFrame* frame, IZTFrame** out, XMLParse::XMLNodeImpl* hints,
                                    bool converted = false, bool async = false, int32_t doneBefore = 0);
  HRESULT PostProcessOutputFrame(IZTFrame* frame, IZTFrame** out, XMLParse::XMLNodeImpl* hints, int32_t operations = 7);

  // For tests: frames queued and whether the input thread runs.
  size_t QueuedFrames();
  bool InputThreadRunning() { return WorkerThreadState(&m_inputThread) == 1; }
  // For tests: the pause of the input thread between tries at a device that
  // fails (it gets the milliseconds; by default it sleeps them). Set only
  // while the input thread is stopped.
  void SetInputRetryPause(std::function<void(DWORD)> pause) { m_retryPause = std::move(pause); }
  // For tests: called by the input thread as each try begins (counted,
  // before it reads the device), so a test can hold a try under way. Set
  // only while the input thread is stopped.
  void SetInputTryStart(std::function<void()> start) { m_tryStart = std::move(start); }
  bool HasConverter();
  ComPtr<IZTConverter> ConverterForTests() { return SourceConverter(); }
  // For tests: the device lock, to stand in for a waiting request or device change.
  CRWSynchroLiteRW& DeviceLockForTests() { return m_deviceLock; }

  // The open device object asked for one interface (read side of the device lock).
  HRESULT QueryDeviceInterface(REFIID riid, void** ppv);
  // IMarshal goes to the aggregated marshaler; anything else is E_NOINTERFACE.
  HRESULT QueryExtraInterface(REFIID riid, void** ppv);

  // The device list, in order (for tests and the frame road).
  size_t DeviceCount() const { return m_devices.size(); }
  const std::u16string& DeviceNameAt(size_t i) const { return m_devices[i].first; }
  const DeviceRecord& DeviceRecordAt(size_t i) const { return m_devices[i].second; }

 private:
  void DiscoverDevicePlugins();
  HRESULT AddPluginDevices(const CLSID& clsid, const OLECHAR* module);
  void AppendPluginDevices(IZTDevice* device, const CLSID& clsid, const std::u16string* path);
  HRESULT OpenSharedDevice(const CLSID& clsid, const OLECHAR* name, bool sharing, bool* running,
                           const DeviceRecord* record);
  void CloseDeviceObject();
  HRESULT ForwardDevice(IZTDevice** device);
  int32_t FindDevice(const std::u16string& name) const;  // VarBstrCmp, case-sensitive; -1 when absent
  void RefreshExtAudioDevices();

  IUnknown* m_marshaler = nullptr;
  CRWSynchroLiteRW m_deviceLock{kLockSpinCount, true};
  struct Holder {
    IKLiveDevice* device = nullptr;
    std::u16string name;
    CLSID clsid{};
    int64_t readerId = 0;
    int32_t index = -1;
    bool readerPending = false;
  } m_holder;
  std::vector<std::pair<std::u16string, DeviceRecord>> m_devices;
  KAudioInserter* m_inserter = nullptr;
  NoSignalGenerator m_noSignal;
  KDeviceReading m_reading{&m_noSignal};

  // The input thread and its queue (queue lock: the queue and the hints).
  static DWORD InputThreadProc(void* owner);
  void InputThreadLoop();
  void StopInputThread();
  // The stop within a limit (milliseconds, INFINITE for none), the wait
  // for another start or stop included; false when the thread still runs
  // (its run flag stays clear: it ends by itself) or the limit ran out first.
  bool StopInputThreadWithin(DWORD timeoutMs);
  WorkerThread m_inputThread;
  CriticalSection m_inputThreadLock;  // serialises starts and stops of the input thread
  CriticalSection m_queueLock;
  BSTR m_hints = nullptr;
  InputFrameQueue m_inputQueue;
  HANDLE m_frameEvent = nullptr;  // manual reset: signalled while a frame is queued
  HANDLE m_waitTimer = nullptr;   // manual reset
  std::function<void(DWORD)> m_retryPause;
  std::function<void()> m_tryStart;
  // The input thread's tries, for the callers waiting on the queue (queue
  // lock): a caller ends with the failure of a try that began after it
  // came, as a caller on the direct road ends with its production's.
  uint64_t m_inputTries = 0;  // begun
  uint64_t m_failedTry = 0;   // the number of the latest try that failed, 0 none
  HRESULT m_inputFailure = S_OK;
  HANDLE m_failureEvent = nullptr;  // manual reset: set when a try failed, reset when the next begins

  // One production at a time (inside the read side of the device lock):
  // productions share the reader, the pending flag and the counters.
  CriticalSection m_productionLock;
  int64_t m_audioOnlyFrames = 0;

  // The source part's two shared references, exchanged under a small lock.
  ComPtr<IZTConverter> SourceConverter();
  ComPtr<IZTFrame> LastFrame();
  void SetLastFrame(IZTFrame* frame);
  CriticalSection m_sourceLock;
  ComPtr<IZTConverter> m_converter;
  ComPtr<IZTFrame> m_lastFrame;
  LtcCaptureSlot m_ltc;
  // Last: its window goes before anything else of the object.
  CProxyIKEvents_VB m_events;

 public:
  NoSignalGenerator& NoSignal() { return m_noSignal; }
  // The LTC capture of the frame production (StampLtcTimecode).
  LtcCaptureSlot& LtcCapture() { return m_ltc; }
  // The events connection point; QueryInterface does not answer it.
  CProxyIKEvents_VB& Events() { return m_events; }
};

// Creates a live source for a class factory (plain or aggregated).
HRESULT CreateZTLive(IUnknown* outer, REFIID riid, void** ppv);
