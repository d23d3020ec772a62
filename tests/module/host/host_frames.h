// Pieces several host tests share: the modules loaded and registered as a
// host does it, records of the factory's frames and the pictures the module
// allocates for them. Everything here is inline, so any number of the host
// test program's files may include it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "module/zentrim_lib.h"
#include "platform/loader/loader.h"
#include "platform/sync/shared_names.h"
#include "platform/text/utf_convert.h"
#include "support/temp_registry.h"

namespace host_test {

// The interface of an object, or null; the caller releases it.
template <class I>
I* Query(IUnknown* object, REFIID iid) {
  void* p = nullptr;
  return object && SUCCEEDED(object->QueryInterface(iid, &p)) ? static_cast<I*>(p) : nullptr;
}

// An HRESULT as a failure message prints it.
inline std::string Hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

// The modules open no window and no sound device. Set while the program
// starts, before any test loads a module; one variable for the whole program.
inline const bool kNullBackends = [] {
  ::setenv("ZT_WINDOW_BACKEND", "null", 1);
  ::setenv("ZT_AUDIO_BACKEND", "null", 1);
  return true;
}();

// The devices a run of this program shares are named in a namespace of
// that run: a live source of another test process finds running devices by
// name, and would otherwise read that one's frames. A host that a test
// starts from this program keeps the namespace the test gave it, so that
// the test can find what the host started.
inline const bool kOwnSharingNamespace = [] {
  if (!std::getenv(kChildActionVariable))
    ::setenv(kSharingNamespaceVariable, ("host-" + std::to_string(::getpid())).c_str(), 1);
  return true;
}();

// A sharing namespace of a test's own while this lives; the former one
// (or none) after.
class SharingNamespace {
 public:
  explicit SharingNamespace(const std::string& name) {
    if (const char* former = std::getenv(kSharingNamespaceVariable)) m_former = former;
    m_hadOne = std::getenv(kSharingNamespaceVariable) != nullptr;
    ::setenv(kSharingNamespaceVariable, name.c_str(), 1);
  }
  ~SharingNamespace() {
    if (m_hadOne) {
      ::setenv(kSharingNamespaceVariable, m_former.c_str(), 1);
    } else {
      ::unsetenv(kSharingNamespaceVariable);
    }
  }
  SharingNamespace(const SharingNamespace&) = delete;
  SharingNamespace& operator=(const SharingNamespace&) = delete;

 private:
  std::string m_former;
  bool m_hadOne = false;
};

using EntryNoArgs = HRESULT (*)();

// Pixel formats with no name in the host header, as a host writes them.
namespace unnamed_formats {
constexpr eZTCC kY422 = static_cast<eZTCC>(0x32323459);
constexpr eZTCC kY444 = static_cast<eZTCC>(0x34343459);
constexpr eZTCC kIYU2 = static_cast<eZTCC>(0x32555949);
constexpr eZTCC kYVU9 = static_cast<eZTCC>(0x39555659);
constexpr eZTCC kRGB565 = static_cast<eZTCC>(-466162821);
constexpr eZTCC kRGB555 = static_cast<eZTCC>(-466162820);
}  // namespace unnamed_formats

// A record of the given size, pixel format and field order at 25 frames a second.
inline K_AV_PROPS Record(eZTCC fcc, int32_t w, int32_t h, eKInterlace interlace) {
  K_AV_PROPS p{};
  p.vidProps.eVideoFormat = eKVF_Custom;
  p.vidProps.fccType = fcc;
  p.vidProps.nWidth = w;
  p.vidProps.nHeight = h;
  p.vidProps.eInterlace = interlace;
  p.vidProps.dblRate = 25;
  return p;
}

// Frames released however a test ends.
struct Release {
  void operator()(IZTFrame* f) const {
    if (f) f->Release();
  }
};
using Frame = std::unique_ptr<IZTFrame, Release>;

// A frame's picture where the module keeps it.
struct Picture {
  uint8_t* data = nullptr;
  int32_t bytes = 0;
};

inline Picture PictureOf(IZTFrame* frame) {
  int32_t bytes = 0;
  int64_t address = 0;
  if (!frame || FAILED(frame->ZTVideoGetBytes(&bytes, &address))) return {};
  return {reinterpret_cast<uint8_t*>(address), bytes};
}

// The given modules (the core module and the module unless a test names
// others) loaded and registered in a registry of the test's own, and the
// factory created.
class FactoryHost : public testing::Test {
 protected:
  explicit FactoryHost(std::vector<const char*> modules = {"ZTCore.so", "ZTMedia.so"})
      : m_modules(std::move(modules)) {}

  void SetUp() override {
    std::vector<HMODULE> loaded;
    for (const char* file : m_modules)
      loaded.push_back(LoadLibraryW(Utf8ToUtf16(std::string(ZT_MODULE_DIR "/") + file).c_str()));
    for (size_t i = 0; i < loaded.size(); ++i) ASSERT_TRUE(loaded[i]) << m_modules[i];
    for (HMODULE m : loaded) {
      const auto reg = reinterpret_cast<EntryNoArgs>(GetProcAddress(m, "DllRegisterServer"));
      ASSERT_TRUE(reg);
      ASSERT_EQ(reg(), S_OK);
    }
    ASSERT_EQ(
        CoCreateInstance(CLSID_ZTFactory, nullptr, CLSCTX_ALL, IID_IZTFactory, reinterpret_cast<void**>(&m_factory)),
        S_OK);
  }
  void TearDown() override {
    if (m_factory) m_factory->Release();
  }

  const std::vector<const char*> m_modules;
  TempRegistry m_registry;
  IZTFactory* m_factory = nullptr;
};

}  // namespace host_test
