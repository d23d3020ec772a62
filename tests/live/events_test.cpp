#include "live/events.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "fake_devices.h"
#include "live/live_source.h"
#include "platform/threads/event.h"
#include "platform/threads/thread.h"
#include "support/props_test_nodes.h"
#include "support/temp_registry.h"

namespace {

// A sink of the event interface that keeps every call it gets.
class RecordingSink final : public IDispatch {
 public:
  struct Call {
    DISPID member;
    bool nullIid;
    LCID locale;
    WORD flags;
    UINT args;
    UINT named;
    bool hasResult;
    std::vector<VARTYPE> types;
    std::vector<std::u16string> texts;  // the VT_BSTR arguments, in the order given
    IUnknown* object;                   // the VT_UNKNOWN argument
    DWORD thread;
  };

  explicit RecordingSink(bool answersEvents = true, HRESULT queryFailure = E_NOINTERFACE)
      : m_answers(answersEvents), m_queryFailure(queryFailure) {}

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDispatch || (riid == IID_IKEvents && m_answers)) {
      *ppv = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    return riid == IID_IKEvents ? m_queryFailure : E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override { return --m_refs; }  // lives on the test's stack
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID member, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                 UINT*) override {
    Call c{member,
           riid == GUID_NULL,
           locale,
           flags,
           params ? params->cArgs : 0,
           params ? params->cNamedArgs : 0,
           result != nullptr,
           {},
           {},
           nullptr,
           GetCurrentThreadId()};
    for (UINT i = 0; params && i < params->cArgs; ++i) {
      const VARIANT& v = params->rgvarg[i];
      c.types.push_back(v.vt);
      if (v.vt == VT_BSTR) c.texts.push_back(v.bstrVal ? std::u16string(v.bstrVal) : u"<null>");
      if (v.vt == VT_UNKNOWN) c.object = v.punkVal;
    }
    {
      std::lock_guard<std::mutex> g(m_lock);
      m_calls.push_back(c);
    }
    if (onCall) onCall();
    return m_result;
  }

  std::vector<Call> Calls() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_calls;
  }
  ULONG Refs() const { return m_refs; }
  void SetResult(HRESULT hr) { m_result = hr; }
  std::function<void()> onCall;

 private:
  bool m_answers;
  HRESULT m_queryFailure;
  std::atomic<ULONG> m_refs{1};
  std::mutex m_lock;
  std::vector<Call> m_calls;
  HRESULT m_result = S_OK;
};

// A plain counted object standing for a frame or an event object.
class Thing final : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown) return E_NOINTERFACE;
    *ppv = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  std::atomic<ULONG> refs{1};
};

