// The software transforms as classes of the transform factory: Barn,
// Wheel, Pixelate, Slide, Blinds, Inset, GradientWipe, RadialWipe, Spiral,
// Stretch, Zigzag, RandomBars and Strips.
#include "device_stand_ins/dxtrans/builtin_transforms.h"

#include "platform/com/static_class_factory.h"
#include "device_stand_ins/dxtrans/software_transform.h"
#include "device_stand_ins/dxtrans/wipe_render.h"

namespace dxtrans {

namespace {

// Params pairs each parameter name with the id that PutParam tests, here 1 for orientation and 2
// for motion, so the two methods must change together. The same pairing holds in the other
// transforms that take parameters.
class BarnTransform : public SoftwareTransform {
 protected:
  std::vector<TransformParam> Params() const override { return {{u"orientation", 1}, {u"motion", 2}}; }
  HRESULT PutParam(DISPID id, const VARIANT& value) override {
    int32_t choice = 0;
    // ChoiceOf gives the position of the value in the list, so "vertical" yields 0 and sets the
    // flag, and "horizontal" yields 1 and clears it. A value that is not accepted falls through to
    // E_INVALIDARG with m_params unchanged.
    if (id == 1 && SUCCEEDED(ChoiceOf(value, {u"vertical", u"horizontal"}, &choice))) {
      m_params.vertical = choice == 0;
      return S_OK;
    }
    // The first word listed is again the one that sets the flag: "out" yields 0. Reordering the
    // list would swap the meaning.
    if (id == 2 && SUCCEEDED(ChoiceOf(value, {u"out", u"in"}, &choice))) {
      m_params.out = choice == 0;
      return S_OK;
    }
    return E_INVALIDARG;
  }
  void Render(float p, const ArgbPicture& a, const ArgbPicture& b, const ArgbPicture& out) override {
    // The settings are handed over on each call, so a parameter put between two renders shows from
    // the next one.
    RenderBarn(m_params, p, a, b, out);
  }

 private:
  BarnParams m_params;
};

class WheelTransform : public SoftwareTransform {
 protected:
  std::vector<TransformParam> Params() const override { return {{u"spokes", 1}}; }
  HRESULT PutParam(DISPID id, const VARIANT& value) override {
    // Writes straight into m_spokes, with 1 and 360 as the bounds, and returns IntOf's own result.
    // The cached order is not touched here; Render notices the changed number.
    return id == 1 ? IntOf(value, 1, 360, &m_spokes) : E_INVALIDARG;
  }
  void Render(float p, const ArgbPicture& a, const ArgbPicture& b, const ArgbPicture& out) override {
    // The order depends on the spokes and the output size but not on p, so successive frames of
    // one size share it. All three must be compared: an order made for another size would not fit
    // this picture. Changing from 4 spokes to 8, for example, rebuilds it once at the next render.
    if (m_order.spokes != m_spokes || m_order.width != out.width || m_order.height != out.height)
      m_order = MakeWheelOrder(m_spokes, out.width, out.height);
    RenderWheel(m_order, p, a, b, out);
  }

 private:
  int32_t m_spokes = 4;
  WheelOrder m_order;  // for the last size and spokes
};

class PixelateTransform : public SoftwareTransform {
 protected:
  std::vector<TransformParam> Params() const override { return {{u"maxsquare", 1}}; }
  HRESULT PutParam(DISPID id, const VARIANT& value) override {
    // The bounds are 1 and 256; until a value is put, 50 applies.
    return id == 1 ? IntOf(value, 1, 256, &m_maxSquare) : E_INVALIDARG;
  }
  void Render(float p, const ArgbPicture& a, const ArgbPicture& b, const ArgbPicture& out) override {
    RenderPixelate(m_maxSquare, p, a, b, out);
  }

