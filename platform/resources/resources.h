#pragma once
// Resources compiled into a module: blocks of bytes registered under a type
// name and a 16-bit number by the module's own code, found with the
// FindResourceW family. Each shared object carries its own copy of this
// table, so a module finds only its own resources; a null module or the
// module's own handle both name it.
#include <cstddef>

#include "platform/base/types.h"
#include "platform/process/module_file_name.h"

struct ResourceBlock;
using HRSRC = const ResourceBlock*;
using HGLOBAL = const void*;

inline constexpr DWORD ERROR_RESOURCE_DATA_NOT_FOUND = 1812;
inline constexpr DWORD ERROR_RESOURCE_NAME_NOT_FOUND_CODE = 1814;

// MAKEINTRESOURCEW: a number in place of a name.
inline const OLECHAR* MakeIntResource(uint16_t id) {
  return reinterpret_cast<const OLECHAR*>(static_cast<uintptr_t>(id));
}

// Registers a block (kept by pointer, not copied) for this module.
void RegisterModuleResource(const OLECHAR* type, uint16_t id, const void* data, size_t size);
// Removes every block registered under the type and number (tests).
void UnregisterModuleResource(const OLECHAR* type, uint16_t id);

// Null with ERROR_RESOURCE_TYPE_NOT_FOUND when no block has the type,
// ERROR_RESOURCE_NAME_NOT_FOUND when none has the number, ERROR_INVALID_HANDLE
// for another module's handle. Names that are not numbers are not kept.
HRSRC FindResourceW(HMODULE module, const OLECHAR* name, const OLECHAR* type);
DWORD SizeofResource(HMODULE module, HRSRC resource);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
const void* LockResource(HGLOBAL data);
