#pragma once

// Lists the audio endpoints and captures a second of a tone through the
// external audio inserter.
void ShowAudio();
