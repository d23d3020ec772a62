#include "convert/field_video_props.h"

#include "convert/conversion_status.h"
#include "core/media/video_format.h"

K_VID_PROPS FieldVideoProps(const K_VID_PROPS& props, int32_t field, uint8_t** picture) {
  K_VID_PROPS out = props;
  // Second field first: time order and row order are swapped.
  int32_t n = VideoFieldOrder(&props) >= 0 ? field : (field + 1) % 2;
  // A bottom-up picture stores its last display row first.
  if (IsBottomUpProps(props)) n = (n + 1) % 2;
  if (n == 1 && picture && *picture) *picture += props.nRowBytes;
  out.nRowBytes = props.nRowBytes * 2;
  out.nHeight = props.nHeight / 2;
  out.eInterlace = eKI_Progressive;
  out.eVideoFormat = eKVF_Custom;
  return out;
}
