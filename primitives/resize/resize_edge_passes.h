#pragma once
// Edge passes of resize with shift: the one-pixel frame around the inner
// rectangle, which the mapped region covers only in part. The blend pass
// mixes the nearest resized pixel over the background by the covered
// fraction; the fade pass writes it scaled by that fraction (a black
// background). `innerOrigin` is the inner rectangle's first pixel.
#include <cstdint>

void BlendResizeEdges32(uint8_t* innerOrigin, int32_t dstStep, int32_t width, int32_t height, double edgeX0,
                        double edgeX1, double edgeY0, double edgeY1);
void FadeResizeEdges32(uint8_t* innerOrigin, int32_t dstStep, int32_t width, int32_t height, double edgeX0,
                       double edgeX1, double edgeY0, double edgeY1);
void BlendResizeEdges24(uint8_t* innerOrigin, int32_t dstStep, int32_t width, int32_t height, double edgeX0,
                        double edgeX1, double edgeY0, double edgeY1);
void FadeResizeEdges24(uint8_t* innerOrigin, int32_t dstStep, int32_t width, int32_t height, double edgeX0,
                       double edgeX1, double edgeY0, double edgeY1);
void BlendResizeEdges8(uint8_t* innerOrigin, int32_t dstStep, int32_t width, int32_t height, double edgeX0,
                       double edgeX1, double edgeY0, double edgeY1);
void FadeResizeEdges8(uint8_t* innerOrigin, int32_t dstStep, int32_t width, int32_t height, double edgeX0,
                      double edgeX1, double edgeY0, double edgeY1);
