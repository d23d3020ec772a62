// Square box summers, box table and area-average summer set of tier 4, the
// bodies tiers 2 and 3 run (SSE2 here; no SSE4.1 needed), and tier 5's
// names and table copies over the same code.
#define ZT_RWS_TIER 4
#include "primitives/tiers/resize/resize_with_shift_t4.h"
// The body, after the declarations it binds.
#include "primitives/tiers/resize/box_sums.inl"

// Block size 2, 4, 8 or 16 to its code; no square summer for any other.
constinit const int32_t SumBoxFactorIndex_T4[17] = {-1, -1, 0, -1, 1, -1, -1, -1, 2, -1, -1, -1, -1, -1, -1, -1, 3};
constinit const int32_t SumBoxFactorIndex_T5[17] = {-1, -1, 0, -1, 1, -1, -1, -1, 2, -1, -1, -1, -1, -1, -1, -1, 3};

#define ZT_T5_BOX(n)                                                                                                   \
    void SumBoxRows##n##_T5(const void* src, void* dst, int32_t srcStep, int32_t dstStep, int32_t srcCols,             \
                            int32_t rows, double scale, float* buffer)                                                 \
    {                                                                                                                  \
        SumBoxRows##n##_T4(src, dst, srcStep, dstStep, srcCols, rows, scale, buffer);                                  \
    }

ZT_T5_BOX(2x2)
ZT_T5_BOX(4x4)
ZT_T5_BOX(8x8)
ZT_T5_BOX(16x16)

constinit const SumBoxRowsFn SumBoxRowsTable_T5[16] = {
    SumBoxRows2x2_T5, SharedBox<1>,  SharedBox<2>,  SharedBox<3>,       SharedBox<4>,     SumBoxRows4x4_T5,
    SharedBox<6>,     SharedBox<7>,  SharedBox<8>,  SharedBox<9>,       SumBoxRows8x8_T5, SharedBox<11>,
    SharedBox<12>,    SharedBox<13>, SharedBox<14>, SumBoxRows16x16_T5,
};

constinit const AreaAverageSummers AreaAverageSummers_T5 = {
    SumRowsU8Ch1_T5,  SumRowsU8Ch4_T5,  SumRowsU8Ch3_T5,    SumRowsU16Ch1_T5, SumRowsU16Ch4_T5,
    SumRowsU16Ch3_T5, SumRowsS16Ch1_T5, SumRowsS16Ch4_T5,   SumRowsS16Ch3_T5, SumRowsF32Ch1_T5,
    SumRowsF32Ch4_T5, SumRowsF32Ch3_T5, SumBoxRowsTable_T5, AreaBlocksU8, AreaGeneralU8, AreaBlockRow,
};
