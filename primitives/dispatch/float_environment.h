#pragma once
// Access to the floating-point environment: the x87 control and status
// words, the SSE control/status register, and the same in an abstract
// control-word format. Nothing in the system changes the environment; these
// are offered for diagnostics.
#include <cstdint>

// Abstract control-word bits.
inline constexpr uint32_t FloatMaskInvalid = 0x10;
inline constexpr uint32_t FloatMaskDenormal = 0x80000;
inline constexpr uint32_t FloatMaskZeroDivide = 0x8;
inline constexpr uint32_t FloatMaskOverflow = 0x4;
inline constexpr uint32_t FloatMaskUnderflow = 0x2;
inline constexpr uint32_t FloatMaskInexact = 0x1;
inline constexpr uint32_t FloatRoundingField = 0x300;     // 0 nearest, 0x100 down, 0x200 up, 0x300 toward zero
inline constexpr uint32_t FloatPrecisionField = 0x30000;  // 0x20000 24-bit, 0x10000 53-bit, 0 64-bit
inline constexpr uint32_t FloatInfinityControl = 0x40000;

// Loads 0x1F80 (all exceptions masked, round to nearest) and returns the old register.
uint32_t ResetSseControl();
// Load (value AND mask) OR (current AND NOT mask); return the old value.
uint32_t UpdateX87ControlWord(uint32_t value, uint32_t mask);
uint32_t UpdateSseControl(uint32_t value, uint32_t mask);
uint32_t GetX87ControlWord();
uint32_t GetX87StatusWord();
uint32_t GetSseControl();
// Returns the x87 status word and clears its exception flags.
uint32_t ClearX87StatusWord();
// UpdateX87ControlWord in the abstract format; returns the new abstract value.
uint32_t SetFloatControl(uint32_t value, uint32_t mask);
// The x87 exception flags in the abstract bits; ClearFloatStatus also clears them.
uint32_t GetFloatStatus();
uint32_t ClearFloatStatus();
bool IsNanDouble(double x);
bool IsFiniteDouble(double x);
// True when the processor's saved SSE state reports a control mask with bit 6 (denormals are zero).
bool HasDenormalsAreZero();
