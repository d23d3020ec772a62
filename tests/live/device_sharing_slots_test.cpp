// The frame ring shared devices hand their frames out in: the ring itself
// (sealed, read-only to readers), and a DeviceServer in this process over a
// device that makes a frame whenever asked (so no test waits on a clock),
// read through proxies here and in child processes. Slots held by a reader
// that stalls or is killed never hold up the others, and come back.
#include "live/server/frame_ring.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/media/core_module_interfaces.h"
#include "live/device_sharing.h"
#include "live/held_frame_object.h"
#include "live/server/device_proxy.h"
#include "live/server/device_server.h"
#include "platform/com/running_object_table.h"
#include "platform/sync/shared_names.h"
#include "support/frame_ring_memory.h"
#include "support/piped_child.h"
#include "support/temp_registry.h"

namespace {

using Clock = std::chrono::steady_clock;

// --- The ring ---

TEST(FrameRing, ReadersSeeTheServersBytesAndCanNeitherWriteNorResizeThem) {
  std::shared_ptr<FrameRing> ring = FrameRing::Create(4, 8192);
  ASSERT_NE(ring, nullptr);
  EXPECT_NE(ring->Id(), 0u);
  HRESULT hr = E_FAIL;
  std::shared_ptr<const FrameRingView> view = FrameRingView::Map(ring->ReaderDescriptor(), ring->Id(), 4, 8192, &hr);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(hr, S_OK);
  for (uint32_t slot = 0; slot < 4; ++slot) std::memset(ring->Slot(slot), 0x30 + static_cast<int>(slot), 8192);
  for (uint32_t slot = 0; slot < 4; ++slot) {
    EXPECT_EQ(view->Slot(slot)[0], 0x30 + slot);
    EXPECT_EQ(view->Slot(slot)[8191], 0x30 + slot);
  }
  EXPECT_TRUE(InRing(view->Slot(3)));
  EXPECT_FALSE(InRing(ring->Slot(3)));  // the server's own mapping is the writable one
  const int fd = ring->ReaderDescriptor();
  // Through the descriptor readers get: no writable mapping, no write, no new size.
  EXPECT_EQ(::mmap(nullptr, 8192, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0), MAP_FAILED);
  const char byte = 1;
  EXPECT_EQ(::pwrite(fd, &byte, 1, 0), -1);
  EXPECT_NE(::ftruncate(fd, 4096), 0);
  EXPECT_NE(::ftruncate(fd, 1 << 20), 0);
  EXPECT_EQ(::mprotect(const_cast<uint8_t*>(view->Slot(0)), 4096, PROT_READ | PROT_WRITE), -1);
  // The mapping outlives the server's ring.
  ring.reset();
  EXPECT_EQ(view->Slot(2)[100], 0x32);
}

TEST(FrameRing, AReaderRefusesARingThatCouldShrinkOrIsSmallerThanPromised) {
  std::shared_ptr<FrameRing> ring = FrameRing::Create(2, 4096);
  ASSERT_NE(ring, nullptr);
  HRESULT hr = S_OK;
  EXPECT_EQ(FrameRingView::Map(ring->ReaderDescriptor(), 1, 3, 4096, &hr), nullptr);
  EXPECT_EQ(hr, E_UNEXPECTED);
  EXPECT_EQ(FrameRingView::Map(ring->ReaderDescriptor(), 1, 2, 4097, &hr), nullptr);
  EXPECT_EQ(FrameRingView::Map(ring->ReaderDescriptor(), 1, 0xFFFFFFFFu, 0xFFFFFFFFFFull, &hr), nullptr);
  EXPECT_EQ(FrameRingView::Map(-1, 1, 2, 4096, &hr), nullptr);
  // Memory its owner could still cut short under the mapping.
  const int plain = ::memfd_create("plain", MFD_CLOEXEC);
  ASSERT_GE(plain, 0);
  ASSERT_EQ(::ftruncate(plain, 8192), 0);
  EXPECT_EQ(FrameRingView::Map(plain, 1, 2, 4096, &hr), nullptr);
  EXPECT_EQ(hr, E_UNEXPECTED);
  ::close(plain);
  EXPECT_EQ(FrameRing::Create(0, 4096), nullptr);
  EXPECT_EQ(FrameRing::Create(2, 0), nullptr);
}

// --- A server in this process ---

constexpr int32_t kWidth = 256, kHeight = 64;
constexpr HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
constexpr const char16_t* kItem = u"KDevice_I:Counting";

uint8_t PictureByte(uint32_t n, size_t i) { return static_cast<uint8_t>(i * 7 + n * 13 + (i >> 9)); }
uint8_t AudioByte(uint32_t n, size_t i) { return static_cast<uint8_t>(255 - i - n * 3); }
size_t AudioBytes(uint32_t n) { return 100 * (n % 3 + 1); }  // the audio of frames varies in size

// Each reader's frames are numbered from 0, made when asked, each byte a function of its number.
class CountingDevice final : public IKLiveDevice {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IKLiveDevice) {
      *ppv = static_cast<IKLiveDevice*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++m_refs); }
  ULONG Release() override {
    const LONG n = --m_refs;
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }
  HRESULT LiveDeviceReserved() override { return E_NOTIMPL; }
  HRESULT ReaderFrameGet(int64_t* reader, IUnknown** frame, int64_t, BSTR command) override {
    *frame = nullptr;
    uint32_t n = 0;
    {
      std::lock_guard<std::mutex> guard(m_lock);
      auto it = m_next.find(*reader);
      if (it == m_next.end()) {
        *reader = 0;
        return kNotFound;
      }
      if (command && std::u16string(command) == u"remove_reader") {
        m_next.erase(it);
        *reader = 0;
        return S_OK;
      }
      n = it->second++;
    }
    const int32_t height = m_height;
    const size_t pictureBytes = static_cast<size_t>(kWidth) * 2 * static_cast<size_t>(height);
    HeldFrameData data;
    data.props.vidProps.fccType = eZTCC_UYVY;
    data.props.vidProps.nWidth = kWidth;
    data.props.vidProps.nHeight = height;
    data.props.vidProps.nRowBytes = kWidth * 2;
    data.time.rtStartTime = n;
    data.video.resize(pictureBytes);
    for (size_t i = 0; i < pictureBytes; ++i) data.video[i] = PictureByte(n, i);
    data.audio.resize(AudioBytes(n));
    for (size_t i = 0; i < data.audio.size(); ++i) data.audio[i] = AudioByte(n, i);
    *frame = HeldFrameObject::Create(std::move(data));
    return *frame ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT ReaderAdd(int64_t* reader) override {
    std::lock_guard<std::mutex> guard(m_lock);
    *reader = ++m_last;
    m_next[*reader] = 0;
    return S_OK;
  }
  HRESULT ReaderRemove(int64_t reader) override {
    std::lock_guard<std::mutex> guard(m_lock);
    m_next.erase(reader);
    return S_OK;
  }
  HRESULT ProcessAttach(DWORD) override { return S_OK; }
  HRESULT ProcessDetach(DWORD) override { return S_OK; }

  // The rows of the frames made from here on.
  void SetHeight(int32_t rows) { m_height = rows; }

 private:
  std::atomic<LONG> m_refs{1};
  std::atomic<int32_t> m_height{kHeight};
  std::mutex m_lock;
  std::map<int64_t, uint32_t> m_next;
  int64_t m_last = 0;
};

