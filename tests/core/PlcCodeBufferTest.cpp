/*
 * Checks a buffer that collects code bytes for a target address. Allocate sets capacity, area and
 * address and fills the bytes with 0xFF; WriteCode and ReadCode are held to the capacity, and the
 * end of the furthest write is kept as the current code size. Commit copies another buffer cut to
 * that size, while assignment copies it with its full capacity. A static switch makes allocations
 * fail, so the tests can compare what Allocate and Commit leave behind without memory.
 */
#include <gtest/gtest.h>

#include <vector>

#include "TestCaseName.h"
#include "core/PlcCodeBuffer.h"
#include "platform/ProgramError.h"

namespace {

// Stands for an area other than PLCCODEAREA_NONE, so a lost or overwritten area shows up in the
// comparisons.
const CPlcCodeAreaType kArea = static_cast<CPlcCodeAreaType>(3);

TEST(PlcCodeBufferTest, NewBufferIsEmptyWithZeroAddress) {
  CPlcCodeBuffer buffer;
  EXPECT_EQ(buffer.GetBuffer(), nullptr);
  EXPECT_EQ(buffer.GetCapacity(), 0u);
  EXPECT_TRUE(buffer.GetTargetAddress().IsZeroAddress());
  EXPECT_EQ(buffer.GetCurrentCodeSize().O32(), 0);
  unsigned char byte = 0;
  // With capacity 0, a read of one byte ends past the buffer, but a read of length 0 at offset 0
  // ends exactly at its end and succeeds.
  EXPECT_FALSE(buffer.ReadCode(0, &byte, 1));
  EXPECT_TRUE(buffer.ReadCode(0, &byte, 0));
}

TEST(PlcCodeBufferTest, AllocateAtTheLimitAndAboveIt) {
  CPlcCodeBuffer buffer;
  ASSERT_TRUE(buffer.Allocate(kArea, CPlcAddrBase(0x1000u), 16));
  ASSERT_TRUE(buffer.WriteCode(0, reinterpret_cast<const unsigned char*>("ab"), 2));
  const unsigned char* before = buffer.GetBuffer();

  // Above the limit: refused, and the buffer keeps bytes, area and address.
  EXPECT_FALSE(buffer.Allocate(PLCCODEAREA_NONE, CPlcAddrBase(0x2000u), 0x4000001));
  EXPECT_EQ(buffer.GetBuffer(), before);
  EXPECT_EQ(buffer.GetCapacity(), 16u);
  EXPECT_EQ(buffer.GetAreaType(), kArea);
  EXPECT_EQ(buffer.GetTargetAddress(), CPlcAddrBase(0x1000u));
  EXPECT_EQ(buffer.GetCurrentCodeSize().O32(), 2);

  // A 64-bit request that would wrap into range when narrowed is refused too.
  EXPECT_FALSE(buffer.Allocate(kArea, CPlcAddrBase(0x3000u), 0x100000010ul));
  // Cut to 32 bits the request would be 0x10, which equals the 16 bytes already held, so it is the
  // refusal above that shows the check was made on the full value.
  EXPECT_EQ(buffer.GetCapacity(), 16u);

  // Exactly at the limit: accepted, every byte 0xFF, counters back to 0.
  buffer.SetRelocationTableOffset(CPlcAddrOffset(40));
  ASSERT_TRUE(buffer.Allocate(kArea, CPlcAddrBase(0x4000u), 0x4000000));
  EXPECT_EQ(buffer.GetCapacity(), 0x4000000u);
  EXPECT_EQ(buffer.GetCurrentCodeSize().O32(), 0);
  EXPECT_EQ(buffer.GetRelocationTableOffset().O32(), 0);
  EXPECT_EQ(buffer.GetBuffer()[0], 0xFF);
  EXPECT_EQ(buffer.GetBuffer()[0x3FFFFFF], 0xFF);
  const unsigned char last[2] = {1, 2};
  // Two bytes at 0x3FFFFFE end at 0x4000000, exactly the capacity; starting one byte further on,
  // the end is outside.
  EXPECT_TRUE(buffer.WriteCode(0x3FFFFFE, last, 2));
  EXPECT_FALSE(buffer.WriteCode(0x3FFFFFF, last, 2));
}

TEST(PlcCodeBufferTest, ZeroSizeGivesAnEmptyBuffer) {
  CPlcCodeBuffer buffer;
  ASSERT_TRUE(buffer.Allocate(kArea, CPlcAddrBase(0u), 0));
  EXPECT_EQ(buffer.GetCapacity(), 0u);
  EXPECT_TRUE(buffer.WriteCode(0, nullptr, 0));
  const unsigned char byte = 7;
  EXPECT_FALSE(buffer.WriteCode(0, &byte, 1));
}

TEST(PlcCodeBufferTest, AllocationWithoutMemoryLeavesNoBytes) {
  CPlcCodeBuffer buffer;
  ASSERT_TRUE(buffer.Allocate(kArea, CPlcAddrBase(0u), 8));
  CPlcCodeBuffer::SetAllocationFailureForTest(true);
  const bool ok = buffer.Allocate(kArea, CPlcAddrBase(0x10u), 8);
  // The switch is static and would make later allocations in other tests fail, so it is turned off
  // right after the one call.
  CPlcCodeBuffer::SetAllocationFailureForTest(false);
  EXPECT_FALSE(ok);
  // Unlike a request above the limit, a request that fails for lack of memory loses the earlier 8
  // bytes.
  EXPECT_EQ(buffer.GetBuffer(), nullptr);
  EXPECT_EQ(buffer.GetCapacity(), 0u);
}

struct Transfer {
  unsigned long offset;
  unsigned long length;
  bool accepted;
};

// gtest finds PrintTo through the namespace of Transfer and uses it to show the parameter of a
// failing case.
void PrintTo(const Transfer& t, std::ostream* os) {
  *os << t.length << " bytes at " << t.offset << (t.accepted ? ", accepted" : ", refused");
}

class PlcCodeBufferBoundsTest : public ::testing::TestWithParam<Transfer> {};

TEST_P(PlcCodeBufferBoundsTest, WritesAndReadsAreBoundsChecked) {
  const Transfer t = GetParam();
  CPlcCodeBuffer buffer;
  ASSERT_TRUE(buffer.Allocate(kArea, CPlcAddrBase(0u), 16));
  // Accepted transfers are at most 16 bytes; refused ones must not touch the data.
  std::vector<unsigned char> data(32, 0x5A);
  EXPECT_EQ(buffer.WriteCode(t.offset, data.data(), t.length), t.accepted);
  // The current size is the end of the accepted write, so {16, 0} gives 16 although no byte is
  // written.
  EXPECT_EQ(buffer.GetCurrentCodeSize().O32(), t.accepted ? static_cast<int>(t.offset + t.length) : 0);
  std::vector<unsigned char> out(32, 0);
  EXPECT_EQ(buffer.ReadCode(t.offset, out.data(), t.length), t.accepted);
  if (!t.accepted) {
    // Nothing was written anywhere.
    for (std::uint32_t i = 0; i < 16; ++i) EXPECT_EQ(buffer.GetBuffer()[i], 0xFF);
  }
}

// An empty transfer may start at offset 16, the end, but not at 17. The last two wrap: 8 + (~0ul -
// 4) becomes 3 and ~0ul + 2 becomes 1, both under 16, so a plain check of the sum would let them
// through.
INSTANTIATE_TEST_SUITE_P(Transfers, PlcCodeBufferBoundsTest,
                         ::testing::Values(Transfer{12, 4, true}, Transfer{13, 4, false}, Transfer{0, 16, true},
                                           Transfer{0, 17, false}, Transfer{16, 0, true}, Transfer{17, 0, false},
                                           // An end that wraps around the word size.
                                           Transfer{8, ~0ul - 4, false}, Transfer{~0ul, 2, false}),
                         [](const ::testing::TestParamInfo<Transfer>& info) {
                           return "at" + std::to_string(info.param.offset) + "_length" +
                                  std::to_string(info.param.length);
                         });

TEST(PlcCodeBufferTest, HighWaterMarkNeverShrinksAndUnwrittenBytesReadFF) {
  CPlcCodeBuffer buffer;
  ASSERT_TRUE(buffer.Allocate(kArea, CPlcAddrBase(0u), 16));
  const unsigned char a[4] = {1, 2, 3, 4};
  const unsigned char b[4] = {5, 6, 7, 8};
  ASSERT_TRUE(buffer.WriteCode(8, a, 4));
  ASSERT_TRUE(buffer.WriteCode(0, b, 4));
  // The first write ends at 8 + 4 = 12; the second ends at 4 and must leave the size alone.
  EXPECT_EQ(buffer.GetCurrentCodeSize().O32(), 12);
  // A zero-length write still raises the size to its offset.
  ASSERT_TRUE(buffer.WriteCode(14, nullptr, 0));
  EXPECT_EQ(buffer.GetCurrentCodeSize().O32(), 14);

  unsigned char out[16];
  // Reading goes by capacity and not by size: 16 bytes come back although the size is 14.
  ASSERT_TRUE(buffer.ReadCode(0, out, 16));
  const unsigned char expected[16] = {5, 6, 7, 8, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFF};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(out[i], expected[i]) << i;
}

TEST(PlcCodeBufferTest, CommitMakesAnExactSizeCopy) {
  CPlcCodeBuffer working;
  ASSERT_TRUE(working.Allocate(kArea, CPlcAddrBase(0x8000u), 1024));
  const unsigned char code[10] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
  ASSERT_TRUE(working.WriteCode(0, code, 10));
  working.SetRelocationTableOffset(CPlcAddrOffset(6));

  CPlcCodeBuffer committed;
  ASSERT_TRUE(committed.Commit(working));
  EXPECT_EQ(committed.GetCapacity(), 10u);
  EXPECT_EQ(committed.GetCurrentCodeSize().O32(), 10);
  EXPECT_EQ(committed.GetAreaType(), kArea);
  EXPECT_EQ(committed.GetTargetAddress(), CPlcAddrBase(0x8000u));
  EXPECT_EQ(committed.GetRelocationTableOffset().O32(), 6);
  unsigned char out[10];
  ASSERT_TRUE(committed.ReadCode(0, out, 10));
  for (int i = 0; i < 10; ++i) EXPECT_EQ(out[i], code[i]);
  EXPECT_FALSE(committed.ReadCode(0, out, 11));
  // The working buffer is not changed.
  EXPECT_EQ(working.GetCapacity(), 1024u);
  EXPECT_NE(working.GetBuffer(), committed.GetBuffer());
}

TEST(PlcCodeBufferTest, CommitOfAnUnwrittenBufferHasNoCapacity) {
  CPlcCodeBuffer working;
  ASSERT_TRUE(working.Allocate(kArea, CPlcAddrBase(0u), 64));
  CPlcCodeBuffer committed;
  ASSERT_TRUE(committed.Commit(working));
  // Commit takes the new capacity from the written size, which is 0 here, and not from the 64
  // allocated bytes.
  EXPECT_EQ(committed.GetCapacity(), 0u);
  unsigned char byte = 0;
  EXPECT_FALSE(committed.ReadCode(0, &byte, 1));
}

TEST(PlcCodeBufferTest, FailedCommitLeavesTheBufferAsItWas) {
  CPlcCodeBuffer target;
  ASSERT_TRUE(target.Allocate(kArea, CPlcAddrBase(0x100u), 4));
  const unsigned char mine[4] = {1, 1, 1, 1};
  ASSERT_TRUE(target.WriteCode(0, mine, 4));

  // Area, address, size and bytes all differ from those of target, so a commit that stopped
  // halfway would show in one of the checks below.
  CPlcCodeBuffer working;
  ASSERT_TRUE(working.Allocate(PLCCODEAREA_NONE, CPlcAddrBase(0x900u), 32));
  const unsigned char other[8] = {2, 2, 2, 2, 2, 2, 2, 2};
  ASSERT_TRUE(working.WriteCode(0, other, 8));

  ProgramErrorCapture capture;
  CPlcCodeBuffer::SetAllocationFailureForTest(true);
  const bool ok = target.Commit(working);
  CPlcCodeBuffer::SetAllocationFailureForTest(false);
  EXPECT_FALSE(ok);
  ASSERT_EQ(capture.Count(), 1u);
  EXPECT_EQ(capture.Records()[0].file, "PlcModule");
  EXPECT_EQ(target.GetCapacity(), 4u);
  EXPECT_EQ(target.GetCurrentCodeSize().O32(), 4);
  EXPECT_EQ(target.GetAreaType(), kArea);
  EXPECT_EQ(target.GetTargetAddress(), CPlcAddrBase(0x100u));
  unsigned char out[4];
  ASSERT_TRUE(target.ReadCode(0, out, 4));
  EXPECT_EQ(out[3], 1);
}

TEST(PlcCodeBufferTest, AssignmentCopiesTheBytes) {
  CPlcCodeBuffer source;
  ASSERT_TRUE(source.Allocate(kArea, CPlcAddrBase(0x40u), 8));
  const unsigned char code[3] = {0xA, 0xB, 0xC};
  ASSERT_TRUE(source.WriteCode(2, code, 3));
  CPlcCodeBuffer copy;
  copy = source;
  EXPECT_NE(copy.GetBuffer(), source.GetBuffer());
  EXPECT_EQ(copy.GetCapacity(), 8u);
  EXPECT_EQ(copy.GetCurrentCodeSize().O32(), 5);
  EXPECT_EQ(copy.GetBuffer()[3], 0xB);
  EXPECT_EQ(copy.GetBuffer()[7], 0xFF);
  // Changing one leaves the other.
  const unsigned char z = 0;
  ASSERT_TRUE(copy.WriteCode(3, &z, 1));
  EXPECT_EQ(source.GetBuffer()[3], 0xB);
  // The reference names copy itself, so the next line assigns the buffer to itself; the 0 just
  // written at index 3 must survive.
  const auto& self = copy;
  copy = self;
  EXPECT_EQ(copy.GetBuffer()[3], 0);
}

}  // namespace
