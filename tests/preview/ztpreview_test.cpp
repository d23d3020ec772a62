#include "preview/ztpreview.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "audio/device_list.h"
#include "device_stand_ins/audio/direct_sound_testing.h"
#include "device_stand_ins/d3d9/d3d9_testing.h"
#include "platform/base/file_time.h"
#include "platform/registry/registry.h"
#include "ztpreview_support.h"

namespace {

using namespace XMLParse;
using namespace preview_test;

// The vtable slot a pointer to a virtual member names (Itanium C++ ABI:
// one plus the entry's byte offset).
template <class M>
int SlotOf(M member) {
  struct Rep {
    uintptr_t ptr;
    ptrdiff_t adj;
  } rep;
  // The copy below relies on a member pointer being exactly these two words; an ABI that lays it
  // out differently stops the build here instead of giving wrong slot numbers.
  static_assert(sizeof(M) == sizeof(Rep));
  std::memcpy(&rep, &member, sizeof rep);
  // A set low bit marks a virtual member. With 8-byte entries slot 16 lies at byte 128, so ptr is
  // 129 and (129 - 1) / 8 gives 16. A non-virtual function has a plain, even address here and
  // yields -1, which matches no expected slot.
  return (rep.ptr & 1) ? int((rep.ptr - 1) / sizeof(void*)) : -1;
}

// Pins the binary layout of the object's table. Callers that hold just a table pointer call by
// position, as a later test does with slots 16, 18 and 24, so moving or inserting a virtual method
// would make them call something else without any compile error.
TEST(PreviewObjectTable, PropertyMethodsThenOwnOperationsInTheirSlots) {
  using T = KPreviewObjectTable;
  // Same order as the numbers in want: the two arrays are compared by index.
  const int slots[] = {
      SlotOf(&T::PropsSet),         SlotOf(&T::PropsOptionGet),   SlotOf(&T::GetControllingUnknown),
      SlotOf(&T::ObjectNoOp),       SlotOf(&T::ObjectNoOpSecond), SlotOf(&T::ObjectOpen),
      SlotOf(&T::ObjectSurfaceGet), SlotOf(&T::ObjectClose),      SlotOf(&T::ObjectNotImpl),
      SlotOf(&T::ObjectUnnamed20),  SlotOf(&T::ObjectUnnamed21),  SlotOf(&T::ObjectUnnamed22),
      SlotOf(&T::ObjectFramePut),   SlotOf(&T::ObjectStop),       SlotOf(&T::ObjectNoOpOk),
  };
  // Entries 0 to 2 belong to IUnknown, so the first property method sits at 3. From 12 on the
  // numbers run without a gap up to 25.
  const int want[] = {3, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};
  // The bound comes from want, so a method added to slots needs its number added there too, or it
  // goes unchecked.
  for (size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(slots[i], want[i]) << i;
  // The object's overriders stay in those entries.
  EXPECT_EQ(SlotOf(&CCoZTPreview::ObjectOpen), 16);
  EXPECT_EQ(SlotOf(&CCoZTPreview::ObjectNoOpOk), 25);
  // No destructor slot: the table ends at 25.
  static_assert(!std::has_virtual_destructor_v<CCoZTPreview>);
  // A virtual destructor takes two entries of an Itanium table at the place where it is declared,
  // which would shift the methods declared after it.
  static_assert(!std::has_virtual_destructor_v<KPreviewObjectTable>);
  // The host interfaces.
  EXPECT_EQ(SlotOf(&IKPreview::PreviewEnable), 3);
  // PreviewEnable at 3 and this one at 10 fix the span between them; the VB6 form follows directly
  // at 11.
  EXPECT_EQ(SlotOf(&IKPreview::PreviewIsEnabled), 10);
  EXPECT_EQ(SlotOf(&IKPreview::PreviewWindowSetVB6), 11);
  // The receiver is an interface of its own, so its numbering starts again after the three
  // IUnknown entries.
  EXPECT_EQ(SlotOf(&IZTReceiver::ReceiverFramePut), 3);
}

// Gives the tests below their suite name; the set-up is inherited from PreviewFixture.
class Preview : public PreviewFixture {};

// Name and text of the settings a new object holds, in the order of its root node. The order is
// checked as well as the content, so a new default goes into the matching row here, and the count
// of 26 changes in the test too.
const char16_t* const kDefaultKeys[26][2] = {
    {u"rate_control", u"true"},          {u"preview.downscale", u"1"},
    {u"preview.drop_frames", u"false"},  {u"preview.crop", u"0.0%,0.0%,0.0%,0.0%"},
    {u"deinterlace", u"true"},           {u"maintain_ar", u"true"},
    {u"direct3d.pixel_format", u"auto"}, {u"direct3d.scale_filter", u"2"},
    {u"preview.skip_fields", u"0"},      {u"audio.buffer_size_msec", u"100"},
    {u"audio.correct_rate", u"true"},    {u"audio.enabled", u"true"},
    {u"video.enabled", u"true"},         {u"on_frame.sync", u"false"},
    {u"on_frame.data", u"false"},        {u"on_event.sync", u"false"},
    {u"events.use_window", u"true"},     {u"audio_renderer", u""},
    {u"debug.test_tone", u""},           {u"audio.direct_sound", u"false"},
    {u"overlay_rms", u"false"},          {u"overlay_rms.pos", u"0.05"},
    {u"overlay_rms.color", u"green"},    {u"overlay_waveform", u"false"},
    {u"overlay_waveform.pos", u"0.3"},   {u"overlay_waveform.color", u""},
};

// Collects the attribute names of a node in stored order by asking for index 0, 1, 2 and so on
// until the lookup reports that there is none. A node without attributes gives an empty vector.
std::vector<std::u16string> AttributeNames(XMLNodeImpl* node) {
  std::vector<std::u16string> names;
  for (int32_t i = 0;; ++i) {
    BSTR name = nullptr;
    if (!NodeAttrNameAt(node, i, &name)) break;
    // A null BSTR stands for an empty string by convention, so it is turned into one before the
    // string constructor would read through it.
    names.emplace_back(name ? name : u"");
    // The name is owned by the caller and is freed once its text has been copied.
    SysFreeString(name);
  }
  return names;
}

// Compares the root node with the default table, then opens the object twice. Before the first
// opening the statistics node is empty; it is ObjectOpen that fills it, with a fixed set of names
// and starting values.
TEST_F(Preview, NewObjectHoldsTheDefaultsAndOpeningDeclaresTheStatistics) {
  CCoZTPreview* object = nullptr;
  ComPtr<IKPreview> preview = Create(&object);
  ASSERT_TRUE(preview);
  ComPtr<IZTProps> props = PropsOf(preview.Get());
  const std::vector<std::u16string> names = AttributeNames(object->Root());
  // Asserted rather than expected, because the loop below indexes names up to 25.
  ASSERT_EQ(names.size(), 26u);
  for (size_t i = 0; i < 26; ++i) {
    EXPECT_EQ(names[i], kDefaultKeys[i][0]) << i;
    EXPECT_EQ(Get(props.Get(), kDefaultKeys[i][0]), kDefaultKeys[i][1]) << Narrow(kDefaultKeys[i][0]);
  }
  EXPECT_TRUE(AttributeNames(object->Stats()).empty());
  // The renderer choices: the device list of the WASAPI road.
  int32_t options = 0;
  // The option count is asked by BSTR name, which the caller allocates and frees again after the
  // call.
  BSTR name = SysAllocString(u"audio_renderer");
  EXPECT_EQ(props->PropsOptionGetCount(name, &options), S_OK);
  EXPECT_EQ(options, 2);  // "Default Audio Device", "Speakers"
  SysFreeString(name);

  // Listed in the order in which the opening declares them; names are compared by position.
  struct Stat {
    const char16_t* name;
    const char16_t* value;
  } const stats[] = {{u"fps_in", u"0.0"},         {u"fps_out", u"0.0"},        {u"audio_master", u"false"},
                     {u"audio_drop", u"0.0"},     {u"audio_dup", u"0.0"},      {u"audio_played", u"0.0"},
                     {u"audio_received", u"0.0"}, {u"video_master", u"false"}, {u"video_drop", u"0"},
                     {u"video_skip", u"0"},       {u"video_rendered", u"0"},   {u"video_received", u"0"}};
  // The second round opens an object that is still running, so it shows that reopening resets the
  // statistics without an ObjectClose in between.
  for (int round = 0; round < 2; ++round) {
    // A value written between two openings is lost.
    PropsSetInt(object->Stats(), u"video_drop", 9);
    // This name is not among the declared ones. If an opening merely overwrote the known entries,
    // "extra" would survive and the size check below would see 13 names instead of 12.
    PropsSetInt(object->Stats(), u"extra", 1);
    ASSERT_EQ(object->ObjectOpen(0), S_OK);
    EXPECT_TRUE(object->IsRunning());
    const std::vector<std::u16string> statNames = AttributeNames(object->Stats());
    ASSERT_EQ(statNames.size(), std::size(stats));
    for (size_t i = 0; i < std::size(stats); ++i) {
      EXPECT_EQ(statNames[i], stats[i].name);
      // The "stat::" prefix reaches the statistics node through the ordinary property interface,
      // so "stat::fps_in" reads the attribute fps_in of that node.
      EXPECT_EQ(Get(props.Get(), (std::u16string(u"stat::") + stats[i].name).c_str()), stats[i].value)
          << Narrow(stats[i].name);
    }
  }
  EXPECT_EQ(object->ObjectClose(), S_OK);
  EXPECT_FALSE(object->IsRunning());
}

// Stores one text value under the preview's settings key of the current user, creating the key if
// needed. A preview reads it while being created, so it has to be written before Create is called.
// A failed assertion leaves this helper, not the calling test.
void WriteSetting(const char16_t* name, const char16_t* text) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kPreviewSettingsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const std::u16string t = text;
  // The size is in bytes and includes the terminating null: "false" has 5 characters, so (5 + 1) *
  // 2 = 12 bytes.
  RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(t.c_str()), DWORD((t.size() + 1) * 2));
  RegCloseKey(key);
}

