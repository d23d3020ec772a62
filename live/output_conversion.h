#pragma once
// The output side of the live source's frame road: the tests on a
// requested format, the number lists of "audio_gain", and the picture
// geometry ("crop", "mirror", "rotate") applied to a delivered frame.
#include <vector>

#include "core/media/core_module_interfaces.h"
#include "core/props/props_node.h"

// The geometry operations of ApplyCropMirrorRotate.
inline constexpr int32_t kGeometryCrop = 1;
inline constexpr int32_t kGeometryMirror = 2;
inline constexpr int32_t kGeometryRotate = 4;

// The converter kept the frame and has no output yet.
inline constexpr HRESULT kConverterKeptFrame = MakeHr(0x80040203u);

// 0 for a null record; 1 for a valid video part, plus 2 for a valid audio part.
int32_t AVPropsValidity(const K_AV_PROPS* props, bool strict);
// True when any video property at all was asked for.
bool VideoPropsRequested(const K_VID_PROPS* props);

// Numbers read as doubles, separated by blanks, ';' or ','. E_INVALIDARG
// for a null or empty text.
HRESULT ParseNumberList(const OLECHAR* text, std::vector<double>& list);

// Crop (negative margins as 0, the rectangle clipped to the picture, none
// below one pixel), mirror (into a private copy of the picture) and a
// quarter turn, each from the hint or else the property root's value.
HRESULT ApplyCropMirrorRotate(IKFrameService* service, IUnknown* frame, IKFrameObject** out,
                              XMLParse::XMLNodeImpl* hints, XMLParse::XMLNodeImpl* root, int32_t operations);

// The geometry a converter applied from the hints itself: crop and rotate
// on both of its roads, mirror on the synchronous one only. Those hints are
// not applied again after a conversion.
int32_t GeometryDoneByConverter(XMLParse::XMLNodeImpl* hints, bool async);

// The hints a conversion of the live source reads. The source's order is
// crop, mirror, then turn; a converter turns before it mirrors (and on its
// asynchronous road the source mirrors after it), and a mirror before a
// quarter turn is the other axis's mirror after it. So with a hinted
// quarter turn, a hinted horizontal or vertical mirror goes to the
// conversion as the other one, in a copy of the hints (*out); *out stays
// null when the hints serve as they are.
HRESULT HintsForConversion(XMLParse::XMLNodeImpl* hints, XMLParse::XMLNodePtr* out);

// The same for a conversion of a picture of the given props (null: none
// known). A quarter turn of an interlaced picture samples its two fields
// one pixel apart, so a mirror after the turn is not the mirror before it:
// the picture would come out two pixels off the one the output step makes.
// With a hinted mirror and a hinted quarter turn of an interlaced picture,
// the source therefore crops and mirrors the picture by the hints itself
// before the conversion, and the conversion reads the hints without
// "crop" and "mirror" (a copy in *out); *before receives those operations
// (kGeometryCrop when a crop is hinted, kGeometryMirror), else 0.
HRESULT HintsForConversionOf(XMLParse::XMLNodeImpl* hints, const K_VID_PROPS* source, XMLParse::XMLNodePtr* out,
                             int32_t* before);

// A clone of the frame through the core factory, else the frame service.
HRESULT CloneFrame(IZTFrame* frame, IZTFrame** out, eKFrameClone kind, eZTCC fcc);
