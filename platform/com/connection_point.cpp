/*
 * Hands out a fixed copy of a connection list through IEnumConnections. The enumerator takes one
 * reference on each non-null sink when it is built and drops them in its destructor, so sinks stay
 * alive even if they are disconnected meanwhile. Next, Skip and Reset only move a position within
 * that copy.
 */
#include "platform/com/connection_point.h"

#include <atomic>
#include <new>

#include "platform/com/object_base.h"

namespace {

class ConnectionEnumerator : public ComObjectRoot, public IEnumConnections {
 public:
  using Interfaces = InterfaceMap<IEnumConnections>;
  // An outstanding enumerator does not raise the module lock count.
  static constexpr bool kHoldsModuleLock = false;

  explicit ConnectionEnumerator(const std::vector<CONNECTDATA>& items) : m_items(items) {
    for (auto& c : m_items)
      if (c.pUnk) c.pUnk->AddRef();
  }
  ConnectionEnumerator(const ConnectionEnumerator&) = delete;
  ConnectionEnumerator& operator=(const ConnectionEnumerator&) = delete;

  HRESULT Next(ULONG count, CONNECTDATA* data, ULONG* fetched) override {
    if (fetched) *fetched = 0;
    // The count may be left out only when at most one entry is asked for, since S_OK or S_FALSE
    // then tells how many were written.
    if (!data || (count > 1 && !fetched)) return E_POINTER;
    ULONG n = 0;
    while (n < count && m_pos < m_items.size()) {
      data[n] = m_items[m_pos++];
      if (data[n].pUnk) data[n].pUnk->AddRef();
      ++n;
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT Skip(ULONG count) override {
    // Comparing with what is left avoids overflowing the position. With 3 items at position 2,
    // Skip(1) ends at 3 with S_OK, Skip(2) ends there with S_FALSE.
    const size_t left = m_items.size() - m_pos;
    if (count > left) {
      m_pos = m_items.size();
      return S_FALSE;
    }
    m_pos += count;
    return S_OK;
  }
  HRESULT Reset() override {
    m_pos = 0;
    return S_OK;
  }
  HRESULT Clone(IEnumConnections** copy) override {
    if (!copy) return E_POINTER;
    *copy = nullptr;
    // The clone takes its own sink references, so either enumerator may go first.
    auto* c = ComObject<ConnectionEnumerator>::New(m_items);
    if (!c) return E_OUTOFMEMORY;
    c->m_pos = m_pos;
    *copy = c;
    return S_OK;
  }

 protected:
  ~ConnectionEnumerator() {
    for (auto& c : m_items)
      if (c.pUnk) c.pUnk->Release();
  }

 private:
  std::vector<CONNECTDATA> m_items;
  size_t m_pos = 0;
};

}  // namespace

HRESULT CreateConnectionEnumerator(const std::vector<CONNECTDATA>& connections, IEnumConnections** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  *out = ComObject<ConnectionEnumerator>::New(connections);
  return *out ? S_OK : E_OUTOFMEMORY;
}
