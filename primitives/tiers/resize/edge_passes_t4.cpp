// Edge passes of resize with shift, tier 4, and tier 5's names for them.
#define ZT_RWS_TIER 4
#include "primitives/tiers/resize/resize_with_shift_t4.h"
#include "primitives/tiers/resize/edge_passes.inl"

// Repeats the parameter list that ZT_RWS_EDGE_DECLS gives the tier builds, so a change to one has
// to be made in both.
#define ZT_RWS_DECLARE_EDGE_PASS(name)                                                             \
    void name(uint8_t* innerOrigin, int32_t dstStep, int32_t width, int32_t height, double edgeX0, \
              double edgeX1, double edgeY0, double edgeY1)
// The arguments are listed in the declaration's order; the four edges are all double, so a swapped
// pair would still compile.
#define ZT_RWS_T5_EDGE(name)                                                                               \
    ZT_RWS_T5_FORWARD(ZT_RWS_DECLARE_EDGE_PASS, name, innerOrigin, dstStep, width, height, edgeX0, edgeX1, \
                      edgeY0, edgeY1)

ZT_RWS_T5_EDGE(BlendResizeEdges32)
ZT_RWS_T5_EDGE(FadeResizeEdges32)
ZT_RWS_T5_EDGE(BlendResizeEdges24)
ZT_RWS_T5_EDGE(FadeResizeEdges24)
ZT_RWS_T5_EDGE(BlendResizeEdges8)
ZT_RWS_T5_EDGE(FadeResizeEdges8)
