/*
 * Keeps a stream's bytes in a growable vector, with one current position that Read, Write and Seek
 * share and move. CreateStreamOnHGlobal is the way in: it checks its arguments, then hands out a
 * counted MemoryStream. Three atomic counters shared by all streams serve the test hooks: two hold
 * how many coming creations or writes are to fail, and one follows the streams alive.
 */
#include "platform/com/stream.h"

#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "platform/com/object_base.h"

namespace {

std::atomic<int> g_failCreations{0};
std::atomic<int> g_failWrites{0};
std::atomic<int> g_liveStreams{0};

// Takes one from a failure counter; true when this call is to fail.
bool TakeFailure(std::atomic<int>& counter) {
  int n = counter.load();
  while (n > 0) {
    // A failed exchange reloads n, so racing callers each take a separate failure and the counter
    // stops at 0.
    if (counter.compare_exchange_weak(n, n - 1)) return true;
  }
  return false;
}

// A stream is limited to what a ULONG count and a BSTR length can describe.
constexpr ULONGLONG kMaxStreamBytes = 0x7FFFFFF0u;

class MemoryStream : public ComObjectRoot, public IStream {
 public:
  using Interfaces = InterfaceMap<IStream, ISequentialStream>;
  static constexpr bool kHoldsModuleLock = false;

  MemoryStream() { ++g_liveStreams; }

  HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override {
    if (!pv && cb) return E_POINTER;
    // Seek may leave the position past the end; the test keeps the unsigned subtraction from
    // wrapping, and such a read gives 0 bytes with S_OK.
    ULONGLONG avail = m_position < m_data.size() ? m_data.size() - m_position : 0;
    const ULONG n = static_cast<ULONG>(cb < avail ? cb : avail);
    if (n) std::memcpy(pv, m_data.data() + m_position, n);
    m_position += n;
    if (pcbRead) *pcbRead = n;
    return S_OK;
  }

  HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
    if (pcbWritten) *pcbWritten = 0;
    if (!pv && cb) return E_POINTER;
    if (TakeFailure(g_failWrites)) return STG_E_MEDIUMFULL;
    const ULONGLONG end = m_position + cb;
    if (end > kMaxStreamBytes) return STG_E_MEDIUMFULL;
    try {
      // Growth comes before any byte or the position changes, so a failed write leaves both as
      // they were. At size 4 and position 10, writing 3 bytes grows the data to 13, with bytes 4
      // to 9 zero.
      if (end > m_data.size()) m_data.resize(static_cast<size_t>(end));
    } catch (const std::bad_alloc&) {
      return STG_E_MEDIUMFULL;
    }
    if (cb) std::memcpy(m_data.data() + m_position, pv, cb);
    m_position = end;
    if (pcbWritten) *pcbWritten = cb;
    return S_OK;
  }

  HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) override {
    LONGLONG base;
    switch (origin) {
      case STREAM_SEEK_SET:
        base = 0;
        break;
      case STREAM_SEEK_CUR:
        base = static_cast<LONGLONG>(m_position);
        break;
      case STREAM_SEEK_END:
        base = static_cast<LONGLONG>(m_data.size());
        break;
      default:
        return STG_E_INVALIDFUNCTION;
    }
    // A position before the start is refused; one past the end is allowed
    // (a later write fills the gap with zeros).
    if ((move < 0 && base + move < 0) || (move > 0 && static_cast<ULONGLONG>(base) + move > kMaxStreamBytes)) {
      // From position 10 a move of -10 gives 0, while -11 is refused and the position stays 10.
      return STG_E_INVALIDFUNCTION;
    }
    m_position = static_cast<ULONGLONG>(base + move);
    if (newPosition) *newPosition = m_position;
    return S_OK;
  }

 protected:
  ~MemoryStream() { --g_liveStreams; }

 private:
  std::vector<unsigned char> m_data;
  ULONGLONG m_position = 0;
};

}  // namespace

HRESULT CreateStreamOnHGlobal(HANDLE hGlobal, BOOL /*fDeleteOnRelease*/, IStream** ppstm) {
  if (!ppstm) return E_POINTER;
  *ppstm = nullptr;
  if (hGlobal) return E_INVALIDARG;
  // Taken after the argument checks, so a bad call does not use up a planned failure.
  if (TakeFailure(g_failCreations)) return E_OUTOFMEMORY;
  IStream* stream = ComObject<MemoryStream>::New();
  if (!stream) return E_OUTOFMEMORY;
  *ppstm = stream;
  return S_OK;
}

void StreamTestFailCreations(int count) { g_failCreations = count; }
void StreamTestFailWrites(int count) { g_failWrites = count; }
int StreamTestLiveCount() { return g_liveStreams.load(); }