// Handles this thread's messages until the event is signalled.
bool PumpUntil(HANDLE event, int timeoutMs = 20000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (WaitForSingleObject(event, 0) != WAIT_OBJECT_0) {
    if (std::chrono::steady_clock::now() > end) return false;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

struct Handle {
  HANDLE h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ~Handle() { CloseHandle(h); }
};

QueuedEvent FrameRecord(const char16_t* name, IUnknown* frame, HANDLE done) {
  QueuedEvent r;
  r.kind = 0;
  r.name = SysAllocString(name);
  r.object = frame;
  frame->AddRef();
  r.done = done;
  return r;
}

class EventsPoint : public ::testing::Test {
 protected:
  XMLParse::XMLNodePtr root = props_test::MakeNode(u"props");
  void UseWindow(bool on) { XMLParse::PropsSetBool(root, u"events.use_window", on); }
};

// Delivery runs on the window's thread while producers run on others.
class EventsPointThreaded : public EventsPoint {};

TEST_F(EventsPoint, AdviseRefusalsAndCookies) {
  // The sinks outlive the point, which releases them when it goes.
  RecordingSink plain(false), failing(false, E_FAIL);
  RecordingSink sinks[6];
  CProxyIKEvents_VB point;
  point.SetEventsOwner(nullptr, root);
  UseWindow(false);
  DWORD cookie = 99;
  EXPECT_EQ(point.Advise(nullptr, &cookie), E_POINTER);
  EXPECT_EQ(cookie, 0u);
  EXPECT_EQ(point.Advise(&plain, nullptr), E_POINTER);
  cookie = 99;
  EXPECT_EQ(point.Advise(&plain, &cookie), CONNECT_E_CANNOTCONNECT);
  EXPECT_EQ(cookie, 0u);
  EXPECT_EQ(point.Advise(&failing, &cookie), E_FAIL);
  EXPECT_EQ(point.Unadvise(0), CONNECT_E_NOCONNECTION);

  for (DWORD i = 0; i < 5; ++i) {
    ASSERT_EQ(point.Advise(&sinks[i], &cookie), S_OK);
    EXPECT_EQ(cookie, i + 1);
    EXPECT_EQ(point.SinkSlots(), i < 4 ? 4u : 8u);
  }
  // "events.use_window" false: connected, but no window.
  EXPECT_EQ(point.EventsWindow(), nullptr);
  EXPECT_EQ(point.Unadvise(2), S_OK);
  EXPECT_EQ(sinks[1].Refs(), 1u);
  EXPECT_EQ(point.Unadvise(2), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(point.Unadvise(9), CONNECT_E_NOCONNECTION);
  ASSERT_EQ(point.Advise(&sinks[5], &cookie), S_OK);
  EXPECT_EQ(cookie, 2u);

  ComPtr<IEnumConnections> connections;
  ASSERT_EQ(point.EnumConnections(connections.Put()), S_OK);
  CONNECTDATA data[8];
  ULONG fetched = 0;
  EXPECT_EQ(connections->Next(8, data, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 5u);
  const IUnknown* order[] = {&sinks[0], &sinks[5], &sinks[2], &sinks[3], &sinks[4]};
  for (ULONG i = 0; i < fetched; ++i) {
    EXPECT_EQ(data[i].dwCookie, i + 1);
    EXPECT_EQ(data[i].pUnk, order[i]);
    data[i].pUnk->Release();
  }
  EXPECT_EQ(point.EnumConnections(nullptr), E_POINTER);

  IID iid{};
  EXPECT_EQ(point.GetConnectionInterface(&iid), S_OK);
  EXPECT_EQ(iid, IID_IKEvents);
  IConnectionPointContainer* container = nullptr;
  EXPECT_EQ(point.GetConnectionPointContainer(&container), E_NOINTERFACE);
  void* p = nullptr;
  EXPECT_EQ(point.QueryInterface(IID_IConnectionPoint, &p), S_OK);
  EXPECT_EQ(p, static_cast<IConnectionPoint*>(&point));
  EXPECT_EQ(point.QueryInterface(IID_IConnectionPointContainer, &p), E_NOINTERFACE);
  EXPECT_EQ(p, nullptr);
}

TEST_F(EventsPoint, FireCallsEverySinkWithArgumentsReversed) {
  RecordingSink a, b;
  CProxyIKEvents_VB point;
  point.SetEventsOwner(nullptr, root);
  UseWindow(false);
  // No sink: S_OK.
  EXPECT_EQ(point.FireOnFrame(nullptr, nullptr), S_OK);
  DWORD cookie = 0;
  ASSERT_EQ(point.Advise(&a, &cookie), S_OK);
  ASSERT_EQ(point.Advise(&b, &cookie), S_OK);
  b.SetResult(DISP_E_MEMBERNOTFOUND);
  Thing object;
  BSTR name = SysAllocString(u"live"), event = SysAllocString(u"signal"), param = SysAllocString(u"lost");
  EXPECT_EQ(point.FireOnEvent(name, event, param, &object), DISP_E_MEMBERNOTFOUND);  // the last sink's answer
  SysFreeString(name);
  SysFreeString(event);
  SysFreeString(param);
  for (RecordingSink* s : {&a, &b}) {
    const auto calls = s->Calls();
    ASSERT_EQ(calls.size(), 1u);
    const auto& c = calls[0];
    EXPECT_EQ(c.member, 1);
    EXPECT_TRUE(c.nullIid);
    EXPECT_EQ(c.locale, 0x400u);
    EXPECT_EQ(c.flags, DISPATCH_METHOD);
    EXPECT_EQ(c.named, 0u);
    EXPECT_TRUE(c.hasResult);
    EXPECT_EQ(c.types, (std::vector<VARTYPE>{VT_UNKNOWN, VT_BSTR, VT_BSTR, VT_BSTR}));
    EXPECT_EQ(c.texts, (std::vector<std::u16string>{u"lost", u"signal", u"live"}));
    EXPECT_EQ(c.object, &object);
  }
  // The arguments' references are given back.
  EXPECT_EQ(object.refs, 1u);
}

// A record of kind 0 queued on the live source reaches each sink as
// OnFrame (name, frame), member 2, on the window's thread; records of other
// kinds reach none; every done event is signalled.
TEST(EventsLiveSourceThreaded, QueuedFrameRecordReachesEverySink) {
  TempRegistry registry;
  FakeDeviceRegistrations regs;
  ComPtr<IZTDevice> device;
  ASSERT_EQ(CreateZTLive(nullptr, IID_IZTDevice, device.PutVoid()), S_OK);
  void* p = nullptr;
  EXPECT_EQ(device->QueryInterface(IID_IConnectionPoint, &p), E_NOINTERFACE);
  CProxyIKEvents_VB& point = static_cast<CCoZTLive*>(device.Get())->Events();
  IConnectionPointContainer* container = nullptr;
  EXPECT_EQ(point.GetConnectionPointContainer(&container), E_NOINTERFACE);

  RecordingSink a, b;
  DWORD cookie = 0;
  ASSERT_EQ(point.Advise(&a, &cookie), S_OK);
  ASSERT_NE(point.EventsWindow(), nullptr);  // "events.use_window" absent: on
  ASSERT_EQ(point.Advise(&b, &cookie), S_OK);
  Thing frame;
  Handle done, done2;
  // The producer runs on another thread and waits for the delivery.
  std::thread producer([&] {
    EXPECT_EQ(point.QueueEvent(FrameRecord(u"cam 1", &frame, done.h)), S_OK);
    QueuedEvent other = FrameRecord(u"ignored", &frame, done2.h);
    other.kind = 7;
    EXPECT_EQ(point.QueueEvent(other), S_OK);
    EXPECT_EQ(WaitForSingleObject(done.h, 20000), WAIT_OBJECT_0);
  });
  ASSERT_TRUE(PumpUntil(done2.h));
  producer.join();
  for (RecordingSink* s : {&a, &b}) {
    const auto calls = s->Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].member, 2);
    EXPECT_EQ(calls[0].flags, DISPATCH_METHOD);
    EXPECT_EQ(calls[0].types, (std::vector<VARTYPE>{VT_UNKNOWN, VT_BSTR}));
    EXPECT_EQ(calls[0].texts, std::vector<std::u16string>{u"cam 1"});
    EXPECT_EQ(calls[0].object, &frame);
    EXPECT_EQ(calls[0].thread, GetCurrentThreadId());
  }
  EXPECT_EQ(frame.refs, 1u);
  device.Reset();
  // Releasing the object released its sinks.
  EXPECT_EQ(a.Refs(), 1u);
  EXPECT_EQ(b.Refs(), 1u);
}

TEST_F(EventsPointThreaded, ASinkMayUnadviseFromItsOwnCall) {
  RecordingSink a, b;
  CProxyIKEvents_VB point;
  point.SetEventsOwner(nullptr, root);
  DWORD ca = 0, cb = 0;
  ASSERT_EQ(point.Advise(&a, &ca), S_OK);
  ASSERT_EQ(point.Advise(&b, &cb), S_OK);
  a.onCall = [&] { EXPECT_EQ(point.Unadvise(ca), S_OK); };
  Thing frame;
  Handle done;
  ASSERT_EQ(point.QueueEvent(FrameRecord(u"x", &frame, done.h)), S_OK);
  ASSERT_TRUE(PumpUntil(done.h));
  EXPECT_EQ(a.Calls().size(), 1u);
  EXPECT_EQ(b.Calls().size(), 1u);
  EXPECT_EQ(point.Unadvise(ca), CONNECT_E_NOCONNECTION);
}

// An object that carries the point and is freed by its last Release.
class EventsOwner final : public IUnknown {
 public:
  explicit EventsOwner(XMLParse::CoXMLNode* props, bool* gone) : m_gone(gone) { events.SetEventsOwner(this, props); }
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown) return E_NOINTERFACE;
    *ppv = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    const ULONG left = --m_refs;
    if (!left) delete this;
    return left;
  }
  CProxyIKEvents_VB events;

 private:
  ~EventsOwner() { *m_gone = true; }
  std::atomic<ULONG> m_refs{1};
  bool* m_gone;
};

