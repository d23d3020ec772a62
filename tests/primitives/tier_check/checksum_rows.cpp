// Tier-check rows of the checksums: lengths from the case's width x height,
// unaligned starts, a random running value.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "primitives/checksum/checksums.h"
#include "primitives/tier_check/row_builders.h"

namespace tier_check {
namespace {

template <typename Signature, typename Length>
TierCheckRow ChecksumRow(const char* name, const PrimitiveDispatchTable<Signature>& table) {
  TierCheckRow row{name, RealSlots(table), [&table](int32_t tier, const TierCase& c) {
                     CaseBuffers b(c);
                     int64_t length = static_cast<int64_t>(c.width) * c.height * 37;
                     // An unsigned length is a byte count whatever its top bit: never pass a negative one.
                     if (std::is_unsigned_v<Length> && length < 0) length = 0;
                     GuardedBuffer& data = b.Input(std::max<int64_t>(length, 1), 1);
                     GuardedBuffer& value = b.AlignedOutput(4, 1);
                     uint32_t v = static_cast<uint32_t>(b.Rng()());
                     std::memcpy(value.Origin(), &v, 4);
                     const PrimitiveStatus st = table.slots[tier](data.Origin(), static_cast<Length>(length),
                                                                  reinterpret_cast<uint32_t*>(value.Origin()));
                     return b.Finish(st);
                   }};
  row.cases = PositiveStepCases();
  return row;
}

std::vector<TierCheckRow> ChecksumRows() {
  return {ChecksumRow<ComputeAdler32Fn, int32_t>("ComputeAdler32", ComputeAdler32Table),
          ChecksumRow<ComputeCrc32cFn, uint32_t>("ComputeCrc32c", ComputeCrc32cTable),
          ChecksumRow<ComputeCrc32Fn, int32_t>("ComputeCrc32", ComputeCrc32Table)};
}

}  // namespace
TIER_CHECK_ROWS(ChecksumRows);
}  // namespace tier_check
