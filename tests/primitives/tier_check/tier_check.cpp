/*
 * Runs a table slot on guarded test buffers and lists where its outcome departs from slot 0's or
 * from the row's model. A row's run builds a CaseBuffers from the case, asks it for buffers, calls
 * the slot and hands the status to Finish, which gathers everything into an Outcome. All random
 * bytes come from one generator seeded by the case, so two runs see the same data only if they ask
 * for the same buffers in the same order. Registered rows collect in one list shared by the whole
 * program.
 */
#include "primitives/tier_check/tier_check.h"

#include "primitives/tier_check/row_builders.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace tier_check {

namespace {

// A stray write is caught only if it lands within this distance of the body, because beyond it
// lies memory the buffer does not own.
constexpr size_t kGuardBytes = 64;
// Keeps the step different from the row's byte count, so a slot that ignores its step argument
// gives wrong bytes as soon as there are two rows.
constexpr int64_t kRowPadding = 7;
constexpr uint8_t kOutputFill = 0xA5;

}  // namespace

// Sizes below 1 count as 1, so the zero and negative cases still get real buffers. Odd widths
// round up to a whole pair: width 5 gives 12 bytes for Packed422, 3 for a chroma plane and 6 for
// Nv12Chroma.
int64_t Layout::RowBytes(int32_t width) const {
  const int64_t w = std::max(width, 1);
  switch (kind) {
    case Kind::Bytes:
      return w * bytesPerPixel;
    case Kind::Packed422:
      return (w + 1) / 2 * 4;
    case Kind::Chroma422:
    case Kind::Chroma420:
      return (w + 1) / 2;
    case Kind::Nv12Chroma:
      return (w + 1) / 2 * 2;
  }
  return w;
}

int32_t Layout::Rows(int32_t height) const {
  const int32_t h = std::max(height, 1);
  return (kind == Kind::Chroma420 || kind == Kind::Nv12Chroma) ? (h + 1) / 2 : h;
}

std::string TierCase::Describe() const {
  std::ostringstream s;
  s << width << "x" << height << (negativeSteps ? " negative steps" : "") << " misalign " << misalign << " seed "
    << seed;
  return s.str();
}

// Twenty sizes with two step signs and two misalignments make 80 cases, with seeds 1 to 80. A new
// size in the middle shifts the seeds, and so the data, of the cases after it.
const std::vector<TierCase>& StandardCases() {
  static const std::vector<TierCase> cases = [] {
    const std::pair<int32_t, int32_t> sizes[] = {{1, 1},  {2, 1},  {1, 2},  {2, 2}, {3, 1},  {3, 3},   {4, 4},
                                                 {5, 7},  {6, 4},  {7, 8},  {8, 2}, {15, 6}, {16, 16}, {17, 5},
                                                 {31, 3}, {33, 9}, {64, 4}, {0, 2}, {2, 0},  {-1, 3}};
    std::vector<TierCase> out;
    uint32_t seed = 1;
    for (auto [w, h] : sizes) {
      for (bool negative : {false, true}) {
        for (int32_t misalign : {0, 3}) out.push_back({w, h, negative, misalign, seed++});
      }
    }
    return out;
  }();
  return cases;
}

// Lays out front guard, misalignment, rows with padding, back guard. With 5-byte rows, 3 rows and
// misalign 3 the stride is 12, the body covers bytes 67 to 102 and the total is 167.
GuardedBuffer::GuardedBuffer(int64_t rowBytes, int32_t rows, bool negativeStep, int32_t misalign, std::mt19937& rng,
                             bool randomFill) {
  const int64_t stride = rowBytes + kRowPadding;
  m_bodyStart = kGuardBytes + static_cast<size_t>(misalign);
  m_bodyEnd = m_bodyStart + static_cast<size_t>(stride * rows);
  m_bytes.resize(m_bodyEnd + kGuardBytes);
  for (size_t i = 0; i < m_bytes.size(); ++i) {
    const bool body = i >= m_bodyStart && i < m_bodyEnd;
    // The generator advances only for random body bytes, so output buffers do not disturb the data
    // of later inputs. The fill varies with the position, which makes a stray run of equal bytes
    // visible.
    m_bytes[i] = (body && randomFill) ? static_cast<uint8_t>(rng()) : static_cast<uint8_t>(kOutputFill ^ (i & 0x3F));
  }
  m_initial = m_bytes;
  uint8_t* body = m_bytes.data() + m_bodyStart;
  m_step = static_cast<int32_t>(negativeStep ? -stride : stride);
  // With a negative step the origin is the last row in memory: byte 91 in the example above, with
  // step -12. It points into m_bytes, which must not be resized afterwards.
  m_origin = negativeStep ? body + stride * (rows - 1) : body;
}

bool GuardedBuffer::GuardsIntact() const {
  return std::equal(m_bytes.begin(), m_bytes.begin() + static_cast<ptrdiff_t>(m_bodyStart), m_initial.begin()) &&
         std::equal(m_bytes.begin() + static_cast<ptrdiff_t>(m_bodyEnd), m_bytes.end(),
                    m_initial.begin() + static_cast<ptrdiff_t>(m_bodyEnd));
}

