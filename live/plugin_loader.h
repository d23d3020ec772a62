#pragma once
// The device plug-in module loaders: a module named beside this one is
// loaded once per process (a cache per loader, keyed by the lower-case name),
// found by the "*" pattern when its exact file is missing, and asked for a
// class's object through its DllGetClassObject. Modules are never unloaded.
#include <string>

#include "platform/com/unknown.h"

// A name used unchanged when it is absolute: '/' starts one, and so does a
// URL scheme (the first ':' followed by "//"). Otherwise leading '/' are
// dropped, each leading "../" climbs one folder, and the rest is appended to
// the folder of base (a file path); too few folders or an empty rest keep the name.
std::u16string ResolveModulePath(const OLECHAR* name, const OLECHAR* base);

// LoadPluginModule (riid IZTDevice) and LoadDevicePlugin (riid IKLiveDevice)
// are the same road with a cache each; cache 0 or 1.
HRESULT LoadPluginObject(int cache, const OLECHAR* name, REFCLSID clsid, REFIID riid, void** ppv,
                         std::u16string* fullPath);

// The full file name taken as this module's own: the real one, or the test
// seam's (a path inside the folder the plug-ins live in); empty clears.
void SetModuleFileNameForTests(const OLECHAR* path);
std::u16string LiveModuleFileName();
// Empties both caches (tests only; the modules stay loaded).
void ClearPluginCachesForTests();
