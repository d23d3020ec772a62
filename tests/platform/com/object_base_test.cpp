/*
 * Tests the reference-counted object templates through small classes that differ in interface map,
 * construction result and teardown hook. The classes implement the interfaces, while the wrapper
 * around them supplies counting, queries and the lifetime: heap, static, cached or member. Counts
 * of destroyed objects and of module locks show when an object really ends. These counters are
 * shared by the whole process, so most checks compare with a value read beforehand.
 */
#include "platform/com/object_base.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

struct IFirst : IUnknown {
  virtual int First() = 0;

 protected:
  // Protected and not virtual, so no one can delete through the interface; Release is the way to
  // end an object.
  ~IFirst() = default;
};
struct ISecond : IUnknown {
  virtual int Second() = 0;

 protected:
  ~ISecond() = default;
};
constexpr IID IID_IFirst = {0x11111111, 0x1111, 0x1111, {1, 1, 1, 1, 1, 1, 1, 1}};
constexpr IID IID_ISecond = {0x22222222, 0x2222, 0x2222, {2, 2, 2, 2, 2, 2, 2, 2}};
constexpr IID IID_IOther = {0x33333333, 0x3333, 0x3333, {3, 3, 3, 3, 3, 3, 3, 3}};

}  // namespace

// A specialization must stand in a namespace that encloses its template, so the unnamed namespace
// is closed before these two and opened again after them.
template <>
struct InterfaceId<IFirst> {
  static constexpr const IID& value = IID_IFirst;
};
template <>
struct InterfaceId<ISecond> {
  static constexpr const IID& value = IID_ISecond;
};

namespace {

// Carries over from test to test, so tests save it first and look at the difference.
int g_destroyed = 0;

class CTwoFaces : public ComObjectRoot, public IFirst, public ISecond {
 public:
  using Interfaces = InterfaceMap<IFirst, ISecond>;
  int First() override { return 1; }
  int Second() override { return 2; }
  // CreateInstance passes its extra arguments to the constructor and returns this result, so a
  // true argument there makes creation fail after the object already exists.
  HRESULT FinalConstruct() { return m_fail ? E_ACCESSDENIED : S_OK; }

 protected:
  explicit CTwoFaces(bool fail = false) : m_fail(fail) {}
  // Also runs for an object whose FinalConstruct failed, which is how the tests see that it was
  // not leaked.
  ~CTwoFaces() { ++g_destroyed; }

