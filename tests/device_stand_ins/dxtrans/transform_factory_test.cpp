// The transform factory: its class and service, surfaces over DirectDraw
// surfaces, creation of registered transforms only, parameters from the bag
// and by name, and executions that read and write through the locked pitch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstring>
#include <string>
#include <vector>

#include "core/props/property_bag.h"
#include "platform/com/prog_id.h"
#include "device_stand_ins/ddraw/ddraw.h"
#include "device_stand_ins/ddraw/ddraw_testing.h"
#include "device_stand_ins/dxtrans/dxtrans.h"

namespace {

// What the tests share: the factory, its surface service and a DirectDraw object. A constructor
// cannot use ASSERT, as that returns a value, so failures are recorded with EXPECT and may leave a
// member empty.
struct Rig {
  Rig() {
    // The class has to be registered before CoCreateInstance can find it.
    RegisterImageTransforms();
    EXPECT_EQ(
        CoCreateInstance(CLSID_DXTransformFactory, nullptr, CLSCTX_ALL, IID_IDXTransformFactory, factory.PutVoid()),
        S_OK);
    // The surface factory is not created by itself but asked for as a service of the transform
    // factory, with one GUID as both service and interface.
    EXPECT_EQ(factory->QueryService(IID_IDXSurfaceFactory, IID_IDXSurfaceFactory, surfaces.PutVoid()), S_OK);
    EXPECT_EQ(DirectDrawCreate(nullptr, dd.Put(), nullptr), DD_OK);
    // CreateSurface is refused until a level is set, so this belongs in the setup.
    EXPECT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
  }
  // Makes a filled surface and wraps it. The DirectDraw pointer is local and released on return;
  // Pixels later gets the surface back from the wrapper, which therefore has to keep it alive.
  ComPtr<IDXSurface> Surface(DWORD w, DWORD h, uint32_t fill) {
    DDSURFACEDESC d{};
    d.dwSize = sizeof(d);
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.dwWidth = w;
    d.dwHeight = h;
    d.ddsCaps.dwCaps = DDSCAPS_SYSTEMMEMORY;
    ComPtr<IDirectDrawSurface> s;
    EXPECT_EQ(dd->CreateSurface(&d, s.Put(), nullptr), DD_OK);
    Fill(s.Get(), fill);
    ComPtr<IDXSurface> dx;
    EXPECT_EQ(surfaces->CreateFromDDSurface(s.Get(), nullptr, 0, nullptr, IID_IDXSurface, dx.PutVoid()), S_OK);
    return dx;
  }
  // Steps from row to row by the pitch, since rows are padded. A failed lock ends just this
  // function, not the test that called it.
  static void Fill(IDirectDrawSurface* s, uint32_t fill) {
    DDSURFACEDESC l{};
    l.dwSize = sizeof(l);
    ASSERT_EQ(s->Lock(nullptr, &l, DDLOCK_WAIT, nullptr), DD_OK);
    for (DWORD y = 0; y < l.dwHeight; ++y)
      for (DWORD x = 0; x < l.dwWidth; ++x)
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(l.lpSurface) + y * l.lPitch)[x] = fill;
    s->Unlock(nullptr);
  }
  // Copies the pixels out row after row without the padding, so pixel (x, y) is at y * width + x
  // in the result, whatever the pitch. The copy stays valid after the surface is unlocked or drawn
  // again.
  static std::vector<uint32_t> Pixels(IDXSurface* surface) {
    ComPtr<IDirectDrawSurface> s;
    EXPECT_EQ(surface->GetDirectDrawSurface(IID_IDirectDrawSurface, s.PutVoid()), S_OK);
    DDSURFACEDESC l{};
    l.dwSize = sizeof(l);
    EXPECT_EQ(s->Lock(nullptr, &l, DDLOCK_WAIT, nullptr), DD_OK);
    std::vector<uint32_t> out;
    for (DWORD y = 0; y < l.dwHeight; ++y)
      for (DWORD x = 0; x < l.dwWidth; ++x)
        out.push_back(reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(l.lpSurface) + y * l.lPitch)[x]);
    s->Unlock(nullptr);
    return out;
  }
  ComPtr<IDXTransformFactory> factory;
  ComPtr<IDXSurfaceFactory> surfaces;
  ComPtr<IDirectDraw> dd;
};