 private:
  int32_t m_maxSquare = 50;
};

class SlideTransform : public SoftwareTransform {
 protected:
  std::vector<TransformParam> Params() const override { return {}; }
  // With no parameters listed, every id is refused.
  HRESULT PutParam(DISPID, const VARIANT&) override { return E_INVALIDARG; }
  void Render(float p, const ArgbPicture& a, const ArgbPicture& b, const ArgbPicture& out) override {
    RenderSlide(p, a, b, out);
  }
};

class BlindsTransform : public SoftwareTransform {
 protected:
  std::vector<TransformParam> Params() const override { return {{u"bands", 1}, {u"direction", 2}}; }
  HRESULT PutParam(DISPID id, const VARIANT& value) override {
    // Returned directly, so a bad band count reports IntOf's result, while a bad direction ends in
    // E_INVALIDARG below.
    if (id == 1) return IntOf(value, 1, 100, &m_params.bands);
    int32_t choice = 0;
    if (id == 2 && SUCCEEDED(ChoiceOf(value, {u"up", u"down", u"left", u"right"}, &choice))) {
      // The cast takes the list position as the enumerator's value: up 0, down 1, left 2, right 3.
      // The list and WipeDirection must therefore keep the same order.
      m_params.direction = static_cast<WipeDirection>(choice);
      return S_OK;
    }
    return E_INVALIDARG;
  }
  void Render(float p, const ArgbPicture& a, const ArgbPicture& b, const ArgbPicture& out) override {
    RenderBlinds(m_params, p, a, b, out);
  }

 private:
  BlindsParams m_params;
};

class InsetTransform : public SoftwareTransform {
 protected:
  std::vector<TransformParam> Params() const override { return {}; }
  HRESULT PutParam(DISPID, const VARIANT&) override { return E_INVALIDARG; }
  void Render(float p, const ArgbPicture& a, const ArgbPicture& b, const ArgbPicture& out) override {
    RenderInset(p, a, b, out);
  }
};

class GradientWipeTransform : public SoftwareTransform {
 protected:
  std::vector<TransformParam> Params() const override {
    return {{u"gradientsize", 1}, {u"wipestyle", 2}, {u"motion", 3}};
  }
  HRESULT PutParam(DISPID id, const VARIANT& value) override {
    // A fraction with bounds 0.0 and 1.0, stored directly in the parameters.
    if (id == 1) return DoubleOf(value, 0.0, 1.0, &m_params.gradientSize);
    // The style is put as a number, 0 or 1, and not as a word like the motion below.
    if (id == 2) return IntOf(value, 0, 1, &m_params.wipeStyle);
    int32_t choice = 0;
    if (id == 3 && SUCCEEDED(ChoiceOf(value, {u"forward", u"reverse"}, &choice))) {
      // "forward" is position 0 and "reverse" position 1, so only the second word sets the flag.
      m_params.reverse = choice == 1;
      return S_OK;
    }
    return E_INVALIDARG;
  }
  void Render(float p, const ArgbPicture& a, const ArgbPicture& b, const ArgbPicture& out) override {
    RenderGradientWipe(m_params, p, a, b, out);
  }

 private:
  GradientWipeParams m_params;
};

class RadialWipeTransform : public SoftwareTransform {
 protected:
  std::vector<TransformParam> Params() const override { return {{u"wipestyle", 1}}; }
  HRESULT PutParam(DISPID id, const VARIANT& value) override {
    int32_t choice = 0;
    if (id == 1 && SUCCEEDED(ChoiceOf(value, {u"clock", u"wedge", u"radial"}, &choice))) {
      // Relies on RadialStyle numbering its values as the list does: clock 0, wedge 1, radial 2.
      m_style = static_cast<RadialStyle>(choice);
      return S_OK;
    }
    return E_INVALIDARG;
  }
  void Render(float p, const ArgbPicture& a, const ArgbPicture& b, const ArgbPicture& out) override {
    RenderRadialWipe(m_style, p, a, b, out);
  }