// Reads one setting back from the registry. The two marker texts tell a key that cannot be opened
// from a value that cannot be read, and neither equals a setting the tests expect.
std::u16string ReadSetting(const char16_t* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kPreviewSettingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return u"<missing>";
  WCHAR text[256] = {};
  // The last character of the zeroed buffer is kept out of the query, 510 of 512 bytes being
  // offered, so the text ends in a null even if the stored value has none.
  DWORD cb = sizeof(text) - 2, type = 0;
  const LSTATUS r = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &cb);
  RegCloseKey(key);
  // A value too long for the buffer fails the query and is reported as "<no value>", not cut
  // short.
  return r == ERROR_SUCCESS ? std::u16string(text) : u"<no value>";
}

// Follows the settings through the registry: the first object finds no key and writes its
// defaults, and the second reads two changed values over them. The stored "false" for video then
// has to hold back the pictures until the host enables video.
TEST_F(Preview, SavedSettingsOverTheDefaultsAndWrittenBack) {
  {
    // Without a key: the defaults, and the tree written back.
    ComPtr<IKPreview> preview = Create();
    ASSERT_TRUE(preview);
    // Read while the preview still exists, so the write must have happened during creation and not
    // on release.
    EXPECT_EQ(ReadSetting(u"overlay_rms.color"), u"green");
  }
  WriteSetting(u"video.enabled", u"false");
  WriteSetting(u"preview.downscale", u"3");
  CCoZTPreview* object = nullptr;
  ComPtr<IKPreview> preview = Create(&object);
  ASSERT_TRUE(preview);
  // Start values that neither flag can have, so an output left unwritten would show.
  int32_t audio = -1, video = -1;
  EXPECT_EQ(preview->PreviewIsEnabled(nullptr, &audio, &video), S_OK);
  EXPECT_EQ(audio, 1);
  EXPECT_EQ(video, 0);
  EXPECT_EQ(PropsGetInt(object->Root(), u"preview.downscale", 0), 3);

  // Its window is never shown, its frames never presented.
  const HWND host = null_window::CreateForeignWindow(nullptr, {0, 0, 128, 96});
  // The count of presents is shared state; it is cleared here so that the zero expected below
  // speaks for this preview's frames.
  d3d9_test::ResetPresents();
  preview->PreviewWindowSet(nullptr, reinterpret_cast<intptr_t>(host));
  ComPtr<IZTReceiver> receiver = QueryAs<IZTReceiver>(preview.Get());
  // The put succeeds although nothing will be shown: 0x00040258 has its top bit clear and is thus
  // a success code, but not S_OK. The clock test below shows when it is returned.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(receiver->ReceiverFramePut(MakeFrame(true, 0).Get(), 0, nullptr), 0x00040258);
  // That something does not happen cannot be polled for, so the render side gets a fixed time in
  // which a wrong present could appear.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(d3d9_test::PresentCount(nullptr), 0u);
  EXPECT_FALSE(object->RenderWindow().Enabled());
  // Enabled by the host: the next frame is shown.
  ASSERT_EQ(preview->PreviewEnable(nullptr, 1, 1), S_OK);
  EXPECT_EQ(receiver->ReceiverFramePut(MakeFrame(true, 0).Get(), 0, nullptr), 0x00040258);
  EXPECT_TRUE(Eventually([] { return d3d9_test::PresentCount(nullptr) >= 1; }));
  preview.Reset();
  null_window::DestroyForeignWindow(host);
}

// Checks which interfaces the object hands out and what its own operations answer, first through
// the C++ base class and then by raw slot number. The running state is followed along the way,
// since opening, closing and a frame change it.
TEST_F(Preview, InterfacesAndOwnOperations) {
  CCoZTPreview* object = nullptr;
  ComPtr<IKPreview> preview = Create(&object);
  ASSERT_TRUE(preview);
  ComPtr<IUnknown> identity;
  ASSERT_EQ(preview->QueryInterface(IID_IUnknown, identity.PutVoid()), S_OK);
  // COM requires one IUnknown address per object whichever interface is asked, so pointers can be
  // compared for identity.
  EXPECT_EQ(identity.Get(), static_cast<IUnknown*>(preview.Get()));
  ComPtr<IUnknown> receiver, deviceProps, props, marshal, none;
  EXPECT_EQ(preview->QueryInterface(IID_IZTReceiver, receiver.PutVoid()), S_OK);
  EXPECT_EQ(preview->QueryInterface(IID_IKDeviceProps, deviceProps.PutVoid()), S_OK);
  EXPECT_EQ(preview->QueryInterface(IID_IZTProps, props.PutVoid()), S_OK);
  EXPECT_EQ(preview->QueryInterface(IID_IMarshal, marshal.PutVoid()), S_OK);
  EXPECT_EQ(preview->QueryInterface(IID_IZTFrame, none.PutVoid()), E_NOINTERFACE);
  EXPECT_EQ(none.Get(), nullptr);
  // IKDeviceProps is the IZTProps part's own table.
  EXPECT_EQ(deviceProps.Get(), props.Get());
  // The receiver is a separate base of the object with its own table pointer. Comparing as void*
  // keeps the compiler from adjusting the addresses first.
  EXPECT_NE(static_cast<void*>(receiver.Get()), static_cast<void*>(preview.Get()));

  KPreviewObjectTable* table = object;
  EXPECT_EQ(table->GetControllingUnknown(), static_cast<IUnknown*>(preview.Get()));
  // A value other than the expected 0, so the check below proves that the call wrote it. A null
  // output is accepted as well.
  int64_t surface = 77;
  EXPECT_EQ(table->ObjectSurfaceGet(nullptr), S_OK);
  EXPECT_EQ(table->ObjectSurfaceGet(&surface), S_OK);
  EXPECT_EQ(surface, 0);
  EXPECT_EQ(table->ObjectNotImpl(1, 2), E_NOTIMPL);
  EXPECT_EQ(table->ObjectUnnamed20(1, 2), E_NOTIMPL);
  EXPECT_EQ(table->ObjectUnnamed21(1, 2), E_NOTIMPL);
  EXPECT_EQ(table->ObjectUnnamed22(1, 2), E_NOTIMPL);
  EXPECT_EQ(table->ObjectNoOpOk(1, 2, 3), S_OK);
  // No frame at all is an invalid argument; an object that does not offer the frame interface is
  // refused with E_NOINTERFACE instead.
  EXPECT_EQ(table->ObjectFramePut(0, 0, nullptr), E_INVALIDARG);
  // Something that is no frame: the core module's refusal.
  EXPECT_EQ(table->ObjectFramePut(0, 0, identity.Get()), E_NOINTERFACE);
  EXPECT_EQ(object->PreviewFramePut(0, identity.Get()), E_NOINTERFACE);
  // The refused puts must not have opened the object as a side effect, whereas a real frame does
  // so further down.
  EXPECT_FALSE(object->IsRunning());

  // Through the IZTProps table as a component holding it calls it.
  IZTProps* p = static_cast<IZTProps*>(static_cast<IUnknown*>(props.Get()));
  // The first word of the object is the address of its table. Reading it raw and indexing it
  // mimics a caller that knows positions, not the C++ class.
  void** vtable = *reinterpret_cast<void***>(p);
  // Slot 16 is ObjectOpen, as the table test fixes. The object pointer is passed as an explicit
  // first argument because a virtual method expects it there.
  reinterpret_cast<HRESULT (*)(IZTProps*, int32_t)>(vtable[16])(p, 0);
  EXPECT_TRUE(object->IsRunning());
  // ObjectStop leaves the object running; ObjectClose stops it.
  EXPECT_EQ(reinterpret_cast<HRESULT (*)(IZTProps*, int32_t, int32_t, int32_t)>(vtable[24])(p, 0, 0, 0), S_OK);
  EXPECT_TRUE(object->IsRunning());
  // Slot 18 is ObjectClose; slot 24 used above is ObjectStop.
  EXPECT_EQ(reinterpret_cast<HRESULT (*)(IZTProps*)>(vtable[18])(p), S_OK);
  EXPECT_FALSE(object->IsRunning());

  // A frame through slot 23 opens the object again.
  ComPtr<IZTFrame> frame = MakeFrame(true, 0);
  EXPECT_EQ(table->ObjectFramePut(0, 0, frame.Get()), 0x00040258);
  EXPECT_TRUE(object->IsRunning());
  // One, because the frame was counted after the opening had set the statistics back to their
  // starting values.
  EXPECT_EQ(Stat64(object->Stats(), u"video_received"), 1);
}

