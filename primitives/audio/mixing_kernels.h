#pragma once
// Kernels of the mixing entries, tiers 1 to 5 (some builds serve several
// tiers).
#include <cstdint>

using AddSamplesS16KernelFn = void(const int16_t* src, int16_t* srcDst, int32_t length);
using AddSamplesF32KernelFn = void(const float* src, float* srcDst, int32_t length);
AddSamplesS16KernelFn AddSamplesS16Kernel_T1, AddSamplesS16Kernel_T2, AddSamplesS16Kernel_T3to5;
AddSamplesF32KernelFn AddSamplesF32Kernel_T1to2, AddSamplesF32Kernel_T3to5;
