// clang 14, which builds the fuzz targets, cannot compile the linear, cubic
// and Lanczos-3 interior kernels (their lambdas capture structured
// bindings). The fuzz build puts kernels that leave the destination as it is
// in their place: the targets look for unsafe handling, not for pixels.
#include "primitives/resize/kernels/resize_by_factor_kernels.h"
#include "primitives/resize/kernels/resize_interior_kernels.h"

// The macro, which comes from the kernel headers, spells out the whole signature of the function
// it names, so the braces after it are all that a definition needs. A changed parameter list in
// the macro reaches these bodies with no edit here.
ZT_DECLARE_LINEAR_PACKED(ResizeLinearRowsPackedU8) {}
ZT_DECLARE_LINEAR_PACKED(ResizeLinearRowsPackedU16) {}
ZT_DECLARE_LINEAR_PACKED(ResizeLinearRowsPackedF32) {}
ZT_DECLARE_LINEAR_PACKED(ResizeLinearRowsPackedS16) {}
// Plane kernels take their own macro. If its parameter list differs from the packed one, a swapped
// macro would define an overload and leave the declared function undefined at link time.
ZT_DECLARE_LINEAR_PLANE(ResizeLinearRowsPlaneU8) {}
ZT_DECLARE_LINEAR_PLANE(ResizeLinearRowsPlaneU16) {}
ZT_DECLARE_LINEAR_PLANE(ResizeLinearRowsPlaneF32) {}
ZT_DECLARE_LINEAR_PLANE(ResizeLinearRowsPlaneS16) {}
ZT_DECLARE_CUBIC_PACKED(ResizeCubicRowsPackedU8) {}
ZT_DECLARE_CUBIC_PACKED(ResizeCubicRowsPackedU16) {}
ZT_DECLARE_CUBIC_PACKED(ResizeCubicRowsPackedF32) {}
ZT_DECLARE_CUBIC_PACKED(ResizeCubicRowsPackedS16) {}
ZT_DECLARE_CUBIC_PLANE(ResizeCubicRowsPlaneU8) {}
ZT_DECLARE_CUBIC_PLANE(ResizeCubicRowsPlaneU16) {}
ZT_DECLARE_CUBIC_PLANE(ResizeCubicRowsPlaneF32) {}
ZT_DECLARE_CUBIC_PLANE(ResizeCubicRowsPlaneS16) {}
ZT_DECLARE_LANCZOS3_PACKED(ResizeLanczos3RowsPackedU8) {}
ZT_DECLARE_LANCZOS3_PACKED(ResizeLanczos3RowsPackedU16) {}
ZT_DECLARE_LANCZOS3_PACKED(ResizeLanczos3RowsPackedF32) {}
ZT_DECLARE_LANCZOS3_PACKED(ResizeLanczos3RowsPackedS16) {}
ZT_DECLARE_LANCZOS3_PLANE(ResizeLanczos3RowsPlaneU8) {}
ZT_DECLARE_LANCZOS3_PLANE(ResizeLanczos3RowsPlaneU16) {}
ZT_DECLARE_LANCZOS3_PLANE(ResizeLanczos3RowsPlaneF32) {}
ZT_DECLARE_LANCZOS3_PLANE(ResizeLanczos3RowsPlaneS16) {}
// The by-factor cubic kernels reuse the plain cubic macros, so both groups share one parameter
// list and differ by name alone. Only U8, U16 and F32 are defined here, with no S16.
ZT_DECLARE_CUBIC_PACKED(ResizeCubicRowsPackedByFactorU8) {}
ZT_DECLARE_CUBIC_PACKED(ResizeCubicRowsPackedByFactorU16) {}
ZT_DECLARE_CUBIC_PACKED(ResizeCubicRowsPackedByFactorF32) {}
ZT_DECLARE_CUBIC_PLANE(ResizeCubicRowsPlaneByFactorU8) {}
ZT_DECLARE_CUBIC_PLANE(ResizeCubicRowsPlaneByFactorU16) {}
ZT_DECLARE_CUBIC_PLANE(ResizeCubicRowsPlaneByFactorF32) {}
// Unlike cubic, by-factor Lanczos-3 has macros of its own, so the plain Lanczos-3 ones cannot
// stand in for them.
ZT_DECLARE_LANCZOS3_PACKED_BY_FACTOR(ResizeLanczos3RowsPackedByFactorU8) {}
ZT_DECLARE_LANCZOS3_PACKED_BY_FACTOR(ResizeLanczos3RowsPackedByFactorU16) {}
ZT_DECLARE_LANCZOS3_PACKED_BY_FACTOR(ResizeLanczos3RowsPackedByFactorF32) {}
ZT_DECLARE_LANCZOS3_PLANE_BY_FACTOR(ResizeLanczos3RowsPlaneByFactorU8) {}
ZT_DECLARE_LANCZOS3_PLANE_BY_FACTOR(ResizeLanczos3RowsPlaneByFactorU16) {}
ZT_DECLARE_LANCZOS3_PLANE_BY_FACTOR(ResizeLanczos3RowsPlaneByFactorF32) {}
