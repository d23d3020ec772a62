#pragma once
// One field of an interlaced picture described as a progressive picture of
// half the rows and twice the row step.
#include <cstdint>

#include "core/media/media_records.h"

// Rows of display parity `parity` (0: display rows 0, 2, 4 ...) among the
// first `rows` display rows: of an odd count the field of rows 0, 2, 4 ...
// holds the last row. Every field of the module is cut by this rule.
inline int32_t FieldRowCount(int32_t rows, int32_t parity) { return parity == 0 ? (rows + 1) / 2 : rows / 2; }

// True when cutting `rows` rows off the top of the picture, or moving it
// down by them below rows of black, would carry every row into the other
// field: an odd count of an interlaced picture. Such a picture is scaled
// whole instead, so each row stays in its field.
bool TrimMovesFieldRows(const K_VID_PROPS& props, int32_t rows);

// field counts in time order (0 or 1). When picture is given and the field
// starts on the second stored row, *picture moves forward by one row.
// Of an odd row count the field of display rows 0, 2, 4 ... holds one row
// more than the other (a one-row picture's other field has none). Never
// fails.
K_VID_PROPS FieldVideoProps(const K_VID_PROPS& props, int32_t field, uint8_t** picture);
