#pragma once
// Clipping of a rotation's quadrangle to a destination rectangle given by
// inclusive integer bounds. Polygons are (x, y) double pairs; each clipping
// step writes a closing copy of the first vertex after the last one of its
// input, so every buffer passed must hold RotatePolygonCapacity vertices.
#include <cstdint>

// A convex quadrangle gains at most one vertex a step (8 after four steps)
// and needs one more place for the closing copy; the rest is headroom.
constexpr int32_t RotatePolygonCapacity = 16;

// Clips polygon (count vertices) to X0..X1, Y0..Y1 using scratch as the
// second buffer; the result is in polygon, its vertex count in *count
// (0 when nothing is left). A polygon wholly inside is left as it is.
void ClipPolygonToRect(double* polygon, double* scratch, int32_t* count, int32_t X0, int32_t Y0, int32_t X1,
                       int32_t Y1);

// One clipping step against one line, keeping the side named (y >= Y0,
// y <= Y1, x >= X0, x <= X1). bound is the polygon's own extreme coordinate
// on that side; when it already lies on the kept side the vertices are
// copied unchanged. A vertex on the line counts as inside.
void ClipPolygonMinY(double* in, double* out, int32_t* count, double minY, int32_t Y0);
void ClipPolygonMaxY(double* in, double* out, int32_t* count, double maxY, int32_t Y1);
void ClipPolygonMinX(double* in, double* out, int32_t* count, double minX, int32_t X0);
void ClipPolygonMaxX(double* in, double* out, int32_t* count, double maxX, int32_t X1);
