#pragma once
// One libswscale scaling job registered as two benchmarks: a packed picture
// of `bytesPerPixel` bytes a pixel scaled from src to dst by sws_scale, the
// context made per run (a failure skips the run with an error), once with the
// library held to SSE2 to SSE4.1 (our tiers' sets) and once with every set.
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

struct SwscaleRunNames {
  std::string restricted;    // "<name>/sse2-sse4.1"
  std::string unrestricted;  // "<name>/unrestricted"
};

// Registers both runs of the job under `name` and returns their names.
SwscaleRunNames RegisterSwscaleRuns(const std::string& name, const SwscaleJob& job);

// Registers both runs of `theirs` beside `ours` for the ratio report.
void CompareWithSwscale(const std::string& ours, const SwscaleRunNames& theirs);
