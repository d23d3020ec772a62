// The transform factory: its class and service, surfaces over DirectDraw
// surfaces, creation of registered transforms only, parameters from the bag
// and by name, and executions that read and write through the locked pitch.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <cstring>

#include "core/props/property_bag.h"
#include "platform/com/prog_id.h"
#include "platform/ddraw/ddraw.h"
#include "platform/ddraw/ddraw_testing.h"
#include "platform/dxtrans/dxtrans.h"

namespace {

// Common setup for the transform tests: the registered transforms, the factory, its surface
// service and a DirectDraw object. It uses EXPECT because gtest's ASSERT macros return from the
// function and cannot be used in a constructor; a test that needs the pointers must check them
// itself.
struct Rig {
  Rig() {
    RegisterImageTransforms();
    EXPECT_EQ(CoCreateInstance(CLSID_DXTransformFactory, nullptr, CLSCTX_ALL, IID_IDXTransformFactory,
                               factory.PutVoid()),
              S_OK);
    // The surface factory is reached through the transform factory, so the factory must exist
    // first.
    EXPECT_EQ(factory->QueryService(IID_IDXSurfaceFactory, IID_IDXSurfaceFactory, surfaces.PutVoid()), S_OK);
    EXPECT_EQ(DirectDrawCreate(nullptr, dd.Put(), nullptr), DD_OK);
    // The cooperative level is set before any surface is created, as DirectDraw requires.
    EXPECT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
  }
  // Makes a system memory surface of w by h pixels, fills it with one 32-bit value and returns it
  // wrapped as an IDXSurface. The local DirectDraw pointer is released on return, so the wrapper
  // has to keep the surface alive by itself.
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
  // Writes through the locked memory and steps rows by lPitch, which counts bytes and may be
  // larger than the width times four. The cast to a pixel pointer therefore comes after the row
  // offset is added.
  static void Fill(IDirectDrawSurface* s, uint32_t fill) {
    DDSURFACEDESC l{};
    l.dwSize = sizeof(l);
    ASSERT_EQ(s->Lock(nullptr, &l, DDLOCK_WAIT, nullptr), DD_OK);
    for (DWORD y = 0; y < l.dwHeight; ++y)
      for (DWORD x = 0; x < l.dwWidth; ++x)
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(l.lpSurface) + y * l.lPitch)[x] = fill;
    s->Unlock(nullptr);
  }
  // Copies the pixels out row by row without the pitch padding, so pixel (x, y) is at index y *
  // width + x. The surface is unlocked before returning, which lets a later Execute lock it again.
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

// Looks up a transform's class by its short name with the common ProgID prefix in front. The names
// must be registered first, which Rig's constructor does.
CLSID ClassOf(const char16_t* name) {
  CLSID c = GUID_NULL;
  EXPECT_EQ(CLSIDFromProgID((std::u16string(kTransformProgIdPrefix) + name).c_str(), &c), S_OK) << "ProgID";
  return c;
}

TEST(TransformFactory, ServiceAndSurfaces) {
  Rig rig;
  ASSERT_TRUE(rig.factory && rig.surfaces && rig.dd);
  ComPtr<IUnknown> none;
  // The factory only hands out services it knows; a transform's interface ID is not one of them.
  EXPECT_EQ(rig.factory->QueryService(IID_IDXTransform, IID_IUnknown, none.PutVoid()), E_NOINTERFACE);
  ComPtr<IServiceProvider> provider;
  EXPECT_EQ(rig.factory->QueryInterface(IID_IServiceProvider, provider.PutVoid()), S_OK);
  ComPtr<IDXSurface> dx;
  EXPECT_EQ(rig.surfaces->CreateFromDDSurface(nullptr, nullptr, 0, nullptr, IID_IDXSurface, dx.PutVoid()),
            E_INVALIDARG);
  // Something that is no DirectDraw surface.
  EXPECT_EQ(rig.surfaces->CreateFromDDSurface(rig.factory.Get(), nullptr, 0, nullptr, IID_IDXSurface, dx.PutVoid()),
            E_INVALIDARG);
  ComPtr<IDXSurface> s = rig.Surface(3, 2, 0xFF112233u);
  ASSERT_TRUE(s);
  // Reading back 3 * 2 = 6 equal pixels shows that the wrapper leads to the same DirectDraw
  // surface that was filled.
  EXPECT_EQ(Rig::Pixels(s.Get()), std::vector<uint32_t>(6, 0xFF112233u));
}

TEST(TransformFactory, CreatesOnlyRegisteredTransforms) {
  Rig rig;
  ComPtr<IDXTransform> t;
  EXPECT_EQ(rig.factory->CreateTransform(nullptr, 0, nullptr, 0, nullptr, nullptr, GUID_NULL, IID_IDXTransform,
                                         t.PutVoid()),
            REGDB_E_CLASSNOTREG);
  // A class of the table that is not a transform is refused too.
  EXPECT_EQ(rig.factory->CreateTransform(nullptr, 0, nullptr, 0, nullptr, nullptr, CLSID_DXTransformFactory,
                                         IID_IDXTransform, t.PutVoid()),
            REGDB_E_CLASSNOTREG);
  EXPECT_FALSE(t);
  // The names differ in case on purpose, since the ProgID lookup ignores it.
  for (const char16_t* name : {u"Barn", u"wheel", u"PIXELATE", u"Slide"}) {
    EXPECT_EQ(rig.factory->CreateTransform(nullptr, 0, nullptr, 0, nullptr, nullptr, ClassOf(name), IID_IDXTransform,
                                           t.PutVoid()),
              S_OK);
    ComPtr<IDXEffect> effect;
    EXPECT_EQ(t->QueryInterface(IID_IDXEffect, effect.PutVoid()), S_OK);
    EXPECT_EQ(effect->put_Progress(0.5f), S_OK);
    EXPECT_EQ(effect->put_Progress(1.5f), E_INVALIDARG);
    // NaN compares false with everything, so a check written as "below 0 or above 1" would let it
    // through.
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
  bag->Write(u"orientation", &v);
  // The bag must hold its own copy of the text, because this frees ours before the transform reads
  // the bag.
  VariantClear(&v);
  ComPtr<IDXSurface> a = rig.Surface(8, 4, 0xFF000000u), b = rig.Surface(8, 4, 0xFFFFFFFFu),
                     out = rig.Surface(8, 4, 0u);
  // Input order matters: the black surface is A, shown at progress 0, and the white one is B,
  // shown at progress 1.
  IUnknown* in[] = {a.Get(), b.Get()};
  IUnknown* o[] = {out.Get()};
  ComPtr<IDXTransform> t;
  ASSERT_EQ(rig.factory->CreateTransform(in, 2, o, 1, bag.Get(), nullptr, ClassOf(u"Barn"), IID_IDXTransform,
                                         t.PutVoid()),
            S_OK);
  ComPtr<IDXEffect> effect;
  ASSERT_EQ(t->QueryInterface(IID_IDXEffect, effect.PutVoid()), S_OK);
  effect->put_Progress(0.5f);
  ASSERT_EQ(t->Execute(nullptr, nullptr, nullptr), S_OK);
  // Horizontal doors opening out: the middle two rows of four show B.
  std::vector<uint32_t> px = Rig::Pixels(out.Get());
  // Rows are 8 pixels wide, so index 0 is row 0, 8 is row 1, 16 + 7 is the end of row 2 and 24 is
  // row 3. At progress 0.5 half of the four rows, rows 1 and 2, are open.
  EXPECT_EQ(px[0], 0xFF000000u);
  EXPECT_EQ(px[8], 0xFFFFFFFFu);
  EXPECT_EQ(px[16 + 7], 0xFFFFFFFFu);
  EXPECT_EQ(px[24], 0xFF000000u);
  // By name: "Orientation" is found without regard to case; unknown names are not.
  ComPtr<IDispatch> d;
  ASSERT_EQ(t->QueryInterface(IID_IDispatch, d.PutVoid()), S_OK);
  std::u16string name = u"Orientation", other = u"colour";
  LPOLESTR names[] = {name.data()};
  DISPID id = 0;
  ASSERT_EQ(d->GetIDsOfNames(GUID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id), S_OK);
  names[0] = other.data();
  DISPID unknown = 0;
  EXPECT_EQ(d->GetIDsOfNames(GUID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &unknown), DISP_E_UNKNOWNNAME);
  // A failed lookup must overwrite the 0 set above with DISPID_UNKNOWN.
  EXPECT_EQ(unknown, DISPID_UNKNOWN);
  VARIANT arg;
  VariantInit(&arg);
  arg.vt = VT_BSTR;
  arg.bstrVal = SysAllocString(u"vertical");
  // A property put passes its value as an argument named DISPID_PROPERTYPUT. The calls below break
  // one condition at a time: the wrong call kind, an unknown id, then the missing argument name.
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params{&arg, &put, 1, 1};
  EXPECT_EQ(d->Invoke(id, GUID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(d->Invoke(99, GUID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
  DISPPARAMS unnamed{&arg, nullptr, 1, 0};
  EXPECT_EQ(d->Invoke(id, GUID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYPUT, &unnamed, nullptr, nullptr, nullptr),
            DISP_E_PARAMNOTOPTIONAL);
  EXPECT_EQ(d->Invoke(id, GUID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr),
            S_OK);
  VariantClear(&arg);
  arg.vt = VT_BSTR;
  // params points at arg, so refilling arg changes the value that the next Invoke passes.
  arg.bstrVal = SysAllocString(u"diagonal");
  EXPECT_EQ(d->Invoke(id, GUID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr),
            E_INVALIDARG);
  VariantClear(&arg);
  // The refused "diagonal" must leave the earlier "vertical" in force, which this second run
  // shows.
  ASSERT_EQ(t->Execute(nullptr, nullptr, nullptr), S_OK);
  px = Rig::Pixels(out.Get());
  // Vertical now: the middle four columns.
  EXPECT_EQ(px[0], 0xFF000000u);
  // Half of the 8 columns are open, so columns 2 to 5 show B while 0, 1, 6 and 7 still show A.
  EXPECT_EQ(px[2], 0xFFFFFFFFu);
  EXPECT_EQ(px[5], 0xFFFFFFFFu);
  EXPECT_EQ(px[6], 0xFF000000u);
  // Executions never write past a row's pixels.
  for (const auto& s : ddraw_test::Snapshot().surfaces) EXPECT_TRUE(s.guardsIntact);
  // Equal counts mean that no execution or helper has left a surface locked.
  EXPECT_EQ(ddraw_test::Snapshot().locks, ddraw_test::Snapshot().unlocks);
}

TEST(TransformFactory, InputsOfAnotherSizeAndBadConnections) {
  Rig rig;
  ComPtr<IDXSurface> a = rig.Surface(4, 2, 0xFF0000FFu), b = rig.Surface(2, 1, 0xFF00FF00u),
                     out = rig.Surface(4, 2, 7u);
  ComPtr<IDXTransform> t;
  ASSERT_EQ(rig.factory->CreateTransform(nullptr, 0, nullptr, 0, nullptr, nullptr, ClassOf(u"Slide"),
                                         IID_IDXTransform, t.PutVoid()),
            S_OK);
  IUnknown* in[] = {a.Get(), b.Get()};
  IUnknown* o[] = {out.Get()};
  // Setup wants two inputs, one output and zero flags; the calls here break the input count, the
  // flags and the kind of object in turn.
  EXPECT_EQ(t->Setup(in, 1, o, 1, 0), E_INVALIDARG);
  EXPECT_EQ(t->Setup(in, 2, o, 1, 1), E_INVALIDARG);
  IUnknown* notSurfaces[] = {rig.factory.Get(), b.Get()};
  EXPECT_EQ(t->Setup(notSurfaces, 2, o, 1, 0), E_INVALIDARG);
  ASSERT_EQ(t->Setup(in, 2, o, 1, 0), S_OK);
  ComPtr<IDXEffect> effect;
  ASSERT_EQ(t->QueryInterface(IID_IDXEffect, effect.PutVoid()), S_OK);
  effect->put_Progress(1.0f);
  ASSERT_EQ(t->Execute(nullptr, nullptr, nullptr), S_OK);
  // The smaller input counts as transparent black outside its pixels.
  const std::vector<uint32_t> px = Rig::Pixels(out.Get());
  // At progress 1 only B shows. It is 2 by 1, so it covers indexes 0 and 1 of the 4-wide output;
  // index 2 lies to its right and index 4 starts the row below it.
  EXPECT_EQ(px[0], 0xFF00FF00u);
  EXPECT_EQ(px[1], 0xFF00FF00u);
  EXPECT_EQ(px[2], 0u);
  EXPECT_EQ(px[4], 0u);
  // The output may be one of the inputs.
  IUnknown* self[] = {a.Get(), out.Get()};
  ASSERT_EQ(t->Setup(self, 2, o, 1, 0), S_OK);
  // At progress 0 the result is A alone, although the output surface is also connected as B.
  effect->put_Progress(0.0f);
  ASSERT_EQ(t->Execute(nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(Rig::Pixels(out.Get())[0], 0xFF0000FFu);
  // Setup with no surfaces is allowed and disconnects the transform, so the next Execute fails as
  // it does before any Setup.
  EXPECT_EQ(t->Setup(nullptr, 0, nullptr, 0, 0), S_OK);
  EXPECT_EQ(t->Execute(nullptr, nullptr, nullptr), E_UNEXPECTED);
}

// Follows one name from unknown to registered, found and revoked. Lookup and revocation ignore
// case, a second revoke reports S_FALSE, and the name is unknown again at the end, so nothing
// stays registered for other tests.
TEST(InProcessProgId, AnsweredBeforeTheRegistryAndRevoked) {
  const CLSID mine = {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}};
  CLSID found = GUID_NULL;
  EXPECT_EQ(CLSIDFromProgID(u"Zt.Test.InProcess", &found), CO_E_CLASSSTRING);
  EXPECT_EQ(RegisterInProcessProgID(u"", mine), E_INVALIDARG);
  ASSERT_EQ(RegisterInProcessProgID(u"Zt.Test.InProcess", mine), S_OK);
  EXPECT_EQ(CLSIDFromProgID(u"zt.test.INPROCESS", &found), S_OK);
  EXPECT_EQ(found, mine);
  EXPECT_EQ(RevokeInProcessProgID(u"ZT.TEST.INPROCESS"), S_OK);
  EXPECT_EQ(RevokeInProcessProgID(u"Zt.Test.InProcess"), S_FALSE);
  EXPECT_EQ(CLSIDFromProgID(u"Zt.Test.InProcess", &found), CO_E_CLASSSTRING);
}

}  // namespace
