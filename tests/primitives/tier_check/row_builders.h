#pragma once
// Rows of the tier-check harness for the common argument shapes. Extra
// arguments after the picture size are passed to every slot unchanged.
#include <string>

#include "primitives/tier_check/tier_check.h"

namespace tier_check {

// (src, srcStep, dst, dstStep, width, height, extras...)
template <typename Signature, typename... Extra>
TierCheckRow PackedRow(std::string name, const PrimitiveDispatchTable<Signature>& table, Layout src, Layout dst,
                       Extra... extra) {
  return {std::move(name), RealSlots(table), [&table, src, dst, extra...](int32_t tier, const TierCase& c) {
            CaseBuffers b(c);
            GuardedBuffer& s = b.Input(src);
            GuardedBuffer& d = b.Output(dst);
            return b.Finish(table.slots[tier](s.Origin(), s.Step(), d.Origin(), d.Step(), c.width, c.height, extra...));
          }};
}

// (planes, steps, dst, dstStep, width, height, extras...)
template <typename Signature, typename... Extra>
TierCheckRow FromPlanarRow(std::string name, const PrimitiveDispatchTable<Signature>& table, Layout chroma, Layout dst,
                           Extra... extra) {
  return {std::move(name), RealSlots(table), [&table, chroma, dst, extra...](int32_t tier, const TierCase& c) {
            CaseBuffers b(c);
            const int32_t* steps = nullptr;
            const uint8_t* const* planes = b.InputPlanes(Layout::Bytes(1), chroma, &steps);
            GuardedBuffer& d = b.Output(dst);
            return b.Finish(table.slots[tier](planes, steps, d.Origin(), d.Step(), c.width, c.height, extra...));
          }};
}

// (src, srcStep, planes, steps, width, height)
template <typename Signature>
TierCheckRow ToPlanarRow(std::string name, const PrimitiveDispatchTable<Signature>& table, Layout src, Layout chroma) {
  return {std::move(name), RealSlots(table), [&table, src, chroma](int32_t tier, const TierCase& c) {
            CaseBuffers b(c);
            GuardedBuffer& s = b.Input(src);
            const int32_t* steps = nullptr;
            uint8_t* const* planes = b.OutputPlanes(Layout::Bytes(1), chroma, &steps);
            return b.Finish(table.slots[tier](s.Origin(), s.Step(), planes, steps, c.width, c.height));
          }};
}

// (image, step, width, height, extras...), the image rewritten in place.
template <typename Signature, typename... Extra>
TierCheckRow InPlaceRow(std::string name, const PrimitiveDispatchTable<Signature>& table, Layout image,
                        Extra... extra) {
  return {std::move(name), RealSlots(table), [&table, image, extra...](int32_t tier, const TierCase& c) {
            CaseBuffers b(c);
            GuardedBuffer& p = b.InOut(image);
            return b.Finish(table.slots[tier](p.Origin(), p.Step(), c.width, c.height, extra...));
          }};
}

// (leading, image, step, width, height, extras...): fills and constant arithmetic.
template <typename Signature, typename Leading, typename... Extra>
TierCheckRow LeadingValueRow(std::string name, const PrimitiveDispatchTable<Signature>& table, Leading leading,
                             Layout image, Extra... extra) {
  return {std::move(name), RealSlots(table), [&table, leading, image, extra...](int32_t tier, const TierCase& c) {
            CaseBuffers b(c);
            GuardedBuffer& p = b.InOut(image);
            return b.Finish(table.slots[tier](leading, p.Origin(), p.Step(), c.width, c.height, extra...));
          }};
}

// Cases without negative steps, for entries that reject them.
std::vector<TierCase> PositiveStepCases();

}  // namespace tier_check
