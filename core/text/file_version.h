#pragma once
// Version numbers of a file. The module's own version is kept with the
// build (Linux files carry no version resource).
#include "platform/base/hresult.h"

inline constexpr uint16_t kModuleVersionMajor = 1;
inline constexpr uint16_t kModuleVersionMinor = 2;
inline constexpr uint16_t kModuleVersionBuild = 0;
inline constexpr uint16_t kModuleVersionRevision = 0;

// out receives the product version's high and low 32 bits, then the file
// version's (each half two 16-bit numbers, the first in the high half).
// For the module's own file: S_OK. For any other existing file:
// HRESULT_FROM_WIN32(ERROR_NOT_FOUND), as for a file without a version
// resource; a missing file: HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND). out is
// zeroed first. E_INVALIDARG for a null path, E_POINTER for a null out.
HRESULT ReadFileVersion(const OLECHAR* path, uint32_t out[4]);
