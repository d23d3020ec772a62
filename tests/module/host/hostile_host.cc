// A hostile host: several threads call everything a host reaches (the live
// source, the preview, the frame factory and its frames, the property
// interfaces of both objects) at random, valid calls mixed with null
// pointers, empty and huge texts, absurd sizes and formats, stops during
// starts and device changes during frame pulls, integer arguments at their
// types' extremes (waits among them), and a pair of shared frames that
// workers relabel, clone and convert while others put them to the preview.
// It never makes a call COM
// forbids: every object another thread may be inside is held by the main
// thread until the workers are done, each thread releases only what it got,
// out-parameters start null, BSTRs are real ones, and memory handed in as an
// address is as large as the call reads.
//
// Reproducible: each operation of each worker draws its kind and arguments
// from a generator seeded from the printed seed (ZT_HOSTILE_SEED changes
// it), the worker's number and the operation's, so neither what earlier
// operations were answered nor the threads' interleaving changes them; the
// number of operations is fixed. A watchdog names any call that runs past its limit
// and stops the process instead of letting CI hang.
// At the end: no fault recorded, no object left (the module may unload),
// and the process has the threads it had before the first object.
//
// ZT_HOSTILE_ONLY=Kind1,Kind2 runs those kinds alone.
#include <dirent.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host_frames.h"
#include "module/zentrim_lib.h"
#include "platform/com/class_table.h"
#include "platform/com/prog_id.h"
#include "platform/loader/loader.h"
#include "platform/sync/shared_names.h"
#include "platform/text/utf_convert.h"
#include "support/scratch_dir.h"
#include "support/temp_registry.h"

namespace {

// Headless and deterministic: the module's window and sound back-ends are the
// null ones. The devices it shares are named in a namespace of the test's
// own (set in the test): a live source of another test process finds
// running devices by name, and would otherwise read this one's frames.
const bool kNullBackends = [] {
  ::setenv("ZT_WINDOW_BACKEND", "null", 1);
  ::setenv("ZT_AUDIO_BACKEND", "null", 1);
  return true;
}();

// The seed of a run when ZT_HOSTILE_SEED is not set or holds no number. The test prints the seed
// in use at its start, so a run can be asked for again.
constexpr uint64_t kDefaultSeed = 0x5EED2026;
// The number of worker threads. It is also the index of the main thread's own slot: the slot array
// has kWorkers + 1 entries, and the watchdog calls an index below kWorkers a worker and the last
// one the main thread.
constexpr int kWorkers = 6;
// Operations, not calls: 6 workers times 160 make 960 operations, and one operation often makes
// several calls, such as the one to six changes of PoolFrameChange.
constexpr int kOperationsPerWorker = 160;
// Far beyond any call of this test on a loaded machine under a sanitizer:
// a call is given at most 40 ms or the device's default of 1 s, and one
// queued behind device changes waits for a few of those.
constexpr std::chrono::seconds kCallLimit{20};

// ---- the operation kinds --------------------------------------------------

enum Op : int {
  // The values count up from 0 because they index kOpNames, the enabled flags and the workers'
  // counts and times. A new kind needs its name at the same place in kOpNames and a case in
  // Worker::Do. It also changes the range the kind is drawn from, so an old seed then stands for
  // another run.
  kLiveDeviceList,
  kLiveDeviceSet,
  kLiveDeviceSetPaused,
  kLiveDeviceOpen,
  kLiveDeviceClose,
  kLiveDeviceInternal,
  kLiveFrameGet,
  kLiveFrameConverted,
  kLiveConvertedRotatedFields,
  kLiveConvertedRgb8HugeStep,
  kLiveAVPropsGet,
  kLiveFormats,
  kLiveProps,
  kLivePropsSharing,
  kLivePropsAbsurdOverride,
  kLiveInterfaces,
  kLivePrivate,
  kPreviewFramePut,
  kPreviewControl,
  kPreviewProps,
  kPreviewSlots,
  kPreviewSlotClose,
  kPreviewPrivate,
  kFactoryCreate,
  kFrameRead,
  kFrameDerive,
  kFrameWrite,
  kFrameRelabelAbsurd,
  kClassFactory,
  kFrameObject,
  kFrameService,
  kPoolFrameChange,
  kPoolFramePut,
  // Not a kind but their number. It has to stay last: it sizes the tables and bounds the draw in
  // Worker::Run, which therefore cannot yield it.
  kOpCount
};

// The position in this list is the Op value. ZT_HOSTILE_ONLY is compared with these spellings,
// without the enumerators' leading k. A list shorter than the enum would still compile and leave
// null pointers at its end, and the test builds strings from every entry.
const char* const kOpNames[kOpCount] = {
    "LiveDeviceList",
    "LiveDeviceSet",
    "LiveDeviceSetPaused",
    "LiveDeviceOpen",
    "LiveDeviceClose",
    "LiveDeviceInternal",
    "LiveFrameGet",
    "LiveFrameConverted",
    "LiveConvertedRotatedFields",
    "LiveConvertedRgb8HugeStep",
    "LiveAVPropsGet",
    "LiveFormats",
    "LiveProps",
    "LivePropsSharing",
    "LivePropsAbsurdOverride",
    "LiveInterfaces",
    "LivePrivate",
    "PreviewFramePut",
    "PreviewControl",
    "PreviewProps",
    "PreviewSlots",
    "PreviewSlotClose",
    "PreviewPrivate",
    "FactoryCreate",
    "FrameRead",
    "FrameDerive",
    "FrameWrite",
    "FrameRelabelAbsurd",
    "ClassFactory",
    "FrameObject",
    "FrameService",
    "PoolFrameChange",
    "PoolFramePut",
};

// ---- small host tools -----------------------------------------------------

template <class T>
class Ref {
 public:
  Ref() = default;
  // A copy takes a reference of its own. No move operations exist beside this, so a vector that
  // grows or closes a gap after an erase copies its elements, with an AddRef and a Release for
  // each.
  Ref(const Ref& o) : m_p(o.m_p) {
    if (m_p) m_p->AddRef();
  }
  // The new object is referenced before the old one is let go. With both the same and a count of
  // 1, the count goes 1, 2, 1; releasing first would take it to 0 and store a pointer to a
  // destroyed object.
  Ref& operator=(const Ref& o) {
    T* p = o.m_p;
    if (p) p->AddRef();
    Reset();
    m_p = p;
    return *this;
  }
  ~Ref() { Reset(); }
  T* Get() const { return m_p; }
  T* operator->() const { return m_p; }
  explicit operator bool() const { return m_p != nullptr; }
  // For out-parameters: the held reference is released first, then the address of the now null
  // pointer is given out. What a call writes there counts as a reference passed to this Ref, so
  // nothing adds another.
  T** Put() {
    Reset();
    return &m_p;
  }
  void** PutVoid() { return reinterpret_cast<void**>(Put()); }
  // The member is cleared before Release runs, so code reached from that Release finds this Ref
  // empty and not pointing at an object on its way out. On an empty Ref nothing happens.
  void Reset() {
    if (T* p = m_p) {
      m_p = nullptr;
      p->Release();
    }
  }

 private:
  T* m_p = nullptr;
};

// Asks an object for an interface. The reference QueryInterface took goes straight into the result
// without another AddRef. A null object, a refusal, or a success that leaves the pointer null
// gives an empty Ref, so callers test the result alone.
template <class I>
Ref<I> Query(IUnknown* object, REFIID iid) {
  Ref<I> out;
  void* p = nullptr;
  if (object && SUCCEEDED(object->QueryInterface(iid, &p)) && p) *out.Put() = static_cast<I*>(p);
  return out;
}

// A call's name made at run time, kept for the rest of the process: the
// watchdog and the slowest-call report read it after the call has returned.
const char* LastingName(const std::string& name) {
  // The set is shared by all workers, hence the lock. A std::set keeps each string in a node that
  // does not move when others are added, so the character pointer stays good even for a short text
  // stored inside the string object. A name asked for twice gives the same pointer.
  static std::mutex lock;
  static std::set<std::string> names;
  std::lock_guard<std::mutex> guard(lock);
  return names.insert(name).first->c_str();
}

// The process's threads by id, with their names.
std::map<int, std::string> Threads() {
  // Read from /proc/self/task, which has one directory per thread of the process. If the folder
  // cannot be opened the map stays empty.
  std::map<int, std::string> threads;
  if (DIR* d = ::opendir("/proc/self/task")) {
    while (dirent* e = ::readdir(d)) {
      // Leaves out the entries "." and "..", which are no threads.
      if (e->d_name[0] == '.') continue;
      char comm[64] = {};
      // A thread may end between the directory read and this open. Its id is then recorded with an
      // empty name, since the id is stored whether or not the name could be read.
      if (FILE* f = std::fopen(("/proc/self/task/" + std::string(e->d_name) + "/comm").c_str(), "r")) {
        // The kernel ends the name with a newline, which is cut off here so that the failure text
        // stays on one line.
        if (std::fgets(comm, sizeof comm, f)) comm[std::strcspn(comm, "\n")] = 0;
        std::fclose(f);
      }
      threads[std::atoi(e->d_name)] = comm;
    }
    ::closedir(d);
  }
  return threads;
}

// The threads that are not among those before, as "id name, ...".
std::string NewThreads(const std::map<int, std::string>& before) {
  // Compares ids alone; the names are for the reader. Two new threads come out as "12 a, 13 b",
  // and an empty string means that no thread was added.
  std::string list;
  for (const auto& [id, name] : Threads())
    if (!before.count(id)) list += (list.empty() ? "" : ", ") + std::to_string(id) + " " + name;
  return list;
}

// splitmix64: the same draws on every library and machine.
class Rng {
 public:
  explicit Rng(uint64_t seed) : m_state(seed) {}
  // The state moves by an odd constant and wraps in unsigned arithmetic, so a seed of 0 works like
  // any other and the state repeats only after 2^64 draws. The two multiply-and-shift steps then
  // mix the bits, so neighbouring states give unrelated numbers.
  uint64_t Next() {
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // A number from 0 to n - 1. For n = 0 the answer is 0 and nothing is drawn, so the generator's
  // state stays where it was.
  uint32_t Below(uint32_t n) { return n ? static_cast<uint32_t>(Next() % n) : 0; }
  // Both ends are included: Range(-1, 2) draws Below(4), 0 to 3, and gives -1 to 2. The width hi -
  // lo + 1 is computed in 32 bits and must fit there, so the whole int32_t range cannot be asked
  // for; the extremes come from the lists of AbsurdInt and its like.
  int32_t Range(int32_t lo, int32_t hi) { return lo + static_cast<int32_t>(Below(static_cast<uint32_t>(hi - lo + 1))); }
  // 0 is false and 100 is true whatever is drawn, yet a number is drawn in both cases. Changing a
  // percentage therefore leaves the later draws of the same operation in step.
  bool Chance(uint32_t percent) { return Below(100) < percent; }
  template <class T, size_t N>
  const T& Pick(const T (&items)[N]) {
    // The answer refers into the array given. With a braced list that array lives until the end of
    // the full expression, so callers copy the value at once.
    return items[Below(N)];
  }

 private:
  uint64_t m_state;
};

// ---- the watchdog ---------------------------------------------------------

using Clock = std::chrono::steady_clock;

// One slot for each watched thread. Its thread writes it and the watchdog reads it without a lock,
// so the fields are atomics.
struct CallSlot {
  // Stored before since is set, so that once the watchdog sees a running call its name is already
  // there. The text must outlive the call: a literal or a LastingName.
  std::atomic<const char*> call{nullptr};
  std::atomic<int64_t> since{0};  // steady-clock nanoseconds; 0 between calls
  // The main thread's calls do not set it, so an overrun during setup or release is reported as
  // operation -1.
  std::atomic<int> operation{-1};
};

// A thread that looks at the slots four times a second and ends the process when a call has run
// for kCallLimit. The slots must outlive this object, whose thread reads them until the destructor
// has joined it.
class CallWatch {
 public:
  // beforeExit runs when a call has overrun, before the process ends.
  CallWatch(CallSlot* slots, int count, uint64_t seed, std::function<void()> beforeExit)
      : m_slots(slots), m_count(count), m_seed(seed), m_beforeExit(std::move(beforeExit)) {
    // Started in the constructor's body, when the mutex, the condition variable and m_done, all
    // declared further down, have been constructed.
    m_thread = std::thread([this] { Run(); });
  }
  // The flag is set under the mutex so that the watching thread cannot miss it between its test
  // and its wait. The notification ends the wait at once, which would otherwise last up to 250 ms.
  ~CallWatch() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_done = true;
    }
    m_changed.notify_all();
    m_thread.join();
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    // wait_for answers true only when m_done is set, and that ends the loop. A false answer means
    // that 250 ms went by, and the slots are looked at. An overrun is thus found at most about a
    // quarter of a second late.
    while (!m_changed.wait_for(lock, std::chrono::milliseconds(250), [this] { return m_done; })) {
      // Read once for all slots. A call that starts after this moment has a later start time,
      // which gives a negative difference below and counts as no overrun.
      const int64_t now = Clock::now().time_since_epoch().count();
      for (int i = 0; i < m_count; ++i) {
        const int64_t since = m_slots[i].since.load();
        // 0 marks a thread between calls. The difference is in ticks of the steady clock and the
        // limit in nanoseconds, so the comparison relies on a clock that ticks in nanoseconds.
        if (since == 0 || now - since < std::chrono::nanoseconds(kCallLimit).count()) continue;
        const char* call = m_slots[i].call.load();
        std::fprintf(stderr,
                     "HostileHost: %s on %s %d (operation %d) ran past its limit of %d s; seed %" PRIu64
                     "; the test stops here\n",
                     call ? call : "?", i < kWorkers ? "worker" : "the main thread", i, m_slots[i].operation.load(),
                     static_cast<int>(kCallLimit.count()), m_seed);
        // _Exit writes out no buffers, so what was printed so far, the seed among it, would be
        // lost without these two flushes.
        std::fflush(stdout);
        std::fflush(stderr);
        // _Exit runs no destructors either. What has to be gone from the disk is removed here, by
        // the function the test gave.
        if (m_beforeExit) m_beforeExit();
        // The overrun call still occupies its thread, which cannot be joined, so an orderly return
        // from the test is out of reach. The status 3 makes the run a failed one.
        std::_Exit(3);
      }
    }
  }

  CallSlot* m_slots;
  int m_count;
  uint64_t m_seed;
  std::function<void()> m_beforeExit;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  // Read and written under m_mutex.
  bool m_done = false;
  std::thread m_thread;
};

// ---- what the run found ---------------------------------------------------

class Findings {
 public:
  // Called from all workers. The first 50 texts are kept and the rest only counted, so a fault
  // that comes back in every operation does not flood the report, while the count still tells how
  // often it came.
  void Add(std::string text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_texts.size() < 50) m_texts.push_back(std::move(text));
    ++m_count;
  }
  // Gives a copy made under the lock, so the caller can go through it while others add.
  std::vector<std::string> Texts() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_texts;
  }
  int Count() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_count;
  }

 private:
  std::mutex m_mutex;
  std::vector<std::string> m_texts;
  int m_count = 0;
};

// ---- what the workers share ------------------------------------------------

constexpr int kLiveObjects = 2;
// PoolFrame takes each frame's format and size from tables of six entries by index. A larger
// number here needs longer tables there.
constexpr int kSharedFrames = 6;
// These are made by PoolFrame with indices 0 and 1, so they have the formats and sizes of the
// first two read-only frames but are objects of their own.
constexpr int kChangingFrames = 2;

// Held by the main thread from before the workers start until they have all
// ended: no worker ever holds the last reference of a shared object.
using EntryGetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
using EntryNoArgs = HRESULT (*)();

// The objects and entry points the workers get by const reference. The pointers are plain ones:
// the main thread owns a single reference to each object and releases it after the join, and a
// worker that wants to keep one takes its own.
struct Shared {
  EntryGetClassObject getClassObject = nullptr;  // of ZTMedia.so
  EntryNoArgs canUnloadNow = nullptr;
  IZTFactory* factory = nullptr;
  IKFrameService* service = nullptr;
  // May hold fewer names than WritePictureFiles tried to write, or none. FrameService tests for an
  // empty list before it picks.
  std::vector<std::u16string> pictureFiles;  // scratch files, good and broken
  IUnknown* live[kLiveObjects] = {};
  IUnknown* preview = nullptr;
  IZTFrame* frames[kSharedFrames] = {};  // only read, never changed
  // Changed (relabelled) on one thread while others clone, convert and
  // put them to the preview: a host may share a frame it keeps changing.
  IZTFrame* changing[kChangingFrames] = {};
};

// The picture formats a host asks for and the frames are made in.
const eZTCC kFormats[] = {eZTCC_UYVY, eZTCC_YUY2, eZTCC_HDYC,  eZTCC_YVYU,  eZTCC_I420,   eZTCC_YV12, eZTCC_NV12,
                          eZTCC_v210, eZTCC_r210, eZTCC_RGB24, eZTCC_RGB32, eZTCC_ARGB32, eZTCC_RGB8, eZTCC_Default};
// For a record's format or the format of a clone. The casts make values that are none of the
// formats in kFormats, so a lookup by format meets entries it has no row for.
const eZTCC kAbsurdFormats[] = {static_cast<eZTCC>(0x12345678), static_cast<eZTCC>(-1), eZTCC_GPU_YUV422,
                                eZTCC_GPU_RGB444, static_cast<eZTCC>(0x7FFFFFFF)};
