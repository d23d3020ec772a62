#pragma once
// Names of objects other processes of the same user can reach (named
// events, running-object-table sockets): a hash of the object's name under
// "zentrim/<uid>/" and the namespace ZT_SHARING_NAMESPACE sets, so parallel
// test runs never meet and a name of any length or character is safe.
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr const char* kSharingNamespaceVariable = "ZT_SHARING_NAMESPACE";

// 64-bit FNV-1a over the UTF-16 code units, from a given basis.
uint64_t HashName(std::u16string_view name, uint64_t basis);

// "zentrim/<uid>/<namespace hash>/<name hash>" (hex digits).
std::string SharedObjectName(std::u16string_view name);
