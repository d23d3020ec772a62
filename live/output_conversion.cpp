/*
 * Decides which requested formats are usable, reads number lists, and applies crop, mirror and
 * quarter turn around a format conversion. HintsForConversionOf runs first: it names the
 * operations to perform before the conversion and prepares the hints the converter is to read.
 * GeometryDoneByConverter tells which operations the hints already make the converter do, so
 * ApplyCropMirrorRotate can be given only the remaining bits. The caller's hint tree is never
 * changed here; altered hints go into a copy. No state is kept between calls.
 */
#include "live/output_conversion.h"

#include <algorithm>

#include "audio/audio_format.h"
#include "convert/frame_geometry.h"
#include "convert/frame_rotation.h"
#include "core/media/core_module_client.h"
#include "core/media/crop_geometry.h"
#include "core/media/video_format.h"
#include "core/props/props_copy.h"
#include "core/props/props_typed.h"
#include "platform/com/object_base.h"
#include "platform/text/double_parse.h"

using namespace XMLParse;

namespace {

// The position is the mode handed to MirrorFrameInPlace: 1 horz, 2 vert, 3 both. Index 0 still
// counts as a choice in ChoiceOf, so the root is not asked, yet it mirrors nothing. Reordering the
// list changes the picture.
constexpr const OLECHAR* kMirrorChoices[] = {u"", u"horz", u"vert", u"both", nullptr};
// Index 0 is a real turn here, unlike in the mirror list, so tests on it must be >= 0.
constexpr const OLECHAR* kRotateChoices[] = {u"right", u"left", nullptr};

bool IsNumberSeparator(OLECHAR c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u';' || c == u',';
}

// The hint's text when it is present and not empty.
bool NonEmptyHint(XMLNodeImpl* node, const OLECHAR* key, BSTR* text) {
  *text = nullptr;
  if (!node) return false;
  PropsGetText(node, text, key);
  if (*text && **text) return true;
  // An empty text is still an allocated string; it is freed here so that a false result comes with
  // a null pointer and nothing to release.
  SysFreeString(*text);
  *text = nullptr;
  return false;
}

// The hint wins whenever it names a choice, index 0 included; only a negative index falls back to
// the root. With both nodes null the result is -1.
int32_t ChoiceOf(XMLNodeImpl* hints, XMLNodeImpl* root, const OLECHAR* key, const OLECHAR* const* choices) {
  int32_t index = hints ? PropsGetChoiceIndex(hints, key, choices) : -1;
  if (index < 0 && root) index = PropsGetChoiceIndex(root, key, choices);
  return index;
}

// A null object and an unsupported interface both give an empty pointer, so callers test only the
// pointer.
template <class I>
ComPtr<I> Query(IUnknown* object) {
  ComPtr<I> r;
  if (object) object->QueryInterface(InterfaceId<I>::value, r.PutVoid());
  return r;
}

}  // namespace

// The two parts are judged independently: 3 means both are valid, and 2 means valid audio beside
// an invalid video part. A non-zero result therefore does not prove the video usable; test bit 1
// for that.
int32_t AVPropsValidity(const K_AV_PROPS* props, bool strict) {
  if (!props) return 0;
  int32_t v = IsVideoPropsValid(&props->vidProps) ? 1 : 0;
  if (IsAudioPropsValid(&props->audProps, strict)) v += 2;
  return v;
}

bool VideoPropsRequested(const K_VID_PROPS* v) {
  if (!v) return false;
  // Aspect and size count only as pairs: a width of 1920 with a height of 0 asks for nothing. The
  // height is compared with zero, not with "greater than", because a negative height is a legal
  // row order.
  return v->dblRate > 0 || v->fccType != 0 || (v->nAspectX > 0 && v->nAspectY > 0) ||
         (v->nWidth > 0 && v->nHeight != 0) || v->eInterlace != 0;
}

// Numbers are appended to what the list already holds. The text "-3; 6" pushes -3, skips to the
// ';', skips the whole run "; " and then pushes 6. Each round moves at least one character on, so
// the loop ends even on text that is no number.
HRESULT ParseNumberList(const OLECHAR* text, std::vector<double>& list) {
  if (!text || !*text) return E_INVALIDARG;
  const OLECHAR* p = text;
  while (*p) {
    list.push_back(ParseDouble(p));
    while (*p && !IsNumberSeparator(*p)) ++p;
    while (*p && IsNumberSeparator(*p)) ++p;
  }
  return S_OK;
}