// Looks a transform up by its short name behind the common prefix. An unknown name records a
// failure and gives GUID_NULL, which CreateTransform then refuses.
CLSID ClassOf(const char16_t* name) {
  CLSID c = GUID_NULL;
  EXPECT_EQ(CLSIDFromProgID((std::u16string(kTransformProgIdPrefix) + name).c_str(), &c), S_OK) << "ProgID";
  return c;
}

TEST(TransformFactory, ServiceAndSurfaces) {
  Rig rig;
  // The constructor could only record failures, so the members are checked here before use.
  ASSERT_TRUE(rig.factory && rig.surfaces && rig.dd);
  ComPtr<IUnknown> none;
  // The interface asked for is one the factory has; it is the unknown service that is refused.
  EXPECT_EQ(rig.factory->QueryService(IID_IDXTransform, IID_IUnknown, none.PutVoid()), E_NOINTERFACE);
  ComPtr<IServiceProvider> provider;
  EXPECT_EQ(rig.factory->QueryInterface(IID_IServiceProvider, provider.PutVoid()), S_OK);
  ComPtr<IDXSurface> dx;
  EXPECT_EQ(rig.surfaces->CreateFromDDSurface(nullptr, nullptr, 0, nullptr, IID_IDXSurface, dx.PutVoid()),
            E_INVALIDARG);
  // Something that is no DirectDraw surface.
  EXPECT_EQ(rig.surfaces->CreateFromDDSurface(rig.factory.Get(), nullptr, 0, nullptr, IID_IDXSurface, dx.PutVoid()),
            E_INVALIDARG);
  // Three pixels make 12 bytes of a padded row. Getting exactly six equal values back shows that
  // the wrapper leads to the same surface and that padding is skipped.
  ComPtr<IDXSurface> s = rig.Surface(3, 2, 0xFF112233u);
  ASSERT_TRUE(s);
  EXPECT_EQ(Rig::Pixels(s.Get()), std::vector<uint32_t>(6, 0xFF112233u));
}

TEST(TransformFactory, CreatesOnlyRegisteredTransforms) {
  Rig rig;
  ComPtr<IDXTransform> t;
  EXPECT_EQ(
      rig.factory->CreateTransform(nullptr, 0, nullptr, 0, nullptr, nullptr, GUID_NULL, IID_IDXTransform, t.PutVoid()),
      REGDB_E_CLASSNOTREG);
  // A class of the table that is not a transform is refused too.
  EXPECT_EQ(rig.factory->CreateTransform(nullptr, 0, nullptr, 0, nullptr, nullptr, CLSID_DXTransformFactory,
                                         IID_IDXTransform, t.PutVoid()),
            REGDB_E_CLASSNOTREG);
  EXPECT_FALSE(t);
  // The mixed spelling is deliberate: ProgIDs are found without regard to case. No surfaces are
  // passed, so these transforms are created but not connected.
  for (const char16_t* name : {u"Barn", u"wheel", u"PIXELATE", u"Slide"}) {
    EXPECT_EQ(rig.factory->CreateTransform(nullptr, 0, nullptr, 0, nullptr, nullptr, ClassOf(name), IID_IDXTransform,
                                           t.PutVoid()),
              S_OK);
    ComPtr<IDXEffect> effect;
    EXPECT_EQ(t->QueryInterface(IID_IDXEffect, effect.PutVoid()), S_OK);
    EXPECT_EQ(effect->put_Progress(0.5f), S_OK);
    EXPECT_EQ(effect->put_Progress(1.5f), E_INVALIDARG);
    // NaN needs its own check, because every ordered comparison with it is false: a test for
    // "below 0 or above 1" would let it through.
    EXPECT_EQ(effect->put_Progress(std::numeric_limits<float>::quiet_NaN()), E_INVALIDARG);
    EXPECT_EQ(t->Execute(nullptr, nullptr, nullptr), E_UNEXPECTED);  // not connected
  }
}