 private:
  // Applies until a wipestyle is accepted; a refused value leaves the current style in place.
  RadialStyle m_style = RadialStyle::Clock;
};

// Spiral and Zigzag: a grid of cells shown in an order.
class GridTransform : public SoftwareTransform {
 protected:
  std::vector<TransformParam> Params() const override { return {{u"gridsizex", 1}, {u"gridsizey", 2}}; }
  // Shared by both grid transforms, which add only their Render. The two sizes are set
  // independently, each with the bounds 1 and 100, so a grid need not be square.
  HRESULT PutParam(DISPID id, const VARIANT& value) override {
    if (id == 1) return IntOf(value, 1, 100, &m_grid.gridX);
    if (id == 2) return IntOf(value, 1, 100, &m_grid.gridY);
    return E_INVALIDARG;
  }
  // Protected, not private, because the derived classes pass it to their own render functions.
  GridParams m_grid;
};

class SpiralTransform : public GridTransform {
 protected:
  // Differs from ZigzagTransform only in the function called; the grid and its parameters come
  // from the base.
  void Render(float p, const ArgbPicture& a, const ArgbPicture& b, const ArgbPicture& out) override {
    RenderSpiral(m_grid, p, a, b, out);
  }
};

class ZigzagTransform : public GridTransform {
 protected:
  void Render(float p, const ArgbPicture& a, const ArgbPicture& b, const ArgbPicture& out) override {
    RenderZigzag(m_grid, p, a, b, out);
  }
};

class StretchTransform : public SoftwareTransform {
 protected:
  std::vector<TransformParam> Params() const override { return {{u"stretchstyle", 1}}; }
  HRESULT PutParam(DISPID id, const VARIANT& value) override {
    int32_t choice = 0;
    if (id == 1 && SUCCEEDED(ChoiceOf(value, {u"hide", u"push", u"spin"}, &choice))) {
      // Needs StretchStyle to follow the list: hide 0, push 1, spin 2.
      m_style = static_cast<StretchStyle>(choice);
      return S_OK;
    }
    return E_INVALIDARG;
  }
  void Render(float p, const ArgbPicture& a, const ArgbPicture& b, const ArgbPicture& out) override {
    RenderStretch(m_style, p, a, b, out);
  }

 private:
  // The default is the last word of the list, not the first, so leaving the parameter out is not
  // the same as putting "hide".
  StretchStyle m_style = StretchStyle::Spin;
};

class RandomBarsTransform : public SoftwareTransform {
 protected:
  std::vector<TransformParam> Params() const override { return {{u"orientation", 1}}; }
  HRESULT PutParam(DISPID id, const VARIANT& value) override {
    int32_t choice = 0;
    if (id == 1 && SUCCEEDED(ChoiceOf(value, {u"horizontal", u"vertical"}, &choice))) {
      // Here "horizontal" comes first, the reverse of the Barn list, so position 1 means vertical.
      // Copying the Barn test, which compares with 0, would turn the bars the wrong way.
      m_vertical = choice == 1;
      return S_OK;
    }
    return E_INVALIDARG;
  }
  void Render(float p, const ArgbPicture& a, const ArgbPicture& b, const ArgbPicture& out) override {
    RenderRandomBars(m_vertical, p, a, b, out);
  }

 private:
  bool m_vertical = false;
};

class StripsTransform : public SoftwareTransform {
 protected:
  std::vector<TransformParam> Params() const override { return {{u"motion", 1}}; }
  HRESULT PutParam(DISPID id, const VARIANT& value) override {
    int32_t choice = 0;
    if (id == 1 && SUCCEEDED(ChoiceOf(value, {u"leftup", u"leftdown", u"rightup", u"rightdown"}, &choice))) {
      // StripsMotion must number its values in this order: leftup 0, leftdown 1, rightup 2,
      // rightdown 3.
      m_motion = static_cast<StripsMotion>(choice);
      return S_OK;
    }
    return E_INVALIDARG;
  }
  void Render(float p, const ArgbPicture& a, const ArgbPicture& b, const ArgbPicture& out) override {
    RenderStrips(m_motion, p, a, b, out);
  }

