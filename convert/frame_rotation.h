#pragma once
// A frame turned by a quarter turn into a new frame of the core module,
// width and height and the aspect numbers exchanged, its audio kept. The
// new record is custom and spells out the fields, rate and aspect that the
// source may leave to its standard format.
#include <cstddef>

#include "core/media/core_module_interfaces.h"

// left: counter-clockwise as the picture is shown. Luma and RGB pixels are
// moved exactly; 4:2:2 chroma is resized linearly to its turned shape.
// Interlaced pictures are turned field by field, each result field from one
// source field, the two one pixel apart; in YUV pictures the first two luma
// samples of each row become 0 (chroma 128), after a left turn the first
// two rows too, and pixels no field reaches are 0 (RGB black).
// RGB24, RGB32, ARGB32, packed 4:2:2, v210, I420, YV12 and NV12;
// E_NOTIMPL for the other formats (r210, RGB8, ...; no frame made).
HRESULT RotateFrame90(IKFrameService* service, IKFrameInternal* frame, bool left, IKFrameInternal** out);

// The pixels of a turn: dst is W' = |src height| by H' = src width, as
// shown, in the same pixel format. Both records describe their pictures.
HRESULT RotateFramePixels(const uint8_t* srcVideo, uint8_t* dstVideo, const K_VID_PROPS* srcProps,
                          const K_VID_PROPS* dstProps, bool left, bool interlaced);

// The blocks turns keep for the next turn (up to 64 MB) stay for the
// process's life, unless a module ties them to its objects: from then on a
// block is kept only while keep() answers true (freed at once otherwise),
// and ReleaseRotationScratch frees every kept block.
void KeepRotationScratchWhile(bool (*keep)());
void ReleaseRotationScratch();
size_t RotationScratchBytesKept();
