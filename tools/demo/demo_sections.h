#pragma once
// The demonstration's sections, each in a file of its own and run in order
// by main.cpp. A section prints a heading and a few lines, each saying what
// it shows.

void ShowProcessorTier();           // tiers_demo.cpp
void ShowPictureThroughPrimitives();  // picture_demo.cpp
void ShowToneResampled();           // tone_demo.cpp
void ShowSettingsSavedAndLoaded();  // settings_demo.cpp
void ShowFrameConversion();         // convert_demo.cpp
void ShowTonePlayed();              // playback_demo.cpp
void ShowRateConversion();          // rate_conversion_demo.cpp
void ShowLiveSource();             // live_source_demo.cpp
