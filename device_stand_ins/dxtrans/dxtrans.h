#pragma once
// Image transforms on DirectDraw surfaces, as the transitions use them: a
// transform factory (a class of the in-process table) that offers a surface
// factory as a service and creates transforms by class identifier with
// their parameters from a property bag; surfaces over DirectDraw surfaces;
// transforms connected to two inputs and one output, driven by a progress
// from 0 (the first input) to 1 (the second) and executed in software on
// 32-bit premultiplied ARGB.
#include "platform/com/class_table.h"
#include "platform/com/dispatch.h"
#include "platform/com/property_bag.h"
#include "platform/com/service_provider.h"

inline constexpr CLSID CLSID_DXTransformFactory = {
    0xD1FE6762, 0xFC48, 0x11D0, {0x88, 0x3A, 0x3C, 0x8B, 0x00, 0xC1, 0x00, 0x00}};
inline constexpr IID IID_IDXTransformFactory = {
    0x6A950B2B, 0xA971, 0x11D1, {0x81, 0xC8, 0x00, 0x00, 0xF8, 0x75, 0x57, 0xDB}};
// Also the service identifier of the surface factory.
inline constexpr IID IID_IDXSurfaceFactory = {
    0x144946F5, 0xC4D4, 0x11D1, {0x81, 0xD1, 0x00, 0x00, 0xF8, 0x75, 0x57, 0xDB}};
inline constexpr IID IID_IDXSurface = {0xB39FD73F, 0xE139, 0x11D1, {0x90, 0x65, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D}};
inline constexpr IID IID_IDXTransform = {0x30A5FB78, 0xE11F, 0x11D1, {0x90, 0x64, 0x00, 0xC0, 0x4F, 0xD9, 0x18, 0x9D}};
inline constexpr IID IID_IDXEffect = {0xE31FB81B, 0x1335, 0x11D1, {0x81, 0x89, 0x00, 0x00, 0xF8, 0x75, 0x57, 0xDB}};
inline constexpr IID IID_IPersistPropertyBag = {
    0x37D84F60, 0x42CB, 0x11CE, {0x81, 0x35, 0x00, 0xAA, 0x00, 0x4B, 0xB8, 0x51}};

// The ProgIDs of the built-in transforms are this prefix and their names.
inline constexpr const OLECHAR* kTransformProgIdPrefix = u"DXImageTransform.Microsoft.";

struct IDXSurface : IUnknown {
  // The DirectDraw surface the surface was made from, queried for riid.
  virtual HRESULT GetDirectDrawSurface(REFIID riid, void** ppv) = 0;

 protected:
  ~IDXSurface() = default;
};

struct IDXSurfaceFactory : IUnknown {
  // A surface over a DirectDraw surface: format null and flags 0 only; no aggregation.
  virtual HRESULT CreateFromDDSurface(IUnknown* ddSurface, const GUID* format, DWORD flags, IUnknown* outer,
                                      REFIID riid, void** ppv) = 0;

 protected:
  ~IDXSurfaceFactory() = default;
};

// The factory's service is the surface factory (IID_IDXSurfaceFactory).
struct IDXTransformFactory : IServiceProvider {
  // Creates a class registered as a transform (RegisterImageTransform;
  // REGDB_E_CLASSNOTREG for any other), loads its parameters from the bag
  // when one is given (a failed load fails the creation) and connects it
  // when inputs or outputs are given.
  virtual HRESULT CreateTransform(IUnknown* const* inputs, ULONG inputCount, IUnknown* const* outputs,
                                  ULONG outputCount, IPropertyBag* bag, IErrorLog* errorLog, REFCLSID clsid,
                                  REFIID riid, void** ppv) = 0;

 protected:
  ~IDXTransformFactory() = default;
};

// Bounds and placement of an execution; the transitions pass none. The
// part drawn: pixels [left, right) x [top, bottom) of the transform's
// picture, which has the output's size.
struct DXBNDS {
  int32_t left, top, right, bottom;
};
// Where the part's top-left pixel lands in the output.
struct DXVEC {
  int32_t x, y;
};

struct IDXTransform : IUnknown {
  // Two surface inputs and one surface output (none and none: disconnected); flags 0.
  virtual HRESULT Setup(IUnknown* const* inputs, ULONG inputCount, IUnknown* const* outputs, ULONG outputCount,
                        DWORD flags) = 0;
  // The output at the current progress; E_UNEXPECTED when not connected.
  // With bounds only that part is drawn (clipped to the picture; E_INVALIDARG
  // when inverted), at the placement when one is given (clipped to the
  // output), else where it lies; the rest of the output is left as it was.
  // A request identifier only names the execution.
  virtual HRESULT Execute(const GUID* requestId, const DXBNDS* clipBounds, const DXVEC* placement) = 0;

 protected:
  ~IDXTransform() = default;
};

struct IDXEffect : IDispatch {
  // 0 to 1; E_INVALIDARG outside (NaN included).
  virtual HRESULT put_Progress(float progress) = 0;

 protected:
  ~IDXEffect() = default;
};

struct IPersistPropertyBag : IUnknown {
  virtual HRESULT Load(IPropertyBag* bag, IErrorLog* errorLog) = 0;

 protected:
  ~IPersistPropertyBag() = default;
};

template <>
struct InterfaceId<IDXSurface> {
  static constexpr const IID& value = IID_IDXSurface;
};
template <>
struct InterfaceId<IDXSurfaceFactory> {
  static constexpr const IID& value = IID_IDXSurfaceFactory;
};
template <>
struct InterfaceId<IDXTransformFactory> {
  static constexpr const IID& value = IID_IDXTransformFactory;
};
template <>
struct InterfaceId<IDXTransform> {
  static constexpr const IID& value = IID_IDXTransform;
};
template <>
struct InterfaceId<IDXEffect> {
  static constexpr const IID& value = IID_IDXEffect;
};
template <>
struct InterfaceId<IPersistPropertyBag> {
  static constexpr const IID& value = IID_IPersistPropertyBag;
};

// A class the factory may create: its class object goes into the class
// table and its ProgID beside it. The cookie revokes all three.
HRESULT RegisterImageTransform(REFCLSID clsid, LPCOLESTR progId, IClassFactory* classObject, DWORD* cookie);
HRESULT RevokeImageTransform(DWORD cookie);

// The factory's class and the built-in transforms (Barn, Wheel, Pixelate,
// Slide, Blinds, Inset, GradientWipe, RadialWipe, Spiral, Stretch, Zigzag,
// RandomBars, Strips) under the prefix above (once; later calls do nothing).
void RegisterImageTransforms();
