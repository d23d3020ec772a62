#pragma once
// Test support: where an address of this process lies, to tell a frame that
// reads a slot of a device server's frame ring from one that came with its
// bytes.
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "live/server/frame_ring.h"

// The permissions and path of the mapping an address lies in (empty when none).
inline std::pair<std::string, std::string> MappingOf(const void* p) {
  const auto at = reinterpret_cast<uintptr_t>(p);
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    std::istringstream in(line);
    std::string range, perms, offset, device, inode, path;
    in >> range >> perms >> offset >> device >> inode;
    std::getline(in, path);
    path.erase(0, path.find_first_not_of(' '));
    const size_t dash = range.find('-');
    if (dash == std::string::npos) continue;
    const uintptr_t from = std::stoull(range.substr(0, dash), nullptr, 16);
    const uintptr_t to = std::stoull(range.substr(dash + 1), nullptr, 16);
    if (at >= from && at < to) return {perms, path};
  }
  return {};
}

// In a frame ring's memory, mapped shared and read-only.
inline bool InRing(const void* p) {
  const auto [perms, path] = MappingOf(p);
  return perms == "r--s" && path.rfind(std::string("/memfd:") + kFrameRingName, 0) == 0;
}
