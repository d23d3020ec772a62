#pragma once
// The demonstration's section on frames of the core module.
void ShowFrames();