// Values at which size arithmetic goes wrong in 32 bits. 0x40000000 pixels of 4 bytes make 2^32,
// which wraps to 0. The smallest int32_t has no positive counterpart, while -0x7FFFFFFF just has
// one. The small odd numbers 1, 3 and 7 split the pixel pairs of 4:2:2.
const int32_t kAbsurdSizes[] = {
    0,       -1,         -2,          1,          3,         65537,
    1 << 20, 0x7FFFFFFF, -0x7FFFFFFF, 0x40000000, 100000000, std::numeric_limits<int32_t>::min(),
    7};

// A frame whose whole picture is given as UYVY bytes, so the memory handed
// in is exactly as large as the factory reads.
constexpr int32_t kMemWidth = 64, kMemHeight = 36;

// One thread's share of the run. Run draws an operation, Do sends it to its method, and the
// methods make their calls through Call, CallFrame or Timed, which feed the watchdog's slot and
// the findings. Apart from the slot, the findings and the shared objects nothing here is touched
// by another thread while it runs, so the members need no lock.
class Worker {
 public:
  // Keeps references and a pointer to what it is given, so the shared objects, the slot, the
  // findings and the enabled flags must outlive the worker.
  Worker(int index, uint64_t seed, const Shared& shared, CallSlot& slot, Findings& findings, const bool* enabled)
      : m_index(index),
        m_seed(seed),
        m_rng(seed),
        m_shared(shared),
        m_slot(slot),
        m_findings(findings),
        m_enabled(enabled) {}

  void Run(int operations) {
    // The counter is a member because Timed and Fault report it. The generator of each round mixes
    // three numbers: the worker's index plus one in the upper bits, the operation in the lower
    // ones, and the seed. Worker 0 at operation 3 uses seed ^ (1 << 48) ^ 3. One draw from that is
    // the new state, so neighbouring operations do not start from neighbouring states.
    for (m_operation = 0; m_operation < operations; ++m_operation) {
      // Each operation draws from its own generator: what earlier calls
      // answered changes none of the later operations' kinds and arguments.
      m_rng = Rng(Rng(m_seed ^ (uint64_t(m_index + 1) << 48) ^ uint64_t(m_operation)).Next());
      Op op;
      // Draws again until the kind is enabled, which ends because the test has checked that at
      // least one is. With a filter, an operation whose first draw is already an enabled kind
      // starts its arguments from the same generator state as in a full run.
      do op = static_cast<Op>(m_rng.Below(kOpCount));
      while (!m_enabled[op]);
      // Stored before the first call of the operation, so that an overrun is reported with the
      // right number.
      m_slot.operation.store(m_operation);
      ++m_counts[op];
      const auto start = Clock::now();
      Do(op);
      // The whole operation counts, with the making of its arguments and the calls nested in it.
      // The trimming of kept frames below is left out.
      m_times[op] += Clock::now() - start;
      // The worker keeps only a few frames of its own.
      Timed("Release of a worker's frame", [&] {
        while (m_readable.size() > 6) m_readable.erase(m_readable.begin() + m_rng.Below(7));
        while (m_writable.size() > 3) m_writable.erase(m_writable.begin() + m_rng.Below(4));
        // Timed expects an HRESULT from what it runs; dropping references has none to give.
        return S_OK;
      });
    }
    // The worker's own frames go with their last references, timed too.
    Timed("Release of the worker's frames", [&] {
      // Done on the worker's own thread, before it ends. A slow release is thus watched like
      // another call, and the main thread later finds just the references it holds itself.
      m_readable.clear();
      m_writable.clear();
      return S_OK;
    });
  }

  // This and the getters below read plain members without a lock. The test calls them after the
  // worker's thread has been joined.
  const int* Counts() const { return m_counts; }
  const Clock::duration* Times() const { return m_times; }
  Clock::duration Slowest() const { return m_slowest; }
  const char* SlowestCall() const { return m_slowestCall; }
  int SlowestOperation() const { return m_slowestOperation; }

 private:
  // ---- calls, timed and checked ----

  template <class F>
  HRESULT Timed(const char* name, F&& call) {
    // Runs one call with its name and start time in the slot. The name is stored first, then the
    // time, and the time goes back to 0 when the call returns. A slot holds a single call: a Timed
    // inside another's function would clear the start time and leave the rest of the outer call
    // unwatched, so arguments that need a call, such as an interface, are fetched before.
    m_slot.call.store(name);
    const auto start = Clock::now();
    m_slot.since.store(start.time_since_epoch().count());
    const HRESULT hr = call();
    m_slot.since.store(0);
    const auto took = Clock::now() - start;
    // Only a longer call replaces the record, so of equally slow ones the first stays. The name is
    // kept as a pointer and read at the end of the test.
    if (took > m_slowest) {
      m_slowest = took;
      m_slowestCall = name;
      m_slowestOperation = m_operation;
    }
    return hr;
  }

  // A finding carries the seed, worker and operation, which is what it takes to draw the same
  // operation again.
  void Fault(const char* name, const std::string& what) {
    m_findings.Add(std::string(name) + ": " + what + " (seed " + std::to_string(m_seed) + ", worker " +
                   std::to_string(m_index) + ", operation " + std::to_string(m_operation) + ")");
  }

  // A failure is an HRESULT with a facility; a small negative number is a
  // primitive's own status that escaped.
  HRESULT Check(const char* name, HRESULT hr) {
    // The range is -65535 to -1. A real failure lies far below it: E_FAIL, 0x80004005, is
    // -2147467259 as a signed number. A status of -5 falls inside and is reported; zero and
    // positive values are successes.
    if (hr < 0 && hr >= -0xFFFF) Fault(name, "returned a raw negative status " + std::to_string(hr));
    return hr;
  }

  // QueryInterface, timed too: the source answers some interfaces through
  // its open device, behind the device lock.
  template <class I>
  Ref<I> Q(IUnknown* object, REFIID iid) {
    // A refused interface is no finding here. The result is then empty, and the caller decides
    // whether that is a fault or a reason to leave.
    Ref<I> out;
    Timed("IUnknown::QueryInterface", [&] {
      out = Query<I>(object, iid);
      return S_OK;
    });
    return out;
  }

  // The usual road for a call with an HRESULT: timed, then checked for a raw status. The HRESULT
  // itself may be a failure, since refusing hostile arguments is a proper answer.
  template <class F>
  HRESULT Call(const char* name, F&& call) {
    return Check(name, Timed(name, call));
  }

  // A frame out-parameter: on failure it must stay null (nothing leaks).
  template <class F>
  HRESULT CallFrame(const char* name, Ref<IZTFrame>& out, F&& call) {
    // The call gets the address of this local, which starts null, so whatever is in it afterwards
    // came from the call. A lambda that tests a null out-parameter ignores the address and passes
    // null, and the local stays null. A success without a frame is accepted.
    IZTFrame* frame = nullptr;
    const HRESULT hr = Call(name, [&] { return call(&frame); });
    if (FAILED(hr) && frame) {
      Fault(name, "failed with " + std::to_string(hr) + " and still handed out a frame");
      // The frame is let go after the finding is noted, so that the same fault does not come up a
      // second time as an object still alive at the end. The pointer is then cleared, as it goes
      // into out below.
      frame->Release();
      frame = nullptr;
    }
    *out.Put() = frame;
    return hr;
  }

  void TimedRelease(const char* name, IUnknown* object) {
    // Release returns the remaining count, which is no status. The "& 0" turns it into S_OK for
    // Timed. A null object is passed over.
    if (object) Timed(name, [&] { return static_cast<HRESULT>(object->Release() & 0); });
  }

  // ---- arguments ----

  // Texts: a valid one of the list most of the time, else null, empty,
  // huge, deep, malformed or with odd code units.
  ScopedBstr Text(std::initializer_list<const char16_t*> valid, uint32_t hostilePercent = 35) {
    // A hostilePercent of 0 gives a text of the list for certain. An empty list goes to the
    // hostile texts without a draw, because the size is tested first.
    if (valid.size() && !m_rng.Chance(hostilePercent)) {
      // A null entry in the list becomes a null BSTR, which is another argument than the empty
      // string u"".
      const char16_t* t = valid.begin()[m_rng.Below(static_cast<uint32_t>(valid.size()))];
      return ScopedBstr(t ? SysAllocString(t) : nullptr);
    }
    return HostileText();
  }

  // One of ten texts, each aimed at another habit of a parser: no text, an empty one, great
  // length, deep nesting, many parts, broken quoting, odd code units, an embedded zero and numbers
  // out of range.
  ScopedBstr HostileText() {
    std::u16string t;
    switch (m_rng.Below(10)) {
      case 0:
        return ScopedBstr();
      case 1:
        return ScopedBstr(SysAllocString(u""));
      case 2:
        // 2^10 to 2^18 code units, that is 1024 to 262144, without a separator in them.
        t.assign(size_t{1} << m_rng.Range(10, 18), u'x');
        break;
      case 3:
        // 3000 levels in the "node::name" form that the settings use, ended by a leaf. A reader
        // that goes down one call per level needs 3000 frames of stack.
        for (int i = 0; i < 3000; ++i) t += u"a::";
        t += u"b";
        break;
      case 4:
        for (int i = 0; i < 3000; ++i) t += u"a.";
        break;
      case 5:
        for (int i = 0; i < 2000; ++i) t += u"k=v ";
        break;
      case 6:
        t = u"=='\"<>&;\t\r\n== =\"unterminated '";
        break;
      case 7: {
        // Halves of surrogate pairs alone or in the wrong order, a byte order mark, a control
        // character and a code unit that is no character, mixed with separators and a quote.
        // Converted to UTF-8, such a text has no regular form for the lone halves. Below(10)
        // matches the ten entries.
        const char16_t odd[] = {0xD800, u'=', 0xDFFF, 0xFFFF, u'\'', 0xFEFF, u' ', 0x0001, 0xDBFF, u'x'};
        for (int i = 0; i < 64; ++i) t += odd[m_rng.Below(10)];
        break;
      }
      case 8: {
        // Code units after an embedded zero.
        const char16_t parts[] = {u'a', u'=', 0, u'b', u'=', u'1'};
        // The length of 6 is given, so the BSTR's own length covers the zero and what follows.
        // Code that takes the text up to the first zero sees just "a=", while code that asks for
        // the length sees all six.
        return ScopedBstr(SysAllocStringLen(parts, 6));
      }
      default:
        // The first numbers leave the range of a double, the hexadecimal and the long decimal ones
        // that of 64-bit integers, and "nan", "inf" and "-0" are forms some number readers accept.
        t = u"1e999999 -1e999999 nan inf -0 0x7FFFFFFFFFFFFFFFFF 99999999999999999999";
        break;
    }
    return ScopedBstr(SysAllocStringLen(t.data(), static_cast<UINT>(t.size())));
  }

  // Also used for enumerations and, cut to 16 bits, for aspect ratios. There 65536 becomes 0, the
  // largest int32_t becomes -1 and 123456789 becomes -13035.
  int32_t AbsurdInt() {
    const int32_t values[] = {0,
                              -1,
                              1,
                              std::numeric_limits<int32_t>::min(),
                              std::numeric_limits<int32_t>::max(),
                              -2,
                              65536,
                              1 << 30,
                              -(1 << 30),
                              123456789};
    return m_rng.Pick(values);
  }

  // NaN fails every ordered comparison, so a range check lets it in or keeps it out depending on
  // how it is written. The infinities and 1e300 fit no integer type, and the reciprocal of the
  // smallest denormal overflows to infinity.
  double AbsurdDouble() {
    const double values[] = {0.0,
                             -1.0,
                             1e300,
                             -1e300,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::denorm_min(),
                             0.5,
                             1e-9};
    return m_rng.Pick(values);
  }

