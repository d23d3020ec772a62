#pragma once
// Equal-size pixel-format changes cut into slices of rows. The workspace's
// slice pool gives each worker a block of consecutive rows: a worker then
// streams through memory of its own, and no cache line is written by two
// threads (rows whose size is not a multiple of the line share lines). The
// calling thread's own cut interleaves rows (slice i of n holds display rows
// i, i + n, ...). Every row converts on its own, so both give the one pass's
// bytes.
#include <cstdint>

#include "core/media/media_records.h"
#include "platform/base/hresult.h"
#include "platform/base/types.h"

// One picture conversion, or one slice of it.
struct ConversionRequest {
  K_VID_PROPS sourceProps;
  K_VID_PROPS targetProps;
  const uint8_t* source;
  uint8_t* target;
  HANDLE doneEvent;  // set by a thread-pool slice when done; null otherwise
  uint32_t reserved;
};

// Slice i of n of the request: rows every n-th, step n times the picture's,
// progressive; bottom-up sides start at the buffer row that holds display
// row i's slice. A null request gives a zeroed record.
ConversionRequest MakeConversionSlice(const ConversionRequest* request, int32_t i, int32_t n);

// Slice i of n as a block of consecutive display rows, [H i / n, H (i + 1) / n)
// with H the lower of the two heights (the rows the one pass converts), the
// same display rows on both sides, each at its own storage order; a slice may
// hold no rows. A null request gives a zeroed record.
ConversionRequest MakeConversionBlock(const ConversionRequest* request, int32_t i, int32_t n);

// Converts through the matrix. sliceCount 1 or less: the one pass. More:
// when the formats differ (HDYC taken as UYVY, RGB32 as ARGB32) and the
// field orders are not of opposite sign, each slice in turn on the calling
// thread, reporting the lowest-numbered failed slice; otherwise the one pass.
HRESULT RunSlicesOnThreadPool(const uint8_t* source, uint8_t* target, const K_VID_PROPS* sourceProps,
                              const K_VID_PROPS* targetProps, int32_t sliceCount);

// A slice as a work item: converts it and sets its done event.
HRESULT ConvertSliceWorkItem(ConversionRequest* request);

// The slicing decision: the formats differ after HDYC -> UYVY and RGB32 ->
// ARGB32, and the field orders are not of opposite sign.
bool ShouldSliceConversion(const K_VID_PROPS& sourceProps, const K_VID_PROPS& targetProps);
