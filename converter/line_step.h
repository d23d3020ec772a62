#pragma once
// One queued conversion step on a line: at most one input taken, at most
// one output given, with the count of outputs the line can still give
// without a new input.
#include <cstdint>

#include "converter/converter_line.h"
#include "core/props/props_node.h"
#include "platform/base/rect.h"

// S_OK with an output; S_FALSE when the input gave none yet; ERROR_EMPTY
// when there is neither input nor a queued output; 0x80040219 when a drain
// call names another rate; E_INVALIDARG for a target rate no time can be
// made from (the line unchanged). inTime, when given, is used wherever the
// steps read the input's time (the frame itself is never changed).
HRESULT ConvertLineFrame(KConverterRC_AV& line, IKFrameInternal* in, const K_TIME* inTime, const K_AV_PROPS* target,
                         IKFrameInternal** out, int32_t* rest, double speed, XMLParse::XMLNodeImpl* props,
                         BSTR lineName);

inline constexpr HRESULT kFormatChanged = static_cast<HRESULT>(0x80040219);

// left, top, left + |width|, top + |height|; empty for fewer than four numbers.
RECT ParseSourceRect(const OLECHAR* text);
bool IsRepeatedInput(KConverterRC_AV& line, IUnknown* frame, const K_AV_PROPS* target, XMLParse::XMLNodeImpl* props);
// The frame (or, interlaced, field) duration of the rate; 0 for null.
int64_t OutputFrameDuration(const K_VID_PROPS* v);
double AudioGridDuration(const K_AV_PROPS& v, bool perField, double fallback);
// A whole-frame entry at the input's time (the frame is bound by the caller).
ConverterQueueEntry MakeFrameEntry(const K_TIME& inputTime);
