#pragma once
// The names the live source and the KServer process agree on.
#include <cstdio>
#include <string>

#include "platform/com/guid.h"

// "KServer::{CLSID}::<server pid as %08X>": signalled once the object is registered.
inline std::u16string ReadyEventName(REFCLSID clsid, DWORD serverPid) {
  OLECHAR guid[kGuidTextLength + 1] = {};
  StringFromGUID2(clsid, guid, kGuidTextLength + 1);
  char pid[16];
  std::snprintf(pid, sizeof pid, "%08X", serverPid);
  std::u16string name = u"KServer::";
  name += guid;
  name += u"::";
  for (const char* p = pid; *p; ++p) name += static_cast<char16_t>(*p);
  return name;
}

// "KServer::<server pid as %08X>": asks the server to end.
inline std::u16string StopEventName(DWORD serverPid) {
  char pid[16];
  std::snprintf(pid, sizeof pid, "%08X", serverPid);
  std::u16string name = u"KServer::";
  for (const char* p = pid; *p; ++p) name += static_cast<char16_t>(*p);
  return name;
}

// How long a server stays after its last client detached or ended.
inline constexpr unsigned kServerGraceMs = 2000;
