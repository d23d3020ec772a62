#pragma once
// What the benches of the live road set up alike: the test-pattern device
// opened through a live source on a registry of its own, the frame service,
// and a preview in a 1280 x 720 host of the memory display.
#include <memory>
#include <string>

#include "core/media/core_module_client.h"
#include "core/props/props_node.h"
#include "live/live_source.h"
#include "preview/d3d_preview.h"

// Sets a live-source property by name.
void SetLiveProp(IZTProps* props, const char16_t* name, const char16_t* value);

// The core module registered on a temporary registry and the test-pattern
// device opened at 1080 UYVY, 25 frames a second, without device sharing.
// Everything is undone when it goes, the registry folder included.
class PatternLiveSource {
 public:
  PatternLiveSource() = default;
  ~PatternLiveSource();
  PatternLiveSource(const PatternLiveSource&) = delete;
  PatternLiveSource& operator=(const PatternLiveSource&) = delete;

  // Opens the device with the properties given as name/value pairs (ended
  // by a null name) set first; on failure returns why, else an empty string.
  std::string Open(const char16_t* const* props = nullptr);

  IZTDevice* Device() const { return device_.Get(); }
  IZTSource* Source() const { return source_.Get(); }

 private:
  std::string registry_;
  bool opened_ = false;
  ComPtr<IZTDevice> device_;
  ComPtr<IZTSource> source_;
  ComPtr<IZTProps> props_;
};

// The core module's frame service, made once, or null when it cannot be made.
ComPtr<IKFrameService> BenchFrameService();

// A preview keeping the aspect ratio, attached to a 1280 x 720 host window
// of the memory display, its video shown; the host goes with it.
class PreviewInHost {
 public:
  PreviewInHost();
  ~PreviewInHost();
  PreviewInHost(const PreviewInHost&) = delete;
  PreviewInHost& operator=(const PreviewInHost&) = delete;

  D3DPreviewEx2& Preview() { return *preview_; }
  // Lets the preview go before the host, as a host closing its window does.
  void Reset() { preview_.reset(); }

 private:
  HWND host_ = nullptr;
  XMLParse::XMLNodePtr settings_;
  std::unique_ptr<D3DPreviewEx2> preview_;
};
