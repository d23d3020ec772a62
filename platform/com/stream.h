#pragma once
// IStream over memory: what the property writers use to collect their text.
// Only the calls the system makes are declared (Read, Write, Seek), in slot
// order after IUnknown.
#include "platform/com/unknown.h"

inline constexpr IID IID_IStream = {0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_ISequentialStream = {
    0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};

inline constexpr DWORD STREAM_SEEK_SET = 0;
inline constexpr DWORD STREAM_SEEK_CUR = 1;
inline constexpr DWORD STREAM_SEEK_END = 2;

inline constexpr HRESULT STG_E_INVALIDFUNCTION = MakeHr(0x80030001u);
inline constexpr HRESULT STG_E_MEDIUMFULL = MakeHr(0x80030070u);

struct ISequentialStream : IUnknown {
  // Copies up to cb bytes from the current position; *pcbRead (when given)
  // receives the count, which is below cb only at the end of the stream.
  virtual HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) = 0;
  // Writes cb bytes at the current position, growing the stream as needed.
  virtual HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) = 0;

 protected:
  ~ISequentialStream() = default;
};

struct IStream : ISequentialStream {
  // Moves the position by move from the start, the current position or the
  // end (STREAM_SEEK_*); *newPosition (when given) receives the new position.
  virtual HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) = 0;

 protected:
  ~IStream() = default;
};

template <>
struct InterfaceId<ISequentialStream> {
  static constexpr const IID& value = IID_ISequentialStream;
};
template <>
struct InterfaceId<IStream> {
  static constexpr const IID& value = IID_IStream;
};

// A new empty stream over memory with one reference. The system has no
// global-memory handles: hGlobal must be null (E_INVALIDARG otherwise), and
// the memory always belongs to the stream. E_POINTER for a null out,
// E_OUTOFMEMORY when the stream cannot be made.
HRESULT CreateStreamOnHGlobal(HANDLE hGlobal, BOOL fDeleteOnRelease, IStream** ppstm);

// Test hooks: make the next count stream creations fail with E_OUTOFMEMORY,
// and the next count writes (on any stream) fail with STG_E_MEDIUMFULL.
void StreamTestFailCreations(int count);
void StreamTestFailWrites(int count);
// Streams alive at the moment (to find leaked references).
int StreamTestLiveCount();