 private:
  bool m_fail;
};

TEST(ComObject, CreatedWithCountZeroAndModuleLocked) {
  const LONG before = ModuleLockCount();
  ComObject<CTwoFaces>* p = nullptr;
  ASSERT_EQ(ComObject<CTwoFaces>::CreateInstance(&p), S_OK);
  // CreateInstance hands out an object that nobody owns yet: the caller's AddRef makes the first
  // reference. New, used further down, returns with a count of 1 instead.
  EXPECT_EQ(p->RefCount(), 0);
  EXPECT_EQ(ModuleLockCount(), before + 1);
  EXPECT_EQ(ModuleCanUnloadNow(), S_FALSE);
  EXPECT_EQ(p->AddRef(), 1u);
  const int destroyed = g_destroyed;
  EXPECT_EQ(p->Release(), 0u);
  EXPECT_EQ(g_destroyed, destroyed + 1);
  EXPECT_EQ(ModuleLockCount(), before);
  // Locks held from before this test still keep the module loaded, so the answer depends on the
  // starting count.
  EXPECT_EQ(ModuleCanUnloadNow(), before == 0 ? S_OK : S_FALSE);
}

int g_idleRuns = 0;
LONG g_locksSeenIdle = -1;
void CountIdle() {
  ++g_idleRuns;
  g_locksSeenIdle = ModuleLockCount();
}

// The idle hook runs each time the last lock goes (an object's or a plain
// one), after the count has reached zero, and not while a lock is left.
TEST(ComObject, IdleHookRunsWhenTheLastModuleLockGoes) {
  // The hook fires on the step to zero, so a lock left over from elsewhere would keep it from
  // running at all.
  ASSERT_EQ(ModuleLockCount(), 0);
  g_idleRuns = 0;
  SetModuleIdleHook(&CountIdle);
  ModuleLock();
  ComObject<CTwoFaces>* p = ComObject<CTwoFaces>::New();
  ASSERT_TRUE(p);
  // Ends the object, as New gave it a single reference. Locks go from 2 to 1, so the hook stays
  // quiet until ModuleUnlock takes the last.
  p->Release();
  EXPECT_EQ(g_idleRuns, 0);
  ModuleUnlock();
  EXPECT_EQ(g_idleRuns, 1);
  EXPECT_EQ(g_locksSeenIdle, 0);
  p = ComObject<CTwoFaces>::New();
  ASSERT_TRUE(p);
  p->Release();
  EXPECT_EQ(g_idleRuns, 2);
  // Without a hook the next lock and unlock reach zero too, but the run count stays at 2.
  SetModuleIdleHook(nullptr);
  ModuleLock();
  ModuleUnlock();
  EXPECT_EQ(g_idleRuns, 2);
}

TEST(ComObject, QueryInterfaceFollowsTheMap) {
  ComObject<CTwoFaces>* p = nullptr;
  ASSERT_EQ(ComObject<CTwoFaces>::CreateInstance(&p), S_OK);
  p->AddRef();
  IFirst* first = nullptr;
  ISecond* second = nullptr;
  IUnknown* unk1 = nullptr;
  IUnknown* unk2 = nullptr;
  void* other = reinterpret_cast<void*>(1);
  ASSERT_EQ(p->GetUnknown()->QueryInterface(IID_IFirst, reinterpret_cast<void**>(&first)), S_OK);
  ASSERT_EQ(first->QueryInterface(IID_ISecond, reinterpret_cast<void**>(&second)), S_OK);
  EXPECT_EQ(first->First(), 1);
  EXPECT_EQ(second->Second(), 2);
  // Identity: IUnknown from any interface is the same pointer.
  ASSERT_EQ(first->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unk1)), S_OK);
  // IFirst and ISecond each bring an IUnknown base of their own, so plain casts would give two
  // addresses. COM identity needs the query to settle on one of them.
  ASSERT_EQ(second->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unk2)), S_OK);
  EXPECT_EQ(unk1, unk2);
  EXPECT_EQ(second->QueryInterface(IID_IOther, &other), E_NOINTERFACE);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(second->QueryInterface(IID_IFirst, nullptr), E_POINTER);
  // The explicit AddRef and the four successful queries make 5; the refused query and the one with
  // a null target add nothing.
  EXPECT_EQ(p->RefCount(), 5);
  unk2->Release();
  unk1->Release();
  second->Release();
  first->Release();
  EXPECT_EQ(p->Release(), 0u);
}

TEST(ComObject, FailedConstructionDeletesAndUnlocks) {
  const LONG before = ModuleLockCount();
  const int destroyed = g_destroyed;
  // A non-null start value shows that a failed creation clears the pointer.
  ComObject<CTwoFaces>* p = reinterpret_cast<ComObject<CTwoFaces>*>(8);
  EXPECT_EQ(ComObject<CTwoFaces>::CreateInstance(&p, true), E_ACCESSDENIED);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(g_destroyed, destroyed + 1);
  EXPECT_EQ(ModuleLockCount(), before);
  EXPECT_EQ(ComObject<CTwoFaces>::CreateInstance(nullptr), E_POINTER);
}

TEST(ComPtr, HoldsAndReleasesOneReference) {
  ComObject<CTwoFaces>* p = nullptr;
  ASSERT_EQ(ComObject<CTwoFaces>::CreateInstance(&p), S_OK);
  const int destroyed = g_destroyed;
  {
    // Adds its own reference to the unowned object, 0 to 1. PutVoid below then receives the
    // reference the query made, and the copy adds a third.
    ComPtr<IFirst> first(p);
    EXPECT_EQ(p->RefCount(), 1);
    ComPtr<ISecond> second;
    ASSERT_EQ(first->QueryInterface(IID_ISecond, second.PutVoid()), S_OK);
    ComPtr<ISecond> copy = second;
    EXPECT_EQ(p->RefCount(), 3);
  }
  // The end of the block released all three references, so p is dangling here and only the counter
  // may be read.
  EXPECT_EQ(g_destroyed, destroyed + 1);
}

// An object with every kind of map entry and no module lock.
constexpr IID IID_IFirstAlias = {0x44444444, 0x4444, 0x4444, {4, 4, 4, 4, 4, 4, 4, 4}};
int g_quietDestroyed = 0;

