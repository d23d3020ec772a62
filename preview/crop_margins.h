#pragma once
// The reader of "preview.crop": one to four margins, each in pixels or in
// percent of the picture's width (left, right) or height (top, bottom).
#include "platform/base/hresult.h"
#include "platform/base/rect.h"
#include "platform/com/bstr.h"

// margins: left, top, right, bottom in pixels; size: the width and height
// percentages refer to (0: the value itself). E_INVALIDARG for empty text
// or text without values, margins untouched.
HRESULT ParseCropMargins(const OLECHAR* text, double margins[4], const double size[2]);

// The rectangle the margins leave of a width x height picture. Host text
// may ask for any margin: each is rounded half away from zero and kept
// within the picture. False (no cut) when no margin is above 0 or nothing
// would be left.
bool CropRectangle(const double margins[4], int32_t width, int32_t height, RECT* rect);
