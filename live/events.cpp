/*
 * Connects event sinks and carries events to them. QueueEvent stores a copy of a record and posts
 * a message; the window procedure then runs DeliverQueuedEvents on the window's thread, which
 * passes each record through FireOnFrame or FireOnEvent to InvokeAll. Sinks, queue and window
 * creation each have their own lock, and no event is sent with the sink or queue lock held. A
 * shared link ties object and window, so a message that arrives after the object is gone finds a
 * null proxy.
 */
#include "live/events.h"

#include <mutex>
#include <new>

#include "core/props/props_typed.h"
#include "platform/base/last_error.h"
#include "platform/threads/event.h"
#include "platform/threads/thread.h"

namespace {

constexpr const OLECHAR* kEventsWindowClass = u"KObjectEventsWindow";
constexpr UINT kEventsClassStyle = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
constexpr LONG kEventsWindowStyle = 0x06CF0000;
constexpr DWORD kEventsWindowExStyle = 0x00040100;
constexpr size_t kFirstSinkSlots = 4;

// Copies by stored length, so embedded nulls survive. A null text stays null and a failed
// allocation throws, which lets callers tell the two apart.
BSTR CopyBstr(BSTR s) {
  if (!s) return nullptr;
  BSTR c = SysAllocStringLen(s, SysStringLen(s));
  if (!c) ThrowHr(E_OUTOFMEMORY);
  return c;
}

void SetBstrArg(VARIANT& v, BSTR s) {
  VariantInit(&v);
  BSTR c = s ? SysAllocStringLen(s, SysStringLen(s)) : nullptr;
  if (s && !c) {
    // Clearing a VT_ERROR frees nothing, so the caller can still clear the whole argument array
    // after the throw.
    v.vt = VT_ERROR;
    v.scode = E_OUTOFMEMORY;
    ThrowHr(E_OUTOFMEMORY);
  }
  v.vt = VT_BSTR;
  v.bstrVal = c;
}

// The reference added here is the one VariantClear drops later.
void SetUnknownArg(VARIANT& v, IUnknown* p) {
  VariantInit(&v);
  v.vt = VT_UNKNOWN;
  v.punkVal = p;
  if (p) p->AddRef();
}

}  // namespace

// Shared by the events object and its window: the window can outlive the
// object when the object goes away on another thread.
struct CProxyIKEvents_VB::WindowLink {
  // Recursive because a sink that pumps messages during its call can bring the window procedure in
  // again on the thread that already holds it.
  std::recursive_mutex lock;
  CProxyIKEvents_VB* proxy = nullptr;
  // Set by WM_CREATE. From then on the window owns the heap-allocated holder and WM_NCDESTROY
  // deletes it; before that, CreateEventsWindow does.
  bool adopted = false;
};

QueuedEvent::QueuedEvent(const QueuedEvent& other) : kind(other.kind), object(other.object), done(other.done) {
  try {
    name = CopyBstr(other.name);
    eventName = CopyBstr(other.eventName);
    eventParam = CopyBstr(other.eventParam);
  } catch (...) {
    // No reference has been added yet, so Clear must not release one. The destructor does not run
    // after a throwing constructor, hence the explicit Clear for the texts already copied.
    object = nullptr;
    Clear();
    throw;
  }
  if (object) object->AddRef();
}

QueuedEvent& QueuedEvent::operator=(const QueuedEvent& other) {
  if (this != &other) {
    // All that can throw happens in the copy, so a failure leaves this record unchanged.
    QueuedEvent copy(other);
    Clear();
    kind = copy.kind;
    name = copy.name;
    object = copy.object;
    eventName = copy.eventName;
    eventParam = copy.eventParam;
    done = copy.done;
    copy.name = copy.eventName = copy.eventParam = nullptr;
    copy.object = nullptr;
  }
  return *this;
}

QueuedEvent::~QueuedEvent() { Clear(); }