// An outer object that aggregates what it is given.
struct Outer final : IUnknown {
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown) {
      *ppv = this;
      // The outer answers for its own identity and counts the new reference itself. Other requests
      // go to the inner object, whose interfaces then count on this same counter, as aggregation
      // demands.
      ++count;
      return S_OK;
    }
    return inner->QueryInterface(riid, ppv);
  }
  // Counting never deletes anything, because the outer object lives on the test's stack.
  ULONG AddRef() override { return ULONG(++count); }
  ULONG Release() override { return ULONG(--count); }
  // Starts at 1 for the test's own reference, which is also the value expected once the borrowed
  // interfaces are gone.
  LONG count = 1;
  IUnknown* inner = nullptr;
};

// Creates the preview inside an outer object and checks that its interfaces lead back to the
// outer, the one from the marshaler included. The interface pointers live in an inner block, so
// they are released before the counts are compared.
TEST_F(Preview, AggregatedItsControllingUnknownIsTheOuter) {
  Outer outer;
  void* p = nullptr;
  // With an outer object the first request has to be for IUnknown, since just that pointer gives
  // access to the inner object's own identity. Asking directly for another interface is refused.
  EXPECT_EQ(CreateZTPreview(&outer, IID_IZTProps, &p), CLASS_E_NOAGGREGATION);
  ASSERT_EQ(CreateZTPreview(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)), S_OK);
  {
    ComPtr<IZTProps> props;
    ASSERT_EQ(outer.inner->QueryInterface(IID_IZTProps, props.PutVoid()), S_OK);
    // The property interface is the base of the object's wider table, so casting down through
    // IKDeviceProps reaches the added operations.
    auto* table = static_cast<KPreviewObjectTable*>(static_cast<IKDeviceProps*>(props.Get()));
    EXPECT_EQ(table->GetControllingUnknown(), static_cast<IUnknown*>(&outer));
    ComPtr<IUnknown> marshal, identity;
    ASSERT_EQ(props->QueryInterface(IID_IMarshal, marshal.PutVoid()), S_OK);
    marshal->QueryInterface(IID_IUnknown, identity.PutVoid());
    EXPECT_EQ(identity.Get(), static_cast<IUnknown*>(&outer));
    EXPECT_EQ(Get(props.Get(), u"rate_control"), u"true");
  }
  EXPECT_EQ(outer.count, 1);
  // Here the inner object's own count is released, not the outer's; 0 means that nothing else
  // holds the preview.
  EXPECT_EQ(outer.inner->Release(), 0u);
}

// The two flags are kept by the object while it is closed and reach the render window with
// ObjectOpen. Once it runs, a change goes to the window at once.
TEST_F(Preview, EnableFlagsAreRecordedWhileClosedAndAppliedByOpening) {
  CCoZTPreview* object = nullptr;
  ComPtr<IKPreview> preview = Create(&object);
  ASSERT_TRUE(preview);
  // The result is S_FALSE just when both flags are off. The 7 in the last row shows that a
  // non-zero value counts as on and is read back as 1.
  struct Case {
    int32_t audio, video;
    HRESULT result;
  } const cases[] = {{1, 1, S_OK}, {0, 0, S_FALSE}, {1, 0, S_OK}, {0, 7, S_OK}};
  int32_t a = -1, v = -1;
  EXPECT_EQ(preview->PreviewIsEnabled(nullptr, &a, &v), S_OK);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(v, 1);
  for (const Case& c : cases) {
    ASSERT_EQ(preview->PreviewEnable(nullptr, c.audio, c.video), S_OK);
    EXPECT_EQ(preview->PreviewIsEnabled(nullptr, &a, &v), c.result);
    EXPECT_EQ(a, c.audio != 0);
    EXPECT_EQ(v, c.video != 0);
    // Both outputs may be null; the answer then lies in the result alone.
    EXPECT_EQ(preview->PreviewIsEnabled(nullptr, nullptr, nullptr), c.result);
    // Closed: the render window does not know yet.
    EXPECT_FALSE(object->RenderWindow().Enabled());
  }
  // Video is switched on again while closed, because the last case is followed by an opening that
  // has to carry a flag to the window.
  ASSERT_EQ(preview->PreviewEnable(nullptr, 0, 1), S_OK);
  ASSERT_EQ(object->ObjectOpen(0), S_OK);
  EXPECT_TRUE(object->RenderWindow().Enabled());
  ASSERT_EQ(preview->PreviewEnable(nullptr, 0, 0), S_OK);
  EXPECT_FALSE(object->RenderWindow().Enabled());
}

uint32_t RgbOf(const Yuv& c) {
  // Saturated colours can land outside 0 to 255; without the clamp they would spill into the
  // neighbouring channel when shifted together.
  auto clamp8 = [](double v) { return int(std::lround(std::min(255.0, std::max(0.0, v)))); };
  const double y = 1.164383 * (c.y - 16), u = c.u - 128.0, v = c.v - 128.0;
  return uint32_t(clamp8(y + 1.596027 * v) << 16 | clamp8(y - 0.391762 * u - 0.812968 * v) << 8 |
                  clamp8(y + 2.017232 * u));
}

// Compares red, green and blue separately and ignores the top byte. Taken as plain numbers,
// 0x100000 and 0x0FFFFF differ by 1, yet their green parts are 0 and 255, so the answer is false.
bool Near(uint32_t got, uint32_t want, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8)
    if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > tolerance) return false;
  return true;
}

// Follows a bar picture from the receiver to the presented image: first whole, with black bands
// above and below, then cropped so that half of the bars fill the width.
TEST_F(Preview, ColourBarsThroughTheReceiverAreLetterBoxedInTheHost) {
  const HWND host = null_window::CreateForeignWindow(nullptr, {0, 0, 128, 96});
  d3d9_test::ResetPresents();
  CCoZTPreview* object = nullptr;
  ComPtr<IKPreview> preview = Create(&object);
  ASSERT_TRUE(preview);
  ASSERT_EQ(preview->PreviewWindowSet(nullptr, reinterpret_cast<intptr_t>(host)), S_OK);
  ComPtr<IZTReceiver> receiver = QueryAs<IZTReceiver>(preview.Get());
  ASSERT_TRUE(receiver);
  // A null frame is refused before the first real one; it does not show up in the received count
  // checked below.
  EXPECT_EQ(receiver->ReceiverFramePut(nullptr, 0, nullptr), E_INVALIDARG);
  ComPtr<IZTFrame> frame = MakeFrame(true, 0);
  EXPECT_EQ(receiver->ReceiverFramePut(frame.Get(), 0, nullptr), 0x00040258);
  // The render window may not exist yet when the put returns, so the handle is tested before its
  // presents are counted.
  ASSERT_TRUE(Eventually([&] {
    const HWND w = object->RenderWindow().Window();
    return w && d3d9_test::PresentCount(w) >= 1;
  }));
  d3d9_test::Presented shown;
  ASSERT_TRUE(d3d9_test::LastPresented(object->RenderWindow().Window(), &shown));
  // The pixel lookup below multiplies by a row length of 128, so a wrong image size has to end the
  // test here.
  ASSERT_EQ(shown.image.width, 128);
  ASSERT_EQ(shown.image.height, 96);
  // 16:9 in 128 x 96: rows 12 to 83 hold the picture, black bars above and below.
  auto at = [&](int x, int y) { return shown.image.pixels[size_t(y) * 128 + x] & 0xFFFFFF; };
  for (int x = 0; x < 128; x += 9) {
    EXPECT_EQ(at(x, 5), 0u) << x;
    EXPECT_EQ(at(x, 90), 0u) << x;
  }
  for (int bar = 0; bar < 8; ++bar) {
    // Eight bars across 128 pixels are 16 wide; 8 + 16 * bar is the middle of each, from 8 to 120,
    // away from edges blurred by scaling.
    const int x = 8 + 16 * bar;
    EXPECT_TRUE(Near(at(x, 30), RgbOf(kBars[bar]), 8)) << "upper bar " << bar << " " << std::hex << at(x, 30);
    // Rows 30 and 70 lie on either side of the picture's middle at row 48. The lower half shows
    // the bars in reverse order, so a flipped picture would fail. The tolerance of 8 allows for
    // rounding in conversion and scaling.
    EXPECT_TRUE(Near(at(x, 70), RgbOf(kBars[7 - bar]), 8)) << "lower bar " << bar << " " << std::hex << at(x, 70);
  }
  EXPECT_EQ(Stat64(object->Stats(), u"video_received"), 1);

  // Cropped to the left half: bars 0 to 3 fill the picture's width.
  ComPtr<IZTProps> props = PropsOf(preview.Get());
  // The third number takes 32 pixels off the right edge.
  Set(props.Get(), u"preview.crop", u"0,0,32,0");
  EXPECT_EQ(receiver->ReceiverFramePut(MakeFrame(true, 0).Get(), 0, nullptr), 0x00040258);
  // The count goes on from the first picture, so 2 means that the cropped one has arrived too.
  ASSERT_TRUE(Eventually([&] { return d3d9_test::PresentCount(object->RenderWindow().Window()) >= 2; }));
  // The lookup captured the image by reference, so it reads the new picture from here on.
  ASSERT_TRUE(d3d9_test::LastPresented(object->RenderWindow().Window(), &shown));
  for (int bar = 0; bar < 4; ++bar) {
    // Four bars now share the width: each is 32 wide, with middles at 16, 48, 80 and 112.
    const int x = 16 + 32 * bar;
    EXPECT_TRUE(Near(at(x, 30), RgbOf(kBars[bar]), 8)) << "cropped bar " << bar << " " << std::hex << at(x, 30);
  }
  preview.Reset();
  null_window::DestroyForeignWindow(host);
}