// A frame as a reader sees it: its number, whether every byte is what the
// device made, and whether it lies in the ring.
struct Seen {
  uint32_t n = 0;
  bool right = false;
  bool inRing = false;
};

Seen Look(IUnknown* frame) {
  Seen seen;
  IKFrameObject* object = nullptr;
  if (!frame || FAILED(frame->QueryInterface(IID_IKFrameObject, reinterpret_cast<void**>(&object)))) return seen;
  K_AV_PROPS props{};
  K_TIME time{};
  int32_t videoBytes = 0, audioBytes = 0;
  int64_t video = 0, audio = 0;
  object->AVPropsGet(&props);
  object->TimeGet(&time);
  object->VideoGetBytes(&videoBytes, &video);
  object->AudioRefGet(&audioBytes, &audio);
  object->Release();
  seen.n = static_cast<uint32_t>(time.rtStartTime);
  const auto* v = reinterpret_cast<const uint8_t*>(static_cast<intptr_t>(video));
  const auto* a = reinterpret_cast<const uint8_t*>(static_cast<intptr_t>(audio));
  const size_t pictureBytes =
      static_cast<size_t>(props.vidProps.nRowBytes) * static_cast<size_t>(props.vidProps.nHeight);
  seen.right = props.vidProps.nWidth == kWidth && static_cast<size_t>(videoBytes) == pictureBytes &&
               static_cast<size_t>(audioBytes) == AudioBytes(seen.n);
  for (size_t i = 0; seen.right && i < pictureBytes; ++i) seen.right = v[i] == PictureByte(seen.n, i);
  for (size_t i = 0; seen.right && i < AudioBytes(seen.n); ++i) seen.right = a[i] == AudioByte(seen.n, i);
  seen.inRing = seen.right && InRing(v) && InRing(a);
  return seen;
}