 private:
  // Matches the last word of the list, "rightdown", and holds until another motion is accepted.
  StripsMotion m_motion = StripsMotion::RightDown;
};

}  // namespace

// The factories and the list are function-local statics, built on the first call, which the
// language makes safe when several threads arrive together. Later calls return the same vector, so
// callers may keep the reference and the factory pointers while the process runs normally.
const std::vector<BuiltInTransform>& BuiltInTransforms() {
  static StaticClassFactory<BarnTransform> barn;
  static StaticClassFactory<WheelTransform> wheel;
  static StaticClassFactory<PixelateTransform> pixelate;
  static StaticClassFactory<SlideTransform> slide;
  static StaticClassFactory<BlindsTransform> blinds;
  static StaticClassFactory<InsetTransform> inset;
  static StaticClassFactory<GradientWipeTransform> gradientWipe;
  static StaticClassFactory<RadialWipeTransform> radialWipe;
  static StaticClassFactory<SpiralTransform> spiral;
  static StaticClassFactory<StretchTransform> stretch;
  static StaticClassFactory<ZigzagTransform> zigzag;
  static StaticClassFactory<RandomBarsTransform> randomBars;
  static StaticClassFactory<StripsTransform> strips;
  // Declared after the factories it points to, so at exit it is destroyed before them. Each entry
  // joins a name, a class id and a factory. The ids differ only in the low byte of the first field
  // and in the last byte, which carry the same number: 01 for Barn up to 0D for Strips, the
  // thirteenth. A new transform needs its class, a static factory above and an entry here with an
  // id not yet used.
  static const std::vector<BuiltInTransform> list = {
      {u"Barn", {0x7E1D0A01, 0x5C2B, 0x4A7E, {0x9B, 0x1F, 0x3D, 0x6C, 0x2A, 0x8E, 0x4F, 0x01}}, &barn},
      {u"Wheel", {0x7E1D0A02, 0x5C2B, 0x4A7E, {0x9B, 0x1F, 0x3D, 0x6C, 0x2A, 0x8E, 0x4F, 0x02}}, &wheel},
      {u"Pixelate", {0x7E1D0A03, 0x5C2B, 0x4A7E, {0x9B, 0x1F, 0x3D, 0x6C, 0x2A, 0x8E, 0x4F, 0x03}}, &pixelate},
      {u"Slide", {0x7E1D0A04, 0x5C2B, 0x4A7E, {0x9B, 0x1F, 0x3D, 0x6C, 0x2A, 0x8E, 0x4F, 0x04}}, &slide},
      {u"Blinds", {0x7E1D0A05, 0x5C2B, 0x4A7E, {0x9B, 0x1F, 0x3D, 0x6C, 0x2A, 0x8E, 0x4F, 0x05}}, &blinds},
      {u"Inset", {0x7E1D0A06, 0x5C2B, 0x4A7E, {0x9B, 0x1F, 0x3D, 0x6C, 0x2A, 0x8E, 0x4F, 0x06}}, &inset},
      {u"GradientWipe", {0x7E1D0A07, 0x5C2B, 0x4A7E, {0x9B, 0x1F, 0x3D, 0x6C, 0x2A, 0x8E, 0x4F, 0x07}}, &gradientWipe},
      {u"RadialWipe", {0x7E1D0A08, 0x5C2B, 0x4A7E, {0x9B, 0x1F, 0x3D, 0x6C, 0x2A, 0x8E, 0x4F, 0x08}}, &radialWipe},
      {u"Spiral", {0x7E1D0A09, 0x5C2B, 0x4A7E, {0x9B, 0x1F, 0x3D, 0x6C, 0x2A, 0x8E, 0x4F, 0x09}}, &spiral},
      {u"Stretch", {0x7E1D0A0A, 0x5C2B, 0x4A7E, {0x9B, 0x1F, 0x3D, 0x6C, 0x2A, 0x8E, 0x4F, 0x0A}}, &stretch},
      {u"Zigzag", {0x7E1D0A0B, 0x5C2B, 0x4A7E, {0x9B, 0x1F, 0x3D, 0x6C, 0x2A, 0x8E, 0x4F, 0x0B}}, &zigzag},
      {u"RandomBars", {0x7E1D0A0C, 0x5C2B, 0x4A7E, {0x9B, 0x1F, 0x3D, 0x6C, 0x2A, 0x8E, 0x4F, 0x0C}}, &randomBars},
      {u"Strips", {0x7E1D0A0D, 0x5C2B, 0x4A7E, {0x9B, 0x1F, 0x3D, 0x6C, 0x2A, 0x8E, 0x4F, 0x0D}}, &strips},
  };
  return list;
}

}  // namespace dxtrans
