// A host's first program: loads the toolkit's core and the module from one
// folder, registers their classes, creates the live source by name and
// pulls one frame from its test-pattern device.
//   first_frame [folder]    the folder of ZTCore.so, ZTMedia.so and
//                           ZTDevice_I.so; build/modules when not given
#include <cstdio>
#include <cstdlib>
#include <string>

#include "module/zentrim_lib.h"

// Ends the program with what failed.
void Check(HRESULT hr, const char* what) {
  if (SUCCEEDED(hr)) return;
  std::printf("%s failed (0x%08X)\n", what, static_cast<unsigned>(hr));
  std::exit(1);
}

// Loads a module of the folder and registers its classes (for this user).
void Register(const std::string& folder, const char* name) {
  const std::string file = folder + "/" + name;
  HMODULE module = LoadLibraryW(Utf8ToUtf16(file).c_str());
  auto registerServer = reinterpret_cast<HRESULT (*)()>(module ? GetProcAddress(module, "DllRegisterServer") : nullptr);
  Check(registerServer ? S_OK : E_FAIL, ("loading " + file).c_str());
  Check(registerServer(), ("registering " + file).c_str());
}

void Set(IZTProps* props, const OLECHAR* name, const OLECHAR* value) {
  BSTR n = SysAllocString(name), v = SysAllocString(value);
  Check(props->PropsSet(n, v), "PropsSet");
  SysFreeString(n);
  SysFreeString(v);
}

int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : "build/modules";
  Register(folder, "ZTCore.so");
  Register(folder, "ZTMedia.so");
  std::printf("registered the classes of ZTCore.so and ZTMedia.so from %s\n", folder.c_str());

  CLSID clsid{};
  Check(CLSIDFromProgID(kZTLiveVersionIndependentProgId, &clsid), "CLSIDFromProgID");  // "Zentrim.ZTLive"
  IZTDevice* device = nullptr;
  Check(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IZTDevice, reinterpret_cast<void**>(&device)),
        "CoCreateInstance");
  IZTProps* props = nullptr;
  Check(device->QueryInterface(IID_IZTProps, reinterpret_cast<void**>(&props)), "QueryInterface(IZTProps)");
  Set(props, u"device_sharing", u"false");  // this program alone reads the device: no sharing server
  BSTR format = SysAllocString(u"format=PAL");
  Check(device->DeviceSet(eZTDT_Video, 0, format), "DeviceSet");  // the first video device: the test pattern
  SysFreeString(format);
  Check(device->DeviceOpen(nullptr, nullptr), "DeviceOpen");
  std::printf("created Zentrim.ZTLive and opened its first video device, the test pattern, in PAL\n");

  IZTSource* source = nullptr;
  Check(device->QueryInterface(IID_IZTSource, reinterpret_cast<void**>(&source)), "QueryInterface(IZTSource)");
  IZTFrame* frame = nullptr;
  Check(source->SourceFrameGet(100'000'000, &frame, nullptr), "SourceFrameGet");  // waits up to 10 s (100 ns units)
  Check(frame ? S_OK : E_UNEXPECTED, "SourceFrameGet");
  K_AV_PROPS av{};
  Check(frame->ZTAVPropsGet(&av, nullptr), "ZTAVPropsGet");
  const unsigned code = static_cast<unsigned>(av.vidProps.fccType);  // four characters, the first in the low byte
  const char fourcc[5] = {char(code), char(code >> 8), char(code >> 16), char(code >> 24), 0};
  std::printf("pulled a frame: %d x %d %s, %g frames a second\n", av.vidProps.nWidth, av.vidProps.nHeight, fourcc,
              av.vidProps.dblRate);

  frame->Release();
  source->Release();
  device->DeviceClose();
  props->Release();
  device->Release();
  return 0;
}
