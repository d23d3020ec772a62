#pragma once
// Colour texts. A colour is 0xAABBGGRR: alpha in the top byte, red in the
// lowest; alpha 255 is opaque. Texts are colour names ("Red"), "#RGB",
// "#RRGGBB" and "#AARRGGBB", numbers, and "Default", each optionally
// followed by an alpha in parentheses: "(0.5)" or "(128)".
#include <cstddef>

#include "platform/base/types.h"

// Room for any text ColourText writes, with the terminating zero.
inline constexpr size_t kColourTextChars = 32;

// The colour a text names; text that names none gives defaultColour.
uint32_t ParseColour(const OLECHAR* text, uint32_t defaultColour);

// Writes a text that parses back to the same colour: a name when the low 24
// bits have one, else "#RRGGBB", with "(alpha)" when alpha is not 255.
// Returns buffer (null for a null buffer).
OLECHAR* ColourText(uint32_t colour, OLECHAR* buffer, size_t cch = kColourTextChars);

// The name of the colour's low 24 bits, or null.
const OLECHAR* ColourNameOf(uint32_t colour);

// Widens a short form 0xRGB to 0xRRGGBB (each digit times 17).
uint32_t ExpandShortColour(uint32_t value);
