#pragma once
// DirectSound output devices: the primary driver first (no GUID), then one
// entry per active render endpoint in the back-end's order (nothing at all
// without one), each with a GUID derived from the endpoint's identifier, so
// it is the same in every run.
#include "platform/base/types.h"
#include "platform/com/guid.h"

using LPDSENUMCALLBACKW = BOOL (*)(GUID* guid, LPCWSTR description, LPCWSTR module, void* context);

// Calls back until the callback returns FALSE; DS_OK (S_OK), or
// E_INVALIDARG for a null callback, or the failure of listing the endpoints.
HRESULT DirectSoundEnumerateW(LPDSENUMCALLBACKW callback, void* context);

// The GUID an endpoint identifier stands for.
GUID DirectSoundGuidFromEndpointId(LPCWSTR id);
