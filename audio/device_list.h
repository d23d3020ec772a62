#pragma once
// The audio device lists: DirectSound output devices as property nodes,
// and Core Audio endpoints as an ordered name-to-endpoint map with a
// default entry, loopback entries and numbered duplicates.
#include <string>
#include <utility>
#include <vector>

#include "core/props/props_node.h"
#include "device_stand_ins/audio/core_audio.h"

// Entries keep the order they were added in; names compare exactly; a name
// that is present is never replaced. Each entry holds a reference.
class AudioDeviceMap {
 public:
  AudioDeviceMap() = default;
  ~AudioDeviceMap() { Clear(); }
  AudioDeviceMap(const AudioDeviceMap&) = delete;
  AudioDeviceMap& operator=(const AudioDeviceMap&) = delete;

  // False (nothing added) when the name is present or the device is null.
  bool Add(const std::u16string& name, IMMDevice* device);
  // The endpoint of the name, without a reference; null when absent.
  IMMDevice* Find(const OLECHAR* name) const;
  size_t Count() const { return m_entries.size(); }
  const std::u16string& NameAt(size_t i) const { return m_entries[i].first; }
  IMMDevice* DeviceAt(size_t i) const { return m_entries[i].second; }
  void Clear();

 private:
  std::vector<std::pair<std::u16string, IMMDevice*>> m_entries;
};

inline constexpr const OLECHAR* kDefaultAudioDeviceName = u"Default Audio Device";
inline constexpr const OLECHAR* kDefaultLoopbackName = u"PC Sounds (Loopback)";
inline constexpr const OLECHAR* kLoopbackSuffix = u" (Loopback)";
// Candidates "name (2)" and on; after this many the endpoint is left out.
inline constexpr int32_t kMaxNumberedNames = 10000;

// Appends one "device" child (attributes "name", "module", "guid") per
// DirectSound output device: S_OK when the node then has a child, S_FALSE
// when none, or the enumeration's failure.
HRESULT EnumDirectSoundDevices(XMLParse::XMLNodeImpl* node);

// Adds the entries of a list mode (0, 1, 2, 16, 3, 17) to the map: S_OK
// when the map then holds an entry, S_FALSE when empty, E_INVALIDARG for
// another mode, or the failure of the enumerator.
HRESULT EnumAudioOutputDevices(int32_t mode, AudioDeviceMap& map);

// The default endpoint (multimedia role) of the capture or render flow.
HRESULT GetDefaultEndpoint(bool capture, IMMDevice** out);

// The endpoint's friendly name (null endpoint: the default one, capture for
// mode 1), empty when it cannot be read; mode 2 appends " (Loopback)" and
// *plain (when given) gets the name without it.
HRESULT EndpointFriendlyName(BSTR* out, int32_t mode, IMMDevice* endpoint, BSTR* plain);

// The "guid" of the DirectSound device named so (without regard to case);
// GUID_NULL for a null or unknown name or a device without identifier.
GUID FindAudioRendererGuid(const OLECHAR* name);

// A new device enumerator of the process's audio back-end.
HRESULT CreateDeviceEnumerator(IMMDeviceEnumerator** out);