// A negative misalign means the case's own value. The buffers are held by pointer, so returned
// references survive later growth of the list.
GuardedBuffer& CaseBuffers::Add(int64_t rowBytes, int32_t rows, bool random, bool output, int32_t misalign) {
  auto buffer = std::make_unique<GuardedBuffer>(rowBytes, rows, m_case.negativeSteps,
                                                misalign < 0 ? m_case.misalign : misalign, m_rng, random);
  auto& list = output ? m_outputs : m_inputs;
  list.push_back(std::move(buffer));
  return *list.back();
}

GuardedBuffer& CaseBuffers::Input(Layout l) {
  return Add(l.RowBytes(m_case.width), l.Rows(m_case.height), true, false);
}
GuardedBuffer& CaseBuffers::Output(Layout l) {
  return Add(l.RowBytes(m_case.width), l.Rows(m_case.height), false, true);
}
GuardedBuffer& CaseBuffers::InOut(Layout l) { return Add(l.RowBytes(m_case.width), l.Rows(m_case.height), true, true); }

const uint8_t* const* CaseBuffers::InputPlanes(Layout luma, Layout chroma, const int32_t** steps) {
  // Input and output planes draw on the same counter, and there is room for two sets per object.
  const int set = m_planeSets++;
  for (int i = 0; i < 3; ++i) {
    GuardedBuffer& b = Input(i == 0 ? luma : chroma);
    m_planes[set][i] = b.Origin();
    m_steps[set][i] = b.Step();
  }
  *steps = m_steps[set];
  return m_planes[set];
}

uint8_t* const* CaseBuffers::OutputPlanes(Layout luma, Layout chroma, const int32_t** steps) {
  const int set = m_planeSets++;
  for (int i = 0; i < 3; ++i) {
    GuardedBuffer& b = Output(i == 0 ? luma : chroma);
    m_planes[set][i] = b.Origin();
    m_steps[set][i] = b.Step();
  }
  *steps = m_steps[set];
  return m_planes[set];
}

Outcome CaseBuffers::Finish(PrimitiveStatus status) {
  Outcome o;
  o.status = status;
  for (const auto& b : m_outputs) {
    o.guardsIntact = o.guardsIntact && b->GuardsIntact();
    o.written.insert(o.written.end(), b->Bytes().begin(), b->Bytes().end());
  }
  // Compares the whole buffer, so a write into an input's padding or guards counts as well.
  for (const auto& b : m_inputs) o.inputsIntact = o.inputsIntact && b->Bytes() == b->Initial();
  return o;
}

std::vector<std::string> CompareWithTierZero(const TierCheckRow& row, int32_t tier) {
  std::vector<std::string> faults;
  for (const TierCase& c : row.cases) {
    const Outcome ref = row.model ? row.model(tier, c) : row.run(0, c);
    const Outcome got = row.run(tier, c);
    auto fault = [&](const std::string& what) {
      faults.push_back(row.name + " tier " + std::to_string(tier) + ", " + c.Describe() + ": " + what);
    };
    if (got.status != ref.status) {
      fault("status " + std::to_string(got.status) + ", tier 0 gives " + std::to_string(ref.status));
    }
    if (!got.guardsIntact) fault("wrote into the guard bytes");
    if (!got.inputsIntact) fault("changed an input");
    // The byte loop indexes both vectors by one counter, so unequal sizes must leave this case
    // first.
    if (got.written.size() != ref.written.size()) {
      fault("buffer sizes differ");
      continue;
    }
    // Padding and guards are compared too, and only the first byte outside the tolerance is
    // reported. Byte 64 is the start of the first output's body when misalign is 0.
    for (size_t i = 0; i < got.written.size(); ++i) {
      if (std::abs(got.written[i] - ref.written[i]) > row.tolerance) {
        fault("byte " + std::to_string(i) + " is " + std::to_string(got.written[i]) + ", tier 0 gives " +
              std::to_string(ref.written[i]));
        break;
      }
    }
  }
  return faults;
}

std::vector<std::string> CheckTierZero(const TierCheckRow& row) {
  std::vector<std::string> faults;
  for (const TierCase& c : row.cases) {
    const Outcome a = row.run(0, c);
    // Each run gets fresh buffers with equal content, so a difference means the result depends on
    // something besides the input.
    const Outcome b = row.run(0, c);
    auto fault = [&](const std::string& what) {
      faults.push_back(row.name + " tier 0, " + c.Describe() + ": " + what);
    };
    if (!a.guardsIntact) fault("wrote into the guard bytes");
    if (!a.inputsIntact) fault("changed an input");
    if (a.status != b.status || a.written != b.written) fault("gives different results on the same input");
  }
  return faults;
}

std::vector<TierCheckRow>& AllRows() {
  // Rows are registered by static initializers in other files, whose order is not fixed; a local
  // static exists by the first call, whichever comes first.
  static std::vector<TierCheckRow> rows;
  return rows;
}

bool RegisterRows(std::vector<TierCheckRow> rows) {
  for (auto& r : rows) AllRows().push_back(std::move(r));
  return true;
}

}  // namespace tier_check

namespace tier_check {

std::vector<TierCase> PositiveStepCases() {
  std::vector<TierCase> out;
  for (const TierCase& c : StandardCases()) {
    if (!c.negativeSteps) out.push_back(c);
  }
  return out;
}

}  // namespace tier_check
