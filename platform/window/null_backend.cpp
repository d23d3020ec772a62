// The null back-end: an in-memory display with a window tree, monitors and
// pictures, deterministic, for tests and for hosts without a display.
#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/base/last_error.h"
#include "platform/window/window_backend.h"
#include "platform/window/window_testing.h"

namespace {

// A row of pixels with their X bytes cleared, four at a time.
void CopyColours(const uint8_t* from, uint32_t* to, int32_t count) {
  // The mask turns 0xFF112233 into 0x00112233. Loads and stores are the unaligned kind because a
  // source row starts wherever the caller's pitch puts it.
  const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
  int32_t x = 0;
  for (; x + 4 <= count; x += 4)
    _mm_storeu_si128(
        reinterpret_cast<__m128i*>(to + x),
        _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from + static_cast<ptrdiff_t>(x) * 4)), colour));
  // Takes the up to three pixels left over: with a count of 6 the loop above does pixels 0 to 3
  // and this one 4 and 5.
  for (; x < count; ++x) {
    uint32_t v;
    std::memcpy(&v, from + static_cast<ptrdiff_t>(x) * 4, 4);
    to[x] = v & 0x00FFFFFFu;
  }
}

using window_layer::WindowBackend;

// One window of the tree. The link to the parent is stored on both sides, so moving or deleting a
// node has to update the parent's child list as well.
struct Node {
  HWND parent = nullptr;
  std::vector<HWND> children;  // top first
  RECT rect{};                 // relative to the parent
  bool shown = false;
  bool minimised = false;
  bool topmost = false;
  bool foreign = false;
  // Tells a cursor that was set to null from one that was not set at all.
  bool cursorSet = false;
  HCURSOR cursor = nullptr;
  std::u16string title;
  // What the window shows: `picture` is either `own`, filled from a lent
  // picture, or a picture handed over, which is never written here.
  int32_t imageWidth = 0, imageHeight = 0;
  std::shared_ptr<const std::vector<uint32_t>> picture;
  std::shared_ptr<std::vector<uint32_t>> own;
  int imagesPut = 0;
  std::deque<MSG> foreignMessages;
};

// Methods that touch the tree lock mutex_ themselves, while the private helpers expect it to be
// held. The mutex is not recursive, so a public method must release it before calling another
// public one.
class NullBackend final : public WindowBackend {
 public:
  const char* Name() const override { return "null"; }

  HWND Create(HWND parent, const RECT& rect, LPCWSTR title) override { return Add(parent, rect, title, false); }

