// Tier-check rows of the image operations and the constant arithmetic.
#include "primitives/image/image_operations.h"
#include "primitives/tier_check/row_builders.h"

namespace tier_check {
namespace {

constexpr uint8_t kFill24[3] = {0x12, 0x34, 0x56};
constexpr uint8_t kFill32[4] = {0x9A, 0xBC, 0xDE, 0xF0};
constexpr uint8_t kAdd32[4] = {3, 200, 0, 255};
constexpr uint8_t kAdd24[3] = {255, 1, 77};
constexpr int32_t kSwapOrder[4] = {2, 1, 0, 3};
constexpr int32_t kRepeatOrder[4] = {3, 3, 0, 1};
constexpr int32_t kBadOrder[4] = {0, 1, 2, 4};

std::string Suffixed(const char* name, const char* what, int32_t n) {
  return std::string(name) + "_" + what + (n < 0 ? "m" + std::to_string(-n) : std::to_string(n));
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
  TierCheckRow reorders[] = {InPlaceRow("ReorderChannels32InPlace_swap", ReorderChannels32InPlaceTable, b4, kSwapOrder),
                             InPlaceRow("ReorderChannels32InPlace_repeat", ReorderChannels32InPlaceTable, b4, kRepeatOrder),
                             InPlaceRow("ReorderChannels32InPlace_bad", ReorderChannels32InPlaceTable, b4, kBadOrder)};
  for (auto& r : reorders) {
    r.cases = PositiveStepCases();  // a step below 1 is refused
    rows.push_back(std::move(r));
  }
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
    for (uint8_t v : {uint8_t{0}, uint8_t{1}, uint8_t{3}, uint8_t{255}}) {
      rows.push_back(LeadingValueRow(Suffixed(Suffixed("MulConstant8InPlace", "v", v).c_str(), "s", s),
                                     MulConstant8InPlaceTable, v, b1, s));
    }
  }
  return rows;
}

}  // namespace
TIER_CHECK_ROWS(ImageRows);
}  // namespace tier_check