// A sink that lets go of the object from inside its own call: the object
// lives until the delivery is over (AddressSanitizer sees any use after).
TEST_F(EventsPointThreaded, ASinkMayReleaseTheLastReferenceFromItsOwnCall) {
  bool gone = false;
  auto* owner = new EventsOwner(root, &gone);
  RecordingSink a, b;
  DWORD cookie = 0;
  ASSERT_EQ(owner->events.Advise(&a, &cookie), S_OK);
  ASSERT_EQ(owner->events.Advise(&b, &cookie), S_OK);
  bool goneInCall = true;
  a.onCall = [&, released = false]() mutable {
    if (released) return;
    released = true;
    owner->Release();
    goneInCall = gone;
  };
  Thing frame;
  Handle done, second;
  ASSERT_EQ(owner->events.QueueEvent(FrameRecord(u"last", &frame, done.h)), S_OK);
  ASSERT_EQ(owner->events.QueueEvent(FrameRecord(u"after", &frame, second.h)), S_OK);
  ASSERT_TRUE(PumpUntil(done.h));
  EXPECT_FALSE(goneInCall);
  EXPECT_TRUE(gone);
  // The rest of the delivery went on: the second sink, then the second record.
  EXPECT_EQ(a.Calls().size(), 2u);
  EXPECT_EQ(b.Calls().size(), 2u);
  EXPECT_EQ(WaitForSingleObject(second.h, 0), WAIT_OBJECT_0);
  EXPECT_EQ(a.Refs(), 1u);
  EXPECT_EQ(b.Refs(), 1u);
  EXPECT_EQ(frame.refs, 1u);
}