  // Common path of Create and of the foreign-window hook. A foreign window starts shown, an own
  // one stays hidden until Show. A null parent puts the window among the roots.
  HWND Add(HWND parent, const RECT& rect, LPCWSTR title, bool foreign) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (parent && !nodes_.count(parent)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return nullptr;
    }
    // Handles run 0x100, 0x104, 0x108 and so on. Destroy does not give them back, so a stale
    // handle does not come to name a newer window.
    const HWND hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(next_));
    next_ += 4;
    Node& node = nodes_[hwnd];
    node.parent = parent;
    node.rect = rect;
    node.foreign = foreign;
    node.shown = foreign;
    // Values up to 0xFFFF are resource numbers, not addresses, and must not be read as text; the
    // title then stays empty.
    if (title && reinterpret_cast<uintptr_t>(title) > 0xFFFF) node.title = title;
    InsertAt(Siblings(parent), hwnd, FrontIndex(parent, false));
    return hwnd;
  }

  void Destroy(HWND hwnd) override {
    std::vector<HWND> gone;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      if (!nodes_.count(hwnd)) return;
      // The subtree has to be listed before any node is erased, since Collect follows the child
      // lists stored in the nodes.
      Collect(hwnd, &gone);
      Remove(Siblings(nodes_[hwnd].parent), hwnd);
      for (HWND h : gone) {
        nodes_.erase(h);
        if (focus_ == h) focus_ = nullptr;
      }
    }
    // Runs after the lock is released, because the layer takes its own mutex and may post
    // messages. The window named by the caller is left out; what is reported are the layer's own
    // windows that vanished with it.
    for (HWND h : gone)
      if (h != hwnd && window_layer::IsOwnWindow(h)) window_layer::NativeWindowGone(h);
  }

  bool Exists(HWND hwnd) override {
    std::lock_guard<std::mutex> guard(mutex_);
    return nodes_.count(hwnd) != 0;
  }

  bool SetParent(HWND hwnd, HWND parent) override {
    std::lock_guard<std::mutex> guard(mutex_);
    // A window may not go under itself or one of its descendants: that would close a loop, and the
    // walks up the parent chain would not end.
    if (!nodes_.count(hwnd) || (parent && !nodes_.count(parent)) || IsInSubtree(parent, hwnd)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return false;
    }
    Node& node = nodes_[hwnd];
    Remove(Siblings(node.parent), hwnd);
    node.parent = parent;
    // Topmost is a state of top-level windows, so it is dropped when the window becomes a child.
    if (parent) node.topmost = false;
    InsertAt(Siblings(parent), hwnd, FrontIndex(parent, node.topmost));
    return true;
  }

  bool GetParent(HWND hwnd, HWND* parent) override {
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = nodes_.find(hwnd);
    if (it == nodes_.end()) return false;
    *parent = it->second.parent;
    return true;
  }

  bool Place(HWND hwnd, HWND insertAfter, const RECT* rect, bool zorder) override {
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = nodes_.find(hwnd);
    if (it == nodes_.end()) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return false;
    }
    Node& node = it->second;
    if (rect) node.rect = *rect;
    if (!zorder) return true;
    auto& siblings = Siblings(node.parent);
    // The window leaves the list before any index is worked out, so that indexes count the others
    // alone. Moving A behind C in {A, B, C} gives {B, C}, finds C at 1 and inserts at 2: {B, C,
    // A}.
    Remove(siblings, hwnd);
    // Only top-level windows stay above the others.
    const bool topLevel = node.parent == nullptr;
    if (insertAfter == HWND_TOPMOST) {
      node.topmost = topLevel;
      InsertAt(siblings, hwnd, 0);
    } else if (insertAfter == HWND_NOTOPMOST) {
      node.topmost = false;
      InsertAt(siblings, hwnd, FrontIndex(node.parent, false));
    } else if (insertAfter == HWND_TOP) {
      InsertAt(siblings, hwnd, FrontIndex(node.parent, node.topmost));
    } else if (insertAfter == HWND_BOTTOM) {
      node.topmost = false;
      siblings.push_back(hwnd);
    } else {
      // When insertAfter is not among the siblings, or is the window itself, which was just
      // removed, the window goes to the front instead.
      auto at = std::find(siblings.begin(), siblings.end(), insertAfter);
      InsertAt(siblings, hwnd,
               at == siblings.end() ? FrontIndex(node.parent, node.topmost)
                                    : static_cast<size_t>(at - siblings.begin()) + 1);
    }
    return true;
  }

  bool Show(HWND hwnd, bool shown) override {
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = nodes_.find(hwnd);
    if (it == nodes_.end()) return false;
    it->second.shown = shown;
    return true;
  }

  bool IsShown(HWND hwnd, bool* own, bool* viewable) override {
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = nodes_.find(hwnd);
    if (it == nodes_.end()) return false;
    *own = it->second.shown;
    bool all = true;
    // Viewable needs the window and each ancestor shown: one hidden parent is enough to make it
    // false. The lookups find existing nodes because Destroy removes whole subtrees.
    for (HWND h = hwnd; h; h = nodes_[h].parent) all = all && nodes_[h].shown;
    *viewable = all;
    return true;
  }

  bool IsMinimised(HWND hwnd) override {
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = nodes_.find(hwnd);
    return it != nodes_.end() && it->second.minimised;
  }

  bool SetMinimised(HWND hwnd, bool minimised) override {
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = nodes_.find(hwnd);
    if (it == nodes_.end()) return false;
    it->second.minimised = minimised;
    return true;
  }

  bool GetScreenRect(HWND hwnd, RECT* rect) override {
    std::lock_guard<std::mutex> guard(mutex_);
    return ScreenRect(hwnd, rect);
  }

  bool SetFocus(HWND hwnd) override {
    std::lock_guard<std::mutex> guard(mutex_);
    if (hwnd && !nodes_.count(hwnd)) return false;
    focus_ = hwnd;
    return true;
  }

  HWND GetFocus() override {
    std::lock_guard<std::mutex> guard(mutex_);
    return focus_;
  }

  void SetCursor(HWND hwnd, HCURSOR cursor) override {
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = nodes_.find(hwnd);
    if (it == nodes_.end()) return;
    it->second.cursorSet = true;
    it->second.cursor = cursor;
  }

  std::vector<RECT> Monitors() override {
    std::lock_guard<std::mutex> guard(mutex_);
    return monitors_;
  }

  bool PutImage(HWND hwnd, const uint8_t* pixels, int32_t pitch, int32_t width, int32_t height) override {
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = nodes_.find(hwnd);
    if (it == nodes_.end()) return false;
    Node& node = it->second;
    // An inverted rectangle counts as empty, so the sizes below cannot be negative.
    const int32_t w = std::max(node.rect.right - node.rect.left, 0), h = std::max(node.rect.bottom - node.rect.top, 0);
    // What the window shows: the picture clipped to the client area, black
    // where the picture does not reach.
    if (!node.own) node.own = std::make_shared<std::vector<uint32_t>>();
    std::vector<uint32_t>& out = *node.own;
    // The buffer is reused from one picture to the next and may still hold old pixels, so each
    // pixel is either copied over or cleared below.
    out.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    const int32_t rows = std::min(h, height), columns = std::min(w, width);
    // Only what the picture leaves uncovered is cleared.
    for (int32_t y = 0; y < rows; ++y) {
      uint32_t* row = out.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
      CopyColours(pixels + static_cast<ptrdiff_t>(y) * pitch, row, columns);
      std::fill(row + columns, row + w, 0u);
    }
    // Clears the rows below the picture. For a 2x2 picture in a 4x3 window the loop fills rows 0
    // and 1, and this starts at pixel 2 * 4 = 8 and clears the last four.
    std::fill(out.begin() + static_cast<ptrdiff_t>(std::max(rows, 0)) * w, out.end(), 0u);
    node.picture = node.own;
    node.imageWidth = w;
    node.imageHeight = h;
    ++node.imagesPut;
    return true;
  }

  bool PutSharedImage(HWND hwnd, std::shared_ptr<const std::vector<uint32_t>> pixels, int32_t width,
                      int32_t height) override {
    std::shared_ptr<const std::vector<uint32_t>> gone;  // let go outside the lock
    {
      std::lock_guard<std::mutex> guard(mutex_);
      auto it = nodes_.find(hwnd);
      if (it == nodes_.end()) return false;
      Node& node = it->second;
      const int32_t w = node.rect.right - node.rect.left, h = node.rect.bottom - node.rect.top;
      if (w == width && h == height) {
        // A picture the size of the client area is what the window shows,
        // as it is: its X bytes are already 0.
        gone = std::exchange(node.picture, std::move(pixels));
        // Dropping the private buffer makes the next PutImage allocate a new one, so it cannot
        // write into the picture handed over here.
        node.own.reset();
        node.imageWidth = w;
        node.imageHeight = h;
        ++node.imagesPut;
        return true;
      }
    }
    // Sizes differ, so the picture is clipped or padded by a copy. The lock is free again here, as
    // PutImage takes it itself, and pixels was not moved from on this path.
    return PutImage(hwnd, reinterpret_cast<const uint8_t*>(pixels->data()), width * 4, width, height);
  }

  bool CaptureImage(HWND hwnd, WindowImage* image) override {
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = nodes_.find(hwnd);
    if (it == nodes_.end()) return false;
    const Node& node = it->second;
    const int32_t w = std::max(node.rect.right - node.rect.left, 0), h = std::max(node.rect.bottom - node.rect.top, 0);
    image->width = w;
    image->height = h;
    static const std::vector<uint32_t> kNone;
    const std::vector<uint32_t>& shown = node.picture ? *node.picture : kNone;
    // The usual case: the window still has the size it had at the last picture. The size check
    // also sends a window without any picture to the other branch, which gives black.
    if (node.imageWidth == w && node.imageHeight == h && shown.size() == static_cast<size_t>(w) * h) {
      image->pixels = shown;
    } else {
      // Resized since the last picture: the old picture stays at the
      // top-left corner.
      image->pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
      // Rows and columns stop at the smaller of the two sizes. A 4x4 picture in a window now 6x3
      // keeps rows 0 to 2 and columns 0 to 3; columns 4 and 5 stay 0.
      const int32_t rows = shown.empty() ? 0 : std::min(h, node.imageHeight);
      for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < std::min(w, node.imageWidth); ++x)
          image->pixels[static_cast<size_t>(y) * w + x] = shown[static_cast<size_t>(y) * node.imageWidth + x];
    }
    return true;
  }

  bool PostForeign(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override {
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = nodes_.find(hwnd);
    if (it == nodes_.end()) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return false;
    }
    // Kept on the node until TakeForeign collects it; destroying the window drops what is still
    // waiting.
    it->second.foreignMessages.push_back(MSG{hwnd, message, wParam, lParam, 0, {0, 0}});
    return true;
  }

  // Test hooks.
  bool State(HWND hwnd, null_window::WindowState* state) {
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = nodes_.find(hwnd);
    if (it == nodes_.end()) return false;
    const Node& node = it->second;
    state->parent = node.parent;
    state->rect = node.rect;
    ScreenRect(hwnd, &state->screenRect);
    state->shown = node.shown;
    state->minimised = node.minimised;
    state->topmost = node.topmost;
    const auto& siblings = Siblings(node.parent);
    // Position among the siblings, with 0 for the front one.
    state->zIndex = static_cast<int>(std::find(siblings.begin(), siblings.end(), hwnd) - siblings.begin());
    state->cursorSet = node.cursorSet;
    state->cursor = node.cursor;
    state->foreign = node.foreign;
    state->title = node.title;
    state->imagesPut = node.imagesPut;
    return true;
  }

  std::vector<HWND> ChildrenOf(HWND parent) {
    std::lock_guard<std::mutex> guard(mutex_);
    // An unknown parent must be caught here, because Siblings would add an empty node for it.
    if (parent && !nodes_.count(parent)) return {};
    return Siblings(parent);
  }

  void SetMonitors(const std::vector<RECT>& monitors) {
    std::lock_guard<std::mutex> guard(mutex_);
    monitors_ = monitors;
  }

  bool IsForeign(HWND hwnd) {
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = nodes_.find(hwnd);
    return it != nodes_.end() && it->second.foreign;
  }

  // Hands over the waiting messages in posting order and empties the queue, so a second call
  // returns just what came in between.
  std::vector<MSG> TakeForeign(HWND hwnd) {
    std::lock_guard<std::mutex> guard(mutex_);
    auto it = nodes_.find(hwnd);
    if (it == nodes_.end()) return {};
    std::vector<MSG> out(it->second.foreignMessages.begin(), it->second.foreignMessages.end());
    it->second.foreignMessages.clear();
    return out;
  }

 private:
  // The parent must be null or known: operator[] would otherwise create a node for it. The
  // reference is to the live list, so changes through it alter the tree.
  std::vector<HWND>& Siblings(HWND parent) { return parent ? nodes_[parent].children : roots_; }

  // Where a window goes when raised: the very top for a topmost window,
  // else just below the topmost ones.
  size_t FrontIndex(HWND parent, bool topmost) {
    // Children have no topmost group, so their front is index 0. For roots, the leading run of
    // topmost windows is skipped: with two of them the result is 2.
    if (topmost || parent) return 0;
    size_t i = 0;
    while (i < roots_.size() && nodes_[roots_[i]].topmost) ++i;
    return i;
  }

  static void InsertAt(std::vector<HWND>& list, HWND hwnd, size_t index) {
    list.insert(list.begin() + static_cast<ptrdiff_t>(std::min(index, list.size())), hwnd);
  }
  static void Remove(std::vector<HWND>& list, HWND hwnd) {
    list.erase(std::remove(list.begin(), list.end(), hwnd), list.end());
  }

  // Lists a window before its descendants, depth first.
  void Collect(HWND hwnd, std::vector<HWND>* out) {
    out->push_back(hwnd);
    for (HWND child : nodes_[hwnd].children) Collect(child, out);
  }

  // The walk starts at the candidate itself, so a window counts as part of its own subtree; a null
  // candidate gives false.
  bool IsInSubtree(HWND candidate, HWND root) {
    for (HWND h = candidate; h; h = nodes_[h].parent)
      if (h == root) return true;
    return false;
  }

  // Adds the origin of each ancestor in turn: {10, 10, 50, 40} inside a root at (100, 200) becomes
  // {110, 210, 150, 240}. Width and height do not change.
  bool ScreenRect(HWND hwnd, RECT* rect) {
    auto it = nodes_.find(hwnd);
    if (it == nodes_.end()) return false;
    *rect = it->second.rect;
    for (HWND h = it->second.parent; h; h = nodes_[h].parent) {
      const RECT& p = nodes_[h].rect;
      rect->left += p.left;
      rect->right += p.left;
      rect->top += p.top;
      rect->bottom += p.top;
    }
    return true;
  }

  std::mutex mutex_;
  std::unordered_map<HWND, Node> nodes_;
  std::vector<HWND> roots_;
  std::vector<RECT> monitors_{{0, 0, 1920, 1080}};
  HWND focus_ = nullptr;
  uintptr_t next_ = 0x100;
};

