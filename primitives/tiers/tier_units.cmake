# The per-tier units of the tier libraries: each entry names a unit, the body it
# builds, the macro that tells the body its tier, and the tiers built; "4+5"
# builds the body for tier 4 and again under tier 5's names with the same
# flags (see cmake/ZtTierUnits.cmake); a family without it gives tier 5 its
# names as second names of tier 4's builds (ZT_TIER5_NAME). Units that add
# code of their own are sources in primitives/tiers/ beside the bodies.

# Audio samples: copy fill.
zt_tier_units(audio/copy_fill primitives/tiers/audio/copy_fill_kernels.inl ZT_AUDIO_TIER TIERS 1 2 3 4+5)
# Audio samples: decimate.
zt_tier_units(audio/decimate primitives/tiers/audio/decimate_kernels.inl ZT_AUDIO_TIER TIERS 1 2 3 4+5)
# Audio samples: float to int.
zt_tier_units(audio/float_to_int primitives/tiers/audio/float_to_int_kernels.inl ZT_AUDIO_TIER TIERS 1 2 3 4+5)
# Audio samples: half float.
zt_tier_units(audio/half_float primitives/tiers/audio/half_float_kernels.inl ZT_AUDIO_TIER TIERS 1 2 3 4+5)
# Audio samples: int to float.
zt_tier_units(audio/int_to_float primitives/tiers/audio/int_to_float_kernels.inl ZT_AUDIO_TIER TIERS 1 2 3 4+5)
# Audio samples: interleave.
zt_tier_units(audio/interleave primitives/tiers/audio/interleave_kernels.inl ZT_AUDIO_TIER TIERS 1 2 3 4+5)
# Audio samples: mixing.
zt_tier_units(audio/mixing primitives/tiers/audio/mixing_kernels.inl ZT_AUDIO_TIER TIERS 1 2 3 4+5)
# The resampler.
zt_tier_units(audio/resampler primitives/audio/resampler/resampler_body.inl ZT_AUDIO_TIER TIERS 1 2 3 4+5)
# Integer width conversion.
zt_tier_units(audio/width_convert primitives/tiers/audio/width_convert_kernels.inl ZT_AUDIO_TIER TIERS 1 2 3 4+5)

# Moves and zero fill.
zt_tier_units(dispatch/memory primitives/tiers/dispatch/memory_tier.inl ZT_MEMORY_TIER TIERS 1 2 3 4+5)

# Adler-32.
zt_tier_units(checksum/adler32 primitives/tiers/checksum/adler32_kernel.inl ZT_CHECKSUM_TIER TIERS 1 2 3)
# CRC-32C and CRC-32.
#   tier 1: tier 2 runs its CRC-32C
#   tier 4: tier 5 runs it too. The processor's CRC instructions are not used: the feature
#     test that would allow them never passes.
zt_tier_units(checksum/crc primitives/tiers/checksum/crc_kernels.inl ZT_CHECKSUM_TIER TIERS 1 2 3 4
  DEFINES "ZT_CHECKSUM_CRC32"
  DEFINES_1 "ZT_CHECKSUM_CRC32C"
  DEFINES_3 "ZT_CHECKSUM_CRC32C"
  DEFINES_4 "ZT_CHECKSUM_CRC32C")

# The image filter.
#   tier 4: also tier 5
zt_tier_units(filter/image_filter primitives/tiers/filter/image_filter_tier.inl ZT_FILTER_TIER TIERS 1 2 3 4)