// A black picture of the core module.
ComPtr<IZTFrame> PlainFrame(int32_t width, int32_t height, eKInterlace interlace, int32_t flags = 0) {
  K_AV_PROPS props{};
  props.vidProps.fccType = eZTCC_UYVY;
  props.vidProps.nWidth = width;
  props.vidProps.nHeight = height;
  // UYVY packs two pixels into four bytes, so a row takes two bytes per pixel.
  props.vidProps.nRowBytes = width * 2;
  props.vidProps.eInterlace = interlace;
  props.vidProps.dblRate = 25.0;
  std::vector<uint8_t> pixels(size_t(width) * 2 * height, 0x80);
  ComPtr<IZTFrame> frame;
  // Zero samples and a null audio address make this a picture without sound.
  EXPECT_EQ(CoreFactory()->ZTFrameCreateFromMem(&props, reinterpret_cast<intptr_t>(pixels.data()), 0, 0, frame.Put(),
                                                nullptr),
            S_OK);
  // The time record is read, changed and written back whole, so setting the flags leaves the
  // frame's times as they were. With flags at 0 this step is left out.
  if (frame && flags) {
    K_TIME t{};
    frame->ZTTimeGet(&t);
    t.eFFlags = eKFrameFlags(flags);
    frame->ZTTimeSet(&t);
  }
  return frame;
}