// Runs fn on the current back-end when it is the null one.
template <class Fn>
bool WithActive(Fn fn) {
  // This copy of the pointer keeps the back-end alive while fn runs, even if it is replaced
  // meanwhile.
  auto backend = window_layer::CurrentBackend();
  auto* null = dynamic_cast<NullBackend*>(backend.get());
  if (!null) return false;
  fn(*null);
  return true;
}

}  // namespace

namespace window_layer {
std::unique_ptr<WindowBackend> MakeNullBackend() { return std::make_unique<NullBackend>(); }
}  // namespace window_layer

namespace null_window {

// A null state, an unknown window and a different back-end all give false.
bool GetState(HWND hwnd, WindowState* state) {
  bool found = false;
  WithActive([&](NullBackend& b) { found = state && b.State(hwnd, state); });
  return found;
}

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> out;
  WithActive([&](NullBackend& b) { out = b.ChildrenOf(parent); });
  return out;
}

void SetMonitors(const std::vector<RECT>& monitors) {
  WithActive([&](NullBackend& b) { b.SetMonitors(monitors); });
}

HWND CreateForeignWindow(HWND parent, const RECT& rect) {
  HWND hwnd = nullptr;
  WithActive([&](NullBackend& b) { hwnd = b.Add(parent, rect, nullptr, true); });
  return hwnd;
}