# Constant arithmetic.
#   tier 3: also tiers 4 and 5 for the adds
#   tier 4: the multiply only
zt_tier_units(image/constant_arithmetic primitives/tiers/image/constant_arithmetic_kernels.inl ZT_IMAGE_TIER TIERS 1 2 3 4)
# Image copies: tier 1's build serves tiers 1 and 2, tier 3's tiers 3 to 5.
zt_tier_units(image/copy primitives/tiers/image/copy_kernels.inl ZT_IMAGE_TIER TIERS 1 3)
# Image fills.
#   tier 1: FillChannel32 also serves tier 2
#   tier 3: FillChannel32 tier 3 only
#   tier 4: FillChannel32 of tiers 4 and 5
zt_tier_units(image/fill primitives/tiers/image/fill_kernels.inl ZT_IMAGE_TIER TIERS 1 2 3 4)
# Mirrors.
#   tier 1: MirrorImage32InPlace serves every tier
#   tier 2: MirrorImage32 serves tiers 2 to 5
#   tier 3: the in-place mirrors serve tiers 3 to 5
#   tier 4: MirrorImage24 only
zt_tier_units(image/mirror primitives/tiers/image/mirror_kernels.inl ZT_IMAGE_TIER TIERS 1 2 3 4)
# Channel reorder: the scalar build of tiers 1 and 2, the byte-shuffle build of tiers 3 to 5.
zt_tier_units(image/reorder primitives/tiers/image/reorder_kernels.inl ZT_IMAGE_TIER TIERS 1 3)
# Row copy and fill helpers.
#   tier 4: also tier 5
zt_tier_units(image/row_block_helpers primitives/tiers/image/row_block_helpers.inl ZT_IMAGE_TIER TIERS 1 2 3 4)

# RGB32 and RGB24.
#   tier 1: the byte-moving build of tiers 1 and 2
#   tier 3: tiers 4 and 5 run it too
zt_tier_units(pixel/rgb32_rgb24 primitives/tiers/pixel/rgb32_rgb24_kernels.inl ZT_PIXEL_TIER TIERS 1 3)
# RGB to packed and planar YUV.
#   tier 1: tier 2 runs its RGB32 to UYVY and to planar 4:2:2
#   tier 3: tiers 4 and 5 run it too
zt_tier_units(pixel/rgb_to_yuv primitives/tiers/pixel/rgb_to_yuv_kernels.inl ZT_PIXEL_TIER TIERS 1 2 3)
# Interlaced 4:2:0 and UYVY.
#   tier 1: the integer build of tiers 1 and 2
#   tier 3: tiers 4 and 5 run its interlaced to UYVY
#   tier 4: UYVY to interlaced 4:2:0; tier 5 runs it too
zt_tier_units(pixel/yuv_interlaced primitives/tiers/pixel/yuv_interlaced_kernels.inl ZT_PIXEL_TIER TIERS 1 3 4)
# YUV layouts.
#   tier 1: tier 2 runs the conversions without a build of their own
#   tier 3: tiers 4 and 5 run it too
zt_tier_units(pixel/yuv_layouts primitives/tiers/pixel/yuv_layouts_kernels.inl ZT_PIXEL_TIER TIERS 1 2 3)
# YUV to RGB.
#   tier 3: tiers 4 and 5 run it too
zt_tier_units(pixel/yuv_to_rgb primitives/tiers/pixel/yuv_to_rgb_kernels.inl ZT_PIXEL_TIER TIERS 1 2 3)

# Cubic border strips.
#   tier 4: the tier-3 body built again (the two compute identically); its float members serve
#     tier 5 too, and tier 5's names of the integer members are second names of tier 4's
zt_tier_units(resize/border_cubic primitives/tiers/resize/border_cubic.inl ZT_RWS_TIER TIERS 1 2 3 4
  DEFINES_4 "ZT_RWS_F32_BORDER_NAME ZT_RWS_T4TO5_NAME"
  INCLUDES_2 primitives/tiers/resize/resize_with_shift_tiers_t2.h
  INCLUDES_3 primitives/tiers/resize/resize_with_shift_t3to5.h
  INCLUDES_4 primitives/tiers/resize/resize_with_shift_t4.h)
# Lanczos-3 border strips.
#   tier 4: as the cubic ones
zt_tier_units(resize/border_lanczos3 primitives/tiers/resize/border_lanczos3.inl ZT_RWS_TIER TIERS 1 2 3 4
  DEFINES_4 "ZT_RWS_F32_BORDER_NAME ZT_RWS_T4TO5_NAME"
  INCLUDES_2 primitives/tiers/resize/resize_with_shift_tiers_t2.h
  INCLUDES_3 primitives/tiers/resize/resize_with_shift_t3to5.h
  INCLUDES_4 primitives/tiers/resize/resize_with_shift_t4.h)
# Linear border strips of float samples.
#   tier 4: tier 5 runs it
zt_tier_units(resize/border_linear primitives/tiers/resize/border_linear.inl ZT_RWS_TIER TIERS 1 2 3 4
  INCLUDES_2 primitives/tiers/resize/resize_with_shift_tiers_t2.h
  INCLUDES_3 primitives/tiers/resize/resize_with_shift_t3to5.h
  INCLUDES_4 primitives/tiers/resize/resize_with_shift_t4.h)
