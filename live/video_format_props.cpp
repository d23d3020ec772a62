/*
 * Overwrites a video format with the attributes of a properties node. A named format is applied
 * first as a base, single attributes then override its fields, and a last completion fills in what
 * follows from them. Fields without an attribute mostly keep what the caller passed in, so the
 * structure must be initialised beforehand.
 */
#include "live/video_format_props.h"

#include "core/media/video_format.h"
#include "core/props/node_attr_exists.h"
#include "core/props/prop_choice.h"
#include "core/props/props_typed.h"
#include "core/text/pixel_format_name.h"

using namespace XMLParse;

namespace {

// The position in this list is cast straight to eKVideoFormat, so entries must keep the order of
// that enumeration; u"PAL" gives 4. The closing null marks the end, as no length is passed along.
constexpr const OLECHAR* kVideoFormatNames[] = {
    u"Custom",     u"NTSC",       u"NTSC-23p",   u"NTSC-16x9",    u"PAL",        u"PAL-16x9",   u"HD720-50p",
    u"HD720-59p",  u"HD720-60p",  u"HD1080-23p", u"HD1080-24p",   u"HD1080-25p", u"HD1080-29p", u"HD1080-30p",
    u"HD1080-50i", u"HD1080-59i", u"HD1080-60i", u"HD1080-50p",   u"HD1080-59p", u"HD1080-60p", u"2K-23p",
    u"2K-24p",     u"2K-25p",     u"4K-UHD-50i", u"4K-UHD-5994i", u"4K-UHD-60i", u"4K-UHD-23p", u"4K-UHD-24p",
    u"4K-UHD-25p", u"4K-UHD-29p", u"4K-UHD-30p", u"4K-DCI-23p",   u"4K-DCI-24p", u"4K-DCI-25p", u"4K-UHD-50p",
    u"4K-UHD-59p", u"4K-UHD-60p", u"4K-DCI-50p", u"4K-DCI-59p",   u"4K-DCI-60p", nullptr};
constexpr const OLECHAR* kInterlaceNames[] = {u"auto",    u"top",   u"bottom", u"progressive",
                                              u"inverse", u"field", nullptr};
constexpr const OLECHAR* kScaleNames[] = {u"default",  u"ignore-ar", u"letter-box", u"crop",
                                          u"no-scale", u"none",      nullptr};
constexpr const OLECHAR* k3DNames[] = {u"",        u"3D-HSbS", u"3D-HTnB", u"3D-SbS", u"3D-TnB",
                                       u"3D-Auto", u"3D-Tile", u"none",    nullptr};
// Runs parallel to k3DNames: u"3D-SbS" is entry 3 and gives 4608. The empty name and u"none" both
// give 0. A new name needs its value at the same place and a higher bound in the choice check.
constexpr int32_t k3DValues[] = {0, 512, 1024, 4608, 5120, 2048, 1, 0};

}  // namespace

HRESULT ApplyVideoFormatProps(XMLNodeImpl* node, K_VID_PROPS* v) {
  if (!node || !v) return E_POINTER;
  if (NodeAttrExists(node, u"video_format")) {
    v->eVideoFormat = static_cast<eKVideoFormat>(PropsGetOptionIndex(node, u"video_format", kVideoFormatNames, 1));
    CompleteVideoProps(v, true);
  }
  // Read after the named format, so width=1280 beside a 1920-wide format wins.
  PropsReadValue(node, u"width", [&](PropValue& p) { PropValueGetInt(p, &v->nWidth); });
  PropsReadValue(node, u"height", [&](PropValue& p) { PropValueGetInt(p, &v->nHeight); });
  PropsReadValue(node, u"rate", [&](PropValue& p) { PropValueGetDouble(p, &v->dblRate); });
  if (NodeAttrExists(node, u"pixel_format")) {
    ScopedBstr text;
    PropsGetText(node, text.Put(), u"pixel_format");
    v->fccType = static_cast<eZTCC>(ParsePixelFormatName(text.Get()));
  } else {
    // The current type's own name serves as the default for colorspace, so with neither attribute
    // present the type is turned into text and parsed back. pixel_format takes precedence when
    // both are given.
    OLECHAR own[kPixelFormatNameChars] = {};
    PixelFormatName(static_cast<uint32_t>(v->fccType), own, kPixelFormatNameChars);
    ScopedBstr text;
    PropsGetText(node, text.Put(), u"colorspace", own);
    v->fccType = static_cast<eZTCC>(ParsePixelFormatName(text.Get()));
  }
  {
    // The present ratio is handed to the parser as its fallback.
    const std::pair<int32_t, int32_t> current{v->nAspectX, v->nAspectY};
    const OLECHAR* key = NodeAttrExists(node, u"aspect_ratio") ? u"aspect_ratio" : u"aspect-ratio";
    ScopedBstr text;
    PropsGetText(node, text.Put(), key);
    const auto pair = ParseAspectPair(text.Get(), current);
    text.Reset();
    v->nAspectX = static_cast<int16_t>(pair.first & 0xFFFF);
    v->nAspectY = static_cast<int16_t>(pair.second & 0xFFFF);
  }
  int32_t choice = 0;
  if (PropsFindChoice(node, u"interlace", kInterlaceNames, &choice)) v->eInterlace = static_cast<eKInterlace>(choice);
  // keep-aspect is consulted only when scale_type gives no choice.
  if (PropsFindChoice(node, u"scale_type", kScaleNames, &choice) ||
      PropsFindChoice(node, u"keep-aspect", kScaleNames, &choice)) {
    v->eScaleType = static_cast<eKScaleType>(choice);
  }
  // The name u"none" is entry 5, which is folded into 1, the place of u"ignore-ar".
  if (v->eScaleType >= 5) v->eScaleType = static_cast<eKScaleType>(1);
  if (PropsFindChoice(node, u"format_3d", k3DNames, &choice) && choice < 8)
    v->e3DFormat = static_cast<eK3DFormat>(k3DValues[choice]);
  // The old row step belonged to the former width and pixel type, so it is cleared before the
  // completion.
  v->nRowBytes = 0;
  CompleteVideoProps(v, false);
  return S_OK;
}
