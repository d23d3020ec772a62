#include "live/props_object.h"

// Apart from the rest so that only this file changes with each build.
const char* ModuleBuildDateText() { return __DATE__ " " __TIME__; }
