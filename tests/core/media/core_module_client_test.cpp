/*
 * Tests the client that turns frames from elsewhere into the core module's own, and the
 * process-wide factory and service pointers it works through. Test doubles stand for the core
 * module: a class object registered under a CLSID creates an object that is both factory and frame
 * service, and that object answers each request with a new full frame. Since the pointers outlive
 * a test, those that depend on first creation check that none exists before they register
 * anything. The last test covers switching a host manifest on and off.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/media/core_module_client.h"
#include "core_module_stand_in/frame.h"
#include "platform/com/class_table.h"
#include "platform/com/object_base.h"
#include "platform/text/utf_convert.h"
#include "support/scratch_dir.h"

namespace {

// Frames in the shapes the client meets: a local frame with every interface
// (the core module's own frame class), an object from another process
// (frame object only), a frame without the frame object interface, and an
// object that is no frame.
using FullFrame = zt_core_module::CoreFrame;

// Every method of the frame object interface refused.
class RemoteObject : public ComObjectRoot, public IKFrameObject {
 public:
  using Interfaces = InterfaceMap<IKFrameObject>;
  // The client can learn nothing from this object beyond its interface. When a call with it
  // succeeds, the result came from the core module's side.
  HRESULT AVPropsGet(K_AV_PROPS*) override { return E_NOTIMPL; }
  HRESULT AVPropsSet(const K_AV_PROPS*) override { return E_NOTIMPL; }
  HRESULT TimeGet(K_TIME*) override { return E_NOTIMPL; }
  HRESULT TimeSet(const K_TIME*) override { return E_NOTIMPL; }
  HRESULT AudioRefGet(int32_t*, int64_t*) override { return E_NOTIMPL; }
  HRESULT VideoGetBytes(int32_t*, int64_t*) override { return E_NOTIMPL; }
  HRESULT DataItemGet(int32_t, uint32_t*, int32_t*, int64_t*) override { return E_NOTIMPL; }
  HRESULT DataGet(uint32_t, BYTE*, int32_t, int32_t*) override { return E_NOTIMPL; }
  HRESULT DataSet(uint32_t, const BYTE*, int32_t) override { return E_NOTIMPL; }
  HRESULT Clone(eKFrameClone, eZTCC, IKFrameInternal**) override { return E_NOTIMPL; }
  HRESULT Cut(int32_t, const RECT*, IKFrameInternal**) override { return E_NOTIMPL; }
};

// Every method of the frame interface refused.
class FrameOnly : public ComObjectRoot, public IZTFrame {
 public:
  using Interfaces = InterfaceMap<IZTFrame>;
  HRESULT ZTAVPropsGet(K_AV_PROPS*, int32_t*) override { return E_NOTIMPL; }
  HRESULT ZTAVPropsSet(const K_AV_PROPS*, BSTR) override { return E_NOTIMPL; }
  HRESULT ZTTimeGet(K_TIME*) override { return E_NOTIMPL; }
  HRESULT ZTTimeSet(const K_TIME*) override { return E_NOTIMPL; }
  HRESULT ZTAllGet(ZT_FRAME_INFO*) override { return E_NOTIMPL; }
  HRESULT ZTAudioChannelGetBytes(int32_t, int32_t, int32_t*, int64_t*) override { return E_NOTIMPL; }
  HRESULT ZTAudioChannelsUpdate() override { return E_NOTIMPL; }
  HRESULT ZTAudioSet(const K_AUD_PROPS*, int32_t, int64_t) override { return E_NOTIMPL; }
  HRESULT ZTAudioMix(IZTFrame*, double, double, int32_t, BSTR) override { return E_NOTIMPL; }
  HRESULT ZTAudioCopyTo(BSTR, IZTFrame*) override { return E_NOTIMPL; }
  HRESULT ZTAudioGain(BSTR, double, double) override { return E_NOTIMPL; }
  HRESULT ZTVideoGetBytes(int32_t*, int64_t*) override { return E_NOTIMPL; }
  HRESULT ZTCut(int32_t, const RECT*, IZTFrame**) override { return E_NOTIMPL; }
  HRESULT ZTClone(IZTFrame**, eKFrameClone, eZTCC) override { return E_NOTIMPL; }
  HRESULT ZTOverlay(IZTFrame*, IZTFrame*, int32_t, int32_t, double, BSTR, const ZT_RECT*) override { return E_NOTIMPL; }
  HRESULT ZTConvert(const K_AV_PROPS*, IZTFrame**, int32_t, BSTR, BSTR) override { return E_NOTIMPL; }
  HRESULT ZTTransition(IZTFrame*, IZTFrame**, double, BSTR, BSTR, BSTR) override { return E_NOTIMPL; }
  HRESULT ZTDataSet(BSTR, int32_t, int64_t) override { return E_NOTIMPL; }
  HRESULT ZTWaitAsync() override { return E_NOTIMPL; }
  HRESULT ZTPrint(BSTR, double, const ZT_RECT*, eZTTextFlags, BSTR) override { return E_NOTIMPL; }
};
struct IUnrelated : IUnknown {};
// An identifier of the test's own, so that asking the object for a frame interface has to fail.
constexpr IID kIidUnrelated = {0x11111111, 0, 0, {1}};
}  // namespace
// A specialisation must stand in a namespace that encloses its template, so the unnamed namespace
// is closed for it and opened again.
template <>
struct InterfaceId<IUnrelated> {
  static constexpr const IID& value = kIidUnrelated;
};
namespace {
class NotAFrame : public ComObjectRoot, public IUnrelated {
 public:
  using Interfaces = InterfaceMap<IUnrelated>;
};

// CreateInstance leaves the reference count at zero. The ComPtr returned takes the first
// reference, and the object goes away with the last one.
template <class T>
ComPtr<IUnknown> Make() {
  ComObject<T>* p = nullptr;
  EXPECT_EQ(ComObject<T>::CreateInstance(&p), S_OK);
  return ComPtr<IUnknown>(p->GetUnknown());
}

// Adds up the clone argument as it arrives, not the number of calls, so a true passed on as -1 or
// 255 would show. A test that reads it sets it to zero first.
std::atomic<int> g_clones{0};

// The core module's factory and frame service in one object, as the real
// core module has them.
class FakeCore : public ComObjectRoot, public IZTFactory, public IKFrameService {
 public:
  using Interfaces = InterfaceMap<IZTFactory, IKFrameService>;
  // The frame passed in is only checked for null; the answer is always a new one. QueryInterface
  // takes the caller's reference before the temporary from Make releases its own at the end of the
  // statement.
  HRESULT ZTFrameMakeLocal(IUnknown* frame, IZTFrame** local, int32_t bAlwaysClone) override {
    if (!frame || !local) return E_POINTER;
    g_clones.fetch_add(bAlwaysClone);
    return Make<FullFrame>()->QueryInterface(IID_IZTFrame, reinterpret_cast<void**>(local));
  }
  HRESULT ZTFrameClone(IZTFrame*, IZTFrame**, eKFrameClone, eZTCC) override { return E_NOTIMPL; }
  HRESULT ZTFrameCreateFromMem(K_AV_PROPS*, int64_t, int32_t, int64_t, IZTFrame**, BSTR) override { return E_NOTIMPL; }
  HRESULT ZTFrameCreatePlain(int32_t, IZTFrame**) override { return E_NOTIMPL; }
  // The service's counterpart of the method above. Detach hands the new frame's only reference to
  // the caller, who has to release it.
  HRESULT FrameMakeLocal(IKFrameObject* object, IUnknown** local, uint8_t bAlwaysClone) override {
    if (!object || !local) return E_POINTER;
    g_clones.fetch_add(bAlwaysClone);
    *local = Make<FullFrame>().Detach();
    return S_OK;
  }
  HRESULT FramePlainCreate(int32_t, int32_t, IKFrameInternal**) override { return E_NOTIMPL; }
  HRESULT FrameCreateFromProps(const K_AV_PROPS*, int64_t, int64_t, IKFrameInternal**, BSTR) override {
    return E_NOTIMPL;
  }
  HRESULT FrameFromFile(BSTR, IUnknown**, BSTR) override { return E_NOTIMPL; }
  HRESULT FrameCreate(int32_t, int32_t, int32_t, IKFrameInternal**) override { return E_NOTIMPL; }
  HRESULT FrameClone(IKFrameObject*, IUnknown**, eKFrameClone, eZTCC) override { return E_NOTIMPL; }
};

// Makes a new FakeCore on every request, so two creations would give two distinct objects as well
// as a count of two.
class FakeCoreClass : public ComObjectRoot, public IClassFactory {
 public:
  using Interfaces = InterfaceMap<IClassFactory>;
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    // Refused before the count, so only requests that go on to make an object are counted.
    if (outer) return CLASS_E_NOAGGREGATION;
    created.fetch_add(1);
    // Widens the window in which concurrent first users could race.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return Make<FakeCore>()->QueryInterface(riid, ppv);
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
  // Atomic because several threads may be inside CreateInstance at once.
  std::atomic<int> created{0};
};

// Registers the test double for a CLSID for the life of a test.
class Registration {
 public:
  // REGCLS_MULTIPLEUSE lets one registration serve any number of creations, so a second creation
  // would succeed and be counted instead of failing.
  explicit Registration(REFCLSID clsid) {
    EXPECT_EQ(ComObject<FakeCoreClass>::CreateInstance(&m_class), S_OK);
    m_hold = ComPtr<IClassFactory>(m_class);
    EXPECT_EQ(CoRegisterClassObject(clsid, m_class->GetUnknown(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &m_cookie),
              S_OK);
  }
  // Ends the registration only. Objects created through it live on in the client's process-wide
  // pointers, which is why a later test in the same process cannot start fresh.
  ~Registration() { CoRevokeClassObject(m_cookie); }
  int Created() const { return m_class->created.load(); }

 private:
  // The typed pointer reaches the counter; the reference that keeps the object alive is the one in
  // m_hold.
  ComObject<FakeCoreClass>* m_class = nullptr;
  ComPtr<IClassFactory> m_hold;
  DWORD m_cookie = 0;
};

// The singletons live as long as the process: ctest runs each test in a
// process of its own. Run together in one process, the tests that need a
// first creation skip once an earlier test made the singletons. Asked with
// nothing registered, the getters create nothing.
bool SingletonsUnmade() { return !GetCoreFactory() && !GetCoreServiceObject(); }

// A macro and not a function, since GTEST_SKIP returns from the function it stands in. It has to
// come before any Registration: the getters it calls would otherwise create the very objects it
// checks for.
#define REQUIRE_FRESH_PROCESS() \
  if (!SingletonsUnmade()) GTEST_SKIP() << "the core-module singletons exist already in this process"

TEST(CoreModuleClient, WithoutCoreModuleFramesAreRefused) {
  REQUIRE_FRESH_PROCESS();
  ComPtr<IZTFrame> local;
  EXPECT_EQ(MakeFrameLocal(Make<NotAFrame>().Get(), local.Put(), false), E_NOINTERFACE);
  EXPECT_EQ(MakeFrameLocal(Make<RemoteObject>().Get(), local.Put(), false), E_UNEXPECTED);
  // The two ways ask for different interfaces. MakeFrameLocal finds no frame object interface here
  // and says so, while the factory's way accepts the frame and fails only for want of a factory.
  EXPECT_EQ(MakeFrameLocal(Make<FrameOnly>().Get(), local.Put(), false), E_NOINTERFACE);
  EXPECT_EQ(MakeFrameLocal(nullptr, local.Put(), false), E_NOINTERFACE);
  EXPECT_EQ(MakeFrameLocalByFactory(Make<FrameOnly>().Get(), local.Put(), false), E_UNEXPECTED);
  EXPECT_EQ(MakeFrameLocal(Make<FrameOnly>().Get(), nullptr, false), E_POINTER);
  // On failure the slot keeps its object and its reference, so the ComPtr can still release it
  // normally.
  ComPtr<IUnknown> held = Make<RemoteObject>();
  IUnknown* raw = held.Get();
  EXPECT_EQ(MakeHeldObjectLocal(&raw, false), E_UNEXPECTED);
  EXPECT_EQ(raw, held.Get());
  EXPECT_EQ(MakeHeldObjectLocal(nullptr, false), E_POINTER);
}

TEST(CoreModuleClientThreaded, SingletonsAreCreatedOnceUnderConcurrentFirstUse) {
  REQUIRE_FRESH_PROCESS();
  Registration core(CLSID_ZTFactory);
  constexpr int kThreads = 8;
  std::atomic<int> ready{0};
  // Each thread writes only its own element, and the elements are read after the joins, so the
  // vectors need no lock.
  std::vector<IZTFactory*> factories(kThreads);
  std::vector<IKFrameService*> services(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      // Holds each thread until all eight have arrived, so that the first calls fall close
      // together.
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      // Odd threads ask for the service first and even ones for the factory, so both orders of
      // first use meet.
      if (i % 2) services[i] = GetCoreServiceObject();
      factories[i] = GetCoreFactory();
      if (!(i % 2)) services[i] = GetCoreServiceObject();
    });
  }
  for (auto& t : threads) t.join();
  ASSERT_NE(factories[0], nullptr);
  ASSERT_NE(services[0], nullptr);
  for (int i = 1; i < kThreads; ++i) {
    EXPECT_EQ(factories[i], factories[0]);
    EXPECT_EQ(services[i], services[0]);
  }
  EXPECT_EQ(core.Created(), 1);
  // The service is the factory's own object (asked, not created).
  ComPtr<IUnknown> a, b;
  // Pointers to different interfaces of one object may differ. COM promises the same pointer only
  // for IUnknown, so identity is compared through it.
  factories[0]->QueryInterface(IID_IUnknown, a.PutVoid());
  services[0]->QueryInterface(IID_IUnknown, b.PutVoid());
  EXPECT_EQ(a.Get(), b.Get());
}

TEST(CoreModuleClient, FramesAreMadeLocalThroughTheFactory) {
  REQUIRE_FRESH_PROCESS();
  Registration core(CLSID_ZTFactory);
  // Despite the variable's name this is a full frame with IZTFrame, so the call below goes through
  // the factory.
  ComPtr<IUnknown> remote = Make<FullFrame>();
  ComPtr<IZTFrame> local;
  g_clones = 0;
  ASSERT_EQ(MakeFrameLocal(remote.Get(), local.Put(), true), S_OK);
  ASSERT_TRUE(local);
  EXPECT_EQ(g_clones.load(), 1);  // the flag reaches the core module as 1
  ComPtr<IKFrameInternal> internal;
  ASSERT_EQ(MakeFrameLocalExt(remote.Get(), internal.Put(), false), S_OK);
  EXPECT_TRUE(internal);
  // An object without IZTFrame takes the service's way.
  ASSERT_EQ(MakeFrameLocal(Make<RemoteObject>().Get(), local.Put(), false), S_OK);
  EXPECT_TRUE(local);
  EXPECT_EQ(core.Created(), 1);
  // A held object is replaced by its counterpart and released.
  ComObject<RemoteObject>* held = nullptr;
  ASSERT_EQ(ComObject<RemoteObject>::CreateInstance(&held), S_OK);
  IUnknown* slot = held->GetUnknown();
  // The count starts at zero and goes to 2 with the slot's reference and the test's. Replacing the
  // held object releases the slot's, which leaves the 1 checked below.
  slot->AddRef();
  held->AddRef();  // the test's own reference, to watch the count
  ASSERT_EQ(MakeHeldObjectLocal(&slot, false), S_OK);
  EXPECT_NE(slot, held->GetUnknown());
  EXPECT_EQ(held->RefCount(), 1);
  held->Release();
  // The slot now owns a reference to the replacement, which is released separately from the old
  // object.
  slot->Release();
}

TEST(CoreModuleClient, FrameServiceByItsOwnClassWithoutAFactory) {
  REQUIRE_FRESH_PROCESS();
  // The same class object under the service's CLSID only: the factory cannot be found, and the
  // service has to come from its own class instead of from the factory.
  Registration service(CLSID_KFrameService);
  EXPECT_EQ(GetCoreFactory(), nullptr);
  ASSERT_NE(GetCoreServiceObject(), nullptr);
  EXPECT_EQ(GetCoreServiceObject(), GetCoreServiceObject());
  ComPtr<IKFrameObject> local;
  ASSERT_EQ(MakeObjectLocal(Make<RemoteObject>().Get(), local.Put(), false), S_OK);
  EXPECT_TRUE(local);
  // Several calls for the service, direct and through MakeObjectLocal, share one creation.
  EXPECT_EQ(service.Created(), 1);
}

TEST(HostManifest, ActivatesOnlyAnExistingManifest) {
  HostManifestContext context;
  // The test executable has no manifest beside it.
  EXPECT_EQ(ActivateHostManifest(&context, nullptr), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(context.m_hActCtx, nullptr);
  const ScratchDir dir("zt_host_");
  ASSERT_TRUE(dir.Made());
  const std::string name = dir / "host.manifest";
  // Creates an empty file, as activation is expected to succeed on the file's existence alone.
  std::ofstream(name).flush();
  const std::u16string path = Utf8ToUtf16(name);
  ASSERT_EQ(ActivateHostManifest(&context, path.c_str()), S_OK);
  EXPECT_NE(context.m_hActCtx, nullptr);
  EXPECT_NE(context.m_ulCookie, 0u);
  // A context already active is left as it is, and S_FALSE reports that. Activations do not add
  // up: the single deactivation below clears both fields.
  EXPECT_EQ(ActivateHostManifest(&context, path.c_str()), S_FALSE);
  DeactivateHostManifest(&context);
  EXPECT_EQ(context.m_hActCtx, nullptr);
  EXPECT_EQ(context.m_ulCookie, 0u);
}

}  // namespace
