#pragma once
// The two forms of a conversion call on a line: into a frame the caller
// already has (quality and field packed in the rest word), or the queued
// conversion, with time reversed for negative rates.
#include <cstdint>

#include "converter/converter_line.h"
#include "core/props/props_node.h"

// lineRoad: a given-frame call that writes the picture of the line's own
// asynchronous conversion (the core module's call back with the
// asynchronous marker), converted as the line's synchronous road converts.
HRESULT ConverterLineConvert(KConverterRC_AV& line, IZTFrame* in, const K_AV_PROPS* target, IZTFrame** out,
                             int32_t* rest, double rate, XMLParse::XMLNodeImpl* props, BSTR lineName,
                             bool lineRoad = false);
// field 0 or 1: that field only, on its lane; anything else the whole
// picture on lane 0, quality 10 or more field-aware.
HRESULT ConvertIntoGivenFrame(FrameProcessor& processor, const uint8_t* source, uint8_t* target,
                              const K_VID_PROPS& sourceProps, const K_VID_PROPS& targetProps, int32_t quality,
                              int32_t field);
HRESULT ConvertReversible(KConverterRC_AV& line, IKFrameInternal* in, const K_AV_PROPS* target, IKFrameInternal** out,
                          int32_t* rest, double rate, XMLParse::XMLNodeImpl* props, BSTR lineName);

inline constexpr HRESULT kExceptionInService = static_cast<HRESULT>(0x80070428);