// Each case gets a fresh host window and preview, sets one property and sends a run of identical
// frames. What the display rules decided is read from the received, skipped and downscale
// statistics.
TEST_F(Preview, DisplayRulesSeenThroughTheReceiver) {
  struct Case {
    const char* what;
    int hostWidth, hostHeight;
    int32_t width, height;
    eKInterlace interlace;
    const char16_t* key;
    const char16_t* value;
    bool minimise;
    // Frames sent while the case's rule applies, and how many of them must count as skipped. With
    // "preview.skip_fields" at 2 one progressive frame in three is shown, so 9 frames give 6
    // skipped; a minimised host skips its 4 frames entirely.
    int frames;
    int64_t skipped;
    const char16_t* downscale;  // a part of the "downscale" text, null: none
  } const cases[] = {
      {"every third field shown", 128, 96, 64, 36, eKI_Progressive, u"preview.skip_fields", u"2", false, 9, 6, nullptr},
      {"minimised host", 128, 96, 64, 36, eKI_Progressive, u"preview.skip_fields", u"0", true, 4, 4, nullptr},
      {"vertical view in a small host", 480, 270, 1920, 1080, eKI_Field1First, u"preview.downscale", u"1", false, 2, 0,
       u"1920(15360)x270"},
      {"host taller than the picture", 128, 96, 64, 36, eKI_Progressive, u"preview.downscale", u"3", false, 2, 0,
       nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const HWND host = null_window::CreateForeignWindow(nullptr, {0, 0, c.hostWidth, c.hostHeight});
    CCoZTPreview* object = nullptr;
    ComPtr<IKPreview> preview = Create(&object);
    ComPtr<IZTProps> props = PropsOf(preview.Get());
    ComPtr<IZTReceiver> receiver = QueryAs<IZTReceiver>(preview.Get());
    // Without this the caller would be held to the frame rate, as the pacing test below shows.
    Set(props.Get(), u"rate_control", u"false");
    Set(props.Get(), c.key, c.value);
    preview->PreviewWindowSet(nullptr, reinterpret_cast<intptr_t>(host));
    int64_t extra = 0;
    if (c.minimise) {
      // Shown once inside the host, then the host goes.
      receiver->ReceiverFramePut(PlainFrame(c.width, c.height, c.interlace).Get(), 10'000'000, nullptr);
      // The first picture has to be on screen before the host is minimised; otherwise it could be
      // skipped as well and spoil the count of 4.
      ASSERT_TRUE(Eventually([&] { return Stat64(object->Stats(), u"video_rendered") >= 1; }));
      ASSERT_TRUE(null_window::InjectMinimise(host, true));
      // That picture counts as received but not as skipped: 5 received against 4 skipped.
      extra = 1;
    }
    for (int i = 0; i < c.frames; ++i)
      EXPECT_EQ(receiver->ReceiverFramePut(PlainFrame(c.width, c.height, c.interlace).Get(), 10'000'000, nullptr),
                0x00040258);
    EXPECT_EQ(Stat64(object->Stats(), u"video_received"), c.frames + extra);
    EXPECT_EQ(Stat64(object->Stats(), u"video_skip"), c.skipped);
    const std::u16string text = Get(props.Get(), u"stat::downscale");
    // The text is searched for a part, so the rest of it may change freely; a case without a text
    // expects no such statistic.
    if (c.downscale) {
      EXPECT_NE(text.find(c.downscale), std::u16string::npos) << Narrow(text);
    } else {
      EXPECT_EQ(text, u"<none>");
    }
    preview.Reset();
    null_window::DestroyForeignWindow(host);
  }
}

// Sound sets the pace, with S_OK as result and "audio_master" true, when a frame has samples,
// frame dropping is off and the frame is not locked. If one of these conditions fails, the put
// returns 0x00040258 and the statistic is false.
TEST_F(Preview, ClockChoiceGivesResultAndAudioMaster) {
  // One row per combination: what the frame holds, its lock flag, the drop setting, and the two
  // answers that must agree with each other.
  struct Case {
    const char* what;
    bool video;
    int32_t samples;
    int32_t bLocked;
    const char16_t* dropFrames;
    HRESULT result;
    bool audioMaster;
  } const cases[] = {
      {"audio and video", true, 1920, 0, u"false", S_OK, true},
      {"audio only", false, 1920, 0, u"false", S_OK, true},
      {"audio, drop frames", true, 1920, 0, u"true", 0x00040258, false},
      {"audio, locked", true, 1920, 1, u"false", 0x00040258, false},
      {"video only", true, 0, 0, u"false", 0x00040258, false},
  };
  for (const Case& c : cases) {
    CCoZTPreview* object = nullptr;
    ComPtr<IKPreview> preview = Create(&object);
    ASSERT_TRUE(preview);
    ComPtr<IZTProps> props = PropsOf(preview.Get());
    Set(props.Get(), u"rate_control", u"false");
    Set(props.Get(), u"preview.drop_frames", c.dropFrames);
    ComPtr<IZTReceiver> receiver = QueryAs<IZTReceiver>(preview.Get());
    EXPECT_EQ(receiver->ReceiverFramePut(MakeFrame(c.video, c.samples, c.bLocked).Get(), 10'000'000, nullptr), c.result)
        << c.what;
    EXPECT_EQ(Get(props.Get(), u"stat::audio_master"), c.audioMaster ? u"true" : u"false") << c.what;
    // Holds also in the rows where sound is not the master: it still plays, it just does not pace
    // the caller.
    if (c.samples) {
      // WASAPI took the audio; the object stays on it.
      EXPECT_TRUE(object->WasapiOutput()->IsOpen()) << c.what;
      EXPECT_EQ(Get(props.Get(), u"audio.direct_sound"), u"false") << c.what;
    }
  }
}

// Two ways for a frame to have no sound to play: too few bytes, and sound disabled by the host.
// Both close the WASAPI output and hand the pacing away from it.
TEST_F(Preview, FrameWithoutUsableAudioClosesWasapi) {
  CCoZTPreview* object = nullptr;
  ComPtr<IKPreview> preview = Create(&object);
  ComPtr<IZTReceiver> receiver = QueryAs<IZTReceiver>(preview.Get());
  ComPtr<IZTProps> props = PropsOf(preview.Get());
  Set(props.Get(), u"rate_control", u"false");
  ASSERT_EQ(receiver->ReceiverFramePut(MakeFrame(true, 1920).Get(), 10'000'000, nullptr), S_OK);
  // The output must be open first, or finding it closed afterwards would prove nothing.
  ASSERT_TRUE(object->WasapiOutput()->IsOpen());

  // One byte of valid audio counts as none.
  ComPtr<IZTFrame> shortAudio = MakeFrame(true, 1920);
  ComPtr<IKFrameInternal> internal = QueryAs<IKFrameInternal>(shortAudio.Get());
  ASSERT_TRUE(internal);
  // A 16-bit sample needs two bytes and the size given below is 1, so not even one sample is
  // complete. The variable stays in scope until the frame has been put.
  const int16_t one = 5;
  ASSERT_EQ(internal->AudioRefSet(1, reinterpret_cast<intptr_t>(&one)), S_OK);
  EXPECT_EQ(receiver->ReceiverFramePut(shortAudio.Get(), 10'000'000, nullptr), 0x00040258);
  EXPECT_FALSE(object->WasapiOutput()->IsOpen());
  EXPECT_EQ(Get(props.Get(), u"stat::audio_master"), u"false");

  // Audio disabled: the same.
  ASSERT_EQ(receiver->ReceiverFramePut(MakeFrame(true, 1920).Get(), 10'000'000, nullptr), S_OK);
  // The frame before this one had sound again and reopened the output, so the next check starts
  // from the same state as the first.
  ASSERT_TRUE(object->WasapiOutput()->IsOpen());
  preview->PreviewEnable(nullptr, 0, 1);
  EXPECT_EQ(receiver->ReceiverFramePut(MakeFrame(true, 1920).Get(), 10'000'000, nullptr), 0x00040258);
  EXPECT_FALSE(object->WasapiOutput()->IsOpen());
}

// Separates two failures of the WASAPI output. One that cannot be opened makes the preview switch
// to DirectSound and stay there; one that is merely full costs dropped sound but keeps the output.
TEST_F(Preview, WasapiOpenFailureSwitchesToDirectSoundButATimeOutDoesNot) {
  {
    null_audio::EndpointFaults faults;
    // The endpoint is listed but refuses to be activated, so the opening fails.
    faults.activate = E_ACCESSDENIED;
    null_audio::SetFaults(u"spk", faults);
    CCoZTPreview* object = nullptr;
    ComPtr<IKPreview> preview = Create(&object);
    ComPtr<IZTReceiver> receiver = QueryAs<IZTReceiver>(preview.Get());
    ComPtr<IZTProps> props = PropsOf(preview.Get());
    Set(props.Get(), u"rate_control", u"false");
    // Clears the record so that the DirectSound calls found below stem from this frame.
    direct_sound_testing::Reset();
    EXPECT_EQ(receiver->ReceiverFramePut(MakeFrame(false, 1920).Get(), 10'000'000, nullptr), S_OK);
    EXPECT_EQ(Get(props.Get(), u"audio.direct_sound"), u"true");
    // The same frame and every later one go to DirectSound.
    EXPECT_FALSE(direct_sound_testing::Calls("DirectSoundCreate8").empty());
    // The endpoint would work again from here on. The next frame still goes to DirectSound and
    // WASAPI stays closed, which shows that the switch lasts.
    null_audio::SetFaults(u"spk", {});
    EXPECT_EQ(receiver->ReceiverFramePut(MakeFrame(false, 1920).Get(), 10'000'000, nullptr), S_OK);
    EXPECT_TRUE(Eventually([&] { return object->SoundOutput().IsPlaying(); }));
    EXPECT_FALSE(object->WasapiOutput()->IsOpen());
    null_audio::SetFaults(u"spk", {});
  }
  {
    // An endpoint that never plays: the line fills and a caller that will not wait times out.
    null_audio::UseManualClock(true);
    CCoZTPreview* object = nullptr;
    ComPtr<IKPreview> preview = Create(&object);
    ComPtr<IZTReceiver> receiver = QueryAs<IZTReceiver>(preview.Get());
    ComPtr<IZTProps> props = PropsOf(preview.Get());
    Set(props.Get(), u"rate_control", u"false");
    // Nothing advances the manual clock, so the endpoint consumes nothing. At 48 kHz a frame of
    // 1920 samples lasts 40 ms, and 40 of them make 1.6 s, far more than the default buffer of 100
    // ms, while a wait of 0 makes the put give up at once.
    for (int i = 0; i < 40; ++i) receiver->ReceiverFramePut(MakeFrame(false, 1920).Get(), 0, nullptr);
    EXPECT_EQ(Get(props.Get(), u"audio.direct_sound"), u"false");
    EXPECT_GT(PropsGetDouble(object->Stats(), u"audio_drop", 0.0), 0.0);
    EXPECT_TRUE(object->WasapiOutput()->IsOpen());
    preview.Reset();
    null_audio::UseManualClock(false);
  }
}

// A machine without a card: no endpoint, so the WASAPI opening fails and
// the preview turns to DirectSound, which has no device either. That
// device is asked once, not for every frame (each failed try was kept by
// the stand-in, and the preview's memory grew with every frame); closing
// the preview lets the next opening try again.
TEST_F(Preview, WithoutASoundCardDirectSoundIsNotAskedForEveryFrame) {
  // Removes the endpoints, which leaves the WASAPI side without a device to open.
  null_audio::Reset();
  CCoZTPreview* object = nullptr;
  ComPtr<IKPreview> preview = Create(&object);
  ComPtr<IZTReceiver> receiver = QueryAs<IZTReceiver>(preview.Get());
  ComPtr<IZTProps> props = PropsOf(preview.Get());
  Set(props.Get(), u"rate_control", u"false");
  direct_sound_testing::Reset();
  ComPtr<IZTFrame> frame = MakeFrame(true, 1920);
  // The same frame is put 200 times without waiting; the puts succeed although no sound can be
  // played.
  for (int i = 0; i < 200; ++i) ASSERT_EQ(receiver->ReceiverFramePut(frame.Get(), 0, nullptr), S_OK);
  EXPECT_EQ(Get(props.Get(), u"audio.direct_sound"), u"true");
  EXPECT_EQ(direct_sound_testing::CallCount("DirectSoundCreate8"), 1u);
  // The total is 1 as well, so the failed creation was not followed by other DirectSound calls.
  EXPECT_EQ(direct_sound_testing::Calls().size(), 1u);
  EXPECT_EQ(Stat64(object->Stats(), u"video_received"), 200);
  ASSERT_EQ(object->ObjectClose(), S_OK);
  // Three more frames after the closing add a single attempt, which makes 2: the failure is
  // remembered again after the first of them.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(receiver->ReceiverFramePut(frame.Get(), 0, nullptr), S_OK);
  EXPECT_EQ(direct_sound_testing::CallCount("DirectSoundCreate8"), 2u);
}

// Frames with and without sound alternate: each frame without sound closes
// the WASAPI output and the next one with sound opens it again. The
// opening leaves the preview's own counts in the "stat" node alone.
TEST_F(Preview, VideoCountsSurviveFramesWithAndWithoutSound) {
  CCoZTPreview* object = nullptr;
  ComPtr<IKPreview> preview = Create(&object);
  ComPtr<IZTReceiver> receiver = QueryAs<IZTReceiver>(preview.Get());
  ComPtr<IZTProps> props = PropsOf(preview.Get());
  Set(props.Get(), u"rate_control", u"false");
  Set(props.Get(), u"preview.drop_frames", u"true");  // the video never waits for the render queue
  ComPtr<IZTFrame> sound = MakeFrame(true, 1920), silent = MakeFrame(true, 0);
  int64_t opened = 0;
  for (int i = 0; i < 20; ++i) {
    receiver->ReceiverFramePut((i % 2 ? silent : sound).Get(), 0, nullptr);
    // The flag adds 1 when the output is open after the put. Even rounds carry sound and odd ones
    // do not, so 20 rounds give 10.
    opened += object->WasapiOutput()->IsOpen();
  }
  EXPECT_EQ(opened, 10);
  // Ten openings reached the endpoint, which proves that the output was really closed in between
  // and not just reported so.
  EXPECT_EQ(null_audio::Initializes(u"spk").size(), 10u);
  EXPECT_EQ(Stat64(object->Stats(), u"video_received"), 20);
  EXPECT_EQ(Get(props.Get(), u"stat::video_received"), u"20");
  // An opening that cleared the node would have removed these names, or set the received count
  // above back.
  EXPECT_NE(Get(props.Get(), u"stat::video_skip"), u"<none>");
  EXPECT_NE(Get(props.Get(), u"stat::fps_out"), u"<none>");
}

// One frame of 8-bit audio among 16-bit ones does not send the preview to
// DirectSound: that switch is for a failing endpoint.
TEST_F(Preview, EightBitAudioFrameKeepsWasapi) {
  CCoZTPreview* object = nullptr;
  ComPtr<IKPreview> preview = Create(&object);
  ComPtr<IZTReceiver> receiver = QueryAs<IZTReceiver>(preview.Get());
  ComPtr<IZTProps> props = PropsOf(preview.Get());
  Set(props.Get(), u"rate_control", u"false");
  ASSERT_EQ(receiver->ReceiverFramePut(MakeFrame(false, 1920).Get(), 10'000'000, nullptr), S_OK);
  ASSERT_TRUE(object->WasapiOutput()->IsOpen());
  K_AV_PROPS eight{};
  // Two channels, 48000 samples a second, 8 bits each.
  eight.audProps = {2, 48000, 8, 0};
  // One byte per sample and channel, so 1920 stereo samples take 3840 bytes.
  std::vector<uint8_t> samples(1920 * 2, 0x90);
  ComPtr<IZTFrame> frame;
  ASSERT_EQ(CoreFactory()->ZTFrameCreateFromMem(&eight, 0, 1920, reinterpret_cast<intptr_t>(samples.data()),
                                                frame.Put(), nullptr),
            S_OK);
  // Forgets earlier calls just before the 8-bit frame, so the empty list below speaks for that
  // frame.
  direct_sound_testing::Reset();
  EXPECT_EQ(receiver->ReceiverFramePut(frame.Get(), 10'000'000, nullptr), S_OK);
  EXPECT_EQ(Get(props.Get(), u"audio.direct_sound"), u"false");
  EXPECT_TRUE(direct_sound_testing::Calls("DirectSoundCreate8").empty());
  EXPECT_TRUE(object->WasapiOutput()->IsOpen());
}

// Unsigned 8-bit sound (centred on 128) plays on both outputs: through
// WASAPI to the float endpoint, and through DirectSound's 16-bit buffer.
// Each channel holds one level, so what the endpoint records is that level
// on the full scale, x = (b - 128) / 128, from the first sample on. Only
// this thread moves the endpoint's clock.
TEST_F(Preview, EightBitSoundPlaysOnBothOutputs) {
  const uint8_t level[2] = {0xC0, 0x30};  // x = 0.5 and -0.625
  // Both rounds expect the same recorded values; they differ in the route the sound takes to the
  // endpoint.
  for (const bool directSound : {false, true}) {
    SCOPED_TRACE(directSound ? "DirectSound" : "WASAPI");
    // A fresh endpoint for each round starts with an empty recording, so the second round cannot
    // pass on samples left by the first.
    null_audio::Reset();
    null_audio::AddEndpoint(RenderEndpoint(u"spk", u"Speakers"));
    null_audio::SetDefault(eRender, u"spk");
    null_audio::UseManualClock(true);
    {
      CCoZTPreview* object = nullptr;
      ComPtr<IKPreview> preview = Create(&object);
      ComPtr<IZTReceiver> receiver = QueryAs<IZTReceiver>(preview.Get());
      ComPtr<IZTProps> props = PropsOf(preview.Get());
      Set(props.Get(), u"rate_control", u"false");
      if (directSound) Set(props.Get(), u"audio.direct_sound", u"true");
      K_AV_PROPS eight{};
      eight.audProps = {2, 48000, 8, 0};
      std::vector<uint8_t> samples(1920 * 2);
      // Channels alternate byte by byte: even positions hold the first level and odd ones the
      // second. Swapped or mixed channels would therefore show in the comparison.
      for (size_t i = 0; i < samples.size(); ++i) samples[i] = level[i % 2];
      ComPtr<IZTFrame> frame;
      ASSERT_EQ(CoreFactory()->ZTFrameCreateFromMem(&eight, 0, 1920, reinterpret_cast<intptr_t>(samples.data()),
                                                    frame.Put(), nullptr),
                S_OK);
      EXPECT_EQ(receiver->ReceiverFramePut(frame.Get(), 10'000'000, nullptr), S_OK);
      EXPECT_EQ(Get(props.Get(), u"audio.direct_sound"), directSound ? u"true" : u"false");
      int ch = 0;
      ASSERT_TRUE(Eventually([&] {
        // The clock is moved inside the polled condition, so playback goes forward a step at a
        // time until enough has been recorded.
        null_audio::AdvanceClock(1000);
        // The recording counts single values, so 1500 stereo samples are 3000 of them. The frame
        // holds 1920, which leaves a margin of 420 not waited for.
        return null_audio::Rendered(u"spk", &ch).size() >= 1500 * 2;
      }));
      const std::vector<float> rec = null_audio::Rendered(u"spk", &ch);
      ASSERT_EQ(ch, 2);
      // Compared for exact equality: 0.5 and -0.625 can be written exactly both as a float and as
      // a 16-bit sample, so neither route may round them.
      for (size_t i = 0; i < 1500 * 2; ++i) ASSERT_EQ(rec[i], (level[i % 2] - 128.0f) / 128.0f) << i;
    }
    // Comes after the inner block, when the preview and its interfaces have been released.
    null_audio::UseManualClock(false);
  }
}

TEST_F(Preview, DirectSoundBufferLengthFromHostText) {
  // A length of 0 or below (host text) takes the output's default of 100 ms.
  struct Case {
    const char16_t* msec;
    // Expected length in units of 100 ns: 1 ms is 10'000 units, so 50 ms gives 500'000 and the
    // default of 100 ms gives 1'000'000.
    int64_t duration;
  } const cases[] = {{u"100", 1'000'000}, {u"-5", 1'000'000}, {u"0", 1'000'000}, {u"50", 500'000}};
  for (const Case& c : cases) {
    CCoZTPreview* object = nullptr;
    ComPtr<IKPreview> preview = Create(&object);
    ComPtr<IZTProps> props = PropsOf(preview.Get());
    ComPtr<IZTReceiver> receiver = QueryAs<IZTReceiver>(preview.Get());
    Set(props.Get(), u"rate_control", u"false");
    Set(props.Get(), u"audio.direct_sound", u"true");
    // Set before the first frame, because that frame opens the output with the length found here.
    Set(props.Get(), u"audio.buffer_size_msec", c.msec);
    EXPECT_EQ(receiver->ReceiverFramePut(MakeFrame(false, 1920).Get(), 0, nullptr), S_OK);
    EXPECT_EQ(object->SoundOutput().BufferDuration(), c.duration) << Narrow(c.msec);
  }
}

// A pacing counter that moves only by the holds it is asked for.
class HoldRecorder : public RateTimeSource {
 public:
  int64_t Counter() override { return m_now; }
  // Returns at once, but moves the counter by the full time asked for, so to the pacing code the
  // wait has taken place. The test needs no real time and can add up the requests exactly.
  DWORD Hold(int64_t units, const HANDLE*) override {
    m_holds.push_back(units);
    m_now += units;
    return 0;
  }
  // A start well above zero, so times measured back from it do not turn negative.
  int64_t m_now = 1'000'000'000;
  std::vector<int64_t> m_holds;
};

// Sends eight frames with consecutive 40 ms times and adds up how long the pacing code asked to
// wait, once with rate control and once without.
TEST_F(Preview, RateControlHoldsVideoOnlyCallersToTheFrameTimes) {
  for (const bool paced : {true, false}) {
    SCOPED_TRACE(paced);
    CCoZTPreview* object = nullptr;
    ComPtr<IKPreview> preview = Create(&object);
    // Declared after the preview and thus destroyed before it. The object keeps using this clock,
    // which is why the pointers are cleared by hand at the end of the round.
    HoldRecorder clock;
    object->PacingClock().SetTimeSource(&clock);
    ComPtr<IZTProps> props = PropsOf(preview.Get());
    ComPtr<IZTReceiver> receiver = QueryAs<IZTReceiver>(preview.Get());
    Set(props.Get(), u"rate_control", paced ? u"true" : u"false");
    // With both outputs off, what can still hold the caller is the pacing itself.
    preview->PreviewEnable(nullptr, 0, 0);
    for (int i = 0; i < 8; ++i) {
      ComPtr<IZTFrame> frame = MakeFrame(true, 0);
      K_TIME t{};
      // In units of 100 ns: frame 3 runs from 1'200'000 to 1'600'000.
      t.rtStartTime = int64_t(i) * 400'000;
      t.rtEndTime = t.rtStartTime + 400'000;
      frame->ZTTimeSet(&t);
      EXPECT_EQ(receiver->ReceiverFramePut(frame.Get(), 0, nullptr), 0x00040258);
    }
    // Paced, the callers were held for seven intervals of 40 ms at least;
    // unpaced, never.
    int64_t held = 0;
    for (int64_t h : clock.m_holds) held += h;
    if (paced) {
      // Eight frames have seven gaps between them, so at least 2'800'000 units; the first frame
      // need not wait. A longer total is allowed.
      EXPECT_GE(held, 7 * 400'000);
    } else {
      EXPECT_TRUE(clock.m_holds.empty());
    }
    // The preview has to go while the clock it was given still exists.
    receiver = nullptr;
    props = nullptr;
    preview = nullptr;
  }
}

TEST_F(Preview, ArrivalRateOverTheLastFrames) {
  // The intake stamps arrivals on the system clock: here the test's, 40 ms a frame.
  static std::atomic<int64_t> now{133'000'000'000'000'000};
  // A plain function is expected here, so the lambda captures nothing, and the time it reads has
  // to be static.
  SetSystemTimeSourceForTesting([] { return now.load(); });
  // Puts the real clock back even if an assertion leaves the test early. Declared before the
  // preview, it is destroyed after it.
  struct Restore {
    ~Restore() { SetSystemTimeSourceForTesting(nullptr); }
  } restore;
  CCoZTPreview* object = nullptr;
  ComPtr<IKPreview> preview = Create(&object);
  ComPtr<IZTReceiver> receiver = QueryAs<IZTReceiver>(preview.Get());
  ComPtr<IZTProps> props = PropsOf(preview.Get());
  Set(props.Get(), u"rate_control", u"false");
  preview->PreviewEnable(nullptr, 0, 0);  // nothing shown: only the intake's own time counts
  std::vector<double> rates;
  for (int i = 0; i < 4; ++i) {
    receiver->ReceiverFramePut(MakeFrame(true, 0).Get(), 0, nullptr);
    // The fallback of -2.0 differs from the -1.0 expected after the first frame, so a missing
    // statistic is not mistaken for a rate that is not known yet.
    rates.push_back(PropsGetDouble(object->Stats(), u"fps_in", -2.0));
    // Moved on after the put, so frame k arrives (k - 1) * 40 ms after the first.
    now += 400'000;
  }
  // The first arrival is stamped twice: k / (k - 1) times the rate after the k-th frame.
  EXPECT_EQ(rates[0], -1.0);
  // Two arrivals counted over 40 ms give 50; three over 80 ms give 37.5; four over 120 ms give
  // 33.3. The value approaches the true 25 as more frames come in.
  EXPECT_DOUBLE_EQ(rates[1], 50.0);
  EXPECT_DOUBLE_EQ(rates[2], 37.5);
  EXPECT_DOUBLE_EQ(rates[3], 25.0 * 4 / 3);
  receiver = nullptr;
  props = nullptr;
  preview = nullptr;
}

// The crop setting is free text from the host. Whatever it says, the frame must be accepted and
// counted, and the same object goes on with the next text.
TEST_F(Preview, CropTextsNeverFailTheFrame) {
  CCoZTPreview* object = nullptr;
  ComPtr<IKPreview> preview = Create(&object);
  ComPtr<IZTReceiver> receiver = QueryAs<IZTReceiver>(preview.Get());
  ComPtr<IZTProps> props = PropsOf(preview.Get());
  Set(props.Get(), u"rate_control", u"false");
  int64_t received = 0;
  // Covers a percentage, a short list, sides that together exceed the picture, a negative number,
  // one too large for an integer, text that is no number, an empty text, and a crop that leaves a
  // single pixel of a 64 x 36 picture.
  for (const char16_t* crop : {u"10%", u"8,4", u"60%", u"5000", u"-5,10", u"1e300", u"junk", u"", u"0,0,63,35"}) {
    Set(props.Get(), u"preview.crop", crop);
    EXPECT_EQ(receiver->ReceiverFramePut(MakeFrame(true, 0).Get(), 0, nullptr), 0x00040258) << Narrow(crop);
    EXPECT_EQ(Stat64(object->Stats(), u"video_received"), ++received) << Narrow(crop);
  }
}

// Frames a host relabelled (ZTAVPropsSet takes any record) with sides or
// steps no picture has: taken and counted, never shown, cropped or sized
// from; samples of an absurd depth, channel count or rate go to either
// output without an overflow. The sound pictures are shown. Under the
// sanitizer build an overflow on the way stops the test.
TEST_F(Preview, AbsurdRelabelledRecordsAreTakenButNotShown) {
  const HWND host = null_window::CreateForeignWindow(nullptr, {0, 0, 128, 96});
  CCoZTPreview* object = nullptr;
  ComPtr<IKPreview> preview = Create(&object);
  ComPtr<IZTReceiver> receiver = QueryAs<IZTReceiver>(preview.Get());
  ComPtr<IZTProps> props = PropsOf(preview.Get());
  ASSERT_TRUE(receiver && props);
  Set(props.Get(), u"rate_control", u"false");
  ASSERT_EQ(preview->PreviewWindowSet(nullptr, reinterpret_cast<intptr_t>(host)), S_OK);
  // INT32_MIN has no positive counterpart in 32 bits, so code that negates a height to find its
  // size would overflow on it.
  constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX;
  // Each row overlays a valid 64 x 36 frame with a format, sides or a row step that do not fit its
  // memory.
  struct Relabel {
    eZTCC fcc;
    int32_t width, height, rowBytes;
  } const relabels[] = {
      {eZTCC_Default, 0, kMin, 0},   {eZTCC_NV12, 0, -kMax, 0}, {eZTCC_I420, 0, kMax, 0}, {eZTCC_RGB24, 0, kMin, 0},
      {eZTCC_RGB32, kMax, -kMax, 0}, {eZTCC_UYVY, 0, 0, kMin},  {eZTCC_UYVY, 0, 0, kMax}, {eZTCC_v210, kMax, 0, 0},
      {eZTCC_UYVY, 20000, 0, 0},     {eZTCC_UYVY, 0, 4000, 0},
  };
  int64_t received = 0;
  // Run with and without a crop, since cropping calculates with the same sides and steps.
  for (const char16_t* crop : {u"", u"8,4"}) {
    Set(props.Get(), u"preview.crop", crop);
    for (const Relabel& r : relabels) {
      SCOPED_TRACE(::testing::Message() << std::hex << r.fcc << std::dec << " " << r.width << " x " << r.height
                                        << " step " << r.rowBytes);
      ComPtr<IZTFrame> frame = PlainFrame(64, 36, eKI_Progressive);
      ASSERT_TRUE(frame);
      K_AV_PROPS change{};
      change.vidProps.fccType = r.fcc;
      change.vidProps.nWidth = r.width;
      change.vidProps.nHeight = r.height;
      change.vidProps.nRowBytes = r.rowBytes;
      // The sound record is made absurd too, although these frames carry no samples.
      change.audProps = K_AUD_PROPS{2, 48000, kMax, 0};
      ASSERT_EQ(frame->ZTAVPropsSet(&change, nullptr), S_OK);
      EXPECT_EQ(receiver->ReceiverFramePut(frame.Get(), 0, nullptr), 0x00040258);
      // The count runs on through both crop settings, so a frame refused on the way would show
      // here.
      EXPECT_EQ(Stat64(object->Stats(), u"video_received"), ++received);
    }
  }
  EXPECT_EQ(receiver->ReceiverFramePut(PlainFrame(64, 36, eKI_Progressive).Get(), 0, nullptr), 0x00040258);
  ASSERT_TRUE(Eventually([&] { return Stat64(object->Stats(), u"video_rendered") >= 1; }));
  // The one valid frame sent last is the one rendered; the 20 relabelled ones before it left no
  // trace in this count.
  EXPECT_EQ(Stat64(object->Stats(), u"video_rendered"), 1);
  // Frames with samples whose depth, channels or rate were relabelled to
  // absurd values, through WASAPI and through DirectSound (choosing the
  // output opens the preview afresh, statistics too).
  for (const char16_t* direct : {u"false", u"true"}) {
    Set(props.Get(), u"audio.direct_sound", direct);
    // Extreme depths first, then 128 channels at the highest rate, then a negative rate. At 128
    // channels of 2 bytes a second of sound would need about 5.5e11 bytes, far beyond 32 bits.
    for (const K_AUD_PROPS& audio : {K_AUD_PROPS{2, 48000, kMax, 0}, K_AUD_PROPS{2, 48000, kMin, 0},
                                     K_AUD_PROPS{128, kMax, 16, 0}, K_AUD_PROPS{2, kMin, 16, 0}}) {
      SCOPED_TRACE(::testing::Message() << Narrow(direct) << " " << audio.nChannels << " x " << audio.nBitsPerSample
                                        << " at " << audio.nSamplesPerSec);
      K_AV_PROPS made{};
      made.vidProps.fccType = eZTCC_UYVY;
      made.vidProps.nWidth = 64;
      made.vidProps.nHeight = 36;
      made.vidProps.nRowBytes = 128;
      made.vidProps.dblRate = 25.0;
      // The frame is created with an ordinary sound record matching its memory and relabelled
      // afterwards, so the samples themselves are real.
      made.audProps = K_AUD_PROPS{2, 48000, 16, 0};
      std::vector<int16_t> samples(2 * 1920, 1000);
      ComPtr<IZTFrame> frame;
      ASSERT_EQ(CoreFactory()->ZTFrameCreateFromMem(&made, 0, 1920, reinterpret_cast<intptr_t>(samples.data()),
                                                    frame.Put(), nullptr),
                S_OK);
      K_AV_PROPS change{};
      change.audProps = audio;
      ASSERT_EQ(frame->ZTAVPropsSet(&change, nullptr), S_OK);
      const HRESULT hr = receiver->ReceiverFramePut(frame.Get(), 0, nullptr);
      // Either success code will do: whether such sound paces the caller is left open.
      EXPECT_TRUE(hr == S_OK || hr == 0x00040258) << std::hex << hr;
      // Only a lower bound, because an opening in between starts the count again.
      EXPECT_GE(Stat64(object->Stats(), u"video_received"), 1);
    }
  }
  preview.Reset();
  null_window::DestroyForeignWindow(host);
}

// Checks values the host hands over directly: the window handle in its two forms, full screen, the
// levels of both sound outputs, and the cursor.
TEST_F(Preview, WindowVolumeAndCursorControl) {
  CCoZTPreview* object = nullptr;
  ComPtr<IKPreview> preview = Create(&object);
  ASSERT_TRUE(preview);
  // The 32-bit form passes the handle sign-extended; the 64-bit form keeps only its low half.
  ASSERT_EQ(preview->PreviewWindowSetVB6(nullptr, -5), S_OK);
  EXPECT_EQ(object->RenderWindow().HostWindow(), reinterpret_cast<HWND>(intptr_t{-5}));
  // The low half 0xFFFFFFFB is -5 as a signed 32-bit number and is widened with its sign;
  // 0x12345678 is dropped. The next call keeps 0x40 in the same way.
  ASSERT_EQ(preview->PreviewWindowSet(nullptr, int64_t{0x12345678FFFFFFFB}), S_OK);
  EXPECT_EQ(object->RenderWindow().HostWindow(), reinterpret_cast<HWND>(intptr_t{-5}));
  ASSERT_EQ(preview->PreviewWindowSet(nullptr, int64_t{0x7FFF00000040}), S_OK);
  EXPECT_EQ(object->RenderWindow().HostWindow(), reinterpret_cast<HWND>(intptr_t{0x40}));

  // Full screen is recorded even while video is disabled.
  preview->PreviewEnable(nullptr, 1, 0);
  ASSERT_EQ(preview->PreviewFullScreen(nullptr, 1, 2), S_OK);
  int32_t full = -1, monitor = -1;
  EXPECT_EQ(preview->PreviewIsFullScreen(nullptr, &full, &monitor), S_OK);
  EXPECT_EQ(full, 1);
  EXPECT_EQ(monitor, 2);
  // Both outputs may be null here as well.
  EXPECT_EQ(preview->PreviewIsFullScreen(nullptr, nullptr, nullptr), S_OK);
  bool windowFull = false;
  int32_t windowMonitor = 0;
  // The window is asked too, so the request was passed on and not just remembered by the preview.
  object->RenderWindow().GetFullScreen(nullptr, &windowFull, &windowMonitor);
  EXPECT_TRUE(windowFull);
  EXPECT_EQ(windowMonitor, 2);

  // Levels: DirectSound limited to +-100 dB, WASAPI takes the value.
  EXPECT_EQ(preview->PreviewAudioVolumeSet(nullptr, -1, -150.0), S_OK);
  // Channel -1 set the whole range; the first, a middle and the last of the 32 channels stand for
  // it.
  for (int c : {0, 17, 31}) {
    EXPECT_DOUBLE_EQ(object->SoundOutput().Gain(c), -100.0);
    // The WASAPI output holds a linear factor, 10 to the power of dB / 20: -150 dB becomes
    // 10^-7.5.
    EXPECT_FLOAT_EQ(object->WasapiOutput()->Gain(c), float(std::pow(10.0, -7.5)));
  }
  EXPECT_EQ(preview->PreviewAudioVolumeSet(nullptr, 3, -6.0), S_OK);
  double db = 0;
  EXPECT_EQ(preview->PreviewAudioVolumeGet(nullptr, 3, nullptr), E_POINTER);
  EXPECT_EQ(preview->PreviewAudioVolumeGet(nullptr, 3, &db), S_OK);
  // Read back from a float factor, so the level returns with a small rounding error.
  EXPECT_NEAR(db, -6.0, 1e-5);
  EXPECT_EQ(preview->PreviewAudioVolumeGet(nullptr, 0, &db), S_OK);
  // Channel 0 still has the level set for all channels; the change to channel 3 left it alone.
  EXPECT_NEAR(db, -150.0, 1e-4);
  // Channels outside 0 to 31 are not an error: the call succeeds and answers -1.0.
  for (int32_t c : {32, -1, 1000}) {
    EXPECT_EQ(preview->PreviewAudioVolumeGet(nullptr, c, &db), S_OK);
    EXPECT_EQ(db, -1.0) << c;
  }
  ComPtr<IZTProps> props = PropsOf(preview.Get());
  // From here the level is read from DirectSound, where the same request had been limited: channel
  // 0 now answers -100 instead of -150.
  Set(props.Get(), u"audio.direct_sound", u"true");
  EXPECT_EQ(preview->PreviewAudioVolumeGet(nullptr, 0, &db), S_OK);
  EXPECT_EQ(db, -100.0);
  EXPECT_EQ(preview->PreviewAudioVolumeGet(nullptr, 32, &db), S_OK);
  EXPECT_EQ(db, -1.0);
  EXPECT_EQ(preview->PreviewAudioVolumeSet(nullptr, 5, 250.0), S_OK);
  EXPECT_EQ(object->SoundOutput().Gain(5), 100.0);

  EXPECT_EQ(preview->PreviewSetCursor(nullptr, eKCT_NOCURSOR), S_OK);
  EXPECT_EQ(preview->PreviewSetCursor(nullptr, eKCT_ARROW), S_OK);
}

// Without a host window the preview opens a window of its own. It first has a standard size and
// takes the picture's size when the host sets the null window again after a frame has been seen.
TEST_F(Preview, ATopLevelWindowOfItsOwnTakesThePictureSize) {
  CCoZTPreview* object = nullptr;
  ComPtr<IKPreview> preview = Create(&object);
  ComPtr<IZTReceiver> receiver = QueryAs<IZTReceiver>(preview.Get());
  ComPtr<IZTProps> props = PropsOf(preview.Get());
  Set(props.Get(), u"rate_control", u"false");
  ASSERT_EQ(preview->PreviewWindowSet(nullptr, 0), S_OK);
  EXPECT_EQ(receiver->ReceiverFramePut(MakeFrame(true, 0).Get(), 0, nullptr), 0x00040258);
  // Waits for a rendered picture, so that both the window and the picture's size are known before
  // they are read.
  ASSERT_TRUE(Eventually([&] { return Stat64(object->Stats(), u"video_rendered") >= 1; }));
  const HWND window = object->RenderWindow().Window();
  ASSERT_NE(window, nullptr);
  RECT r{};
  ASSERT_TRUE(GetWindowRect(window, &r));
  // Opened before any picture: the standard size.
  EXPECT_EQ(r.left, 64);
  EXPECT_EQ(r.top, 64);
  EXPECT_EQ(r.right - r.left, 720);
  EXPECT_EQ(r.bottom - r.top, 549);
  // The position stays at 64, 64; just the size changes, on the same window handle.
  ASSERT_EQ(preview->PreviewWindowSet(nullptr, 0), S_OK);
  ASSERT_TRUE(GetWindowRect(window, &r));
  EXPECT_EQ(r.left, 64);
  EXPECT_EQ(r.top, 64);
  EXPECT_EQ(r.right - r.left, kW);
  EXPECT_EQ(r.bottom - r.top, kH);
}

// Setting certain properties has an effect beyond storing the text. Each one is checked where the
// effect lands: in the render window, in another property or in the DirectSound output.
TEST_F(Preview, PropertyHookAppliesKeysAfterTheyAreSet) {
  CCoZTPreview* object = nullptr;
  ComPtr<IKPreview> preview = Create(&object);
  ComPtr<IZTProps> props = PropsOf(preview.Get());
  // "full_screen_monitor" alone changes nothing until "full_screen" is set.
  ASSERT_EQ(Set(props.Get(), u"full_screen_monitor", u"1"), S_OK);
  // Starts at the opposite of the expected answer, so the check fails if the call leaves it
  // untouched.
  bool full = true;
  int32_t monitor = 0;
  object->RenderWindow().GetFullScreen(nullptr, &full, &monitor);
  EXPECT_FALSE(full);
  // Written in capitals on purpose: the key is recognised regardless of case, and the monitor
  // stored before now takes effect with it.
  ASSERT_EQ(Set(props.Get(), u"FULL_SCREEN", u"true"), S_OK);
  object->RenderWindow().GetFullScreen(nullptr, &full, &monitor);
  EXPECT_TRUE(full);
  EXPECT_EQ(monitor, 1);
  // Both "true" and "0" are understood as switch values.
  ASSERT_EQ(Set(props.Get(), u"full_screen", u"0"), S_OK);
  object->RenderWindow().GetFullScreen(nullptr, &full, &monitor);
  EXPECT_FALSE(full);

  ASSERT_EQ(Set(props.Get(), u"preview.pull", u"yes"), S_OK);
  // The text of one key turns up under another name, unchanged.
  EXPECT_EQ(Get(props.Get(), u"pull_mode"), u"yes");

  // The renderer chosen by name selects that DirectSound device.
  ASSERT_EQ(Set(props.Get(), u"audio_renderer", u"Speakers"), S_OK);
  EXPECT_EQ(object->SoundOutput().Device(), FindAudioRendererGuid(u"Speakers"));
  // Guards the comparison above, which would also hold if the name were unknown and both sides
  // were the null GUID.
  EXPECT_NE(object->SoundOutput().Device(), GUID_NULL);
}

}  // namespace