  // Waits in 100-ns units. A wait of 0 is the device's default of 1 s,
  // which holds up device changes behind it: it comes seldom.
  int64_t Wait() {
    // The other waits are 100 ns, 1 ms, 10 ms and 40 ms.
    if (m_rng.Chance(4)) return 0;
    const int64_t waits[] = {1, 10'000, 100'000, 400'000};
    return m_rng.Pick(waits);
  }

  // A getter's wait, now and then at the extremes of its type (and one as
  // long as a day's): a limit as any other, or the default, and never
  // longer than a road that produces nothing.
  int64_t SourceWait() {
    // In 92 of 100 cases the ordinary short wait. The last of the extremes, 2^40 units of 100 ns,
    // is about 30 hours; like the others it must not keep a getter beyond the watchdog's limit.
    if (!m_rng.Chance(8)) return Wait();
    const int64_t extremes[] = {0, -1, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
                                int64_t{1} << 40};
    return m_rng.Pick(extremes);
  }

  // The Visual Basic getter's milliseconds: the wait's, or an extreme.
  int32_t SourceWaitMsec(int64_t wait) {
    // In 8 of 100 cases the wait is set aside for an extreme of the narrower type.
    if (m_rng.Chance(8))
      return m_rng.Pick({0, -1, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()});
    // Every negative wait becomes -1, so the smallest int64_t is not divided and cut to some
    // arbitrary number of milliseconds.
    if (wait < 0) return -1;
    // Compared before the cast below. The largest int64_t would not fit after the division and is
    // held at the largest int32_t, while 2^40 units pass and become 109951162 ms.
    if (wait > int64_t{10'000} * std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    // A wait of one unit is 0 ms after the division and is raised to 1, because 0 would ask for
    // the device's default. 400000 units become 40 ms, and a wait of 0 stays 0.
    return wait ? std::max<int32_t>(1, static_cast<int32_t>(wait / 10'000)) : 0;
  }

  // A format a host plausibly asks for (its row step left to the module).
  K_AV_PROPS ValidProps() {
    // Fields not set below stay zero, which leaves them to the module.
    K_AV_PROPS p{};
    const int32_t widths[] = {16, 64, 176, 320, 352, 640, 720, 1280};
    const int32_t heights[] = {16, 36, 144, 240, 288, 480, 576, 720};
    p.vidProps.fccType = m_rng.Pick(kFormats);
    // The list's default entry stands for no format of its own, so it is replaced. UYVY therefore
    // comes up twice as often as the others.
    if (p.vidProps.fccType == eZTCC_Default) p.vidProps.fccType = eZTCC_UYVY;
    p.vidProps.nWidth = m_rng.Pick(widths);
    // 15 of 100 records have a negative height; its magnitude is still one of the list.
    p.vidProps.nHeight = m_rng.Pick(heights) * (m_rng.Chance(15) ? -1 : 1);
    p.vidProps.dblRate = m_rng.Chance(50) ? 25.0 : 30000.0 / 1001.0;
    p.vidProps.eInterlace = static_cast<eKInterlace>(m_rng.Range(0, 3));
    p.vidProps.eScaleType = static_cast<eKScaleType>(m_rng.Range(0, 3));
    const eZTCC fcc = p.vidProps.fccType;
    // The three planar formats get a row step in every record, the others in one of ten. It is 4
    // bytes a pixel for the two 32-bit RGB formats and 2 for the rest: a 64-pixel I420 record asks
    // for 128.
    if (fcc == eZTCC_I420 || fcc == eZTCC_YV12 || fcc == eZTCC_NV12 || m_rng.Chance(10))
      p.vidProps.nRowBytes = p.vidProps.nWidth * (fcc == eZTCC_RGB32 || fcc == eZTCC_ARGB32 ? 4 : 2);
    if (m_rng.Chance(30)) {
      p.vidProps.nAspectX = 16;
      p.vidProps.nAspectY = 9;
    }
    // Otherwise the audio half stays zero: no channels and no sample rate.
    if (m_rng.Chance(40)) p.audProps = K_AUD_PROPS{m_rng.Range(1, 8), m_rng.Chance(50) ? 48000 : 44100, 16, 0};
    return p;
  }

  // Any record: fields of a valid one replaced by absurd values.
  K_AV_PROPS AbsurdProps() {
    // Starts from a plausible record and spoils one group of fields. The others stay in order, so
    // a check of another field does not turn the record away before the absurd one is looked at.
    K_AV_PROPS p = ValidProps();
    // A reference into p: what the cases write through it is what is returned.
    K_VID_PROPS& v = p.vidProps;
    switch (m_rng.Below(8)) {
      case 0:
        v.nWidth = m_rng.Pick(kAbsurdSizes);
        break;
      case 1:
        v.nHeight = m_rng.Pick(kAbsurdSizes);
        break;
      case 2:
        v.nRowBytes = m_rng.Pick(kAbsurdSizes);
        break;
      case 3:
        v.fccType = m_rng.Pick(kAbsurdFormats);
        break;
      case 4:
        // Half of these are small numbers from 0 to 40, the other half come from AbsurdInt, so a
        // table of formats is asked both near its entries and far outside.
        v.eVideoFormat = static_cast<eKVideoFormat>(m_rng.Chance(50) ? m_rng.Range(0, 40) : AbsurdInt());
        break;
      case 5:
        v.dblRate = AbsurdDouble();
        break;
      case 6:
        // 4 and 5 lie just past the 0 to 3 that ValidProps uses.
        v.eInterlace = static_cast<eKInterlace>(m_rng.Chance(50) ? m_rng.Range(4, 5) : AbsurdInt());
        v.e3DFormat = static_cast<eK3DFormat>(AbsurdInt());
        v.nAspectX = static_cast<int16_t>(AbsurdInt());
        // Zero or minus one: a ratio that divides by it, or one with the sign turned.
        v.nAspectY = static_cast<int16_t>(m_rng.Chance(50) ? 0 : -1);
        break;
      default:
        p.audProps = K_AUD_PROPS{m_rng.Range(-1, 40), m_rng.Chance(50) ? 0 : m_rng.Range(-1, 400000),
                                 m_rng.Pick({8, 12, 16, 20, 24, 32, 0, -16, 64}), m_rng.Range(0, 3)};
        break;
    }
    return p;
  }

  // A record for a relabel: zero fields keep their value; absurdKnown asks
  // for the sample depth and heights that once overflowed.
  K_AV_PROPS RelabelProps(bool absurdKnown) {
    // An all-zero record asks for no change, so a field set below is the whole request.
    K_AV_PROPS p{};
    // Two channels of 0x7FFFFFFF bits exceed 32 bits when multiplied. Of the two heights, the
    // smallest int32_t cannot be negated, and the other can but is still far larger than the
    // picture.
    if (absurdKnown) {
      if (m_rng.Chance(50))
        p.audProps = K_AUD_PROPS{2, 48000, 0x7FFFFFFF, 0};
      else
        p.vidProps.nHeight = m_rng.Chance(50) ? std::numeric_limits<int32_t>::min() : -0x7FFFFFFF;
      return p;
    }
    p = m_rng.Chance(50) ? ValidProps() : AbsurdProps();
    // Each half is cleared on its own draw. A quarter of the records ask for video and audio
    // together, a quarter for neither, and the rest for one of them.
    if (m_rng.Chance(50)) p.vidProps = K_VID_PROPS{};
    if (m_rng.Chance(50)) p.audProps = K_AUD_PROPS{};
    return p;
  }

  // ---- targets ----

  IUnknown* SharedLive() { return m_shared.live[m_rng.Below(kLiveObjects)]; }

  // A frame to read: the shared pool, or one of this worker's own.
  IZTFrame* ReadableFrame() {
    // The draw covers the shared frames, the worker's own and one more place that stands for null.
    // With none kept, null comes up once in 7 draws; with six kept, once in 13. The pointer is
    // borrowed: callers use it within the operation and do not release it.
    const uint32_t own = static_cast<uint32_t>(m_readable.size());
    const uint32_t pick = m_rng.Below(kSharedFrames + own + 1);
    if (pick < kSharedFrames) return m_shared.frames[pick];
    if (pick < kSharedFrames + own) return m_readable[pick - kSharedFrames].Get();
    return nullptr;
  }

  // Takes a reference of its own and passes over an empty Ref, so callers can hand in what a
  // failed call left.
  void KeepReadable(const Ref<IZTFrame>& frame) {
    if (frame) m_readable.push_back(frame);
  }

  // ---- the operations ----

  void Do(Op op) {
    // Each case returns its method's void result. There is no default: a kind without a case would
    // do nothing here while Run still counts it.
    switch (op) {
      case kLiveDeviceList:
        return LiveDeviceList(SharedLive());
      case kLiveDeviceSet:
        return LiveDeviceSet(SharedLive(), false);
      case kLiveDeviceSetPaused:
        return LiveDeviceSet(SharedLive(), true);
      case kLiveDeviceOpen:
        return LiveDeviceOpen(SharedLive());
      case kLiveDeviceClose:
        return LiveDeviceClose(SharedLive());
      case kLiveDeviceInternal:
        return LiveDeviceInternal(SharedLive());
      case kLiveFrameGet:
        return LiveFrameGet(SharedLive());
      case kLiveFrameConverted:
        return LiveFrameConverted(SharedLive(), 0);
      case kLiveConvertedRotatedFields:
        return LiveFrameConverted(SharedLive(), 1);
      case kLiveConvertedRgb8HugeStep:
        return LiveFrameConverted(SharedLive(), 2);
      case kLiveAVPropsGet:
        return LiveAVPropsGet(SharedLive());
      case kLiveFormats:
        return LiveFormats(SharedLive());
      case kLiveProps:
        return LiveProps(SharedLive(), 0);
      case kLivePropsSharing:
        return LiveProps(SharedLive(), 1);
      case kLivePropsAbsurdOverride:
        return LiveProps(SharedLive(), 2);
      case kLiveInterfaces:
        return Interfaces(SharedLive());
      case kLivePrivate:
        return LivePrivate();
      case kPreviewFramePut:
        return PreviewFramePut(m_shared.preview);
      case kPreviewControl:
        return PreviewControl(m_shared.preview);
      case kPreviewProps:
        return PreviewProps(m_shared.preview);
      case kPreviewSlots:
        return PreviewSlots(m_shared.preview, false);
      case kPreviewSlotClose:
        return PreviewSlots(m_shared.preview, true);
      case kPreviewPrivate:
        return PreviewPrivate();
      case kFactoryCreate:
        return FactoryCreate();
      case kFrameRead:
        return FrameRead(ReadableFrame());
      case kFrameDerive:
        return FrameDerive(ReadableFrame());
      case kFrameWrite:
        return FrameWrite(false);
      case kFrameRelabelAbsurd:
        return FrameWrite(true);
      case kClassFactory:
        return ClassFactory();
      case kFrameObject:
        return FrameObject();
      case kFrameService:
        return FrameService();
      case kPoolFrameChange:
        return PoolFrameChange();
      case kPoolFramePut:
        return PoolFramePut();
      // Run draws below kOpCount, so this is not reached; it completes the list of enumerators.
      case kOpCount:
        break;
    }
  }

  // Four of five are 0 to 3, the rest any absurd number cast to the type.
  eZTDeviceType DeviceType() {
    if (m_rng.Chance(80)) return static_cast<eZTDeviceType>(m_rng.Range(0, 3));
    return static_cast<eZTDeviceType>(AbsurdInt());
  }

  // Counts the devices, then reads three entries by index and the current device.
  void LiveDeviceList(IUnknown* live) {
    Ref<IZTDevice> device = Q<IZTDevice>(live, IID_IZTDevice);
    // A live source must answer this interface, so its absence is a finding. The other device
    // methods just return without it, and the fault is reported from here alone.
    if (!device) return Fault("ZTLive", "answers no IZTDevice");
    // Stays 0 when the count is refused or its pointer is null. The indices below then run from -1
    // to 1.
    int32_t count = 0;
    const eZTDeviceType type = DeviceType();
    Call("IZTDevice::DeviceGetCount",
         [&] { return device->DeviceGetCount(type, m_rng.Chance(10) ? nullptr : &count); });
    for (int i = 0; i < 3; ++i) {
      // From one before the first entry to two past the last, so both ends are overstepped
      // regularly. The type is drawn anew for each read and may differ from the one that was
      // counted.
      const int32_t index = m_rng.Chance(70) ? m_rng.Range(-1, count + 1) : AbsurdInt();
      BSTR name = nullptr;
      int32_t busy = 0;
      const bool wantName = m_rng.Chance(80), wantBusy = m_rng.Chance(70);
      Call("IZTDevice::DeviceGetByIndex", [&] {
        return device->DeviceGetByIndex(DeviceType(), index, wantName ? &name : nullptr, wantBusy ? &busy : nullptr);
      });
      // The pointer started null, and SysFreeString takes null, so one line serves a refused call,
      // a null out-parameter and a name received.
      SysFreeString(name);
    }
    BSTR name = nullptr;
    int32_t index = 0;
    const bool wantName = m_rng.Chance(70), wantIndex = m_rng.Chance(70);
    Call("IZTDevice::DeviceGet",
         [&] { return device->DeviceGet(DeviceType(), wantIndex ? &index : nullptr, wantName ? &name : nullptr); });
    SysFreeString(name);
    if (m_rng.Chance(20)) {
      ScopedBstr kind = Text({u"", u"video", u"audio"});
      Call("IZTDevice::DeviceShowProps",
           [&] { return device->DeviceShowProps(DeviceType(), kind.Get(), static_cast<LONG>(AbsurdInt())); });
    }
  }

  ScopedBstr DeviceParams(bool paused) {
    // The last argument of 0 keeps hostile texts out: a paused request gets one of these four for
    // certain. The other kind uses the usual share of 35 in 100.
    if (paused) {
      return Text({u"format=PAL stop_after=3 resume_after_msec=200", u"clock=manual", u"stop_after=1",
                   u"clock=manual advance_usec=40000"},
                  0);
    }
    return Text({nullptr,
                 u"",
                 u"format=PAL",
                 u"format=NTSC",
                 u"format=HD720-50p",
                 u"format=HD1080-25p",
                 u"format=HD1080-29p",
                 u"format=bogus",
                 u"audio=tone",
                 u"audio=ltc ltc_start=10:00:00:00",
                 u"audio=none",
                 u"late_msec=30",
                 u"unpaced=1",
                 u"skip_frames=2",
                 u"lose_after=4",
                 u"empty=1",
                 u"forget_reader_once=1",
                 u"reader_add_pending=1",
                 u"change_after=3",
                 u"change_to=NTSC",
                 u"change_after=2 change_to=HD720-50p",
                 u"queue_only=1",
                 u"format=PAL audio=tone unpaced=1"});
  }

  // Chooses a device and its parameters on an object that other workers may be pulling frames from
  // at that moment.
  void LiveDeviceSet(IUnknown* live, bool paused) {
    Ref<IZTDevice> device = Q<IZTDevice>(live, IID_IZTDevice);
    if (!device) return;
    int32_t count = 0;
    device->DeviceGetCount(eZTDT_Video, &count);
    eZTDeviceType type = eZTDT_Video;
    // -1 and count itself lie outside the list; the indices between are valid ones.
    int32_t index = m_rng.Range(-1, count);
    if (m_rng.Chance(10)) {
      type = eZTDT_ExtAudio;
      index = m_rng.Range(-1, 2);
    }
    // Comes after the audio choice and overrides it, so the absurd pair is used whatever was drawn
    // before.
    if (m_rng.Chance(5)) {
      type = DeviceType();
      index = AbsurdInt();
    }
    ScopedBstr params = DeviceParams(paused);
    Call("IZTDevice::DeviceSet", [&] { return device->DeviceSet(type, index, params.Get()); });
    // Opens right after the change in 40 of 100 cases, which makes a changed device run more often
    // than separate draws of the two kinds would.
    if (m_rng.Chance(40)) LiveDeviceOpen(live);
  }

  void LiveDeviceOpen(IUnknown* live) {
    Ref<IZTDevice> device = Q<IZTDevice>(live, IID_IZTDevice);
    if (!device) return;
    // The two texts are drawn independently, so a device name can meet parameters that do not suit
    // it, or hostile ones.
    ScopedBstr config = Text({nullptr, u"", u"video::name='ZT Pattern 1'", u"video::name='ZT Pattern Shared'",
                              u"video::name='No Such Device'", u"ext_audio::name=''"});
    ScopedBstr props = Text({nullptr, u"", u"format=PAL", u"format=NTSC", u"audio=tone"});
    Call("IZTDevice::DeviceOpen", [&] { return device->DeviceOpen(config.Get(), props.Get()); });
  }

  void LiveDeviceClose(IUnknown* live) {
    Ref<IZTDevice> device = Q<IZTDevice>(live, IID_IZTDevice);
    if (device) Call("IZTDevice::DeviceClose", [&] { return device->DeviceClose(); });
  }

  void LiveDeviceInternal(IUnknown* live) {
    Ref<IZTDevice> device = Q<IZTDevice>(live, IID_IZTDevice);
    if (!device) return;
    // Holds a reference when the call succeeds. It is tested below apart from the HRESULT, so an
    // object handed out with a failure is both reported and released.
    IUnknown* object = nullptr;
    const bool wantObject = m_rng.Chance(90);
    const HRESULT hr = Call("IZTDevice::DeviceGetInternal",
                            [&] { return device->DeviceGetInternal(DeviceType(), wantObject ? &object : nullptr); });
    if (FAILED(hr) && object) Fault("IZTDevice::DeviceGetInternal", "failed and still handed out an object");
    if (!object) return;
    // The device object, as a host may reach it: its property interface.
    Ref<IZTProps> props = Q<IZTProps>(object, IID_IZTProps);
    if (props) {
      ScopedBstr name = Text({u"wait_count", u"last_wait", u"blocked_reads", u"waits", u"format"});
      BSTR value = nullptr;
      Call("device IZTProps::PropsGet", [&] { return props->PropsGet(name.Get(), &value); });
      SysFreeString(value);
    }
    // The property interface goes first. The timed release below is then the last reference this
    // operation holds.
    props.Reset();
    TimedRelease("device object Release", object);
  }

  ScopedBstr Hints(bool rotated) {
    // A quarter turn is the point of the rotated kind, so its texts are drawn with no hostile
    // share.
    if (rotated) return Text({u"rotate=right", u"rotate=right mirror=horz"}, 0);
    return Text({nullptr,
                 u"",
                 u"repeat_last=true",
                 u"mirror=horz",
                 u"mirror=vert",
                 u"mirror=both",
                 u"rotate=left",
                 u"rotate=180",
                 u"rotate=sideways",
                 u"crop=10%,10%,10%,10%",
                 u"crop=-50%,200%,0,0",
                 u"crop=abc",
                 u"audio_channels=1,0",
                 u"audio_channels=9,9,9",
                 u"audio_gain=-6",
                 u"audio_gain=-6,3,inf",
                 u"convert.no_wait=true",
                 u"async_id=a1",
                 u"async_id=a2 rotate=left",
                 u"reverse=true",
                 u"scaling_quality=0",
                 u"scaling_quality=99",
                 u"repeat_last=true async_id=a1 mirror=vert"});
  }

  void UseSourceFrame(const Ref<IZTFrame>& frame) {
    // An empty Ref is an ordinary outcome, such as a wait that ran out or a refused request.
    if (!frame) return;
    K_AV_PROPS props{};
    int32_t samples = 0;
    Call("source frame IZTFrame::ZTAVPropsGet", [&] { return frame->ZTAVPropsGet(&props, &samples); });
    // A frame from the source may be one it also holds: it is only read.
    if (m_rng.Chance(30)) {
      Ref<IZTReceiver> receiver = Q<IZTReceiver>(m_shared.preview, IID_IZTReceiver);
      if (receiver)
        Call("IZTReceiver::ReceiverFramePut (source frame)",
             [&] { return receiver->ReceiverFramePut(frame.Get(), m_rng.Chance(50) ? 0 : 100'000, nullptr); });
    }
    // Some frames outlive the pull. They are kept as readable ones, which later operations clone,
    // convert or show, possibly after the source has closed its device or is gone.
    if (m_rng.Chance(30)) KeepReadable(frame);
  }

  // Pulls one frame by one of three getters: the next, by time or by number.
  void LiveFrameGet(IUnknown* live) {
    Ref<IZTSource> source = Q<IZTSource>(live, IID_IZTSource);
    if (!source) return Fault("ZTLive", "answers no IZTSource");
    ScopedBstr hints = Hints(false);
    const int64_t wait = SourceWait();
    Ref<IZTFrame> frame;
    // Decided once, outside the lambda. The getter is given a null pointer and CallFrame's local
    // stays null, so there is no frame to use afterwards.
    const bool nullOut = m_rng.Chance(5);
    switch (m_rng.Below(3)) {
      case 0:
        CallFrame("IZTSource::SourceFrameGet", frame,
                  [&](IZTFrame** out) { return source->SourceFrameGet(wait, nullOut ? nullptr : out, hints.Get()); });
        break;
      case 1: {
        // Steps of 0.04 s, one frame at 25 frames a second: from -0.04 s, before the start, to 4
        // s.
        const double t = m_rng.Chance(70) ? m_rng.Range(-1, 100) * 0.04 : AbsurdDouble();
        CallFrame("IZTSource::SourceFrameGetByTime", frame, [&](IZTFrame** out) {
          return source->SourceFrameGetByTime(t, wait, nullOut ? nullptr : out, hints.Get());
        });
        break;
      }
      default: {
        const int32_t n = m_rng.Chance(70) ? m_rng.Range(-1, 100) : AbsurdInt();
        CallFrame("IZTSource::SourceFrameGetByNumber", frame, [&](IZTFrame** out) {
          return source->SourceFrameGetByNumber(n, wait, nullOut ? nullptr : out, hints.Get());
        });
        break;
      }
    }
    UseSourceFrame(frame);
  }

  // fault: 0 any request, 1 a quarter turn with field order 2 or no
  // scaling, 2 RGB8 rows 1 MiB apart (faults once met, asked for often).
  void LiveFrameConverted(IUnknown* live, int fault) {
    Ref<IZTSource> source = Q<IZTSource>(live, IID_IZTSource);
    if (!source) return;
    // The record built from here on is overwritten stage by stage, and the last assignment counts:
    // first a plausible or absurd one, then perhaps an all-zero one, and for the two special
    // requests a fresh valid record with the telling field set.
    ScopedBstr hints = Hints(fault == 1);
    K_AV_PROPS props = m_rng.Chance(60) ? ValidProps() : AbsurdProps();
    if (m_rng.Chance(15)) props = K_AV_PROPS{};
    if (fault == 1) {
      props = ValidProps();
      if (m_rng.Chance(50))
        props.vidProps.eInterlace = eKI_Field2First;
      else
        props.vidProps.eScaleType = eKST_NoScale;
    }
    if (fault == 2) {
      props = ValidProps();
      props.vidProps.fccType = eZTCC_RGB8;
      // With the tallest height of ValidProps, 720 rows, such a picture spans 720 MiB, though each
      // row holds at most 1280 bytes of pixels.
      props.vidProps.nRowBytes = 1 << 20;
    }
    // Also applies to the two special requests, so a few of those arrive with no record at all.
    K_AV_PROPS* request = m_rng.Chance(8) ? nullptr : &props;
    const int64_t wait = SourceWait();
    const bool nullOut = m_rng.Chance(5);
    Ref<IZTFrame> frame;
    switch (m_rng.Below(4)) {
      case 0:
        CallFrame("IZTSource::SourceFrameConvertedGet", frame, [&](IZTFrame** out) {
          return source->SourceFrameConvertedGet(request, wait, nullOut ? nullptr : out, hints.Get());
        });
        break;
      case 1: {
        const double t = m_rng.Chance(70) ? m_rng.Range(-1, 100) * 0.04 : AbsurdDouble();
        CallFrame("IZTSource::SourceFrameConvertedGetByTime", frame, [&](IZTFrame** out) {
          return source->SourceFrameConvertedGetByTime(request, t, wait, nullOut ? nullptr : out, hints.Get());
        });
        break;
      }
      case 2: {
        const int32_t n = m_rng.Chance(70) ? m_rng.Range(-1, 100) : AbsurdInt();
        CallFrame("IZTSource::SourceFrameConvertedGetByNumber", frame, [&](IZTFrame** out) {
          return source->SourceFrameConvertedGetByNumber(request, n, wait, nullOut ? nullptr : out, hints.Get());
        });
        break;
      }
      default: {
        Ref<IZTSourceVB6> vb6 = Q<IZTSourceVB6>(live, IID_IZTSourceVB6);
        if (!vb6) return Fault("ZTLive", "answers no IZTSourceVB6");
        // The same wait in this getter's unit. It is computed before CallFrame, like the interface
        // itself, so that the lambda makes the one watched call and nothing else.
        const int32_t ms = SourceWaitMsec(wait);
        const double t = m_rng.Chance(70) ? m_rng.Range(-1, 100) * 0.04 : AbsurdDouble();
        CallFrame("IZTSourceVB6::SourceFrameConvertedGetByTimeVB6", frame, [&](IZTFrame** out) {
          return vb6->SourceFrameConvertedGetByTimeVB6(request, t, ms, nullOut ? nullptr : out, hints.Get());
        });
        break;
      }
    }
    UseSourceFrame(frame);
  }

  void LiveAVPropsGet(IUnknown* live) {
    Ref<IZTSource> source = Q<IZTSource>(live, IID_IZTSource);
    if (!source) return;
    K_AV_PROPS props{};
    // The answer is not looked at. What counts is that the call returns in time and gives no raw
    // status while the device may be changing.
    const bool nullOut = m_rng.Chance(20);
    Call("IZTSource::SourceAVPropsGet", [&] { return source->SourceAVPropsGet(nullOut ? nullptr : &props); });
  }

  eKFormatType FormatType() {
    if (m_rng.Chance(85)) return static_cast<eKFormatType>(m_rng.Range(0, 3));
    return static_cast<eKFormatType>(AbsurdInt());
  }

  void LiveFormats(IUnknown* live) {
    // Either identifier is read as an IZTFormat pointer, so the table behind IID_IKDeviceFormat
    // has to begin with the methods of IZTFormat in the same order.
    Ref<IZTFormat> format = Q<IZTFormat>(live, m_rng.Chance(50) ? IID_IZTFormat : IID_IKDeviceFormat);
    if (!format) return Fault("ZTLive", "answers no IZTFormat");
    const eKFormatType type = FormatType();
    int32_t count = 0;
    // Fixes the family for the whole operation: count, entry, set and get are all of video or all
    // of audio.
    const bool video = m_rng.Chance(60);
    if (video)
      Call("IZTFormat::FormatVideoGetCount",
           [&] { return format->FormatVideoGetCount(type, m_rng.Chance(10) ? nullptr : &count); });
    else
      Call("IZTFormat::FormatAudioGetCount",
           [&] { return format->FormatAudioGetCount(type, m_rng.Chance(10) ? nullptr : &count); });
    // -1 and count are the two neighbours of the valid range. After a refused count the range is
    // -1 to 0.
    const int32_t index = m_rng.Chance(80) ? m_rng.Range(-1, count) : AbsurdInt();
    K_VID_PROPS vid{};
    K_AUD_PROPS aud{};
    BSTR name = nullptr;
    const bool wantProps = m_rng.Chance(85), wantName = m_rng.Chance(70);
    if (video)
      Call("IZTFormat::FormatVideoGetByIndex", [&] {
        return format->FormatVideoGetByIndex(type, index, wantProps ? &vid : nullptr, wantName ? &name : nullptr);
      });
    else
      Call("IZTFormat::FormatAudioGetByIndex", [&] {
        return format->FormatAudioGetByIndex(type, index, wantProps ? &aud : nullptr, wantName ? &name : nullptr);
      });
    SysFreeString(name);
    // The variable is used again below. Without this a call that writes nothing would leave the
    // freed pointer in it, and the last line would free it twice.
    name = nullptr;
    if (m_rng.Chance(50)) {
      // What the list offered, or anything.
      if (m_rng.Chance(50)) {
        // Both halves are replaced, though the branch below uses the one of its family. When this
        // is skipped, the set asks for what the list just gave, or for a zero record if it gave
        // nothing.
        K_AV_PROPS any = m_rng.Chance(50) ? ValidProps() : AbsurdProps();
        vid = any.vidProps;
        aud = any.audProps;
      }
      const eKFormatType setType = FormatType();
      if (video)
        Call("IZTFormat::FormatVideoSet",
             [&] { return format->FormatVideoSet(setType, m_rng.Chance(10) ? nullptr : &vid); });
      else
        Call("IZTFormat::FormatAudioSet",
             [&] { return format->FormatAudioSet(setType, m_rng.Chance(10) ? nullptr : &aud); });
    }
    // Read back after the set. Other workers may have changed the format in between, so the answer
    // is not compared with what was asked.
    int32_t got = 0;
    const bool wantIndex = m_rng.Chance(70);
    if (video)
      Call("IZTFormat::FormatVideoGet", [&] {
        return format->FormatVideoGet(FormatType(), wantProps ? &vid : nullptr, wantIndex ? &got : nullptr,
                                      wantName ? &name : nullptr);
      });
    else
      Call("IZTFormat::FormatAudioGet", [&] {
        return format->FormatAudioGet(FormatType(), wantProps ? &aud : nullptr, wantIndex ? &got : nullptr,
                                      wantName ? &name : nullptr);
      });
    SysFreeString(name);
  }

  // The ten property methods with names and values of the object's own and
  // hostile ones.
  void PropsCalls(IZTProps* props, const char* who, std::initializer_list<const char16_t*> names,
                  std::initializer_list<const char16_t*> values) {
    // Puts the caller's word in front of the method, as in "live IZTProps::PropsGet", so that a
    // report tells whose settings were called. The text is made at run time and therefore kept by
    // LastingName.
    auto Name = [&](const char* method) { return LastingName(std::string(who) + " IZTProps::" + method); };
    ScopedBstr name = Text(names, 25);
    // Ten equal draws: three of them set a value, and the others share the remaining methods.
    // Removal runs in half of its own draws, about one in twenty of all.
    switch (m_rng.Below(10)) {
      case 0:
      case 1:
      case 2: {
        ScopedBstr value = Text(values, 30);
        Call(Name("PropsSet"), [&] { return props->PropsSet(name.Get(), value.Get()); });
        break;
      }
      case 3: {
        BSTR value = nullptr;
        const bool nullOut = m_rng.Chance(10);
        Call(Name("PropsGet"), [&] { return props->PropsGet(name.Get(), nullOut ? nullptr : &value); });
        SysFreeString(value);
        break;
      }
      case 4: {
        int32_t count = 0;
        // The node whose children are counted is drawn apart from name, since a node is wanted
        // here and not a setting. The index that follows goes from -1 to the count received.
        ScopedBstr node = Text({nullptr, u"", u"stat", u"video", u"audio", u"no_signal", u"overlay_rms"});
        Call(Name("PropsGetCount"),
             [&] { return props->PropsGetCount(node.Get(), m_rng.Chance(10) ? nullptr : &count); });
        BSTR key = nullptr, value = nullptr;
        LONG isNode = 0;
        const int32_t index = m_rng.Chance(80) ? m_rng.Range(-1, count) : AbsurdInt();
        const bool k = m_rng.Chance(80), v = m_rng.Chance(80), d = m_rng.Chance(50);
        Call(Name("PropsGetByIndex"), [&] {
          return props->PropsGetByIndex(node.Get(), index, k ? &key : nullptr, v ? &value : nullptr,
                                        d ? &isNode : nullptr);
        });
        SysFreeString(key);
        SysFreeString(value);
        break;
      }
      case 5:
        // The rarer draw leaves most settings in place, so the later reads of other operations
        // have something to find.
        if (m_rng.Chance(50)) Call(Name("PropsRemove"), [&] { return props->PropsRemove(name.Get()); });
        break;
      case 6: {
        BSTR info = nullptr;
        const eKInfoType type = static_cast<eKInfoType>(m_rng.Chance(85) ? m_rng.Range(0, 6) : AbsurdInt());
        const bool nullOut = m_rng.Chance(10);
        Call(Name("PropsInfoGet"), [&] { return props->PropsInfoGet(name.Get(), type, nullOut ? nullptr : &info); });
        SysFreeString(info);
        break;
      }
      case 7: {
        int32_t count = 0;
        Call(Name("PropsOptionGetCount"),
             [&] { return props->PropsOptionGetCount(name.Get(), m_rng.Chance(10) ? nullptr : &count); });
        BSTR value = nullptr, help = nullptr;
        const int32_t index = m_rng.Chance(80) ? m_rng.Range(-1, count) : AbsurdInt();
        const bool v = m_rng.Chance(80), h = m_rng.Chance(50);
        Call(Name("PropsOptionGetByIndex"), [&] {
          return props->PropsOptionGetByIndex(name.Get(), index, v ? &value : nullptr, h ? &help : nullptr);
        });
        SysFreeString(value);
        SysFreeString(help);
        break;
      }
      case 8: {
        const int32_t index = m_rng.Chance(80) ? m_rng.Range(-1, 3) : AbsurdInt();
        Call(Name("PropsOptionSetByIndex"), [&] { return props->PropsOptionSetByIndex(name.Get(), index); });
        break;
      }
      default: {
        int32_t index = 0;
        BSTR value = nullptr, help = nullptr;
        const bool i = m_rng.Chance(80), v = m_rng.Chance(80), h = m_rng.Chance(50);
        Call(Name("PropsOptionGet"), [&] {
          return props->PropsOptionGet(name.Get(), i ? &index : nullptr, v ? &value : nullptr, h ? &help : nullptr);
        });
        SysFreeString(value);
        SysFreeString(help);
        break;
      }
    }
  }

  // kind: 0 the source's settings (device sharing and the size overrides
  // apart), 1 device sharing switched on, 2 absurd width and height overrides.
  void LiveProps(IUnknown* live, int kind) {
    // Two identifiers for one set of methods, as in LiveFormats: what either gives is called
    // through IZTProps.
    Ref<IZTProps> props = Q<IZTProps>(live, m_rng.Chance(50) ? IID_IZTProps : IID_IKDeviceProps);
    if (!props) return Fault("ZTLive", "answers no IZTProps");
    if (kind == 1) {
      // Sharing is switched on, a device is chosen while it is on, and it is switched off again.
      // The object is one all workers use, so their calls can fall between these steps.
      ScopedBstr name(SysAllocString(u"device_sharing")), value(SysAllocString(u"true"));
      Call("live IZTProps::PropsSet (sharing)", [&] { return props->PropsSet(name.Get(), value.Get()); });
      LiveDeviceSet(live, false);
      value.Reset(SysAllocString(u"false"));
      Call("live IZTProps::PropsSet (sharing)", [&] { return props->PropsSet(name.Get(), value.Get()); });
      return;
    }
    // Sets a width or height no picture can have, pulls a frame while it stands, and removes the
    // setting. Without the removal the later pulls from this shared source would all run with it.
    if (kind == 2) {
      ScopedBstr name(SysAllocString(m_rng.Chance(50) ? u"height" : u"width"));
      // The smallest int32_t and the number after it. The first has no positive counterpart in 32
      // bits, the second has.
      ScopedBstr value(SysAllocString(m_rng.Chance(50) ? u"-2147483648" : u"-2147483647"));
      Call("live IZTProps::PropsSet (override)", [&] { return props->PropsSet(name.Get(), value.Get()); });
      LiveFrameGet(live);
      value.Reset(SysAllocString(u""));
      Call("live IZTProps::PropsRemove (override)", [&] { return props->PropsRemove(name.Get()); });
      return;
    }
    // Names whose values make getters wait as told get only short ones.
    if (m_rng.Chance(20)) {
      // Text that is no number, a negative one and an empty one are among the values; the largest
      // is 40, so a source that takes it as a wait is not held up for long.
      ScopedBstr name(SysAllocString(m_rng.Pick({u"no_signal.max_wait_msec", u"input.buffers", u"late_msec"})));
      ScopedBstr value(SysAllocString(m_rng.Pick({u"0", u"1", u"2", u"40", u"-5", u"abc", u""})));
      Call("live IZTProps::PropsSet", [&] { return props->PropsSet(name.Get(), value.Get()); });
      return;
    }
    // Of all requests of this kind 20 in 100 took the branch above, 40 take this one and 40 go on
    // to the general property calls.
    if (m_rng.Chance(50)) {
      // The boolean and choice settings with values of their own.
      ScopedBstr name(SysAllocString(m_rng.Pick(
          {u"no_signal.enabled", u"no_signal.send_for_audio_only", u"ext_audio.enabled", u"ltc.enabled", u"ltc.sync",
           u"mirror", u"rotate", u"crop", u"audio_channels", u"audio_gain", u"scaling_quality", u"video_format",
           u"pixel_format", u"interlace", u"scale_type", u"format_3d", u"aspect_ratio", u"rate"})));
      ScopedBstr value = Text({u"true",       u"false",  u"horz", u"left", u"180",   u"5%,5%,0,0",   u"1,0",
                               u"-3",         u"PAL",    u"NTSC", u"UYVY", u"RGB32", u"progressive", u"top",
                               u"letter-box", u"3D-SbS", u"16:9", u"25",   u"0",     u"-1"});
      Call("live IZTProps::PropsSet", [&] { return props->PropsSet(name.Get(), value.Get()); });
      return;
    }
    PropsCalls(props.Get(), "live",
               {u"no_signal.enabled",
                u"no_signal.picture",
                u"no_signal.send_for_audio_only",
                u"ext_audio.enabled",
                u"ext_audio.insert_to_channels",
                u"ext_audio.show_all_loopback",
                u"ltc.enabled",
                u"ltc.audio_device",
                u"direct_show.show_vendor_devices",
                u"extra_devices.clsids",
                u"mirror",
                u"rotate",
                u"crop",
                u"audio_gain",
                u"audio_channels",
                u"scaling_quality",
                u"video_format",
                u"rate",
                u"stat",
                u"stat::frames",
                u"a::b::c",
                u"x.y.z"},
               {u"true", u"false", u"1", u"0", u"left", u"right", u"both", u"", u"10%,0,0,0"});
  }

  // QueryInterface for what the object is and is not, Release on each.
  void Interfaces(IUnknown* object) {
    // An identifier none of the interfaces has, so QueryInterface must refuse it and leave the
    // pointer null.
    static constexpr IID kBogus = {0x01234567, 0x89AB, 0xCDEF, {1, 2, 3, 4, 5, 6, 7, 8}};
    const IID* iids[] = {&IID_IUnknown,  &IID_IZTDevice,     &IID_IZTSource, &IID_IZTSourceVB6, &IID_IZTProps,
                         &IID_IZTFormat, &IID_IKDeviceProps, &IID_IKPreview, &IID_IZTReceiver,  &IID_IZTFrame,
                         &kBogus,        &IID_IKDeviceFormat};
    for (int i = 0; i < 4; ++i) {
      // The list mixes interfaces of the source with those of the preview and of frames, so
      // refusals are as ordinary as successes.
      const IID& iid = *m_rng.Pick(iids);
      void* p = nullptr;
      const bool nullOut = m_rng.Chance(5);
      const HRESULT hr =
          Call("IUnknown::QueryInterface", [&] { return object->QueryInterface(iid, nullOut ? nullptr : &p); });
      if (FAILED(hr) && p) Fault("IUnknown::QueryInterface", "failed and still handed out an interface");
      // A COM interface begins with the three methods of IUnknown, so the pointer can be released
      // as one whichever interface it is.
      if (SUCCEEDED(hr) && p) static_cast<IUnknown*>(p)->Release();
    }
  }

  // A live source of this worker's own: created, used a little, released
  // (sometimes with its device still open).
  void LivePrivate() {
    // The class identifier is either the constant or looked up from one of the two program names,
    // which also puts the registry's answer to use.
    CLSID clsid = CLSID_ZTLive;
    if (m_rng.Chance(50)) CLSIDFromProgID(m_rng.Chance(50) ? kZTLiveProgId : kZTLiveVersionIndependentProgId, &clsid);
    IUnknown* live = nullptr;
    const HRESULT hr = Call("CoCreateInstance(ZTLive)", [&] {
      return CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&live));
    });
    // No hostile argument went into this call, so a failure is a finding here.
    if (FAILED(hr) || !live) return Fault("CoCreateInstance(ZTLive)", "failed: " + std::to_string(hr));
    if (Ref<IZTProps> props = Q<IZTProps>(live, IID_IZTProps)) {
      // Keeps the private source out of device sharing before one of the steps below opens a
      // device.
      ScopedBstr name(SysAllocString(u"device_sharing")), value(SysAllocString(u"false"));
      Call("live IZTProps::PropsSet", [&] { return props->PropsSet(name.Get(), value.Get()); });
    }
    // One to five steps on this source, in the same methods that serve the shared ones.
    for (int i = 0, n = m_rng.Range(1, 5); i < n; ++i) {
      switch (m_rng.Below(6)) {
        case 0:
          LiveDeviceSet(live, false);
          break;
        case 1:
          LiveFrameGet(live);
          break;
        case 2:
          LiveFrameConverted(live, 0);
          break;
        case 3:
          LiveFormats(live);
          break;
        case 4:
          LiveProps(live, 0);
          break;
        default:
          LiveDeviceClose(live);
          break;
      }
    }
    // Timed because an open device has to be shut down inside this Release. Frames pulled from the
    // source may still sit in m_readable and live on without it.
    TimedRelease("ZTLive last Release", live);
  }

  // The module's own entry points and class factories, as a host that
  // creates objects without CoCreateInstance uses them.
  void ClassFactory() {
    // Goes from the module's entry point to a factory and from there to an object. Each stage may
    // be asked for something it does not have, and leaves early then.
    static constexpr CLSID kBogus = {0x76543210, 0xFEDC, 0xBA98, {8, 7, 6, 5, 4, 3, 2, 1}};
    const CLSID* classes[] = {&CLSID_ZTLive, &CLSID_ZTPreview, &kBogus, &CLSID_ZTFactory};
    const CLSID& clsid = *m_rng.Pick(classes);
    const IID* iids[] = {&IID_IClassFactory, &IID_IClassFactory, &IID_IUnknown, &IID_IZTProps};
    const IID& iid = *m_rng.Pick(iids);
    void* p = nullptr;
    const bool nullOut = m_rng.Chance(5);
    HRESULT hr = Call("DllGetClassObject", [&] { return m_shared.getClassObject(clsid, iid, nullOut ? nullptr : &p); });
    if (FAILED(hr) && p) Fault("DllGetClassObject", "failed and still handed out an object");
    if (!p) return;
    // The factory interface is taken first and the reference from the entry point dropped after,
    // so the object lives throughout. If the pointer asked for was the factory interface already,
    // the two steps cancel out.
    Ref<IClassFactory> factory = Q<IClassFactory>(static_cast<IUnknown*>(p), IID_IClassFactory);
    static_cast<IUnknown*>(p)->Release();
    if (!factory) return;
    const bool lock = m_rng.Chance(30);
    // The lock is undone near the end on the same flag, and no path between returns. A return
    // added there would leave the module locked, and the test's final DllCanUnloadNow would not
    // answer S_OK.
    if (lock) Call("IClassFactory::LockServer", [&] { return factory->LockServer(TRUE); });
    const IID* made[] = {&IID_IUnknown, &IID_IZTProps, &IID_IZTDevice, &IID_IKPreview, &IID_IZTFrame, &kBogus};
    const IID& madeIid = *m_rng.Pick(made);
    IUnknown* object = nullptr;
    const bool nullObject = m_rng.Chance(5);
    hr = Call("IClassFactory::CreateInstance", [&] {
      return factory->CreateInstance(nullptr, madeIid, nullObject ? nullptr : reinterpret_cast<void**>(&object));
    });
    if (FAILED(hr) && object) Fault("IClassFactory::CreateInstance", "failed and still handed out an object");
    // The new object's one reference. Objects made with an interface they lack give none, and that
    // is no finding.
    if (object) TimedRelease("created object last Release", object);
    if (m_rng.Chance(30)) Aggregated(factory.Get());
    if (lock) Call("IClassFactory::LockServer", [&] { return factory->LockServer(FALSE); });
    // Its answer changes with every other worker's objects: only called.
    Call("DllCanUnloadNow", [&] { return m_shared.canUnloadNow(); });
  }

  // An outer object of this worker's own, aggregating what a factory makes.
  struct Outer final : IUnknown {
    // Answers its own identity for IUnknown and passes other requests to the part's inner
    // IUnknown, as aggregation wants it. The part's interfaces in turn send their QueryInterface,
    // AddRef and Release here.
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
      if (!ppv) return E_POINTER;
      if (riid == IID_IUnknown) {
        *ppv = this;
        ++count;
        return S_OK;
      }
      return inner->QueryInterface(riid, ppv);
    }
    // Counts and nothing else: the object lives on the stack of Aggregated, so reaching 0 must not
    // delete it.
    ULONG AddRef() override { return static_cast<ULONG>(++count); }
    ULONG Release() override { return static_cast<ULONG>(--count); }
    // Starts at 1 for the function that declares the object. Aggregated expects to find 1 again
    // once it has given back what it took.
    std::atomic<LONG> count{1};
    IUnknown* inner = nullptr;
  };

  void Aggregated(IClassFactory* factory) {
    Outer outer;
    // With an outer object COM allows only IID_IUnknown to be asked for, and the pointer that
    // comes back is the inner one, which keeps the part's own count and does not go through the
    // outer.
    const HRESULT hr = Call("IClassFactory::CreateInstance (aggregated)", [&] {
      return factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner));
    });
    // A class may refuse aggregation, so a failure is an answer and not a finding.
    if (FAILED(hr) || !outer.inner) return;
    const IID* iids[] = {&IID_IZTProps,  &IID_IZTDevice,   &IID_IZTSource,
                         &IID_IKPreview, &IID_IZTReceiver, &IID_IKDeviceProps};
    for (int i = 0; i < 3; ++i) {
      const IID& iid = *m_rng.Pick(iids);
      IUnknown* face = nullptr;
      if (FAILED(Call("inner IUnknown::QueryInterface",
                      [&] { return outer.inner->QueryInterface(iid, reinterpret_cast<void**>(&face)); })) ||
          !face)
        continue;
      // The part answers for the outer: its identity is the outer's.
      IUnknown* identity = nullptr;
      // COM compares identities by the IUnknown pointer. Asked through one of the part's
      // interfaces, it must be the address of outer, not the part's own.
      face->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
      if (identity != &outer) Fault("aggregated object", "its interfaces do not answer for the outer");
      if (identity) identity->Release();
      if (iid == IID_IZTProps)
        PropsCalls(static_cast<IZTProps*>(face), "aggregated", {u"rate_control", u"rotate"}, {u"true"});
      face->Release();
    }
    // Each interface taken from the part added a reference to the outer and its Release took it
    // back, as did the identity query. Another value than 1 means that the part counted on the
    // wrong object or missed a step.
    if (outer.count != 1) Fault("aggregated object", "the outer's references do not balance");
    TimedRelease("aggregated inner last Release", outer.inner);
  }

  // The frame object interfaces a frame also answers: reads on any frame,
  // changes on one of the worker's own.
  void FrameObject() {
    // Decides how far the draw below reaches: six kinds of reads for a frame others may hold, nine
    // with the three kinds that change it for one of the worker's own. New cases that write must
    // come after the first six.
    const bool own = !m_writable.empty() && m_rng.Chance(50);
    IZTFrame* frame = own ? m_writable[m_rng.Below(static_cast<uint32_t>(m_writable.size()))].Get() : ReadableFrame();
    if (!frame) return;
    Ref<IKFrameInternal> object = Q<IKFrameInternal>(frame, IID_IKFrameInternal);
    if (!object) return Fault("IZTFrame", "answers no IKFrameInternal");
    const uint32_t ids[] = {0x44434241u, 0x4753564Eu, 0u, 0xFFFFFFFFu};  // "ABCD", "NVSG"
    switch (m_rng.Below(own ? 9 : 6)) {
      case 0: {
        K_AV_PROPS props{};
        K_TIME time{};
        const bool p = m_rng.Chance(85), t = m_rng.Chance(85);
        Call("IKFrameObject::AVPropsGet", [&] { return object->AVPropsGet(p ? &props : nullptr); });
        Call("IKFrameObject::TimeGet", [&] { return object->TimeGet(t ? &time : nullptr); });
        break;
      }
      case 1: {
        int32_t audioBytes = 0, videoBytes = 0;
        int64_t audio = 0, video = 0;
        // The two flags are crossed between the calls, so each call meets the four combinations of
        // given and null pointers in time.
        const bool a = m_rng.Chance(80), v = m_rng.Chance(80);
        Call("IKFrameObject::AudioRefGet",
             [&] { return object->AudioRefGet(a ? &audioBytes : nullptr, v ? &audio : nullptr); });
        Call("IKFrameObject::VideoGetBytes",
             [&] { return object->VideoGetBytes(v ? &videoBytes : nullptr, a ? &video : nullptr); });
        break;
      }
      case 2: {
        const int32_t index = m_rng.Chance(80) ? m_rng.Range(-1, 3) : AbsurdInt();
        uint32_t id = 0;
        int32_t bytes = 0;
        int64_t address = 0;
        const bool i = m_rng.Chance(80), b = m_rng.Chance(80), a = m_rng.Chance(80);
        Call("IKFrameObject::DataItemGet", [&] {
          return object->DataItemGet(index, i ? &id : nullptr, b ? &bytes : nullptr, a ? &address : nullptr);
        });
        break;
      }
      case 3: {
        // A copy into the worker's own buffer of the room it says it has.
        const int32_t room = m_rng.Chance(70) ? m_rng.Range(0, 300) : -m_rng.Range(1, 10);
        // A negative room is passed on as it is, but never with a buffer: data is given for a
        // positive size alone, so a write within the stated room stays inside the vector.
        std::vector<BYTE> data(room > 0 ? static_cast<size_t>(room) : 0);
        int32_t bytes = 0;
        const bool given = room > 0 && m_rng.Chance(80), b = m_rng.Chance(85);
        const uint32_t id = m_rng.Pick(ids);
        Call("IKFrameObject::DataGet",
             [&] { return object->DataGet(id, given ? data.data() : nullptr, room, b ? &bytes : nullptr); });
        break;
      }
      case 4: {
        IKFrameInternal* made = nullptr;
        // Either a clone or a cut of the frame. The rectangle may start at negative positions or
        // reach past the picture. What comes back is released at once instead of being kept.
        if (m_rng.Chance(50)) {
          const eKFrameClone kind = m_rng.Pick({eKFC_Props, eKFC_VideoRef, eKFC_Full, eKFC_Reference});
          Call("IKFrameObject::Clone", [&] { return object->Clone(kind, eZTCC_Default, &made); });
        } else {
          RECT rect{m_rng.Range(-5, 10), m_rng.Range(-5, 10), m_rng.Range(0, 800), m_rng.Range(0, 600)};
          Call("IKFrameObject::Cut", [&] { return object->Cut(m_rng.Range(-1, 2), &rect, &made); });
        }
        if (made) made->Release();
        break;
      }
      case 5: {
        K_TIME time{};
        K_AV_PROPS props{};
        int32_t audioBytes = 0, videoBytes = 0;
        int64_t audio = 0, video = 0, id = 0;
        // One bit for each of the six out-parameters: 0 passes them all as null, 63 passes them
        // all as given.
        const uint32_t mask = m_rng.Below(64);
        Call("IKFrameInternal::FrameInfoGet", [&] {
          return object->FrameInfoGet(mask & 1 ? &time : nullptr, mask & 2 ? &props : nullptr,
                                      mask & 4 ? &audioBytes : nullptr, mask & 8 ? &audio : nullptr,
                                      mask & 16 ? &videoBytes : nullptr, mask & 32 ? &video : nullptr);
        });
        Call("IKFrameInternal::VideoIdGet", [&] { return object->VideoIdGet(m_rng.Chance(85) ? &id : nullptr); });
        break;
      }
      case 6: {
        const int32_t bytes = m_rng.Chance(80) ? m_rng.Range(0, 512) : -m_rng.Range(1, 10);
        // Negative sizes make an empty vector, and the null pointer then travels with the negative
        // number.
        std::vector<BYTE> data(bytes > 0 ? static_cast<size_t>(bytes) : 0, 0x33);
        const bool given = bytes > 0 && m_rng.Chance(80);
        const uint32_t id = m_rng.Pick(ids);
        Call("IKFrameObject::DataSet", [&] { return object->DataSet(id, given ? data.data() : nullptr, bytes); });
        break;
      }
      case 7: {
        const int32_t bytes = m_rng.Chance(80) ? m_rng.Range(0, 8000) : -m_rng.Range(1, 10);
        std::vector<BYTE> block(bytes > 0 ? static_cast<size_t>(bytes) : 0, 0x21);
        const int64_t address = bytes > 0 && m_rng.Chance(70) ? reinterpret_cast<intptr_t>(block.data()) : 0;
        Call("IKFrameInternal::AudioRefSet", [&] { return object->AudioRefSet(bytes, address); });
        K_TIME time{};
        // One frame of 40 ms, 400000 units of 100 ns, at a place 0 to 100 frames after zero.
        time.rtStartTime = m_rng.Range(0, 100) * 400'000LL;
        time.rtEndTime = time.rtStartTime + 400'000;
        Call("IKFrameObject::TimeSet", [&] { return object->TimeSet(m_rng.Chance(90) ? &time : nullptr); });
        break;
      }
      default: {
        // Another frame's data items copied in (the other is only read).
        IZTFrame* other = ReadableFrame();
        Ref<IKFrameObject> from = Q<IKFrameObject>(other, IID_IKFrameObject);
        Call("IKFrameInternal::DataCopyFrom", [&] { return object->DataCopyFrom(from.Get()); });
        break;
      }
    }
  }

  // The core module's frame service, as a host that reaches it by class.
  void FrameService() {
    IKFrameService* service = m_shared.service;
    // The service's methods hand out two kinds of pointer, so there are two variables. One
    // operation fills at most one of them, and the common end below deals with both.
    IUnknown* made = nullptr;
    IKFrameInternal* internal = nullptr;
    const bool nullOut = m_rng.Chance(5);
    switch (m_rng.Below(5)) {
      case 0: {
        std::u16string name;
        // Mostly one of the files the test wrote, good or broken; otherwise a path that is a
        // folder, no picture, or not there.
        if (m_rng.Chance(70) && !m_shared.pictureFiles.empty())
          name = m_shared.pictureFiles[m_rng.Below(static_cast<uint32_t>(m_shared.pictureFiles.size()))];
        else
          name = m_rng.Pick({u"", u"/", u"/proc/self/status", u"/nonexistent/picture.png", u"picture.bmp"});
        ScopedBstr file(m_rng.Chance(5) ? nullptr : SysAllocString(name.c_str()));
        if (m_rng.Chance(10)) file = HostileText();
        Call("IKFrameService::FrameFromFile",
             [&] { return service->FrameFromFile(file.Get(), nullOut ? nullptr : &made, nullptr); });
        break;
      }
      case 1: {
        K_AV_PROPS props = m_rng.Chance(60) ? ValidProps() : AbsurdProps();
        Call("IKFrameService::FrameCreateFromProps", [&] {
          return service->FrameCreateFromProps(m_rng.Chance(5) ? nullptr : &props, 0, 0, nullOut ? nullptr : &internal,
                                               nullptr);
        });
        break;
      }
      case 2: {
        const int32_t bytes = m_rng.Pick({0, 1, 4096, 1 << 20, -1, std::numeric_limits<int32_t>::min()});
        if (m_rng.Chance(50))
          Call("IKFrameService::FramePlainCreate",
               [&] { return service->FramePlainCreate(bytes, AbsurdInt(), nullOut ? nullptr : &internal); });
        else
          Call("IKFrameService::FrameCreate",
               [&] { return service->FrameCreate(bytes, AbsurdInt(), AbsurdInt(), nullOut ? nullptr : &internal); });
        break;
      }
      case 3: {
        Ref<IKFrameObject> object = Q<IKFrameObject>(ReadableFrame(), IID_IKFrameObject);
        const eKFrameClone kind = m_rng.Pick({eKFC_Props, eKFC_Video, eKFC_VideoRef, eKFC_Full, eKFC_Audio});
        const eZTCC fcc = m_rng.Chance(60) ? eZTCC_Default : m_rng.Pick(kFormats);
        Call("IKFrameService::FrameClone",
             [&] { return service->FrameClone(object.Get(), nullOut ? nullptr : &made, kind, fcc); });
        break;
      }
      default: {
        Ref<IKFrameObject> object = Q<IKFrameObject>(ReadableFrame(), IID_IKFrameObject);
        // With 1 the service is asked for a copy in each case, with 0 it may answer with the frame
        // it was given.
        const uint8_t always = static_cast<uint8_t>(m_rng.Range(0, 1));
        Call("IKFrameService::FrameMakeLocal",
             [&] { return service->FrameMakeLocal(object.Get(), nullOut ? nullptr : &made, always); });
        break;
      }
    }
    // What the service made is only read: a local frame may be the frame itself.
    if (made) {
      // Keeping goes through a query for the frame interface, which takes its own reference; the
      // service's reference is released after. An object without that interface is thus just
      // released.
      KeepReadable(Q<IZTFrame>(made, IID_IZTFrame));
      made->Release();
    }
    if (internal) {
      KeepReadable(Q<IZTFrame>(internal, IID_IZTFrame));
      internal->Release();
    }
  }

  IZTFrame* ChangingFrame() { return m_shared.changing[m_rng.Below(kChangingFrames)]; }

  // A frame of the changing pair relabelled (its record changes while its
  // picture stays), cloned, converted or read, while other workers do the
  // same to it or put it to the preview.
  // A few in a row, so that they meet those of other workers.
  void PoolFrameChange() {
    for (int i = 0, n = m_rng.Range(1, 6); i < n; ++i) PoolFrameChangeOnce();
  }

  void PoolFrameChangeOnce() {
    // The frame is borrowed from the main thread's pair, and nothing here locks it: the calls of
    // several workers on one frame are meant to overlap.
    IZTFrame* frame = ChangingFrame();
    Ref<IZTFrame> made;
    switch (m_rng.Below(5)) {
      // Two of the five draws relabel, so the record keeps changing under the clones, conversions
      // and reads that make up the other three.
      case 0:
      case 1: {
        K_AV_PROPS props = RelabelProps(m_rng.Chance(20));
        Call("changing IZTFrame::ZTAVPropsSet", [&] { return frame->ZTAVPropsSet(&props, nullptr); });
        break;
      }
      case 2: {
        const eKFrameClone kind = m_rng.Pick({eKFC_Props, eKFC_Video, eKFC_VideoRef, eKFC_Full, eKFC_Reference});
        const eZTCC fcc = m_rng.Chance(50) ? eZTCC_Default : m_rng.Pick(kFormats);
        if (m_rng.Chance(50))
          CallFrame("changing IZTFrame::ZTClone", made, [&](IZTFrame** out) { return frame->ZTClone(out, kind, fcc); });
        else
          CallFrame("IZTFactory::ZTFrameClone (changing)", made,
                    [&](IZTFrame** out) { return m_shared.factory->ZTFrameClone(frame, out, kind, fcc); });
        break;
      }
      case 3: {
        // A valid target, because the disturbance comes from the source frame's record changing
        // while the conversion reads it.
        K_AV_PROPS target = ValidProps();
        CallFrame("changing IZTFrame::ZTConvert", made,
                  [&](IZTFrame** out) { return frame->ZTConvert(&target, out, 0, nullptr, nullptr); });
        break;
      }
      default: {
        ZT_FRAME_INFO info{};
        Call("changing IZTFrame::ZTAllGet", [&] { return frame->ZTAllGet(&info); });
        break;
      }
    }
    // What was made from it is the worker's own; its picture may be shared.
    if (made) KeepReadable(made);
  }

  void PoolFramePut() {
    Ref<IZTReceiver> receiver = Q<IZTReceiver>(m_shared.preview, IID_IZTReceiver);
    if (!receiver) return Fault("ZTPreview", "answers no IZTReceiver");
    // Up to three puts in a row, with a pair of frames to pick from, so the preview often gets a
    // frame that another worker is relabelling.
    for (int i = 0, n = m_rng.Range(1, 3); i < n; ++i) {
      IZTFrame* frame = ChangingFrame();
      const int64_t wait = m_rng.Chance(50) ? 0 : Wait();
      Call("IZTReceiver::ReceiverFramePut (changing frame)",
           [&] { return receiver->ReceiverFramePut(frame, wait, nullptr); });
    }
  }

  void PreviewFramePut(IUnknown* preview) {
    Ref<IZTReceiver> receiver = Q<IZTReceiver>(preview, IID_IZTReceiver);
    if (!receiver) return Fault("ZTPreview", "answers no IZTReceiver");
    // May be null, which the receiver must answer like other bad input. The same method serves the
    // shared preview and the private ones.
    IZTFrame* frame = ReadableFrame();
    const int64_t wait = m_rng.Chance(50) ? 0 : Wait();
    ScopedBstr props = Text({nullptr, u""});
    Call("IZTReceiver::ReceiverFramePut", [&] { return receiver->ReceiverFramePut(frame, wait, props.Get()); });
  }

  // Returns a string the caller has to free, or null in four of five cases; null and an empty text
  // are two different arguments.
  BSTR Channel() { return m_rng.Chance(80) ? nullptr : SysAllocString(m_rng.Chance(50) ? u"" : u"channel-7"); }

  void PreviewControl(IUnknown* preview) {
    Ref<IKPreview> control = Q<IKPreview>(preview, IID_IKPreview);
    if (!control) return Fault("ZTPreview", "answers no IKPreview");
    ScopedBstr channel(Channel());
    // The plain pointer for the calls below; channel keeps the string alive until the method
    // returns.
    BSTR c = channel.Get();
    switch (m_rng.Below(9)) {
      case 0: {
        const int32_t audio = m_rng.Chance(80) ? m_rng.Range(0, 1) : AbsurdInt();
        const int32_t video = m_rng.Chance(80) ? m_rng.Range(0, 1) : AbsurdInt();
        Call("IKPreview::PreviewEnable", [&] { return control->PreviewEnable(c, audio, video); });
        break;
      }
      case 1: {
        // Window handles made of numbers alone. 0x123456789A needs more than 32 bits, so a handle
        // cut to an int would change its value.
        const int64_t windows[] = {0,
                                   1,
                                   0x7FFFFFFF,
                                   -1,
                                   0x123456789ALL,
                                   std::numeric_limits<int64_t>::min(),
                                   std::numeric_limits<int64_t>::max()};
        const int64_t window = m_rng.Pick(windows);
        Call("IKPreview::PreviewWindowSet", [&] { return control->PreviewWindowSet(c, window); });
        break;
      }
      case 2: {
        const int32_t full = m_rng.Range(0, 1), display = m_rng.Chance(70) ? m_rng.Range(-1, 2) : AbsurdInt();
        Call("IKPreview::PreviewFullScreen", [&] { return control->PreviewFullScreen(c, full, display); });
        break;
      }
      case 3: {
        int32_t full = 0, display = 0;
        const bool f = m_rng.Chance(70), d = m_rng.Chance(70);
        Call("IKPreview::PreviewIsFullScreen",
             [&] { return control->PreviewIsFullScreen(c, f ? &full : nullptr, d ? &display : nullptr); });
        break;
      }
      case 4: {
        const int32_t ch = m_rng.Chance(70) ? m_rng.Range(-1, 32) : AbsurdInt();
        // From 0 down to -60 in whole steps most of the time, else one of the absurd doubles.
        const double db = m_rng.Chance(60) ? -m_rng.Range(0, 60) : AbsurdDouble();
        Call("IKPreview::PreviewAudioVolumeSet", [&] { return control->PreviewAudioVolumeSet(c, ch, db); });
        break;
      }
      case 5: {
        const int32_t ch = m_rng.Chance(70) ? m_rng.Range(-1, 32) : AbsurdInt();
        double db = 0;
        const bool nullOut = m_rng.Chance(15);
        Call("IKPreview::PreviewAudioVolumeGet",
             [&] { return control->PreviewAudioVolumeGet(c, ch, nullOut ? nullptr : &db); });
        break;
      }
      case 6: {
        const eKCursorType cursors[] = {eKCT_ARROW,
                                        eKCT_NOCURSOR,
                                        eKCT_HAND,
                                        eKCT_WAIT,
                                        static_cast<eKCursorType>(-1),
                                        static_cast<eKCursorType>(12345)};
        const eKCursorType cursor = m_rng.Pick(cursors);
        Call("IKPreview::PreviewSetCursor", [&] { return control->PreviewSetCursor(c, cursor); });
        break;
      }
      case 7: {
        int32_t audio = 0, video = 0;
        const bool a = m_rng.Chance(70), v = m_rng.Chance(70);
        Call("IKPreview::PreviewIsEnabled",
             [&] { return control->PreviewIsEnabled(c, a ? &audio : nullptr, v ? &video : nullptr); });
        break;
      }
      default: {
        const int32_t window = m_rng.Chance(50) ? 0 : AbsurdInt();
        Call("IKPreview::PreviewWindowSetVB6", [&] { return control->PreviewWindowSetVB6(c, window); });
        break;
      }
    }
  }

  void PreviewProps(IUnknown* preview) {
    // As with the live source, both identifiers give a pointer that is called through IZTProps.
    Ref<IZTProps> props = Q<IZTProps>(preview, m_rng.Chance(50) ? IID_IZTProps : IID_IKDeviceProps);
    if (!props) return Fault("ZTPreview", "answers no IZTProps");
    PropsCalls(props.Get(), "preview", {u"rate_control",          u"preview.downscale",
                                        u"preview.drop_frames",   u"preview.crop",
                                        u"deinterlace",           u"maintain_ar",
                                        u"direct3d.pixel_format", u"direct3d.scale_filter",
                                        u"preview.skip_fields",   u"audio.buffer_size_msec",
                                        u"audio.correct_rate",    u"audio.enabled",
                                        u"video.enabled",         u"on_frame.sync",
                                        u"on_frame.data",         u"on_event.sync",
                                        u"events.use_window",     u"audio_renderer",
                                        u"debug.test_tone",       u"audio.direct_sound",
                                        u"overlay_rms",           u"overlay_rms.pos",
                                        u"overlay_rms.color",     u"overlay_waveform",
                                        u"overlay_waveform.pos",  u"overlay_waveform.color",
                                        u"preview.pull",          u"stat",
                                        u"stat::fps_in",          u"stat::video_received",
                                        u"full_screen",           u"full_screen_monitor"},
               {u"true", u"false", u"0", u"1", u"2", u"-1", u"100", u"10%,10%,10%,10%", u"200%,0,0,0", u"auto", u"UYVY",
                u"RGB32", u"green", u"red", u"0.5", u"Default Audio Device", u"1000", u"-100000"});
  }

  // The object's own operations, slots 13 to 25 of the table behind its
  // IKDeviceProps, called as a component holding that table calls them.
  void PreviewSlots(IUnknown* preview, bool close) {
    Ref<IKDeviceProps> props = Q<IKDeviceProps>(preview, IID_IKDeviceProps);
    if (!props) return Fault("ZTPreview", "answers no IKDeviceProps");
    IKDeviceProps* p = props.Get();
    // The object's first word points to its table of functions, with the three methods of IUnknown
    // at 0 to 2. Each cast below has to match its slot's real parameters, since the compiler
    // cannot check it, and the object goes in as the first argument.
    void** table = *reinterpret_cast<void***>(p);
    // Closing is a kind of its own, so that it can be left out or run alone through
    // ZT_HOSTILE_ONLY.
    if (close) {
      Call("ZTPreview slot 18 ObjectClose",
           [&] { return reinterpret_cast<HRESULT (*)(IKDeviceProps*)>(table[18])(p); });
      return;
    }
    // Both numbers are 0 in about half of the operations, 0.7 times 0.7.
    const int32_t a = m_rng.Chance(70) ? 0 : AbsurdInt(), b = m_rng.Chance(70) ? 0 : AbsurdInt();
    switch (m_rng.Below(8)) {
      case 0:
        // This slot returns a pointer and no status, so it is timed without the check. The pointer
        // is compared with null and not released, as this code treats it as borrowed.
        Timed("ZTPreview slot 13 GetControllingUnknown", [&] {
          IUnknown* outer = reinterpret_cast<IUnknown* (*)(IKDeviceProps*)>(table[13])(p);
          return outer ? S_OK : E_POINTER;
        });
        break;
      case 1:
        // Two functions without a result, run as one timed step under one name.
        Timed("ZTPreview slots 14 and 15", [&] {
          reinterpret_cast<void (*)(IKDeviceProps*, int32_t, int32_t, int32_t)>(table[14])(p, a, b, a);
          reinterpret_cast<void (*)(IKDeviceProps*, int32_t, int32_t, int32_t)>(table[15])(p, a, b, a);
          return S_OK;
        });
        break;
      case 2:
        Call("ZTPreview slot 16 ObjectOpen",
             [&] { return reinterpret_cast<HRESULT (*)(IKDeviceProps*, int32_t)>(table[16])(p, a); });
        break;
      case 3: {
        int64_t surface = 0;
        const bool nullOut = m_rng.Chance(30);
        Call("ZTPreview slot 17 ObjectSurfaceGet", [&] {
          return reinterpret_cast<HRESULT (*)(IKDeviceProps*, int64_t*)>(table[17])(p, nullOut ? nullptr : &surface);
        });
        break;
      }
      case 4: {
        // The four slots are called with the same parameter list, so one cast serves them; the
        // report names the group and not the slot.
        const int slot = m_rng.Range(19, 22);
        Call("ZTPreview slots 19 to 22",
             [&] { return reinterpret_cast<HRESULT (*)(IKDeviceProps*, int32_t, int32_t)>(table[slot])(p, a, b); });
        break;
      }
      case 5: {
        IUnknown* frame = m_rng.Chance(85) ? ReadableFrame() : preview;  // the preview itself is no frame
        Call("ZTPreview slot 23 ObjectFramePut", [&] {
          return reinterpret_cast<HRESULT (*)(IKDeviceProps*, int32_t, int32_t, IUnknown*)>(table[23])(p, a, b, frame);
        });
        break;
      }
      case 6:
        Call("ZTPreview slot 24 ObjectStop", [&] {
          return reinterpret_cast<HRESULT (*)(IKDeviceProps*, int32_t, int32_t, int32_t)>(table[24])(p, a, b, a);
        });
        break;
      default:
        Call("ZTPreview slot 25", [&] {
          return reinterpret_cast<HRESULT (*)(IKDeviceProps*, int32_t, int32_t, int32_t)>(table[25])(p, a, b, a);
        });
        break;
    }
  }

  // A preview of this worker's own: created (alone, or asked for aggregation
  // it refuses), fed, stopped and closed through its own slots, released.
  void PreviewPrivate() {
    CLSID clsid = CLSID_ZTPreview;
    if (m_rng.Chance(50))
      CLSIDFromProgID(m_rng.Chance(50) ? kZTPreviewProgId : kZTPreviewVersionIndependentProgId, &clsid);
    if (m_rng.Chance(20)) {
      // Aggregation asked for with another interface than IUnknown: refused.
      void* p = nullptr;
      const HRESULT hr = Call("CoCreateInstance(ZTPreview, outer)",
                              [&] { return CoCreateInstance(clsid, m_shared.preview, CLSCTX_ALL, IID_IKPreview, &p); });
      // The shared preview serves as the outer object here. A success, or a pointer left behind by
      // a failure, is a finding, and this branch creates nothing that would need a release.
      if (SUCCEEDED(hr) || p) Fault("CoCreateInstance(ZTPreview, outer)", "took an outer with IID_IKPreview");
      return;
    }
    IUnknown* preview = nullptr;
    const HRESULT hr = Call("CoCreateInstance(ZTPreview)", [&] {
      return CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&preview));
    });
    if (FAILED(hr) || !preview) return Fault("CoCreateInstance(ZTPreview)", "failed: " + std::to_string(hr));
    // One to six steps with the methods the shared preview gets too.
    for (int i = 0, n = m_rng.Range(1, 6); i < n; ++i) {
      switch (m_rng.Below(4)) {
        case 0:
          PreviewFramePut(preview);
          break;
        case 1:
          PreviewControl(preview);
          break;
        case 2:
          PreviewProps(preview);
          break;
        default:
          // Alone with its own thread, the object may also be closed.
          PreviewSlots(preview, m_rng.Chance(30));
          break;
      }
    }
    // The preview may still be open or hold a frame, so what it has to stop and give back happens
    // inside this call and is timed with it.
    TimedRelease("ZTPreview last Release", preview);
  }

  // Makes a frame and sorts it: one that is wholly the worker's own becomes writable, one that may
  // share its picture or be another frame becomes readable.
  void FactoryCreate() {
    IZTFactory* factory = m_shared.factory;
    Ref<IZTFrame> frame;
    const bool nullOut = m_rng.Chance(5);
    switch (m_rng.Below(5)) {
      case 0:
      case 1: {
        // From the host's own memory: a UYVY picture of known size, and audio.
        K_AV_PROPS props{};
        props.vidProps.fccType = eZTCC_UYVY;
        props.vidProps.nWidth = kMemWidth;
        props.vidProps.nHeight = kMemHeight;
        // 64 pixels of 2 bytes make rows of 128, and 36 rows make the 4608 bytes allocated below.
        // Record and buffer have to be changed together, or the factory reads past the end.
        props.vidProps.nRowBytes = kMemWidth * 2;
        props.vidProps.dblRate = 25.0;
        props.audProps = K_AUD_PROPS{2, 48000, 16, 0};
        // 1920 samples are the sound of one frame at 48000 a second and 25 frames.
        const int32_t samples = m_rng.Chance(50) ? 1920 : m_rng.Range(0, 4000);
        std::vector<uint8_t> picture(size_t{kMemWidth} * 2 * kMemHeight, static_cast<uint8_t>(m_rng.Next()));
        // Two values a sample, one for each channel of the record above, 16 bits each.
        std::vector<int16_t> audio(size_t(samples) * 2, static_cast<int16_t>(m_rng.Next()));
        // In one of five cases no memory is given although the record describes a picture; the
        // sound is decided apart.
        const int64_t video = m_rng.Chance(80) ? reinterpret_cast<intptr_t>(picture.data()) : 0;
        const int64_t sound = m_rng.Chance(80) ? reinterpret_cast<intptr_t>(audio.data()) : 0;
        ScopedBstr list = Text({nullptr, u"", u"solid_color=red", u"solid_color=#123456", u"solid_color=nonsense"});
        CallFrame("IZTFactory::ZTFrameCreateFromMem", frame, [&](IZTFrame** out) {
          return factory->ZTFrameCreateFromMem(&props, video, samples, sound, nullOut ? nullptr : out, list.Get());
        });
        break;
      }
      case 2: {
        // Of a format alone (black or a colour), any record; no memory given.
        K_AV_PROPS props = m_rng.Chance(60) ? ValidProps() : AbsurdProps();
        // Absurd counts the factory refuses; one it takes (gigabytes of
        // audio) would only make every later copy of the frame slow.
        const int32_t samples = m_rng.Chance(70) ? m_rng.Range(0, 4000)
                                                 : m_rng.Pick({-1, std::numeric_limits<int32_t>::min(),
                                                               std::numeric_limits<int32_t>::max(), 1 << 30, 65536, 0});
        ScopedBstr list = Text({nullptr, u"solid_color=blue", u"solid_color=white"});
        const bool nullProps = m_rng.Chance(5);
        CallFrame("IZTFactory::ZTFrameCreateFromMem (format)", frame, [&](IZTFrame** out) {
          return factory->ZTFrameCreateFromMem(nullProps ? nullptr : &props, 0, samples, 0, nullOut ? nullptr : out,
                                               list.Get());
        });
        break;
      }
      case 3: {
        // The two negative sizes and 0 stand beside real ones up to 1 MiB.
        const int32_t sizes[] = {0, 1, 4096, 1 << 20, -1, std::numeric_limits<int32_t>::min()};
        const int32_t bytes = m_rng.Pick(sizes);
        CallFrame("IZTFactory::ZTFrameCreatePlain", frame,
                  [&](IZTFrame** out) { return factory->ZTFrameCreatePlain(bytes, nullOut ? nullptr : out); });
        break;
      }
      default: {
        IZTFrame* from = ReadableFrame();
        if (m_rng.Chance(50)) {
          // Now and then the preview goes in where a frame is expected: a valid COM object of the
          // wrong kind.
          IUnknown* what = m_rng.Chance(85) ? static_cast<IUnknown*>(from) : m_shared.preview;
          const int32_t always = m_rng.Range(0, 1);
          CallFrame("IZTFactory::ZTFrameMakeLocal", frame,
                    [&](IZTFrame** out) { return factory->ZTFrameMakeLocal(what, nullOut ? nullptr : out, always); });
          // Without a copy it may be the frame itself: only read.
          if (!always) return KeepReadable(frame);
        } else {
          const eKFrameClone kinds[] = {eKFC_Props, eKFC_Video, eKFC_Full, eKFC_Audio, eKFC_Data_Audio};
          const eKFrameClone kind = m_rng.Pick(kinds);
          const eZTCC fcc = m_rng.Chance(60) ? eZTCC_Default : m_rng.Pick(kFormats);
          CallFrame("IZTFactory::ZTFrameClone", frame,
                    [&](IZTFrame** out) { return factory->ZTFrameClone(from, nullOut ? nullptr : out, kind, fcc); });
          // A clone that shares the picture is only read.
          if (!(kind & eKFC_Video)) return KeepReadable(frame);
        }
        break;
      }
    }
    // Reached by the frames that have a picture of their own. A failed call left the Ref empty,
    // and nothing is added.
    if (frame) m_writable.push_back(frame);
  }

  ZT_RECT Rect() {
    ZT_RECT r{};
    if (m_rng.Chance(60)) {
      // The middle of the picture in fractions of its size.
      r = ZT_RECT{0.1, 0.1, 0.5, 0.5, eZTRT_Relative};
    } else {
      r = ZT_RECT{AbsurdDouble(), AbsurdDouble(), AbsurdDouble(), AbsurdDouble(),
                  static_cast<eZTRectType>(m_rng.Chance(50) ? m_rng.Pick({0, 1, 2, 14, 20, 24, 32, 40}) : AbsurdInt())};
    }
    return r;
  }

  // Calls that leave a frame as it is, so they suit shared frames and the worker's own alike.
  // Other workers may be reading the same frame.
  void FrameRead(IZTFrame* frame) {
    if (!frame) return;
    switch (m_rng.Below(6)) {
      case 0: {
        K_AV_PROPS props{};
        int32_t samples = 0;
        const bool p = m_rng.Chance(80), s = m_rng.Chance(80);
        Call("IZTFrame::ZTAVPropsGet",
             [&] { return frame->ZTAVPropsGet(p ? &props : nullptr, s ? &samples : nullptr); });
        break;
      }
      case 1: {
        K_TIME time{};
        const bool nullOut = m_rng.Chance(15);
        Call("IZTFrame::ZTTimeGet", [&] { return frame->ZTTimeGet(nullOut ? nullptr : &time); });
        break;
      }
      case 2: {
        ZT_FRAME_INFO info{};
        const bool nullOut = m_rng.Chance(15);
        Call("IZTFrame::ZTAllGet", [&] { return frame->ZTAllGet(nullOut ? nullptr : &info); });
        break;
      }
      case 3: {
        int32_t bytes = 0;
        int64_t address = 0;
        const bool b = m_rng.Chance(80), a = m_rng.Chance(80);
        Call("IZTFrame::ZTVideoGetBytes",
             [&] { return frame->ZTVideoGetBytes(b ? &bytes : nullptr, a ? &address : nullptr); });
        break;
      }
      case 4: {
        // The slots this header only holds places for: whatever they
        // answer, they take no argument and leave the frame as it was.
        const int slots[] = {3, 8, 10, 13, 15, 18, 19, 22, 23, 28, 30, 31, 33, 34, 35, 36, 37, 38, 39, 40};
        const int slot = m_rng.Pick(slots);
        // The table is reached as in PreviewSlots. These functions get the frame as their one
        // argument.
        void** table = *reinterpret_cast<void***>(frame);
        Call("IZTFrame placeholder slot", [&] { return reinterpret_cast<HRESULT (*)(IZTFrame*)>(table[slot])(frame); });
        break;
      }
      default:
        Call("IZTFrame::ZTWaitAsync", [&] { return frame->ZTWaitAsync(); });
        break;
    }
  }

  // New frames made of a frame that is only read: views, clones,
  // conversions, transitions.
  void FrameDerive(IZTFrame* frame) {
    // The frame drawn may be the null place of ReadableFrame, which has no method to call.
    if (!frame) return;
    Ref<IZTFrame> made;
    const bool nullOut = m_rng.Chance(5);
    switch (m_rng.Below(4)) {
      case 0: {
        RECT rect{};
        if (m_rng.Chance(60))
          rect = RECT{m_rng.Range(0, 20), m_rng.Range(0, 20), m_rng.Range(16, 400), m_rng.Range(16, 300)};
        else
          rect = RECT{AbsurdInt(), AbsurdInt(), AbsurdInt(), AbsurdInt()};
        // -1 to 2 in four of five cases, around the two fields a picture can have.
        const int32_t field = m_rng.Chance(80) ? m_rng.Range(-1, 2) : AbsurdInt();
        const bool nullRect = m_rng.Chance(20);
        CallFrame("IZTFrame::ZTCut", made, [&](IZTFrame** out) {
          return frame->ZTCut(field, nullRect ? nullptr : &rect, nullOut ? nullptr : out);
        });
        return KeepReadable(made);  // a view shares the picture
      }
      case 1: {
        const eKFrameClone kinds[] = {eKFC_Props,
                                      eKFC_Video,
                                      eKFC_VideoRef,
                                      eKFC_Audio,
                                      eKFC_Full,
                                      eKFC_Reference,
                                      eKFC_Data,
                                      eKFC_ObjData_Audio,
                                      static_cast<eKFrameClone>(-1),
                                      static_cast<eKFrameClone>(0x7777)};
        const eKFrameClone kind = m_rng.Pick(kinds);
        // Half of the clones keep the format, 40 in 100 ask for a known one and 10 in 100 for an
        // absurd one.
        const eZTCC fcc = m_rng.Chance(50)   ? eZTCC_Default
                          : m_rng.Chance(80) ? m_rng.Pick(kFormats)
                                             : m_rng.Pick(kAbsurdFormats);
        CallFrame("IZTFrame::ZTClone", made,
                  [&](IZTFrame** out) { return frame->ZTClone(nullOut ? nullptr : out, kind, fcc); });
        return KeepReadable(made);
      }
      case 2: {
        K_AV_PROPS target = m_rng.Chance(60) ? ValidProps() : AbsurdProps();
        const int32_t rest = m_rng.Chance(80) ? 0 : AbsurdInt();
        ScopedBstr props = Text({nullptr, u"", u"scaling_quality=2", u"_async_call_", u"rate='1.0'"});
        ScopedBstr line = Text({nullptr, u"", u"line-1"});
        const bool nullTarget = m_rng.Chance(5);
        CallFrame("IZTFrame::ZTConvert", made, [&](IZTFrame** out) {
          return frame->ZTConvert(nullTarget ? nullptr : &target, nullOut ? nullptr : out, rest, props.Get(),
                                  line.Get());
        });
        return KeepReadable(made);
      }
      default: {
        // The second picture of the transition. It may be null or the very same frame, as both
        // come from one pool.
        IZTFrame* from = ReadableFrame();
        const double position = m_rng.Chance(70) ? m_rng.Range(0, 100) / 100.0 : AbsurdDouble();
        ScopedBstr transition = Text({nullptr, u"", u"fade", u"wipe", u"dissolve", u"slide-left", u"nonsense"});
        ScopedBstr props = Text({nullptr, u""});
        ScopedBstr line = Text({nullptr, u"", u"t-1"});
        CallFrame("IZTFrame::ZTTransition", made, [&](IZTFrame** out) {
          return frame->ZTTransition(from, nullOut ? nullptr : out, position, transition.Get(), props.Get(),
                                     line.Get());
        });
        return KeepReadable(made);
      }
    }
  }

  // Changes to a frame of this worker's own that nothing else holds.
  void FrameWrite(bool absurdKnown) {
    // Without a frame of its own the worker makes one instead, which is how the writable list
    // fills at the start and after frames were passed on.
    if (m_writable.empty()) return FactoryCreate();
    const size_t at = m_rng.Below(static_cast<uint32_t>(m_writable.size()));
    IZTFrame* frame = m_writable[at].Get();
    if (absurdKnown) {
      K_AV_PROPS props = RelabelProps(true);
      Call("IZTFrame::ZTAVPropsSet (absurd)", [&] { return frame->ZTAVPropsSet(&props, nullptr); });
      // The relabelled frame is passed on to reading, cloning and the preview, so the absurd
      // record also reaches the code that works with it later.
      return FrameUse(at);
    }
    switch (m_rng.Below(12)) {
      case 0: {
        K_AV_PROPS props = RelabelProps(false);
        ScopedBstr remap = Text({nullptr, u"", u"1, 0", u"0,0,0,0", u"5", u"-1", u"a,b"});
        const bool nullProps = m_rng.Chance(20);
        Call("IZTFrame::ZTAVPropsSet", [&] { return frame->ZTAVPropsSet(nullProps ? nullptr : &props, remap.Get()); });
        break;
      }
      case 1: {
        K_TIME time{};
        // Either a place on the 40 ms grid or the smallest int64_t. The end is set apart from it,
        // so the two can span more than 64 bits hold.
        time.rtStartTime = m_rng.Chance(70) ? m_rng.Range(0, 1000) * 400'000LL : std::numeric_limits<int64_t>::min();
        time.rtEndTime = m_rng.Chance(70) ? time.rtStartTime + 400'000 : std::numeric_limits<int64_t>::max();
        time.eFFlags = static_cast<eKFrameFlags>(m_rng.Chance(70) ? m_rng.Pick({0, 1, 2, 17, 33, 0x100}) : AbsurdInt());
        time.tcFrame = K_TIMECODE{AbsurdInt(),
                                  m_rng.Range(0, 59),
                                  m_rng.Range(0, 59),
                                  m_rng.Range(0, 29),
                                  static_cast<eKTimecodeFlags>(m_rng.Chance(50) ? 32 : AbsurdInt()),
                                  0};
        const bool nullIn = m_rng.Chance(10);
        Call("IZTFrame::ZTTimeSet", [&] { return frame->ZTTimeSet(nullIn ? nullptr : &time); });
        break;
      }
      case 2: {
        const int32_t channel = m_rng.Chance(70) ? m_rng.Range(0, 8) : AbsurdInt();
        const int32_t create = m_rng.Range(0, 1);
        int32_t bytes = 0;
        int64_t address = 0;
        // Both pointers are needed before the block can be written, so the fill below is skipped
        // when either was passed as null.
        const bool b = m_rng.Chance(90), a = m_rng.Chance(90);
        const HRESULT hr = Call("IZTFrame::ZTAudioChannelGetBytes", [&] {
          return frame->ZTAudioChannelGetBytes(channel, create, b ? &bytes : nullptr, a ? &address : nullptr);
        });
        // The block handed out is this worker's to write, as large as said.
        if (SUCCEEDED(hr) && b && a && address && bytes > 0)
          std::memset(reinterpret_cast<void*>(static_cast<intptr_t>(address)), 0x11, static_cast<size_t>(bytes));
        // Follows in most cases and is left out in some, so both a finished and an unfinished
        // change of the channels are met by the later calls.
        if (m_rng.Chance(70)) Call("IZTFrame::ZTAudioChannelsUpdate", [&] { return frame->ZTAudioChannelsUpdate(); });
        break;
      }
      case 3: {
        K_AUD_PROPS audio{m_rng.Range(1, 8), 48000, m_rng.Pick({8, 16, 24, 32}), 0};
        if (m_rng.Chance(30))
          audio = K_AUD_PROPS{m_rng.Range(-1, 64), m_rng.Range(-1, 200000), m_rng.Pick({0, 1, 7, 33, 64}), 0};
        // A negative size comes with an address of 0. When the record is null the size passed is
        // 0, so the factory's frame is then asked to take nothing under a possibly given address.
        const int32_t bytes = m_rng.Chance(80) ? m_rng.Range(0, 16000) : -m_rng.Range(1, 100);
        std::vector<uint8_t> block(bytes > 0 ? static_cast<size_t>(bytes) : 0, 0x40);
        const int64_t address = m_rng.Chance(70) && bytes > 0 ? reinterpret_cast<intptr_t>(block.data()) : 0;
        const bool nullProps = m_rng.Chance(10);
        Call("IZTFrame::ZTAudioSet",
             [&] { return frame->ZTAudioSet(nullProps ? nullptr : &audio, nullProps ? 0 : bytes, address); });
        break;
      }
      case 4: {
        IZTFrame* other = ReadableFrame();
        ScopedBstr buffer = Text({nullptr, u"", u"mix-1"});
        const double start = m_rng.Chance(70) ? -m_rng.Range(0, 40) : AbsurdDouble();
        const double end = m_rng.Chance(70) ? -m_rng.Range(0, 40) : AbsurdDouble();
        const int32_t symmetric = m_rng.Chance(80) ? m_rng.Range(0, 1) : AbsurdInt();
        Call("IZTFrame::ZTAudioMix", [&] { return frame->ZTAudioMix(other, start, end, symmetric, buffer.Get()); });
        break;
      }
      case 5: {
        // This frame's audio into another of the worker's own (or none).
        IZTFrame* target = m_writable[m_rng.Below(static_cast<uint32_t>(m_writable.size()))].Get();
        // A frame is not copied into itself: if the draw hits the same one, the target becomes
        // null, which is the only outcome while the worker owns a single frame.
        if (target == frame || m_rng.Chance(10)) target = nullptr;
        ScopedBstr list = Text({nullptr, u"", u"0", u"1,0", u"0,1,2,3,4,5,6,7,8", u"99", u"-1", u"x"});
        Call("IZTFrame::ZTAudioCopyTo", [&] { return frame->ZTAudioCopyTo(list.Get(), target); });
        break;
      }
      case 6: {
        ScopedBstr list = Text({nullptr, u"", u"0", u"1", u"0,1", u"31", u"40", u"-1"});
        const double start = m_rng.Chance(70) ? m_rng.Range(-60, 12) : AbsurdDouble();
        const double end = m_rng.Chance(70) ? m_rng.Range(-60, 12) : AbsurdDouble();
        Call("IZTFrame::ZTAudioGain", [&] { return frame->ZTAudioGain(list.Get(), start, end); });
        break;
      }
      case 7: {
        int32_t bytes = 0;
        int64_t address = 0;
        // The whole picture is overwritten below, which is allowed because the frame comes from
        // m_writable and no other thread can be reading it.
        const HRESULT hr = Call("IZTFrame::ZTVideoGetBytes", [&] { return frame->ZTVideoGetBytes(&bytes, &address); });
        if (SUCCEEDED(hr) && address && bytes > 0)
          std::memset(reinterpret_cast<void*>(static_cast<intptr_t>(address)), 0x80, static_cast<size_t>(bytes));
        break;
      }
      case 8: {
        ScopedBstr id = Text({u"ABCD", u"NVSG", u"TEST", u"A", u"TOOLONGID"});
        // Mostly 0 to 256 bytes; a negative size has no data behind it and goes with address 0.
        const int32_t bytes = m_rng.Chance(80) ? m_rng.Range(0, 256) : -m_rng.Range(1, 100);
        std::vector<uint8_t> data(bytes > 0 ? static_cast<size_t>(bytes) : 0, 0x5A);
        const int64_t address = bytes > 0 && m_rng.Chance(80) ? reinterpret_cast<intptr_t>(data.data()) : 0;
        Call("IZTFrame::ZTDataSet", [&] { return frame->ZTDataSet(id.Get(), bytes, address); });
        break;
      }
      case 9: {
        ScopedBstr text = Text({u"Hello", u"12:00:00:00", u"\n\n\n", u"x"});
        const double size = m_rng.Chance(70) ? m_rng.Range(1, 4) : AbsurdDouble();
        // Drawn even if the null rectangle is passed in the end, so the draws that follow do not
        // depend on that choice.
        ZT_RECT rect = Rect();
        const eZTTextFlags flags = static_cast<eZTTextFlags>(
            m_rng.Chance(70) ? m_rng.Pick({0, 1, 2, 17, 34, 0x100, 0x111, 0x1000}) : AbsurdInt());
        ScopedBstr extra = Text({nullptr, u"", u"color=red", u"back=blue"});
        const bool nullRect = m_rng.Chance(20);
        Call("IZTFrame::ZTPrint",
             [&] { return frame->ZTPrint(text.Get(), size, nullRect ? nullptr : &rect, flags, extra.Get()); });
        break;
      }
      case 10: {
        // Overlay and mask come from the readable frames and may be null or equal; the frame drawn
        // on is in the other list, so it is not its own overlay.
        IZTFrame* overlay = ReadableFrame();
        IZTFrame* mask = m_rng.Chance(70) ? nullptr : ReadableFrame();
        const int32_t x = m_rng.Chance(70) ? m_rng.Range(-50, 400) : AbsurdInt();
        const int32_t y = m_rng.Chance(70) ? m_rng.Range(-50, 300) : AbsurdInt();
        const double alpha = m_rng.Chance(70) ? m_rng.Range(0, 100) / 100.0 : AbsurdDouble();
        ScopedBstr props = Text({nullptr, u"", u"fit=letter-box", u"field=1"});
        ZT_RECT target = Rect();
        const bool nullTarget = m_rng.Chance(40);
        Call("IZTFrame::ZTOverlay",
             [&] { return frame->ZTOverlay(overlay, mask, x, y, alpha, props.Get(), nullTarget ? nullptr : &target); });
        break;
      }
      default:
        return FrameUse(at);
    }
  }

  // A frame of the worker's own is done with changes: from now on it is only
  // read, and may go to the preview, which keeps it for its window.
  void FrameUse(size_t at) {
    // A copy with its own reference, taken before the erase drops the list's one. Without it the
    // erase could destroy the frame that is used below.
    Ref<IZTFrame> frame = m_writable[at];
    m_writable.erase(m_writable.begin() + static_cast<ptrdiff_t>(at));
    // The frame changes lists before the preview gets it. From then on FrameWrite cannot pick it,
    // so nothing writes to a picture the preview may be drawing.
    KeepReadable(frame);
    if (m_rng.Chance(60)) {
      Ref<IZTReceiver> receiver = Q<IZTReceiver>(m_shared.preview, IID_IZTReceiver);
      if (receiver)
        Call("IZTReceiver::ReceiverFramePut (own frame)",
             [&] { return receiver->ReceiverFramePut(frame.Get(), m_rng.Chance(50) ? 0 : Wait(), nullptr); });
    }
  }

  // Goes into the generator's start and into the text of each finding.
  int m_index;
  uint64_t m_seed;
  // Replaced at the start of each operation; the state set by the constructor serves no draw.
  Rng m_rng;
  const Shared& m_shared;
  CallSlot& m_slot;
  Findings& m_findings;
  const bool* m_enabled;
  int m_operation = 0;
  int m_counts[kOpCount] = {};
  Clock::duration m_times[kOpCount] = {};
  Clock::duration m_slowest{};
  const char* m_slowestCall = "none";
  int m_slowestOperation = -1;
  // Cut back to six after each operation by erasing one of the first seven while there are more.
  std::vector<Ref<IZTFrame>> m_readable;  // may be held elsewhere too: only read
  // Cut back to three in the same way. A frame moves from here to m_readable through FrameUse and
  // not back, since others may hold it by then.
  std::vector<Ref<IZTFrame>> m_writable;  // held by this worker alone
};

// A loaded module and its entry points, with null for what was not found.
struct Module {
  HMODULE handle = nullptr;
  EntryGetClassObject getClassObject = nullptr;
  EntryNoArgs canUnloadNow = nullptr, registerServer = nullptr;
};

Module Load(const char* file) {
  Module m;
  m.handle = LoadLibraryW(Utf8ToUtf16(std::string(ZT_MODULE_DIR "/") + file).c_str());
  // On a failed load the entry points stay null too, so the test's one check of them also covers
  // this case.
  if (!m.handle) return m;
  m.getClassObject = reinterpret_cast<EntryGetClassObject>(GetProcAddress(m.handle, "DllGetClassObject"));
  m.canUnloadNow = reinterpret_cast<EntryNoArgs>(GetProcAddress(m.handle, "DllCanUnloadNow"));
  m.registerServer = reinterpret_cast<EntryNoArgs>(GetProcAddress(m.handle, "DllRegisterServer"));
  return m;
}

// Base 0 reads 0x10 as 16, 010 as 8 and 10 as 10. Text after the number is ignored, and a text
// that does not begin with a number gives the default seed.
uint64_t SeedOfRun() {
  if (const char* text = std::getenv("ZT_HOSTILE_SEED")) {
    char* end = nullptr;
    const unsigned long long seed = std::strtoull(text, &end, 0);
    if (end != text) return seed;
  }
  return kDefaultSeed;
}

// Makes one frame of the shared pool (only read by the workers).
IZTFrame* PoolFrame(IZTFactory* factory, int i) {
  K_AV_PROPS props{};
  // The three tables are read by the same index, 0 to 5, so that frame 3, for example, is I420 of
  // 352 by 288.
  const eZTCC formats[] = {eZTCC_UYVY, eZTCC_YUY2, eZTCC_RGB32, eZTCC_I420, eZTCC_v210, eZTCC_UYVY};
  const int32_t widths[] = {64, 320, 176, 352, 128, 720};
  const int32_t heights[] = {36, 240, 144, 288, 72, 576};
  props.vidProps.fccType = formats[i];
  props.vidProps.nWidth = widths[i];
  props.vidProps.nHeight = heights[i];
  props.vidProps.dblRate = 25.0;
  // Odd frames are progressive and even ones interlaced, so both kinds are in the pool.
  props.vidProps.eInterlace = i % 2 ? eKI_Progressive : eKI_Field1First;
  // Planar pictures have no row rule: their luma row is given.
  if (formats[i] == eZTCC_I420) props.vidProps.nRowBytes = widths[i];
  // Frames 2 and 5 carry no sound. Of the others, frame 0 has two channels and the rest eight, and
  // frame 4 has 32-bit samples.
  const int32_t samples = i % 3 == 2 ? 0 : 1920;
  if (samples) props.audProps = K_AUD_PROPS{i == 0 ? 2 : 8, 48000, i == 4 ? 32 : 16, 0};
  BSTR list = SysAllocString(i % 2 ? u"solid_color=red" : u"");
  IZTFrame* frame = nullptr;
  const HRESULT hr = factory->ZTFrameCreateFromMem(&props, 0, samples, 0, &frame, list);
  // Printed here because the test sees a null pointer alone and would not know the reason.
  if (FAILED(hr)) std::printf("HostileHost: pool frame %d: 0x%08X\n", i, static_cast<unsigned>(hr));
  SysFreeString(list);
  if (frame) {
    K_TIME time{};
    // The frames follow one another in steps of 40 ms: frame 3 lasts from 120 to 160 ms.
    time.rtStartTime = 400'000LL * i;
    time.rtEndTime = time.rtStartTime + 400'000;
    time.eFFlags = eKFF_Live;
    frame->ZTTimeSet(&time);
  }
  return frame;
}

// Picture files for the service to load: a small good BMP, and broken
// ones (cut short, absurd sizes, a PNG signature before junk, nothing).
std::vector<std::u16string> WritePictureFiles(const std::string& dir) {
  // Appends the lowest n bytes of a number, the lowest first, as BMP wants it: 54 in four bytes
  // becomes 36 00 00 00 in hexadecimal.
  auto Le = [](std::string& b, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  // Writes a header for the size and depth given and then as many pixel bytes as asked for,
  // whether or not they fit together. The broken files come from that mismatch.
  auto Bmp = [&](int32_t width, int32_t height, uint16_t bits, size_t pixelBytes) {
    std::string b = "BM";
    // 54 is the length of the two headers, 14 and 40 bytes, and so also the place where the pixels
    // start. For good.bmp a row is 8 times 3 = 24 bytes, four rows are 96, and the file has 150.
    // The header of short.bmp promises 64 rows of 192 bytes and is followed by 100.
    Le(b, static_cast<uint32_t>(54 + pixelBytes), 4);
    Le(b, 0, 4);
    Le(b, 54, 4);
    Le(b, 40, 4);
    // A negative size is stored as its two's complement, which a reader turns back into the
    // negative number.
    Le(b, static_cast<uint32_t>(width), 4);
    Le(b, static_cast<uint32_t>(height), 4);
    Le(b, 1, 2);
    Le(b, bits, 2);
    Le(b, 0, 4);
    Le(b, static_cast<uint32_t>(pixelBytes), 4);
    Le(b, 2835, 4);
    Le(b, 2835, 4);
    Le(b, 0, 4);
    Le(b, 0, 4);
    b.append(pixelBytes, '\x7F');
    return b;
  };
  const std::pair<const char*, std::string> files[] = {
      {"good.bmp", Bmp(8, 4, 24, 8 * 3 * 4)},
      {"short.bmp", Bmp(64, 64, 24, 100)},
      {"huge.bmp", Bmp(0x7FFFFFFF, 0x7FFFFFFF, 32, 16)},
      {"negative.bmp", Bmp(-8, std::numeric_limits<int32_t>::min(), 24, 16)},
      {"bits.bmp", Bmp(8, 4, 13, 64)},
      {"junk.png", std::string("\x89PNG\r\n\x1a\n") + std::string(200, '\x42')},
      {"empty.png", std::string()},
  };
  std::vector<std::u16string> names;
  for (const auto& [name, bytes] : files) {
    const std::string path = dir + "/" + name;
    // A file that cannot be opened is left out of the list, and the run goes on with the others.
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
      names.push_back(Utf8ToUtf16(path));
    }
  }
  return names;
}

// Sets one property and ignores the answer; an object without the interface is left as it is.
void SetText(IUnknown* object, const char16_t* name, const char16_t* value) {
  if (Ref<IZTProps> props = Query<IZTProps>(object, IID_IZTProps)) {
    BSTR n = SysAllocString(name), v = SysAllocString(value);
    props->PropsSet(n, v);
    SysFreeString(n);
    SysFreeString(v);
  }
}

TEST(HostileHostThreaded, RandomValidAndHostileCallsLeaveNoFaultNoObjectAndNoThread) {
  const uint64_t seed = SeedOfRun();
  std::printf("HostileHost: seed %" PRIu64 " (ZT_HOSTILE_SEED changes it), %d workers x %d operations\n", seed,
              kWorkers, kOperationsPerWorker);
  bool enabled[kOpCount];
  // All kinds are on unless the filter below says otherwise.
  std::fill(std::begin(enabled), std::end(enabled), true);
  const char* only = std::getenv("ZT_HOSTILE_ONLY");
  if (only && *only) {
    // A list of kinds, to look at one fault alone.
    const std::string list = std::string(",") + only + ",";
    // The list and each name are compared with commas around them, so "LiveProps" does not also
    // switch on "LivePropsSharing". A blank after a comma becomes part of the name, and that kind
    // is then not found.
    for (int op = 0; op < kOpCount; ++op)
      enabled[op] = list.find(std::string(",") + kOpNames[op] + ",") != std::string::npos;
    // Without an enabled kind each worker would draw for ever.
    ASSERT_NE(std::count(std::begin(enabled), std::end(enabled), true), 0) << "ZT_HOSTILE_ONLY names no kind: " << only;
    std::printf("HostileHost: only %s\n", only);
  }
  // Written out before the first call into the module, so that the seed is known even if the
  // process dies in one.
  std::fflush(stdout);

  // Stands before the modules are loaded and lasts until the test returns, so whatever they share
  // is named in it.
  const host_test::SharingNamespace space("hostile-host-" + std::to_string(::getpid()));
  TempRegistry registry;
  // A sanitizer starts a thread of its own with the process's first one:
  // that happens here, before the threads present are noted.
  std::thread([] {}).join();
  // Taken before the modules are loaded. A thread they start while loading or later has to be gone
  // at the end as well.
  const std::map<int, std::string> threadsBefore = Threads();
  Module core = Load("ZTCore.so"), media = Load("ZTMedia.so");
  ASSERT_TRUE(core.registerServer && media.registerServer && media.canUnloadNow && media.getClassObject);
  ASSERT_EQ(core.registerServer(), S_OK);
  ASSERT_EQ(media.registerServer(), S_OK);

  // Declared outside the block that holds the watchdog, so the slots are still there when its
  // thread is joined.
  CallSlot slots[kWorkers + 1];
  Findings findings;
  int counts[kOpCount] = {};
  Clock::duration times[kOpCount] = {};
  Clock::duration slowest{};
  const char* slowestCall = "none";
  std::string slowestWhere;
  {
    // The scratch folders go also when the process ends on an overrun.
    ScratchDir pictures("zt_hostile_pictures_");
    ASSERT_TRUE(pictures.Made());
    // The block around it ends before threads are counted: its destructor joins the watchdog's
    // thread, which would otherwise be listed as left over. Being declared after the scratch
    // folder, it also stops before that folder is removed.
    CallWatch watch(slots, kWorkers + 1, seed, [&] {
      std::error_code ec;
      std::filesystem::remove_all(pictures.Path(), ec);
      std::filesystem::remove_all(registry.Dir(), ec);
    });
    CallSlot& mainSlot = slots[kWorkers];
    // The main thread's counterpart of Worker::Timed: the call is watched, but neither checked nor
    // kept for the slowest-call report.
    auto timed = [&](const char* name, auto&& call) {
      mainSlot.call.store(name);
      mainSlot.since.store(Clock::now().time_since_epoch().count());
      call();
      mainSlot.since.store(0);
    };

    Shared shared;
    shared.getClassObject = media.getClassObject;
    shared.canUnloadNow = media.canUnloadNow;
    // The results of the calls are not looked at here; a failed one is expected to show as a null
    // pointer in the check that follows.
    timed("setup", [&] {
      CoCreateInstance(CLSID_ZTFactory, nullptr, CLSCTX_ALL, IID_IZTFactory, reinterpret_cast<void**>(&shared.factory));
      CoCreateInstance(CLSID_KFrameService, nullptr, CLSCTX_ALL, IID_IKFrameService,
                       reinterpret_cast<void**>(&shared.service));
      CoCreateInstance(CLSID_ZTPreview, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&shared.preview));
      for (IUnknown*& live : shared.live)
        CoCreateInstance(CLSID_ZTLive, nullptr, CLSCTX_ALL, IID_IUnknown, reinterpret_cast<void**>(&live));
    });
    ASSERT_TRUE(shared.factory && shared.service && shared.preview && shared.live[0] && shared.live[1]);
    shared.pictureFiles = WritePictureFiles(pictures.Path());
    timed("setup of the shared objects", [&] {
      for (int i = 0; i < kSharedFrames; ++i) shared.frames[i] = PoolFrame(shared.factory, i);
      for (int i = 0; i < kChangingFrames; ++i) shared.changing[i] = PoolFrame(shared.factory, i);
      // The preview paces nothing unless a worker says so; the sources
      // start on their first test-pattern device, without the sharing server.
      SetText(shared.preview, u"rate_control", u"false");
      for (IUnknown* live : shared.live) {
        SetText(live, u"device_sharing", u"false");
        // The answers of the two device calls are not tested. The workers change and open devices
        // themselves, so this start is a convenience and not a condition.
        if (Ref<IZTDevice> device = Query<IZTDevice>(live, IID_IZTDevice)) {
          BSTR format = SysAllocString(u"format=PAL audio=tone");
          device->DeviceSet(eZTDT_Video, 0, format);
          device->DeviceOpen(nullptr, nullptr);
          SysFreeString(format);
        }
      }
    });
    // Workers use these pointers without testing them, so the run starts only when all frames were
    // made.
    for (IZTFrame* f : shared.frames) ASSERT_TRUE(f);
    for (IZTFrame* f : shared.changing) ASSERT_TRUE(f);

    {
      // Each worker is an allocation of its own, so its address stays the same while the vector
      // grows and while its thread runs.
      std::vector<std::unique_ptr<Worker>> workers;
      for (int i = 0; i < kWorkers; ++i)
        workers.push_back(std::make_unique<Worker>(i, seed, shared, slots[i], findings, enabled));
      std::vector<std::thread> threads;
      for (int i = 0; i < kWorkers; ++i)
        threads.emplace_back([&, i] { workers[static_cast<size_t>(i)]->Run(kOperationsPerWorker); });
      // After the joins the main thread is alone with the shared objects and may read the workers'
      // plain members without a lock.
      for (std::thread& t : threads) t.join();
      for (const auto& w : workers) {
        // A strict comparison, so of two equally slow calls the one of the lower worker is named.
        if (w->Slowest() > slowest) {
          slowest = w->Slowest();
          slowestCall = w->SlowestCall();
          slowestWhere =
              "worker " + std::to_string(&w - &workers[0]) + ", operation " + std::to_string(w->SlowestOperation());
        }
        for (int op = 0; op < kOpCount; ++op) {
          // Summed over workers that ran side by side, so a kind's time can exceed the length of
          // the run.
          counts[op] += w->Counts()[op];
          times[op] += w->Times()[op];
        }
      }
    }

    // The main thread gives up what it has held since the setup. The devices are closed first, so
    // that the sources deliver nothing more while frames, preview, sources, service and factory
    // go.
    timed("release of the shared objects", [&] {
      for (IUnknown* live : shared.live)
        if (Ref<IZTDevice> device = Query<IZTDevice>(live, IID_IZTDevice)) device->DeviceClose();
      for (IZTFrame*& f : shared.frames) f->Release();
      for (IZTFrame*& f : shared.changing) f->Release();
      shared.preview->Release();
      for (IUnknown* live : shared.live) live->Release();
      shared.service->Release();
      shared.factory->Release();
    });
  }