class CEntries : public ComObjectRoot, public IFirst, public ISecond {
 public:
  // Read by the wrapper at compile time: objects of this class leave the module lock count alone.
  static constexpr bool kHoldsModuleLock = false;
  // Asked at each query, so the same object can refuse ISecond in one case and offer it in the
  // next.
  bool SecondOn() const { return m_second; }
  using Interfaces =
      InterfaceMap<IFirst, InterfaceAs<IFirst, IID_IFirstAlias>, InterfaceIf<ISecond, &CEntries::SecondOn>>;
  int First() override { return 1; }
  int Second() override { return 2; }
  bool m_second = false;

 protected:
  ~CEntries() { ++g_quietDestroyed; }
};

TEST(ComObject, MapEntriesAliasesAndConditions) {
  const LONG locks = ModuleLockCount();
  ComObject<CEntries>* p = ComObject<CEntries>::New();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->RefCount(), 1);
  EXPECT_EQ(ModuleLockCount(), locks);  // holds no module lock
  struct Case {
    const IID* iid;
    bool second;
    HRESULT hr;
    void* expected;
  } cases[] = {
      {&IID_IUnknown, false, S_OK, static_cast<IFirst*>(p)},    {&IID_IFirst, false, S_OK, static_cast<IFirst*>(p)},
      {&IID_IFirstAlias, false, S_OK, static_cast<IFirst*>(p)}, {&IID_ISecond, false, E_NOINTERFACE, nullptr},
      {&IID_ISecond, true, S_OK, static_cast<ISecond*>(p)},     {&IID_IOther, true, E_NOINTERFACE, nullptr},
  };
  for (const Case& c : cases) {
    p->m_second = c.second;
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(p->QueryInterface(*c.iid, &out), c.hr);
    EXPECT_EQ(out, c.expected);
    // New left one reference and a successful query adds one. The Release below takes it back, so
    // each case starts from 1.
    EXPECT_EQ(p->RefCount(), c.hr == S_OK ? 2 : 1);
    if (out) static_cast<IUnknown*>(out)->Release();
  }
  const int destroyed = g_quietDestroyed;
  EXPECT_EQ(p->Release(), 0u);
  EXPECT_EQ(g_quietDestroyed, destroyed + 1);
}

class CIdentityOnly : public ComObjectRoot, public IFirst {
 public:
  using Interfaces = InterfaceMap<IdentityOnly<IFirst>>;
  int First() override { return 1; }
};