# Square box summers and the area-average summer set.
zt_tier_units(resize/box_sums primitives/tiers/resize/box_sums.inl ZT_RWS_TIER TIERS 1 3
  INCLUDES_3 primitives/tiers/resize/resize_with_shift_t3to5.h)
# Edge passes of resize with shift.
#   tier 4: tier 5 runs it
zt_tier_units(resize/edge_passes primitives/tiers/resize/edge_passes.inl ZT_RWS_TIER TIERS 1 2 3 4
  INCLUDES_2 primitives/tiers/resize/resize_with_shift_tiers_t2.h
  INCLUDES_3 primitives/tiers/resize/resize_with_shift_t3to5.h
  INCLUDES_4 primitives/tiers/resize/resize_with_shift_t4.h)
# Resize-with-shift entries and kernel sets.
#   tier 3: tier 3's interior table and the integer linear border members that tiers 3 to 5 share
#   tier 4: the interior table tiers 4 and 5 share, the float cubic and Lanczos-3 members of
#     tiers 4 and 5, and each tier's names for the rest (tier 5's run tier 4's code)
zt_tier_units(resize/resize_with_shift_entries primitives/tiers/resize/resize_with_shift_entries.inl ZT_RWS_TIER TIERS 1 2 3 4+5
  DEFINES_3 "ZT_RWS_INTERIOR_TABLE ResizeKernelTable_T3" "ZT_RWS_LINEAR_Q14(name) name##_T3to5"
  DEFINES_4 "ZT_RWS_INTERIOR_TABLE ResizeKernelTable_T4to5" "ZT_RWS_LINEAR_Q14(name) name##_T3to5" "ZT_RWS_F32_BORDER_NAME ZT_RWS_T4TO5_NAME"
  INCLUDES_2 primitives/tiers/resize/resize_with_shift_tiers_t2.h
  INCLUDES_3 primitives/tiers/resize/resize_with_shift_t3to5.h
  INCLUDES_4 primitives/tiers/resize/resize_with_shift_t4.h)
# Weight generators of resize with shift.
#   tier 4: tier 5 runs it
zt_tier_units(resize/resize_with_shift_weights primitives/tiers/resize/resize_with_shift_weights.inl ZT_RWS_TIER TIERS 1 2 3 4
  INCLUDES_2 primitives/tiers/resize/resize_with_shift_tiers_t2.h
  INCLUDES_3 primitives/tiers/resize/resize_with_shift_t3to5.h
  INCLUDES_4 primitives/tiers/resize/resize_with_shift_t4.h)
# Row sums of the area-average kernels.
zt_tier_units(resize/row_sums primitives/tiers/resize/row_sums.inl ZT_RWS_TIER TIERS 1 2 3
  INCLUDES_2 primitives/tiers/resize/resize_with_shift_tiers_t2.h
  INCLUDES_3 primitives/tiers/resize/resize_with_shift_t3to5.h)

# Area-average downscale kernels of resize by factor.
#   tier 4: tier 5 runs them under second names
zt_tier_units(resize_by_factor/downscale_area_average primitives/tiers/resize_by_factor/downscale_area_average.inl ZT_RBF_TIER TIERS 1 2 3 4
  INCLUDES primitives/tiers/resize_by_factor/resize_by_factor_tiers.h
  INCLUDES_1 primitives/tiers/resize/resize_with_shift_tiers.h
  INCLUDES_2 primitives/tiers/resize/resize_with_shift_tiers_t2.h
  INCLUDES_3 primitives/tiers/resize/resize_with_shift_t3to5.h
  INCLUDES_4 primitives/tiers/resize/resize_with_shift_t4.h)
