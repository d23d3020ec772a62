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

inline constexpr const OLECHAR* kZTPreviewProgId = u"Zentrim.ZTPreview.1";
inline constexpr const OLECHAR* kZTPreviewVersionIndependentProgId = u"Zentrim.ZTPreview";
inline constexpr const OLECHAR* kZTLiveProgId = u"Zentrim.ZTLive.1";
inline constexpr const OLECHAR* kZTLiveVersionIndependentProgId = u"Zentrim.ZTLive";
