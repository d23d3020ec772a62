// Tier-check rows of the image operations and the constant arithmetic.
#include <algorithm>

#include "primitives/image/image_operations.h"
#include "primitives/tier_check/row_builders.h"

namespace tier_check {
namespace {

// The geometry rows capture these arrays as bare pointers, since passing them by value decays
// them. They need static storage, because a row's closure runs long after ImageRows has returned.
constexpr uint8_t kFill24[3] = {0x12, 0x34, 0x56};
constexpr uint8_t kFill32[4] = {0x9A, 0xBC, 0xDE, 0xF0};
constexpr uint8_t kAdd32[4] = {3, 200, 0, 255};
constexpr uint8_t kAdd24[3] = {255, 1, 77};
// Exchanges channels 0 and 2 and keeps 1 and 3; kRepeatOrder below uses channel 3 twice and drops
// channel 2, so it is no permutation.
constexpr int32_t kSwapOrder[4] = {2, 1, 0, 3};
constexpr int32_t kRepeatOrder[4] = {3, 3, 0, 1};
// Index 4 lies outside the channels 0 to 3. This order runs over the standard cases only.
constexpr int32_t kBadOrder[4] = {0, 1, 2, 4};

// A negative n is written with an m, so -9 and 9 give different names: ("AddConstant32InPlace",
// "s", -9) becomes AddConstant32InPlace_sm9.
std::string Suffixed(const char* name, const char* what, int32_t n) {
  return std::string(name) + "_" + what + (n < 0 ? "m" + std::to_string(-n) : std::to_string(n));
}

// Past the standard cases, whose rows are always 7 bytes apart: rows around
// the 16-, 32-, 48-, 64- and 80-byte block edges up to 300 bytes, at every
// offset 0 to 15 from a 16-byte boundary, with contiguous rows (steps equal to
// the row length), steps on 4 and 16 bytes, odd heights and negative steps.
// The seed chooses the rows' spacing; source and destination sit at
// different offsets.
constexpr int32_t kSpacing[] = {0, 16, 4, 9};
// At least this many guard bytes lie on each side of a picture. It is a multiple of 16, so
// skipping it keeps the alignment the Picture constructor establishes.
constexpr int32_t kGuard = 48;
constexpr uint8_t kGuardFill = 0x5A;

// Sign, height and seed advance together. Cases with positive steps have even seeds, so they get
// heights 3 and 5 and spacings 0 and 4; negative ones get heights 1 and 2 and spacings 16 and 9.
// Adding a width shifts the height, offset and seed of every wider case.
std::vector<TierCase> GeometryCases(int32_t bpp) {
  std::vector<TierCase> out;
  uint32_t seed = 5000;
  int32_t misalign = 0;
  std::vector<int32_t> widths = {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 15, 17};
  for (int32_t edge : {16, 32, 48, 64, 80, 96, 128, 144, 160, 192, 256, 300}) {
    // Widths are in pixels, edges in bytes: for 3 bytes per pixel, edge 16 gives widths 4, 5 and
    // 6, which are rows of 12, 15 and 18 bytes.
    for (int32_t delta : {-1, 0, 1}) widths.push_back(std::max(1, edge / bpp + delta));
  }
  std::sort(widths.begin(), widths.end());
  // Sorting must come first, as unique drops only adjacent duplicates. Width 15, for one, comes
  // from the fixed list and, at one byte per pixel, also from edge 16 minus 1.
  widths.erase(std::unique(widths.begin(), widths.end()), widths.end());
  const int32_t heights[] = {3, 1, 5, 2};
  int32_t i = 0;
  for (int32_t w : widths) {
    for (bool negative : {false, true}) {
      out.push_back({w, heights[i % 4], negative, misalign, seed++});
      // 5 and 16 share no factor, so any 16 consecutive cases visit all 16 offsets: 0, 5, 10, 15,
      // 4 and so on.
      misalign = (misalign + 5) % 16;
      ++i;
    }
  }
  return out;
}

// A picture with guard bytes, its rows kSpacing[seed % 4] bytes apart beyond the row.
struct Picture {
  // The offset is a parameter of its own, not read from c, because a destination uses another one
  // than its source.
  Picture(int64_t rowBytes, int32_t rows, const TierCase& c, int32_t misalign, std::mt19937& rng, bool random) {
    const int64_t stride = rowBytes + kSpacing[c.seed % 4];
    // The last row has no spacing after it, so a write past its end lands in the guard at once.
    // Three rows of 15 bytes with spacing 4 take 19 * 2 + 15 = 53 bytes.
    const size_t body = static_cast<size_t>(stride * (rows - 1) + rowBytes);
    // The two 16s leave room for the shift to a 16-byte boundary and for the offset, at most 15
    // each. An address ending in 8 shifts by 8, an aligned one by 16 & 15 = 0.
    bytes.assign(16 + kGuard + 16 + body + kGuard, kGuardFill);
    // The offset counts from a 16-byte boundary.
    start = ((16 - (reinterpret_cast<uintptr_t>(bytes.data()) & 15)) & 15) + kGuard + static_cast<size_t>(misalign);
    end = start + body;
    // The gaps between rows are filled too, replacing kGuardFill there. The position pattern draws
    // nothing from rng.
    for (size_t k = start; k < end; ++k) bytes[k] = random ? static_cast<uint8_t>(rng()) : static_cast<uint8_t>(k * 13);
    // The snapshot must follow the fill, since later checks compare against it.
    initial = bytes;
    step = static_cast<int32_t>(c.negativeSteps ? -stride : stride);
    // With negative steps the first row is the one highest in memory, and each step moves down
    // towards start.
    origin = bytes.data() + (c.negativeSteps ? end - static_cast<size_t>(rowBytes) : start);
  }
  // Compares only the bytes before start and from end on. Writes into the gaps between rows don't
  // show here, but Finish copies those bytes into the outcome.
  bool GuardsIntact() const {
    return std::equal(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(start), initial.begin()) &&
           std::equal(bytes.begin() + static_cast<ptrdiff_t>(end), bytes.end(),
                      initial.begin() + static_cast<ptrdiff_t>(end));
  }
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> initial;
  size_t start = 0, end = 0;
  // Points into this object's own bytes, so a copied Picture would still point at the buffer of
  // the one it was copied from.
  uint8_t* origin = nullptr;
  int32_t step = 0;
};

// Must run after the entry has returned. Output buffers are appended whole, with guards and gaps;
// input buffers must equal their snapshots in every byte. One failed picture keeps its flag false
// whatever follows.
Outcome Finish(PrimitiveStatus status, const std::vector<const Picture*>& outputs,
               const std::vector<const Picture*>& inputs) {
  Outcome o;
  o.status = status;
  for (const Picture* p : outputs) {
    o.guardsIntact = o.guardsIntact && p->GuardsIntact();
    o.written.insert(o.written.end(), p->bytes.begin(), p->bytes.end());
  }
  for (const Picture* p : inputs) o.inputsIntact = o.inputsIntact && p->bytes == p->initial;
  return o;
}

// The clamps to 1 size the buffers only; the entry still receives the case's own width and height.
int32_t Rows(const TierCase& c) { return std::max(c.height, 1); }
int64_t RowBytes(const TierCase& c, int32_t bpp) { return int64_t{std::max(c.width, 1)} * bpp; }

// (src, srcStep, dst, dstStep, width, height, extras...) over geometry cases.
template <typename Signature, typename... Extra>
TierCheckRow PackedGeometryRow(std::string name, const PrimitiveDispatchTable<Signature>& table, int32_t srcBpp,
                               int32_t dstBpp, Extra... extra) {
  // The closure holds table by reference, so the table must outlive the row, while the extras are
  // copied in.
  TierCheckRow row{
      std::move(name), RealSlots(table), [&table, srcBpp, dstBpp, extra...](int32_t tier, const TierCase& c) {
        // Reseeding on every call gives each tier the same source bytes for a given case.
        std::mt19937 rng(c.seed);
        Picture s(RowBytes(c, srcBpp), Rows(c), c, c.misalign, rng, true);
        // The result never equals c.misalign: 7m + 3 is odd when m is even and even when m is odd.
        // Offset 0 gives 3, offset 5 gives 38 % 16 = 6.
        Picture d(RowBytes(c, dstBpp), Rows(c), c, (c.misalign * 7 + 3) % 16, rng, false);
        const PrimitiveStatus st = table.slots[tier](s.origin, s.step, d.origin, d.step, c.width, c.height, extra...);
        return Finish(st, {&d}, {&s});
      }};
  // Widths follow the source's pixel size, so it is the source rows that straddle the block edges
  // when the two sizes differ.
  row.cases = GeometryCases(srcBpp);
  return row;
}

// (image, step, width, height, extras...) in place, over geometry cases.
template <typename Signature, typename... Extra>
TierCheckRow InPlaceGeometryRow(std::string name, const PrimitiveDispatchTable<Signature>& table, int32_t bpp,
                                Extra... extra) {
  TierCheckRow row{std::move(name), RealSlots(table), [&table, bpp, extra...](int32_t tier, const TierCase& c) {
                     std::mt19937 rng(c.seed);
                     Picture p(RowBytes(c, bpp), Rows(c), c, c.misalign, rng, true);
                     // The entry runs while Finish's arguments are evaluated, so Finish already
                     // sees the changed picture. It is listed as an output only, as its bytes are
                     // meant to change.
                     return Finish(table.slots[tier](p.origin, p.step, c.width, c.height, extra...), {&p}, {});
                   }};
  row.cases = GeometryCases(bpp);
  return row;
}

// (leading, image, step, width, height, extras...) in place, over geometry cases.
template <typename Signature, typename Leading, typename... Extra>
TierCheckRow LeadingGeometryRow(std::string name, const PrimitiveDispatchTable<Signature>& table, Leading leading,
                                int32_t bpp, Extra... extra) {
  TierCheckRow row{std::move(name), RealSlots(table),
                   [&table, leading, bpp, extra...](int32_t tier, const TierCase& c) {
                     std::mt19937 rng(c.seed);
                     Picture p(RowBytes(c, bpp), Rows(c), c, c.misalign, rng, true);
                     return Finish(table.slots[tier](leading, p.origin, p.step, c.width, c.height, extra...), {&p}, {});
                   }};
  row.cases = GeometryCases(bpp);
  return row;
}

// Filters rather than regenerates, so the remaining cases keep their seeds and offsets. What is
// left has spacings 0 and 4 and even offsets.
std::vector<TierCase> PositiveGeometryCases(int32_t bpp) {
  std::vector<TierCase> out;
  for (const TierCase& c : GeometryCases(bpp)) {
    if (!c.negativeSteps) out.push_back(c);
  }
  return out;
}

std::vector<TierCheckRow> ImageRows() {
  const Layout b1 = Layout::Bytes(1), b2 = Layout::Bytes(2), b3 = Layout::Bytes(3), b4 = Layout::Bytes(4);
  std::vector<TierCheckRow> rows = {
      PackedRow("CopyImage8", CopyImage8Table, b1, b1),
      PackedRow("CopyImage16", CopyImage16Table, b2, b2),
      PackedRow("CopyImage24", CopyImage24Table, b3, b3),
      PackedRow("CopyImage32", CopyImage32Table, b4, b4),
      PackedRow("ConvertRgb32ToRgb24", ConvertRgb32ToRgb24Table, b4, b3),
      PackedRow("ConvertRgb24ToRgb32", ConvertRgb24ToRgb32Table, b3, b4),
      LeadingValueRow("FillImage8", FillImage8Table, uint8_t{0x7E}, b1),
      LeadingValueRow("FillImage24", FillImage24Table, kFill24, b3),
      LeadingValueRow("FillImage32", FillImage32Table, uint32_t{0x11223344u}, b4),
      LeadingValueRow("FillImage32Bytes", FillImage32BytesTable, kFill32, b4),
      LeadingValueRow("FillChannel32", FillChannel32Table, uint8_t{0xC3}, b4),
  };
  // Built apart from the list above because their cases have to be replaced before they are added.
  TierCheckRow reorders[] = {
      InPlaceRow("ReorderChannels32InPlace_swap", ReorderChannels32InPlaceTable, b4, kSwapOrder),
      InPlaceRow("ReorderChannels32InPlace_repeat", ReorderChannels32InPlaceTable, b4, kRepeatOrder),
      InPlaceRow("ReorderChannels32InPlace_bad", ReorderChannels32InPlaceTable, b4, kBadOrder)};
  for (auto& r : reorders) {
    r.cases = PositiveStepCases();  // a step below 1 is refused
    rows.push_back(std::move(r));
  }
  // Axis 3 is covered here with the standard cases only; the geometry loop stops at 2.
  for (int32_t axis = 0; axis <= 3; ++axis) {
    rows.push_back(PackedRow(Suffixed("MirrorImage8", "axis", axis), MirrorImage8Table, b1, b1, axis));
    rows.push_back(PackedRow(Suffixed("MirrorImage16", "axis", axis), MirrorImage16Table, b2, b2, axis));
    rows.push_back(PackedRow(Suffixed("MirrorImage24", "axis", axis), MirrorImage24Table, b3, b3, axis));
    rows.push_back(PackedRow(Suffixed("MirrorImage32", "axis", axis), MirrorImage32Table, b4, b4, axis));
    rows.push_back(InPlaceRow(Suffixed("MirrorImage16InPlace", "axis", axis), MirrorImage16InPlaceTable, b2, axis));
    rows.push_back(InPlaceRow(Suffixed("MirrorImage24InPlace", "axis", axis), MirrorImage24InPlaceTable, b3, axis));
    rows.push_back(InPlaceRow(Suffixed("MirrorImage32InPlace", "axis", axis), MirrorImage32InPlaceTable, b4, axis));
  }
  for (int32_t s : {-9, -3, 0, 1, 2, 7, 10, 17}) {
    rows.push_back(LeadingValueRow(Suffixed("AddConstant32InPlace", "s", s), AddConstant32InPlaceTable, kAdd32, b4, s));
    rows.push_back(LeadingValueRow(Suffixed("AddConstant24InPlace", "s", s), AddConstant24InPlaceTable, kAdd24, b3, s));
    // The explicit uint8_t elements give the closure an 8-bit constant. Each shift adds four rows
    // here, 32 in all.
    for (uint8_t v : {uint8_t{0}, uint8_t{1}, uint8_t{3}, uint8_t{255}}) {
      // The inner string lives until the end of the full expression, so its c_str() is still valid
      // while the outer call copies it. Names come out like MulConstant8InPlace_v255_sm9.
      rows.push_back(LeadingValueRow(Suffixed(Suffixed("MulConstant8InPlace", "v", v).c_str(), "s", s),
                                     MulConstant8InPlaceTable, v, b1, s));
    }
  }
  // The same entries over the geometry cases.
  rows.push_back(PackedGeometryRow("CopyImage8_geometry", CopyImage8Table, 1, 1));
  rows.push_back(PackedGeometryRow("CopyImage16_geometry", CopyImage16Table, 2, 2));
  rows.push_back(PackedGeometryRow("CopyImage24_geometry", CopyImage24Table, 3, 3));
  rows.push_back(PackedGeometryRow("CopyImage32_geometry", CopyImage32Table, 4, 4));
  rows.push_back(LeadingGeometryRow("FillImage8_geometry", FillImage8Table, uint8_t{0x7E}, 1));
  rows.push_back(LeadingGeometryRow("FillImage24_geometry", FillImage24Table, kFill24, 3));
  rows.push_back(LeadingGeometryRow("FillImage32_geometry", FillImage32Table, uint32_t{0x11223344u}, 4));
  rows.push_back(LeadingGeometryRow("FillImage32Bytes_geometry", FillImage32BytesTable, kFill32, 4));
  rows.push_back(LeadingGeometryRow("FillChannel32_geometry", FillChannel32Table, uint8_t{0xC3}, 4));
  // The loop variable is a pointer, so the comparison below picks the name by address, not by
  // contents.
  for (const int32_t* order : {kSwapOrder, kRepeatOrder}) {
    TierCheckRow r = InPlaceGeometryRow(
        order == kSwapOrder ? "ReorderChannels32InPlace_geometry_swap" : "ReorderChannels32InPlace_geometry_repeat",
        ReorderChannels32InPlaceTable, 4, order);
    // Replaces the cases InPlaceGeometryRow has set, because this entry refuses a step below 1.
    r.cases = PositiveGeometryCases(4);
    rows.push_back(std::move(r));
  }
  for (int32_t axis = 0; axis <= 2; ++axis) {
    rows.push_back(PackedGeometryRow(Suffixed("MirrorImage8_geometry", "axis", axis), MirrorImage8Table, 1, 1, axis));
    rows.push_back(PackedGeometryRow(Suffixed("MirrorImage16_geometry", "axis", axis), MirrorImage16Table, 2, 2, axis));
    rows.push_back(PackedGeometryRow(Suffixed("MirrorImage24_geometry", "axis", axis), MirrorImage24Table, 3, 3, axis));
    rows.push_back(PackedGeometryRow(Suffixed("MirrorImage32_geometry", "axis", axis), MirrorImage32Table, 4, 4, axis));
    rows.push_back(InPlaceGeometryRow(Suffixed("MirrorImage16InPlace_geometry", "axis", axis),
                                      MirrorImage16InPlaceTable, 2, axis));
    rows.push_back(InPlaceGeometryRow(Suffixed("MirrorImage24InPlace_geometry", "axis", axis),
                                      MirrorImage24InPlaceTable, 3, axis));
    rows.push_back(InPlaceGeometryRow(Suffixed("MirrorImage32InPlace_geometry", "axis", axis),
                                      MirrorImage32InPlaceTable, 4, axis));
  }
  for (int32_t s : {-8, -7, -1, 0, 1, 2, 9, 10}) {
    rows.push_back(
        LeadingGeometryRow(Suffixed("AddConstant32InPlace_geometry", "s", s), AddConstant32InPlaceTable, kAdd32, 4, s));
    rows.push_back(
        LeadingGeometryRow(Suffixed("AddConstant24InPlace_geometry", "s", s), AddConstant24InPlaceTable, kAdd24, 3, s));
  }
  // The multiplier stays at 93 here; the standard rows above vary it.
  for (int32_t s : {-8, -7, -1, 0, 1, 2, 7, 16, 17}) {
    rows.push_back(LeadingGeometryRow(Suffixed("MulConstant8InPlace_geometry", "s", s), MulConstant8InPlaceTable,
                                      uint8_t{93}, 1, s));
  }
  return rows;
}

}  // namespace
// ImageRows is local to this source file, so its rows get out only through this line.
TIER_CHECK_ROWS(ImageRows);
}  // namespace tier_check
