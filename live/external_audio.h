#pragma once
// External audio insertion: each frame takes from the inserter's line the
// samples of its own time span, in new channels placed where
// "ext_audio.insert_to_channels" says.
#include "audio/audio_inserter.h"
#include "core/media/core_module_interfaces.h"
#include "core/text/string_list.h"
#include "core/threads/rate_clock.h"

// Frames never carry more channels than this after an insertion.
inline constexpr int32_t kMaxInsertChannels = 16;

// Inserts the inserter's audio into the frame. channels: the list text (may
// be null); maxWait in 100-ns units (0 or below: at most 1 s per try, and a
// bare frame with a negative wait waits even before the line has a format).
// E_POINTER for a null frame or inserter; E_INVALIDARG for a frame without
// samples whose span and rate are both unusable; ERROR_TIMEOUT when the
// audio did not arrive in time (the frame keeps its new layout).
HRESULT InsertExternalAudio(KAudioInserter* inserter, IZTFrame* frame, const OLECHAR* channels, int64_t maxWait);

// Empties the inserter's line and leaves it without format: captured audio
// is discarded until the next insertion.
void ResetExtAudioBuffer(KAudioInserter* inserter);

// The list parsed from text, or 0 .. count-1 when that is empty; *largest
// gets the greatest of 0 and the entries. The entry count, or -1 (nothing
// touched) when count is below 1.
int32_t ChannelListOrAll(int32_t count, const OLECHAR* text, IntList& list, int32_t* largest);

// The numbers joined by ", ". E_POINTER for a null out pointer, E_INVALIDARG
// for an empty list.
HRESULT IntListToText(const IntList& list, BSTR* out);