# Resize-by-factor entries and kernel sets.
#   tier 4: the interior table tiers 4 and 5 share, and each tier's names for the rest
#     (tier 5's run tier 4's code)
zt_tier_units(resize_by_factor/resize_by_factor_entries primitives/tiers/resize_by_factor/resize_by_factor_entries.inl ZT_RBF_TIER TIERS 1 2 3 4+5
  DEFINES_1 "ZT_RBF_INTERIOR_TABLE ResizeKernelTableT1"
  DEFINES_2 "ZT_RBF_INTERIOR_TABLE ResizeKernelTableT2"
  DEFINES_3 "ZT_RBF_INTERIOR_TABLE ResizeKernelTable_T3"
  DEFINES_4 "ZT_RBF_INTERIOR_TABLE ResizeKernelTable_T4to5"
  INCLUDES_1 primitives/tiers/resize/resize_with_shift_tiers.h
  INCLUDES_2 primitives/tiers/resize/resize_with_shift_tiers_t2.h
  INCLUDES_3 primitives/tiers/resize/resize_with_shift_t3to5.h
  INCLUDES_4 primitives/tiers/resize/resize_with_shift_t4.h)

# Lagrange cubic interior kernels of resize by factor and their row passes.
zt_tier_units(resize_interior/resize_cubic_by_factor primitives/tiers/resize_interior/resize_cubic_by_factor.inl ZT_RSZ_TIER TIERS 1 2)
# Weight-table cubic interior kernels and their row passes.
zt_tier_units(resize_interior/resize_cubic primitives/tiers/resize_interior/resize_cubic.inl ZT_RSZ_TIER TIERS 1 2)
# The interior kernel tables.
zt_tier_units(resize_interior/resize_kernel_table primitives/tiers/resize_interior/resize_kernel_table.inl ZT_RSZ_TIER TIERS 1 2)
# Lanczos-3 interior kernels of resize by factor and their edge passes.
zt_tier_units(resize_interior/resize_lanczos3_by_factor primitives/tiers/resize_interior/resize_lanczos3_by_factor.inl ZT_RSZ_TIER TIERS 1 2)
# Lanczos-3 interior kernels of resize with shift and their row passes.
zt_tier_units(resize_interior/resize_lanczos3 primitives/tiers/resize_interior/resize_lanczos3.inl ZT_RSZ_TIER TIERS 1 2)
# Linear interior kernels and their row passes.
zt_tier_units(resize_interior/resize_linear primitives/tiers/resize_interior/resize_linear.inl ZT_RSZ_TIER TIERS 1 2)
# Nearest interior kernels.
zt_tier_units(resize_interior/resize_nearest primitives/tiers/resize_interior/resize_nearest.inl ZT_RSZ_TIER TIERS 1 2)

# Exact quarter- and half-turn copies.
zt_tier_units(rotate/exact_turn primitives/tiers/rotate/exact_turn.inl ZT_ROTATE_TIER TIERS 1 2 3 4+5)
# Cubic remap kernels.
zt_tier_units(rotate/remap_cubic primitives/tiers/rotate/remap_cubic.inl ZT_ROTATE_TIER TIERS 1 2 3 4+5)
# Linear remap kernels.
zt_tier_units(rotate/remap_linear primitives/tiers/rotate/remap_linear.inl ZT_ROTATE_TIER TIERS 1 2 3 4+5)
# Nearest remap kernels.
zt_tier_units(rotate/remap_nearest primitives/tiers/rotate/remap_nearest.inl ZT_ROTATE_TIER TIERS 1 2 3 4+5)
# Rotate entries and drivers.
zt_tier_units(rotate/rotate_driver primitives/tiers/rotate/rotate_driver.inl ZT_ROTATE_TIER TIERS 1 2 3 4+5)
# Cubic row kernels of the rotation.
zt_tier_units(rotate/rotate_row_cubic primitives/tiers/rotate/rotate_row_cubic.inl ZT_ROTATE_TIER TIERS 1 2 3 4+5)
# Linear row kernels of the rotation.
zt_tier_units(rotate/rotate_row_linear primitives/tiers/rotate/rotate_row_linear.inl ZT_ROTATE_TIER TIERS 1 2 3 4+5)
# Nearest row kernels of the rotation.
zt_tier_units(rotate/rotate_row_nearest primitives/tiers/rotate/rotate_row_nearest.inl ZT_ROTATE_TIER TIERS 1 2 3 4+5)
# Row-kernel table of the rotation.
zt_tier_units(rotate/rotate_row_table primitives/tiers/rotate/rotate_row_table.inl ZT_ROTATE_TIER TIERS 1 2 3 4+5)
# Perspective coordinate rows.
zt_tier_units(rotate/warp_perspective primitives/tiers/rotate/warp_perspective.inl ZT_ROTATE_TIER TIERS 1 2 3 4+5)
