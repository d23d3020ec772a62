/*
 * Declares the binary contract between audio callers and the back-ends: constants, result codes,
 * interfaces and their identifiers, with no behaviour of its own. Control runs from the enumerator
 * to a device, from the device's Activate to an audio client, and from the client's GetService to
 * the render, capture or volume service. A client is initialised before its services are requested
 * and before it is started. Sample data then moves through paired GetBuffer and ReleaseBuffer
 * calls on the render or capture service.
 */
#pragma once
// Audio endpoints: the device enumerator, its collections and devices, their
// property stores, and the audio client with its render, capture and volume
// services. Each interface declares the calls the system makes, in slot
// order. HRESULTs keep their Windows values.
#include "device_stand_ins/audio/wave_format.h"
#include "platform/com/propvariant.h"
#include "platform/com/unknown.h"

using UINT32 = uint32_t;
using UINT64 = uint64_t;

enum EDataFlow : int32_t { eRender = 0, eCapture = 1, eAll = 2 };
enum ERole : int32_t { eConsole = 0, eMultimedia = 1, eCommunications = 2 };

// The states are single bits, so a caller can combine them in the mask given to
// EnumAudioEndpoints; the four together, 1 + 2 + 4 + 8, make the 0xF of DEVICE_STATEMASK_ALL.
inline constexpr DWORD DEVICE_STATE_ACTIVE = 0x1;
inline constexpr DWORD DEVICE_STATE_DISABLED = 0x2;
inline constexpr DWORD DEVICE_STATE_NOTPRESENT = 0x4;
inline constexpr DWORD DEVICE_STATE_UNPLUGGED = 0x8;
inline constexpr DWORD DEVICE_STATEMASK_ALL = 0xF;

inline constexpr DWORD STGM_READ = 0;

enum AUDCLNT_SHAREMODE : int32_t { AUDCLNT_SHAREMODE_SHARED = 0, AUDCLNT_SHAREMODE_EXCLUSIVE = 1 };

// Stream flags are separate bits of Initialize's streamFlags: loopback with event callback is
// 0x00060000.
inline constexpr DWORD AUDCLNT_STREAMFLAGS_LOOPBACK = 0x00020000;
inline constexpr DWORD AUDCLNT_STREAMFLAGS_EVENTCALLBACK = 0x00040000;
// Shared mode: any PCM format is accepted and converted to the mix format.
inline constexpr DWORD AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM = 0x80000000;

inline constexpr DWORD AUDCLNT_BUFFERFLAGS_DATA_DISCONTINUITY = 0x1;
inline constexpr DWORD AUDCLNT_BUFFERFLAGS_SILENT = 0x2;
inline constexpr DWORD AUDCLNT_BUFFERFLAGS_TIMESTAMP_ERROR = 0x4;

// The literals are unsigned because values from 0x80000000 up do not fit a signed 32-bit integer.
// With the top bit set, the resulting HRESULT is negative and FAILED is true for it.
inline constexpr HRESULT AUDCLNT_E_NOT_INITIALIZED = MakeHr(0x88890001u);
inline constexpr HRESULT AUDCLNT_E_ALREADY_INITIALIZED = MakeHr(0x88890002u);
inline constexpr HRESULT AUDCLNT_E_WRONG_ENDPOINT_TYPE = MakeHr(0x88890003u);
inline constexpr HRESULT AUDCLNT_E_DEVICE_INVALIDATED = MakeHr(0x88890004u);
inline constexpr HRESULT AUDCLNT_E_NOT_STOPPED = MakeHr(0x88890005u);
inline constexpr HRESULT AUDCLNT_E_BUFFER_TOO_LARGE = MakeHr(0x88890006u);
inline constexpr HRESULT AUDCLNT_E_OUT_OF_ORDER = MakeHr(0x88890007u);
inline constexpr HRESULT AUDCLNT_E_UNSUPPORTED_FORMAT = MakeHr(0x88890008u);
inline constexpr HRESULT AUDCLNT_E_INVALID_SIZE = MakeHr(0x88890009u);
inline constexpr HRESULT AUDCLNT_E_DEVICE_IN_USE = MakeHr(0x8889000Au);
inline constexpr HRESULT AUDCLNT_E_EVENTHANDLE_NOT_EXPECTED = MakeHr(0x88890011u);
inline constexpr HRESULT AUDCLNT_E_EVENTHANDLE_NOT_SET = MakeHr(0x88890014u);
inline constexpr HRESULT AUDCLNT_E_BUFFER_ERROR = MakeHr(0x88890018u);
// A success code: the top bit is clear, so FAILED does not catch it. A capture loop has to compare
// for it explicitly, or it would take an empty read for a packet.
inline constexpr HRESULT AUDCLNT_S_BUFFER_EMPTY = MakeHr(0x08890001u);
// No endpoint of the asked kind (HRESULT_FROM_WIN32(ERROR_NOT_FOUND)).
inline constexpr HRESULT E_NOTFOUND = MakeHr(0x80070490u);