void QueuedEvent::Clear() {
  SysFreeString(name);
  SysFreeString(eventName);
  SysFreeString(eventParam);
  name = eventName = eventParam = nullptr;
  if (object) object->Release();
  object = nullptr;
  kind = -1;
  done = nullptr;
}

CProxyIKEvents_VB::~CProxyIKEvents_VB() {
  // Emptied first, so a QueueEvent call that loads it from here on returns E_UNEXPECTED.
  const HWND hwnd = m_hwnd.exchange(nullptr);
  if (m_link) {
    // Waits for a delivery in progress on the window's thread.
    std::lock_guard<std::recursive_mutex> guard(m_link->lock);
    m_link->proxy = nullptr;
  }
  // Only the window's own thread can destroy it; from elsewhere it is asked to.
  if (hwnd && !DestroyWindow(hwnd)) PostMessageW(hwnd, WM_CLOSE, 0, 0);
  // The window's holder keeps the link and its mutex alive until WM_NCDESTROY.
  m_link.reset();
  {
    CriticalSectionLock lock(m_queueLock);
    // A producer waiting for its record would otherwise wait forever.
    for (QueuedEvent& record : m_queue)
      if (record.done) SetEvent(record.done);
    m_queue.clear();
  }
  CriticalSectionLock lock(m_sinkLock);
  for (IDispatch*& sink : m_sinks)
    if (sink) {
      sink->Release();
      sink = nullptr;
    }
}

void CProxyIKEvents_VB::SetEventsOwner(IUnknown* owner, XMLParse::CoXMLNode* props) {
  SetCountOwner(owner);
  m_props = props;
}

HRESULT CProxyIKEvents_VB::GetConnectionInterface(IID* iid) {
  if (!iid) return E_POINTER;
  *iid = IID_IKEvents;
  return S_OK;
}

HRESULT CProxyIKEvents_VB::GetConnectionPointContainer(IConnectionPointContainer** container) {
  if (!container) return E_POINTER;
  *container = nullptr;
  if (!CountOwner()) return E_NOINTERFACE;
  return CountOwner()->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(container));
}

// Stores the sink's IKEvents pointer in the first empty slot and returns the slot index plus one,
// so 0 is never a valid cookie. A slot freed by Unadvise is used again, and its cookie with it.
HRESULT CProxyIKEvents_VB::Advise(IUnknown* sink, DWORD* cookie) {
  if (cookie) *cookie = 0;
  if (!sink || !cookie) return E_POINTER;
  const bool useWindow = m_props ? XMLParse::PropsGetBool(m_props, u"events.use_window", true) : true;
  // A window that cannot be made only means no delivery; the sink still connects.
  if (useWindow) CreateEventsWindow();
  void* events = nullptr;
  HRESULT hr = sink->QueryInterface(IID_IKEvents, &events);
  if (FAILED(hr)) return hr == E_NOINTERFACE ? CONNECT_E_CANNOTCONNECT : hr;
  if (!events) return CONNECT_E_CANNOTCONNECT;
  auto* dispatch = static_cast<IDispatch*>(events);
  CriticalSectionLock lock(m_sinkLock);
  size_t slot = 0;
  while (slot < m_sinks.size() && m_sinks[slot]) ++slot;
  if (slot == m_sinks.size()) {
    try {
      // The slot index stays valid through the growth: with 4 slots all taken it is 4, the array
      // grows to 8 and the cookie becomes 5.
      m_sinks.resize(m_sinks.empty() ? kFirstSinkSlots : m_sinks.size() * 2, nullptr);
    } catch (const std::bad_alloc&) {
      dispatch->Release();
      return CONNECT_E_ADVISELIMIT;
    }
  }
  m_sinks[slot] = dispatch;
  *cookie = DWORD(slot + 1);
  return S_OK;
}

HRESULT CProxyIKEvents_VB::Unadvise(DWORD cookie) {
  IDispatch* sink = nullptr;
  {
    CriticalSectionLock lock(m_sinkLock);
    if (cookie < 1 || cookie > m_sinks.size() || !m_sinks[cookie - 1]) return CONNECT_E_NOCONNECTION;
    sink = m_sinks[cookie - 1];
    m_sinks[cookie - 1] = nullptr;
  }
  // Released outside the lock, since this may run the sink's own destruction code.
  sink->Release();
  return S_OK;
}

