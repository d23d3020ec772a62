#pragma once
// DirectSound output over the process's audio back-end: a device is a
// render endpoint (GUID_NULL or no GUID: the default one, else the
// endpoint whose identifier gives that GUID, see direct_sound_enum.h).
// A secondary buffer is a looping ring that a feeder thread plays, while
// the buffer plays, into a shared stream on the endpoint in the buffer's
// own PCM format, with the buffer's volume and pan applied. The play
// cursor is what the endpoint consumed, modulo the size; the write cursor
// is the play cursor plus what is queued in the endpoint (8 ms);
// both are equal when the buffer is stopped.
//
// Only the calls the system makes are offered, in their slot order.
#include "device_stand_ins/audio/direct_sound_enum.h"
#include "device_stand_ins/audio/wave_format.h"
#include "platform/com/unknown.h"
#include "platform/window/window.h"

inline constexpr DWORD DSSCL_NORMAL = 1;
inline constexpr DWORD DSSCL_PRIORITY = 2;

inline constexpr DWORD DSBCAPS_PRIMARYBUFFER = 0x00000001;
inline constexpr DWORD DSBCAPS_CTRLPAN = 0x00000040;
inline constexpr DWORD DSBCAPS_CTRLVOLUME = 0x00000080;
inline constexpr DWORD DSBCAPS_GLOBALFOCUS = 0x00008000;
inline constexpr DWORD DSBCAPS_GETCURRENTPOSITION2 = 0x00010000;
inline constexpr DWORD DSBCAPS_TRUEPLAYPOSITION = 0x00080000;

inline constexpr DWORD DSBPLAY_LOOPING = 0x00000001;
inline constexpr DWORD DSBLOCK_ENTIREBUFFER = 0x00000002;

inline constexpr LONG DSBVOLUME_MIN = -10000;
inline constexpr LONG DSBVOLUME_MAX = 0;
inline constexpr LONG DSBPAN_LEFT = -10000;
inline constexpr LONG DSBPAN_RIGHT = 10000;
inline constexpr DWORD DSBSIZE_MIN = 4;
inline constexpr DWORD DSBSIZE_MAX = 0x0FFFFFFF;

inline constexpr HRESULT DS_OK = S_OK;
inline constexpr HRESULT DSERR_ALLOCATED = MakeHr(0x8878000Au);
inline constexpr HRESULT DSERR_CONTROLUNAVAIL = MakeHr(0x8878001Eu);
inline constexpr HRESULT DSERR_INVALIDPARAM = E_INVALIDARG;
inline constexpr HRESULT DSERR_INVALIDCALL = MakeHr(0x88780032u);
inline constexpr HRESULT DSERR_GENERIC = E_FAIL;
inline constexpr HRESULT DSERR_PRIOLEVELNEEDED = MakeHr(0x88780046u);
inline constexpr HRESULT DSERR_OUTOFMEMORY = E_OUTOFMEMORY;
inline constexpr HRESULT DSERR_BADFORMAT = MakeHr(0x88780064u);
inline constexpr HRESULT DSERR_UNSUPPORTED = E_NOTIMPL;
inline constexpr HRESULT DSERR_NODRIVER = MakeHr(0x88780078u);
inline constexpr HRESULT DSERR_BUFFERLOST = MakeHr(0x88780096u);
inline constexpr HRESULT DSERR_NOAGGREGATION = CLASS_E_NOAGGREGATION;
inline constexpr HRESULT DSERR_UNINITIALIZED = MakeHr(0x887800AAu);
inline constexpr HRESULT CO_E_NOTINITIALIZED = MakeHr(0x800401F0u);

struct DSBUFFERDESC {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwBufferBytes;
  DWORD dwReserved;
  WAVEFORMATEX* lpwfxFormat;
  GUID guid3DAlgorithm;
};

struct IDirectSoundBuffer : IUnknown {
  virtual HRESULT GetCurrentPosition(DWORD* playCursor, DWORD* writeCursor) = 0;
  // flags: DSBLOCK_ENTIREBUFFER locks the whole buffer whatever the bytes.
  virtual HRESULT Lock(DWORD offset, DWORD bytes, void** part1, DWORD* bytes1, void** part2, DWORD* bytes2,
                       DWORD flags) = 0;
  // Only looping play is offered (flags must hold DSBPLAY_LOOPING).
  virtual HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) = 0;
  virtual HRESULT SetCurrentPosition(DWORD position) = 0;
  // Primary buffers only (DSERR_INVALIDCALL on a secondary one).
  virtual HRESULT SetFormat(const WAVEFORMATEX* format) = 0;
  // Hundredths of a decibel, DSBVOLUME_MIN..DSBVOLUME_MAX.
  virtual HRESULT SetVolume(LONG volume) = 0;
  // DSBPAN_LEFT..DSBPAN_RIGHT: below 0 lowers the right channel.
  virtual HRESULT SetPan(LONG pan) = 0;
  virtual HRESULT Stop() = 0;
  virtual HRESULT Unlock(void* part1, DWORD bytes1, void* part2, DWORD bytes2) = 0;

 protected:
  ~IDirectSoundBuffer() = default;
};

struct IDirectSoundBuffer8 : IDirectSoundBuffer {
 protected:
  ~IDirectSoundBuffer8() = default;
};

struct IDirectSound8 : IUnknown {
  virtual HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** buffer, IUnknown* outer) = 0;
  // DSERR_INVALIDPARAM for a handle that is not a window.
  virtual HRESULT SetCooperativeLevel(HWND window, DWORD level) = 0;

 protected:
  ~IDirectSound8() = default;
};

inline constexpr IID IID_IDirectSound8 = {0xC50A7E93, 0xF395, 0x4834, {0x9E, 0xF6, 0x7F, 0xA9, 0x9D, 0xE5, 0x09, 0x66}};
inline constexpr IID IID_IDirectSoundBuffer = {
    0x279AFA85, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
inline constexpr IID IID_IDirectSoundBuffer8 = {
    0x6825A449, 0x7524, 0x4D82, {0x92, 0x0F, 0x50, 0xE3, 0x6A, 0xB3, 0xAB, 0x1E}};
template <>
struct InterfaceId<IDirectSound8> {
  static constexpr const IID& value = IID_IDirectSound8;
};
template <>
struct InterfaceId<IDirectSoundBuffer> {
  static constexpr const IID& value = IID_IDirectSoundBuffer;
};
template <>
struct InterfaceId<IDirectSoundBuffer8> {
  static constexpr const IID& value = IID_IDirectSoundBuffer8;
};

// device: null or GUID_NULL for the default output device. DSERR_NODRIVER
// when there is no such device, DSERR_NOAGGREGATION with an outer object.
HRESULT DirectSoundCreate8(const GUID* device, IDirectSound8** out, IUnknown* outer);
