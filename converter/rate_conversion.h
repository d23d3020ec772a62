#pragma once
// Re-timing of a line's input frames onto the grid of the output rate: each
// input gives the output entries it fills (none: dropped; several:
// repeated), by times alone. The state lives in the line (its rateTiming)
// and is guarded by the lock of the line's frame processor.
#include <cstdint>
#include <deque>

#include "converter/converter_line.h"

using EntryQueue = std::deque<ConverterQueueEntry>;

// S_OK: entries may be taken from queue; S_FALSE: nothing yet;
// E_INVALIDARG for a speed that is not finite or an output rate that is
// neither 0 nor within [0.01, 1000] (nothing changed).
HRESULT FrameRateConvertStep(KConverterRC_AV& line, const K_TIME& t, const K_VID_PROPS& in, const K_VID_PROPS& out,
                             EntryQueue& queue, double speed);
// The rate state reset and the line's rate queue emptied, under the
// processor's lock; true when a run cut at the bound had left its break
// for the next slot shown.
bool ResetRateTiming(KConverterRC_AV& line);

// The steps, on a line's rate timing whose processor lock the caller holds.
HRESULT FrameRateConvertLocked(LineRateTiming& timing, const K_TIME& t, const K_VID_PROPS& in, const K_VID_PROPS& out,
                               EntryQueue& queue, double speed);
// fallback: the duration of an input whose span is too short to use when
// its own rate gives none.
K_TIME NormalizeSourceTime(LineRateTiming& timing, const K_TIME& t, const K_VID_PROPS& in, double speed,
                           int64_t fallback);
// A position fallen more than a slot behind the input resets the state and
// empties queue.
bool RetimeOntoGrid(LineRateTiming& timing, const K_TIME& n, int32_t inFields, double* pos, double step,
                    int32_t outFields, EntryQueue& queue);
K_TIME SnapToOutputGrid(const LineRateTiming& timing, const K_TIME& x, double step);
int64_t OverlapDuration(K_TIME a, int32_t fieldA, K_TIME b, int32_t fieldB);
ConverterQueueEntry MakeFieldTimeEntry(int32_t kind, const K_TIME& source, const K_TIME& output);

// Loose validity of a video format: a named format, or a picture with
// width, height, row step and pixel format.
bool IsVideoPropsLooseValid(const K_VID_PROPS& v);
// A rate a double-to-time conversion can use: finite, within [0.01, 1000].
bool IsUsableRate(double rate);
// Round half away from zero, saturated to 64 bits.
int64_t RoundTime(double v);
// The longest run of repeats of one input: 110 s of output slots, more
// than an input at the slowest usable rate (0.01 fps, 100 s) spans even
// with jitter. Only hostile times ask for more.
int32_t MaxRepeatRun(double step);