// Refuses windows that are not foreign. Own windows hosted below the destroyed one are reported to
// the layer, so this plays the loss of a host window.
bool DestroyForeignWindow(HWND hwnd) {
  bool done = false;
  WithActive([&](NullBackend& b) {
    if (b.IsForeign(hwnd)) {
      done = true;
      b.Destroy(hwnd);
    }
  });
  return done;
}

std::vector<MSG> TakeForeignMessages(HWND hwnd) {
  std::vector<MSG> out;
  WithActive([&](NullBackend& b) { out = b.TakeForeign(hwnd); });
  return out;
}

// Sends the cursor query ahead of the move, and no move if the query could not be posted.
// Coordinates are cut to 16 bits each, so -1 travels as 0xFFFF.
bool InjectPointer(HWND hwnd, int x, int y) {
  return window_layer::PostToWindowThread(hwnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(hwnd),
                                          MAKELPARAM(HTCLIENT, static_cast<WORD>(WM_MOUSEMOVE))) &&
         window_layer::PostToWindowThread(hwnd, WM_MOUSEMOVE, 0,
                                          MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
}

// The low word of both values is a repeat count of 1. The release also has the top two bits set,
// which mark a key that was down and is now going up.
bool InjectKey(HWND hwnd, WORD virtualKey) {
  return window_layer::PostToWindowThread(hwnd, WM_KEYDOWN, virtualKey, 1) &&
         window_layer::PostToWindowThread(hwnd, WM_KEYUP, virtualKey, static_cast<LPARAM>(0xC0000001u));
}

bool InjectUserClose(HWND hwnd) { return window_layer::PostToWindowThread(hwnd, WM_CLOSE, 0, 0); }

// Changes the display's state directly, as a user would, without going through ShowWindow or
// touching the window's style.
bool InjectMinimise(HWND hwnd, bool minimised) {
  bool done = false;
  WithActive([&](NullBackend& b) { done = b.SetMinimised(hwnd, minimised); });
  return done;
}

}  // namespace null_window
