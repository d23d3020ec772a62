#pragma once
// The input video override read from the live source's top-level keys
// ("video_format", "width", "height", "rate", "pixel_format"/"colorspace",
// "aspect_ratio"/"aspect-ratio", "interlace", "scale_type"/"keep-aspect",
// "format_3d").
#include "core/media/media_records.h"
#include "core/props/props_node.h"

HRESULT ApplyVideoFormatProps(XMLParse::XMLNodeImpl* node, K_VID_PROPS* props);