// A proxy of the registration, with a reader of its own.
struct Reader {
  IKLiveDevice* device = nullptr;
  int64_t id = 0;

  bool Open() {
    IUnknown* found = nullptr;
    if (FAILED(FindRunningObject(kItem, &found)) || !found) return false;
    const HRESULT hr = found->QueryInterface(IID_IKLiveDevice, reinterpret_cast<void**>(&device));
    found->Release();
    return SUCCEEDED(hr) && device->ReaderAdd(&id) == S_OK;
  }
  // The next frame (the caller releases it), or null.
  IUnknown* Next() {
    IUnknown* frame = nullptr;
    if (device->ReaderFrameGet(&id, &frame, 10'000'000, nullptr) != S_OK && frame) {
      frame->Release();
      frame = nullptr;
    }
    return frame;
  }
  // n frames taken and let go: how many were right and in order, and how many came in the ring.
  void Take(int n, uint32_t* next, int* right, int* inRing) {
    for (int i = 0; i < n; ++i) {
      IUnknown* frame = Next();
      const Seen seen = Look(frame);
      if (frame) frame->Release();
      if (seen.right && seen.n == *next) ++*right;
      if (seen.inRing) ++*inRing;
      ++*next;
    }
  }
  void Close() {
    if (!device) return;
    device->ReaderRemove(id);
    device->Release();
    device = nullptr;
  }
};

// A reader in a child process that takes a session's worth of slots and
// holds them until its input ends (or it is killed).
ZT_CHILD_BODY(SlotHolder) {
  Reader r;
  if (!r.Open()) return false;
  std::vector<IUnknown*> held;
  bool ok = true;
  for (uint32_t i = 0; i < DeviceServer::kSessionSlots; ++i) {
    held.push_back(r.Next());
    const Seen seen = Look(held.back());
    ok = ok && seen.right && seen.inRing && seen.n == i;
  }
  std::printf(ok ? "held\n" : "wrong\n");
  std::fflush(stdout);
  char ch = 0;
  while (::read(0, &ch, 1) == 1) {
  }
  for (IUnknown* f : held)
    if (f) f->Release();
  r.Close();
  return ok;
}

