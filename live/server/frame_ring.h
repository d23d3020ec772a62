#pragma once
// The shared memory frames cross in: the KServer writes each frame it hands
// out into a slot of a ring (one memfd, sealed against shrinking and
// growing, so no reader's mapping can fault), and a proxy maps the ring once,
// read-only, from the descriptor the server passes it. Which slots are busy
// is the server's business (DeviceServer keeps the leases under its lock).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/base/hresult.h"

// The server's side: the ring, writable.
class FrameRing {
 public:
  // A ring of slots x slotBytes, or null when the system refuses one (the
  // frames then travel in the replies).
  static std::shared_ptr<FrameRing> Create(uint32_t slots, uint64_t slotBytes);
  ~FrameRing();
  FrameRing(const FrameRing&) = delete;
  FrameRing& operator=(const FrameRing&) = delete;

  uint64_t Id() const { return m_id; }
  uint32_t Slots() const { return m_slots; }
  uint64_t SlotBytes() const { return m_slotBytes; }
  uint8_t* Slot(uint32_t slot) const { return m_base + static_cast<size_t>(slot) * m_slotBytes; }
  // The descriptor handed to readers: it gives no way to write the ring.
  int ReaderDescriptor() const { return m_readerFd; }

 private:
  FrameRing() = default;
  uint64_t m_id = 0;
  uint32_t m_slots = 0;
  uint64_t m_slotBytes = 0;
  uint8_t* m_base = nullptr;
  int m_fd = -1;
  int m_readerFd = -1;
};

// A reader's mapping of a ring.
class FrameRingView {
 public:
  // Maps the ring behind descriptor (not taken) when it is at least
  // slots x slotBytes and sealed against shrinking; null otherwise, with the
  // reason in *hr (E_OUTOFMEMORY when only the mapping failed).
  static std::shared_ptr<const FrameRingView> Map(int descriptor, uint64_t id, uint32_t slots, uint64_t slotBytes,
                                                  HRESULT* hr);
  ~FrameRingView();
  FrameRingView(const FrameRingView&) = delete;
  FrameRingView& operator=(const FrameRingView&) = delete;

  uint64_t Id() const { return m_id; }
  bool Fits(uint32_t slots, uint64_t slotBytes) const { return slots == m_slots && slotBytes == m_slotBytes; }
  const uint8_t* Slot(uint32_t slot) const { return m_base + static_cast<size_t>(slot) * m_slotBytes; }

 private:
  FrameRingView() = default;
  uint64_t m_id = 0;
  uint32_t m_slots = 0;
  uint64_t m_slotBytes = 0;
  const uint8_t* m_base = nullptr;
  size_t m_bytes = 0;
};

// The name the ring's memory shows under in /proc/<pid>/maps ("/memfd:" and this).
inline constexpr const char* kFrameRingName = "KServer frames";