struct PROPERTYKEY {
  GUID fmtid;
  DWORD pid;
};
using REFPROPERTYKEY = const PROPERTYKEY&;
// Both parts must match, since keys of one property set share the GUID and differ only in pid: the
// friendly name's GUID with another pid is a different property.
inline bool operator==(const PROPERTYKEY& a, const PROPERTYKEY& b) { return a.fmtid == b.fmtid && a.pid == b.pid; }

inline constexpr PROPERTYKEY PKEY_Device_FriendlyName = {
    {0xA45C254E, 0xDF1C, 0x4EFD, {0x80, 0x20, 0x67, 0xD1, 0x46, 0xA8, 0x50, 0xE0}}, 14};

struct IPropertyStore : IUnknown {
  virtual HRESULT GetValue(REFPROPERTYKEY key, PROPVARIANT* value) = 0;

 protected:
  // Protected and not virtual, here and in the interfaces below: delete through an interface
  // pointer does not compile, so an object's life can end only by its own code, normally in
  // Release.
  ~IPropertyStore() = default;
};

struct IMMDevice : IUnknown {
  // The interface asked for by iid comes back through ppv as an untyped pointer, so iid and the
  // type of the caller's pointer must agree.
  virtual HRESULT Activate(REFIID iid, DWORD clsContext, PROPVARIANT* activationParams, void** ppv) = 0;
  virtual HRESULT OpenPropertyStore(DWORD access, IPropertyStore** store) = 0;
  // The endpoint's identifier, task-allocated (CoTaskMemFree).
  virtual HRESULT GetId(LPWSTR* id) = 0;
  virtual HRESULT GetState(DWORD* state) = 0;

 protected:
  ~IMMDevice() = default;
};

struct IMMDeviceCollection : IUnknown {
  virtual HRESULT GetCount(UINT* count) = 0;
  // Indexes run from 0 to the count less one.
  virtual HRESULT Item(UINT index, IMMDevice** device) = 0;

 protected:
  ~IMMDeviceCollection() = default;
};

// Callers reach these methods by their position in the virtual table. A method inserted or moved
// here, or in another interface, shifts the slots behind it and breaks callers built against the
// old order.
struct IMMDeviceEnumerator : IUnknown {
  virtual HRESULT EnumAudioEndpoints(EDataFlow flow, DWORD stateMask, IMMDeviceCollection** devices) = 0;
  // E_NOTFOUND when the flow has no endpoint.
  virtual HRESULT GetDefaultAudioEndpoint(EDataFlow flow, ERole role, IMMDevice** device) = 0;

 protected:
  ~IMMDeviceEnumerator() = default;
};

struct IAudioClient : IUnknown {
  // Both times are in units of 100 nanoseconds: a 10 ms buffer is 100000, which at 48 kHz holds
  // 480 frames.
  virtual HRESULT Initialize(AUDCLNT_SHAREMODE mode, DWORD streamFlags, REFERENCE_TIME bufferDuration,
                             REFERENCE_TIME periodicity, const WAVEFORMATEX* format, const GUID* session) = 0;
  virtual HRESULT GetBufferSize(UINT32* frames) = 0;
  virtual HRESULT GetStreamLatency(REFERENCE_TIME* latency) = 0;
  // Frames queued but not yet played, for a render stream. In shared mode the room to write is the
  // buffer size less this: 4800 frames with a padding of 1800 leave 3000.
  virtual HRESULT GetCurrentPadding(UINT32* frames) = 0;
  // S_OK, or S_FALSE with a task-allocated closest match in *closest (shared
  // mode), or a failure.
  virtual HRESULT IsFormatSupported(AUDCLNT_SHAREMODE mode, const WAVEFORMATEX* format, WAVEFORMATEX** closest) = 0;
  // A task-allocated record.
  virtual HRESULT GetMixFormat(WAVEFORMATEX** format) = 0;
  virtual HRESULT GetDevicePeriod(REFERENCE_TIME* defaultPeriod, REFERENCE_TIME* minimumPeriod) = 0;
  virtual HRESULT Start() = 0;
  virtual HRESULT Stop() = 0;
  // By the Windows contract this belongs between an Initialize with
  // AUDCLNT_STREAMFLAGS_EVENTCALLBACK and Start. Without the flag the answer is
  // AUDCLNT_E_EVENTHANDLE_NOT_EXPECTED; starting without a handle gives
  // AUDCLNT_E_EVENTHANDLE_NOT_SET.
  virtual HRESULT SetEventHandle(HANDLE event) = 0;
  virtual HRESULT GetService(REFIID iid, void** ppv) = 0;

 protected:
  ~IAudioClient() = default;
};

