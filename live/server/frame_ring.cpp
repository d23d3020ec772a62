/*
 * Makes a ring for the server and maps it for a reader, both taking the size from Total so the two
 * sides agree on it. Create has a fixed order: set the size, map it writable, then seal. Both
 * factories return null part way on failure and leave cleanup to the destructors, which release
 * what the fields hold by then.
 */
#include "live/server/frame_ring.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <new>
#include <random>

namespace {

// Far above any ring of frames the replies could carry, far below what
// overflows a size.
constexpr uint64_t kMaxRingBytes = uint64_t{16} << 30;

bool Total(uint32_t slots, uint64_t slotBytes, uint64_t* total) {
  // Dividing the limit avoids a product that wraps: with 16 slots a slot may take 1 GiB, and one
  // byte more is refused.
  if (slots == 0 || slotBytes == 0 || slotBytes > kMaxRingBytes / slots) return false;
  *total = slotBytes * slots;
  return true;
}

// Zero is drawn again, since a slot reference naming ring 0 does not decode.
uint64_t NewId() {
  std::random_device random;
  uint64_t id = 0;
  while (id == 0) id = (static_cast<uint64_t>(random()) << 32) ^ random();
  return id;
}

}  // namespace

std::shared_ptr<FrameRing> FrameRing::Create(uint32_t slots, uint64_t slotBytes) {
  uint64_t total = 0;
  if (!Total(slots, slotBytes, &total)) return nullptr;
  std::shared_ptr<FrameRing> ring(new (std::nothrow) FrameRing);
  if (!ring) return nullptr;
  ring->m_fd = ::memfd_create(kFrameRingName, MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (ring->m_fd < 0 || ::ftruncate(ring->m_fd, static_cast<off_t>(total)) != 0) return nullptr;
  void* base = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_SHARED, ring->m_fd, 0);
  if (base == MAP_FAILED) return nullptr;
  // Set after the MAP_FAILED check, as that value is not null and the destructor would unmap it.
  ring->m_base = static_cast<uint8_t*>(base);
  ring->m_slots = slots;
  ring->m_slotBytes = slotBytes;
  // A reader that could shrink the ring would fault this process; one that
  // could write it would spoil the others' frames.
  if (::fcntl(ring->m_fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW) != 0) return nullptr;
  // This seal bars new writable mappings but spares the one made above, so the mapping has to come
  // first. Where the kernel refuses the seal, readers get a second, read-only opening of the file.
  if (::fcntl(ring->m_fd, F_ADD_SEALS, F_SEAL_FUTURE_WRITE) == 0) {
    ring->m_readerFd = ring->m_fd;
  } else {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", ring->m_fd);
    ring->m_readerFd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (ring->m_readerFd < 0) return nullptr;
  }
  ::fcntl(ring->m_fd, F_ADD_SEALS, F_SEAL_SEAL);
  ring->m_id = NewId();
  return ring;
}

FrameRing::~FrameRing() {
  if (m_base) ::munmap(m_base, static_cast<size_t>(m_slotBytes) * m_slots);
  // With the seal in place both fields hold one descriptor, which must not be closed twice.
  if (m_readerFd >= 0 && m_readerFd != m_fd) ::close(m_readerFd);
  if (m_fd >= 0) ::close(m_fd);
}

std::shared_ptr<const FrameRingView> FrameRingView::Map(int descriptor, uint64_t id, uint32_t slots, uint64_t slotBytes,
                                                        HRESULT* hr) {
  *hr = E_UNEXPECTED;
  uint64_t total = 0;
  struct stat st {};
  if (descriptor < 0 || !Total(slots, slotBytes, &total) || ::fstat(descriptor, &st) != 0 ||
      static_cast<uint64_t>(st.st_size) < total)
    return nullptr;
  const int seals = ::fcntl(descriptor, F_GET_SEALS);
  // Without this seal the file could be cut short later, and a read past its end would raise
  // SIGBUS.
  if (seals < 0 || !(seals & F_SEAL_SHRINK)) return nullptr;
  std::shared_ptr<FrameRingView> view(new (std::nothrow) FrameRingView);
  if (!view) {
    *hr = E_OUTOFMEMORY;
    return nullptr;
  }
  void* base = ::mmap(nullptr, total, PROT_READ, MAP_SHARED, descriptor, 0);
  if (base == MAP_FAILED) {
    *hr = E_OUTOFMEMORY;
    return nullptr;
  }
  view->m_base = static_cast<const uint8_t*>(base);
  view->m_bytes = total;
  view->m_id = id;
  view->m_slots = slots;
  view->m_slotBytes = slotBytes;
  *hr = S_OK;
  return view;
}

FrameRingView::~FrameRingView() {
  if (m_base) ::munmap(const_cast<uint8_t*>(m_base), m_bytes);
}
