#pragma once
// The type library ZENTRIMLib 1.2 as a host includes it: the creatable
// classes, the preview's interfaces (IKPreview, IZTReceiver), the property
// interface of both objects (IZTProps), the live source's interfaces (its
// devices and formats, and IZTSource and IZTSourceVB6 for its frames), the
// core module's frame interfaces and the records and enums they pass.
// Header-only: a host links nothing of the module and reaches it through
// CoCreateInstance (or DllGetClassObject) alone. It also declares the
// platform calls a host makes to get there, all in the platform layer
// (libzt_platform.a): LoadLibraryW and GetProcAddress, CLSIDFromProgID,
// CoCreateInstance and its CLSCTX_* values, BSTRs and Utf8ToUtf16.
#include "core/media/core_module_interfaces.h"
#include "core/media/media_records.h"
#include "live/device_interfaces.h"
#include "live/live_ids.h"
#include "live/props_interfaces.h"
#include "live/source_interfaces.h"
#include "module/module_ids.h"
#include "platform/com/bstr.h"
#include "platform/com/class_table.h"
#include "platform/com/prog_id.h"
#include "platform/loader/loader.h"
#include "platform/text/utf_convert.h"
#include "preview/preview_interfaces.h"

// The picture IZTFactory::ZTFrameCreateFromMem copies from `video` (when
// not 0): exactly these bytes are read, no more, with R = |nRowBytes| and
// H = |nHeight| of the record (a standard format's record is completed
// first; nRowBytes 0 takes the format's own row: the pixels' bytes rounded
// up to whole 4-byte words, v210 128 bytes per 48 pixels, r210 256 per 64;
// the planar formats, IYU2, YVU9, RGB555 and RGB565 have no such row and
// need theirs given, the luma row for the planar ones):
//   UYVY, YUY2, YVYU, HDYC, v210, r210, RGB8, RGB24, RGB32, ARGB32, IYU2,
//   YVU9 (read as rows of R bytes), RGB555, RGB565: R x H
//   I420, YV12, NV12: R x (H + (H + 1) / 2): the luma rows, then a chroma
//   row for every pair of rows and one of its own for an odd last row (two
//   planes of R / 2 bytes a row, or NV12's one plane of R), so an odd H
//   takes R / 2 bytes more than R x H x 3 / 2
//   Y422: 2 x R x H; Y444: 3 x R x H
inline constexpr const OLECHAR* kZTPreviewProgId = u"Zentrim.ZTPreview.1";
inline constexpr const OLECHAR* kZTPreviewVersionIndependentProgId = u"Zentrim.ZTPreview";
inline constexpr const OLECHAR* kZTLiveProgId = u"Zentrim.ZTLive.1";
inline constexpr const OLECHAR* kZTLiveVersionIndependentProgId = u"Zentrim.ZTLive";
