#pragma once
// One libswscale scaling job registered as a benchmark: a packed picture of
// `bytesPerPixel` bytes a pixel scaled from src to dst by sws_scale, the
// context made per run (a failure skips the run with an error).
extern "C" {
#include <libavutil/pixfmt.h>
}

#include <cstdint>
#include <string>

#include "bench/pseudo_random_bytes.h"

struct SwscaleJob {
  int32_t srcWidth, srcHeight, dstWidth, dstHeight;
  AVPixelFormat format;
  int32_t bytesPerPixel;
  int flags;  // SWS_BICUBIC, SWS_LANCZOS...
  // The benchmark file's pictures, made when the run starts.
  PseudoRandomPictures& (*pictures)();
};

// Registers the job under `name` and returns the name.
std::string RegisterSwscaleRun(const std::string& name, const SwscaleJob& job);
