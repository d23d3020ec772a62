// Slot numbers of the core module's interfaces: hosts call them by number.
#include <gtest/gtest.h>

#include <cstring>

#include "core/media/core_module_interfaces.h"

namespace {

// The table slot of a virtual member (Itanium ABI: a pointer to a virtual
// member holds 1 + the byte offset of its slot).
template <class F>
int Slot(F member) {
  // A pointer to a virtual member takes two words in this ABI: the slot word and the adjustment of
  // the object pointer. Just the first is read below; the assertion stops the build where the
  // layout has another size.
  uintptr_t bits[2];
  static_assert(sizeof(member) == sizeof(bits));
  std::memcpy(bits, &member, sizeof(bits));
  // An even first word is a plain function address, and the number computed from it would mean
  // nothing.
  EXPECT_EQ(bits[0] & 1, 1u) << "not a virtual member";
  // With 8-byte pointers slot 3 lies at offset 24 and is held as 25: (25 - 1) / 8 = 3.
  return static_cast<int>((bits[0] - 1) / sizeof(void*));
}

// Counting starts at 3 because the three IUnknown methods take slots 0 to 2. Numbers left out,
// such as 8 and 10, are slots this test does not pin, but a member added or removed there still
// shifts the later ones and fails here.
TEST(CoreModuleInterfaces, FrameSlots) {
  EXPECT_EQ(Slot(&IZTFrame::ZTFrameSlot3), 3);
  EXPECT_EQ(Slot(&IZTFrame::ZTAVPropsGet), 4);
  EXPECT_EQ(Slot(&IZTFrame::ZTAVPropsSet), 5);
  EXPECT_EQ(Slot(&IZTFrame::ZTTimeGet), 6);
  EXPECT_EQ(Slot(&IZTFrame::ZTTimeSet), 7);
  EXPECT_EQ(Slot(&IZTFrame::ZTAllGet), 9);
  EXPECT_EQ(Slot(&IZTFrame::ZTAudioChannelGetBytes), 11);
  EXPECT_EQ(Slot(&IZTFrame::ZTAudioChannelsUpdate), 12);
  EXPECT_EQ(Slot(&IZTFrame::ZTAudioSet), 14);
  EXPECT_EQ(Slot(&IZTFrame::ZTAudioMix), 16);
  EXPECT_EQ(Slot(&IZTFrame::ZTAudioCopyTo), 17);
  EXPECT_EQ(Slot(&IZTFrame::ZTAudioGain), 20);
  EXPECT_EQ(Slot(&IZTFrame::ZTVideoGetBytes), 21);
  EXPECT_EQ(Slot(&IZTFrame::ZTCut), 24);
  EXPECT_EQ(Slot(&IZTFrame::ZTClone), 25);
  EXPECT_EQ(Slot(&IZTFrame::ZTOverlay), 26);
  EXPECT_EQ(Slot(&IZTFrame::ZTConvert), 27);
  EXPECT_EQ(Slot(&IZTFrame::ZTTransition), 29);
  EXPECT_EQ(Slot(&IZTFrame::ZTDataSet), 32);
  EXPECT_EQ(Slot(&IZTFrame::ZTWaitAsync), 41);
  EXPECT_EQ(Slot(&IZTFrame::ZTPrint), 42);
}

// The property getter is slot 3 here and slot 4 in IZTFrame, so numbers cannot be carried from one
// interface to the other.
TEST(CoreModuleInterfaces, InternalAndObjectSlots) {
  EXPECT_EQ(Slot(&IKFrameInternal::AVPropsGet), 3);
  EXPECT_EQ(Slot(&IKFrameInternal::AVPropsSet), 4);
  EXPECT_EQ(Slot(&IKFrameInternal::TimeGet), 5);
  EXPECT_EQ(Slot(&IKFrameInternal::TimeSet), 6);
  EXPECT_EQ(Slot(&IKFrameInternal::AudioRefGet), 7);
  EXPECT_EQ(Slot(&IKFrameInternal::VideoGetBytes), 8);
  EXPECT_EQ(Slot(&IKFrameInternal::DataItemGet), 12);
  EXPECT_EQ(Slot(&IKFrameInternal::DataGet), 13);
  EXPECT_EQ(Slot(&IKFrameInternal::DataSet), 14);
  EXPECT_EQ(Slot(&IKFrameInternal::Clone), 15);
  EXPECT_EQ(Slot(&IKFrameInternal::Cut), 16);
  EXPECT_EQ(Slot(&IKFrameInternal::VideoIdGet), 21);
  EXPECT_EQ(Slot(&IKFrameInternal::AudioRefSet), 25);
  EXPECT_EQ(Slot(&IKFrameInternal::FrameInfoGet), 27);
  EXPECT_EQ(Slot(&IKFrameInternal::DataCopyFrom), 29);
  // The frame object interface is the same table up to slot 16.
  EXPECT_EQ(Slot(&IKFrameObject::AVPropsGet), 3);
  EXPECT_EQ(Slot(&IKFrameObject::VideoGetBytes), 8);
  EXPECT_EQ(Slot(&IKFrameObject::Cut), 16);
}

// Factory and service order their methods differently: cloning is slot 4 in one and slot 10 in the
// other.
TEST(CoreModuleInterfaces, FactoryAndServiceSlots) {
  EXPECT_EQ(Slot(&IZTFactory::ZTFrameMakeLocal), 3);
  EXPECT_EQ(Slot(&IZTFactory::ZTFrameClone), 4);
  EXPECT_EQ(Slot(&IZTFactory::ZTFrameCreateFromMem), 5);
  EXPECT_EQ(Slot(&IZTFactory::ZTFactorySlot8), 8);
  EXPECT_EQ(Slot(&IZTFactory::ZTFrameCreatePlain), 9);
  EXPECT_EQ(Slot(&IKFrameService::FrameMakeLocal), 3);
  EXPECT_EQ(Slot(&IKFrameService::FramePlainCreate), 4);
  EXPECT_EQ(Slot(&IKFrameService::FrameCreateFromProps), 5);
  EXPECT_EQ(Slot(&IKFrameService::FrameFromFile), 6);
  EXPECT_EQ(Slot(&IKFrameService::FrameCreate), 9);
  EXPECT_EQ(Slot(&IKFrameService::FrameClone), 10);
}

}  // namespace
