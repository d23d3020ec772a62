#pragma once
// The horizontal step of the render window's downscale, on its own so that
// its bytes can be checked.
#include "core/media/core_module_interfaces.h"

// A new frame (from the core module's frame service) holding every fx-th
// pixel, from the first, of each row of the source picture that props
// describes; every fx-th pair of pixels for 4:2:2 (8-bit packed and v210)
// and every fx-th pair with its chroma for planar pictures. Exactly the
// target's width is written. On success props becomes the new frame's
// format (no audio) and the new frame carries it and time; null for a
// source shorter than props says, or no frame made.
ComPtr<IKFrameInternal> DecimatePictureColumns(IKFrameInternal* source, K_AV_PROPS* props, const K_TIME& time,
                                               int32_t fx);
// Every fy-th row of a planar or 16-bit RGB picture (the chroma rows with
// the luma) into a new frame, for pictures that no view of their own rows
// can show; props as for DecimatePictureColumns, the result progressive.
ComPtr<IKFrameInternal> DecimatePictureRows(IKFrameInternal* source, K_AV_PROPS* props, const K_TIME& time, int32_t fy);