  // Kinds that did not run are left out. The seconds are those of whole operations and not of
  // single calls.
  std::printf("HostileHost: operations run:");
  for (int op = 0; op < kOpCount; ++op)
    if (counts[op])
      std::printf(" %s %d (%.1f s)", kOpNames[op], counts[op], std::chrono::duration<double>(times[op]).count());
  std::printf("\nHostileHost: the slowest call: %s (%s), %.2f s (the limit is %d s)\n", slowestCall,
              slowestWhere.c_str(), std::chrono::duration<double>(slowest).count(),
              static_cast<int>(kCallLimit.count()));

  // One failure for each text kept, 50 at most; the count in the next check includes those that
  // were dropped.
  for (const std::string& text : findings.Texts()) ADD_FAILURE() << text;
  EXPECT_EQ(findings.Count(), 0) << "seed " << seed;
  // Asked after the last release, and after each LockServer of a worker was undone. The answer is
  // S_OK only when the module counts no object, so a leaked frame shows here.
  EXPECT_EQ(media.canUnloadNow(), S_OK) << "an object of the module is still alive; seed " << seed;
  // A thread that has been joined may still be listed for a moment while
  // the kernel takes it down: the list is read again until such are gone.
  std::string left = NewThreads(threadsBefore);
  // Up to 200 looks 25 ms apart, 5 seconds together, and no wait at all when nothing is left the
  // first time.
  for (int i = 0; i < 200 && !left.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    left = NewThreads(threadsBefore);
  }
  // On failure the text lists the ids and names of the threads, which tell where they came from.
  EXPECT_EQ(left, "") << "threads left after the last release; seed " << seed;
}

}  // namespace
