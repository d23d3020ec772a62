#include "convert/field_video_props.h"

#include "convert/conversion_status.h"
#include "core/media/video_format.h"

K_VID_PROPS FieldVideoProps(const K_VID_PROPS& props, int32_t field, uint8_t** picture) {
  K_VID_PROPS out = props;
  // Second field first: time order and row order are swapped. n counts
  // display rows: field n holds display rows n, n + 2, ...
  const int32_t n = VideoFieldOrder(&props) >= 0 ? field : (field + 1) % 2;
  const int32_t rows = props.nHeight < 0 ? -props.nHeight : props.nHeight;
  const int32_t fieldRows = FieldRowCount(rows, n);
  // A bottom-up picture stores its last display row first: display row d
  // is stored row rows - 1 - d, of the other parity only when rows is even.
  const int32_t stored = IsBottomUpProps(props) && rows % 2 == 0 ? 1 - n : n;
  if (stored == 1 && picture && *picture) *picture += props.nRowBytes;
  out.nRowBytes = props.nRowBytes * 2;
  out.nHeight = props.nHeight < 0 ? -fieldRows : fieldRows;
  out.eInterlace = eKI_Progressive;
  out.eVideoFormat = eKVF_Custom;
  return out;
}

bool TrimMovesFieldRows(const K_VID_PROPS& props, int32_t rows) {
  return rows % 2 != 0 && VideoFieldOrder(&props) != 0;
}
