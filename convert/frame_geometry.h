#pragma once
// The geometry helpers of a frame conversion: the lane pictures aligned
// to their standard row counts, the crop text, the weave of two frames,
// the in-place mirror, the automatic scaling quality and the frame checks.
#include <cstdint>

#include "core/media/core_module_interfaces.h"
#include "core/media/media_records.h"

// Both pictures aligned to the row count of their standard formats (the
// top rows of a taller source skipped, of a taller target painted black),
// widths made even unless both are RGB. The target pointer may be null.
// writeTarget false moves the target pointer but paints nothing.
HRESULT PrepareLanePictures(uint8_t** source, uint8_t** target, K_VID_PROPS* sourceProps, K_VID_PROPS* targetProps,
                            bool writeTarget = true);

// margins: left, top, right, bottom, written only on success. Numbers are
// read in base 10; a text without digits reads as 0. E_INVALIDARG for a
// null or empty text.
HRESULT ParseCropRect(const OLECHAR* text, int32_t margins[4]);

// The target's even display rows from the first picture, the odd ones
// from the second, swapped for a second-field-first target, at every
// height and row order: the first picture is the first field in time.
// Each source is read with its own row step. The last row of an odd row
// count keeps what the target holds, unless oddLastRow asks for it (from
// the picture of rows 0, 2, 4 ...). 0x80040201 for a pair without a
// matrix cell or a layout without a row step (planar 4:2:0).
HRESULT WeaveFrameFields(const uint8_t* firstPicture, const K_VID_PROPS* firstProps, const uint8_t* secondPicture,
                         const K_VID_PROPS* secondProps, uint8_t* targetPicture, const K_VID_PROPS* targetProps,
                         bool oddLastRow = false);

// mode 1 horizontal, 2 vertical, 3 both. Planar pictures plane by plane,
// v210 at its 10 bits; E_NOTIMPL for a planar format without a plane layout.
HRESULT MirrorFrameInPlace(uint8_t* picture, const K_VID_PROPS* props, int32_t mode);

int32_t ChooseScalingQuality(int32_t requested, const K_VID_PROPS* sourceProps, const K_VID_PROPS* targetProps);

// S_OK when the record describes a picture that lies inside bytes bytes.
HRESULT CheckFramePicture(const K_VID_PROPS* props, int64_t bytes);
