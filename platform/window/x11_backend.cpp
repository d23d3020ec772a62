#include "platform/window/window_backend.h"

namespace window_layer {
std::unique_ptr<WindowBackend> MakeX11Backend(const char*) { return nullptr; }
}  // namespace window_layer
