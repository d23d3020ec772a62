// Tier-check rows of the pixel-format conversions.
#include "primitives/pixel/pixel_conversions.h"
#include "primitives/tier_check/rgb_to_yuv_model.h"
#include "primitives/tier_check/row_builders.h"
#include "primitives/tier_check/yuv_to_rgb_model.h"

namespace tier_check {
namespace {

// Tiers 1 to 5 of the RGB to YUV conversions compute their vector blocks
// with arithmetic of their own: they must give the model's bytes exactly.
constinit const PrimitiveDispatchTable<ConvertPackedFn> kRgb32ToUyvyModel =
    MakeDispatchTable("model", ModelRgb32ToUyvy);
// Wrapping a model in a dispatch table lets the same row builders drive it as drive the real
// entries. constinit makes the compiler reject a table that would need initialisation at run time,
// so no row can meet one that isn't set up yet.
constinit const PrimitiveDispatchTable<ConvertPackedFn> kRgb32ToYuy2Model =
    MakeDispatchTable("model", ModelRgb32ToYuy2);
// Differs from the RGB32 model only in the pixel size; the output layout and arithmetic are
// shared.
constinit const PrimitiveDispatchTable<ConvertPackedFn> kRgb24ToYuy2Model =
    MakeDispatchTable("model", ModelRgb24ToYuy2);
// The planar models take arrays of plane pointers and steps, hence another signature type. It must
// match the real entry's, as both go through the same row builder.
constinit const PrimitiveDispatchTable<ConvertToPlanarFn> kRgb32ToPlanar422Model =
    MakeDispatchTable("model", ModelRgb32ToPlanar422);
constinit const PrimitiveDispatchTable<ConvertToPlanarFn> kRgb24ToPlanar422Model =
    MakeDispatchTable("model", ModelRgb24ToPlanar422);
// The 4:2:0 models take chroma from 2 x 2 blocks, so they also set a minimum height of 2 and
// report odd sizes through their status.
constinit const PrimitiveDispatchTable<ConvertToPlanarFn> kRgb24ToPlanar420Model =
    MakeDispatchTable("model", ModelRgb24ToPlanar420);
constinit const PrimitiveDispatchTable<ConvertToPlanarFn> kRgb32ToPlanar420Model =
    MakeDispatchTable("model", ModelRgb32ToPlanar420);

constinit const PrimitiveDispatchTable<ConvertFromPlanarFn> kPlanar420ToRgb24Model =
    MakeDispatchTable("model", ModelPlanar420ToRgb24);
// The 32-bit outputs take an alpha value as an extra argument, which the 24-bit ones lack; so the
// two directions of table can't share one signature type.
constinit const PrimitiveDispatchTable<ConvertFromPlanarAlphaFn> kPlanar420ToRgb32Model =
    MakeDispatchTable("model", ModelPlanar420ToRgb32);

constinit const PrimitiveDispatchTable<ConvertPackedAlphaFn> kUyvyToRgb32Model =
    MakeDispatchTable("model", ModelUyvyToRgb32);
constinit const PrimitiveDispatchTable<ConvertPackedAlphaFn> kYuy2ToRgb32Model =
    MakeDispatchTable("model", ModelYuy2ToRgb32);
// No alpha here, so this table goes back to the plain packed signature.
constinit const PrimitiveDispatchTable<ConvertPackedFn> kYuy2ToRgb24Model =
    MakeDispatchTable("model", ModelYuy2ToRgb24);

constinit const PrimitiveDispatchTable<ConvertFromPlanarFn> kPlanar422ToRgb24Model =
    MakeDispatchTable("model", ModelPlanar422ToRgb24);

// Keeps only the model row's run closure; its name, slots and cases are dropped. The closure will
// therefore be called with the real row's cases, and both rows must be built with the same layouts
// and extra arguments.
TierCheckRow Modelled(TierCheckRow row, const TierCheckRow& model) {
  row.model = model.run;
  return row;
}

std::vector<TierCheckRow> PixelRows() {
  const Layout rgb32 = Layout::Bytes(4), rgb24 = Layout::Bytes(3), packed = Layout::Packed422();
  const Layout c422 = Layout::Chroma422(), c420 = Layout::Chroma420();
  // The same value has to reach an entry and its model, or their alpha bytes would differ in every
  // pixel.
  const uint8_t alpha = 0x5C;
  // Within a Modelled pair, the two calls differ only in name and table. Rows without Modelled,
  // such as the swaps, carry no model closure.
  std::vector<TierCheckRow> rows = {
      Modelled(PackedRow("ConvertRgb32ToUyvy", ConvertRgb32ToUyvyTable, rgb32, packed),
               PackedRow("model", kRgb32ToUyvyModel, rgb32, packed)),
      Modelled(PackedRow("ConvertRgb32ToYuy2", ConvertRgb32ToYuy2Table, rgb32, packed),
               PackedRow("model", kRgb32ToYuy2Model, rgb32, packed)),
      Modelled(PackedRow("ConvertRgb24ToYuy2", ConvertRgb24ToYuy2Table, rgb24, packed),
               PackedRow("model", kRgb24ToYuy2Model, rgb24, packed)),
      Modelled(PackedRow("ConvertUyvyToRgb32", ConvertUyvyToRgb32Table, packed, rgb32, alpha),
               PackedRow("model", kUyvyToRgb32Model, packed, rgb32, alpha)),
      PackedRow("SwapYuy2ToUyvy", SwapYuy2ToUyvyTable, packed, packed),
      Modelled(PackedRow("ConvertYuy2ToRgb32", ConvertYuy2ToRgb32Table, packed, rgb32, alpha),
               PackedRow("model", kYuy2ToRgb32Model, packed, rgb32, alpha)),
      Modelled(PackedRow("ConvertYuy2ToRgb24", ConvertYuy2ToRgb24Table, packed, rgb24),
               PackedRow("model", kYuy2ToRgb24Model, packed, rgb24)),
      PackedRow("SwapUyvyToYuy2", SwapUyvyToYuy2Table, packed, packed),
      FromPlanarRow("ConvertPlanar422ToYuy2", ConvertPlanar422ToYuy2Table, c422, packed),
      ToPlanarRow("ConvertYuy2ToPlanar422", ConvertYuy2ToPlanar422Table, packed, c422),
      ToPlanarRow("ConvertUyvyToPlanar422", ConvertUyvyToPlanar422Table, packed, c422),
      PackedRow("SwapYuy2Chroma", SwapYuy2ChromaTable, packed, packed),
      FromPlanarRow("ConvertPlanar420ToYuy2", ConvertPlanar420ToYuy2Table, c420, packed),
      FromPlanarRow("ConvertPlanar420ToUyvy", ConvertPlanar420ToUyvyTable, c420, packed),
      FromPlanarRow("ConvertPlanar420InterlacedToUyvy", ConvertPlanar420InterlacedToUyvyTable, c420, packed),
      ToPlanarRow("ConvertYuy2ToPlanar420Yv12", ConvertYuy2ToPlanar420Yv12Table, packed, c420),
      ToPlanarRow("ConvertYuy2ToPlanar420", ConvertYuy2ToPlanar420Table, packed, c420),
      ToPlanarRow("ConvertUyvyToPlanar420", ConvertUyvyToPlanar420Table, packed, c420),
      ToPlanarRow("ConvertUyvyToPlanar420Interlaced", ConvertUyvyToPlanar420InterlacedTable, packed, c420),
      Modelled(ToPlanarRow("ConvertRgb24ToPlanar420", ConvertRgb24ToPlanar420Table, rgb24, c420),
               ToPlanarRow("model", kRgb24ToPlanar420Model, rgb24, c420)),
      Modelled(ToPlanarRow("ConvertRgb32ToPlanar420", ConvertRgb32ToPlanar420Table, rgb32, c420),
               ToPlanarRow("model", kRgb32ToPlanar420Model, rgb32, c420)),
      Modelled(FromPlanarRow("ConvertPlanar420ToRgb24", ConvertPlanar420ToRgb24Table, c420, rgb24),
               FromPlanarRow("model", kPlanar420ToRgb24Model, c420, rgb24)),
      Modelled(FromPlanarRow("ConvertPlanar420ToRgb32", ConvertPlanar420ToRgb32Table, c420, rgb32, alpha),
               FromPlanarRow("model", kPlanar420ToRgb32Model, c420, rgb32, alpha)),
      ToPlanarRow("ConvertYuy2ToPlanar422Yv16", ConvertYuy2ToPlanar422Yv16Table, packed, c422),
      Modelled(ToPlanarRow("ConvertRgb32ToPlanar422", ConvertRgb32ToPlanar422Table, rgb32, c422),
               ToPlanarRow("model", kRgb32ToPlanar422Model, rgb32, c422)),
      Modelled(ToPlanarRow("ConvertRgb24ToPlanar422", ConvertRgb24ToPlanar422Table, rgb24, c422),
               ToPlanarRow("model", kRgb24ToPlanar422Model, rgb24, c422)),
      FromPlanarRow("ConvertPlanar422ToYuy2Yv16", ConvertPlanar422ToYuy2Yv16Table, c422, packed),
      Modelled(FromPlanarRow("ConvertPlanar422ToRgb24", ConvertPlanar422ToRgb24Table, c422, rgb24),
               FromPlanarRow("model", kPlanar422ToRgb24Model, c422, rgb24)),
  };
  // Written out by hand because the source is two separate planes, each with its own pointer and
  // step, while the destination is an array of three planes. The table is a global, so the closure
  // captures nothing.
  rows.push_back(
      {"ConvertNv12ToPlanar420", RealSlots(ConvertNv12ToPlanar420Table), [](int32_t tier, const TierCase& c) {
         // Fresh buffers for every call, so no tier sees what another one wrote.
         CaseBuffers b(c);
         GuardedBuffer& y = b.Input(Layout::Bytes(1));
         // The reference y is still used after this and the later calls on b, so CaseBuffers must
         // not move a buffer when it adds another.
         GuardedBuffer& uv = b.Input(Layout::Nv12Chroma());
         const int32_t* steps = nullptr;
         // Fills in steps through the pointer. It has to be a statement of its own before the
         // entry's call, since the order in which call arguments are evaluated isn't fixed.
         uint8_t* const* planes = b.OutputPlanes(Layout::Bytes(1), Layout::Chroma420(), &steps);
         // The entry runs before the body of Finish does, so Finish sees the finished buffers and
         // receives the entry's status.
         return b.Finish(ConvertNv12ToPlanar420Table.slots[tier](y.Origin(), y.Step(), uv.Origin(), uv.Step(), planes,
                                                                 steps, c.width, c.height));
       }});
  // The mirror of the row above: the plane array is now the input and the two separate planes are
  // the outputs.
  rows.push_back(
      {"ConvertPlanar420ToNv12", RealSlots(ConvertPlanar420ToNv12Table), [](int32_t tier, const TierCase& c) {
         CaseBuffers b(c);
         const int32_t* steps = nullptr;
         // As above, steps is null until this call sets it, so it must come before the entry's
         // call.
         const uint8_t* const* planes = b.InputPlanes(Layout::Bytes(1), Layout::Chroma420(), &steps);
         // Registered with Output rather than Input because the entry writes here; mixing the two
         // up would treat the result as a changed input.
         GuardedBuffer& y = b.Output(Layout::Bytes(1));
         GuardedBuffer& uv = b.Output(Layout::Nv12Chroma());
         return b.Finish(ConvertPlanar420ToNv12Table.slots[tier](planes, steps, y.Origin(), y.Step(), uv.Origin(),
                                                                 uv.Step(), c.width, c.height));
       }});
  return rows;
}

}  // namespace
// PixelRows is local to this source file, and nothing else in it calls the function, so this line
// is what makes its rows reachable.
TIER_CHECK_ROWS(PixelRows);
}  // namespace tier_check
