#pragma once
// The timecode of a frame count at a rate, without drop frames: above 45
// frames per second two frames share a timecode, told apart by the odd and
// even progressive flags.
#include "core/media/media_records.h"

K_TIMECODE TimecodeFromFrameCount(int64_t count, double rate);
