/*
 * Exercises the in-memory stream that CreateStreamOnHGlobal returns. One test walks the shared
 * read/write position through writes, seeks and reads, so each step depends on where the previous
 * one left it; the others check arguments and reference counts, then failures armed in advance
 * through the StreamTest hooks.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/com/stream.h"
#include "platform/win.h"

namespace {

TEST(MemoryStream, WriteSeekReadBack) {
  IStream* s = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
  ULONG done = 0;
  ASSERT_EQ(s->Write("hello", 5, &done), S_OK);
  EXPECT_EQ(done, 5u);
  ULONGLONG pos = 0;
  ASSERT_EQ(s->Seek(0, STREAM_SEEK_END, &pos), S_OK);
  EXPECT_EQ(pos, 5u);
  ASSERT_EQ(s->Seek(1, STREAM_SEEK_SET, &pos), S_OK);
  ASSERT_EQ(s->Write("EL", 2, nullptr), S_OK);  // overwrites in place
  ASSERT_EQ(s->Seek(0, STREAM_SEEK_SET, nullptr), S_OK);
  char buf[16] = {};
  ASSERT_EQ(s->Read(buf, sizeof buf, &done), S_OK);
  EXPECT_EQ(done, 5u);
  EXPECT_STREQ(buf, "hELlo");
  // Reading at the end gives nothing; seeking before the start is refused.
  ASSERT_EQ(s->Read(buf, 4, &done), S_OK);
  EXPECT_EQ(done, 0u);
  // Five bytes are stored, so six back from the end would be position -1. The next call passes 7,
  // which is none of the STREAM_SEEK origins.
  EXPECT_EQ(s->Seek(-6, STREAM_SEEK_END, nullptr), STG_E_INVALIDFUNCTION);
  EXPECT_EQ(s->Seek(0, 7, nullptr), STG_E_INVALIDFUNCTION);
  // A write past the end fills the gap with zeros.
  ASSERT_EQ(s->Seek(2, STREAM_SEEK_END, nullptr), S_OK);
  ASSERT_EQ(s->Write("!", 1, nullptr), S_OK);
  ASSERT_EQ(s->Seek(0, STREAM_SEEK_END, &pos), S_OK);
  // The seek went to 5 + 2 = 7, so one byte written there makes the length 8, with bytes 5 and 6
  // as the gap.
  EXPECT_EQ(pos, 8u);
  ASSERT_EQ(s->Seek(5, STREAM_SEEK_SET, nullptr), S_OK);
  ASSERT_EQ(s->Read(buf, 3, &done), S_OK);
  EXPECT_EQ(std::memcmp(buf, "\0\0!", 3), 0);
  EXPECT_EQ(s->Release(), 0u);
}

TEST(MemoryStream, InterfacesAndArguments) {
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, nullptr), E_POINTER);
  // Starts out non-null so that the check below proves the failed call cleared it.
  IStream* s = reinterpret_cast<IStream*>(1);
  int handle = 0;
  EXPECT_EQ(CreateStreamOnHGlobal(&handle, TRUE, &s), E_INVALIDARG);
  EXPECT_EQ(s, nullptr);
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, FALSE, &s), S_OK);
  void* p = nullptr;
  ASSERT_EQ(s->QueryInterface(IID_ISequentialStream, &p), S_OK);
  EXPECT_EQ(p, static_cast<void*>(s));
  EXPECT_EQ(s->QueryInterface(IID_IStream, nullptr), E_POINTER);
  const IID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_EQ(s->QueryInterface(other, &p), E_NOINTERFACE);
  // The successful QueryInterface added a reference to the one from creation; the refused ones
  // added none.
  EXPECT_EQ(s->Release(), 1u);
  EXPECT_EQ(s->Release(), 0u);
}

TEST(MemoryStream, InjectedFailures) {
  // Counts are compared with this baseline, so streams alive elsewhere in the process do not
  // matter.
  const int live = StreamTestLiveCount();
  StreamTestFailCreations(1);
  IStream* s = nullptr;
  EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), E_OUTOFMEMORY);
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
  EXPECT_EQ(StreamTestLiveCount(), live + 1);
  StreamTestFailWrites(1);
  ULONG done = 9;
  EXPECT_EQ(s->Write("x", 1, &done), STG_E_MEDIUMFULL);
  EXPECT_EQ(done, 0u);
  EXPECT_EQ(s->Write("x", 1, &done), S_OK);
  s->Release();
  EXPECT_EQ(StreamTestLiveCount(), live);
}

}  // namespace