TEST(TransformFactory, ParametersFromTheBagAndByName) {
  Rig rig;
  CCoPropertyBag* raw = nullptr;
  ASSERT_EQ(CCoPropertyBag::CreateInstance(&raw), S_OK);
  ComPtr<IPropertyBag> bag(static_cast<IPropertyBag*>(raw));
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(u"horizontal");
  // The bag is filled before CreateTransform, which reads it. The variant is cleared straight
  // after, so the bag has to hold a value of its own.
  bag->Write(u"orientation", &v);
  VariantClear(&v);
  ComPtr<IDXSurface> a = rig.Surface(8, 4, 0xFF000000u), b = rig.Surface(8, 4, 0xFFFFFFFFu),
                     out = rig.Surface(8, 4, 0u);
  // The order matters: the first input is the picture at progress 0, the second the one at
  // progress 1.
  IUnknown* in[] = {a.Get(), b.Get()};
  IUnknown* o[] = {out.Get()};
  ComPtr<IDXTransform> t;
  ASSERT_EQ(
      rig.factory->CreateTransform(in, 2, o, 1, bag.Get(), nullptr, ClassOf(u"Barn"), IID_IDXTransform, t.PutVoid()),
      S_OK);
  ComPtr<IDXEffect> effect;
  ASSERT_EQ(t->QueryInterface(IID_IDXEffect, effect.PutVoid()), S_OK);
  // Half way opens half of the four rows, the middle two.
  effect->put_Progress(0.5f);
  ASSERT_EQ(t->Execute(nullptr, nullptr, nullptr), S_OK);
  // Horizontal doors opening out: the middle two rows of four show B.
  std::vector<uint32_t> px = Rig::Pixels(out.Get());
  // In a picture 8 wide, index 0 is in row 0, 8 starts row 1, 16 + 7 ends row 2 and 24 starts row
  // 3.
  EXPECT_EQ(px[0], 0xFF000000u);
  EXPECT_EQ(px[8], 0xFFFFFFFFu);
  EXPECT_EQ(px[16 + 7], 0xFFFFFFFFu);
  EXPECT_EQ(px[24], 0xFF000000u);
  // By name: "Orientation" is found without regard to case; unknown names are not.
  ComPtr<IDispatch> d;
  ASSERT_EQ(t->QueryInterface(IID_IDispatch, d.PutVoid()), S_OK);
  // The names live in strings of their own because LPOLESTR points to writable characters.
  std::u16string name = u"Orientation", other = u"colour";
  LPOLESTR names[] = {name.data()};
  DISPID id = 0;
  ASSERT_EQ(d->GetIDsOfNames(GUID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id), S_OK);
  names[0] = other.data();
  DISPID unknown = 0;
  EXPECT_EQ(d->GetIDsOfNames(GUID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &unknown), DISP_E_UNKNOWNNAME);
  // The variable started at 0, so the failing call wrote DISPID_UNKNOWN itself.
  EXPECT_EQ(unknown, DISPID_UNKNOWN);
  VARIANT arg;
  VariantInit(&arg);
  arg.vt = VT_BSTR;
  arg.bstrVal = SysAllocString(u"vertical");
  // Automation marks the new value of a property put with this named argument. The calls below
  // leave out one requirement at a time before the complete one succeeds.
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params{&arg, &put, 1, 1};
  EXPECT_EQ(d->Invoke(id, GUID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
  // Id 99 belongs to no parameter; everything else in the call is right.
  EXPECT_EQ(d->Invoke(99, GUID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
  // The same value without its name is not taken as a property put.
  DISPPARAMS unnamed{&arg, nullptr, 1, 0};
  EXPECT_EQ(d->Invoke(id, GUID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYPUT, &unnamed, nullptr, nullptr, nullptr),
            DISP_E_PARAMNOTOPTIONAL);
  EXPECT_EQ(d->Invoke(id, GUID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr),
            S_OK);
  // VariantClear also resets the type, so it is set again for the next string. params still points
  // at arg and needs no change.
  VariantClear(&arg);
  arg.vt = VT_BSTR;
  arg.bstrVal = SysAllocString(u"diagonal");
  // The right type with a word the parameter does not know. The earlier "vertical" stays in force,
  // as the next picture shows.
  EXPECT_EQ(d->Invoke(id, GUID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr),
            E_INVALIDARG);
  VariantClear(&arg);
  // The transform is neither connected nor given its progress again: a changed parameter takes
  // effect at the next Execute.
  ASSERT_EQ(t->Execute(nullptr, nullptr, nullptr), S_OK);
  px = Rig::Pixels(out.Get());
  // Vertical now: the middle four columns.
  EXPECT_EQ(px[0], 0xFF000000u);
  // Half of eight columns is four, so B fills columns 2 to 5 and A keeps 0, 1, 6 and 7.
  EXPECT_EQ(px[2], 0xFFFFFFFFu);
  EXPECT_EQ(px[5], 0xFFFFFFFFu);
  EXPECT_EQ(px[6], 0xFF000000u);
  // Executions never write past a row's pixels.
  for (const auto& s : ddraw_test::Snapshot().surfaces) EXPECT_TRUE(s.guardsIntact);
  // The counts cover the transforms' own locks as well as those of Fill and Pixels, so a lock left
  // open on either side shows here.
  EXPECT_EQ(ddraw_test::Snapshot().locks, ddraw_test::Snapshot().unlocks);
}

// Every name of the transition table, by its ProgID, with parameters from
// the bag: created, connected and drawn half way. Each gives a picture that
// is neither input, and a parameter it has changes that picture.
TEST(TransformFactory, EveryNamedTransformIsCreatedAndDrawn) {
  Rig rig;
  struct Case {
    const char16_t* name;
    const char16_t* param;  // a parameter and a value it takes (null: none)
    const char16_t* value;
  } cases[] = {
      {u"barn", u"orientation", u"horizontal"},
      {u"blinds", u"direction", u"right"},
      {u"inset", nullptr, nullptr},
      {u"gradientwipe", u"gradientsize", u"0.75"},
      {u"radialwipe", u"wipestyle", u"wedge"},
      {u"slide", nullptr, nullptr},
      {u"spiral", u"gridsizex", u"3"},
      {u"stretch", u"stretchstyle", u"push"},
      {u"zigzag", u"gridsizey", u"3"},
      {u"pixelate", nullptr, nullptr},
      {u"randombars", u"orientation", u"vertical"},
      {u"strips", u"motion", u"leftup"},
      {u"wheel", u"spokes", u"2"},
  };
  for (const Case& c : cases) {
    // The names are plain ASCII, so copying each char16_t into a char keeps them readable in a
    // failure message.
    SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    // Builds bag, surfaces and transform anew for each picture, so the two drawings differ in
    // nothing but the parameter. It returns a value and so cannot use ASSERT; the size check on
    // the result catches an empty one.
    auto draw = [&](bool withParam) {
      CCoPropertyBag* raw = nullptr;
      EXPECT_EQ(CCoPropertyBag::CreateInstance(&raw), S_OK);
      ComPtr<IPropertyBag> bag(static_cast<IPropertyBag*>(raw));
      if (withParam && c.param) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        // Numbers such as "3" and "0.75" are handed over as strings too, and the transform has to
        // convert them.
        v.bstrVal = SysAllocString(c.value);
        bag->Write(c.param, &v);
        VariantClear(&v);
      }
      // The output starts in a colour that neither input has. If none of it is left afterwards,
      // the transform wrote each of the 24 x 12 pixels.
      ComPtr<IDXSurface> a = rig.Surface(24, 12, 0xFF000000u), b = rig.Surface(24, 12, 0xFFFFFFFFu),
                         out = rig.Surface(24, 12, 0x11111111u);
      IUnknown* in[] = {a.Get(), b.Get()};
      IUnknown* o[] = {out.Get()};
      ComPtr<IDXTransform> t;
      EXPECT_EQ(
          rig.factory->CreateTransform(in, 2, o, 1, bag.Get(), nullptr, ClassOf(c.name), IID_IDXTransform, t.PutVoid()),
          S_OK);
      if (!t) return std::vector<uint32_t>{};
      ComPtr<IDXEffect> effect;
      EXPECT_EQ(t->QueryInterface(IID_IDXEffect, effect.PutVoid()), S_OK);
      effect->put_Progress(0.5f);
      EXPECT_EQ(t->Execute(nullptr, nullptr, nullptr), S_OK);
      return Rig::Pixels(out.Get());
    };
    // Drawn with an empty bag, so the parameters have their defaults.
    const std::vector<uint32_t> plain = draw(false);
    ASSERT_EQ(plain.size(), 24u * 12);
    // Pixelate's squares of one colour are that colour: it is drawn, not told apart.
    if (std::u16string_view(c.name) != u"pixelate") {
      EXPECT_NE(plain, std::vector<uint32_t>(plain.size(), 0xFF000000u));
      EXPECT_NE(plain, std::vector<uint32_t>(plain.size(), 0xFFFFFFFFu));
    }
    EXPECT_EQ(std::count(plain.begin(), plain.end(), 0x11111111u), 0);
    if (c.param) {
      // Each value in the table has to differ visibly from the default at this size and progress.
      // A value equal to the default would fail here.
      EXPECT_NE(draw(true), plain);
    }
  }
}

// Bounds draw only their part, where they lie or at the placement; the
// rest of the output keeps what it had.
TEST(TransformFactory, ExecuteWithBoundsAndPlacement) {
  Rig rig;
  ComPtr<IDXSurface> a = rig.Surface(8, 4, 0xFF000000u), b = rig.Surface(8, 4, 0xFFFFFFFFu),
                     out = rig.Surface(8, 4, 0x22222222u);
  IUnknown* in[] = {a.Get(), b.Get()};
  IUnknown* o[] = {out.Get()};
  ComPtr<IDXTransform> t;
  // No bag at all is accepted as well; the parameters then keep their defaults.
  ASSERT_EQ(
      rig.factory->CreateTransform(in, 2, o, 1, nullptr, nullptr, ClassOf(u"Inset"), IID_IDXTransform, t.PutVoid()),
      S_OK);
  ComPtr<IDXEffect> effect;
  ASSERT_EQ(t->QueryInterface(IID_IDXEffect, effect.PutVoid()), S_OK);
  effect->put_Progress(0.5f);  // B in the 4 x 2 corner at the top left
  // The full picture at half way, computed apart from the transform: B covers half the width and
  // half the height, the rest is A.
  auto picture = [](int32_t x, int32_t y) { return x < 4 && y < 2 ? 0xFFFFFFFFu : 0xFF000000u; };
  struct Case {
    DXBNDS bounds;
    bool placed;
    DXVEC at;
  } cases[] = {
      {{2, 1, 6, 3}, false, {0, 0}},    // where it lies
      {{0, 0, 4, 2}, true, {5, 2}},     // moved, clipped by the output's edge
      {{-3, -1, 2, 9}, false, {0, 0}},  // clipped to the picture
      {{3, 3, 3, 3}, false, {0, 0}},    // empty
  };
  // A request id that is not null must not stop the drawing; the last call of this test passes
  // null.
  GUID request{0x1, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}};
  for (const Case& c : cases) {
    // Without a new fill, pixels drawn by the previous case would pass for untouched output. The
    // temporary pointer lives to the end of the whole statement, so the surface stays valid while
    // Fill uses it.
    Rig::Fill(
        [&] {
          ComPtr<IDirectDrawSurface> s;
          out->GetDirectDrawSurface(IID_IDirectDrawSurface, s.PutVoid());
          return s;
        }()
            .Get(),
        0x22222222u);
    ASSERT_EQ(t->Execute(&request, &c.bounds, c.placed ? &c.at : nullptr), S_OK);
    const std::vector<uint32_t> px = Rig::Pixels(out.Get());
    // The shift is measured from the bounds' own corner before clipping. Bounds at (0, 0) placed
    // at (5, 2) give dx = 5 and dy = 2.
    const int32_t dx = c.placed ? c.at.x - c.bounds.left : 0, dy = c.placed ? c.at.y - c.bounds.top : 0;
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 8; ++x) {
        // The output pixel's source in the picture, drawn when inside both the bounds and the picture.
        const int32_t sx = x - dx, sy = y - dy;
        // With that shift, output (5, 2) comes from (0, 0) and is B, while (4, 2) would come from
        // x = -1 and stays as it was. Source column 3 would land at x = 8, past the edge. For the
        // bounds from -3 to 2, columns 0 and 1 are drawn.
        const bool drawn = sx >= std::max(c.bounds.left, 0) && sx < std::min(c.bounds.right, 8) &&
                           sy >= std::max(c.bounds.top, 0) && sy < std::min(c.bounds.bottom, 4);
        EXPECT_EQ(px[static_cast<size_t>(y) * 8 + x], drawn ? picture(sx, sy) : 0x22222222u)
            << c.bounds.left << "," << c.bounds.top << " at " << x << "," << y;
      }
  }
  // The right edge, 2, lies left of the left edge, 4. That is an error, unlike the empty bounds
  // above, which succeed and draw nothing.
  DXBNDS inverted{4, 0, 2, 2};
  EXPECT_EQ(t->Execute(nullptr, &inverted, nullptr), E_INVALIDARG);
  for (const auto& s : ddraw_test::Snapshot().surfaces) EXPECT_TRUE(s.guardsIntact);
}

TEST(TransformFactory, InputsOfAnotherSizeAndBadConnections) {
  Rig rig;
  ComPtr<IDXSurface> a = rig.Surface(4, 2, 0xFF0000FFu), b = rig.Surface(2, 1, 0xFF00FF00u),
                     out = rig.Surface(4, 2, 7u);
  ComPtr<IDXTransform> t;
  // Created without surfaces, so that Setup can be tried by itself.
  ASSERT_EQ(rig.factory->CreateTransform(nullptr, 0, nullptr, 0, nullptr, nullptr, ClassOf(u"Slide"), IID_IDXTransform,
                                         t.PutVoid()),
            S_OK);
  IUnknown* in[] = {a.Get(), b.Get()};
  IUnknown* o[] = {out.Get()};
  // The transform needs both inputs; one is not enough.
  EXPECT_EQ(t->Setup(in, 1, o, 1, 0), E_INVALIDARG);
  // The last argument is the flags, and a value other than 0 is refused here.
  EXPECT_EQ(t->Setup(in, 2, o, 1, 1), E_INVALIDARG);
  // The factory is a real COM object but no surface, so the refusal has to come from asking it for
  // the interface.
  IUnknown* notSurfaces[] = {rig.factory.Get(), b.Get()};
  EXPECT_EQ(t->Setup(notSurfaces, 2, o, 1, 0), E_INVALIDARG);
  ASSERT_EQ(t->Setup(in, 2, o, 1, 0), S_OK);
  ComPtr<IDXEffect> effect;
  ASSERT_EQ(t->QueryInterface(IID_IDXEffect, effect.PutVoid()), S_OK);
  // At 1 the slide is complete and the output is B alone.
  effect->put_Progress(1.0f);
  ASSERT_EQ(t->Execute(nullptr, nullptr, nullptr), S_OK);
  // The smaller input counts as transparent black outside its pixels.
  const std::vector<uint32_t> px = Rig::Pixels(out.Get());
  // B is 2 x 1 and covers indices 0 and 1. Index 2 is past its width and 4 is in the second row.
  // The output began as 7, so the zeros were drawn and not left over.
  EXPECT_EQ(px[0], 0xFF00FF00u);
  EXPECT_EQ(px[1], 0xFF00FF00u);
  EXPECT_EQ(px[2], 0u);
  EXPECT_EQ(px[4], 0u);
  // The output may be one of the inputs.
  IUnknown* self[] = {a.Get(), out.Get()};
  ASSERT_EQ(t->Setup(self, 2, o, 1, 0), S_OK);
  effect->put_Progress(0.0f);
  ASSERT_EQ(t->Execute(nullptr, nullptr, nullptr), S_OK);
  // At progress 0 the picture is A. This pixel held B's green before, so the value shows that the
  // drawing took place.
  EXPECT_EQ(Rig::Pixels(out.Get())[0], 0xFF0000FFu);
  // Setup without surfaces disconnects the transform and succeeds; Execute then fails as it does
  // before a first Setup.
  EXPECT_EQ(t->Setup(nullptr, 0, nullptr, 0, 0), S_OK);
  EXPECT_EQ(t->Execute(nullptr, nullptr, nullptr), E_UNEXPECTED);
}

TEST(InProcessProgId, AnsweredBeforeTheRegistryAndRevoked) {
  const CLSID mine = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};
  CLSID found = GUID_NULL;
  // The name must be unknown at first, or the lookup after the registration would prove nothing.
  EXPECT_EQ(CLSIDFromProgID(u"Zt.Test.InProcess", &found), CO_E_CLASSSTRING);
  EXPECT_EQ(RegisterInProcessProgID(u"", mine), E_INVALIDARG);
  ASSERT_EQ(RegisterInProcessProgID(u"Zt.Test.InProcess", mine), S_OK);
  // Registered in one spelling, found in another and revoked in a third: case is ignored
  // throughout.
  EXPECT_EQ(CLSIDFromProgID(u"zt.test.INPROCESS", &found), S_OK);
  EXPECT_EQ(found, mine);
  EXPECT_EQ(RevokeInProcessProgID(u"ZT.TEST.INPROCESS"), S_OK);
  // Revoking a name that is already gone gives S_FALSE, which is still a success code, so
  // SUCCEEDED cannot tell the two apart.
  EXPECT_EQ(RevokeInProcessProgID(u"Zt.Test.InProcess"), S_FALSE);
  // The lookup fails as it did at the start, so the test leaves no registration behind.
  EXPECT_EQ(CLSIDFromProgID(u"Zt.Test.InProcess", &found), CO_E_CLASSSTRING);
}

}  // namespace
