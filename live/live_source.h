#pragma once
// CCoZTLive, the live source: property store, device list of the plug-in
// modules, the chosen device object, the format lists and the external
// audio inserter. Free-threaded and aggregatable.
#include <string>
#include <vector>

#include "audio/audio_inserter.h"
#include "live/device_interfaces.h"
#include "live/events.h"
#include "live/ltc_capture.h"
#include "live/live_formats.h"
#include "live/no_signal.h"
#include "live/props_impl.h"
#include "platform/com/aggregation.h"
#include "platform/com/free_threaded_marshaler.h"

inline constexpr CLSID CLSID_ZTLive = {0xC08A797F, 0x5CCF, 0x4251, {0xB2, 0x2F, 0x27, 0xAA, 0xA7, 0xEC, 0xAB, 0xF3}};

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
                  public IZTDevice {
 public:
  using Interfaces = InterfaceMap<IKDeviceProps, IKDeviceFormat, IZTProps, IZTFormat, IZTDevice>;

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
  CRWSynchroLiteRW m_deviceLock{1024, false};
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