TEST(ComObject, IdentityOnlyAnswersJustIUnknown) {
  // Attach takes over the reference New returned without adding another.
  ComPtr<IUnknown> p = ComPtr<IUnknown>::Attach(ComObject<CIdentityOnly>::New()->GetUnknown());
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(p->QueryInterface(IID_IFirst, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  ASSERT_EQ(p->QueryInterface(IID_IUnknown, &out), S_OK);
  EXPECT_EQ(out, p.Get());
  // Returns the reference the query put in out, which is the same pointer; the ComPtr still
  // releases its own.
  p->Release();
}

// The last Release hands the object to the class, which may put it off.
class CDeferred : public ComObjectRoot, public IFirst {
 public:
  using Interfaces = InterfaceMap<IFirst>;
  int First() override { return 1; }
  // Only stores the object and the function that ends it. Until that function is called the memory
  // stays valid and the module stays locked.
  static void DestroyObject(CDeferred* object, void (*destroy)(CDeferred*)) {
    s_pending = object;
    s_destroy = destroy;
  }
  static inline CDeferred* s_pending = nullptr;
  static inline void (*s_destroy)(CDeferred*) = nullptr;
};

TEST(ComObject, DestroyHookAndTryAddRef) {
  const LONG locks = ModuleLockCount();
  ComObject<CDeferred>* p = ComObject<CDeferred>::New();
  ASSERT_NE(p, nullptr);
  // Works while the count is positive: 1 becomes 2, and the two releases below take it to 0.
  EXPECT_TRUE(p->TryAddRef());
  EXPECT_EQ(p->Release(), 1u);
  EXPECT_EQ(p->Release(), 0u);
  ASSERT_EQ(CDeferred::s_pending, static_cast<CDeferred*>(p));
  // Touching p is still valid only because the hook has put the destruction off.
  EXPECT_FALSE(p->TryAddRef());  // being torn down
  EXPECT_EQ(ModuleLockCount(), locks + 1);
  CDeferred::s_destroy(CDeferred::s_pending);
  EXPECT_EQ(ModuleLockCount(), locks);
}

// The class's hook keeps a torn-down object until a weak holder has looked at
// it: another thread reads the count while the last Release marks it.
class CWatched : public ComObjectRoot, public IFirst {
 public:
  using Interfaces = InterfaceMap<IFirst>;
  int First() override { return 1; }
  // Runs inside the last Release. Destroying without the wait would free the count while the other
  // thread still reads it.
  static void DestroyObject(CWatched* object, void (*destroy)(CWatched*)) {
    while (!s_looked.load()) std::this_thread::yield();
    destroy(object);
  }
  static inline std::atomic<bool> s_looked{false};
};

// Every access to the count is atomic, the mark of the teardown too: under
// ThreadSanitizer a plain store there races with the weak holder's read.
TEST(ComObjectThreaded, WeakLookupDuringTeardownSeesTheMark) {
  // The flag is static, so a repeated run would find it set and the hook would not wait.
  CWatched::s_looked.store(false);
  ComObject<CWatched>* p = ComObject<CWatched>::New();
  ASSERT_NE(p, nullptr);
  std::atomic<bool> watching{false};
  bool refused = false;
  std::thread weak([&] {
    watching.store(true);
    // Only reads until the count is no longer positive: the last Release is the other thread's.
    while (p->RefCount() > 0) std::this_thread::yield();
    refused = !p->TryAddRef();
    CWatched::s_looked.store(true);
  });
  while (!watching.load()) std::this_thread::yield();
  // Returns only after the other thread has looked and the hook has destroyed the object, so p
  // must not be used from here on.
  EXPECT_EQ(p->Release(), 0u);
  // The join comes before the read of refused, a plain bool written by the other thread.
  weak.join();
  EXPECT_TRUE(refused);
}

class CPlain : public ComObjectRoot, public IFirst {
 public:
  using Interfaces = InterfaceMap<IFirst>;
  int First() override { return 1; }
};

TEST(ComObject, StaticCachedAndMemberLifetimes) {
  const LONG locks = ModuleLockCount();
  static ComStaticObject<CPlain> forever;
  EXPECT_EQ(forever.AddRef(), 2u);
  // The count goes 2, 1 and then stays at 1: releasing a static object never ends it.
  EXPECT_EQ(forever.Release(), 1u);
  EXPECT_EQ(forever.Release(), 1u);
  EXPECT_EQ(ModuleLockCount(), locks);

  // A cached object: the cache's reference is free, the next ones lock the module.
  static ComCachedObject<CPlain> cached;
  void* out = nullptr;
  // The step from 1 to 2 takes the module lock, further references take no more, and the step back
  // to 1 gives it up.
  ASSERT_EQ(cached.QueryInterface(IID_IFirst, &out), S_OK);
  EXPECT_EQ(ModuleLockCount(), locks + 1);
  EXPECT_EQ(cached.AddRef(), 3u);
  EXPECT_EQ(ModuleLockCount(), locks + 1);
  EXPECT_EQ(cached.Release(), 2u);
  EXPECT_EQ(cached.Release(), 1u);
  EXPECT_EQ(ModuleLockCount(), locks);
  EXPECT_EQ(cached.Release(), 1u);  // one too many: the cache keeps its own
  EXPECT_EQ(cached.RefCount(), 1);

  // A member counts on its owner, or answers 1 without one.
  ComObject<CPlain>* owner = ComObject<CPlain>::New();
  ASSERT_NE(owner, nullptr);
  ComMemberObject<CPlain> member;
  EXPECT_EQ(member.AddRef(), 1u);
  EXPECT_EQ(member.Release(), 1u);
  // From here the member's AddRef and Release change the owner's count and return it, while
  // queries still answer with the member's own pointer.
  member.SetCountOwner(owner->GetUnknown());
  ASSERT_EQ(member.QueryInterface(IID_IUnknown, &out), S_OK);
  EXPECT_EQ(out, static_cast<IFirst*>(&member));
  EXPECT_EQ(owner->RefCount(), 2);
  EXPECT_EQ(member.Release(), 1u);
  owner->Release();
  EXPECT_EQ(ModuleLockCount(), locks);
}

}  // namespace
