#pragma once
// The demonstration's sections, each in a file of its own and run in order
// by main.cpp. A section prints a heading and a few lines, each saying what
// it shows.
#include <string>

#include "platform/base/types.h"

void ShowProcessorTier();             // tiers_demo.cpp
void ShowPictureThroughPrimitives();  // picture_demo.cpp
void ShowToneResampled();             // tone_demo.cpp
void ShowSettingsSavedAndLoaded();    // settings_demo.cpp
void ShowFrameConversion();           // convert_demo.cpp
void ShowTonePlayed();                // playback_demo.cpp
void ShowRateConversion();            // rate_conversion_demo.cpp
void ShowLiveSource();                // live_source_demo.cpp
void ShowPreview();                   // preview_demo.cpp

// A call's result in words: "succeeded", "succeeded, nothing found"
// (S_FALSE), "succeeded (code 0x...)" for other successes, or "failed with
// error 0x..." (the 32-bit result code the system's calls return).
std::string ResultInWords(HRESULT hr);