// Suites named *Threaded run again under ThreadSanitizer.
class SharingSlotsThreaded : public ::testing::Test {
 protected:
  void SetUp() override {
    static int n = 0;
    const std::string space = "sharing-slots-" + std::to_string(::getpid()) + "-" + std::to_string(++n);
    ::setenv(kSharingNamespaceVariable, space.c_str(), 1);
    InstallDeviceSharingMarshal();
    m_device = new CountingDevice;
    m_server = DeviceServer::Create(m_device, 0);
    ASSERT_EQ(GetRunningObjectTable(0, &m_table), S_OK);
    ASSERT_EQ(CreateItemMoniker(u"!", kItem, &m_name), S_OK);
    ASSERT_EQ(m_table->Register(0, m_server, m_name, &m_cookie), S_OK);
  }
  void TearDown() override {
    if (m_table) m_table->Revoke(m_cookie);
    if (m_name) m_name->Release();
    if (m_table) m_table->Release();
    m_server->Release();
    m_device->Release();
    ::unsetenv(kSharingNamespaceVariable);
  }
  // Waits until the server has let the closed sessions go (a hang guard, not a measure).
  bool SessionsDown(size_t open) {
    const auto until = Clock::now() + std::chrono::seconds(30);
    while (m_server->OpenSessions() > open) {
      if (Clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  CountingDevice* m_device = nullptr;
  DeviceServer* m_server = nullptr;
  IRunningObjectTable* m_table = nullptr;
  IMoniker* m_name = nullptr;
  DWORD m_cookie = 0;
  TempRegistry m_registry;
};

TEST_F(SharingSlotsThreaded, ReadersThatHoldEverySlotNeitherBlockTheOthersNorKeepTheSlotsWhenKilled) {
  constexpr uint32_t kHolders = DeviceServer::kRingSlots / DeviceServer::kSessionSlots;
  std::vector<PipedChild> holders(kHolders);
  for (PipedChild& h : holders) {
    h = StartPipedChild("SlotHolder", "", false);
    ASSERT_GT(h.pid, 0);
    std::string line;
    while (line != "held" && line != "wrong") ASSERT_TRUE(h.ReadLine(&line));
    ASSERT_EQ(line, "held");
  }
  EXPECT_EQ(m_server->LeasedSlots(), DeviceServer::kRingSlots);

  // Every slot is taken: this reader's frames come whole in the replies, none lost.
  Reader r;
  ASSERT_TRUE(r.Open());
  uint32_t next = 0;
  int right = 0, inRing = 0;
  r.Take(20, &next, &right, &inRing);
  EXPECT_EQ(right, 20);
  EXPECT_EQ(inRing, 0);

  for (PipedChild& h : holders) {
    ASSERT_EQ(::kill(h.pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(h.pid, &status, 0), h.pid);
    EXPECT_TRUE(WIFSIGNALED(status));
    h.CloseInput();
    h.CloseOutput();
  }
  ASSERT_TRUE(SessionsDown(1));
  EXPECT_EQ(m_server->LeasedSlots(), 0u);
  right = inRing = 0;
  r.Take(20, &next, &right, &inRing);
  EXPECT_EQ(right, 20);
  EXPECT_EQ(inRing, 20);
  r.Close();
}

TEST_F(SharingSlotsThreaded, AReaderHoldsAtMostItsShareOfSlotsAndGetsThemBackAsItsFramesGo) {
  Reader r;
  ASSERT_TRUE(r.Open());
  std::vector<IUnknown*> held;
  for (uint32_t i = 0; i <= DeviceServer::kSessionSlots; ++i) held.push_back(r.Next());
  for (uint32_t i = 0; i <= DeviceServer::kSessionSlots; ++i) {
    const Seen seen = Look(held[i]);
    EXPECT_TRUE(seen.right && seen.n == i) << i;
    // Past its share, a frame comes in the reply.
    EXPECT_EQ(seen.inRing, i < DeviceServer::kSessionSlots) << i;
  }
  EXPECT_EQ(m_server->LeasedSlots(), DeviceServer::kSessionSlots);
  for (IUnknown* f : held) f->Release();
  // The frames that went are returned with the next request, before its frame is placed.
  uint32_t next = DeviceServer::kSessionSlots + 1;
  int right = 0, inRing = 0;
  r.Take(DeviceServer::kRingSlots * 2, &next, &right, &inRing);
  EXPECT_EQ(right, static_cast<int>(DeviceServer::kRingSlots * 2));
  EXPECT_EQ(inRing, static_cast<int>(DeviceServer::kRingSlots * 2));
  EXPECT_EQ(m_server->LeasedSlots(), 1u);  // the last frame's slot, returned with the next request
  r.Close();
}

TEST_F(SharingSlotsThreaded, AFrameKeepsItsSlotAfterItsProxyWent) {
  Reader a, b;
  ASSERT_TRUE(a.Open());
  ASSERT_TRUE(b.Open());
  IUnknown* kept = a.Next();
  Seen seen = Look(kept);
  ASSERT_TRUE(seen.right && seen.inRing);
  a.Close();
  // The other reader goes round the whole ring: a freed slot would be written over.
  uint32_t next = 0;
  int right = 0, inRing = 0;
  b.Take(DeviceServer::kRingSlots * 3, &next, &right, &inRing);
  EXPECT_EQ(right, static_cast<int>(DeviceServer::kRingSlots * 3));
  EXPECT_EQ(inRing, static_cast<int>(DeviceServer::kRingSlots * 3));
  seen = Look(kept);
  EXPECT_TRUE(seen.right && seen.inRing && seen.n == 0);
  EXPECT_EQ(m_server->OpenSessions(), 2u);
  // Its last frame gone, the first proxy's session ends and its slot comes back.
  kept->Release();
  ASSERT_TRUE(SessionsDown(1));
  EXPECT_EQ(m_server->LeasedSlots(), 1u);  // the other reader's last frame
  b.Close();
}

TEST_F(SharingSlotsThreaded, LargerFramesGoToANewRingWhileTheOldOneServesTheFramesInIt) {
  Reader r;
  ASSERT_TRUE(r.Open());
  IUnknown* small = r.Next();
  Seen seen = Look(small);
  ASSERT_TRUE(seen.right && seen.inRing);
  // Frames four times as large fit no slot of the first ring: the server
  // makes a larger one and hands its descriptor over the same connection.
  m_device->SetHeight(kHeight * 4);
  uint32_t next = 1;
  int right = 0, inRing = 0;
  r.Take(DeviceServer::kRingSlots + 2, &next, &right, &inRing);
  EXPECT_EQ(right, static_cast<int>(DeviceServer::kRingSlots + 2));
  EXPECT_EQ(inRing, static_cast<int>(DeviceServer::kRingSlots + 2));
  seen = Look(small);
  EXPECT_TRUE(seen.right && seen.inRing && seen.n == 0);
  small->Release();
  // Smaller frames again fit the larger ring.
  m_device->SetHeight(kHeight / 2);
  right = inRing = 0;
  r.Take(4, &next, &right, &inRing);
  EXPECT_EQ(right, 4);
  EXPECT_EQ(inRing, 4);
  r.Close();
}

TEST_F(SharingSlotsThreaded, FourReadersOnThreadsEachTakeEveryFrameFromTheRing) {
  constexpr int kReaders = 4, kFrames = 60;
  std::vector<Reader> readers(kReaders);
  for (Reader& r : readers) ASSERT_TRUE(r.Open());
  std::vector<int> right(kReaders, 0), inRing(kReaders, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < kReaders; ++i)
    threads.emplace_back([&, i] {
      uint32_t next = 0;
      readers[static_cast<size_t>(i)].Take(kFrames, &next, &right[static_cast<size_t>(i)],
                                           &inRing[static_cast<size_t>(i)]);
    });
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < kReaders; ++i) {
    EXPECT_EQ(right[static_cast<size_t>(i)], kFrames) << i;
    EXPECT_EQ(inRing[static_cast<size_t>(i)], kFrames) << i;
  }
  for (Reader& r : readers) r.Close();
}

}  // namespace
