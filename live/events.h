#pragma once
// The live source's IKEvents connection point: the connected sinks, and an
// events window on the thread that connected the first sink, through which
// queued event records are delivered to every sink by IDispatch::Invoke.
#include <atomic>
#include <deque>
#include <memory>
#include <vector>

#include "core/props/props_node.h"
#include "platform/com/connection_point.h"
#include "platform/com/object_base.h"
#include "platform/com/var_bstr_cmp.h"
#include "platform/com/variant.h"
#include "platform/sync/critical_section.h"
#include "platform/window/window.h"

// The event interface: a dispatch interface with OnEvent (1) and OnFrame (2).
inline constexpr IID IID_IKEvents = {0x4F365161, 0x473F, 0x4AD5, {0xA5, 0xC2, 0x42, 0x8F, 0xE0, 0xC8, 0xE0, 0x3E}};
inline constexpr DISPID kDispIdOnEvent = 1;
inline constexpr DISPID kDispIdOnFrame = 2;

// The events window's private message: deliver what the queue holds.
inline constexpr UINT kEventsMessage = 0x1423;
inline constexpr const OLECHAR* kEventsWindowTitle = u"~[ KObject Events ]~";

// An event waiting for delivery. Copying copies the texts and adds a
// reference to the object; the done event is not owned.
struct QueuedEvent {
  int32_t kind = -1;  // 0 frame, 1 event
  BSTR name = nullptr;
  IUnknown* object = nullptr;
  BSTR eventName = nullptr;   // kind 1 only
  BSTR eventParam = nullptr;  // kind 1 only
  HANDLE done = nullptr;      // signalled after the delivery, may be null

  QueuedEvent() = default;
  QueuedEvent(const QueuedEvent& other);
  QueuedEvent& operator=(const QueuedEvent& other);
  ~QueuedEvent();
  void Clear();
};

// The COM part of the events point: it answers IConnectionPoint and counts
// on the object that carries it.
class CProxyIKEventsPoint : public ComObjectRoot, public IConnectionPoint {
 public:
  using Interfaces = InterfaceMap<InterfaceAs<IConnectionPoint, IID_IConnectionPoint>>;
  static constexpr bool kHoldsModuleLock = false;

 protected:
  CProxyIKEventsPoint() = default;
  ~CProxyIKEventsPoint() = default;
};

class CProxyIKEvents_VB final : public ComMemberObject<CProxyIKEventsPoint> {
 public:
  CProxyIKEvents_VB() = default;
  CProxyIKEvents_VB(const CProxyIKEvents_VB&) = delete;
  CProxyIKEvents_VB& operator=(const CProxyIKEvents_VB&) = delete;
  ~CProxyIKEvents_VB();

  // The object that carries the point (its count and its container query;
  // may be null) and its property root ("events.use_window"; may be null).
  void SetEventsOwner(IUnknown* owner, XMLParse::CoXMLNode* props);

  // IConnectionPoint
  HRESULT GetConnectionInterface(IID* iid) override;
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT Unadvise(DWORD cookie) override;
  HRESULT EnumConnections(IEnumConnections** connections) override;

  // The calls to every connected sink; the result of the last Invoke
  // (S_OK without sinks).
  HRESULT FireOnEvent(BSTR name, BSTR eventName, BSTR eventParam, IUnknown* object);
  HRESULT FireOnFrame(BSTR name, IUnknown* frame);

  // The producer's side: queues a copy of the record and posts the private
  // message to the events window. E_UNEXPECTED without a window.
  HRESULT QueueEvent(const QueuedEvent& record);
  // On the window's thread: delivers every queued record, oldest first.
  LRESULT DeliverQueuedEvents();

  HWND EventsWindow() const { return m_hwnd.load(); }
  // Slots of the sink array (grown by doubling from 4).
  size_t SinkSlots();

 private:
  struct WindowLink;
  HRESULT CreateEventsWindow();
  static LRESULT EventsWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  HRESULT InvokeAll(DISPID member, VARIANT* args, UINT count);

  XMLParse::XMLNodePtr m_props;
  CriticalSection m_sinkLock;
  std::vector<IDispatch*> m_sinks;  // the sinks' IKEvents, null in empty slots
  CriticalSection m_queueLock;
  std::deque<QueuedEvent> m_queue;
  CriticalSection m_windowLock;
  std::atomic<HWND> m_hwnd{nullptr};
  std::shared_ptr<WindowLink> m_link;
};
