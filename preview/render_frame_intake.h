#pragma once
// The horizontal step of the render window's downscale, on its own so that
// its bytes can be checked.
#include "core/media/core_module_interfaces.h"

// A new frame (from the core module's frame service) holding every fx-th
// pixel, from the first, of each row of the source picture that props
// describes; every fx-th pair of pixels for 8-bit packed 4:2:2. Exactly the
// target's width is written. On success props becomes the new frame's
// format (no audio) and the new frame carries it and time; null for a
// format without whole-pixel 32-bit units (1-, 2- and 3-byte RGB, v210,
// planar pictures), a source shorter than props says, or no frame made.
ComPtr<IKFrameInternal> DecimatePictureColumns(IKFrameInternal* source, K_AV_PROPS* props, const K_TIME& time,
                                               int32_t fx);