HRESULT CProxyIKEvents_VB::EnumConnections(IEnumConnections** connections) {
  if (!connections) return E_POINTER;
  *connections = nullptr;
  return HResultBarrier([&] {
    // Held until the enumerator exists: items carries bare pointers, and an Unadvise in between
    // could release the last reference to one.
    CriticalSectionLock lock(m_sinkLock);
    std::vector<CONNECTDATA> items;
    for (size_t i = 0; i < m_sinks.size(); ++i)
      if (m_sinks[i]) items.push_back({m_sinks[i], DWORD(i + 1)});
    return CreateConnectionEnumerator(items, connections);
  });
}

size_t CProxyIKEvents_VB::SinkSlots() {
  CriticalSectionLock lock(m_sinkLock);
  return m_sinks.size();
}

HRESULT CProxyIKEvents_VB::InvokeAll(DISPID member, VARIANT* args, UINT count) {
  HRESULT result = S_OK;
  size_t slots;
  {
    CriticalSectionLock lock(m_sinkLock);
    // Taken once: a sink advised during the calls is reached only if it lands in a slot below this
    // count that the loop has not passed.
    slots = m_sinks.size();
  }
  for (size_t i = 0; i < slots; ++i) {
    IDispatch* sink = nullptr;
    {
      // The lock is held only while the sink is picked: a sink may unadvise from its own call.
      CriticalSectionLock lock(m_sinkLock);
      if (i < m_sinks.size()) sink = m_sinks[i];
      if (sink) sink->AddRef();
    }
    if (!sink) continue;
    DISPPARAMS params{args, nullptr, count, 0};
    VARIANT out;
    VariantInit(&out);
    result = sink->Invoke(member, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &out, nullptr, nullptr);
    VariantClear(&out);
    sink->Release();
  }
  return result;
}

HRESULT CProxyIKEvents_VB::FireOnEvent(BSTR name, BSTR eventName, BSTR eventParam, IUnknown* object) {
  VARIANT args[4];
  // All four start as VT_EMPTY, so the clearing at the end is valid even when a copy throws
  // halfway: a failure on args[1] leaves args[2] and args[3] empty.
  for (VARIANT& v : args) VariantInit(&v);
  HRESULT hr = HResultBarrier([&] {
    // In reverse order: the last argument first.
    SetUnknownArg(args[0], object);
    SetBstrArg(args[1], eventParam);
    SetBstrArg(args[2], eventName);
    SetBstrArg(args[3], name);
    return InvokeAll(kDispIdOnEvent, args, 4);
  });
  for (VARIANT& v : args) VariantClear(&v);
  return hr;
}

HRESULT CProxyIKEvents_VB::FireOnFrame(BSTR name, IUnknown* frame) {
  VARIANT args[2];
  for (VARIANT& v : args) VariantInit(&v);
  HRESULT hr = HResultBarrier([&] {
    SetUnknownArg(args[0], frame);
    SetBstrArg(args[1], name);
    return InvokeAll(kDispIdOnFrame, args, 2);
  });
  for (VARIANT& v : args) VariantClear(&v);
  return hr;
}

HRESULT CProxyIKEvents_VB::QueueEvent(const QueuedEvent& record) {
  const HWND hwnd = m_hwnd.load();
  if (!hwnd) return E_UNEXPECTED;
  HRESULT hr = HResultBarrier([&] {
    CriticalSectionLock lock(m_queueLock);
    m_queue.push_back(record);
    return S_OK;
  });
  if (FAILED(hr)) return hr;
  // Posted after the record is in the queue, so the handler finds it. One message may drain
  // several records; the messages left over then find an empty queue and do nothing.
  if (!PostMessageW(hwnd, kEventsMessage, 0, 0)) return HRESULT_FROM_WIN32(GetLastError());
  return S_OK;
}

