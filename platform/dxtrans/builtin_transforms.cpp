// Barn, Wheel, Pixelate and Slide as classes of the transform factory.
#include "platform/dxtrans/builtin_transforms.h"

#include "platform/com/static_class_factory.h"
#include "platform/dxtrans/software_transform.h"

namespace dxtrans {

namespace {

// The ids listed by Params are the ones PutParam tests, so the two must change together.
class BarnTransform : public SoftwareTransform {
 protected:
  std::vector<TransformParam> Params() const override { return {{u"orientation", 1}, {u"motion", 2}}; }
  HRESULT PutParam(DISPID id, const VARIANT& value) override {
    int32_t choice = 0;
    // choice is the place of the matched word in the list, so the order of the words matters. It
    // is a local: a refused value leaves m_params as it was, and any failure ends as E_INVALIDARG
    // below.
    if (id == 1 && SUCCEEDED(ChoiceOf(value, {u"vertical", u"horizontal"}, &choice))) {
      m_params.vertical = choice == 0;
      return S_OK;
    }
    if (id == 2 && SUCCEEDED(ChoiceOf(value, {u"out", u"in"}, &choice))) {
      m_params.out = choice == 0;
      return S_OK;
    }
    return E_INVALIDARG;
  }
  void Render(float p, const ArgbPicture& a, const ArgbPicture& b, const ArgbPicture& out) override {
    RenderBarn(m_params, p, a, b, out);
  }

 private:
  BarnParams m_params;
};

// PutParam only stores the number of spokes; the next Render notices the change and rebuilds the
// order.
class WheelTransform : public SoftwareTransform {
 protected:
  std::vector<TransformParam> Params() const override { return {{u"spokes", 1}}; }
  HRESULT PutParam(DISPID id, const VARIANT& value) override {
    return id == 1 ? IntOf(value, 1, 360, &m_spokes) : E_INVALIDARG;
  }
  void Render(float p, const ArgbPicture& a, const ArgbPicture& b, const ArgbPicture& out) override {
    // The order depends only on the spokes and the output size, so it is kept between calls. Going
    // from 4 to 8 spokes at one size rebuilds it once, and later frames reuse it.
    if (m_order.spokes != m_spokes || m_order.width != out.width || m_order.height != out.height)
      m_order = MakeWheelOrder(m_spokes, out.width, out.height);
    RenderWheel(m_order, p, a, b, out);
  }

 private:
  int32_t m_spokes = 4;
  WheelOrder m_order;  // for the last size and spokes
};

// Takes one setting, given the bounds 1 and 256, and uses 50 until it is set.
class PixelateTransform : public SoftwareTransform {
 protected:
  std::vector<TransformParam> Params() const override { return {{u"maxsquare", 1}}; }
  HRESULT PutParam(DISPID id, const VARIANT& value) override {
    return id == 1 ? IntOf(value, 1, 256, &m_maxSquare) : E_INVALIDARG;
  }
  void Render(float p, const ArgbPicture& a, const ArgbPicture& b, const ArgbPicture& out) override {
    RenderPixelate(m_maxSquare, p, a, b, out);
  }

 private:
  int32_t m_maxSquare = 50;
};

// Has no settings, so Params is empty and any put is refused.
class SlideTransform : public SoftwareTransform {
 protected:
  std::vector<TransformParam> Params() const override { return {}; }
  HRESULT PutParam(DISPID, const VARIANT&) override { return E_INVALIDARG; }
  void Render(float p, const ArgbPicture& a, const ArgbPicture& b, const ArgbPicture& out) override {
    RenderSlide(p, a, b, out);
  }
};


}  // namespace

const std::vector<BuiltInTransform>& BuiltInTransforms() {
  // The list stores the addresses of these factories, so they are static like the list itself.
  // They are made on the first call, before the list, and so are destroyed after it. Each creation
  // through a factory makes a new transform object, so settings are not shared between instances.
  static StaticClassFactory<BarnTransform> barn;
  static StaticClassFactory<WheelTransform> wheel;
  static StaticClassFactory<PixelateTransform> pixelate;
  static StaticClassFactory<SlideTransform> slide;
  static const std::vector<BuiltInTransform> list = {
      {u"Barn", {0x7E1D0A01, 0x5C2B, 0x4A7E, {0x9B, 0x1F, 0x3D, 0x6C, 0x2A, 0x8E, 0x4F, 0x01}}, &barn},
      {u"Wheel", {0x7E1D0A02, 0x5C2B, 0x4A7E, {0x9B, 0x1F, 0x3D, 0x6C, 0x2A, 0x8E, 0x4F, 0x02}}, &wheel},
      {u"Pixelate", {0x7E1D0A03, 0x5C2B, 0x4A7E, {0x9B, 0x1F, 0x3D, 0x6C, 0x2A, 0x8E, 0x4F, 0x03}}, &pixelate},
      {u"Slide", {0x7E1D0A04, 0x5C2B, 0x4A7E, {0x9B, 0x1F, 0x3D, 0x6C, 0x2A, 0x8E, 0x4F, 0x04}}, &slide},
  };
  return list;
}

}  // namespace dxtrans