// Records still queued when the object goes have their done events
// signalled, so a producer waiting on one does not wait for ever; an object
// that goes on another thread leaves its window to be closed by its own.
TEST_F(EventsPointThreaded, TeardownSignalsQueuedRecords) {
  auto* point = new CProxyIKEvents_VB;
  point->SetEventsOwner(nullptr, root);
  RecordingSink a;
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(&a, &cookie), S_OK);
  const HWND window = point->EventsWindow();
  ASSERT_NE(window, nullptr);
  Thing frame;
  Handle done;
  ASSERT_EQ(point->QueueEvent(FrameRecord(u"late", &frame, done.h)), S_OK);
  std::thread other([&] { delete point; });
  other.join();
  EXPECT_EQ(WaitForSingleObject(done.h, 0), WAIT_OBJECT_0);
  EXPECT_EQ(frame.refs, 1u);
  EXPECT_EQ(a.Refs(), 1u);
  // The pending delivery finds no object; the window closes here.
  MSG msg;
  for (int i = 0; i < 100 && IsWindow(window); ++i) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(IsWindow(window));
  EXPECT_TRUE(a.Calls().empty());
  // Without a window nothing can be queued.
  CProxyIKEvents_VB bare;
  EXPECT_EQ(bare.QueueEvent(FrameRecord(u"x", &frame, nullptr)), E_UNEXPECTED);
  EXPECT_EQ(frame.refs, 1u);
}

}  // namespace