// Any non-empty crop text sets the crop bit, whatever margins it holds. A hinted crop, mirror and
// rotate give 1 + 2 + 4 = 7 on the synchronous road and 1 + 4 = 5 on the asynchronous one, which
// leaves the mirror to the caller.
int32_t GeometryDoneByConverter(XMLNodeImpl* hints, bool async) {
  if (!hints) return 0;
  int32_t done = 0;
  ScopedBstr crop;
  if (NonEmptyHint(hints, u"crop", crop.Put())) done |= kGeometryCrop;
  crop.Reset();
  if (!async && PropsGetChoiceIndex(hints, u"mirror", kMirrorChoices) >= 0) done |= kGeometryMirror;
  if (PropsGetChoiceIndex(hints, u"rotate", kRotateChoices) >= 0) done |= kGeometryRotate;
  return done;
}

HRESULT HintsForConversion(XMLNodeImpl* hints, XMLNodePtr* out) {
  out->Reset();
  if (!hints || PropsGetChoiceIndex(hints, u"rotate", kRotateChoices) < 0) return S_OK;
  const int32_t mirror = PropsGetChoiceIndex(hints, u"mirror", kMirrorChoices);
  // Mode 3 (both axes) is a half turn and gives the same picture before or after a quarter turn,
  // and mode 0 mirrors nothing, so neither needs a changed copy.
  if (mirror != 1 && mirror != 2) return S_OK;
  XMLNodePtr copy;
  const HRESULT hr = CreatePropsNode(&copy, u"props", nullptr, nullptr);
  if (FAILED(hr)) return hr;
  if (!copy) return E_OUTOFMEMORY;
  static constexpr const OLECHAR* kEveryChild[] = {nullptr};
  CopyNodeAttributes(hints, copy.get(), eCopyMode_Overwrite, nullptr, nullptr, kEveryChild);
  // Written after the attributes are copied, since the copy brings the original mirror value along
  // and would otherwise overwrite this one.
  if (!PropsSetString(copy.get(), u"mirror", mirror == 1 ? u"vert" : u"horz")) return E_OUTOFMEMORY;
  *out = std::move(copy);
  return S_OK;
}

// Progressive or unknown pictures take the axis swap of HintsForConversion with *before at 0.
// Otherwise *before is taken from the synchronous form of GeometryDoneByConverter, because the
// asynchronous form would drop the mirror bit that has to be done here.
HRESULT HintsForConversionOf(XMLNodeImpl* hints, const K_VID_PROPS* source, XMLNodePtr* out, int32_t* before) {
  *before = 0;
  const bool mirrorFirst = hints && source && VideoFieldOrder(source) != 0 &&
                           PropsGetChoiceIndex(hints, u"rotate", kRotateChoices) >= 0 &&
                           PropsGetChoiceIndex(hints, u"mirror", kMirrorChoices) > 0;
  if (!mirrorFirst) return HintsForConversion(hints, out);
  out->Reset();
  XMLNodePtr copy;
  const HRESULT hr = CreatePropsNode(&copy, u"props", nullptr, nullptr);
  if (FAILED(hr)) return hr;
  if (!copy) return E_OUTOFMEMORY;
  static constexpr const OLECHAR* kEveryChild[] = {nullptr};
  // The crop has to move together with the mirror. Left to the converter, it would cut the already
  // mirrored picture, and a left margin would take its pixels from the original right side.
  static constexpr const OLECHAR* kDoneBefore[] = {u"crop", u"mirror", nullptr};
  CopyNodeAttributes(hints, copy.get(), eCopyMode_Overwrite, nullptr, kDoneBefore, kEveryChild);
  *before = GeometryDoneByConverter(hints, false) & (kGeometryCrop | kGeometryMirror);
  *out = std::move(copy);
  return S_OK;
}

