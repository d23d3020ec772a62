#pragma once
// A line's output frame: the entry's picture converted into the target
// format (shared when it already has it, or completed by the core module
// for "async"), the output time, the line audio of its span, the oldest
// waiting ancillary data and the source time as an 'SRMT' block.
#include <cstdint>

#include "converter/converter_line.h"
#include "core/props/props_node.h"

// The data block every handed-out frame carries: the source's K_TIME.
inline constexpr uint32_t kFourCC_SRMT = 0x544D5253u;

// entry may be null (the last picture again at outTime); more: further
// ready entries follow this one, so the picture may be shared.
HRESULT ConvertLineGeometry(KConverterRC_AV& line, const K_TIME& outTime, const K_AV_PROPS& target,
                            ConverterQueueEntry* entry, XMLParse::XMLNodeImpl* props, IKFrameInternal** out,
                            BSTR lineName, bool more);
// picture null: a clone of the last output picture. E_UNEXPECTED when there is none.
HRESULT EmitLineOutput(KConverterRC_AV& line, IKFrameInternal* picture, IKFrameInternal** out, bool more);