struct IAudioRenderClient : IUnknown {
  virtual HRESULT GetBuffer(UINT32 frames, BYTE** data) = 0;
  // Counts are in frames, not bytes. With AUDCLNT_BUFFERFLAGS_SILENT the buffer's content is
  // ignored and silence is played.
  virtual HRESULT ReleaseBuffer(UINT32 frames, DWORD flags) = 0;

 protected:
  ~IAudioRenderClient() = default;
};

struct IAudioCaptureClient : IUnknown {
  virtual HRESULT GetBuffer(BYTE** data, UINT32* frames, DWORD* flags, UINT64* devicePosition,
                            UINT64* counterPosition) = 0;
  // By the Windows contract, frames is either the whole count GetBuffer gave, or 0 to leave the
  // packet for the next read.
  virtual HRESULT ReleaseBuffer(UINT32 frames) = 0;
  virtual HRESULT GetNextPacketSize(UINT32* frames) = 0;

 protected:
  ~IAudioCaptureClient() = default;
};

struct IAudioStreamVolume : IUnknown {
  // The array passed to SetAllVolumes needs this many gains.
  virtual HRESULT GetChannelCount(UINT32* count) = 0;
  // Gains 0 to 1, one per channel.
  virtual HRESULT SetAllVolumes(UINT32 count, const float* gains) = 0;

 protected:
  ~IAudioStreamVolume() = default;
};

inline constexpr CLSID CLSID_MMDeviceEnumerator = {
    0xBCDE0395, 0xE52F, 0x467C, {0x8E, 0x3D, 0xC4, 0x57, 0x92, 0x91, 0x69, 0x2E}};
inline constexpr IID IID_IMMDeviceEnumerator = {
    0xA95664D2, 0x9614, 0x4F35, {0xA7, 0x46, 0xDE, 0x8D, 0xB6, 0x36, 0x17, 0xE6}};
inline constexpr IID IID_IMMDeviceCollection = {
    0x0BD7A1BE, 0x7A1A, 0x44DB, {0x83, 0x97, 0xCC, 0x53, 0x92, 0x38, 0x7B, 0x5E}};
inline constexpr IID IID_IMMDevice = {0xD666063F, 0x1587, 0x4E43, {0x81, 0xF1, 0xB9, 0x48, 0xE8, 0x07, 0x36, 0x3F}};
inline constexpr IID IID_IPropertyStore = {
    0x886D8EEB, 0x8CF2, 0x4446, {0x8D, 0x02, 0xCD, 0xBA, 0x1D, 0xBD, 0xCF, 0x99}};
inline constexpr IID IID_IAudioClient = {0x1CB9AD4C, 0xDBFA, 0x4C32, {0xB1, 0x78, 0xC2, 0xF5, 0x68, 0xA7, 0x03, 0xB2}};
inline constexpr IID IID_IAudioRenderClient = {
    0xF294ACFC, 0x3146, 0x4483, {0xA7, 0xBF, 0xAD, 0xDC, 0xA7, 0xC2, 0x60, 0xE2}};
inline constexpr IID IID_IAudioCaptureClient = {
    0xC8ADBD64, 0xE71E, 0x48A0, {0xA4, 0xDE, 0x18, 0x5C, 0x39, 0x5C, 0xD3, 0x17}};
inline constexpr IID IID_IAudioStreamVolume = {
    0x93014887, 0x242D, 0x4068, {0x8A, 0x15, 0xCF, 0x5E, 0x93, 0xB9, 0x0F, 0xE3}};

// These specialisations tie each interface type to its IID at compile time, so templated code can
// find the IID from the type alone. An interface added above needs its own entry.
template <>
struct InterfaceId<IPropertyStore> {
  // A reference to the inline constant, which is one object across the whole program, so no second
  // copy of the IID can drift from it.
  static constexpr const IID& value = IID_IPropertyStore;
};
template <>
struct InterfaceId<IMMDevice> {
  static constexpr const IID& value = IID_IMMDevice;
};
template <>
struct InterfaceId<IMMDeviceCollection> {
  static constexpr const IID& value = IID_IMMDeviceCollection;
};
template <>
struct InterfaceId<IMMDeviceEnumerator> {
  static constexpr const IID& value = IID_IMMDeviceEnumerator;
};
template <>
struct InterfaceId<IAudioClient> {
  static constexpr const IID& value = IID_IAudioClient;
};
template <>
struct InterfaceId<IAudioRenderClient> {
  static constexpr const IID& value = IID_IAudioRenderClient;
};
template <>
struct InterfaceId<IAudioCaptureClient> {
  static constexpr const IID& value = IID_IAudioCaptureClient;
};
template <>
struct InterfaceId<IAudioStreamVolume> {
  static constexpr const IID& value = IID_IAudioStreamVolume;
};
