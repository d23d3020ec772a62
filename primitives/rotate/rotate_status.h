#pragma once
// The primitive status codes and memory services the rotation uses.
#include "primitives/rotate/pending_base.h"
