#pragma once
// Cutting a line's audio into an output frame's time span.
#include "converter/converter_line.h"

// All audio the line holds, in packed bytes (24-bit samples stored in 4
// bytes count 3).
int32_t LineAudioBytes(KConverterRC_AV& line);
// Gives the frame the line audio of its span (from where the previous frame
// ended). S_FALSE when the line has no valid format (frame untouched);
// 0x80070718 when requireWhole and 32 samples or more are missing.
HRESULT ConvertLineAudio(KConverterRC_AV& line, IKFrameInternal* frame, bool requireWhole);