// The variable g holds the current picture, and each step that works replaces it, releasing the
// one before. A step that fails keeps the previous picture and the call goes on, so success does
// not prove that each operation took effect. The order crop, mirror, turn is fixed: margins refer
// to the unmirrored, unturned picture.
HRESULT ApplyCropMirrorRotate(IKFrameService* service, IUnknown* frame, IKFrameObject** out, XMLNodeImpl* hints,
                              XMLNodeImpl* root, int32_t operations) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!hints) return E_INVALIDARG;
  ComPtr<IKFrameObject> g = Query<IKFrameObject>(frame);
  if (!g) return E_NOINTERFACE;

  if (operations & kGeometryCrop) {
    ScopedBstr text;
    if (!NonEmptyHint(hints, u"crop", text.Put())) NonEmptyHint(root, u"crop", text.Put());
    int32_t m[4] = {0, 0, 0, 0};
    if (text) ParseCropRect(text.Get(), m);
    text.Reset();
    // A negative margin would reach outside the picture: only margins above 0 crop.
    if (m[0] > 0 || m[1] > 0 || m[2] > 0 || m[3] > 0) {
      K_AV_PROPS props{};
      g->AVPropsGet(&props);
      const int64_t width = props.vidProps.nWidth;
      // The sign of the height tells only the row order, so the crop uses its magnitude. Widening
      // to 64 bits before the negation keeps the lowest 32-bit value from overflowing.
      const int64_t height =
          props.vidProps.nHeight < 0 ? -static_cast<int64_t>(props.vidProps.nHeight) : props.vidProps.nHeight;
      const int64_t margins[4] = {m[0], m[1], m[2], m[3]};
      RECT rect{};
      if (MarginsRectangle(margins, width, height, &rect)) {
        IKFrameInternal* view = nullptr;
        if (SUCCEEDED(g->Cut(-1, &rect, &view)) && view) g = ComPtr<IKFrameObject>::Attach(view);
      }
    }
  }

  if (operations & kGeometryMirror) {
    const int32_t mode = ChoiceOf(hints, root, u"mirror", kMirrorChoices);
    if (mode > 0) {
      // The picture may be shared (the last frame, the converter's output,
      // a view): the mirror works on a copy of its own.
      IKFrameInternal* copy = nullptr;
      if (SUCCEEDED(g->Clone(eKFC_Video, static_cast<eZTCC>(0), &copy)) && copy) {
        K_AV_PROPS props{};
        int32_t bytes = 0;
        int64_t address = 0;
        copy->AVPropsGet(&props);
        copy->VideoGetBytes(&bytes, &address);
        if (address)
          MirrorFrameInPlace(reinterpret_cast<uint8_t*>(static_cast<intptr_t>(address)), &props.vidProps, mode);
        g = ComPtr<IKFrameObject>::Attach(copy);
      }
    }
  }

  if (operations & kGeometryRotate) {
    const int32_t side = ChoiceOf(hints, root, u"rotate", kRotateChoices);
    if (side >= 0) {
      // The turn works on the internal interface, which has to be queried from whatever frame the
      // earlier steps left in g.
      ComPtr<IKFrameInternal> internal = Query<IKFrameInternal>(g.Get());
      IKFrameInternal* turned = nullptr;
      if (internal && SUCCEEDED(RotateFrame90(service, internal.Get(), side > 0, &turned)) && turned)
        g = ComPtr<IKFrameObject>::Attach(turned);
    }
  }
  // This query gives the caller a reference of its own before g drops its one. With no operation
  // applied, the result is the frame that came in, not a copy.
  return g->QueryInterface(IID_IKFrameObject, reinterpret_cast<void**>(out));
}

HRESULT CloneFrame(IZTFrame* frame, IZTFrame** out, eKFrameClone kind, eZTCC fcc) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // When a core factory exists its answer is final, failures included; the roads below serve only
  // when there is none.
  if (IZTFactory* factory = GetCoreFactory()) return factory->ZTFrameClone(frame, out, kind, fcc);
  if (!frame) return E_INVALIDARG;
  IKFrameService* service = GetCoreServiceObject();
  if (!service) return E_UNEXPECTED;
  if (ComPtr<IZTFactory> f = Query<IZTFactory>(service)) {
    IZTFrame* clone = nullptr;
    if (SUCCEEDED(f->ZTFrameClone(frame, &clone, kind, fcc)) && clone) {
      const HRESULT hr = clone->QueryInterface(IID_IZTFrame, reinterpret_cast<void**>(out));
      clone->Release();
      // A clone without the wanted interface does not end the call: the next road is tried with
      // the service's own clone method.
      if (SUCCEEDED(hr)) return hr;
    }
  }
  ComPtr<IKFrameObject> object = Query<IKFrameObject>(frame);
  IUnknown* clone = nullptr;
  if (object && SUCCEEDED(service->FrameClone(object.Get(), &clone, kind, fcc)) && clone) {
    const HRESULT hr = clone->QueryInterface(IID_IZTFrame, reinterpret_cast<void**>(out));
    // The query above added the caller's reference, so the one from the clone call is given back
    // here whether or not the query worked.
    clone->Release();
    if (SUCCEEDED(hr)) return hr;
  }
  return E_NOINTERFACE;
}