// Takes one record at a time and releases the queue lock before calling the sinks, so producers
// can queue more during a delivery; the same loop sends those too.
LRESULT CProxyIKEvents_VB::DeliverQueuedEvents() {
  for (;;) {
    QueuedEvent record;
    {
      CriticalSectionLock lock(m_queueLock);
      if (m_queue.empty()) return 0;
      // Handed over without copying: the queue's strings and reference move out.
      QueuedEvent& front = m_queue.front();
      // After the swaps the front holds only defaults, so pop_front neither frees texts nor
      // releases an object under the lock.
      std::swap(record.kind, front.kind);
      std::swap(record.name, front.name);
      std::swap(record.object, front.object);
      std::swap(record.eventName, front.eventName);
      std::swap(record.eventParam, front.eventParam);
      std::swap(record.done, front.done);
      m_queue.pop_front();
    }
    if (record.kind == 0)
      FireOnFrame(record.name, record.object);
    else if (record.kind == 1)
      FireOnEvent(record.name, record.eventName, record.eventParam, record.object);
    // Signalled for a record of another kind too, so its producer is not left waiting.
    if (record.done) SetEvent(record.done);
  }
}

// The window belongs to the thread that calls this, which must pump messages for deliveries to
// happen. The lock makes concurrent Advise calls end up with one window.
HRESULT CProxyIKEvents_VB::CreateEventsWindow() {
  CriticalSectionLock lock(m_windowLock);
  if (m_hwnd.load()) return S_OK;
  static std::once_flag registered;
  std::call_once(registered, [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = kEventsClassStyle;
    wc.lpfnWndProc = &CProxyIKEvents_VB::EventsWindowProc;
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_WINDOW + 1));
    wc.lpszClassName = kEventsWindowClass;
    RegisterClassExW(&wc);
  });
  std::shared_ptr<WindowLink> link;
  std::shared_ptr<WindowLink>* holder = nullptr;
  try {
    link = std::make_shared<WindowLink>();
    // A window can store only a raw pointer, so it gets a heap-allocated shared_ptr as its own
    // share of the link.
    holder = new std::shared_ptr<WindowLink>(link);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  link->proxy = this;
  const HWND hwnd = CreateWindowExW(kEventsWindowExStyle, kEventsWindowClass, kEventsWindowTitle, kEventsWindowStyle,
                                    64, 64, 256 - 64, 256 - 64, HWND_MESSAGE, nullptr, nullptr, holder);
  if (!hwnd) {
    // Read before the delete, which may change the thread's last error.
    const DWORD error = GetLastError();
    // Once adopted, the holder was already deleted by WM_NCDESTROY as the failed window was torn
    // down.
    if (!link->adopted) delete holder;
    return HRESULT_FROM_WIN32(error);
  }
  m_link = std::move(link);
  m_hwnd.store(hwnd);
  return S_OK;
}

LRESULT CProxyIKEvents_VB::EventsWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* holder = reinterpret_cast<std::shared_ptr<WindowLink>*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (message) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
      holder = static_cast<std::shared_ptr<WindowLink>*>(cs->lpCreateParams);
      if (holder) (*holder)->adopted = true;
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(holder));
      return 0;
    }
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      delete holder;
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case kEventsMessage: {
      if (!holder) return 0;
      // A local share keeps the mutex alive if a sink's call destroys this window and with it the
      // holder.
      std::shared_ptr<WindowLink> link = *holder;
      CProxyIKEvents_VB* proxy = nullptr;
      {
        // An object going away on another thread waits here for the delivery to end.
        std::lock_guard<std::recursive_mutex> guard(link->lock);
        proxy = link->proxy;
        if (!proxy) return 0;
        // A sink may release the object's last reference from its own call:
        // the delivery holds one of its own until it is done.
        proxy->AddRef();
        proxy->DeliverQueuedEvents();
      }
      // May destroy the object, and with it this window; only locals are used after.
      proxy->Release();
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}
