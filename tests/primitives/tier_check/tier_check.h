#pragma once
// The tier-check harness: every real slot of every dispatch table runs the
// same random and edge inputs (odd widths, one-pixel sizes, zero and negative
// sizes, negative steps, unaligned pointers) as slot 0, through the tables
// directly, and must give the same status and bytes (or stay within the
// row's tolerance) while the guard bytes around every buffer stay untouched.
//
// A family adds its entries with one row each (see pixel_rows.cpp):
//   rows.push_back(PackedRow("CopyImage8", CopyImage8Table, Layout::Bytes(1), Layout::Bytes(1)));
// and registers its rows with TIER_CHECK_ROWS(FamilyRows). A tier variant put
// into a table slot is then checked with no further change; a tier whose
// arithmetic may differ from tier 0 by a stated amount sets the row's tolerance.
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "primitives/dispatch/dispatch_table.h"

namespace tier_check {

// Bytes of one row and number of rows of a buffer, from the picture's width and height.
struct Layout {
  enum class Kind { Bytes, Packed422, Chroma422, Chroma420, Nv12Chroma } kind;
  int32_t bytesPerPixel;

  static Layout Bytes(int32_t bpp) { return {Kind::Bytes, bpp}; }
  static Layout Packed422() { return {Kind::Packed422, 2}; }
  static Layout Chroma422() { return {Kind::Chroma422, 1}; }
  static Layout Chroma420() { return {Kind::Chroma420, 1}; }
  static Layout Nv12Chroma() { return {Kind::Nv12Chroma, 2}; }

  int64_t RowBytes(int32_t width) const;
  int32_t Rows(int32_t height) const;
};

struct TierCase {
  int32_t width;
  int32_t height;
  bool negativeSteps;
  int32_t misalign;  // bytes added to every buffer's start
  uint32_t seed;
  std::string Describe() const;
};

// The standard cases every row runs.
const std::vector<TierCase>& StandardCases();

// A buffer with guard bytes before and after and padding between rows.
class GuardedBuffer {
 public:
  GuardedBuffer(int64_t rowBytes, int32_t rows, bool negativeStep, int32_t misalign, std::mt19937& rng,
                bool randomFill);
  uint8_t* Origin() { return m_origin; }
  int32_t Step() const { return m_step; }
  bool GuardsIntact() const;
  const std::vector<uint8_t>& Bytes() const { return m_bytes; }
  const std::vector<uint8_t>& Initial() const { return m_initial; }

 private:
  std::vector<uint8_t> m_bytes;
  std::vector<uint8_t> m_initial;
  size_t m_bodyStart = 0;
  size_t m_bodyEnd = 0;
  uint8_t* m_origin = nullptr;
  int32_t m_step = 0;
};

// What one variant did with one case.
struct Outcome {
  PrimitiveStatus status = 0;
  std::vector<uint8_t> written;  // every output buffer, guards included
  bool guardsIntact = true;
  bool inputsIntact = true;
};

// The buffers of one call, made deterministically from the case.
class CaseBuffers {
 public:
  explicit CaseBuffers(const TierCase& c) : m_case(c), m_rng(c.seed) {}
  const TierCase& Case() const { return m_case; }
  std::mt19937& Rng() { return m_rng; }
  GuardedBuffer& Input(Layout layout);
  GuardedBuffer& Output(Layout layout);
  GuardedBuffer& InOut(Layout layout);  // random content that the call rewrites
  GuardedBuffer& Input(int64_t rowBytes, int32_t rows) { return Add(rowBytes, rows, true, false); }
  GuardedBuffer& Output(int64_t rowBytes, int32_t rows) { return Add(rowBytes, rows, false, true); }
  // An output that a typed pointer addresses, so it keeps its natural alignment whatever the case.
  GuardedBuffer& AlignedOutput(int64_t rowBytes, int32_t rows) { return Add(rowBytes, rows, false, true, 0); }
  // Three planes; pointers and steps stay valid for the life of this object.
  const uint8_t* const* InputPlanes(Layout luma, Layout chroma, const int32_t** steps);
  uint8_t* const* OutputPlanes(Layout luma, Layout chroma, const int32_t** steps);
  Outcome Finish(PrimitiveStatus status);

 private:
  GuardedBuffer& Add(int64_t rowBytes, int32_t rows, bool random, bool output, int32_t misalign = -1);
  TierCase m_case;
  std::mt19937 m_rng;
  std::vector<std::unique_ptr<GuardedBuffer>> m_inputs;
  std::vector<std::unique_ptr<GuardedBuffer>> m_outputs;
  uint8_t* m_planes[2][3] = {};
  int32_t m_steps[2][3] = {};
  int m_planeSets = 0;
};

struct TierCheckRow {
  std::string name;
  std::function<bool(int32_t tier)> isReal;
  std::function<Outcome(int32_t tier, const TierCase& c)> run;
  std::vector<TierCase> cases = StandardCases();
  int32_t tolerance = 0;  // largest allowed byte difference from tier 0
  // Where a tier's arithmetic is defined apart from tier 0 (a vector region
  // with its own rounding), the outcome that tier must give; unset: tier 0's.
  std::function<Outcome(int32_t tier, const TierCase& c)> model = nullptr;
};

// Compares slot `tier` with slot 0 (or the row's model) on every case; an empty result means equal.
std::vector<std::string> CompareWithTierZero(const TierCheckRow& row, int32_t tier);
// Checks slot 0 alone: guards, untouched inputs and repeatable results.
std::vector<std::string> CheckTierZero(const TierCheckRow& row);

std::vector<TierCheckRow>& AllRows();
bool RegisterRows(std::vector<TierCheckRow> rows);

// A row's isReal made from its dispatch table; it keeps the table's address,
// so the coverage test can tell which tables the rows check.
struct RealSlotsOf {
  const void* table;
  bool (*isReal)(const void* table, int32_t tier);
  bool operator()(int32_t tier) const { return isReal(table, tier); }
};

template <typename Signature>
RealSlotsOf RealSlots(const PrimitiveDispatchTable<Signature>& table) {
  return {&table, [](const void* t, int32_t tier) {
            return static_cast<const PrimitiveDispatchTable<Signature>*>(t)->IsRealSlot(tier);
          }};
}

// The dispatch table a row checks, or null when its isReal was not made by RealSlots.
inline const void* CheckedTable(const TierCheckRow& row) {
  const RealSlotsOf* slots = row.isReal.target<RealSlotsOf>();
  return slots ? slots->table : nullptr;
}

}  // namespace tier_check

#define TIER_CHECK_ROWS(function) \
  static const bool tierCheckRegistered_##function = ::tier_check::RegisterRows(function())
